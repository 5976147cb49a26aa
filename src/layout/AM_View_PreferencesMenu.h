// The preferences page: lists the records of the manager's preference store, grouped and named as
// the GUI script says, each with a box that opens a pop-up of its allowed values. Choosing a value
// stores it, which saves the preference file and tells the record's listeners.
//
// Groups point at store records and are rebuilt whenever the page becomes visible.
// Threads: editor thread only.
#pragma once

#include "gui/AM_FontControl.h"
#include "gui/AM_View_Pane.h"

#include <string>
#include <utility>
#include <vector>

class AM_ViewMan;
struct AM_PreferenceRecord;

class AM_View_PreferencesMenu : public AM_FontControl {
public:
    static constexpr const char* kTypeName = "PreferencesMenu";
    enum : int {
        kBackground = 0,
        kBorder,
        kText,
        kBackgroundScrollPane,
        kBorderScrollPane,
        kScrollbarBG,
        kScrollbarHandle,
        kHeaderTextColour,
        kHeaderColour,
        kPropertyNameColour,
        kColourCount
    };
    static constexpr uint32_t kValueCommand = 5;
    // Sent to every control after "WireTransparency" or "WireWeight" was chosen.
    static constexpr int32_t kMsgWireLookChanged = 101;
    static constexpr const char* kLatencyHintText =
        "* We recommend leaving the 'Base Latency' setting at '16 samples' unless your host supports regular "
        "buffer "
        "sizes. Setting 'Base Latency' to 'off' may cause audio distortion.\n";

    struct PreferencesMenuGroup {
        std::string name;
        std::vector<std::string> members;
        std::vector<AM_PreferenceRecord*> rows; // not owned
        bool expanded = true;
        AM_Rect expandButton;
    };
    // Relative to the control: the value box as drawn (widened by 1) and the whole row it ends,
    // name and box, where a press opens the record's pop-up.
    struct ValueBox {
        AM_Rect rect;
        AM_PreferenceRecord* record = nullptr;
        AM_Rect row;
    };

    explicit AM_View_PreferencesMenu(AM_IViewMan* viewMan, const AM_Rect& rect = {0.0f, 0.0f, 430.0f, 12.0f});
    const char* getTypeName() const override { return kTypeName; }

    bool isControlIgnored(const char* group) const;
    bool isPreferenceIgnored(const char* name) const;
    void setPreferenceDisplayName(const char* preference, const char* display);
    void setValueDisplayName(const char* preference, const char* value, const char* display);
    // The shown text of a value: an entry of the preference beats one of "All"; else the value.
    const char* findValueDisplayName(const char* preference, const char* value) const;

    void rebuildGroups();
    void layout();
    float contentHeight() const;
    void clampScroll();
    // The content is taller than the page: only then is the scroll bar drawn and pressed.
    bool scrolls() const;

    // The points are the editor's; the page measures them from its own top-left corner.
    bool mouseDown(float x, float y, uint32_t modifiers) override;
    // A second press soon after the first is a press too: a row's values open again.
    void onDoubleClick(float x, float y, uint32_t modifiers) override { mouseDown(x, y, modifiers); }
    void mouseDrag(float x, float y, uint32_t modifiers) override;
    void mouseUp(float x, float y, uint32_t modifiers) override;
    void mouseWheel(float x, float y, uint32_t modifiers, float step) override;
    bool handleEditCommand(float x, float y, int32_t mode, bool chosen, uint32_t item,
                           void* pointer) override;
    void paint(AM_Context& context) override;
    void setVisible(bool visible, uint32_t layerMask, bool withSiblings) override;
    // Gives other this page's look and its script lists (groups, names, ignores); a clone gets
    // them from the page it was cloned from.
    void copySettingsTo(AM_View_PreferencesMenu& other);
    void afterClone() override;
    void writeProperties(std::FILE* file) override;
    void readProperty(const char* propertyName, int32_t id, const char* value) override;
    int listProperties(AM_ViewProperty* out, int capacity) override;

    const std::vector<PreferencesMenuGroup>& getGroups() const { return groups; }
    const std::vector<ValueBox>& getValueBoxes() const { return valueBoxes; }
    const std::vector<std::string>& getIgnoredPreferences() const { return ignoredPreferences; }
    float getScrollOffset() const { return scrollOffset; }
    void setScrollOffset(float value) { scrollOffset = value; }
    const AM_Rect& getContentRect() const { return contentRect; }
    // The shown text of the record's current value, or "-select-" when it is not allowed.
    const char* shownValue(const AM_PreferenceRecord& record) const;
    // The display name given by the script, else the record's name.
    const char* shownName(const AM_PreferenceRecord& record) const;
    // Also set with the thread pool's state by the owner; adds "Number Of Threads" to the ignores.
    void setHostThreadPool(bool on) { hostThreadPool = on; }

    // Process-wide layout values.
    static float gapYRow, gapXColumn, headerHeight, rowHeight;

private:
    struct DisplayName {
        std::string preference, display;
    };
    struct ValueDisplayName {
        std::string preference, value, display;
    };
    AM_ViewMan* manager() const;
    // The thumb inside the inner track, relative to the control: {top, height}.
    std::pair<float, float> thumbGeometry() const;
    void addIgnoredPreference(const char* name);

    std::vector<PreferencesMenuGroup> definitions, groups;
    std::vector<DisplayName> displayNames;
    std::vector<ValueDisplayName> valueDisplayNames;
    std::vector<std::string> ignoredGroups, ignoredPreferences;
    std::vector<std::pair<const AM_PreferenceRecord*, std::string>> shownNames; // display-name copies
    // The records without values already logged: each is named once, not on every showing.
    std::vector<const AM_PreferenceRecord*> reportedWithoutValues;
    std::vector<ValueBox> valueBoxes;
    AM_PreferenceRecord* editedRecord = nullptr;
    AM_Rect contentRect;
    float headerWidth = 200.0f, headerFontSize = 10.0f, scrollOffset = 0.0f, scrollSpeed = 10.0f;
    int32_t padding = 1, nameTextAlignment = 0, headerTextAlignment = 0, valueTextAlignment = 0;
    int32_t headerTextVOffset = 0;
    float propertyNameWidth = 100.0f, propertyNameOffsetX = 10.0f, valueWidth = 100.0f;
    float scrollbarWidth = 15.0f, scrollbarOffsetX = 0.0f, expandButtonSizeFactor = 1.0f;
    float rowHeightFactor = 1.2f, displayTextSize = 9.0f;
    bool showExpandButtons = false;
    float underlineLength = 0.0f, underlineWidth = 2.0f, underlineOffsetY = 0.0f;
    bool hostThreadPool = false;
    bool thumbDrag = false;
    float thumbGrab = 0.0f;
    bool overlayState[AM_View_Pane::kOverlayPaneCount] = {};
};
