// The product's module set: the voice circuit with the envelopes, LFOs, ramps, modulation
// mappers, oscillator section and voice mixers, the sequencer, the oscilloscope and the four
// effects, built in tree order into the engine root that asks for them. The plug-in adapters hand it to every
// engine they create.
#pragma once

#include "engineroot/Korvane_ModuleSet.h"

class Korvane_ProductModules : public Korvane_ModuleSet {
public:
    void createVoiceModules(Korvane_AudioMan& engine) const override;
    void createEffects(Korvane_AudioMan& engine, AM_GridCircuit& grid) const override;
};

// The one set of the process; it holds no state, so every engine may share it.
const Korvane_ModuleSet& Korvane_productModules();
