// Clipboard content in and out of a preset list: items for copied presets, the summary of what a
// paste would meet, pasting and moving into a file folder, and the report of refused items.
#include "browser/AM_ClipboardItem.h"
#include "browser/AM_ClipboardPromises.h"
#include "browser/AM_PresetListViewMan.h"
#include "browser/ModulePresetListTransferPlan.h"
#include "browser/PresetFileFolder.h"
#include "foundation/AM_FileSystem.h"
#include "foundation/AM_Log.h"
#include "presetdb/AM_PresetDatabase.h"
#include "presetdb/AM_PresetDatabaseImpl.h"
#include "presetfile/AM_FileKind.h"
#include "presetfile/AM_ParserPresetKind.h"

#include <fmt/format.h>
#include <memory>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

namespace {

using AM_Clipboard::Entry;
using AM_Clipboard::Query;

// Adapter through which AM_Parser::presetKind questions a clipboard item. It holds references
// only, so the item and the list identity must outlive it; checkPath builds one per call and drops
// it on return.
struct KindItem final : AM_Parser::PresetKindItem {
    KindItem(const AM_Clipboard::Item& item, const AM_Clipboard::ListIdentity& list)
        : item_(item), list_(list) {}
    // The mere presence of a ShortModuleType entry answers this; its content is not read here.
    bool hasShortModuleType() const override {
        return item_.findEntry(Query::ofKinds({AM_FileKind::ShortModuleType})) != nullptr;
    }
    int checkProductCompatibility() const override { return item_.checkProductCompatibility(list_); }
    const AM_Clipboard::Item& item_;
    const AM_Clipboard::ListIdentity& list_;
};

// The list's side of the same check. It returns views into the identity's strings, so the identity
// must stay alive and unchanged while a result is in use.
struct KindList final : AM_Parser::PresetKindList {
    explicit KindList(const AM_Clipboard::ListIdentity& list) : list_(list) {}
    std::string_view runningProduct() const override { return list_.product; }
    std::string_view moduleName() const override { return list_.moduleType; }
    const AM_Clipboard::ListIdentity& list_;
};

// The code of a path checked for the list; 0 fits.
int checkPath(const AM_Clipboard::Item& item, const AM_Clipboard::ListIdentity& identity,
              const fs::path& path) {
    const KindItem kindItem(item, identity);
    return AM_Parser::presetKind(&kindItem, KindList(identity), path);
}

// Marks the item rather than collecting errors apart. reportRefusedItems later reads the mark
// under the same key and casts it to exactly AM_Clipboard::Error, so key and type must change in
// both places together.
void refuse(AM_Clipboard::Item& item, int code) {
    item.setUserData("ClipboardError", AM_Clipboard::Error{code});
}

// Takes the kinds by value, so the caller's identity.accepted keeps its own content while the
// result gains the folder kinds.
std::vector<int> withKinds(std::vector<int> kinds, std::initializer_list<int> more) {
    kinds.insert(kinds.end(), more.begin(), more.end());
    return kinds;
}

} // namespace

AM_Clipboard::ListIdentity ModulePresetList::clipboardIdentity() const {
    AM_Clipboard::ListIdentity identity;
    identity.listKind = kind_;
    // Without a view manager the product stays empty, and the identity is still returned.
    identity.product = viewMan_ ? viewMan_->productNames().component : std::string();
    identity.subProduct = subProductName_;
    identity.moduleType = typeName_;
    try {
        // If this throws, accepted stays empty. The paste methods then still match folders,
        // because they append the folder kinds themselves.
        identity.accepted = supportedClipboardTypes();
    } catch (const std::runtime_error&) {
        // A list of an unknown kind takes nothing.
    }
    return identity;
}

void ModulePresetList::toClipboardItems(const std::vector<fs::path>& paths,
                                        AM_Clipboard::Content& content) const {
    // A list that has a preset database but cannot get it adds nothing; a list without one carries
    // on.
    if (presetDatabase_ && !database(1)) return;
    const AM_Clipboard::ListIdentity identity = clipboardIdentity();
    for (const fs::path& path : paths) {
        int kind = 0;
        switch (kind_) {
        case 0: {
            // Looked up among the whole-preset kinds, so a ".vkp" is a preset this list takes back.
            kind = AM_FileKind::kindOfPath(path, AM_FileKind::Patch);
            // A path whose kind is not recognised is still offered as a whole preset instead of
            // being dropped.
            if (kind == AM_FileKind::None) kind = AM_FileKind::Patch;
            break;
        }
        case 2:
            kind = AM_FileKind::ModulePreset;
            break;
        case 4:
            kind = AM_FileKind::Tuning;
            break;
        default:
            // Thrown while handling the first path, before anything is added, since kind_ is the
            // same for each path. An empty path list never gets here.
            throw std::runtime_error("unsupported type");
        }
        AM_Clipboard::Item item(path, kind);
        item.addProductEntries(identity);
        content.addItem(std::move(item));
    }
}

