// `cmake --install` lays out real files where hosts look, and hosts load what it installed.
#include "WavFile.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <elf.h>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

int run(const std::string& command) {
    const int status = std::system((command + " >/dev/null 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A 64-bit ELF file's bytes and section headers; no sections when the file is no such file.
struct ElfImage {
    std::vector<char> bytes;
    Elf64_Ehdr header{};
    std::vector<Elf64_Shdr> sections;

    bool fits(std::uint64_t offset, std::uint64_t size) const {
        return offset <= bytes.size() && size <= bytes.size() - offset;
    }
    std::string textAt(const Elf64_Shdr& strings, std::uint64_t at) const {
        if (!fits(strings.sh_offset, strings.sh_size) || at >= strings.sh_size) return std::string();
        const char* start = bytes.data() + strings.sh_offset + at;
        return std::string(start, strnlen(start, strings.sh_size - at));
    }
};

ElfImage elfImageOf(const fs::path& file) {
    std::error_code error;
    const std::uintmax_t size = fs::file_size(file, error);
    ElfImage image;
    if (error) return image;
    image.bytes.resize(static_cast<std::size_t>(size));
    std::ifstream in(file, std::ios::binary);
    if (!in.read(image.bytes.data(), static_cast<std::streamsize>(image.bytes.size()))) return image;
    Elf64_Ehdr& header = image.header;
    if (!image.fits(0, sizeof header)) return image;
    std::memcpy(&header, image.bytes.data(), sizeof header);
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64 ||
        header.e_shentsize != sizeof(Elf64_Shdr) ||
        !image.fits(header.e_shoff, std::uint64_t{header.e_shnum} * sizeof(Elf64_Shdr)))
        return image;
    image.sections.resize(header.e_shnum);
    std::memcpy(image.sections.data(), image.bytes.data() + header.e_shoff,
                image.sections.size() * sizeof(Elf64_Shdr));
    return image;
}

// The names of a file's sections (".debug_info", ".gnu_debuglink", ...).
std::set<std::string> sectionNamesOf(const fs::path& file) {
    const ElfImage image = elfImageOf(file);
    std::set<std::string> names;
    if (image.header.e_shstrndx >= image.sections.size()) return names;
    for (const Elf64_Shdr& section : image.sections)
        names.insert(image.textAt(image.sections[image.header.e_shstrndx], section.sh_name));
    return names;
}

// What the dynamic linker reads of a 64-bit ELF shared library: the libraries it needs and the
// global symbols it defines. Empty sets when the file is no such library.
struct DynamicView {
    std::set<std::string> needed, exported;
};

DynamicView dynamicViewOf(const fs::path& file) {
    const ElfImage image = elfImageOf(file);
    const std::vector<Elf64_Shdr>& sections = image.sections;
    DynamicView view;
    for (const Elf64_Shdr& section : sections) {
        if ((section.sh_type != SHT_DYNAMIC && section.sh_type != SHT_DYNSYM) ||
            section.sh_link >= sections.size() || !image.fits(section.sh_offset, section.sh_size))
            continue;
        const Elf64_Shdr& strings = sections[section.sh_link];
        if (section.sh_type == SHT_DYNAMIC) {
            for (std::uint64_t at = 0; at + sizeof(Elf64_Dyn) <= section.sh_size; at += sizeof(Elf64_Dyn)) {
                Elf64_Dyn entry{};
                std::memcpy(&entry, image.bytes.data() + section.sh_offset + at, sizeof entry);
                if (entry.d_tag == DT_NEEDED) view.needed.insert(image.textAt(strings, entry.d_un.d_val));
            }
        } else {
            for (std::uint64_t at = 0; at + sizeof(Elf64_Sym) <= section.sh_size; at += sizeof(Elf64_Sym)) {
                Elf64_Sym symbol{};
                std::memcpy(&symbol, image.bytes.data() + section.sh_offset + at, sizeof symbol);
                const unsigned bind = ELF64_ST_BIND(symbol.st_info);
                if (symbol.st_shndx != SHN_UNDEF && (bind == STB_GLOBAL || bind == STB_WEAK))
                    view.exported.insert(image.textAt(strings, symbol.st_name));
            }
        }
    }
    return view;
}

} // namespace

// The plug-in loads only libraries a desktop has anyway or that Debian ships no position-independent
// archive of, and shows a host's loader nothing but its entry points: no copy of SQLite or FreeType
// of ours can meet another version in the host's process.
TEST(BuiltPlugin, NeedsOnlyTheSharedLibrariesWithoutArchivesAndExportsOnlyItsEntries) {
    const DynamicView view = dynamicViewOf(KORVANE_VST2_FILE);
    ASSERT_FALSE(view.needed.empty());
    const std::set<std::string> allowed = {
        "libzip.so.4", "libz.so.1", "libgig.so.10", "libkissfft-float.so.131", "libfmt.so.9",
        "libpng16.so.16", "libboost_filesystem.so.1.74.0", "libboost_iostreams.so.1.74.0",
        "libboost_stacktrace_backtrace.so.1.74.0", "libX11.so.6", "libXfixes.so.3", "libXrender.so.1",
        "libstdc++.so.6", "libm.so.6", "libgcc_s.so.1", "libc.so.6", "ld-linux-x86-64.so.2",
        // the sanitizer builds' runtimes
        "libasan.so.8", "libubsan.so.1", "libtsan.so.2"};
    for (const std::string& library : view.needed)
        EXPECT_EQ(allowed.count(library), 1u) << library;
    const std::set<std::string> entries = {
        "clap_entry",
        "GetPluginFactory",
        "ModuleEntry",
        "ModuleExit",
        "InitDll",
        "ExitDll",
        "VSTPluginMain",
        "main",
        "ACFCanUnloadNow",
        "ACFGetClassFactory",
        "ACFGetSDKVersion",
        "ACFRegisterComponent",
        "ACFRegisterPlugin",
        "ACFShutdown",
        "ACFStartup",
        "Function1",
        "Function2",
        "checkWritePermissions",
        "getBuildNo",
        "getPlugName",
        "postInstall",
        "resolveShortcut",
        "_ZN17AM_VST3_Processor11VST3ProcessERN9Steinberg3Vst11ProcessDataE",
        "_ZN11AM_VST_base21processReplacing13510EPPfS1_i"};
    EXPECT_TRUE(view.exported.count("clap_entry") == 1 && view.exported.count("GetPluginFactory") == 1);
    for (const std::string& symbol : view.exported) {
        // The sanitizers' interceptors and the toolchain's markers are not ours.
        if (symbol.rfind("__", 0) == 0 || symbol == "_init" || symbol == "_fini" || symbol.empty()) continue;
        EXPECT_EQ(entries.count(symbol), 1u) << symbol;
    }
}

TEST(InstalledBundles, InstallIntoAPrefixGivesRealFilesThatTheHostLoads) {
    ktest::TempDir dir;
    const fs::path prefix = dir.path() / "prefix";
    ASSERT_EQ(run("cmake --install '" + std::string(KORVANE_BUILD_DIR) + "' --component plugin --prefix '" +
                  prefix.string() + "'"),
              0);
    const fs::path clap = prefix / ".clap" / "Korvane.clap";
    const fs::path vst3 = prefix / ".vst3" / "Korvane.vst3";
    const fs::path vst2 = prefix / ".vst" / "Korvane.so";
    const fs::path bundled = vst3 / "Contents" / "x86_64-linux" / "Korvane.so";
    const fs::path shared = prefix / ".local" / "share" / "Korvane" / "Korvane.data";
    // The debug information stays beside the build; each stripped copy names it in its debug link.
    const fs::path built = KORVANE_VST2_FILE;
    fs::path debug = built;
    debug += ".debug";
    EXPECT_EQ(sectionNamesOf(debug).count(".debug_info"), 1u) << debug;
    for (const fs::path& file : {clap, bundled, vst2}) {
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file))) << file << " must be a file, not a link";
        EXPECT_GT(fs::file_size(file), 100000u) << file;
        const std::set<std::string> sections = sectionNamesOf(file);
        EXPECT_EQ(sections.count(".debug_info"), 0u) << file << " is installed stripped";
        EXPECT_EQ(sections.count(".gnu_debuglink"), 1u) << file;
        EXPECT_LT(fs::file_size(file), fs::file_size(built)) << file;
        // Beside each library a link to the one data folder, outside the plug-in files.
        const fs::path link = file.parent_path() / "Korvane.data.lnk";
        EXPECT_TRUE(fs::is_symlink(link)) << link;
        EXPECT_EQ(fs::read_symlink(link), shared) << link;
        EXPECT_FALSE(fs::exists(file.parent_path() / "Korvane.data")) << file;
    }
    EXPECT_FALSE(fs::exists(vst3 / "Contents" / "Resources"));
    // The editor's skin and font once, in the shared data folder.
    const fs::path data = shared / "Data";
    EXPECT_TRUE(fs::is_regular_file(data / "Scripts" / "Korvane.txt")) << data;
    EXPECT_TRUE(fs::is_directory(data / "Images")) << data;
    // An empty folder for the user's tuning files, without the placeholder that keeps it in git.
    EXPECT_TRUE(fs::is_directory(shared / "Tunefiles")) << shared;
    EXPECT_FALSE(fs::exists(shared / "Tunefiles" / ".gitkeep"));
    // A copy of the installed bundle still loads: nothing in it points back into the build.
    const fs::path moved = dir.path() / "elsewhere" / "Korvane.vst3";
    fs::create_directories(moved.parent_path());
    fs::copy(vst3, moved, fs::copy_options::recursive);
    fs::remove_all(prefix / ".vst3");

    for (const fs::path& plugin : {clap, moved}) {
        SCOPED_TRACE(plugin.string());
        const fs::path wav = dir.path() / "out.wav";
        fs::remove(wav);
        ASSERT_EQ(run(std::string(KORVANE_HOST_TOOL) + " '" + plugin.string() + "' --out '" + wav.string() +
                      "' --notes 0:A4:0.8:0.3 --seconds 0.4"),
                  0);
        std::vector<float> left, right;
        int rate = 0;
        std::string error;
        ASSERT_TRUE(khost::readWav(wav.string(), left, right, rate, error)) << error;
        double peak = 0.0;
        for (const float x : left)
            peak = std::max(peak, std::fabs(static_cast<double>(x)));
        EXPECT_GT(peak, 1e-3);
    }
}

// Without an install root the files go to the home of the user who installs, read when the
// install runs (DESTDIR keeps a wrong guess inside the temporary folder).
TEST(InstalledBundles, InstallWithoutARootGoesToTheHomeTheInstallRunsWith) {
    ktest::TempDir dir;
    const fs::path home = dir.path() / "home", stage = dir.path() / "stage";
    ASSERT_EQ(run("HOME='" + home.string() + "' DESTDIR='" + stage.string() + "' cmake --install '" +
                  std::string(KORVANE_BUILD_DIR) + "' --component plugin"),
              0);
    const fs::path root = stage / home.relative_path();
    const fs::path shared = fs::path(".local") / "share" / "Korvane" / "Korvane.data";
    for (const fs::path& file :
         {root / ".clap" / "Korvane.clap", root / shared / "Data" / "Scripts" / "Korvane.txt",
          root / ".vst" / "Korvane.so"})
        EXPECT_TRUE(fs::is_regular_file(file)) << file;
    // The link names the folder where the files will be used, not where they were staged.
    EXPECT_EQ(fs::read_symlink(root / ".clap" / "Korvane.data.lnk"), home / shared);
}
