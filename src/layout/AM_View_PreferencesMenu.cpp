// The preferences page: the ignored and renamed preferences and values, the groups and their layout,
// scrolling, the value pop-ups and storing a choice, script properties; the paint has a file of its own.
#include "layout/AM_View_PreferencesMenu.h"

#include "gui/AM_SkinParameter.h"
#include "guibase/AM_CreateControl.h"

#include "browser/ModulePresetList.h"
#include "browser/PresetBrowserPrefs.h"
#include "foundation/AM_Log.h"
#include "foundation/AM_NameTables.h"
#include "foundation/AM_PreferencesView.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "gui/AM_ViewMan.h"
#include "guibase/AM_ViewProperty.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

// Builds the list of preferences from the manager's record store and turns presses on it into
// stored values. The script fills the definitions, display names and ignore lists through
// readProperty; setVisible then has rebuildGroups join them with the store's records into groups,
// which hold plain record pointers. The paint leaves its hit boxes in valueBoxes, so mouseDown
// works on what was last painted. A press on a row remembers editedRecord and opens a pop-up, and
// handleEditCommand later pairs the chosen text with that record. Wheel, thumb and arrow buttons
// all move one scrollOffset, which clampScroll keeps in range.
float AM_View_PreferencesMenu::gapYRow = 5.0f;
float AM_View_PreferencesMenu::gapXColumn = 10.0f;
float AM_View_PreferencesMenu::headerHeight = 15.0f;
// Zero until a page's layout sets it from its own font size. The value is shared by every page, so
// the constructor and the paint both run layout before relying on it.
float AM_View_PreferencesMenu::rowHeight = 0.0f;

namespace {

// The order must match the colour enum in the header, since the paint fetches colours by those
// indices.
constexpr char kPrefsColourNames[AM_View_PreferencesMenu::kColourCount][32] = {
    "Background",           "Border",           "Text",
    "BackgroundScrollPane", "BorderScrollPane", "ScrollbarBG",
    "ScrollbarHandle",      "HeaderTextColour", "HeaderColour",
    "PropertyNameColour"};
// The paint fetches these by position: 0 for the up button, 1 for the down button, 2 for the
// expand button.
constexpr char kPrefsGraphicNames[3][32] = {"ScrollUp", "ScrollDown", "Expand"};
// The checked flags contain the plain check bit as well; mouseDown gives them to the item of the
// current value.
constexpr uint32_t kPrefsCheck = 0x20000u, kPrefsChecked = 0x60000u;
// Copies at most 31 characters, and never reads past the end of text even if length is larger.
// With "Filter->Sound" and a length of 6 the result is "Filter".
std::string prefsCut(const char* text, std::size_t length) {
    return std::string(text, std::min(std::strlen(text), std::min<std::size_t>(length, 31)));
}
std::string prefsCut(const char* text) {
    return prefsCut(text, std::strlen(text));
}

// Both the count and the array must be there before valueNames may be indexed, so this is tested
// before a value list is walked.
bool prefsHasValues(const AM_PreferenceRecord& r) {
    return r.valueNameCount > 0 && r.valueNames;
}

} // namespace

AM_View_PreferencesMenu::AM_View_PreferencesMenu(AM_IViewMan* viewMan, const AM_Rect& rect)
    : AM_FontControl(viewMan, rect) {
    setupColoursAndGraphics(0, 0, nullptr, 0, nullptr, kColourCount, kPrefsColourNames, 3, kPrefsGraphicNames,
                            false);
    setFactory(&AM_createControl<AM_View_PreferencesMenu>);
    setInstanceName(kTypeName);
    // Sets the width, the content rectangle and the row height, so that they are usable before the
    // first paint.
    layout();
}

// Null when there is no view manager or it is of another class, so callers test the result before
// using it.
AM_ViewMan* AM_View_PreferencesMenu::manager() const {
    return dynamic_cast<AM_ViewMan*>(viewMan);
}

// ---------------------------------------------------------------- names and lists

bool AM_View_PreferencesMenu::isControlIgnored(const char* group) const {
    return std::find(ignoredGroups.begin(), ignoredGroups.end(), group) != ignoredGroups.end();
}

