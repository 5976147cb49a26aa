// The saver's settings: a module's settings through the process-wide holder (copied in one editor,
// pasted into a module of the same kind in any editor of the process), the whole sound as a
// "#pgm=" text on the system clipboard, and preset files dropped on the saver.
#include "browserviews/AM_View_PresetSaver.h"

#include "browser/AM_ClipboardItem.h"
#include "browser/ModulePresetList.h"
#include "foundation/AM_Log.h"
#include "foundation/AM_Utf8.h"
#include "gui/AM_IModulePresetList.h"
#include "gui/AM_ViewControlUndo.h"
#include "gui/AM_View_Interface.h"
#include "presetdb/AM_PresetManager.h"

#include <fmt/format.h>

#include <exception>
#include <memory>
#include <stdexcept>

namespace {

// One per process, from the first copy until the library unloads. All editors of a process run
// their GUI on the host's GUI thread, so copies and pastes never overlap.
std::unique_ptr<AM_View_PresetSaver::SettingsClipboard>& presetSaverSettingsHolder() {
    // An empty pointer means nothing has been copied yet. It is returned by reference so that
    // copy() can create the content in place.
    static std::unique_ptr<AM_View_PresetSaver::SettingsClipboard> holder;
    return holder;
}

} // namespace

// Null until the first copy. The holder keeps ownership, and its content changes with the next
// copy from any editor, so callers should not store the pointer.
const AM_View_PresetSaver::SettingsClipboard* AM_View_PresetSaver::settingsClipboard() {
    return presetSaverSettingsHolder().get();
}

// ---------------------------------------------------------------- module settings

void AM_View_PresetSaver::copy() {
    AM_printMessage("void AM_View_PresetSaver::copy()");
    AM_View_Interface* vi = getViewInterface();
    if (!vi) return;
    // Takes the state of the one module named by listName; without an interface the earlier
    // content of the holder stays as it was.
    std::vector<char> state = vi->getStateInfo(listName.c_str());
    // The state setter takes the text with its terminating zero.
    if (state.empty() || state.back() != '\0') state.push_back('\0');
    auto& holder = presetSaverSettingsHolder();
    if (!holder) holder = std::make_unique<SettingsClipboard>();
    // The kind is stored as the module's preset folder name, and canPaste derives its own side the
    // same way. Lists that share a folder name can therefore exchange settings even if their list
    // names differ.
    holder->kindName = AM_PresetManager::modulePresetFolderName(listName);
    holder->presetName = presetNameText;
    holder->state = std::move(state);
}

// False before the first copy and for settings of another kind. The module menu uses it to grey
// Paste, and paste() uses it as its guard.
bool AM_View_PresetSaver::canPaste() const {
    const SettingsClipboard* holder = settingsClipboard();
    return holder && holder->kindName == AM_PresetManager::modulePresetFolderName(listName);
}

void AM_View_PresetSaver::paste() {
    AM_View_Interface* vi = getViewInterface();
    // canPaste() has to succeed before the holder is dereferenced below, since it also rules out
    // the empty holder.
    if (!canPaste() || !vi || !viewMan) return;
    const SettingsClipboard& holder = *settingsClipboard();
    // The undo object is made before the state changes, and addUndo closes the step after the name
    // and parameters are updated. Creating it later would record the pasted settings as the state
    // to return to.
    viewMan->addPendingUndo(new AM_ViewControl_StateUndo(viewMan, this));
    // The size includes the terminating zero that copy() made sure of.
    vi->setStateInfo(holder.state.data(), static_cast<std::uint32_t>(holder.state.size()), listName.c_str());
    setPresetNameText(holder.presetName);
    vi->refreshAllParameters();
    viewMan->addUndo();
}

// ---------------------------------------------------------------- settings text

void AM_View_PresetSaver::copySettingsText() {
    AM_View_Interface* vi = getViewInterface();
    if (!vi) return;
    const std::vector<char> state = vi->getStateInfo(kSettingsModule);
    // The state may end in a zero or contain one; the text stops at the first, so no zero byte
    // reaches the clipboard.
    const std::string stateText(state.data(), strnlen(state.data(), state.size()));
    // The name takes the first line and the state follows: name Bass and state a=1 give
    // "#pgm=Bass", a newline, then "a=1". loadSettingsText splits at that first newline.
    const std::string text = fmt::format("#pgm={}\n{}", vi->getPresetnameFromState(), stateText);
    AM_Clipboard::Content items;
    // The text is tagged with its own kind, which openFormatMenu looks for when deciding whether
    // loading can be offered.
    items.addItem(AM_Clipboard::Item::fromText(text, kSettingsTextKind));
    if (!PresetViewDrags::copyToClipboard(viewMan, items))
        AM_printMessage("menuCommand_CopyPresetToClipBoard -> no clipboard");
}

