// The voice circuit's chunk renderer: where each voice's chunk is cut, what starts, releases and
// fades send and do, the voice's control-rate sources, and its module chain.
#include "engine/AM_ParameterProcessor.h"
#include "foundation/AM_Log.h"
#include "params/AM_RunFlags.h"
#include "params/AM_SourceReader.h"
#include "support/AllocationCounter.h"
#include "support/LogCapture.h"
#include "voices/VoiceCircuitRig.h"
#include "voices/VoiceRenderRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

using ktest::RenderRig;
namespace P = AM_VoiceParam;

namespace {

// The voice that plays (or is about to play) the key, -1 when none.
std::int32_t voiceOf(RenderRig& rig, std::int32_t key) {
    for (std::int32_t i = 0; i < AM_VoiceCircuit::kMaxVoices; ++i) {
        const voiceData& v = rig.voice(i);
        // An idle voice may still carry the key of its last note, so the key alone isn't enough.
        // When several voices play one key, the lowest index is returned.
        if (v.event.keyIndex == key && v.state != AM_VoiceState::kIdle) return i;
    }
    return -1;
}

// Writes the gates the tap received as voice/kind pairs in order of arrival, so "0/1 0/0" is a
// gate-on followed by a gate-off of voice 0. An empty string means that no gate was sent.
std::string gateKinds(const ktest::SourceTap& tap) {
    std::string out;
    for (const auto& g : tap.gates) {
        if (!out.empty()) out += ' ';
        out += std::to_string(g.voice);
        out += '/';
        out += std::to_string(g.kind);
    }
    return out;
}

// Messages logged while rendering wait in the audio thread's log until they are flushed, so a test
// calls this before it asks its LogCapture.
void flushLog() {
    AM_flushAudioThreadLog();
}

} // namespace

// ---------------------------------------------------------------- chunk cutting

TEST(AM_VoiceRender, ANoteOnInsideAChunkRendersOnlyTheRestOfASilentVoice) {
    // A unit is 16 frames and a chunk is four units. The voice was silent before its start at
    // frame 32, so units 0 and 1 are not rendered for it, and its only span starts at unit 2 and
    // is two units long.
    RenderRig rig;
    rig.on(0, 60, 100, 32); // unit 2
    rig.chunk();
    const std::int32_t v = voiceOf(rig, 60);
    ASSERT_GE(v, 0);
    EXPECT_EQ(rig.tap->spans(), std::to_string(v) + ":2+2");
    EXPECT_EQ(rig.voice(v).playing, AM_VoicePlaying::kSounding);
    EXPECT_EQ(rig.voice(v).state, AM_VoiceState::kActive);
    EXPECT_EQ(rig.voice(v).chunksTillNextEvent, AM_VoiceMarker::kAfterStart); // a marker, not a time
}

TEST(AM_VoiceRender, AVoiceUnplayedForDaysKeepsItsCountAtItsLimit) {
    RenderRig rig;
    rig.chunk();
    // One below the limit, so that the four units of the next chunk would overflow a plain
    // addition. The count has to stop at INT32_MAX, as a wrapped negative value would make the
    // longest unused voice look like none of the others.
    for (std::int32_t v = 0; v < AM_VoiceCircuit::kMaxVoices; ++v)
        rig.voice(v).unitsSinceEnd = INT32_MAX - 1;
    rig.chunk(); // four units more: past the limit
    for (std::int32_t v = 0; v < AM_VoiceCircuit::kMaxVoices; ++v)
        EXPECT_EQ(rig.voice(v).unitsSinceEnd, INT32_MAX) << "voice " << v;
    rig.on(0, 60);
    rig.chunk();
    // Starting a note sets the count back to zero, from the limit as from any other value.
    EXPECT_EQ(rig.voice(voiceOf(rig, 60)).unitsSinceEnd, 0);
}

TEST(AM_VoiceRender, ASoundingVoiceWithAnEventRendersBeforeAndAfterIt) {
    RenderRig rig;
    rig.on(0, 60);
    rig.chunk();
    const std::int32_t v = voiceOf(rig, 60);
    // Only the runs are cleared. The gate-on of the first chunk stays in the tap's gates, which is
    // why the gate list below begins with it.
    rig.tap->runs.clear();
    // Frame 32 is unit 2, so the chunk is cut there: two units are rendered with the gate held,
    // then the gate-off is sent and the other two are rendered.
    rig.off(0, 60, 32);
    rig.chunk();
    const std::string s = std::to_string(v);
    EXPECT_EQ(rig.tap->spans(), s + ":0+2 " + s + ":2+2");
    EXPECT_EQ(gateKinds(*rig.tap), s + "/1 " + s + "/0");
    EXPECT_EQ(rig.voice(v).state, AM_VoiceState::kReleasing);
}

// ---------------------------------------------------------------- release and fades

TEST(AM_VoiceRender, ANoteOffFadesTheGateByOne448thPerValueFor111Units) {
    // The release lowers a linear gate by 1/448 per control value, and the gate source is its
    // square. With four values a unit, value 4 is (1 - 4/448)^2, about 0.982.
    RenderRig rig;
    rig.on(0, 60);
    rig.chunk();
    const std::int32_t v = voiceOf(rig, 60);
    ASSERT_FLOAT_EQ(rig.tap->runs.back().values[0].front(), 1.0f);
    rig.off(0, 60);
    rig.tap->runs.clear();
    rig.chunk();
    ASSERT_EQ(rig.tap->gates.back().kind, AM_GateKind::kGateOff);
    EXPECT_EQ(rig.tap->gates.back().velocity, 0.0f);
    const std::vector<float>& gate = rig.tap->runs.back().values[0];
    for (std::size_t i = 0; i < gate.size(); ++i) {
        const float g = 1.0f - static_cast<float>(i) / 448.0f;
        EXPECT_NEAR(gate[i], g * g, 1e-5) << i;
    }
    // The gate source is marked active while the fade moves it, and the mark has to go once the
    // fade is over, as checked further down.
    EXPECT_EQ(rig.context().modActivity[rig.b], 1);
    // 111 units in all: 26 more chunks leave 3 units, the next one ends the fade.
    rig.chunks(26);
    EXPECT_EQ(rig.voice(v).releaseUnits, 3);
    EXPECT_GT(rig.current(0), 0.0f);
    rig.chunk();
    EXPECT_EQ(rig.voice(v).releaseUnits, 0);
    EXPECT_EQ(rig.voice(v).gate, 0.0f);
    EXPECT_EQ(rig.context().modActivity[rig.b], 0);
    EXPECT_LT(rig.current(0), 1e-4f); // the last value before the end: (3 / 448)^2 or so
}

TEST(AM_VoiceRender, AReleaseUnderFourUnitsAfterTheStartStillSoundsFourUnits) {
    RenderRig rig;
    rig.on(0, 60, 100, 16); // unit 1
    rig.off(0, 60, 32);     // unit 2: before the start has been rendered
    const std::int32_t v = voiceOf(rig, 60);
    // The note-off arrives while the start is still waiting to be rendered, so it is kept as
    // pending instead of cancelling the note or being lost.
    ASSERT_EQ(rig.voice(v).pendingRelease, 1);
    std::int32_t unitsBeforeOff = 0;
    // Renders until the tap has received its second gate, the gate-off, with four chunks as the
    // bound so that a release that never comes fails the checks below instead of looping on.
    for (int c = 0; c < 4 && rig.tap->gates.size() < 2; ++c) {
        rig.tap->runs.clear();
        rig.chunk();
        // The number of gates is read after the chunk, so the runs of the chunk that holds the
        // gate-off are left out. The sum is therefore a lower bound of what sounded before the
        // release.
        for (const auto& r : rig.tap->runs)
            if (rig.tap->gates.size() < 2 || r.start + r.length <= 0) unitsBeforeOff += r.length;
    }
    ASSERT_EQ(gateKinds(*rig.tap), std::to_string(v) + "/1 " + std::to_string(v) + "/0");
    EXPECT_GE(unitsBeforeOff, 4);
}

// A retrigger: all voices busy, the next note takes the released voice while it still sounds.
struct RetriggerCase {
    // 0 makes a sounding voice fade out before its next note starts; any other value hands the
    // voice to the new note at once, without restarting its envelopes.
    std::int32_t continuousEnv;
};
class AM_VoiceRenderRetrigger : public ::testing::TestWithParam<RetriggerCase> {};

TEST_P(AM_VoiceRenderRetrigger, ASoundingVoiceFadesFirstUnlessEnvelopesContinue) {
    const bool continuous = GetParam().continuousEnv != 0;
    RenderRig rig;
    rig.set(P::kVoices, 7); // 16 voices, all of them held below
    rig.set(P::kContinuousEnv, GetParam().continuousEnv);
    // Keys 48 to 63 occupy all sixteen voices, so the later note has no free voice to go to and
    // must take one that is in use.
    for (std::int32_t k = 0; k < 16; ++k)
        rig.on(0, static_cast<float>(48 + k));
    rig.chunk();
    const std::int32_t v60 = voiceOf(rig, 60);
    rig.off(0, 60);
    rig.chunk();
    ASSERT_EQ(rig.voice(v60).playing, AM_VoicePlaying::kSounding);
    rig.tap->gates.clear();
    // Key 80 lies outside the sixteen held keys, so looking it up can only find the new note's
    // voice.
    rig.on(0, 64 + 16, 64);
    const std::int32_t v = voiceOf(rig, 64 + 16);
    ASSERT_EQ(v, v60) << "the released voice is taken";
    rig.chunk();
    if (continuous) {
        // With continuous envelopes the change happens within this one chunk: a single gate
        // without restart, and the voice already has the new key.
        ASSERT_EQ(rig.tap->gates.size(), 1u);
        EXPECT_EQ(rig.tap->gates[0].kind, AM_GateKind::kGateOnNoRestart);
        EXPECT_EQ(rig.voice(v).key, 80);
        return;
    }
    ASSERT_EQ(rig.tap->gates.size(), 1u);
    EXPECT_EQ(rig.tap->gates[0].kind, AM_GateKind::kFadeOut);
    // The fade-out gate carries the velocity of the note that is waiting, not that of the note
    // being faded.
    EXPECT_NEAR(rig.tap->gates[0].velocity, 64.0f / 127.0f, 1e-6);
    EXPECT_EQ(rig.voice(v).playing, AM_VoicePlaying::kFading);
    // gate^2, the gate falling by 1/112 per value from where its release had brought it.
    const std::vector<float>& gate = rig.tap->lastRunOf(v).values[0];
    // The release before the retrigger rendered one chunk of 16 values, so the linear gate stands
    // at 1 - 16/448, about 0.964. The fade must go on from there, because starting again from 1
    // would be heard as a jump.
    EXPECT_NEAR(std::sqrt(gate[0]), 1.0f - 16.0f / 448.0f, 1e-5);
    for (std::size_t i = 0; i + 1 < gate.size(); ++i)
        EXPECT_NEAR(std::sqrt(gate[i]) - std::sqrt(gate[i + 1]), 1.0f / 112.0f, 1e-5);
    // 28 units of fade, then the start.
    rig.chunks(6);
    // With the chunk in which the fade began, seven chunks or 28 units have now been rendered, and
    // still only the fade-out gate has been sent. The gate-on belongs to the chunk after them.
    EXPECT_EQ(rig.tap->gates.size(), 1u);
    rig.chunk();
    ASSERT_EQ(rig.tap->gates.size(), 2u);
    EXPECT_EQ(rig.tap->gates[1].kind, AM_GateKind::kGateOn);
    EXPECT_NEAR(rig.tap->gates[1].velocity, 64.0f / 127.0f, 1e-6);
    EXPECT_EQ(rig.voice(v).key, 80);
    // The new note starts from the full gate, not from the level where the fade ended.
    EXPECT_FLOAT_EQ(rig.tap->lastRunOf(v).values[0].front(), 1.0f);
}
INSTANTIATE_TEST_SUITE_P(ContinuousEnv, AM_VoiceRenderRetrigger,
                         ::testing::Values(RetriggerCase{0}, RetriggerCase{1}), [](const auto& info) {
                             // The test framework allows only letters, digits and underscores in
                             // these names, so the value is turned into a word.
                             return info.param.continuousEnv ? std::string("On") : std::string("Off");
                         });

