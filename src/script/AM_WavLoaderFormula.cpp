// Wavetable formulas: Wave, Spectrum and Phase evaluate a formula per sample or per bin of each
// frame of a range; also the builder's random generator, its envelope and its sixteen filters.
#include "script/AM_WavLoader.h"

#include "engine/AM_Spectrum.h"
#include "foundation/AM_Log.h"
#include "script/AM_Expression.h"
#include "script/AM_WavCodes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Evaluates one compiled formula over a range of frames and blends the results into the target
// buffer. compileFormula binds the formula's names to the fields below and to small callbacks,
// compiles the text once, then refills the fields before each evaluation, so the tree reads new
// inputs through fixed addresses. For bins it turns the frame into magnitudes and phases first and
// back into samples afterwards. The callbacks reach the builder through a context pointer and
// share its filters, whose slot counter must restart at 0 before each evaluation.
struct FormulaState {
    double phase = 0, table = 0, input = 0, value = 0, yz = 0, index = 0, frame = 0;
    double aux1 = 0, aux2 = 0, main = 0, rand = 0, randf = 0, rands = 0;
};

double lowpassCall(void* b, double in, double cutoff, double res) {
    return AM_WavLoader::formulaFilter(b, AM_MultiModeFilter::LowPass, in, cutoff, res);
}
double bandpassCall(void* b, double in, double cutoff, double res) {
    return AM_WavLoader::formulaFilter(b, AM_MultiModeFilter::BandPass, in, cutoff, res);
}
double highpassCall(void* b, double in, double cutoff, double res) {
    return AM_WavLoader::formulaFilter(b, AM_MultiModeFilter::HighPass, in, cutoff, res);
}

// A frame or index from a formula as an int, or -1 when it is not a finite value in range.
int truncatedIn(double v, int limit) {
    // A value in (-1, 0) truncates to 0 and so counts as index 0; with limit 4, 3.9 gives 3 and
    // 4.0 gives -1. Testing before the cast matters, since converting NaN or an oversized double
    // to int is undefined.
    if (!(v > -1.0 && v < double(limit))) return -1; // NaN fails both comparisons
    return static_cast<int>(v);
}

} // namespace

// Fills the frame table first and the sample table second from one sequence, so equal seeds give
// equal tables and equal later draws. Changing the order or the number of draws changes what
// existing scripts produce.
void AM_WavLoader::setSeed(std::int32_t newSeed) {
    randomState[0] = static_cast<std::uint32_t>(newSeed);
    randomState[1] = 0x7A530221u;
    for (float& v : frameRandom)
        v = nextRandom();
    for (float& v : sampleRandom)
        v = nextRandom();
}

// Both state words wrap modulo 2^32, and the next draw depends on both.
float AM_WavLoader::nextRandom() {
    randomState[1] += 859219139u;
    randomState[0] = randomState[1] + (randomState[0] ^ 0x8C52Fu);
    // These are the exponent bits of 1.0f with 23 random mantissa bits, which makes a float in [1,
    // 2); subtracting 1 gives [0, 1). Mantissa 0x400000, for example, is 1.5 and returns 0.5.
    const std::uint32_t bits = 0x3F800000u | (randomState[0] & 0x7FFFFFu);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f - 1.0f;
}

// Walks up to eight segments, where T holds durations and segment i runs from L[i - 1] to L[i].
// Before time 0 the result is L[0]; past the last segment, or for NaN, it is L[8].
double AM_WavLoader::envelopeAt(void* context, double x) {
    const AM_WavLoader& b = *static_cast<const AM_WavLoader*>(context);
    if (x < 0.0) return b.L[0];
    int segment = 0;
    for (int i = 1; i <= 8; ++i) {
        const double t = b.T[i - 1];
        // A segment without duration is skipped, but the next one still starts at its own L[i -
        // 1]. With T = 0.5, 0, 0.5 and x = 0.75, the walk ends halfway through segment 3, between
        // L[2] and L[3].
        if (t <= 0.0) continue;
        if (x < t) {
            segment = i;
            x /= t;
            break;
        }
        x -= t;
    }
    if (segment == 0) return b.L[8];
    const double start = b.L[segment - 1];
    const double c = b.L[segment] - start;
    if (c == 0.0) return start;
    double d;
    // The last two curves work on the size of the step: d runs from 1 to |c| + 1, and the return
    // restores the sign. With c = 3 and x = 0.5, Logarithmic gives d = 2, which is start + 1.
    switch (b.envelopeCurve) {
    case AM_WavCode::Quadric:
        return start + c * (1.0 - (1.0 - x) * (1.0 - x));
    case AM_WavCode::Logarithmic:
        d = std::exp(x * std::log(std::fabs(c) + 1.0));
        break;
    case AM_WavCode::Exponential:
        d = std::log((std::exp(std::fabs(c) + 1.0) - M_E) * x + M_E);
        break;
    default:
        return start + c * x;
    }
    return c >= 0.0 ? start + (d - 1.0) : start - (d - 1.0);
}

