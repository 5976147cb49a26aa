/*
 * Feeds controller messages to a product engine and checks the parameters, pages, assignment rows,
 * host callbacks and module events that result. Rows reach the assignment map either through add()
 * or by learning, and handleMidiController() then applies the rows that match. Outside the audio
 * thread this happens within the call; inside an audio thread scope the work is queued until
 * runQueuedMidiWork(). Events for modules take another path and arrive with the next process().
 * Many tests share MidiRig, while those that need their own module or no host callback build the
 * engine themselves.
 */
#include "engine/AM_HostBlock.h"
#include "engine/EngineRig.h"
#include "engine/KorvaneRig.h"
#include "engineroot/ControllerEventListener.h"
#include "foundation/AM_AudioThread.h"
#include "params/AM_CoreParameters.h"
#include "params/AM_ParaMan.h"
#include "params/ModuleFakes.h"
#include "params/ParameterInfo.h"
#include "support/AudioThreadChecker.h"
#include "support/LogCapture.h"
#include "voices/AM_MidiAssignMap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

using ktest::KorvaneEngine;

namespace {

constexpr std::uint32_t kLearnable = AM_ParamFlag::kAutomatable | AM_ParamFlag::kMidiLearnable;

// A product engine with a test module "Tst": Knob 0..1, Pitch -24..24 and Count 0..7.
struct MidiRig {
    // Declared before the engine so that it outlives it: members are destroyed in reverse order,
    // and the engine keeps its assignment file in this folder.
    ktest::KorvaneDataFolder folder;
    std::unique_ptr<KorvaneEngine> engine = std::make_unique<KorvaneEngine>();
    MidiRig() {
        // Has to be set before engage(), because the ids looked up below exist only once the
        // module has been added.
        engine->extra = [](KorvaneEngine& e) {
            e.addModule(new ktest::TestModule(&e, "Tst: Test",
                                              {ktest::floatParam("Knob", "Knob", 0, 1, 0, kLearnable),
                                               ktest::floatParam("Pitch", "Pitch", -24, 24, 0, kLearnable),
                                               ktest::intParam("Count", "Count", 0, 7, 0, kLearnable)}));
        };
        engine->listen();
        engine->engage();
        engine->setSampleRate(48000.0f);
        // Tests count rows and address them by index, so the map must start empty whatever
        // engage() put there.
        engine->clearMidiAssignments();
        knob = engine->id("Tst", "Knob");
        pitch = engine->id("Tst", "Pitch");
        count = engine->id("Tst", "Count");
    }
    MidiAssignMap& map() { return *engine->getMidiAssignMap(); }
    // Appends a row directly, without the duplicate check that learning makes. ASSERT_TRUE leaves
    // only this helper when the map refuses the row; the calling test goes on.
    void add(std::uint8_t channel, std::uint8_t controller, std::int32_t parameter, std::uint8_t mode,
             std::uint8_t type, std::uint8_t page = 0, std::uint8_t pageOnly = 0) {
        MidiAssignment row;
        row.channel = channel;
        row.controller = controller;
        row.parameter = parameter;
        row.mode = mode;
        row.type = type;
        row.page = page;
        row.pageOnly = pageOnly;
        ASSERT_TRUE(map().appendAssignment(row));
    }
    // Values are in the parameter's own range, so Pitch reads -24 to 24 and not 0 to 1.
    float value(std::int32_t id) { return engine->getParameterValue(id, false); }
    void setCore(int fixed, float v) {
        engine->setParameterValue(engine->getParameterManager()->fixedId(fixed), v, false);
    }
    std::int32_t knob = -1, pitch = -1, count = -1;
};

} // namespace