// Dry run for a paste: it only counts and sets flags, and neither unpacks promises nor marks items
// as refused. A null destination, or one that is not a PresetFileFolder, gives an empty result.
ModulePresetList::PasteInfo ModulePresetList::pasteInfo(PresetFolder* destination,
                                                        const AM_Clipboard::Content& content) const {
    PasteInfo info;
    if (presetDatabase_ && !database(1)) return info;
    auto* folder = dynamic_cast<PresetFileFolder*>(destination);
    if (!folder) return info;
    const fs::path target = folder->fsPath();
    const AM_Clipboard::ListIdentity identity = clipboardIdentity();
    const Query accepted =
        Query::ofKinds(withKinds(identity.accepted, {AM_FileKind::Folder, AM_FileKind::PackedFolder}));
    std::int64_t plain = 0;
    for (const AM_Clipboard::Item& item : content.items) {
        const Entry* entry = item.findEntry(accepted);
        if (!entry) continue;
        if (item.findEntry(Query::ofKinds({AM_FileKind::ShortModuleType})) &&
            item.checkProductCompatibility(identity) != 0)
            break;
        ++info.count;
        // A promised folder has no path to compare yet. It is in count but not in plain, which is
        // enough to keep AllMovable off.
        if (entry->promised && entry->kind == AM_FileKind::Folder) continue;
        if (entry->kind == AM_FileKind::PackedFolder) {
            ++info.packed;
            continue;
        }
        if (!entry->holdsPath()) continue;
        const fs::path& path = entry->path();
        std::error_code ec;
        // The folder being pasted is the destination itself. A failed comparison, for instance on
        // a missing path, sets ec and counts as not the same.
        if (entry->kind == AM_FileKind::Folder && fs::equivalent(path, target, ec) && !ec) {
            ++info.self;
            continue;
        }
        ec.clear();
        // The item already lies directly in the destination.
        if (fs::equivalent(path.parent_path(), target, ec) && !ec) {
            ++info.inFolder;
            continue;
        }
        // plain counts the items that have a path and are neither the destination nor directly
        // inside it.
        ++plain;
        const AM_VolumeAnswer volume = AM_FilesystemSupport::pathsOnSameVolume(target, path);
        if (volume.valid && volume.sameVolume) ++info.sameVolume;
    }
    // Needed before the flags: with nothing counted, plain == info.count would hold as 0 == 0 and
    // set AllMovable.
    if (info.count == 0) return PasteInfo{};
    if (info.packed > 0) info.flags |= PasteInfo::HasPackedFolders;
    // Example: one packed folder, one preset already in the destination and one from elsewhere
    // give count 3, packed 1, inFolder 1 and plain 1. Both content flags are set, AllMovable is
    // not.
    if (info.packed < info.count) info.flags |= PasteInfo::HasOtherItems;
    if (plain == info.count) info.flags |= PasteInfo::AllMovable;
    return info;
}

