// A kernel watch (inotify) on the folder of a database for writes to it and its "-wal" file: one
// non-blocking read tells whether anything was written since the last one, where two stat() calls
// would look at both files. Only on local file systems, where every write is reported.
#pragma once

#include <filesystem>
#include <string>

namespace AM_Presets {

class DatabaseFileWatch {
public:
    enum class Answer { kQuiet, kWritten, kLost };

    DatabaseFileWatch() = default;
    ~DatabaseFileWatch() { stop(); }
    DatabaseFileWatch(const DatabaseFileWatch&) = delete;
    DatabaseFileWatch& operator=(const DatabaseFileWatch&) = delete;

    // Watches the database's folder; false where the folder is missing, its file system is not
    // known to report every write (network or user-space file systems) or the kernel refuses.
    bool start(const std::filesystem::path& database);
    void stop();
    bool active() const { return fd_ >= 0; }
    // What happened since the last call: nothing to the two files, a write or other change to
    // either (creation, removal, renaming, times), or kLost when the watch can no longer tell
    // (events dropped, the folder removed or moved): the watch then stops.
    Answer take();

private:
    bool concerns(const char* name) const;

    int fd_ = -1;
    std::string databaseName_, walName_;
};

} // namespace AM_Presets
