// The preset information a metaDisplay label shows: the text fields of the core module joined in
// reading order.
#include "layout/AM_View_Label.h"

#include "foundation/AM_Log.h"
#include "foundation/AM_STD_Text.h"
#include "gui/AM_View_Interface.h"
#include "params/ParameterInfo.h"

#include <cstring>

namespace {

// One field of the joined text. The offset is added to the ParamID of the parameter that base
// names, missing is the line logged when no value can be read, and limit is the most bytes taken
// from the value.
struct MetaField {
    const char* base; // "MetaA" or "MetaCat"
    int offset;
    const char* missing;
    int limit;
};

// In the order they are joined.
constexpr MetaField kMetaFields[] = {
    {"MetaA", 1, "Description Param is not available", AM_View_Label::kMetaFieldLength},
    {"MetaA", 2, "Usage Param is not available", AM_View_Label::kMetaFieldLength},
    {"MetaA", 0, "Author Param is not available", AM_View_Label::kAuthorLength},
    {"MetaCat", 0, "Category Param is not available", AM_View_Label::kMetaFieldLength},
    {"MetaCat", 1, "Features Param is not available", AM_View_Label::kMetaFieldLength},
    {"MetaCat", 2, "Character Param is not available", AM_View_Label::kMetaFieldLength},
};

// Relies on the fields of a group having consecutive ids: Usage is read at the ParamID of MetaA
// plus 2. An unreadable field and an empty one both come back as an empty string, and only the
// first is logged.
std::string metaFieldText(AM_View_Interface& vi, const ParameterInfo& base, const MetaField& field) {
    const int32_t id = static_cast<int32_t>(base.ParamID) + field.offset;
    const ParameterInfo* info = vi.getParameterInfo(id, false);
    const auto* value = info && AM_ParamKind::isText(info->type)
                            ? static_cast<const char*>(vi.getParameterValue(id))
                            : nullptr;
    if (!value) {
        AM_printMessage("%s", field.missing);
        return {};
    }
    // The limit counts bytes before unescaping, and strnlen reads no further than that if no
    // terminator turns up.
    std::string text(value, strnlen(value, static_cast<std::size_t>(field.limit)));
    return AM_STD::unescape(text);
}

} // namespace

void AM_View_Label::buildMetaText() {
    // Capacity and the zeroed buffer are set before the lookups, so on the early return below
    // paint still takes the wrapped path and draws an empty text.
    capacity = kMetaCapacity;
    longText.assign(kMetaCapacity, '\0');
    AM_View_Interface* vi = getViewInterface();
    const ParameterInfo* metaA = vi ? vi->findParameterByName("PCore", "MetaA") : nullptr;
    const ParameterInfo* metaCat = vi ? vi->findParameterByName("PCore", "MetaCat") : nullptr;
    if (!metaA || !metaCat) return;
    std::string joined;
    for (const MetaField& field : kMetaFields) {
        const std::string part =
            metaFieldText(*vi, std::strcmp(field.base, "MetaA") == 0 ? *metaA : *metaCat, field);
        if (part.empty()) continue;
        // The blank line goes only between two fields that have text, so skipped fields leave no
        // gap.
        if (!joined.empty()) joined += "\n\n";
        joined += part;
    }
    if (joined.empty()) joined = "- no information available -";
    // At most 4095 bytes are copied, so the last zero from assign stays as the terminator.
    const std::size_t n = std::min<std::size_t>(joined.size(), kMetaCapacity - 1);
    std::memcpy(longText.data(), joined.data(), n);
    clearDerivedText();
    invalidate();
}
