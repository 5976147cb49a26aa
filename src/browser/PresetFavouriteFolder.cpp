// Mark folders: names and icons, counting and listing by the mark's tag, marking dropped presets,
// merging marks, importing dropped favourites files and writing them when a receiver asks.
#include "browser/PresetFavouriteFolder.h"

#include "browser/AM_ClipboardPromises.h"
#include "browser/AM_PresetListViewMan.h"
#include "browser/ModulePresetList.h"
#include "browser/PresetFolderDrops.h"
#include "browser/PresetFolderModel.h"
#include "browser/PresetFolderPacking.h"
#include "browser/PresetFolderQueries.h"
#include "foundation/AM_DataFolder.h"
#include "foundation/AM_Log.h"
#include "presetdb/AM_FavouritesFile.h"
#include "presetdb/AM_ListingQueries.h"
#include "presetdb/AM_PresetDatabase.h"
#include "presetdb/AM_PresetDatabaseImpl.h"
#include "presetdb/AM_PresetFormats.h"
#include "presetdb/AM_PresetTree.h"
#include "presetdb/AM_TagModel.h"

#include <algorithm>
#include <fmt/format.h>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

// The folder this process made for the last promised favourites file; it goes when another item's
// file is made. Folders of other instances are never touched. GUI thread only.
fs::path& lastPromiseFolder() {
    // Starts empty, which favouritesFileOfItem() checks before it removes anything.
    static fs::path folder;
    return folder;
}

// A numbered promise folder of its own in the temporary directory.
fs::path freshPromiseFolder() {
    // The failure is thrown so that the catch in favouritesFileOfItem() logs it and reports no
    // file.
    if (std::optional<fs::path> folder = AM_Clipboard::tempFolder()) return *folder;
    throw std::runtime_error("no promise folder could be made");
}

// The marks of the file, each once, in the file's order.
std::vector<std::int32_t> distinctMarks(const std::vector<std::int32_t>& marks) {
    // Marks 3, 0, 3 give 3, 0. Callers use the size of the result to tell a file of one mark from
    // a mixed one.
    std::vector<std::int32_t> out;
    for (std::int32_t m : marks)
        if (std::find(out.begin(), out.end(), m) == out.end()) out.push_back(m);
    return out;
}

// The effect for marking and merging. When the source doesn't offer it the result is 0, which
// refuses the drop.
std::uint32_t favouriteEffect16(const PresetDrag& drag) {
    return drag.offers(AM_DropEffect::kExtra16) ? 16u : 0u;
}

// Writes nothing when the list, its database or its folder model is missing. Without a mark the
// export isn't limited to one.
void exportFavouritesOf(const PresetFolder& folder, const fs::path& target,
                        std::optional<std::int32_t> mark) {
    const ModulePresetList* list = folder.owner();
    AM_Presets::Database* database = list ? list->database(1) : nullptr;
    PresetFolderModel* model = list ? list->folderModel() : nullptr;
    if (!database || !model) return;
    const AM_ProductNames names = model->productNames();
    database->impl().exportFavourites(target, names.maker, names.component, names.product, mark);
}

} // namespace

PresetFavouriteFolder::PresetFavouriteFolder(std::string name, std::int32_t mark)
    : PresetFolderWithCountInName(std::move(name)), mark_(mark) {}

std::string PresetFavouriteFolder::markName(std::int32_t mark) {
    return AM_Presets::markName(mark);
}

std::optional<std::string> PresetFavouriteFolder::markIcon(std::int32_t mark) {
    if (mark == 0) return std::string("JunkIcon");
    if (mark == -1) return std::string("FavIcon-None");
    // Mark 7 gives "FavIcon-7"; 99 or -2 has no icon.
    if (mark >= 1 && mark <= 98) return "FavIcon-" + std::to_string(mark);
    return std::nullopt;
}

std::optional<std::string> PresetFavouriteFolder::iconName(bool wanted) const {
    return wanted ? markIcon(mark_) : std::nullopt;
}

// Also records the text in deleteText_, the one runCommand() compares with, so the label must have
// been built before the command can match.
std::string PresetFavouriteFolder::deleteLabel() const {
    deleteText_ = fmt::format("Remove All {} Marks", markName(mark_));
    return deleteText_;
}

std::optional<std::int64_t> PresetFavouriteFolder::markTagID() const {
    const ModulePresetList* list = owner();
    // The conditional yields a shared_ptr of its own, which this reference keeps until the
    // function ends, so the database can't go away while its tag model is read.
    const std::shared_ptr<AM_Presets::Database>& database = list ? list->sharedDatabase() : nullptr;
    if (!database) return std::nullopt;
    const AM_Tags::Description& model = database->impl().tagModel();
    // The first tag group holds the marks, and the mark is the index into its tags: with five
    // tags, marks 0 to 4 have an ID and 5 has none. Negative marks must go before the cast below,
    // which would turn -1 into a huge index.
    if (model.groups.empty() || mark_ < 0) return std::nullopt;
    const auto& marks = model.groups.front()->tags;
    if (static_cast<std::size_t>(mark_) >= marks.size()) return std::nullopt;
    return marks[static_cast<std::size_t>(mark_)].tagID;
}

