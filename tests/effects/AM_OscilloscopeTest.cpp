/*
 * Checks an oscilloscope module running in a small test engine: its parameter records, the bytes
 * it plots, the trigger that restarts a full display, and reads from a second thread. A test sets
 * parameters on a rig, runs a signal through it, then looks at the voice state or the fetched
 * plot. State carries over between runs of one rig: a capture fills 512 columns, then waits for a
 * fall and a rise, unless a restart begins it again. Many tests set frq to -8, which makes a
 * column one sample, so frame counts read as column counts, less 16 frames of latency.
 */
#include "effects/AM_Oscilloscope.h"

#include "AudioMeasures.h"
#include "engine/AM_CircuitContext.h"
#include "engine/AM_MainLoopCircuit.h"
#include "engine/EngineRig.h"
#include "params/AM_ParaMan.h"
#include "params/ParameterInfo.h"
#include "support/AllocationCounter.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace audio = ktest::audio;

namespace {

// The scope in the main circuit of a test engine, driven through the block entry.
struct ScopeRig {
    explicit ScopeRig(float fs_ = 44100.0f) : fs(fs_) {
        // The callback is what fills in the scope pointer, so it must be set before the engine is
        // brought up. It captures this, which ties the engine to this very rig object: a copied or
        // moved rig would still write to the old one's pointer.
        engine.build = [this](ktest::TestEngine& e) {
            scope = new AM_Oscilloscope(&e);
            e.addModule(scope);
        };
        engine.setPluginId(0x53636f70); // "Scop"
        engine.engage();
        engine.setPreference("BaseLatencyBuffer16", "YES");
        // The context holds the rate in four forms, as float, inverse, double and seconds per
        // frame. They are written together so that they agree, and before the reset, so that the
        // reset already works with the new rate.
        AM_CircuitContext& c = *engine.getCircuitContext();
        c.sampleRate = fs;
        c.inverseSampleRate = 1.0f / fs;
        c.sampleRateDouble = fs;
        c.secondsPerFrame = 1.0 / static_cast<double>(fs);
        // The byte checks compare against the level fed in, for instance 0.5 plotted as 191, so a
        // gain ahead of the scope would break them.
        engine.getMainLoopCircuit()->setFullLevelOverride(true);
        engine.reset();
    }
    // Feeds the signal in blocks of 64 frames with a shorter last one: 100 frames go in as 64 and
    // 36. The length comes from l alone, so r must hold at least as many samples.
    void run(const std::vector<float>& l, const std::vector<float>& r) {
        // Sized before the loop, because the host block keeps raw pointers into these vectors and
        // a later resize could move them.
        outL.resize(l.size());
        outR.resize(l.size());
        AM_HostBlock& io = engine.getHostBlock();
        for (std::size_t at = 0; at < l.size(); at += 64) {
            const std::size_t n = std::min<std::size_t>(64, l.size() - at);
            io.frames = static_cast<std::int32_t>(n);
            io.inputs[0] = l.data() + at;
            io.inputs[1] = r.data() + at;
            io.outputs[0] = outL.data() + at;
            io.outputs[1] = outR.data() + at;
            engine.process();
        }
    }
    void run(const std::vector<float>& both) { run(both, both); }
    void constant(float value, std::size_t frames) { run(std::vector<float>(frames, value)); }
    // Takes the short name from the parameter table, such as "frq". A name that is not found fails
    // the test but returns only from this helper, so the caller carries on with the old value.
    void set(const char* parameter, float value) {
        const ParameterInfo* info = engine.findParameter(scope->moduleIndex, parameter);
        ASSERT_NE(info, nullptr) << parameter;
        engine.getParameterManager()->setParam(static_cast<std::int32_t>(info->ParamID), value, fs, true);
    }
    // The scope sits in the main circuit, so its state is that of voice 0. The threaded test must
    // not look in here while audio runs.
    AM_Oscilloscope::VoiceState& state() { return *scope->voice(0); }
    // The editor's fetch of the display.
    std::vector<std::uint8_t> display() {
        // The fetch is not a plain read: it also lowers the update flag, so a test that cares
        // about the flag must check it before calling this. The bytes are copied, so later
        // captures leave the returned vector alone.
        std::int32_t size = 0;
        const auto* data =
            static_cast<const std::uint8_t*>(scope->getParameterData(AM_Oscilloscope::kPlot, &size));
        EXPECT_EQ(size, AM_Oscilloscope::kBufferBytes);
        return data ? std::vector<std::uint8_t>(data, data + size) : std::vector<std::uint8_t>();
    }
    void gate(std::int32_t voice, std::int32_t kind) {
        float velocity = 1.0f, pitch = 60.0f;
        static_cast<AM_GateEventChain&>(engine).handleAndForward(voice, kind, velocity, pitch,
                                                                 *engine.getCircuitContext());
    }

