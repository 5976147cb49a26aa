// The translation of the system's own tags (a category with an optional sub-category, features,
// characters) into NKS types (type, sub-type) and modes. The tag model fills a mapping from its
// database while it loads, table by table; the preset converter then asks it, for one preset, for
// the default types and modes, the types of each category and the modes of each feature, category
// and character. Lists are returned by value. Filled and read on one thread at a time.
#pragma once

#include <string>
#include <utility>
#include <vector>

class NKS_TagGroup;
class NKS_TagModel;

// (type, sub-type) or (category, sub-category); an empty second text means none.
using NKS_TypePair = std::pair<std::string, std::string>;
using NKS_TypeList = std::vector<NKS_TypePair>;
using NKS_ModeList = std::vector<std::string>;

class NKS_Mapping {
public:
    // Map types of addCategoryType.
    enum MapType : int { kCategoryTypes = 0, kMonoCategoryTypes = 1, kPolyCategoryTypes = 2 };

    virtual ~NKS_Mapping() = default;

    // The lists of categories, features and characters are those of one preset.
    virtual NKS_TypeList typesForCategory(const NKS_TypePair& category,
                                          const std::vector<std::string>& features,
                                          const std::vector<std::string>& characters,
                                          const NKS_TagModel& tags) const = 0;
    virtual NKS_ModeList modesForCategory(const NKS_TypePair& category,
                                          const std::vector<std::string>& features,
                                          const std::vector<std::string>& characters,
                                          const NKS_TagModel& tags) const = 0;
    virtual NKS_ModeList modesForFeature(const std::string& feature, const NKS_TypeList& categories,
                                         const std::vector<std::string>& characters,
                                         const NKS_TagModel& tags) const = 0;
    virtual NKS_ModeList modesForCharacter(const std::string& character, const NKS_TypeList& categories,
                                           const std::vector<std::string>& characters,
                                           const NKS_TagModel& tags) const = 0;
    virtual NKS_TypeList defaultTypes() const = 0;
    virtual NKS_ModeList defaultModes() const = 0;

    virtual void addCategoryType(int mapType, const std::string& category, const std::string& subCategory,
                                 const std::string& type, const std::string& subType,
                                 const NKS_TagModel& tags) = 0;
    // group: the tag model's features group / its character group (may be null).
    virtual void addFeatureMode(const std::string& feature, const std::string& mode,
                                const NKS_TagGroup* group) = 0;
    virtual void addCharacterMode(const std::string& character, const std::string& mode,
                                  const NKS_TagGroup* group) = 0;
    virtual void addCategoryMode(const std::string& category, const std::string& subCategory,
                                 const std::string& mode, const NKS_TagModel& tags) = 0;
    virtual void addDefaultType(const std::string& type, const std::string& subType) = 0;
    virtual void addDefaultMode(const std::string& mode) = 0;
};
