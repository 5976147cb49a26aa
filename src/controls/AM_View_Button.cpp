// The on-off button: its parameter and group ports, a command or push button, the pane it shows or
// hides, the context and help menus (with the user guide lookup), the action menu and its paint.
#include "controls/AM_View_Button.h"

#include "controls/View_ButtonAction.h"
#include "foundation/AM_DataFolder.h"
#include "foundation/AM_Log.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"
#include "gui/AM_EditMenu.h"
#include "gui/AM_MenuParameterData.h"
#include "gui/AM_ViewControlUndo.h"
#include "gui/AM_ViewMan.h"
#include "gui/AM_View_Interface.h"
#include "guibase/AM_CreateControl.h"
#include "params/ParameterInfo.h"
#include "platform/AM_ClipboardSessions.h"
#include "platform/AM_GuiClipboard.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace {

// Turns a press into a value on port 0 and keeps what depends on that value in step. mouseDown
// picks the new value, then runs the command, the actions or a menu; setPortValue takes values in,
// passes them to the group and shows or hides the client pane. Group members write to their
// master, accept group messages only from it and copy its value when painting. The timer ends
// short pushes and clears the value once a watched pane is hidden. Menu picks come back through
// handleEditCommand, and the pane and master are saved by name.
const int32_t kButtonIntTypes[] = {0};
// The same bits as kButtonMenuParameterBits, which runContextMenu tests before it reads the block,
// so the two constants have to change together.
const int32_t kButtonMenuTypes[] = {0x804};
const AM_ViewPortDescriptor kButtonPorts[3] = {{0, "Button Value", 1, kButtonIntTypes},
                                               {1, "Mirror Value", 1, kButtonIntTypes},
                                               {2, "Context Menu", 1, kButtonMenuTypes}};
constexpr char kButtonColourNames[5][32] = {"Background", "Border", "Text", "BackgroundHilite", "TextHilite"};
constexpr char kButtonGraphicNames[4][32] = {"ButtonBackground", "ButtonForeGround", "ButtonONGraphic",
                                             "ButtonOFFGraphic"};
// These slots index kButtonColourNames, and the graphic slots below index kButtonGraphicNames; a
// name inserted in either table shifts the slots after it.
enum : int {
    kButtonBackgroundSlot,
    kButtonBorderSlot,
    kButtonTextSlot,
    kButtonHiliteSlot,
    kButtonTextHiliteSlot
};
enum : int { kButtonGraphicBackground, kButtonGraphicForeground, kButtonGraphicOn, kButtonGraphicOff };

constexpr uint32_t kButtonCheck = 0x20000u, kButtonChecked = 0x60000u, kButtonSeparator = 0x80000u,
                   kButtonDisabled = 0x400000u;
constexpr uint32_t kButtonKindCommand = 5, kButtonKindControl = 0x10;
constexpr uint32_t kHoverDeclineFlag = 0x100u;
constexpr uint32_t kNotUndoableFlags = 0x20000000u | 0x40000000u;

// Packs an edit command: the id in the upper 16 bits, the kind in the lower. helpItem(616) is
// 0x02680005, which handleEditCommand splits into id 616 and kind 5 again.
constexpr uint32_t helpItem(uint32_t n) {
    return n << 16 | kButtonKindCommand;
}

// Either of the two flags rules undo out, and so does a type outside the list. mouseDown asks this
// only about the master's parameter, before it queues an undo entry.
bool undoableParameter(const ParameterInfo* info) {
    if (!info || (info->flags & kNotUndoableFlags)) return false;
    const uint32_t type = info->type;
    return type == 0 || type == 1 || type == 2 || type == 4 || type == 5;
}

// Null when viewMan is null or is some other implementation of the interface, so each use has to
// test the result.
AM_ViewMan* fullManager(AM_IViewMan* viewMan) {
    return dynamic_cast<AM_ViewMan*>(viewMan);
}

constexpr int kDocumentationFolderKind = 12;
constexpr int kButtonContextMenuPort = 2;
constexpr uint32_t kButtonMenuParameterBits = 0x804u;
// A menu block larger than this is not a menu.
constexpr float kButtonMaxMenuBlock = 65536.0f;

std::string productName(AM_ViewMan* vm) {
    return vm ? vm->getPluginDescription().product.product : std::string();
}