// Uses the same tag, flag and root path as presetList(), so that the number and the listing agree;
// change both together.
std::uint32_t PresetFavouriteFolder::presetCount() {
    const ModulePresetList* list = owner();
    const std::optional<std::int64_t> tag = markTagID();
    if (!list || !tag) return 0;
    return countFolderPresets(*this,
                              AM_Presets::tagFolderCountQuery(*tag, true, displayRootDatabasePath(*list)));
}

std::vector<PresetListItem> PresetFavouriteFolder::presetList() {
    const ModulePresetList* list = owner();
    const std::optional<std::int64_t> tag = markTagID();
    if (!list || !tag) return {};
    return listFolderPresets(*this,
                             AM_Presets::tagFolderListQuery(*tag, true, displayRootDatabasePath(*list)));
}

void PresetFavouriteFolder::resetCache() {
    PresetFolderWithCountInName::resetCache();
    markCountStale();
}

void PresetFavouriteFolder::addDeleteMenuItem(AM_Presets::ActionMenu* menu) {
    if (menu) addDeleteAction(*menu, deleteLabel(), owner() && canDelete());
}

void PresetFavouriteFolder::runCommand(const std::string& label, const std::vector<std::string>&) {
    // An empty deleteText_ means that no label was built yet; without this test an empty label
    // would match it.
    if (label != deleteText_ || deleteText_.empty()) return;
    // Removing a mark means setting mark -1 on the folder's presets; the presets themselves aren't
    // deleted.
    if (PresetFolderModel* model = folderModelOf(*this)) model->setMarkOfPaths(presetPaths(), -1);
}

// ---------------------------------------------------------------- favourites files

PresetDragItem* PresetFavouriteFolder::favouritesItem(const PresetDrag& drag) {
    // The first item with a favourites entry wins, wherever the entry stands in it. Both the menu
    // and the drop ask this first, so such an item decides the whole drag.
    for (PresetDragItem* item : drag.items)
        if (item)
            for (const PresetDragEntry& e : item->entries())
                if (e.kind == PresetFileKind::kFavourites) return item;
    return nullptr;
}

// Gives the path of a readable file, having a promised one written first if need be. An empty path
// means failure, and the callers test for it.
fs::path PresetFavouriteFolder::favouritesFileOfItem(PresetDragItem& item) {
    const PresetDragEntry* first = nullptr;
    for (const PresetDragEntry& e : item.entries())
        if (e.kind == PresetFileKind::kFavourites) {
            first = &e;
            break;
        }
    if (!first) return {};
    if (first->promised) {
        // Hovering and dropping both come through here, so the path of the written file is kept on
        // the item and the provider isn't called each time. If the file has vanished, it is made
        // anew.
        if (const std::optional<std::string> made = item.userText("PromisedPath")) {
            std::error_code ec;
            if (fs::exists(*made, ec)) return fs::path(*made);
        }
        fs::path folder;
        try {
            folder = freshPromiseFolder();
            // The old folder is removed only once the new one exists. The comparison keeps the
            // fresh folder from being deleted, and a failed removal is ignored.
            if (!lastPromiseFolder().empty() && lastPromiseFolder() != folder) {
                std::error_code ec;
                fs::remove_all(lastPromiseFolder(), ec);
            }
            lastPromiseFolder() = folder;
            const std::optional<fs::path> written = item.callProvider(folder, PresetFileKind::kFavourites);
            // No path is noted on the item in this case, so the next call tries again with a fresh
            // folder. The one just made is already remembered and is removed then.
            if (!written) return {};
            item.setUserText("PromisedPath", written->string());
            return *written;
        } catch (const std::exception& e) {
            AM_printMessage("%s",
                            fmt::format("ERROR: Can't create temp file {} - {}", folder.string(), e.what()));
            return {};
        }
    }
    // The first favourites entry may hold bytes or text instead of a file, so the search runs
    // again for one with a path.
    for (const PresetDragEntry& e : item.entries())
        if (e.source == 1 && e.kind == PresetFileKind::kFavourites && !e.promised) return e.path;
    return {};
}