bool AM_View_PreferencesMenu::isPreferenceIgnored(const char* name) const {
    return std::find(ignoredPreferences.begin(), ignoredPreferences.end(), name) != ignoredPreferences.end();
}

// The test for duplicates matters because rebuildGroups adds its fixed names again at each
// showing; without it the list would grow every time the page opens.
void AM_View_PreferencesMenu::addIgnoredPreference(const char* name) {
    if (!isPreferenceIgnored(name)) ignoredPreferences.push_back(prefsCut(name));
}

// Keeps one entry per preference: a second call for the same name replaces the text. rebuildGroups
// relies on this, as it stops at the first match.
void AM_View_PreferencesMenu::setPreferenceDisplayName(const char* preference, const char* display) {
    const std::string p = prefsCut(preference), d = prefsCut(display);
    for (DisplayName& entry : displayNames)
        if (entry.preference == p) {
            entry.display = d;
            return;
        }
    displayNames.push_back({p, d});
}

// The preference and the value together form the key, so "off" can read differently under two
// preferences. The preference "All" makes an entry that findValueDisplayName uses as the general
// fallback.
void AM_View_PreferencesMenu::setValueDisplayName(const char* preference, const char* value,
                                                  const char* display) {
    const std::string p = prefsCut(preference), v = prefsCut(value), d = prefsCut(display);
    for (ValueDisplayName& entry : valueDisplayNames)
        if (entry.preference == p && entry.value == v) {
            entry.display = d;
            return;
        }
    valueDisplayNames.push_back({p, v, d});
}

// The result points either into valueDisplayNames or at the value passed in, so it must not be
// kept once the list changes or the caller's text goes away.
const char* AM_View_PreferencesMenu::findValueDisplayName(const char* preference, const char* value) const {
    const char* shown = value;
    for (const ValueDisplayName& entry : valueDisplayNames)
        if (entry.preference == "All" && entry.value == value) shown = entry.display.c_str();
    // A match here returns at once and so overrides the "All" entry found above, whatever order
    // the script gave them in.
    for (const ValueDisplayName& entry : valueDisplayNames)
        if (entry.preference == preference && entry.value == value) return entry.display.c_str();
    return shown;
}

const char* AM_View_PreferencesMenu::shownValue(const AM_PreferenceRecord& record) const {
    // The test for a value list sits in the loop condition, so a record without values skips the
    // loop and also gives "-select-".
    for (int32_t i = 0; prefsHasValues(record) && i < record.valueNameCount; ++i)
        if (std::strcmp(record.valueNames[i], record.value) == 0)
            return findValueDisplayName(record.name, record.value);
    return "-select-";
}

// ---------------------------------------------------------------- groups and layout

