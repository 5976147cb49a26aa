// The value display: shows a parameter's value or value name, picks values by menu, iteration or drag,
// offers modulation and companion menus, and as a reference drags a beam to assign a target control.
#include "controls/AM_View_Display.h"

#include "controls/AM_ControlFrame.h"
#include "gui/AM_EditMenu.h"
#include "guibase/AM_CreateControl.h"

#include "engine/AM_ModulationMenu.h"
#include "foundation/AM_Log.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"
#include "gui/AM_ValueNameTable.h"
#include "gui/AM_ViewControlUndo.h"
#include "gui/AM_ViewHelpers.h"
#include "gui/AM_ViewMan.h"
#include "gui/AM_ViewModuleRecord.h"
#include "gui/AM_View_Interface.h"
#include "guibase/AM_ViewProperty.h"
#include "params/AM_ParameterText.h"
#include "params/ParameterInfo.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

namespace {

const std::int32_t kIntegerTypes[] = {0, 5};
const std::int32_t kMeterTypes[] = {3};
const std::int32_t kTargetTypes[] = {1, 1540};
// Port 0 carries the value being shown and edited, port 1 a live reading that timer() polls, and
// port 2 the parameter that findPortForParameter hands to a beam or another control looking for a
// target.
const AM_ViewPortDescriptor kDisplayPorts[3] = {
    {0, "integer", 2, kIntegerTypes}, {1, "meter", 1, kMeterTypes}, {2, "target", 2, kTargetTypes}};
// The order of these names is fixed by the indices paint() uses: getColour(0) to getColour(3) for
// the colours, and getGraphic(0) and getGraphic(1) for the graphics below.
const char kDisplayColourNames[4][32] = {"Background", "Border", "Text", "TextInactive"};
const char kDisplayGraphicNames[2][32] = {"DisplayBackground", "DisplayValue"};
const char kDragModeNames[4][32] = {"auto", "force drag", "force menu", ""};

constexpr uint32_t kCheckItem = 0x20000u, kCheckedItem = 0x60000u, kSeparatorItem = 0x80000u;

// A range end as a whole value, cut toward zero; NaN is 0 and the far ends are held as below.
int32_t wholeBound(float v) {
    // Only NaN differs from itself. It has to go first because std::clamp would let it through and
    // casting NaN to an integer is undefined.
    if (!(v == v)) return 0;
    return static_cast<int32_t>(std::clamp(v, -1.0e9f, 1.0e9f));
}

// Nearest whole value; NaN is 0 and the far ends are held to +-1e9, so no cast overflows.
int32_t roundValue(float v) {
    if (!(v == v)) return 0;
    // Halves go upward, whatever the sign: 2.5 gives 3 and -2.5 gives -2.
    return static_cast<int32_t>(std::floor(std::clamp(v, -1.0e9f, 1.0e9f) + 0.5f));
}

// Port values arrive as untyped pointers. Copying the bytes avoids assumptions about alignment or
// type, and a null pointer reads as 0.
float readFloatValue(const void* value) {
    float f = 0.0f;
    if (value) std::memcpy(&f, value, sizeof f);
    return f;
}

// The name after the last "#<digit> " marker, when text follows it.
std::string companionTitle(const char* longName) {
    // With the name "Matrix #2 Source" the result is "Source". A name that ends right after its
    // marker, such as "A #1 ", is returned whole, so a submenu never gets a blank title that way.
    std::string text = longName ? longName : "";
    std::size_t cut = std::string::npos;
    // Written as i + 2 < size because size() is unsigned: size() - 2 would wrap to a huge number
    // for names shorter than two characters.
    for (std::size_t i = 0; i + 2 < text.size(); ++i)
        if (text[i] == '#' && text[i + 1] >= '0' && text[i + 1] <= '9' && text[i + 2] == ' ') cut = i + 3;
    return cut != std::string::npos && cut < text.size() ? text.substr(cut) : text;
}

} // namespace

// The beam's target and redraw area are shared by all displays, so the code allows for one beam at
// a time. beamTarget is a borrowed pointer that is compared, asked and painted, but not owned.
AM_ViewControl* AM_View_Display::beamTarget = nullptr;
AM_Rect AM_View_Display::beamRect;

AM_View_Display::AM_View_Display(AM_IViewMan* manager, const AM_Rect& rect) : AM_FontControl(manager, rect) {
    // A manager without default graphics, or no manager, leaves the graphic count at 0. That is
    // why paint() tests graphicCount before it asks for either graphic.
    setupColoursAndGraphics(0, 3, kDisplayPorts, 0, nullptr, 4, kDisplayColourNames,
                            manager && manager->providesDefaultGraphics() ? 2 : 0, kDisplayGraphicNames,
                            false);
    setFactory(&AM_createControl<AM_View_Display>);
    setInstanceName(kTypeName);
}

AM_View_Display::~AM_View_Display() {
    // A display can itself be what another display's beam points at. Clearing the shared pointer
    // here keeps the next paint or release from using a destroyed display.
    if (beamTarget == this) beamTarget = nullptr;
}

// ---------------------------------------------------------------- ports and values

bool AM_View_Display::isReference() const {
    return own() && own()->kind() == AM_ParamKind::kReference;
}
bool AM_View_Display::isIntegerParameter() const {
    return own() && own()->kind() == AM_ParamKind::kInteger;
}

// Without a parameter, or when its source list is not marked valid, every value counts as enabled.
// The value menu and the wheel both consult this, so they skip the same values.
bool AM_View_Display::enabledByMask(int32_t v) const {
    const ParameterInfo* info = own();
    if (!info || !info->allowedSourcesValid) return true;
    return info->allowsSource(v);
}

