/*
 * Plays notes on one envelope and compares its control values, stages and voice state with times
 * and levels worked out from its exponential curves. EnvelopeRig holds the envelope beside three
 * senders whose gate messages can trigger it. A test sets parameters, gates a voice, then repeats
 * run and advance; a full chunk is 64 frames, made of four units of four control values. The
 * voices write to the same output window, so its values must be read or copied before another
 * voice runs. Some tests write the voice state directly to reach a case that would be hard to
 * play.
 */
#include "synth/Korvane_ADSR.h"

#include "params/AM_GateMessages.h"
#include "support/AllocationCounter.h"
#include "support/LogCapture.h"
#include "support/VoiceModuleRig.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <random>
#include <string>

namespace {

// The position in this table is the value of the Trigger parameter. 0 and 1 choose a mode of the
// envelope itself, 2 and 3 find the LFO modules by these names, and 4 and 5 both lead to the voice
// module, with lane masks 1 and 2.
const AM_NameSlot kTriggerNames[6] = {"Gate", "Loop", "LFO1", "LFO2", "ModSeq1", "ModSeq2"};

// A module that sends gate messages as an LFO or the voice module would, and answers the
// envelope's velocity query.
class GateSender : public AM_AudioObject {
public:
    using AM_AudioObject::AM_AudioObject;
    std::int32_t getVoiceDataSize() override { return 0; }
    std::int32_t getSharedDataSize() override { return 0; }
    bool getNamedValue(const char* query, float* value) override {
        // The query is noted before the sender decides whether to answer, so a refused query can
        // be seen too. On refusal the caller's value is left untouched.
        lastQuery = query;
        if (!answers) return false;
        *value = answer;
        return true;
    }
    void gateOn(std::int32_t voice, const std::int32_t* laneMask = nullptr) {
        // A null mask travels as a message without data, which the envelope treats differently
        // from a mask: it sends no velocity query back. The cast only fits the parameter type of
        // sendToHost.
        sendToHost(0, AM_GateMessage::kGateOn, voice, const_cast<std::int32_t*>(laneMask));
    }
    void gateOff(std::int32_t voice, const std::int32_t* laneMask = nullptr) {
        sendToHost(0, AM_GateMessage::kGateOff, voice, const_cast<std::int32_t*>(laneMask));
    }
    bool answers = true;
    float answer = 1.0f;
    std::string lastQuery;
};

struct EnvelopeRig {
    // The senders join the rig before engage(), so they are present when a trigger is looked up by
    // name. The envelope's output number is read after it.
    explicit EnvelopeRig(float rate, std::int32_t voices = 4) : rig(rate, voices) {
        env = &rig.add<Korvane_ADSR>("ENV1: Env1");
        env->setTriggerSourceNames(kTriggerNames, 6);
        lfo1 = &rig.add<GateSender>("LFO1: LFO1");
        lfo2 = &rig.add<GateSender>("LFO2: LFO2");
        seq = &rig.add<GateSender>("PhsIV: Korvane");
        rig.engage();
        src = ktest::VoiceModuleRig::sourceOf(*env);
    }
    void set(std::int32_t index, float value) { rig.setParam(*env, index, value); }
    // One full chunk on the voice; the chunk's last value.
    float chunk(std::int32_t voice = 0) {
        // A run renders a voice without moving time on; advance() does that. Two voices can
        // therefore be run over the same chunk before a single advance().
        rig.run(*env, voice);
        rig.advance();
        return rig.value(src, 15);
    }
    // Seconds of full chunks until the output satisfies done (checked per control value), -1 if
    // not within limit seconds.
    template <class Done> double secondsUntil(Done done, double limit, std::int32_t voice = 0) {
        // A control value covers 4 frames, so at 48000 it lasts 1/12000 s and the 16 values of a
        // chunk last 1.33 ms.
        const double perValue = 4.0 / rig.ctx().sampleRate;
        std::int64_t values = 0;
        // The limit is checked between chunks, so a hit inside the last chunk may come back
        // slightly above it.
        while (values * perValue < limit) {
            rig.run(*env, voice);
            rig.advance();
            for (int i = 0; i < 16; ++i) {
                // Counted before the test, so a hit on the very first value returns the length of
                // one value and not 0. The chunk has been rendered to its end by then, and the
                // voice state is that of the chunk's end, not of the hit.
                ++values;
                if (done(rig.value(src, i))) return values * perValue;
            }
        }
        return -1.0;
    }
    // This is the live state, not a copy: tests also write through it to set up a case.
    Korvane_ADSRVoice& state(std::int32_t voice = 0) { return *env->voiceAt(voice); }

    ktest::VoiceModuleRig rig;
    Korvane_ADSR* env = nullptr;
    GateSender* lfo1 = nullptr;
    GateSender* lfo2 = nullptr;
    GateSender* seq = nullptr;
    std::int32_t src = 0;
};

// Tests on this fixture run once per rate, so a time that wrongly counted frames instead of
// seconds would fail at one of them.
class Korvane_ADSRRate : public ::testing::TestWithParam<float> {};

INSTANTIATE_TEST_SUITE_P(Rates, Korvane_ADSRRate, ::testing::Values(44100.0f, 48000.0f));

} // namespace

