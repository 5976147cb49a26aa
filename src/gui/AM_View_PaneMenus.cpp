// The pane's two menus: the window's standard menu (GUI files, window sizes, text antialiasing,
// gamma) and its entries in the edit-mode menu, with their commands.
#include "gui/AM_View_Pane.h"

#include "foundation/AM_Log.h"
#include "foundation/AM_NameTables.h"
#include "gui/AM_AGG_ViewMan.h"
#include "gui/AM_EditMenu.h"
#include "gui/AM_SkinParameter.h"
#include "gui/AM_ViewModuleRecord.h"
#include "gui/AM_View_Interface.h"
#include "params/ParameterInfo.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Builds the pane's two popup menus and carries out what is picked from them. Each selectable
// entry packs a command and an index into one item number, and handleEditCommand splits it again,
// so the numbers used while building must match the cases there. The mode argument tells the menus
// apart: command 5 is a window size in mode 0 but a pane setting in the edit menu. Two recursive
// helpers rename the pane's descendants or snap them to whole coordinates. kPaneChecked contains
// the kPaneCheckItem bit, so a ticked entry needs only the one constant.
constexpr uint32_t kPaneSeparator = 0x80000, kPaneCheckItem = 0x20000, kPaneChecked = 0x60000,
                   kPaneDisabled = 0x400000;
// The table keeps its own copy of a text made here.
constexpr uint32_t kPaneCopyText = 0x100000;
constexpr int32_t kMsgReassigned = 99;
// The command takes the low 16 bits and the index the bits above: id(27, 999) is 0x03E7001B, which
// splits back into 27 and 999.
constexpr uint32_t id(uint32_t command, uint32_t index) {
    return command | index << 16;
}

constexpr const char* kBlendModeNames[] = {"selected", "normal",  "multiply",    "screen",     "overlay",
                                           "darken",   "lighten", "colourdodge", "colourburn", "difference",
                                           "colour",   "alpha",   "erase"};
// Must equal the number of names above, since it bounds both the submenu loop and the range of
// blend commands accepted in handleEditCommand.
constexpr int kBlendModeCount = 13;

// The one running number of "enumerate children": an enumeration runs to its end on the GUI thread.
int32_t enumerationCounter = 0;

// A control, then its whole next-sibling chain, then the children: every control of a chain is
// named before the children of any of them, the children of later siblings first.
void enumerateFrom(AM_ViewControl* c, const char* paneName) {
    std::vector<AM_ViewControl*> chain;
    for (; c; c = c->getNextSiblingControl()) {
        const char* type = c->getTypeName() ? c->getTypeName() : "";
        // The second letter is read only when there is a first one, so an empty type name is not
        // read past its end.
        const char first = type[0], second = first ? type[1] : '\0';
        char made[64];
        std::snprintf(made, sizeof made, "%s%c%c%d", paneName, first, second, enumerationCounter);
        // A name of 32 characters or more is rebuilt with the type letters and number in front, so
        // that the cut to 31 characters takes the end of the pane's name and not the number that
        // tells the controls apart. A 30-letter pane name with "Su12" would be 34 long; it becomes
        // "Su12" and the first 27 letters.
        if (std::strlen(made) >= 32)
            std::snprintf(made, sizeof made, "%c%c%d%s", first, second, enumerationCounter, paneName);
        made[31] = '\0';
        c->setName(made);
        ++enumerationCounter;
        chain.push_back(c);
    }
    for (auto at = chain.rbegin(); at != chain.rend(); ++at)
        enumerateFrom((*at)->getFirstChildControl(), paneName);
}

void integerizeFrom(AM_ViewControl* c) {
    for (; c; c = c->getNextSiblingControl()) {
        const AM_Rect b = c->getBounds();
        c->moveTo(std::trunc(b.x), std::trunc(b.y), false);
        // Read again after moveTo, so that setBounds below keeps the truncated position instead of
        // putting the old one back.
        AM_Rect r = c->getBounds();
        r.width = std::trunc(r.width);
        r.height = std::trunc(r.height);
        // Sides that differ by at most one unit are made equal by taking the height: 33 x 32
        // becomes 32 x 32, and 32 x 33 becomes 33 x 33.
        if (std::fabs(r.width - r.height) <= 1.0f) r.width = r.height;
        c->setBounds(r);
        integerizeFrom(c->getFirstChildControl());
    }
}

} // namespace

// ---------------------------------------------------------------- the standard menu

