// The table of the plug-in's MIDI controller assignments: reading rows from the editor's copy of the
// map, sending every edit to the engine as an InterCom message, its menus and the reloads.
#include "patching/AM_View_MidiAssignMenu.h"

#include "engine/AM_IEditorEngine.h"
#include "foundation/AM_IMidiAssignMap.h"
#include "foundation/AM_Log.h"
#include "foundation/AM_MidiControllerNames.h"
#include "foundation/AM_NameTables.h"
#include "gui/AM_ViewMan.h"
#include "gui/AM_ViewMenuTable.h"
#include "gui/AM_ViewModuleRecord.h"
#include "gui/AM_View_Interface.h"
#include "guibase/AM_CreateControl.h"
#include "params/ParameterInfo.h"
#include "patching/AM_MidiAssignMenuColumns.h"
#include "patching/AM_PatchingIcons.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

namespace {

// Shows and edits a local map of assignments that the view manager holds. An edit copies a row out
// under the map's lock, changes the copy, writes it back and then sends it as text to
// "Preferences". The row index equal to getRowCount() stands for the pending assignment, which
// lives in this view and is sent once a parameter or a last-clicked mode is chosen for it. Changes
// made elsewhere arrive through receiveCom() or the polling in timer(), and both end in
// reloadAssignments(), with lastCounter keeping one change from being loaded twice.
AM_ViewMan* midiMenuManager(AM_IViewMan* manager) {
    return dynamic_cast<AM_ViewMan*>(manager);
}

bool midiMenuIsInstrument(AM_IViewMan* manager) {
    AM_ViewMan* m = midiMenuManager(manager);
    return m && m->getPluginDescription().product.firstDefinitionFlag;
}

// The name slot in [low, high] equal to text; -1 when none.
int32_t midiMenuFindName(const AM_NameSlot* names, int32_t low, int32_t high, const char* text) {
    // A menu entry without text thus counts as not found, and handleEditCommand() drops the
    // choice.
    if (!text) return -1;
    // Both ends are included, so callers limit the accepted names by the range they pass. The
    // comparison stops at kNameSlotSize, so a name that fills its slot needs no terminator.
    for (int32_t i = low; i <= high; ++i)
        if (std::strncmp(names[i], text, kNameSlotSize) == 0) return i;
    return -1;
}

constexpr uint32_t kMidiMenuCheck = AM_ViewMenuItem::kCheckable | AM_ViewMenuItem::kChecked;

} // namespace

AM_View_MidiAssignMenu::AM_View_MidiAssignMenu(AM_IViewMan* viewMan, const AM_Rect& rect)
    : AM_View_AbstractTableControl(viewMan, rect, AM_midiAssignMenuColumns(), AM_midiAssignMenuButtons()) {
    setInstanceName(kTypeName);
    setFactory(&AM_createControl<AM_View_MidiAssignMenu, &AM_PatchingIcons::install>);
    AM_printMessage("AM_View_MidiAssignMenu::AM_View_MidiAssignMenu number of graphics: %d",
                    static_cast<int>(graphicSlotNames.size()));
    // The start values of the row being added, used until the user picks others. They are set
    // before the table is laid out, as the pending row is read like the rest.
    pending = MidiAssignment{};
    pending.channel = 1;
    pending.controller = 1;
    pending.parameter = 0;
    pending.mode = kModeNormal;
    pending.type = 2;
    // Instruments get mode names up to index 5; openModeMenu() and the lookup in
    // handleEditCommand() both use this range, so they agree on what can be chosen.
    if (midiMenuIsInstrument(viewMan)) modeRange.high = 5;
    gapXColumn = 10.0f;
    gapYRow = 5.0f;
    addAction(new AM_View_MidiAssignMenu_Control_AB_MakeDefaultAction(this));
    collectParameters();
    layoutTable();
    setWantsTimer(true);
}

AM_View_MidiAssignMenu::~AM_View_MidiAssignMenu() = default;

MidiAssignMap* AM_View_MidiAssignMenu::map() {
    return viewMan ? viewMan->getMidiAssignMap() : nullptr;
}

// Counts the rows of the map without the pending one. It takes the lock itself, so readRecord()
// and writeRecord() call it before they lock. Without a map the count is 0, which makes row 0 the
// pending row.
int AM_View_MidiAssignMenu::getRowCount() {
    MidiAssignMap* m = map();
    if (!m) return 0;
    m->lock();
    const int32_t n = m->getNumberOfMIDIassigns();
    m->unlock();
    return n;
}

