# Configures a packager's build, with the tests off and the test tools out of reach, and
# fails unless it found what the README lists for such a build and nothing more of its own:
# Qt 6, Boost, pkg-config, and through pkg-config the xcb and Wayland client libraries. Run
# as cmake -DSOURCE_DIR=... -DBINARY_DIR=... -DGENERATOR=... -P build_without_tests.cmake.
file(REMOVE_RECURSE ${BINARY_DIR})
execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${BINARY_DIR} -G ${GENERATOR}
        -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON
        -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON -DCMAKE_DISABLE_FIND_PACKAGE_Qt6Test=ON
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "the build without tests does not configure:\n${output}")
endif()

load_cache(${BINARY_DIR} READ_WITH_PREFIX found_ Qt6_DIR Boost_DIR PKG_CONFIG_EXECUTABLE
    XCB_FOUND WAYLAND_CLIENT_FOUND)
foreach(entry Qt6_DIR Boost_DIR PKG_CONFIG_EXECUTABLE XCB_FOUND WAYLAND_CLIENT_FOUND)
    if(NOT found_${entry})
        message(FATAL_ERROR "the build without tests did not find ${entry}")
    endif()
endforeach()

# pkg-config's modules leave one entry per library, named after the module's prefix; Qt
# looks for its own through pkg-config too, but keeps none of them here.
file(STRINGS ${BINARY_DIR}/CMakeCache.txt libraries REGEX "^pkgcfg_lib_[A-Za-z0-9_]+_[^:]+:")
set(modules "")
foreach(line ${libraries})
    string(REGEX REPLACE "^pkgcfg_lib_(.+)_[^_:]+:.*" "\\1" prefix "${line}")
    list(APPEND modules ${prefix})
endforeach()
list(REMOVE_DUPLICATES modules)
list(SORT modules)
if(NOT modules STREQUAL "WAYLAND_CLIENT;XCB")
    message(FATAL_ERROR "the build without tests looked for the pkg-config modules ${modules}")
endif()

# A package found in config mode leaves <name>_DIR: only Qt's and Boost's may be there.
# Header folders (<name>_INCLUDE_DIR) are Qt's own finds of OpenGL and Vulkan, and Boost's.
file(STRINGS ${BINARY_DIR}/CMakeCache.txt packages REGEX "^[A-Za-z0-9_]+_DIR:PATH=")
foreach(line ${packages})
    string(REGEX REPLACE "_DIR:PATH=.*" "" name "${line}")
    if(NOT name MATCHES "_INCLUDE$" AND NOT name MATCHES "^(Qt6|Boost$|boost_)")
        message(FATAL_ERROR "the build without tests looked for the package ${name}")
    endif()
endforeach()
