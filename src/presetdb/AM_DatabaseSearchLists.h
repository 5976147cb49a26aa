// The two search lists of one open preset database, and the open steps that create or load them.
#pragma once

#include "presetdb/AM_PresetDatabase.h"
#include "presetdb/AM_SearchList.h"

namespace AM_Presets {

class DatabaseSearchLists final : public SearchListOwner {
public:
    explicit DatabaseSearchLists(Database::Impl& db) : db_(db) {}

    const AM_Sqlite::Connection& connection() const override;
    const AM_Tags::Description& tagModel() const override;
    void notifySearchesChanged() override;
    void bumpChangeCounter() override;
    void searchItemChanged() override;

    SearchHistory history{*this};
    SavedSearches saved{*this};

private:
    Database::Impl& db_;
};

// Creates the lists of an opening database: existing tables are loaded, missing ones created by
// the lock holder only; the saved searches first receive the predefined searches not yet installed.
void loadSearchLists(Database::Impl& db, bool holder);
// A repeated open: both lists read again.
void reloadSearchLists(Database::Impl& db);

} // namespace AM_Presets