TEST(AM_AudioManMidi, AssignmentsMoveTheirParameters) {
    // Relative types add up counts until a whole step is reached. Type 0 takes the value as
    // signed, so on 0..1 ten messages of 1 give one step and nine give none. Type 1 measures from
    // 64: 60 is -4 counts, and at two counts a step Pitch moves by -2. Count needs ten counts a
    // step: 2 leaves it at 3, while 9 and then 1 take it to 4.
    const struct {
        const char* name;
        std::int32_t parameter; // 0 knob, 1 pitch, 2 count
        std::uint8_t mode, type;
        float start;
        // A controller of -1 is a marker for the last case, not a number that is sent.
        std::vector<std::pair<int, int>> messages; // controller, value (channel 0)
        // Absolute values are scaled by 16128, which is 126 * 128. A 7-bit 127 gives 127 * 128 /
        // 16128, just over 1, and is limited to 1. A 14-bit pair uses controller n for the high
        // part and n + 32 for the low one, hence 20 and 52. The octave mode does not limit: 20 +
        // 12 would pass 24, so the value stays at 20.
        float expected;
    } cases[] = {
        {"relative two's complement, ten steps of 1 on 0..1", 0, 1, 0, 0,
         std::vector<std::pair<int, int>>(10, {20, 1}), 1},
        {"nine steps are not yet one", 0, 1, 0, 0, std::vector<std::pair<int, int>>(9, {20, 1}), 0},
        {"relative around 64: two counts a step on 48", 1, 1, 1, 0, {{20, 60}}, -2},
        {"absolute 7-bit sets the value, not above the maximum", 0, 1, 2, 0, {{20, 127}}, 1},
        {"absolute 14-bit high then low", 0, 1, 3, 0, {{20, 64}, {52, 0}}, 8192.0f / 16128.0f},
        {"step 0.01", 0, 3, 0, 0, {{20, 5}}, 0.05f},
        {"octaves", 1, 4, 0, 0, {{20, 1}}, 12},
        {"octaves beyond the range stay", 1, 4, 0, 20, {{20, 1}}, 20},
        {"integer steps: ten counts a step on a short range", 2, 2, 0, 3, {{20, 2}}, 3},
        {"integer steps after ten counts", 2, 2, 0, 3, {{20, 9}, {20, 1}}, 4},
        {"note and fine", 1, 5, 2, 0, {{20, 127}}, -6.0f + 11.9f},
        {"no such mode", 0, 9, 2, 0.5f, {{20, 127}}, 0.5f},
        {"another channel", 0, 1, 2, 0, {{-1, 127}}, 0},
    };
    for (const auto& c : cases) {
        // A fresh rig for each case, since counts short of a full step would otherwise carry over
        // into the next one.
        MidiRig rig;
        const std::int32_t ids[] = {rig.knob, rig.pitch, rig.count};
        const std::int32_t id = ids[c.parameter];
        rig.engine->setParameterValue(id, c.start, false);
        // The message goes out on channel 0 in every case; only the row's channel differs here, so
        // the row must not match.
        rig.add(c.name == std::string("another channel") ? 3 : 0, 20, id, c.mode, c.type);
        for (const auto& [controller, value] : c.messages) {
            if (controller < 0)
                rig.engine->handleMidiController(0, 20, value, 0);
            else
                rig.engine->handleMidiController(0, controller, value, 0);
        }
        EXPECT_NEAR(rig.value(id), c.expected, 1e-4) << c.name;
    }
}

TEST(AM_AudioManMidi, FixedControllersTouchNoAssignment) {
    MidiRig rig;
    // The map accepts rows for these controllers; they are passed over when the message is
    // handled.
    rig.add(0, 64, rig.knob, 1, 2);
    rig.add(0, 123, rig.knob, 1, 2);
    rig.add(0, 0, rig.knob, 1, 2);
    for (int controller : {64, 123, 0})
        rig.engine->handleMidiController(0, controller, 127, 0);
    EXPECT_FLOAT_EQ(rig.value(rig.knob), 0.0f);
    // Controller 0 sets the bank from its raw value instead of moving the knob.
    EXPECT_EQ(rig.engine->getMidiBank(), 127);
    rig.add(0, 1, rig.knob, 1, 2); // the modulation wheel's assignments apply
    rig.engine->handleMidiController(0, 1, 127, 0);
    EXPECT_GT(rig.value(rig.knob), 0.9f);
}

