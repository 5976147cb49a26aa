// The voice module in a real engine, built as the product builds it: the voice circuit with
// "PhsIV: Korvane" inside, Osc1-4, Multi1-4, Filt1-4 and Lag1-2 as the voice module's children, and the
// sequencer added to the engine; the parameter manager collects them all and the preset text is
// installed on it, so states are saved and read as a host does.
#pragma once

#include "engine/AM_CircuitContext.h"
#include "engine/EngineRig.h"
#include "foundation/AM_ObjectHost.h"
#include "params/AM_ParaMan.h"
#include "presetfile/AM_ParaManPresetText.h"
#include "synth/Korvane_Filter.h"
#include "synth/Korvane_Lag.h"
#include "synth/Korvane_ModOsc.h"
#include "synth/Korvane_Multiple.h"
#include "synth/Korvane_Osc.h"
#include "synth/Korvane_Sequencer.h"
#include "voices/AM_VoiceCircuit.h"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ktest {

// Every framework message that reaches it, with its index and the first int32 of its data.
class KorvaneMessageLog : public AM_Object {
public:
    // The sender is kept as a bare pointer, so it can be compared with a module at any time but
    // followed only while that module lives.
    struct Message {
        AM_Object* sender;
        std::int32_t kind, index, mask;
    };
    void receiveMessage(AM_Object* sender, std::int32_t kind, std::int32_t index, void* data) override {
        // Data that is not null is read as an int32, so the sender must point it at one. Without
        // data the mask is -1, which keeps such a message apart from one whose mask is 0.
        const std::int32_t mask = data ? *static_cast<const std::int32_t*>(data) : -1;
        messages.push_back({sender, kind, index, mask});
        AM_Object::receiveMessage(sender, kind, index, data);
    }
    // Returns copies in order of arrival, so a result already taken does not grow when more
    // messages come in.
    std::vector<Message> of(std::int32_t kind) const {
        std::vector<Message> out;
        for (const Message& m : messages)
            if (m.kind == kind) out.push_back(m);
        return out;
    }
    std::vector<Message> messages;
};

struct KorvaneVoiceRig {
    explicit KorvaneVoiceRig(float sampleRate = 48000.0f) {
        // The function writes the rig's members through the captured this, so the rig has to stay
        // where it was built. It must have run by the end of engage(), because the lines after
        // that call use osc.
        engine.build = [this](TestEngine& e) {
            circuit = new AM_VoiceCircuit(&e);
            circuit->useStandardParameters();
            osc = new Korvane_Osc(&e);
            circuit->add(osc);
            for (int j = 0; j < 4; ++j) {
                const std::string name =
                    "Osc" + std::to_string(j + 1) + ": Oscillator" + std::to_string(j + 1);
                // Names count from 1 and indices from 0: j = 0 gives "Osc1: Oscillator1". Each
                // child takes osc in its constructor, so osc has to be built before the loops.
                oscs[j] = new Korvane_ModOsc(&e, name.c_str(), osc, j);
                osc->add(oscs[j]);
            }
            for (int j = 0; j < 4; ++j) {
                const std::string name =
                    "Multi" + std::to_string(j + 1) + ": Multiple" + std::to_string(j + 1);
                multiples[j] = new Korvane_Multiple(&e, name.c_str(), osc, j);
                osc->add(multiples[j]);
            }
            for (int j = 0; j < 4; ++j) {
                const std::string name = "Filt" + std::to_string(j + 1) + ": Filter" + std::to_string(j + 1);
                // The last two arguments split the filters into pairs: j = 0 and 1 pass 0 and 1, j
                // = 2 and 3 pass 1 and 0.
                filters[j] = new Korvane_Filter(&e, name.c_str(), osc, j, j >= 2 ? 1 : 0, j < 2 ? 1 : 0);
                osc->add(filters[j]);
            }
            for (int l = 0; l < 2; ++l) {
                const std::string name = "Lag" + std::to_string(l + 1) + ": Lag" + std::to_string(l + 1);
                lags[l] = new Korvane_Lag(&e, name.c_str(), osc, l);
                osc->add(lags[l]);
            }
            e.addModule(circuit);
            sequencer = new Korvane_Sequencer(&e, osc);
            e.addModule(sequencer);
        };
        engine.engage();
        AM_CircuitContext& c = *engine.getCircuitContext();
        // The context holds the rate in four fields, and all are written so that they agree: 48000
        // gives 1/48000 as a float and again as a double. A test that changes the rate has to
        // change all four.
        c.sampleRate = sampleRate;
        c.inverseSampleRate = 1.0f / sampleRate;
        c.sampleRateDouble = sampleRate;
        c.secondsPerFrame = 1.0 / sampleRate;
        text = std::make_unique<AM_ParaManPresetText>(*engine.getParameterManager());
        // Joining the host of the voice module lets the log receive what is sent there; messages
        // sent while the engine was being built are not in it.
        log.setHost(osc->getHost());
    }
    // The log leaves the host before any member is destroyed, while the engine is still whole.
    ~KorvaneVoiceRig() { log.setHost(nullptr); }
    KorvaneVoiceRig(const KorvaneVoiceRig&) = delete;
    KorvaneVoiceRig& operator=(const KorvaneVoiceRig&) = delete;

    // The index is local to the module: at an offset of 120, index 3 is parameter 123. The offset
    // has to be assigned before this is called.
    std::int32_t id(AM_AudioObject* m, std::int32_t i) const { return m->parameterOffset + i; }
    void set(AM_AudioObject* m, std::int32_t i, float v) {
        engine.getParameterManager()->setParam(id(m, i), v, 0.0f, true);
    }
    float get(AM_AudioObject* m, std::int32_t i) { return engine.getParameterValue(id(m, i), false); }
    void setText(AM_AudioObject* m, std::int32_t i, const std::string& t) {
        // The length counts the closing zero, so "abc" is passed as 4. read() passes the bare size
        // instead.
        engine.getParameterManager()->setParameterValueComplex(id(m, i), t.c_str(),
                                                               static_cast<std::int32_t>(t.size() + 1));
    }
    std::string state() { return engine.getParameterManager()->getStateInfo(); }
    void read(const std::string& t) {
        engine.getParameterManager()->setStateInfo(t.data(), static_cast<std::int32_t>(t.size()), 1);
    }
    Korvane_OscParams& params() { return *osc->getParams(); }
    AM_CircuitContext& context() { return *engine.getCircuitContext(); }

    // Declared first and so destroyed last: text, which refers to the engine's parameter manager,
    // and the log are gone before it.
    TestEngine engine;
    AM_VoiceCircuit* circuit = nullptr;
    Korvane_Osc* osc = nullptr;
    Korvane_ModOsc* oscs[4] = {};
    Korvane_Multiple* multiples[4] = {};
    Korvane_Filter* filters[4] = {};
    Korvane_Lag* lags[2] = {};
    Korvane_Sequencer* sequencer = nullptr;
    std::unique_ptr<AM_ParaManPresetText> text;
    KorvaneMessageLog log;
};

} // namespace ktest
