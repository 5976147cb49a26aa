// A folder on the clipboard or in a drag, and the drops onto a file folder: a folder that is no
// single directory is promised (written on demand through getPromisedPaths), a file folder offers
// its directory, a mark folder or "Favourites" can also offer a favourites file; drops onto a file
// folder go through the list's paste and move.
#include "browser/AM_ClipboardItem.h"
#include "browser/ModulePresetList.h"
#include "browser/PresetFavouriteFolder.h"
#include "browser/PresetFileFolder.h"
#include "browser/PresetFolder.h"
#include "browser/PresetFolderPacking.h"
#include "foundation/AM_DropEffect.h"
#include "presetfile/AM_FileKind.h"

#include <string>
#include <utility>

namespace {

// Offers folders to the clipboard or a drag and carries out drops onto file folders. The
// copyToClipboard overrides choose by mode between a zip, a favourites file and the folder itself,
// and add one item that also carries the product entries of the owning list, if there is one. For
// a drop, dropMenu runs while the drag hovers: it compares what the list could paste with what the
// source allows and settles an effect and its text. Afterwards drop reads the effect stored in the
// drag and hands the content to the list's paste or move.
void addOwnerProductEntries(const PresetFolder& folder, AM_Clipboard::Item& item) {
    if (const ModulePresetList* list = folder.owner()) item.addProductEntries(list->clipboardIdentity());
}

// One promised file of the kind named after the folder; the name is made safe when the file is
// written (getPromisedPaths).
AM_Clipboard::Item promisedFileItem(const PresetFolder& folder, const AM_Clipboard::FileProvider& promiser,
                                    AM_Clipboard::Type kind, const char* extension) {
    AM_Clipboard::Item item;
    item.addProvider(promiser, kind);
    // A folder with the file name "Pads" is announced as "Pads.zip" or "Pads.tavr-fav".
    item.setUserData("DropName", folder.fileName() + extension);
    addOwnerProductEntries(folder, item);
    return item;
}

AM_Clipboard::Item packedFolderItem(const PresetFolder& folder, const AM_Clipboard::FileProvider& promiser) {
    return promisedFileItem(folder, promiser, AM_FileKind::PackedFolder, ".zip");
}

AM_Clipboard::Item favouritesFileItem(const PresetFolder& folder,
                                      const AM_Clipboard::FileProvider& promiser) {
    return promisedFileItem(folder, promiser, AM_FileKind::Favourites, ".tavr-fav");
}

} // namespace

void PresetFolder::copyToClipboard(AM_Clipboard::Content& content, const AM_Clipboard::FileProvider& promiser,
                                   int mode) {
    // Every mode other than 2, including 1, gets the promised folder here; favourites files exist
    // only in the overrides below.
    if (mode == 2) {
        content.addItem(packedFolderItem(*this, promiser));
        return;
    }
    AM_Clipboard::Item item;
    item.addProvider(promiser, AM_FileKind::Folder);
    item.setUserData("DropName", sanitizeDropName(fileName()));
    // This is the cached tree path, such as "\User\Pads", not a path on disk.
    item.addText(path(), PresetFileKind::kFolderDBPath);
    addOwnerProductEntries(*this, item);
    content.addItem(std::move(item));
}

void PresetFileFolder::copyToClipboard(AM_Clipboard::Content& content,
                                       const AM_Clipboard::FileProvider& promiser, int mode) {
    if (mode == 2) {
        content.addItem(packedFolderItem(*this, promiser));
        return;
    }
    // The directory exists already, so the item carries its real path and the promiser is needed
    // only for the zip above.
    AM_Clipboard::Item item(fsPath(), AM_FileKind::Folder);
    addOwnerProductEntries(*this, item);
    content.addItem(std::move(item));
}

void PresetFavouriteFolder::copyToClipboard(AM_Clipboard::Content& content,
                                            const AM_Clipboard::FileProvider& promiser, int mode) {
    if (mode == 1)
        content.addItem(favouritesFileItem(*this, promiser));
    else
        PresetFolder::copyToClipboard(content, promiser, mode);
}

