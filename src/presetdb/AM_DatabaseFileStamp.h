// What the file system says of a database and its write-ahead log: whether another connection
// can have written since the last look, without asking SQLite (which would cost a query per tick).
// Where the kernel reports every write, its watch answers and the files are not looked at.
#pragma once

#include "presetdb/AM_DatabaseFileWatch.h"

#include <chrono>
#include <cstdint>
#include <filesystem>

namespace AM_Presets {

class DatabaseFileStamp {
public:
    // mayWatch false looks at the files on every call (the watch's stand-in where it is refused).
    explicit DatabaseFileStamp(const std::filesystem::path& database, bool mayWatch = true);

    // With the watch: true when it reported a change to either file since the last call, on the
    // first call and when the watch is lost (the files are looked at from then on). Without it:
    // true when either file moved (size, modification time or identity) since the last look, when
    // either was written less than kFreshWrite ago (a second write can land within the file
    // system's time granule and leave size and time as they were), or when a look fails.
    bool mayHaveChanged();
    // Forgets the last look: the next call answers true.
    void invalidate() { valid_ = false; }
    bool watching() const { return watch_.active(); }
    // How many times the files were looked at with stat() so far.
    std::uint64_t fileLooks() const { return fileLooks_; }

    static constexpr std::chrono::seconds kFreshWrite{1};

private:
    struct Look {
        bool found = false;
        std::uint64_t device = 0, inode = 0, size = 0;
        std::int64_t seconds = 0, nanoseconds = 0;
        bool operator==(const Look&) const = default;
    };
    bool look(const std::filesystem::path& file, Look& out);
    static bool fresh(const Look& file);
    bool lookAtFiles();

    std::filesystem::path database_;
    std::filesystem::path wal_;
    Look databaseLook_, walLook_;
    bool valid_ = false;
    bool mayWatch_;
    DatabaseFileWatch watch_;
    std::uint64_t fileLooks_ = 0;
};

} // namespace AM_Presets
