// What the preset database needs of a file-system watcher. The watcher itself lives elsewhere: it
// reports changes below the scan roots in batches to its listener, and the database tells it which
// folders to watch after every change of its folder tree. The database works without one.
#pragma once

#include <filesystem>

class AM_FilesystemObserver {
public:
    // Called on the GUI thread in this order: clearFileEvents, any number of events, onFileEventsEnd.
    // kind: 0 a file, 1 a folder; other values are ignored.
    class Listener {
    public:
        virtual void onFileCreated(const std::filesystem::path& path, int kind) = 0;
        virtual void onFileRemoved(const std::filesystem::path& path, int kind) = 0;
        virtual void onFileModified(const std::filesystem::path& path, int kind) = 0;
        virtual void onFileRenamed(const std::filesystem::path& oldPath, const std::filesystem::path& newPath,
                                   int kind) = 0;
        virtual void onFileMoved(const std::filesystem::path& oldPath, const std::filesystem::path& newPath,
                                 int kind) = 0;
        virtual void clearFileEvents() = 0;
        // inconclusive: the watcher cannot tell what changed.
        virtual void onFileEventsEnd(bool inconclusive) = 0;

    protected:
        ~Listener() = default;
    };

    virtual ~AM_FilesystemObserver() = default;
    // Watch the folders the listener's tree holds now.
    virtual void update() = 0;
    virtual void removeListener(Listener* listener) = 0;
};
