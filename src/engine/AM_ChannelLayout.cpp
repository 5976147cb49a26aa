// Channel maps and speaker positions per layout.
#include "engine/AM_ChannelLayout.h"

#include <bit>

namespace {

// -1, 1, 0, 0, -2, 2, ... -7, 7 (a single 0 when oddZero), padded with 0.
void surroundPositions(std::int32_t* positions, bool oddZero) {
    int n = 0;
    positions[n++] = -1;
    positions[n++] = 1;
    positions[n++] = 0;
    // Leaving out the second 0 moves each later pair down one index, so -2 sits at index 3 instead
    // of 4.
    if (!oddZero) positions[n++] = 0;
    // The test on n + 1 keeps both writes of a pair inside the array.
    for (int k = 2; k <= 7 && n + 1 < AM_ChannelLayout::kChannels; ++k) {
        positions[n++] = -k;
        positions[n++] = k;
    }
    while (n < AM_ChannelLayout::kChannels)
        positions[n++] = 0;
}

} // namespace

void AM_ChannelLayout::compute(std::uint32_t inputsPresent, std::uint32_t outputsPresent, std::int32_t chLay,
                               std::int32_t surrO) {
    const auto inPresent = [&](int i) { return (inputsPresent >> i) & 1u; };
    const auto outPresent = [&](int i) { return (outputsPresent >> i) & 1u; };
    const int outputs = std::popcount(outputsPresent & 0xFFFFu);
    const int inputs = std::popcount(inputsPresent & 0xFFFFu);
    if (surrO < 0 || surrO > 2) surrO = 0;
    std::int32_t L = (chLay >= 0 && chLay <= 8) ? chLay : 0;
    // The output count overrules the request: one output forces layout 6, and two outputs turn all
    // but 6 and 8 into 2, so a request for 7 on stereo becomes 2.
    if (outputs == 1)
        L = 6;
    else if (outputs == 2 && L != 6 && L != 8)
        L = 2;
    layout = L;
    // Every entry is rewritten first, so nothing from an earlier call survives and the cases below
    // change only what differs.
    for (int i = 0; i < kChannels; ++i) {
        inputMap[i] = inPresent(i) ? i : -1;
        outputMap[i] = outPresent(i) ? i : -1;
        silent[i] = 0;
        positions[i] = 0;
    }
    const auto unmapAllFrom = [&](int first) {
        for (int i = first; i < kChannels; ++i) {
            inputMap[i] = -1;
            outputMap[i] = -1;
            silent[i] = 1;
        }
    };
    switch (L) {
    case 0:
    default:
        surroundPositions(positions, (inputs & 1) != 0);
        layoutClass = inputs & 1;
        break;
    case 1:
        for (int i = 0; i < kChannels; ++i)
            positions[i] = i;
        layoutClass = 8;
        break;
    case 2:
        positions[0] = -1;
        positions[1] = 1;
        unmapAllFrom(2);
        layoutClass = 3;
        break;
    case 3:
    case 4:
    case 5: {
        // One host pair takes the place of channels 0 and 1; everything else is silent.
        const int pair = 2 * (L - 2);
        positions[0] = -1;
        positions[1] = 1;
        // Must come before the loop, which reopens just the chosen pair.
        unmapAllFrom(0);
        for (int k = 0; k < 2; ++k) {
            inputMap[k] = inPresent(pair + k) ? pair + k : -1;
            if (outPresent(pair + k)) {
                // The maps run in opposite directions: inputMap goes from engine channel to host
                // input, outputMap from host output to engine channel.
                outputMap[pair + k] = k;
                silent[pair + k] = 0;
            }
        }
        layoutClass = L + 1;
        break;
    }
    case 6:
        for (int i = 0; i < kChannels; ++i) {
            inputMap[i] = inPresent(i) ? 0 : -1;
            outputMap[i] = outPresent(i) ? 0 : -1;
        }
        layoutClass = 7;
        break;
    case 7:
    case 8:
        surroundPositions(positions, false);
        // Layout 7 repeats inputs 0 and 1 alternately, so channel 5 reads input 1; layout 8
        // repeats input 0. Channels without a host output keep their own mapping.
        for (int i = (L == 7 ? 2 : 1); i < kChannels; ++i)
            if (outPresent(i)) inputMap[i] = L == 7 ? i % 2 : 0;
        // With an odd input count channel 3 stays on, even when surrO is 2 and channel 2 is muted.
        if (surrO > 0 && (inputs & 1) == 0) {
            outputMap[3] = -1;
            silent[3] = 1;
        }
        if (surrO == 2) {
            outputMap[2] = -1;
            silent[2] = 1;
        }
        layoutClass = 9;
        break;
    }
}
