/*
 * Drives a single effect inside a real engine and measures what comes out. The constructor hands
 * the engine a build callback that creates the grid and the effect, engages, writes the sample
 * rate into the circuit context and resets. Test signals then go through run(), which slices them
 * into host blocks for block(), while set() and get() reach the effect by parameter name. The free
 * functions afterwards work on plain sample vectors and need no engine.
 */
#include "GridEffectRig.h"

#include "engine/AM_CircuitContext.h"
#include "engine/AM_GridCircuit.h"
#include "engine/AM_MainLoopCircuit.h"
#include "params/AM_ParaMan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace ktest {

namespace {
constexpr std::int32_t kRigPluginId = 0x46787231; // "Fxr1"
}

GridEffectRig::GridEffectRig(const Factory& make, float sampleRate) : rate_(sampleRate) {
    engine_.build = [this, &make](GridEngine& e) {
        grid_ = new AM_GridCircuit(&e, &e);
        effect_ = make(&e);
        grid_->add(effect_);
        e.addModule(grid_);
    };
    engine_.setPluginId(kRigPluginId);
    engine_.engage();
    // The callback holds make by reference, which ends with this constructor, so it must not
    // outlive it.
    engine_.build = nullptr;
    engine_.setPreference("BaseLatencyBuffer16", "YES");
    // The rate is stored as float, double and both reciprocals; they must agree, and must be in
    // place before the reset below.
    AM_CircuitContext& c = *engine_.getCircuitContext();
    c.sampleRate = sampleRate;
    c.inverseSampleRate = 1.0f / sampleRate;
    c.sampleRateDouble = sampleRate;
    c.secondsPerFrame = 1.0 / sampleRate;
    engine_.getMainLoopCircuit()->setFullLevelOverride(true);
    engine_.reset();
    silence(256);
}

GridEffectRig::~GridEffectRig() = default;

std::int32_t GridEffectRig::parameterId(const char* shortName) {
    // The lookup is qualified by the effect's own short name. EXPECT_GE does not stop the test, so
    // callers still have to handle a negative id.
    const std::int32_t id = engine_.getParameter(effect_->getShortName(), shortName);
    EXPECT_GE(id, 0) << "no parameter " << shortName;
    return id;
}

void GridEffectRig::set(const char* shortName, float value, bool immediate) {
    const std::int32_t id = parameterId(shortName);
    if (id < 0) return;
    if (immediate)
        engine_.getParameterManager()->setParameterValue(id, value, rate_, true);
    else
        engine_.setParameterValue(id, value, false);
}

float GridEffectRig::get(const char* shortName) {
    const std::int32_t id = parameterId(shortName);
    return id < 0 ? 0.0f : engine_.getParameterValue(id, false);
}

void GridEffectRig::block(const float* left, const float* right, float* outLeft, float* outRight,
                          int frames) {
    AM_HostBlock& io = engine_.getHostBlock();
    io.frames = frames;
    io.inputs[0] = left;
    io.inputs[1] = right;
    io.outputs[0] = outLeft;
    io.outputs[1] = outRight;
    engine_.process();
}

// 600 frames at blockFrames 256 go out as 256, 256 and 88. blockFrames must be positive or the
// loop never advances, and the right side must be as long as the left, which alone sets the
// length.
StereoSignal GridEffectRig::run(const StereoSignal& in, int blockFrames) {
    StereoSignal out(in.frames());
    for (std::size_t at = 0; at < in.frames(); at += static_cast<std::size_t>(blockFrames)) {
        const int n =
            static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(blockFrames), in.frames() - at));
        block(in.left.data() + at, in.right.data() + at, out.left.data() + at, out.right.data() + at, n);
    }
    return out;
}

StereoSignal GridEffectRig::silence(int frames, int blockFrames) {
    return run(StereoSignal(static_cast<std::size_t>(frames)), blockFrames);
}

void GridEffectRig::reset() {
    engine_.reset();
    silence(256);
}

// ---------------------------------------------------------------- measures

namespace {
std::size_t endOf(const std::vector<float>& x, std::size_t to) {
    return std::min(to, x.size());
}
} // namespace

// An empty range counts as rms 0 and lands on the floor: 20 log10(1e-30) = -600 dB.
double rmsDb(const std::vector<float>& x, std::size_t from, std::size_t to) {
    to = endOf(x, to);
    double sum = 0.0;
    for (std::size_t k = from; k < to; ++k)
        sum += static_cast<double>(x[k]) * x[k];
    const double rms = to > from ? std::sqrt(sum / static_cast<double>(to - from)) : 0.0;
    return 20.0 * std::log10(std::max(rms, 1e-30));
}

double peak(const std::vector<float>& x, std::size_t from, std::size_t to) {
    to = endOf(x, to);
    double p = 0.0;
    for (std::size_t k = from; k < to; ++k)
        p = std::max(p, static_cast<double>(std::fabs(x[k])));
    return p;
}

double largestStep(const std::vector<float>& x, std::size_t from, std::size_t to) {
    to = endOf(x, to);
    double s = 0.0;
    // With from above 0, the step into the range counts too: from = 100 starts with x[100] -
    // x[99].
    for (std::size_t k = std::max<std::size_t>(from, 1); k < to; ++k)
        s = std::max(s, static_cast<double>(std::fabs(x[k] - x[k - 1])));
    return s;
}

// Worth checking beside peak() and largestStep(): a NaN compares false in std::max, so they keep
// their earlier maximum.
bool allFinite(const std::vector<float>& x) {
    return std::all_of(x.begin(), x.end(), [](float v) { return std::isfinite(v); });
}

std::vector<float> sine(std::size_t frames, float frequency, float sampleRate, float amplitude) {
    std::vector<float> s(frames);
    const double w = 2.0 * M_PI * frequency / sampleRate;
    for (std::size_t k = 0; k < frames; ++k)
        s[k] = static_cast<float>(amplitude * std::sin(w * static_cast<double>(k)));
    return s;
}

double toneDb(const std::vector<float>& x, float frequency, float sampleRate, std::size_t from,
              std::size_t to) {
    to = endOf(x, to);
    const std::size_t n = to > from ? to - from : 0;
    // A single frame would make the window divide by n - 1 = 0; such ranges read as the -600 dB
    // floor.
    if (n < 2) return -600.0;
    const double w = 2.0 * M_PI * frequency / sampleRate;
    double re = 0.0, im = 0.0, windowSum = 0.0;
    for (std::size_t k = 0; k < n; ++k) {
        const double hann =
            0.5 - 0.5 * std::cos(2.0 * M_PI * static_cast<double>(k) / static_cast<double>(n - 1));
        const double v = x[from + k] * hann;
        re += v * std::cos(w * static_cast<double>(k));
        im -= v * std::sin(w * static_cast<double>(k));
        // Dividing by this sum undoes the window's loss. For n = 4801 it is 2400; a sine of
        // amplitude 0.5 gives |X| near 600, so 2 * 600 / 2400 = 0.5, or -6.02 dB.
        windowSum += hann;
    }
    // Amplitude of a sine at that frequency: 2 |X| / sum of the window.
    const double amplitude = 2.0 * std::sqrt(re * re + im * im) / windowSum;
    return 20.0 * std::log10(std::max(amplitude, 1e-30));
}

} // namespace ktest
