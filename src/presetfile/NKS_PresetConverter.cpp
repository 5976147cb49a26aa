// Filling an NKS record from a preset text and a short sound description: the meta block's bank,
// author and tags, mapped to the NKS types and modes the matching taxonomy knows.
#include "presetfile/NKS_PresetConverter.h"

#include "foundation/AM_Log.h"
#include "foundation/AM_STD_Text.h"
#include "presetfile/NKS_ChunkProperties.h"
#include "presetfile/NKS_Data.h"
#include "presetfile/NKS_TagModel.h"
#include "presetfile/NKS_Taxonomy.h"

#include <algorithm>

namespace {

// A lone carriage return becomes a line feed; CR LF and LF CR pairs (as the text held them) stay.
std::string withLineFeeds(const std::string& text) {
    // Pairs are looked up in the untouched input, not in the copy being changed: of two carriage
    // returns in a row both become line feeds, whereas a test on the copy would take the first
    // replacement for half of a pair and leave the second as it was.
    std::string out = text;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r') continue;
        const bool pairedAfter = i + 1 < text.size() && text[i + 1] == '\n';
        const bool pairedBefore = i > 0 && text[i - 1] == '\n';
        if (!pairedAfter && !pairedBefore) out[i] = '\n';
    }
    return out;
}

// Comma-separated tags, trimmed, empty ones left out.
std::vector<std::string> metaTagList(std::string_view text) {
    return AM_STD::trimAll(AM_STD::split(text, ','), true);
}

// The sort must come first, since std::unique only drops neighbours that are equal. The insertion
// order of the mapping's lists is lost; the result is ordered by value.
template <typename List> void sortAndDeduplicate(List& list) {
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
}

// Only the first bank has to be non-empty here; a later empty one ends the chain when convert
// stores it. The preset's own bank is already in the list and counts towards the limit, so it can
// also be the one that makes an otherwise empty list valid.
bool describesNksSound(const NKS_PresetConverter::SoundDescription& d) {
    return !d.name.empty() && !d.vendor.empty() && (d.deviceType == "INST" || d.deviceType == "FX") &&
           !d.banks.empty() && d.banks.size() <= NKS_Data::kMaxBankChain && !d.banks.front().empty();
}

} // namespace

std::string NKS_PresetConverter::metaValue(std::string_view key, std::string_view text) {
    int meta = AM_STD::indexOf("@meta", text);
    // The capitalised marker is tried only if the lower-case one occurs nowhere in the text.
    if (meta < 0) meta = AM_STD::indexOf("@Meta", text);
    if (meta < 0) return {};
    // Starting at the marker keeps the same words earlier in the preset from matching.
    const std::size_t found = text.find(key, static_cast<std::size_t>(meta));
    if (found == std::string_view::npos) return {};
    std::size_t i = found + key.size();
    // Skips spaces and control characters. The cast matters where char is signed: bytes of 0x80
    // and above would be negative and be skipped as well.
    while (i < text.size() && static_cast<unsigned char>(text[i]) < 33)
        ++i;
    if (i >= text.size() || text[i] != '\'') return {};
    const std::size_t start = ++i;
    // A backslash escapes the character after it, so a value that ends in an escaped backslash
    // still closes at its quote.
    for (; i < text.size(); ++i) {
        if (text[i] == '\\') {
            // Together with the loop's own increment this passes over the escaped character, so
            // 'it\'s' yields it\'s with its backslash still in place for unescape.
            ++i;
            continue;
        }
        if (text[i] == '\'') return std::string(text.substr(start, i - start));
    }
    return {};
}

// Works in two passes: the first turns each backslash-r into a line feed, the second resolves the
// remaining escapes from left to right into a fresh string.
void NKS_PresetConverter::unescape(std::string& text) {
    std::string lines;
    lines.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'r') {
            lines += '\n';
            ++i;
        } else {
            lines += text[i];
        }
    }
    std::string out;
    out.reserve(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const char c = lines[i];
        if (c != '\\') {
            out += c;
            continue;
        }
        if (i + 1 >= lines.size()) break; // a backslash at the end escapes nothing
        // The increment consumes the escaped character, so it cannot open another escape: two
        // backslashes followed by n give one backslash and the letter n, not a line feed.
        const char next = lines[++i];
        switch (next) {
        case 'n':
            out += '\n';
            break;
        case 't':
            out += '\t';
            break;
        case 'r':
            out += "\\r";
            break;
        default:
            out += next;
            break;
        }
    }
    text = std::move(out);
}

NKS_TypeList NKS_PresetConverter::parseCategories(std::string_view text) {
    NKS_TypeList categories;
    // "Bass: Sub, Lead" gives (Bass, Sub) and (Lead, empty). Empty pieces are kept in both splits,
    // and parts[0] relies on that: the inner split must always leave at least one part.
    for (const std::string& piece : AM_STD::trimAll(AM_STD::split(text, ','), false)) {
        const std::vector<std::string> parts = AM_STD::trimAll(AM_STD::split(piece, ':'), false);
        categories.emplace_back(parts[0], parts.size() > 1 ? parts[1] : std::string());
    }
    return categories;
}