// The table fixes names, types, ranges, defaults and flags in index order. Since parameters are
// addressed by index, moving a row changes what an index means.
TEST(Korvane_ADSR, ParameterTableMatchesItsDataTable) {
    struct Row {
        const char* s;
        const char* l;
        std::uint32_t type;
        float lo, hi, def;
        std::uint32_t flags;
    };
    const Row rows[] = {
        {"Atk", "Attack", 1, 0, 100, 1, 0xF},
        {"Dec", "Decay", 1, 0, 100, 50, 0xF},
        {"Sus", "Sustain", 1, 0, 100, 100, 0xF},
        {"FR", "Fall-Rise", 1, -100, 100, 0, 0xF},
        {"Rel", "Release", 1, 0, 100, 20, 0xF},
        {"Vel", "Velocity", 1, 0, 100, 0, 0xF},
        {"VSrc", "VelocitySource", 0, 0, 0, 0, 0x30110},
        {"RMod", "RateMod", 1, -100, 100, 0, 0xF},
        {"RMSrc", "RateModSource", 0, 0, 0, 0, 0x14},
        {"LMod", "LevelMod", 1, -100, 100, 0, 0xF},
        {"LMSrc", "LevelModSource", 0, 0, 0, 0, 0x14},
        {"CRate", "ConstantRate", 0, 0, 1, 0, 0x4},
        {"Snappy", "SnappyMode", 0, 0, 1, 0, 0x4},
        {"FRRng", "FallRiseRange", 1, 0, 100, 100, 0xF},
        {"Label", "Label", 0x604, 0, 32, 0, 0x8000000},
        {"Attr", "Attract", 1, 0, 100, 0, 0xB},
        {"Lag", "Lag", 1, 0, 100, 0, 0xB},
        {"Trig", "Trigger", 0, 0, 5, 0, 0x84},
    };
    EnvelopeRig e(44100.0f);
    // Stops the test here on a different count, because the loop below indexes the 18 rows by
    // parameter number.
    ASSERT_EQ(e.env->numParameters, 18);
    for (int i = 0; i < 18; ++i) {
        SCOPED_TRACE(i);
        const ParameterInfo* p = e.env->getParameterInfo(i);
        ASSERT_NE(p, nullptr);
        EXPECT_STREQ(p->shortName, rows[i].s);
        EXPECT_STREQ(p->longName, rows[i].l);
        EXPECT_EQ(p->type, rows[i].type);
        EXPECT_EQ(p->minValue, rows[i].lo);
        EXPECT_EQ(p->maxValue, rows[i].hi);
        EXPECT_EQ(p->defaultValue, rows[i].def);
        EXPECT_EQ(p->flags, rows[i].flags);
        EXPECT_EQ(p->curvation, 0.5f);
        EXPECT_STREQ(p->unit, "");
    }
    const AM_NameSlot* names = nullptr;
    // The return value is the number of names and the table comes back through the reference. A
    // source selector reports 0 names, as tested below.
    EXPECT_EQ(e.env->getParameterValueNames(Korvane_ADSR::kTrigger, names), 6);
    EXPECT_STREQ(names[4], "ModSeq1");
    EXPECT_EQ(e.env->getParameterValueNames(Korvane_ADSR::kRateModSource, names), 0);
    // Compares addresses, not text: the label parameter and the display name must share one
    // buffer, so that writing the label renames the module.
    EXPECT_EQ(e.env->getParameterPointer(Korvane_ADSR::kLabel), e.env->getDisplayName());
    // 18 is one past the last index and has to give null.
    EXPECT_EQ(e.env->getParameterPointer(18), nullptr);
}

TEST(Korvane_ADSR, NamesItselfAfterTheLastDigitAndFlagsItsOutput) {
    ktest::VoiceModuleRig rig;
    Korvane_ADSR& a = rig.add<Korvane_ADSR>("ENV3: Env3");
    Korvane_ADSR& b = rig.add<Korvane_ADSR>("E2X: Env17");
    rig.engage();
    EXPECT_STREQ(a.getDisplayName(), "ADSR 3");
    // Only the last digit of the whole name counts: "E2X: Env17" gives 7, neither the 2 of the
    // short name nor 17.
    EXPECT_STREQ(b.getDisplayName(), "ADSR 7");
    ModulationSourceName out;
    a.getOutputInfo(0, out);
    EXPECT_STREQ(out.name, "Env3");
    EXPECT_EQ(out.flags, 0x590000u);
    EXPECT_EQ(out.valueCount, 1);
    // Both bits of the mask have to be set; other bits may be set as well and are not checked.
    EXPECT_EQ(a.getMessageMask() & 0x40020u, 0x40020u);
    EXPECT_EQ(a.numOutputs, 1);
    // Each envelope writes its own source.
    EXPECT_EQ(static_cast<Korvane_ADSRParams*>(a.sharedState)->outputIndex, a.firstOutput);
    EXPECT_NE(a.firstOutput, b.firstOutput);
}

