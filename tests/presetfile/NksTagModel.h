// An in-memory tag model behind NKS_TagModel for the NKS mapping and converter tests, and the
// small model of a few groups with alternative names that most of those tests share.
#pragma once

#include "presetfile/NKS_TagModel.h"

#include <deque>
#include <string>
#include <vector>

namespace nkstest {

struct Tag {
    std::string name;
    std::vector<std::string> alternatives = {};
};

class TagGroup final : public NKS_TagGroup {
public:
    TagGroup(std::string n, std::vector<std::string> alts, std::vector<Tag> t)
        : name(std::move(n)), alternatives(std::move(alts)), tags(std::move(t)) {}

    std::string_view groupName() const override { return name; }
    std::size_t groupAlternativeCount() const override { return alternatives.size(); }
    std::string_view groupAlternative(std::size_t index) const override { return alternatives.at(index); }
    std::size_t tagCount() const override { return tags.size(); }
    std::string_view tagName(std::size_t tag) const override { return tags.at(tag).name; }
    std::size_t tagAlternativeCount(std::size_t tag) const override {
        return tags.at(tag).alternatives.size();
    }
    std::string_view tagAlternative(std::size_t tag, std::size_t index) const override {
        return tags.at(tag).alternatives.at(index);
    }

    std::string name;
    std::vector<std::string> alternatives;
    std::vector<Tag> tags;
};

class TagModel final : public NKS_TagModel {
public:
    TagModel& add(std::string name, std::vector<std::string> alternatives, std::vector<Tag> tags) {
        groups.emplace_back(std::move(name), std::move(alternatives), std::move(tags));
        return *this;
    }
    const TagGroup* named(std::string_view name) const {
        for (const auto& g : groups)
            if (g.name == name) return &g;
        return nullptr;
    }

    std::size_t groupCount() const override { return groups.size(); }
    const NKS_TagGroup* group(std::size_t index) const override { return &groups.at(index); }
    const NKS_TagGroup* findGroupByName(std::string_view text) const override {
        for (const auto& g : groups)
            for (const auto& alt : g.alternatives)
                if (alt == text) return &g;
        return nullptr;
    }
    int nksKind() const override { return kind; }
    int nksVersion() const override { return version; }

    std::deque<TagGroup> groups; // a deque keeps group addresses while groups are added
    int kind = 0;
    int version = 0;
};

// Categories "Pad" (alternatives "Pads", "Flächen"), "Lead", "Bass" (a tag whose alternative is
// empty), "Keys" (a tag named empty), "Delay"; the groups "Features" ("Mono" is an alternative of
// "Monophonic") and "Character".
inline TagModel smallModel(int kind = 0, int version = 0) {
    TagModel m;
    m.add("Pad", {"Pads", "Flächen"}, {{"Warm", {"Soft", "Cosy"}}, {"Airy"}})
        .add("Lead", {"Leads"}, {{"Mono Lead", {"Solo"}}, {"Poly Lead"}})
        .add("Bass", {}, {{"Synth", {"Synthetic"}}, {"Any", {""}}})
        .add("Keys", {}, {{""}, {"Electric"}})
        .add("Delay", {"Echo"}, {{"Tape"}})
        .add("Features", {"Feature"},
             {{"Monophonic", {"Mono", "Mono Synth"}}, {"Arpeggiated", {"Arp"}}, {"Polyphonic"}})
        .add("Character", {}, {{"Bright", {"Brilliant"}}, {"Dark"}});
    m.kind = kind;
    m.version = version;
    return m;
}

} // namespace nkstest