    float fs;
    ktest::TestEngine engine{"ScopeRig"};
    AM_Oscilloscope* scope = nullptr;
    std::vector<float> outL, outR;
};

// The plot is three tables of 512 bytes laid end to end: averages at 0 to 511, maxima at 512 to
// 1023, minima at 1024 to 1535. A column's three values sit at the same offset in each.
constexpr int kAverage = 0, kMaximum = AM_Oscilloscope::kColumns, kMinimum = 2 * AM_Oscilloscope::kColumns;

// Byte 127 is a level of zero. The range excludes to, so 0 to 1536 covers all three tables, while
// column to 512 covers only the unfilled part of the averages.
bool allCentre(const std::uint8_t* bytes, int from, int to) {
    for (int k = from; k < to; ++k)
        if (bytes[k] != 127) return false;
    return true;
}

} // namespace

TEST(AM_Oscilloscope, TenRecordsWithTheirPlacesInTheBlock) {
    ScopeRig rig;
    AM_Oscilloscope& s = *rig.scope;
    EXPECT_STREQ(s.name, "Scope1: Scope1");
    EXPECT_EQ(s.numParameters, 10);
    struct Row {
        const char *shortName, *longName;
        std::uint32_t type;
        float lo, hi, def;
        std::uint32_t flags;
    };
    // Each row is short name, long name, type, minimum, maximum, default and flags. The row number
    // is also the index used for pointers and value names below.
    const Row rows[] = {{"Mode", "Mode", 0, 0, 1, 0, 0x20},
                        {"frq", "Frequency", 1, -8, 8, -5, 0x1},
                        {"scl", "Scale", 1, -5, 5, 1, 0x1},
                        {"upd", "Update", 3, 0, 1, 0, 0},
                        {"Plot", "Mag-Phase Plot", 0x104, 0, 1536, 1, 0x400},
                        {"Inp", "Input", 0, 0, 3, 0, 0x20},
                        {"cs1", "Crossing1", 1, -100, 100, 0, 0x1},
                        {"cs2", "Crossing2", 1, -100, 100, 0, 0x1},
                        {"pc", "PitchCrossings", 0, 0, 15, 0, 0},
                        {"Mod", "ModSource", 0, 0, 0, 0, 0x10}};
    for (std::int32_t i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        const ParameterInfo* p = s.getParameterInfo(i);
        ASSERT_NE(p, nullptr);
        EXPECT_STREQ(p->shortName, rows[i].shortName);
        EXPECT_STREQ(p->longName, rows[i].longName);
        EXPECT_EQ(p->type, rows[i].type);
        EXPECT_EQ(p->minValue, rows[i].lo);
        EXPECT_EQ(p->maxValue, rows[i].hi);
        EXPECT_EQ(p->defaultValue, rows[i].def);
        EXPECT_EQ(p->flags, rows[i].flags);
        EXPECT_EQ(p->moduleIndex, -1);
    }
    EXPECT_EQ(s.getParameterInfo(10), nullptr);
    // The manager gave the selector the source count as its maximum.
    const ParameterInfo* mod = rig.engine.findParameter(s.moduleIndex, "Mod");
    ASSERT_NE(mod, nullptr);
    // The scope's own record for this parameter has a maximum of 0, as the table shows, so a
    // positive one can only come from the record the engine keeps.
    EXPECT_GT(mod->maxValue, 0.0f);

    auto* block = static_cast<AM_Oscilloscope::Block*>(s.getSharedState());
    EXPECT_EQ(s.getParameterPointer(0), &block->mode);
    EXPECT_EQ(s.getParameterPointer(1), &block->frequency);
    EXPECT_EQ(s.getParameterPointer(2), &block->scale);
    // The plot has no single value to point at; its bytes are fetched through getParameterData
    // instead.
    EXPECT_EQ(s.getParameterPointer(4), nullptr);
    EXPECT_EQ(s.getParameterPointer(5), &block->input);
    EXPECT_EQ(s.getParameterPointer(9), &block->modSource);
    EXPECT_NE(s.getParameterPointer(3), nullptr);
    EXPECT_EQ(block->frequency, -5.0f);
    EXPECT_EQ(block->scale, 1.0f);
    const AM_NameSlot* names = nullptr;
    ASSERT_EQ(s.getParameterValueNames(0, names), 2);
    EXPECT_STREQ(names[0], "Continuous");
    EXPECT_STREQ(names[1], "Buffered");
    // Input names what it feeds the capture, in the order the capture reads it (0 the mix).
    ASSERT_EQ(s.getParameterValueNames(5, names), 4);
    EXPECT_STREQ(names[0], "Out L+R");
    EXPECT_STREQ(names[1], "Out left");
    EXPECT_STREQ(names[2], "Out right");
    EXPECT_STREQ(names[3], "Mod in");
    // A parameter without named values reports a count of 0, and names must then not be read.
    EXPECT_EQ(s.getParameterValueNames(1, names), 0);
}