void AM_View_Pane::showStandardMenu(float x, float y, uint32_t flags) {
    auto* manager = dynamic_cast<AM_ViewMan*>(viewMan);
    if (!manager) return;
    const int32_t menu = manager->createMainMenu(this, x, y, 0);
    AM_Tree* root = manager->getRootControl();
    // While a control of this name is in the tree, the menu leaves out "make default", the
    // antialiasing switch and the gamma submenu.
    const bool midiLearnPane = AM_GuiObject::findDescendantByName(root, "MidiLearnPane") != nullptr;

    const int32_t current = manager->getCurrentGuiFile();
    int32_t files = 0;
    // The list ends at the first index without an entry. That index is also what the command
    // carries, so selectGuiFile gets the same position back.
    for (; const AM_ViewAlternative* entry = manager->getGuiFileEntry(files); ++files)
        manager->addMenuItem(menu, id(27, static_cast<uint32_t>(files)), entry->name.c_str(), nullptr,
                             (files == current ? kPaneChecked : kPaneCheckItem) | kPaneCopyText);
    if (files > 0) {
        manager->addMenuItem(menu, 0, "-", nullptr, kPaneSeparator);
        if (!midiLearnPane) {
            manager->addMenuItem(menu, id(27, 999), "make default", nullptr, 0);
            manager->addMenuItem(menu, 0, "-", nullptr, kPaneSeparator);
        }
    }

    const auto* top = dynamic_cast<const AM_ViewControl*>(root);
    const AM_Rect size = top ? top->getBounds() : bounds;
    AM_MonitorWorkSize work;
    // Only this kind of manager supplies a work size; with another one the default-constructed
    // value stays, and its valid field is tested before a size is disabled.
    if (auto* window = dynamic_cast<AM_AGG_ViewMan*>(manager)) work = window->getMonitorWorkSize();
    const int32_t scaleEntry = AM_ViewMan::entryOfScale(manager->getGuiScale());
    for (int32_t i = 0; i < AM_ViewMan::kScaleCount; ++i) {
        const float factor = AM_ViewMan::scaleOfEntry(i);
        // The label shows the root control's size times the factor, with the fraction dropped:
        // 1001 wide at a factor of 1.5 reads 1501.
        const auto w = static_cast<int32_t>(size.width * factor),
                   h = static_cast<int32_t>(size.height * factor);
        char text[64];
        std::snprintf(text, sizeof text, "%s - %d x %d", AM_PrefUISizeNames[i], w, h);
        uint32_t itemFlags = (i == scaleEntry ? kPaneChecked : kPaneCheckItem) | kPaneCopyText;
        // A size that exactly fills the work area in one direction is disabled as well. Bit 0 of
        // the flags, which mouseDown passes on from its modifiers, lifts the restriction.
        if (work.valid && !(flags & 1u) && (w >= work.width || h >= work.height)) itemFlags |= kPaneDisabled;
        // Indices start at 1 here, and handleEditCommand subtracts 1 before calling
        // applyUserScale.
        manager->addMenuItem(menu, id(5, static_cast<uint32_t>(i + 1)), text, nullptr, itemFlags);
    }

    if (!midiLearnPane) {
        manager->addMenuItem(menu, 0, "-", nullptr, kPaneSeparator);
        const char* antialiasing = manager->readTextPreference("AllViews", "Text Antialiasing", 0, "YES", 1);
        const bool on = antialiasing && std::strcmp(antialiasing, "YES") == 0;
        manager->addMenuItem(menu, 34, "Text Antialiasing", nullptr, on ? kPaneChecked : kPaneCheckItem);
        const int32_t gamma = manager->addSubMenu(menu, "Gamma");
        const int32_t currentGamma = manager->getGraphicsGamma();
        for (int32_t i = 0; i < AM_PrefGammaNameCount; ++i)
            manager->addMenuItem(gamma, id(35, static_cast<uint32_t>(i)), AM_PrefGammaNames[i], nullptr,
                                 i == currentGamma ? kPaneChecked : kPaneCheckItem);
    }
    manager->showPopupMenu();
}

// ---------------------------------------------------------------- the edit menu

