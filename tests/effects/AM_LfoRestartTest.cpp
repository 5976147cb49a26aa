// The LFO's restart modes and the envelopes it triggers through its gate messages.
#include "effects/AM_Lfo.h"
#include "synth/Korvane_ADSR.h"

#include "params/AM_GateMessages.h"
#include "params/AM_VoiceServices.h"
#include "support/VoiceModuleRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

namespace {

// Keeps gate-on and gate-off messages in arrival order, with the message's index stored as the
// voice. Other kinds go on to the base class unrecorded, so the list's size counts gates alone.
class GateCounter : public AM_AudioObject {
public:
    GateCounter(AM_AudioObjectOwner* owner, const char* name) : AM_AudioObject(owner, name) {
        messageMask |= AM_GateMessage::kReceivers;
    }
    std::int32_t getVoiceDataSize() override { return 0; }
    std::int32_t getSharedDataSize() override { return 0; }
    void receiveMessage(AM_Object* sender, std::int32_t kind, std::int32_t index, void* data) override {
        if (kind == AM_GateMessage::kGateOn || kind == AM_GateMessage::kGateOff)
            messages.push_back({kind, index});
        AM_AudioObject::receiveMessage(sender, kind, index, data);
    }
    struct Message {
        std::int32_t kind, voice;
    };
    std::vector<Message> messages;
};

// Takes gate messages (as an envelope does) and writes them, with its tag, to a log it shares.
class TaggedGateReceiver : public AM_AudioObject {
public:
    struct Entry {
        char tag;
        std::int32_t kind, voice;
    };
    TaggedGateReceiver(AM_AudioObjectOwner* owner, const char* name) : AM_AudioObject(owner, name) {
        messageMask |= AM_GateMessage::kReceivers;
    }
    std::int32_t getVoiceDataSize() override { return 0; }
    std::int32_t getSharedDataSize() override { return 0; }
    void receiveMessage(AM_Object* sender, std::int32_t kind, std::int32_t index, void* data) override {
        // Gates that arrive before a test sets the log are dropped here instead of reaching a null
        // pointer. The order test depends on this, as it engages the rig first and hands out tags
        // and log afterwards.
        if ((kind == AM_GateMessage::kGateOn || kind == AM_GateMessage::kGateOff) && log != nullptr)
            log->push_back({tag, kind, index});
        AM_AudioObject::receiveMessage(sender, kind, index, data);
    }
    char tag = '?';
    // Not owned. Several receivers point at one log, so the order of its entries is the order in
    // which the receivers were reached.
    std::vector<Entry>* log = nullptr;
};

// An LFO and a gate counter in one rig of four voices, with the restart mode set last. The depth
// modulation is set to 0 so that the waves run at full depth without a depth source.
struct RestartRig {
    explicit RestartRig(std::int32_t restart, float rate = 44100.0f) : rig(rate, 4) {
        lfo = &rig.add<AM_Lfo>("LFO1: LFO1");
        lfo->setFadeCurve(1);
        lfo->setDelayScale(2.5f);
        counter = &rig.add<GateCounter>("Cnt: Counter");
        rig.engage();
        src = ktest::VoiceModuleRig::sourceOf(*lfo);
        set(AM_Lfo::kDepthModDepth, 0);
        set(AM_Lfo::kRestart, static_cast<float>(restart));
    }
    void set(std::int32_t index, float value) { rig.setParam(*lfo, index, value); }
    AM_LfoVoice& state(std::int32_t voice) { return *lfo->voiceAt(voice); }
    // Joins the four output windows into one vector, so that a single comparison covers all the
    // waves. It reads what the last run left there, so copy the result before running another
    // voice.
    std::vector<float> outputs() {
        std::vector<float> all;
        for (int o = 0; o < 4; ++o) {
            const std::vector<float> s = rig.span(src + o);
            all.insert(all.end(), s.begin(), s.end());
        }
        return all;
    }

    ktest::VoiceModuleRig rig;
    AM_Lfo* lfo = nullptr;
    GateCounter* counter = nullptr;
    std::int32_t src = 0;
};

} // namespace

