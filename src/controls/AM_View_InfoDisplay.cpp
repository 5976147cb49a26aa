// The info display: the product title, preset name, status text, job progress and parameter readouts,
// with the menus for MIDI controllers, init, channel layout and surround, and the init-state action.
#include "controls/AM_View_InfoDisplay.h"

#include "browser/ModulePresetList.h"
#include "controls/AM_ControlFrame.h"
#include "controls/AM_View_InitPlugiStateMessageBox.h"
#include "foundation/AM_Log.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"
#include "gui/AM_EditMenu.h"
#include "gui/AM_IModulePresetList.h"
#include "gui/AM_ViewControlUndo.h"
#include "gui/AM_ViewMan.h"
#include "gui/AM_ViewModuleRecord.h"
#include "gui/AM_View_Interface.h"
#include "guibase/AM_MessagePayload.h"
#include "guibase/AM_PresetTitle.h"
#include "guibase/AM_ViewProperty.h"
#include "params/ParameterInfo.h"
#include "soundsets/AM_FileArchiveProgress.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

// The payload types of the status and job messages.
template <> struct AM_PayloadTypeOf<AM_View_InfoDisplay::StatusRecord> {
    static constexpr AM_PayloadType value = AM_PayloadType::kStatusRecord;
};
// The payload is the shared pointer itself, not the progress object: receiveMessage copies it, so
// the display keeps the progress alive until it drops the job.
template <> struct AM_PayloadTypeOf<std::shared_ptr<AM_FileArchive::Progress>> {
    static constexpr AM_PayloadType value = AM_PayloadType::kProgress;
};

namespace {

const std::int32_t kInfoIntegerTypes[] = {0};
// The port numbers are used as fixed indexes below: 0 is the mode, 1 and 2 the learn settings of
// the MIDI submenu, 3 its pages switch. Reordering the rows breaks connectParameterPort,
// setVisible and the menus.
const AM_ViewPortDescriptor kInfoPorts[4] = {{0, "integer", 1, kInfoIntegerTypes},
                                             {1, "MIDILearnMode", 1, kInfoIntegerTypes},
                                             {2, "MIDILearnType", 1, kInfoIntegerTypes},
                                             {3, "Display PAGES", 1, kInfoIntegerTypes}};
const char kInfoColourNames[3][32] = {"Background", "Border", "Text"};
const char kInfoGraphicNames[1][32] = {"Background"};

constexpr uint32_t kCheck = 0x20000u, kChecked = 0x60000u, kSeparator = 0x80000u;
// The row number is the parameter value: row 6, mono, becomes menu index 206 in mouseDown and
// value 6 in handleEditCommand. The loops in mouseDown use the literal lengths 9 and 3, so a table
// and its loop bound change together.
constexpr const char* kChannelLayouts[] = {"auto/surround", "multichannel",    "stereo 1+2",
                                           "stereo 3+4",    "stereo 5+6",      "stereo 7+8",
                                           "mono",          "stereo-surround", "mono-surround"};
constexpr const char* kSurroundOptions[] = {"all channels", "no lfe", "dry c + lfe"};

// Copying the bytes needs neither alignment nor a particular type behind the pointer. Null counts
// as 0, so a port without a value is treated like one at zero.
float readValue(const void* value) {
    float f = 0.0f;
    if (value) std::memcpy(&f, value, sizeof f);
    return f;
}

} // namespace

AM_View_InfoDisplay::AM_View_InfoDisplay(AM_IViewMan* manager, const AM_Rect& rect)
    : AM_FontControl(manager, rect) {
    setupColoursAndGraphics(kInfoTargetFlag, 4, kInfoPorts, 0, nullptr, 3, kInfoColourNames, 1,
                            kInfoGraphicNames, true);
    setFactory(&create);
    setInstanceName(kTypeName);
    if (manager && manager->getPluginTitle()) title = manager->getPluginTitle();
}

AM_View_InfoDisplay::~AM_View_InfoDisplay() = default;

// Actions are added here and not in the constructor, so a display built directly with new has none
// until registerActions is called.
AM_GuiObject* AM_View_InfoDisplay::create(AM_IViewMan* manager) {
    auto* display = new AM_View_InfoDisplay(manager);
    display->registerActions();
    return display;
}

void AM_View_InfoDisplay::registerActions() {
    addAction(new AM_View_InfoDisplay_InitPluginStateAction(this, "init plugin state"));
    addAction(new AM_View_InfoDisplay_InitPluginStateActionWithConfirm(this, "init plugin state confirm"));
}

