// The modulation mapper: its records, the four modes, the note counter, the meter, smoothing,
// the steps' clamp and random default, and the tap maps (staircase and band-limited tables).
#include "voices/AM_ModMapper.h"
#include "foundation/AM_FastRandom.h"
#include "foundation/AM_Memory.h"
#include "params/AM_RunFlags.h"
#include "support/GraphBlockView.h"
#include "support/LogCapture.h"
#include "support/VoiceModuleRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

namespace {

// Must stay below 32, because setInput shifts a bit by this number within the first bipolar word.
constexpr std::int32_t kMapInput = 20; // a source of the tests' own

// Sets or clears a source's usage bit the way the parameter manager keeps them.
void markUsed(AM_ProcessContext& c, std::int32_t source, bool used) {
    // Sources 1 to 23 sit at bits 0 to 22 of the first word, and those from 24 on start at bit 0
    // of the second: source 20 is bit 19 of word 0, source 30 is bit 6 of word 1. Source 0 has no
    // bit and must not be passed, as the shift would be negative.
    const int word = source < 24 ? 0 : 1;
    const int bit = source < 24 ? source - 1 : source - 24;
    std::uint32_t raw = 0;
    // The word is copied as raw bits in both directions, so that no numeric conversion can change
    // the pattern.
    std::memcpy(&raw, &c.modUsageWords[word], 4);
    raw = used ? raw | (1u << bit) : raw & ~(1u << bit);
    std::memcpy(&c.modUsageWords[word], &raw, 4);
}

// One mapper in a voice rig, ready to render. Tests set parameters and steps, feed a constant
// input, open a gate and read the output window that run returns.
struct MapperRig {
    explicit MapperRig(float rate = 44100.0f) : rig(rate, 4) {
        mapper = &rig.add<AM_ModMapper>("MMap1: MMap1");
        mapper->setAlwaysActive(true);
        mapper->allocateTapMaps();
        // Engaging draws random steps and then resets the module, which builds the tap maps from
        // them. The maps therefore have to be allocated before this call.
        rig.engage();
        out = ktest::VoiceModuleRig::sourceOf(*mapper);
        // Without its usage bit the output would not be written, and run would return whatever the
        // window held.
        markUsed(rig.ctx(), out, true);
    }
    // Writes straight into the parameter block and then announces the change; the announcement is
    // what clamps the values and raises the change count. Steps beyond the given values keep what
    // they had, at first the random draw.
    void setSteps(const std::vector<float>& values) {
        AM_ModMapperParams* p = mapper->params();
        for (std::size_t i = 0; i < values.size() && i < 128; ++i)
            p->steps[i] = values[i];
        std::int32_t index = AM_ModMapper::kSteps;
        float value = 0.0f, extra = 0.0f;
        mapper->parameterChanged(index, value, extra);
    }
    // Fills the source's whole window with one value. The bipolar bit decides how the mapper reads
    // it: as -1 to 1 when set, as 0 to 1 when clear.
    void setInput(float x, bool bipolar) {
        for (float& v : rig.ctx().modWindows[kMapInput])
            v = x;
        if (bipolar)
            rig.ctx().bipolarWords[0] |= 1u << kMapInput;
        else
            rig.ctx().bipolarWords[0] &= ~(1u << kMapInput);
    }
    // Renders one chunk for the voice and hands back its output. Smoothing and note state carry
    // over from call to call, so repeated runs continue the same glide.
    std::vector<float> run(std::int32_t voice = 0) {
        rig.run(*mapper, voice);
        return rig.span(out);
    }
    // The tables lie one after the other in a single block: table 0 is the plain staircase, and
    // higher numbers keep fewer harmonics.
    const float* table(int k) const { return mapper->getTapMap() + k * AM_ModMapper::kTableLength; }

