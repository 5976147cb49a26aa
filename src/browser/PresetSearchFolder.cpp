// Search list folders and their search folders: counting and listing what a search finds, and
// the commands that clear the history, save, rename and delete searches.
#include "browser/PresetSearchFolder.h"

#include "browser/AM_PresetListViewMan.h"
#include "browser/ModulePresetList.h"
#include "browser/PresetFileFolder.h"
#include "foundation/AM_Log.h"
#include "foundation/AM_WinHelpers.h"
#include "presetdb/AM_DatabaseSearchLists.h"
#include "presetdb/AM_PresetDatabase.h"
#include "presetdb/AM_PresetDatabaseImpl.h"
#include "presetdb/AM_SearchList.h"

namespace {

// These labels double as command identifiers: runCommand compares the label it receives with them.
// kSaveSearch and kDelete also supply the menu text in this file, while the entry for kClear comes
// from the search list itself, so kClear must stay equal to the label that list uses.
const std::string kClear = "Clear";
const std::string kSaveSearch = "Save Search";
const std::string kDelete = "Delete";

// The database's searches changed: every list's search folders rebuild.
void announceSearchesChanged(ModulePresetList* list) {
    // Folders call this on themselves while the rebuild it triggers replaces them, so a search
    // folder must use nothing but locals once this returns.
    if (list && list->sharedDatabase()) list->sharedDatabase()->impl().notifySearchesChanged();
}

// The message boxes of a search list go to the list's GUI.
struct ViewManMessages final : AM_Presets::ModalMessageQueue {
    // The pointer is borrowed and may be null, in which case messages are dropped. The adapter is
    // built on the stack for a single rename call.
    explicit ViewManMessages(AM_PresetListViewMan* viewMan) : viewMan_(viewMan) {}
    void queueMessageBox(const std::string& title, const std::string& text) override {
        if (viewMan_) viewMan_->queueMessageBox(title, text);
    }
    AM_PresetListViewMan* viewMan_;
};

// The display root's database path: a database folder's path, or none (everything) otherwise.
std::optional<std::string> displayRootDatabasePath(ModulePresetList& list) {
    // dynamic_cast on a null root gives null, so having no root and having a root of another kind
    // both end in "no path limit".
    PresetFolder* root = list.displayRootFolder();
    if (auto* folder = dynamic_cast<PresetDBFolder*>(root)) return folder->treePath();
    return std::nullopt;
}

// A tag folder as display root reports its tag here. Count and list both pass this tag and the
// path above to their queries, so the number in the folder name and the rows shown obey the same
// limits.
std::optional<std::int64_t> displayRootTag(ModulePresetList& list) {
    PresetFolder* root = list.displayRootFolder();
    return root ? root->tagId() : std::nullopt;
}

} // namespace

// ---------------------------------------------------------------- search list folder

PresetSearchFolder::PresetSearchFolder(std::string name, std::shared_ptr<AM_Presets::SearchList> searchList,
                                       int listKind)
    : PresetFolder(std::move(name)), searchList_(std::move(searchList)), listKind_(listKind) {}

// The child folders ask their parent for this icon, so the list kind decides the icon of the whole
// branch.
std::optional<std::string> PresetSearchFolder::iconName(bool wanted) const {
    if (!wanted) return std::nullopt;
    if (listKind_ == 1) return "BrowserIcon-SearchFolder";
    if (listKind_ == 0) return "BrowserIcon-SavedSearch";
    return std::nullopt;
}

// This counts the stored searches, not the presets they find; the children count those.
std::uint32_t PresetSearchFolder::presetCount() {
    return searchList_ ? static_cast<std::uint32_t>(searchList_->items.size()) : 0;
}

bool PresetSearchFolder::hasPresetsBelow() {
    return searchList_ && !searchList_->items.empty();
}

// Without a menu this is a mere probe: it tells whether there are commands and adds nothing.
bool PresetSearchFolder::addContextMenuItems(AM_Presets::ActionMenu* menu) {
    if (!searchList_) return false;
    if (menu) return searchList_->addMenuEntries(*menu);
    return !searchList_->commandNames().empty();
}

// The result is a reference into the list or the base class, so callers must not keep it beyond
// the life of this folder's list.
const std::vector<std::string>& PresetSearchFolder::contextCommands() const {
    return searchList_ ? searchList_->commandNames() : PresetFolder::contextCommands();
}

// A label other than Clear, or a folder without a list, is ignored. The children share ownership
// of their SearchItem, so emptying the list alone would leave their folders standing; the rebuild
// removes them.
void PresetSearchFolder::runCommand(const std::string& label, const std::vector<std::string>&) {
    if (label != kClear || !searchList_) return;
    searchList_->removeAll();
    rebuildItems();
}

// The children are replaced outright, not compared with the list, so pointers to the old child
// folders are invalid afterwards. With a null list the old children still go and none follow.
void PresetSearchFolder::rebuildItems() {
    destroyChildren();
    if (!searchList_) return;
    // A copy: the list may change while folders attach and hear of it.
    const std::vector<AM_Presets::SearchItemPtr> searches = searchList_->items;
    for (const AM_Presets::SearchItemPtr& search : searches)
        adoptChild(std::make_unique<PresetSearchItemFolder>(search));
}

