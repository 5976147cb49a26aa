// The base of text controls: font, size and alignment with their inspector entries, script property
// and edit menu items, and the shared font list scanned from the skin's font folder.
#include "gui/AM_FontControl.h"

#include "foundation/AM_Log.h"
#include "graphics/AM_AGG_Context.h"
#include "graphics/AM_Font.h"
#include "gui/AM_EditMenu.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <system_error>

namespace {

// Gives text controls a font, size, alignment and vertical offset, and keeps one font list that
// all of them share. Construction reads the starting values from the preferences and joins the
// shared list, which the first control fills by scanning the folder; destruction leaves it again,
// so acquire and release must stay paired. The edit menu hands out pointers to list fonts and to
// size entries, and handleEditCommand gets them back as its pointer argument. A null font is valid
// and means that none is chosen.
constexpr char kFontAlignmentNames[][AM_ViewProperty::kChoiceNameSize] = {"left", "center", "right", ""};
// Both name tables follow the order of the alignment enums, so a stored value is also an index: 1
// is "center" for kAlignCenter and kAlignMiddle alike.
constexpr char kFontVAlignmentNames[][AM_ViewProperty::kChoiceNameSize] = {"top", "center", "bottom", ""};
// The sizes of the "Font Size" sub-menu; an item carries its entry as data.
constexpr float kMenuFontSizes[] = {6, 7, 8, 9, 10, 11, 12, 13, 14, 18, 22, 28, 36, 48, 72};
constexpr const char* kFontGroup = "Font";
constexpr int32_t kFontPreferenceKind = 2;

} // namespace

AM_Font* AM_FontControl::fontList = nullptr;
int AM_FontControl::instanceCount = 0;

AM_FontControl::AM_FontControl(AM_IViewMan* manager, const AM_Rect& rect) : AM_ViewControl(manager, rect) {
    alignment = readIntPreference("FontAlignment", kAlignCenter);
    verticalAlignment = readIntPreference("FontVAlignment", kAlignMiddle);
    fontSize = readFloatPreference("FontSize", 9.0f);
    verticalOffset = readFloatPreference("FontVOffset", -2.0f);
    const std::filesystem::path& folder = AM_AGG_Context::getFontFolder();
    // An empty folder path becomes nullopt, which makes the first control log an error instead of
    // scanning. The control is counted in either case.
    acquireFontList(folder.empty() ? std::nullopt : std::optional<std::filesystem::path>(folder));
}

AM_FontControl::~AM_FontControl() {
    releaseFontList();
}

// A null result means that the preference is missing, and only then is the fallback stored and
// returned. Stored text that doesn't start with a number reads as 0, not as the fallback.
int32_t AM_FontControl::readIntPreference(const char* preference, int32_t fallback) {
    if (!viewMan) return fallback;
    if (const char* stored = viewMan->readPreference(kFontGroup, preference, kFontPreferenceKind))
        return static_cast<int32_t>(std::strtol(stored, nullptr, 10));
    viewMan->storePreference(kFontGroup, preference, std::to_string(fallback).c_str(), kFontPreferenceKind, 0,
                             false);
    return fallback;
}

float AM_FontControl::readFloatPreference(const char* preference, float fallback) {
    if (!viewMan) return fallback;
    if (const char* stored = viewMan->readPreference(kFontGroup, preference, kFontPreferenceKind))
        return std::strtof(stored, nullptr);
    char text[32];
    // Writes six decimals, so 9.0 is stored as "9.000000", which strtof reads back on the next
    // construction.
    std::snprintf(text, sizeof text, "%f", static_cast<double>(fallback));
    viewMan->storePreference(kFontGroup, preference, text, kFontPreferenceKind, 0, false);
    return fallback;
}

int AM_FontControl::listFontProperties(AM_ViewProperty* out, int capacity) {
    // All four entries or none: with less room nothing is written, and 0 tells the caller so.
    if (capacity < kFontPropertyCount) return 0;
    // The descriptors take the addresses of this control's fields, so they must not outlive it.
    // The numbers 9, -2, 1 and 1 repeat the constructor's fallbacks; change both places together.
    out[0] = AM_ViewProperty::makeFloat("FontSize", &fontSize, 7.0f, 100.0f, 9.0f, 1.0f);
    out[1] = AM_ViewProperty::makeFloat("FontVOffset", &verticalOffset, -20.0f, 20.0f, -2.0f, 1.0f);
    out[2] = AM_ViewProperty::makeInt("FontAlignment", &alignment, 0.0f, 2.0f, 1.0f, kFontAlignmentNames);
    out[3] = AM_ViewProperty::makeInt("FontVAlignment", &verticalAlignment, 0.0f, 2.0f, 1.0f,
                                      kFontVAlignmentNames);
    return kFontPropertyCount;
}

void AM_FontControl::copyFontSettingsTo(AM_FontControl* other) {
    if (!other) return;
    other->alignment = alignment;
    other->verticalAlignment = verticalAlignment;
    other->fontSize = fontSize;
    other->verticalOffset = verticalOffset;
    // Only the font goes through a virtual setter. It comes last, so an override of setFont
    // already finds the new size and alignment in place.
    other->setFont(font);
}

