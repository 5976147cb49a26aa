// Storing, loading and editing the search lists.
#include "presetdb/AM_SearchList.h"

#include "foundation/AM_FileNames.h"
#include "foundation/AM_Log.h"
#include "presetdb/AM_SplitByRegex.h"

#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <ctime>

namespace AM_Presets {

namespace {

// Empty text is stored as NULL, so an unset field and an empty one look the same in the table.
void bindOptionalText(AM_Sqlite::Statement& s, int index, const std::string& text) {
    if (text.empty())
        s.bindNull(index);
    else
        s.bindText(index, text);
}

std::int64_t secondsNow() {
    return static_cast<std::int64_t>(std::time(nullptr));
}

} // namespace

// 3, 7 and 12 give "3,7,12", the form parseIdList reads back. An empty list gives empty text,
// which bindFields stores as NULL.
std::string joinIdList(const std::vector<std::int64_t>& ids) {
    std::string text;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (i > 0) text += ',';
        text += std::to_string(ids[i]);
    }
    return text;
}

std::vector<std::int64_t> parseIdList(std::string_view text) {
    std::vector<std::int64_t> ids;
    if (text.empty()) return ids;
    // A row read while another process writes it may hold anything: what is no whole id is skipped.
    int skipped = 0;
    for (const std::string& piece : AM_STD::splitByRegex(text, "[,]")) {
        const std::string_view digits(piece); // trimmed by the split
        std::int64_t id = 0;
        const char* end = digits.data() + digits.size();
        const auto [stop, error] = std::from_chars(digits.data(), end, id);
        // A piece counts only if the number uses all of it: "4,12x,7" gives 4 and 7, because
        // parsing stops at the x. A number too large for 64 bits is skipped as well, through the
        // error code.
        if (digits.empty() || error != std::errc() || stop != end) {
            ++skipped;
            continue;
        }
        ids.push_back(id);
    }
    // One line for the whole list, with no more than the first 64 bytes of the text, so a damaged
    // row can't flood the log.
    if (skipped > 0)
        AM_printMessage("search list: %d malformed id(s) skipped in '%s'", skipped,
                        std::string(text.substr(0, 64)).c_str());
    return ids;
}

// The positions are shared by the INSERT in add, whose columns follow this order, and the UPDATE
// in update, which names them ?1 to ?9. Moving a field here means changing both statements.
void SearchList::bindFields(AM_Sqlite::Statement& s, const SearchItem& item) {
    s.bindInt64(1, item.ID);
    s.bindInt64(2, item.created);
    bindOptionalText(s, 3, item.name);
    bindOptionalText(s, 4, item.searchString);
    bindOptionalText(s, 5, item.searchPath);
    bindOptionalText(s, 6, joinIdList(item.tagsIncluded));
    bindOptionalText(s, 7, joinIdList(item.tagsExcluded));
    bindOptionalText(s, 8, joinIdList(item.allInGroup));
    s.bindText(9, item.userInput);
}

// An exception ends as a line on stderr; the caller gets no sign that the table wasn't made.
void SearchList::createTable() {
    try {
        const std::string sql =
            "CREATE TABLE " + tableName() +
            "(ID INTEGER PRIMARY KEY NOT NULL,created INT NOT NULL,name TEXT,searchString "
            "TEXT,searchPath TEXT,tagsIncluded TEXT,tagsExcluded TEXT,allInGroup TEXT,userInput "
            "TEXT);";
        AM_Sqlite::exec(database.connection(), sql.c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "sqlite error:%s\n", e.what());
    }
}

void SearchList::load() {
    SearchItemPtr newest;
    try {
        const std::string sql =
            "SELECT ID, created, name, searchString, searchPath, tagsIncluded, tagsExcluded, "
            "allInGroup, userInput FROM " +
            tableName() + " ORDER BY " + orderBy() + ";";
        AM_Sqlite::Statement s(database.connection(), sql.c_str());
        // Cleared only once the statement exists, so an exception while preparing it leaves the
        // previous items in place. One thrown while reading rows leaves those read so far, and no
        // notification is sent.
        items.clear();
        while (s.step() == SQLITE_ROW) {
            auto item = SearchItem::makeShared();
            item->ID = s.columnInt64(0);
            item->created = s.columnInt64(1);
            item->name = s.columnText(2);
            item->searchString = s.columnText(3);
            item->searchPath = s.columnText(4);
            item->tagsIncluded = parseIdList(s.columnText(5));
            item->tagsExcluded = parseIdList(s.columnText(6));
            item->allInGroup = parseIdList(s.columnText(7));
            item->userInput = s.columnText(8);
            // Found by comparing times, because the row order depends on orderBy and need not be
            // by time. Of items with equal times the first one read wins.
            if (!newest || item->created > newest->created) newest = item;
            items.push_back(std::move(item));
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "sqlite error:%s\n", e.what());
        return;
    }
    // When SearchHistory removes duplicates it sends the notification itself; returning here
    // avoids a second one.
    if (newest && removeDuplicatesOf(newest->ID)) return;
    database.notifySearchesChanged();
}

