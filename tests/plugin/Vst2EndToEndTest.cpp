// The built library as a VST2 host loads it (dlopen, VSTPluginMain): the same note list renders
// as through the CLAP entry of the same file; the command-line tool and Debian's Ardour scanner
// use it; and the file's dynamic symbol table holds exactly the export table.
#include "ClapHost.h"
#include "NoteSource.h"
#include "Vst2Host.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cxxabi.h>
#include <dlfcn.h>
#include <elf.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

const char* const kVst2File = KORVANE_VST2_FILE;
const char* const kClapPluginFile = KORVANE_PLUGIN_FILE;

// Opened as binary and kept in a std::string, which holds zero bytes too. A file that cannot be
// opened gives an empty string, so callers have to check for that.
std::string bytesOfFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Root mean square in decibels relative to 1.0: samples that are all 0.5 give about -6.02. The
// added 1e-12 keeps the logarithm finite, so silence reads -240. An empty vector divides 0 by 0,
// and the resulting NaN fails the EXPECT_GT that uses it.
double rmsDbOfAll(const std::vector<float>& samples) {
    double sum = 0.0;
    for (float s : samples)
        sum += static_cast<double>(s) * s;
    return 20.0 * std::log10(std::sqrt(sum / static_cast<double>(samples.size())) + 1e-12);
}

// Velocities a MIDI byte carries exactly (n / 127), so both formats hear the same notes.
khost::RenderPlan midiExactPlan(double rate) {
    khost::RenderPlan plan;
    plan.sampleRate = rate;
    plan.blockFrames = 256;
    // Gives 26460 frames at 44100 Hz and 28800 at 48000 Hz. Neither is a multiple of the 256-frame
    // block, so the render does not end on a block boundary.
    plan.frames = static_cast<std::uint64_t>(0.6 * rate);
    plan.tempoMap.push_back(khost::TempoPoint{0.0, 0.0, 120.0});
    std::string error;
    // to_string keeps six decimals, so 64/127 is written as 0.503937; times 127 that is 63.999999,
    // which becomes MIDI velocity 64 only by rounding, not by cutting off.
    EXPECT_TRUE(khost::parseNoteList(
        "0:60:1:0.3, 0:64:" + std::to_string(64.0 / 127.0) + ":0.3, 0.1:A4:1:0.2", plan.events, error))
        << error;
    return plan;
}

// The defined dynamic symbols of an ELF64 file, demangled.
std::set<std::string> exportedNames(const std::string& file) {
    std::set<std::string> names;
    // Each early return gives an empty set, which the caller must treat as a failure and not as a
    // library without exports.
    if (file.size() < sizeof(Elf64_Ehdr)) return names;
    Elf64_Ehdr header;
    // The records are copied out with memcpy because the string's bytes need not be aligned for
    // ELF structures.
    std::memcpy(&header, file.data(), sizeof header);
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64)
        return names;
    // The section table must fit in the file before it is copied. The count is widened to 64 bits
    // before the multiplication.
    if (header.e_shoff + static_cast<std::uint64_t>(header.e_shnum) * sizeof(Elf64_Shdr) > file.size())
        return names;
    std::vector<Elf64_Shdr> sections(header.e_shnum);
    std::memcpy(sections.data(), file.data() + header.e_shoff, sections.size() * sizeof(Elf64_Shdr));
    for (const Elf64_Shdr& s : sections) {
        // Only the dynamic table matters, since that is what dlsym searches. Its sh_link is the
        // index of the section holding its names, so it must be a valid index.
        if (s.sh_type != SHT_DYNSYM || s.sh_link >= sections.size()) continue;
        const Elf64_Shdr& strings = sections[s.sh_link];
        if (s.sh_offset + s.sh_size > file.size() || strings.sh_offset + strings.sh_size > file.size())
            continue;
        // Steps by whole records; an incomplete one at the end is ignored.
        for (std::uint64_t at = 0; at + sizeof(Elf64_Sym) <= s.sh_size; at += sizeof(Elf64_Sym)) {
            Elf64_Sym symbol;
            std::memcpy(&symbol, file.data() + s.sh_offset + at, sizeof symbol);
            const int binding = ELF64_ST_BIND(symbol.st_info);
            // Undefined symbols are imports, not exports, and the reserved first entry of the
            // table is dropped here too. The name offset must fall inside the string table before
            // raw is formed from it.
            if (symbol.st_shndx == SHN_UNDEF || symbol.st_name == 0 || symbol.st_name >= strings.sh_size)
                continue;
            // Local symbols cannot be bound to from outside, so they do not count as exports.
            if (binding != STB_GLOBAL && binding != STB_WEAK) continue;
            const char* raw = file.data() + strings.sh_offset + symbol.st_name;
            int status = -1;
            // __cxa_demangle allocates with malloc, hence the std::free deleter. It reports a
            // non-zero status for a plain C name such as VSTPluginMain, and the raw name is then
            // kept. Symbols that demangle to the same text, such as the variants of one
            // constructor, become one entry in the set.
            std::unique_ptr<char, void (*)(void*)> plain(abi::__cxa_demangle(raw, nullptr, nullptr, &status),
                                                         std::free);
            names.insert(status == 0 && plain ? plain.get() : raw);
        }
    }
    return names;
}

