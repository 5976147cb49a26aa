// Our declarations of the seven library entry points through which an AAX host reaches a plug-in
// library: start-up and shut-down, registration of the plug-in (its effect descriptions) and of
// further components, the class factory, the unload query and the SDK version. Plain C calls.
#pragma once

#include "sdk/aax/AAX.h"

class AAX_ICollection;

// The version of this declaration layer (not a number any real host checks).
constexpr std::uint64_t kAAX_StandInSDKVersion = 0x0001000000000000ull;
// ACFCanUnloadNow's answer while instances are alive.
constexpr AAX_Result kACF_Busy = 1;

extern "C" {
AAX_Result ACFStartup(void* host);
AAX_Result ACFShutdown(void* host);
// Describes the library's effects into the host's collection.
AAX_Result ACFRegisterPlugin(void* host, AAX_ICollection* collection);
// Components beyond the plug-in: this library has none; *component becomes nullptr.
AAX_Result ACFRegisterComponent(void* host, std::uint32_t index, void** component);
// The Create callback of the effect with that id, as *factory; nullptr for an unknown id.
AAX_Result ACFGetClassFactory(void* host, const char* effectId, void** factory);
// AAX_SUCCESS when no instance is alive, kACF_Busy otherwise.
AAX_Result ACFCanUnloadNow(void* host);
AAX_Result ACFGetSDKVersion(std::uint64_t* version);
}