// Rebuilds what depends on the parameter before passing the connection to the base. For port 0
// that is the range and the table of value names; for port 1 it is the meter's range and its
// polling. A null parameter on port 0 still clears the old names.
void AM_View_Display::connectParameterPort(int port, const ParameterInfo* info) {
    if (port == 0) {
        valueNames.clear();
        // A list taken from the modulation menu belongs to the previous parameter and is dropped.
        // A list set by other means stays and takes precedence over generated names.
        if (valueListFromMenu) {
            valueList.clear();
            hasValueList = valueListFromMenu = false;
        }
        if (info && info->kind() == AM_ParamKind::kInteger) {
            minValue = info->minValue, maxValue = info->maxValue, defaultValue = info->defaultValue;
            // A modulation source with a range wider than 10 is picked by menu, not by dragging,
            // and gets the modulation menu's entries unless a list is already present.
            if (info->flags & AM_ParamFlag::kModSource && maxValue - minValue > 10.0f) {
                dragMode = kForceMenu;
                if (!hasValueList) takeModulationMenu(*info);
            }
            // Names only within the shared table's bound; a wider, infinite or NaN range shows numbers.
            const int32_t count = hasValueList ? 0 : AM_ValueNameTable::entriesFor(minValue, maxValue);
            // The table is indexed by distance from minValue: with a range of -12 to 12, entry 0
            // names -12 and entry 7 names -5. valueText, buildValueMenu and resolveNamedValue rely
            // on this layout.
            if (count > 0) {
                AM_View_Interface* vi = getViewInterface();
                valueNames.reserve(static_cast<std::size_t>(count));
                for (int32_t i = 0; i < count; ++i) {
                    const float v = minValue + static_cast<float>(i);
                    char cell[32] = {};
                    // A whole number with a unit reads as the host shows it ("-12st").
                    if (AM_ParameterText::hasUnit(*info))
                        AM_ParameterText::format(*info, v, cell, sizeof cell);
                    else if (vi)
                        vi->formatParameterValue(static_cast<int32_t>(info->ParamID), &v, cell, sizeof cell);
                    else
                        std::snprintf(cell, sizeof cell, "%d", roundValue(v));
                    valueNames.emplace_back(cell);
                }
            }
        }
    } else if (port == 1 && info) {
        // The reading restarts at 0 and is then refreshed by timer(). The manager is told to
        // update its timer chain because this control has just started to want ticks.
        meterMin = info->minValue, meterMax = info->maxValue, meterValue = 0.0f;
        setWantsTimer(true);
        if (viewMan) viewMan->requestTimerChainUpdate();
    }
    AM_FontControl::connectParameterPort(port, info);
}

// Turns the texts of the "ModulationMenu" table into value entries, keeping their order. If no
// table is found the method leaves without a list, and connectParameterPort falls back to
// generated names.
void AM_View_Display::takeModulationMenu(const ParameterInfo& info) {
    // Values of a selectable-range selector count the selectable sources, not the engine's list.
    if (info.flags & AM_ParamFlag::kRangeSelectable) return;
    // A full view manager is asked for its own control default; with any other manager the global
    // name table is searched.
    auto* manager = dynamic_cast<AM_ViewMan*>(viewMan);
    const AM_NameTableEntry* entry =
        manager ? manager->findControlDefault("ModulationMenu") : AM_findNameTableEntry("ModulationMenu", "");
    const auto* menu = entry ? static_cast<const AM_ModulationMenuTexts*>(entry->payload) : nullptr;
    if (!menu || !menu->items) return;
    AM_View_Interface* vi = getViewInterface();
    std::vector<ValueEntry> entries;
    for (int32_t i = 0; i < menu->count; ++i) {
        const char* text = menu->items[i] ? menu->items[i] : "";
        const int32_t source = AM_modulationMenuSource(text);
        if (std::strcmp(text, "default") == 0) {
            // The text "default" is kept as it stands because buildValueMenu recognises it and
            // then uses the current defaultValue instead of the number stored here.
            entries.push_back({roundValue(info.defaultValue), text});
        } else if (source < 0) {
            // The -1 also matters to the wheel, which steps over entries with a negative value.
            entries.push_back({-1, text}); // separators and other texts choose nothing
        } else {
            char cell[32] = {};
            const float v = static_cast<float>(source);
            if (vi)
                vi->formatParameterValue(static_cast<int32_t>(info.ParamID), &v, cell, sizeof cell);
            else
                std::snprintf(cell, sizeof cell, "%d", source);
            entries.push_back({source, cell});
        }
    }
    setValueList(std::move(entries));
    // Set after the list is stored, so that the next connection of port 0 knows it may discard
    // this list.
    valueListFromMenu = true;
}

// Tries the sources in a fixed order: the name table, the value list, the target of a reference,
// the unit format and at last the plain whole number. The display, the readout and shownText all
// take their text from here.
std::string AM_View_Display::valueText(float v) {
    // Engine and host values may lie outside min..max: only indices inside the table are read.
    const float offset = std::floor(v - minValue + 0.5f);
    // With minValue -12, a value of -5 gives offset 7 and reads entry 7. NaN fails both
    // comparisons, so it too never reaches the index.
    if (!valueNames.empty() && offset >= 0.0f && offset < static_cast<float>(valueNames.size()))
        return valueNames[static_cast<std::size_t>(offset)];
    if (hasValueList) {
        for (const ValueEntry& e : valueList)
            if (e.value == roundValue(v)) return e.text;
        // A value that is missing from the list shows as blank text, not as a number.
        return {};
    }
    char text[96];
    if (isReference()) {
        // A reference holds the id of another parameter, and -1 means that nothing is assigned. An
        // id with no parameter behind it falls through to the plain number below.
        if (roundValue(v) == -1) return "none";
        AM_View_Interface* vi = getViewInterface();
        const ParameterInfo* target = vi ? vi->getParameterInfo(roundValue(v), false) : nullptr;
        const AM_ViewModuleRecord* module = target && vi ? vi->getModuleRecord(target->moduleIndex) : nullptr;
        if (target) {
            return std::string(module ? module->shortName : "") + ": " + target->longName;
        }
    }
    // Beyond the table of names too.
    if (const ParameterInfo* info = ports[0].parameter; info && AM_ParameterText::hasUnit(*info)) {
        AM_ParameterText::format(*info, roundValue(v), text, sizeof text);
        return text;
    }
    std::snprintf(text, sizeof text, "%d", roundValue(v));
    return text;
}

// The path for values arriving from outside and, through setPortValueFromNormalized, for the
// user's own changes. Both therefore update the text, the attached pane and the picture in the
// same way.
void AM_View_Display::setPortValue(int32_t port, const void* data) {
    AM_FontControl::setPortValue(port, data);
    if (port == 0 && data) {
        value = readFloatValue(data);
        shownText = onOffFeedback ? std::string() : valueText(value);
        // Pages count from 0 while values count from minValue: with a minimum of 1, value 3
        // selects page 2.
        if (clientPane) selectClientPage(roundValue(value - minValue));
        invalidate();
    }
}

// Out-of-range pages are ignored, and so is the page already showing. That makes it harmless that
// handleEditCommand asks for the page again after setOwnValue has chosen it, and no second message
// is sent.
void AM_View_Display::selectClientPage(int32_t page) {
    if (!clientPane || page < 0 || page >= clientPane->getLayerCount() ||
        page == clientPane->getCurrentLayer())
        return;
    clientPane->selectLayer(page);
    sendToHost(0, 191, page, nullptr);
}

void AM_View_Display::setPortValueFromNormalized(int n, const void* data) {
    // The index is checked against portCount before anything is sent, so a bad port or null data
    // changes nothing.
    if (n < 0 || n >= portCount || !data) return;
    // Whole values go out as they are: the knob curve of the base does not apply to them.
    sendPortValue(n, data);
    setPortValue(n, data);
    // postInfo formats the member value, which setPortValue has just updated. Calling it earlier
    // would publish the previous text.
    if (n == 0) postInfo();
}

void AM_View_Display::setOwnValue(float v) {
    setPortValueFromNormalized(0, &v);
}

