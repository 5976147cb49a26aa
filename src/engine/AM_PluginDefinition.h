// The plug-in definition table: up to 32 records describing the plug-ins this library holds, the
// first record with plug-in id 0 ending it. The product fills its records at load time; the
// engine root takes channel counts and definition flags from it, the adapters describe the
// plug-in to each host format from it. Filled once at start-up, read afterwards without locks.
#pragma once

#include <cstdint>

struct PluginDefinition {
    std::int32_t kind = 0;               // 0: the product record's two definition flags are set
    std::int32_t pluginId = 0;           // four characters, the first in the most significant byte
    std::int32_t spare = 0;
    char name[64] = {};
    std::int32_t manufacturerCode = 0;
    char maker[64] = {};
    std::int32_t inputCount = 0;         // audio input buses
    std::int32_t outputCount = 2;        // channels per bus
    std::int32_t channelRenderMode = 1;  // output buses
    std::int32_t editorWidth = 0;
    std::int32_t editorHeight = 0;
    std::int32_t version = 0;            // major bits 16-23, minor 8-15, patch 0-7
};

constexpr int kAM_PluginDefinitionCount = 32;

// The table itself (kAM_PluginDefinitionCount records).
PluginDefinition* AM_pluginDefinitions();
// The first definition named productName / with that id before the end of the table; nullptr when none.
const PluginDefinition* AM_findPluginDefinition(const char* productName);
const PluginDefinition* AM_findPluginDefinitionById(std::int32_t pluginId);
