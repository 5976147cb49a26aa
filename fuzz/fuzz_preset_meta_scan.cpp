// The meta block of a preset file as the scan reads it into a record: texts converted and
// unescaped, tag values looked up in a small tag model, unknown ones counted.
#include "presetdb/AM_PresetParseDelegate.h"
#include "presetdb/AM_Sqlite.h"
#include "presetdb/AM_TagDatabaseBuild.h"
#include "presetdb/AM_TagModel.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string_view>

namespace {

const AM_Tags::Description& model() {
    static const std::unique_ptr<AM_Tags::Description> m = [] {
        const AM_Sqlite::Connection c = AM_Sqlite::open(":memory:");
        AM_Tags::createTagDatabase(c, "Fuzz_Presets");
        AM_Tags::DatabaseCreationDelegate delegate(c);
        AM_Parser::parseMeta("Favourites: 4\nCategories:\n'Bass: Sub, Synth Bass/SB,\nLead/LD: Mono Lead'\n\n"
                             "Features:\n'Arp, Sequence/Seq'\n\nCharacter:\n'Bright/B, Dark/D'\n",
                             delegate);
        AM_Sqlite::exec(c, "ATTACH DATABASE ':memory:' AS tagsDB;"
                           "CREATE TABLE tagsDB.tagGlobals AS SELECT * FROM main.tagGlobals;"
                           "CREATE TABLE tagsDB.tagGroups AS SELECT * FROM main.tagGroups;"
                           "CREATE TABLE tagsDB.tags AS SELECT * FROM main.tags;");
        auto d = std::make_unique<AM_Tags::Description>();
        AM_Tags::load(*d, c);
        return d;
    }();
    return *m;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    AM_Presets::PresetRecord record;
    std::map<std::string, std::int32_t> dropped;
    AM_Presets::PresetParseDelegate delegate(model(), record, dropped);
    try {
        AM_Parser::parseMeta(std::string_view(reinterpret_cast<const char*>(data), size), delegate);
    } catch (const std::runtime_error&) {
        // A failed file: the scan logs it and goes on.
    }
    return 0;
}