TEST_P(Korvane_ADSRRate, AttackAndReleaseAtOneHundredTakeTheirMeasuredTimes) {
    EnvelopeRig e(GetParam());
    e.set(Korvane_ADSR::kAttack, 100);
    e.set(Korvane_ADSR::kSustain, 100);
    e.set(Korvane_ADSR::kRelease, 100);
    e.rig.gate(0, AM_GateKind::kGateOn, 1.0f);
    // 115 -> 15 of the distance at 1 % per 20 s.
    const double attack = e.secondsUntil([](float v) { return v >= 1.0f; }, 12.0);
    // The attack aims at 115 and ends at 100, so the distance left falls from 115 to 15:
    // ln(115/15) is 2.037 and ln(100) is 4.605, which makes 20 x 0.4423 = 8.85 s. The limit of 12
    // s leaves room, and a miss returns -1, which fails here.
    EXPECT_NEAR(attack, 20.0 * std::log(115.0 / 15.0) / std::log(100.0), 0.01);
    EXPECT_NEAR(attack, 8.85, 0.01);
    // The decay to a sustain of 100 ends after its first unit and the sustain holds.
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR(e.chunk(), 1.0f, 1e-4f);
    EXPECT_EQ(e.state().stage, Korvane_ADSR::kSustainStage);

    e.rig.gate(0, AM_GateKind::kGateOff, 0.0f);
    const double release = e.secondsUntil([](float v) { return v <= 0.0f; }, 25.0);
    // The release aims at -1 and ends at 0, so its distance falls from 101 to 1. That is slightly
    // more than a factor of 100 and so takes slightly more than 20 s.
    EXPECT_NEAR(release, 20.0 * std::log(101.0) / std::log(100.0), 0.01);
    EXPECT_NEAR(release, 20.04, 0.01);
    // The zero was found within a chunk; one further chunk is run before the stage and the
    // activity are read.
    e.chunk();
    EXPECT_EQ(e.state().stage, Korvane_ADSR::kFinished);
    EXPECT_EQ(e.rig.activity(e.src), 0);
}

TEST(Korvane_ADSR, SustainOfOneHundredHoldsAfterTheDecaysFirstUnit) {
    EnvelopeRig e(44100.0f);
    e.set(Korvane_ADSR::kAttack, 0);
    e.set(Korvane_ADSR::kDecay, 50);
    e.set(Korvane_ADSR::kSustain, 100);
    e.rig.gate(0, AM_GateKind::kGateOn, 1.0f);
    // With an attack of 0 the gate itself passes over the attack, before anything is rendered.
    EXPECT_EQ(e.state().stage, Korvane_ADSR::kDecayStage);
    // Start and length count units: this renders unit 0 alone so that the stage can be read right
    // after it. The next run renders units 1 to 3 and completes the chunk before time moves on.
    e.rig.run(*e.env, 0, 0, 1);
    EXPECT_EQ(e.state().stage, Korvane_ADSR::kSustainStage);
    e.rig.run(*e.env, 0, 1, 3);
    e.rig.advance();
    for (int i = 0; i < 100; ++i) {
        EXPECT_GT(e.chunk(), 0.999f);
        EXPECT_EQ(e.state().stage, Korvane_ADSR::kSustainStage);
    }
}

TEST(Korvane_ADSR, FallRiseJumpsAtPlusOneHundredAndFallsSlowlyAtMinusFive) {
    {
        EnvelopeRig e(48000.0f);
        e.set(Korvane_ADSR::kAttack, 0);
        e.set(Korvane_ADSR::kDecay, 0);
        e.set(Korvane_ADSR::kSustain, 50);
        e.set(Korvane_ADSR::kFallRise, 100);
        e.rig.gate(0, AM_GateKind::kGateOn, 1.0f);
        // With attack and decay both 0 the note starts on the sustain, and the gate has already
        // set the last output to 0.5, before any run.
        EXPECT_FLOAT_EQ(e.state().lastOutput, 0.5f);
        e.rig.run(*e.env, 0);
        EXPECT_FLOAT_EQ(e.rig.value(e.src, 0), 1.0f); // p = 0: the first value is the target
        EXPECT_FLOAT_EQ(e.rig.value(e.src, 15), 1.0f);
    }
    {
        EnvelopeRig e(48000.0f);
        e.set(Korvane_ADSR::kAttack, 0);
        e.set(Korvane_ADSR::kDecay, 0);
        e.set(Korvane_ADSR::kSustain, 50);
        e.set(Korvane_ADSR::kFallRise, -5);
        e.rig.gate(0, AM_GateKind::kGateOn, 1.0f);
        // One second of chunks: toward -1 with p = 300 - 2.1 x 25 = 247.5, H = 2000 x 2.475^3.
        const int chunks = 48000 / 64;
        for (int i = 0; i < chunks; ++i)
            e.chunk();
        const double h = 2000.0 * std::pow(2.475, 3.0);
        // A level of 50 is 51 away from the target of -1. H is about 30322, so the distance would
        // take 303.2 s to fall to 1 %; after one second it is 51 x 0.98493 = 50.231, the level
        // 49.231 and the output 0.4923.
        const double expected = (51.0 * std::pow(0.01, 1.0 / (h * 0.01)) - 1.0) * 0.01;
        EXPECT_NEAR(e.rig.value(e.src, 15), expected, 2e-4);
        EXPECT_EQ(e.state().stage, Korvane_ADSR::kSustainStage);
    }
}

