// A real Linux host's VST3 scanner (Debian's Ardour) indexes the built bundle: it must load the
// module, find the class and cache it with its maker and buses (an instrument: no audio input).
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>

namespace {

std::filesystem::path findScanner() {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/usr/lib", error)) {
        if (entry.path().filename().string().rfind("ardour", 0) != 0) continue;
        const std::filesystem::path candidate = entry.path() / "ardour-vst3-scanner";
        if (std::filesystem::exists(candidate)) return candidate;
    }
    return {};
}

std::string fileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

TEST(Vst3Scanner, ArdoursScannerFindsAndCachesTheInstrument) {
    const std::filesystem::path scanner = findScanner();
    ASSERT_FALSE(scanner.empty()) << "ardour-vst3-scanner is not installed (scripts/setup installs ardour)";
    ktest::TempDir dir;
    // With the sanitizers' runtime preloaded the scanner finishes its work, then hangs in a system
    // library's exit handler (freelocale in p11-kit); a plain build exits cleanly.
    const bool preloaded = std::string(KORVANE_SCANNER_PRELOAD).find_first_not_of(' ') != std::string::npos;
    const std::filesystem::path output = dir.path() / "scan.txt";
    const std::string command =
        "HOME='" + dir.path().string() + "' XDG_CACHE_HOME='" + (dir.path() / "cache").string() +
        "' ASAN_OPTIONS=detect_leaks=0 LD_PRELOAD='" + KORVANE_SCANNER_PRELOAD + "' LD_LIBRARY_PATH='" +
        scanner.parent_path().string() + "' timeout " + (preloaded ? "20" : "120") + " '" + scanner.string() +
        "' -f '" + KORVANE_VST3_BUNDLE + "' >'" + output.string() + "' 2>&1";
    const int status = std::system(command.c_str());
    const std::string text = fileText(output);
    const int exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (preloaded)
        EXPECT_TRUE(exitCode == 0 || exitCode == 124) << text;
    else
        EXPECT_EQ(exitCode, 0) << text;
    EXPECT_NE(text.find("Found Plugin: Korvane"), std::string::npos) << text;

    std::string cache;
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path() / "cache", error))
        if (entry.path().extension() == ".v3i") cache = fileText(entry.path());
    ASSERT_FALSE(cache.empty()) << text;
    for (const char* field : {"uid=\"695B9DD3AFD6FA421234567854705134\"", "name=\"Korvane\"",
                              "vendor=\"tavr\"", "category=\"Instrument|tavr\"", "version=\"1.1.2\"",
                              "n_inputs=\"0\"", "n_outputs=\"2\"", "n_midi_inputs=\"1\""})
        EXPECT_NE(cache.find(field), std::string::npos) << field << "\n" << cache;
}
