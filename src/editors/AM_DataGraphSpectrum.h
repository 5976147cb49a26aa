// The analyser spectrum of a data graph: a block of FFT size, sample rate and a packed 2048-point
// spectrum becomes one decibel value per column on a logarithmic frequency axis, with the
// frequencies of the scale's label columns.
#pragma once

#include "editors/AM_DataGraphPath.h"

#include <cstddef>
#include <cstdint>

struct AM_DataGraphSpectrum {
    static constexpr std::size_t kBlockBytes = 8200;
    static constexpr int kMaxColumns = 1024;

    float minHz = 50.0f;
    float maxHz = 21000.0f; // lowered for good to the Nyquist frequency of a valid block
    int labelCount = 0;
    int labelColumns[32] = {};
    float labelHz[32] = {};
    float columns[kMaxColumns] = {};
    float bins[2048] = {}; // magnitudes of the last block

    enum Result { Built, WrongBlock, BadBinRange };
    // A null block draws a straight line at 0 dB. A block shorter than 8200 bytes, or one whose own
    // FFT size lies outside 1..2048, is a wrong one: the path is emptied. A bad bin range keeps it.
    Result build(const std::uint8_t* block, std::size_t bytes, float width, float height, float rangeDb,
                 AM_DataGraphPath& path);
};