    ktest::VoiceModuleRig rig;
    AM_ModMapper* mapper = nullptr;
    std::int32_t out = 0;
};

// Amplitude of harmonic h of one 2048-sample cycle.
double harmonic(const float* cycle, int h) {
    // One bin of a discrete Fourier transform. The factor 2/2048 makes a sine of amplitude 1 read
    // as 1; at h 1024, where there is no mirrored partner bin, the same factor reads twice the
    // amplitude.
    std::complex<double> sum = 0.0;
    for (int n = 0; n < 2048; ++n)
        sum += static_cast<double>(cycle[n]) * std::polar(1.0, -2.0 * std::numbers::pi * h * n / 2048.0);
    return 2.0 * std::abs(sum) / 2048.0;
}

float peakOf(const float* values, int n) {
    float p = 0.0f;
    for (int i = 0; i < n; ++i)
        p = std::max(p, std::fabs(values[i]));
    return p;
}

} // namespace

TEST(AM_ModMapper, PublishesItsSixRecordsAndEighteenStepCounts) {
    MapperRig m;
    // The order of the rows is the parameter index, so a record that moves fails as well. Exact
    // comparison of the floats is fine because the limits are whole numbers.
    const struct {
        const char *shortName, *longName;
        std::uint32_t type;
        float low, high, fallback;
        std::uint32_t flags;
    } rows[] = {
        {"Mode", "Mode", 0, 0, 3, 3, 0},           {"MSrc", "MSrc", 0, 0, 0, 0, 0x10},
        {"Stps", "Steps", 0x904, 0, 512, 0, 0x80}, {"Run", "Running", 3, 0, 127, 0, 0},
        {"Num", "Number", 0, 0, 17, 17, 0x80},     {"Curve", "MapCurve", 0x104, 0, 1184, 0, 0x8400},
    };
    ASSERT_EQ(m.mapper->numParameters, 6);
    for (int i = 0; i < 6; ++i) {
        const ParameterInfo* p = m.mapper->getParameterInfo(i);
        ASSERT_NE(p, nullptr);
        EXPECT_STREQ(p->shortName, rows[i].shortName);
        EXPECT_STREQ(p->longName, rows[i].longName);
        EXPECT_EQ(p->type, rows[i].type) << i;
        EXPECT_EQ(p->minValue, rows[i].low) << i;
        EXPECT_EQ(p->maxValue, rows[i].high) << i;
        EXPECT_EQ(p->defaultValue, rows[i].fallback) << i;
        EXPECT_EQ(p->flags, rows[i].flags) << i;
    }
    const AM_NameSlot* names = nullptr;
    ASSERT_EQ(m.mapper->getParameterValueNames(AM_ModMapper::kMode, names), 4);
    EXPECT_STREQ(names[0], "Key");
    EXPECT_STREQ(names[3], "Increment");
    ASSERT_EQ(m.mapper->getParameterValueNames(AM_ModMapper::kNumber, names), 18);
    // "Number" holds an index into this list and not the count itself: 0 means 2 steps, 2 means 4,
    // 10 means 12 and 17 means 128. The tests below set it that way.
    const int counts[18] = {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 16, 24, 32, 48, 64, 96, 128};
    for (int n = 0; n < 18; ++n) {
        EXPECT_EQ(AM_ModMapper::stepCount(n), counts[n]);
        EXPECT_EQ(std::stoi(names[n]), counts[n]);
    }
    // The pointer is the live array of the parameter block and not a copy.
    EXPECT_EQ(m.mapper->getParameterPointer(AM_ModMapper::kSteps), m.mapper->params()->steps);
    ModulationSourceName info;
    m.mapper->getOutputInfo(0, info);
    EXPECT_STREQ(info.name, "MMap1");
    EXPECT_EQ(info.flags, 0xA0003u);
    EXPECT_EQ(info.valueCount, 1);
    EXPECT_EQ(info.bipolar, 1);
}