// Puts numbered names in counting order. If the shorter name without its last character also
// begins the longer one, the shorter goes first: "Osc 2" and "Osc 10" share "Osc ", so "Osc 2"
// leads, where plain text order would put "Osc 10" first. Names of equal length, or with different
// beginnings, are compared as plain text.
bool AM_View_MidiAssignMenu::lessParameterName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) {
        const std::string& shorter = a.size() < b.size() ? a : b;
        // References, not copies: the result below compares addresses to tell whether a is the
        // shorter one.
        const std::string& longer = a.size() < b.size() ? b : a;
        if (!shorter.empty() && longer.compare(0, shorter.size() - 1, shorter, 0, shorter.size() - 1) == 0)
            return &shorter == &a;
    }
    return a < b;
}

std::string AM_View_MidiAssignMenu::moduleNameOf(const ParameterInfo* parameter) {
    AM_View_Interface* vi = getViewInterface();
    // A missing interface, parameter or module gives an empty name. strnlen keeps the read inside
    // the array even if longName has no terminator.
    const AM_ViewModuleRecord* module =
        vi && parameter ? vi->getModuleRecord(parameter->moduleIndex) : nullptr;
    return module ? std::string(module->longName, strnlen(module->longName, sizeof module->longName))
                  : std::string();
}

void AM_View_MidiAssignMenu::collectParameters() {
    // Clearing all three lists first lets the method run again without doubling entries. With no
    // interface they stay empty, and the parameter menu then offers just the last-clicked entries.
    parameters.clear();
    moduleNames.clear();
    flatModules.clear();
    AM_View_Interface* vi = getViewInterface();
    if (!vi) return;
    const int32_t count = vi->getNumParameters(false);
    for (int32_t i = 0; i < count; ++i) {
        const ParameterInfo* p = vi->getParameterInfo(i, false);
        if (!p) continue;
        const uint32_t kind = p->kind();
        if (kind == AM_ParamKind::kMeter || kind == AM_ParamKind::kComplex ||
            kind == AM_ParamKind::kReference)
            continue;
        // A parameter whose minimum equals its maximum has one possible value, so a controller
        // could not move it.
        if ((p->flags & (0x400u | 0x1000000u | 0x100u)) || p->maxValue == p->minValue) continue;
        // Stores the interface's own pointer, which the menu entries later carry to
        // handleEditCommand(). A parameter without a module record stays in this list but adds no
        // module name below.
        parameters.push_back(p);
        const AM_ViewModuleRecord* module = vi->getModuleRecord(p->moduleIndex);
        if (!module) {
            AM_printMessage("no module info???");
            continue;
        }
        const std::string name = moduleNameOf(p);
        if (name.empty()) AM_printMessage("what?? no module name?");
        // Many parameters share a module, so a name is added the first time it turns up.
        if (std::find(moduleNames.begin(), moduleNames.end(), name) == moduleNames.end())
            moduleNames.push_back(name);
    }
    // Sorting here puts the entries within each module's menu in name order. Being stable, it
    // keeps parameters with equal names in the interface's order.
    std::stable_sort(parameters.begin(), parameters.end(),
                     [](const ParameterInfo* a, const ParameterInfo* b) {
                         return std::strncmp(a->longName, b->longName, sizeof a->longName) < 0;
                     });
    // With a single module its name would tell the user nothing, so it is marked flat: its
    // parameters go straight into the main menu, and parameterText() leaves out the prefix.
    if (moduleNames.size() == 1) flatModules.push_back(moduleNames.front());
    std::sort(moduleNames.begin(), moduleNames.end(), &AM_View_MidiAssignMenu::lessParameterName);
}

bool AM_View_MidiAssignMenu::isFlat(const std::string& moduleName) const {
    return std::find(flatModules.begin(), flatModules.end(), moduleName) != flatModules.end();
}

// ---------------------------------------------------------------- rows

bool AM_View_MidiAssignMenu::readRecord(int32_t row, MidiAssignment& out) {
    // Hands out a copy, so callers can change it without holding the lock; nothing reaches the map
    // until writeRecord(). The row equal to the count is answered from pending, even when there is
    // no map. On false, out is unchanged.
    MidiAssignMap* m = map();
    const int32_t count = getRowCount();
    if (row == count) {
        out = pending;
        return true;
    }
    if (!m || row < 0 || row > count) return false;
    m->lock();
    out = m->row(row);
    m->unlock();
    return true;
}

