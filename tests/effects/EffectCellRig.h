// One effect in cell 0 of an AM_GridCircuit inside a small test engine, driven through the engine's
// block entry the way a host drives the product: stereo blocks in, stereo blocks out, parameters
// set by name through the parameter manager, resets through the engine.
#pragma once

#include "engine/EngineRig.h"

#include <cstdint>
#include <vector>

class AM_AudioObject;
class AM_GridCircuit;
struct AM_CircuitContext;

namespace ktest {

class EffectCellRig {
public:
    // Frames between a host input and the output it produces (the engine's base latency).
    static constexpr std::int32_t kLatency = 16;

    // The engine takes the effect into its tree (and deletes it with the tree).
    EffectCellRig(AM_AudioObject* effect, float sampleRate, std::int32_t blockSize = 64);
    ~EffectCellRig();
    EffectCellRig(const EffectCellRig&) = delete;
    EffectCellRig& operator=(const EffectCellRig&) = delete;

    // frames of left/right through the engine in host blocks of blockSize (the last may be shorter).
    void process(const float* inL, const float* inR, float* outL, float* outR, std::int32_t frames);
    // In place on two equally long buffers.
    void process(std::vector<float>& left, std::vector<float>& right);

    // The effect's parameter by short or long name, through the parameter manager at once (as a
    // preset load does), or smoothed the way a host's automation arrives.
    void set(const char* parameter, float value);
    void setSmoothed(const char* parameter, float value);
    float get(const char* parameter);
    std::int32_t parameterId(const char* parameter);

    // The engine's reset (every module's reset, the block carries cleared).
    void reset();
    // The host's transport, taken over before the next block.
    void setTempo(double bpm);
    void setSongPosition(double quarters, bool playing);

    TestEngine& engine() { return engine_; }
    AM_CircuitContext& context();
    AM_AudioObject* effect() const { return effect_; }
    AM_GridCircuit* grid() const { return grid_; }
    float sampleRate() const { return sampleRate_; }
    std::int32_t blockSize() const { return blockSize_; }

private:
    // The test engine with room for the grid's four channel pairs.
    class GridEngine : public TestEngine {
    public:
        explicit GridEngine(std::int32_t channels) : TestEngine("EffectCellRig") {
            internalChannels = channels;
        }
    };

    GridEngine engine_;
    AM_AudioObject* effect_ = nullptr;
    AM_GridCircuit* grid_ = nullptr;
    float sampleRate_ = 44100.0f;
    std::int32_t blockSize_ = 64;
    std::vector<float> silence_;
};

} // namespace ktest
