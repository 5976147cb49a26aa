// What the NKS mapping and the preset converter read of the tag model: its tag groups in order
// (each with a name, alternative names and tags; each tag with a name and alternative names), the
// lookup of a group by alternative name, and the NKS kind and version of its mapping file. The tag
// model implements these interfaces; the NKS code never owns or changes it.
//
// Also the two resolvers that turn a preset's tag texts into the model's canonical names.
// Every comparison is exact and case-sensitive.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

class NKS_TagGroup {
public:
    virtual ~NKS_TagGroup() = default;

    virtual std::string_view groupName() const = 0;
    virtual std::size_t groupAlternativeCount() const = 0;
    virtual std::string_view groupAlternative(std::size_t index) const = 0;

    // Tags in the group's order.
    virtual std::size_t tagCount() const = 0;
    virtual std::string_view tagName(std::size_t tag) const = 0;
    virtual std::size_t tagAlternativeCount(std::size_t tag) const = 0;
    virtual std::string_view tagAlternative(std::size_t tag, std::size_t index) const = 0;
};

class NKS_TagModel {
public:
    virtual ~NKS_TagModel() = default;

    // Groups in the model's order; group(i) is never null for i below groupCount().
    virtual std::size_t groupCount() const = 0;
    virtual const NKS_TagGroup* group(std::size_t index) const = 0;
    // The first group whose alternative names hold text exactly; null when none.
    virtual const NKS_TagGroup* findGroupByName(std::string_view text) const = 0;

    // 0 instruments (mapping file headed "Synth"), 1 effects ("FX").
    virtual int nksKind() const = 0;
    // 0 NKS 1.0, 1 NKS 1.5.
    virtual int nksVersion() const = 0;
};

// The first group whose own name equals name, walking the model's list; null when none.
const NKS_TagGroup* NKS_findGroupNamed(const NKS_TagModel& tags, std::string_view name);

// False when group is null or holds no tag named text, nor one with text among its alternative
// names (names are searched first, then alternatives, each in tag order). When true, text is now
// that tag's name.
bool NKS_resolveTag(std::string& text, const NKS_TagGroup* group);

// The category is the group of that name, else the group the model finds by alternative name;
// then the sub-category is resolved in it. When true, both are canonical names.
bool NKS_resolveCategory(std::string& category, std::string& subCategory, const NKS_TagModel& tags);