bool AM_View_MidiAssignMenu::writeRecord(int32_t row, const MidiAssignment& record) {
    // Changes the local map or pending and tells nobody. For a map row, sendAssignChanged() has to
    // follow, or the engine keeps the old assignment.
    MidiAssignMap* m = map();
    const int32_t count = getRowCount();
    if (row == count) {
        pending = record;
        return true;
    }
    if (!m || row < 0 || row > count) return false;
    m->lock();
    m->row(row) = record;
    m->unlock();
    return true;
}

std::string AM_View_MidiAssignMenu::parameterText(int32_t row) {
    MidiAssignment r;
    if (!readRecord(row, r)) return {};
    // These two modes follow whichever control was clicked last, so the parameter number in the
    // record is not looked at.
    if (r.mode == kModeSelected) return "Last Clicked Control";
    if (r.mode == kModeFineSelected) return "Last Clicked Control Fine";
    AM_View_Interface* vi = getViewInterface();
    const ParameterInfo* p = vi && r.parameter >= 0 ? vi->getParameterInfo(r.parameter, false) : nullptr;
    if (!p) return {};
    const std::string name(p->longName, strnlen(p->longName, sizeof p->longName));
    const std::string module = moduleNameOf(p);
    // With several modules a row reads like "Filter:Cutoff", with a single one just "Cutoff".
    return isFlat(module) ? name : module + ":" + name;
}

// ---------------------------------------------------------------- messages to "Preferences"

namespace {

void midiMenuSend(AM_View_Interface* vi, const char* subject, const std::string& body) {
    if (vi) vi->sendInterComMessage("Preferences", subject, body.c_str());
}

// Null when there is no interface or no engine; the senders below pass the result on to
// formatAssignment() as it is.
AM_IParameterProvider* midiMenuProvider(AM_View_Interface* vi) {
    AM_IEditorEngine* engine = vi ? vi->getEngine() : nullptr;
    return engine ? engine->getParameterProvider() : nullptr;
}

} // namespace

void AM_View_MidiAssignMenu::sendAssignChanged() {
    const int32_t row = absoluteRow(selectedVisibleRow);
    MidiAssignment r;
    // The pending row is turned away here, because its index equals the count and the engine has
    // no such row yet. The record is read back from the map, so an edit must be written before
    // this call.
    if (selectedVisibleRow < 0 || row >= getRowCount() || !readRecord(row, r)) return;
    AM_View_Interface* vi = getViewInterface();
    // The body starts with the absolute row, not the visible one, so scrolling does not matter:
    // row 12 gives "12->" and then the assignment.
    midiMenuSend(vi, "SINGLE_MIDI_ASSIGN_CHANGED",
                 std::to_string(row) + "->" + MidiAssignMap::formatAssignment(r, midiMenuProvider(vi)));
}

void AM_View_MidiAssignMenu::sendPendingAssignment() {
    AM_View_Interface* vi = getViewInterface();
    // Unlike a change, an addition carries no row number.
    midiMenuSend(vi, "ADD_MIDI_ASSIGN", MidiAssignMap::formatAssignment(pending, midiMenuProvider(vi)));
}

void AM_View_MidiAssignMenu::deleteRow(int32_t row) {
    const int32_t count = getRowCount();
    if (row >= 0 && row < count) {
        if (MidiAssignMap* m = map()) {
            m->lock();
            m->setNumberOfMIDIassigns(count - 1);
            m->unlock();
        }
        midiMenuSend(getViewInterface(), "SINGLE_MIDI_ASSIGN_DELETED", std::to_string(row));
        // The selected index would now mean another row. At -1, sendAssignChanged() and the menu
        // commands find no row and do nothing.
        selectedVisibleRow = selectedRow = -1;
        invalidate();
    } else if (row == count && addingRow) {
        // The row being added was not sent yet, so closing it is enough and no message goes out.
        setAddingRow(false);
        invalidate();
    }
}

