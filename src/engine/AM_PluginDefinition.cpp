// The plug-in definition table, filled by the product once when the library loads, its lookups by name
// and by id, the packed version number and the installer's getPlugName.
#include "engine/AM_PluginDefinition.h"

#include "foundation/AM_Log.h"

#include <cstring>

PluginVersion::PluginVersion(std::int32_t packed)
    : major(packed >> 16 & 0xFF), minor(packed >> 8 & 0xFF), patch(packed & 0xFF),
      text(std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch)) {}

PluginDefinition* AM_pluginDefinitions() {
    static PluginDefinition* table = [] {
        static PluginDefinition records[kAM_PluginDefinitionCount];
        AM_fillPluginDefinitions(records, kAM_PluginDefinitionCount);
        return records;
    }();
    return table;
}

namespace {
// The table is filled when the library loads, before any adapter can ask for it.
[[maybe_unused]] const PluginDefinition* const filledAtLoad = AM_pluginDefinitions();
} // namespace

const PluginDefinition* AM_findPluginDefinition(const char* productName) {
    if (!productName) return nullptr;
    const PluginDefinition* table = AM_pluginDefinitions();
    for (int i = 0; i < kAM_PluginDefinitionCount && table[i].pluginId != 0; ++i)
        if (std::strcmp(table[i].name, productName) == 0) return &table[i];
    return nullptr;
}

const PluginDefinition* AM_findPluginDefinitionById(std::int32_t pluginId) {
    const PluginDefinition* table = AM_pluginDefinitions();
    for (int i = 0; i < kAM_PluginDefinitionCount && table[i].pluginId != 0; ++i)
        if (table[i].pluginId == pluginId) return &table[i];
    return nullptr;
}

const char* getPlugName(std::int32_t n) {
    AM_printMessage("getPlugName %d", n);
    // An installer's index is outside input: only the table's records answer.
    if (n < 0 || n >= kAM_PluginDefinitionCount) return "";
    return AM_pluginDefinitions()[n].name;
}
