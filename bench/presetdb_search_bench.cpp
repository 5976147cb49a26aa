// The search "warm" with two category tags, Junk hidden, over 100,000 presets and 300,000 tag
// rows: the list statement read into entries (goal under 150 ms) and the count (under 100 ms);
// a text-only search beside them.
#include "presetdb/AM_PresetDatabaseImpl.h"
#include "presetdb/AM_SearchItem.h"
#include "presetdb/AM_TagSteps.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;

// One filled database and two prepared searches, shared by the three benchmarks below.
struct SearchLibrary {
    fs::path root;
    std::unique_ptr<AM_Presets::Database> db;
    AM_Presets::SearchItem tagged;
    AM_Presets::SearchItem textOnly;

    SearchLibrary() {
        char pattern[] = "/tmp/korvane-search-bench-XXXXXX";
        root = ::mkdtemp(pattern);
        std::ofstream(root / "Korvane_Presets.tags", std::ios::binary)
            << "Favourites: 4\nCategories:\n'Bass: Sub, Synth Bass,\nLead: Mono Lead, Poly "
               "Lead'\n\nFeatures:\n'Arp, "
               "Sequence'\n\nCharacter:\n'Bright, Dark, Wide, Narrow'\n";
        std::ofstream(root / "Korvane.nksmap", std::ios::binary) << "Synth\nNKSVersion=1.5\n";
        db = std::make_unique<AM_Presets::Database>(root / "Presets.presetsdb",
                                                    std::make_shared<AM_Presets::TagDatabaseSteps>());
        db->open(root / "Korvane_Presets.tags", root / "Korvane.nksmap", false, false, false);
        // No scan root was added, since the rows are written straight into the tables; the scan is
        // ended before that begins.
        db->impl().abortScan();
        const auto& c = db->impl().connection();
        // One transaction around all 400,000 inserts. Otherwise SQLite would commit each by
        // itself, which would make the set-up far slower.
        AM_Sqlite::exec(c, "BEGIN;");
        // Prepared once and run for each preset. The six placeholders are bound in the order id,
        // name, path, author, description, bank; the other columns are constants.
        AM_Sqlite::Statement preset(
            c, "INSERT INTO presets(presetID,name,format,path,last,author,desc,use,bank) "
               "VALUES(?,?,1,?,0,?,?,'',?);");
        AM_Sqlite::Statement tag(c, "INSERT INTO tagMap(presetID,tagID) VALUES(?,?);");
        const char* words[] = {"Warm", "Cold", "Bright", "Dark", "Soft", "Hard", "Wide", "Thin"};
        const std::int64_t tags[] = {20001, 20002, 30001, 30002, 40000, 40001, 50000, 50001, 50002, 0, 1, 2};
        for (std::int64_t i = 0; i < 100000; ++i) {
            preset.bindInt64(1, i + 1);
            // The two words step at different rates: i = 10 gives words[2] and words[1], so
            // "Bright Cold 10". Of every 64 names in a row, 15 contain Warm, eight as the first
            // word and eight as the second, with one in both.
            preset.bindText(2,
                            std::string(words[i % 8]) + " " + words[(i / 8) % 8] + " " + std::to_string(i));
            preset.bindText(3, "\\Factory\\Bank " + std::to_string(i % 50));
            preset.bindText(4, "Author " + std::to_string(i % 13));
            preset.bindText(5, "A generated preset");
            preset.bindText(6, "Bank " + std::to_string(i % 50));
            preset.run();
            preset.reset();
            // The steps 0, 5 and 10 never meet modulo 12, so a preset's three tags differ. For i =
            // 2 the indexes are 2, 7 and 0, which gives it both 30001 and 20001, the tags searched
            // for below. This happens for every twelfth preset.
            for (int k = 0; k < 3; ++k) {
                tag.bindInt64(1, i + 1);
                tag.bindInt64(2, tags[static_cast<std::size_t>((i * 7 + k * 5) % 12)]);
                tag.run();
                // A statement has to be reset before it can be bound and run again.
                tag.reset();
            }
        }
        AM_Sqlite::exec(c, "COMMIT;");
        // Both searches use the same text, so they differ only in the two tags. They need the tag
        // model of the opened database.
        tagged.setSearch("warm", {20001, 30001}, {}, db->impl().tagModel());
        textOnly.setSearch("warm", {}, {}, db->impl().tagModel());
    }
    ~SearchLibrary() {
        // Closes the database before its folder is deleted. Left to the member's own destruction,
        // it would close only after this body had removed the files.
        db.reset();
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

// Built on the first call and then kept, so the slow filling happens once, before any timed loop,
// however often the benchmarks are run.
SearchLibrary& library() {
    static SearchLibrary lib;
    return lib;
}

void BM_SearchList(benchmark::State& state) {
    auto& lib = library();
    // The statement's text is built outside the loop, so the time covers running it and reading
    // the entries, not composing it.
    const std::string sql =
        lib.tagged.listQuery(lib.db->impl().tagModel(), std::nullopt, std::string("\\"), false);
    for (auto _ : state)
        benchmark::DoNotOptimize(lib.db->impl().queryPresetList(sql));
}
BENCHMARK(BM_SearchList)->Unit(benchmark::kMillisecond);

// The same search as the list benchmark but reading a single number, so the gap between the two
// shows what the entries cost.
void BM_SearchCount(benchmark::State& state) {
    auto& lib = library();
    const std::string sql =
        lib.tagged.countQuery(lib.db->impl().tagModel(), std::nullopt, std::string("\\"), false);
    for (auto _ : state)
        benchmark::DoNotOptimize(AM_Sqlite::queryInt(lib.db->impl().connection(), sql.c_str()));
}
BENCHMARK(BM_SearchCount)->Unit(benchmark::kMillisecond);

void BM_TextOnlySearchList(benchmark::State& state) {
    auto& lib = library();
    // The last argument is true here and false in the two tagged queries, so the tags are not the
    // only difference between them.
    const std::string sql =
        lib.textOnly.listQuery(lib.db->impl().tagModel(), std::nullopt, std::string("\\"), true);
    for (auto _ : state)
        benchmark::DoNotOptimize(lib.db->impl().queryPresetList(sql));
}
BENCHMARK(BM_TextOnlySearchList)->Unit(benchmark::kMillisecond);

} // namespace
