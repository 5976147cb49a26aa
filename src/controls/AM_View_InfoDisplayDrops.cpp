// The info display as a drop target: one preset of the main list, loaded as it is or first copied
// into the selected file folder.
#include "controls/AM_View_InfoDisplay.h"

#include "browser/ModulePresetList.h"
#include "browser/PresetFileFolder.h"
#include "browser/PresetFolderDrops.h"
#include "browser/PresetFolderPacking.h"
#include "controls/PresetViewDrag.h"
#include "gui/AM_ViewMan.h"

namespace {

// The selected folder when it is a file folder with a directory; copies go there.
PresetFileFolder* copyTarget(ModulePresetList& list) {
    // The cast gives null when no folder is selected or when it is another kind of folder, so
    // callers need one null test for these and for a folder without a directory.
    auto* folder = dynamic_cast<PresetFileFolder*>(list.selectedFolder());
    return folder && !folder->fsPath().empty() ? folder : nullptr;
}

// The one entry of the list's kinds the drag brings; null for none or several.
const PresetDraggedEntry* singleEntry(const std::vector<PresetDraggedEntry>& entries) {
    // The pointer refers into the caller's vector, which must therefore outlive it.
    return entries.size() == 1 ? &entries.front() : nullptr;
}

} // namespace

bool AM_View_InfoDisplay::getDropFeedback(PresetDropInfo& result, PresetDrag& drag,
                                          const PresetListDragSource* source) {
    result = PresetDropInfo{};
    // Clearing the effect first matters because drop() reads it back: a copy stored by an earlier
    // hover must not survive a refusal below.
    drag.storeEffect(0);
    auto* manager = dynamic_cast<AM_ViewMan*>(viewMan);
    if (manager && (manager->isSoundsetJobRunning() || manager->isPresetScanRunning())) return false;
    ModulePresetList* list = presetList();
    if (!list) return false;
    if (source && source->sourceName() != list->typeName()) return false;
    const std::vector<PresetDraggedEntry> entries = collectEntries(drag, list->supportedClipboardTypes());
    const PresetDraggedEntry* entry = singleEntry(entries);
    if (!entry || !list->database(1)) return false;
    // Zero means compatible. This is the one refusal that sets its own text; the others leave the
    // default one in result.
    if (entry->item->checkProductCompatibility(*list) != 0) {
        result.text = "Not Allowed (preset not compatible)";
        return false;
    }
    PresetFileFolder* target = nullptr;
    // A plain drag asks to load the file where it is. Control asks for a copy, but without a
    // usable target folder the request stays a plain load.
    uint32_t wanted = AM_DropEffect::kOwnAction;
    if (drag.session && (drag.session->getCore().modifiers & AM_DragModifier::kControl)) {
        target = copyTarget(*list);
        if (target) wanted = AM_DropEffect::kCopy;
    }
    uint32_t effect = 0;
    // Nothing falls back here: if a copy is wanted and the drag does not offer one, the effect
    // stays 0 and the drop is refused, even if a plain load is on offer.
    if (wanted == AM_DropEffect::kCopy && drag.offers(AM_DropEffect::kCopy))
        effect = AM_DropEffect::kCopy;
    else if (wanted == AM_DropEffect::kOwnAction && drag.offers(AM_DropEffect::kOwnAction))
        effect = AM_DropEffect::kOwnAction;
    drag.storeEffect(effect);
    if (effect == 0 || effect != wanted) return false;
    result.count = 1;
    result.effect = static_cast<int32_t>(effect);
    if (effect == AM_DropEffect::kCopy) {
        result.text = "Load & Copy to %1";
        // Assigning by iterators takes the UTF-8 bytes whatever character type u8string returns,
        // which differs between C++17 and C++20.
        const auto u = target->fsPath().u8string();
        result.argument.assign(u.begin(), u.end());
    } else {
        result.text = "Load Preset";
    }
    return true;
}

// Whether to copy is decided by the effect that getDropFeedback stored in the drag, not by the
// keys held now, so the feedback has to run before the drop.
bool AM_View_InfoDisplay::drop(PresetDrag& drag) {
    ModulePresetList* list = presetList();
    if (!list || !list->database(1)) return false;
    const std::vector<PresetDraggedEntry> entries = collectEntries(drag, list->supportedClipboardTypes());
    const PresetDraggedEntry* entry = singleEntry(entries);
    // A promised file has no path yet: nothing to load.
    if (!entry || entry->entry->promised || entry->entry->path.empty()) return false;
    const std::filesystem::path path = entry->entry->path;
    if (!validateDroppedPresets(*list, {path})) return false;
    if (drag.storedEffect() == AM_DropEffect::kCopy) {
        // The selection is looked up again, since it may have changed after the hover; without a
        // target nothing is copied or loaded.
        PresetFileFolder* target = copyTarget(*list);
        if (!target) return false;
        const std::vector<std::string> copied = target->drop(drag);
        if (copied.empty()) return false;
        // Loads the new copy in the folder, not the dragged source file.
        return list->loadPresetFile(std::filesystem::path(copied.front()));
    }
    return list->loadPresetFile(path);
}

void AM_View_InfoDisplay::dragOver(AM_DragDrop::Session& session) {
    // The window object owns the drag that the next line points into, so it has to live until the
    // method ends. An installed dragOf replaces it completely, and then no source list is checked.
    std::unique_ptr<PresetViewDrag> window = dragOf ? nullptr : PresetViewDrags::fromSession(session);
    PresetDrag* drag = dragOf ? dragOf(session) : window ? &window->drag->drag : nullptr;
    PresetDropInfo info;
    if (drag) {
        getDropFeedback(info, *drag, window ? window->source : nullptr);
    } else {
        // getDropFeedback does not run in this case, so the effect has to be cleared here.
        session.getCore().currentDropInfo.dropEffect = 0;
    }
    session.getCore().describe(info.text, info.argument);
}

bool AM_View_InfoDisplay::drop(AM_DragDrop::Session& session) {
    std::unique_ptr<PresetViewDrag> window = dragOf ? nullptr : PresetViewDrags::fromSession(session);
    PresetDrag* drag = dragOf ? dragOf(session) : window ? &window->drag->drag : nullptr;
    // The check for the same list is repeated here because drop(PresetDrag&) is not told the
    // source.
    if (window && window->source) {
        const ModulePresetList* list = presetList();
        if (!list || window->source->sourceName() != list->typeName()) return false;
    }
    return drag && drop(*drag);
}
