// Reading the predefined-search file and installing its searches.
#include "presetdb/AM_PredefinedSearches.h"

#include "foundation/AM_Log.h"
#include "presetdb/AM_SearchList.h"

#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace AM_Tags {

// Dropping the table comes before the look at the file, so a missing file leaves no table from an
// earlier build, and installPredefinedSearches then returns at its table check.
void createPredefinedSearches(const AM_Sqlite::Connection& connection, const std::filesystem::path& file) {
    AM_Sqlite::exec(connection, "DROP TABLE IF EXISTS predefinedSearches;");
    // With the error code given, a path that cannot be examined counts as missing instead of
    // raising.
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) {
        AM_printMessage("No file @ '%s' - Predefined Searches are not created.", file.string());
        return;
    }
    AM_printMessage("Creating Predefined Searches from file '%s':", file.string());
    // The table exists before the text is parsed, so a file with bad JSON leaves it empty rather
    // than absent.
    AM_Sqlite::exec(connection,
                    "CREATE TABLE predefinedSearches(id TEXT NOT NULL, name TEXT NOT NULL, search TEXT NOT "
                    "NULL);");
    std::ifstream in(file, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const nlohmann::json document = nlohmann::json::parse(text);
    if (!document.is_object()) throw std::runtime_error("the predefined-search file is not a JSON object");
    const auto searches = document.find("predefinedSearches");
    // An object without this member is accepted and gives an empty table; only a member of another
    // type raises.
    if (searches == document.end()) return;
    if (!searches->is_array()) throw std::runtime_error("predefinedSearches is not an array");
    AM_Sqlite::Statement insert(connection,
                                "INSERT INTO predefinedSearches(id, name, search) VALUES(?,?,?);");
    int count = 0;
    for (const auto& element : *searches) {
        // All three values are read before any is bound, so an element lacking one raises without
        // inserting a partial row.
        const std::string id = element.at("id").get<std::string>();
        const std::string name = element.at("name").get<std::string>();
        const std::string search = element.at("search").get<std::string>();
        AM_printMessage("  %d-id:'%s' name:'%s' search:'%s'", ++count, id, name, search);
        insert.bindText(1, id);
        insert.bindText(2, name);
        insert.bindText(3, search);
        insert.step();
        // SQLite refuses new bindings on a stepped statement until it is reset.
        insert.reset();
        insert.clearBindings();
    }
}

void readPredefinedSearches(const std::filesystem::path& file, const AM_Sqlite::Connection& connection) {
    try {
        createPredefinedSearches(connection, file);
    } catch (const std::exception& e) {
        // The tag vocabulary is still good; only the searches after the fault are missing.
        AM_printMessage("ERROR: predefined searches of '%s' not read: %s", file.string(),
                        std::string(e.what()));
    }
}

} // namespace AM_Tags

namespace AM_Presets {

// Copies only the ids not yet in main.installedSearches: with a, b and c predefined and a
// recorded, b and c are added. The id alone decides, so a changed name or search text under a
// recorded id is not copied again. The tags database must be attached as tagsDB.
void SavedSearches::installPredefinedSearches(const AM_Sqlite::Connection& connection) {
    if (!AM_Sqlite::tableExists(connection, "tagsDB.predefinedSearches")) return;
    struct Row {
        std::string id, name, search;
    };
    // The rows are collected first, so the select is finished before the loop below writes to
    // installedSearches, which it reads.
    std::vector<Row> rows;
    try {
        // NOT NULL matters to the select below: a single NULL id would make NOT IN true for no
        // row, and nothing would be installed.
        if (!AM_Sqlite::tableExists(connection, "main.installedSearches"))
            AM_Sqlite::exec(connection, "CREATE TABLE main.installedSearches(id TEXT NOT NULL);");
        AM_Sqlite::Statement select(connection,
                                    "SELECT id, name, search FROM tagsDB.predefinedSearches WHERE id NOT "
                                    "IN (SELECT id FROM main.installedSearches);");
        while (select.step() == SQLITE_ROW)
            rows.push_back({select.columnText(0), select.columnText(1), select.columnText(2)});
    } catch (const std::exception& e) {
        AM_printMessage("sqlite error:%s\n", std::string(e.what()));
        return;
    }
    if (rows.empty()) return;
    AM_Sqlite::Statement record(connection, "INSERT INTO main.installedSearches(id) VALUES(?);");
    for (const Row& row : rows) {
        AM_printMessage("Creating Saved Search: '%s'-'%s'-'%s'", row.id, row.name, row.search);
        auto item = SearchItem::makeShared();
        item->ID = nextFreeID();
        item->created = static_cast<std::int64_t>(std::time(nullptr));
        item->setSearch(row.search, {}, {}, database.tagModel());
        item->name = row.name;
        try {
            add(item);
        } catch (const std::exception& e) {
            AM_printMessage("sqlite error:%s\n", std::string(e.what()));
        }
        // Recording has its own try block, apart from the adding: a failure in either is logged,
        // and the loop goes on with the next row.
        try {
            record.bindText(1, row.id);
            const int result = record.step();
            // The result is kept and checked only after the reset, so the statement is ready for
            // the next row even when this one failed.
            record.reset();
            record.clearBindings();
            if (result != SQLITE_DONE) AM_Sqlite::throwOnError(result);
        } catch (const std::exception& e) {
            AM_printMessage("sqlite error:%s\n", std::string(e.what()));
        }
    }
}

} // namespace AM_Presets
