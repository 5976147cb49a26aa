# Fails when a source folder includes a header of a folder ranked at or above its own, naming the
# file and the include. Run as a CTest test:
#   cmake -DSOURCE_DIR=<repo>/src -DLAYERS="sdk|foundation|...|editors,patching|...|plugin" -P check_layers.cmake
# LAYERS lists the ranks bottom up ('|' between ranks, ',' between folders side by side), as the
# libraries in src/CMakeLists.txt define them. Folders side by side never include each other, so no
# two folders include each other, directly or in a circle. The foundation reaches only the
# stand-ins, and the parameter layer only the foundation; the editor never includes the engine
# root. tools/ and tests/ are not checked: they sit above everything.
cmake_minimum_required(VERSION 3.25)

if(NOT SOURCE_DIR OR NOT LAYERS)
    message(FATAL_ERROR "check_layers: pass -DSOURCE_DIR=<src folder> and -DLAYERS=<layers>")
endif()

# folder -> rank of its layer
string(REPLACE "|" ";" layer_list "${LAYERS}")
set(rank 0)
set(known_folders)
foreach(layer IN LISTS layer_list)
    string(REPLACE "," ";" folders "${layer}")
    foreach(folder IN LISTS folders)
        set(rank_of_${folder} ${rank})
        list(APPEND known_folders ${folder})
    endforeach()
    math(EXPR rank "${rank} + 1")
endforeach()

# Folders held to fewer than their layer allows.
set(only_foundation foundation sdk)
set(only_params foundation params sdk)
# The editor (the ranks from guibase to app) reaches the engine through the interfaces below the
# engine root (engine/AM_IEditorEngine.h), never the root itself.
set(editor_bottom guibase)
set(editor_top app)
set(editor_never engineroot)

set(failures 0)
macro(report text)
    message("${text}")
    math(EXPR failures "${failures} + 1")
endmacro()

file(GLOB top_entries RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*)
foreach(entry IN LISTS top_entries)
    if(IS_DIRECTORY ${SOURCE_DIR}/${entry} AND NOT entry IN_LIST known_folders)
        report("src/${entry}/: folder of no layer (add it to a library in src/CMakeLists.txt)")
    endif()
endforeach()

file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*.h ${SOURCE_DIR}/*.hpp ${SOURCE_DIR}/*.inl
    ${SOURCE_DIR}/*.c ${SOURCE_DIR}/*.cc ${SOURCE_DIR}/*.cpp)
list(SORT sources)
foreach(source IN LISTS sources)
    string(REGEX MATCH "^[^/]+" folder "${source}")
    if(NOT DEFINED rank_of_${folder})
        continue() # reported above
    endif()
    file(STRINGS ${SOURCE_DIR}/${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
    foreach(line IN LISTS lines)
        if(NOT line MATCHES "include[ \t]*[\"<]([^\">]+)[\">]")
            continue()
        endif()
        set(included "${CMAKE_MATCH_1}")
        if(included MATCHES "^\\.\\./|/\\.\\./")
            report("src/${source}: #include \"${included}\" climbs out of its folder; name the folder instead")
            continue()
        endif()
        if(NOT included MATCHES "^([^/]+)/")
            continue() # a header of a package or of the same folder
        endif()
        set(target "${CMAKE_MATCH_1}")
        if(NOT DEFINED rank_of_${target})
            continue() # a package's folder (fmt/, boost/, ...)
        endif()
        if(rank_of_${target} GREATER rank_of_${folder})
            report("src/${source}: #include \"${included}\": ${folder}/ may not include ${target}/, a higher layer")
        elseif(rank_of_${target} EQUAL rank_of_${folder} AND NOT target STREQUAL folder)
            report("src/${source}: #include \"${included}\": ${folder}/ and ${target}/ stand side by side and may not include each other")
        elseif(target IN_LIST editor_never AND DEFINED rank_of_${editor_bottom} AND DEFINED rank_of_${editor_top}
               AND NOT rank_of_${folder} LESS rank_of_${editor_bottom}
               AND NOT rank_of_${folder} GREATER rank_of_${editor_top})
            report("src/${source}: #include \"${included}\": the editor may not include ${target}/; it reaches the engine through engine/AM_IEditorEngine.h")
        elseif(DEFINED only_${folder} AND NOT target IN_LIST only_${folder})
            string(REPLACE ";" ", " allowed "${only_${folder}}")
            report("src/${source}: #include \"${included}\": ${folder}/ includes only ${allowed}")
        endif()
    endforeach()
endforeach()

if(failures GREATER 0)
    message(FATAL_ERROR "check_layers: ${failures} include(s) against the layers")
endif()
list(LENGTH sources checked)
message(STATUS "check_layers: ${checked} files, every include points down")