void AM_View_MidiAssignMenu::deleteAllMidiAssigns() {
    // This method deletes nothing itself; it brings up the attached pane. It needs that pane,
    // currently hidden, and at least one row in the map.
    if (!deleteAllPane || deleteAllPane->isVisible(false) || getRowCount() < 1) {
        AM_printMessage("AM_View_MidiAssignMenu::deleteAllMidiAssigns -> no pane attached!");
    } else {
        deleteAllPane->setVisible(true, kAllLayers, false);
        // A pane that already has a z layer is taken out and entered again, so that it gets its
        // place anew on being shown.
        if (deleteAllPane->getZLayer() > 0 && viewMan) {
            viewMan->removeFromZLayers(deleteAllPane);
            viewMan->setZLayer(deleteAllPane, true);
        }
        deleteAllPane->invalidate();
    }
    invalidate();
}

void AM_View_MidiAssignMenu::reloadAssignments(int32_t counter) {
    if (AM_ViewMan* m = midiMenuManager(viewMan)) m->loadMidiAssignFile();
    invalidate();
    // Remembering the count keeps timer() and receiveCom() from loading the same change again,
    // whichever of them sees it second.
    lastCounter = counter;
}

// ---------------------------------------------------------------- framework operations

void AM_View_MidiAssignMenu::setAddingRow(bool on) {
    // A last-clicked mode left in pending would make the new row show "Last Clicked Control"
    // before the user has chosen anything.
    if (pending.mode == kModeSelected || pending.mode == kModeFineSelected) pending.mode = kModeNormal;
    AM_View_AbstractTableControl::setAddingRow(on);
}

void AM_View_MidiAssignMenu::mouseDrag(float x, float y, uint32_t) {
    const AM_Point p{x, y};
    // A drag just marks the change, and mouseUp() sends it, so a long drag costs one message and
    // not one per movement. The pending row is left out because it is sent when its parameter or
    // last-clicked mode is chosen.
    if (handleDrag(&p) && selectedRow != getRowCount()) cellChanged = true;
}

void AM_View_MidiAssignMenu::mouseUp(float x, float y, uint32_t modifiers) {
    AM_View_AbstractTableControl::mouseUp(x, y, modifiers);
    if (cellChanged && selectedVisibleRow >= 0) sendAssignChanged();
    // Cleared even when nothing was sent, so an old drag cannot trigger a message at a later
    // release.
    cellChanged = false;
}

void AM_View_MidiAssignMenu::timer() {
    // The increment stands first, so ticks are counted while the table is hidden too, but the map
    // is checked only when it is visible. This catches changes for which no message was received.
    if (++timerCount % kPollEvery == 0 && isVisible(false)) {
        if (AM_IMidiAssignMap::getChangeCount() != lastCounter)
            reloadAssignments(AM_IMidiAssignMap::getChangeCount());
    }
    // Once the pane has closed, the table is repainted a single time: clearing the flag keeps
    // later ticks from coming back here.
    if (deleteAllPaneShown && (!deleteAllPane || !deleteAllPane->isVisible(false))) {
        AM_printMessage(
            "AM_View_MidiAssignMenu::timer resetting button state because client pane is null / not visible");
        invalidate();
        deleteAllPaneShown = false;
    }
}

void AM_View_MidiAssignMenu::receiveCom(const char* subject, const char* body) {
    AM_printMessage("AM_View_MidiAssignMenu::receiveCom: %s %s", subject ? subject : "", body ? body : "");
    if (!subject || std::strcmp(subject, "MIDI_ASSIGN_MAP_CHANGED") != 0) return;
    int counter = 0;
    // The body must begin with a decimal number. A null body or other text leaves the table and
    // lastCounter as they were.
    if (!body || std::sscanf(body, "%d", &counter) != 1) {
        AM_printMessage("format error.. will not do anything");
        return;
    }
    if (counter == lastCounter) return;
    reloadAssignments(counter);
}

void AM_View_MidiAssignMenu::setVisible(bool visible, uint32_t layerMask, bool withSiblings) {
    AM_View_AbstractTableControl::setVisible(visible, layerMask, withSiblings);
    AM_View_Pane::hideOverlayPanes(overlayState, visible, viewMan);
}

// ---------------------------------------------------------------- menus

void AM_View_MidiAssignMenu::openTypeMenu(float x, float y, int32_t row) {
    MidiAssignment r;
    if (!viewMan || !readRecord(row, r)) return;
    const int32_t menu = viewMan->createMainMenu(this, x, y, 0);
    // All entries share the command kTypeItem, so the name passed as the pointer tells them apart:
    // handleEditCommand() looks its text up in the same table to get the number back.
    for (int32_t t = typeRange.low; t <= typeRange.high; ++t)
        viewMan->addMenuItem(menu, kTypeItem, AM_MidiCCModeNames[t], const_cast<char*>(AM_MidiCCModeNames[t]),
                             t == r.type ? kMidiMenuCheck : AM_ViewMenuItem::kCheckable);
    viewMan->showPopupMenu();
}

