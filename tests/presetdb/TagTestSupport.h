// A small tag vocabulary written as a definition file, and helpers to build and read it.
#pragma once

#include "PresetDbTestSupport.h"
#include "presetdb/AM_TagDatabaseBuild.h"
#include "presetdb/AM_TagModel.h"
#include "support/TempDir.h"

#include <chrono>
#include <filesystem>
#include <string>

namespace ktest {

// Groups: 0 Favourites (marks 0..3), 1 Categories, 2 Bass, 3 Lead, 4 Features, 5 Character.
inline const char* const kTagDefinition = "Favourites: 4\n"
                                          "Categories:\n"
                                          "'Bass: Sub, Synth Bass/SB,\n"
                                          "Lead/LD: Mono Lead, Poly Lead'\n"
                                          "\n"
                                          "Features:\n"
                                          "'Arp, Sequence/Seq'\n"
                                          "\n"
                                          "Character:\n"
                                          "'Bright/B, Dark/D, Wide, Narrow'\n";

struct TagFiles {
    TempDir dir;
    std::filesystem::path definition = dir / "Korvane_Presets.tags";
    std::filesystem::path tagsDatabase = dir / "Korvane_Presets.tagsdb";
    std::filesystem::path nksMap = dir / "Korvane.nksmap";

    void writeDefinition(const std::string& text) { writeFile(definition, text); }
    void writeMap(const std::string& text = "Synth\nNKSVersion=1.5\n") { writeFile(nksMap, text); }
    void build() { AM_Tags::updateTagDatabase(tagsDatabase, definition, nksMap); }
    AM_Sqlite::Connection tags() const { return AM_Sqlite::open(tagsDatabase.string()); }
    // The model read the way the preset database reads it: through the attached file.
    AM_Tags::Description model() const {
        const auto c = AM_Sqlite::open(":memory:");
        AM_Sqlite::attachDatabase(c, tagsDatabase.string(), "tagsDB");
        AM_Tags::Description d;
        AM_Tags::load(d, c);
        return d;
    }
    // Moves a file's time by the given seconds.
    static void shiftTime(const std::filesystem::path& file, int seconds) {
        std::filesystem::last_write_time(file, std::filesystem::last_write_time(file) +
                                                   std::chrono::seconds(seconds));
    }
};

} // namespace ktest
