// Korvane_ModOsc, "Osc1: Oscillator1" .. "Osc4: Oscillator4": the oscillator section's 25
// parameters, at lane index of the owner's oscillator arrays, and "Cycle", one cycle of the
// oscillator's wave for the editor's picture (display only). Older presets are converted when
// the preset reader announces their revision (message 89).
#pragma once

#include "engine/AM_GraphBlock.h"
#include "synth/Korvane_OscCycle.h"
#include "synth/Korvane_SectionModule.h"

class Korvane_ModOsc : public Korvane_SectionModule {
public:
    static constexpr std::int32_t kParameterCount = 26;
    static constexpr std::int32_t kParamPhaseModDepth = 7;
    static constexpr std::int32_t kParamPhaseModRes = 8;
    static constexpr std::int32_t kLabel = 24;
    static constexpr std::int32_t kCycle = 25;
    static constexpr std::int32_t kCycleBytes = AM_GraphBlock::bytes(1, Korvane_OscCycle::kPoints);
    // Presets up to this revision ran the linear phase modulation at twice the depth in "Good".
    static constexpr std::int32_t kLastHalvedRevision = 2402;
    static constexpr std::int32_t kStateReadMessage = 89;

    Korvane_ModOsc(AM_AudioObjectOwner* audioMan, const char* instanceName, Korvane_Osc* owner,
                   std::int32_t index);

    void receiveMessage(AM_Object* sender, std::int32_t kind, std::int32_t index, void* data) override;
    const ParameterInfo* getParameterInfo(std::int32_t index) override;
    std::int32_t getParameterValueNames(std::int32_t index, const AM_NameSlot*& names) override;
    void* getParameterPointer(std::int32_t index) override;
    // "Cycle": the raw wave over one phase cycle, 0 at the graph's foot, 1 at its top; made afresh
    // from the current wave settings at each call (editor thread).
    void* getParameterData(std::int32_t index, std::int32_t* size) override;

private:
    unsigned char cycleBlock[kCycleBytes] = {};
};
