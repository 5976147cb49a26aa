// Author and bank folders: children built from the database's values, counting and listing by a
// bound value, drops that assign or merge values, renaming and clearing a value.
#include "browser/PresetMetaDataFolder.h"

#include "browser/AM_PresetListViewMan.h"
#include "browser/ModulePresetList.h"
#include "browser/PresetFileFolder.h"
#include "browser/PresetFolderDrops.h"
#include "browser/PresetFolderModel.h"
#include "browser/PresetFolderQueries.h"
#include "foundation/AM_Log.h"
#include "presetdb/AM_ListingQueries.h"
#include "presetdb/AM_PresetDatabase.h"
#include "presetdb/AM_PresetDatabaseImpl.h"
#include "presetdb/AM_PresetFormats.h"

#include <fmt/format.h>

namespace fs = std::filesystem;

namespace {

// Groups presets by author or bank, with a child folder for a value found in the database.
// PresetMetaParentFolder reads the distinct values and brings its children in line with them; a
// child counts and lists its presets by binding its value to one SQL condition. A drop on a child
// assigns its value at once. A drop on a parent only stores paths in pendingPaths_, and runCommand
// later assigns the typed name to them, so the drop has to come first. Changes to presets go
// through PresetFolderModel, and the parents rebuild when they are told of a change.
const char* columnOf(int metaKind) {
    return metaKind == 7 ? "p.bank" : "p.author";
}

std::string placeholderOf(int metaKind) {
    return metaKind == 7 ? kNoBankName : kNoAuthorName;
}

// A plain function, so that it can also be passed as the predicate of isPathInTree and
// countPathsInTree.
bool isNativeMetaTarget(const fs::path& p) {
    return AM_Presets::isNativePresetFile(p);
}

// A native preset file inside a file folder of the tree.
bool nativePresetInTree(const ModulePresetList& list, const fs::path& path) {
    return isNativeMetaTarget(path) && isPathInTree(list, path, isNativeMetaTarget);
}

std::uint32_t metaEffect16(const PresetDrag& drag) {
    return drag.offers(AM_DropEffect::kExtra16) ? 16u : 0u;
}

PresetDropInfo metaAnswer(PresetDrag& drag, int count, std::string text) {
    PresetDropInfo info;
    info.count = count;
    info.text = std::move(text);
    // The answer and the drag get the same effect. It is 0 when the drag does not offer kExtra16,
    // while count and text are filled in regardless.
    info.effect = static_cast<std::int32_t>(metaEffect16(drag));
    drag.storeEffect(static_cast<std::uint32_t>(info.effect));
    return info;
}

} // namespace

// ---------------------------------------------------------------- value folders

PresetMetaDataFolder::PresetMetaDataFolder(int metaKind, const std::string& value)
    : PresetFolderWithCountInName(value.empty() ? placeholderOf(metaKind) : value),
      condition_(std::string(columnOf(metaKind)) + "=?"), parameters_{value}, metaKind_(metaKind) {}

std::optional<std::string> PresetMetaDataFolder::iconName(bool wanted) const {
    if (!wanted) return std::nullopt;
    if (isPlaceholder()) return std::string("BrowserIcon-UntaggedFolder");
    // A folder with a value borrows the icon of its parent, so author and bank children differ
    // without a case for each kind here.
    return parent_ ? parent_->iconName(wanted) : std::nullopt;
}

std::string PresetMetaDataFolder::deleteLabel() const {
    if (metaKind_ == 1) return "Remove Author from Presets";
    if (metaKind_ == 7) return "Remove Presets from Bank";
    return {};
}

// condition_ has one "?" and parameters_ holds the one text for it, so a value with quotes needs
// no escaping. The placeholder binds the empty text, not its visible name "[no Author]".
std::uint32_t PresetMetaDataFolder::presetCount() {
    const ModulePresetList* list = owner();
    if (!list) return 0;
    return countFolderPresets(
        *this, AM_Presets::folderCountQuery(condition_, list->showJunk(), displayRootDatabasePath(*list)),
        parameters_);
}

// Uses the same condition, junk setting and display root as presetCount, so the number in the name
// and the rows describe the same set of presets.
std::vector<PresetListItem> PresetMetaDataFolder::presetList() {
    const ModulePresetList* list = owner();
    if (!list) return {};
    return listFolderPresets(
        *this, AM_Presets::folderListQuery(condition_, list->showJunk(), displayRootDatabasePath(*list)),
        parameters_);
}

void PresetMetaDataFolder::resetCache() {
    PresetFolderWithCountInName::resetCache();
    markCountStale();
}