void AM_View_PreferencesMenu::rebuildGroups() {
    // Old rows and name copies go first, as both refer to store records. The groups are made anew
    // from the definitions, so each starts with no rows and expanded.
    groups.clear();
    shownNames.clear();
    for (const PreferencesMenuGroup& definition : definitions) {
        PreferencesMenuGroup group;
        group.name = definition.name;
        group.members = definition.members;
        groups.push_back(std::move(group));
    }
    for (const char* name :
         {"LayerSelector", "KeyControl", "NKS Colour Fit", "NKS Auto Map", "Auto Tag Features"})
        addIgnoredPreference(name);
    // The name joins the same list as the script's ignores, so it stays ignored for this page even
    // if the flag is cleared later.
    if (hostThreadPool) addIgnoredPreference("Number Of Threads");
    addIgnoredPreference("Iterative Mode");
    for (const PreferenceDefinition* definition : ModulePresetList::preferences())
        addIgnoredPreference(definition->key);

    AM_ViewMan* m = manager();
    AM_PreferencesView* store = m ? m->getPreferencesView() : nullptr;
    // Walks the store's linked list; without a manager or a store the loop does not run, and only
    // the scripted groups remain, without rows.
    for (AM_PreferenceRecord* r = store ? store->firstList() : nullptr; r; r = r->next) {
        if (isControlIgnored(r->group) || isPreferenceIgnored(r->name)) continue;
        // A record without values could not offer a pop-up, so it is left out. The log remembers
        // records by address to report each one once.
        if (!prefsHasValues(*r)) {
            if (std::find(reportedWithoutValues.begin(), reportedWithoutValues.end(), r) ==
                reportedWithoutValues.end()) {
                reportedWithoutValues.push_back(r);
                AM_printMessage("preference %s for control %s will not be shown in menu because there are no "
                                "values defined",
                                r->name, r->group);
            }
            continue;
        }
        // Must be filled before the sort below, which compares the names as shown. The text is
        // copied, so a later change to displayNames shows only after the next rebuild.
        for (const DisplayName& entry : displayNames)
            if (entry.preference == r->name) {
                shownNames.emplace_back(r, entry.display);
                break;
            }
        bool placed = false;
        // There is no break: a record whose control is a member of two groups gets a row in both.
        for (PreferencesMenuGroup& group : groups)
            if (std::find(group.members.begin(), group.members.end(), r->group) != group.members.end()) {
                group.rows.push_back(r);
                placed = true;
            }
        // A control that no group claims gets a group of its own name. It is also entered as a
        // member, so that later records of the same control join this group instead of starting
        // another.
        if (!placed) {
            PreferencesMenuGroup group;
            group.name = r->group;
            group.members.push_back(r->group);
            group.rows.push_back(r);
            groups.push_back(std::move(group));
        }
    }
    // Sorts by shown name in byte order, so capitals come before small letters; rows with equal
    // names keep the store's order.
    for (PreferencesMenuGroup& group : groups)
        std::stable_sort(group.rows.begin(), group.rows.end(),
                         [this](const AM_PreferenceRecord* a, const AM_PreferenceRecord* b) {
                             return std::strcmp(shownName(*a), shownName(*b)) < 0;
                         });
}

// Looks the record up by address in the copies made by rebuildGroups. The returned text is valid
// until the next rebuild clears them.
const char* AM_View_PreferencesMenu::shownName(const AM_PreferenceRecord& record) const {
    for (const auto& entry : shownNames)
        if (entry.first == &record) return entry.second.c_str();
    return record.name;
}

void AM_View_PreferencesMenu::layout() {
    // The width follows from the parts, not from the rectangle given at construction, and is at
    // least 100. With the start values it is 200 + 0 + 15 + 2 * 1 = 217.
    const float width = std::max(100.0f, headerWidth + scrollbarOffsetX + scrollbarWidth +
                                             2.0f * static_cast<float>(padding));
    bounds.width = width;
    contentRect = {bounds.x + static_cast<float>(padding), bounds.y + 1.0f, headerWidth,
                   bounds.height - 2.0f};
    // The text box plus the gap below it: at font size 10, 1.2 * 10 + 5 = 17.
    rowHeight = rowHeightFactor * getFontSize() + gapYRow;
}

// Adds up what the groups need, rounding each part down. One expanded group of three rows, with a
// header of 15, a gap of 5 and rows of 17, gives 20 + 51 + 2, plus 5 at the end, so 78. A
// collapsed group leaves out its rows.
float AM_View_PreferencesMenu::contentHeight() const {
    float height = 0.0f;
    for (const PreferencesMenuGroup& group : groups) {
        height += std::floor(headerHeight + gapYRow);
        if (group.expanded) height += std::floor(static_cast<float>(group.rows.size()) * rowHeight);
        height += std::floor(gapYRow * 0.5f);
    }
    return height + std::floor(gapYRow);
}

// The offset is zero at the top and negative further down. Content of 300 in a pane of 200 allows
// -100 to 0; content that fits forces 0. The test for a positive excess also keeps the bounds
// given to clamp in order.
void AM_View_PreferencesMenu::clampScroll() {
    const float excess = contentHeight() - contentRect.height;
    scrollOffset = excess > 0.0f ? std::clamp(scrollOffset, -excess, 0.0f) : 0.0f;
}

bool AM_View_PreferencesMenu::scrolls() const {
    return contentHeight() > contentRect.height;
}

// ---------------------------------------------------------------- showing, mouse and choices