// Fills in the feedback for a favourites file, over one mark or, without a target, over the
// parent. The text depends on the marks inside, so the file is read while the drag still hovers.
// An early return leaves info as it came, which refuses the drop.
void PresetFavouriteFolder::favouritesDropMenu(PresetDrag& drag, PresetDragItem& item, PresetDropInfo& info,
                                               std::optional<std::int32_t> target) {
    const fs::path file = favouritesFileOfItem(item);
    if (file.empty()) return;
    const AM_Presets::FavouritesFileInfo read = AM_Presets::readFavouritesFile(file);
    if (read.error) return;
    const std::vector<std::int32_t> marks = distinctMarks(read.marks);
    const auto choose = [&] {
        // Without a session there is nobody to choose an effect, and 0 refuses.
        if (!drag.session) return 0;
        AM_ClipboardDropInfo chosen;
        return static_cast<std::int32_t>(
            AM_DragDrop::chooseDropEffect(chosen, *drag.session, AM_DropEffect::kOwnAction, false));
    };
    if (!target) {
        // The parent refuses a file that holds mark 0 alone; marks 0 and 3 together are accepted.
        if (marks == std::vector<std::int32_t>{0}) return;
        info.count = 1;
        info.effect = choose();
        info.text = "Import Favourites";
        info.argument.clear();
        return;
    }
    // A single mark can take only a file with exactly one distinct mark, so an empty file or one
    // with marks 1 and 2 is refused.
    if (marks.size() != 1) return;
    info.count = 1;
    info.effect = choose();
    // The "%1" stays in the text and stands for the argument, the target's name. A file of mark 2
    // over mark 5 names mark 2 in the text and mark 5 in the argument.
    info.text = marks.front() == *target ? "Import %1" : "Import " + markName(marks.front()) + " to %1";
    info.argument = markName(*target);
}

void PresetFavouriteFolder::importDroppedFavourites(PresetDragItem& item, std::optional<std::int32_t> target,
                                                    ModulePresetList& list, bool ask) {
    AM_PresetListViewMan* vm = list.viewMan();
    const fs::path file = favouritesFileOfItem(item);
    // A missing file is turned into a read result with an error, so that both failures end in the
    // same message.
    const AM_Presets::FavouritesFileInfo read =
        file.empty() ? AM_Presets::FavouritesFileInfo{{}, {}, {}, {}, std::string("no file")}
                     : AM_Presets::readFavouritesFile(file);
    if (read.error) {
        if (vm) vm->queueMessageBox("Import Favourties", "Can't import Favourites file");
        return;
    }
    const std::vector<std::int32_t> marks = distinctMarks(read.marks);
    std::string replaceLabel = "Replace";
    std::optional<std::int32_t> fileMark;
    // Without a target, a file of one mark gets a button naming it, such as "Replace Fav 3". With
    // several marks fileMark stays empty and the whole file is meant.
    if (!target) {
        if (marks.size() == 1) {
            replaceLabel += " Fav " + std::to_string(marks.front());
            fileMark = marks.front();
        }
    } else {
        // The same rule as in the menu. It also ensures that fileMark is set when the caption
        // below dereferences it.
        if (marks.size() != 1) return;
        fileMark = marks.front();
    }
    // When no question is asked, the import merges, so existing marks aren't replaced unasked.
    std::string answer = "Merge";
    if (ask) {
        std::string caption;
        if (!target)
            caption = fileMark ? fmt::format("Import {}", markName(*fileMark))
                               : std::string("Import all Favourites");
        else
            caption = *fileMark == *target
                          ? fmt::format("Import {}", markName(*target))
                          : fmt::format("Import {} to {}", markName(*fileMark), markName(*target));
        // Without a view manager nobody can answer, so the import stops. The answer is compared as
        // text, which is why the button and the test below share replaceLabel.
        answer =
            vm ? vm->askQuestion(caption, "What to do with old Favourites?", {replaceLabel, "Merge", "Stop"})
               : std::string("Stop");
    }
    bool replace = false;
    if (answer == replaceLabel) {
        replace = true;
        // Replacing from a file of one mark narrows the import to that mark; merging leaves the
        // target open.
        if (!target && fileMark) target = fileMark;
    } else if (answer != "Merge") {
        return;
    }
    if (PresetFolderModel* model = list.folderModel())
        model->importFavourites(file, replace, fileMark, target);
}

// ---------------------------------------------------------------- drops

