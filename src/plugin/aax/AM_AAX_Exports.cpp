// The library's AAX entry points: plain C functions, exported from the library.
#include "sdk/aax/AAX_Exports.h"

#include "engine/AM_PluginDefinition.h"
#include "foundation/AM_Log.h"
#include "plugin/aax/AM_AAX_Descriptions.h"
#include "plugin/aax/AM_AAX_Parameters.h"

#include <cstdio>
#include <cstring>

#define AM_AAX_EXPORT __attribute__((visibility("default")))

extern "C" {

AM_AAX_EXPORT AAX_Result ACFStartup(void*) {
    AM_printMessage("%s", "ACFStartup");
    return AAX_SUCCESS;
}

AM_AAX_EXPORT AAX_Result ACFShutdown(void*) {
    AM_printMessage("%s", "ACFShutdown");
    return AAX_SUCCESS;
}

AM_AAX_EXPORT AAX_Result ACFRegisterPlugin(void*, AAX_ICollection* collection) {
    return GetEffectDescriptions(collection);
}

AM_AAX_EXPORT AAX_Result ACFRegisterComponent(void*, std::uint32_t index, void** component) {
    // The out pointer is cleared before the refusal, so a caller that ignores the result finds
    // null there.
    if (component != nullptr) *component = nullptr;
    AM_printMessage("ACFRegisterComponent %d: no such component", static_cast<int>(index));
    return AAX_ERROR_NULL_OBJECT;
}

AM_AAX_EXPORT AAX_Result ACFGetClassFactory(void*, const char* effectId, void** factory) {
    if (factory == nullptr) return AAX_ERROR_NULL_OBJECT;
    *factory = nullptr;
    // The table is searched by rebuilding each record's id, since callers know effects by id and
    // not by index. A null effectId skips the loop and ends in the logged refusal.
    for (std::int32_t i = 0; i < kAM_AAX_CreateCallbacks && effectId != nullptr; ++i) {
        const PluginDefinition& d = AM_pluginDefinitions()[i];
        // The first record with an empty name ends the table; records after it are not searched.
        if (d.name[0] == '\0') break;
        char id[128];
        std::snprintf(id, sizeof id, "com.tavr.%s.aax.effect.id", d.name);
        // The match is exact and case-sensitive, and what goes out is the creation function
        // itself, not an object, so the caller must cast it back to that function type.
        if (std::strcmp(id, effectId) == 0) {
            *factory = reinterpret_cast<void*>(AM_AAX_createCallback(i));
            return AAX_SUCCESS;
        }
    }
    AM_printMessage("ACFGetClassFactory: no effect '%s'", effectId != nullptr ? effectId : "(null)");
    return AAX_ERROR_NULL_OBJECT;
}

AM_AAX_EXPORT AAX_Result ACFCanUnloadNow(void*) {
    // The count follows construction and destruction, not Uninitialize: an instance that is
    // uninitialized but not yet deleted still keeps the library busy.
    return AM_AAX_Parameters::liveInstances() == 0 ? AAX_SUCCESS : kACF_Busy;
}

AM_AAX_EXPORT AAX_Result ACFGetSDKVersion(std::uint64_t* version) {
    if (version == nullptr) return AAX_ERROR_NULL_OBJECT;
    *version = kAAX_StandInSDKVersion;
    return AAX_SUCCESS;
}

} // extern "C"