// ---------------------------------------------------------------- end of voices

TEST(AM_VoiceRender, AChildThatEndsTheVoiceStopsItsRendering) {
    // Declared before the rig, so it is destroyed after the rig and its host.
    ktest::MessageObserver observer;
    RenderRig rig;
    observer.setHost(rig.vc->getHost());
    rig.on(0, 60);
    rig.on(0, 64);
    rig.chunk();
    const std::int32_t a = voiceOf(rig, 60), b = voiceOf(rig, 64);
    rig.off(0, 60);
    rig.off(0, 64);
    rig.chunk();
    // The tap ends this voice from inside its own run. By the end of that chunk the voice must be
    // both silent and idle, since either one alone would leave it half alive for the voice
    // ordering.
    rig.tap->endVoice = a;
    rig.chunk();
    EXPECT_EQ(rig.voice(a).playing, AM_VoicePlaying::kSilent);
    EXPECT_EQ(rig.voice(a).state, AM_VoiceState::kIdle);
    EXPECT_EQ(observer.count(30), 0); // b still sounds
    rig.tap->runs.clear();
    rig.tap->endVoice = b;
    rig.chunk();
    // The voice is still rendered for the whole chunk in which it is ended, and only later chunks
    // leave it out.
    EXPECT_EQ(rig.tap->spans(), std::to_string(b) + ":0+4");
    // Message 30 is sent when the last sounding voice ends. The end of the first voice did not
    // send it, and the silent chunks that follow don't repeat it.
    EXPECT_EQ(observer.count(30), 1);
    rig.tap->runs.clear();
    rig.chunks(3);
    EXPECT_EQ(rig.tap->spans(), ""); // the tap has no outputs: a silent current voice skips it
    EXPECT_EQ(observer.count(30), 1);
    // Detached while the rig and its host still exist, so the observer isn't left attached to a
    // destroyed host.
    observer.setHost(nullptr);
}

// With nothing sounding, voice 0 is the current voice. It keeps running the second tap, whose
// output others may read as modulation, and skips the first tap, which has no outputs.
TEST(AM_VoiceRender, ASilentCurrentVoiceRunsOnlyChildrenWithModulationOutputs) {
    RenderRig rig(48000.0f, {}, 0, true);
    rig.chunk();
    EXPECT_EQ(rig.tap->spans(), "");
    EXPECT_EQ(rig.tap2->spans(), "0:0+4");
}

// The silent current voice's children are told that nobody hears their audio; the voices heard
// are not, and the circuit's own records never keep the mark.
TEST(AM_VoiceRender, OnlyTheSilentCurrentVoicesChildrenAreMarkedSilent) {
    // The tap gets one output here, because without any it would not run for a silent voice and
    // there would be no flags to look at.
    RenderRig rig(48000.0f, {}, 1);
    rig.chunk();
    ASSERT_EQ(rig.tap->runs.size(), 1u);
    EXPECT_NE(rig.tap->runs.back().flags & AM_RunFlag::kSilentVoice, 0);
    rig.on(0, 60);
    rig.chunk();
    EXPECT_EQ(rig.tap->runs.back().flags & AM_RunFlag::kSilentVoice, 0);
    // The mark has to be set on a voice's copy of the record. Set on the circuit's shared records
    // it would stay there and reach voices that are heard.
    const auto* shared = rig.vc->getCircuitState();
    for (std::int32_t i = 0; i < shared->runRecordCount; ++i)
        EXPECT_EQ(shared->runRecords[i].flags & AM_RunFlag::kSilentVoice, 0) << i;
}

namespace {

// A child that reads a source by fixed wiring, as the product's voice module reads its envelopes.
// One that keeps its words (keep, at once) is read without the call, as the envelopes are.
class WiredReader : public ktest::SourceTap {
public:
    using SourceTap::SourceTap;
    // Source n is bit n - 1 of the first word, which covers sources 1 to 23. The base class adds
    // its own bits first, and 0 in reads means that nothing is wired.
    void addSourcesRead(std::uint32_t words[2]) const override {
        SourceTap::addSourcesRead(words);
        if (reads >= 1 && reads <= 23) words[0] |= 1u << (reads - 1);
    }
    // Has to be called before read, since read hands the words over only when this is set.
    void keep() { keepsWords = true; }
    void read(std::int32_t source) {
        reads = source;
        // Handing over zero words is what withdraws an earlier source; without it the kept words
        // would still name the source after the wiring has gone.
        if (keepsWords) keepSourcesRead(source >= 1 && source <= 23 ? 1u << (source - 1) : 0u, 0u);
    }

private:
    std::int32_t reads = 0;
};

// The usage bits lie in the mantissa of a float between 1 and 2, which is why there are 23 of them
// and why 0x3F800000 is added. Source 5 gives bit 4 and so the word 0x3F800010. The copy moves the
// bits as they are, where an assignment could convert the number.
void setUsageWord(AM_CircuitContext& ctx, std::uint32_t bits) {
    const std::uint32_t word = 0x3F800000u | (bits & 0x7FFFFFu);
    std::memcpy(&ctx.modUsageWords[0], &word, sizeof word);
}

} // namespace

// A modulation source runs while a selector (its usage bit) or a module's fixed wiring reads one
// of its outputs, and not otherwise; other children run regardless. So for the silent current
// voice too, whose children are looked up in a list kept from the marks: the list follows them.
TEST(AM_VoiceRender, AModulationSourceNobodyReadsDoesNotRun) {
    for (const int take : {0, 1, 2, 3}) {
        // The four takes are all combinations: even ones play a note and odd ones leave the
        // current voice silent, while the last two let the reader keep its words instead of being
        // asked for them.
        const bool sounding = take % 2 == 0, keeping = take >= 2;
        SCOPED_TRACE(sounding ? "sounding voice" : "silent current voice");
        SCOPED_TRACE(keeping ? "reader keeps its words" : "reader asked");
        WiredReader* reader = nullptr;
        RenderRig rig(48000.0f, {}, 1, false, [&](ktest::TestEngine& e) {
            auto* vc = new AM_VoiceCircuit(&e);
            reader = new WiredReader(&e, "Wire: Wire", 0);
            if (keeping) reader->keep();
            vc->add(reader);
            return vc;
        });
        // Turns the tap into a modulation source, which makes its running depend on readers; an
        // ordinary child would run in every case below.
        rig.tap->becomeSource();
        const std::int32_t source = rig.tap->firstOutput;
        // Only sources 1 to 23 have a bit in the first usage word, and the shifts below rely on
        // this range.
        ASSERT_GE(source, 1);
        ASSERT_LE(source, 23);
        if (sounding) rig.on(0, 60);
        // The cases run in order on one rig, so each also checks the change from the one before:
        // the source stops when its reader goes and runs again when it is selected once more. The
        // fourth case selects the gate source, to show that the bit counts and not merely a word
        // with something in it.
        const struct {
            const char* name;
            std::uint32_t usage;
            std::int32_t wired;
            bool runs;
        } cases[] = {
            {"unread", 0, 0, false},
            {"selected", 1u << (source - 1), 0, true},
            {"wired", 0, source, true},
            {"another source selected", 1u << (rig.b - 1), 0, false},
            {"selected again", 1u << (source - 1), 0, true},
        };
        for (const auto& c : cases) {
            setUsageWord(rig.context(), c.usage);
            // The wiring is set before the chunk, as the renderer works out which sources are read
            // when it renders.
            reader->read(c.wired);
            rig.tap->runs.clear();
            reader->runs.clear();
            rig.chunk();
            EXPECT_EQ(rig.tap->runs.empty(), !c.runs) << c.name;
            // Without modulation outputs the reader runs for no silent voice.
            EXPECT_EQ(reader->runs.size(), sounding ? 1u : 0u) << c.name;
        }
    }
}

// An always-active source keeps its permanent usage mark, yet runs only while a selector names
// it, a module's wiring reads it or a modulation slot takes it; a mapper nobody reads still runs
// (its tap maps), told that its output is unread.
TEST(AM_VoiceRender, AnAlwaysActiveSourceRunsOnlyWhileSomethingReadsIt) {
    WiredReader* reader = nullptr;
    RenderRig rig(48000.0f, {}, 1, false, [&](ktest::TestEngine& e) {
        auto* vc = new AM_VoiceCircuit(&e);
        reader = new WiredReader(&e, "Wire: Wire", 0);
        vc->add(reader);
        return vc;
    });
    rig.tap->becomeSource();
    // Always active means that the usage mark is permanent, so that mark can no longer tell
    // whether anyone reads the source. The selected words, the wiring and the slots have to decide
    // instead.
    rig.tap->setAlwaysActive(true);
    const std::int32_t source = rig.tap->firstOutput;
    ASSERT_GE(source, 1);
    ASSERT_LE(source, 23);
    const std::uint32_t bit = 1u << (source - 1);
    // The slot only needs to name its source. It is never asked to change a target here, as this
    // test is about whether the source runs.
    AM_ModulationSlot slot;
    slot.source = source;
    slot.targetId = 0;
    rig.on(0, 60);
    const struct {
        const char* name;
        std::uint32_t selected;
        std::int32_t wired;
        bool slotted;
        bool runs;
    } cases[] = {
        {"marked permanently, unread", 0, 0, false, false},
        {"selected", bit, 0, false, true},
        {"wired", 0, source, false, true},
        {"in a modulation slot", 0, 0, true, true},
        {"unread again", 0, 0, false, false},
    };
    AM_CircuitContext& ctx = rig.context();
    for (const auto& c : cases) {
        setUsageWord(ctx, bit); // the permanent mark stays throughout
        // Unlike the usage word, this one holds the plain bits without a float around them.
        ctx.modSelectedWords[0] = c.selected;
        reader->read(c.wired);
        // A slot is seen only when the total, the circuit count and the row's own count all agree,
        // so the three are set and cleared together with the pointer.
        ctx.slotCount = c.slotted ? 1 : 0;
        ctx.circuitCount = c.slotted ? 1 : 0;
        ctx.applyTable[0].count = c.slotted ? 1 : 0;
        ctx.applyTable[0].slots[0] = c.slotted ? &slot : nullptr;
        rig.tap->runs.clear();
        rig.chunk();
        EXPECT_EQ(rig.tap->runs.empty(), !c.runs) << c.name;
    }
    // The slot is declared after the rig and is destroyed before it, so its pointer is taken out
    // of the apply table while both still exist.
    ctx.slotCount = ctx.circuitCount = ctx.applyTable[0].count = 0;
    ctx.applyTable[0].slots[0] = nullptr;
}