std::optional<std::filesystem::path> documentationFolder(AM_ViewMan* vm) {
    if (!vm) return std::nullopt;
    return AM_findProductDirectory(kDocumentationFolderKind, 0, &vm->getPluginDescription().product, 0);
}

} // namespace

AM_View_Button::AM_View_Button(AM_IViewMan* manager, const AM_Rect& rect) : AM_ViewControl(manager, rect) {
    setupColoursAndGraphics(0, 3, kButtonPorts, 0, nullptr, 5, kButtonColourNames, 4, kButtonGraphicNames,
                            false);
    setFactory(&AM_createControl<AM_View_Button>);
    setInstanceName(kTypeName);
}

AM_View_Button::~AM_View_Button() {
    // The flag is cleared before the manager is asked to update its timer chain, so that by then
    // this control no longer asks for ticks.
    if (wantsTimer()) {
        setWantsTimer(false);
        if (viewMan) viewMan->requestTimerChainUpdate();
    }
}

// ---------------------------------------------------------------- ports and messages

void AM_View_Button::connectParameterPort(int port, const ParameterInfo* info) {
    // Port 0 supplies the range that the toggle and the push release use: minValue is what the
    // button falls back to when switched off.
    if (port == 0 && info) {
        minValue = info->minValue;
        maxValue = info->maxValue;
        // Read before the base class connects the port, so this is the formatter chosen earlier.
        // Value names are built only without a formatter or with the generic one; any other leaves
        // the list empty, which also silences publishValueHint.
        const AM_ValueToStringObject* formatter = ports[0].formatter;
        valueNames.clear();
        if (!formatter || std::strcmp(formatter->getName(), "generic") == 0)
            valueNames.build(getViewInterface(), *info);
    }
    // The mirror port takes over the formatter of port 0 only if that one is already set when port
    // 1 is connected.
    if (port == 1 && info && ports[0].formatter) ports[1].formatter = ports[0].formatter;
    AM_ViewControl::connectParameterPort(port, info);
}

// Only port 0 carries the button's state; higher ports go straight to the base class. A null
// pointer leaves the value as it was, but the group and the pane are still told.
void AM_View_Button::setPortValue(int32_t n, const void* v) {
    if (n >= 1) {
        AM_ViewControl::setPortValue(n, v);
        return;
    }
    if (v) std::memcpy(&value, v, sizeof value);
    AM_ViewControl::setPortValue(n, v);
    // Group values travel as whole numbers: a value of 2.7 reaches the members as 2. The sender
    // has to be this button, because members compare it with their master pointer.
    if (master_) sendToHost(0, kMsgGroupValue, static_cast<int32_t>(value), this);
    applyClientPane();
}

void AM_View_Button::receiveMessage(AM_Object* sender, int32_t kind, int32_t index, void* data) {
    AM_ViewControl::receiveMessage(sender, kind, index, data);
    // Several groups can share a host, so a group value counts only when it comes from this
    // button's own master. The value is stored directly and no port is written, so the message
    // does not echo.
    if (kind == kMsgGroupValue && sender && sender == static_cast<AM_Object*>(master) && master) {
        value = static_cast<float>(index);
        invalidate();
    } else if (kind == kMsgGuiInitialised && ports[0].parameter) {
        applyClientPane();
    } else if (kind == kMsgGone && sender) {
        // References by name must not outlive the control they name.
        if (sender == static_cast<AM_Object*>(master)) master = nullptr;
        // watchPane goes with the pointer; left set, the next timer tick would take the missing
        // pane for a hidden one and reset the value to 0.
        if (sender == static_cast<AM_Object*>(clientPane)) clientPane = nullptr, watchPane = false;
    }
}

void AM_View_Button::publishValueHint() {
    const ParameterInfo* info = ports[0].parameter;
    // No hint without a parameter, or when a formatter is set but produced no value names. Without
    // a formatter an empty list still passes, and the readout then gets a blank text.
    if (!info || (ports[0].formatter && valueNames.empty())) return;
    AM_ParameterReadout* readout = viewMan ? viewMan->getParameterReadout(0) : nullptr;
    if (!readout) return;
    AM_View_Interface* vi = getViewInterface();
    readout->reference = vi ? vi->getModuleRecord(info->moduleIndex) : nullptr;
    std::snprintf(readout->key, sizeof readout->key, "%s", info->longName);
    // Names are indexed from the parameter's minimum: with a minimum of 1, value 3 picks entry 2.
    const char* text =
        valueNames.empty() ? nullptr : valueNames.at(static_cast<int32_t>(value - info->minValue));
    std::snprintf(readout->text, sizeof readout->text, "%s", text ? text : "");
    viewMan->publishParameterReadout(0, 1);
}

