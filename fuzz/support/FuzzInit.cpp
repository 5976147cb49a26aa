// Linked into every fuzz target: before the first input, HOME and the XDG folders point at a
// folder of the run's own (removed at exit), so the log file search, data folders, settings and
// preferences never touch the real home.
#include "support/UseHome.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

namespace {

std::string& homeFolder() {
    static std::string* path = new std::string; // never destroyed: the exit handler reads it
    return *path;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string pattern = (std::filesystem::temp_directory_path() / "korvane-fuzz-home-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    homeFolder() = pattern;
    ktest::useHome(pattern);
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(homeFolder(), ec);
    });
    return 0;
}