// Fills the shared readout, slot 0, with the module record, the parameter's long name and the
// value text, then publishes it. Texts longer than the record's buffers are cut by snprintf.
void AM_View_Display::postInfo() {
    const ParameterInfo* info = own();
    AM_ParameterReadout* record = viewMan ? viewMan->getParameterReadout(0) : nullptr;
    if (!info || !record) return;
    AM_View_Interface* vi = getViewInterface();
    record->reference = vi ? vi->getModuleRecord(info->moduleIndex) : nullptr;
    std::snprintf(record->key, sizeof record->key, "%s", info->longName);
    std::snprintf(record->text, sizeof record->text, "%s", valueText(value).c_str());
    viewMan->publishParameterReadout(0, 0);
}

// ---------------------------------------------------------------- menus

int32_t AM_View_Display::addItem(int32_t menu, uint32_t id, const char* text, const void* data,
                                 bool checked) {
    // Counts the entries added through here. Separators go straight to the manager and are not
    // counted.
    ++menuItemCount;
    // The cast is there because the manager takes a plain void pointer; handleEditCommand turns it
    // back into a pointer to const.
    return viewMan->addMenuItem(menu, id, text, const_cast<void*>(data), checked ? kCheckedItem : kCheckItem);
}

void AM_View_Display::addSeparator(int32_t menu) {
    viewMan->addMenuItem(menu, 0, "", nullptr, kSeparatorItem);
}

// Adds one entry for each selectable value and returns the position of the checked one, or -1 if
// none is checked, so that openValueMenu can open the menu there.
int32_t AM_View_Display::buildValueMenu(int32_t menu) {
    const ParameterInfo* info = own();
    if (!info || !viewMan) return -1;
    // With this flag bit no entry is checked. handleEditCommand tests the same bit to send a
    // choice even when it equals the current value.
    const bool checkable = (info->flags & 0x80000000u) == 0;
    const int32_t current = roundValue(value);
    int32_t checkedAt = -1;
    auto add = [&](int32_t v, const std::string& text) {
        // The upper 16 bits hold the distance from the minimum and the lower 16 the kind of
        // command. With minimum -12, value -5 is stored as 7, and handleEditCommand adds the
        // minimum back. Negative values thus fit into an unsigned id.
        const uint32_t id = (static_cast<uint32_t>(v - wholeBound(minValue)) << 16) | kKindValue;
        const bool checked = checkable && v == current;
        const int32_t at = addItem(menu, id, text.c_str(), nullptr, checked);
        if (checked) checkedAt = at;
    };
    if (!valueNames.empty()) {
        const int32_t count = static_cast<int32_t>(valueNames.size());
        for (int32_t k = 0; k < count; ++k) {
            // Only the order of display is reversed. The id is still worked out from the value, so
            // a choice means the same either way up.
            const int32_t i = menuUpsideDown ? count - 1 - k : k;
            const int32_t v = wholeBound(minValue) + i;
            if (valueNames[static_cast<std::size_t>(i)] == "#hidden" || !enabledByMask(v)) continue;
            add(v, valueNames[static_cast<std::size_t>(i)]);
        }
    } else if (hasValueList) {
        for (const ValueEntry& e : valueList) {
            if (e.text == "#hidden") continue;
            if (e.text == "-") {
                addSeparator(menu);
                continue;
            }
            // "default" follows the connected parameter's default, while other entries carry their
            // own value.
            const int32_t v = e.text == "default" ? roundValue(defaultValue) : e.value;
            // Besides disabled sources, this drops list entries outside the parameter's range.
            // With a range starting at 0, that removes texts stored with -1.
            if (!enabledByMask(v) || v < minValue || v > maxValue) continue;
            add(v, e.text);
        }
    }
    return checkedAt;
}

// Opens the popup for both buttons. The caller must have checked viewMan, which is used here
// without a test.
void AM_View_Display::openValueMenu(float x, float y, bool rightClick) {
    const int32_t menu = viewMan->createMainMenu(this, x, y, 0);
    int32_t checkedAt = 0;
    // A left click lists the values whatever the range. A right click lists them only in iterate
    // mode, where the left button steps instead, or for a range below 40: 0 to 39 is listed, 0 to
    // 40 is not.
    if (!rightClick || iterate || maxValue - minValue < 40.0f) {
        // Nothing checked gives -1, which becomes 0 so that the first entry is preselected.
        checkedAt = std::max(0, buildValueMenu(menu));
        if (rightClick) addSeparator(menu);
    }
    // The menu opens at the checked item; sorting keeps it there.
    viewMan->preselectMenuItem(checkedAt);
    if (sortMenu) viewMan->sortMenus();
    // Added after the sort, so the MIDI entries stay below the separator instead of being mixed in
    // among the values.
    if (rightClick) addMidiLearnMenu(menu);
    viewMan->showPopupMenu();
}

// True when the parameter has a matrix flag and its module's long name starts with 'M' or 'X'. The
// result decides whether the parameters that follow it are treated as its companions.
bool AM_View_Display::isModMatrixTarget() {
    const ParameterInfo* info = own();
    if (!info) return false;
    AM_View_Interface* vi = getViewInterface();
    const AM_ViewModuleRecord* module = vi ? vi->getModuleRecord(info->moduleIndex) : nullptr;
    if ((info->flags & kMatrixBits) && module && (module->longName[0] == 'M' || module->longName[0] == 'X'))
        return true;
    AM_printMessage("Not a Modmatrix target %s", info->longName);
    return false;
}

// Collects the parameters whose ids come directly after this one. The run ends at the first
// missing id, the next reference or another module: for id 40, with 41 and 42 plain and 43 a
// reference, the result is 41 and 42.
std::vector<const ParameterInfo*> AM_View_Display::followingParameters() {
    std::vector<const ParameterInfo*> out;
    const ParameterInfo* info = own();
    AM_View_Interface* vi = getViewInterface();
    if (!info || !vi) return out;
    for (int32_t k = 1; k <= kMaxCompanionParameters; ++k) {
        const ParameterInfo* next = vi->getParameterInfo(static_cast<int32_t>(info->ParamID) + k, false);
        if (!next || next->kind() == AM_ParamKind::kReference || next->moduleIndex != info->moduleIndex)
            break;
        out.push_back(next);
    }
    return out;
}