void AM_View_InfoDisplay_InitPluginStateAction::perform() {
    if (display) display->initPluginState();
}

// Queues the confirmation box instead of initialising at once. When the manager is not an
// AM_ViewMan the action does nothing.
void AM_View_InfoDisplay_InitPluginStateActionWithConfirm::perform() {
    auto* manager = display ? dynamic_cast<AM_ViewMan*>(display->getViewMan()) : nullptr;
    if (!manager) return;
    manager->queueModal(std::make_unique<AM_View_InitPlugiStateMessageBox>(manager, display));
}

ModulePresetList* AM_View_InfoDisplay::presetList() {
    AM_View_Interface* vi = getViewInterface();
    AM_IModulePresetList* list = vi ? vi->findPresetList("Presets") : nullptr;
    return list ? list->getPresetModel() : nullptr;
}

// ---------------------------------------------------------------- ports

void AM_View_InfoDisplay::buildCellTable(std::vector<std::string>& cells, const ParameterInfo* info,
                                         bool modes) {
    // Fills one cell per whole step of an inclusive range: 0 to 3 gives 4 cells, so a cell's index
    // is its value minus minValue. The table is emptied first, so a missing parameter or a
    // reversed range leaves no old names behind.
    cells.clear();
    AM_View_Interface* vi = getViewInterface();
    if (!info || info->maxValue < info->minValue) return;
    const int32_t count = static_cast<int32_t>(info->maxValue - info->minValue) + 1;
    for (int32_t i = 0; i < count; ++i) {
        const float v = info->minValue + static_cast<float>(i);
        char text[32] = {};
        if (vi) vi->formatParameterValue(static_cast<int32_t>(info->ParamID), &v, text, sizeof text);
        std::string cell = text;
        if (modes) cell += i == count - 1 ? " mode (native)" : " mode";
        cells.push_back(cell.substr(0, 31));
    }
}

// Rebuilds the name table that belongs to the port before the base class connects it; null info
// empties the table. Port 3 has no table because the menu shows it as one switch.
void AM_View_InfoDisplay::connectParameterPort(int port, const ParameterInfo* info) {
    if (port == 0) {
        // Holds the maximum, not the number of rows: for a range of 0 to 3 it is 3 while modeNames
        // has 4 entries. paint draws a mode mark for values below it, so in that range the last,
        // native mode gets no mark.
        modeCount = info ? static_cast<int32_t>(info->maxValue) : 0;
        buildCellTable(modeNames, info, true);
    } else if (port == 1) {
        buildCellTable(learnModeNames, info, false);
    } else if (port == 2) {
        buildCellTable(learnTypeNames, info, false);
    }
    AM_FontControl::connectParameterPort(port, info);
}

// Connects a port to a PCore parameter. A bound port is left alone and an unknown parameter leaves
// it unbound, so setVisible can call this on each showing to try again.
void AM_View_InfoDisplay::bindPort(int port, const char* parameter) {
    if (ports[port].parameter) return;
    AM_View_Interface* vi = getViewInterface();
    if (const ParameterInfo* info = vi ? vi->findParameterByName("PCore", parameter) : nullptr)
        connectParameterPort(port, info);
}

// Looks up parameters for ports that still have none. The mode port needs the module named by
// getVersionModule and its parameter Vers; the others come from PCore. Hiding binds nothing.
void AM_View_InfoDisplay::setVisible(bool on, uint32_t mask, bool withSiblings) {
    AM_FontControl::setVisible(on, mask, withSiblings);
    if (!on) return;
    const char* version = viewMan ? viewMan->getVersionModule() : nullptr;
    if (!ports[0].parameter && version && *version)
        if (AM_View_Interface* vi = getViewInterface())
            if (const ParameterInfo* info = vi->findParameterByName(version, "Vers")) {
                AM_printMessage("Version Info is up!");
                connectParameterPort(0, info);
            }
    if (!ports[1].parameter) {
        bindPort(1, "MidiL");
        bindPort(2, "MidiT");
    }
    bindPort(3, "PagesOn");
}

// Keeps the last modeValue when the display is hidden, the port is unbound or no value is
// available.
void AM_View_InfoDisplay::refreshModeValue() {
    if (!isVisible(true) || !ports[0].parameter) return;
    if (const void* v = getParameterValuePointer(0)) modeValue = static_cast<int32_t>(readValue(v));
}

