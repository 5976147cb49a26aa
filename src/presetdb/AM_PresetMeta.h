// What the inspector shows of one preset: its four texts and its tags sorted into tag groups.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace AM_Presets {

struct PresetMeta {
    std::string author;
    std::string usage;
    std::string description;
    std::string bank;
    // tagGroupID -> the preset's tag ids in that group, ascending; the marks group is never filed.
    std::map<std::int64_t, std::vector<std::int64_t>> tags;
};

} // namespace AM_Presets
