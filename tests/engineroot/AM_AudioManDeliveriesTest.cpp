// What a host delivers on its audio thread between and inside blocks (an offline render's first
// block with its idle work, automation, a smoothed value's ramp, controllers through the user's
// assignments and a change of them, controllers, pedal, bend and pressure, program changes, the
// transport's start, a message to the editor) and an editor's edits while the engine is active:
// none of it tries a lock, and a burst ends at its last value. A block with nothing waiting and
// no ramp running tries none either.
#include "engine/AM_HostBlock.h"
#include "engine/AM_InterCom.h"
#include "engine/AM_MidiEvent.h"
#include "engine/EngineRig.h"
#include "engine/KorvaneRig.h"
#include "engineroot/ControllerEventListener.h"
#include "foundation/AM_AudioThread.h"
#include "params/AM_ParaMan.h"
#include "params/ModuleFakes.h"
#include "params/ParameterInfo.h"
#include "support/AudioThreadChecker.h"
#include "voices/AM_MidiAssignMap.h"
#include "voices/AM_ModMapper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using ktest::KorvaneEngine;

namespace deliveriestest {

constexpr std::uint32_t kLearnable = AM_ParamFlag::kAutomatable | AM_ParamFlag::kMidiLearnable;

// The test module without its log, which allocates: the phases run resets on the audio thread.
class QuietModule : public ktest::TestModule {
public:
    using ktest::TestModule::TestModule;
    void reset() override {}
    void receiveMidiEvent(std::int32_t, std::int32_t, float, float, std::int32_t) override {}
};

struct EntriesRig {
    ktest::KorvaneDataFolder folder;
    std::unique_ptr<KorvaneEngine> engine;
    ktest::ControllerEventListener* recorder = nullptr;
    std::int32_t knob = -1, pitch = -1, count = -1, cut = -1;

    EntriesRig() {
        // Two shipped presets, the programs 0 and 1 (in name order), each with its transpose.
        {
            KorvaneEngine maker;
            maker.engage();
            for (const auto& [name, transpose] : {std::pair{"A", 5.0f}, std::pair{"B", 7.0f}}) {
                maker.set("VCC", "Trsp", transpose);
                std::int32_t length = 0;
                const char* text = maker.getStateInfo(&length, 0, nullptr);
                ktest::writeFile(folder.presets() / (std::string(name) + ".vkp"), std::string(text, length));
            }
        }
        engine = std::make_unique<KorvaneEngine>();
        engine->extra = [this](KorvaneEngine& e) {
            e.addModule(new QuietModule(
                &e, "Tst: Test",
                {ktest::floatParam("Knob", "Knob", 0, 1, 0, kLearnable),
                 ktest::floatParam("Pitch", "Pitch", -24, 24, 0, kLearnable),
                 ktest::intParam("Count", "Count", 0, 7, 0, kLearnable),
                 ktest::floatParam("Cut", "Cut", 0, 100, 0, kLearnable | AM_ParamFlag::kSmoothed)}));
            recorder = new ktest::ControllerEventListener(&e);
            e.addModule(recorder);
        };
        engine->engage();
        engine->setSampleRate(48000.0f);
        engine->clearMidiAssignments();
        knob = engine->id("Tst", "Knob");
        pitch = engine->id("Tst", "Pitch");
        count = engine->id("Tst", "Count");
        cut = engine->id("Tst", "Cut");
        MidiAssignment row;
        row.channel = 1;
        row.controller = 20;
        row.parameter = knob;
        row.mode = 1;
        row.type = 2; // absolute 7-bit
        EXPECT_TRUE(engine->getMidiAssignMap()->appendAssignment(row));
        engine->setProcessingActive(true); // as a host activates the plug-in before its blocks
    }
    float value(std::int32_t id) { return engine->getParameterValue(id, false); }
    // What the module itself reads (its variable), apart from what the table answers.
    float variable(std::int32_t id) {
        return *static_cast<const float*>(engine->getParameterManager()->getValuePointer(id));
    }
    // The key (times 1000) plus the value of every event of that type the recorder got, in order.
    std::vector<float> received(std::int32_t type) const {
        std::vector<float> out;
        for (const auto& e : recorder->events)
            if (e.type == type) out.push_back(e.key * 1000.0f + e.value);
        return out;
    }
    void midi(std::uint8_t status, std::uint8_t a, std::uint8_t b = 0) {
        const std::uint8_t bytes[] = {status, a, b};
        engine->receiveMidiBytes(bytes, 3, 0);
    }
    std::vector<float> left = std::vector<float>(256),
                       right = std::vector<float>(256); // no allocation in a block
    void block() {
        AM_HostBlock& io = engine->getHostBlock();
        io.clear();
        io.frames = 256;
        io.outputs[0] = left.data();
        io.outputs[1] = right.data();
        engine->process();
    }
};

} // namespace deliveriestest