void AM_View_PreferencesMenu::setVisible(bool visible, uint32_t layerMask, bool withSiblings) {
    AM_FontControl::setVisible(visible, layerMask, withSiblings);
    // Asks for the state after the base call instead of using the argument. The groups are rebuilt
    // only when the page really shows, which refreshes the record pointers before they are
    // painted.
    const bool shown = isVisible(false);
    if (shown) {
        rebuildGroups();
        layout();
    }
    AM_View_Pane::hideOverlayPanes(overlayState, shown, viewMan);
    invalidate();
}

bool AM_View_PreferencesMenu::mouseDown(float x, float y, uint32_t modifiers) {
    (void)modifiers;
    // From here on the point is relative to the control, as are the boxes in valueBoxes.
    x -= bounds.x, y -= bounds.y;
    // Forgets any earlier choice, so that a command arriving after a press elsewhere finds no
    // record to change.
    editedRecord = nullptr;
    for (const ValueBox& box : valueBoxes) {
        const AM_Rect& r = box.row;
        if (x < r.x || x > r.x + r.width || y < r.y || y > r.y + r.height || !prefsHasValues(*box.record))
            continue;
        editedRecord = box.record;
        if (!viewMan) return true;
        const int32_t menu = viewMan->createMainMenu(this, x, y, 0);
        // Stays 0 when the stored value is not in the list, so the first item is then the checked
        // one.
        int32_t current = 0;
        for (int32_t i = 0; i < editedRecord->valueNameCount; ++i)
            if (std::strcmp(editedRecord->valueNames[i], editedRecord->value) == 0) {
                current = i;
                break;
            }
        for (int32_t i = 0; i < editedRecord->valueNameCount; ++i) {
            const char* value = editedRecord->valueNames[i];
            // The upper half of the item is 1 and the lower half the command; handleEditCommand
            // accepts only this pair. The item also carries the value's own text, since the shown
            // name may differ from what has to be stored.
            viewMan->addMenuItem(menu, (1u << 16) | kValueCommand,
                                 findValueDisplayName(editedRecord->name, value), const_cast<char*>(value),
                                 i == current ? kPrefsChecked : kPrefsCheck);
        }
        viewMan->showPopupMenu();
        return true;
    }
    const float w = scrollbarWidth,
                barX = scrollbarOffsetX + headerWidth + 2.0f * static_cast<float>(padding);
    // Pressed only where the paint draws a bar. With the start values it covers x from 202 to 217.
    if (x >= barX && x <= barX + w && scrolls()) {
        const float trackTop = 1.2f * w, trackHeight = bounds.height - 2.4f * w, total = contentHeight();
        const float t = std::min(
            std::max(2.0f * w, total > 0.0f ? contentRect.height / total * trackHeight : trackHeight),
            trackHeight);
        // An arrow moves a fifth of the thumb's free travel, but at least 10. For a page 202 high,
        // content of 400 and a bar of 15, the track is 166 and the thumb 83, so the step is 83 / 5
        // = 16.6.
        const float step = std::max(10.0f, (trackHeight - t) / 5.0f);
        if (y <= trackTop) {
            scrollOffset += step;
        } else if (y >= bounds.height - w) {
            scrollOffset -= step;
        } else {
            const auto [top, height] = thumbGeometry();
            thumbDrag = true;
            // Remembers where on the thumb the press fell. A press on the bare track counts as
            // grabbing the thumb's top edge, so the next drag pulls that edge towards the pointer.
            thumbGrab = y >= top && y <= top + height ? y - top : 0.0f;
            return true;
        }
        clampScroll();
        invalidate();
        return true;
    }
    for (PreferencesMenuGroup& group : groups) {
        const AM_Rect& r = group.expandButton;
        // The paint stores these rectangles in editor coordinates, hence the subtraction. A width
        // of zero means that no button was drawn for this group.
        if (r.width > 0.0f && x >= r.x - bounds.x && x <= r.x - bounds.x + r.width && y >= r.y - bounds.y &&
            y <= r.y - bounds.y + r.height) {
            // No clamping here: the paint clamps the offset against the new content height before
            // it draws.
            group.expanded = !group.expanded;
            invalidate();
        }
    }
    // A press that hits nothing is reported as handled too.
    return true;
}

