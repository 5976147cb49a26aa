// The product's module set: creating the voice circuit with its envelopes, LFOs, ramps, mappers,
// oscillator section and mixers, the sequencer and scope, and placing the four effects in the grid.
#include "engineroot/Korvane_ProductModules.h"

#include "effects/AM_Distortion.h"
#include "effects/AM_Lfo.h"
#include "effects/AM_Oscilloscope.h"
#include "effects/AM_SpringReverb.h"
#include "effects/Mirel_Delay.h"
#include "effects/Mirel_Phaser.h"
#include "effects/Zelk_Ramp.h"
#include "engine/AM_GridCircuit.h"
#include "engine/AM_MainLoopCircuit.h"
#include "engineroot/Korvane_AudioMan.h"
#include "foundation/AM_NameSlot.h"
#include "params/AM_VoiceServices.h"
#include "synth/Korvane_ADSR.h"
#include "synth/Korvane_Filter.h"
#include "synth/Korvane_Lag.h"
#include "synth/Korvane_ModOsc.h"
#include "synth/Korvane_Multiple.h"
#include "synth/Korvane_Osc.h"
#include "synth/Korvane_Sequencer.h"
#include "voices/AM_ModMapper.h"
#include "voices/AM_ParaModSet.h"
#include "voices/AM_SimpleVoiceMixer.h"
#include "voices/AM_VoiceCircuit.h"

#include <cstring>
#include <string>

namespace {

// The voice module renders each voice into this pair of work channels; the mixers read it (and
// clear it) and add the panned voice into the circuit's output pair, channels 0 and 1.
constexpr std::int32_t kVoiceScratchChannel = 2;

// The names the envelopes' "Trigger" offers; one list serves all four.
const AM_NameSlot* productTriggerSources() {
    static AM_NameSlot names[6] = {};
    static const bool filled = [] {
        const char* const texts[] = {"Gate", "Loop", "LFO1", "LFO2", "ModSeq1", "ModSeq2"};
        for (int i = 0; i < 6; ++i)
            std::strncpy(names[i], texts[i], sizeof names[i] - 1);
        return true;
    }();
    (void)filled;
    return names;
}

std::string productInstanceName(const char* shortName, int n, const char* longName) {
    return shortName + std::to_string(n) + ": " + longName + std::to_string(n);
}

AM_VoiceCircuit* createProductVoiceCircuit(Korvane_AudioMan& engine) {
    auto* circuit = new AM_VoiceCircuit(&engine);
    circuit->useStandardParameters();
    circuit->useVoiceCountTable(true);
    engine.addModule(circuit);
    // Its voice manager serves the ParaMod pool.
    engine.getMainLoopCircuit()->getModulatorRegistry().voiceParameterInterface =
        static_cast<iProcessableParamVoiceManager*>(circuit);
    return circuit;
}

void createProductEnvelopes(Korvane_AudioMan& engine, AM_VoiceCircuit& circuit) {
    for (int n = 1; n <= 4; ++n) {
        auto* envelope = new Korvane_ADSR(&engine, productInstanceName("ENV", n, "Env").c_str());
        circuit.add(envelope);
        envelope->setAlwaysActive(true);
        envelope->setTriggerSourceNames(productTriggerSources(), 6);
    }
}

void createProductLfos(Korvane_AudioMan& engine, AM_VoiceCircuit& circuit) {
    for (int n = 1; n <= 2; ++n) {
        auto* lfo = new AM_Lfo(&engine, productInstanceName("LFO", n, "LFO").c_str());
        lfo->clearModuleFlags(AM_ModuleFlag::kBypassable);
        circuit.add(lfo);
        lfo->setProcessMode(1);
        lfo->setAlwaysActive(true);
        lfo->setFadeCurve(1);
        lfo->setDelayScale(2.5f);
    }
}

void createProductRamps(Korvane_AudioMan& engine, AM_VoiceCircuit& circuit) {
    for (int n = 1; n <= 2; ++n) {
        auto* ramp = new Zelk_Ramp(&engine, productInstanceName("Ramp", n, "Ramp").c_str());
        circuit.add(ramp);
        ramp->setAlwaysActive(true);
    }
}

struct ProductMappers {
    AM_ModMapper* first = nullptr;
    AM_ModMapper* second = nullptr;
};

ProductMappers createProductMappers(Korvane_AudioMan& engine, AM_VoiceCircuit& circuit) {
    ProductMappers mappers;
    for (int n = 1; n <= 2; ++n) {
        auto* mapper = new AM_ModMapper(&engine, productInstanceName("MMap", n, "MMap").c_str());
        mapper->setAlwaysActive(true);
        mapper->allocateTapMaps();
        circuit.add(mapper);
        (n == 1 ? mappers.first : mappers.second) = mapper;
    }
    return mappers;
}

void createProductMixers(Korvane_AudioMan& engine, AM_VoiceCircuit& circuit) {
    auto* vca1 = new AM_SimpleVoiceMixer(&engine, "VCA1: VoiceMix1");
    vca1->setPanDepthAsPan(true);
    vca1->setChannelOffsets(kVoiceScratchChannel, 0);
    circuit.add(vca1);
    auto* vca2 = new AM_SimpleVoiceMixer(&engine, "VCA2: VoiceMix2");
    vca2->setPanDepthAsPan(true);
    vca2->linkTo(1, vca1); // the second channel of the voice
    vca2->setChannelOffsets(kVoiceScratchChannel, 0);
    circuit.add(vca2);
}

Korvane_Osc* createProductOscillatorSection(Korvane_AudioMan& engine, AM_VoiceCircuit& circuit) {
    auto* section = new Korvane_Osc(&engine);
    section->setChannelOffsets(0, kVoiceScratchChannel);
    circuit.add(section);
    // The sections whose values live in the oscillator section, each with its index.
    for (int i = 0; i < 4; ++i)
        section->add(
            new Korvane_ModOsc(&engine, productInstanceName("Osc", i + 1, "Oscillator").c_str(), section, i));
    for (int i = 0; i < 4; ++i)
        section->add(new Korvane_Multiple(&engine, productInstanceName("Multi", i + 1, "Multiple").c_str(),
                                          section, i));
    // Filters 1-2 are the full variant with a key-follow count, 3-4 the reduced one.
    for (int i = 0; i < 4; ++i)
        section->add(new Korvane_Filter(&engine, productInstanceName("Filt", i + 1, "Filter").c_str(),
                                        section, i, i >= 2 ? 1 : 0, i < 2 ? 1 : 0));
    for (int i = 0; i < 2; ++i)
        section->add(new Korvane_Lag(&engine, productInstanceName("Lag", i + 1, "Lag").c_str(), section, i));
    return section;
}

} // namespace

