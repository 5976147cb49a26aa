// One parameter record as a module's constant table spells it, and the record it becomes. Every
// module table goes through AM_makeParameter, so a record's flags, revision and modulation-source
// check are set in one place.
#pragma once

#include "params/ParameterInfo.h"

#include <cstddef>
#include <cstdint>

struct AM_ParameterRow {
    const char* shortName;
    const char* longName;
    std::uint32_t type;
    float minValue, maxValue, defaultValue;
    std::uint32_t flags;
    std::uint32_t revision = 0; // the engine version from which the parameter exists
    std::uint32_t extraFlags = 0;
    const char* depthName = nullptr; // source selectors: the short name of their depth parameter
};

inline ParameterInfo AM_makeParameter(const AM_ParameterRow& row) {
    ParameterInfo p(row.shortName, row.longName, row.type, row.minValue, row.maxValue, row.defaultValue, "");
    p.flags = row.flags;
    p.revision = row.revision;
    p.extraFlags = row.extraFlags;
    if (row.depthName) p.setDepthName(row.depthName);
    p.checkModSource();
    return p;
}

// A module's records, made from its constant rows.
template <std::size_t N> struct AM_ParameterTable {
    ParameterInfo records[N];
    explicit AM_ParameterTable(const AM_ParameterRow (&rows)[N]) {
        for (std::size_t i = 0; i < N; ++i)
            records[i] = AM_makeParameter(rows[i]);
    }
};

// The records of one constant row array, made on first use (any thread) and kept.
template <const auto& Rows> const auto& AM_parameterTable() {
    static const AM_ParameterTable<sizeof Rows / sizeof Rows[0]> table(Rows);
    return table;
}
