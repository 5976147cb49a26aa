// What every format adapter does alike with its engine: the first preset name, the sample rate
// in the processing block and the host executable's file name.
#pragma once

#include <string>

class AM_AudioMan;

namespace AM_PluginCommon {

// A current preset name of "default.vkp" or "..." becomes "initialize" (right after engage).
void nameInitialPreset(AM_AudioMan& engine);
// The rates the engine runs at: every rate a host or validator may offer, 1 to 768 kHz; anything
// else cannot be an audio rate.
constexpr double kMinSampleRate = 1000.0;
constexpr double kMaxSampleRate = 768000.0;
// Where a host leaves the rate unset.
constexpr double kDefaultSampleRate = 44100.0;
// False for NaN and infinities too.
inline bool isSupportedSampleRate(double rate) {
    return rate >= kMinSampleRate && rate <= kMaxSampleRate;
}
// The rate and its inverse into the processing block (main thread, before the engine's reset); a
// rate that is not supported changes nothing.
void setSampleRate(AM_AudioMan& engine, double rate);
// The file name of the running program ("" when the system does not tell).
std::string hostExecutableName();

} // namespace AM_PluginCommon