void PresetMetaDataFolder::rename(const std::string& newName) {
    // The placeholder names no stored value: renaming it would rename a literal "[no Author]".
    if (isPlaceholder() || !checkNewName(newName)) return;
    // Passes name_ as the old value, which the constructor made equal to the stored value for
    // folders other than the placeholder. This object keeps its bound value; the new one gets its
    // own child when the parent rebuilds.
    if (PresetFolderModel* model = folderModelOf(*this)) model->renameMetaValue(metaKind_, name_, newName);
}

void PresetMetaDataFolder::addDeleteMenuItem(AM_Presets::ActionMenu* menu) {
    if (menu) addDeleteAction(*menu, deleteLabel(), owner() && canDelete());
}

void PresetMetaDataFolder::runCommand(const std::string& label, const std::vector<std::string>&) {
    // Checks canDelete again, because the command arrives as a label and not from the menu entry
    // itself.
    if (!canDelete() || label != deleteLabel()) return;
    // Clearing means assigning the empty text to this folder's presets, which then match the
    // placeholder's condition.
    if (PresetFolderModel* model = folderModelOf(*this)) model->setMetaOfPaths(presetPaths(), metaKind_, "");
}

// Shared by dropMenu and drop, so the menu text and the action judge a drag alike. merge and count
// are reset here but mergeSource is not, so callers pass an empty string.
std::vector<fs::path> PresetMetaDataFolder::droppedPaths(PresetDrag& drag, bool& merge,
                                                         std::string& mergeSource, int& count) const {
    merge = false;
    count = 0;
    std::vector<fs::path> paths;
    const ModulePresetList* list = owner();
    if (!list) return paths;
    const std::vector<PresetDraggedEntry> entries =
        collectEntries(drag, {nativeClipboardType(list->kind()), PresetFileKind::kFolder});
    for (const PresetDraggedEntry& found : entries) {
        const PresetDragEntry& entry = *found.entry;
        // A promised folder entry stands for a folder of the browser tree and has to be looked up
        // there; the next branch takes a folder by its path on disk.
        if (entry.kind == PresetFileKind::kFolder && entry.promised) {
            PresetFolder* folder = findDraggedTreeFolder(*found.item, *list);
            if (!folder) continue;
            // Counts dragged entries, not presets: a tree folder with 30 presets adds 1 to count
            // and 30 paths, and an empty one adds 1 and no path.
            ++count;
            const auto* value = dynamic_cast<const PresetMetaDataFolder*>(folder);
            if (value && value->metaKind_ == metaKind_) {
                merge = true;
                // The source name is given only for a single dragged entry. With two author
                // folders merge is still true, but the name stays empty because one text could not
                // name both.
                if (entries.size() == 1) mergeSource = value->nameRef();
            }
            for (fs::path& p : draggedTreeFolderPaths(*found.item, *list))
                paths.push_back(std::move(p));
        } else if (entry.kind == PresetFileKind::kFolder) {
            // No predicate is passed, as the native file check would not suit a folder. The
            // folder's own path is added and not its files.
            if (!isPathInTree(*list, entry.path, nullptr)) continue;
            ++count;
            paths.push_back(entry.path);
        } else if (!entry.promised && found.item->checkProductCompatibility(*list) == 0 &&
                   nativePresetInTree(*list, entry.path)) {
            ++count;
            paths.push_back(entry.path);
        }
    }
    return paths;
}

PresetDropInfo PresetMetaDataFolder::dropMenu(PresetDrag& drag) {
    if (!owner()) return {};
    bool merge = false;
    std::string source;
    int count = 0;
    droppedPaths(drag, merge, source, count);
    if (count <= 0) return {};
    const std::string kindName = metaKindName(metaKind_);
    // One author folder "Ann" dragged onto "Bob" gives the merge text with both names. Two
    // folders, or plain presets, leave source empty and give the change text.
    return metaAnswer(drag, count,
                      source.empty() ? fmt::format("Change {} to '{}'", kindName, name_)
                                     : fmt::format("Merge {} '{}' with '{}'", kindName, source, name_));
}

std::vector<std::string> PresetMetaDataFolder::drop(PresetDrag& drag) {
    ModulePresetList* list = owner();
    if (!list) return {};
    bool merge = false;
    std::string source;
    int count = 0;
    const std::vector<fs::path> paths = droppedPaths(drag, merge, source, count);
    // Tests the paths and not count, since a dragged tree folder without presets is counted but
    // leaves nothing to assign.
    if (paths.empty()) return {};
    PresetFolderModel* model = list->folderModel();
    // The placeholder's visible name must not be stored, so dropping there assigns the empty text
    // and thereby clears the field.
    const bool changed =
        model && model->assignMetaToPaths(metaKind_, paths, isPlaceholder() ? "" : name_, true);
    // A merge can leave the dragged value without presets, and its folder then disappears at the
    // next rebuild; the selection moves to the folder that took them over. This folder outlives
    // such a rebuild as long as its value is still found, since children are matched by name.
    if (changed && merge) list->selectFolder(this, true);
    return toPathTexts(paths);
}

