// The one NKS_Mapping: lookup tables keyed by canonical tag names. Every key given while adding or
// looking up is first resolved through the tag model, so alternative names map like the names
// they stand for; a key that does not resolve is ignored when adding and maps to nothing when
// looking up. Maps are ordered byte-wise by key; each value list keeps insertion order,
// duplicates included (the converter removes them).
#pragma once

#include "presetfile/NKS_Mapping.h"

#include <map>

class NKS_DefaultMapping final : public NKS_Mapping {
public:
    using CategoryTypeTable = std::map<NKS_TypePair, NKS_TypeList>;
    using CategoryModeTable = std::map<NKS_TypePair, NKS_ModeList>;
    using TagModeTable = std::map<std::string, NKS_ModeList>;

    NKS_DefaultMapping() = default;
    NKS_DefaultMapping(const NKS_DefaultMapping&) = delete;
    NKS_DefaultMapping& operator=(const NKS_DefaultMapping&) = delete;

    // Category types, then the mono category types when the preset's features hold the name "Mono"
    // resolves to in the group "Features", else the poly category types.
    NKS_TypeList typesForCategory(const NKS_TypePair& category, const std::vector<std::string>& features,
                                  const std::vector<std::string>& characters,
                                  const NKS_TagModel& tags) const override;
    NKS_ModeList modesForCategory(const NKS_TypePair& category, const std::vector<std::string>& features,
                                  const std::vector<std::string>& characters,
                                  const NKS_TagModel& tags) const override;
    // Resolved in the group "Features".
    NKS_ModeList modesForFeature(const std::string& feature, const NKS_TypeList& categories,
                                 const std::vector<std::string>& characters,
                                 const NKS_TagModel& tags) const override;
    // Resolved in the group "Character".
    NKS_ModeList modesForCharacter(const std::string& character, const NKS_TypeList& categories,
                                   const std::vector<std::string>& characters,
                                   const NKS_TagModel& tags) const override;
    NKS_TypeList defaultTypes() const override { return defaultTypeList; }
    NKS_ModeList defaultModes() const override { return defaultModeList; }

    // Map types other than 0, 1 and 2 are ignored.
    void addCategoryType(int mapType, const std::string& category, const std::string& subCategory,
                         const std::string& type, const std::string& subType,
                         const NKS_TagModel& tags) override;
    void addFeatureMode(const std::string& feature, const std::string& mode,
                        const NKS_TagGroup* group) override;
    void addCharacterMode(const std::string& character, const std::string& mode,
                          const NKS_TagGroup* group) override;
    void addCategoryMode(const std::string& category, const std::string& subCategory, const std::string& mode,
                         const NKS_TagModel& tags) override;
    void addDefaultType(const std::string& type, const std::string& subType) override;
    void addDefaultMode(const std::string& mode) override;

    // The tables as filled, for diagnostics. categoryTypeTable answers an empty table for an
    // unknown map type.
    const CategoryTypeTable& categoryTypeTable(int mapType) const;
    const CategoryModeTable& categoryModeTable() const { return categoryModes; }
    const TagModeTable& featureModeTable() const { return featureModes; }
    const TagModeTable& characterModeTable() const { return characterModes; }

private:
    CategoryTypeTable categoryTypes, monoCategoryTypes, polyCategoryTypes;
    TagModeTable featureModes, characterModes;
    CategoryModeTable categoryModes;
    NKS_TypeList defaultTypeList;
    NKS_ModeList defaultModeList;
};