void AM_View_Pane::buildEditMenu(float x, float y, bool open) {
    if (!viewMan || !viewMan->isEditMode()) return;
    // When open is false no menu is created and the entries are added under menu number 0; the
    // popup at the end is then not shown from here either.
    const int32_t menu = open ? AM_openEditMenu(*this, x, y) : 0;
    // Gets false for open, since the menu has been opened above and is shown only after the pane's
    // own entries are in.
    AM_ViewControl::buildEditMenu(x, y, false);
    if (viewMan->getSelectionHead()) {
        viewMan->addMenuItem(menu, 0, "-", nullptr, kPaneSeparator);
        const int32_t selection = viewMan->addSubMenu(menu, "Selection");
        viewMan->addMenuItem(selection, id(5, 2), "embed to Layer", nullptr, 0);
    }
    viewMan->addMenuItem(menu, 0, "-", nullptr, kPaneSeparator);
    char rename[64];
    std::snprintf(rename, sizeof rename, "rename %s", layerNames[currentLayer]);
    // The text lives in a local buffer, so it needs kPaneCopyText; the literal texts of the other
    // entries outlast the menu.
    viewMan->addMenuItem(menu, id(5, 4), rename, nullptr, kPaneCopyText);
    viewMan->addMenuItem(menu, 0, "-", nullptr, kPaneSeparator);
    // Each index is the case number in handleEditCommand that flips the same field, so an entry
    // and its case have to change together.
    const struct {
        const char* text;
        uint32_t index;
        bool on;
    } checks[] = {{"movable", 1, movable},
                  {"hideOnInit", 3, hideOnInit},
                  {"RackMember", 5, rackMember},
                  {"collapsible", 6, collapsible},
                  {"keepOffscreenCached", 10, keepCached},
                  {"filtersOnBackground", 12, filtersOnBackground}};
    for (const auto& c : checks)
        viewMan->addMenuItem(menu, id(5, c.index), c.text, nullptr, c.on ? kPaneChecked : kPaneCheckItem);
    const int32_t blend = viewMan->addSubMenu(menu, "Blendmode");
    // Blend modes use indices from 100 up, clear of the pane commands: "multiply" is entry 2 and
    // is sent as 102.
    for (int i = 0; i < kBlendModeCount; ++i)
        viewMan->addMenuItem(blend, id(5, static_cast<uint32_t>(100 + i)), kBlendModeNames[i], nullptr,
                             i == blendMode ? kPaneChecked : kPaneCheckItem);
    viewMan->addMenuItem(menu, 0, "-", nullptr, kPaneSeparator);
    const struct {
        const char* text;
        uint32_t index;
    } commands[] = {{"save to file", 7},         {"edit script", 8}, {"enumerate children", 9},
                    {"integerize children", 11}, {"resize", 13},     {"un-cache", 14},
                    {"inject file", 16}};
    for (const auto& c : commands)
        viewMan->addMenuItem(menu, id(5, c.index), c.text, nullptr, 0);
    if (open) viewMan->showPopupMenu();
}

void AM_View_Pane::enumerateChildren() {
    // Restarting at 0 makes a repeated run over the same tree hand out the same numbers. The walk
    // begins at the first child, so the pane keeps its own name.
    enumerationCounter = 0;
    enumerateFrom(getFirstChildControl(), name);
}

void AM_View_Pane::integerizeChildren() {
    integerizeFrom(getFirstChildControl());
}

// ---------------------------------------------------------------- commands

