// The voice circuit's side of the gate-event contract, played by a fake, against a simple module.
#include "params/AM_VoiceServices.h"
#include "params/AM_SimpleAudioObject.h"

#include "ModuleFakes.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// Sends gate events as the voice circuit does: kind 1 with velocity (0..1) and pitch when a voice
// starts, kind 0 when its note is released, through the chain head the engine keeps.
class FakeVoiceCircuit {
public:
    explicit FakeVoiceCircuit(AM_GateEventChain& head) : head(head) {}
    // The voice number goes along with the event, so one chain can serve all voices.
    void start(std::int32_t voice, float velocity, float pitch) {
        send(voice, AM_GateKind::kGateOn, velocity, pitch);
    }
    void release(std::int32_t voice, float pitch) { send(voice, AM_GateKind::kGateOff, 0.0f, pitch); }
    AM_ProcessContext context;

private:
    void send(std::int32_t voice, std::int32_t kind, float a, float b) {
        head.handleAndForward(voice, kind, a, b, context);
    }
    AM_GateEventChain& head;
};

class GateVoiceModule : public AM_SimpleAudioObject {
public:
    struct GateVoice : Voice {
        // The voice holds a pointer to the test's vector, which must therefore outlive the
        // processing calls.
        explicit GateVoice(std::vector<std::string>* out) : out(out) {}
        void process(std::int32_t&, std::int32_t&, AM_RunRecord&, AM_ProcessContext&) override {}
        void gate(std::int32_t kind, float velocity, float pitch) override {
            // Velocity is scaled back to 0..127 and rounded by adding 0.5 before the cast, so
            // 90/127 prints as 90 even if the float product lands just below it.
            out->push_back(std::to_string(kind) + ":" +
                           std::to_string(static_cast<int>(velocity * 127.0f + 0.5f)) + "/" +
                           std::to_string(static_cast<int>(pitch)));
        }
        std::vector<std::string>* out;
    };
    GateVoiceModule(std::vector<std::string>* out)
        : AM_SimpleAudioObject(nullptr, "Dist1: Distortion"), out(out) {
        // The module opts in to gate events through this flag, which has to be set before the
        // chain is linked.
        messageMask |= AM_ModuleFlag::kGateEvents;
    }
    // The voice is built in place in memory supplied by the caller, so getVoiceSize must report
    // the full size of GateVoice.
    void createVoice(void* memory) override { new (memory) GateVoice(out); }
    std::int32_t getVoiceSize() override { return sizeof(GateVoice); }
    std::int32_t getSharedDataSize() override { return 0; }
    std::vector<std::string>* out;
};

} // namespace

TEST(AM_VoiceServices, GateEventsFromTheVoiceCircuitReachTheirVoiceCopy) {
    std::vector<std::string> seen;
    std::unique_ptr<ktest::FakeEngine> engine; // the memory outlives the modules
    ktest::TestModule circuit(nullptr, "VCC: VoiceCircuit");
    circuit.setVoices(2);
    auto* module = new GateVoiceModule(&seen);
    circuit.add(module);
    engine = std::make_unique<ktest::FakeEngine>(circuit);
    // Memory has to be assigned before the voices are updated and before voiceState is used below.
    engine->assign();
    circuit.updateVoicesAll();

    AM_GateEventChain head;
    circuit.linkGateEventChain(&head);
    FakeVoiceCircuit voices(head);
    voices.start(1, 90.0f / 127.0f, 64.0f);
    voices.release(0, 48.0f);

    // Each record selects one voice copy by stepping voiceStride bytes from the first.
    AM_RunRecord records[2];
    for (int k = 0; k < 2; ++k) {
        records[k].module = module;
        records[k].voiceState = static_cast<char*>(module->voiceState) + k * module->voiceStride;
        std::int32_t start = 0, length = 4;
        module->process(start, length, records[k], voices.context);
    }
    // The events were sent to voice 1 first, yet voice 0 comes first here: they are delivered when
    // each voice is processed, not when they are sent.
    EXPECT_EQ(seen, (std::vector<std::string>{"0:0/48", "1:90/64"}));
}
