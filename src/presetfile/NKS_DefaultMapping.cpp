// The mapping from tag-model categories, features and characters to NKS types and modes: lookup
// tables keyed by canonical tag names, filled by the add calls and read by the converter.
#include "presetfile/NKS_DefaultMapping.h"

#include "presetfile/NKS_TagModel.h"

#include <algorithm>

namespace {

// Stores lists of types and modes under canonical tag names and returns copies of them. The add
// calls and the lookups both resolve their names against the tag model first, so different
// spellings of one tag meet at the same key. A name that does not resolve is dropped when adding
// and gives an empty list when looking up. Repeated adds for one key append in call order and keep
// duplicates.
template <typename Table, typename List>
void appendMappedEntry(const Table& table, const typename Table::key_type& key, List& out) {
    const auto found = table.find(key);
    if (found != table.end()) out.insert(out.end(), found->second.begin(), found->second.end());
}

// The pair with canonical names, or false when it does not resolve.
bool resolveMappedPair(const NKS_TypePair& pair, const NKS_TagModel& tags, NKS_TypePair& out) {
    // The names are resolved in place in the copy, leaving the caller's pair alone. When the
    // result is false, out holds no usable key.
    out = pair;
    return NKS_resolveCategory(out.first, out.second, tags);
}

} // namespace

// Joins two lists: the types that hold for the category in general come first, then those of
// either the mono or the poly table. With one general entry and two mono entries, a mono sound
// gets three types and a poly sound gets the general one plus its poly entries.
NKS_TypeList NKS_DefaultMapping::typesForCategory(const NKS_TypePair& category,
                                                  const std::vector<std::string>& features,
                                                  const std::vector<std::string>&,
                                                  const NKS_TagModel& tags) const {
    NKS_TypeList types;
    NKS_TypePair key;
    if (!resolveMappedPair(category, tags, key)) return types;
    appendMappedEntry(categoryTypes, key, types);
    std::string mono = "Mono";
    // Resolving turns mono into the model's own spelling, so it must happen before the search. The
    // search compares exact text, so features must already hold canonical names. If the model has
    // no such tag, the sound counts as poly.
    const bool isMono = NKS_resolveTag(mono, NKS_findGroupNamed(tags, "Features")) &&
                        std::find(features.begin(), features.end(), mono) != features.end();
    appendMappedEntry(isMono ? monoCategoryTypes : polyCategoryTypes, key, types);
    return types;
}

// Only the category decides here; the two unnamed lists have no influence on the result.
NKS_ModeList NKS_DefaultMapping::modesForCategory(const NKS_TypePair& category,
                                                  const std::vector<std::string>&,
                                                  const std::vector<std::string>&,
                                                  const NKS_TagModel& tags) const {
    NKS_ModeList modes;
    NKS_TypePair key;
    if (resolveMappedPair(category, tags, key)) appendMappedEntry(categoryModes, key, modes);
    return modes;
}

NKS_ModeList NKS_DefaultMapping::modesForFeature(const std::string& feature, const NKS_TypeList&,
                                                 const std::vector<std::string>&,
                                                 const NKS_TagModel& tags) const {
    NKS_ModeList modes;
    std::string key = feature;
    if (NKS_resolveTag(key, NKS_findGroupNamed(tags, "Features")))
        appendMappedEntry(featureModes, key, modes);
    return modes;
}

// Looks in the "Character" group only, so a name known just as a feature yields nothing.
NKS_ModeList NKS_DefaultMapping::modesForCharacter(const std::string& character, const NKS_TypeList&,
                                                   const std::vector<std::string>&,
                                                   const NKS_TagModel& tags) const {
    NKS_ModeList modes;
    std::string key = character;
    if (NKS_resolveTag(key, NKS_findGroupNamed(tags, "Character")))
        appendMappedEntry(characterModes, key, modes);
    return modes;
}

void NKS_DefaultMapping::addCategoryType(int mapType, const std::string& category,
                                         const std::string& subCategory, const std::string& type,
                                         const std::string& subType, const NKS_TagModel& tags) {
    CategoryTypeTable* table = mapType == kCategoryTypes       ? &categoryTypes
                               : mapType == kMonoCategoryTypes ? &monoCategoryTypes
                               : mapType == kPolyCategoryTypes ? &polyCategoryTypes
                                                               : nullptr;
    // An unknown map type is ignored without an error.
    if (!table) return;
    NKS_TypePair key;
    // The table is indexed only after the names resolve, because operator[] creates an entry for a
    // new key.
    if (resolveMappedPair({category, subCategory}, tags, key)) (*table)[key].emplace_back(type, subType);
}

// The group comes from the caller, whereas modesForFeature always resolves against "Features". The
// same group has to be passed here, or the stored key may not be the one looked up later.
void NKS_DefaultMapping::addFeatureMode(const std::string& feature, const std::string& mode,
                                        const NKS_TagGroup* group) {
    std::string key = feature;
    if (NKS_resolveTag(key, group)) featureModes[key].push_back(mode);
}

void NKS_DefaultMapping::addCharacterMode(const std::string& character, const std::string& mode,
                                          const NKS_TagGroup* group) {
    std::string key = character;
    if (NKS_resolveTag(key, group)) characterModes[key].push_back(mode);
}

void NKS_DefaultMapping::addCategoryMode(const std::string& category, const std::string& subCategory,
                                         const std::string& mode, const NKS_TagModel& tags) {
    NKS_TypePair key;
    if (resolveMappedPair({category, subCategory}, tags, key)) categoryModes[key].push_back(mode);
}

// Defaults are kept as given, without resolving against the tag model. The lookups above do not
// fall back to them: an empty result stays empty, and applying defaults is up to the caller.
void NKS_DefaultMapping::addDefaultType(const std::string& type, const std::string& subType) {
    defaultTypeList.emplace_back(type, subType);
}

void NKS_DefaultMapping::addDefaultMode(const std::string& mode) {
    defaultModeList.push_back(mode);
}

const NKS_DefaultMapping::CategoryTypeTable& NKS_DefaultMapping::categoryTypeTable(int mapType) const {
    // Static, so the reference returned for an unknown map type stays valid and callers can
    // iterate over it like any other table. The other references are to live members and show
    // later adds.
    static const CategoryTypeTable empty;
    switch (mapType) {
    case kCategoryTypes:
        return categoryTypes;
    case kMonoCategoryTypes:
        return monoCategoryTypes;
    case kPolyCategoryTypes:
        return polyCategoryTypes;
    default:
        return empty;
    }
}