// Everything is collected in locals and in the by-value description, and data is first touched
// after the last check, which is what leaves it unchanged on a false return.
bool NKS_PresetConverter::convert(NKS_Data* data, SoundDescription description, const NKS_Mapping* mapping,
                                  const char* text, std::size_t length, const NKS_TagModel& tags) {
    if (!data) {
        AM_printMessage("NKS_PresetConverter error, NKS_DATA pointer is NULL)");
        return false;
    }
    // A null text counts as an empty preset whatever its length says; every meta value is then
    // empty.
    const std::string_view preset = text ? std::string_view(text, length) : std::string_view();

    NKS_TypeList types = mapping ? mapping->defaultTypes() : NKS_TypeList();
    NKS_ModeList modes = mapping ? mapping->defaultModes() : NKS_ModeList();

    // The writer escapes every meta value; NKS hosts show these texts as they stand.
    std::string bank = metaValue("Bank:", preset);
    unescape(bank);
    // Must happen before the description is checked, because that check counts the banks.
    if (!bank.empty()) description.banks.push_back(bank);
    std::string author = metaValue("Author:", preset);
    unescape(author);

    std::string comment = metaValue("Description:", preset);
    AM_printMessage("description %s", comment);
    unescape(comment);
    std::string usage = metaValue("Usage:", preset);
    AM_printMessage("usage %s", usage);
    unescape(usage);
    if (!comment.empty()) comment += "\n\n";
    comment += usage;
    // Runs after unescaping, so it only meets carriage returns that stood raw in the text.
    comment = withLineFeeds(comment);

    NKS_TypeList categories;
    const std::string categoryText = metaValue("Categories:", preset);
    if (categoryText.empty())
        AM_printMessage("ALERT! NKS Preset Without Categories");
    else
        categories = parseCategories(categoryText);
    const std::vector<std::string> features = metaTagList(metaValue("Features:", preset));
    const std::vector<std::string> characters = metaTagList(metaValue("Character:", preset));

    const int kind = tags.nksKind();
    const int version = tags.nksVersion();
    if (mapping) {
        for (const NKS_TypePair& category : categories) {
            // The features go along because they decide between the mono and the poly types of a
            // category.
            const NKS_TypeList mapped = mapping->typesForCategory(category, features, characters, tags);
            types.insert(types.end(), mapped.begin(), mapped.end());
        }
    }
    // Several categories may map to the same type, and the defaults may repeat it too.
    sortAndDeduplicate(types);
    std::erase_if(types, [&](const NKS_TypePair& t) {
        return !NKS_isKnownTypeAndSubtype(t.first, t.second, kind, version);
    });

    if (mapping) {
        auto append = [&modes](const NKS_ModeList& mapped) {
            modes.insert(modes.end(), mapped.begin(), mapped.end());
        };
        for (const std::string& feature : features)
            append(mapping->modesForFeature(feature, categories, characters, tags));
        for (const NKS_TypePair& category : categories)
            append(mapping->modesForCategory(category, features, characters, tags));
        for (const std::string& character : characters)
            append(mapping->modesForCharacter(character, categories, characters, tags));
    }
    sortAndDeduplicate(modes);
    std::erase_if(modes, [&](const std::string& m) { return !NKS_isKnownType(m, kind, version); });

    // Added after the taxonomy filter, so this fallback is not checked itself; it applies when
    // neither the defaults nor the categories left a known type.
    if (types.empty()) types.emplace_back("Synth Misc", std::string());

    if (!describesNksSound(description)) return false;

    using Info = SoundInfoChunkProperty;
    data->setSoundInfoProperty(&Info::kName, description.name);
    data->setSoundInfoProperty(&Info::kVendor, description.vendor);
    data->setSoundInfoProperty(&Info::kDeviceType, description.deviceType);
    for (const std::string& entry : description.banks) {
        // Banks {"A", "", "B"} store only "A": a gap ends the chain.
        if (entry.empty()) break;
        data->addBankChainEntry(entry);
    }
    if (!author.empty()) data->setSoundInfoProperty(&Info::kAuthor, author);
    if (!comment.empty()) data->setSoundInfoProperty(&Info::kComment, comment);
    for (const NKS_TypePair& type : types) {
        if (type.second.empty())
            data->addType(type.first);
        else
            data->addTypeWithSubType(type.first, type.second);
    }
    for (const std::string& mode : modes)
        data->addMode(mode);
    // Stores the text as passed in, meta block and escapes included.
    data->setPresetData(preset.data(), preset.size());
    return true;
}