TEST(AM_ModMapper, ModesMapTheirInputOntoTheSteps) {
    const std::vector<float> four = {0.1f, 0.3f, -0.5f, 0.9f};
    std::vector<float> ramp(128);
    for (int i = 0; i < 128; ++i)
        ramp[static_cast<std::size_t>(i)] = static_cast<float>(i) / 128.0f;
    // Key mode rounds the pitch and takes the remainder: 61.6 becomes 62, and 62 modulo 12 is step
    // 2. The map modes first bring a bipolar input to 0..1, then multiply by the step count: -0.25
    // becomes 0.375, and times 4 that is 1.5, halfway between 0.3 and -0.5, so -0.1 with step 1
    // running. Quantise drops the fraction: 0.6 times 4 is 2.4, step 2.
    const struct {
        const char* label;
        std::int32_t mode, number;
        float pitch, input;
        bool bipolar;
        const std::vector<float>* steps;
        float expected;
        float running;
    } cases[] = {
        {"key 130 of 128 steps", AM_ModMapper::kKey, 17, 130.0f, 0, false, &ramp, 2.0f / 128.0f, 2},
        {"key 60 of 12 steps", AM_ModMapper::kKey, 10, 60.0f, 0, false, &ramp, 0.0f, 0},
        {"key 61.6 rounds", AM_ModMapper::kKey, 10, 61.6f, 0, false, &ramp, 2.0f / 128.0f, 2},
        {"smooth bipolar -1", AM_ModMapper::kMapSmooth, 2, 60, -1.0f, true, &four, 0.1f, 0},
        {"smooth bipolar +1", AM_ModMapper::kMapSmooth, 2, 60, 1.0f, true, &four, 0.9f, 3},
        {"smooth bipolar between", AM_ModMapper::kMapSmooth, 2, 60, -0.25f, true, &four, -0.1f, 1},
        {"smooth unipolar on a step", AM_ModMapper::kMapSmooth, 2, 60, 0.5f, false, &four, -0.5f, 2},
        {"smooth past the last step", AM_ModMapper::kMapSmooth, 2, 60, 0.875f, false, &four, 0.9f, 3},
        {"smooth below zero", AM_ModMapper::kMapSmooth, 2, 60, -0.3f, false, &four, 0.1f, 0},
        {"quantise", AM_ModMapper::kMapQuantise, 2, 60, 0.6f, false, &four, -0.5f, 2},
        {"quantise clamps high", AM_ModMapper::kMapQuantise, 2, 60, 2.0f, false, &four, 0.9f, 3},
        {"quantise clamps low", AM_ModMapper::kMapQuantise, 2, 60, -1.0f, false, &four, 0.1f, 0},
        {"quantise bipolar", AM_ModMapper::kMapQuantise, 2, 60, 0.3f, true, &four, -0.5f, 2},
        {"increment first note", AM_ModMapper::kIncrement, 2, 60, 0, false, &four, 0.1f, 0},
    };
    for (const auto& c : cases) {
        // A fresh rig for each case, so that no note count, meter or smoothing is carried over
        // from the one before.
        MapperRig m;
        m.rig.setParam(*m.mapper, AM_ModMapper::kMode, static_cast<float>(c.mode));
        m.rig.setParam(*m.mapper, AM_ModMapper::kNumber, static_cast<float>(c.number));
        m.rig.setParam(*m.mapper, AM_ModMapper::kSource, kMapInput);
        m.mapper->reset();
        m.setSteps(*c.steps);
        m.setInput(c.input, c.bipolar);
        // The gate comes last because a gate-on makes the output jump to its target. Without the
        // jump the chunk would glide, and its first samples would miss the expected value.
        m.rig.gate(0, 1, 1.0f, c.pitch);
        for (float v : m.run())
            ASSERT_NEAR(v, c.expected, 1e-6f) << c.label;
        EXPECT_EQ(m.mapper->getRunning(), c.running) << c.label;
        EXPECT_EQ(m.rig.activity(m.out), 1) << c.label;
    }
}