// ---------------------------------------------------------------- parents

PresetMetaParentFolder::PresetMetaParentFolder(std::string name, int metaKind)
    : PresetFolder(std::move(name)), metaKind_(metaKind) {}

void PresetMetaParentFolder::rebuildChildren() {
    const ModulePresetList* list = owner();
    AM_Presets::Database* database = list ? list->database(0) : nullptr;
    // Returns before children_ is touched, so the old children stay while there is no database.
    if (!database) return;
    // The display root as a bound-safe path condition: a root such as "[Pads]" is no GLOB pattern,
    // and "\User\Bass" leaves "\User\Bass2" out.
    const std::string column = columnOf(metaKind_);
    // The comparison with '' drops empty values and also NULL, for which it is not true. The
    // column name is joined into the text because a column cannot be bound; it comes from the two
    // fixed names in columnOf.
    const std::string sql = "SELECT DISTINCT " + column + " FROM presets p WHERE " + column + " <> '' AND " +
                            AM_Presets::pathFilterClause(list->displayRootPath(), "p.path") + " ORDER BY " +
                            column + " COLLATE NOCASE;";
    std::vector<std::string> values = database->impl().queryStrings(sql);
    // The empty value is appended after the sorted ones, which makes the placeholder the last
    // child, present even when no preset lacks a value.
    values.emplace_back();

    // Children are reused by name, so pointers to them stay valid across a rebuild. With Ann, Bob
    // and the placeholder before, and Ann and Cid found now, Ann and the placeholder are moved
    // over, Cid is created, and Bob is destroyed when old goes out of scope.
    std::vector<std::unique_ptr<PresetFolder>> old = std::move(children_);
    children_.clear();
    for (const std::string& value : values) {
        const std::string name = value.empty() ? placeholderOf(metaKind_) : value;
        auto kept = std::find_if(old.begin(), old.end(), [&](const std::unique_ptr<PresetFolder>& c) {
            return c && c->nameRef() == name;
        });
        if (kept != old.end()) {
            children_.push_back(std::move(*kept));
            // Erased after the move so that later searches do not meet the emptied pointer, which
            // the lambda's null test also guards against.
            old.erase(kept);
        } else {
            adoptChild(std::make_unique<PresetMetaDataFolder>(metaKind_, value));
        }
    }
}

void PresetMetaParentFolder::resetCache() {
    PresetFolder::resetCache();
    // Reads the values again as well, so a reset may destroy children; do not hold on to one
    // across this call.
    rebuildChildren();
}

void PresetMetaParentFolder::onMetaChanged(int kind) {
    // An author change leaves the bank children alone, and the other way round.
    if (kind == metaKind_) rebuildChildren();
}

void PresetMetaParentFolder::onDisplayRootChanged() {
    // Values are filtered by the display root, so a new root can change both the count and the set
    // of children.
    countStale_ = true;
    rebuildChildren();
}

void PresetMetaParentFolder::runCommand(const std::string& label, const std::vector<std::string>& arguments) {
    // Accepts only the label offered by nameRequest, with exactly one argument that passes
    // checkNewName; anything else leaves the waiting paths untouched.
    if (label != nameRequest().value_or("") || arguments.size() != 1 || !checkNewName(arguments.front()))
        return;
    if (PresetFolderModel* model = folderModelOf(*this))
        model->assignMetaToPaths(metaKind_, fromPathTexts(pendingPaths_), arguments.front(), false);
}

// ---------------------------------------------------------------- the author parent

std::optional<std::string> PresetAuthorParentFolder::iconName(bool wanted) const {
    return wanted ? std::optional<std::string>("BrowserIcon-AuthorFolder") : std::nullopt;
}

PresetDropInfo PresetAuthorParentFolder::dropMenu(PresetDrag& drag) {
    const ModulePresetList* list = owner();
    if (!list) return {};
    const std::vector<PresetDraggedEntry> folders = collectEntries(drag, {PresetFileKind::kFolder});
    // Native presets are looked at only when the drag holds no folder, so one folder entry is
    // enough to switch to the folder text.
    if (folders.empty()) {
        std::vector<fs::path> natives;
        for (const fs::path& p : resolvePaths(drag, *list))
            if (isNativeMetaTarget(p)) natives.push_back(p);
        const int n = countPathsInTree(*list, natives, isNativeMetaTarget);
        return n > 0 ? metaAnswer(drag, n, "Assign New Author to Presets") : PresetDropInfo{};
    }
    int n = 0;
    for (const PresetDraggedEntry& found : folders) {
        if (found.entry->promised) {
            const PresetFolder* folder = findDraggedTreeFolder(*found.item, *list);
            // Leaves out this folder itself, compared by tree path, so dragging it onto itself is
            // no offer.
            if (folder && !sameTreePath(folder->treePath(), path_)) ++n;
        } else if (isPathInTree(*list, found.entry->path, nullptr)) {
            ++n;
        }
    }
    return n > 0 ? metaAnswer(drag, n, "Assign New Author to Folder Content") : PresetDropInfo{};
}