// Returns None when nothing clashes, the chosen handling when the user picks one, and nullopt when
// the transfer must not run. Callers have to test for nullopt before copying or moving anything.
std::optional<ModulePresetList::ConflictAnswer>
ModulePresetList::askTransferQuestion(const TransferPlan& plan, bool move, const std::string& destination) {
    const std::vector<const TransferJob*> clashes = plan.conflicts();
    std::size_t folders = 0, presets = 0;
    for (const TransferJob* job : clashes)
        (job->kind == TransferJob::Kind::File ? presets : folders) += 1;
    const std::size_t n = folders + presets;
    if (n == 0) return ConflictAnswer::None;
    // The singular is capitalised because it opens the sentence, while the plural follows a
    // number. One folder and one preset make n 2 and "items", so the mixed word never meets the
    // single-name texts below.
    const std::string word = presets == 0   ? (folders == 1 ? "Folder" : "folders")
                             : folders == 0 ? (presets == 1 ? "Preset" : "presets")
                                            : "items";
    std::string title, text;
    if (n == 1) {
        const std::string name = clashes.front()->target.filename().string();
        title = move ? fmt::format("{} {} already exists.", word, name)
                     : fmt::format("{} '{}' already exists.", word, name);
        text = move ? fmt::format("{} {} already exists at {}.", word, name, destination)
                    : fmt::format("{} '{}' already exists at '{}'.", word, name, destination);
    } else {
        title = fmt::format("{} {} already exists.", n, word);
        text = move ? fmt::format("{} {} already exists at {}.", n, word, destination)
                    : fmt::format("{} {} already exists at '{}'.", n, word, destination);
    }
    // With no view manager to ask, a clash cancels the transfer, so nothing is replaced unasked.
    const std::string answer =
        viewMan_ ? viewMan_->askQuestion(title, text + "\nWhat to do?", {"Replace", "Keep Both", "Cancel"})
                 : "Cancel";
    // The answer is matched by its button text, so these strings must equal the labels passed
    // above. Any other answer counts as cancel.
    if (answer == "Replace") return ConflictAnswer::Replace;
    if (answer == "Keep Both") return ConflictAnswer::KeepBoth;
    return std::nullopt;
}

// Works in two stages: the loop sorts the items into tree folders, unpacked promises and plain
// paths, then the plan asks once about clashes and copies everything. Refused items are marked on
// the way and reported at the end; the other items still go through.
std::vector<fs::path> ModulePresetList::pasteFromClipboard(PresetFolder* destination,
                                                           AM_Clipboard::Content& content) {
    if (presetDatabase_ && !database(1)) return {};
    auto* folder = dynamic_cast<PresetFileFolder*>(destination);
    if (!folder) return {};
    const fs::path target = folder->fsPath();
    const std::string shownDestination = folder->treePath();
    const AM_Clipboard::ListIdentity identity = clipboardIdentity();
    const std::vector<int> kinds =
        withKinds(identity.accepted, {AM_FileKind::Folder, AM_FileKind::PackedFolder});
    // The promise records live until the paste ends; their temporary files go with them.
    std::vector<std::unique_ptr<AM_Clipboard::PromisedFile>> promises;
    // Some of these paths point into the promises' temporary files, so the copying must happen
    // while promises is still in scope.
    std::vector<fs::path> sources;
    TransferPlan plan(*this);
    for (AM_Clipboard::Item& item : content.items) {
        const Entry* entry = item.findEntry(Query::ofKinds(kinds));
        if (!entry) continue;
        std::optional<std::string> folderPath;
        if (item.findEntry(Query::ofKinds({AM_FileKind::FolderDbPath})))
            folderPath = item.getData(AM_FileKind::FolderDbPath);
        // All conditions must hold for the shortcut through the tree. A promised folder without a
        // tree path, or one that fails the compatibility check, falls through and is unpacked like
        // any other promise.
        if (entry->promised && entry->kind == AM_FileKind::Folder && folderPath &&
            item.checkProductCompatibility(identity) == 0) {
            // A folder of this tree (a bank, a tag): its presets are copied. Gone from the tree: skipped.
            PresetFolder* browserFolder = rootFolder_ ? rootFolder_->findByPath(*folderPath, false) : nullptr;
            if (browserFolder) plan.addBrowserFolder(browserFolder, target);
            continue;
        }
        if (entry->kind == AM_FileKind::PackedFolder || entry->promised) {
            promises.push_back(std::make_unique<AM_Clipboard::PromisedFile>(
                item, entry->kind, entry->kind == AM_FileKind::PackedFolder));
            // Unpacking comes before checkPath because the check needs a real path, which a
            // promise does not have until now.
            const std::optional<fs::path> made = AM_Clipboard::unpackPromises(*promises.back());
            if (!made) continue;
            if (const int code = checkPath(item, identity, *made)) {
                refuse(item, code);
                continue;
            }
            std::error_code ec;
            // For a directory, the entries listed from it are pasted instead of the unpacked
            // directory itself.
            if (fs::is_directory(*made, ec)) {
                for (const fs::path& p : AM_FilesystemSupport::list(*made, 1))
                    sources.push_back(p);
            } else {
                sources.push_back(*made);
            }
            continue;
        }
        if (!entry->holdsPath()) continue;
        if (const int code = checkPath(item, identity, entry->path())) {
            refuse(item, code);
            continue;
        }
        sources.push_back(entry->path());
    }
    // Added in one go after the loop, so that the single question below covers the clashes of all
    // items together.
    plan.addPaths(sources, target);
    const std::optional<ConflictAnswer> answer = askTransferQuestion(plan, false, shownDestination);
    // Cancelling leaves before copyAll, so nothing is copied, no folders are rebuilt and no
    // refusals are reported.
    if (!answer) return {};
    plan.copyAll(*answer);
    // Fetched before the rebuild below; from here on neither folder nor destination may be used.
    std::vector<fs::path> results = plan.results();
    // The destination folder object may not survive the rebuild.
    if (AM_Presets::Database* db = database(1)) db->impl().recreateFolderCache();
    rebuildFileFolders();
    notifyFoldersChanged();
    broadcastFolderContentChanged();
    reportRefusedItems(content, kinds, "Can not Copy!", "Can not Copy all Files!");
    return results;
}