// The renderer itself notices that a sounding voice's key is no longer held. That takes two
// chunks: the first only schedules the release, and the second sends the gate-off and starts the
// fade.
TEST(AM_VoiceRender, ASoundingVoiceWhoseKeyIsNoLongerHeldIsReleased) {
    RenderRig rig;
    rig.on(0, 60);
    rig.chunk();
    const std::int32_t v = voiceOf(rig, 60);
    {
        AM_AudioThread::Scope audio;
        rig.vc->noteOff(0, 60.0f); // the key goes without a note-off reaching the voice
    }
    rig.chunk();
    EXPECT_EQ(rig.voice(v).state, AM_VoiceState::kScheduleRelease);
    rig.chunk();
    EXPECT_EQ(rig.voice(v).state, AM_VoiceState::kReleasing);
    EXPECT_EQ(rig.tap->gates.back().kind, AM_GateKind::kGateOff);
}

TEST(AM_VoiceRender, AnIdleVoiceMarkedPlayingIsLoggedAndRenderedIdle) {
    ktest::LogCapture log;
    RenderRig rig;
    rig.on(0, 60);
    rig.chunk();
    const std::int32_t v = voiceOf(rig, 60);
    // Makes a contradiction on purpose: the voice is idle by its state but still marked as
    // sounding. The state wins, so the voice is not rendered, and the log tells of the mismatch.
    rig.voice(v).state = AM_VoiceState::kIdle;
    rig.tap->runs.clear();
    rig.chunk();
    flushLog();
    EXPECT_TRUE(log.contains("ALERT! Playing is 1 but voice " + std::to_string(v) + " is idle"));
    EXPECT_EQ(rig.tap->spans(), ""); // idle: the tap has no outputs
}

// The ordering's consistency checks, each reached by the state it guards: a negative event time
// (logged, then taken as 0), and a context whose current voice is no voice of the circuit (the
// voice count shrank): no voice is current for that chunk, an empty order says so with the index,
// and the next chunk starts from the nearest voice.
TEST(AM_VoiceRender, OrderingChecksSeeANegativeEventTimeAndAMissingCurrentVoice) {
    const std::string negative = "Uh Oh, myVoiceData[ z ].chunksTillNextEvent < 0";
    const std::string missing = "somehow no current voice available";
    {
        ktest::LogCapture log;
        RenderRig rig;
        rig.on(0, 60);
        rig.chunk();
        const std::int32_t v = voiceOf(rig, 60);
        ASSERT_GE(v, 0);
        // A negative time would put the event before the chunk. The voice must come out of the
        // chunk with a time of zero or more, and the current voice isn't affected by the repair.
        rig.voice(v).chunksTillNextEvent = -3;
        rig.chunk();
        flushLog();
        EXPECT_TRUE(log.contains(negative)) << log.joined();
        EXPECT_GE(rig.voice(v).chunksTillNextEvent, 0);
        EXPECT_FALSE(log.contains(missing));
    }
    {
        ktest::LogCapture log;
        RenderRig rig;
        // No voice has the index 40. Nothing sounds either, so the rendering order ends up empty,
        // which is the only case that logs the index as well.
        rig.context().currentVoice = 40;
        rig.chunk();
        flushLog();
        EXPECT_TRUE(log.contains(missing)) << log.joined();
        EXPECT_TRUE(log.contains("no current Voice 40")) << log.joined();
        EXPECT_FALSE(log.contains(negative));
        // After the chunk the context names a real voice again, so the fault lasts for a single
        // chunk.
        EXPECT_GE(rig.context().currentVoice, 0);
        EXPECT_LT(rig.context().currentVoice, AM_VoiceCircuit::kMaxVoices);
    }
    {
        // A sounding voice keeps the order from being empty.
        ktest::LogCapture log;
        RenderRig rig;
        rig.on(0, 60);
        rig.chunk();
        // An index below zero is caught like one that is too high, but here the sounding voice is
        // still rendered, so the second message must not appear.
        rig.context().currentVoice = -2;
        rig.chunk();
        flushLog();
        EXPECT_TRUE(log.contains(missing)) << log.joined();
        EXPECT_FALSE(log.contains("no current Voice"));
    }
}

// A voice found scheduled for a fast release: the alert names a playing value other than
// sounding, and the 28-unit fade proceeds either way.
struct FastReleaseCase {
    const char* name;
    // The playing value forced on the voice before the chunk. Only sounding agrees with a
    // scheduled fast release, and the other two must raise the alert.
    std::int32_t playing;
    const char* alert; // nullptr: none
};
class AM_VoiceRenderFastRelease : public ::testing::TestWithParam<FastReleaseCase> {};

TEST_P(AM_VoiceRenderFastRelease, FadesOverTwentyEightUnitsAndAlertsUnlessSounding) {
    const FastReleaseCase& c = GetParam();
    ktest::LogCapture log;
    RenderRig rig;
    rig.on(0, 60);
    rig.chunk();
    const std::int32_t v = voiceOf(rig, 60);
    ASSERT_EQ(rig.context().currentVoice, v); // listed for rendering even when silent
    voiceData& d = rig.voice(v);
    // State and playing are set by hand after an ordinary start, which brings about combinations
    // that normal playing would not reliably produce.
    d.state = AM_VoiceState::kScheduleFastRelease;
    d.playing = c.playing;
    rig.tap->gates.clear();
    rig.tap->runs.clear();
    rig.chunk();
    EXPECT_EQ(log.count("ALERT:  myVoiceData[ voice ].state == voiceData::scheduleFastRelease while "),
              c.alert ? 1 : 0);
    if (c.alert != nullptr) {
        EXPECT_TRUE(log.contains(c.alert));
    }
    ASSERT_EQ(gateKinds(*rig.tap), std::to_string(v) + "/2");
    EXPECT_EQ(rig.tap->gates[0].velocity, 0.0f);
    EXPECT_EQ(d.state, AM_VoiceState::kFastReleasing);
    EXPECT_EQ(d.playing, AM_VoicePlaying::kFading);
    // The note counts as ended as soon as the fade begins, not when it is over, and the marker
    // below says which kind of event comes next.
    EXPECT_EQ(d.noteStarted, 0);
    EXPECT_EQ(d.chunksTillNextEvent, AM_VoiceMarker::kAfterFadeOut);
    // gate^2 from the full gate down by 1/112 per value, the whole chunk rendered as sounding.
    ASSERT_EQ(rig.tap->spans(), std::to_string(v) + ":0+4");
    const std::vector<float>& gate = rig.tap->runs.back().values[0];
    EXPECT_FLOAT_EQ(gate.front(), 1.0f);
    for (std::size_t i = 0; i + 1 < gate.size(); ++i)
        EXPECT_NEAR(std::sqrt(gate[i]) - std::sqrt(gate[i + 1]), 1.0f / 112.0f, 1e-5) << i;
    // With the first chunk of the fade this makes six chunks or 24 of the 28 units, so the voice
    // must still be fading; the next chunk completes it.
    rig.chunks(5);
    EXPECT_EQ(d.playing, AM_VoicePlaying::kFading); // 24 units
    rig.chunk();
    EXPECT_EQ(d.playing, AM_VoicePlaying::kSilent);              // 28 units
    // The linear gate of value 111 is 1 - 111/112 = 1/112, and the source holds its square. The
    // fade thus ends one step above zero.
    EXPECT_NEAR(rig.current(0), 1.0f / (112.0f * 112.0f), 1e-7); // the last of 112 values
    rig.chunk();
    // The voice turns silent in the chunk that ends the fade but becomes idle only in the chunk
    // after it.
    EXPECT_EQ(d.state, AM_VoiceState::kIdle);
    EXPECT_EQ(log.count("ALERT:"), c.alert ? 1 : 0); // once, not per chunk of the fade
}
INSTANTIATE_TEST_SUITE_P(
    Playing, AM_VoiceRenderFastRelease,
    ::testing::Values(
        FastReleaseCase{"Sounding", AM_VoicePlaying::kSounding, nullptr},
        FastReleaseCase{"Fading", AM_VoicePlaying::kFading,
                        "ALERT:  myVoiceData[ voice ].state == voiceData::scheduleFastRelease while "
                        "myVoiceData[ voice ].playing == 2"},
        FastReleaseCase{"Silent", AM_VoicePlaying::kSilent,
                        "ALERT:  myVoiceData[ voice ].state == voiceData::scheduleFastRelease while "
                        "myVoiceData[ voice ].playing == 0"}),
    [](const auto& info) { return std::string(info.param.name); });

// The arpeggiator mode releases a sounding voice once the scheduler's pedal lets go of it; the
// note store only records, so the voice here is set sounding directly.
struct ArpReleaseCase {
    const char* name;
    // hold sets up something that keeps the voice sounding and letGo takes it away again. Both may
    // be empty functions, which the test reads as a voice that is released in the first chunk.
    std::function<void(RenderRig&, voiceData&)> hold, letGo; // hold empty: nothing holds the voice
};
class AM_VoiceRenderArpRelease : public ::testing::TestWithParam<ArpReleaseCase> {};