// ---------------------------------------------------------------- messages and timer

void AM_View_InfoDisplay::receiveMessage(AM_Object* sender, int32_t kind, int32_t index, void* data) {
    switch (kind) {
    case kMsgParameterReadout:
        // The range test has to come before the shift, since shifting a 32-bit value by 32 or more
        // is undefined. infoMask holds one bit per readout kind: mask 2 lets kind 1 through and
        // drops kind 0. While presetGuard runs, kind 1 alone passes, so the parameter changes of a
        // preset load do not cover the new name.
        if ((presetGuard == 0 || index == 1) && index >= 0 && index < 32 && (infoMask >> index & 1u)) {
            infoKind = index;
            infoCountdown = kInfoTicks;
            invalidate();
        }
        if (listener) listener->receiveMessage(sender, kind, index, data);
        return;
    case kMsgStatus: {
        const auto* record = AM_messagePayload<const StatusRecord>(kind, data);
        statusText = record && record->text ? record->text : "";
        // Replaces the first %1 and no later one. A match implies that record is not null, because
        // without a record statusText is empty.
        if (const std::size_t at = statusText.find("%1"); at != std::string::npos)
            statusText.replace(at, 2, record->argument ? record->argument : "");
        invalidate();
        return;
    }
    case kMsgPostProgress:
        // An empty payload takes the job down at once. Clearing jobFinished below gives a new job
        // its own finish time in timer.
        if (const auto* posted =
                AM_messagePayload<const std::shared_ptr<AM_FileArchive::Progress>>(kind, data))
            job = *posted;
        else
            job = nullptr;
        jobFinished = false;
        invalidate();
        return;
    case kMsgPresetPath: {
        const char* named = AM_messagePayload<const char>(kind, data);
        const std::string incoming = named ? named : "";
        if (incoming != presetName) nameChanged = true;
        presetName = incoming;
        // Ends a running readout so that it does not hide the new name; the guard set below then
        // keeps new ones of other kinds than 1 away for a while.
        infoCountdown = 0;
        invalidate();
        if (listener) listener->receiveMessage(sender, kind, index, data);
        refreshModeValue();
        presetGuard = kPresetGuardTicks;
        return;
    }
    case kMsgRefreshParameters:
        presetGuard = kPresetGuardTicks;
        break;
    default:
        break;
    }
    AM_FontControl::receiveMessage(sender, kind, index, data);
}

// Counts down the guard, the readout and the mode refresh in ticks, then polls the job. The job is
// read here and not in paint, which draws the copied text, percentage and counts.
void AM_View_InfoDisplay::timer() {
    if (presetGuard > 0) --presetGuard;
    if (infoCountdown != 0 && --infoCountdown == 0) invalidate();
    // Without a mode parameter the counter just keeps falling; once it is below zero, the first
    // tick after the port is bound refreshes the mode.
    if (--modeRefreshCountdown < 0 && ports[0].parameter) {
        const int32_t before = modeValue;
        refreshModeValue();
        if (modeValue != before) invalidate();
        modeRefreshCountdown = kModeRefreshTicks;
    }
    if (!job) return;
    const std::string text = job->getMessage() ? job->getMessage() : "";
    const float percent = std::round(job->getFraction());
    // Rounded percentages differ by at least 1 or not at all, so 0.1 is a sufficient margin: 41.2
    // after 40.8 rounds to 41 both times and causes no repaint.
    const bool changed = text != jobText || std::fabs(percent - jobPercent) > 0.1f;
    jobText = text, jobPercent = percent, jobTotal = job->getTotal(), jobCurrent = job->getCurrent();
    if (changed) invalidate();
    // The first tick that sees the job finished stores the time. The result then stays up for six
    // seconds before the job is released and the other content returns.
    if (job->isFinished()) {
        if (!jobFinished) {
            jobFinished = true;
            finishedAt = now();
        } else if (now() - finishedAt >= std::chrono::seconds(6)) {
            job.reset();
            jobFinished = false;
            invalidate();
        }
    }
}

bool AM_View_InfoDisplay::mouseEntered(float x, float y) {
    (void)x, (void)y;
    if (infoCountdown > 0) {
        infoCountdown = 0;
        invalidate();
    }
    return false;
}

// ---------------------------------------------------------------- menus