// The editor's curve is what the render puts out for the same input: across a unipolar input from 0
// to 1, Map Smooth runs straight from step to step and the other modes hold each step.
TEST(AM_ModMapper, TheCurveIsWhatTheMapPutsOutAcrossItsInput) {
    const std::vector<float> four = {-1.0f, 1.0f, 0.5f, 0.0f};
    constexpr int kLast = AM_ModMapper::kCurvePoints - 1;
    // With 4 steps, point p lies at position 4 * p / kLast. Point 96 falls between steps 1 and 2,
    // so Map Smooth is on its way from 1 to 0.5 there, while Map Quantise still holds 1. Point 224
    // is past step 3, the last one, and Map Smooth holds its value instead of wrapping round to
    // step 0.
    const struct {
        std::int32_t mode;
        int point;     // of the curve, at input point / kLast
        float between; // the output there, by the steps alone
    } cases[] = {
        {AM_ModMapper::kMapSmooth, 32, -1.0f + 2.0f * (4.0f * 32.0f / kLast)},
        {AM_ModMapper::kMapSmooth, 96, 1.0f - 0.5f * (4.0f * 96.0f / kLast - 1.0f)},
        {AM_ModMapper::kMapSmooth, 224, 0.0f},
        {AM_ModMapper::kMapSmooth, kLast, 0.0f},
        {AM_ModMapper::kMapQuantise, 32, -1.0f},
        {AM_ModMapper::kMapQuantise, 96, 1.0f},
        {AM_ModMapper::kMapQuantise, 160, 0.5f},
        {AM_ModMapper::kKey, 200, 0.0f},
        {AM_ModMapper::kIncrement, 20, -1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " at " + std::to_string(c.point));
        MapperRig m;
        m.rig.setParam(*m.mapper, AM_ModMapper::kMode, static_cast<float>(c.mode));
        m.rig.setParam(*m.mapper, AM_ModMapper::kNumber, 2.0f); // 4 steps
        m.rig.setParam(*m.mapper, AM_ModMapper::kSource, kMapInput);
        m.mapper->reset();
        m.setSteps(four);
        std::int32_t size = 0;
        const void* block = m.mapper->getParameterData(AM_ModMapper::kCurve, &size);
        ASSERT_NE(block, nullptr);
        ASSERT_EQ(size, AM_ModMapper::kCurveBytes);
        const ktest::GraphBlockView view(block);
        ASSERT_EQ(view.rows, 1);
        ASSERT_EQ(view.count, AM_ModMapper::kCurvePoints);
        EXPECT_FLOAT_EQ(view.firstLabel, 0.5f); // the zero line
        // The curve is stored for drawing, with a step value v at 0.5 + 0.45 * v: -1 lies at 0.05
        // and 1 at 0.95. This undoes the scaling.
        const float shown = (view.values[static_cast<std::size_t>(c.point)] - 0.5f) / 0.45f;
        EXPECT_NEAR(shown, c.between, 1e-5f);
        // Only the two map modes follow the input. Key and Increment choose their step by the
        // note, so their render has no counterpart to a point along the curve.
        if (c.mode == AM_ModMapper::kMapSmooth || c.mode == AM_ModMapper::kMapQuantise) {
            m.setInput(static_cast<float>(c.point) / kLast, false);
            m.rig.gate(0, 1, 1.0f, 60.0f);
            EXPECT_NEAR(m.run().front(), shown, 1e-5f);
        }
    }
    // Nothing to draw for another index, or before the module has its block.
    MapperRig m;
    EXPECT_EQ(m.mapper->getParameterData(AM_ModMapper::kSteps, nullptr), nullptr);
}

