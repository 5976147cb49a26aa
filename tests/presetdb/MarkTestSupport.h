// Reading marks and rows back by folder and name, for the tests of marks, favourites files,
// editing and file events.
#pragma once

#include "PresetScanSupport.h"

#include <cstdint>
#include <optional>
#include <sqlite3.h>
#include <string>

namespace ktest {

// The id of the preset with that database folder and name; -1 when there is none.
inline std::int64_t presetIdOf(const AM_Sqlite::Connection& c, const std::string& folder,
                               const std::string& name) {
    AM_Sqlite::Statement s(c, "SELECT presetID FROM main.presets WHERE path=? AND name=?;");
    s.bindText(1, folder);
    s.bindText(2, name);
    return s.step() == SQLITE_ROW ? s.columnInt64(0) : -1;
}

// The preset's marks (tag ids below 10000) as text: "" none, "3", "0,1" for two.
inline std::string marksOf(const AM_Sqlite::Connection& c, std::int64_t presetID) {
    AM_Sqlite::Statement s(
        c, "SELECT tagID FROM main.tagMap WHERE presetID=? AND tagID < 10000 ORDER BY tagID;");
    s.bindInt64(1, presetID);
    std::string out;
    while (s.step() == SQLITE_ROW)
        out += (out.empty() ? "" : ",") + std::to_string(s.columnInt64(0));
    return out;
}

inline std::string marksOf(const AM_Sqlite::Connection& c, const std::string& folder,
                           const std::string& name) {
    const std::int64_t id = presetIdOf(c, folder, name);
    return id < 0 ? "no row" : marksOf(c, id);
}

inline const char* const kSmallPreset = "/*@Meta\n\nAuthor:\n'Kim'\n\nFeatures:\n'Arp'\n\n*/\n";

} // namespace ktest

namespace ktest {

// A whole-product preset of "Korvane" as the file-type scan recognises it.
inline std::string mainPreset(const std::string& author) {
    return "/*@Meta\n\nAuthor:\n'" + author +
           "'\n\nFeatures:\n'Arp'\n\n*/\n\n#AM=Korvane\n#Vers=1A2B\n#cm=main\nX=1\n";
}

} // namespace ktest
