// A test engine that runs one effect module in cell 0 of an effect grid ("FXGrid: FXGrid") under
// the framework's main circuit, fed through the engine's block entry, so that parameter changes
// (with the parameter manager's smoothing), resets and state loads take the real paths.
//
// Use: GridEffectRig rig([](AM_AudioObjectOwner* o) { return new MyEffect(o); }, 48000.0f);
// then rig.set("Param", value) and rig.run(left, right). The output is the effect's output
// delayed by the engine's 16 frames of base latency (rig.kLatency); run() keeps that delay, so
// compare against the input shifted by kLatency, or use settle() first.
#pragma once

#include "engineroot/AM_AudioMan.h"

#include <cstdint>
#include <functional>
#include <vector>

class AM_AudioObject;
class AM_AudioObjectOwner;
class AM_GridCircuit;

namespace ktest {

struct StereoSignal {
    std::vector<float> left, right;
    StereoSignal() = default;
    StereoSignal(std::size_t frames, float value = 0.0f) : left(frames, value), right(frames, value) {}
    std::size_t frames() const { return left.size(); }
};

// The same signal on both sides.
inline StereoSignal bothSides(const std::vector<float>& x) {
    StereoSignal s;
    s.left = x;
    s.right = x;
    return s;
}

// The engine root: the framework's engage with the grid as the product's only module. The grid
// needs eight internal channels (four stereo columns).
class GridEngine : public AM_AudioMan {
public:
    GridEngine() : AM_AudioMan(nullptr, 8) {
        description.product = "EffectTest";
        description.component = "EffectTestComponent";
    }
    void createModules() override {
        AM_AudioMan::createModules();
        if (build) build(*this);
    }
    std::function<void(GridEngine&)> build;
};

class GridEffectRig {
public:
    using Factory = std::function<AM_AudioObject*(AM_AudioObjectOwner*)>;
    static constexpr int kLatency = 16;

    // Builds and engages the engine with the effect in the grid at the given host rate, then
    // resets it (as the engine does after start-up) and runs one silent block.
    GridEffectRig(const Factory& make, float sampleRate);
    ~GridEffectRig();
    GridEffectRig(const GridEffectRig&) = delete;
    GridEffectRig& operator=(const GridEffectRig&) = delete;

    GridEngine& engine() { return engine_; }
    AM_AudioObject* effect() const { return effect_; }
    AM_GridCircuit* grid() const { return grid_; }
    float sampleRate() const { return rate_; }

    // Global id of the effect's parameter by short name; fails the test when absent.
    std::int32_t parameterId(const char* shortName);
    // Sets a parameter through the engine's parameter interface (smoothed parameters ramp over
    // the parameter manager's 50 chunks) or, with immediate, straight to its value.
    void set(const char* shortName, float value, bool immediate = false);
    float get(const char* shortName);

    // One host block of any length.
    void block(const float* left, const float* right, float* outLeft, float* outRight, int frames);
    // The signal in host blocks of blockFrames (the last one shorter); returns the output.
    StereoSignal run(const StereoSignal& in, int blockFrames = 256);
    // Runs frames of silence (for ramps and tails to settle); returns the output.
    StereoSignal silence(int frames, int blockFrames = 256);
    // The engine's reset entry, then one block of silence so that it is served.
    void reset();

private:
    GridEngine engine_;
    AM_AudioObject* effect_ = nullptr;
    AM_GridCircuit* grid_ = nullptr;
    float rate_ = 0.0f;
};

// Levels of what a listener hears.
double rmsDb(const std::vector<float>& x, std::size_t from = 0, std::size_t to = SIZE_MAX);
double peak(const std::vector<float>& x, std::size_t from = 0, std::size_t to = SIZE_MAX);
// Largest |x[k] - x[k-1]| over the range.
double largestStep(const std::vector<float>& x, std::size_t from = 0, std::size_t to = SIZE_MAX);
bool allFinite(const std::vector<float>& x);
// A sine of the given amplitude (linear) and frequency.
std::vector<float> sine(std::size_t frames, float frequency, float sampleRate, float amplitude);
// Level in dB of one frequency in x (a single-bin DFT over the range, with a Hann window).
double toneDb(const std::vector<float>& x, float frequency, float sampleRate, std::size_t from = 0,
              std::size_t to = SIZE_MAX);

} // namespace ktest