TEST(AM_AudioManMidi, PagesOnlyAndNavigation) {
    MidiRig rig;
    // The last two arguments tie the row to page 2, so the same message is ignored on page 1 and
    // applied on page 2.
    rig.add(0, 30, rig.knob, 1, 2, 2, 1);
    rig.engine->setPage(1);
    rig.engine->handleMidiController(0, 30, 127, 0);
    EXPECT_FLOAT_EQ(rig.value(rig.knob), 0.0f);
    rig.engine->setPage(2);
    rig.engine->callbacks.clear();
    rig.engine->handleMidiController(0, 30, 127, 0);
    EXPECT_GT(rig.value(rig.knob), 0.9f);
    // A parameter moved by an assignment is reported to the host once, as callback 1 with the
    // parameter's id.
    EXPECT_EQ(rig.engine->callbacks, (std::vector<std::pair<std::int32_t, std::int32_t>>{{1, rig.knob}}));
    // Navigation without page records goes to page 1; value 0 does nothing.
    rig.add(0, 31, 0, 13, 2);
    rig.engine->handleMidiController(0, 31, 0, 0);
    EXPECT_EQ(rig.engine->getPage(), 2);
    rig.engine->callbacks.clear();
    rig.engine->handleMidiController(0, 31, 1, 0);
    EXPECT_EQ(rig.engine->getPage(), 1);
    const std::int32_t pageId = rig.engine->getParameterManager()->fixedId(AM_Core::kPAGE);
    // The page is itself a parameter: its change is reported like any other, followed by the pair
    // (0, 1). The order is part of the check.
    EXPECT_EQ(rig.engine->callbacks,
              (std::vector<std::pair<std::int32_t, std::int32_t>>{{1, pageId}, {0, 1}}));
    EXPECT_FLOAT_EQ(rig.value(pageId), 1.0f);
}

TEST(AM_AudioManMidi, LearnCreatesOneAssignmentAndSavesIt) {
    MidiRig rig;
    ktest::LogCapture log;
    EXPECT_EQ(rig.engine->setMidiLearnParameter(rig.knob), 1);
    rig.engine->handleMidiController(4, 7, 64, 0);
    EXPECT_EQ(rig.engine->getMidiLearnTargetCount(), 0);
    ASSERT_EQ(rig.map().getNumberOfMIDIassigns(), 1);
    const MidiAssignment row = rig.map().row(0);
    // The stored channel is one higher than the incoming one: 4 becomes 5. The log line checked
    // below keeps the incoming number.
    EXPECT_EQ(row.channel, 5);
    EXPECT_EQ(row.controller, 7);
    EXPECT_EQ(row.parameter, rig.knob);
    EXPECT_EQ(row.mode, 1);
    EXPECT_EQ(row.type, 2);
    EXPECT_EQ(row.fromText, 0);
    // The message that teaches the assignment also moves the parameter: 64 * 128 = 8192 of 16128,
    // about 0.508.
    EXPECT_NEAR(rig.value(rig.knob), 8192.0f / 16128.0f, 1e-5);
    EXPECT_TRUE(log.contains("ch 4, cc 7, page 0, mode 1, type 2, parameter "));
    // The same learn again is a duplicate.
    rig.engine->setMidiLearnParameter(rig.knob);
    rig.engine->handleMidiController(4, 7, 10, 0);
    EXPECT_TRUE(log.contains("MIDI assign not added because controller is already used"));
    EXPECT_EQ(rig.map().getNumberOfMIDIassigns(), 1);
    // The file a fresh engine reads holds it.
    const auto file = rig.folder.support() / "com.tavr.Korvane.midiassign.txt";
    // No save is called for in this test, so learning itself must have written the file.
    ASSERT_TRUE(std::filesystem::exists(file));
    MidiAssignMap fresh;
    ASSERT_TRUE(MidiAssignMap::readFile(file, fresh, rig.engine.get()));
    ASSERT_EQ(fresh.getNumberOfMIDIassigns(), 1);
    EXPECT_EQ(fresh.row(0).parameter, rig.knob);
    EXPECT_EQ(fresh.row(0).controller, 7);
    // Learning with "MidiL" 0 consumes the target and makes nothing.
    rig.setCore(AM_Core::kMidiL, 0);
    rig.engine->setMidiLearnParameter(rig.pitch);
    rig.engine->handleMidiController(4, 8, 10, 0);
    EXPECT_EQ(rig.engine->getMidiLearnTargetCount(), 0);
    EXPECT_EQ(rig.map().getNumberOfMIDIassigns(), 1);
}