void PresetFavouriteParentFolder::copyToClipboard(AM_Clipboard::Content& content,
                                                  const AM_Clipboard::FileProvider& promiser, int mode) {
    // There is no fallback to the base class: a mode other than 1 or 2 leaves content as it was.
    if (mode == 1)
        content.addItem(favouritesFileItem(*this, promiser));
    else if (mode == 2)
        content.addItem(packedFolderItem(*this, promiser));
}

PresetDropInfo PresetFileFolder::dropMenu(PresetDrag& drag) {
    PresetDropInfo result;
    ModulePresetList* list = owner();
    if (!list || !drag.content || !drag.session) return result;
    const ModulePresetList::PasteInfo info = list->pasteInfo(this, *drag.content);
    if (info.flags == 0) return result;

    using namespace AM_DropEffect;
    const bool copyKey = (drag.session->getCore().modifiers & AM_DragModifier::kControl) != 0;
    const std::uint32_t allowed = drag.allowedEffects();
    // An effect counts only if both the list can carry it out and the drag source allows it.
    const bool canCopy = (info.flags & kCopy) && (allowed & kCopy);
    const bool canMove = (info.flags & kMove) && (allowed & kMove);
    std::uint32_t requested = 0;
    std::int64_t n = 0;
    // The first matching case wins, so content that is entirely packed is unpacked even if it
    // already lies in this folder.
    if (info.count == info.packed) {
        requested = kOwnAction;
    } else if (info.count == info.self) {
        requested = copyKey ? kCopy : 0;
    } else if (info.count == info.inFolder) {
        // Moving entries to where they already are would change nothing, so only a copy with Ctrl
        // held is requested.
        if (copyKey && canCopy) {
            requested = kCopy;
            n = info.count;
        }
    } else if (canMove && (!copyKey || !canCopy)) {
        // Entries already here are not counted as moved: of 5 with 2 in this folder, k is 3. If
        // packed is also 3, nothing is requested; otherwise a move is, together with a copy where
        // possible. Ctrl skips this branch only when copying is possible.
        const std::int64_t k = info.count - info.inFolder;
        n = k;
        requested = k == info.packed ? 0 : (kMove | (canCopy ? kCopy : 0));
    } else if (canCopy) {
        requested = kCopy;
        n = info.count;
    }

    AM_ClipboardDropInfo chosen;
    const std::uint32_t effect =
        AM_DragDrop::chooseDropEffect(chosen, *drag.session, requested, info.sameVolume == info.count);
    result.effect = static_cast<std::int32_t>(effect);
    result.count = static_cast<std::int32_t>(n);
    // The text follows the chosen effect and not the request, which can hold move and copy at
    // once.
    switch (effect) {
    case kCopy:
        if (info.count == info.inFolder) {
            result.text = "Duplicate";
        } else {
            // A single packed entry among the copied ones is enough for the unpacking text.
            result.text = info.packed != 0 ? "Copy And Unpack To %1" : "Copy To %1";
            result.argument = fileName();
        }
        break;
    case kMove:
        result.text = "Move To %1";
        result.argument = fileName();
        break;
    case kOwnAction:
        result.text = "Unpack In %1";
        result.argument = fileName();
        break;
    default:
        break;
    }
    return result;
}

std::vector<std::string> PresetFileFolder::drop(PresetDrag& drag) {
    ModulePresetList* list = owner();
    if (!list || !drag.content) return {};
    std::vector<std::filesystem::path> done;
    // Paste and move rebuild the file folders: this folder is gone afterwards, so nothing below
    // touches it.
    switch (drag.storedEffect()) {
    // Unpacking and copying share the list's paste call; only a move takes another path.
    case AM_DropEffect::kOwnAction:
    case AM_DropEffect::kCopy:
        done = list->pasteFromClipboard(this, *drag.content);
        break;
    case AM_DropEffect::kMove:
        done = list->moveFromClipboard(this, *drag.content);
        break;
    default:
        // With any other stored effect the list is not called and no paths are reported.
        return {};
    }
    std::vector<std::string> paths;
    paths.reserve(done.size());
    for (const auto& p : done)
        paths.push_back(p.string());
    return paths;
}
