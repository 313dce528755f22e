# Fails when a file outside src/render/ and tests/render/ includes a header that the
# rendering engine keeps to itself: those of coverage/, damage/, layers/, occlusion/, pixels/,
# pool/ and scan/, and the composing, line joints and strips of raster/. Run as
# cmake -DSOURCE_DIR=... -P private_headers.cmake.
file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR}
    ${SOURCE_DIR}/src/*.h ${SOURCE_DIR}/src/*.cpp
    ${SOURCE_DIR}/bench/*.h ${SOURCE_DIR}/bench/*.cpp
    ${SOURCE_DIR}/tests/*.h ${SOURCE_DIR}/tests/*.cpp)
set(private "#include \"render/(coverage|damage|layers|occlusion|pixels|pool|scan)/|#include \"render/raster/(compose|line_joint|strips)\\.h\"")
set(offenders "")
foreach(source ${sources})
    if(source MATCHES "^(src|tests)/render/")
        continue()
    endif()
    file(STRINGS ${SOURCE_DIR}/${source} lines REGEX "${private}")
    if(lines)
        list(APPEND offenders "${source}: ${lines}")
    endif()
endforeach()
if(offenders)
    list(JOIN offenders "\n" text)
    message(FATAL_ERROR "private headers of the rendering engine included from outside it:\n${text}")
endif()