PresetDropInfo PresetFavouriteFolder::dropMenu(PresetDrag& drag) {
    PresetDropInfo info;
    const ModulePresetList* list = owner();
    if (!list) return info;
    if (PresetDragItem* item = favouritesItem(drag)) {
        favouritesDropMenu(drag, *item, info, mark_);
        drag.storeEffect(static_cast<std::uint32_t>(info.effect));
        return info;
    }
    std::vector<int> kinds = supportedClipboardTypes(list->kind());
    // Folders are asked for besides the list's own preset kinds, because a whole folder can be
    // marked too.
    kinds.push_back(PresetFileKind::kFolder);
    const std::vector<PresetDraggedEntry> entries = collectEntries(drag, kinds);
    const auto visible = [](const fs::path& p) { return AM_Presets::isVisibleFileName(p); };
    int count = 0;
    for (const PresetDraggedEntry& found : entries) {
        const PresetDragEntry& entry = *found.entry;
        // A promised folder entry has no path to test; it stands for a folder of the tree, found
        // through its item. One that isn't found doesn't count.
        if (entry.kind == PresetFileKind::kFolder && entry.promised) {
            PresetFolder* folder = findDraggedTreeFolder(*found.item, *list);
            if (!folder) continue;
            const auto* other = dynamic_cast<const PresetFavouriteFolder*>(folder);
            // Merging is offered only for another mark folder dragged alone. Dragged onto itself,
            // or along with other entries, a mark folder is counted like the rest.
            if (entries.size() == 1 && other && other != this) {
                info.count = 1;
                info.text = fmt::format("Merge {} With {}", markName(other->mark_), markName(mark_));
                info.effect = static_cast<std::int32_t>(favouriteEffect16(drag));
                drag.storeEffect(static_cast<std::uint32_t>(info.effect));
                return info;
            }
            ++count;
        } else if (entry.kind == PresetFileKind::kFolder) {
            // A folder counts as one, however many presets it holds. Files must also have a
            // visible name.
            if (isPathInTree(*list, entry.path, nullptr)) ++count;
        } else if (!entry.promised && visible(entry.path) && isPathInTree(*list, entry.path, visible)) {
            ++count;
        }
    }
    if (count <= 0) return info;
    info.count = count;
    info.text = "Mark As %1";
    info.argument = markName(mark_);
    info.effect = static_cast<std::int32_t>(favouriteEffect16(drag));
    drag.storeEffect(static_cast<std::uint32_t>(info.effect));
    return info;
}

std::vector<std::string> PresetFavouriteFolder::drop(PresetDrag& drag) {
    ModulePresetList* list = owner();
    if (!list) return {};
    if (PresetDragItem* item = favouritesItem(drag)) {
        // The question about old favourites comes up only when this mark's count isn't 0.
        importDroppedFavourites(*item, mark_, *list, count_ != 0);
        return {};
    }
    // The paths are collected afresh from the drag, not carried over from the menu. Those marked
    // are also returned, whereas an import returns none.
    const std::vector<fs::path> paths = collectDraggedPresetPaths(drag, *list, true);
    if (PresetFolderModel* model = list->folderModel(); model && !paths.empty())
        model->setMarkOfPaths(paths, mark_);
    return toPathTexts(paths);
}

// Writes what a receiver asked for: the folder as a tree, or a favourites file limited to this
// mark. Other kinds write nothing.
void PresetFavouriteFolder::pack(PresetDragItem& item, int kind, const fs::path& target) {
    if (kind == PresetFileKind::kFolder)
        writeTree(item, target, *this);
    else if (kind == PresetFileKind::kFavourites)
        exportFavouritesOf(*this, target, mark_);
}

// ---------------------------------------------------------------- the parent

std::optional<std::string> PresetFavouriteParentFolder::iconName(bool wanted) const {
    return wanted ? std::optional<std::string>("BrowserIcon-FavFolder") : std::nullopt;
}

PresetDropInfo PresetFavouriteParentFolder::dropMenu(PresetDrag& drag) {
    PresetDropInfo info;
    if (!owner()) return info;
    if (PresetDragItem* item = PresetFavouriteFolder::favouritesItem(drag))
        PresetFavouriteFolder::favouritesDropMenu(drag, *item, info, std::nullopt);
    // Stored even when it is 0, so that an effect left by a folder hovered earlier doesn't stay in
    // the session.
    drag.storeEffect(static_cast<std::uint32_t>(info.effect));
    return info;
}

std::vector<std::string> PresetFavouriteParentFolder::drop(PresetDrag& drag) {
    ModulePresetList* list = owner();
    PresetDragItem* item = PresetFavouriteFolder::favouritesItem(drag);
    if (!list || !item) return {};
    // The parent asks about old favourites when its marks together have a count: 0, 4 and 0 give 4
    // and bring the question, all zeros merge without one. Children that aren't mark folders are
    // passed over.
    std::int64_t marked = 0;
    for (const auto& c : children_)
        if (const auto* mark = dynamic_cast<const PresetFavouriteFolder*>(c.get()))
            marked += mark->cachedCount();
    PresetFavouriteFolder::importDroppedFavourites(*item, std::nullopt, *list, marked != 0);
    return {};
}

void PresetFavouriteParentFolder::pack(PresetDragItem&, int kind, const fs::path& target) {
    // The parent exports without a mark filter and, unlike a single mark, doesn't pack itself as a
    // folder.
    if (kind == PresetFileKind::kFavourites) exportFavouritesOf(*this, target, std::nullopt);
}
