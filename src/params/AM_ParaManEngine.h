// What the parameter manager asks of the engine root beyond what every module asks of its owner.
// The engine root implements it; every operation has a neutral answer so that small engines
// (tests, a manager-only plug-in) override only what they have.
#pragma once

#include "params/AM_AudioObjectOwner.h"

#include <cstdint>

class AM_AudioObject;
struct AM_ProductNames;

class AM_ParaManEngine : public AM_AudioObjectOwner {
public:
    enum class Meter { kMidiActivity, kChannelMeter, kInputVU, kInputPeak, kOutputVU, kOutputPeak };

    // The module tree whose parameters form the global table; nullptr: the manager alone.
    virtual AM_AudioObject* getMainCircuit() { return nullptr; }
    // Modulation sources of the plug-in, "none" (source 0) included.
    virtual std::int32_t getModulationSourceCount() { return 1; }
    // The plug-in definition declares modulation sources (enables the Control A/B preferences).
    virtual bool hasModSources() { return false; }
    virtual std::int32_t getOutputCount() { return 2; }
    virtual const char* getHostName() { return ""; }
    virtual const char* getPluginApiName() { return ""; }
    virtual const char* getProductName() { return "Korvane"; }
    // The names the product's folders are found by, and the plug-in's version number; nullptr
    // and 0 without a product definition.
    virtual const AM_ProductNames* getProductRecord() { return nullptr; }
    virtual std::uint32_t getPluginVersion() { return 0; }
    // The product hides parameters and makes parameters automatable here, once, during collection.
    virtual void adjustParameters(ParameterInfo* /*infos*/, std::int32_t /*count*/) {}
    // A stored preference ("Control A Default"); false when it does not exist.
    virtual bool getPreferenceValue(const char* /*key*/, float& /*value*/) { return false; }
    // MIDI-learn commands of the core parameter MidiC: 0 remove the controller's assignments,
    // 1 make the parameter the only learn target, 3 add it to the learn targets, 4 clear all.
    virtual void midiLearnCommand(std::int32_t /*command*/, std::int32_t /*argument*/) {}
    virtual void matrixChanged() {}
    // The engine's variable of a meter shown by a core parameter; nullptr: the manager keeps one.
    virtual float* getMeterVariable(Meter /*meter*/) { return nullptr; }
    // Engine meter values 0..15 input levels, 16..31 input peaks, 32..47 output levels, 48..63 peaks.
    virtual float getLevelMeter(std::int32_t /*index*/) { return 0.0f; }
};

// Told about changed meter values by AM_ParaMan::pollMeters, on the audio thread: must not block.
class AM_ParameterChangeListener {
public:
    virtual ~AM_ParameterChangeListener() = default;
    virtual void parameterChanged(std::int32_t id, float value) = 0;
};
