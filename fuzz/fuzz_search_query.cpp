// Arbitrary typed search text through the search item, the text condition and the search
// statements, run against a small database: every statement prepares or is refused with a typed
// error, and no table changes.
#include "presetdb/AM_ListingQueries.h"
#include "presetdb/AM_SearchItem.h"
#include "presetdb/AM_Sqlite.h"
#include "presetdb/SearchTestSupport.h"

#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

// The connection is opened on the first call and kept for the whole run, so a change made by one
// input would still be there for the next. The second preset carries a quote, square brackets and
// NULL columns, so that queries meet text that needs escaping and fields with no value.
const AM_Sqlite::Connection& database() {
    static const AM_Sqlite::Connection connection = [] {
        AM_Sqlite::Connection c = AM_Sqlite::open(":memory:");
        AM_Sqlite::exec(
            c, "CREATE TABLE main.presets(presetID INTEGER PRIMARY KEY NOT NULL,name TEXT NOT NULL,format "
               "INT NOT NULL,path TEXT NOT NULL,last INT NOT NULL,author TEXT,desc TEXT,use TEXT,bank TEXT);"
               "CREATE TABLE main.tagMap(presetID INTEGER NOT NULL,tagID INTEGER NOT NULL);"
               "INSERT INTO presets VALUES(1,'Warm Pad',1,'\\User\\Pads',0,'Smith','','','');"
               "INSERT INTO presets VALUES(2,'O''Brien',1,'\\User\\O''Brien [old]',0,NULL,NULL,NULL,NULL);"
               "INSERT INTO tagMap VALUES(1,20001);INSERT INTO tagMap VALUES(2,0);");
        return c;
    }();
    return connection;
}

std::int64_t rowsIn(const char* sql) {
    return AM_Sqlite::queryInt(database(), sql);
}

// Steps the statement to its end, because preparing alone would not run it. Only the typed SQLite
// error is caught; another exception leaves the fuzz target and counts as a finding. The text goes
// in through c_str(), so SQL with an embedded NUL ends there.
void run(const std::string& sql) {
    try {
        AM_Sqlite::Statement statement(database(), sql.c_str());
        int steps = 0;
        // Sixteen rows pass and the seventeenth traps, which also stops a statement that keeps
        // returning rows.
        while (statement.step() == SQLITE_ROW)
            if (++steps > 2 * 8) __builtin_trap(); // at most one row per preset and mark
    } catch (const AM_Sqlite::sqlite_exception&) {
        // Refused, typed: fine.
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const AM_Tags::Description model = ktest::searchTagModel();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    AM_Presets::SearchItem item;
    item.setSearch(text, {}, {}, model);
    // The first half of the same bytes doubles as the folder path: 9 bytes of input give a path of
    // 4. The cut may fall inside a UTF-8 character.
    const std::string path(text.substr(0, text.size() / 2));
    item.searchPath = path;
    run(item.listQuery(model, std::nullopt, path, false));
    // Unlike the list query above, this one has an id, a fixed root path and the last flag set, so
    // both forms of each argument are used.
    run(item.countQuery(model, std::int64_t{2}, std::string("\\"), true));
    run(AM_Presets::folderListQuery("", false, path));
    run(AM_Presets::tagFolderCountQuery(20001, true, path));
    run(AM_Presets::doubleNamesListQuery(path));
    (void)item.toDisplayString(model, true);
    // Both tables were seeded with two rows. Counting after each input ties an added or removed
    // row to the input that caused it.
    if (rowsIn("SELECT count(*) FROM presets;") != 2 || rowsIn("SELECT count(*) FROM tagMap;") != 2)
        __builtin_trap();
    return 0;
}