// Returns the first match, or an empty path if there is none. With the error_code form a missing
// /usr/lib yields an empty range instead of an exception.
std::filesystem::path findVst2Scanner() {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/usr/lib", error)) {
        // Searching backwards from position 0 can only match at the start: "ardour8" gives 0,
        // while "libardour" gives npos.
        if (entry.path().filename().string().rfind("ardour", 0) != 0) continue;
        const std::filesystem::path candidate = entry.path() / "ardour-vst-scanner";
        if (std::filesystem::exists(candidate)) return candidate;
    }
    return {};
}

} // namespace

// The parameter is the sample rate in Hz.
class Vst2EndToEndRates : public ::testing::TestWithParam<double> {};

TEST_P(Vst2EndToEndRates, ANoteListRendersAsThroughClap) {
    const khost::RenderPlan plan = midiExactPlan(GetParam());
    std::vector<float> vstLeft, vstRight, clapLeft, clapRight;
    std::string error;
    {
        khost::Vst2Host host;
        ASSERT_TRUE(host.load(kVst2File, error)) << error;
        ASSERT_TRUE(host.create(error)) << error;
        // The same number appears in decimal, 1416646964, as the id expected in the scanner's
        // cache below.
        EXPECT_EQ(host.effect()->uniqueID, 0x54705134);
        ASSERT_TRUE(host.render(plan, vstLeft, vstRight, error)) << error;
        EXPECT_GE(host.wantMidi(), 1); // resume asked for events
        host.unload();
    }
    {
        khost::ClapHost host;
        ASSERT_TRUE(host.load(kClapPluginFile, error)) << error;
        ASSERT_TRUE(host.create("", error)) << error;
        ASSERT_TRUE(host.render(plan, clapLeft, clapRight, error)) << error;
        host.unload();
    }
    ASSERT_EQ(vstLeft.size(), clapLeft.size());
    // Two silent renders would agree perfectly, so the comparison counts only once the sound is
    // known to be louder than -50 dB.
    EXPECT_GT(rmsDbOfAll(vstLeft), -50.0);
    double worst = 0.0;
    std::size_t at = 0;
    for (std::size_t i = 0; i < vstLeft.size(); ++i) {
        // The larger difference of the two channels at this frame. at keeps the first frame with
        // the worst one, for the failure message.
        const double d = std::max(std::fabs(vstLeft[i] - clapLeft[i]), std::fabs(vstRight[i] - clapRight[i]));
        if (d > worst) {
            worst = d;
            at = i;
        }
    }
    // A tolerance of 1e-4 is -80 dB relative to full scale; the two paths need not match bit for
    // bit.
    EXPECT_LT(worst, 1e-4) << "frame " << at;
}

INSTANTIATE_TEST_SUITE_P(Rates, Vst2EndToEndRates, ::testing::Values(44100.0, 48000.0));