std::vector<std::string> PresetAuthorParentFolder::drop(PresetDrag& drag) {
    // Cleared before the owner check, so that a drop without a list cannot leave paths of an
    // earlier drop waiting for a name.
    pendingPaths_.clear();
    const ModulePresetList* list = owner();
    if (!list) return {};
    for (PresetDragItem* item : drag.items) {
        if (!item) continue;
        const PresetDragEntry* folderEntry = nullptr;
        for (const PresetDragEntry& e : item->entries())
            if (e.kind == PresetFileKind::kFolder) {
                folderEntry = &e;
                break;
            }
        if (!folderEntry) continue;
        // An item may offer the same folder both promised and on disk. The disk path is preferred
        // and stored as one path; otherwise the tree folder is expanded into the paths of its
        // presets.
        const PresetDragEntry* onDisk = nullptr;
        for (const PresetDragEntry& e : item->entries())
            if (e.kind == PresetFileKind::kFolder && !e.promised && !e.path.empty()) {
                onDisk = &e;
                break;
            }
        if (onDisk)
            pendingPaths_.push_back(onDisk->path.string());
        else
            pendingPaths_ = toPathTexts(draggedTreeFolderPaths(*item, *list));
        break;
    }
    // Reached with nothing collected when no folder was dragged or the folder yielded no paths;
    // the drag's resolved paths are used then.
    if (pendingPaths_.empty()) pendingPaths_ = toPathTexts(resolvePaths(drag, *list));
    return pendingPaths_;
}

void PresetAuthorParentFolder::onMetaChanged(int kind) {
    // Kind 1 is the author. The children are rebuilt first, and this happens even when the update
    // of the current preset below is not possible.
    if (kind != 1) return;
    rebuildChildren();
    ModulePresetList* list = owner();
    AM_Presets::Database* database = list ? list->database(0) : nullptr;
    AM_PresetListViewMan* vm = list ? list->viewMan() : nullptr;
    if (!database || !vm || !list->currentPresetID()) return;
    // Reads the author back from the database, so the parameter gets the stored text whichever
    // action changed it.
    const AM_Presets::PresetMeta info = database->impl().readPresetInfo(*list->currentPresetID());
    if (const std::optional<std::int32_t> metaA = vm->findParameterByName("PCore", "MetaA"))
        vm->setStringParameter(*metaA, info.author);
}

// ---------------------------------------------------------------- the bank parent

std::optional<std::string> PresetBankParentFolder::iconName(bool wanted) const {
    return wanted ? std::optional<std::string>("BrowserIcon-BankFolder") : std::nullopt;
}

PresetDropInfo PresetBankParentFolder::dropMenu(PresetDrag& drag) {
    const ModulePresetList* list = owner();
    if (!list) return {};
    int presets = 0;
    int folders = 0;
    for (const PresetDraggedEntry& found :
         collectEntries(drag, {nativeClipboardType(list->kind()), PresetFileKind::kFolder})) {
        const PresetDragEntry& entry = *found.entry;
        if (entry.kind == PresetFileKind::kFolder && entry.promised) {
            const PresetFolder* folder = findDraggedTreeFolder(*found.item, *list);
            // As in the author parent, a drag of this folder onto itself does not count.
            if (folder && !sameTreePath(folder->treePath(), path_)) ++folders;
        } else if (entry.kind == PresetFileKind::kFolder) {
            if (isPathInTree(*list, entry.path, nullptr)) ++folders;
        } else if (!entry.promised && nativePresetInTree(*list, entry.path)) {
            ++presets;
        }
    }
    // From here on at least one count is above 0, so folders == 0 in the choice below implies
    // presets. Two presets and one folder give a count of 3 and the combined text.
    if (presets + folders == 0) return {};
    const char* text = folders == 0   ? "Create New Bank with Presets"
                       : presets == 0 ? "Create New Bank with Folder Content"
                                      : "Create New Bank with Presets & Folder Contents";
    return metaAnswer(drag, presets + folders, text);
}

std::vector<std::string> PresetBankParentFolder::drop(PresetDrag& drag) {
    const ModulePresetList* list = owner();
    // Assigned in either case, so a drop without an owner empties the waiting paths instead of
    // keeping older ones.
    pendingPaths_ =
        list ? toPathTexts(collectDraggedPresetPaths(drag, *list, false)) : std::vector<std::string>();
    return pendingPaths_;
}
