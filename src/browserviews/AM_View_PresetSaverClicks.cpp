// The saver's clicks: the browser pane, the module menu and the whole-sound saver's format menu,
// saving, and the commands the menus send back.
#include "browserviews/AM_View_PresetSaver.h"

#include "browser/ModulePresetList.h"
#include "browser/PresetListItem.h"
#include "browserviews/AM_View_PresetManager.h"
#include "browserviews/AM_View_PresetSelector.h"
#include "browserviews/PresetViewText.h"
#include "foundation/AM_DataFolder.h"
#include "foundation/AM_FileSystem.h"
#include "foundation/AM_Log.h"
#include "gui/AM_AGG_ViewMan.h"
#include "gui/AM_ViewControlUndo.h"
#include "gui/AM_View_Interface.h"
#include "params/ParameterInfo.h"
#include "presetdb/AM_PresetManager.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

// Format items carry one of these two flag sets, so the unselected ones still appear as checkable
// entries beside the ticked one.
constexpr uint32_t kSaverCheckable = AM_ViewMenuItem::kCheckable;
constexpr uint32_t kSaverChecked = AM_ViewMenuItem::kCheckable | AM_ViewMenuItem::kChecked;

// Searches by name from the root control on each call, so no pointer to another control is kept
// between clicks. The result is null without a manager, without a root, when nothing has that
// name, or when the node found is not a view control, and callers have to test it.
AM_ViewControl* saverDescendant(AM_IViewMan* viewMan, const char* controlName) {
    AM_Tree* top = viewMan ? viewMan->getRootControl() : nullptr;
    return top ? dynamic_cast<AM_ViewControl*>(top->findByName(controlName)) : nullptr;
}

void saverSeparator(AM_IViewMan* viewMan) {
    viewMan->addMenuItem(0, 0, "-", nullptr, AM_ViewMenuItem::kSeparator);
}

} // namespace

// Gives an empty string rather than null when the manager is not an AM_ViewMan, so openFormatMenu
// can pass the result straight to strcmp.
const char* AM_View_PresetSaver::productName() const {
    const auto* manager = dynamic_cast<const AM_ViewMan*>(viewMan);
    return manager ? manager->getPluginDescription().product.component.c_str() : "";
}

// ---------------------------------------------------------------- clicks

bool AM_View_PresetSaver::mouseDown(float x, float y, uint32_t modifiers) {
    // The connected ports decide what a click means. Without a preset parameter the saver stands
    // for the whole sound. With one, a plain click goes to the browser pane if both openBrowser
    // and a _PresetFolders control are present, and other clicks open the module menu.
    if (!viewMan) return false;
    if (!ports[kPortPreset].parameter) return wholeSoundClick(x, y, modifiers);
    if (!(modifiers & kSecondary) && openBrowser && saverDescendant(viewMan, "_PresetFolders"))
        return openBrowserPane();
    return openModuleMenu(x, y);
}

// Points the shared folder and selector controls at this saver's list, then shows or hides the
// pane that holds them. Several savers can use the same pane, so the controls are rebound before
// visibility is decided.
bool AM_View_PresetSaver::openBrowserPane() {
    // Tuning lists are found under the saver's own list name, other kinds under the long name of
    // the preset parameter.
    const std::string shown =
        presetKind() == AM_IModulePresetList::kKindTuning ? listName : ports[kPortPreset].parameter->longName;
    if (auto* folders = dynamic_cast<AM_View_PresetManager*>(saverDescendant(viewMan, "_PresetFolders"))) {
        folders->setListName(shown);
        folders->bindList();
        folders->invalidate();
    }
    // Has to be read before setCompanion below makes this saver the owner; afterwards the test
    // would be true for any saver and a click could close a pane that had just changed lists.
    bool companionWasThis = false;
    if (auto* selector = dynamic_cast<AM_View_PresetSelector*>(saverDescendant(viewMan, "_ModulePresets"))) {
        companionWasThis = selector->getCompanionOwner() == this;
        selector->setListName(shown);
        // The selector names this saver by its control name: a saver that is gone is simply not found.
        AM_IViewMan* manager = viewMan;
        // The callback holds a copy of the name and no pointer to this saver, because the selector
        // may call it after the saver has been destroyed.
        const std::string saverName = name;
        selector->setCompanion(
            [manager, saverName](const std::string& text) {
                if (auto* saver =
                        dynamic_cast<AM_View_PresetSaver*>(saverDescendant(manager, saverName.c_str())))
                    saver->setPresetNameText(text);
            },
            this);
        // The selector's findList searches by the name given to setListName above, so the name has
        // to be set first.
        selector->setList(selector->findList());
        selector->invalidate();
    }
    if (AM_ViewControl* type = saverDescendant(viewMan, "_PresetType")) type->setText(listName.c_str());
    if (clientPane) {
        // A hidden pane opens. A visible pane closes if this saver already owned the selector,
        // which makes a second click a toggle. If another saver owned it, the pane stays open and
        // now shows this saver's list.
        const bool visible = clientPane->isVisible(false);
        if (!visible)
            clientPane->setVisible(true, kAllLayers, false);
        else if (companionWasThis)
            clientPane->setVisible(false, kAllLayers, false);
        clientPane->invalidate();
    }
    return false;
}

