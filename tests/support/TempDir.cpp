/*
 * Gives each test its own folder below one home folder, which the first testHome() call creates
 * and later calls reuse. The file helpers work in binary mode, so bytes pass through without
 * newline translation.
 */
#include "support/TempDir.h"

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace ktest {
namespace {
std::atomic<int> counter{0};
}

TempDir::TempDir() {
    // Process id 123 with the counter at 0 gives "t123_0"; the atomic counter keeps names distinct
    // across threads.
    path_ = testHome() / "tmp" / ("t" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload reports failure without throwing a filesystem error out of the
    // destructor.
    std::filesystem::remove_all(path_, ec);
}

const std::filesystem::path& testHome() {
    static const std::filesystem::path home = [] {
        std::string tmpl = (std::filesystem::temp_directory_path() / "korvane-test-XXXXXX").string();
        char* made = ::mkdtemp(tmpl.data());
        return std::filesystem::path(made ? made : tmpl);
    }();
    return home;
}

void writeFile(const std::filesystem::path& file, const std::string& bytes) {
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string readFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace ktest