// A stage's factor follows its time and the rate from unit to unit: a release time or a rate
// changed during the release moves the level by the new factor from the next chunk on.
TEST(Korvane_ADSR, AReleaseTimeOrRateChangedDuringTheReleaseTakesEffectAtTheNextChunk) {
    struct Case {
        const char* name;
        float release, rate;
    };
    // Each case changes one thing: the first keeps the rate of 44100 and shortens the release, the
    // second keeps the release of 100 and raises the rate.
    for (const Case& c : {Case{"release 30", 30.0f, 44100.0f}, Case{"rate 96000", 100.0f, 96000.0f}}) {
        EnvelopeRig e(44100.0f);
        e.set(Korvane_ADSR::kAttack, 0);
        e.set(Korvane_ADSR::kSustain, 100);
        e.set(Korvane_ADSR::kRelease, 100);
        e.rig.gate(0, AM_GateKind::kGateOn, 1.0f);
        for (int i = 0; i < 4; ++i)
            e.chunk();
        e.rig.gate(0, AM_GateKind::kGateOff, 0.0f);
        for (int i = 0; i < 4; ++i)
            e.chunk();
        e.set(Korvane_ADSR::kRelease, c.release);
        e.rig.ctx().sampleRate = c.rate;
        // The inverse is a field of its own and must be changed together with the rate.
        e.rig.ctx().inverseSampleRate = 1.0f / c.rate;
        e.chunk();
        ASSERT_EQ(e.state().stage, Korvane_ADSR::kReleaseStage) << c.name;
        // The release heads for -1 (no attract); the output is the level times 1 %.
        const double q = c.release * 0.01;
        // The factor for one control value, which is 4 frames. Release 30 gives 20 x 0.027 = 0.54
        // s, or 23814 frames at 44100, and a factor of about 0.999227; release 100 at 96000 gives
        // 1920000 frames and about 0.9999904.
        const double expected = std::exp(4.0 * std::log(0.01) / (2000.0 * q * q * q * 0.01 * c.rate));
        // Values 8 and 9 are neighbours inside unit 2, so one factor lies between them. Adding 1
        // turns the level into its distance from -1, and it is this distance, not the level, that
        // shrinks by a constant factor.
        const double before = e.rig.value(e.src, 8) * 100.0 + 1.0,
                     after = e.rig.value(e.src, 9) * 100.0 + 1.0;
        EXPECT_NEAR(after / before, expected, 2e-6) << c.name;
    }
}

TEST(Korvane_ADSR, AllStagesZeroLeaveTheVoiceFinishedAndSilent) {
    EnvelopeRig e(44100.0f);
    for (std::int32_t i :
         {Korvane_ADSR::kAttack, Korvane_ADSR::kDecay, Korvane_ADSR::kSustain, Korvane_ADSR::kFallRise})
        e.set(i, 0);
    e.rig.gate(0, AM_GateKind::kGateOn, 1.0f);
    // With no stage to play and a sustain of 0 the gate ends the note at once, without a run.
    EXPECT_EQ(e.state().stage, Korvane_ADSR::kFinished);
    // Set to 1 beforehand so that the 0 read below can only come from the run.
    e.rig.ctx().modActivity[e.src] = 1;
    e.rig.run(*e.env, 0);
    for (float v : e.rig.span(e.src))
        EXPECT_EQ(v, 0.0f);
    EXPECT_EQ(e.rig.activity(e.src), 0);
}

TEST(Korvane_ADSR, LoopModeCyclesWhileHeldAndEndsAfterRelease) {
    EnvelopeRig e(44100.0f);
    // Set before the gate, so the note starts in loop mode.
    e.set(Korvane_ADSR::kTrigger, 1); // "Loop"
    e.set(Korvane_ADSR::kAttack, 10);
    e.set(Korvane_ADSR::kDecay, 10);
    e.set(Korvane_ADSR::kSustain, 50);
    e.set(Korvane_ADSR::kRelease, 10);
    e.rig.gate(0, AM_GateKind::kGateOn, 1.0f);
    int rises = 0;
    float previous = 0.0f;
    const int chunks = 44100 / 64; // one second
    for (int c = 0; c < chunks; ++c) {
        e.rig.run(*e.env, 0);
        e.rig.advance();
        for (float v : e.rig.span(e.src)) {
            // Counts each upward crossing of 0.9, which an attack makes once per cycle. Keeping
            // the previous value across chunks also catches a crossing that falls between two of
            // them.
            if (previous < 0.9f && v >= 0.9f) ++rises;
            previous = v;
        }
    }
    // Attack, decay and release of 10 take about 20 ms each or less: many cycles in a second.
    EXPECT_GT(rises, 10);
    e.rig.gate(0, AM_GateKind::kGateOff, 0.0f);
    // 100 chunks are 6400 frames, about 145 ms at 44100, which is longer than a whole cycle, so
    // the voice can finish from wherever the gate left it.
    for (int c = 0; c < 100; ++c)
        e.chunk();
    EXPECT_EQ(e.state().stage, Korvane_ADSR::kFinished);
    EXPECT_EQ(e.chunk(), 0.0f);
}