TEST(AM_LfoRestart, GateRestartsTheVoiceAndForcesItsGate) {
    RestartRig r(AM_Lfo::kGateRestart);
    r.set(AM_Lfo::kSync, -3);
    // Seven chunks of 16 values at 10 Hz move the phase to about 0.1 (112 x 4 x 10 / 44100). A
    // restart can be seen only from a phase that has left zero.
    for (int c = 0; c < 7; ++c) {
        r.rig.run(*r.lfo, 2);
        r.rig.advance();
    }
    EXPECT_GT(r.state(2).phase, 0.0);
    r.counter->messages.clear();
    // The gate kind that asks for no restart still restarts the LFO in this mode: phase, fade and
    // unit count return to zero before anything is rendered, and one forced gate goes out for the
    // voice.
    r.rig.gate(2, AM_GateKind::kGateOnNoRestart);
    EXPECT_EQ(r.state(2).phase, 0.0);
    EXPECT_EQ(r.state(2).fade, 0.0f);
    EXPECT_EQ(r.state(2).unitsSinceRestart, 0);
    ASSERT_EQ(r.counter->messages.size(), 1u);
    EXPECT_EQ(r.counter->messages[0].kind, AM_GateMessage::kGateOn);
    EXPECT_EQ(r.counter->messages[0].voice, 2);
    // Symmetry at or below Phase: the forced gate is off.
    r.set(AM_Lfo::kSymmetry, 10);
    r.set(AM_Lfo::kPhase, 20);
    r.rig.gate(2, AM_GateKind::kGateOn);
    EXPECT_EQ(r.counter->messages.back().kind, AM_GateMessage::kGateOff);
    // Releases and fades restart nothing.
    r.rig.run(*r.lfo, 2);
    // Read after a run, so the phase is no longer zero and a restart by either of the next two
    // gates would change it. The comparison is exact because nothing is rendered in between.
    const double phase = r.state(2).phase;
    r.rig.gate(2, AM_GateKind::kGateOff);
    r.rig.gate(2, AM_GateKind::kFadeOut);
    EXPECT_EQ(r.state(2).phase, phase);
}

TEST(AM_LfoRestart, RandomStartsEachNoteAtADrawnPhase) {
    RestartRig r(AM_Lfo::kRandomRestart);
    std::vector<double> phases;
    for (int k = 0; k < 8; ++k) {
        // Eight notes over four voices, so each voice is started twice. The phase is read before
        // any run, which shows that the gate itself draws it.
        r.rig.gate(k % 4, AM_GateKind::kGateOn);
        phases.push_back(r.state(k % 4).phase);
    }
    for (double p : phases) {
        EXPECT_GE(p, 0.0);
        EXPECT_LT(p, 1.0);
    }
    EXPECT_NE(phases[0], phases[1]);
    EXPECT_NE(phases[1], phases[2]);
}

TEST(AM_LfoRestart, SyncJumpsToTheSongPositionAtTheNextSpan) {
    RestartRig r(AM_Lfo::kSyncRestart);
    r.set(AM_Lfo::kSync, 4); // "1/4": one cycle per quarter note
    r.rig.ctx().unitCounter = 1000;
    // Counted in quarter notes: with one cycle per quarter, 3.3 lies 0.3 into its cycle, below the
    // default symmetry of 0.5, so the gate is on.
    r.rig.ctx().songPosition = 3.3;
    r.rig.gate(1, AM_GateKind::kGateOn);
    // The gate only marks the jump as pending and the phase moves when the next span is rendered.
    // The gate message does not wait: it is already sent, judged from the song position.
    EXPECT_EQ(r.state(1).resyncPending, 1);
    ASSERT_FALSE(r.counter->messages.empty());
    EXPECT_EQ(r.counter->messages.back().kind, AM_GateMessage::kGateOn); // 0.3 of the cycle: rising
    // One unit from the chunk's start, which is four values. The phase therefore ends four
    // increments past the jump: 0.3 + 4 x 0.000181, about 0.3007.
    r.rig.run(*r.lfo, 1, 0, 1);
    const double inc = 4.0 / 44100.0 * 120.0 / 60.0;
    EXPECT_NEAR(r.state(1).phase, static_cast<float>(0.3) + 4.0 * inc, 1e-6);
    EXPECT_EQ(r.state(1).resyncPending, 0);

    r.rig.ctx().songPosition = 5.7;
    r.rig.gate(1, AM_GateKind::kGateOn);
    EXPECT_EQ(r.counter->messages.back().kind, AM_GateMessage::kGateOff); // 0.7: falling
    r.rig.run(*r.lfo, 1, 0, 1);
    EXPECT_NEAR(r.state(1).phase, static_cast<float>(0.7) + 4.0 * inc, 1e-6);
}