// ---------------------------------------------------------------- search folder

PresetSearchItemFolder::PresetSearchItemFolder(std::shared_ptr<AM_Presets::SearchItem> searchItem)
    : PresetFolderWithCountInName(std::to_string(searchItem->ID)), searchItem_(std::move(searchItem)),
      searchText_(searchItem_->name) {}

// Null while the folder is not attached, or when its parent is of another type, so callers have to
// check the result.
PresetSearchFolder* PresetSearchItemFolder::searchFolder() const {
    return dynamic_cast<PresetSearchFolder*>(parent());
}

std::optional<std::string> PresetSearchItemFolder::iconName(bool wanted) const {
    return parent() ? parent()->iconName(wanted) : std::nullopt;
}

// Only saved searches (kind 0) can be renamed. rename() asks this again, so calling it directly on
// a history entry does nothing.
bool PresetSearchItemFolder::canRename() const {
    const PresetSearchFolder* list = searchFolder();
    return list && list->listKind() == 0;
}

// The result is a reference that fileName() passes on, hence the static for the fallback text
// instead of a temporary.
const std::string& PresetSearchItemFolder::title() const {
    static const std::string kAllPresets = "all presets";
    return searchText_.empty() ? kAllPresets : searchText_;
}

// A search with a name keeps the text taken in the constructor; a rename shows because the
// announcement that follows it builds new folders. An unnamed search is described from the current
// tag model, so its text has to be made again when tags change. Without a database the old text
// stays.
void PresetSearchItemFolder::refreshText() {
    ModulePresetList* list = owner();
    AM_Presets::Database* db = list ? list->database(0) : nullptr;
    if (searchItem_->name.empty() && db)
        searchText_ = searchItem_->toDisplayString(db->impl().tagModel(), true);
    // Done for named searches too: the events that lead here can change what a search finds even
    // if its text stays the same.
    markCountStale();
}

void PresetSearchItemFolder::resetCache() {
    PresetFolderWithCountInName::resetCache();
    refreshText();
}

// The query is built from the stored search, the tag model, the display root and the junk setting
// at the moment of the call, which is why a change to one of them must mark the count stale. In
// this class reading goes through database(0), while rename, save and delete ask for database(1).
std::uint32_t PresetSearchItemFolder::presetCount() {
    ModulePresetList* list = owner();
    AM_Presets::Database* db = list ? list->database(0) : nullptr;
    if (!db) return 0;
    try {
        const std::string sql = searchItem_->countQuery(db->impl().tagModel(), displayRootTag(*list),
                                                        displayRootDatabasePath(*list), list->showJunk());
        const int count = db->count(sql);
        // A negative result must not reach the cast: -1 would turn into 4294967295 presets.
        return count > 0 ? static_cast<std::uint32_t>(count) : 0;
    } catch (const std::exception& e) {
        // A failing query is logged and counts as 0, so an exception does not escape into the code
        // that draws or sorts folders.
        AM_printMessage("PresetSearch getPresetCount error:%s", std::string(e.what()));
    }
    return 0;
}

std::vector<PresetListItem> PresetSearchItemFolder::presetList() {
    ModulePresetList* list = owner();
    AM_Presets::Database* db = list ? list->database(0) : nullptr;
    if (!db) return {};
    try {
        // Takes the same four arguments as countQuery in presetCount(). Keep the two calls alike,
        // or the count in the name will not match the list.
        const std::string sql = searchItem_->listQuery(db->impl().tagModel(), displayRootTag(*list),
                                                       displayRootDatabasePath(*list), list->showJunk());
        std::vector<PresetRecord> records =
            db->impl().queryPresetList(sql, [](const PresetRecord& a, const PresetRecord& b) {
                // The comparison must be strict: with <= two presets of equal name would each come
                // before the other, which sorting does not allow.
                return AM_compareNatural(a.name, b.name) < 0;
            });
        // The records are moved, so the vector is empty afterwards. The items are built with this
        // folder as their source.
        return PresetListItem::buildList(std::move(records), this);
    } catch (const std::exception& e) {
        AM_printMessage("PresetSearch getPresets error:%s", std::string(e.what()));
    }
    return {};
}

// A missing list, database, parent or search list ends the call without a message, as does a
// history entry. Problems with the name itself are for SearchList::rename to report through the
// queue.
void PresetSearchItemFolder::rename(const std::string& newName) {
    ModulePresetList* list = owner();
    PresetSearchFolder* parentList = searchFolder();
    if (!list || !list->database(1) || !parentList || !parentList->searchList() || !canRename()) return;
    // Lives on the stack until the end of this method, so the search list may use it during the
    // call but must not keep it.
    ViewManMessages messages(list->viewMan());
    parentList->searchList()->rename(messages, searchItem_, newName);
    announceSearchesChanged(list);
}

