// Lookups on the tag model for the NKS code: a group by alternative name, and resolving a tag or a
// category and sub-category to their canonical names.
#include "presetfile/NKS_TagModel.h"

const NKS_TagGroup* NKS_findGroupNamed(const NKS_TagModel& tags, std::string_view name) {
    const std::size_t count = tags.groupCount();
    for (std::size_t i = 0; i < count; ++i) {
        const NKS_TagGroup* group = tags.group(i);
        if (group && group->groupName() == name) return group;
    }
    return nullptr;
}

bool NKS_resolveTag(std::string& text, const NKS_TagGroup* group) {
    if (!group) return false;
    const std::size_t count = group->tagCount();
    for (std::size_t t = 0; t < count; ++t) {
        if (group->tagName(t) == text) return true; // already canonical
    }
    for (std::size_t t = 0; t < count; ++t) {
        const std::size_t alternatives = group->tagAlternativeCount(t);
        for (std::size_t a = 0; a < alternatives; ++a) {
            if (group->tagAlternative(t, a) == text) {
                text = std::string(group->tagName(t));
                return true;
            }
        }
    }
    return false;
}

bool NKS_resolveCategory(std::string& category, std::string& subCategory, const NKS_TagModel& tags) {
    const NKS_TagGroup* group = NKS_findGroupNamed(tags, category);
    if (!group) group = tags.findGroupByName(category);
    if (!group) return false;
    category = std::string(group->groupName());
    return NKS_resolveTag(subCategory, group);
}