TEST(AM_AudioThreadEntries, ChangesDeliveredOnTheAudioThreadTryNoLockAndTheLastValueWins) {
    deliveriestest::EntriesRig rig;
    KorvaneEngine& engine = *rig.engine;
    std::vector<float> sentBend, sentPressure, sentPedal, sentController;
    int idles = 0;
    engine.setIdleCallback([](void* user) { ++*static_cast<int*>(user); }, &idles);
    engine.renderModeChanged(1); // offline: the first block runs the idle work
    const struct Phase {
        const char* name;
        std::function<void()> deliver; // on the audio thread, checked
        std::function<void()> settle;  // what runs after: a block, the idle work
        std::function<void()> verify;
        std::function<void()> before = [] {}; // on this (editor) thread, before the check
    } phases[] = {
        {"an offline render's first block, which runs the idle work", [&] { rig.block(); }, [] {},
         [&] { EXPECT_EQ(idles, 1); }},
        {"a smoothed value set as automation, its ramp running over the blocks",
         [&] {
             engine.setParameterValue(rig.cut, 80.0f, false);
             for (int i = 0; i < 3; ++i)
                 rig.block();
         },
         [&] {
             for (int i = 0; i < 40; ++i)
                 rig.block(); // past the 50 chunks of the ramp
         },
         [&] { EXPECT_FLOAT_EQ(rig.variable(rig.cut), 80.0f); }},
        {"an editor's edits while the engine is active, applied by the next blocks",
         [&] {
             for (int i = 0; i < 3; ++i)
                 rig.block();
         },
         [&] {
             for (int i = 0; i < 40; ++i)
                 rig.block(); // past the 50 chunks of the ramp
         },
         [&] {
             EXPECT_FLOAT_EQ(rig.variable(rig.knob), 0.75f);
             EXPECT_FLOAT_EQ(rig.variable(rig.cut), 20.0f);
             EXPECT_FLOAT_EQ(rig.value(rig.count), 7.0f);
         },
         [&] {
             engine.setParameterValue(rig.knob, 0.5f, false);
             engine.setParameterValue(rig.cut, 20.0f, false);
             engine.setParameterValue(rig.knob, 0.75f, false);
             engine.setParameterValue(rig.count, 9.0f, false); // above the range: the table's answer
             // Read back at once, before any block applied them; the modules still have the old ones.
             EXPECT_FLOAT_EQ(rig.value(rig.knob), 0.75f);
             EXPECT_FLOAT_EQ(rig.value(rig.cut), 20.0f);
             EXPECT_FLOAT_EQ(rig.value(rig.count), 7.0f);
             EXPECT_FLOAT_EQ(rig.variable(rig.knob), 0.0f);
         }},
        {"automation, a burst longer than the waiting ring, and a value set back within the block",
         [&] {
             for (int i = 0; i < 700; ++i) {
                 engine.setParameterValue(rig.knob, static_cast<float>(i % 100) / 100.0f, false);
                 engine.setParameterValue(rig.count, static_cast<float>(i % 8), false);
             }
             engine.setParameterValue(rig.knob, 0.25f, false);
             engine.setParameterValue(rig.count, 3.0f, false);
             engine.setParameterValue(rig.pitch, 7.0f, false);
             engine.setParameterValue(rig.pitch, 0.0f, false); // back to the value the table holds
         },
         [&] { rig.block(); },
         [&] {
             EXPECT_FLOAT_EQ(rig.value(rig.knob), 0.25f);
             EXPECT_FLOAT_EQ(rig.value(rig.count), 3.0f);
             EXPECT_FLOAT_EQ(rig.value(rig.pitch), 0.0f);
         }},
        {"automation as MIDI: an assigned controller",
         [&] {
             for (int i = 0; i < 1000; ++i)
                 rig.midi(0xB0, 20, static_cast<std::uint8_t>(i % 128));
             rig.midi(0xB0, 20, 64);
         },
         [&] {
             rig.block();
             engine.runQueuedMidiWork();
         },
         [&] { EXPECT_NEAR(rig.value(rig.knob), 64.0f * 128.0f / 16128.0f, 1e-4); }},
        {"a controller assigned anew between blocks, then moved",
         [&] {
             rig.block();
             for (int i = 0; i < 100; ++i)
                 rig.midi(0xB0, 21, static_cast<std::uint8_t>(i));
             rig.midi(0xB0, 21, 127);
             rig.block();
         },
         [&] {
             rig.block();
             engine.runQueuedMidiWork();
         },
         [&] { EXPECT_NEAR(rig.value(rig.cut), 100.0f, 1e-3); },
         [&] {
             MidiAssignment row;
             row.channel = 1;
             row.controller = 21;
             row.parameter = rig.cut;
             row.mode = 1;
             row.type = 2;
             EXPECT_TRUE(engine.getMidiAssignMap()->appendAssignment(row));
         }},
        {"controllers, pedal, bend and pressure",
         [&] {
             for (int i = 0; i < 150; ++i) {
                 const auto v = static_cast<std::uint8_t>((i * 37) % 128);
                 rig.midi(0xB0, 74, v);
                 rig.midi(0xB0, 64, i % 2 != 0 ? 127 : 0);
                 rig.midi(0xE0, v, static_cast<std::uint8_t>(127 - v));
                 rig.midi(0xD0, v);
             }
         },
         [&] {
             for (int i = 0; i < 150; ++i) {
                 const int v = (i * 37) % 128;
                 sentController.push_back(74.0f * 1000.0f + static_cast<float>(v) / 127.0f);
                 sentPedal.push_back(64.0f * 1000.0f + (i % 2 != 0 ? 127.0f : 0.0f));
                 sentBend.push_back(static_cast<float>((127 - v) * 128 + v - 8192) / 8192.0f);
                 sentPressure.push_back(-1000.0f + static_cast<float>(v) / 127.0f);
             }
             rig.block();
         },
         [&] {
             // Every value in the order sent: the last one is where each ends.
             EXPECT_EQ(rig.received(AM_MidiEventType::kController), sentController);
             EXPECT_EQ(rig.received(AM_MidiEventType::kSustain), sentPedal);
             EXPECT_EQ(rig.received(AM_MidiEventType::kPitchBend), sentBend);
             EXPECT_EQ(rig.received(AM_MidiEventType::kPressure), sentPressure);
         }},
        {"program changes",
         [&] {
             rig.midi(0xC0, 1);
             rig.midi(0xC0, 0);
             rig.midi(0xC0, 1);
         },
         [&] {
             rig.block();
             engine.runQueuedMidiWork();
         },
         [&] { EXPECT_FLOAT_EQ(engine.value("VCC", "Trsp"), 7.0f); }},
        {"the transport's start",
         [&] {
             engine.transportPending.store(true);
             engine.reset(); // what the adapters do when the host starts playing
         },
         [&] { rig.block(); }, [&] { EXPECT_GE(rig.recorder->resets, 1); }},
        {"a message to the editor", [&] { engine.messageToInterCom("ViewMan", "METER", "1"); }, [] {},
         [&] {
             std::string last;
             engine.getInterCom()->poll([&](const char* text) { last = text; });
             EXPECT_EQ(last, "\\@ViewMan\\#METER\\+1");
         }},
    };
    for (const Phase& phase : phases) {
        SCOPED_TRACE(phase.name);
        rig.recorder->events.clear();
        rig.recorder->resets = 0;
        phase.before();
        {
            ktest::AudioThreadChecker check;
            phase.deliver();
            check.finish();
            for (const std::string& tried : check.tries())
                ADD_FAILURE() << "tried " << tried;
        }
        phase.settle();
        phase.verify();
        // What the phase set is applied: the next block has no table work.
        rig.block();
        ktest::AudioThreadChecker quiet;
        rig.block();
        quiet.finish();
        EXPECT_EQ(quiet.tryCount(), 0) << "a quiet block";
        for (const std::string& tried : quiet.tries())
            ADD_FAILURE() << "a quiet block tried " << tried;
    }
}