// The answer is true with or without a menu, because both kinds of search have one command. The
// actions capture this folder, so they may run only while it exists; a rebuild of the list ends
// that.
bool PresetSearchItemFolder::addContextMenuItems(AM_Presets::ActionMenu* menu) {
    if (menu) {
        // front() needs a non-empty list; both vectors in contextCommands() hold one label.
        const std::string& label = contextCommands().front();
        if (label == kSaveSearch)
            menu->addAction(label, [this] { saveSearch(); });
        else
            menu->addAction(label, [this] { deleteSearch(); });
    }
    return true;
}

// A folder without a parent, or under a list of another kind than the history, gets Delete. The
// vectors are static because a reference is returned.
const std::vector<std::string>& PresetSearchItemFolder::contextCommands() const {
    static const std::vector<std::string> kHistory = {kSaveSearch};
    static const std::vector<std::string> kSaved = {kDelete};
    const PresetSearchFolder* list = searchFolder();
    return list && list->listKind() == 1 ? kHistory : kSaved;
}

void PresetSearchItemFolder::runCommand(const std::string& label, const std::vector<std::string>&) {
    if (label == kSaveSearch)
        saveSearch();
    else if (label == kDelete)
        deleteSearch();
}

// Copies the search into the saved list, removes the original from the history, announces the
// change and then selects the folder that the rebuild made for the copy.
void PresetSearchItemFolder::saveSearch() {
    ModulePresetList* list = owner();
    AM_Presets::Database* db = list ? list->database(1) : nullptr;
    AM_Presets::DatabaseSearchLists* lists = db ? db->impl().searchLists() : nullptr;
    if (!lists) return;
    // This folder goes with the rebuilds below: keep what is needed on the stack.
    const std::shared_ptr<AM_Presets::SearchItem> search = searchItem_;
    // Fetched now because the way to the root leads through this folder, which no longer exists
    // after the notification.
    PresetFolder* root = ancestorAtDepth(0);
    // Added to the saved searches before it leaves the history, so a failed add loses nothing.
    auto saved = std::make_shared<AM_Presets::SearchItem>(*search);
    // The copy needs an ID that is free in the saved list. The original keeps its own, under which
    // it is removed from the history below.
    saved->ID = lists->saved.nextFreeID();
    bool added = false;
    try {
        added = lists->saved.add(saved);
    } catch (const std::exception& e) {
        AM_printMessage("Failed to save search item with ID:%d - %s", static_cast<int>(search->ID),
                        std::string(e.what()));
    }
    // Reached with false both when add refuses and when it throws; the history is still untouched
    // then.
    if (!added) return;
    lists->history.remove(search->ID);
    // From here on this folder is gone. The code below uses locals only.
    db->impl().notifySearchesChanged();
    // The new folder is recognised by holding the very SearchItem object that was added. A name
    // would not do, since it can be empty or occur twice.
    PresetFolder* folder = root ? root->findDescendant([&](const PresetFolder& f) {
        const auto* item = dynamic_cast<const PresetSearchItemFolder*>(&f);
        return item && item->searchItem() == saved;
    })
                                : nullptr;
    if (folder) list->selectFolder(folder, true);
}

// parentList is kept as a local for the selection at the end: the rebuild replaces the children of
// the list folder but not the list folder itself.
void PresetSearchItemFolder::deleteSearch() {
    ModulePresetList* list = owner();
    PresetSearchFolder* parentList = searchFolder();
    if (!list || !list->database(1) || !parentList || !parentList->searchList()) return;
    parentList->searchList()->remove(searchItem_->ID);
    // The notification destroys this folder.
    announceSearchesChanged(list);
    // Selection moves up to the list because the folder that was selected may be the deleted one.
    // If that was the last search, nothing is selected here.
    if (parentList->childCount() > 0) list->selectFolder(parentList, true);
}

// Any kind other than 1 is treated as the saved searches.
std::unique_ptr<PresetSearchFolder> makeSearchFolder(const std::shared_ptr<AM_Presets::Database>& database,
                                                     int kind) {
    std::shared_ptr<AM_Presets::DatabaseSearchLists> lists =
        database ? database->impl().sharedSearchLists() : std::shared_ptr<AM_Presets::DatabaseSearchLists>();
    std::shared_ptr<AM_Presets::SearchList> list;
    // These pointers share ownership of the whole DatabaseSearchLists object while pointing at one
    // member. The folder thus keeps both lists alive, and no member is ever deleted on its own.
    if (lists)
        list = kind == 1 ? std::shared_ptr<AM_Presets::SearchList>(lists, &lists->history)
                         : std::shared_ptr<AM_Presets::SearchList>(lists, &lists->saved);
    // Read into a local before the list is moved into the constructor call, since a moved-from
    // pointer has no name to ask for.
    const std::string name = list ? list->name() : (kind == 1 ? "Search History" : "Saved Searches");
    return std::make_unique<PresetSearchFolder>(name, std::move(list), kind);
}