// ---------------------------------------------------------------- the pane

void AM_View_Button::setCommand(uint32_t code, const char* text, bool push) {
    // Both states get the same caption, cut to the size of the buffers. onText is more than a
    // caption: mouseDown hands it to the manager as the argument of the _lnk command.
    std::snprintf(onText, sizeof onText, "%s", text ? text : "");
    std::snprintf(offText, sizeof offText, "%s", text ? text : "");
    pushOnly = push ? 1 : 0;
    command = code;
}

// Setting a pane also starts the timer that notices when it is hidden by other means. Passing null
// leaves watchPane alone, so if it was set the next tick resets the value to 0.
void AM_View_Button::setClientPane(AM_ViewControl* pane) {
    clientPane = pane;
    if (pane) {
        pane->invalidate();
        setWantsTimer(true);
        watchPane = true;
    }
    invalidate();
}

// Pushes the value out to the pane: 0 hides it, anything else shows it, and the host hears 0 or 1
// in the pane's name. paint and mouseDown go the other way and read the value from the pane.
void AM_View_Button::applyClientPane() {
    if (!clientPane) return;
    clientPane->invalidate();
    if (value == 0.0f) {
        clientPane->setVisible(false, kAllLayers, false);
        clientPane->sendToHost(0, kMsgPaneChanged, 0, clientPane);
        return;
    }
    clientPane->setVisible(true, kAllLayers, false);
    clientPane->sendToHost(0, kMsgPaneChanged, 1, clientPane);
    if (clientPane->getZLayer() != 0 && viewMan) {
        viewMan->setZLayer(clientPane, false);
        viewMan->setZLayer(clientPane, true);
    }
}

// ---------------------------------------------------------------- mouse and timer

bool AM_View_Button::mouseDown(float x, float y, uint32_t modifiers) {
    // The delegate's first flag says whether it took the press, the second is then the return
    // value. If it declines, the press goes on as usual.
    if (mouseDownDelegate) {
        const std::pair<bool, bool> answer = mouseDownDelegate->onMouseDown(*this, x, y, modifiers);
        if (answer.first) return answer.second;
    }
    // With this modifier bit the press only opens the MIDI learn menu. Without a parameter or a
    // manager it falls through and acts as a normal press.
    if ((modifiers & 2u) && ports[0].parameter && viewMan) {
        const int32_t menu = viewMan->createMainMenu(this, x, y, 0);
        addMidiLearnMenu(menu);
        viewMan->showPopupMenu();
        return true;
    }
    if (master_) sendToHost(0, kMsgGroupValue, static_cast<int32_t>(onValue), this);
    // A member never toggles: it writes its own onValue to the master. With members whose onValues
    // are 0, 1 and 2, pressing the third sets the master to 2, and pressing it again keeps it
    // there. Commands, actions and push handling are not reached on this path.
    if (master) {
        // The undo entry has to be created while the master's port still holds the old value, so
        // this comes before the write.
        if (undoableParameter(master->ports[0].parameter) && viewMan)
            viewMan->addPendingUndo(new AM_ViewControl_ParameterUndoPort(viewMan, 0, master));
        // Sent in the master's name, since receiveMessage ignores a group value from any other
        // sender.
        master->sendToHost(0, kMsgGroupValue, static_cast<int32_t>(onValue), master);
        float target = onValue;
        master->setPortValueFromNormalized(0, &target);
        master->publishValueHint();
        if (viewMan) viewMan->addUndo();
        invalidate();
        return false;
    }
    // The comparison is exact, and any value other than onValue counts as off. With a minimum of 0
    // and an onValue of 2, a value of 1 goes to 2 and the next press goes to 0.
    float target = value == onValue ? minValue : onValue;
    if (ports[1].parameter) setPortValueFromNormalized(1, &target);
    setPortValueFromNormalized(0, &target);
    publishValueHint();
    // With a pane attached its visibility at this point decides, as 1 or 0, whatever the toggle
    // left in value; applyClientPane then confirms that state to the pane and the host.
    if (clientPane) value = clientPane->isVisible(false) ? 1.0f : 0.0f;
    applyClientPane();

    // The help menu replaces the rest of the press: neither the actions nor the push countdown run
    // for this command.
    if (command == AM_ViewMan::commandCode("_web")) return runHelpMenu(x, y, modifiers);
    if (AM_ViewMan* vm = fullManager(viewMan); vm && command != 0) {
        if (command == AM_ViewMan::commandCode("_lnk")) {
            vm->handleCommand(command, onText);
            return false;
        }
        vm->handleCommand(command, nullptr);
        // This command ends the press here, before the actions, the countdown and the context
        // menu.
        if (command == 134) return false;
    }
    performActions(viewMan);
    if (pushOnly) {
        AM_printMessage("AM_View_Button::mouseDown PushOnly");
        // A positive count means the button is held or was just pressed. The timer brings it down
        // to 0, and mouseUp decides how the release happens.
        pushCountdown = kPushTicks;
        setWantsTimer(true);
        return true;
    }
    if (clientPane) setWantsTimer(true);
    if (!hasEditFlag()) runContextMenu(x, y, modifiers);
    return false;
}