bool AM_View_InfoDisplay::mouseDown(float x, float y, uint32_t modifiers) {
    // A left click lists the presets, a right click the MIDI, channel and mode settings; both
    // offer init. An item id carries an index or value in its upper 16 bits and a kind in its
    // lower 16, which handleEditCommand splits again. The click is used up even without a manager.
    if (!viewMan) return true;
    const bool right = (modifiers & 2u) != 0;
    const int32_t menu = viewMan->createMainMenu(this, x, y, 0);
    int32_t items = 0;
    int32_t checkedPreset = 0, checkedMode = 0;
    // Counts what goes into the top menu itself, not into the submenu, so that init gets no
    // separator above it when nothing precedes it. The const_cast is needed because addMenuItem is
    // given a plain void pointer.
    auto add = [&](int32_t into, uint32_t id, const char* text, const void* data, uint32_t flags) {
        const int32_t at = viewMan->addMenuItem(into, id, text, const_cast<void*>(data), flags);
        if (into == menu) ++items;
        return at;
    };
    if (right) {
        if (!AM_GuiObject::findDescendantByName(viewMan->getRootControl(), "MidiLearnPane") &&
            ports[1].parameter && ports[2].parameter) {
            const int32_t sub = viewMan->addSubMenu(menu, "MIDI Controllers");
            // A cell's index is turned back into its value by adding minValue. The value travels
            // in the id and the parameter as the item's data; handleEditCommand has no case for
            // kKindSetParameter and passes it to the base class.
            auto values = [&](int port, const std::vector<std::string>& cells) {
                const ParameterInfo* info = ports[port].parameter;
                const int32_t current = static_cast<int32_t>(readValue(getParameterValuePointer(port)));
                for (std::size_t i = 0; i < cells.size(); ++i) {
                    const int32_t v = static_cast<int32_t>(info->minValue) + static_cast<int32_t>(i);
                    add(sub, (static_cast<uint32_t>(v) << 16) | kKindSetParameter, cells[i].c_str(), info,
                        v == current ? kChecked : kCheck);
                }
            };
            values(1, learnModeNames);
            add(sub, 0, "", nullptr, kSeparator);
            values(2, learnTypeNames);
            add(sub, 0, "", nullptr, kSeparator);
            if (const ParameterInfo* pages = ports[3].parameter) {
                const bool on = readValue(getParameterValuePointer(3)) == 1.0f;
                // The item carries the value a click is to set, the opposite of the present one: 0
                // while the pages are on, else 1.
                add(sub, ((on ? 0u : 1u) << 16) | kKindSetParameter, "Show Midi pages", pages,
                    on ? kChecked : kCheck);
            }
            add(menu, 0, "", nullptr, kSeparator);
        } else {
            AM_printMessage("( inModifiers & AM_ctrl && ports[ 1 ].ParamInfo != NULL && ports[ 2 ].ParamInfo "
                            "!= NULL ) false");
        }
    } else if (ModulePresetList* list = presetList(); list && !list->entries().empty()) {
        menuPresetPaths.clear();
        const auto current = list->findCurrentPresetInList();
        for (const PresetListItem& entry : list->entries()) {
            // The path is kept as UTF-8 text and the item carries just its position in the vector.
            // handleEditCommand looks the entry up again by path, so the menu does not depend on
            // entry pointers staying valid while it is open.
            const auto u = entry.path().u8string();
            menuPresetPaths.emplace_back(u.begin(), u.end());
            const int32_t at =
                add(menu, (2u << 16) | kKindCommand, entry.key().c_str(),
                    reinterpret_cast<void*>(static_cast<std::intptr_t>(menuPresetPaths.size() - 1)),
                    current.first == &entry ? kChecked : kCheck);
            if (current.first == &entry && !checkedPreset) checkedPreset = at;
        }
    }
    if (items > 0) add(menu, 0, "", nullptr, kSeparator);
    add(menu, (400u << 16) | kKindCommand, "init", nullptr, 0);
    AM_View_Interface* vi = getViewInterface();
    if (right && channel && vi) {
        add(menu, 0, "", nullptr, kSeparator);
        if (const ParameterInfo* layout = vi->findParameterByName("PCore", "ChLay")) {
            const auto* v =
                static_cast<const float*>(vi->getParameterValue(static_cast<int32_t>(layout->ParamID)));
            for (uint32_t i = 0; i < 9; ++i)
                add(menu, ((200u + i) << 16) | kKindCommand, kChannelLayouts[i], nullptr,
                    v && static_cast<uint32_t>(*v) == i ? kChecked : kCheck);
        }
        if (const ParameterInfo* surround = vi->findParameterByName("PCore", "SurrO")) {
            add(menu, 0, "", nullptr, kSeparator);
            const auto* v =
                static_cast<const float*>(vi->getParameterValue(static_cast<int32_t>(surround->ParamID)));
            for (uint32_t i = 0; i < 3; ++i)
                add(menu, ((300u + i) << 16) | kKindCommand, kSurroundOptions[i], nullptr,
                    v && static_cast<uint32_t>(*v) == i ? kChecked : kCheck);
        }
    }
    if (right && ports[0].parameter) {
        add(menu, 0, "", nullptr, kSeparator);
        // Read again here, because the timer's copy may be up to a refresh interval old and the
        // check mark needs the present mode.
        refreshModeValue();
        const int32_t lo = static_cast<int32_t>(ports[0].parameter->minValue);
        for (std::size_t i = 0; i < modeNames.size(); ++i) {
            const bool checked = lo + static_cast<int32_t>(i) == modeValue;
            const int32_t at = add(menu, (static_cast<uint32_t>(i) << 16) | kKindMode, modeNames[i].c_str(),
                                   nullptr, checked ? kChecked : kCheck);
            if (checked && !checkedMode) checkedMode = at;
        }
    }
    // Presets are listed on a left click and modes on a right click, so at most one of the two is
    // set.
    viewMan->preselectMenuItem(checkedPreset ? checkedPreset : checkedMode);
    viewMan->showPopupMenu();
    return true;
}

