// The tag definition file and the NKS mapping file come with the product's data but are edited by
// hand: the first input byte picks which reader gets the rest, which is read into an in-memory
// tags database, then loaded as a tag model.
//
// The tables are made once for the run; each input is read inside one transaction (as the build
// reads a whole file) that is rolled back afterwards, so every input meets the same empty tables.
#include "presetdb/AM_NksMapFile.h"
#include "presetdb/AM_Sqlite.h"
#include "presetdb/AM_TagDatabaseBuild.h"
#include "presetdb/AM_TagModel.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

// The tags tables and, under the alias the preset database gives the tags file, the copies the
// model reads.
const AM_Sqlite::Connection& database() {
    static const AM_Sqlite::Connection connection = [] {
        AM_Sqlite::Connection c = AM_Sqlite::open(":memory:");
        AM_Tags::createTagDatabase(c, "Fuzz_Presets");
        // The build looks tags up by name through this index.
        AM_Sqlite::exec(c, "CREATE INDEX buildTagNames ON tags(name, tagGroupID);"
                           "ATTACH DATABASE ':memory:' AS tagsDB;"
                           "CREATE TABLE tagsDB.tagGlobals AS SELECT * FROM main.tagGlobals WHERE 0;"
                           "CREATE TABLE tagsDB.tagGroups AS SELECT * FROM main.tagGroups WHERE 0;"
                           "CREATE TABLE tagsDB.tags AS SELECT * FROM main.tags WHERE 0;");
        return c;
    }();
    return connection;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    const AM_Sqlite::Connection& c = database();
    AM_Sqlite::endTransaction input(c);
    if (!input.open()) __builtin_trap(); // an earlier input left one open
    if (data[0] & 1) {
        AM_Tags::NksNameCheck names;
        names.isKnownTypeAndSubtype = [](std::string_view type, std::string_view, int, int) {
            return !type.empty();
        };
        names.isKnownType = [](std::string_view name, int, int) { return name.size() % 2 == 0; };
        AM_Tags::parseNksMapText(text, "fuzz.nksmap", c, names);
    } else {
        AM_Tags::DatabaseCreationDelegate delegate(c);
        try {
            AM_Parser::parseMeta(text, delegate);
        } catch (const AM_Tags::DefinitionError&) {
        }
    }
    AM_Sqlite::exec(c, "INSERT INTO tagsDB.tagGlobals SELECT * FROM main.tagGlobals;"
                       "INSERT INTO tagsDB.tagGroups SELECT * FROM main.tagGroups;"
                       "INSERT INTO tagsDB.tags SELECT * FROM main.tags;");
    AM_Tags::Description model;
    AM_Tags::load(model, c);
    for (const auto& group : model.groups) {
        AM_Tags::parseTagList(model, text.substr(0, 64), *group);
        for (const auto& tag : group->tags)
            AM_Tags::tagName(model, tag.tagID, 1);
    }
    AM_Tags::findTagsByPath(model, text.substr(0, 64));
    input.rollback();
    return 0;
}