TEST(Vst2EndToEnd, MainIsTheSameEntryAsVstPluginMain) {
    // RTLD_NOW resolves every function reference at load, so a missing one fails here and not at a
    // later call.
    void* library = dlopen(kVst2File, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    void* entry = dlsym(library, "VSTPluginMain");
    EXPECT_NE(entry, nullptr);
    // The lookup goes through the library's handle, so it does not find the main of the test
    // program.
    EXPECT_EQ(dlsym(library, "main"), entry);
    dlclose(library);
}

TEST(Vst2EndToEnd, TheToolRendersAndSavesThroughTheVst2Entry) {
    ktest::TempDir dir;
    const std::filesystem::path wav = dir.path() / "vst2.wav", state = dir.path() / "state.txt";
    // The single quotes keep paths and the parameter name "ENV1: Attack", which contains a space,
    // as one shell word each.
    const std::string command = std::string(KORVANE_HOST_TOOL) + " '" + kVst2File + "' --out '" +
                                wav.string() + "' --save-state '" + state.string() +
                                "' --param 'ENV1: Attack=0.25' --notes 0:60:0.8:0.3 >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0);
    ASSERT_TRUE(std::filesystem::exists(wav));
    // The bound is 192044 bytes: the 44 of a plain WAV header plus 4 times 48000. A file holding
    // only a header would fail.
    EXPECT_GT(std::filesystem::file_size(wav), 44u + 4u * 48000u);
    EXPECT_EQ(bytesOfFile(state).rfind("#pgm=initialize\n", 0), 0u);
    // 3 lies outside 0 to 1, and the tool must refuse it with a non-zero exit instead of clamping
    // it.
    const std::string bad = std::string(KORVANE_HOST_TOOL) + " '" + kVst2File + "' --out '" + wav.string() +
                            "' --param 'ENV1: Attack=3' >/dev/null 2>&1";
    EXPECT_NE(std::system(bad.c_str()), 0); // VST2 values are normalized
}

TEST(Vst2EndToEnd, TheDynamicSymbolTableHoldsExactlyTheExportTable) {
    const std::set<std::string> names = exportedNames(bytesOfFile(kVst2File));
    ASSERT_FALSE(names.empty());
    // The table in its ordinal order, then the two module entries of Linux VST3 hosts.
    const struct {
        // Compared with demangled names, so a C++ function must be spelled exactly as the
        // demangler prints it.
        const char* name;
        bool aax;
    } table[] = {
        {"AM_VST3_Processor::VST3Process(Steinberg::Vst::ProcessData&)", false},
        {"AM_VST_base::processReplacing13510(float**, float**, int)", false},
        {"ACFCanUnloadNow", true},
        {"ACFGetClassFactory", true},
        {"ACFGetSDKVersion", true},
        {"ACFRegisterComponent", true},
        {"ACFRegisterPlugin", true},
        {"ACFShutdown", true},
        {"ACFStartup", true},
        {"ExitDll", false},
        {"Function1", false},
        {"Function2", false},
        {"GetPluginFactory", false},
        {"InitDll", false},
        {"VSTPluginMain", false},
        {"checkWritePermissions", false},
        {"clap_entry", false},
        {"getBuildNo", false},
        {"getPlugName", false},
        {"main", false},
        {"postInstall", false},
        {"resolveShortcut", false},
        {"ModuleEntry", false},
        {"ModuleExit", false},
    };
    // Catches a row added or lost while editing the table.
    ASSERT_EQ(std::size(table), 24u);
    // The AAX entries come with the AAX adapter: all seven or none of them.
    int aaxPresent = 0;
    for (const auto& row : table)
        if (row.aax && names.count(row.name) != 0) ++aaxPresent;
    EXPECT_TRUE(aaxPresent == 0 || aaxPresent == 7) << aaxPresent << " of the seven ACF entries";
    std::set<std::string> expected;
    // If even one ACF entry is present, all seven are expected, so an incomplete set is also
    // reported name by name below.
    for (const auto& row : table)
        if (!row.aax || aaxPresent > 0) expected.insert(row.name);
    // This loop finds missing names and the next one finds extra names; together they demand equal
    // sets and name each difference.
    for (const std::string& name : expected)
        EXPECT_EQ(names.count(name), 1u) << "missing " << name;
    for (const std::string& name : names)
        EXPECT_EQ(expected.count(name), 1u) << "extra " << name;
}

TEST(Vst2Scanner, ArdoursScannerFindsAndCachesTheInstrument) {
    const std::filesystem::path scanner = findVst2Scanner();
    ASSERT_FALSE(scanner.empty()) << "ardour-vst-scanner is not installed (scripts/setup installs ardour)";
    ktest::TempDir dir;
    // The scanner has no sanitizers: their runtime is preloaded for a sanitized build.
    const bool preloaded = std::string(KORVANE_SCANNER_PRELOAD).find_first_not_of(' ') != std::string::npos;
    const std::filesystem::path output = dir.path() / "scan.txt";
    // HOME and XDG_CACHE_HOME point into the temporary directory, so the scan neither reads nor
    // changes the user's own cache, and the search below finds the new one there. LD_LIBRARY_PATH
    // names the scanner's own directory. The variables are set for timeout, which hands them on to
    // the scanner.
    const std::string command = "cd '" + dir.path().string() + "' && HOME='" + dir.path().string() +
                                "' XDG_CACHE_HOME='" + (dir.path() / "cache").string() +
                                "' ASAN_OPTIONS=detect_leaks=0 LD_PRELOAD='" + KORVANE_SCANNER_PRELOAD +
                                "' LD_LIBRARY_PATH='" + scanner.parent_path().string() + "' timeout " +
                                (preloaded ? "30" : "120") + " '" + scanner.string() + "' -f '" + kVst2File +
                                "' >'" + output.string() + "' 2>&1";
    const int status = std::system(command.c_str());
    const std::string text = bytesOfFile(output);
    // system returns a wait status, not an exit code. Anything but a normal exit becomes -1, which
    // neither branch below accepts.
    const int exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // 124 is what timeout returns when the time runs out. It is accepted only with a preloaded
    // runtime, and the output and cache checks below still have to pass.
    if (preloaded)
        EXPECT_TRUE(exitCode == 0 || exitCode == 124) << text;
    else
        EXPECT_EQ(exitCode, 0) << text;
    EXPECT_NE(text.find("Found Plugin"), std::string::npos) << text;

    std::string cache;
    std::error_code error;
    // Searched by extension through the whole tree, so the test does not depend on where below the
    // directory the scanner puts its cache.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path(), error))
        if (entry.is_regular_file() && entry.path().extension() == ".v2i") cache = bytesOfFile(entry.path());
    ASSERT_FALSE(cache.empty()) << text;
    // Each attribute is looked for as text, so their order in the cache does not matter.
    for (const char* field :
         {"id=\"1416646964\"", "name=\"Korvane\"", "creator=\"tavr\"", "category=\"Instrument\"",
          "n_inputs=\"0\"", "n_outputs=\"2\"", "n_midi_inputs=\"1\"", "is_instrument=\"1\"",
          "can_process_replace=\"1\"", "has_editor=\"1\""})
        EXPECT_NE(cache.find(field), std::string::npos) << field << "\n" << cache;
}