void Korvane_ProductModules::createVoiceModules(Korvane_AudioMan& engine) const {
    AM_ParaModSet::create(engine); // 1. the ParaMods "PMod1" .. "PMod16" of the main circuit's pool
    AM_VoiceCircuit* circuit = createProductVoiceCircuit(engine); // 2. "VCC: VoiceCircuit"
    createProductEnvelopes(engine, *circuit);                     // 3.-4. trigger names, "ENV1" .. "ENV4"
    createProductLfos(engine, *circuit);                          // 5. "LFO1", "LFO2"
    createProductRamps(engine, *circuit);                         // 6. "Ramp1", "Ramp2"
    const ProductMappers mappers = createProductMappers(engine, *circuit);   // 7. "MMap1", "MMap2"
    Korvane_Osc* section = createProductOscillatorSection(engine, *circuit); // 8.-9. "PhsIV" and its sections
    section->setTapMaps(mappers.first->getTapMap(), mappers.second->getTapMap());
    createProductMixers(engine, *circuit);                     // 10. "VCA1", "VCA2" (VCA2 linked to VCA1)
    engine.addModule(new Korvane_Sequencer(&engine, section)); // 11. "Seq1: Sequencer1"
    engine.addModule(new AM_Oscilloscope(&engine));            // 12. "Scope1: Scope1"
}

void Korvane_ProductModules::createEffects(Korvane_AudioMan& engine, AM_GridCircuit& grid) const {
    // 14. The effects of the grid; none of them offers an "Active" switch of its own.
    grid.add(new AM_SpringReverb(&engine));
    grid.add(new AM_Distortion(&engine));
    grid.add(new Mirel_Phaser(&engine));
    grid.add(new Mirel_Delay(&engine));
}

const Korvane_ModuleSet& Korvane_productModules() {
    static const Korvane_ProductModules modules;
    return modules;
}