double AM_WavLoader::formulaFilter(void* context, std::int32_t mode, double input, double cutoff,
                                   double resonance) {
    AM_WavLoader& b = *static_cast<AM_WavLoader*>(context);
    // Each filter call in a formula takes the next slot, so a call keeps its own filter memory
    // from sample to sample as long as the calls run in the same order. Calls beyond the last slot
    // return 0.
    if (b.filterSlot >= kFilterCount) return 0.0;
    AM_MultiModeFilter& f = b.filters[b.filterSlot++];
    // Resonance 0 gives 0.707 and 1 gives 10.707. The constant stands first in max so that a NaN
    // resonance also ends as 0.707.
    const float q = static_cast<float>(std::max(0.707, 10.0 * resonance * resonance + 0.707));
    double p = 100.0 * cutoff + 20.0;
    // Cutoff 0 to 1 maps to pitch 20 to 120. NaN is tested apart because clamp would let it
    // through.
    p = std::isnan(p) ? 20.0 : std::clamp(p, 20.0, 120.0);
    const float pitch = static_cast<float>(p);
    const float gain = 0.0f;
    f.setFromPitch(mode, &pitch, &q, &gain);
    return f.process(static_cast<float>(input));
}

// Reads any allocated frame, also one past the current frame count, since the view carries the
// capacity. Anything out of range reads as 0.
double AM_WavLoader::frameSample(void* context, double frame, double index) {
    const FrameView& v = *static_cast<const FrameView*>(context);
    const int f = truncatedIn(frame, v.capacity);
    const int i = truncatedIn(index, kFrameSize);
    if (f < 0 || i < 0 || !v.samples) return 0.0;
    return v.samples[static_cast<std::size_t>(f) * kFrameSize + i];
}

// Interpolates between a sample and its right neighbour without wrapping: beyond the frame the
// neighbour counts as 0, so a position half a sample after the last one gives half of it.
double AM_WavLoader::frameSampleLerp(void* context, double frame, double position) {
    const FrameView& v = *static_cast<const FrameView*>(context);
    const int f = truncatedIn(frame, v.capacity);
    if (f < 0 || !v.samples || !(position > -2.0 && position < double(kFrameSize) + 1.0)) return 0.0;
    const float* s = v.samples + static_cast<std::size_t>(f) * kFrameSize;
    const int k = static_cast<int>(position);
    const double a = k >= 0 && k < kFrameSize ? s[k] : 0.0;
    const double b = k + 1 >= 0 && k + 1 < kFrameSize ? s[k + 1] : 0.0;
    return a + (b - a) * (position - k);
}

