// The in-memory tag vocabulary: tag groups (marks, categories and their sub-categories, features,
// character), their tags and alternative names, loaded from the attached tags database. Loaded
// once per open and read-only afterwards, so the GUI and scan threads read it without a lock.
//
// Tag ids: the tags of group n are numbered from n * 10000; group 0 holds the marks (0 "Junk",
// 1.. the favourite marks), so every id above 9999 is a real tag.
#pragma once

#include "presetdb/AM_Sqlite.h"
#include "presetfile/NKS_Mapping.h"
#include "presetfile/NKS_TagModel.h"

#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace AM_Tags {

// 0 for equal, like strcmp.
using Compare = int (*)(std::string_view, std::string_view);
int compareBytes(std::string_view a, std::string_view b);
int compareNoCase(std::string_view a, std::string_view b);

struct Tag {
    std::int64_t tagID = 0;
    std::string name;
    // The first alternative is the short form (a favourite mark's number).
    std::vector<std::string> alternatives;
};

struct TagGroup final : NKS_TagGroup {
    std::int64_t tagGroupID = 0;
    std::string name;
    std::string label;
    int mode = 0; // 1 "Character" (opposite pairs 2k, 2k+1), 2 marks made without a definition file
    std::optional<std::int64_t> parentID;
    std::int64_t minTagID = std::numeric_limits<std::int64_t>::max();
    std::int64_t maxTagID = std::numeric_limits<std::int64_t>::min();
    std::vector<std::string> alternatives;
    std::vector<Tag> tags;

    bool holds(std::int64_t tagID) const { return minTagID <= tagID && tagID <= maxTagID; }
    const Tag* findTag(std::string_view name, Compare compare) const;
    const Tag* findTagByAlternative(std::string_view text, Compare compare) const;
    const Tag* tagWithId(std::int64_t tagID) const;

    // What the NKS mapping reads of a group.
    std::string_view groupName() const override { return name; }
    std::size_t groupAlternativeCount() const override { return alternatives.size(); }
    std::string_view groupAlternative(std::size_t index) const override { return alternatives[index]; }
    std::size_t tagCount() const override { return tags.size(); }
    std::string_view tagName(std::size_t tag) const override { return tags[tag].name; }
    std::size_t tagAlternativeCount(std::size_t tag) const override { return tags[tag].alternatives.size(); }
    std::string_view tagAlternative(std::size_t tag, std::size_t index) const override {
        return tags[tag].alternatives[index];
    }
};

class Description : public NKS_TagModel {
public:
    Description() = default;
    Description(Description&&) = default;
    Description& operator=(Description&&) = default;
    ~Description() override = default;

    std::vector<std::unique_ptr<TagGroup>> groups;
    // Filled from the tags database's NKS tables; absent while the model holds fewer than two groups.
    std::unique_ptr<NKS_Mapping> nksMapping;
    std::int32_t NKSKind = 1;    // 0 instrument map, 1 effect map
    std::int32_t NKSVersion = 0; // 0 NKS 1.0, 1 NKS 1.5
    bool displaysGroups = true;

    // What the NKS mapping and the preset converter read of the model.
    std::size_t groupCount() const override { return groups.size(); }
    const NKS_TagGroup* group(std::size_t index) const override { return groups[index].get(); }
    const NKS_TagGroup* findGroupByName(std::string_view text) const override;
    int nksKind() const override { return NKSKind; }
    int nksVersion() const override { return NKSVersion; }
};

// The alternatives text of a group or tag: pieces between '/', trimmed.
std::vector<std::string> splitAlternatives(std::string_view alt);

// Fills the model from tagsDB on the connection; problems are logged, never raised for the two
// out-of-date tagGlobals forms or a failed NKS mapping fill. Other SQLite errors raise.
void load(Description& model, const AM_Sqlite::Connection& connection);

const TagGroup* findGroup(const Description& model, std::string_view name, Compare compare);
// By one of the group's alternatives, byte-wise.
const TagGroup* findGroupByName(const Description& model, std::string_view alternative);
// The group a tag id belongs to: a sub-group whose range holds it first, else a top-level group.
const TagGroup* groupOfTag(const Description& model, std::int64_t tagID);

// mode 0 name, 1 qualified name ("Sub:Tag"), 2 short form; empty when no group holds the id.
std::string tagName(const Description& model, std::int64_t tagID, int mode);
std::string tagNamesText(const Description& model, const std::vector<std::int64_t>& tagIDs);
std::vector<const TagGroup*> subGroups(const Description& model, const TagGroup& group);
std::size_t tagCount(const Description& model, const TagGroup& group);
// Ascending, without repeats.
std::vector<std::int64_t> parseTagList(const Description& model, std::string_view text,
                                       const TagGroup& group);
// "Tag", "Group:Tag" or "Category:Group:Tag" ("Cat" too), case-insensitive.
std::vector<std::int64_t> findTagsByPath(const Description& model, std::string_view text);
// The preset's tags by group id -> the tags it carries within one top-level group.
std::vector<Tag> tagsOfGroupForPreset(const Description& model, std::int64_t tagGroupID,
                                      const std::map<std::int64_t, std::vector<std::int64_t>>& presetTags);

} // namespace AM_Tags
