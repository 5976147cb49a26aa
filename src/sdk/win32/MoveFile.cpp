// Moving one file over its destination (a rename, or across file systems a copy under a hidden name
// renamed into place, then removal of the source), and renaming only when nothing is there.
#include "sdk/win32/MoveFile.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace win32 {
namespace {

fs::path copyName(const fs::path& destination) {
    static std::atomic<unsigned> counter{0};
    std::string name = ".";
    name += destination.filename().string();
    name += ".move-";
    name += std::to_string(::getpid());
    name += '-';
    name += std::to_string(counter.fetch_add(1));
    return destination.parent_path() / name;
}

} // namespace

int moveFileReplacing(const fs::path& source, const fs::path& destination) {
    if (std::rename(source.c_str(), destination.c_str()) == 0) return 0;
    const int error = errno;
    if (error != EXDEV) return error;
    const fs::path temporary = copyName(destination);
    std::error_code ec;
    fs::copy_file(source, temporary, fs::copy_options::none, ec);
    if (ec) {
        const int copyError = ec.value() ? ec.value() : EIO;
        fs::remove(temporary, ec);
        return copyError;
    }
    if (std::rename(temporary.c_str(), destination.c_str()) != 0) {
        const int renameError = errno;
        fs::remove(temporary, ec);
        return renameError;
    }
    fs::remove(source, ec);
    return ec ? ec.value() : 0;
}

int moveFileNoReplace(const fs::path& source, const fs::path& destination) {
    if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, destination.c_str(), RENAME_NOREPLACE) == 0) return 0;
    const int error = errno;
    if (error != EINVAL && error != ENOSYS && error != ENOTSUP) return error;
    // A file system without the flag: a hard link fails when the name is taken.
    if (::link(source.c_str(), destination.c_str()) == 0) {
        ::unlink(source.c_str());
        return 0;
    }
    const int linkError = errno;
    if (linkError == EEXIST) return EEXIST;
    // Neither (FAT and the like): check, then rename; a name taken in between is replaced.
    std::error_code ec;
    if (fs::exists(fs::symlink_status(destination, ec))) return EEXIST;
    return std::rename(source.c_str(), destination.c_str()) == 0 ? 0 : errno;
}

} // namespace win32