// The track is inset by 0.15 of the bar's width, and the paint must use the same inset. For a page
// 202 high, a bar of 15 and content of 400, the inner track starts at 20.25 and is 161.5 long, so
// the thumb is 80.75. At an offset of -100, half of the excess of 200, its top is 20.25 + 40.375 =
// 60.625.
std::pair<float, float> AM_View_PreferencesMenu::thumbGeometry() const {
    const float w = scrollbarWidth, inset = 0.15f * w;
    const float innerTop = 1.2f * w + inset, innerHeight = bounds.height - 2.4f * w - 2.0f * inset;
    const float total = contentHeight(), excess = total - contentRect.height;
    // The thumb is at least twice the bar's width so that it can be grabbed, but never longer than
    // the inner track, which matters on a very low page.
    const float thumb =
        std::min(std::max(total > 0.0f ? contentRect.height / total * innerHeight : innerHeight, 2.0f * w),
                 innerHeight);
    return {innerTop + (excess > 0.0f ? std::fabs(scrollOffset) / excess * (innerHeight - thumb) : 0.0f),
            thumb};
}

void AM_View_PreferencesMenu::mouseDrag(float x, float y, uint32_t modifiers) {
    (void)x, (void)modifiers;
    if (!thumbDrag) return;
    // The content follows the pointer one unit per unit.
    scrollOffset -= std::floor(y - bounds.y) - (thumbGrab + thumbGeometry().first);
    clampScroll();
    invalidate();
}

void AM_View_PreferencesMenu::mouseUp(float x, float y, uint32_t modifiers) {
    (void)x, (void)y, (void)modifiers;
    thumbDrag = false;
}

void AM_View_PreferencesMenu::mouseWheel(float x, float y, uint32_t modifiers, float step) {
    (void)x, (void)y, (void)modifiers;
    if (contentHeight() <= contentRect.height) {
        scrollOffset = 0.0f;
    } else {
        const float delta = std::trunc(step * scrollSpeed);
        // Steps of one unit or less are dropped. At a speed of 10, a step of 0.25 moves the
        // content by 2, while 0.15 is cut to 1 and does nothing.
        if (delta > 1.0f || delta < -1.0f) scrollOffset += delta;
    }
    clampScroll();
    invalidate();
}

bool AM_View_PreferencesMenu::handleEditCommand(float x, float y, int32_t mode, bool chosen, uint32_t item,
                                                void* pointer) {
    // Everything but a value picked from this page's pop-up goes to the base class. In edit mode
    // such a command may have changed a size, so the page is laid out again.
    if (mode != 0 || (item & 0xffffu) != kValueCommand || (item >> 16) != 1) {
        const bool handled = AM_FontControl::handleEditCommand(x, y, mode, chosen, item, pointer);
        if (getControlFlags() & kEditFlag) {
            layout();
            invalidate();
        }
        return handled;
    }
    AM_PreferenceRecord* record = editedRecord;
    editedRecord = nullptr; // it lives until the choice
    if (!record || !prefsHasValues(*record) || !pointer) {
        AM_printMessage("ERROR!! Well, currentEditPref should not be null at this point..");
        return true;
    }
    AM_ViewMan* m = manager();
    char value[32];
    // Works on a copy of at most 31 characters from here on, as the item's pointer leads into the
    // record's own value list.
    std::snprintf(value, sizeof value, "%s", static_cast<const char*>(pointer));
    // The setting is passed on as the value's position in the list, not as its text: choosing the
    // third value calls setGraphicsGamma(2). The ordinary storing below is skipped.
    if (std::strcmp(record->name, "Graphics Gamma") == 0) {
        for (int32_t i = 0; i < record->valueNameCount; ++i)
            if (std::strcmp(record->valueNames[i], value) == 0 && m) m->setGraphicsGamma(i);
        return true;
    }
    if (std::strcmp(record->name, "DefaultSkin") == 0 && m) {
        // Looks for the skin whose name equals the value. If none matches, the choice falls
        // through and is stored like an ordinary preference.
        for (int32_t i = 0; const AM_ViewAlternative* entry = m->getGuiFileEntry(i); ++i) {
            if (entry->name != value) continue;
            AM_writeSkinName(getViewInterface(), entry->name);
            m->selectGuiFile(i);
            // Saved without telling the listeners: the manager would switch to the skin again.
            if (AM_PreferencesView* store = m->getPreferencesView())
                store->setPreference(record->group, record->name, value, record->id, record->kind,
                                     m->getPluginDescription().product, true, false);
            return true;
        }
    }
    if (std::strcmp(record->name, "DefaultUISize") == 0 && m) {
        // The position in the table of 14 size names is what applyUserScale takes. A text that is
        // not in the table gives a negative slot and is stored in the ordinary way.
        const int32_t entry = AM_findNameSlot(AM_PrefUISizeNames, 14, value);
        if (entry >= 0) {
            m->applyUserScale(entry);
            return true;
        }
    }
    if (m) {
        // Stored before the broadcast and the redraw, so that controls reacting to either can read
        // the new value.
        m->setPreference(record->group, record->name, value, record->id, record->kind, true);
        // The wires read these two when they draw: every control hears of the change.
        if (std::strcmp(record->name, "WireTransparency") == 0 ||
            std::strcmp(record->name, "WireWeight") == 0)
            m->broadcast(AM_ViewMan::kKindControl, kMsgWireLookChanged, 0, nullptr);
        m->redrawAll();
    }
    return true;
}

