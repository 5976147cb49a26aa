# Compiler flags shared by every target of ours.
set(KORVANE_WARNINGS -Wall -Wextra)
# GCC 12 reports a false -Wrestrict inside std::string's operator+(const char*, string&&) at -O2
# and above (GCC bug 105329); the warning comes from the standard library, not from our code.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
   AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    list(APPEND KORVANE_WARNINGS -Wno-restrict)
endif()

if(KORVANE_SANITIZE AND KORVANE_TSAN)
    message(FATAL_ERROR "KORVANE_SANITIZE and KORVANE_TSAN cannot be combined")
endif()
if(KORVANE_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        # GCC's run-time leaves stack-use-after-return detection off (detect_stack_use_after_return
        # defaults to false) and nothing here turns it on: the code GCC emits for it in every
        # function with locals never runs. Without it, about a fortieth less compiling.
        add_compile_options(--param=asan-use-after-return=0)
    endif()
    # The sanitizer suite is a correctness run: -O1 is AddressSanitizer's usual level and compiles far
    # faster than -O2; line tables (-g1) are all the symbolised stacks need.
    if(CMAKE_BUILD_TYPE STREQUAL "RelWithDebInfo")
        set(CMAKE_C_FLAGS_RELWITHDEBINFO "-O1 -g1 -DNDEBUG")
        set(CMAKE_CXX_FLAGS_RELWITHDEBINFO "-O1 -g1 -DNDEBUG")
    endif()
endif()
# lld links the large test programs in a fraction of the time of the default linker.
if(KORVANE_LINKER)
    add_link_options(-fuse-ld=${KORVANE_LINKER})
endif()
if(KORVANE_TSAN)
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
    if(CMAKE_BUILD_TYPE STREQUAL "RelWithDebInfo")
        set(CMAKE_C_FLAGS_RELWITHDEBINFO "-O1 -g1 -DNDEBUG")
        set(CMAKE_CXX_FLAGS_RELWITHDEBINFO "-O1 -g1 -DNDEBUG")
    endif()
endif()
if(KORVANE_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "KORVANE_FUZZ needs clang: configure with CXX=clang++ CC=clang")
    endif()
    # Any sanitizer report ends the run, so libFuzzer keeps the input that caused it.
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
    add_link_options(-fsanitize=address,undefined)
endif()

# A profile build of the voice render: its steps (modulation, oscillator phases and waves, small
# sections, filters) as functions of their own, so that a profiler names each one's share. Slower;
# never shipped.
option(KORVANE_RENDER_STEPS_APART "Keep the voice render's steps out of line (profiling only)" OFF)

# Precompiled headers: the standard library headers (and GoogleTest in the test programs) most of
# our files include, parsed once per target instead of once per file or unity batch. Only headers
# that never change here, so a PCH is rebuilt only when the flags change.
option(KORVANE_PCH "Precompile the standard library (and GoogleTest) headers" ON)
set(KORVANE_PCH_HEADERS <algorithm> <array> <atomic> <cmath> <cstdint> <cstdio> <cstring> <filesystem>
    <functional> <map> <memory> <mutex> <string> <string_view> <vector>)
function(korvane_precompile target)
    if(KORVANE_PCH)
        target_precompile_headers(${target} PRIVATE ${KORVANE_PCH_HEADERS} ${ARGN})
    endif()
endfunction()

# korvane_add_library(name RANKS r1 r2 ... LINK ...): a static library from every source under the
# given src folders. Each rank names one folder or several side by side ("editors,patching"), bottom
# up: a folder includes only folders of lower ranks (of this library or one below), never a folder
# of its own rank or above.
function(korvane_add_library name)
    cmake_parse_arguments(ARG "" "" "RANKS;LINK" ${ARGN})
    set(ARG_DIRS)
    foreach(rank IN LISTS ARG_RANKS)
        # The ranks bottom up, for the include check.
        set_property(GLOBAL APPEND PROPERTY KORVANE_LAYERS "${rank}")
        string(REPLACE "," ";" rank_dirs "${rank}")
        list(APPEND ARG_DIRS ${rank_dirs})
    endforeach()
    set(sources)
    foreach(d IN LISTS ARG_DIRS)
        file(GLOB_RECURSE found CONFIGURE_DEPENDS
            ${PROJECT_SOURCE_DIR}/src/${d}/*.cpp ${PROJECT_SOURCE_DIR}/src/${d}/*.c)
        list(APPEND sources ${found})
    endforeach()
    if(NOT sources)
        # An empty layer is an interface target so that the layers above can already link it.
        add_library(${name} INTERFACE)
        target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
        target_link_libraries(${name} INTERFACE ${ARG_LINK})
        return()
    endif()
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_compile_options(${name} PRIVATE ${KORVANE_WARNINGS})
    target_link_libraries(${name} PUBLIC ${ARG_LINK})
    korvane_precompile(${name})
    if(KORVANE_SANITIZE OR KORVANE_TSAN)
        # The sanitizer builds' libraries in unity batches of 16: each batch compiles the inline and
        # template code its files share once, about a twentieth less CPU time than CMake's 8.
        set_target_properties(${name} PROPERTIES UNITY_BUILD_BATCH_SIZE 16)
    endif()
endfunction()