TEST(AM_AudioManMidi, FourteenBitUpgradeWithinTenMillisecondsOfRenderedTime) {
    // One unit is 16 frames: 15 units are 240 frames or 5 ms at 48 kHz, and 60 units are 960
    // frames or 20 ms. Controller 39 is 7 + 32, the low half of the pair. In time, it turns the
    // row's type from 2 into 3; too late, the row stays 7-bit. Neither case adds a second row.
    for (const auto& [units, type, line] :
         {std::tuple{15, 3, "14 bit midi cc detected!"},
          std::tuple{60, 2, "stop waiting for 14 bit cc. time passed since last learn"}}) {
        MidiRig rig;
        ktest::LogCapture log;
        rig.engine->setUnits(1000);
        rig.engine->setMidiLearnParameter(rig.knob);
        rig.engine->handleMidiController(2, 7, 64, 0);
        rig.engine->setUnits(1000 + units); // 5 ms or 20 ms at 48 kHz
        rig.engine->handleMidiController(2, 39, 0, 0);
        ASSERT_EQ(rig.map().getNumberOfMIDIassigns(), 1);
        EXPECT_EQ(rig.map().row(0).type, type) << units;
        EXPECT_TRUE(log.contains(line)) << units;
    }
}

TEST(AM_AudioManMidi, OnTheAudioThreadLearnsWaitForTheIdleWork) {
    MidiRig rig;
    rig.engine->setUnits(100);
    // addMidiLearnParameter() extends the target list, and the rows are later created in the order
    // of the targets.
    rig.engine->addMidiLearnParameter(rig.knob);
    rig.engine->addMidiLearnParameter(rig.pitch);
    {
        // Marks this thread as the audio thread for the block. Learning changes the map and writes
        // a file, which must not happen here, so both messages are only queued.
        AM_AudioThread::Scope audio;
        rig.engine->handleMidiController(0, 10, 127, 0);
        rig.engine->setUnits(110);
        rig.engine->handleMidiController(0, 42, 5, 0);
    }
    EXPECT_EQ(rig.map().getNumberOfMIDIassigns(), 0);
    rig.engine->runQueuedMidiWork();
    // Both rows appear in a single run of the idle work, still in target order.
    ASSERT_EQ(rig.map().getNumberOfMIDIassigns(), 2);
    EXPECT_EQ(rig.map().row(0).parameter, rig.knob);
    EXPECT_EQ(rig.map().row(1).parameter, rig.pitch);
    // The pair came 160 frames after the learn: the last learned assignment became 14-bit.
    EXPECT_EQ(rig.map().row(1).type, 3);
}

// A stream of controllers on the audio thread (assigned ones, the pedal, the wheel) takes no lock,
// and a burst far longer than the idle work's queue still ends at each controller's last value.
TEST(AM_AudioManMidi, OnTheAudioThreadControllersTakeNoLockAndABurstEndsAtItsLastValue) {
    MidiRig rig;
    rig.add(0, 20, rig.knob, 1, 2); // absolute 7-bit
    rig.add(0, 21, rig.pitch, 1, 2);
    rig.add(0, 22, rig.count, 1, 0); // relative: every step counts while the queue has room
    {
        // Watches the thread until finish(); the values are read only after that, outside the
        // watched stretch.
        ktest::AudioThreadChecker check;
        for (int i = 0; i < 1000; ++i) {
            rig.engine->handleMidiController(0, 20, i % 128, 0);
            rig.engine->handleMidiController(0, 21, (i * 7) % 128, 0);
            rig.engine->handleMidiController(0, 64, i % 2 != 0 ? 127 : 0, 0);
            rig.engine->handleMidiController(0, 1, i % 128, 0);
        }
        // The loop ends with 103 on controller 20 and 81 on controller 21. These two messages
        // differ from that, so a queue that dropped its newest entries when full would be noticed.
        rig.engine->handleMidiController(0, 20, 64, 0);
        rig.engine->handleMidiController(0, 21, 127, 0);
        check.finish();
    }
    EXPECT_FLOAT_EQ(rig.value(rig.knob), 0.0f); // applied by the idle work, not in the block
    rig.engine->runQueuedMidiWork();
    EXPECT_NEAR(rig.value(rig.knob), 64.0f * 128.0f / 16128.0f, 1e-4);
    // 127 scales to slightly more than the top of the range and is limited to 24.
    EXPECT_NEAR(rig.value(rig.pitch), 24.0f, 1e-4);

    // In order: a short run of relative steps all count, and the idle work leaves nothing behind.
    {
        AM_AudioThread::Scope audio;
        // Thirty counts at ten a step make three steps; a single lost or merged message would
        // leave Count at 2.
        for (int i = 0; i < 30; ++i)
            rig.engine->handleMidiController(0, 22, 1, 0);
        // Two absolute values in a row show that order is kept: the 0 must win over the earlier
        // 127.
        rig.engine->handleMidiController(0, 20, 127, 0);
        rig.engine->handleMidiController(0, 20, 0, 0);
    }
    rig.engine->runQueuedMidiWork();
    EXPECT_NEAR(rig.value(rig.count), 3.0f, 1e-4); // ten counts a step on 0..7
    EXPECT_NEAR(rig.value(rig.knob), 0.0f, 1e-4);
}

