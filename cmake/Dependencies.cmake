# Third-party libraries, all from Debian's packages. One block per library.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

# fmt: {}-style formatting of messages and file names
find_package(fmt REQUIRED)

# utfcpp: UTF-8 iteration and validation (header-only)
find_path(UTFCPP_INCLUDE_DIR utf8.h PATH_SUFFIXES utf8cpp REQUIRED)
add_library(korvane_dep_utfcpp INTERFACE)
target_include_directories(korvane_dep_utfcpp INTERFACE ${UTFCPP_INCLUDE_DIR})

# utf8proc: normalisation and grapheme boundaries
pkg_check_modules(UTF8PROC REQUIRED IMPORTED_TARGET libutf8proc)

# Boost: filesystem paths and directory walks; iostreams for read-only memory-mapped file views
find_package(Boost 1.74 REQUIRED COMPONENTS
    filesystem
    iostreams
)

# KISS FFT: real forward and inverse transforms (float build)
pkg_check_modules(KISSFFT REQUIRED IMPORTED_TARGET kissfft-float)

# GoogleTest and Google Benchmark
if(KORVANE_TESTS)
    find_package(GTest REQUIRED)
endif()
if(KORVANE_BENCH)
    find_package(benchmark REQUIRED)
endif()