// Handles choices from two menus, told apart by mode: 0 for the popup of mouseDown,
// kEditMenuContext for the entries of buildEditMenu. A menu closed without a choice drops the
// stored preset paths. Kinds without a case here go to the base class.
bool AM_View_InfoDisplay::handleEditCommand(float x, float y, int32_t mode, bool chosen, uint32_t item,
                                            void* data) {
    if (!chosen) {
        menuPresetPaths.clear();
        return true;
    }
    const uint32_t kind = item & 0xffffu, index = item >> 16;
    AM_View_Interface* vi = getViewInterface();
    if (mode == 0 && kind == kKindCommand) {
        if (index == 2) {
            // data is the position stored by mouseDown, not an address; a position outside the
            // vector is ignored.
            const auto at = static_cast<std::size_t>(reinterpret_cast<std::intptr_t>(data));
            ModulePresetList* list = presetList();
            if (list && at < menuPresetPaths.size()) {
                // Copied, because the vector is cleared before the load.
                const std::string path = menuPresetPaths[at];
                const std::u8string u(path.begin(), path.end());
                if (const PresetListItem* entry = list->findEntryByPath(std::filesystem::path(u))) {
                    menuPresetPaths.clear();
                    list->loadPreset(*entry);
                }
            }
        } else if (index >= 200 && index <= 209 && vi) {
            if (const ParameterInfo* p = vi->findParameterByName("PCore", "ChLay")) {
                const float v = static_cast<float>(index - 200);
                vi->view_setParameter(static_cast<int32_t>(p->ParamID), &v);
            }
        } else if (index >= 300 && index <= 309 && vi) {
            if (const ParameterInfo* p = vi->findParameterByName("PCore", "SurrO")) {
                const float v = static_cast<float>(index - 300);
                vi->view_setParameter(static_cast<int32_t>(p->ParamID), &v);
            }
        } else if (index == 400) {
            initPluginState();
        }
        return true;
    }
    if (mode == 0 && kind == kKindMode && ports[0].parameter) {
        // The id holds the row, so minValue is added back: row 2 of a range starting at 1 sends 3.
        const float v = static_cast<float>(index) + ports[0].parameter->minValue;
        sendPortValue(0, &v);
        setPortValue(0, &v);
        // modeValue is not set here but read back by the timer. Capping the counter at 10 brings
        // that read to at most 11 ticks away.
        modeRefreshCountdown = std::min(modeRefreshCountdown, 10);
        return true;
    }
    if (mode == kEditMenuContext && kind == kKindCommand) {
        // Below 100 the index is the mask bit itself, not a bit number: 1 toggles the parameter
        // readout, 2 the edit readout. 100 toggles the channel option, and higher indexes are
        // accepted without effect.
        if (index < 100)
            infoMask ^= index;
        else if (index == 100)
            channel = !channel;
        else
            return true;
        invalidate();
        return true;
    }
    return AM_FontControl::handleEditCommand(x, y, mode, chosen, item, data);
}