TEST(AM_Oscilloscope, DisplayBytesClampTheAverageAndPinTheExtremes) {
    // A level v from -1 to 1 plots as 127 x (1 + v), rounded: 0.5 gives 190.5 and so 191, -0.5
    // gives 63.5 and so 64, and 0.999 gives 253.87 and so 254. Levels outside that range end at 0
    // or 254.
    struct Case {
        float value;
        int average, maximum, minimum;
    } cases[] = {{0.0f, 127, 127, 127},
                 {0.5f, 191, 191, 191},
                 {-0.5f, 64, 64, 64},
                 {1.0f, 254, 254, 254},
                 {-1.0f, 0, 0, 0},
                 {2.0f, 254, 254, 254},
                 {-3.0f, 0, 0, 0},
                 {0.999f, 254, 254, 254},
                 // NaN averages on the centre line; the extremes keep their starting values.
                 {std::nanf(""), 127, 0, 254},
                 {INFINITY, 254, 254, 254},
                 {-INFINITY, 0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        ScopeRig rig;
        // Scale 0 is unity gain. The default is 1, so tests that check exact bytes must set it.
        rig.set("scl", 0.0f);
        rig.set("frq", -8.0f); // one sample per column
        rig.set("Inp", 1.0f);
        rig.constant(c.value, 1024);
        const std::vector<std::uint8_t> d = rig.display();
        ASSERT_EQ(d.size(), 1536u);
        EXPECT_EQ(d[kAverage + 300], c.average);
        EXPECT_EQ(d[kMaximum + 300], c.maximum);
        EXPECT_EQ(d[kMinimum + 300], c.minimum);
    }
    // One column over a mixed slice: its average is clamped, its extremes are pinned.
    ScopeRig rig;
    rig.set("scl", 0.0f);
    rig.set("Inp", 1.0f);
    // The width is cut down to a whole number of samples. The small addition puts it just above 8,
    // since a rounding error below 8 would give seven samples per column.
    rig.set("frq", std::log2(512.0f * 8.0f / 44100.0f) + 1e-4f); // eight samples per column
    // The pattern repeats every eight samples, so a column of eight holds one 3, one -2 and six
    // 1.5 wherever it starts, and the latency does not matter.
    std::vector<float> l(4096);
    for (std::size_t k = 0; k < l.size(); ++k)
        l[k] = k % 8 == 0 ? 3.0f : (k % 8 == 1 ? -2.0f : 1.5f);
    rig.run(l, l);
    const std::vector<std::uint8_t> d = rig.display();
    EXPECT_EQ(d[kAverage + 200], 254); // (3 - 2 + 6 x 1.5) / 8 = 1.25, clamped to 1
    EXPECT_EQ(d[kMaximum + 200], 254);
    EXPECT_EQ(d[kMinimum + 200], 0);
}

// A square wave of 16 columns' period: the display shows 512 / 16 periods when the column width is right.
TEST(AM_Oscilloscope, ColumnsHoldTwoToTheFrequencyTimesTheRateOver512Samples) {
    // The width is 2 to the frequency times the rate over 512, cut down but at least 1. For -8 at
    // 44100 that is 0.34, raised to 1; for -5 it is 2.69, so 2; for -3 at 48000 it is 11.7, so 11;
    // for 0 it is 93.75, so 93.
    struct Case {
        float frequency, fs;
        int samplesPerColumn;
    } cases[] = {{-8.0f, 44100.0f, 1}, {-5.0f, 44100.0f, 2}, {-3.0f, 48000.0f, 11}, {0.0f, 48000.0f, 93}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frequency << " at " << c.fs);
        ScopeRig rig(c.fs);
        rig.set("frq", c.frequency);
        rig.set("scl", 0.0f);
        const int half = 8 * c.samplesPerColumn;
        // Three displays' worth of signal, so the first capture is sure to fill despite the
        // latency.
        std::vector<float> l(static_cast<std::size_t>(c.samplesPerColumn) * 512 * 3);
        for (std::size_t k = 0; k < l.size(); ++k)
            l[k] = (k / half) % 2 == 0 ? 0.5f : -0.5f;
        rig.run(l, l);
        const std::vector<std::uint8_t> d = rig.display();
        int falls = 0;
        // Counts steps from above the centre to it or below, one per period, which gives 512 / 16
        // = 32. A column one sample too wide or narrow would move the count.
        for (int k = 1; k < 512; ++k)
            falls += d[k - 1] > 127 && d[k] <= 127;
        EXPECT_NEAR(falls, 32, 2); // a new capture may have begun part way
    }
}

