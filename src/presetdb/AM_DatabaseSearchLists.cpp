// The search history and saved searches of an open preset database: creating or loading their tables
// when the database opens, reading them again on a repeated open, and their change notices.
#include "presetdb/AM_DatabaseSearchLists.h"

#include "foundation/AM_Log.h"
#include "presetdb/AM_DatabaseUpdatesDelegate.h"
#include "presetdb/AM_PresetDatabaseImpl.h"

namespace AM_Presets {

const AM_Sqlite::Connection& DatabaseSearchLists::connection() const {
    return db_.connection();
}
const AM_Tags::Description& DatabaseSearchLists::tagModel() const {
    return db_.tagModel();
}
void DatabaseSearchLists::notifySearchesChanged() {
    db_.notifySearchesChanged();
}
void DatabaseSearchLists::bumpChangeCounter() {
    db_.bumpChangeCounter();
}

void DatabaseSearchLists::searchItemChanged() {
    const auto delegates = db_.delegates();
    for (auto* delegate : delegates)
        delegate->searchItemChanged(db_.owner());
}

void loadSearchLists(Database::Impl& db, bool holder) {
    auto lists = std::make_shared<DatabaseSearchLists>(db);
    lists->history.limit = 10;
    const auto& connection = db.connection();
    try {
        if (AM_Sqlite::tableExists(connection, "main.searchHistory"))
            lists->history.load();
        else if (holder)
            lists->history.createTable();
        if (AM_Sqlite::tableExists(connection, "main.savedSearches")) {
            if (holder) lists->saved.installPredefinedSearches(connection);
            lists->saved.load();
        } else if (holder) {
            lists->saved.createTable();
            lists->saved.installPredefinedSearches(connection);
        }
    } catch (const std::exception& e) {
        // A busy or damaged table costs the lists, never the open.
        AM_printMessage("sqlite error:%s\n", std::string(e.what()));
    }
    db.setSearchLists(std::move(lists));
}

void reloadSearchLists(Database::Impl& db) {
    if (DatabaseSearchLists* lists = db.searchLists()) {
        lists->saved.load();
        lists->history.load();
    }
}

} // namespace AM_Presets