// A change of a mapper's step count on the audio thread, as automation: the next chunks rebuild
// its tap maps there, and the rebuild tries no lock.
TEST(AM_AudioThreadEntries, AMappersRebuildOnTheAudioThreadTriesNoLock) {
    ktest::KorvaneDataFolder folder;
    KorvaneEngine engine;
    engine.engage();
    engine.setSampleRate(48000.0f);
    auto* mapper = dynamic_cast<AM_ModMapper*>(engine.findModule("MMap1"));
    ASSERT_NE(mapper, nullptr);
    std::vector<float> left(256), right(256);
    const auto block = [&] {
        AM_HostBlock& io = engine.getHostBlock();
        io.clear();
        io.frames = 256;
        io.outputs[0] = left.data();
        io.outputs[1] = right.data();
        engine.process();
    };
    block();
    block();
    const std::int32_t number = engine.id("MMap1", "Num");
    ASSERT_GE(number, 0);
    const std::int32_t changes = mapper->getChangeCount();
    std::vector<std::string> tries;
    {
        ktest::AudioThreadChecker check;
        engine.setParameterValue(number, 3.0f, false);
        block();
        block();
        check.finish();
        tries = check.tries();
    }
    for (const std::string& tried : tries)
        EXPECT_EQ(tried.rfind("AM_ModMapper", 0), std::string::npos) << "tried " << tried;
    EXPECT_GT(mapper->getChangeCount(), changes);
    EXPECT_EQ(mapper->getBuiltCount(), mapper->getChangeCount());
    EXPECT_FLOAT_EQ(engine.value("MMap1", "Num"), 3.0f);
}

