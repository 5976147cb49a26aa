// One font file of the shared font list: named after the file's stem, with the UTF-8 form of its
// path made on first use (refused when too long).
#include "graphics/AM_Font.h"

#include "foundation/AM_Log.h"
#include "foundation/AM_Memory.h"

#include <cstring>
#include <string>

AM_Font::AM_Font(const std::filesystem::path& file, AM_IViewMan* manager)
    : AM_GuiObject(manager), filePath(file) {
    setName(filePath.stem().string());
}

AM_Font::~AM_Font() {
    if (narrowPath) AM_TRACKED_FREE(narrowPath);
}

bool AM_Font::prepareNarrowPath() {
    if (narrowPath) return true;
    const std::u8string utf8 = filePath.u8string();
    if (utf8.size() >= kNarrowPathSize) {
        AM_printMessage("AM_Font: path of font %s too long (%d bytes), not loaded", name,
                        static_cast<int>(utf8.size()));
        return false;
    }
    narrowPath = static_cast<char*>(AM_TRACKED_ALLOC(kNarrowPathSize));
    std::memset(narrowPath, 0, kNarrowPathSize);
    std::memcpy(narrowPath, utf8.data(), utf8.size());
    return true;
}
