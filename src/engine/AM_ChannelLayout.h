// The speaker layouts of the processing without latency: which host input feeds each internal
// channel, which internal channel feeds each host output, which host outputs stay silent, the
// speaker position table and the layout class published as "ChanMet". Computed once per block on
// the audio thread from the present host channels and "ChLay" / "SurrO".
#pragma once

#include <cstdint>

struct AM_ChannelLayout {
    static constexpr int kChannels = 16;

    std::int32_t layout = 0;                // "ChLay" after the forcing by the output count
    std::int32_t inputMap[kChannels] = {};  // host input feeding internal channel i, -1 = none
    std::int32_t outputMap[kChannels] = {}; // internal channel feeding host output i, -1 = none
    std::uint8_t silent[kChannels] = {};    // host output i is cleared, not fed
    std::int32_t positions[kChannels] = {}; // speaker position per internal channel
    std::int32_t layoutClass = 0;           // "ChanMet"

    // inputsPresent / outputsPresent: bit i set when host pointer i is present. chLay 0..8, surrO 0..2
    // (others count as 0).
    void compute(std::uint32_t inputsPresent, std::uint32_t outputsPresent, std::int32_t chLay,
                 std::int32_t surrO);
};
