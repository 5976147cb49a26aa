// The exported VST2 entry. The shared library also exports it as "main" (a linker alias, so that
// test programs linking the plug-in's objects keep their own main).
#pragma once

#include "sdk/vst2/vst2_types.h"

extern "C" __attribute__((visibility("default"))) AEffect* VSTPluginMain(audioMasterCallback audioMaster);