bool AM_View_Button::runContextMenu(float x, float y, uint32_t modifiers) {
    const ParameterInfo* info = ports[kButtonContextMenuPort].parameter;
    AM_View_Interface* vi = getViewInterface();
    AM_ViewMan* vm = fullManager(viewMan);
    if (!info || !(info->type & kButtonMenuParameterBits) || !vi || !vm) return false;
    // For this port maxValue is the size of the block in bytes. Written as a negated range test,
    // it also turns down a NaN before the conversion to size_t.
    if (!(info->maxValue > 0.0f && info->maxValue <= kButtonMaxMenuBlock)) return false;
    const auto* data =
        static_cast<const uint8_t*>(vi->getParameterValue(static_cast<int32_t>(info->ParamID)));
    const std::size_t size = static_cast<std::size_t>(info->maxValue);
    if (!AM_MenuParameterData::isReady(data, size)) return false;
    // The module's block may change while the menu is open: work on a copy, and hand the choice
    // back through the view interface, which outlives the menu (this button may not).
    auto block = std::make_shared<std::vector<uint8_t>>(data, data + size);
    (*block)[AM_MenuParameterData::kReadyByte] = 0;
    (*block)[AM_MenuParameterData::kChosenByte] = 0;
    // The copy goes back with its ready and chosen bytes at zero before the menu opens; only
    // picking an entry puts a number in the chosen byte.
    sendPortValue(kButtonContextMenuPort, block->data());
    AM_Menu::Menu menu;
    const int32_t id = static_cast<int32_t>(info->ParamID);
    // The callback may run after this function has returned, so it holds a share of the block and
    // captures the interface and the id instead of this button.
    const int entries = AM_MenuParameterData::buildMenu(block->data(), size, menu, [vi, id, block](int n) {
        (*block)[AM_MenuParameterData::kChosenByte] = static_cast<uint8_t>(n);
        vi->view_setParameter(id, block->data());
    });
    if (entries == 0) return false;
    vm->createMainMenu(this, x, y, 0);
    return vm->appendMenuModelAndShow(std::move(menu), modifiers);
}

void AM_View_Button::setToMinimum() {
    float target = minValue;
    setPortValueFromNormalized(0, &target);
    publishValueHint();
}

void AM_View_Button::mouseUp(float, float, uint32_t) {
    if (!pushOnly) return;
    // A release before the countdown is over only flips its sign, so the value stays on for the
    // full number of ticks. Let go with 5 ticks left and the count runs from -5 up to 0, and the
    // fifth tick sets the minimum. After a longer hold the count is already 0 and the release is
    // immediate.
    if (pushCountdown > 0)
        pushCountdown = -pushCountdown;
    else
        setToMinimum();
}

// A double click counts as one more press. A push button is released at once as well, which leaves
// the countdown to end the push.
void AM_View_Button::onDoubleClick(float x, float y, uint32_t modifiers) {
    mouseDown(x, y, modifiers);
    if (pushOnly) mouseUp(x, y, modifiers);
}

// A parameter with the decline flag gets neither hint nor hover. Without a parameter the hover is
// accepted, though publishValueHint then does nothing.
bool AM_View_Button::mouseEntered(float, float) {
    const ParameterInfo* info = ports[0].parameter;
    if (info && (info->flags & kHoverDeclineFlag)) return false;
    publishValueHint();
    return true;
}