// Gives each following integer parameter a submenu of its values, leaving out those already
// connected elsewhere. It returns whether an entry was added, so the caller can do without a stray
// separator.
bool AM_View_Display::addCompanionMenus(int32_t menu) {
    AM_View_Interface* vi = getViewInterface();
    if (!vi) return false;
    int32_t items = 0;
    bool added = false;
    for (const ParameterInfo* p : followingParameters()) {
        if (p->kind() != AM_ParamKind::kInteger || vi->isParameterConnected(static_cast<int32_t>(p->ParamID)))
            continue;
        const int32_t sub = viewMan->addSubMenu(menu, companionTitle(p->longName).c_str());
        const float* current =
            static_cast<const float*>(vi->getParameterValue(static_cast<int32_t>(p->ParamID)));
        // A parameter without a current value is treated as being at 0 when the check mark is
        // placed.
        const int32_t now = current ? roundValue(*current) : 0;
        for (int32_t v = wholeBound(p->minValue); v <= wholeBound(p->maxValue); ++v) {
            // The limit covers all submenus together, not each one, so a single very wide range
            // cannot fill the menu without end.
            if (items >= kMaxCompanionItems) return added;
            char text[32] = {};
            const float f = static_cast<float>(v);
            vi->formatParameterValue(static_cast<int32_t>(p->ParamID), &f, text, sizeof text);
            const uint32_t id = (static_cast<uint32_t>(v - wholeBound(p->minValue)) << 16) | kKindValue;
            // The parameter travels with the entry as its data. That pointer is how
            // handleEditCommand tells a companion's value from one of the display's own, as both
            // use the same kind of id.
            addItem(sub, id, text, p, v == now);
            ++items;
            added = true;
        }
    }
    return added;
}

// Puts every integer companion back to its default, including those that addCompanionMenus leaves
// out because they are connected. It runs when a matrix slot loses its target.
void AM_View_Display::resetCompanions() {
    AM_View_Interface* vi = getViewInterface();
    if (!vi) return;
    for (const ParameterInfo* p : followingParameters()) {
        if (p->kind() != AM_ParamKind::kInteger) continue;
        AM_printMessage("InfoDisplay defaults alien parameter value %d for %s", roundValue(p->defaultValue),
                        p->longName);
        const float v = p->defaultValue;
        vi->view_setParameter(static_cast<int32_t>(p->ParamID), &v);
    }
    invalidate();
}

// Builds the menu for assigning a reference: companions first, then recent targets, the current
// assignment, the targets by module and last the MIDI entries.
void AM_View_Display::showTargetMenu(float x, float y) {
    AM_View_Interface* vi = getViewInterface();
    const ParameterInfo* info = own();
    if (!vi || !info || !viewMan) return;
    int32_t groups = -1;
    for (int32_t m = 0; m < vi->getNumModules(); ++m)
        if (const AM_ViewModuleRecord* record = vi->getModuleRecord(m);
            record && (record->flags & 0xff) > groups)
            ++groups;
    const int32_t menu = viewMan->createMainMenu(this, x, y, 0);
    if ((info->flags & kMatrixBits) && isModMatrixTarget() && addCompanionMenus(menu)) addSeparator(menu);
    const int32_t current = roundValue(value);
    auto moduleName = [vi](const ParameterInfo* p) {
        const AM_ViewModuleRecord* record = vi->getModuleRecord(p->moduleIndex);
        return std::string(record ? record->longName : "");
    };
    // Only float parameters that can be MIDI-learned are offered as targets. The recent list and
    // the module submenus use the same test.
    auto targetable = [](const ParameterInfo* p) {
        return p && p->kind() == AM_ParamKind::kFloat && (p->flags & AM_ParamFlag::kMidiLearnable);
    };
    int32_t recentMenu = -1;
    for (int32_t i = 1; i <= 10; ++i) {
        const ParameterInfo* p = viewMan->getRecentParameter(i);
        if (!targetable(p)) continue;
        // Created at the first usable entry, so no empty "Assign Recent" submenu appears.
        if (recentMenu < 0) recentMenu = viewMan->addSubMenu(menu, "Assign Recent");
        const std::string text = moduleName(p) + ": " + p->longName;
        addItem(recentMenu, (p->ParamID << 16) | kKindValue, text.c_str(), nullptr,
                static_cast<int32_t>(p->ParamID) == current);
    }
    if (current == -1) {
        addItem(menu, kUnassignId, "not assigned", nullptr, true);
    } else {
        const ParameterInfo* target = vi->getParameterInfo(current, false);
        const std::string text =
            "unassign " + (target ? moduleName(target) + ": " + target->longName : std::string("?"));
        // The entry names the target being released. If the id no longer leads to a parameter, a
        // question mark stands in for the name.
        addItem(menu, kUnassignId, text.c_str(), nullptr, false);
    }
    const int32_t count = vi->getNumParametersDefault();
    // Each pass walks all parameters in id order and keeps the modules whose low flag byte equals
    // g. Modules thus appear group by group without a sorted copy.
    for (int32_t g = 0; g <= groups; ++g) {
        bool groupStarted = false;
        int32_t moduleIndex = 0;
        int32_t sub = -1;
        for (int32_t id = 0; id < count; ++id) {
            const ParameterInfo* p = vi->getParameterInfo(id, false);
            if (!targetable(p) || (p->flags & AM_ParamFlag::kInternal)) continue;
            if (p->moduleIndex != moduleIndex) {
                moduleIndex = p->moduleIndex;
                // Cleared before the module is judged, so the parameters of a module that is
                // passed over add no entries to the submenu opened before it.
                sub = -1;
                const AM_ViewModuleRecord* record = vi->getModuleRecord(moduleIndex);
                if (!record || !(record->flags & AM_ViewModuleRecord::kGuiMark) ||
                    (record->flags & 0xff) != g)
                    continue;
                // The separator is added with the group's first submenu, so groups without modules
                // leave no trace in the menu.
                if (!groupStarted) addSeparator(menu);
                groupStarted = true;
                sub = viewMan->addSubMenu(menu, record->longName);
            }
            if (sub >= 0) addItem(sub, (p->ParamID << 16) | kKindValue, p->longName, nullptr, id == current);
        }
    }
    addSeparator(menu);
    addMidiLearnMenu(menu);
    viewMan->showPopupMenu();
}