// While the engine is active an editor's set reaches its module on the audio thread, in the next
// block: every parameter of the product set from this thread, then one checked block, which must
// neither allocate nor wait nor write a file, and every value the table answers is the one set.
TEST(AM_AudioThreadEntries, AnEditorsSetOfEveryParameterIsAppliedByTheNextBlockWithoutAllocating) {
    deliveriestest::EntriesRig rig;
    KorvaneEngine& engine = *rig.engine;
    AM_ParaMan& manager = *engine.getParameterManager();
    rig.block();
    rig.block();
    std::vector<std::pair<std::int32_t, float>> sets;
    for (std::int32_t id = 0; id < manager.getParameterCount(); ++id) {
        const ParameterInfo* info = manager.getInfo(id);
        const std::uint32_t kind = info->kind();
        if (kind != AM_ParamKind::kFloat && kind != AM_ParamKind::kInteger) continue;
        if (info->flags & (AM_ParamFlag::kHidden | AM_ParamFlag::kDisplayOnly)) continue;
        if (info->maxValue <= info->minValue) continue;
        const float now = manager.getParameterValue(id, false);
        const float to = now < info->maxValue ? std::floor(now) + 1.0f : info->minValue;
        const float set = std::min(to, info->maxValue);
        engine.setParameterValue(id, set, false);
        sets.emplace_back(id, set);
    }
    ASSERT_GT(sets.size(), 100u);
    {
        ktest::AudioThreadChecker check;
        rig.block();
        check.finish();
        for (const std::string& tried : check.tries())
            ADD_FAILURE() << "tried " << tried;
    }
    EXPECT_FALSE(manager.hasWaitingSets());
    for (const auto& [id, set] : sets)
        EXPECT_FLOAT_EQ(manager.getParameterValue(id, false), set) << manager.getInfo(id)->longName;
}