TEST_P(AM_VoiceRenderArpRelease, ReleasesTheVoiceOnceNothingHoldsIt) {
    // Static, so that the lambda can use the array without capturing it.
    static const AM_NameSlot modes[2] = {"Poly", "arpeggiator"};
    RenderRig rig(48000.0f, [](AM_VoiceCircuit& vc) { vc.setVoiceModeNames(modes, 2); });
    rig.set(P::kMode, 1);
    // The name of the selected mode decides how it behaves, and this one is neither polyphonic nor
    // monophonic, so the release rules of those modes don't apply.
    ASSERT_FALSE(rig.vc->isPolyMode());
    ASSERT_FALSE(rig.vc->isMonoMode());
    // Every field that a real start would fill is set here: a full gate that doesn't move, no
    // fade, and the marker of a started voice. A field left out could make the renderer release or
    // restart the voice for another reason than the one tested.
    voiceData& d = rig.voice(0);
    d.state = AM_VoiceState::kActive;
    d.playing = AM_VoicePlaying::kSounding;
    d.noteStarted = 1;
    d.event.keyIndex = d.key = 60;
    d.event.velocity = 100;
    d.gate = 1.0f;
    d.gateStep = 0.0f;
    d.releaseUnits = voiceData::kNoFade;
    d.chunksTillNextEvent = AM_VoiceMarker::kAfterStart;
    // The hand-made voice is also made the current one, so that the context and the voice data
    // agree.
    rig.context().currentVoice = 0;
    const ArpReleaseCase& c = GetParam();
    if (c.hold) {
        c.hold(rig, d);
        // Two chunks, to show that the hold lasts and doesn't merely put the release off by one
        // chunk.
        rig.chunks(2);
        EXPECT_EQ(gateKinds(*rig.tap), "");
        EXPECT_EQ(d.releaseUnits, voiceData::kNoFade);
        EXPECT_FLOAT_EQ(rig.tap->runs.back().values[0].back(), 1.0f);
        c.letGo(rig, d);
    }
    rig.tap->runs.clear();
    rig.chunk();
    ASSERT_EQ(gateKinds(*rig.tap), "0/0");
    EXPECT_EQ(rig.tap->gates[0].velocity, 0.0f);
    EXPECT_EQ(d.noteStarted, 0);
    // The chunk that sends the gate-off already renders four units of the 111-unit release, so 107
    // are left.
    EXPECT_EQ(d.releaseUnits, 111 - 4);
    const std::vector<float>& gate = rig.tap->runs.back().values[0];
    EXPECT_FLOAT_EQ(gate.front(), 1.0f);
    for (std::size_t i = 0; i + 1 < gate.size(); ++i)
        EXPECT_NEAR(std::sqrt(gate[i]) - std::sqrt(gate[i + 1]), 1.0f / 448.0f, 1e-5) << i;
    rig.chunks(3);
    // Nothing holds the voice in these chunks either, but noteStarted is now 0, and no second
    // gate-off may follow.
    EXPECT_EQ(rig.tap->gates.size(), 1u); // released once
}
INSTANTIATE_TEST_SUITE_P(
    Holds, AM_VoiceRenderArpRelease,
    ::testing::Values(ArpReleaseCase{"NothingHolds", {}, {}},
                      ArpReleaseCase{"SustainPedal",
                                     [](RenderRig& rig, voiceData&) {
                                         rig.event(AM_MidiEventType::kSustain, 0, 0.0f, 127.0f);
                                     },
                                     [](RenderRig& rig, voiceData&) {
                                         rig.event(AM_MidiEventType::kSustain, 0, 0.0f, 0.0f);
                                     }},
                      ArpReleaseCase{"NoteNotStarted", [](RenderRig&, voiceData& d) { d.noteStarted = 0; },
                                     [](RenderRig&, voiceData& d) { d.noteStarted = 1; }}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- note ends

namespace {
// Counts how often the renderer reports note ends and still passes each call on, so the host's
// callbacks go on working as in the plain circuit.
class CountingEndsCircuit : public AM_VoiceCircuit {
public:
    using AM_VoiceCircuit::AM_VoiceCircuit;
    void reportNoteEnds() override {
        ++reports;
        AM_VoiceCircuit::reportNoteEnds();
    }
    std::int32_t reports = 0;
};
} // namespace

TEST(AM_VoiceRender, NoteEndsAreReportedOncePerChunkAndTheHostHearsOfAnEndOnce) {
    CountingEndsCircuit* circuit = nullptr;
    // The lambda keeps a pointer to the circuit it makes, since the rig knows it only as the base
    // class and the counter isn't visible there.
    RenderRig rig(48000.0f, {}, 0, false,
                  [&](ktest::TestEngine& e) { return circuit = new CountingEndsCircuit(&e); });
    rig.engine.listen();
    AM_NoteCounter* counter = rig.engine.getNoteCounter();
    ASSERT_NE(counter, nullptr);
    std::int32_t chunks = 0;
    // Several voices with events inside the chunks: still one report per chunk.
    for (std::int32_t k = 0; k < 4; ++k) {
        // The test keeps the note counter up to date itself, true for a key going down and false
        // for one coming up. The counter and the voices together decide when a note has ended for
        // the host.
        counter->count(0, 60 + k, true);
        // The offsets 0, 16, 32 and 48 place one start in each unit of the chunk. A report for
        // every cut or every voice would give more than the one report expected.
        rig.on(0, static_cast<float>(60 + k), 100.0f, 16 * k);
    }
    rig.chunk();
    ++chunks;
    EXPECT_EQ(circuit->reports, chunks);
    for (std::int32_t k = 0; k < 4; ++k) {
        counter->count(0, 60 + k, false);
        rig.off(0, static_cast<float>(60 + k), 16 * k);
    }
    rig.chunks(3);
    chunks += 3;
    EXPECT_EQ(circuit->reports, chunks);
    // Counts the end-of-note callbacks the engine recorded for one key.
    auto ends = [&](std::int32_t key) {
        return std::count(
            rig.engine.callbacks.begin(), rig.engine.callbacks.end(),
            std::pair<std::int32_t, std::int32_t>{VoiceCircuit_NoteCountOps::kHostNoteEnded, key});
    };
    EXPECT_EQ(ends(61), 0); // still releasing
    // Ends this voice early from inside the tap, while the other three stay in their release. Its
    // key must be reported, and key 60, which has also been let go, must not.
    rig.tap->endVoice = voiceOf(rig, 61);
    rig.chunks(2);
    chunks += 2;
    EXPECT_EQ(circuit->reports, chunks);
    EXPECT_EQ(ends(61), 1);
    EXPECT_EQ(ends(60), 0);
    rig.chunks(4);
    // Further chunks find the voice still ended, and the host must not hear of the same end again.
    EXPECT_EQ(ends(61), 1);
}

TEST(AM_VoiceRender, MonoVoicesAreClearedOnEveryChannelAfterAChunk) {
    RenderRig rig;
    rig.set(P::kMode, 2); // legato
    // The first, a middle and the last channel, so that a clearing loop that stops short would be
    // noticed.
    for (std::int32_t ch : {0, 5, 15}) {
        rig.on(ch, 60);
        rig.chunk();
        rig.on(ch, 62); // a legato continuation marks the channel's voice
        EXPECT_NE(rig.vc->monoVoiceOf(ch), -1) << ch;
        rig.chunk();
        // The mark only serves notes that arrive before the next chunk. If it stayed, a later note
        // could be taken for a continuation on a voice that has moved on.
        EXPECT_EQ(rig.vc->monoVoiceOf(ch), -1) << ch;
    }
}

// ---------------------------------------------------------------- sources

TEST(AM_VoiceRender, VoiceSourcesHoldVelocityAlternateRandomAndStackSpread) {
    RenderRig rig;
    const std::int32_t b = rig.b;
    rig.on(0, 60, 127);
    rig.chunk();
    rig.on(0, 62, 64);
    rig.chunk();
    const voiceData& a = rig.voice(voiceOf(rig, 60));
    const voiceData& c = rig.voice(voiceOf(rig, 62));
    EXPECT_FLOAT_EQ(a.velocity, 1.0f);
    EXPECT_FLOAT_EQ(c.velocity, 64.0f / 127.0f);
    // The sign turns over with each new note, so two notes in a row have opposite values whichever
    // sign came first.
    EXPECT_EQ(a.alternate, -c.alternate); // flips for every first stack voice
    for (const voiceData* v : {&a, &c}) {
        EXPECT_GE(v->random, -1.0f);
        EXPECT_LT(v->random, 1.0f);
        // A note without a stack has its only voice at the start of the spread, which is 1 and not
        // 0.
        EXPECT_EQ(v->stackSpread, 1.0f);
    }
    EXPECT_NE(a.random, c.random);
    // The last rendered voice's sources, span and current value.
    const std::int32_t last = rig.tap->runs.back().voice;
    const voiceData& l = rig.voice(last);
    // The context keeps the velocity as a whole number of 127ths, cut off and not rounded.
    EXPECT_EQ(rig.context().currentVelocity, static_cast<std::int32_t>(l.velocity * 127.0f));
    EXPECT_EQ(rig.context().currentKey, l.key);
    // A full chunk has 16 control values, four for each unit, and these sources are constant over
    // all of them.
    for (std::int32_t i = 0; i < 16; ++i) {
        EXPECT_EQ(rig.context().modWindows[b + 1][i], l.velocity);
        EXPECT_EQ(rig.context().modWindows[b + 5][i], l.alternate);
        EXPECT_EQ(rig.context().modWindows[b + 6][i], l.random);
        EXPECT_EQ(rig.context().modWindows[b + 7][i], l.stackSpread);
    }
}

TEST(AM_VoiceRender, StackVoicesSpreadAndShareTheAlternateSign) {
    RenderRig rig;
    // Three voices for one note are spread evenly from 1 to -1, which gives 1, 0 and -1 in the
    // order of the voice indices.
    rig.set(P::kVoiceStack, 3);
    rig.on(0, 60);
    rig.chunk();
    std::vector<float> spreads, alternates;
    for (std::int32_t i = 0; i < AM_VoiceCircuit::kMaxVoices; ++i)
        if (rig.voice(i).playing == AM_VoicePlaying::kSounding) {
            spreads.push_back(rig.voice(i).stackSpread);
            alternates.push_back(rig.voice(i).alternate);
        }
    ASSERT_EQ(spreads, (std::vector<float>{1.0f, 0.0f, -1.0f}));
    EXPECT_EQ(alternates[0], alternates[1]);
    EXPECT_EQ(alternates[1], alternates[2]);
}

struct SourceSetCase {
    const char* name;
    std::function<void(AM_VoiceCircuit&)> configure;
    // The sets are filled from the front: with 5, sources 0 to 4 are written and the windows of
    // sources 5 to 7 are left as they were.
    std::int32_t written; // voice sources filled per control step
};
class AM_VoiceRenderSourceSets : public ::testing::TestWithParam<SourceSetCase> {};

TEST_P(AM_VoiceRenderSourceSets, FillOnlyTheirSources) {
    RenderRig rig(48000.0f, GetParam().configure);
    rig.on(0, 60);
    AM_CircuitContext& ctx = rig.context();
    // No voice source can take the value -99, so a window that still holds it after the chunk has
    // not been written.
    for (std::int32_t i = 0; i < 8; ++i)
        for (float& x : ctx.modWindows[rig.b + i])
            x = -99.0f;
    rig.chunk();
    for (std::int32_t i = 0; i < 8; ++i)
        EXPECT_EQ(ctx.modWindows[rig.b + i][5] != -99.0f, i < GetParam().written)
            << GetParam().name << " source " << i;
}
INSTANTIATE_TEST_SUITE_P(
    Sets, AM_VoiceRenderSourceSets,
    ::testing::Values(SourceSetCase{"Standard", {}, 8},
                      SourceSetCase{"Reduced", [](AM_VoiceCircuit& vc) { vc.useReducedParameters(true); }, 5},
                      SourceSetCase{"Minimal", [](AM_VoiceCircuit& vc) { vc.useMinimalParameters(); }, 4}),
    [](const auto& info) { return std::string(info.param.name); });

// A child's outputs become its voice's current values after it runs, chunk after chunk; one it left
// unwritten (its window still holds the marker) is stored as 0 and reported.
TEST(AM_VoiceRender, AChildsOutputsBecomeCurrentValuesAndAnUnwrittenOneIsZeroAndReported) {
    ktest::LogCapture log;
    RenderRig rig(48000.0f, {}, 2);
    const std::int32_t written = rig.tap->firstOutput, unwritten = written + 1;
    ASSERT_GT(written, 0);
    rig.on(0, 60);
    AM_CircuitContext& ctx = rig.context();
    // k is both the chunk's length in units and the number of the run. The tap writes 1000 x
    // (voice + 1) plus the run number, so voice 0 gives 1003 in the third chunk.
    for (std::int32_t k = 1; k <= 4; ++k) {
        std::fill(std::begin(ctx.modWindows[unwritten]), std::end(ctx.modWindows[unwritten]),
                  AM_CircuitContext::kUnwrittenMarker);
        // A leftover value, so that the 0 expected below must have been stored and can't simply
        // have been there before.
        ctx.modLastValues[unwritten] = 5.0f;
        rig.chunk(k);
        const std::int32_t v = voiceOf(rig, 60);
        EXPECT_EQ(ctx.modLastValues[written], 1000.0f * static_cast<float>(v + 1) + static_cast<float>(k))
            << k;
        EXPECT_EQ(ctx.modLastValues[unwritten], 0.0f) << k;
    }
    flushLog();
    EXPECT_TRUE(log.contains("ALERT! ModSource value <-> buffer section mismatch Tap: Tap " +
                             std::to_string(unwritten)));
}

// A voice's own sources (gate, velocity, pressure, both keys, alternate, random, spread): their
// current values and the voice's kept ones are the span's last window values, for a held voice (a
// duo voice: two keys apart) and for moving ones, in chunks of every length.
struct LastValueCase {
    const char* name;
    std::function<void(RenderRig&)> play;
};
// Without this the test framework would print the bytes of the function object as the parameter's
// value, which says nothing to a reader.
void PrintTo(const LastValueCase& c, std::ostream* os) {
    *os << c.name;
}
class AM_VoiceRenderLastValues : public ::testing::TestWithParam<LastValueCase> {};

TEST_P(AM_VoiceRenderLastValues, AreTheSpansLastWindowValues) {
    RenderRig rig;
    GetParam().play(rig);
    for (std::int32_t k = 0; k < 12; ++k) {
        // The lengths go through 1, 2, 3 and 4 units three times, so every length also follows a
        // different one and a last value kept from a longer chunk would show up.
        const std::int32_t length = 1 + k % 4;
        rig.chunk(length);
        ASSERT_FALSE(rig.tap->runs.empty());
        const voiceData& v = rig.voice(rig.tap->runs.back().voice);
        const AM_CircuitContext& ctx = rig.context();
        for (std::int32_t i = 0; i < 8; ++i) {
            // With four values a unit, the last one of a three-unit chunk is at index 11. The
            // values behind it may come from an earlier, longer chunk.
            const float last = ctx.modWindows[rig.b + i][4 * length - 1];
            EXPECT_EQ(ctx.modLastValues[rig.b + i], last) << "chunk " << k << " source " << i;
            EXPECT_EQ(v.sourceValues[rig.b + i], last) << "chunk " << k << " source " << i;
        }
        EXPECT_EQ(ctx.modWindows[rig.b + 1][0], v.velocity);
    }
}
INSTANTIATE_TEST_SUITE_P(Voices, AM_VoiceRenderLastValues,
                         ::testing::Values(LastValueCase{"HeldDuo",
                                                         [](RenderRig& rig) {
                                                             rig.set(P::kMode, 3);
                                                             rig.on(0, 48, 90);
                                                             rig.on(0, 67, 90);
                                                             rig.chunks(3);
                                                         }},
                                           LastValueCase{"Released",
                                                         [](RenderRig& rig) {
                                                             rig.on(0, 60, 70);
                                                             rig.chunks(2);
                                                             rig.off(0, 60);
                                                         }},
                                           LastValueCase{"Pressed",
                                                         [](RenderRig& rig) {
                                                             rig.on(0, 60, 110);
                                                             rig.chunks(2);
                                                             // The pressure changes just before the checks, so
                                                             // its slew is still under way while the last values
                                                             // are compared.
                                                             rig.event(AM_MidiEventType::kPressure, 0, 60.0f,
                                                                       0.8f);
                                                         }}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AM_VoiceRender, ASourceWrittenByALaterModuleReadsItsPreviousValueAndAStartClearsIt) {
    RenderRig rig(48000.0f, {}, 0, true);
    const std::int32_t later = rig.tap2->firstOutput;
    // The source lies behind the voice's own eight, so it belongs to the second tap, and the first
    // tap reads it before it has been written in the same chunk.
    ASSERT_GT(later, rig.b + 7);
    ASSERT_LE(later, 23);
    // The source is in use (bit later - 1 of the first usage word).
    const std::uint32_t word = 0x3F800000u | (1u << (later - 1));
    std::memcpy(&rig.context().modUsageWords[0], &word, sizeof word);
    // The tap already watches three sources (gate, first key and second key), so the added one is
    // found at index 3.
    rig.tap->watched.push_back(later);
    rig.on(0, 60);
    rig.chunk();
    const std::int32_t v = voiceOf(rig, 60);
    const float mark = 1000.0f * static_cast<float>(v + 1);
    EXPECT_EQ(rig.tap->runs.back().values[3].front(), 0.0f); // cleared at the start
    rig.chunk();
    // In the second chunk the first tap runs before the second one has written anything, so it
    // sees what the second tap left in run 1.
    EXPECT_EQ(rig.tap->runs.back().values[3].front(), mark + 1.0f); // the later module's last chunk
    rig.chunk();
    EXPECT_EQ(rig.tap->runs.back().values[3].front(), mark + 2.0f);
    // After the third run the voice keeps that run's value, which is one ahead of what the first
    // tap has just read.
    EXPECT_EQ(rig.voice(v).sourceValues[later], mark + 3.0f);
}

// Chunks of every length (host blocks of 16, 32, 48 and 64 frames and more): the earlier module reads
// the later one's previous value at each of the span's control steps, and nothing past the span is
// written.
class AM_VoiceRenderKeptSpan : public ::testing::TestWithParam<std::int32_t> {};

TEST_P(AM_VoiceRenderKeptSpan, FillsTheSpanWithThePreviousValueAndNothingBeyond) {
    const std::int32_t length = GetParam();
    RenderRig rig(48000.0f, {}, 0, true);
    const std::int32_t later = rig.tap2->firstOutput;
    ASSERT_LE(later, 23);
    const std::uint32_t word = 0x3F800000u | (1u << (later - 1));
    std::memcpy(&rig.context().modUsageWords[0], &word, sizeof word);
    rig.tap->watched.push_back(later);
    rig.on(0, 60);
    rig.chunk(length);
    const std::int32_t v = voiceOf(rig, 60);
    const float mark = 1000.0f * static_cast<float>(v + 1);
    float* window = rig.context().modWindows[later];
    for (std::int32_t run = 2; run <= 4; ++run) {
        SCOPED_TRACE(run);
        // Fills the part of the window behind the span with a value the tap can't write. For a
        // length of 2 that is everything from index 8 on.
        std::fill(window + 4 * length, window + AM_CircuitContext::kWindowValues, -7.0f);
        rig.chunk(length);
        const std::vector<float>& seen = rig.tap->runs.back().values[3];
        // The earlier tap must see one value for each control step of the span and no more.
        ASSERT_EQ(seen.size(), static_cast<std::size_t>(4 * length));
        for (float x : seen)
            EXPECT_EQ(x, mark + static_cast<float>(run - 1));
        for (std::int32_t i = 4 * length; i < AM_CircuitContext::kWindowValues; ++i)
            EXPECT_EQ(window[i], -7.0f) << "value " << i;
    }
}
INSTANTIATE_TEST_SUITE_P(Lengths, AM_VoiceRenderKeptSpan, ::testing::Values(1, 2, 3, 4));

// ---------------------------------------------------------------- controllers and pressure

struct SmoothingCase {
    // The context's smoothing mode, 0 to 2. They differ in speed, but none of them may overshoot.
    std::int32_t mode;
};
class AM_VoiceRenderSmoothing : public ::testing::TestWithParam<SmoothingCase> {};

TEST_P(AM_VoiceRenderSmoothing, ControllersNeverLeaveTheirRanges) {
    RenderRig rig;
    rig.context().smoothingMode = GetParam().mode;
    const std::int32_t wheel = rig.vc->getSettings()->modWheelSource;
    ASSERT_GT(wheel, 0);
    rig.on(0, 60);
    rig.chunk();
    // Full swings in both directions, a step of only 0.01 and changes of direction. The bend is
    // changed at the same time, as it has its own source next to the wheel's and a range from -1
    // to 1.
    const float wheelTargets[] = {1.0f, 0.0f, 1.0f, 0.3f, 0.31f, 1.0f, 0.0f};
    const float bendTargets[] = {1.0f, -1.0f, 1.0f, -1.0f, 0.0f, -1.0f, 1.0f};
    for (std::size_t t = 0; t < std::size(wheelTargets); ++t) {
        rig.event(AM_MidiEventType::kModWheel, 0, 1.0f, wheelTargets[t]);
        rig.event(AM_MidiEventType::kPitchBend, 0, 0.0f, bendTargets[t]);
        // The last value before the new target takes effect tells from which side the wheel comes
        // near it, and so on which side of the target it has to stay.
        float previousWheel = rig.context().modWindows[wheel][15];
        for (int c = 0; c < 40; ++c) {
            rig.chunk();
            for (std::int32_t i = 0; i < 16; ++i) {
                const float w = rig.context().modWindows[wheel][i];
                const float p = rig.context().modWindows[wheel + 1][i];
                ASSERT_GE(w, 0.0f);
                ASSERT_LE(w, 1.0f);
                ASSERT_GE(p, -1.0f);
                ASSERT_LE(p, 1.0f);
                // Never past the target.
                if (wheelTargets[t] >= previousWheel)
                    ASSERT_LE(w, wheelTargets[t] + 1e-6f);
                else
                    ASSERT_GE(w, wheelTargets[t] - 1e-6f);
            }
        }
        if (GetParam().mode == 0) {
            // Mode 0 must arrive exactly, so this compares without a tolerance. The other modes
            // are asked only for their limits.
            EXPECT_EQ(rig.context().modWindows[wheel][15], wheelTargets[t]);
        }
    }
}
INSTANTIATE_TEST_SUITE_P(Modes, AM_VoiceRenderSmoothing,
                         ::testing::Values(SmoothingCase{0}, SmoothingCase{1}, SmoothingCase{2}),
                         [](const auto& info) { return "Mode" + std::to_string(info.param.mode); });

TEST(AM_VoiceRender, SmoothingModeZeroReachesTheTargetInOneChunkAndTinyDifferencesSnap) {
    RenderRig rig;
    rig.context().smoothingMode = 0;
    const std::int32_t wheel = rig.vc->getSettings()->modWheelSource;
    rig.on(0, 60);
    rig.chunk();
    rig.event(AM_MidiEventType::kModWheel, 0, 1.0f, 0.8f);
    rig.chunk();
    // Mode 0 divides the way to the target evenly over the 16 values: the first is 0.8 / 16 = 0.05
    // and the last is 0.8 itself.
    for (std::int32_t i = 0; i < 16; ++i)
        EXPECT_NEAR(rig.context().modWindows[wheel][i], 0.8f * (i + 1) / 16.0f, 1e-6);
    EXPECT_EQ(rig.context().modLastValues[wheel], 0.8f);
    const std::int32_t v = voiceOf(rig, 60);
    // The slope has to be zero on arrival, or the next chunk would carry the wheel past its
    // target.
    EXPECT_EQ(rig.vc->controllerSlopeOf(0, 0), 0.0f);
    // A difference below 6.103888e-5 jumps at once.
    rig.event(AM_MidiEventType::kModWheel, 0, 1.0f, 0.8f + 5e-5f);
    // The slowest way of smoothing is chosen on purpose, so that an immediate jump can only come
    // from the rule for tiny differences and not from the one-chunk ramp of mode 0.
    rig.context().smoothingMode = 2;
    rig.chunk();
    for (std::int32_t i = 0; i < 16; ++i)
        EXPECT_EQ(rig.context().modWindows[wheel][i], 0.8f + 5e-5f);
    EXPECT_EQ(rig.voice(v).controllers[0], 0.8f + 5e-5f);
}

TEST(AM_VoiceRender, PressureSlewsAtTheLimitOfItsSmoothingMode) {
    // The largest change for each control value in modes 0, 1 and 2. In mode 0 a full press has
    // reached 16 x 0.01 = 0.16 after one chunk.
    const float limits[3] = {0.01f, 0.0015f, 0.0004f};
    for (std::int32_t mode = 0; mode < 3; ++mode) {
        RenderRig rig;
        rig.context().smoothingMode = mode;
        // Replaces the watched sources, so the pressure is at index 0 here and not behind the gate
        // and the keys.
        rig.tap->watched = {rig.b + 2};
        rig.on(0, 60);
        rig.chunk();
        rig.event(AM_MidiEventType::kPressure, 0, -1.0f, 1.0f); // channel pressure
        rig.chunk();
        const std::vector<float>& p = rig.tap->runs.back().values[0];
        for (std::size_t i = 0; i < p.size(); ++i)
            EXPECT_NEAR(p[i], limits[mode] * static_cast<float>(i + 1), 1e-6)
                << "mode " << mode << " step " << i;
    }
}

// ---------------------------------------------------------------- key follow

TEST(AM_VoiceRender, KeyFollowAddsDetuneBendAndFineTune) {
    struct Case {
        const char* name;
        std::function<void(RenderRig&)> setup;
        float bend;
        float expected; // KeyFollow of key 60
    };
    // KeyFollow is the pitch's distance from key 64 divided by 64, so key 60 gives -4/64. Every
    // case adds semitones to that -4: 50 cents give -3.5, a bend up with index 25 adds 36 and
    // gives 32, and a bend down with index 26 takes away 48 and gives -52.
    const Case cases[] = {
        {"plain", [](RenderRig&) {}, 0.0f, -4.0f / 64.0f},
        {"fine tune 50 cents", [](RenderRig& r) { r.set(P::kFineTuneCents, 50.0f); }, 0.0f, -3.5f / 64.0f},
        {"Voice1 +2", [](RenderRig& r) { r.set(P::kVoice1, 2.0f); }, 0.0f, -2.0f / 64.0f},
        {"bend up 2 (default)", [](RenderRig&) {}, 1.0f, -2.0f / 64.0f},
        {"bend up index 25", [](RenderRig& r) { r.set(P::kPitchBendUp, 25.0f); }, 1.0f, 32.0f / 64.0f},
        {"bend up index 26", [](RenderRig& r) { r.set(P::kPitchBendUp, 26.0f); }, 1.0f, 44.0f / 64.0f},
        {"bend down index 26",
         [](RenderRig& r) {
             r.set(P::kPitchBendDown, 26.0f);
             // With the upward range at zero, a renderer that used the wrong range for a downward
             // bend would leave the pitch where it is.
             r.set(P::kPitchBendUp, 0.0f);
         },
         -1.0f, -52.0f / 64.0f},
        {"bend down uses the down range", [](RenderRig& r) { r.set(P::kPitchBendUp, 26.0f); }, -0.5f,
         -5.0f / 64.0f},
    };
    for (const Case& c : cases) {
        RenderRig rig;
        // Drift would add a small offset that depends on the voice, far larger than the tolerance
        // used here.
        rig.set(P::kDrift, 0.0f);
        // In this mode the bend arrives within one chunk, so the two chunks rendered below are
        // enough for it to settle.
        rig.context().smoothingMode = 0;
        c.setup(rig);
        rig.event(AM_MidiEventType::kPitchBend, 0, 0.0f, c.bend);
        rig.on(0, 60);
        rig.chunks(2);
        EXPECT_NEAR(rig.lastKeyFollow(), c.expected, 1e-6) << c.name;
        EXPECT_NEAR(rig.current(3), c.expected, 1e-6) << c.name;
    }
    // The stack detune only with the standard outputs.
    RenderRig reduced(48000.0f, [](AM_VoiceCircuit& vc) { vc.useReducedParameters(true); });
    reduced.set(P::kDrift, 0.0f);
    reduced.set(P::kVoice1, 2.0f);
    reduced.on(0, 60);
    reduced.chunks(2);
    // A detune of 2 semitones is set, but the value stays at the plain -4/64, since the reduced
    // set of sources doesn't use it.
    EXPECT_NEAR(reduced.lastKeyFollow(), -4.0f / 64.0f, 1e-6);
}

TEST(AM_VoiceRender, GetTunedIntervalAsksForAnyChannel) {
    RenderRig rig;
    rig.set(P::kDrift, 0.0f);
    // The mask allows C, E and G. The interval is measured between tuned keys, so the mask changes
    // it as it would change a played note.
    rig.set(P::kQuantizeKeyBits, 0x091);
    rig.on(0, 60);
    rig.chunk();
    const std::int32_t v = voiceOf(rig, 60);
    EXPECT_FLOAT_EQ(rig.vc->getTunedInterval(4, v, 0), 4.0f);
    EXPECT_FLOAT_EQ(rig.vc->getTunedInterval(5, v, 0), 4.0f); // F sounds as E
    EXPECT_FLOAT_EQ(rig.vc->getTunedInterval(7, v, 1), 7.0f);
}

// ---------------------------------------------------------------- glide

class AM_VoiceRenderGlide : public ::testing::TestWithParam<float> {
protected:
    // Plays from at once to `to` with the given glide settings; returns the number of full chunks
    // until KeyFollow reaches the target.
    static std::int32_t chunksToGlide(RenderRig& rig, std::int32_t from, std::int32_t to) {
        // The glide is turned off for the first note, so that it stands exactly on its key before
        // the measured one starts. Otherwise the measured glide could begin from a pitch still on
        // the move.
        const float glide = rig.vc->getSettings()->glide;
        rig.vc->getSettings()->glide = 0.0f;
        rig.on(0, static_cast<float>(from)); // held: the new note takes another voice
        rig.chunk();
        rig.vc->getSettings()->glide = glide;
        rig.on(0, static_cast<float>(to));
        const std::int32_t v = voiceOf(rig, to);
        const float target = (static_cast<float>(to) - 64.0f) / 64.0f;
        // The bound lies far above the longest glide tested, and a glide that never ends returns
        // -1, which no caller's expectation accepts.
        for (std::int32_t c = 1; c < 200000; ++c) {
            rig.chunk();
            if (rig.voice(v).glideProgress >= 1.0f) {
                // The end of the glide is also checked by its sound: a progress of 1 must mean
                // that the key source has arrived.
                EXPECT_NEAR(rig.lastKeyFollow(), target, 1e-3);
                return c;
            }
        }
        return -1;
    }
    // The caller owns the returned rig and puts it into a unique_ptr. Drift is off, so that the
    // pitches can be compared with exact keys.
    static RenderRig* make(float rate) {
        auto* rig = new RenderRig(rate);
        rig->set(P::kDrift, 0.0f);
        return rig;
    }
};

TEST_P(AM_VoiceRenderGlide, TimeModeGlide100TakesFourSecondsAnd50HalfASecond) {
    const float rate = GetParam();
    for (float glide : {100.0f, 50.0f}) {
        std::unique_ptr<RenderRig> rig(make(rate));
        rig->setNow(P::kGlide, glide);
        const float seconds = glide == 100.0f ? 4.0f : 0.5f;
        // The time grows with the cube of the setting: 4 s x 0.5^3 = 0.5 s. At 48000 Hz and 64
        // frames a chunk that is 3000 chunks for 100 and 375 for 50.
        const std::int32_t expected = static_cast<std::int32_t>(std::ceil(seconds * rate / 64.0f));
        EXPECT_NEAR(chunksToGlide(*rig, 48, 60), expected, 1) << glide;
    }
}

TEST_P(AM_VoiceRenderGlide, RateModeTakesThatTimePerOctave) {
    const float rate = GetParam();
    for (std::int32_t from : {48, 36}) {
        std::unique_ptr<RenderRig> rig(make(rate));
        rig->setNow(P::kGlideMode, 1.0f);
        rig->setNow(P::kGlide, 50.0f);
        // From 48 it is one octave and 0.5 s, from 36 two octaves and 1 s. In time mode both would
        // take equally long, which is what tells the modes apart.
        const float octaves = (60.0f - static_cast<float>(from)) / 12.0f;
        const std::int32_t expected = static_cast<std::int32_t>(std::ceil(0.5f * octaves * rate / 64.0f));
        EXPECT_NEAR(chunksToGlide(*rig, from, 60), expected, 1) << from;
    }
}

TEST_P(AM_VoiceRenderGlide, TheGlideMovesLinearlyAcrossEachChunk) {
    std::unique_ptr<RenderRig> rig(make(GetParam()));
    rig->setNow(P::kGlide, 50.0f);
    // The setting is written past the parameter, so that the first note jumps to its key and only
    // the second one glides.
    rig->vc->getSettings()->glide = 0.0f;
    rig->on(0, 48);
    rig->chunk();
    rig->vc->getSettings()->glide = 50.0f;
    rig->on(0, 60);
    rig->chunk();
    const std::vector<float>& k = rig->tap->runs.back().values[1];
    EXPECT_NEAR(k.front(), (48.0f - 64.0f) / 64.0f, 1e-6); // step 0 holds the segment start
    // Every step must equal the first. A pitch that moved only once a chunk, or curved within it,
    // would fail here.
    for (std::size_t i = 1; i + 1 < k.size(); ++i)
        EXPECT_NEAR(k[i + 1] - k[i], k[1] - k[0], 1e-7);
    EXPECT_GT(k.back(), k.front());
}

TEST_P(AM_VoiceRenderGlide, GlideZeroAndRangeZeroJumpRangeFiftyStartsHalfway) {
    struct Case {
        float glide, range;
        float firstPitch; // of the new note's first KeyFollow value
    };
    // Without a glide the new note starts on its own key. With a range of 0 it does so too,
    // although a glide time is set, and with 50 it starts halfway between 48 and 60, at 54.
    for (const Case c : {Case{0.0f, 100.0f, 60.0f}, Case{100.0f, 0.0f, 60.0f}, Case{100.0f, 50.0f, 54.0f}}) {
        std::unique_ptr<RenderRig> rig(make(GetParam()));
        rig->setNow(P::kGlideRange, c.range);
        rig->vc->getSettings()->glide = 0.0f;
        rig->on(0, 48);
        rig->chunk();
        rig->vc->getSettings()->glide = c.glide;
        rig->on(0, 60);
        rig->chunk();
        EXPECT_NEAR(rig->tap->runs.back().values[1].front(), (c.firstPitch - 64.0f) / 64.0f, 1e-5)
            << c.glide << " " << c.range;
    }
}

TEST_P(AM_VoiceRenderGlide, LegatoGlidesOnlyConnectedNotes) {
    std::unique_ptr<RenderRig> rig(make(GetParam()));
    rig->set(P::kMode, 2);
    rig->setNow(P::kGlide, 50.0f);
    rig->on(0, 48); // after silence: no glide, although the channel's last pitch is 60
    rig->chunk();
    const std::int32_t v = voiceOf(*rig, 48);
    // A progress of 1 means that the glide is complete, so this note was never gliding at all.
    EXPECT_EQ(rig->voice(v).glideProgress, 1.0f);
    EXPECT_NEAR(rig->lastKeyFollow(), (48.0f - 64.0f) / 64.0f, 1e-6);
    rig->on(0, 60); // connected: the same voice glides without a new gate
    rig->chunk();
    EXPECT_EQ(voiceOf(*rig, 60), v);
    EXPECT_LT(rig->voice(v).glideProgress, 1.0f);
    EXPECT_LT(rig->lastKeyFollow(), (60.0f - 64.0f) / 64.0f);
    // The one gate is that of the first note. A second would mean that the connected note had
    // restarted the envelopes.
    EXPECT_EQ(rig->tap->gates.size(), 1u);
}

TEST_P(AM_VoiceRenderGlide, Glide2AndTheGlideFactorTable) {
    const float rate = GetParam();
    {
        std::unique_ptr<RenderRig> rig(make(rate));
        rig->setNow(P::kGlide, 50.0f);
        rig->setNow(P::kGlide2, 50.0f); // the second pitch: (50 + 50) / 100 = 4 s
        chunksToGlide(*rig, 48, 60);
        const std::int32_t v = voiceOf(*rig, 60);
        // Both glides start together. When the first one is done after 0.5 s, the second has
        // covered 0.5 of its 4 s, which is one eighth.
        EXPECT_NEAR(rig->voice(v).glideProgress2, 1.0f / 8.0f, 0.01);
    }
    // The circuit is given the address of the table pointer, and both are static so that the
    // lambda can use them without a capture.
    static const float factors[1] = {1.0f};
    static const float* table = factors;
    std::unique_ptr<RenderRig> rig(
        new RenderRig(rate, [](AM_VoiceCircuit& vc) { vc.setGlideTimeFactors(&table, 1); }));
    rig->set(P::kDrift, 0.0f);
    rig->setNow(P::kGlide, 50.0f);
    // f = 1.9: 0.5 s x 1.9^3.
    const std::int32_t expected =
        static_cast<std::int32_t>(std::ceil(0.5f * 1.9f * 1.9f * 1.9f * rate / 64.0f));
    // The factor enters with its cube: 0.5 s x 6.859 is about 3.43 s, or 2573 chunks at 48000 Hz.
    EXPECT_NEAR(chunksToGlide(*rig, 48, 60), expected, 1);
}

TEST_P(AM_VoiceRenderGlide, DuoPitchesFollowTheLowestAndHighestHeldKey) {
    std::unique_ptr<RenderRig> rig(make(GetParam()));
    rig->set(P::kMode, 3); // duo
    rig->setNow(P::kGlide, 50.0f);
    rig->vc->getSettings()->glide = 0.0f;
    // In duo mode the two keys share one voice, the lower as its first pitch and the higher as its
    // second.
    rig->on(0, 48);
    rig->on(0, 60);
    rig->chunks(2);
    const std::int32_t v = rig->tap->runs.back().voice;
    EXPECT_FLOAT_EQ(rig->voice(v).pitch, 48.0f);
    EXPECT_FLOAT_EQ(rig->voice(v).pitch2, 60.0f);
    rig->vc->getSettings()->glide = 50.0f;
    // A new highest key changes only the second pitch. The voice's pitch2 is the target and jumps
    // to 72 at once, while the key source moves there over the glide.
    rig->on(0, 72);
    rig->chunk();
    const voiceData& d = rig->voice(v);
    EXPECT_FLOAT_EQ(d.pitch, 48.0f);
    EXPECT_FLOAT_EQ(d.pitch2, 72.0f);
    EXPECT_EQ(d.duoHigh, 72);
    // The low pitch stays where it is; the high one glides from 60 towards 72.
    const auto& run = rig->tap->lastRunOf(v);
    for (float k : run.values[1])
        EXPECT_NEAR(k, (48.0f - 64.0f) / 64.0f, 1e-6);
    EXPECT_NEAR(run.values[2].front(), (60.0f - 64.0f) / 64.0f, 1e-6);
    EXPECT_GT(run.values[2].back(), run.values[2].front());
    EXPECT_LT(d.glideProgress2, 1.0f);
    // The glide takes 0.5 s, which is rate / 128 chunks (375 at 48000 Hz). The two extra ones
    // cover the rounding.
    rig->chunks(static_cast<std::int32_t>(GetParam() / 128.0f) + 2);
    EXPECT_NEAR(rig->tap->lastRunOf(v).values[2].back(), (72.0f - 64.0f) / 64.0f, 1e-6);
    EXPECT_NEAR(rig->tap->lastRunOf(v).values[1].back(), (48.0f - 64.0f) / 64.0f, 1e-6);
}

// The other way round: the low pitch glides while the high one stands, and moves across the chunk.
TEST_P(AM_VoiceRenderGlide, DuoLowPitchGlidesBesideAStandingHighOne) {
    std::unique_ptr<RenderRig> rig(make(GetParam()));
    rig->set(P::kMode, 3); // duo
    rig->setNow(P::kGlide, 50.0f);
    rig->vc->getSettings()->glide = 0.0f;
    rig->on(0, 48);
    rig->on(0, 72);
    rig->chunks(2);
    const std::int32_t v = rig->tap->runs.back().voice;
    rig->vc->getSettings()->glide = 50.0f;
    // Key 36 becomes the lowest, so the first pitch glides down from 48 while the second stays on
    // 72. This catches a renderer that moves both pitches or neither when only one of them is
    // gliding.
    rig->on(0, 36);
    rig->chunk();
    const auto& run = rig->tap->lastRunOf(v);
    for (float k : run.values[2])
        EXPECT_NEAR(k, (72.0f - 64.0f) / 64.0f, 1e-6);
    const std::vector<float>& low = run.values[1];
    EXPECT_NEAR(low.front(), (48.0f - 64.0f) / 64.0f, 1e-6);
    // The moving pitch must change within the chunk in equal steps, also when the other one needs
    // no steps at all.
    for (std::size_t i = 1; i + 1 < low.size(); ++i)
        EXPECT_NEAR(low[i + 1] - low[i], low[1] - low[0], 1e-7);
    EXPECT_LT(low.back(), low.front());
}

INSTANTIATE_TEST_SUITE_P(Rates, AM_VoiceRenderGlide, ::testing::Values(44100.0f, 48000.0f),
                         [](const auto& info) { return std::to_string(static_cast<int>(info.param)); });

// ---------------------------------------------------------------- modulation

TEST(AM_VoiceRender, TheCircuitsOwnSlotsApplyPerVoiceAndComeOffInReverse) {
    RenderRig rig;
    rig.on(0, 60);
    rig.on(0, 64);
    rig.chunk();
    VoiceCircuitSettings& s = *rig.vc->getSettings();
    s.fineTuneCents = 10.0f;
    AM_CircuitContext& ctx = rig.context();
    // Two slots on one target, both driven by Alternate (+1 / -1 per voice). Restored front to
    // back, the first would find the second's value and leave it.
    AM_ModulationSlot first, second;
    for (AM_ModulationSlot* slot : {&first, &second}) {
        // Alternate has opposite signs for the two voices, so a value left over from the first
        // voice would show in the second.
        slot->source = rig.b + 5;
        slot->targetId = 0;
        slot->target = &s.fineTuneCents;
        slot->minimum = -100.0f;
        slot->maximum = 100.0f;
        slot->scale = 2.0f;
    }
    first.depth = 5.0f;   // +-10 cents
    second.depth = 10.0f; // +-20 cents
    // The apply table has a row for every module, and the slots take effect only in the row of the
    // module that owns the target.
    const std::int32_t row = rig.vc->getCircuitState()->circuitRow;
    ASSERT_GE(row, 0);
    ctx.slotCount = 2;
    ctx.applyTable[row].count = 2;
    ctx.applyTable[row].slots[0] = &first;
    ctx.applyTable[row].slots[1] = &second;
    // The tap reads the setting during its run, the only time when it is modulated.
    rig.tap->probe = &s.fineTuneCents;
    rig.chunk();
    ASSERT_EQ(rig.tap->probed.size(), 2u);
    // For a voice with +1 the slots raise the setting from 10 to 20 and then to 40; with -1 they
    // lower it to -20. The second voice has to start from 10 again.
    for (const auto& [voice, cents] : rig.tap->probed)
        EXPECT_FLOAT_EQ(cents, 10.0f + 30.0f * rig.voice(voice).alternate) << voice;
    // Taken off in reverse, 40 goes back to 20 and then to 10, compared without a tolerance
    // because a small rest would add up chunk after chunk.
    EXPECT_EQ(s.fineTuneCents, 10.0f);
    EXPECT_EQ(first.applied, 0);
    EXPECT_EQ(second.applied, 0);
    // The slots are local to this test and are destroyed before the rig, so the table is emptied
    // first.
    ctx.slotCount = 0;
    ctx.applyTable[row].count = 0;
}

// A slot reads its sources at the span's end; the voice's own sources there are the voice's own,
// not those of the voice rendered before it: two voices of different key and velocity from
// their first span on, then one of them released.
TEST(AM_VoiceRender, TheCircuitsOwnSlotsReadTheVoicesOwnGateVelocityAndKey) {
    struct Case {
        const char* name;
        std::int32_t source; // voice source, 0..4
        // As a via source the tested value scales another source. That one is the stack spread,
        // which is 1 for a single voice, so the product is still the tested value.
        bool asVia;          // read as the via source of a slot driven by StackVoice (1)
        float glide;
    };
    const Case cases[] = {
        {"Gate", 0, false, 0.0f},
        {"Velocity", 1, false, 0.0f},
        {"KeyFollow", 3, false, 0.0f},
        {"KeyFollow while gliding", 3, false, 30.0f},
        {"Velocity as the via source", 1, true, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the rig, like the slot, so that the pointers the rig's context holds
        // stay valid for the rig's whole life.
        float destination = 0.0f;
        AM_ModulationSlot slot;
        RenderRig rig;
        rig.setNow(P::kGlide, c.glide);
        rig.tap->watched = {rig.b + c.source};
        slot.source = c.asVia ? rig.b + 7 : rig.b + c.source;
        slot.viaSource = c.asVia ? rig.b + c.source : 0;
        slot.viaAmount = 100.0f;
        slot.targetId = 0;
        slot.target = &destination;
        slot.minimum = -100.0f;
        slot.maximum = 100.0f;
        slot.scale = 0.01f;
        // Depth 100 x scale 0.01 is 1, so the destination can be compared with the source
        // directly.
        slot.depth = 100.0f; // the destination takes the source's value
        AM_CircuitContext& ctx = rig.context();
        const std::int32_t row = rig.vc->getCircuitState()->circuitRow;
        ASSERT_GE(row, 0);
        ctx.slotCount = 1;
        ctx.applyTable[row].count = 1;
        ctx.applyTable[row].slots[0] = &slot;
        rig.tap->probe = &destination;
        // Both the keys and the velocities are far apart, so a value taken from the voice rendered
        // before can't pass for the voice's own.
        rig.on(0, 48, 30);
        rig.on(0, 72, 110);
        rig.chunk();
        rig.off(0, 48);
        rig.chunks(2);
        // Three chunks with two voices each, in the same order every time, which lets the loop
        // below compare neighbouring pairs.
        ASSERT_EQ(rig.tap->probed.size(), 6u);
        std::vector<float> seen;
        for (std::size_t j = 0; j < rig.tap->probed.size(); ++j) {
            const auto& [voice, value] = rig.tap->probed[j];
            ASSERT_EQ(rig.tap->runs[j].voice, voice);
            // The last value of the span as the tap saw it, which is where the slot reads its
            // source.
            const float own = rig.tap->runs[j].values[0].back();
            EXPECT_FLOAT_EQ(value, own) << "run " << j << " of voice " << voice;
            seen.push_back(own);
        }
        // The two voices' values differ in every chunk (the gate's from the release on).
        for (std::size_t j = c.source == 0 ? 2 : 0; j < seen.size(); j += 2)
            EXPECT_NE(seen[j], seen[j + 1]) << "chunk " << j / 2;
        ctx.slotCount = 0;
        ctx.applyTable[row].count = 0;
        ctx.applyTable[row].slots[0] = nullptr;
    }
}

// A processor of per-note modulation: FineTuneCents + 10 x (voice + 1) while a voice renders.
class FineTuneProcessor : public AM_ParameterProcessor {
public:
    // The settings and the event list are kept by reference and must outlive the processor; the
    // test declares both of them first.
    FineTuneProcessor(AM_AudioObjectOwner* owner, VoiceCircuitSettings& s, std::vector<std::string>& events)
        : AM_ParameterProcessor(owner, "PTest: PTest"), settings(s), events(events) {}
    // A size above zero makes the engine set aside a block for this processor, and applyForVoice
    // checks that it is given one.
    std::int32_t getVoiceDataSize() override { return 16; }
    std::int32_t getSharedDataSize() override { return 16; }
    void registerForChunk(AM_ProcessContext&) override {}
    std::int32_t getBoundParameter() override { return -1; }
    std::int32_t getSlotCount() override { return 0; }
    float getModulation(AM_AudioObject*, std::int32_t, std::int32_t, std::int32_t, AM_ProcessContext&, float*,
                        void*) override {
        return 0.0f;
    }
    bool applyForVoice(AM_InputRecord*, std::int32_t voice, std::int32_t valueIndex, AM_ProcessContext&,
                       void* block, std::int32_t depth) override {
        events.push_back("apply" + std::to_string(voice) + "@" + std::to_string(valueIndex));
        EXPECT_NE(block, nullptr);
        EXPECT_EQ(depth, 0);
        // There is room for only one saved value, so every apply must be followed by its restore
        // before the next voice's apply. Two in a row would save a value that is already
        // modulated.
        saved = settings.fineTuneCents;
        settings.fineTuneCents += 10.0f * static_cast<float>(voice + 1);
        // True reports that something was changed, and the matching restoreTargets call follows.
        return true;
    }
    void restoreTargets(AM_AudioObject* child) override {
        events.push_back(std::string("restore ") + child->getShortName());
        settings.fineTuneCents = saved;
    }
    VoiceCircuitSettings& settings;
    std::vector<std::string>& events;
    float saved = 0.0f;
};

TEST(AM_VoiceRender, ATestProcessorModulatesTheCircuitVoiceByVoice) {
    RenderRig rig;
    VoiceCircuitSettings& s = *rig.vc->getSettings();
    s.fineTuneCents = 5.0f;
    std::vector<std::string> events;
    FineTuneProcessor processor(&rig.engine, s, events);
    AM_InputRecord input;
    input.processor = &processor;
    // The connection is announced before the input is added, because the circuit looks for input
    // processors only while it has a connection.
    rig.vc->addInputConnection(true);
    rig.vc->addInput(&input, 1);
    rig.on(0, 60);
    rig.on(0, 64);
    rig.chunk();
    rig.tap->probe = &s.fineTuneCents;
    rig.tap->events = &events;
    // The first chunk has only started the voices. Its events are dropped, so that the list holds
    // exactly one ordinary chunk.
    events.clear();
    rig.chunk();
    const std::string a = std::to_string(rig.tap->probed[0].first),
                      b = std::to_string(rig.tap->probed[1].first);
    // Each voice's children run between its own apply and restore. The index 15 is the last of the
    // chunk's 16 control values, so the modulation is taken at the end of the span.
    EXPECT_EQ(events, (std::vector<std::string>{"apply" + a + "@15", "run" + a, "restore VCC",
                                                "apply" + b + "@15", "run" + b, "restore VCC"}));
    for (const auto& [voice, cents] : rig.tap->probed)
        EXPECT_FLOAT_EQ(cents, 5.0f + 10.0f * (voice + 1));
    EXPECT_EQ(s.fineTuneCents, 5.0f);
    // The modulated fine tune reaches the voice's KeyFollow.
    const std::int32_t v = rig.tap->probed[1].first;
    // Cents become semitones by 0.01 and KeyFollow by 1/64. For voice 1 the setting is 5 + 20 = 25
    // cents, which adds 0.25/64.
    EXPECT_NEAR(rig.tap->runs.back().values[1].back(),
                (rig.voice(v).pitch - 64.0f) / 64.0f + (5.0f + 10.0f * (v + 1)) * 0.01f / 64.0f, 1e-6);
    rig.vc->addInputConnection(false);
}

// ---------------------------------------------------------------- audio thread

// Each voice's children run with that voice's number, state copy and offset, sounding or idle
// (the silent current voice), in whole chunks and in halves.
TEST(AM_VoiceRender, EveryChildRunsWithItsOwnVoicesRecord) {
    RenderRig rig;
    rig.set(P::kVoices, 7); // 16 voices
    for (std::int32_t k = 0; k < 6; ++k)
        rig.on(0, static_cast<float>(48 + 5 * k), 100.0f, 16 * (k % 3));
    // The lowest two bits are no part of the size, and without them the stride is a whole number
    // of 4-byte words, the unit in which a voice's offset is counted.
    const std::int32_t stride = rig.vc->getSettings()->childStride & ~3;
    ASSERT_GT(stride, 0);
    for (int c = 0; c < 12; ++c) {
        if (c == 8)
            for (std::int32_t k = 0; k < 6; ++k)
                rig.off(0, static_cast<float>(48 + 5 * k));
        rig.tap->runs.clear();
        if (c % 2 == 0) {
            rig.chunk();
        } else {
            AM_AudioThread::Scope audio;
            // The same four units as a whole chunk, given as two calls. Each half must set up
            // every voice's record anew, not go on with what the last voice left behind.
            for (std::int32_t start : {0, 2}) {
                std::int32_t s = start, n = 2;
                AM_VoiceCircuit::processChunk(s, n, *rig.record, rig.context());
            }
        }
        ASSERT_FALSE(rig.tap->runs.empty());
        // Going back from the first run's state by its offset, in words of 4 bytes, finds where
        // voice 0 would be. All other states are measured from there.
        const char* first =
            static_cast<const char*>(rig.tap->runs.front().state) - rig.tap->runs.front().voiceOffset * 4;
        std::vector<std::pair<std::int32_t, std::int32_t>> spans; // voice, start: each at most once
        for (const ktest::SourceTap::Run& run : rig.tap->runs) {
            SCOPED_TRACE(testing::Message() << "chunk " << c << " voice " << run.voice);
            // For a stride of 64 bytes, voice 3 is 48 words from the start. Offset and pointer are
            // checked separately, since a child may use either.
            EXPECT_EQ(run.voiceOffset, run.voice * stride / 4);
            EXPECT_EQ(static_cast<const char*>(run.state),
                      first + static_cast<std::ptrdiff_t>(run.voice) * stride);
            EXPECT_EQ(std::count(spans.begin(), spans.end(), std::pair{run.voice, run.start}), 0);
            spans.emplace_back(run.voice, run.start);
        }
        // Before the releases all six notes are held, so each of them has at least one span in a
        // chunk. After that, voices may end and the number falls.
        if (c < 8) {
            EXPECT_GE(spans.size(), 6u);
        }
    }
}

TEST(AM_VoiceRender, SixteenSoundingVoicesRenderWithoutAllocating) {
    RenderRig rig;
    rig.set(P::kVoices, 7); // 16 voices
    for (std::int32_t k = 0; k < 16; ++k)
        rig.on(0, static_cast<float>(48 + k), 100.0f, 16 * (k % 4));
    // The starts are rendered before counting begins, so that the count covers steady sounding
    // only.
    rig.chunk();
    std::int32_t sounding = 0;
    for (std::int32_t i = 0; i < 16; ++i)
        sounding += rig.voice(i).playing == AM_VoicePlaying::kSounding;
    ASSERT_EQ(sounding, 16);
    // In its usual mode the tap records every run in vectors, and their growth would be counted as
    // if the renderer had allocated.
    rig.tap->quiet = true;
    rig.tap->watchedQuiet = rig.b + 3;
    // Created after all the preparations, so that nothing the test itself sets up is counted.
    ktest::AllocationCounter counter;
    for (int c = 0; c < 8; ++c) {
        AM_AudioThread::Scope audio;
        std::int32_t start = 0, n = 4;
        AM_VoiceCircuit::processChunk(start, n, *rig.record, rig.context());
    }
    EXPECT_EQ(counter.count(), 0);
    // Shows that the tap really ran and read the key source. All sixteen keys lie below 64, so
    // their values are negative and can't cancel each other out.
    EXPECT_NE(rig.tap->sum, 0.0f);
}