// Gives the smallest unused ID from 0 up: with 5, 0 and 1 in the list, 0 and 1 raise the candidate
// to 2, and 5 ends the loop. Negative and repeated IDs fall through both branches and change
// nothing. IDs of removed items are therefore used again.
std::int64_t SearchList::nextFreeID() const {
    // From the sorted IDs, so a damaged huge ID costs nothing.
    std::vector<std::int64_t> ids;
    ids.reserve(items.size());
    for (const auto& item : items)
        ids.push_back(item->ID);
    std::sort(ids.begin(), ids.end());
    std::int64_t candidate = 0;
    for (std::int64_t id : ids) {
        if (id == candidate)
            ++candidate;
        else if (id > candidate)
            break;
    }
    return candidate;
}

// The ID is free only as long as the list stays unchanged until add has stored the item. Returns
// null when the insert doesn't complete.
SearchItemPtr SearchList::createItem(std::string_view text, const std::vector<std::int64_t>& included,
                                     const std::vector<std::int64_t>& groups,
                                     const std::optional<std::string>& itemName) {
    auto item = SearchItem::makeShared();
    item->ID = nextFreeID();
    item->created = secondsNow();
    item->setSearch(text, included, groups, database.tagModel());
    if (itemName) item->name = *itemName;
    return add(item) ? item : nullptr;
}

bool SearchList::add(const SearchItemPtr& item) {
    const std::string sql =
        "INSERT INTO " + tableName() +
        "(ID, created, name, searchString, searchPath, tagsIncluded, tagsExcluded, allInGroup, "
        "userInput) VALUES(?,?,?,?,?,?,?,?,?);";
    AM_Sqlite::Statement s(database.connection(), sql.c_str());
    bindFields(s, *item);
    // The list is touched only after the row is written, so a failed insert leaves items as it
    // was.
    if (s.step() != SQLITE_DONE) {
        AM_printMessage("Failed to add search item with ID:%d", static_cast<int>(item->ID));
        return false;
    }
    items.push_back(item);
    // Trimming comes after the append so that the new item counts towards the limit. The clean-up
    // then spares the new ID, as a search may well be empty when it is created. Listeners are told
    // last, when the list is trimmed and sorted.
    trimToLimit();
    removeEmptySearchesExcept(item->ID);
    sort();
    database.notifySearchesChanged();
    database.bumpChangeCounter();
    return true;
}

// The caller has already changed the item in memory, so the list is sorted and the change
// announced whatever the statement returns. True means only that the statement ran to its end:
// SQLite also reports SQLITE_DONE when no row has this ID.
bool SearchList::update(const SearchItemPtr& item) {
    const std::string sql =
        "UPDATE " + tableName() +
        " SET  created = ?2, name = ?3, searchString = ?4, searchPath = ?5, tagsIncluded = ?6, "
        "tagsExcluded = ?7, allInGroup = ?8, userInput = ?9 WHERE ID = ?1;";
    AM_Sqlite::Statement s(database.connection(), sql.c_str());
    bindFields(s, *item);
    const int result = s.step();
    sort();
    database.bumpChangeCounter();
    database.searchItemChanged();
    return result == SQLITE_DONE;
}

bool SearchList::updateItem(const SearchItemPtr& item, std::string_view text,
                            const std::vector<std::int64_t>& included,
                            const std::vector<std::int64_t>& groups) {
    // setSearch also clears the path and the excluded tags, so the stored row loses them too.
    item->setSearch(text, included, groups, database.tagModel());
    return update(item);
}