bool AM_View_Display::handleEditCommand(float x, float y, int32_t mode, bool chosen, uint32_t item,
                                        void* data) {
    // An entry that was not chosen counts as handled, and nothing changes.
    if (!chosen) return true;
    // Undoes the packing of the menu builders: for an id made as (7 << 16) | kKindValue, kind is
    // kKindValue and index is 7.
    const uint32_t kind = item & 0xffffu, index = item >> 16;
    AM_View_Interface* vi = getViewInterface();
    if (mode == 0 && kind == kKindCommand && (index == 200 || index == 201)) {
        if (own() && viewMan) {
            if (index == 200)
                viewMan->startMidiLearn(static_cast<int32_t>(own()->ParamID));
            else
                viewMan->unlearnMidi(static_cast<int32_t>(own()->ParamID));
        }
        return true;
    }
    if (mode == 0 && kind == kKindValue) {
        const auto* carried = static_cast<const ParameterInfo*>(data);
        // An entry carrying another parameter came from a companion submenu, so the value goes to
        // that parameter and this display's own value stays as it is.
        if (carried && carried != own()) {
            AM_printMessage("Display sets alien parameter!");
            if (AM_ParamKind::kindOf(carried->type) == AM_ParamKind::kComplex) {
                AM_printMessage("ALERT! InfoDisplay sets value for unknown parameter (nullptr or complex)");
                return true;
            }
            // The index is the distance from the companion's minimum: index 3 with minimum -2 sets
            // 1.
            const float v = static_cast<float>(index) + carried->minValue;
            AM_printMessage("InfoDisplay sets alien parameter value %d for %s", roundValue(v),
                            carried->longName);
            if (vi) vi->view_setParameter(static_cast<int32_t>(carried->ParamID), &v);
            invalidate();
            return true;
        }
        // For a reference the index is already the target's parameter id, so no minimum is added.
        // Only integer parameters have an offset to undo.
        float v = static_cast<float>(index);
        if (isIntegerParameter()) {
            v += minValue;
        } else if (isReference()) {
            // The largest 16-bit index stands for "unassign" and becomes -1, the value valueText
            // shows as "none".
            if (index == 65535) {
                v = -1.0f;
                if (isModMatrixTarget()) resetCompanions();
            } else if (v <= 0.0f && isModMatrixTarget()) {
                resetCompanions();
            }
        }
        v = static_cast<float>(roundValue(v));
        // A choice equal to the current value is not sent again, except for parameters with the
        // flag that also suppresses the check mark.
        if (own() && (v != value || (own()->flags & 0x80000000u))) {
            AM_printMessage("AM_View_Display::ParameterValueSet ( 0, &inValue ); %f", static_cast<double>(v));
            setOwnValue(v);
        }
        if (clientPane) selectClientPage(static_cast<int32_t>(index));
        return true;
    }
    // Indices 1 and 2 match the "iterate" and "invisible Default" entries added in buildEditMenu
    // and must be changed together with them.
    if (mode == kEditMenuContext && kind == kKindCommand && (index == 1 || index == 2)) {
        if (index == 1)
            iterate = !iterate;
        else
            invisibleDefault = !invisibleDefault;
        invalidate();
        return true;
    }
    if (mode == kEditMenuContext && kind == kKindAttachPane) {
        // The entry's data is the pane itself. The display keeps the pointer and from then on
        // switches that pane's pages as its value changes.
        clientPane = static_cast<AM_ViewControl*>(data);
        invalidate();
        return true;
    }
    return AM_FontControl::handleEditCommand(x, y, mode, chosen, item, data);
}

// Adds this control's entries to the edit menu. With open false it only adds them, so another
// builder can open and show the menu.
void AM_View_Display::buildEditMenu(float x, float y, bool open) {
    if (!viewMan || !viewMan->isEditMode()) return;
    if (open) AM_openEditMenu(*this, x, y);
    // The base gets false so that it only contributes its entries. The popup is shown once, at the
    // end, when the list is complete.
    AM_FontControl::buildEditMenu(x, y, false);
    addSeparator(0);
    const int32_t attach = viewMan->addSubMenu(0, "Attach Pane");
    sendToHost(0, kMsgListContainers, attach, clientPane);
    addSeparator(0);
    viewMan->addMenuItem(0, (1u << 16) | kKindCommand, "iterate", nullptr,
                         iterate ? kCheckedItem : kCheckItem);
    viewMan->addMenuItem(0, (2u << 16) | kKindCommand, "invisible Default", nullptr,
                         invisibleDefault ? kCheckedItem : kCheckItem);
    if (open) viewMan->showPopupMenu();
}

// ---------------------------------------------------------------- pointer

bool AM_View_Display::mouseDown(float x, float y, uint32_t modifiers) {
    pointer = {x, y};
    // Without a parameter, or with a range of a single value, there is nothing to pick, but the
    // press still counts as handled.
    if (!own() || (minValue == maxValue && isIntegerParameter())) return true;
    const bool right = (modifiers & 2u) != 0;
    if (!viewMan) return true;
    if (isReference()) {
        if (right) {
            showTargetMenu(x, y);
            return true;
        }
        // The beam starts at the display's centre, not at the point of the press.
        beamStart = {bounds.x + bounds.width * 0.5f, bounds.y + bounds.height * 0.5f};
        beamDrag = true;
        // Cleared before updateBeamRect, which would otherwise add the bounds of a target left
        // from an earlier beam to the redraw area.
        beamTarget = nullptr;
        // Layer 100 lasts as long as the beam; mouseUp puts it back to 0. The beam itself is drawn
        // in paintInZLayer.
        setZLayer(100);
        updateBeamRect(true);
        viewMan->redrawArea(beamRect);
        return true;
    }
    if (!isIntegerParameter()) return true;
    if (right) {
        openValueMenu(x, y, true);
        return true;
    }
    if (iterate) {
        float v = static_cast<float>(roundValue(value)) + 1.0f;
        // Stepping past the end wraps round: with a range of 0 to 3, a press at 3 gives 0.
        if (v > maxValue) v = minValue;
        setOwnValue(v);
        return true;
    }
    // In automatic mode a range of up to 49 opens the menu and a wider one is dragged: 0 to 49 is
    // a menu, 0 to 50 a drag. A forced mode overrides the range.
    if ((maxValue - minValue <= 49.0f || dragMode != kAuto) && dragMode != kForceDrag) {
        openValueMenu(x, y, false);
        return true;
    }
    dragging = true;
    return true;
}

// Finds what the beam may connect to at this point. A control qualifies if it offers a learnable
// parameter, or if it accepts a module selection or this display's own parameter id. Otherwise the
// answer is null and the beam has no target.
AM_ViewControl* AM_View_Display::beamCandidateAt(float x, float y) {
    auto* root = viewMan ? dynamic_cast<AM_ViewControl*>(viewMan->getRootControl()) : nullptr;
    AM_ViewControl* hit = root ? root->getControlInPoint(x, y, false, nullptr) : nullptr;
    if (!hit || hit == this) return nullptr;
    const ParameterInfo* port = hit->findPortForParameter(1, nullptr, nullptr);
    if (port && (port->flags & AM_ParamFlag::kMidiLearnable)) return hit;
    const int32_t mine = own() ? static_cast<int32_t>(own()->ParamID) : -1;
    if (hit->acceptsModuleSelection(1, nullptr, nullptr) || hit->acceptsModuleSelection(4, nullptr, &mine))
        return hit;
    return nullptr;
}

