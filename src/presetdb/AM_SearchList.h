// The search history and the saved searches: lists of search items mirrored row by row in a table
// of the main database. The base holds the items and all SQL; the two kinds differ in table, order,
// size limit and menu commands.
#pragma once

#include "presetdb/AM_SearchItem.h"
#include "presetdb/AM_Sqlite.h"
#include "presetdb/AM_TagModel.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace AM_Presets {

// What a list needs of its database.
class SearchListOwner {
public:
    virtual ~SearchListOwner() = default;
    virtual const AM_Sqlite::Connection& connection() const = 0;
    virtual const AM_Tags::Description& tagModel() const = 0;
    virtual void notifySearchesChanged() = 0;
    virtual void bumpChangeCounter() = 0;
    // Every update delegate's searchItemChanged.
    virtual void searchItemChanged() = 0;
};

// The GUI manager's queue of modal views, for a titled message box.
class ModalMessageQueue {
public:
    virtual ~ModalMessageQueue() = default;
    virtual void queueMessageBox(const std::string& title, const std::string& text) = 0;
};

// A context menu being filled.
class ActionMenu {
public:
    virtual ~ActionMenu() = default;
    virtual void addAction(const std::string& title, std::function<void()> callback) = 0;
    // An entry that is greyed when not enabled; choosing a greyed entry does nothing.
    virtual void addEntry(const std::string& title, std::function<void()> callback, bool enabled) {
        addAction(title, enabled ? std::move(callback) : std::function<void()>([] {}));
    }
};

using SearchItemPtr = std::shared_ptr<SearchItem>;

class SearchList {
public:
    explicit SearchList(SearchListOwner& owner) : database(owner) {}
    virtual ~SearchList() = default;

    virtual const std::string& name() const = 0;
    virtual bool addMenuEntries(ActionMenu& menu) = 0;
    virtual const std::vector<std::string>& commandNames() const = 0;
    virtual bool removeDuplicatesOf(std::int64_t ID) = 0;
    virtual void sort() = 0;
    virtual const std::string& tableName() const = 0;
    virtual const std::string& orderBy() const = 0;
    virtual void trimToLimit() = 0;
    virtual void removeEmptySearchesExcept(std::int64_t ID) = 0;

    void createTable();
    void load();
    std::int64_t nextFreeID() const;
    SearchItemPtr createItem(std::string_view text, const std::vector<std::int64_t>& included,
                             const std::vector<std::int64_t>& groups,
                             const std::optional<std::string>& itemName);
    bool add(const SearchItemPtr& item);
    bool update(const SearchItemPtr& item);
    bool updateItem(const SearchItemPtr& item, std::string_view text,
                    const std::vector<std::int64_t>& included, const std::vector<std::int64_t>& groups);
    void rename(ModalMessageQueue& gui, const SearchItemPtr& item, const std::string& newName);
    void remove(std::int64_t ID);
    void removeAll();
    // The holder gives the item up: an item of this list that searches for nothing leaves it (and
    // its table); any other stays.
    void release(const SearchItemPtr& item);

    std::vector<SearchItemPtr> items;
    SearchListOwner& database;

private:
    void bindFields(AM_Sqlite::Statement& statement, const SearchItem& item);
};

class SearchHistory final : public SearchList {
public:
    using SearchList::SearchList;
    const std::string& name() const override;
    bool addMenuEntries(ActionMenu& menu) override;
    const std::vector<std::string>& commandNames() const override;
    bool removeDuplicatesOf(std::int64_t ID) override;
    void sort() override;
    const std::string& tableName() const override;
    const std::string& orderBy() const override;
    void trimToLimit() override;
    void removeEmptySearchesExcept(std::int64_t ID) override;

    std::int32_t limit = 10;
};

class SavedSearches final : public SearchList {
public:
    using SearchList::SearchList;
    const std::string& name() const override;
    bool addMenuEntries(ActionMenu& menu) override;
    const std::vector<std::string>& commandNames() const override;
    bool removeDuplicatesOf(std::int64_t) override { return false; }
    void sort() override;
    const std::string& tableName() const override;
    const std::string& orderBy() const override;
    void trimToLimit() override {}
    void removeEmptySearchesExcept(std::int64_t) override {}

    // Copies the predefined searches of the attached tags database that this database has not
    // received yet; each id is recorded so a deleted or renamed one never comes back.
    void installPredefinedSearches(const AM_Sqlite::Connection& connection);
};

// "10003,10007"; an empty list gives an empty text.
std::string joinIdList(const std::vector<std::int64_t>& ids);
// Never throws: a piece that is not a whole id is skipped, with one log line for the list.
std::vector<std::int64_t> parseIdList(std::string_view text);

} // namespace AM_Presets
