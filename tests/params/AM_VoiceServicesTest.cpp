// The voice circuit's side of the gate-event contract, played by a fake, against a simple module.
#include "params/AM_SimpleAudioObject.h"
#include "params/AM_VoiceServices.h"

#include "ModuleFakes.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// Sends gate events as the voice circuit does: kind 1 with note values when a voice starts,
// kind 2 with zeros when it is released, through the chain head the engine keeps.
class FakeVoiceCircuit {
public:
    explicit FakeVoiceCircuit(AM_GateEventChain& head) : head(head) {}
    void start(std::int32_t voice, float key, float velocity) { send(voice, AM_GateKind::kStart, key, velocity); }
    void release(std::int32_t voice) { send(voice, AM_GateKind::kRelease, 0.0f, 0.0f); }
    AM_ProcessContext context;

private:
    void send(std::int32_t voice, std::int32_t kind, float a, float b) { head.handleAndForward(voice, kind, a, b, context); }
    AM_GateEventChain& head;
};

class GateVoiceModule : public AM_SimpleAudioObject {
public:
    struct GateVoice : Voice {
        explicit GateVoice(std::vector<std::string>* out) : out(out) {}
        void process(std::int32_t&, std::int32_t&, AM_RunRecord&, AM_ProcessContext&) override {}
        void gate(std::int32_t kind, float a, float b) override {
            out->push_back(std::to_string(kind) + ":" + std::to_string(static_cast<int>(a)) + "/" +
                           std::to_string(static_cast<int>(b)));
        }
        std::vector<std::string>* out;
    };
    GateVoiceModule(std::vector<std::string>* out) : AM_SimpleAudioObject(nullptr, "Dist1: Distortion"), out(out) {
        messageMask |= AM_ModuleFlag::kGateEvents;
    }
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
    engine->assign();
    circuit.updateVoicesAll();

    AM_GateEventChain head;
    circuit.linkGateEventChain(&head);
    FakeVoiceCircuit voices(head);
    voices.start(1, 64.0f, 90.0f);
    voices.release(0);

    AM_RunRecord records[2];
    for (int k = 0; k < 2; ++k) {
        records[k].module = module;
        records[k].voiceState = static_cast<char*>(module->voiceState) + k * module->voiceStride;
        std::int32_t start = 0, length = 4;
        module->process(start, length, records[k], voices.context);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"2:0/0", "1:64/90"}));
}