// Unlike pasting, this accepts any destination that has a file system path, leaves packed folders
// out of its kinds and cannot take promised files.
std::vector<fs::path> ModulePresetList::moveFromClipboard(PresetFolder* destination,
                                                          AM_Clipboard::Content& content) {
    if (presetDatabase_ && !database(1)) return {};
    if (!destination) return {};
    const fs::path target = destination->fileSystemPath();
    if (target.empty()) return {};
    const AM_Clipboard::ListIdentity identity = clipboardIdentity();
    const std::vector<int> kinds = withKinds(identity.accepted, {AM_FileKind::Folder});
    std::vector<fs::path> sources;
    for (auto& [item, entry] : content.collectEntries(Query::ofKinds(kinds))) {
        // There is no source file to move for a promise, so it is logged and skipped while the
        // remaining items go on.
        if (entry->promised) {
            AM_printMessage("ERROR[ModulePresetList::moveFromClipboard]: Can not move promised files.");
            continue;
        }
        if (!entry->holdsPath()) continue;
        // Only folders pass through checkPath here; entries of the other kinds are taken as
        // collectEntries selected them.
        if (entry->kind == AM_FileKind::Folder)
            if (const int code = checkPath(*item, identity, entry->path())) {
                refuse(*item, code);
                continue;
            }
        sources.push_back(entry->path());
    }
    TransferPlan plan(*this);
    plan.addPaths(sources, target);
    const std::optional<ConflictAnswer> answer = askTransferQuestion(plan, true, target.string());
    if (!answer) return {};
    plan.moveAll(*answer);
    std::vector<fs::path> results = plan.results();
    reportRefusedItems(content, kinds, "Can not Move!", "Can not Move all Files!");
    return results;
}

// kinds must be the list the caller selected items with: an unmarked item that matches it counts
// as accepted, which decides the title. Two unmarked items and one with code 1 give the "some"
// title with the product text.
void ModulePresetList::reportRefusedItems(const AM_Clipboard::Content& content, const std::vector<int>& kinds,
                                          const std::string& noneAcceptedTitle,
                                          const std::string& someAcceptedTitle) {
    std::size_t accepted = 0;
    bool product = false, module = false, unusable = false;
    for (const AM_Clipboard::Item& item : content.items) {
        if (!item.findEntry(Query::ofKinds(kinds))) continue;
        const boost::any* value = item.findUserData("ClipboardError");
        if (!value) {
            ++accepted;
            continue;
        }
        // Another type under the key is a programming error: raised as a bad cast.
        switch (boost::any_cast<AM_Clipboard::Error>(*value).code) {
        case 0:
            ++accepted;
            break;
        case 1:
            product = true;
            break;
        case 2:
            module = true;
            break;
        default:
            unusable = true;
            break;
        }
    }
    // An unusable item outranks the rest. Codes 1 and 2 together give the combined text, but one
    // further item with code 3 would replace it with the general one.
    const char* text = unusable            ? "Contains imcompatible Files."
                       : product && module ? "Contains incompatible product or modules Files."
                       : product           ? "Contains incompatible product Files."
                       : module            ? "Contains incompatible module Files."
                                           : nullptr;
    // No text means that no item was refused, so the user is not disturbed.
    if (!text || !viewMan_) return;
    viewMan_->askQuestion(accepted > 0 ? someAcceptedTitle : noneAcceptedTitle, text, {"OK"});
}