TEST(AM_AudioManMidi, TheLearnTargetListHoldsEight) {
    MidiRig rig;
    // Repeats of the same parameter take a place each, and the adds beyond the eighth are dropped
    // without disturbing the list.
    for (int i = 0; i < 10; ++i)
        rig.engine->addMidiLearnParameter(rig.knob);
    EXPECT_EQ(rig.engine->getMidiLearnTargetCount(), 8);
    rig.engine->addMidiLearnParameter(-1);
    // Setting -1 empties the list and returns 0, so it serves to cancel a learn.
    EXPECT_EQ(rig.engine->setMidiLearnParameter(-1), 0);
    EXPECT_EQ(rig.engine->getMidiLearnTargetCount(), 0);
}

TEST(AM_AudioManMidi, MidiLearnCommandsOfTheCoreParameter) {
    MidiRig rig;
    rig.add(0, 20, rig.knob, 1, 2);
    rig.add(0, 21, rig.pitch, 1, 2);
    // Command 0 removes the rows of the given parameter and leaves the others, so the pitch row
    // moves up to index 0.
    rig.engine->midiLearnCommand(0, rig.knob); // by parameter
    ASSERT_EQ(rig.map().getNumberOfMIDIassigns(), 1);
    EXPECT_EQ(rig.map().row(0).parameter, rig.pitch);
    rig.engine->midiLearnCommand(1, rig.count);
    EXPECT_EQ(rig.engine->getMidiLearnTargetCount(), 1);
    // Command 3 adds to the targets that command 1 set, hence two.
    rig.engine->midiLearnCommand(3, rig.knob);
    EXPECT_EQ(rig.engine->getMidiLearnTargetCount(), 2);
    // Command 4 clears the whole map; the row left here belongs to Pitch, not to the parameter
    // passed.
    rig.engine->midiLearnCommand(4, 0);
    EXPECT_EQ(rig.map().getNumberOfMIDIassigns(), 0);
}

TEST(AM_AudioManMidi, LearningStopsAtTheMapsCapacity) {
    // Fills all rows but one. The controllers run from 2 to 101 and then repeat, which the map
    // allows, and 110 and 111 stay free for the learns below.
    MidiRig rig;
    for (std::int32_t i = 0; i < MidiAssignMap::kMaxRows - 1; ++i)
        rig.add(0, static_cast<std::uint8_t>(2 + i % 100), rig.count, 1, 2);
    ASSERT_EQ(rig.map().getNumberOfMIDIassigns(), 1022);
    rig.engine->setMidiLearnParameter(rig.knob);
    rig.engine->handleMidiController(0, 110, 0, 0);
    ASSERT_EQ(rig.map().getNumberOfMIDIassigns(), 1023);
    EXPECT_EQ(rig.map().row(1022).controller, 110);
    EXPECT_EQ(rig.map().row(1022).parameter, rig.knob);
    // A learn beyond the 1023rd is dropped; the rows stay as they were and still apply.
    rig.engine->setMidiLearnParameter(rig.pitch);
    rig.engine->handleMidiController(0, 111, 127, 0);
    EXPECT_EQ(rig.map().getNumberOfMIDIassigns(), 1023);
    // The target is used up even though no row could be made, and with no row the message does not
    // move Pitch either.
    EXPECT_EQ(rig.engine->getMidiLearnTargetCount(), 0);
    for (std::int32_t i = 0; i < rig.map().getNumberOfMIDIassigns(); ++i)
        EXPECT_NE(rig.map().row(i).controller, 111) << i;
    EXPECT_FLOAT_EQ(rig.value(rig.pitch), 0.0f);
    // The row in the last place, index 1022, still has to be found and applied.
    rig.engine->handleMidiController(0, 110, 127, 0);
    EXPECT_FLOAT_EQ(rig.value(rig.knob), 1.0f);
}

using ktest::ControllerEventListener;

