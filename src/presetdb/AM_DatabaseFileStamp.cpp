// Follows a database file and its "-wal" file by a kernel watch, or else with stat().
#include "presetdb/AM_DatabaseFileStamp.h"

#include <cerrno>
#include <ctime>
#include <sys/stat.h>

namespace AM_Presets {

DatabaseFileStamp::DatabaseFileStamp(const std::filesystem::path& database, bool mayWatch)
    : database_(database), wal_(database.string() + "-wal"), mayWatch_(mayWatch) {}

bool DatabaseFileStamp::look(const std::filesystem::path& file, Look& out) {
    struct stat st {};
    ++fileLooks_;
    out = Look{};
    if (::stat(file.c_str(), &st) != 0) return errno == ENOENT; // a missing log is an answer
    out.found = true;
    out.device = static_cast<std::uint64_t>(st.st_dev);
    out.inode = static_cast<std::uint64_t>(st.st_ino);
    out.size = static_cast<std::uint64_t>(st.st_size);
    out.seconds = static_cast<std::int64_t>(st.st_mtim.tv_sec);
    out.nanoseconds = static_cast<std::int64_t>(st.st_mtim.tv_nsec);
    return true;
}

bool DatabaseFileStamp::fresh(const Look& file) {
    if (!file.found) return false;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const std::int64_t ageNs = (static_cast<std::int64_t>(now.tv_sec) - file.seconds) * 1'000'000'000 +
                               (static_cast<std::int64_t>(now.tv_nsec) - file.nanoseconds);
    // A time ahead of the clock (set by another machine or by hand) counts as fresh too.
    return ageNs < std::chrono::nanoseconds(kFreshWrite).count();
}

bool DatabaseFileStamp::mayHaveChanged() {
    if (watch_.active()) {
        const DatabaseFileWatch::Answer answer = watch_.take();
        if (answer == DatabaseFileWatch::Answer::kQuiet && valid_) return false;
        if (answer != DatabaseFileWatch::Answer::kLost) {
            valid_ = true;
            return true;
        }
        // The watch can no longer tell: the files are looked at from here on.
        mayWatch_ = false;
        valid_ = false;
    } else if (mayWatch_ && databaseLook_.found) {
        // Tried once, when the file is there; what happened before the watch is not known.
        mayWatch_ = false;
        if (watch_.start(database_)) {
            valid_ = true;
            return true;
        }
    }
    return lookAtFiles();
}

bool DatabaseFileStamp::lookAtFiles() {
    Look database, wal;
    const bool looked = look(database_, database) && database.found && look(wal_, wal);
    const bool moved = !valid_ || !looked || !(database == databaseLook_) || !(wal == walLook_);
    valid_ = looked;
    databaseLook_ = database;
    walLook_ = wal;
    return moved || fresh(database) || fresh(wal);
}

} // namespace AM_Presets