// Builds the popup for a module's presets. Each item holds a command number packed by commandOf,
// which handleEditCommand unpacks once the user has chosen.
bool AM_View_PresetSaver::openModuleMenu(float x, float y) {
    const int kind = presetKind();
    viewMan->createMainMenu(this, x, y, 0);
    if (canCopyPaste) {
        viewMan->addMenuItem(0, commandOf(kCopy), "Copy", nullptr, 0);
        // Paste is greyed unless the process-wide holder contains settings of this module's kind;
        // paste() repeats the test when the command arrives.
        viewMan->addMenuItem(0, commandOf(kPaste), "Paste", nullptr,
                             canPaste() ? 0 : AM_ViewMenuItem::kDisabled);
    }
    if (kind != AM_IModulePresetList::kKindTuning && canSave) {
        char title[128];
        // A long parameter name is cut to fit the 128-byte title, terminating zero included.
        std::snprintf(title, sizeof title, "Save %s Settings", ports[kPortPreset].parameter->longName);
        viewMan->addMenuItem(0, commandOf(kSaveSettings), title, nullptr, 0);
    }
    if (!listName.empty())
        viewMan->addMenuItem(0, commandOf(kShowInExplorer), "Show in Explorer", nullptr, 0);
    if (ModulePresetList* list = findList()) {
        // New files on disk show at once.
        list->refreshList(true);
        if (!list->entries().empty()) {
            saverSeparator(viewMan);
            // The items point at the list's own entries, and a refresh while the menu is open can
            // invalidate those addresses. loadModulePreset therefore compares the address with the
            // current entries before using it.
            for (const PresetListItem& entry : list->entries())
                viewMan->addMenuItem(0, commandOf(kLoadModulePreset), entry.key().c_str(),
                                     const_cast<PresetListItem*>(&entry), 0);
        }
    }
    if (ports[kPortLockable].parameter) {
        saverSeparator(viewMan);
        addMidiLearnMenu(0);
    }
    viewMan->showPopupMenu();
    return false;
}