TEST(AM_AudioManMidi, FixedControllersReachTheModulesAsEngineEventsInTheNextBlock) {
    using Event = ControllerEventListener::Event;
    const struct {
        const char* name;
        int channel, controller, value;
        // Each event is kind, channel, controller and value. Kind 2 is the general controller
        // event, and its value is scaled so that 127 becomes 1.0. Control A, Control B and the
        // wheel get their own kind first and the general one after it. Controllers 64 and 123 give
        // a single event with the raw value, and controller 0 gives none.
        std::vector<Event> expected;
    } cases[] = {
        {"Control A, then the controller itself", 2, 20, 127, {{17, 2, 20, 1.0f}, {2, 2, 20, 1.0f}}},
        {"Control B", 3, 21, 0, {{18, 3, 21, 0.0f}, {2, 3, 21, 0.0f}}},
        {"modulation wheel and controller", 1, 1, 127, {{4, 1, 1, 1.0f}, {2, 1, 1, 1.0f}}},
        {"sustain, unscaled", 0, 64, 127, {{9, 0, 64, 127.0f}}},
        {"all notes off, unscaled", 5, 123, 3, {{7, 5, 123, 3.0f}}},
        {"bank select makes no event", 0, 0, 5, {}},
        {"any other controller", 9, 74, 0, {{2, 9, 74, 0.0f}}},
    };
    for (const auto& c : cases) {
        ktest::KorvaneDataFolder folder;
        KorvaneEngine engine;
        ControllerEventListener* ears = nullptr;
        // ears is captured by reference because the module is created only when the engine runs
        // this function; the pointer is null until then.
        engine.extra = [&ears](KorvaneEngine& e) {
            ears = new ControllerEventListener(&e);
            e.addModule(ears);
        };
        engine.engage();
        engine.setSampleRate(48000.0f);
        // Makes controllers 20 and 21 the ones that Control A and Control B answer to, as the
        // first two cases need.
        engine.setParameterValue(engine.getParameterManager()->fixedId(AM_Core::kCtrlA), 20, false);
        engine.setParameterValue(engine.getParameterManager()->fixedId(AM_Core::kCtrlB), 21, false);
        engine.handleMidiController(c.channel, c.controller, c.value, 0);
        EXPECT_TRUE(ears->events.empty()) << c.name; // queued, not delivered at once
        std::vector<float> left(64), right(64);
        AM_HostBlock& io = engine.getHostBlock();
        // The block needs a frame count and both output buffers before process(), and the vectors
        // have to live until it returns.
        io.frames = 64;
        io.outputs[0] = left.data();
        io.outputs[1] = right.data();
        engine.process();
        EXPECT_EQ(ears->events, c.expected) << c.name;
    }
}

TEST(AM_AudioManMidi, LastTouchedModesFollowTheParameterTheAssignmentsMovedLast) {
    MidiRig rig;
    // The row's own parameter, 0, plays no part in modes 6 and 7; the target is looked up when the
    // message arrives.
    rig.add(0, 30, 0, 6, 0); // mode 6: as mode 2 on the last touched
    rig.add(0, 31, 0, 7, 0); // mode 7: as mode 3 on a float, as mode 2 on an integer
    rig.add(0, 20, rig.pitch, 1, 2);
    rig.add(0, 22, rig.count, 1, 2);
    // Nothing touched yet: both are skipped.
    rig.engine->callbacks.clear();
    rig.engine->handleMidiController(0, 30, 2, 0);
    rig.engine->handleMidiController(0, 31, 5, 0);
    EXPECT_TRUE(rig.engine->callbacks.empty());
    EXPECT_FLOAT_EQ(rig.value(rig.pitch), 0.0f);

    rig.engine->handleMidiController(0, 20, 64, 0);
    const float touched = rig.value(rig.pitch);
    // 8192 * 48 / 16128 is about 24.38, so Pitch stands near 0.38. The relative moves below add 1
    // and then 0.05 to that.
    EXPECT_NEAR(touched, 8192.0f * 48.0f / 16128.0f - 24.0f, 1e-4);
    EXPECT_EQ(rig.engine->getLastTouchedParameter(), rig.pitch);
    rig.engine->handleMidiController(0, 30, 2, 0); // two counts a step on 48: one whole step
    EXPECT_NEAR(rig.value(rig.pitch), touched + 1.0f, 1e-4);
    rig.engine->handleMidiController(0, 31, 5, 0); // five hundredths
    EXPECT_NEAR(rig.value(rig.pitch), touched + 1.05f, 1e-4);
    // The modes themselves touch nothing new.
    EXPECT_EQ(rig.engine->getLastTouchedParameter(), rig.pitch);

    // Count is already 0 and this message leaves it there, yet it becomes the last touched
    // parameter: being addressed is enough, a changed value is not required.
    rig.engine->handleMidiController(0, 22, 0, 0);
    EXPECT_EQ(rig.engine->getLastTouchedParameter(), rig.count);
    rig.engine->handleMidiController(0, 31, 10, 0); // integer: whole steps of ten counts
    EXPECT_FLOAT_EQ(rig.value(rig.count), 1.0f);
    EXPECT_NEAR(rig.value(rig.pitch), touched + 1.05f, 1e-4);
}

