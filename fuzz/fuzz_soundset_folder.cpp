// The folder form of a soundset, built from the input: files, folders and symbolic links (links
// may point anywhere, as a downloaded folder's can). Listing, loading, extracting and reading the
// configuration must never touch anything outside the soundset and the extraction target.
//
// Input records: kind byte (0 file, 1 folder, 2 link), name length, name, 2-byte content length,
// content (a link's target).
#include "FuzzFiles.h"
#include "soundsets/AM_FileArchive.h"
#include "soundsets/AM_FileArchiveDir.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// A name the harness may create inside the soundset: relative, no "..", not empty.
bool creatable(const fs::path& p) {
    if (p.empty() || p.is_absolute()) return false;
    for (const auto& e : p)
        if (e == ".." || e == "." || e.empty()) return false;
    return true;
}

std::size_t countBelow(const fs::path& p) {
    std::error_code ec;
    std::size_t n = 0;
    for (auto it = fs::recursive_directory_iterator(p, fs::directory_options::none, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        ++n;
    return n;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto& scratch = kfuzz::ScratchFolder::get();
    scratch.clear();
    const fs::path set = scratch.path() / "Factory";
    const fs::path out = scratch.path() / "out";
    const fs::path outside = scratch.path() / "outside";
    std::error_code ec;
    fs::create_directories(set, ec);
    fs::create_directories(out, ec);
    fs::create_directories(outside, ec);
    scratch.write("outside/secret.txt", reinterpret_cast<const std::uint8_t*>("secret"), 6);

    std::size_t at = 0;
    int records = 0;
    while (at + 2 <= size && records++ < 32) {
        const unsigned kind = data[at] % 3;
        const std::size_t nameLength = data[at + 1];
        at += 2;
        if (at + nameLength + 2 > size) break;
        const fs::path name(std::string(reinterpret_cast<const char*>(data + at), nameLength));
        at += nameLength;
        std::size_t contentLength = data[at] | (std::size_t(data[at + 1]) << 8);
        at += 2;
        if (contentLength > size - at) contentLength = size - at;
        const std::string content(reinterpret_cast<const char*>(data + at), contentLength);
        at += contentLength;
        if (!creatable(name) || name.string().find('\0') != std::string::npos) continue;
        const fs::path target = set / name;
        fs::create_directories(target.parent_path(), ec);
        if (kind == 0)
            scratch.write(fs::relative(target, scratch.path()), data + at - contentLength, contentLength);
        else if (kind == 1)
            fs::create_directories(target, ec);
        else if (content.find('\0') == std::string::npos)
            fs::create_symlink(content, target, ec);
    }
    const std::size_t outsideBefore = countBelow(outside);

    AM_FileArchive::DIR::Reader reader;
    if (reader.open(set, [](const fs::path&) { return false; })) {
        int n = 0;
        for (const AM_FileArchive::Entry& e : reader.getEntries()) {
            if (e.path.is_absolute()) std::abort();
            for (const auto& part : e.path)
                if (part == "..") std::abort();
            // A link is never listed: it may point anywhere.
            std::error_code linkError;
            if (std::filesystem::is_symlink(
                    std::filesystem::symlink_status(reader.getPath() / e.path, linkError)))
                std::abort();
            if (++n > 64) break;
            (void)reader.loadFile(e.path, 1 << 20);
            reader.extractFile(e.path, out / e.path);
        }
        (void)reader.loadFile("../outside/secret.txt");
        reader.extractFile("../outside/secret.txt", out / "stolen.txt");
        reader.readConfig();
        AM_FileArchive::VerifyReport report;
        reader.verifyConfig(report);
    }
    if (countBelow(outside) != outsideBefore) std::abort();
    if (fs::exists(out / "stolen.txt")) std::abort();
    // Nothing extracted may be a link that leads out of the target.
    for (auto it = fs::recursive_directory_iterator(out, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (it->is_symlink()) std::abort();
    return 0;
}