// Handles clicks for the whole sound: a secondary click opens the format menu, Alt saves at once
// and may step to a neighbour, and a plain click opens the save dialog.
bool AM_View_PresetSaver::wholeSoundClick(float x, float y, uint32_t modifiers) {
    AM_View_Interface* vi = getViewInterface();
    if (modifiers & kSecondary) {
        // The format port is connected on the first secondary click that finds it empty. If no
        // such parameter exists, the click carries on below like any other.
        if (!ports[kPortFormat].parameter && vi)
            if (const ParameterInfo* format = vi->findParameterByName("PCore", "PForm"))
                connectParameterPort(kPortFormat, format);
        if (ports[kPortFormat].parameter) return openFormatMenu(x, y);
    }
    ModulePresetList* list = findList();
    if (modifiers & kAlt) {
        // Saves under the current name without a dialog. When the database is not ready the save
        // is skipped, yet the step to another preset below still takes place.
        if (databaseReady(list)) list->savePreset(list->currentName(), true, false, nullptr);
        // The list is looked up again after the save instead of reusing the earlier pointer.
        // Control is tested first, so Control and Shift together load the previous preset; with
        // neither, the click just saves.
        if (ModulePresetList* again = findList()) {
            if (modifiers & kControl)
                again->loadPreviousPreset();
            else if (modifiers & kShift)
                again->loadNextPreset();
        }
        return false;
    }
    if (!databaseReady(list)) return false;
    const std::string path = list->makeSavePath(list->currentName());
    // The dialog belongs to AM_AGG_ViewMan; under another kind of manager the click has no effect.
    if (auto* window = dynamic_cast<AM_AGG_ViewMan*>(viewMan))
        window->showSavePresetDialog("Presets", path.c_str(),
                                     static_cast<std::intptr_t>(list->nameLengthLimit()));
    return false;
}

// Requires a connected format parameter, which wholeSoundClick checks before calling, since the
// range is read from it without a test.
bool AM_View_PresetSaver::openFormatMenu(float x, float y) {
    AM_View_Interface* vi = getViewInterface();
    const ParameterInfo* format = ports[kPortFormat].parameter;
    viewMan->createMainMenu(this, x, y, 0);
    // Each item carries its own value: a value left out may sit before a shown one.
    formatMenuValues.clear();
    const auto first = static_cast<int32_t>(format->minValue), last = static_cast<int32_t>(format->maxValue);
    std::vector<std::string> titles;
    // The values of the parameter's range are offered in order, at most 256 of them, so an
    // oversized range cannot flood the menu.
    for (int32_t v = first; v <= last && v - first < 256; ++v) {
        char text[64] = {};
        const float value = static_cast<float>(v);
        if (vi) vi->formatParameterValue(static_cast<int32_t>(format->ParamID), &value, text, sizeof text);
        // Skipped values make menu positions differ from parameter values. If the range is 0 to 3
        // and value 1 formats as "nksf", formatMenuValues becomes 0, 2, 3 and the item at position
        // 1 stands for value 2.
        if (std::strcmp(text, "nksf") == 0 || std::strcmp(text, "nksfx") == 0) continue;
        formatMenuValues.push_back(v);
        titles.emplace_back(text);
    }
    const int32_t current = vi ? vi->getPresetSaveFormat() : currentFormat;
    const bool nativeOnly = vi && std::strcmp(vi->getPresetExtension(), "vkp") == 0;
    // Items are added in a second pass because they point into formatMenuValues: growing the
    // vector could move its elements. It must also stay unchanged until the command has been
    // handled.
    for (std::size_t i = 0; i < formatMenuValues.size(); ++i) {
        uint32_t flags = formatMenuValues[i] == current ? kSaverChecked : kSaverCheckable;
        // With the "vkp" extension the native format stays visible but cannot be picked.
        if (nativeOnly && titles[i] == "native") flags |= AM_ViewMenuItem::kDisabled;
        viewMan->addMenuItem(0, commandOf(kFirstFormat + static_cast<uint32_t>(i)), titles[i].c_str(),
                             &formatMenuValues[i], flags);
    }
    if (AM_ViewControl* tags = saverDescendant(viewMan, "TagPane")) {
        saverSeparator(viewMan);
        const bool ready = databaseReady(findList());
        // One of two opposite items is offered, depending on whether the tag pane is showing now.
        if (tags->isVisible(false))
            viewMan->addMenuItem(0, commandOf(kCloseTags), "Close Tags", nullptr,
                                 ready ? 0 : AM_ViewMenuItem::kDisabled);
        else
            viewMan->addMenuItem(0, commandOf(kTagPatch), "Tag this Patch", nullptr,
                                 ready ? 0 : AM_ViewMenuItem::kDisabled);
    }
    if (std::strcmp(productName(), kSettingsModule) == 0) {
        auto* manager = dynamic_cast<AM_ViewMan*>(viewMan);
        // Looks at the kinds the clipboard offers without fetching the text; loadSettingsText
        // checks the content itself.
        const bool offered = manager && manager->getClipboardKinds().count(kSettingsTextKind) != 0;
        viewMan->addMenuItem(0, commandOf(kCopySettingsText), "Copy current settings to clipboard", nullptr,
                             0);
        viewMan->addMenuItem(0, commandOf(kLoadSettingsText), "Load settings from clipboard", nullptr,
                             offered ? 0 : AM_ViewMenuItem::kDisabled);
    }
    viewMan->showPopupMenu();
    return false;
}