// ---------------------------------------------------------------- script and inspector

void AM_View_PreferencesMenu::copySettingsTo(AM_View_PreferencesMenu& other) {
    // Gives only settings, not state: the groups, hit boxes and scroll position stay with each
    // page, and the other page builds its groups when it is next shown.
    if (&other == this) return;
    copyFontSettingsTo(&other);
    other.definitions = definitions;
    other.displayNames = displayNames;
    other.valueDisplayNames = valueDisplayNames;
    other.ignoredGroups = ignoredGroups;
    other.ignoredPreferences = ignoredPreferences;
    other.headerWidth = headerWidth, other.headerFontSize = headerFontSize, other.scrollSpeed = scrollSpeed;
    other.padding = padding, other.nameTextAlignment = nameTextAlignment;
    other.headerTextAlignment = headerTextAlignment, other.valueTextAlignment = valueTextAlignment;
    other.headerTextVOffset = headerTextVOffset;
    other.propertyNameWidth = propertyNameWidth, other.propertyNameOffsetX = propertyNameOffsetX;
    other.valueWidth = valueWidth, other.scrollbarWidth = scrollbarWidth,
    other.scrollbarOffsetX = scrollbarOffsetX;
    other.expandButtonSizeFactor = expandButtonSizeFactor, other.rowHeightFactor = rowHeightFactor;
    other.displayTextSize = displayTextSize, other.showExpandButtons = showExpandButtons;
    other.underlineLength = underlineLength, other.underlineWidth = underlineWidth;
    other.underlineOffsetY = underlineOffsetY, other.hostThreadPool = hostThreadPool;
    // The copied widths, padding and font decide the other page's width and row height, so these
    // are worked out again.
    other.layout();
}

void AM_View_PreferencesMenu::afterClone() {
    // Runs before the base class's part, so that this already sees the copied settings. A
    // prototype of another class, or none, leaves the start values.
    if (auto* original = dynamic_cast<AM_View_PreferencesMenu*>(getPrototype()))
        original->copySettingsTo(*this);
    AM_FontControl::afterClone();
}