void AM_View_Display::mouseDrag(float x, float y, uint32_t modifiers) {
    (void)modifiers;
    if (beamDrag) {
        // The first call covers the beam as it was, with the old pointer and old target. After
        // both have changed, the second call adds the new position, so the redraw erases the old
        // beam as well as drawing the new one.
        updateBeamRect(true);
        pointer = {x, y};
        beamTarget = beamCandidateAt(x, y);
        updateBeamRect(false);
        if (viewMan) viewMan->redrawArea(beamRect);
        return;
    }
    // In iterate mode a drag copies this display's value onto similar displays under the pointer
    // instead of changing its own.
    if (iterate && !dragging) {
        paintValueAt(x, y);
        return;
    }
    if (!dragging || !isIntegerParameter()) return;
    float dy = y - pointer.y;
    if (normedMouseTravel > 0) {
        const auto* root = viewMan ? dynamic_cast<AM_ViewControl*>(viewMan->getRootControl()) : nullptr;
        const float height = root ? root->getBounds().height : 0.0f;
        // The setting is the percentage of the root's height that spans the whole range. With 50,
        // a root height of 400 and a range of 100, moving 20 units gives 20 / 200 * 100 = 10
        // steps. Without it, one unit is one step.
        if (height > 0.0f)
            dy = dy / (static_cast<float>(normedMouseTravel) / 100.0f * height) * (maxValue - minValue);
    }
    // Below a whole value the remembered point stays: the pointer must travel a whole step.
    if (std::fabs(dy) < 1.0f) return;
    pointer = {x, y};
    // Moving to a smaller y makes dy negative, and subtracting it raises the value. The result is
    // held within the range.
    const float v = std::clamp(value - dy, minValue, maxValue);
    setOwnValue(v);
}

// Sets the display under the pointer to this one's value, provided it looks like a neighbour of
// the same kind. Dragging across a row of step cells thus gives them all the same value.
void AM_View_Display::paintValueAt(float x, float y) {
    auto* root = viewMan ? dynamic_cast<AM_ViewControl*>(viewMan->getRootControl()) : nullptr;
    auto* other =
        root ? dynamic_cast<AM_View_Display*>(root->getControlInPoint(x, y, false, nullptr)) : nullptr;
    if (!other || other == this || other->getParent() != getParent()) return;
    const ParameterInfo* mine = own();
    const ParameterInfo* theirs = other->own();
    // Same parent, same range, same first letter of the short name and same size are taken as the
    // sign of a matching display. One difference is enough to leave it untouched.
    if (!mine || !theirs || mine->minValue != theirs->minValue || mine->maxValue != theirs->maxValue ||
        mine->shortName[0] != theirs->shortName[0])
        return;
    const AM_Rect& a = getBounds();
    const AM_Rect& b = other->getBounds();
    if (a.width != b.width || a.height != b.height) return;
    const float v = static_cast<float>(roundValue(value));
    // Displays that already have the value are left alone, so resting on one does not send it
    // repeatedly.
    if (other->value != v) other->setOwnValue(v);
}

// Ends a beam and makes the assignment. The beam's area is measured while the target is still set,
// so the redraw also removes the target's highlight.
void AM_View_Display::mouseUp(float x, float y, uint32_t modifiers) {
    (void)x, (void)y, (void)modifiers;
    if (!beamDrag) return;
    updateBeamRect(true);
    beamDrag = false;
    setZLayer(0);
    invalidate();
    if (viewMan) viewMan->redrawArea(beamRect);
    // The shared pointer is emptied before the assignment, so no target is left behind, whichever
    // way the method ends.
    AM_ViewControl* target = std::exchange(beamTarget, nullptr);
    if (!target || !own()) return;
    const int32_t mine = static_cast<int32_t>(own()->ParamID);
    const ParameterInfo* port = target->findPortForParameter(1, nullptr, nullptr);
    // The assignment can go either way. A target without a parameter of its own that accepts this
    // one is handed this display's id; otherwise this display takes the id of the target's
    // learnable parameter, if that changes anything.
    if (!port && target->acceptsModuleSelection(4, nullptr, &mine)) {
        target->handleMidiLearnMessage(4, nullptr, &mine);
    } else if (port && (port->flags & AM_ParamFlag::kMidiLearnable) &&
               static_cast<float>(port->ParamID) != value) {
        setOwnValue(static_cast<float>(port->ParamID));
    }
}

void AM_View_Display::onDoubleClick(float x, float y, uint32_t modifiers) {
    (void)x, (void)y, (void)modifiers;
    if (!isIntegerParameter()) return;
    if (iterate) {
        float v = static_cast<float>(roundValue(value)) + 1.0f;
        if (v > maxValue) v = minValue;
        setOwnValue(v);
    }
    if (dragging) setOwnValue(static_cast<float>(roundValue(defaultValue)));
}

// Moves to the next enabled value, either by counting or along the value list. References and
// parameters with flag 0x80000000 do not react to the wheel.
void AM_View_Display::mouseWheel(float x, float y, uint32_t modifiers, float step) {
    (void)x, (void)y, (void)modifiers;
    const ParameterInfo* info = own();
    if (!isIntegerParameter() || (info->flags & 0x80000000u)) return;
    // The undo entry is made before the first change of a wheel gesture. Later steps find
    // wheelGestureOpen set and add none, so the gesture is undone as one until endParameterGesture
    // closes it.
    if (!wheelGestureOpen && viewMan) {
        viewMan->addPendingUndo(new AM_ViewControl_ParameterUndo(viewMan, "Change Parameter", info, this));
        wheelGestureOpen = 1;
        viewMan->setWheelGestureControl(this);
    }
    int32_t cur = roundValue(value);
    const int32_t lo = wholeBound(minValue), hi = wholeBound(maxValue);
    if (!hasValueList) {
        // Without a list, steps of any size move by one: 0.2 and 3 both go up one, -0.2 goes down
        // one and 0 does nothing.
        const int32_t s = step >= 1.0f ? 1 : (step <= -1.0f ? -1 : (step > 0 ? 1 : (step < 0 ? -1 : 0)));
        if (s == 0) return;
        // Disabled values are jumped over: if only 2 and 5 are enabled, one step up from 2 lands
        // on 5. The search works on a local copy, so giving up at the end leaves the value as it
        // was.
        do {
            // At the end of the range with nothing enabled that way, nothing changes.
            if ((s > 0 && cur >= hi) || (s < 0 && cur <= lo)) return;
            cur += s;
        } while (!enabledByMask(cur));
    } else {
        const auto at = std::find_if(valueList.begin(), valueList.end(),
                                     [cur](const ValueEntry& e) { return e.value == cur; });
        // A value that is not in the list has no neighbours there, so the wheel does nothing.
        if (at == valueList.end()) return;
        bool found = false;
        if (step >= 1.0f) {
            for (auto it = at + 1; it != valueList.end() && !found; ++it)
                if (it->value >= 0 && enabledByMask(it->value)) cur = it->value, found = true;
        } else {
            for (auto it = at; it != valueList.begin() && !found;) {
                --it;
                if (it->value >= 0 && enabledByMask(it->value)) cur = it->value, found = true;
            }
        }
        if (!found) return;
    }
    const float v = std::clamp(static_cast<float>(cur), minValue, maxValue);
    if (v != value) setOwnValue(v);
}

// Closes the wheel gesture by adding the undo entry opened in mouseWheel. Without an open gesture
// it adds nothing, so extra calls do no harm.
void AM_View_Display::endParameterGesture() {
    if (wheelGestureOpen && viewMan) viewMan->addUndo();
    wheelGestureOpen = 0;
}

