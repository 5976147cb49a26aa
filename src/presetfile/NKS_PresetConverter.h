// Fills an NKS record for a new NKS file from a preset text and a short sound description: the
// preset's meta block gives the bank, author, description, usage, categories, features and
// character; categories, features and characters become NKS types and modes through a mapping,
// and only the types and modes that the NKS taxonomy of the tag model's kind and version knows
// are kept. The caller then adds the controller pages and the plug-in information and writes the
// file. Errors of the mapping or the tag model pass through as exceptions.
#pragma once

#include "presetfile/NKS_Mapping.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class NKS_Data;
class NKS_TagModel;

class NKS_PresetConverter {
public:
    struct SoundDescription {
        std::string name;
        std::string vendor;
        std::string deviceType;         // "INST" or "FX"
        std::vector<std::string> banks; // the caller's entries; the preset's "Bank:" is appended
    };

    // True when data was filled: name and vendor not empty, device type exactly "INST" or "FX",
    // one to three bank entries of which the first is not empty. Otherwise false and data stays
    // as it was. Bank, author, description and usage are unescaped; the comment is the description,
    // an empty line and the usage. The whole text becomes the preset data. Without a mapping no tag
    // maps to anything.
    static bool convert(NKS_Data* data, SoundDescription description, const NKS_Mapping* mapping,
                        const char* text, std::size_t length, const NKS_TagModel& tags);

    // The quoted value after key (for example "Bank:") in the meta block, escapes kept; empty when
    // the text has no meta block, the key is missing, its value is not quoted or not closed.
    static std::string metaValue(std::string_view key, std::string_view text);
    // Resolves the escapes of a description or usage text in place: backslash r, n and t become a
    // line feed, a line feed and a tab; any other backslash is dropped and keeps the next character.
    static void unescape(std::string& text);
    // "Category: Sub, Other" into (category, sub-category) pairs; an empty sub-category without a
    // colon, parts after the second ignored.
    static NKS_TypeList parseCategories(std::string_view text);
};
