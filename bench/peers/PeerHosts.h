// The side-by-side benchmark's hosts: one small host per plug-in format, all run the same way (the
// notes held from the first frame, fixed blocks, nothing else sent), each timing only its
// plug-in's process calls in process CPU time (every thread of the process).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace peers {

struct Run {
    double sampleRate = 48000.0;
    std::uint32_t blockFrames = 256;
    double seconds = 5.0;
    std::vector<int> keys; // held from frame 0 at velocity 100 of 127
};

struct Result {
    double processCpuSeconds = 0.0;
    double audioSeconds = 0.0;
    double peak = 0.0; // of both channels: a row whose notes stay silent is no measurement
    std::string error; // empty when the run worked
};

// Korvane (or any CLAP plug-in) through clap_entry. params: "NAME=VALUE, ..." as korvane-host
// takes them; stateFile: a saved state to load first (empty: none).
Result runClap(const std::string& file, const std::string& params, const std::string& stateFile,
               const Run& run);
// The first LV2 instrument whose URI is uri, through lilv.
Result runLv2(const std::string& uri, const Run& run);
// The first DSSI synthesizer of a library file.
Result runDssi(const std::string& file, const Run& run);

// Process CPU time now, in seconds.
double processCpuNow();

} // namespace peers
