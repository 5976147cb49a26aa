# Third-party libraries, all from Debian's packages. One block per library.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

# fmt: {}-style formatting of messages and file names
find_package(fmt REQUIRED)

# utfcpp: UTF-8 iteration and validation (header-only)
find_path(UTFCPP_INCLUDE_DIR utf8.h PATH_SUFFIXES utf8cpp REQUIRED)
add_library(korvane_dep_utfcpp INTERFACE)
target_include_directories(korvane_dep_utfcpp INTERFACE ${UTFCPP_INCLUDE_DIR})

# Libraries whose Debian static archives hold position-independent code are linked from them:
# fewer shared libraries for a host to load and resolve, and no clash with another version a host
# may have loaded (the plug-in's version script keeps their symbols hidden). libzip, libgig, KISS FFT
# and fmt ship no archive, Boost's and libpng's archives are built for executables only (not
# position-independent code), and Xlib stays shared, as the host's own toolkit uses it.
# korvane_pic_dependency(NAME ARCHIVES file... COMPILE_FROM target... [LINK target...]): the interface
# target NAME links the archives (then LINK), and takes the compile settings of the COMPILE_FROM
# targets without their shared libraries.
function(korvane_pic_dependency name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "ARCHIVES;COMPILE_FROM;LINK")
    set(archives)
    foreach(file IN LISTS arg_ARCHIVES)
        execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${file}
            OUTPUT_VARIABLE compiler_copy OUTPUT_STRIP_TRAILING_WHITESPACE)
        string(MAKE_C_IDENTIFIER "KORVANE_PIC_${file}" variable)
        get_filename_component(compiler_dir "${compiler_copy}" DIRECTORY)
        find_library(${variable} NAMES ${file} HINTS /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE} ${compiler_dir} REQUIRED)
        list(APPEND archives ${${variable}})
    endforeach()
    add_library(${name} INTERFACE)
    foreach(from IN LISTS arg_COMPILE_FROM)
        target_compile_definitions(${name} INTERFACE $<TARGET_PROPERTY:${from},INTERFACE_COMPILE_DEFINITIONS>)
        target_compile_options(${name} INTERFACE $<TARGET_PROPERTY:${from},INTERFACE_COMPILE_OPTIONS>)
        target_include_directories(${name} SYSTEM INTERFACE $<TARGET_PROPERTY:${from},INTERFACE_INCLUDE_DIRECTORIES>)
    endforeach()
    target_link_libraries(${name} INTERFACE ${archives} ${arg_LINK})
endfunction()

# utf8proc: normalisation and grapheme boundaries (from its position-independent archive, above)
pkg_check_modules(UTF8PROC REQUIRED libutf8proc)
find_library(UTF8PROC_PIC_LIBRARY NAMES libutf8proc.a HINTS ${UTF8PROC_LIBRARY_DIRS} REQUIRED)
add_library(korvane_dep_utf8proc INTERFACE)
target_include_directories(korvane_dep_utf8proc INTERFACE ${UTF8PROC_INCLUDE_DIRS})
target_compile_options(korvane_dep_utf8proc INTERFACE ${UTF8PROC_CFLAGS_OTHER})
target_link_libraries(korvane_dep_utf8proc INTERFACE ${UTF8PROC_PIC_LIBRARY})

# Boost: filesystem paths and directory walks; iostreams for read-only memory-mapped file views;
# stacktrace with the libbacktrace back end (names, files and lines from DWARF, no helper process; needs -ldl);
# thread for the simple modules' queue mutex
find_package(Boost 1.74 REQUIRED COMPONENTS
    filesystem
    iostreams
    stacktrace_backtrace
    thread
)

# KISS FFT: real forward and inverse transforms (float build)
pkg_check_modules(KISSFFT REQUIRED IMPORTED_TARGET kissfft-float)

# libgig: its RIFF module reads and writes WAV files (RIFF.h only in .cpp files: it defines macros)
pkg_check_modules(GIG REQUIRED IMPORTED_TARGET gig)

# msgpack-c: the MessagePack maps of NKS chunks (header-only; include it only in .cpp files)
find_package(msgpack CONFIG REQUIRED)

# zlib: crc32 of archive entries and installed files
find_package(ZLIB REQUIRED)

# libzip: reading and writing ZIP archives (soundsets, locale packs). Through pkg-config: Debian's
# CMake package file names the zip tools, which live in another package.
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)

# nlohmann json: soundset configuration files and install receipts (header-only)
find_package(nlohmann_json 3 REQUIRED)

# SQLite: the preset and tag databases
pkg_check_modules(SQLITE3 REQUIRED IMPORTED_TARGET sqlite3)
korvane_pic_dependency(korvane_dep_sqlite3 ARCHIVES libsqlite3.a COMPILE_FROM PkgConfig::SQLITE3 LINK Threads::Threads)

# libpng: the editor's PNG images; the graphics tests also write what they draw as PNG files
pkg_check_modules(LIBPNG REQUIRED IMPORTED_TARGET libpng)

# FreeType: the font files the window context loads (through AGG's font engine)
pkg_check_modules(FREETYPE2 REQUIRED IMPORTED_TARGET freetype2)
korvane_pic_dependency(korvane_dep_freetype ARCHIVES libfreetype.a libbrotlidec.a libbrotlicommon.a
    COMPILE_FROM PkgConfig::FREETYPE2 LINK PkgConfig::LIBPNG ZLIB::ZLIB)

# AGG: the window context's rasterizer, renderers, image filter and font engine. Static libraries in
# their position-independent form (everything ends in one shared library); headers as system
# includes, since they warn under C++20; include them only in .cpp files.
pkg_check_modules(AGG REQUIRED libagg)
find_library(AGG_PIC_LIBRARY NAMES libagg_pic.a HINTS ${AGG_LIBRARY_DIRS} REQUIRED)
find_library(AGG_FONT_FREETYPE_PIC_LIBRARY NAMES libaggfontfreetype_pic.a HINTS ${AGG_LIBRARY_DIRS} REQUIRED)
add_library(korvane_dep_agg INTERFACE)
target_include_directories(korvane_dep_agg SYSTEM INTERFACE ${AGG_INCLUDE_DIRS})
target_link_libraries(korvane_dep_agg INTERFACE ${AGG_FONT_FREETYPE_PIC_LIBRARY} ${AGG_PIC_LIBRARY} korvane_dep_freetype)

# Xlib and XFixes: the editor window, its input, the CLIPBOARD selection and XDND; XFixes reports
# selection owner changes and the shown cursor's picture; XRender makes the colour cursors
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)
pkg_check_modules(XFIXES REQUIRED IMPORTED_TARGET xfixes)
pkg_check_modules(XRENDER REQUIRED IMPORTED_TARGET xrender)

# DejaVu Sans (fonts-dejavu-core): the real font the text tests draw with
find_file(KORVANE_DEJAVU_SANS DejaVuSans.ttf PATHS /usr/share/fonts/truetype/dejavu NO_DEFAULT_PATH)

# GoogleTest and Google Benchmark
# (the fuzz targets use the tests' rigs, which report through GoogleTest)
if(KORVANE_TESTS OR KORVANE_FUZZ)
    find_package(GTest REQUIRED)
endif()
if(KORVANE_BENCH)
    find_package(benchmark REQUIRED)
endif()

# libsmf and libsndfile: the command-line host reads standard MIDI files and writes WAV files
pkg_check_modules(SMF REQUIRED IMPORTED_TARGET smf)
pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)