TEST(AM_LfoRestart, SyncAtTempoZeroStaysAtPhaseZeroWithoutNaN) {
    // One free rate (-2, 1 Hz) and one synced to the tempo (4). A tempo of zero must stop only the
    // synced one.
    for (std::int32_t sync : {-2, 4}) {
        SCOPED_TRACE(sync);
        RestartRig r(AM_Lfo::kSyncRestart);
        r.set(AM_Lfo::kSync, static_cast<float>(sync));
        r.rig.setTempo(0.0);
        // A quarter of the way into a cycle, so a synced LFO that still jumped to the song
        // position would end at 0.25 and not at the expected 0.
        r.rig.ctx().songPosition = 12.25;
        r.rig.gate(0, AM_GateKind::kGateOn);
        r.rig.run(*r.lfo, 0, 0, 1);
        const double phase = r.state(0).phase;
        EXPECT_TRUE(std::isfinite(phase));
        if (sync >= 0) {
            EXPECT_EQ(phase, 0.0); // no song time to follow, no synced motion
        } else {
            EXPECT_NEAR(phase, 4.0 * 4.0 / 44100.0, 1e-12); // free rates keep running from 0
        }
        for (int c = 0; c < 50; ++c) {
            r.rig.run(*r.lfo, 0);
            for (float v : r.outputs())
                ASSERT_TRUE(std::isfinite(v));
        }
        EXPECT_TRUE(std::isfinite(r.state(0).phase));
    }
}

TEST(AM_LfoRestart, SingleSharesTheFirstNotesCycleWithOverlappingNotes) {
    RestartRig r(AM_Lfo::kSingleRestart);
    EXPECT_TRUE(r.lfo->needsPreRun());
    r.set(AM_Lfo::kSync, -3);
    // The voice circuit reports the first voice after silence, then starts voice 2.
    r.lfo->receiveMessage(nullptr, AM_VoiceMessage::kFirstVoiceStarted, 0, nullptr);
    r.rig.gate(2, AM_GateKind::kGateOn);
    // The gate leaves the voice pending, and the first run of that voice takes the restart and
    // sets this back to -1. The order matters: the message for the first voice comes before the
    // gate.
    EXPECT_EQ(r.lfo->getPendingRestartVoice(), 2);
    std::vector<float> first, second;
    for (int c = 0; c < 10; ++c) {
        r.rig.run(*r.lfo, 2); // the current voice, pre-run
        r.rig.advance();
    }
    EXPECT_EQ(r.lfo->getPendingRestartVoice(), -1);
    // Only voice 2 has been run, yet the phase is read from voice 0: in single mode the shared
    // cycle lives in the state of voice 0.
    const double sharedPhase = r.state(0).phase;
    EXPECT_GT(sharedPhase, 0.0);
    // A second note while the first sounds: no restart, no cycle of its own.
    r.rig.gate(3, AM_GateKind::kGateOn);
    EXPECT_EQ(r.state(0).phase, sharedPhase);
    EXPECT_EQ(r.lfo->getPendingRestartVoice(), -1);
    for (int c = 0; c < 40; ++c) {
        // Voices 3, 2 and 3 again are run before the rig advances, so all three runs belong to the
        // same chunk. They must give equal outputs: the shared cycle moves once per chunk, however
        // many voices read it.
        r.rig.run(*r.lfo, 3); // current voice, pre-run
        const std::vector<float> a = r.outputs();
        r.rig.run(*r.lfo, 2);
        const std::vector<float> b = r.outputs();
        r.rig.run(*r.lfo, 3);
        const std::vector<float> again = r.outputs();
        EXPECT_EQ(a, b) << c;
        EXPECT_EQ(a, again) << c;
        r.rig.advance();
    }
    // Gates of the shared cycle go to every voice.
    ASSERT_FALSE(r.counter->messages.empty());
    for (const auto& m : r.counter->messages)
        EXPECT_EQ(m.voice, -1);
    r.set(AM_Lfo::kRestart, AM_Lfo::kGateRestart);
    EXPECT_FALSE(r.lfo->needsPreRun());
}

