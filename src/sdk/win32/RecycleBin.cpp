// The recycle bin as the freedesktop.org Trash of the user's data folder: moving an item there and
// writing the .trashinfo record of where it came from and when.
#include "sdk/win32/RecycleBin.h"

#include "sdk/win32/UserFolders.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <system_error>
#include <unistd.h>

namespace win32 {
namespace {

// The trashinfo Path key is a URL-style escaped absolute path.
std::string percentEncoded(const std::string& path) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    // Iterating as unsigned char keeps both hex indexes within 0 to 15 for bytes above 0x7F. A
    // space (0x20) becomes %20, the byte 0xC3 becomes %C3, and a percent sign is itself escaped to
    // %25.
    for (unsigned char c : path) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
            c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// Local time without a zone, such as 2024-03-05T14:07:09: 19 characters, which fit the buffer with
// their terminator.
std::string deletionDate() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &local);
    return buf;
}

// A failure that left no error code becomes EIO, because 0 would tell the caller that the move
// succeeded.
int errnoOf(const std::error_code& ec) {
    return ec.value() ? ec.value() : EIO;
}

} // namespace

std::optional<std::filesystem::path> trashFolder() {
    auto data = dataFolder();
    if (!data) return std::nullopt;
    return *data / "Trash";
}

int moveToTrash(const std::filesystem::path& item) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // The link itself is looked at, not its target, so a dangling link can be trashed too.
    if (!fs::exists(fs::symlink_status(item, ec))) return ENOENT;
    auto trash = trashFolder();
    if (!trash) return ENOENT;
    const fs::path files = *trash / "files", info = *trash / "info";
    fs::create_directories(files, ec);
    fs::create_directories(info, ec);
    if (!fs::is_directory(files, ec) || !fs::is_directory(info, ec)) return errnoOf(ec);

    // Normalizing works on the text alone and resolves no links, so the path recorded and moved is
    // the link's own.
    const fs::path absolute = fs::absolute(item, ec).lexically_normal();
    std::string name = absolute.filename().string();
    // The root and paths ending in a slash have no last component to name the entry after.
    if (name.empty()) return EINVAL;

    // Claim a free name by creating its info file exclusively, as the Trash rules ask.
    fs::path infoFile, target;
    int fd = -1;
    for (int n = 1; n < 10000 && fd < 0; ++n) {
        std::string candidate = n == 1 ? name : name + "." + std::to_string(n);
        infoFile = info / (candidate + ".trashinfo");
        target = files / candidate;
        // An item can lie in files without a record in info, so both places must be free. With
        // a.txt taken, the next candidate is a.txt.2.
        if (fs::exists(fs::symlink_status(target, ec))) continue;
        fd = ::open(infoFile.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        // EEXIST means that the name was claimed by someone else and the next number is tried;
        // another error would recur for each name, so it ends the search.
        if (fd < 0 && errno != EEXIST) return errno;
    }
    if (fd < 0) return EEXIST;
    const std::string text =
        "[Trash Info]\nPath=" + percentEncoded(absolute.string()) + "\nDeletionDate=" + deletionDate() + "\n";
    // The record is complete before the item moves. A short write counts as a failure and gives
    // the claimed name back.
    bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    if (!written) {
        fs::remove(infoFile, ec);
        return EIO;
    }

    fs::rename(absolute, target, ec);
    if (ec == std::errc::cross_device_link) {
        ec.clear();
        // Links inside a folder are copied as links; following them would pull their targets into
        // the Trash.
        fs::copy(absolute, target, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
        if (ec) {
            // A separate code for the cleanup keeps the copy's error in ec for the return value.
            std::error_code ignore;
            fs::remove_all(target, ignore);
        } else {
            fs::remove_all(absolute, ec);
        }
    }
    if (ec) {
        int code = errnoOf(ec);
        std::error_code ignore;
        fs::remove(infoFile, ignore);
        return code;
    }
    return 0;
}

} // namespace win32