TEST(Korvane_ADSR, ContinueRescalesTheLevelUnderANewVelocity) {
    EnvelopeRig e(44100.0f);
    // At a velocity amount of 100 the output follows the velocity in full: 0.5 halves it.
    e.set(Korvane_ADSR::kVelocity, 100);
    e.set(Korvane_ADSR::kAttack, 10);
    e.set(Korvane_ADSR::kDecay, 10);
    e.set(Korvane_ADSR::kSustain, 60);
    e.rig.gate(0, AM_GateKind::kGateOn, 1.0f);
    for (int c = 0; c < 400; ++c)
        e.chunk();
    ASSERT_NEAR(e.state().lastOutput, 0.6f, 1e-3f);
    // The start-up reset armed a restart for the first continue; this voice has had it.
    ASSERT_EQ(e.state().restartPending, 1);
    // Cleared by hand, since a pending restart would send the next continue to zero instead of
    // rescaling the level.
    e.state().restartPending = 0;
    e.state().lastOutput = 0.6f;
    e.rig.gate(0, AM_GateKind::kGateOnNoRestart, 0.5f);
    // The output has to stay at 0.6 while the amplitude drops to 0.5 x 0.01 = 0.005, so the level
    // becomes 0.6 / 0.005 = 120. That is above the attack's end of 100, hence the decay stage.
    EXPECT_FLOAT_EQ(e.state().level, 120.0f);
    EXPECT_EQ(e.state().stage, Korvane_ADSR::kDecayStage);
    // Uncut in the decay; the amplitude glides to the new velocity within the unit, where the output
    // is back where it was.
    e.rig.run(*e.env, 0, 0, 1);
    EXPECT_GT(e.state().level, 100.0f);
    EXPECT_NEAR(e.rig.value(e.src, 3), 0.6f, 0.05f);
    EXPECT_NEAR(e.state().amplitude, 0.005f, 1e-6f);

    // From an output of 0.5 the level is 100 and the stage attack.
    e.state().lastOutput = 0.5f;
    // Puts the velocity back to 1, so that the continue at 0.5 is again a change. The level is
    // then 0.5 / 0.005 = 100, and exactly 100 still counts as attack.
    e.state().velocity = 1.0f;
    e.rig.gate(0, AM_GateKind::kGateOnNoRestart, 0.5f);
    EXPECT_FLOAT_EQ(e.state().level, 100.0f);
    EXPECT_EQ(e.state().stage, Korvane_ADSR::kAttackStage);

    // After a reset the next continue restarts from zero.
    e.env->reset();
    // Written after the reset, so the zeros below must come from the restart. Without the pending
    // restart this output would give a level of 100, as above.
    e.state().lastOutput = 0.5f;
    e.rig.gate(0, AM_GateKind::kGateOnNoRestart, 0.5f);
    EXPECT_EQ(e.state().stage, Korvane_ADSR::kAttackStage);
    EXPECT_EQ(e.state().level, 0.0f);
    EXPECT_EQ(e.state().lastOutput, 0.0f);
    EXPECT_EQ(e.state().restartPending, 0);
}