bool AM_View_Display::mouseEntered(float x, float y) {
    (void)x, (void)y;
    // Hidden parameters are not published to the readout, but the control still accepts the
    // pointer.
    if (own() && !(own()->flags & AM_ParamFlag::kHidden)) postInfo();
    return true;
}

// Polls the meter port and repaints only when the reading has changed, so a steady meter costs no
// drawing. An invisible display skips the poll.
void AM_View_Display::timer() {
    if (!isVisible(true) || !ports[1].parameter) return;
    const void* current = getParameterValuePointer(1);
    if (!current) return;
    const float v = readFloatValue(current);
    if (v != meterValue) {
        meterValue = v;
        invalidate();
    }
}

// ---------------------------------------------------------------- named values

float AM_View_Display::resolveNamedValue(int32_t kind, const char* sourceName,
                                         const ParameterInfo* parameter) {
    std::string wanted;
    AM_View_Interface* vi = getViewInterface();
    if (kind == 4 && parameter && vi) {
        const AM_ViewModuleRecord* module = vi->getModuleRecord(parameter->moduleIndex);
        wanted = std::string(module ? module->shortName : "") + ":" + parameter->shortName;
    } else if (kind == 0 && sourceName && own() && !(own()->flags & AM_ParamFlag::kModSource)) {
        wanted = sourceName;
    } else {
        return kNoValue;
    }
    // The list is searched before the generated names, and the first match wins. A match in the
    // names is turned back into a value by adding its index to minValue: index 7 with minimum -12
    // gives -5.
    for (const ValueEntry& e : valueList)
        if (e.text == wanted) return static_cast<float>(e.value);
    for (std::size_t i = 0; i < valueNames.size(); ++i)
        if (valueNames[i] == wanted) return minValue + static_cast<float>(i);
    return kNoValue;
}

// Answers whether handleMidiLearnMessage could do something with the same arguments. Both resolve
// the name in the same way, and kind 0 may also be accepted by the base.
bool AM_View_Display::acceptsModuleSelection(int32_t kind, const char* sourceName,
                                             const int32_t* indexRecord) {
    if (kind == 0 && sourceName && AM_FontControl::acceptsModuleSelection(kind, sourceName, indexRecord))
        return true;
    AM_View_Interface* vi = getViewInterface();
    const ParameterInfo* parameter =
        kind == 4 && indexRecord && vi ? vi->getParameterInfo(*indexRecord, false) : nullptr;
    return resolveNamedValue(kind, sourceName, parameter) != kNoValue;
}

void AM_View_Display::handleMidiLearnMessage(int32_t kind, const char* sourceName,
                                             const int32_t* indexRecord) {
    AM_View_Interface* vi = getViewInterface();
    const ParameterInfo* parameter =
        kind == 4 && indexRecord && vi ? vi->getParameterInfo(*indexRecord, false) : nullptr;
    // A name this display can show becomes its value. Anything else is left to the base.
    const float v = resolveNamedValue(kind, sourceName, parameter);
    if (v != kNoValue)
        setOwnValue(v);
    else
        AM_FontControl::handleMidiLearnMessage(kind, sourceName, indexRecord);
}

// An unnamed request of kind 1, the one beamCandidateAt and mouseUp make, gets the target port's
// parameter when one is connected. A beam dropped here then assigns that parameter and not the
// display's own.
const ParameterInfo* AM_View_Display::findPortForParameter(int32_t kind, const char* sourceName,
                                                           const int32_t* indexRecord) {
    if (kind == 1 && !sourceName && ports[2].parameter) return ports[2].parameter;
    return AM_FontControl::findPortForParameter(kind, sourceName, indexRecord);
}

// ---------------------------------------------------------------- painting

void AM_View_Display::paint(AM_Context& context) {
    // At its default value the display draws nothing at all, not even its frame.
    if (invisibleDefault && roundValue(value) == roundValue(defaultValue)) return;
    context.setFont(font);
    context.setFontSize(fontSize);
    AM_paintControlFrame(context, bounds, graphicCount > 0 ? getGraphic(0) : nullptr, getColour(0),
                         getColour(1));
    if (graphicCount > 1)
        if (AM_Graphic* face = getGraphic(1)) {
            // The position for the value graphic. On-off feedback gives 0 at the default and 1
            // elsewhere; a connected meter comes before the value itself. With a range of 0 to 10,
            // value 4 gives 0.4. An empty range leaves 0, which avoids dividing by zero.
            float p = 0.0f;
            if (onOffFeedback)
                p = roundValue(value) == roundValue(defaultValue) ? 0.0f : 1.0f;
            else if (ports[1].parameter && meterMax != meterMin)
                p = (meterValue - meterMin) / (meterMax - meterMin);
            else if (maxValue != minValue)
                p = (value - minValue) / (maxValue - minValue);
            face->draw(context, bounds, p);
            // The graphic takes the place of the text, so the drawing ends here.
            return;
        }
    if (onOffFeedback) return;
    // The inactive colour is used only when the value equals inactiveValue and that colour exists;
    // otherwise the normal text colour applies.
    AM_Colour* ink = roundValue(value) == inactiveValue && getColour(3) ? getColour(3) : getColour(2);
    if (ink)
        context.setColour(ink);
    else
        context.setColourHex(0x000000FFu);
    const AM_Rect textRect{bounds.x, bounds.y + verticalOffset, bounds.width, bounds.height};
    const std::string text = valueText(value);
    shownText = text;
    if (verticalAlignment == kAlignTop)
        context.drawText(text.c_str(), textRect, alignment, false);
    else if (verticalAlignment == kAlignBottom)
        context.drawText(
            text.c_str(),
            {textRect.x, textRect.y + textRect.height - fontSize * 1.25f, textRect.width, fontSize * 1.25f},
            alignment, false);
    else
        context.drawText(text.c_str(), textRect, alignment, true);
}

void AM_View_Display::paintInZLayer(AM_Context& context) {
    if (!beamDrag) return;
    // This colour serves the target's highlight, since the line and the end marker below set their
    // own. It falls back to the display's text colour when the manager has no beam colour.
    AM_Colour* out =
        viewMan ? viewMan->findColour(beamTarget ? "ModMatrixBeamOver" : "ModMatrixBeamOut") : nullptr;
    if (!out) out = getColour(2);
    if (out) context.setColour(out);
    if (beamTarget) beamTarget->paintTargetHighlight(context);
    paintBeamLine(context, pointer, beamStart);
    paintBeamEnd(context, pointer);
}

// Draws the line twice, first 3 wide in the beam colour and then 1 wide in a light tone on top, so
// that it has a bright core.
void AM_View_Display::paintBeamLine(AM_Context& context, const AM_Point& from, const AM_Point& to) {
    AM_Colour* out = viewMan ? viewMan->findColour("ModMatrixBeamOut") : nullptr;
    if (out)
        context.setColour(out);
    else
        context.setColourHex(0x00ccffddu);
    context.drawLine(from, to, 3.0f);
    context.setColourHex(0xffffffbbu);
    context.drawLine(from, to, 1.0f);
}

