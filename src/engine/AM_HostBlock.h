// The host's block as the block processing sees it: length and channel pointers, filled by the
// format adapter before every process call (audio thread).
#pragma once

#include <cstdint>

// A null right pointer means the left one.
struct AM_HostBlock {
    static constexpr int kChannels = 16;
    std::int32_t frames = 0;
    float* outputs[kChannels] = {};
    const float* inputs[kChannels] = {};
    const float* sideChains[kChannels] = {};

    // No frames and every channel null, before the adapter fills in a host block (an assignment
    // of a fresh block became a string store, slow to start, in every block).
    void clear();
};