void AM_View_Button::timer() {
    if (pushCountdown > 0)
        --pushCountdown;
    else if (pushCountdown < 0 && ++pushCountdown == 0)
        setToMinimum();
    // The value is reset directly, without writing the port, so the parameter keeps what it had.
    // Clearing watchPane makes this happen once per hiding; paint sets it again when it finds the
    // pane visible.
    if (watchPane && (!clientPane || !clientPane->isVisible(false))) {
        AM_printMessage("resetting button state because client pane is null / not visible");
        value = 0.0f;
        invalidate();
        watchPane = false;
    }
}

// ---------------------------------------------------------------- the help menu

std::optional<std::filesystem::path> AM_View_Button::findUserGuide(const std::filesystem::path& folder,
                                                                   const char* product) {
    // The exact name, product plus suffix, wins. Otherwise a file with the suffix in its name is
    // taken only if it is the sole one: with guides for two other products in the folder the count
    // is 2 and the result is empty. The error_code overloads report an unreadable folder as no
    // guide instead of throwing.
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) return std::nullopt;
    const std::filesystem::path named = folder / (std::string(product ? product : "") + " user guide.pdf");
    if (std::filesystem::exists(named, error)) return named;
    std::optional<std::filesystem::path> found;
    int count = 0;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (it->path().filename().string().find("user guide.pdf") != std::string::npos) {
            found = it->path();
            ++count;
        }
    if (count != 1) return std::nullopt;
    return found;
}

bool AM_View_Button::runHelpMenu(float x, float y, uint32_t modifiers) {
    if (!viewMan) return false;
    const int32_t menu = viewMan->createMainMenu(this, x, y, 0);
    if (modifiers & 1u) {
        viewMan->addMenuItem(menu, helpItem(626), "Copy Revision Number", nullptr, 0);
        addSeparator(menu);
    }
    AM_ViewMan* vm = fullManager(viewMan);
    viewMan->addMenuItem(menu, helpItem(616), "Web Site", nullptr, 0);
    const std::optional<std::filesystem::path> docs = documentationFolder(vm);
    // Both documentation items share id 621. The pointer tells them apart in handleHelpCommand:
    // this button stands for the guide, null for the folder, so the pointer is a mark and is not
    // dereferenced.
    if (docs && findUserGuide(*docs, productName(vm).c_str()))
        viewMan->addMenuItem(menu, helpItem(621), "User Guide", this, 0);
    viewMan->addMenuItem(menu, helpItem(621), "Docs Folder", nullptr, 0);
    viewMan->addMenuItem(menu, helpItem(617), "Support Forum", nullptr, 0);
    viewMan->addMenuItem(menu, helpItem(618), "tavr on Twitter", nullptr, 0);
    viewMan->addMenuItem(menu, helpItem(619), "tavr on Facebook", nullptr, 0);
    viewMan->addMenuItem(menu, helpItem(620), "tavr on YouTube", nullptr, 0);
    addSeparator(menu);
    // While either job runs the install item stays listed but disabled.
    const bool busy = viewMan->isSoundsetJobRunning() || viewMan->isPresetScanRunning();
    viewMan->addMenuItem(menu, helpItem(623), "Install Soundset...", nullptr, busy ? kButtonDisabled : 0);
    viewMan->showPopupMenu();
    return true;
}