TEST(AM_ModMapper, IncrementTakesTheNextStepPerNoteAndRestartsWithTheTransportAndReset) {
    MapperRig m;
    m.rig.setParam(*m.mapper, AM_ModMapper::kNumber, 2); // 4 steps
    // The reset leaves the counter on the last step of the current count, 3 of 4 here, so that the
    // next note adds one and wraps to step 0.
    m.mapper->reset();
    m.setSteps({0.0f, 0.25f, 0.5f, 0.75f});
    // Step n holds n / 4, so four times the output is the step number. The first sample will do
    // because a gate-on jumps to the step without a glide.
    auto noteStep = [&m](std::int32_t voice) {
        m.rig.gate(voice, 1);
        return static_cast<int>(std::lround(m.run(voice)[0] * 4.0f));
    };
    std::vector<int> steps;
    // Six notes spread over four voices: the counter is shared by the voices, so the sequence goes
    // on from 3 to 0 when voice 0 plays again.
    for (int n = 0; n < 6; ++n)
        steps.push_back(noteStep(n % 4));
    EXPECT_EQ(steps, (std::vector<int>{0, 1, 2, 3, 0, 1}));

    // The first note after the transport starts takes step 0, the next ones go on from there.
    m.rig.ctx().hostPlaying = 1;
    m.rig.ctx().songPosition = 8.0;
    EXPECT_EQ(noteStep(0), 0);
    EXPECT_EQ(noteStep(1), 1);
    // Stopping the transport does not restart the count, so this note takes step 2. Only the next
    // start brings back step 0.
    m.rig.ctx().hostPlaying = 0;
    EXPECT_EQ(noteStep(2), 2);
    m.rig.ctx().hostPlaying = 1;
    m.rig.ctx().songPosition = 32.0;
    EXPECT_EQ(noteStep(3), 0);

    // After a reset the first note takes step 0 again.
    EXPECT_EQ(noteStep(0), 1);
    m.mapper->reset();
    EXPECT_EQ(m.mapper->getNoteCounter(), 3);
    EXPECT_EQ(noteStep(1), 0);
}

// The meter belongs to the voice that was gated last. Another voice's chunk leaves the reading
// alone until more than 16 units have passed since the metered voice last rendered: at 16 voice 1
// is still ignored, at 17 it takes over and shows its own step 0.
TEST(AM_ModMapper, TheMeterFollowsOneVoiceUntilItFallsSilentFor16Units) {
    MapperRig m;
    m.rig.setParam(*m.mapper, AM_ModMapper::kNumber, 2);
    m.mapper->reset();
    m.rig.gate(1, 1); // step 0, metered
    m.rig.gate(2, 1); // step 1, now metered
    m.run(1);
    m.run(2);
    EXPECT_EQ(m.mapper->getRunning(), 1.0f);
    m.run(1);
    EXPECT_EQ(m.mapper->getRunning(), 1.0f); // voice 1 is not the metered one
    m.rig.advance(16);
    m.run(1);
    EXPECT_EQ(m.mapper->getRunning(), 1.0f); // 16 units are not enough
    m.rig.advance(1);
    m.run(1);
    EXPECT_EQ(m.mapper->getRunning(), 0.0f); // voice 2 has been quiet for 17 units
}

class AM_ModMapperAtRate : public ::testing::TestWithParam<float> {};