void AM_View_PreferencesMenu::readProperty(const char* propertyName, int32_t id, const char* value) {
    AM_FontControl::readProperty(propertyName, id, value);
    if (!propertyName) return;
    if (!value) value = "";
    const std::string_view key(propertyName);
    // Splits at the first "->" and cuts both sides to 31 characters: "Filter->Sound" gives
    // "Filter" and "Sound". On failure it logs the whole property value and leaves both outputs
    // alone.
    auto arrowSplit = [&](const char* text, std::string& left, std::string& right) {
        const char* arrow = std::strstr(text, "->");
        if (!arrow) {
            AM_printMessage("AM_View_PreferencesMenu::setProperty no delimiter '->' found, will ignore: %s",
                            value);
            return false;
        }
        left = prefsCut(text, static_cast<std::size_t>(arrow - text));
        right = prefsCut(arrow + 2);
        return true;
    };
    std::string left, right;
    if (key == "nameTextAlignment" || key == "headerTextAlignment" || key == "valueTextAlignment") {
        // The base class has had the property first; this only caps the numbers at 2, the highest
        // alignment listed for the inspector.
        nameTextAlignment = std::min(nameTextAlignment, 2);
        headerTextAlignment = std::min(headerTextAlignment, 2);
        valueTextAlignment = std::min(valueTextAlignment, 2);
    } else if (key == "AddToGroup") {
        // The form is member->group. Lines naming the same group add to one definition, and a
        // member given twice is entered once. The change shows after the next rebuildGroups.
        if (!arrowSplit(value, left, right)) return;
        auto it = std::find_if(definitions.begin(), definitions.end(),
                               [&](const PreferencesMenuGroup& g) { return g.name == right; });
        if (it == definitions.end()) {
            definitions.push_back({});
            definitions.back().name = right;
            // Fetched again because push_back may have moved the vector's storage.
            it = definitions.end() - 1;
        }
        if (std::find(it->members.begin(), it->members.end(), left) == it->members.end())
            it->members.push_back(left);
    } else if (key == "PreferenceDisplayName") {
        if (arrowSplit(value, left, right)) setPreferenceDisplayName(left.c_str(), right.c_str());
    } else if (key == "ValueDisplayName") {
        // The form is preference:value->display. "All:off->Disabled" gives "All", "off" and
        // "Disabled". The arrow is looked for only after the first colon.
        const char* colon = std::strchr(value, ':');
        if (!colon) {
            AM_printMessage("AM_View_PreferencesMenu::setProperty no delimiter ':' found, will ignore: %s",
                            value);
            return;
        }
        std::string v;
        if (!arrowSplit(colon + 1, v, right)) return;
        setValueDisplayName(prefsCut(value, static_cast<std::size_t>(colon - value)).c_str(), v.c_str(),
                            right.c_str());
    } else if (key == "AddToGroupIgnoreList") {
        // Cut before the test as well, so that a long name is compared in the form in which it is
        // stored.
        if (!isControlIgnored(prefsCut(value).c_str())) ignoredGroups.push_back(prefsCut(value));
    } else if (key == "AddToPreferenceIgnoreList") {
        addIgnoredPreference(value);
    } else if (key == "showExpandButtons") {
        // Written as a number; the inspector writes "YES".
        int n = 0;
        // A text such as "YES" does not parse as a number, so the flag then keeps the value it had
        // after the base class's call.
        if (std::sscanf(value, "%d", &n) == 1) showExpandButtons = n != 0;
    } else if (key == "displayTextSize") {
        std::sscanf(value, "%f", &displayTextSize);
    } else if (key == "displayTextAlignment" || key == "displayTextVAlignment") {
        int n = 0;
        if (std::sscanf(value, "%d", &n) == 1) {
            if (key == "displayTextAlignment")
                setTextAlignment(n);
            else
                setVerticalAlignment(n);
        }
    } else {
        // Any other property may be a width, padding or font size, so the geometry is worked out
        // again.
        layout();
        invalidate();
    }
}

void AM_View_PreferencesMenu::writeProperties(std::FILE* file) {
    AM_FontControl::writeProperties(file);
    if (!file) return;
    auto number = [&](const char* key, int value) {
        std::fprintf(file, "\nPROPERTY control='%s' name='%s' id='0' value='%d'", name, key, value);
    };
    number("nameTextAlignment", nameTextAlignment);
    number("headerTextAlignment", headerTextAlignment);
    number("valueTextAlignment", valueTextAlignment);
    number("padding", padding);
    number("headerTextVOffset", headerTextVOffset);
    number("showExpandButtons", showExpandButtons ? 1 : 0);
    // Writes the definitions, not the groups, because the groups also contain those made up for
    // unclaimed controls. These lines and the ones below have the form readProperty splits.
    for (const PreferencesMenuGroup& group : definitions)
        for (const std::string& member : group.members)
            std::fprintf(file, "\nPROPERTY control='%s' name='AddToGroup' id='0' value='%s->%s'", name,
                         member.c_str(), group.name.c_str());
    for (const DisplayName& entry : displayNames)
        std::fprintf(file, "\nPROPERTY control='%s' name='PreferenceDisplayName' id='0' value='%s->%s'", name,
                     entry.preference.c_str(), entry.display.c_str());
    for (const ValueDisplayName& entry : valueDisplayNames)
        std::fprintf(file, "\nPROPERTY control='%s' name='ValueDisplayName' id='0' value='%s:%s->%s'", name,
                     entry.preference.c_str(), entry.value.c_str(), entry.display.c_str());
    for (const std::string& entry : ignoredGroups)
        std::fprintf(file, "\nPROPERTY control='%s' name='AddToGroupIgnoreList' id='0' value='%s'", name,
                     entry.c_str());
    for (const std::string& entry : ignoredPreferences)
        std::fprintf(file, "\nPROPERTY control='%s' name='AddToPreferenceIgnoreList' id='0' value='%s'", name,
                     entry.c_str());
}