void SearchList::rename(ModalMessageQueue& gui, const SearchItemPtr& item, const std::string& newName) {
    // A refused name is reported through the message queue and neither the row nor the item
    // changes. This check comes before the null check, so the message appears even without an
    // item.
    if (!AM_STD::isValidFileName(newName)) {
        gui.queueMessageBox("Renaming folder failed", "The name '" + newName + "' can't be used.");
        return;
    }
    if (!item) return;
    try {
        const std::string sql = "UPDATE " + tableName() + " SET name = ? WHERE ID = ?;";
        AM_Sqlite::Statement s(database.connection(), sql.c_str());
        s.bindText(1, AM_STD::sanitizeFileName(newName));
        s.bindInt64(2, item->ID);
        // The item in memory keeps its old name unless the UPDATE completed.
        if (s.step() == SQLITE_DONE) {
            item->name = newName;
            sort();
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error:%s\n", e.what());
    }
}

// Deletes the row first and the list entry second, so an exception from the database leaves the
// item listed. An unknown ID does nothing. No notification is sent from here; callers do that once
// they have finished, which lets them remove several items with one notification.
void SearchList::remove(std::int64_t ID) {
    const auto found =
        std::find_if(items.begin(), items.end(), [&](const auto& item) { return item->ID == ID; });
    if (found == items.end()) return;
    try {
        const std::string sql = "DELETE FROM " + tableName() + " WHERE ID=" + std::to_string(ID) + ";";
        AM_Sqlite::exec(database.connection(), sql.c_str());
        items.erase(found);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error:%s\n", e.what());
    }
}

void SearchList::release(const SearchItemPtr& item) {
    if (!item || !item->empty()) return;
    // Compares pointers, not IDs: a separate item that merely carries the same ID doesn't cause
    // the listed one to be deleted.
    if (std::find(items.begin(), items.end(), item) == items.end()) return;
    remove(item->ID);
    database.notifySearchesChanged();
}

// Unlike remove, this lets an exception reach the caller; the items and the listeners are then
// left untouched.
void SearchList::removeAll() {
    const std::string sql = "DELETE FROM " + tableName() + ";";
    AM_Sqlite::exec(database.connection(), sql.c_str());
    items.clear();
    database.notifySearchesChanged();
}

const std::string& SearchHistory::name() const {
    static const std::string text = "Search History";
    return text;
}

bool SearchHistory::addMenuEntries(ActionMenu& menu) {
    // The action captures this, so the list has to outlive any menu that still holds the entry.
    menu.addAction("Clear", [this] { removeAll(); });
    return true;
}

const std::vector<std::string>& SearchHistory::commandNames() const {
    static const std::vector<std::string> names = {"Clear"};
    return names;
}

bool SearchHistory::removeDuplicatesOf(std::int64_t ID) {
    const auto found =
        std::find_if(items.begin(), items.end(), [&](const auto& item) { return item->ID == ID; });
    if (found == items.end()) return false;
    // A copy of the pointer, since remove erases from items and would invalidate the iterator.
    const SearchItemPtr keep = *found;
    bool removed = false;
    // Runs from the back: erasing at i shifts only entries already visited, so none is skipped.
    for (std::size_t i = items.size(); i-- > 0;) {
        const SearchItemPtr other = items[i];
        // Equality ignores name, typed text and time, so two entries that search for the same
        // thing count as duplicates even if typed differently. Empty searches are left alone.
        if (other != keep && !other->empty() && *other == *keep) {
            remove(other->ID);
            removed = true;
        }
    }
    if (removed) {
        database.bumpChangeCounter();
        database.notifySearchesChanged();
    }
    return removed;
}

// Newest first, the same direction as orderBy; items created in the same second keep their
// relative order.
void SearchHistory::sort() {
    std::stable_sort(items.begin(), items.end(),
                     [](const auto& a, const auto& b) { return a->created > b->created; });
}

const std::string& SearchHistory::tableName() const {
    static const std::string text = "main.searchHistory";
    return text;
}

const std::string& SearchHistory::orderBy() const {
    static const std::string text = "created DESC";
    return text;
}

void SearchHistory::trimToLimit() {
    // A negative limit is raised to 0 before the cast, as it would otherwise become a huge
    // unsigned number and switch trimming off. An empty list returns here, so min_element below
    // has an item to find.
    if (items.size() <= static_cast<std::size_t>(std::max(limit, 0))) return;
    const auto oldest = std::min_element(
        items.begin(), items.end(), [](const auto& a, const auto& b) { return a->created < b->created; });
    // One call removes one item: with a limit of 20, the 21st entry pushes out the oldest. That
    // fits add, which calls this after each insert.
    remove((*oldest)->ID);
}

// Walks backwards because remove shortens the list. The local pointer keeps the item alive while
// its entry is erased.
void SearchHistory::removeEmptySearchesExcept(std::int64_t ID) {
    for (std::size_t i = items.size(); i-- > 0;) {
        if (i >= items.size()) continue;
        const SearchItemPtr item = items[i];
        if (item->ID != ID && item->empty()) remove(item->ID);
    }
}

const std::string& SavedSearches::name() const {
    static const std::string text = "Saved Searches";
    return text;
}

bool SavedSearches::addMenuEntries(ActionMenu&) {
    return false;
}

const std::vector<std::string>& SavedSearches::commandNames() const {
    static const std::vector<std::string> names;
    return names;
}

// Compares bytes, so capitals sort before small letters; equal names keep their relative order.
void SavedSearches::sort() {
    std::stable_sort(items.begin(), items.end(),
                     [](const auto& a, const auto& b) { return a->name < b->name; });
}

const std::string& SavedSearches::tableName() const {
    static const std::string text = "main.savedSearches";
    return text;
}

const std::string& SavedSearches::orderBy() const {
    static const std::string text = "name COLLATE NOCASE";
    return text;
}

} // namespace AM_Presets