void AM_View_Display::paintBeamEnd(AM_Context& context, const AM_Point& at) {
    // The wide coloured pass must come first, or it would cover the thin light one.
    for (int pass = 0; pass < 2; ++pass) {
        const float width = pass == 0 ? 3.0f : 1.0f;
        if (pass == 0) {
            AM_Colour* out = viewMan ? viewMan->findColour("ModMatrixBeamOut") : nullptr;
            if (out)
                context.setColour(out);
            else
                context.setColourHex(0x00ccffddu);
        } else {
            context.setColourHex(0xffffffbbu);
        }
        for (int k = 0; k < 4; ++k) {
            // Four arms a quarter turn apart run from 5 to 15 units out, crossing the circle of
            // radius 10.
            const float a = static_cast<float>(k) * 1.5707964f;
            const float c = std::cos(a), s = std::sin(a);
            context.drawLine({at.x + 5.0f * c, at.y + 5.0f * s}, {at.x + 15.0f * c, at.y + 15.0f * s}, width);
        }
        context.strokeCircle(at, 10.0f, width);
    }
}

// Works out the area the beam occupies. With reset true it starts afresh and includes the
// display's own bounds; with false it extends the area already held.
void AM_View_Display::updateBeamRect(bool reset) {
    auto unite = [](AM_Rect a, const AM_Rect& b) {
        const float x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
        const float x1 = std::max(a.x + a.width, b.x + b.width),
                    y1 = std::max(a.y + a.height, b.y + b.height);
        return AM_Rect{x0, y0, x1 - x0, y1 - y0};
    };
    // The rectangle between pointer and start has no width for a vertical line and no height for a
    // level one. The margin of 3 on each side leaves room for the stroke.
    AM_Rect r{std::min(pointer.x, beamStart.x) - 3.0f, std::min(pointer.y, beamStart.y) - 3.0f,
              std::fabs(pointer.x - beamStart.x) + 6.0f, std::fabs(pointer.y - beamStart.y) + 6.0f};
    if (reset) r = unite(r, bounds);
    // Makes room for the marker around the pointer, whose arms reach 15 units out.
    r = unite(r, {pointer.x - 16.0f, pointer.y - 16.0f, 32.0f, 32.0f});
    if (beamTarget) {
        const AM_Rect& t = beamTarget->getBounds();
        r = unite(r, {t.x - 3.0f, t.y - 3.0f, t.width + 6.0f, t.height + 6.0f});
    }
    beamRect = reset ? r : unite(beamRect, r);
}

// ---------------------------------------------------------------- script and inspector

void AM_View_Display::writeProperties(std::FILE* file) {
    AM_FontControl::writeProperties(file);
    // Options are written only when they differ from their initial state, so their absence from
    // the script means off, zero or no pane.
    if (clientPane)
        std::fprintf(file, "\nPROPERTY control='%s' name='clientpane' id='1' value='%s'", name,
                     clientPane->getName());
    if (iterate) std::fprintf(file, "\nPROPERTY control='%s' name='iterate' id='1' value='yes'", name);
    if (invisibleDefault)
        std::fprintf(file, "\nPROPERTY control='%s' name='invisibleDefault' id='1' value='yes'", name);
    if (normedMouseTravel != 0)
        std::fprintf(file, "\nPROPERTY control='%s' name='normedMouseTravel' id='0' value='%i'", name,
                     normedMouseTravel);
}

void AM_View_Display::readProperty(const char* propertyName, int32_t id, const char* text) {
    const std::string_view key = propertyName ? propertyName : "";
    if (key == "clientpane") {
        // The pane is looked up by name in the tree below the root, so it must already exist when
        // this property is read. Otherwise the display has no pane and the failure is logged.
        AM_Tree* top = viewMan ? viewMan->getRootControl() : nullptr;
        clientPane = top ? dynamic_cast<AM_ViewControl*>(findDescendantByName(top, text)) : nullptr;
        if (!clientPane)
            AM_printMessage("WOOOPS... %s wants clientpane %s, but it doesn't exist...\n", name,
                            text ? text : "");
    } else if (key == "iterate") {
        // The key alone turns the option on; the text is not looked at. This fits writeProperties,
        // which leaves the line out when the option is off.
        iterate = true;
    } else if (key == "forceDrag") {
        dragMode = kForceDrag;
    } else if (key == "invisibleDefault") {
        invisibleDefault = true;
    } else if (key == "displayTextAlignment") {
        if (text) setTextAlignment(static_cast<int32_t>(std::strtol(text, nullptr, 10)));
    } else if (key == "displayTextVAlignment") {
        if (text) setVerticalAlignment(static_cast<int32_t>(std::strtol(text, nullptr, 10)));
    } else if (key == "displayTextSize") {
        if (text) setFontSize(std::strtof(text, nullptr));
    } else if (key == "displayTextVOffset") {
        if (text) setVerticalOffset(std::strtof(text, nullptr));
    } else {
        AM_FontControl::readProperty(propertyName, id, text);
    }
}

int AM_View_Display::listProperties(AM_ViewProperty* out, int capacity) {
    const int font = listFontProperties(out, capacity);
    // The display's six entries are added together or not at all. The returned count covers just
    // the entries that were filled in.
    if (capacity < font + 6) return font;
    // Entries carry the addresses of this display's fields, so the list must not be used after the
    // display is gone.
    out[font] =
        AM_ViewProperty::makeInt("normedMouseTravel", &normedMouseTravel, 0.0f, 100.0f, 0.0f, nullptr);
    out[font + 1] = AM_ViewProperty::makeOnOff("Value Menu upside down", &menuUpsideDown, false);
    out[font + 2] = AM_ViewProperty::makeOnOff("Sort Menu alphabetically", &sortMenu, false);
    out[font + 3] = AM_ViewProperty::makeInt("inactiveValue", &inactiveValue, -100.0f, 100.0f, 0.0f, nullptr);
    out[font + 4] = AM_ViewProperty::makeOnOff("only On-Off Feedback", &onOffFeedback, false);
    out[font + 5] = AM_ViewProperty::makeInt("Drag Mode", &dragMode, 0.0f, 2.0f, 0.0f, kDragModeNames);
    return font + 6;
}

// Copying to another display also passes on its behaviour options; other font controls get only
// the base's settings. Value, range and attached pane are not copied, as they belong to each
// display's own parameter.
void AM_View_Display::copyFontSettingsTo(AM_FontControl* other) {
    AM_FontControl::copyFontSettingsTo(other);
    if (auto* display = dynamic_cast<AM_View_Display*>(other)) {
        display->iterate = iterate;
        display->dragMode = dragMode;
        display->invisibleDefault = invisibleDefault;
        display->menuUpsideDown = menuUpsideDown;
        display->sortMenu = sortMenu;
        display->onOffFeedback = onOffFeedback;
    }
}
