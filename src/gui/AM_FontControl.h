// The base of every control that shows text: a font of the shared list (none: the drawing
// context's default), a size, horizontal and vertical alignment and a vertical offset, with their
// inspector entries, the "font" script property and the edit menu's "Font" and "Font Size" items.
//
// The shared font list is built by scanning the font folder when the first font control is made
// and deleted with the last one. The list and its user count are process-wide and unguarded: font
// controls live on the GUI thread.
#pragma once

#include "gui/AM_ViewControl.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>

class AM_Font;

class AM_FontControl : public AM_ViewControl {
public:
    enum : int32_t { kAlignLeft = 0, kAlignCenter = 1, kAlignRight = 2 };
    enum : int32_t { kAlignTop = 0, kAlignMiddle = 1, kAlignBottom = 2 };
    // Edit-menu command of the font and size items; size items carry index 1.
    static constexpr uint32_t kFontCommand = 23;
    static constexpr uint32_t kFontSizeItem = 0x10000u | kFontCommand;
    static constexpr int kFontPropertyCount = 4;
    static constexpr uint32_t kItemChecked = 0x260000;
    static constexpr uint32_t kItemUnchecked = 0x220000;

    // The defaults come from the manager's "Font" preferences (a missing one is stored with its
    // default); the first font control scans the font folder.
    AM_FontControl(AM_IViewMan* viewMan, const AM_Rect& rect);
    ~AM_FontControl() override;
    AM_FontControl(const AM_FontControl&) = delete;
    AM_FontControl& operator=(const AM_FontControl&) = delete;

    bool handleEditCommand(float x, float y, int32_t mode, bool chosen, uint32_t item,
                           void* pointer) override;
    // The base entries, then the "Font" and "Font Size" sub-menus; opened (with the control's name)
    // and shown when open is set.
    void buildEditMenu(float x, float y, bool open) override;
    // Alignments, size and offset, then the other's setFont with this control's font.
    virtual void copyFontSettingsTo(AM_FontControl* other);
    void writeProperties(std::FILE* file) override;
    void readProperty(const char* propertyName, int32_t id, const char* value) override;
    virtual void setFont(AM_Font* chosen) { font = chosen; }
    // Skins hand in anything: a size that is no number keeps the one before, others (an overflow
    // such as "1e39" reads as infinity) are held to 0..kMaxFontSize (text is measured in whole pixels).
    static constexpr float kMaxFontSize = 1000.0f;
    static float clampedFontSize(float size, float previous) {
        return std::isnan(size) ? previous : std::clamp(size, 0.0f, kMaxFontSize);
    }
    virtual void setFontSize(float size) { fontSize = clampedFontSize(size, fontSize); }
    virtual float getFontSize() const { return fontSize; }
    virtual void setTextAlignment(int32_t value) { alignment = value; }
    virtual void setVerticalAlignment(int32_t value) { verticalAlignment = value; }
    virtual void setVerticalOffset(float value) { verticalOffset = value; }

    // "FontSize", "FontVOffset", "FontAlignment", "FontVAlignment"; subclasses append theirs.
    int listFontProperties(AM_ViewProperty* out, int capacity);
    int listProperties(AM_ViewProperty* out, int capacity) override {
        return listFontProperties(out, capacity);
    }

    AM_Font* getFont() const { return font; }
    int32_t getTextAlignment() const { return alignment; }
    int32_t getVerticalAlignment() const { return verticalAlignment; }
    float getVerticalOffset() const { return verticalOffset; }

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

protected:
    AM_Font* font = nullptr; // of the shared list, not owned
    int32_t alignment = kAlignCenter;
    int32_t verticalAlignment = kAlignMiddle;
    float fontSize = 9.0f;
    float verticalOffset = -2.0f;

private:
    int32_t readIntPreference(const char* preference, int32_t fallback);
    float readFloatPreference(const char* preference, float fallback);
    static void deleteFontList();

    static AM_Font* fontList; // owned
    static int instanceCount;
};