// ---------------------------------------------------------------- commands

bool AM_View_PresetSaver::handleEditCommand(float x, float y, int32_t mode, bool chosen, uint32_t item,
                                            void* pointer) {
    // A menu dismissed without a choice counts as handled, and nothing is run.
    if (!chosen) return true;
    // The low 16 bits tell whose command it is and the high 16 bits carry its number: an item of
    // 0x00070002 splits into low 2 and n 7.
    const uint32_t low = item & 0xFFFFu, n = item >> 16;
    // In this mode the pointer is the control to attach as clientPane, the pane that
    // openBrowserPane shows and hides.
    if (mode == kEditMenuContext && low == kAttachPaneCommand) {
        std::printf("adding clientPane to %s\n", name);
        clientPane = static_cast<AM_ViewControl*>(pointer);
        std::printf("done adding clientPane to %s\n", name);
        invalidate();
        return true;
    }
    // Items of the edit menu and items with a foreign low half belong to the base class; their
    // high half must not be read as a saver command.
    if (mode == kEditMenuContext || low != kCommandKind)
        return AM_ViewControl::handleEditCommand(x, y, mode, chosen, item, pointer);
    switch (n) {
    case kSaveSettings:
        saveModuleSettings();
        return true;
    case kShowInExplorer:
        showInExplorer();
        return true;
    case kLoadModulePreset:
        loadModulePreset(pointer);
        return true;
    case kCopy:
        copy();
        return true;
    case kPaste:
        paste();
        return true;
    case kTagPatch:
        showTagPane(true);
        return true;
    case kCloseTags:
        showTagPane(false);
        return true;
    case kCopySettingsText:
        copySettingsText();
        return true;
    case kLoadSettingsText:
        loadSettingsText();
        return true;
    default:
        break;
    }
    // Format commands are open-ended, one number per item from kFirstFormat up, so they are tested
    // after the fixed commands have had their turn.
    if (n >= kFirstFormat) {
        chooseFormat(n, pointer);
        return true;
    }
    return AM_ViewControl::handleEditCommand(x, y, mode, chosen, item, pointer);
}

// Turns a format item back into its parameter value, from the item's pointer if that lies inside
// formatMenuValues, otherwise from its position.
void AM_View_PresetSaver::chooseFormat(uint32_t n, const void* pointer) {
    const std::size_t i = n - kFirstFormat;
    // The pointer is compared with the vector's bounds before it is read, so a null or foreign
    // pointer is never dereferenced here.
    const bool carried =
        !formatMenuValues.empty() && pointer >= static_cast<const void*>(formatMenuValues.data()) &&
        pointer < static_cast<const void*>(formatMenuValues.data() + formatMenuValues.size());
    if (!carried && i >= formatMenuValues.size()) {
        AM_printMessage("menuCommand_FirstFormat -> %d not offered", static_cast<int>(i));
        return;
    }
    // With values 0, 2, 3 and no usable pointer, command kFirstFormat + 1 gives position 1 and so
    // value 2.
    int32_t value = carried ? *static_cast<const int32_t*>(pointer) : formatMenuValues[i];
    const ParameterInfo* format = ports[kPortFormat].parameter;
    const int32_t first = format ? static_cast<int32_t>(format->minValue) : 0;
    AM_printMessage("menuCommand_FirstFormat -> %d", static_cast<int>(value - first));
    if (format) {
        const float v = static_cast<float>(value);
        setPortValueFromNormalized(kPortFormat, &v);
        AM_printMessage("menuCommand_FirstFormat ParameterValueSet -> %f", static_cast<double>(v));
    }
    // The interface is told even when no format parameter is connected; openFormatMenu asks it for
    // the current format when setting the tick.
    if (AM_View_Interface* vi = getViewInterface()) vi->setPresetSaveFormat(value);
}

