/*
 * Keeps one process-wide list of the skin's fonts alive while anyone uses it. The first
 * acquireFontList empties the list and walks the folder tree, later calls just count, and the
 * release that brings the count back to 0 deletes the list. The fonts hang together as siblings
 * behind fontList, so findFont searches from that head. Calls must come in pairs, and a font
 * pointer is good only until the last release.
 */
#include "graphics/AM_FontControl.h"

#include "foundation/AM_Log.h"
#include "graphics/AM_Font.h"

#include <string>
#include <system_error>

AM_Font* AM_FontControl::fontList = nullptr;
int AM_FontControl::instanceCount = 0;

void AM_FontControl::acquireFontList(const std::optional<std::filesystem::path>& fontFolder) {
    if (instanceCount == 0) {
        if (fontFolder && !fontFolder->empty()) {
            deleteFontList();
            scanFontFolder(*fontFolder, 0);
        } else {
            AM_printMessage("ERROR(AM_FontControl::AM_FontControl): Could not create font list, no font path set.");
        }
    }
    // Counted even when no folder was set or the scan found nothing, so a later user does not scan
    // again until the count has been back to 0.
    ++instanceCount;
}

void AM_FontControl::releaseFontList() {
    if (instanceCount <= 0) return;
    if (--instanceCount == 0) deleteFontList();
}

void AM_FontControl::deleteFontList() {
    delete fontList; // takes its siblings along
    fontList = nullptr;
}

AM_Font* AM_FontControl::findFont(const char* name) {
    if (!fontList || !name) return nullptr;
    return static_cast<AM_Font*>(fontList->findByName(name));
}

void AM_FontControl::scanFontFolder(const std::filesystem::path& folder, int depth) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) {
        AM_printMessage("AM_FontControl::scanFontFolder: cannot read %s: %s", folder.string().c_str(), ec.message().c_str());
        return;
    }
    // A failing increment sets ec and turns the iterator into the end iterator, so the loop stops
    // and the message after it reports the reason.
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        const fs::directory_entry& entry = *it;
        std::error_code typeError;
        if (entry.is_directory(typeError)) {
            // The starting folder is depth 0, so folders at depth 8 are still read but theirs are
            // not. The type check follows links, and this limit is what ends a link that leads
            // back up.
            if (depth < kMaxScanDepth) scanFontFolder(entry.path(), depth + 1);
        } else if (entry.is_regular_file(typeError) && entry.path().extension() == ".ttf") {
            auto* font = new AM_Font(entry.path());
            if (fontList)
                fontList->appendSibling(font);
            else
                fontList = font;
        }
    }
    if (ec) AM_printMessage("AM_FontControl::scanFontFolder: reading %s stopped: %s", folder.string().c_str(), ec.message().c_str());
}
