// The parse delegate that fills one scan record from a preset's meta block: the favourite, the texts
// and the tag ids found in the database's tag model.
#include "presetdb/AM_PresetParseDelegate.h"

#include "foundation/AM_Log.h"
#include "foundation/AM_STD_Text.h"
#include "foundation/AM_Utf8.h"
#include "presetdb/AM_TagModel.h"

#include <algorithm>
#include <fmt/format.h>
#include <stdexcept>

namespace AM_Presets {

void PresetParseDelegate::onFavourite(int) {
    throw std::runtime_error("favourties can't be defined in presets");
}

std::optional<std::int64_t> PresetParseDelegate::findGroup(std::string_view name,
                                                           std::optional<std::int64_t> parent) const {
    // The exact match on name and parent comes first, so a name used under several parents
    // resolves to the right one. The search by name alone is the fallback and may return a group
    // that sits under another parent.
    for (const auto& group : model_.groups)
        if (group->name == name && group->parentID == parent) return group->tagGroupID;
    if (const AM_Tags::TagGroup* group = AM_Tags::findGroupByName(model_, name)) return group->tagGroupID;
    return std::nullopt;
}

void PresetParseDelegate::onKey(std::string_view key) {
    // Without the reset, values of the new key could be filed under the category of the previous
    // one.
    category_.reset();
    subCategory_.reset();
    if (key == "Author")
        kind_ = kAuthor;
    else if (key == "Usage")
        kind_ = kUsage;
    else if (key == "Description")
        kind_ = kDescription;
    else if (key == "Bank")
        kind_ = kBank;
    else {
        // Any other key is taken as a tag category. If the model lacks it, category_ stays empty
        // and onValue skips its values.
        kind_ = kTagCategory;
        category_ = findGroup(key, std::nullopt);
        if (!category_) AM_printMessage("error: tag-category %s not in definition file!\n", std::string(key));
    }
}

void PresetParseDelegate::onSubCategory(std::string_view key, std::string_view group, std::string_view) {
    // Relies on onKey having run for the same key: the category found here must be the one set
    // there. An unknown category is logged, a different one raises.
    const std::optional<std::int64_t> top = findGroup(key, std::nullopt);
    if (!top) {
        AM_printMessage("error: tag list has not tag-category with name %s requested by %s\n",
                        std::string(key), std::string(group));
    } else if (top != category_) {
        throw std::runtime_error("error: tag list category set to different category");
    }
    // A sub-category not found leaves this empty, and onValue then files the values under the
    // category itself.
    subCategory_ = category_ ? findGroup(group, category_) : std::nullopt;
}

void PresetParseDelegate::onValue(std::string_view key, std::string_view group, std::string_view value,
                                  std::string_view, int encoding) {
    // Converted to UTF-8 before unescaping, so the escapes are resolved in one known encoding.
    const std::string text = AM_STD::unescape(AM_STD::toUTF8(value, encoding));
    switch (kind_) {
    case kAuthor:
        // The placeholder is stored as an empty author. For the four texts a later value replaces
        // an earlier one.
        if (text == "[no Author]") {
            AM_printMessage("[unknown] author name found.");
            record_.author.clear();
        } else {
            record_.author = text;
        }
        return;
    case kUsage:
        record_.usage = text;
        return;
    case kDescription:
        record_.description = text;
        return;
    case kBank:
        if (text == "[no Bank]") {
            AM_printMessage("[no bank] bank name found.");
            record_.bank.clear();
        } else {
            record_.bank = text;
        }
        return;
    case kTagCategory:
        break;
    default:
        // Reached when a value arrives before any key, while kind_ is still kNone.
        throw std::runtime_error("no tag type set");
    }
    const std::optional<std::int64_t> groupID = subCategory_ ? subCategory_ : category_;
    if (!groupID) return;
    // Serves the dropped count and the message, not the lookup: key "Type", group "Bass" and value
    // "Sub" give "Type:Bass:Sub", while the search uses "Sub" alone.
    std::string tagText(key);
    if (!group.empty()) tagText.append(":").append(group);
    tagText.append(":").append(text);

    std::optional<std::int64_t> tagID;
    for (const auto& g : model_.groups) {
        if (g->tagGroupID != *groupID) continue;
        const AM_Tags::Tag* tag = g->findTag(text, AM_Tags::compareBytes);
        // Alternative names are tried second, so a tag's own name wins over another tag's
        // alternative.
        if (!tag) tag = g->findTagByAlternative(text, AM_Tags::compareBytes);
        if (tag) tagID = tag->tagID;
        break;
    }
    if (!tagID) {
        // A new text starts at 0 and becomes 1. The map outlives this delegate, so counts can add
        // up over several presets.
        ++dropped_[tagText];
        return;
    }
    // Keeps the ids in the record unique, in the order of their first appearance.
    if (std::find(record_.tags.begin(), record_.tags.end(), *tagID) != record_.tags.end()) {
        AM_printMessage(
            "%s", fmt::format("Tag '{}' found twice in meta data of '{}/{}'. Will merge tags in database.",
                              tagText, record_.databaseFolder, record_.file.filename().string()));
        return;
    }
    record_.tags.push_back(*tagID);
}

} // namespace AM_Presets
