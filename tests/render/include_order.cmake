# Fails when a file of src/render/ includes a part of the engine that lies above it or beside
# it in the engine's layers, or anything of the program but what lies below the engine: the
# drawing surface (canvas/) and the base (base/). The layers, lowest first; the folders of one
# layer stand side by side, and none of them includes another. A file may include the files
# of its own folder, and "." stands for the files of src/render/ itself. A new folder goes
# into the layer that what it includes allows. Run as cmake -DSOURCE_DIR=... -P include_order.cmake.
set(layers
    "pool"
    "pixels qt_conversions"
    "coverage scan"
    "occlusion"
    "damage"
    "raster"
    "layers"
    ".")

set(level 0)
foreach(layer ${layers})
    string(REPLACE " " ";" folders "${layer}")
    foreach(folder ${folders})
        set(level_of_${folder} ${level})
    endforeach()
    math(EXPR level "${level} + 1")
endforeach()

# The folder of a path below src/render/, or "." for a file there itself.
function(folder_of path out)
    if(path MATCHES "^([^/]+)/")
        set(${out} ${CMAKE_MATCH_1} PARENT_SCOPE)
    else()
        set(${out} "." PARENT_SCOPE)
    endif()
endfunction()

file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR}/src/render
    ${SOURCE_DIR}/src/render/*.h ${SOURCE_DIR}/src/render/*.cpp)
set(offenders "")
foreach(source ${sources})
    folder_of(${source} from)
    if(NOT DEFINED level_of_${from})
        list(APPEND offenders "src/render/${source}: its folder ${from}/ is in no layer")
        continue()
    endif()
    file(STRINGS ${SOURCE_DIR}/src/render/${source} lines REGEX "^[ \t]*#[ \t]*include")
    foreach(line ${lines})
        if(NOT line MATCHES "#[ \t]*include[ \t]*[\"<]([^\">]+)[\">]")
            continue()
        endif()
        set(included ${CMAKE_MATCH_1})
        if(included MATCHES "^render/(.+)$")
            folder_of(${CMAKE_MATCH_1} to)
            if(to STREQUAL from)
                continue()
            endif()
            if(NOT DEFINED level_of_${to})
                list(APPEND offenders "src/render/${source}: ${line} (${to}/ is in no layer)")
            elseif(NOT level_of_${to} LESS level_of_${from})
                if(level_of_${to} EQUAL level_of_${from})
                    set(way "sideways")
                else()
                    set(way "up")
                endif()
                list(APPEND offenders "src/render/${source}: ${line} (${from}/ looks ${way} to ${to}/)")
            endif()
        elseif(included MATCHES "^(app|canvas_view|drawing|export|platform)/"
               OR (line MATCHES "\"" AND NOT included MATCHES "^(base|canvas)/"))
            # Of the program's own parts only the drawing surface and the base lie below the
            # engine.
            list(APPEND offenders "src/render/${source}: ${line} (outside the engine's layers)")
        endif()
    endforeach()
endforeach()
if(offenders)
    list(JOIN offenders "\n" text)
    set(named "")
    foreach(layer ${layers})
        string(REPLACE " " ", " layer "${layer}")
        string(REPLACE "." "src/render/ itself" layer "${layer}")
        list(APPEND named "${layer}")
    endforeach()
    list(JOIN named " < " order)
    message(FATAL_ERROR "the rendering engine's layers look only down (${order}); these "
        "includes look up or sideways:\n${text}")
endif()