bool AM_View_Pane::handleEditCommand(float x, float y, int32_t mode, bool chosen, uint32_t item,
                                     void* pointer) {
    // Only a chosen item is carried out here; other calls go straight to the base class.
    if (!chosen) return AM_ViewControl::handleEditCommand(x, y, mode, chosen, item, pointer);
    const uint32_t command = item & 0xffffu, index = item >> 16;
    auto* manager = dynamic_cast<AM_ViewMan*>(viewMan);
    AM_View_Interface* vi = getViewInterface();
    if (mode == 0 && manager) {
        if (command == 5 && index >= 1 && index <= 14) {
            manager->applyUserScale(static_cast<int32_t>(index) - 1);
            return true;
        }
        if (command == 5 && index == 15) {
            manager->findPreferencesPane();
            return true;
        }
        // Returns true so that an unused size index does not travel on to the base class.
        if (command == 5) return true; // other sizes do nothing
        // Has to come before the general command 27 below, which would take 999 for a position in
        // the file list.
        if (command == 27 && index == 999) {
            manager->makeDefaultTheme();
            return true;
        }
        if (command == 27) {
            manager->selectGuiFile(static_cast<int32_t>(index));
            // The name is written only if the index has an entry. The interface may be null here,
            // as AM_writeSkinName checks it.
            if (const AM_ViewAlternative* entry = manager->getGuiFileEntry(static_cast<int32_t>(index)))
                AM_writeSkinName(vi, entry->name);
            return true;
        }
        if (command == 34) {
            // The preference is read afresh, with the same arguments as when the menu was built,
            // and the opposite is stored; any value other than "YES" counts as off and so turns to
            // "YES".
            const char* value = manager->readTextPreference("AllViews", "Text Antialiasing", 0, "YES", 1);
            const bool on = value && std::strcmp(value, "YES") == 0;
            manager->storePreference("AllViews", "Text Antialiasing", on ? "NO" : "YES", 0, 0, true);
            manager->redrawAll();
            return true;
        }
        if (command == 35) {
            manager->setGraphicsGamma(static_cast<int32_t>(index));
            return true;
        }
    }
    if (mode == kEditMenuContext && command == 5) {
        switch (index) {
        case 1:
            movable = !movable;
            return true;
        case 3:
            hideOnInit = !hideOnInit;
            return true;
        case 5:
            rackMember = !rackMember;
            return true;
        case 6:
            collapsible = !collapsible;
            return true;
        case 10:
            keepCached = !keepCached;
            return true;
        case 12:
            filtersOnBackground = !filtersOnBackground;
            return true;
        case 2:
            AM_printMessage("wanna send AM_Message_PaneEmbedToLayerReply");
            if (AM_ViewControl* head = viewMan ? viewMan->getSelectionHead() : nullptr) {
                AM_printMessage("sending!");
                // The layer travels as a bit, not as a number: layer 3 is sent as 8.
                head->selectionMessage(this, kMsgEmbed, static_cast<int32_t>(1u << currentLayer), nullptr);
            }
            return true;
        case 4:
            if (viewMan)
                viewMan->beginTextInput(this, 32, layerNames[currentLayer], layerNames[currentLayer], 0);
            return true;
        case 7:
            if (manager) manager->saveScriptAs(this);
            return true;
        case 8:
            return true; // the edit-script operation does nothing in this editor
        case 9:
            enumerateChildren();
            return true;
        case 11:
            integerizeChildren();
            return true;
        case 13:
            boundsChanged();
            if (!getOffScreenContext()) AM_printMessage("getOffScreenContext() == NULL");
            return true;
        case 14:
            // Only marks the cached drawing as stale; the buffer itself is not released here.
            cacheValid = false;
            return true;
        case 16:
            if (manager) manager->injectSetup(manager->isSkinEditing(), name);
            return true;
        default:
            // Accepts 101 to 112 and stores 1 to 12. Index 100 is handled separately below and
            // changes nothing, and other unknown indices leave the switch and end in the base
            // class.
            if (index > 100 && index < 100 + static_cast<uint32_t>(kBlendModeCount)) {
                blendMode = static_cast<int32_t>(index) - 100;
                invalidate();
                return true;
            }
            if (index == 100) return true; // "selected" leaves the mode
            break;
        }
    }
    if (mode == kEditMenuContext && command == 26 && rackMember) {
        AM_printMessage("reassigning Rackmember!");
        // Without an interface or a matching module nothing is renamed, yet the command still
        // counts as handled.
        if (const AM_ViewModuleRecord* module =
                vi ? vi->getModuleRecord(static_cast<int32_t>(index)) : nullptr) {
            AM_printMessage("setting first layer name to %s", module->shortName);
            // The layer is renamed before the parent is told, so the parent finds the new name in
            // place when the message arrives. The mask is logged on both sides of that call to
            // show what the parent changed.
            setLayerName(0, module->shortName);
            AM_printMessage("asking parent to set us straight from %X", layerMask);
            if (AM_ViewControl* parent = getParentControl())
                parent->receiveMessage(this, kMsgReassigned, 0, const_cast<char*>(module->shortName));
            AM_printMessage("to %X", layerMask);
        }
        return true;
    }
    return AM_ViewControl::handleEditCommand(x, y, mode, chosen, item, pointer);
}

void AM_writeSkinName(AM_View_Interface* vi, std::string name) {
    const ParameterInfo* gFile = vi ? vi->findParameterByName("PCore", "GFile") : nullptr;
    if (!gFile) return;
    // The parameter's maximum serves as the buffer size, its closing zero included: with a maximum
    // of 32 the name is cut to 31 bytes. A maximum of 1 or less gives a capacity of 1 and so an
    // empty name, which keeps capacity - 1 from wrapping around.
    const auto capacity = static_cast<std::size_t>(gFile->maxValue > 1.0f ? gFile->maxValue : 1.0f);
    if (name.size() >= capacity) name.resize(capacity - 1);
    vi->view_setParameter(static_cast<int32_t>(gFile->ParamID), name.c_str());
}
