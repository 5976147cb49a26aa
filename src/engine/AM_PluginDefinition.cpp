#include "engine/AM_PluginDefinition.h"

#include <cstring>

PluginDefinition* AM_pluginDefinitions() {
    static PluginDefinition table[kAM_PluginDefinitionCount];
    return table;
}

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
