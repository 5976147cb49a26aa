// One font file of the skin's font folder, an entry of the shared font list. Its name is the
// file's stem; the drawing context fills the UTF-8 form of the path the first time it selects it.
#pragma once

#include "guibase/AM_GuiObject.h"

#include <filesystem>

class AM_Font : public AM_GuiObject {
public:
    // The narrow path buffer holds at most kNarrowPathSize - 1 bytes and a NUL.
    static constexpr std::size_t kNarrowPathSize = 512;

    explicit AM_Font(const std::filesystem::path& file, AM_IViewMan* viewMan = nullptr);
    ~AM_Font() override;

    const std::filesystem::path& getFilePath() const { return filePath; }
    // Null until prepareNarrowPath succeeded.
    const char* getNarrowPath() const { return narrowPath; }
    // Fills the buffer once (tracked, zeroed). A path whose UTF-8 form does not fit is refused with
    // a log line and leaves no buffer, so a cut path is never loaded.
    bool prepareNarrowPath();

private:
    std::filesystem::path filePath;
    char* narrowPath = nullptr; // owned, tracked
};
