// Looks at a database file and its "-wal" file with stat().
#include "presetdb/AM_DatabaseFileStamp.h"

#include <cerrno>
#include <ctime>
#include <sys/stat.h>

namespace AM_Presets {

DatabaseFileStamp::DatabaseFileStamp(const std::filesystem::path& database)
    : database_(database), wal_(database.string() + "-wal") {}

bool DatabaseFileStamp::look(const std::filesystem::path& file, Look& out) {
    struct stat st {};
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
    Look database, wal;
    const bool looked = look(database_, database) && database.found && look(wal_, wal);
    const bool moved = !valid_ || !looked || !(database == databaseLook_) || !(wal == walLook_);
    valid_ = looked;
    databaseLook_ = database;
    walLook_ = wal;
    return moved || fresh(database) || fresh(wal);
}

} // namespace AM_Presets