// With open set, this method opens the menu at its start and shows it at its end. The base class
// gets false because its entries join this menu in between, and a subclass can call this method
// the same way.
void AM_View_InfoDisplay::buildEditMenu(float x, float y, bool open) {
    if (!viewMan || !viewMan->isEditMode()) return;
    if (open) AM_openEditMenu(*this, x, y);
    AM_FontControl::buildEditMenu(x, y, false);
    viewMan->addMenuItem(0, 0, "", nullptr, kSeparator);
    viewMan->addMenuItem(0, (1u << 16) | kKindCommand, "parameter info", nullptr,
                         infoMask & 1u ? kChecked : kCheck);
    viewMan->addMenuItem(0, (2u << 16) | kKindCommand, "edit info", nullptr,
                         infoMask & 2u ? kChecked : kCheck);
    viewMan->addMenuItem(0, 0, "", nullptr, kSeparator);
    viewMan->addMenuItem(0, (100u << 16) | kKindCommand, "channel info", nullptr,
                         channel ? kChecked : kCheck);
    if (open) viewMan->showPopupMenu();
}

// With the channel option on and outside edit mode, the display also claims points up to 12 units
// below its lower edge, and it answers at once without asking the base class.
AM_ViewControl* AM_View_InfoDisplay::getControlInPoint(float px, float py, bool log, AM_ViewControl* best) {
    if (!(controlFlags & kEditFlag) && isVisible(true) && channel && px >= bounds.x &&
        px < bounds.x + bounds.width && py >= bounds.y && py < bounds.y + bounds.height + 12.0f)
        return this;
    return AM_FontControl::getControlInPoint(px, py, log, best);
}

// ---------------------------------------------------------------- init state

void AM_View_InfoDisplay::initPluginState() {
    // Loads a fixed initial state and then puts the preset list back to the folder it showed. The
    // pending undo is added before the first change and addUndo follows the last one; moving
    // either would leave changes outside the step.
    AM_View_Interface* vi = getViewInterface();
    if (!vi || !viewMan) return;
    ModulePresetList* list = presetList();
    PresetFolder* selected = list ? list->selectedFolder() : nullptr;
    PresetFolder* displayRoot = list ? list->displayRootFolder() : nullptr;
    // Taken as text before the load; afterwards selected is tested for null but no longer
    // followed.
    const std::string selectedPath = selected ? selected->treePath() : "";

    auto* top = dynamic_cast<AM_ViewControl*>(viewMan->getRootControl());
    viewMan->addPendingUndo(new AM_ViewControl_StateUndo(viewMan, top ? top : this));

    const ParameterInfo* file = vi->findParameterByName("PCore", "PFile");
    if (file) {
        const std::string text = std::string("....") + vi->getPresetExtension();
        vi->setStringParameter(file, text.c_str());
        vi->presentPresetChanged();
    }
    const ParameterInfo* folder = vi->findParameterByName("PCore", "PFold");
    if (folder) vi->setStringParameter(folder, "/");
    vi->presentPresetChanged();

    const std::string author = viewMan->getAuthorName() ? viewMan->getAuthorName() : "";
    const std::string text = author.empty()
                                 ? std::string("\n#cm=main\nCcOp=100.00\n \n")
                                 : "\n/*@meta\nAuthor:\n'" + author + "'\n*/\n#cm=main\nCcOp=100.00\n \n";
    // The size counts the terminating null as well.
    vi->setStateInfo(text.c_str(), static_cast<std::uint32_t>(text.size() + 1), "Presets");
    vi->refreshAllParameters();
    vi->sendInterComMessage("AudioMan", "SET_PLUGIN_INIT_STATE", author.c_str());

    if (list) {
        // The folders may have been rebuilt by the load: they are found again by their path.
        PresetFolder* again =
            selected && list->rootFolder() ? list->rootFolder()->findByPath(selectedPath, false) : nullptr;
        if (again) list->selectFolder(again, true);
        // Without a folder found again, the parameter keeps the "/" set above.
        if (folder && again) {
            const auto u = again->fileSystemPath().u8string();
            vi->setStringParameter(folder, std::string(u.begin(), u.end()).c_str());
        }
        list->setDisplayRootFolder(displayRoot);
        list->storeDisplayFolderParameter();
        list->clearSelection();
        list->sendMessage(PresetListMessage::kSelectionChanged, 0, list);
    }
    viewMan->addUndo();
}