void AM_View_PresetSaver::showTagPane(bool visible) {
    if (AM_ViewControl* tags = saverDescendant(viewMan, "TagPane")) {
        tags->setVisible(visible, kAllLayers, false);
        tags->invalidate();
    }
}

// Opens the save dialog with a path built from the preset name that the module's parameter holds
// now.
void AM_View_PresetSaver::saveModuleSettings() {
    const ParameterInfo* info = ports[kPortPreset].parameter;
    AM_View_Interface* vi = getViewInterface();
    ModulePresetList* list = info && vi ? PresetViewText::findList(vi, info->longName) : nullptr;
    if (!list) return;
    const auto* text = static_cast<const char*>(vi->getParameterValue(static_cast<int32_t>(info->ParamID)));
    // For this text parameter maxValue serves as the capacity in bytes. It bounds the read below,
    // as the text may fill its buffer without a terminating zero; a capacity of 0 gives an empty
    // name.
    const std::size_t capacity = info->maxValue > 0.0f ? static_cast<std::size_t>(info->maxValue) : 0;
    const std::string current = text ? std::string(text, strnlen(text, capacity)) : std::string();
    const std::string path = list->makeSavePath(current);
    list->setNameParameter(static_cast<int32_t>(info->ParamID));
    if (auto* window = dynamic_cast<AM_AGG_ViewMan*>(viewMan))
        window->showSavePresetDialog(info->longName, path.c_str(), static_cast<std::intptr_t>(capacity));
}

void AM_View_PresetSaver::loadModulePreset(const void* pointer) {
    ModulePresetList* list = findList();
    if (!list || !pointer) return;
    // The menu's entry is only used while it still belongs to the list (a tick may have refreshed it).
    const std::vector<PresetListItem>& entries = list->entries();
    const PresetListItem* entry = nullptr;
    // Compares addresses without reading through the menu's pointer, so a stale one simply matches
    // nothing and the command ends.
    for (const PresetListItem& e : entries)
        if (&e == pointer) entry = &e;
    if (!entry) return;
    // The name is copied first because loading may rebuild the entries and leave the pointer
    // invalid.
    const std::string entryName = entry->record().name;
    // The undo step takes its state before the load and is committed after the name has been set,
    // so that one undo covers both.
    viewMan->addPendingUndo(new AM_ViewControl_StateUndo(viewMan, this));
    list->loadPreset(*entry);
    setPresetNameText(entryName);
    viewMan->addUndo();
}

// Reveals the file of the shown preset if it can be found on disk, and otherwise falls back to the
// module's preset folder.
void AM_View_PresetSaver::showInExplorer() {
    if (listName.empty() || !viewMan || !getViewInterface()) return;
    if (!presetNameText.empty())
        if (ModulePresetList* list = findList()) {
            std::filesystem::path found;
            // The loop runs to the end, so among entries with equal names the last one is
            // revealed.
            for (const PresetListItem& e : list->entries())
                if (e.record().name == presetNameText) found = e.path();
            // The error_code overload keeps exists from throwing on an unreadable path; a failed
            // test counts as not found.
            std::error_code error;
            if (!found.empty() && std::filesystem::exists(found, error)) {
                AM_FilesystemSupport::revealInExplorer(found);
                return;
            }
        }
    // The module's folder needs the plug-in's names, which the window-level manager carries.
    auto* manager = dynamic_cast<AM_ViewMan*>(viewMan);
    if (!manager) return;
    const AM_ProductNames& names = manager->getPluginDescription().product;
    const std::optional<std::filesystem::path> folder = SFindModuleDirectory(
        1, names.maker, names.component, names.product, AM_PresetManager::modulePresetFolderName(listName));
    std::error_code error;
    // A folder that has not been created yet is not revealed, and the command ends silently.
    if (folder && std::filesystem::exists(*folder, error)) AM_FilesystemSupport::revealInExplorer(*folder);
}