TEST_P(AM_ModMapperAtRate, SmoothingFollowsATwoPoleCurveAndJumpsAtAGateOn) {
    const float rate = GetParam();
    MapperRig m(rate);
    // In Key mode with 128 steps, pitch 60 reads step 60, so changing that one step moves the
    // target under a held note. That is how a glide is started without a gate.
    m.rig.setParam(*m.mapper, AM_ModMapper::kMode, AM_ModMapper::kKey);
    m.rig.setParam(*m.mapper, AM_ModMapper::kNumber, 17);
    std::vector<float> steps(128, 0.0f);
    steps[60] = 0.2f;
    m.setSteps(steps);
    m.rig.gate(0, 1, 1.0f, 60.0f);
    for (float v : m.run())
        ASSERT_FLOAT_EQ(v, 0.2f); // the jump: no glide from the last note
    steps[60] = 0.8f;
    m.setSteps(steps);
    const std::vector<float> glide = m.run();
    // The smoothing coefficient for 1000 Hz. At 44100 it is about 0.284, and as it acts twice,
    // once in each pole, the second sample has covered about 0.081 of the way from 0.2 to 0.8,
    // which puts it near 0.248. The first sample still shows the old value.
    const double g = 2.0 * std::sin(2.0 * std::numbers::pi * 1000.0 / rate);
    EXPECT_FLOAT_EQ(glide[0], 0.2f);
    EXPECT_NEAR((glide[1] - 0.2) / 0.6, g * g, 1e-5);
    for (std::size_t i = 1; i < 8; ++i)
        EXPECT_GT(glide[i], glide[i - 1]) << i;
    // The curve may run past its target of 0.8, but has to stay below 1.
    for (float v : glide)
        EXPECT_LT(v, 1.0f);
    // Enough chunks for the glide to settle before the last sample is compared with the target.
    for (int c = 0; c < 40; ++c)
        m.run();
    EXPECT_NEAR(m.run().back(), 0.8f, 1e-3f);
    // A new note starts at its own step at once.
    m.rig.gate(0, 1, 1.0f, 61.0f);
    // Step 61 is 0, so a glide from the settled 0.8 would show at once.
    for (float v : m.run())
        ASSERT_FLOAT_EQ(v, 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Rates, AM_ModMapperAtRate, ::testing::Values(44100.0f, 48000.0f));

// Unread (no usage bit, or the voice circuit's mark that nothing reads it although its bit is
// set for good), the output is not written, but the maps still rebuild.
TEST(AM_ModMapper, AnUnusedOutputIsNotWrittenButTheMapsStillRebuild) {
    for (const bool marked : {false, true}) {
        SCOPED_TRACE(marked ? "told unread" : "no usage bit");
        MapperRig m;
        markUsed(m.rig.ctx(), m.out, marked);
        m.setSteps({1.0f, -1.0f});
        m.rig.setParam(*m.mapper, AM_ModMapper::kNumber, 0);
        // No step can be -5, since steps are clamped to -1..1, so a single written sample would be
        // noticed.
        for (float& v : m.rig.ctx().modWindows[m.out])
            v = -5.0f;
        m.rig.gate(0, 1);
        // The routine is called through its own record here instead of through run, because the
        // flag has to be put on the record first.
        AM_RunRecord record = m.rig.recordFor(*m.mapper, 0);
        if (marked) record.flags |= AM_RunFlag::kUnheardOutputs;
        std::int32_t start = 0, length = 4;
        record.routine(start, length, record, m.rig.ctx());
        for (float v : m.rig.span(m.out))
            EXPECT_EQ(v, -5.0f);
        // Equal counts mean that the maps match the latest change. With two steps the second one
        // starts at 1024, half of the 2048-sample cycle.
        EXPECT_EQ(m.mapper->getBuiltCount(), m.mapper->getChangeCount());
        EXPECT_EQ(m.table(0)[0], 1.0f);
        EXPECT_EQ(m.table(0)[1024], -1.0f);
    }
}

TEST(AM_ModMapper, StepsAreClampedOnChangeAndAPresetWithoutThemGetsRandomOnes) {
    MapperRig m;
    const std::int32_t before = m.mapper->getChangeCount();
    // Values outside -1..1 go to the nearer limit. NaN has no nearer limit and becomes 0.
    m.setSteps({3.0f, -7.0f, 0.5f, std::nanf("")});
    const float* s = m.mapper->params()->steps;
    EXPECT_EQ(s[0], 1.0f);
    EXPECT_EQ(s[1], -1.0f);
    EXPECT_EQ(s[2], 0.5f);
    EXPECT_EQ(s[3], 0.0f);
    EXPECT_EQ(m.mapper->getChangeCount(), before + 1);
    // The new values are compared with the clamped ones kept from before, so sending what is
    // already there does not cause a rebuild.
    m.setSteps({1.0f, -1.0f, 0.5f, 0.0f}); // the same values: no change
    EXPECT_EQ(m.mapper->getChangeCount(), before + 1);

    // False means that the module has no default of its own for this parameter; of the two tried
    // here, only the steps are filled by the module.
    EXPECT_FALSE(m.mapper->resetParameterToDefault(AM_ModMapper::kNumber));
    ASSERT_TRUE(m.mapper->resetParameterToDefault(AM_ModMapper::kSteps));
    int distinct = 0;
    for (int i = 0; i < 128; ++i) {
        EXPECT_GE(s[i], -1.0f);
        EXPECT_LT(s[i], 1.0f);
        if (i > 0 && s[i] != s[i - 1]) ++distinct;
    }
    // There are 127 neighbouring pairs. The margin lets a few random draws repeat, but a constant
    // or barely filled array fails.
    EXPECT_GT(distinct, 120);
    // The new steps reach the tap maps at the next call.
    EXPECT_NE(m.mapper->getBuiltCount(), m.mapper->getChangeCount());
    m.run();
    EXPECT_EQ(m.table(0)[0], s[0]);
}

TEST(AM_ModMapper, TapMapsAreTwoTrackedZeroedBlocks) {
    int live = 0;
    {
        // The inner scope ends the life of the rig and its module before the tracker is read for
        // the last time.
        ktest::VoiceModuleRig rig;
        AM_ModMapper& mapper = rig.add<AM_ModMapper>("MMap2: MMap2");
        EXPECT_EQ(mapper.getTapMap(), nullptr);
        // Taken right before the allocation, so that the difference of two counts the tap map
        // blocks alone.
        live = AM_STD::trackerCounts().live;
        mapper.allocateTapMaps();
        EXPECT_EQ(AM_STD::trackerCounts().live, live + 2);
        ASSERT_NE(mapper.getTapMap(), nullptr);
        EXPECT_TRUE(AM_STD::trackerTableHolds(mapper.getTapMap()));
        for (int i = 0; i < AM_ModMapper::kTables * AM_ModMapper::kTableLength; ++i)
            ASSERT_EQ(mapper.getTapMap()[i], 0.0f) << i;
        EXPECT_EQ(AM_ModMapper::kTables * AM_ModMapper::kTableLength * 4 + 64, AM_ModMapper::kTapMapBytes);
        rig.engage();
        // Engaging publishes the live map in the parameter block.
        EXPECT_EQ(mapper.params()->liveTapMap, mapper.getTapMap());
    }
    // Less is allowed as well as equal, because the rig's teardown can also release blocks that
    // were already counted in live.
    EXPECT_LE(AM_STD::trackerCounts().live, live); // both freed with the module
}

TEST(AM_ModMapper, TwoStepsMakeASquareAndEachTableKeepsOnlyItsHarmonicsAtTheSamePeak) {
    MapperRig m;
    m.rig.setParam(*m.mapper, AM_ModMapper::kNumber, 0);
    m.setSteps({1.0f, -1.0f});
    m.run();
    const float* square = m.table(0);
    for (int k = 0; k < 2048; ++k)
        ASSERT_EQ(square[k], k < 1024 ? 1.0f : -1.0f) << k;
    // The fundamental of a square of height 1 is 4 / pi, about 1.273, which is higher than the
    // square itself.
    EXPECT_NEAR(harmonic(square, 1), 4.0 / std::numbers::pi, 1e-3);
    for (int k = 1; k < AM_ModMapper::kTables; ++k) {
        const float* t = m.table(k);
        // Each table halves the range: table 1 keeps harmonics up to 512, table 2 up to 256, and
        // so on down to table 9 with harmonic 1 alone.
        const int limit = 1 << (10 - k);
        // Cutting harmonics changes the peak, so each table is scaled back to the staircase's peak
        // of 1.
        EXPECT_NEAR(peakOf(t, 2048), 1.0f, 1e-5f) << k;
        // The cycle's first four values are repeated behind its end, so a read that runs slightly
        // past sample 2047 finds the start again without wrapping.
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(t[2048 + i], t[i]) << k;
        // Harmonics up to the limit stay (odd ones of the square), those above are gone, the
        // Nyquist term too.
        EXPECT_GT(harmonic(t, 1), 0.5) << k;
        if (limit >= 3) {
            EXPECT_GT(harmonic(t, 3), 0.1) << k;
        }
        // For an even limit, limit + 1 and limit + 3 are odd, so they are harmonics that the
        // square really has and the filter has to remove. 1024 is the Nyquist bin.
        for (int h : {limit + 1, limit + 3, 1023, 1024})
            EXPECT_LT(harmonic(t, h), 1e-4) << k << " h" << h;
        // Steps of 1 and -1 average to zero, and neither the filtering nor the scaling may add an
        // offset.
        double mean = 0.0;
        for (int i = 0; i < 2048; ++i)
            mean += t[i];
        EXPECT_NEAR(mean / 2048.0, 0.0, 1e-5) << k;
    }
    // Table 9 keeps harmonic 1 alone: a sine at the square's peak.
    const float* sine = m.table(9);
    EXPECT_NEAR(harmonic(sine, 1), 1.0, 1e-3);
    // Samples 512 and 1536 are a quarter and three quarters of the cycle, where a sine that starts
    // at phase 0 has its peaks.
    EXPECT_NEAR(sine[512], 1.0f, 1e-3f);
    EXPECT_NEAR(sine[1536], -1.0f, 1e-3f);
}

TEST(AM_ModMapper, TheStaircaseSpreadsEveryStepOverItsShareOfTheCycle) {
    MapperRig m;
    m.rig.setParam(*m.mapper, AM_ModMapper::kNumber, 1); // 3 steps
    m.setSteps({-0.5f, 0.25f, 1.0f});
    m.run();
    const float* t = m.table(0);
    int counts[3] = {};
    for (int k = 0; k < 2048; ++k) {
        // Exact comparison works because table 0 holds the step values unaltered. A value that is
        // none of the three gives -1 and fails the next line.
        const int step = t[k] == -0.5f ? 0 : t[k] == 0.25f ? 1 : t[k] == 1.0f ? 2 : -1;
        ASSERT_GE(step, 0) << k;
        // Steps may only stay or move up along the cycle, so a step that comes back later fails
        // even if the totals are right.
        ASSERT_TRUE(k == 0 || step >= (t[k - 1] == -0.5f ? 0 : t[k - 1] == 0.25f ? 1 : 2)) << k;
        ++counts[step];
    }
    // 2048 does not divide by 3: each share is 682.67 samples, so the steps get 683, 683 and 682,
    // with one sample of leeway for rounding.
    EXPECT_NEAR(counts[0], 683, 1);
    EXPECT_NEAR(counts[1], 683, 1);
    EXPECT_NEAR(counts[2], 682, 1);
}

TEST(AM_ModMapper, NothingIsRebuiltWithoutAChange) {
    MapperRig m;
    m.setSteps({0.5f, -0.5f});
    m.run();
    const std::int32_t built = m.mapper->getBuiltCount();
    // Scribble on the live table: a rebuild would overwrite it.
    auto* live = const_cast<float*>(m.table(3));
    live[7] = 42.0f;
    for (int i = 0; i < 5; ++i)
        m.run(i % 4);
    EXPECT_EQ(m.mapper->getBuiltCount(), built);
    EXPECT_EQ(live[7], 42.0f);
    // A change of "Number" counts as one.
    m.rig.setParam(*m.mapper, AM_ModMapper::kNumber, 3);
    m.run();
    EXPECT_NE(live[7], 42.0f);
    EXPECT_EQ(m.mapper->getBuiltCount(), m.mapper->getChangeCount());
}

TEST(AM_ModMapper, AResetBuildsTheStepsDrawnAtPrepareSoTheFirstChunkNeedNot) {
    MapperRig m; // engaged: prepare drew random steps, the engine's reset followed
    // Read before any chunk has run, so equal counts here can only come from the engaging of the
    // rig.
    const std::int32_t built = m.mapper->getBuiltCount();
    EXPECT_EQ(built, m.mapper->getChangeCount());
    const AM_ModMapperParams& p = *m.mapper->params();
    EXPECT_EQ(m.table(0)[0], p.steps[0]);
    // A band-limited table is looked at too, as a build that stopped after the staircase would
    // leave it zeroed.
    EXPECT_NE(peakOf(m.table(5), 2048), 0.0f);
    m.run();
    EXPECT_EQ(m.mapper->getBuiltCount(), built);
    // A change after the reset is still built by the next chunk.
    m.setSteps({0.75f, -0.25f});
    m.run();
    EXPECT_EQ(m.table(0)[0], 0.75f);
    EXPECT_EQ(m.mapper->getBuiltCount(), m.mapper->getChangeCount());
}