// ---------------------------------------------------------------- painting

void AM_View_InfoDisplay::drawLine(AM_Context& context, const std::string& text, float offset, int32_t align,
                                   float size) {
    context.setFontSize(size);
    const AM_Rect line{bounds.x, bounds.y + offset * bounds.height, bounds.width, bounds.height};
    context.drawText(text.c_str(), line, align, false);
}

// Chooses size and vertical alignment for a name and remembers the text so that paint can skip
// this next time. With fontSize 10 and bigFontScale 2.4, a name under 16 bytes tries 24 first, one
// of up to 26 bytes tries 16, and what does not fit takes 11.5. Longer names take 11.5 without
// being measured.
void AM_View_InfoDisplay::fitName(AM_Context& context, const std::string& text) {
    ++fitCount;
    nameChanged = false;
    fittedText = text;
    const std::size_t length = text.size();
    const float big = bigFontScale * fontSize;
    auto fits = [&](float size) {
        context.setFontSize(size);
        return context.getTextWidthInUnits(text) <= bounds.width;
    };
    if (length > 26) {
        largeSize = 1.15f * fontSize; // keeps the previous vertical alignment
        return;
    }
    if (length < 16 && fits(big)) {
        largeSize = big, largeAlignment = kAlignTop;
        return;
    }
    if (fits(big * 2.0f / 3.0f)) {
        largeSize = big * 2.0f / 3.0f, largeAlignment = kAlignMiddle;
        return;
    }
    largeSize = 1.15f * fontSize, largeAlignment = kAlignMiddle;
}

// Shows one kind of content at a time, in this order of precedence: job, status text, name or
// title, parameter readout. A status therefore hides names and readouts until an empty one
// arrives. painted is refilled with a tagged line for each text drawn.
void AM_View_InfoDisplay::paint(AM_Context& context) {
    painted.clear();
    context.pushClipRect();
    context.intersectClipRect(bounds);
    context.setFont(font);
    context.setFontSize(fontSize);
    AM_paintControlFrame(context, bounds, getGraphic(0), getColour(0), getColour(1));
    AM_Colour* ink = getColour(2);
    if (ink)
        context.setColour(ink);
    else
        context.setColourHex(0x000000FFu);

    if (job) {
        if (!jobText.empty()) {
            const std::string line =
                jobTotal >= 2 ? std::to_string(jobCurrent) + "/" + std::to_string(jobTotal) + ":" + jobText
                              : jobText;
            drawLine(context, line, topOffset, kAlignLeft, fontSize);
            painted.push_back("job|" + line);
        }
        const AM_Rect bar{bounds.x, bounds.y + bottomOffset * bounds.height, bounds.width, fontSize + 3.0f};
        // The bar uses the ink at half brightness so that the percentage written over it stands
        // out, which is why the full ink is set again below.
        if (ink)
            context.setColourRGBA(ink->getRed() * 0.5f, ink->getGreen() * 0.5f, ink->getBlue() * 0.5f,
                                  ink->getAlpha());
        else
            context.setColourHex(0x000000FFu);
        context.strokeRect(bar, 1.0f);
        // 25 percent fills a quarter of the width; the clamp keeps a value beyond 100 from running
        // past the outline.
        context.fillRect(
            {bar.x, bar.y, bar.width * std::clamp(jobPercent, 0.0f, 100.0f) / 100.0f, bar.height});
        if (ink)
            context.setColour(ink);
        else
            context.setColourHex(0x000000FFu);
        char percent[16];
        std::snprintf(percent, sizeof percent, "%3.0f%%", static_cast<double>(jobPercent));
        drawLine(context, percent, bottomOffset, kAlignCenter, fontSize);
        painted.push_back(std::string("percent|") + percent);
    } else if (!statusText.empty()) {
        context.drawText(statusText.c_str(), bounds, kAlignCenter, true);
        painted.push_back("status|" + statusText);
    } else if (infoCountdown <= 0) {
        if (modeCount > 0 && modeValue < modeCount && modeValue >= 0 &&
            static_cast<std::size_t>(modeValue) < modeNames.size()) {
            std::string mark = modeNames[static_cast<std::size_t>(modeValue)];
            // Keeps the text up to the first space, so "2.1 mode" becomes "2.1". The search starts
            // at 1 so that a leading space does not empty the mark.
            if (const std::size_t space = mark.find(' ', 1); space != std::string::npos) mark.resize(space);
            // A tenth of the ink's opacity, and drawn before the name, so the mark stays behind
            // it. The ink has to be restored before the name is drawn.
            if (ink)
                context.setColourRGBA(ink->getRed(), ink->getGreen(), ink->getBlue(), ink->getAlpha() * 0.1f);
            context.setFontSize(bigFontScale * fontSize);
            context.drawText(mark.c_str(),
                             {bounds.x + 2.0f, bounds.y + 1.0f, bounds.width - 4.0f, bounds.height},
                             kAlignRight, false);
            painted.push_back("mode|" + mark);
            if (ink) context.setColour(ink);
        }
        const bool named = !AM_isInitialPresetName(presetName);
        // Without a preset the plug-in title takes the name's place, drawn as a name is.
        const std::string& shown = named ? presetName : title;
        // Fitting measures text, so it is repeated just for a changed name, a first paint or a
        // switch between name and title.
        if (nameChanged || largeSize == 0.0f || shown != fittedText) fitName(context, shown);
        context.setFontSize(largeSize);
        const AM_Rect at{bounds.x, bounds.y + bigOffset * bounds.height, bounds.width, bounds.height};
        context.drawText(shown.c_str(), at, kAlignCenter, largeAlignment == kAlignMiddle);
        painted.push_back((named ? "name|" : "title|") + shown);
    } else if (AM_ParameterReadout* record = viewMan ? viewMan->getParameterReadout(infoKind) : nullptr) {
        std::string first;
        // reference is read as a module record for kind 0 alone; for other kinds the top line
        // stays empty.
        if (infoKind == 0 && record->reference)
            first = static_cast<const AM_ViewModuleRecord*>(record->reference)->longName;
        drawLine(context, first, topOffset, kAlignLeft, fontSize);
        drawLine(context, record->key, bottomOffset, kAlignLeft, fontSize);
        const std::string valueText = record->text;
        // A value under 14 bytes is drawn large at its own height; a longer one goes small to the
        // right end of the key's line.
        if (valueText.size() < 14)
            drawLine(context, valueText, bigOffset, kAlignRight, bigFontScale * fontSize);
        else
            drawLine(context, valueText, bottomOffset, kAlignRight, fontSize);
        painted.push_back("info|" + first + "|" + record->key + "|" + valueText);
    }
    context.popClipRect();
}