// True ends the handling in handleEditCommand; false passes the same command on to the base class.
bool AM_View_Button::handleHelpCommand(uint32_t id, void* pointer) {
    AM_ViewMan* vm = fullManager(viewMan);
    if (!vm) return false;
    switch (id) {
    case 616:
        // A control name that starts with http doubles as the target of the command; with any
        // other name the command runs without an argument.
        if (std::strncmp(name, "http", 4) == 0)
            vm->handleCommand(command, name);
        else
            vm->handleCommand(command, nullptr);
        return true;
    case 617:
    case 618:
    case 619:
    case 620: {
        static const char* const kPages[] = {"https://tavr.example/forum", "https://twitter.com/tavr",
                                             "https://facebook.com/tavr", "https://youtube.com/tavr"};
        // The table is indexed by id, so its order has to follow ids 617 to 620: 619 picks entry
        // 2.
        vm->handleCommand(AM_ViewMan::commandCode("_web"), kPages[id - 617]);
        return true;
    }
    case 621: {
        const std::optional<std::filesystem::path> docs = documentationFolder(vm);
        if (!docs) return true;
        if (pointer) {
            // The guide is looked up again, as it may have gone since the menu was built; if so,
            // nothing opens and the command still counts as handled.
            if (const auto guide = findUserGuide(*docs, productName(vm).c_str()))
                vm->handleCommand(AM_ViewMan::commandCode("_dir"), guide->string().c_str());
        } else {
            vm->handleCommand(AM_ViewMan::commandCode("_dir"), docs->string().c_str());
        }
        return true;
    }
    // The chooser runs here, yet the result is false, so the base class sees this command too. The
    // revision copy below does the same.
    case 623:
        vm->installSoundsetWithFileChooser();
        return false;
    case 626:
        if (std::shared_ptr<AM::Copy::Session> session = vm->getCopySession()) {
            auto item = std::make_shared<AM_GuiClipboard::Item>();
            item->addText(23, std::to_string(kRevisionNumber));
            session->content.items.push_back(std::move(item));
            session->writeToSystemClipboard();
        }
        return false;
    default:
        return false;
    }
}

// ---------------------------------------------------------------- edit mode

void AM_View_Button::addSeparator(int32_t menu) {
    // viewMan is not tested here; runHelpMenu and buildEditMenu both return early when it is null.
    viewMan->addMenuItem(menu, 0, "", nullptr, kButtonSeparator);
}

void AM_View_Button::buildActionMenu(int32_t menu) {
    struct Listed {
        std::string name, owner;
        bool byType;
    };
    std::vector<Listed> listed;
    for (View_ButtonAction* action : liveActions(viewMan->getRootControl())) {
        View_AbstractButtonActionProvider* provider = action->getProvider();
        if (!provider) continue;
        // An action bound by type is listed under its owner's type, one bound by name under the
        // owner's name. Two controls of one type offering the same by-type action therefore give a
        // single entry, while by-name actions stay separate.
        const std::string owner =
            action->isByType() ? provider->getOwnerTypeName() : provider->getOwnerName();
        if (provider->getOwnerName() == name) continue;
        bool seen = false;
        for (const Listed& l : listed)
            seen =
                seen || (l.name == action->getName() && l.owner == owner && l.byType == action->isByType());
        if (seen) continue;
        listed.push_back({action->getName(), owner, action->isByType()});
        action->setName(action->getName());
        // The action itself travels as the item's pointer, and handleEditCommand casts it back for
        // id 2, so it has to outlive the open menu.
        viewMan->addMenuItem(menu, helpItem(2), action->getFullName().c_str(), action,
                             hasAction(action) ? kButtonChecked : 0);
    }
}

void AM_View_Button::buildEditMenu(float x, float y, bool open) {
    if (!viewMan) return;
    if (open) {
        AM_openEditMenu(*this, x, y);
    }
    // The base class is told not to open the popup, because the items below still have to be
    // added; the last line shows the finished menu.
    AM_ViewControl::buildEditMenu(x, y, false);
    addSeparator(0);
    viewMan->addMenuItem(0, helpItem(100), "Push Only", nullptr, pushOnly ? kButtonChecked : kButtonCheck);
    addSeparator(0);
    const int32_t attach = viewMan->addSubMenu(0, "Attach Pane");
    ControlListQuery query{nullptr, clientPane};
    sendToHost(kStateIsControl, kMsgListAllContainers, attach, &query);
    addSeparator(0);
    // 0x10005 equals helpItem(1). The row pointer comes back in handleEditCommand, which reads it
    // as const again; the cast only satisfies the item's pointer type.
    if (const AM_ViewMan::CommandRow* rows = AM_ViewMan::getCommandTable())
        for (int32_t i = 0; i < AM_ViewMan::kCommandCount; ++i)
            viewMan->addMenuItem(0, 0x10005, rows[i].text, const_cast<AM_ViewMan::CommandRow*>(&rows[i]),
                                 rows[i].code == command ? kButtonChecked : kButtonCheck);
    addSeparator(0);
    buildActionMenu(viewMan->addSubMenu(0, "Button Actions"));
    addSeparator(0);
    const int32_t formats = viewMan->addSubMenu(0, "Value To String");
    // Building the menu can change the button: without a formatter it takes the generic one, so
    // that the list below has an entry to tick.
    if (!ports[0].formatter) ports[0].formatter = viewMan->findValueToStringObject("generic");
    if (AM_ViewMan* vm = fullManager(viewMan))
        for (AM_ValueToStringObject* formatter = vm->getValueToStringList(); formatter;
             formatter = dynamic_cast<AM_ValueToStringObject*>(formatter->getNextSibling()))
            viewMan->addMenuItem(formats, 1u << 16 | kButtonKindControl, formatter->getName(), formatter,
                                 formatter == ports[0].formatter ? kButtonChecked : kButtonCheck);
    if (open) viewMan->showPopupMenu();
}

