// The plug-in definition table: up to 32 records describing the plug-ins this library holds, the
// first record with plug-in id 0 ending it. The product fills its records when the table is first
// used (at the latest by a static initializer when the library loads); the engine root takes
// channel counts and definition flags from it, the adapters describe the plug-in to each host
// format from it. Filled once, read afterwards without locks.
#pragma once

#include <cstdint>
#include <string>

// A version built from one packed number: major bits 16-23, minor 8-15, patch 0-7.
struct PluginVersion {
    std::int32_t major = 0;
    std::int32_t minor = 0;
    std::int32_t patch = 0;
    std::string text = "0.0.0"; // "major.minor.patch" in decimal

    PluginVersion() = default;
    explicit PluginVersion(std::int32_t packed);
    std::int32_t packed() const { return (major & 0xFF) << 16 | (minor & 0xFF) << 8 | (patch & 0xFF); }
};

struct PluginDefinition {
    std::int32_t kind = 0;     // 0: the product record's two definition flags are set
    std::int32_t pluginId = 0; // four characters, the first in the most significant byte
    std::int32_t spare = 0;    // stored only
    char name[64] = {};
    std::int32_t manufacturerCode = 0; // four characters
    char maker[64] = {};
    std::int32_t inputCount = 0;        // audio input buses
    std::int32_t outputCount = 2;       // channels per bus
    std::int32_t channelRenderMode = 1; // output buses; 2 or more: multi-bus rendering
    std::int32_t editorWidth = 0;
    std::int32_t editorHeight = 0;
    PluginVersion version;
    std::string description;
    std::string productUrl, manualUrl, supportUrl;
    // Feature texts ended by nullptr; nullptr: no list.
    const char* const* features = nullptr;
};

constexpr int kAM_PluginDefinitionCount = 32;

// Four characters as a plug-in id or maker code, the first in the most significant byte.
constexpr std::int32_t AM_fourCharCode(const char (&text)[5]) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<unsigned char>(text[0])) << 24 |
                                     static_cast<std::uint32_t>(static_cast<unsigned char>(text[1])) << 16 |
                                     static_cast<std::uint32_t>(static_cast<unsigned char>(text[2])) << 8 |
                                     static_cast<std::uint32_t>(static_cast<unsigned char>(text[3])));
}

// The table itself (kAM_PluginDefinitionCount records), filled by the product on first use.
PluginDefinition* AM_pluginDefinitions();
// The first definition named productName / with that id before the end of the table; nullptr when none.
const PluginDefinition* AM_findPluginDefinition(const char* productName);
const PluginDefinition* AM_findPluginDefinitionById(std::int32_t pluginId);

// The product's part: fills the records of the plug-ins this library holds (Korvane_PluginDefinitions.cpp).
void AM_fillPluginDefinitions(PluginDefinition* table, int count);

// The exported installer query: logs "getPlugName %d" and answers the name of definition n ("" for
// an n outside the table).
const char* getPlugName(std::int32_t n);