// ---------------------------------------------------------------- script and inspector

void AM_View_InfoDisplay::writeProperties(std::FILE* file) {
    // The mask is written in hexadecimal to match the %X in readProperty. The channel line is
    // written just when the option is on.
    AM_FontControl::writeProperties(file);
    std::fprintf(file, "\nPROPERTY control='%s' name='infodisplaytype' id='0' value='%X'", name, infoMask);
    if (channel) std::fprintf(file, "\nPROPERTY control='%s' name='channel' id='0' value='YES'", name);
}

// An unreadable mask leaves the old one in place. For channel the presence of the line is enough;
// its text is not looked at.
void AM_View_InfoDisplay::readProperty(const char* propertyName, int32_t id, const char* text) {
    const std::string_view key = propertyName ? propertyName : "";
    if (key == "infodisplaytype") {
        unsigned mask = 0;
        if (text && std::sscanf(text, "%X", &mask) == 1) infoMask = mask;
    } else if (key == "channel") {
        channel = true;
    } else {
        AM_FontControl::readProperty(propertyName, id, text);
    }
}

// The display's own four properties are added together or not at all: with 7 font properties and
// room for 10, the result is 7. The entries carry the addresses of members, so they must not be
// used after the display is gone.
int AM_View_InfoDisplay::listProperties(AM_ViewProperty* out, int capacity) {
    const int font = listFontProperties(out, capacity);
    if (capacity < font + 4) return font;
    out[font] = AM_ViewProperty::makeFloat("bigFontScale", &bigFontScale, 1.0f, 5.0f, 2.4f, 0.1f);
    out[font + 1] = AM_ViewProperty::makeFloat("topOffset", &topOffset, -1.0f, 1.0f, 0.05f, 0.01f);
    out[font + 2] = AM_ViewProperty::makeFloat("bottomOffset", &bottomOffset, -1.0f, 1.0f, 0.5f, 0.01f);
    out[font + 3] = AM_ViewProperty::makeFloat("bigOffset", &bigOffset, -1.0f, 1.0f, -0.1f, 0.01f);
    return font + 4;
}
