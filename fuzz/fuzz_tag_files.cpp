// The tag definition file and the NKS mapping file come with the product's data but are edited by
// hand: the first input byte picks which reader gets the rest, which is read into an in-memory
// tags database, then loaded as a tag model.
#include "presetdb/AM_NksMapFile.h"
#include "presetdb/AM_Sqlite.h"
#include "presetdb/AM_TagDatabaseBuild.h"
#include "presetdb/AM_TagModel.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    const AM_Sqlite::Connection c = AM_Sqlite::open(":memory:");
    AM_Tags::createTagDatabase(c, "Fuzz_Presets");
    if (data[0] & 1) {
        AM_Tags::NksNameCheck names;
        names.isKnownTypeAndSubtype = [](std::string_view type, std::string_view, int, int) { return !type.empty(); };
        names.isKnownType = [](std::string_view name, int, int) { return name.size() % 2 == 0; };
        AM_Tags::parseNksMapText(text, "fuzz.nksmap", c, names);
    } else {
        AM_Tags::DatabaseCreationDelegate delegate(c);
        try {
            AM_Parser::parseMeta(text, delegate);
        } catch (const AM_Tags::DefinitionError&) {
        }
    }
    // The model reads through the alias the preset database gives the tags file.
    AM_Sqlite::exec(c, "ATTACH DATABASE ':memory:' AS tagsDB;"
                       "CREATE TABLE tagsDB.tagGlobals AS SELECT * FROM main.tagGlobals;"
                       "CREATE TABLE tagsDB.tagGroups AS SELECT * FROM main.tagGroups;"
                       "CREATE TABLE tagsDB.tags AS SELECT * FROM main.tags;");
    AM_Tags::Description model;
    AM_Tags::load(model, c);
    for (const auto& group : model.groups) {
        AM_Tags::parseTagList(model, text.substr(0, 64), *group);
        for (const auto& tag : group->tags) AM_Tags::tagName(model, tag.tagID, 1);
    }
    AM_Tags::findTagsByPath(model, text.substr(0, 64));
    return 0;
}