TEST(AM_AudioManMidi, PageJumpsFollowTheShownPagesTargets) {
    const struct {
        // Modes 12 to 15 follow the shown page's left, right, up and down targets. From page 1
        // mode 14 leads to 3, but page 3 sets only down, so the same mode there falls back to page
        // 1. A page without a record, such as 9, does the same.
        std::uint8_t mode;
        std::int32_t from, expected;
    } cases[] = {
        {12, 1, 1},                                     // left of page 1 is none: page 1
        {13, 1, 2}, {14, 1, 3}, {15, 1, 4}, {14, 3, 1}, // page 3 has no third target
        {15, 3, 2}, {13, 9, 1},                         // no record of page 9
    };
    for (const auto& c : cases) {
        MidiRig rig;
        // left is not set, so it counts as no target.
        MidiAssignPage one;
        std::strcpy(one.name, "One");
        one.id = 1;
        one.right = 2;
        one.up = 3;
        one.down = 4;
        ASSERT_TRUE(rig.map().appendPage(one));
        MidiAssignPage three;
        std::strcpy(three.name, "Three");
        three.id = 3;
        three.down = 2;
        ASSERT_TRUE(rig.map().appendPage(three));
        // Names the knob although navigation does not use it, so that the last check can show it
        // was not moved.
        rig.add(0, 40, rig.knob, c.mode, 2);
        rig.engine->setPage(c.from);
        rig.engine->handleMidiController(0, 40, 127, 0);
        EXPECT_EQ(rig.engine->getPage(), c.expected) << int(c.mode) << " from " << c.from;
        EXPECT_FLOAT_EQ(rig.value(rig.knob), 0.0f); // navigation moves no parameter
    }
}

TEST(AM_AudioManMidi, WithoutAHostCallbackValuesAndPagesStillChange) {
    ktest::KorvaneDataFolder folder;
    KorvaneEngine engine;
    engine.extra = [](KorvaneEngine& e) {
        e.addModule(
            new ktest::TestModule(&e, "Tst: Test", {ktest::floatParam("Knob", "Knob", 0, 1, 0, kLearnable)}));
    };
    // listen() is not called here, so the engine has no host callback to report to.
    engine.engage();
    engine.clearMidiAssignments();
    const std::int32_t knob = engine.id("Tst", "Knob");
    MidiAssignment row;
    row.controller = 20;
    row.parameter = knob;
    row.mode = 1;
    row.type = 2;
    ASSERT_TRUE(engine.getMidiAssignMap()->appendAssignment(row));
    MidiAssignment jump;
    jump.controller = 21;
    jump.parameter = 0;
    jump.mode = 13;
    jump.type = 2;
    ASSERT_TRUE(engine.getMidiAssignMap()->appendAssignment(jump));
    // Starts after the setup, so the line found below comes from handling the controller.
    ktest::LogCapture log;
    engine.handleMidiController(0, 20, 127, 0);
    EXPECT_FLOAT_EQ(engine.getParameterValue(knob, false), 1.0f);
    EXPECT_TRUE(log.contains("No Host-Callback!"));
    // Leaves page 1 first, so that arriving there is a real change.
    engine.setPage(3);
    engine.handleMidiController(0, 21, 1, 0); // no page records: page 1
    EXPECT_EQ(engine.getPage(), 1);
    EXPECT_FLOAT_EQ(engine.getParameterValue(engine.getParameterManager()->fixedId(AM_Core::kPAGE), false),
                    1.0f);
}