// Mode 0 works on samples, 1 on magnitudes and 2 on phases. Returns 0 when done, 9 when there is
// nothing to run, the text does not compile or the bin range is empty, 10 when a result is NaN and
// 11 when it is infinite.
std::int32_t AM_WavLoader::compileFormula(const char* text, std::int32_t mode) {
    if (!main || !text) return 9;
    // Cleared once per formula and not per frame, so filter memory runs on from one frame into the
    // next.
    for (AM_MultiModeFilter& f : filters) {
        f.reset();
        f.setSampleRate(44100.0f);
    }
    // The compiled tree holds the addresses of st and views, so both must outlive it.
    FormulaState st;
    FrameView views[3] = {{aux1, capacity_}, {aux2, capacity_}, {main, capacity_}};
    using namespace AM_Expression;
    // x is another name for input, and y for value. The number added to kClosure0 is how many
    // arguments the formula passes; the last column is handed to the callback as its context.
    const Binding table[] = {
        {"phase", &st.phase, kVariable, nullptr},
        {"table", &st.table, kVariable, nullptr},
        {"input", &st.input, kVariable, nullptr},
        {"value", &st.value, kVariable, nullptr},
        {"x", &st.input, kVariable, nullptr},
        {"y", &st.value, kVariable, nullptr},
        {"yz", &st.yz, kVariable, nullptr},
        {"index", &st.index, kVariable, nullptr},
        {"frame", &st.frame, kVariable, nullptr},
        {"aux1", &st.aux1, kVariable, nullptr},
        {"aux2", &st.aux2, kVariable, nullptr},
        {"main", &st.main, kVariable, nullptr},
        {"rand", &st.rand, kVariable, nullptr},
        {"randf", &st.randf, kVariable, nullptr},
        {"rands", &st.rands, kVariable, nullptr},
        {"env", reinterpret_cast<const void*>(&envelopeAt), kClosure0 + 1, this},
        {"lowpass", reinterpret_cast<const void*>(&lowpassCall), kClosure0 + 3, this},
        {"bandpass", reinterpret_cast<const void*>(&bandpassCall), kClosure0 + 3, this},
        {"highpass", reinterpret_cast<const void*>(&highpassCall), kClosure0 + 3, this},
        {"aux1_fi", reinterpret_cast<const void*>(&frameSample), kClosure0 + 2, &views[0]},
        {"aux2_fi", reinterpret_cast<const void*>(&frameSample), kClosure0 + 2, &views[1]},
        {"main_fi", reinterpret_cast<const void*>(&frameSample), kClosure0 + 2, &views[2]},
        {"aux1_fp", reinterpret_cast<const void*>(&frameSampleLerp), kClosure0 + 2, &views[0]},
        {"aux2_fp", reinterpret_cast<const void*>(&frameSampleLerp), kClosure0 + 2, &views[1]},
        {"main_fp", reinterpret_cast<const void*>(&frameSampleLerp), kClosure0 + 2, &views[2]},
    };
    static_assert(sizeof(table) / sizeof(table[0]) == 25);
    int errorAt = 0;
    Tree tree(compile(text, table, 25, &errorAt));
    if (!tree) {
        AM_printMessage("parse error while compiling at %d", errorAt > 0 ? errorAt : 1);
        return 9;
    }

    const int last = std::clamp(frameCount, 1, capacity_) - 1;
    const int first = std::clamp(start, 0, last);
    const int final = std::clamp(end, 0, last);
    // With end below start the frames are processed in descending order. This matters to formulas
    // that read frames already rewritten by this run.
    const int step = final < first ? -1 : 1;
    const int frames = std::abs(final - first) + 1;

    int lo = 0, count = kFrameSize, dataOffset = 0;
    if (mode != 0) {
        const int top = mode == 2 ? 1022 : 1023;
        lowest = std::clamp(lowest, 0, top);
        highest = std::clamp(highest, 0, top);
        if (highest < lowest) {
            AM_printMessage("Error: highestBin %d < lowestBin %d", highest, lowest);
            return 9;
        }
        lo = lowest;
        count = highest - lowest + 1;
        // In phase mode index 0 is bin 1, which is why the top index is 1022: 1025 + 1022 = 2047,
        // the last float of the frame.
        dataOffset = mode == 1 ? 0 : 1024 + 1; // phases of bins offset + 1
    }
    float* targetBuffer = buffer(target);
    const float* sourceOf[3] = {main, aux1, aux2};
    float results[kFrameSize];
    float packed[kFrameSize];

    for (int n = 0; n < frames; ++n) {
        const int f = first + n * step;
        float* frame = targetBuffer + static_cast<std::size_t>(f) * kFrameSize;
        if (mode != 0) {
            // The frame itself becomes the workspace: 1024 magnitudes and then 1024 phases replace
            // its samples, and input reads those.
            fft().forward(11, frame, packed);
            AM_math::magnitudePhase1024(frame, frame + 1024, packed);
        }
        st.frame = f;
        // Position in the range, which never reaches 1: four frames give 0, 0.25, 0.5 and 0.75.
        st.table = double(n) / double(frames);
        st.randf = frameRandom[f & 255];
        if (mode == 0) {
            // A run-in pass whose results are not stored. It leaves the filters, value and yz as
            // they stand after a full cycle, so the recorded pass below starts with history. It
            // also advances the random generator by a frame's worth of draws.
            for (int i = 0; i < kFrameSize; ++i) {
                // Backward reverses the order of evaluation while phase still rises from 0, so the
                // last sample is computed first, at phase 0.
                const int offset = direction == AM_WavCode::Backward ? kFrameSize - 1 - i : i;
                const std::size_t at = static_cast<std::size_t>(f) * kFrameSize + offset;
                st.phase = double(i) / kFrameSize;
                st.index = offset;
                st.input = frame[offset];
                st.main = sourceOf[0][at];
                st.aux1 = sourceOf[1][at];
                st.aux2 = sourceOf[2][at];
                st.rand = nextRandom();
                st.rands = sampleRandom[offset];
                filterSlot = 0;
                const double r = evaluate(tree.get());
                if (std::isnan(r)) return 10;
                if (std::isinf(r)) return 11;
                // yz must take the old value before it is replaced; it is then the result from two
                // evaluations back, and value the previous one.
                st.yz = st.value;
                st.value = r;
            }
        }
        for (int i = 0; i < count; ++i) {
            const int offset = lo + (direction == AM_WavCode::Backward ? count - 1 - i : i);
            const std::size_t at = static_cast<std::size_t>(f) * kFrameSize + dataOffset + offset;
            st.phase = double(i) / count;
            st.index = offset;
            st.input = targetBuffer[at];
            st.main = sourceOf[0][at];
            st.aux1 = sourceOf[1][at];
            st.aux2 = sourceOf[2][at];
            st.rand = nextRandom();
            st.rands = sampleRandom[offset];
            filterSlot = 0;
            const double r = evaluate(tree.get());
            if (std::isnan(r)) return 10;
            if (std::isinf(r)) return 11;
            st.yz = st.value;
            // The limited result is also what the next evaluation sees as y, which keeps feedback
            // formulas bounded in this pass.
            st.value = std::clamp(r, -16.0, 16.0);
            results[offset] = static_cast<float>(st.value);
        }
        // Blending waits until the whole range is evaluated, so input shows the unblended frame
        // throughout.
        blendSamples(frame + dataOffset + lo, results + lo, count, blend);
        if (mode != 0) {
            AM_math::polarToComplex1024(packed, frame, frame + 1024);
            fft().inverse(11, packed, frame);
        }
    }
    return 0;
}