void AM_View_MidiAssignMenu::openModeMenu(float x, float y, int32_t row) {
    MidiAssignment r;
    if (!viewMan || !readRecord(row, r)) return;
    const int32_t menu = viewMan->createMainMenu(this, x, y, 0);
    auto add = [&](int32_t m, uint32_t flags) {
        viewMan->addMenuItem(menu, kModeItem, AM_MidiAssignModeNames[m],
                             const_cast<char*>(AM_MidiAssignModeNames[m]), flags);
    };
    // A row that follows the last clicked control shows just its current mode. It returns to the
    // ordinary ones when a parameter is picked, which sets kModeNormal.
    if (r.mode == kModeFineSelected || r.mode == kModeSelected)
        add(r.mode, kMidiMenuCheck);
    else
        for (int32_t m = modeRange.low; m <= modeRange.high; ++m)
            add(m, m == r.mode ? kMidiMenuCheck : AM_ViewMenuItem::kCheckable);
    viewMan->showPopupMenu();
}

void AM_View_MidiAssignMenu::addParameterItems(int32_t menu, const std::string& moduleName,
                                               const MidiAssignment& record, bool plainRow) {
    for (const ParameterInfo* p : parameters) {
        if (moduleNameOf(p) != moduleName) continue;
        // The parameter number goes in the upper 16 bits and the command in the lower: number 5
        // adds 327680 to kParameterCommand. The handler tests the lower half and takes the number
        // from the pointer.
        const uint32_t command = (static_cast<uint32_t>(p->ParamID) << 16) | kParameterCommand;
        const bool mine = plainRow && record.parameter == static_cast<int32_t>(p->ParamID);
        viewMan->addMenuItem(menu, command, p->longName, const_cast<ParameterInfo*>(p),
                             mine ? kMidiMenuCheck : AM_ViewMenuItem::kCheckable);
    }
}

void AM_View_MidiAssignMenu::openParameterMenu(float x, float y, int32_t row) {
    MidiAssignment r;
    if (!viewMan || !readRecord(row, r)) return;
    const bool lastClicked = r.mode == kModeSelected || r.mode == kModeFineSelected;
    // No parameter is ticked for the row being added, since the 0 in pending is a start value and
    // not a choice. The same holds for last-clicked rows, whose parameter is unused.
    const bool plainRow = row != getRowCount() && !lastClicked;
    const int32_t menu = viewMan->createMainMenu(this, x, y, 0);
    for (const std::string& module : moduleNames)
        addParameterItems(isFlat(module) ? menu : viewMan->addSubMenu(menu, module.c_str()), module, r,
                          plainRow);
    // The pointer carries the mode's table name, not the label, because handleEditCommand()
    // searches for the table name.
    viewMan->addMenuItem(menu, kLastClickedItem, "Last Clicked Control",
                         const_cast<char*>(AM_MidiAssignModeNames[kModeSelected]),
                         r.mode == kModeSelected ? kMidiMenuCheck : AM_ViewMenuItem::kCheckable);
    viewMan->addMenuItem(menu, kLastClickedFineItem, "Last Clicked Control Fine",
                         const_cast<char*>(AM_MidiAssignModeNames[kModeFineSelected]),
                         r.mode == kModeFineSelected ? kMidiMenuCheck : AM_ViewMenuItem::kCheckable);
    viewMan->showPopupMenu();
}

