/*
 * Runs a single effect inside a real engine, placed in the first cell of a grid, so that tests
 * drive it as a host would. The constructor builds the circuit, writes the sample rate into the
 * shared context and resets; after that, process feeds audio through the engine in host blocks.
 * Parameters are looked up by name within the effect's module, and tempo and song position are
 * written straight to the context for the following blocks to use.
 */
#include "effects/EffectCellRig.h"

#include "engine/AM_CircuitContext.h"
#include "engine/AM_GridCircuit.h"
#include "engine/AM_MainLoopCircuit.h"
#include "params/AM_ParaMan.h"
#include "params/ParameterInfo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace ktest {

// A block size below 1 is raised to 1, since process advances by it and would otherwise never
// finish.
EffectCellRig::EffectCellRig(AM_AudioObject* effect, float sampleRate, std::int32_t blockSize)
    : engine_(10), effect_(effect), sampleRate_(sampleRate), blockSize_(std::max(blockSize, 1)) {
    // grid_ is filled in only when the engine calls this, so the grid can be used only after that.
    // The lambda holds this, which ties it to the rig's address.
    engine_.build = [this](TestEngine& e) {
        grid_ = new AM_GridCircuit(&e, &e);
        e.addModule(grid_);
        grid_->add(effect_);
    };
    engine_.setPluginId(0x47724678); // "GrFx"
    engine_.engage();
    engine_.setPreference("BaseLatencyBuffer16", "YES");
    AM_CircuitContext& c = context();
    // The rate is kept in four forms, which must agree: at 48000, a frame lasts 1/48000 s.
    c.sampleRate = sampleRate_;
    c.inverseSampleRate = 1.0f / sampleRate_;
    c.sampleRateDouble = sampleRate_;
    c.secondsPerFrame = 1.0 / static_cast<double>(sampleRate_);
    engine_.getMainLoopCircuit()->setFullLevelOverride(true);
    // The first module of a grid sits in cell 0 and is on; say so explicitly all the same.
    grid_->setCell(0, 0, effect_->moduleIndex, 0, 0, 1);
    // Comes last, so that the reset finds the rate and the cell in place.
    engine_.reset();
}

EffectCellRig::~EffectCellRig() = default;

AM_CircuitContext& EffectCellRig::context() {
    return *engine_.getCircuitContext();
}

void EffectCellRig::process(const float* inL, const float* inR, float* outL, float* outR,
                            std::int32_t frames) {
    AM_HostBlock& io = engine_.getHostBlock();
    for (std::int32_t at = 0; at < frames; at += blockSize_) {
        // The last block takes what is left: 600 frames at a block size of 256 run as 256, 256 and
        // 88.
        const std::int32_t n = std::min(blockSize_, frames - at);
        io.frames = n;
        io.inputs[0] = inL + at;
        io.inputs[1] = inR + at;
        io.outputs[0] = outL + at;
        io.outputs[1] = outR + at;
        engine_.process();
    }
}

void EffectCellRig::process(std::vector<float>& left, std::vector<float>& right) {
    ASSERT_EQ(left.size(), right.size());
    // The engine reads its inputs before it writes the same frames: the buffers may be shared,
    // but a copy keeps that an implementation detail of the engine.
    const std::vector<float> inL = left, inR = right;
    process(inL.data(), inR.data(), left.data(), right.data(), static_cast<std::int32_t>(left.size()));
}

std::int32_t EffectCellRig::parameterId(const char* parameter) {
    // An unknown name fails the test and gives -1, which the setters ignore and get answers with
    // 0.
    const ParameterInfo* info = engine_.findParameter(effect_->moduleIndex, parameter);
    EXPECT_NE(info, nullptr) << "no parameter " << parameter << " in " << effect_->name;
    return info ? static_cast<std::int32_t>(info->ParamID) : -1;
}

void EffectCellRig::set(const char* parameter, float value) {
    const std::int32_t id = parameterId(parameter);
    if (id >= 0) engine_.getParameterManager()->setParam(id, value, sampleRate_, true);
}

void EffectCellRig::setSmoothed(const char* parameter, float value) {
    const std::int32_t id = parameterId(parameter);
    if (id >= 0) engine_.setParameterValue(id, value, false);
}

float EffectCellRig::get(const char* parameter) {
    const std::int32_t id = parameterId(parameter);
    return id >= 0 ? engine_.getParameterValue(id, false) : 0.0f;
}

void EffectCellRig::reset() {
    engine_.reset();
}

void EffectCellRig::setTempo(double bpm) {
    context().tempo = bpm;
}

void EffectCellRig::setSongPosition(double quarters, bool playing) {
    // The second value is the start of the bar, counting four quarters to a bar: 9.5 gives 8.
    context().setCurrentQuarter(quarters, std::floor(quarters / 4.0) * 4.0, playing);
}

} // namespace ktest