TEST(AM_Oscilloscope, InputChoosesMonoSumLeftRightOrAModulationSource) {
    struct Case {
        int input;
        // With 0.5 on the left and 0.1 on the right, input 0 plots their mean: 0.3 gives 165.1, so
        // 165. A plain sum of 0.6 would give 203. The right alone gives 139.7, so 140.
        int average;
    } cases[] = {{0, 165}, {1, 191}, {2, 140}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        ScopeRig rig;
        rig.set("scl", 0.0f);
        rig.set("frq", -8.0f);
        rig.set("Inp", static_cast<float>(c.input));
        rig.run(std::vector<float>(1024, 0.5f), std::vector<float>(1024, 0.1f));
        EXPECT_EQ(rig.display()[300], c.average);
    }
    // Input 3: the mod wheel through its source, one step per control value (a quarter of the frames).
    ScopeRig rig;
    rig.set("scl", 0.0f);
    rig.set("frq", -8.0f);
    const std::int32_t wheel = rig.engine.findModSource("ModWhl");
    ASSERT_GT(wheel, 0);
    rig.set("Mod", static_cast<float>(wheel));
    rig.engine.receiveMidiEvent(4, 0, 0.0f, 1.0f, 0);
    rig.constant(0.0f, 44100); // the wheel's smoothing settles
    rig.set("Inp", 3.0f);
    // The reset restarts the capture, so the column count below comes only from the 320 frames
    // that follow and not from the settling time.
    rig.engine.reset();
    rig.constant(0.0f, 320);
    const std::int32_t columns = rig.state().column;
    EXPECT_GT(columns, 40);
    EXPECT_LE(columns, 80);
    EXPECT_GE(rig.display()[50], 250);
    ScopeRig mono;
    mono.set("frq", -8.0f);
    mono.constant(0.0f, 320);
    // Both rigs lose the same 16 frames to latency, so the ratio is exact: 304 columns at one per
    // frame against 76 at one per four frames.
    EXPECT_EQ(mono.state().column, 4 * columns);
}