bool AM_View_Button::handleEditCommand(float x, float y, int32_t mode, bool chosen, uint32_t item,
                                       void* pointer) {
    // The same kind means different things by mode: in mode 0 the id is a help command, in the
    // edit context it is 1 for a command row, 2 for an action and 100 for the push setting. Those
    // three also go on to the base class, while picks of a pane or formatter return at once.
    const uint32_t kind = item & 0xFFFFu, id = item >> 16;
    if (chosen && mode == 0 && kind == kButtonKindCommand) {
        if (handleHelpCommand(id, pointer)) return true;
        return AM_ViewControl::handleEditCommand(x, y, mode, chosen, item, pointer);
    }
    if (chosen && mode == kEditMenuContext) {
        if (kind == kButtonKindCommand && id == 1 && pointer)
            command = static_cast<const AM_ViewMan::CommandRow*>(pointer)->code;
        else if (kind == kButtonKindCommand && id == 2 && pointer) {
            // removeAction reports whether the action was attached, so this one line works as a
            // toggle.
            auto* action = static_cast<View_ButtonAction*>(pointer);
            if (!removeAction(action)) addAction(action);
        } else if (kind == kButtonKindCommand && id == 100)
            pushOnly = pushOnly ? 0 : 1;
        else if (kind == kButtonKindControl && id == 0) {
            clientPane = static_cast<AM_ViewControl*>(pointer);
            invalidate();
            return true;
        } else if (kind == kButtonKindControl && id == 1) {
            ports[0].formatter = static_cast<AM_ValueToStringObject*>(pointer);
            invalidate();
            return true;
        }
    }
    return AM_ViewControl::handleEditCommand(x, y, mode, chosen, item, pointer);
}

// ---------------------------------------------------------------- paint, clone, script

void AM_View_Button::paint(AM_Context& context) {
    // Painting also pulls state in: a pane shown or hidden elsewhere corrects the value here, and
    // finding it visible arms the timer's watch again.
    if (clientPane) {
        const bool visible = clientPane->isVisible(false);
        value = visible ? 1.0f : 0.0f;
        if (visible) watchPane = true;
    }
    // Comes after the pane so that the master's value wins when a button has both.
    if (master) value = master->value;
    const bool on = value == onValue;
    if (AM_Graphic* g = getGraphic(kButtonGraphicBackground)) g->draw(context, bounds, 1.0f);
    if (AM_Graphic* g = getGraphic(kButtonGraphicForeground)) g->draw(context, bounds, on ? 1.0f : 0.0f);
    if (AM_Graphic* g = getGraphic(kButtonGraphicOn); g && on) g->draw(context, bounds, 1.0f);
    if (AM_Graphic* g = getGraphic(kButtonGraphicOff); g && !on) g->draw(context, bounds, 1.0f);
    AM_Colour* fill =
        on && getColour(kButtonHiliteSlot) ? getColour(kButtonHiliteSlot) : getColour(kButtonBackgroundSlot);
    if (fill) {
        context.setColour(fill);
        context.fillRect(bounds);
    }
    if (AM_Colour* border = getColour(kButtonBorderSlot)) {
        // With the half-unit inset a line one unit wide stays inside the bounds: for x = 10 and
        // width 20 its centre runs from 10.5 to 29.5 and it covers 10 to 30.
        context.setColour(border);
        context.strokeRect({bounds.x + 0.5f, bounds.y + 0.5f, bounds.width - 1.0f, bounds.height - 1.0f},
                           1.0f);
    }
    // The plain text colour is required for a caption; a highlight colour alone draws none.
    if (AM_Colour* text = getColour(kButtonTextSlot)) {
        context.setFontSize(fontSize);
        context.setColour(on && getColour(kButtonTextHiliteSlot) ? getColour(kButtonTextHiliteSlot) : text);
        context.drawText(on ? onText : offText,
                         {bounds.x, bounds.y + textOffsetY, bounds.width, bounds.height}, textAlignH,
                         textAlignV != 0);
    }
}

