// The builder's life and its frame operations in the time domain: blending, moving, normalizing.
#include "script/AM_WavLoader.h"

#include "foundation/AM_Log.h"
#include "foundation/AM_Memory.h"
#include "script/AM_WavCodes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Owns the three sample buffers and changes whole frames in them without a transform. The buffers
// are allocated, cleared and released together, and everything else addresses them as frame number
// times kFrameSize. Moving and normalizing take their buffer, range and mode from the builder's
// fields, limit the range to the current frames and return early when nothing is allocated.
// blendSamples is the shared writing step: frame moves use it, and so do formula results.
AM_WavLoader::AM_WavLoader() = default;

AM_WavLoader::~AM_WavLoader() {
    freeBuffers();
}

// Created on first use and then kept, so transforms share one object and a run without spectra
// never builds it.
AM_FFT& AM_WavLoader::fft() {
    if (!fft_) fft_ = std::make_unique<AM_FFT>();
    return *fft_;
}

void AM_WavLoader::freeBuffers() {
    // main stands for all three, because they are only allocated together. Nulling them afterwards
    // lets the destructor follow an earlier release without freeing twice.
    if (main) {
        AM_TRACKED_FREE(main);
        AM_TRACKED_FREE(aux1);
        AM_TRACKED_FREE(aux2);
    }
    main = aux1 = aux2 = nullptr;
    capacity_ = 0;
}

// Discards the earlier contents, makes room for at least one frame and makes all of them current.
// The new frames are silent until written.
void AM_WavLoader::allocateBuffers(int capacity) {
    freeBuffers();
    capacity = std::max(1, capacity);
    // Widened to 64 bits before multiplying, so a large capacity cannot overflow int.
    const std::uint64_t bytes = static_cast<std::uint64_t>(capacity) * kFrameSize * sizeof(float);
    main = static_cast<float*>(AM_TRACKED_ALLOC(bytes));
    aux1 = static_cast<float*>(AM_TRACKED_ALLOC(bytes));
    aux2 = static_cast<float*>(AM_TRACKED_ALLOC(bytes));
    std::memset(main, 0, bytes);
    std::memset(aux1, 0, bytes);
    std::memset(aux2, 0, bytes);
    capacity_ = capacity;
    frameCount = capacity;
}

float* AM_WavLoader::buffer(std::int32_t code) const {
    if (code == AM_WavCode::Aux1) return aux1;
    if (code == AM_WavCode::Aux2) return aux2;
    // Any code other than the two aux codes selects main.
    return main;
}

namespace {
float signOf(float x) {
    // Zero counts as positive, so a zero operand does not wipe out the product of signs in the
    // Divide modes.
    return x < 0.0f ? -1.0f : 1.0f;
}
} // namespace

// Combines s into d element by element. Each result depends only on its own index, so d and s may
// be the same block.
void AM_WavLoader::blendSamples(float* d, const float* s, int count, std::int32_t mode) {
    using namespace AM_WavCode;
    using AM_WavCode::Add, AM_WavCode::Sub; // the script opcodes share these names
    switch (mode) {
    case Add:
        for (int i = 0; i < count; ++i)
            d[i] = d[i] + s[i];
        break;
    case Sub:
        for (int i = 0; i < count; ++i)
            d[i] = d[i] - s[i];
        break;
    case Multiply:
        for (int i = 0; i < count; ++i)
            d[i] = d[i] * s[i];
        break;
    case MultiplyAbs:
        for (int i = 0; i < count; ++i)
            d[i] = d[i] * std::fabs(s[i]);
        break;
    case Divide:
        // Not a quotient: the distances of both magnitudes from 1 are multiplied, and the signs
        // are combined. d = 0.5 and s = -0.5 give 1 - 0.5 * 0.5 = 0.75, stored as -0.75; DivideAbs
        // ignores the sign of s and stores 0.75.
        for (int i = 0; i < count; ++i)
            d[i] = (1.0f - (1.0f - std::fabs(d[i])) * (1.0f - std::fabs(s[i]))) * signOf(d[i]) * signOf(s[i]);
        break;
    case DivideAbs:
        for (int i = 0; i < count; ++i)
            d[i] = (1.0f - (1.0f - std::fabs(s[i])) * (1.0f - std::fabs(d[i]))) * signOf(d[i]);
        break;
    case Min:
        // Min and Max compare magnitudes but keep the chosen value's sign: -0.3 against 0.2 gives
        // 0.2 for Min and -0.3 for Max. A tie takes s.
        for (int i = 0; i < count; ++i)
            d[i] = std::fabs(s[i]) > std::fabs(d[i]) ? d[i] : s[i];
        break;
    case Max:
        for (int i = 0; i < count; ++i)
            d[i] = std::fabs(d[i]) > std::fabs(s[i]) ? d[i] : s[i];
        break;
    default:
        // Any other mode replaces d. memmove allows overlap, and the max stops a negative count
        // from becoming a huge size.
        if (d != s) std::memmove(d, s, sizeof(float) * static_cast<std::size_t>(std::max(0, count)));
        break;
    }
}

