// What the file system says of a database and its write-ahead log: whether another connection
// can have written since the last look, without asking SQLite (which would cost a query per tick).
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>

namespace AM_Presets {

class DatabaseFileStamp {
public:
    explicit DatabaseFileStamp(const std::filesystem::path& database);

    // True when either file moved (size, modification time or identity) since the last look, when
    // either was written less than kFreshWrite ago (a second write can land within the file
    // system's time granule and leave size and time as they were), or when a look fails. Each call
    // takes a new look.
    bool mayHaveChanged();
    // Forgets the last look: the next call answers true.
    void invalidate() { valid_ = false; }

    static constexpr std::chrono::seconds kFreshWrite{1};

private:
    struct Look {
        bool found = false;
        std::uint64_t device = 0, inode = 0, size = 0;
        std::int64_t seconds = 0, nanoseconds = 0;
        bool operator==(const Look&) const = default;
    };
    static bool look(const std::filesystem::path& file, Look& out);
    static bool fresh(const Look& file);

    std::filesystem::path database_;
    std::filesystem::path wal_;
    Look databaseLook_, walLook_;
    bool valid_ = false;
};

} // namespace AM_Presets