TEST(AM_LfoRestart, AnEnvelopeTriggeredByTheLfoFollowsItsSquare) {
    static const AM_NameSlot names[6] = {"Gate", "Loop", "LFO1", "LFO2", "ModSeq1", "ModSeq2"};
    ktest::VoiceModuleRig rig(48000.0f, 2);
    Korvane_ADSR& env = rig.add<Korvane_ADSR>("ENV1: Env1");
    env.setTriggerSourceNames(names, 6);
    AM_Lfo& lfo = rig.add<AM_Lfo>("LFO1: LFO1");
    rig.engage();
    rig.setParam(lfo, AM_Lfo::kSync, -3); // 10 Hz
    rig.setParam(lfo, AM_Lfo::kDepthModDepth, 0);
    // An index into the names above: 2 is "LFO1", so the envelope follows the LFO's gates and not
    // the note's.
    rig.setParam(env, Korvane_ADSR::kTrigger, 2);
    rig.setParam(env, Korvane_ADSR::kAttack, 5);
    rig.setParam(env, Korvane_ADSR::kRelease, 5);
    rig.gate(1, AM_GateKind::kGateOn, 1.0f);
    const std::int32_t out = ktest::VoiceModuleRig::sourceOf(env);
    int peaks = 0;
    bool high = false;
    for (int c = 0; c < 48000 / 64; ++c) { // one second
        rig.runAll(1);
        rig.advance();
        for (float v : rig.span(out)) {
            // Counts a peak on passing 0.5 and arms again only below 0.1, so a wobble around 0.5
            // within one envelope is not counted twice. Ten cycles in the second give ten peaks,
            // with one to spare at the ends.
            if (!high && v > 0.5f) ++peaks;
            high = v > 0.5f ? true : (v < 0.1f ? false : high);
        }
    }
    EXPECT_NEAR(peaks, 10, 1);
    // Voice 0 holds no note: its envelope stays silent.
    rig.run(env, 0);
    for (float v : rig.span(out))
        EXPECT_EQ(v, 0.0f);
}

TEST(AM_LfoRestart, GateMessagesReachEveryReceiverInTheHostsOrder) {
    ktest::VoiceModuleRig rig(48000.0f, 2);
    std::vector<TaggedGateReceiver::Entry> log;
    // Receivers before and after the LFO, with modules that take no gate message between them.
    TaggedGateReceiver& a = rig.add<TaggedGateReceiver>("RcA: ReceiverA");
    AM_Lfo& lfo = rig.add<AM_Lfo>("LFO1: LFO1");
    rig.add<AM_Lfo>("LFO2: LFO2");
    TaggedGateReceiver& b = rig.add<TaggedGateReceiver>("RcB: ReceiverB");
    rig.add<AM_Lfo>("LFO3: LFO3");
    TaggedGateReceiver& c = rig.add<TaggedGateReceiver>("RcC: ReceiverC");
    rig.engage();
    for (auto [receiver, tag] : {std::pair{&a, 'a'}, std::pair{&b, 'b'}, std::pair{&c, 'c'}}) {
        receiver->tag = tag;
        receiver->log = &log;
    }
    rig.setParam(lfo, AM_Lfo::kSync, -3); // 10 Hz: 20 changes of the gate a second
    rig.setParam(lfo, AM_Lfo::kDepthModDepth, 0);
    for (int chunk = 0; chunk < 48000 / 64; ++chunk) {
        // Only the first LFO is run, so the log holds gates from this one sender and the other two
        // LFOs merely stand between the receivers.
        rig.run(lfo, 1);
        rig.advance();
    }
    ASSERT_GE(log.size(), 3u * 19u);
    // Each gate must appear three times, once per receiver, so the log is read in groups of three.
    // 19 changes are asked for where 20 are due, as the last may fall outside the second.
    ASSERT_EQ(log.size() % 3, 0u);
    for (std::size_t i = 0; i < log.size(); i += 3) {
        EXPECT_EQ(log[i].tag, 'a') << i;
        EXPECT_EQ(log[i + 1].tag, 'b') << i;
        EXPECT_EQ(log[i + 2].tag, 'c') << i;
        for (std::size_t k = i + 1; k < i + 3; ++k) {
            EXPECT_EQ(log[k].kind, log[i].kind) << k;
            EXPECT_EQ(log[k].voice, 1) << k;
        }
        // The gate alternates.
        if (i >= 3) {
            // Three entries back is the same receiver's entry for the gate before.
            EXPECT_NE(log[i].kind, log[i - 3].kind) << i;
        }
    }
}
