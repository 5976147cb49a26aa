// A hand-made tag vocabulary for the search tests: the shape of the tests' definition file plus
// names shared between groups.
#pragma once

#include "presetdb/AM_TagModel.h"

#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace ktest {

// Groups: 0 Favourites (Junk, Favourite 1, Dual), 1 Categories (10001 Dual), 2 Bass (sub, 20000
// Bass, Sub, Synth Bass), 3 Lead (sub, 30000 Lead, Mono Lead, Poly Lead), 4 Features (Arp,
// Sequence, Sub), 5 Character (mode 1: Bright, Dark, Wide, Narrow).
inline AM_Tags::Description searchTagModel() {
    AM_Tags::Description model;
    const auto add = [&](std::int64_t id, const char* name, int mode, std::optional<std::int64_t> parent,
                         std::initializer_list<std::pair<std::int64_t, const char*>> tags) {
        auto group = std::make_unique<AM_Tags::TagGroup>();
        group->tagGroupID = id;
        group->name = name;
        group->mode = mode;
        group->parentID = parent;
        for (const auto& [tagID, tagName] : tags) {
            group->tags.push_back({tagID, tagName, {}});
            group->minTagID = std::min(group->minTagID, tagID);
            group->maxTagID = std::max(group->maxTagID, tagID);
        }
        model.groups.push_back(std::move(group));
    };
    add(0, "Favourites", 2, std::nullopt, {{0, "Junk"}, {1, "Favourite 1"}, {2, "Dual"}});
    add(1, "Categories", 0, std::nullopt, {{10001, "Dual"}});
    add(2, "Bass", 0, 1, {{20000, "Bass"}, {20001, "Sub"}, {20002, "Synth Bass"}});
    add(3, "Lead", 0, 1, {{30000, "Lead"}, {30001, "Mono Lead"}, {30002, "Poly Lead"}});
    add(4, "Features", 0, std::nullopt, {{40000, "Arp"}, {40001, "Sequence"}, {40002, "Sub"}});
    add(5, "Character", 1, std::nullopt,
        {{50000, "Bright"}, {50001, "Dark"}, {50002, "Wide"}, {50003, "Narrow"}});
    return model;
}

} // namespace ktest