TEST(Korvane_ADSR, TriggerFindsItsSourceByLongNameWhenItChanges) {
    EnvelopeRig e(44100.0f);
    EXPECT_EQ(e.env->getParameterInfo(Korvane_ADSR::kTrigger)->maxValue, 5.0f);
    auto* p = static_cast<Korvane_ADSRParams*>(e.env->sharedState);
    struct Case {
        float value;
        std::int32_t mode;
        AM_AudioObject* source;
        std::int32_t mask;
    };
    // Value, expected mode, expected source and lane mask. A mask of -1 means the case has no
    // lane, and the mask is then not checked.
    const Case cases[] = {
        {0, Korvane_ADSR::kGateMode, nullptr, -1},      {1, Korvane_ADSR::kLoopMode, nullptr, -1},
        {2, Korvane_ADSR::kModuleGateMode, e.lfo1, -1}, {3, Korvane_ADSR::kModuleGateMode, e.lfo2, -1},
        {4, Korvane_ADSR::kLaneGateMode, e.seq, 1},     {5, Korvane_ADSR::kLaneGateMode, e.seq, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // Opened by hand on a voice that plays no note, to show that a change of trigger closes it
        // there too.
        e.state(1).externalGate = 1;
        e.set(Korvane_ADSR::kTrigger, c.value);
        EXPECT_EQ(p->triggerMode, c.mode);
        EXPECT_EQ(e.env->getTriggerSource(), c.source);
        if (c.mask > 0) {
            EXPECT_EQ(e.env->getLaneMask(), c.mask);
        }
        EXPECT_EQ(e.state(1).externalGate, 0); // a change drops every external gate
    }
}

// The module whose gates trigger the envelope sends them as it runs: its outputs count as read
// (so the voice circuit runs it although no selector names it), and only while it triggers.
TEST(Korvane_ADSR, TheTriggeringModulesOutputsCountAsReadWhileItTriggers) {
    EnvelopeRig e(44100.0f);
    // The output numbers are set by hand so that the expected bits are known, and so that the
    // second LFO's range crosses from one word into the next.
    e.lfo1->firstOutput = 3;
    e.lfo1->numOutputs = 4; // sources 3..6
    e.lfo2->firstOutput = 22;
    e.lfo2->numOutputs = 4; // 22..25, across both words
    e.seq->firstOutput = 30;
    e.seq->numOutputs = 2;
    const struct {
        // A word holds 23 sources, counted from 1: source 3 is bit 2 of word 0, sources 22 and 23
        // are its bits 21 and 22, and sources 24 and 25 are bits 0 and 1 of word 1. So 3 to 6 give
        // 0xF shifted by 2.
        float trigger;
        std::uint32_t word0, word1;
    } cases[] = {
        {2, 0xFu << 2, 0}, {3, 0x3u << 21, 0x3u}, {0, 0, 0}, {2, 0xFu << 2, 0}, {1, 0, 0}, {4, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trigger);
        e.set(Korvane_ADSR::kTrigger, c.trigger);
        // Cleared for every case, so that a bit found afterwards was put there by this call.
        std::uint32_t words[2] = {0, 0};
        e.env->addSourcesRead(words);
        EXPECT_EQ(words[0], c.word0);
        EXPECT_EQ(words[1], c.word1);
    }
}

TEST(Korvane_ADSR, GateMessagesCountOnlyFromTheSourceAndAMatchingLane) {
    EnvelopeRig e(44100.0f);
    e.set(Korvane_ADSR::kTrigger, 2); // "LFO1"
    // The other LFO sends the same message, but it is not the chosen source, so the gate must stay
    // shut.
    e.lfo2->gateOn(0);
    EXPECT_EQ(e.state(0).externalGate, 0);
    e.lfo1->gateOn(0);
    EXPECT_EQ(e.state(0).externalGate, 1);
    EXPECT_EQ(e.state(0).externalVelocity, 0.0f); // no data: no query, velocity 0
    EXPECT_EQ(e.state(1).externalGate, 0);
    e.lfo1->gateOff(0);
    EXPECT_EQ(e.state(0).externalGate, 0);
    // Voice -1 opens every voice.
    e.lfo1->gateOn(-1);
    for (int v = 0; v < 4; ++v)
        EXPECT_EQ(e.state(v).externalGate, 1) << v;

    e.set(Korvane_ADSR::kTrigger, 5); // "ModSeq2": the voice module, lane mask 2
    // The mask travels as a pointer to its value. Lane 1 has no bit in common with the envelope's
    // mask of 2, so its gate is dropped; lane 2 matches.
    const std::int32_t lane1 = 1, lane2 = 2;
    e.seq->answer = 0.75f;
    e.seq->gateOn(3, &lane1);
    EXPECT_EQ(e.state(3).externalGate, 0);
    e.seq->gateOn(3, &lane2);
    // On a matching gate the envelope asks the sender for the velocity of that voice and mask, and
    // the answer becomes both the external and the note velocity.
    EXPECT_EQ(e.seq->lastQuery, "GateOn V:3|M:2");
    EXPECT_EQ(e.state(3).externalGate, 1);
    EXPECT_EQ(e.state(3).externalVelocity, 0.75f);
    EXPECT_EQ(e.state(3).velocity, 0.75f);
    // A queried velocity strictly between 0 and 1/127 is ignored.
    e.seq->gateOff(2, &lane2);
    // 1/127 is about 0.00787, so 0.005 lies in the ignored range. The limit itself is accepted, as
    // the next gate shows.
    e.seq->answer = 0.005f;
    e.seq->gateOn(2, &lane2);
    EXPECT_EQ(e.state(2).externalGate, 0);
    e.seq->answer = 1.0f / 127.0f;
    e.seq->gateOn(2, &lane2);
    EXPECT_EQ(e.state(2).externalGate, 1);
    // Nobody answering leaves the velocity at 0, which opens the gate.
    e.seq->answers = false;
    e.seq->gateOn(1, &lane2);
    EXPECT_EQ(e.state(1).externalGate, 1);
    EXPECT_EQ(e.state(1).externalVelocity, 0.0f);
}

TEST(Korvane_ADSR, ExternalTriggerWaitsActiveAndSilentUntilTheGateOpens) {
    // Declared before the rig, so it captures from the rig's construction on.
    ktest::LogCapture log;
    EnvelopeRig e(44100.0f);
    e.set(Korvane_ADSR::kTrigger, 2);
    e.set(Korvane_ADSR::kAttack, 0);
    // A normal note with an attack of 0 would be at full level in the first chunk, so the silence
    // below shows that the voice waits for its trigger.
    e.rig.gate(0, AM_GateKind::kGateOn, 0.8f);
    e.chunk();
    EXPECT_EQ(e.rig.value(e.src, 15), 0.0f);
    EXPECT_EQ(e.rig.activity(e.src), 1); // held, waiting for its trigger
    e.lfo1->gateOn(0);
    // Attack 0 in an external start: attack from the current level, toward 115 at once.
    EXPECT_GT(e.chunk(), 0.99f);
    // The note is still held here: closing the external gate alone is enough to start the release.
    e.lfo1->gateOff(0);
    e.chunk();
    EXPECT_EQ(e.state().stage, Korvane_ADSR::kReleaseStage);
    // A continue does not work with an external trigger; what is tested is that the envelope logs
    // this.
    e.rig.gate(0, AM_GateKind::kGateOnNoRestart, 1.0f);
    EXPECT_TRUE(log.contains("ALERT: we don't handle continuous stealing with external triggers"));
    // Released note: the envelope finishes and reports itself inactive.
    e.rig.gate(0, AM_GateKind::kGateOff, 0.0f);
    // At the default release of 20 the release falls to 1 % in 20 x 0.008 = 0.16 s. 300 chunks are
    // about 0.435 s at 44100, so it has time to end.
    for (int c = 0; c < 300; ++c)
        e.chunk();
    EXPECT_EQ(e.rig.activity(e.src), 0);
}

TEST(Korvane_ADSR, RandomParametersGiveFiniteBoundedOutputsWithoutAllocating) {
    EnvelopeRig e(48000.0f);
    // A fixed seed repeats the same sequence of numbers on each run, so a failing round can be
    // played again.
    std::mt19937 gen(24);
    const std::int32_t own = e.src;
    for (int round = 0; round < 40; ++round) {
        for (std::int32_t i = 0; i < Korvane_ADSR::kParameterCount; ++i) {
            // The label holds text and takes no number. The trigger is set below to Gate or Loop,
            // because with an external source the envelope would only wait in silence.
            if (i == Korvane_ADSR::kLabel || i == Korvane_ADSR::kTrigger) continue;
            const ParameterInfo* info = e.env->getParameterInfo(i);
            std::uniform_real_distribution<float> d(info->minValue, info->maxValue);
            e.set(i, d(gen));
        }
        // Rate and level modulated by the envelope itself and by a wild foreign source.
        e.rig.setParamRaw(*e.env, Korvane_ADSR::kRateModSource,
                          static_cast<float>(round % 3 == 0 ? own : 60));
        // These raw writes come after the random pass, which would overwrite them. Even rounds
        // read the level source from window 60 and odd rounds from the envelope itself; every
        // third round feeds the output back into the rate, so round 3 does both.
        e.rig.setParamRaw(*e.env, Korvane_ADSR::kLevelModSource, static_cast<float>(round % 2 ? own : 60));
        e.set(Korvane_ADSR::kTrigger, static_cast<float>(round % 2));
        for (float& v : e.rig.ctx().modWindows[60])
            v = std::uniform_real_distribution<float>(-10.0f, 10.0f)(gen);
        // Counting starts once the parameters are set, so it covers the gates and the rendering.
        ktest::AllocationCounter allocations;
        e.rig.gate(round % 4, AM_GateKind::kGateOn, std::uniform_real_distribution<float>(0.0f, 1.0f)(gen));
        for (int c = 0; c < 200; ++c) {
            if (c == 120) e.rig.gate(round % 4, AM_GateKind::kGateOff, 0.0f);
            // The note goes through a continue at chunk 60 and a release at chunk 120, so both
            // paths run with each set of random values.
            if (c == 60) e.rig.gate(round % 4, AM_GateKind::kGateOnNoRestart, 0.3f);
            // Every third chunk starts at unit 1 and is 3 units long, like a note that begins
            // inside a chunk. Its values 0 to 3 are not written by this run, so the check below
            // starts at value 4.
            const std::int32_t start = c % 3 == 0 ? 1 : 0;
            e.rig.run(*e.env, round % 4, start, 4 - start);
            e.rig.advance();
            for (int i = 4 * start; i < 16; ++i) {
                const float v = e.rig.value(own, i);
                ASSERT_TRUE(std::isfinite(v)) << round << " " << c;
                // A wide limit that catches a feedback running away; it is not the range of the
                // output.
                ASSERT_LT(std::fabs(v), 1e4f) << round << " " << c;
            }
        }
        EXPECT_EQ(allocations.count(), 0);
    }
}

TEST(Korvane_ADSR, AVoiceThatNeverHadANoteStaysSilentAfterStartUp) {
    EnvelopeRig e(44100.0f);
    for (int v = 0; v < 4; ++v) {
        // The voices share this flag, so it is raised again for each one; otherwise the 0 left by
        // the voice before would hide a voice that reports nothing.
        e.rig.ctx().modActivity[e.src] = 1;
        e.rig.run(*e.env, v);
        for (float x : e.rig.span(e.src))
            EXPECT_EQ(x, 0.0f) << v;
        EXPECT_EQ(e.rig.activity(e.src), 0);
    }
}

// A chunk of four units gives what four chunks of one unit give, bit for bit, through the sustain
// the units stand in: whether the time and level sources stand or move from unit to unit (each
// read at its unit's first value), the envelope's own output read back, the snappy mode.
TEST(Korvane_ADSR, AChunkGivesWhatItsUnitsGiveOneByOne) {
    struct Case {
        const char* name;
        bool rateFromOwn, levelFromOwn, snappy;
        int rateUnit, levelUnit; // the unit whose source values step, -1: none
    };
    const Case cases[] = {
        {"sources stand", false, false, false, -1, -1},
        {"the level source steps at unit 2", false, false, false, -1, 2},
        {"the rate source steps at unit 1", false, false, false, 1, -1},
        {"own output for both", true, true, false, -1, -1},
        {"snappy", false, false, true, -1, -1},
        {"snappy, the level steps at unit 3", false, false, true, -1, 3},
    };
    // Windows 60 and 61 serve as the rate and level sources, and the test fills them itself before
    // each chunk.
    constexpr std::int32_t kModBuffer = 60;
    int standingUnits = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EnvelopeRig e(48000.0f);
        e.set(Korvane_ADSR::kAttack, 5);
        e.set(Korvane_ADSR::kDecay, 20);
        e.set(Korvane_ADSR::kSustain, 60);
        e.set(Korvane_ADSR::kRateMod, 30);
        e.set(Korvane_ADSR::kLevelMod, 40);
        e.set(Korvane_ADSR::kSnappyMode, c.snappy ? 1.0f : 0.0f);
        e.rig.setParamRaw(*e.env, Korvane_ADSR::kRateModSource,
                          static_cast<float>(c.rateFromOwn ? e.src : kModBuffer));
        e.rig.setParamRaw(*e.env, Korvane_ADSR::kLevelModSource,
                          static_cast<float>(c.levelFromOwn ? e.src : kModBuffer + 1));
        // Both voices get the same gate and read the same parameters, so the one intended
        // difference is how their chunks are split into runs.
        for (std::int32_t v : {0, 1})
            e.rig.gate(v, AM_GateKind::kGateOn, 0.8f);
        for (int k = 0; k < 400; ++k) {
            // Mostly standing sources; every 7th chunk a source steps from one unit to the chunk's end.
            float* rate = e.rig.ctx().modWindows[kModBuffer];
            float* level = e.rig.ctx().modWindows[kModBuffer + 1];
            // A step lasts from the first value of its unit to the chunk's end: for unit 2 in
            // chunks 0, 7, 14 and so on, values 8 to 15 change. The next chunk is back at the
            // standing value, so the envelope meets the change in both directions.
            const auto stepped = [k](int unit, int i) { return unit >= 0 && k % 7 == 0 && i >= 4 * unit; };
            for (int i = 0; i < 16; ++i) {
                rate[i] = stepped(c.rateUnit, i) ? -4.0f : 0.2f;
                level[i] = stepped(c.levelUnit, i) ? 0.55f : 0.5f;
            }
            float whole[16], units[16];
            e.rig.run(*e.env, 0, 0, 4);
            // Copied at once, because voice 1 writes to the same window in the loop below.
            std::memcpy(whole, e.rig.ctx().modWindows[e.src], sizeof whole);
            for (std::int32_t u = 0; u < 4; ++u)
                e.rig.run(*e.env, 1, u, 1);
            std::memcpy(units, e.rig.ctx().modWindows[e.src], sizeof units);
            // Time moves on once, after both voices have rendered the same 64 frames.
            e.rig.advance();
            for (int i = 0; i < 16; ++i)
                ASSERT_EQ(std::bit_cast<std::uint32_t>(whole[i]), std::bit_cast<std::uint32_t>(units[i]))
                    << k << " value " << i;
            // The level is compared as well, because a difference in the state may show in the
            // output only some chunks later.
            ASSERT_EQ(std::bit_cast<std::uint32_t>(e.state(0).level),
                      std::bit_cast<std::uint32_t>(e.state(1).level))
                << k;
            ASSERT_EQ(e.state(0).stage, e.state(1).stage) << k;
            // A unit stands when its first value equals both the last value of the unit before and
            // its own last value. Unit 0 is left out, having no unit before it in this chunk.
            for (int u = 1; u < 4; ++u)
                standingUnits += whole[4 * u] == whole[4 * u - 1] && whole[4 * u] == whole[4 * u + 3];
        }
        EXPECT_EQ(e.state(0).stage, Korvane_ADSR::kSustainStage);
    }
    // Six cases of 400 chunks with 3 units counted give at most 7200. If hardly any unit stood,
    // the comparison above would say little about the sustain, so more than 1000 are required.
    EXPECT_GT(standingUnits, 1000) << "no unit stands";
}