AM_ViewControl* AM_View_Button::cloneChildren(bool withSiblings, AM_ViewControl* newParent, float dx,
                                              float dy) {
    AM_ViewControl* copy = AM_ViewControl::cloneChildren(withSiblings, newParent, dx, dy);
    if (auto* button = dynamic_cast<AM_View_Button*>(copy)) {
        button->onValue = onValue, button->pushOnly = pushOnly, button->command = command;
        std::memcpy(button->onText, onText, sizeof onText);
        std::memcpy(button->offText, offText, sizeof offText);
        button->master = master;
        // A group keeps one master: the copy of a master becomes a member of the original, while
        // the copy of a member joins the same master.
        if (master_) {
            button->master_ = false;
            button->master = this;
        }
    }
    return copy;
}

void AM_View_Button::writeProperties(std::FILE* file) {
    AM_ViewControl::writeProperties(file);
    if (!file) return;
    // The pane and the master are stored by name, and readProperty searches the tree for that
    // name, so a renamed or duplicated name can change which control is found. Null references,
    // command 0 and a push setting that is off are left out.
    if (clientPane)
        std::fprintf(file, "\nPROPERTY control='%s' name='clientpane' id='1' value='%s'", name,
                     clientPane->getName());
    if (master)
        std::fprintf(file, "\nPROPERTY control='%s' name='master' id='1' value='%s'", name,
                     master->getName());
    // Written in hexadecimal to match the %X in readProperty: command 134 is stored as 86.
    if (command)
        std::fprintf(file, "\nPROPERTY control='%s' name='ActionID' id='1' value='%X'", name, command);
    if (pushOnly) std::fprintf(file, "\nPROPERTY control='%s' name='PushOnly' id='1' value='Yes'", name);
    writeActions(file, viewMan);
}

void AM_View_Button::readProperty(const char* propertyName, int32_t id, const char* text) {
    AM_ViewControl::readProperty(propertyName, id, text);
    const std::string_view key = propertyName ? propertyName : "";
    // This local hides the member value for the rest of the function; nothing below touches the
    // button's state.
    const char* value = text ? text : "";
    AM_Tree* top = viewMan ? viewMan->getRootControl() : nullptr;
    if (key == "clientpane") {
        // The named control has to be in the tree already when this property is read. A name that
        // is not found, or one that is no control, sets the pane to null and logs a message.
        clientPane = top ? dynamic_cast<AM_ViewControl*>(findDescendantByName(top, value)) : nullptr;
        if (!clientPane)
            AM_printMessage("WOOOPS... %s wants clientpane %s, but it doesn't exist...\n", name, value);
    } else if (setButtonActionProperty(propertyName, value, viewMan)) {
    } else if (key == "master") {
        master = top ? dynamic_cast<AM_View_Button*>(findDescendantByName(top, value)) : nullptr;
        if (!master) AM_printMessage("WOOOPS... %s wants master %s, but it doesn't exist...\n", name, value);
    } else if (key == "ActionID") {
        unsigned int code = 0;
        // Text that does not parse as hexadecimal leaves the command as it was.
        if (std::sscanf(value, "%X", &code) == 1) command = code;
    } else if (key == "PushOnly") {
        pushOnly = std::strcmp(value, "Yes") == 0 ? 1 : 0;
    }
}

int AM_View_Button::listProperties(AM_ViewProperty* out, int capacity) {
    int n = AM_ViewControl::listProperties(out, capacity);
    // A member writes its onValue to the master's parameter, so the limits offered for editing
    // come from there. Without a parameter they are 0 to 1.
    const ParameterInfo* range = master ? master->ports[0].parameter : ports[0].parameter;
    const AM_ViewProperty own[] = {AM_ViewProperty::makeOnOff("isMaster", &master_, false),
                                   AM_ViewProperty::makeFloat("onValue", &onValue,
                                                              range ? range->minValue : 0.0f,
                                                              range ? range->maxValue : 1.0f, 1.0f, 1.0f)};
    for (const AM_ViewProperty& p : own)
        if (n < capacity) out[n++] = p;
    return n;
}
