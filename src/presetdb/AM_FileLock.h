// The lock file that decides which process owns a preset database: the holder scans and changes
// the schema, every other process follows it through the database's flags.
#pragma once

#include <filesystem>

// An exclusive lock on an open file description (flock), so a second lock object in the same
// process is refused like another process. The holder deletes the file when it lets go.
// An empty path is the lock of a database no other connection can see (in memory): it needs no
// file and is this object's alone.
class AM_FileLock {
public:
    explicit AM_FileLock(std::filesystem::path path) : path_(std::move(path)) {}
    ~AM_FileLock() { unlock(); }
    AM_FileLock(const AM_FileLock&) = delete;
    AM_FileLock& operator=(const AM_FileLock&) = delete;

    // True only when this call took the lock; false while it is held already (by this object or
    // another) or when the file cannot be created. A file left by a crashed process is taken.
    bool lock();
    // Deletes the file and lets go; nothing when not held.
    void unlock();

    bool held() const { return fd_ >= 0 || heldInMemory_; }
    const std::filesystem::path& path() const { return path_; }

private:
    bool tryOnce();

    std::filesystem::path path_;
    int fd_ = -1;
    bool heldInMemory_ = false;
};
