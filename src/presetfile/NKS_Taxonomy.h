// The NKS vocabularies: the types (with sub-types) and modes that NKS hosts know, for instruments
// and effects, NKS 1.0 and 1.5. Eight constant tables, in the order NKS lists them; a row may occur
// twice. Kind 0 selects the instrument tables, any other kind the effect tables; version 0 NKS 1.0,
// version 1 NKS 1.5, any other version an empty table. Comparison is exact (case-sensitive).
#pragma once

#include <span>
#include <string_view>

struct NKS_TaxonomyType {
    std::string_view type;
    std::string_view subType; // empty: the row of the type alone
};

std::span<const NKS_TaxonomyType> NKS_typeTable(int kind, int version);
std::span<const std::string_view> NKS_modeTable(int kind, int version);

// Whether the selected type table holds (type, subType); an empty subType matches only the row of
// the type alone.
bool NKS_isKnownTypeAndSubtype(std::string_view type, std::string_view subType, int kind, int version);
// Whether the selected mode table holds text (it checks modes; false for the empty text).
bool NKS_isKnownType(std::string_view text, int kind, int version);