// Blends the frames between start and end onto the frames beginning at from, which here is the
// destination.
void AM_WavLoader::moveFrames() {
    if (!main) return;
    float* src = buffer(source);
    float* dst = buffer(target);
    const int last = std::clamp(frameCount, 1, capacity_) - 1;
    const int lo = std::clamp(std::min(start, end), 0, last);
    const int hi = std::clamp(std::max(start, end), 0, last);
    const int to = std::clamp(from, 0, last);
    int span = hi - lo;
    // Shortens the move where the destination would pass the last frame: with 8 frames, moving 2
    // to 5 onto 6 leaves a span of 1, so only frames 2 and 3 arrive.
    if (to + span >= last + 1) span = last - to;
    AM_printMessage("frameSpan %d", span);
    AM_printMessage("currentFrom %d", lo);
    AM_printMessage("currentTo %d", to);
    // Overlapping ranges in one buffer: walk away from the frames still to be read.
    const bool down = src == dst && to > lo;
    for (int n = 0; n <= span; ++n) {
        // Moving frames 0 to 2 onto 1 goes 2 to 3, 1 to 2, 0 to 1; upwards, frame 1 would be
        // overwritten before it was read.
        const int k = down ? span - n : n;
        blendSamples(dst + static_cast<std::size_t>(to + k) * kFrameSize,
                     src + static_cast<std::size_t>(lo + k) * kFrameSize, kFrameSize, blend);
    }
}

namespace {

double measure(const float* block, std::size_t count, std::int32_t metric) {
    using namespace AM_WavCode;
    using AM_WavCode::Add, AM_WavCode::Sub; // the script opcodes share these names
    if (count == 0) return 0.0;
    if (metric == Peak || metric == PeakToPeak) {
        double largest = 0.0, smallest = 10.0;
        for (std::size_t i = 0; i < count; ++i) {
            const double a = std::fabs(block[i]);
            largest = std::max(largest, a);
            smallest = std::min(smallest, a);
        }
        return metric == Peak ? largest : largest - smallest;
    }
    double sum = 0.0;
    for (std::size_t i = 0; i < count; ++i)
        sum += metric == Average ? std::fabs(block[i]) : double(block[i]) * block[i];
    // Metrics not handled above give the root mean square: 3 and 4 yield the square root of 12.5,
    // about 3.54.
    return metric == Average ? sum / double(count) : std::sqrt(sum / double(count));
}

void scaleTo(float* block, std::size_t count, std::int32_t metric, double goal) {
    const double v = measure(block, count, metric);
    // A silent block has no level to scale from and stays as it is; the negated test also catches
    // NaN.
    if (!(v > 0.0)) return;
    const float factor = static_cast<float>(goal / v);
    for (std::size_t i = 0; i < count; ++i)
        block[i] *= factor;
}

} // namespace

void AM_WavLoader::normalizeFrames() {
    if (!main) return;
    float* buf = buffer(target);
    const int last = std::clamp(frameCount, 1, capacity_) - 1;
    int lo = std::min(start, end);
    int hi = std::max(start, end);
    if (lo < 0) {
        AM_printMessage("Normlize start frame < 0");
        lo = 0;
    }
    if (hi > last) {
        AM_printMessage("Normlize start frame > %d", last);
        hi = last;
    }
    // Each limit is corrected only on its own side, so a range wholly outside the frames ends up
    // inverted here and changes nothing.
    if (lo > hi) return;
    // Decibels to a linear factor: 0 gives 1 and -20 gives 0.1.
    const double goal = std::pow(10.0, double(level) / 20.0);
    // One factor for the whole range keeps the loudness relation between frames; otherwise each
    // frame reaches the goal by itself.
    if (base == AM_WavCode::All) {
        scaleTo(buf + static_cast<std::size_t>(lo) * kFrameSize,
                static_cast<std::size_t>(hi - lo + 1) * kFrameSize, metric, goal);
        return;
    }
    for (int f = lo; f <= hi; ++f)
        scaleTo(buf + static_cast<std::size_t>(f) * kFrameSize, kFrameSize, metric, goal);
}