bool AM_View_MidiAssignMenu::handleEditCommand(float x, float y, int32_t mode, bool chosen, uint32_t item,
                                               void* pointer) {
    if (!chosen) return true;
    const int32_t row = absoluteRow(selectedVisibleRow);
    const bool adding = addingRow && row == getRowCount();
    MidiAssignment r;
    // For the row being added, r is a copy of pending, so the code below can treat both kinds of
    // row alike until it stores the result.
    const bool haveRow = selectedVisibleRow >= 0 && readRecord(row, r);
    const uint32_t kind = item & 0xffffu, sub = item >> 16;
    if (mode == 0 && kind == kPopupCommand) {
        const char* text = static_cast<const char*>(pointer);
        int32_t found = -1;
        if (sub == 3)
            found = midiMenuFindName(AM_MidiAssignModeNames, modeRange.low, modeRange.high, text);
        else if (sub == 4)
            found = midiMenuFindName(AM_MidiCCModeNames, typeRange.low, typeRange.high, text);
        else if (sub == 5 || sub == 6)
            found = midiMenuFindName(AM_MidiAssignModeNames, 0, 8, text);
        else
            return true;
        if (found < 0 || !haveRow) return true;
        if (sub == 4)
            r.type = static_cast<uint8_t>(found);
        else
            r.mode = static_cast<uint8_t>(found);
        if (adding) {
            pending = r;
            // A type or ordinary mode just updates pending and leaves the row open. A last-clicked
            // mode completes it, as no parameter is needed: the number is set to 0 and the row is
            // sent and closed.
            if (sub == 5 || sub == 6) {
                pending.parameter = 0;
                sendPendingAssignment();
                // Reset after sending, because sendPendingAssignment() formats pending as it
                // stands. The next new row then starts in the normal mode.
                pending.mode = kModeNormal;
                AM_View_AbstractTableControl::setAddingRow(false);
            }
        } else {
            // Write first, then send: sendAssignChanged() reads the row back from the map and
            // would otherwise pass on the old values.
            writeRecord(row, r);
            sendAssignChanged();
        }
        invalidate();
        return true;
    }
    if (kind == kParameterCommand && pointer) {
        const auto* p = static_cast<const ParameterInfo*>(pointer);
        if (!haveRow) return true;
        if (adding) {
            // Choosing the parameter completes a new row, so it is sent with the channel,
            // controller, mode and type set so far, and then closed.
            pending.parameter = static_cast<int32_t>(p->ParamID);
            sendPendingAssignment();
            AM_View_AbstractTableControl::setAddingRow(false);
        } else {
            // Without this the new parameter would have no visible effect, since parameterText()
            // shows the last-clicked text for these modes whatever the parameter is.
            if (r.mode == kModeSelected || r.mode == kModeFineSelected) r.mode = kModeNormal;
            r.parameter = static_cast<int32_t>(p->ParamID);
            writeRecord(row, r);
            sendAssignChanged();
        }
        invalidate();
        return true;
    }
    return AM_View_AbstractTableControl::handleEditCommand(x, y, mode, chosen, item, pointer);
}

// ---------------------------------------------------------------- control A/B defaults

void AM_View_MidiAssignMenu::saveCurrentControlAB_asDefault() {
    AM_printMessage("AM_View_MidiAssignMenu::saveCurrentControlAB_asDefault()");
    AM_View_Interface* vi = getViewInterface();
    // Both parameters are looked up before anything is stored, so if either is missing neither
    // default changes.
    const ParameterInfo* a = vi ? vi->findParameterByName("PCore", "CtrlA") : nullptr;
    if (!a) {
        AM_printMessage("AM_View_MidiAssignMenu_Control_AB_MakeDefaultAction::executeAction, !controlA");
        return;
    }
    const ParameterInfo* b = vi->findParameterByName("PCore", "CtrlB");
    if (!b) {
        AM_printMessage("AM_View_MidiAssignMenu_Control_AB_MakeDefaultAction::executeAction, !controlB");
        return;
    }
    const AM_NameSlotArray& choices = AM_MidiControllerChoices();
    const std::pair<const ParameterInfo*, const char*> targets[] = {{a, "Control A Default"},
                                                                    {b, "Control B Default"}};
    for (const auto& [parameter, key] : targets) {
        // The value is used as an index into the list of controller names, with any fraction cut
        // off. What gets stored is the name found there and not the number: a value of 7 stores
        // choices[7].
        const int32_t index =
            static_cast<int32_t>(vi->getParameterFloat(static_cast<int32_t>(parameter->ParamID)));
        // The controller parameters reach 128, the choice list only the named controllers.
        if (index < 0 || index >= choices.count()) {
            AM_printMessage(
                "AM_View_MidiAssignMenu::saveCurrentControlAB_asDefault %s: no name for controller %d", key,
                static_cast<int>(index));
            // Skips this control alone; the other one is still stored.
            continue;
        }
        if (viewMan) viewMan->storePreference("AudioPrefs", key, choices[index], 3, 0, true);
    }
}
