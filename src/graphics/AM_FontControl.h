// The shared font list of every text-showing control: built by scanning the skin's font folder when
// the first font control is made, deleted with the last one. The control base itself (font choice,
// size, alignment, properties, edit menu) joins this class with the view controls.
//
// The list and its user count are process-wide and unguarded: font controls live on the GUI thread.
#pragma once

#include <filesystem>
#include <optional>

class AM_Font;

class AM_FontControl {
public:
    // Deepest sub-folder level scanned below the font folder.
    static constexpr int kMaxScanDepth = 8;

    // What a font control's construction does to the list: the first user empties it and scans
    // the folder (logs an error without one); every user counts.
    static void acquireFontList(const std::optional<std::filesystem::path>& fontFolder);
    // What its destruction does: the last user deletes the list.
    static void releaseFontList();
    static int getInstanceCount() { return instanceCount; }
    // The first font of the list (the others are its siblings), null when empty.
    static AM_Font* getFontList() { return fontList; }
    static AM_Font* findFont(const char* name);

    // Appends every regular ".ttf" file (exact, case-sensitive extension) in the folder, and in its
    // sub-folders down to kMaxScanDepth levels, in the platform's iteration order. Folders that
    // cannot be read are logged and skipped.
    static void scanFontFolder(const std::filesystem::path& folder, int depth);

private:
    static void deleteFontList();

    static AM_Font* fontList; // owned
    static int instanceCount;
};
