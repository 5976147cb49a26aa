// The per-chunk work of the parameter manager and of a simple module allocates nothing: counted
// with the test executable's operator new around chunks of processing.
#include "params/AM_ParaMan.h"
#include "params/AM_SimpleAudioObject.h"

#include "ParaManHarness.h"
#include "support/AllocationCounter.h"
#include "support/AudioThreadChecker.h"

#include <gtest/gtest.h>
#include <memory>

using ktest::FakeEngine;
using ktest::FakeOwner;
using ktest::floatParam;
using ktest::ParaManRig;
using ktest::TestModule;

namespace {

// Keeps just the latest value in a plain float. A listener that grew a vector on each report would
// itself call operator new and spoil the count.
struct Silent : AM_ParameterChangeListener {
    void parameterChanged(std::int32_t, float value) override { last = value; }
    float last = 0.0f;
};

// A simple module whose voice sums what it is told, without allocating.
class SumSimple : public AM_SimpleAudioObject {
public:
    class SumVoice : public Voice {
    public:
        void process(std::int32_t&, std::int32_t& length, AM_RunRecord&, AM_ProcessContext&) override {
            sum += length;
        }
        void reset() override { sum = 0.0f; }
        void gate(std::int32_t kind, float a, float) override { sum += static_cast<float>(kind) + a; }
        void parameterChanged(std::int32_t index) override { sum += static_cast<float>(index); }
        float sum = 0.0f;
    };

    explicit SumSimple(AM_AudioObjectOwner* owner) : AM_SimpleAudioObject(owner, "Sum: Sum") {
        numParameters = 4;
        for (auto& r : records)
            r = ParameterInfo("P", "Param", AM_ParamKind::kFloat, 0.0f, 1.0f, 0.0f, "");
        messageMask |= AM_ModuleFlag::kGateEvents;
    }
    // Constructs in the memory handed in, whose size comes from getVoiceSize, so building a voice
    // takes no heap memory of its own.
    void createVoice(void* memory) override { new (memory) SumVoice(); }
    std::int32_t getVoiceSize() override { return sizeof(SumVoice); }
    std::int32_t getSharedDataSize() override { return 0; }
    const ParameterInfo* getParameterInfo(std::int32_t i) override {
        return i >= 0 && i < 4 ? &records[i] : nullptr;
    }

    ParameterInfo records[4];
};

} // namespace

// Starts nine ramps, one of them on a parameter that two meta slots also move, then counts
// allocations while chunks run and meters are polled.
TEST(AM_AudioThreadAllocation, ParameterManagerChunksWithRampsAndMetaTargetsAllocateNothing) {
    std::vector<ParameterInfo> table;
    for (int i = 0; i < 8; ++i)
        table.push_back(floatParam("Cut", 0, 100, 0, AM_ParamFlag::kSmoothed | AM_ParamFlag::kMidiLearnable));
    table.push_back(floatParam("Phase", 0, 360, 350, AM_ParamFlag::kSmoothed | AM_ParamFlag::kWraps));
    auto* m = new TestModule(nullptr, "Osc: Osc", table);
    ParaManRig rig(2, 1, {m});
    AM_ParaMan& pm = *rig.manager;
    Silent listener;
    pm.setChangeListener(&listener);
    pm.setMeterInterval(64);
    // Slot (0, 0) and (1, 0) aim at the first parameter; both meta controls off centre.
    pm.setParam(2, static_cast<float>(rig.id(m, 0)), 48000.0f, true);
    pm.setParam(5, static_cast<float>(rig.id(m, 0)), 48000.0f, true);
    pm.setParam(0, 40.0f, 48000.0f, true);
    pm.setParam(1, -20.0f, 48000.0f, true);
    // One chunk ends the state-load mode left by collection. Without it the sets below would apply
    // at once and no ramp would start.
    rig.chunks(1);
    // The targets run from 10 to 18 and differ from the starting values 0 and 350, so each of the
    // nine sets starts a ramp. The wrapping one goes from 350 up through 360 to 18.
    for (int i = 0; i < 9; ++i)
        pm.setParam(rig.id(m, i), 10.0f + static_cast<float>(i), 48000.0f, false);
    ASSERT_EQ(pm.getTable()->activeRampCount, 9);

    // Starts at -1 so that a zero can come only from the counter.
    std::int64_t allocations = -1;
    {
        ktest::AllocationCounter scope;
        ktest::AudioThreadChecker check; // the audio thread: no lock, no file either
        // Eight ramps end after 50 chunks; the one restarted before chunk 20 needs chunks 20 to
        // 69. The last ten chunks therefore run with no ramp active.
        for (int chunk = 0; chunk < 80; ++chunk) {
            if (chunk == 20) pm.setParam(rig.id(m, 3), 90.0f, 48000.0f, false); // restart one mid-ramp
            pm.processChunk();
            pm.pollMeters(64);
        }
        // Read while the counter still exists. The expectations come after its block, so whatever
        // they allocate is not counted.
        allocations = scope.count();
    }
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(pm.getTable()->activeRampCount, 0);
    EXPECT_FLOAT_EQ(pm.getParameterValue(rig.id(m, 3), false), 90.0f);
}

TEST(AM_AudioThreadAllocation, SimpleModuleChunksWithPendingWorkAllocateNothing) {
    FakeOwner owner;
    std::unique_ptr<FakeEngine> engine; // the memory outlives the modules
    TestModule circuit(&owner, "VCC: Voices");
    circuit.setVoices(4);
    auto* simple = new SumSimple(&owner);
    circuit.add(simple);
    // Built only now because it takes the filled circuit, yet held by a pointer declared before
    // the circuit, so it is destroyed after it.
    engine = std::make_unique<FakeEngine>(circuit);
    engine->assign();
    circuit.updateVoicesAll();
    ASSERT_EQ(simple->voicesBuilt, 4);
    AM_RunRecord records[4];
    for (int k = 0; k < 4; ++k) {
        records[k].module = simple;
        records[k].voiceState = static_cast<char*>(simple->voiceState) + k * simple->voiceStride;
    }

    std::int64_t allocations = -1;
    {
        ktest::AllocationCounter scope;
        ktest::AudioThreadChecker check;
        for (int chunk = 0; chunk < 20; ++chunk) {
            // Parameter and voice cycle together, so over 20 chunks each of the four gets five
            // changes and five gate events.
            std::int32_t index = chunk % 4, voice = chunk % 4, kind = 1;
            float value = 0.5f, extra = 0.0f, a = 1.0f, b = 0.0f;
            simple->parameterChanged(index, value, extra);
            simple->receiveGateEvent(voice, kind, a, b, owner.context);
            // Resets fall in chunks 0, 5, 10 and 15. The last four chunks run without one, so what
            // they add stays in the sums.
            if (chunk % 5 == 0) simple->reset();
            for (AM_RunRecord& record : records) {
                // Set afresh for each voice, since process takes both by reference and may change
                // them.
                std::int32_t start = 0, length = 4;
                simple->process(start, length, record, owner.context);
            }
        }
        allocations = scope.count();
    }
    EXPECT_EQ(allocations, 0);
    // The work arrived: every voice processed its last chunk after applying what was pending.
    EXPECT_GT(static_cast<SumSimple::SumVoice*>(AM_SimpleAudioObject::voiceAt(records[3].voiceState))->sum,
              0.0f);
}
