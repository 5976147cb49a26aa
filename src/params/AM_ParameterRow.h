// One parameter record as a module's constant table spells it, and the record it becomes. Every
// module table goes through AM_makeParameter, so a record's flags, revision and modulation-source
// check are set in one place.
#pragma once

#include "params/ParameterInfo.h"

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