TEST(AM_Oscilloscope, ContinuousRaisesUpdateAfterEveryColumnBufferedAfterAFullBuffer) {
    ScopeRig rig;
    rig.set("frq", -8.0f);
    rig.constant(0.25f, 128);
    EXPECT_EQ(rig.scope->updateFlag(), 1.0f);
    rig.display();
    EXPECT_EQ(rig.scope->updateFlag(), 0.0f);
    rig.constant(0.25f, 64);
    EXPECT_EQ(rig.scope->updateFlag(), 1.0f);

    ScopeRig buffered;
    buffered.set("Mode", 1.0f);
    buffered.set("frq", -8.0f);
    buffered.set("scl", 0.0f);
    // 320 frames less the latency fill 304 of 512 columns, so the flag stays down. The next 320
    // take it past the end.
    buffered.constant(0.5f, 320);
    EXPECT_EQ(buffered.scope->updateFlag(), 0.0f);
    buffered.constant(0.5f, 320);
    EXPECT_EQ(buffered.state().column, 512);
    EXPECT_EQ(buffered.scope->updateFlag(), 1.0f);
    // Buffer 0 is full; the editor still gets the other one until the next capture starts.
    std::vector<std::uint8_t> d = buffered.display();
    EXPECT_EQ(buffered.scope->updateFlag(), 0.0f);
    EXPECT_TRUE(allCentre(d.data(), 0, 1536));
    buffered.constant(-0.5f, 64); // the fall arms the trigger
    buffered.constant(0.5f, 64);  // the rise starts the capture into buffer 1
    EXPECT_EQ(buffered.state().writing, 1);
    d = buffered.display();
    // Shows that the fetch has switched to buffer 0, filled with 0.5. Buffer 1 holds only the few
    // columns captured since the rise, so column 400 there would still be 127.
    EXPECT_EQ(d[kAverage + 400], 191);
    EXPECT_EQ(d[kMinimum + 400], 191);
}

TEST(AM_Oscilloscope, AnyOtherIdReturnsNullAndSaysSo) {
    ScopeRig rig;
    rig.constant(0.25f, 128);
    // The size pointer is null here, so a wrong id has to return before anything is written
    // through it.
    for (std::int32_t id : {0, 3, 5, 9, 42}) {
        testing::internal::CaptureStdout();
        EXPECT_EQ(rig.scope->getParameterData(id, nullptr), nullptr);
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "AM_Oscilloscope::getParameterData ( int id ) wrong id!!!\n");
    }
    // The 128 frames raised the flag, and a real fetch of the plot would have lowered it.
    EXPECT_EQ(rig.scope->updateFlag(), 1.0f); // nothing else changed
}

TEST(AM_Oscilloscope, AFullDisplayWaitsForAFallThroughZeroAndRestartsAtTheNextRise) {
    ScopeRig rig;
    rig.set("frq", -8.0f);
    rig.constant(0.3f, 1024);
    // A column of 512 is one past the last and means the display is full and waiting for the
    // trigger.
    ASSERT_EQ(rig.state().column, 512);
    rig.constant(0.3f, 512); // staying positive: nothing happens
    EXPECT_EQ(rig.state().column, 512);
    EXPECT_EQ(rig.state().armed, 0);
    // A fall only arms the trigger. The finished display stays as it is until the signal rises
    // again.
    rig.constant(-0.3f, 64);
    EXPECT_EQ(rig.state().armed, 1);
    EXPECT_EQ(rig.state().column, 512);
    rig.constant(-0.3f, 512); // still below: armed, waiting
    EXPECT_EQ(rig.state().column, 512);
    std::vector<float> rise(64, -0.3f);
    for (std::size_t k = 40; k < rise.size(); ++k)
        rise[k] = 0.3f;
    rig.run(rise);
    EXPECT_EQ(rig.state().armed, 0);
    // Of the 64 frames 24 are positive, and the last 16 have not reached the scope yet, which
    // leaves 8 columns.
    EXPECT_EQ(rig.state().column, 64 - 40 - 16); // the capture began at the rise (16 frames of latency)
}