void AM_FontControl::writeProperties(std::FILE* file) {
    if (file && font)
        std::fprintf(file, "\nPROPERTY control='%s' name='font' id='0' value='%s'", name, font->getName());
    AM_ViewControl::writeProperties(file);
}

void AM_FontControl::readProperty(const char* propertyName, int32_t id, const char* value) {
    if (propertyName && std::string_view(propertyName) == "font") {
        // An empty value picks the first font of the list. An unknown name leaves the control with
        // no font, replacing the one it had, and is logged.
        if (!value || !*value)
            setFont(fontList);
        else
            setFont(findFont(value));
        if (!font) AM_printMessage("%s - Font unavailable: %s", name, value ? value : "");
    }
    AM_ViewControl::readProperty(propertyName, id, value);
}

void AM_FontControl::buildEditMenu(float x, float y, bool open) {
    if (!viewMan) return;
    const int32_t menu = open ? AM_openEditMenu(*this, x, y) : 0;
    // The base is called with false because opening and showing are handled here: the menu is
    // opened before any entry is added and shown once, after the font sub-menus are filled.
    AM_ViewControl::buildEditMenu(x, y, false);
    const int32_t fonts = viewMan->addSubMenu(menu, "Font");
    for (AM_Tree* f = fontList; f; f = f->getNextSibling()) {
        auto* entry = static_cast<AM_Font*>(f);
        AM_printMessage("inserting %s", entry->getName());
        viewMan->addMenuItem(fonts, kFontCommand, entry->getName(), entry,
                             entry == font ? kItemChecked : kItemUnchecked);
    }
    const int32_t sizes = viewMan->addSubMenu(menu, "Font Size");
    // Iterates by reference on purpose: the item keeps the address of the array element, which has
    // static storage. A loop copy would leave the menu with a dangling pointer.
    for (const float& size : kMenuFontSizes) {
        char text[16];
        std::snprintf(text, sizeof text, "%dpx", static_cast<int>(size));
        viewMan->addMenuItem(sizes, kFontSizeItem, text, const_cast<float*>(&size),
                             size == fontSize ? kItemChecked : kItemUnchecked);
    }
    if (open) viewMan->showPopupMenu();
}

bool AM_FontControl::handleEditCommand(float x, float y, int32_t mode, bool chosen, uint32_t item,
                                       void* pointer) {
    if (!chosen) return true;
    // The low 16 bits hold the command and the bits above them an index, so font items (23) and
    // size items (0x10017) both match here.
    const bool fontItem = mode == kEditMenuContext && (item & 0xffffu) == kFontCommand;
    if (fontItem) {
        // Index 1 covers 0x10000 to 0x1ffff and marks a size item, whose pointer leads to a float.
        // Any other index carries a font, so mixing the two up would cast the pointer to the wrong
        // type.
        if (item < 0x10000u || item > 0x1ffffu) {
            setFont(static_cast<AM_Font*>(pointer));
        } else if (pointer) {
            const float size = *static_cast<const float*>(pointer);
            setFontSize(size);
            AM_printMessage("oi, %s FontSize %f - %f", name, static_cast<double>(size),
                            static_cast<double>(size));
        }
        invalidate();
    }
    // The base still sees the command; a font or size item counts as handled either way.
    return AM_ViewControl::handleEditCommand(x, y, mode, chosen, item, pointer) || fontItem;
}

void AM_FontControl::acquireFontList(const std::optional<std::filesystem::path>& fontFolder) {
    if (instanceCount == 0) {
        if (fontFolder && !fontFolder->empty()) {
            // The scan appends to whatever is there, so a list filled earlier by a direct
            // scanFontFolder call has to go first.
            deleteFontList();
            scanFontFolder(*fontFolder, 0);
        } else {
            AM_printMessage(
                "ERROR(AM_FontControl::AM_FontControl): Could not create font list, no font path set.");
        }
    }
    // Counts even when no folder was given, to keep releases balanced. The list then isn't scanned
    // by later controls until the count has dropped back to 0.
    ++instanceCount;
}

void AM_FontControl::releaseFontList() {
    // A release without a matching acquire is ignored, so the count can't go negative.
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
    // The error_code overloads keep file system errors from throwing out of a control's
    // constructor.
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) {
        AM_printMessage("AM_FontControl::scanFontFolder: cannot read %s: %s", folder.string().c_str(),
                        ec.message().c_str());
        return;
    }
    // A failed increment turns the iterator into the end iterator, so the loop stops with ec still
    // set and the check below it logs the reason. Fonts found before that stay in the list.
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        const fs::directory_entry& entry = *it;
        std::error_code typeError;
        if (entry.is_directory(typeError)) {
            // The font folder is depth 0, so folders at depth 8 are still read but their
            // sub-folders aren't. The limit also ends the recursion when a link leads back to a
            // parent folder.
            if (depth < kMaxScanDepth) scanFontFolder(entry.path(), depth + 1);
        } else if (entry.is_regular_file(typeError) && entry.path().extension() == ".ttf") {
            auto* font = new AM_Font(entry.path());
            if (fontList)
                fontList->appendSibling(font);
            else
                fontList = font;
        }
    }
    if (ec)
        AM_printMessage("AM_FontControl::scanFontFolder: reading %s stopped: %s", folder.string().c_str(),
                        ec.message().c_str());
}
