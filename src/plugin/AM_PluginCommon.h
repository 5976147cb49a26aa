// What every format adapter does alike with its engine: the first preset name, the sample rate
// in the processing block and the host executable's file name.
#pragma once

#include <string>

class AM_AudioMan;

namespace AM_PluginCommon {

// A current preset name of "default.vkp" or "..." becomes "initialize" (right after engage).
void nameInitialPreset(AM_AudioMan& engine);
// The rate and its inverse into the processing block (main thread, before the engine's reset).
void setSampleRate(AM_AudioMan& engine, double rate);
// The file name of the running program ("" when the system does not tell).
std::string hostExecutableName();

} // namespace AM_PluginCommon