bool AM_View_PresetSaver::loadSettingsText() {
    AM_View_Interface* vi = getViewInterface();
    std::optional<std::string> text;
    // Goes through the items until one of the settings kind yields text; an item that claims the
    // kind but returns nothing does not end the search.
    if (std::optional<AM_Clipboard::Content> content = PresetViewDrags::pasteContent(viewMan))
        for (const AM_Clipboard::Item& item : content->items)
            if (item.hasEntry(kSettingsTextKind, AM_Clipboard::Entry::kText, false) ||
                item.hasEntry(kSettingsTextKind, AM_Clipboard::Entry::kText, true))
                if ((text = item.getData(kSettingsTextKind))) break;
    if (!text) {
        AM_printMessage("menuCommand_LoadPresetFromClipBoard -> clipboard is empty?");
        return false;
    }
    // A text without the program line is not settings text; its first bytes are no name to skip.
    const std::string prefix = kProgramPrefix;
    if (text->compare(0, prefix.size(), prefix) != 0) {
        AM_printMessage("menuCommand_LoadPresetFromClipBoard -> clipboard text is no '#pgm=' settings text");
        return false;
    }
    if (!vi) return false;
    // In "#pgm=Bass", newline, "a=1" the prefix is 5 bytes long and the newline sits at index 9,
    // so the name is the 4 bytes from index 5. Without a newline the rest of the text is the name.
    const std::size_t lineEnd = text->find('\n', prefix.size());
    std::string presetName = text->substr(
        prefix.size(), lineEnd == std::string::npos ? std::string::npos : lineEnd - prefix.size());
    if (presetName.size() > kProgramNameLimit) presetName.resize(kProgramNameLimit);
    vi->presentPresetChanged();
    vi->externSetPresetName(presetName.c_str());
    // A text that has just the program line sets the name, leaves the settings alone and still
    // counts as loaded.
    if (lineEnd == std::string::npos) return true;
    // The substring starts at the line end itself, so the state passed on begins with the newline.
    const std::string state = text->substr(lineEnd);
    // The added 1 counts the terminating zero that c_str() supplies.
    vi->setStateInfo(state.c_str(), static_cast<std::uint32_t>(state.size() + 1), kSettingsModule);
    return true;
}

// ---------------------------------------------------------------- drops

AM_ClipboardDropInfo AM_View_PresetSaver::getDropFeedback(AM_DragDrop::Session& session) {
    // Stays at its defaults on each early return; a drop effect and message are filled in once all
    // the tests below have passed.
    AM_ClipboardDropInfo info;
    ModulePresetList* list = findList();
    // Without a list or a dragOf function there is nothing to ask, and the drag is treated like
    // one that carries no presets.
    std::unique_ptr<PresetViewDrag> drag = list && dragOf ? dragOf(session) : nullptr;
    if (!drag) return info;
    const AM_Clipboard::ListIdentity identity = list->clipboardIdentity();
    const std::vector<std::filesystem::path> usable = drag->content.collectEntriesForList(
        AM_Clipboard::Query::ofKinds(list->supportedClipboardTypes()), &identity);
    AM_DragDrop::SessionCore& core = session.getCore();
    // Exactly one item with exactly one usable file of a compatible product is accepted. Two
    // dragged presets give two usable paths and so no drop offer.
    if (usable.size() != 1 || drag->content.items.size() != 1 ||
        drag->content.items.front().checkProductCompatibility(identity) != 0)
        return info;
    if (!(core.allowedEffects & AM_DropEffect::kCopy)) return info;
    switch (list->kind()) {
    case 0:
        // The message keeps %1 as the place for the path, which travels separately in insert.
        info.message = "Load Preset %1";
        break;
    case AM_IModulePresetList::kKindTuning:
        info.message = "Load Tune File %1";
        break;
    case AM_IModulePresetList::kKindModule:
        info.message = "Load " + listName + " Preset %1";
        break;
    default:
        // Leaves through an exception, which dragOver catches and logs.
        throw std::runtime_error("unsupported type");
    }
    // The path is converted to UTF-8 and copied byte by byte, because a u8string cannot be
    // assigned to a plain string directly.
    const std::u8string path = usable.front().u8string();
    info.insert.assign(path.begin(), path.end());
    info.dropEffect = AM_DropEffect::kCopy;
    return info;
}

void AM_View_PresetSaver::dragOver(AM_DragDrop::Session& session) {
    // Exceptions end here so that none escapes into the drag-and-drop caller; after one, the
    // session gets the default answer.
    AM_ClipboardDropInfo info;
    try {
        info = getDropFeedback(session);
    } catch (const std::exception& e) {
        AM_printMessage("%s", e.what());
        info = AM_ClipboardDropInfo{};
    }
    session.getCore().currentDropInfo.dropEffect = info.dropEffect;
    session.getCore().describe(info.message, info.insert);
}

bool AM_View_PresetSaver::drop(AM_DragDrop::Session& session) {
    // The drop does its own lookup and does not rely on an earlier dragOver, as the list or the
    // drag content may have changed since.
    ModulePresetList* list = findList();
    std::unique_ptr<PresetViewDrag> drag = list && dragOf ? dragOf(session) : nullptr;
    if (!drag) return false;
    std::vector<std::filesystem::path> paths;
    try {
        paths = drag->content.resolvePaths(list->clipboardIdentity());
    } catch (const std::exception& e) {
        AM_printMessage("%s", e.what());
        return false;
    }
    // The saver shows one preset, so anything other than a single resolved path is refused before
    // loading starts.
    if (paths.size() != 1) return false;
    list->loadPresetFile(paths.front());
    // The shown name is the file name without folder and last extension: "Warm.Pad.x" becomes
    // "Warm.Pad".
    const std::u8string stem = paths.front().stem().u8string();
    std::string shown(stem.begin(), stem.end());
    const std::uint64_t limit = list->nameLengthLimit();
    // The limit counts bytes, and 0 means no limit. With a limit of 32, a name of 31 bytes stays
    // whole and one of 32 is shortened.
    if (limit > 0 && shown.size() >= limit) {
        try {
            shown = AM_STD::truncateUTF8(shown, static_cast<std::size_t>(limit));
        } catch (const std::exception&) {
            // If the UTF-8 cut throws, the name is cut by plain bytes to one below the limit, 31
            // for a limit of 32.
            shown.resize(static_cast<std::size_t>(limit - 1));
        }
    }
    setPresetNameText(shown);
    return true;
}
