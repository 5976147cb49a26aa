// The inotify watch on a database's folder.
#include "presetdb/AM_DatabaseFileWatch.h"

#include <cerrno>
#include <cstring>
#include <linux/magic.h>
#include <sys/inotify.h>
#include <sys/statfs.h>
#include <sys/types.h>
#include <unistd.h>

namespace AM_Presets {

namespace {

// File systems whose every write, from any process of this machine, reaches a watch. A network
// file system does not report another machine's writes: there the files are looked at instead.
bool reportsEveryWrite(const std::filesystem::path& folder) {
    struct statfs fs {};
    if (::statfs(folder.c_str(), &fs) != 0) return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case EXT4_SUPER_MAGIC: // also ext2 and ext3
    case TMPFS_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case XFS_SUPER_MAGIC:
    case F2FS_SUPER_MAGIC:
    case OVERLAYFS_SUPER_MAGIC: // containers: every writer goes through the same mount
        return true;
    default:
        return false;
    }
}

constexpr std::uint32_t kFileEvents =
    IN_MODIFY | IN_ATTRIB | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
constexpr std::uint32_t kFolderLost = IN_Q_OVERFLOW | IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT;

} // namespace

bool DatabaseFileWatch::start(const std::filesystem::path& database) {
    stop();
    const std::filesystem::path folder = database.parent_path().empty() ? "." : database.parent_path();
    std::error_code ec;
    // A database reached through a link may be written through another name than the one watched.
    if (std::filesystem::is_symlink(database, ec) || !std::filesystem::is_directory(folder, ec)) return false;
    if (!reportsEveryWrite(folder)) return false;
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0) return false;
    if (::inotify_add_watch(fd_, folder.c_str(), kFileEvents | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR) <
        0) {
        stop();
        return false;
    }
    databaseName_ = database.filename().string();
    walName_ = databaseName_ + "-wal";
    return true;
}

void DatabaseFileWatch::stop() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

bool DatabaseFileWatch::concerns(const char* name) const {
    return name == databaseName_ || name == walName_;
}

DatabaseFileWatch::Answer DatabaseFileWatch::take() {
    if (fd_ < 0) return Answer::kLost;
    alignas(inotify_event) char buffer[4096];
    Answer answer = Answer::kQuiet;
    for (;;) {
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return answer;
        if (n <= 0) break;
        for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
            inotify_event event{};
            std::memcpy(&event, buffer + at, sizeof event);
            const ssize_t size = static_cast<ssize_t>(sizeof event + event.len);
            if (size > n - at) break;
            if (event.mask & kFolderLost) {
                stop();
                return Answer::kLost;
            }
            const char* name = buffer + at + sizeof event;
            if (event.len > 0 && (event.mask & kFileEvents) && concerns(name)) answer = Answer::kWritten;
            at += size;
        }
    }
    stop();
    return Answer::kLost;
}

} // namespace AM_Presets