TEST(AM_Oscilloscope, SilenceWhileWaitingFiresTheTriggerLikeAnyOtherValue) {
    // Waiting on a full display, silence: the fall or rise to zero still counts, wherever it
    // falls in the engine's chunks.
    struct Case {
        const char* name;
        float crossing1, crossing2; // percent
        float before;               // the level the silence follows; below zero it arms first
        std::int32_t armed, column; // after the silence
    };
    // Reaching a crossing exactly counts in both directions, so zero arms at a crossing1 of 0 and
    // triggers at a crossing2 of 0. With crossing1 at -10 percent zero is still above it, and with
    // crossing2 at 10 percent still below it. The column of 128 - 16 is the silence that has
    // reached the scope since it triggered.
    const Case cases[] = {
        {"a fall to zero arms", 0.0f, 0.0f, 0.3f, 1, 512},
        {"a fall to zero above crossing1 does not", -10.0f, 0.0f, 0.3f, 0, 512},
        {"a rise to zero triggers", 0.0f, 0.0f, -0.3f, 0, 128 - 16},
        {"a rise to zero below crossing2 waits", 0.0f, 10.0f, -0.3f, 1, 512},
    };
    for (const Case& c : cases)
        for (std::size_t offset : {0, 16, 32, 48}) {
            SCOPED_TRACE(testing::Message() << c.name << ", offset " << offset);
            ScopeRig rig;
            rig.set("frq", -8.0f); // a column a sample
            rig.set("cs1", c.crossing1);
            rig.set("cs2", c.crossing2);
            rig.constant(0.3f, 1024);
            ASSERT_EQ(rig.state().column, 512);
            // The level, then silence from inside a block (the scope sees 16 frames late).
            std::vector<float> signal(64 + offset + 128, 0.0f);
            std::fill(signal.begin(), signal.begin() + static_cast<std::ptrdiff_t>(64 + offset), c.before);
            rig.run(signal);
            EXPECT_EQ(rig.state().armed, c.armed);
            EXPECT_EQ(rig.state().column, c.column);
            // The scope must remember the silent value too, since the next crossing is judged
            // against it.
            EXPECT_EQ(rig.state().previous, 0.0f);
            // A rise through crossing2 after the silence captures (once armed by a fall).
            rig.constant(-0.3f, 64);
            rig.constant(0.3f, 64);
            // In the case that has already triggered, the capture is still running: 112 columns
            // plus 128 more make 240, so the check holds there as well.
            EXPECT_LT(rig.state().column, 512);
        }
}

TEST(AM_Oscilloscope, RestartsFillBothBuffersWithTheCentreAndCaptureAtOnce) {
    ScopeRig rig;
    // After prepare (and the engine's reset) both buffers are the centre line.
    EXPECT_TRUE(allCentre(rig.state().display[0], 0, 1536));
    EXPECT_TRUE(allCentre(rig.state().display[1], 0, 1536));
    rig.set("frq", -8.0f);
    rig.set("Mode", 1.0f);
    rig.set("scl", 0.0f);
    // Fills the display with a steady 0.5, restarts, then runs one block. The signal never falls,
    // so the trigger cannot fire and only the restart can explain new columns.
    const auto restartWith = [&](const std::function<void()>& restart) {
        rig.constant(0.5f, 1024);
        ASSERT_EQ(rig.state().column, 512);
        restart();
        rig.constant(0.5f, 64); // captured at once, without a trigger
        const std::int32_t column = rig.state().column;
        EXPECT_GT(column, 0);
        EXPECT_LE(column, 64);
        // The test does not assume which buffer the capture goes on in. It reads that from the
        // state, then expects the other one to be blank throughout.
        const int w = (rig.state().writing == 1) ? 1 : 0;
        EXPECT_TRUE(allCentre(rig.state().display[1 - w], 0, 1536));
        EXPECT_TRUE(allCentre(rig.state().display[w], column, 512));
        EXPECT_EQ(rig.state().display[w][column - 1], 191);
    };
    restartWith([&] { rig.engine.reset(); });
    restartWith([&] { rig.gate(0, 1); });
    // A gate off, or a gate for a voice the scope has no state for, restarts nothing.
    rig.constant(0.5f, 1024);
    rig.gate(0, 0);
    rig.gate(7, 1);
    rig.constant(0.5f, 64);
    EXPECT_EQ(rig.state().column, 512);
}

