// Fills one scan record from the meta block of a preset file: the four texts and the tag ids,
// looked up in the database's tag model (no statement per value).
#pragma once

#include "presetdb/AM_PresetRecord.h"
#include "presetfile/AM_ParserMeta.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace AM_Tags {
class Description;
}

namespace AM_Presets {

class PresetParseDelegate : public AM_Parser::Delegate {
public:
    enum KeyKind : int { kNone = 0, kAuthor = 1, kUsage = 2, kDescription = 3, kBank = 4, kTagCategory = 5 };

    // droppedTags counts the tag texts that matched no tag (the database's own map).
    PresetParseDelegate(const AM_Tags::Description& model, PresetRecord& record,
                        std::map<std::string, std::int32_t>& droppedTags)
        : model_(model), record_(record), dropped_(droppedTags) {}

    // Marks are the user's, never a preset's: raises.
    void onFavourite(int number) override;
    void onKey(std::string_view key) override;
    void onSubCategory(std::string_view key, std::string_view group, std::string_view subPart) override;
    void onValue(std::string_view key, std::string_view group, std::string_view value,
                 std::string_view subPart, int encoding) override;
    void onEnd() override {}
    bool groupsEachValue() const override { return false; }
    bool needsMetaMarker() const override { return true; }
    void onHiddenCategories(int) override {}

private:
    std::optional<std::int64_t> findGroup(std::string_view name, std::optional<std::int64_t> parent) const;

    const AM_Tags::Description& model_;
    std::optional<std::int64_t> category_;
    std::optional<std::int64_t> subCategory_;
    KeyKind kind_ = kNone;
    PresetRecord& record_;
    std::map<std::string, std::int32_t>& dropped_;
};

} // namespace AM_Presets