// Puts the page's entries after the font's. They point at the live fields; headerHeight, gapYRow
// and gapXColumn are shared, so an edit of these reaches every page.
int AM_View_PreferencesMenu::listProperties(AM_ViewProperty* out, int capacity) {
    const int font = listFontProperties(out, capacity);
    // Listed defaults equal the start values, so a value the user picks back is still written.
    const AM_ViewProperty own[] = {
        AM_ViewProperty::makeFloat("headerWidth", &headerWidth, 1, 400, 200, 1),
        AM_ViewProperty::makeFloat("headerFontSize", &headerFontSize, 10, 50, 10, 1),
        AM_ViewProperty::makeFloat("headerHeight", &headerHeight, 10, 70, 15, 1),
        AM_ViewProperty::makeInt("padding", &padding, 1, 30, 1),
        AM_ViewProperty::makeInt("headerTextVOffset", &headerTextVOffset, -30, 30, 0),
        AM_ViewProperty::makeInt("nameTextAlignment", &nameTextAlignment, 0, 2, 1),
        AM_ViewProperty::makeInt("headerTextAlignment", &headerTextAlignment, 0, 2, 1),
        AM_ViewProperty::makeInt("valueTextAlignment", &valueTextAlignment, 0, 2, 1),
        AM_ViewProperty::makeFloat("gapYRow", &gapYRow, 1, 50, 5, 1),
        AM_ViewProperty::makeFloat("gapXColumn", &gapXColumn, 1, 100, 10, 1),
        AM_ViewProperty::makeFloat("rowHeightFactor", &rowHeightFactor, 1, 10, 1.2f, 0.1f),
        AM_ViewProperty::makeFloat("propertyNameOffsetX", &propertyNameOffsetX, 1, 300, 10, 1),
        AM_ViewProperty::makeFloat("valueWidth", &valueWidth, 1, 300, 100, 1),
        AM_ViewProperty::makeFloat("propertyNameWidth", &propertyNameWidth, 1, 300, 100, 1),
        AM_ViewProperty::makeFloat("scrollbarOffsetX", &scrollbarOffsetX, 0, 100, 0, 1),
        AM_ViewProperty::makeFloat("scrollbarWidth", &scrollbarWidth, 1, 100, 15, 1),
        AM_ViewProperty::makeFloat("expandButtonSizeFactor", &expandButtonSizeFactor, 0.1f, 1, 1, 0.1f),
        AM_ViewProperty::makeFloat("scrollSpeed", &scrollSpeed, 1, 100, 10, 1),
        AM_ViewProperty::makeOnOff("showExpandButtons", &showExpandButtons, false),
        AM_ViewProperty::makeFloat("HLUnderscoreLength", &underlineLength, 0, 300, 0, 1),
        AM_ViewProperty::makeFloat("HLUnderscoreOffsetY", &underlineOffsetY, -50, 50, 0, 1),
        AM_ViewProperty::makeFloat("HLUnderscoreWidth", &underlineWidth, 1, 10, 2, 0.1f),
    };
    int n = font;
    // Entries beyond the capacity are dropped, so the result counts what is in out, not what would
    // be needed.
    for (const AM_ViewProperty& p : own)
        if (n < capacity) out[n++] = p;
    return n;
}