TEST(AM_Oscilloscope, NoColumnBeyondTheLastIsEverWritten) {
    // A fixed seed repeats the same sequence on each run, so a failing round can be reproduced.
    std::mt19937 rng(5);
    ScopeRig rig;
    for (int round = 0; round < 300; ++round) {
        for (std::int32_t i : {0, 1, 2, 5, 6, 7, 8}) {
            const ParameterInfo* p = rig.scope->getParameterInfo(i);
            rig.set(p->shortName, std::uniform_real_distribution<float>(p->minValue, p->maxValue)(rng));
        }
        // Replaces the value drawn above. Up to -4 a column is at most 5 samples, so 512 frames
        // cover about 100 columns or more and the end is reached often. At 8 a column would take
        // 22050 samples.
        rig.set("frq", std::uniform_real_distribution<float>(-8.0f, -4.0f)(rng));
        if (round % 13 == 0) rig.gate(0, 1);
        std::vector<float> l =
            audio::sine(std::uniform_real_distribution<float>(20.0f, 2000.0f)(rng), 44100.0f, 512, 1.5f);
        rig.run(l, audio::noise(512, static_cast<std::uint32_t>(round)));
        ASSERT_GE(rig.state().column, 0);
        ASSERT_LE(rig.state().column, 512) << round;
        ASSERT_TRUE(rig.state().writing == 0 || rig.state().writing == 1);
        for (std::uint8_t b : rig.display())
            ASSERT_LE(b, 254);
    }
}

TEST(AM_Oscilloscope, PitchCrossingsLogsTheFrequencyOfTheLeftInput) {
    // The second rate shows that the period is converted with the actual rate: 441 Hz is 100
    // samples at 44100 but 108.8 at 48000, which would read as 405 Hz if 44100 were assumed.
    for (float fs : {44100.0f, 48000.0f}) {
        SCOPED_TRACE(fs);
        ktest::LogCapture log;
        ScopeRig rig(fs);
        rig.set("pc", 4.0f);
        rig.run(audio::sine(441.0f, fs, static_cast<std::size_t>(fs / 2)),
                std::vector<float>(static_cast<std::size_t>(fs / 2)));
        const std::string all = log.joined();
        // Takes the last entry, as earlier ones may come from before the reading settled.
        std::size_t at = all.rfind("frequency ");
        ASSERT_NE(at, std::string::npos) << all;
        // A steady pitch logs one line: the log holds its repeats as a count until another line.
        EXPECT_GE(log.count("frequency "), 1);
        // Skips the 10 characters of "frequency " so that parsing starts at the number. The
        // tolerance is about 2.2 Hz.
        EXPECT_NEAR(std::strtod(all.c_str() + at + 10, nullptr), 441.0, 441.0 * 0.005);
    }
}

TEST(AM_Oscilloscope, ChunksAllocateNothing) {
    ScopeRig rig;
    rig.set("pc", 2.0f);
    rig.set("Mode", 1.0f);
    const std::vector<float> l = audio::sine(300.0f, 44100.0f, 4096);
    // A first pass outside the count lets the rig size its output vectors. The passes below have
    // the same length, so their resize allocates nothing.
    rig.run(l, l);
    ktest::AllocationCounter counter;
    rig.run(l, l);
    // A restart refills both display buffers and has to manage that without allocating too.
    rig.gate(0, 1);
    rig.run(l, l);
    EXPECT_EQ(counter.count(), 0);
}

// The editor polls the display while the audio thread captures into it.
TEST(AM_OscilloscopeThreads, EditorReadsOfTheDisplayAreRaceFree) {
    ScopeRig rig;
    rig.set("frq", -8.0f);
    std::atomic<bool> done{false};
    // The audio thread starts once the editor has read: on one core it could finish first.
    std::atomic<bool> reading{false};
    std::thread audioThread([&] {
        const std::vector<float> l = audio::sine(2000.0f, 44100.0f, 2048, 0.9f);
        while (!reading.load())
            std::this_thread::yield();
        for (int b = 0; b < 60; ++b) {
            rig.run(l, l);
            // Restarts on passes 0, 7, 14 and so on, so the reader also meets buffers being
            // blanked, not only columns being added.
            if (b % 7 == 0) rig.gate(0, 1);
        }
        done = true;
    });
    int reads = 0;
    while (!done.load()) {
        std::int32_t size = 0;
        const auto* data =
            static_cast<const std::uint8_t*>(rig.scope->getParameterData(AM_Oscilloscope::kPlot, &size));
        ASSERT_NE(data, nullptr);
        for (int k = 0; k < size; ++k)
            ASSERT_LE(data[k], 254);
        (void)rig.scope->updateFlag();
        ++reads;
        // Set after a whole read has been counted, so the audio thread cannot start, let alone
        // finish, before reads is at least 1.
        reading = true;
    }
    audioThread.join();
    EXPECT_GT(reads, 0);
}
