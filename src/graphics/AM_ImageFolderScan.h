// The scan of the skin's Images folder: one PNG graphic per ".png" file and one vector graphic per
// ".svg" file (icons; at most 1 MB), named after the file and
// put in the category of its folder; "Animations" and "Stickers" folders one level down collect
// their files into a frame strip; folders of other skins one level down are skipped.
//
// Written against the owner interface; the window-level view manager runs it on the GUI thread.
// The walk is sorted by name, follows no links, and logs and skips folders it cannot read.
#pragma once

#include <cstdint>
#include <filesystem>

class AM_IViewMan;
class AM_MultiFrameGraphic;

namespace AM_GraphicPaths {

constexpr int kCount = 10;
// "no path", "Shapes", "Controls", "Panes", "Animations", "Icons", "Stickers", "Other", "Stacks",
// "Cursors": the index of a name, 0 when it is not in the table.
int getPathIndex(const char* name);
// "no path" beyond the table.
const char* getPathName(int index);

} // namespace AM_GraphicPaths

class AM_ImageFolderScan {
public:
    explicit AM_ImageFolderScan(AM_IViewMan& manager) : manager(manager) {}

    // An empty folder means the manager's Images path; nothing happens without either.
    void loadImages(const std::filesystem::path& folder, int32_t themeNumber);
    // One level of the scan (recursive).
    void scanImageFolder(const std::filesystem::path& folder, const char* folderName, int depth);

private:
    AM_IViewMan& manager;
    int32_t theme = 0;
    int32_t pathIndex = 0;
    bool loadingEnabled = true;
    AM_MultiFrameGraphic* strip = nullptr; // not owned: the manager's
};
