// The silent current voice's stand: an instance of the product's default patch, fed a table of
// events (notes, controllers, parameter writes from the host, the sequencer's steps, tempo and
// rate changes, a reset), renders and keeps, block by block and bit for bit, what it renders and
// keeps with every chunk of the voice rendered, on both instruction sets and in host blocks of
// whole and short chunks (the stand holds for each length apart); it stands most of the time it
// is idle; and no stand outlives a path of the voice's that ends it (what only those
// paths write is not compared every chunk, so a stand kept past one would go unseen).
#include "voices/AM_VoiceStand.h"
#include "../synth/KorvaneRenderRig.h"
#include "engine/AM_CircuitContext.h"
#include "engine/AM_HostBlock.h"
#include "engine/AM_MidiEvent.h"
#include "engine/KorvaneRig.h"
#include "foundation/AM_FastRandom.h"
#include "synth/Korvane_ModSources.h"
#include "synth/Korvane_Osc.h"
#include "synth/Korvane_OscParams.h"
#include "synth/Korvane_OscRenderPath.h"
#include "synth/Korvane_SeqClock.h"
#include "synth/RenderPathTest.h"
#include "voices/AM_VoiceCircuit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace voicestand {

constexpr std::int32_t kBlock = 256;
constexpr int kBlocks = 560;
// The host's block lengths: whole chunks; two units; an odd length, whose chunks (through the
// latency path) take one to four units. Each table block is kBlock frames in such calls, the last
// one shorter.
constexpr std::int32_t kHostFrames[] = {kBlock, 32, 37};

using Engine = ktest::KorvaneEngine;

// The voice circuit's children whose voice states are compared.
constexpr const char* kModules[] = {"PhsIV", "ENV1",  "ENV2",  "ENV3",  "ENV4", "LFO1",
                                    "LFO2",  "Ramp1", "Ramp2", "MMap1", "MMap2"};

// Whether the event ends a stand taken before it: kAtOnce, the act itself (a reset, a
// reconfiguration); kInBlock, the voice's start in the block's render.
enum class Ends { kNo, kAtOnce, kInBlock };

struct Event {
    int block;
    const char* what;
    std::function<void(Engine&)> act;
    Ends ends = Ends::kNo;
};

void setAllSteps(Engine& e, float value) {
    for (int snapshot = 1; snapshot <= 8; ++snapshot)
        for (int step = 1; step <= 16; ++step) {
            // Appended, not by operator+ (GCC's false -Wstringop-overflow in an optimised build).
            std::string name = "V";
            name.append(std::to_string(snapshot)).append("_").append(std::to_string(step));
            e.set("Seq1", name.c_str(), value);
        }
}

const std::vector<Event>& events() {
    static const std::vector<Event> table = {
        {20, "note on", [](Engine& e) { e.receiveMidiEvent(AM_MidiEventType::kNote, 0, 60.0f, 100.0f, 0); },
         Ends::kInBlock},
        {40, "note off", [](Engine& e) { e.receiveMidiEvent(AM_MidiEventType::kNote, 0, 60.0f, 0.0f, 0); }},
        {130, "mod wheel",
         [](Engine& e) { e.receiveMidiEvent(AM_MidiEventType::kModWheel, 0, 0.0f, 0.5f, 0); }},
        {150, "pitch bend",
         [](Engine& e) { e.receiveMidiEvent(AM_MidiEventType::kPitchBend, 0, 0.0f, -0.25f, 0); }},
        {165, "poly pressure",
         [](Engine& e) { e.receiveMidiEvent(AM_MidiEventType::kPressure, 0, 60.0f, 0.7f, 0); }},
        {180, "channel pressure",
         [](Engine& e) { e.receiveMidiEvent(AM_MidiEventType::kPressure, 0, -1.0f, 0.3f, 0); }},
        {195, "control A",
         [](Engine& e) { e.receiveMidiEvent(AM_MidiEventType::kControlA, 0, 0.0f, 0.8f, 0); }},
        {200, "control B",
         [](Engine& e) { e.receiveMidiEvent(AM_MidiEventType::kControlB, 0, 0.0f, 0.4f, 0); }},
        {210, "CV1 follows Seq16",
         [](Engine& e) { e.set("PhsIV", "CVSrc1", static_cast<float>(Korvane_ModSource::kSeq + 3)); }},
        // A second row of the clock, and a source heard anew: the chain is found again.
        {215, "CV2 follows Seq4",
         [](Engine& e) { e.set("PhsIV", "CVSrc2", static_cast<float>(Korvane_ModSource::kSeq)); }},
        {230, "every step 50", [](Engine& e) { setAllSteps(e, 50.0f); }},
        {260, "one step -30", [](Engine& e) { e.set("Seq1", "V1_5", -30.0f); }},
        {290, "every step -20", [](Engine& e) { setAllSteps(e, -20.0f); }},
        {300, "one step -40", [](Engine& e) { e.set("Seq1", "V3_9", -40.0f); }},
        {305, "snapshot morph", [](Engine& e) { e.set("Seq1", "SnMo", 3.5f); }},
        {307, "morph phase moves", [](Engine& e) { e.set("Seq1", "SnMD", 2.0f); }},
        {312, "every step -20 again", [](Engine& e) { setAllSteps(e, -20.0f); }},
        {320, "tempo", [](Engine& e) { e.getCircuitContext()->tempo = 97.0; }},
        // Settings of sections a voice that steps nothing leaves out of its compare.
        {325, "oscillator tune", [](Engine& e) { e.set("Osc1", "Tune", 7.0f); }},
        {330, "filter cutoff", [](Engine& e) { e.set("Filt1", "Cutoff", 80.0f); }},
        {340, "release", [](Engine& e) { e.set("ENV1", "Rel", 60.0f); }},
        {360, "short note",
         [](Engine& e) { e.receiveMidiEvent(AM_MidiEventType::kNote, 0, 64.0f, 90.0f, 0); }, Ends::kInBlock},
        {362, "its end", [](Engine& e) { e.receiveMidiEvent(AM_MidiEventType::kNote, 0, 64.0f, 0.0f, 0); }},
        {420, "rate",
         [](Engine& e) {
             e.setSampleRate(44100.0f);
             e.reset();
         },
         Ends::kAtOnce},
        {470, "every step 0", [](Engine& e) { setAllSteps(e, 0.0f); }},
        {490, "fewer voices",
         [](Engine& e) {
             e.set("VCC", "Voices", 0.0f);
             if (auto* circuit = dynamic_cast<AM_VoiceCircuit*>(e.findModule("VCC")))
                 circuit->applyPendingChanges();
         },
         Ends::kAtOnce},
        {500, "editor reads a gate",
         [](Engine& e) {
             float value = 0.0f;
             if (auto* osc = e.findModule("PhsIV")) osc->getNamedValue("GateOn V:0|M:8", &value);
         }},
    };
    return table;
}

// FNV-1a over bytes, folded into h.
void fold(std::uint64_t& h, const void* p, std::size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    for (std::size_t i = 0; i < n; ++i)
        h = (h ^ b[i]) * 0x100000001b3ull;
}

// What one block leaves: the output, and digests of the modules' voice states, the context's
// windows and values and the sequencer's display data.
struct BlockTake {
    std::vector<float> left, right;
    std::vector<std::uint64_t> states; // one per module, over its voices
    std::uint64_t context = 0xcbf29ce484222325ull, display = 0xcbf29ce484222325ull;
};

struct Take {
    std::vector<BlockTake> blocks;
    std::int64_t stood = 0;
    std::vector<std::string> kept; // events a stand taken before outlived
    int ending = 0;                // events that end a stand with one taken before them
};

Take render(AM_VoiceCircuit::VoiceStanding standing, std::int32_t hostFrames) {
    // The noise generators are process-wide: each take starts them alike.
    AM_STD::setFastRandomState(1, 2);
    for (const bool calibrated : {false, true})
        Korvane_Osc::whiteNoiseState(calibrated).store(0x12345678u);
    Engine engine;
    engine.engage();
    auto* circuit = dynamic_cast<AM_VoiceCircuit*>(engine.findModule("VCC"));
    auto* osc = dynamic_cast<Korvane_Osc*>(engine.findModule("PhsIV"));
    EXPECT_NE(circuit, nullptr);
    EXPECT_NE(osc, nullptr);
    if (circuit == nullptr || osc == nullptr) return {};
    for (const char* p : {"CVSrc1", "CVSrc2"})
        EXPECT_GE(engine.id("PhsIV", p), 0) << p;
    for (const char* p : {"V1_5", "SnMo", "SnMD"})
        EXPECT_GE(engine.id("Seq1", p), 0) << p;
    EXPECT_GE(engine.id("ENV1", "Rel"), 0);
    EXPECT_GE(engine.id("Osc1", "Tune"), 0);
    EXPECT_GE(engine.id("Filt1", "Cutoff"), 0);
    engine.setSampleRate(48000.0f);
    engine.reset();
    circuit->setVoiceStanding(standing);
    std::vector<AM_AudioObject*> modules;
    for (const char* name : kModules) {
        modules.push_back(engine.findModule(name));
        EXPECT_NE(modules.back(), nullptr) << name;
        if (modules.back() == nullptr) return {};
    }
    std::vector<float> left(kBlock), right(kBlock);
    AM_HostBlock& io = engine.getHostBlock();
    AM_CircuitContext& c = *engine.getCircuitContext();
    Take take;
    std::size_t next = 0;
    for (int block = 0; block < kBlocks; ++block) {
        std::vector<const Event*> ending;
        const std::int64_t taken = circuit->standsTaken();
        for (; next < events().size() && events()[next].block == block; ++next) {
            const Event& e = events()[next];
            // Only a stand there before the event shows anything.
            const bool stood = circuit->standing();
            take.ending += stood && e.ends != Ends::kNo;
            e.act(engine);
            if (stood && e.ends == Ends::kAtOnce && circuit->standing()) take.kept.push_back(e.what);
            if (stood && e.ends == Ends::kInBlock) ending.push_back(&e);
        }
        for (std::int32_t at = 0; at < kBlock; at += hostFrames) {
            io.frames = std::min(hostFrames, kBlock - at);
            io.outputs[0] = left.data() + at;
            io.outputs[1] = right.data() + at;
            engine.process();
        }
        // The block ends with no stand, or with one taken in it.
        for (const Event* e : ending)
            if (circuit->standing() && circuit->standsTaken() == taken) take.kept.push_back(e->what);
        BlockTake t;
        t.left = left;
        t.right = right;
        for (AM_AudioObject* m : modules) {
            std::uint64_t h = 0xcbf29ce484222325ull;
            // Voice v's copy lies v strides past voice 0's (getVoiceState counts channel groups).
            for (std::int32_t v = 0; v < m->voiceCopies && m->voiceState != nullptr; ++v) {
                const void* state = static_cast<const char*>(m->voiceState) +
                                    static_cast<std::ptrdiff_t>(v) * (m->voiceStride & ~3);
                if (m == osc) {
                    // Less the tap maps' addresses, each engine's own.
                    Korvane_OscVoice copy;
                    std::memcpy(static_cast<void*>(&copy), state, sizeof copy);
                    copy.setUpFrom.tapMaps[0] = copy.setUpFrom.tapMaps[1] = nullptr;
                    fold(h, &copy, sizeof copy);
                } else {
                    fold(h, state, static_cast<std::size_t>(m->getVoiceDataSize()));
                }
            }
            t.states.push_back(h);
        }
        fold(t.context, c.modWindows, sizeof c.modWindows);
        fold(t.context, c.modLastValues, sizeof c.modLastValues);
        fold(t.context, c.modActivity, sizeof c.modActivity);
        const Korvane_SequencerData& d = osc->sequencer;
        fold(t.display, d.morphedSteps, sizeof d.morphedSteps);
        fold(t.display, d.stepIndicators, sizeof d.stepIndicators);
        fold(t.display, &d.snapshotMeter, sizeof d.snapshotMeter);
        const std::uint64_t mark = d.morphMark.load();
        fold(t.display, &mark, sizeof mark);
        take.blocks.push_back(std::move(t));
    }
    take.stood = circuit->chunksStood();
    return take;
}

class VoiceStandTest : public ktest::RenderPathTest {};

TEST_P(VoiceStandTest, AnIdleVoiceThatStandsRendersAndKeepsWhatItsRenderWould) {
    using Mode = AM_VoiceCircuit::VoiceStanding;
    for (const std::int32_t hostFrames : kHostFrames) {
        SCOPED_TRACE(testing::Message() << "host blocks of " << hostFrames << " frames");
        const Take rendered = render(Mode::kOff, hostFrames);
        const Take standing = render(Mode::kOn, hostFrames);
        ASSERT_EQ(rendered.blocks.size(), standing.blocks.size());
        EXPECT_EQ(rendered.stood, 0);
        EXPECT_TRUE(standing.kept.empty()) << "a stand outlived " << standing.kept.front();
        EXPECT_EQ(standing.ending, std::count_if(events().begin(), events().end(),
                                                 [](const Event& e) { return e.ends != Ends::kNo; }))
            << "an event that ends the stand came with none taken";
        // Idle for most of the blocks (four chunks each at least), and standing for many of them.
        EXPECT_GT(standing.stood, kBlocks * 4 / 2);
        std::size_t event = 0;
        std::string since = "the start";
        int failures = 0;
        for (std::size_t b = 0; b < rendered.blocks.size() && failures < 5; ++b) {
            for (; event < events().size() && events()[event].block == static_cast<int>(b); ++event)
                since = events()[event].what;
            const BlockTake& x = rendered.blocks[b];
            const BlockTake& y = standing.blocks[b];
            const bool sound = std::memcmp(x.left.data(), y.left.data(), kBlock * sizeof(float)) == 0 &&
                               std::memcmp(x.right.data(), y.right.data(), kBlock * sizeof(float)) == 0;
            const bool same =
                sound && x.states == y.states && x.context == y.context && x.display == y.display;
            if (!same) ++failures;
            std::string states;
            for (std::size_t m = 0; m < std::min(x.states.size(), y.states.size()); ++m)
                if (x.states[m] != y.states[m]) states.append(" ").append(kModules[m]);
            EXPECT_TRUE(same) << "block " << b << " after " << since << ": sound " << sound
                              << ", states differ:" << states << ", context " << (x.context == y.context)
                              << ", display " << (x.display == y.display);
        }
    }
}

// While the clock stands still (every step a row reaches holds one value in every snapshot),
// the standing voice's move leaves the voice state, byte for byte, as the render's units would:
// the morph phase stepping or not (negative zero), a morph source a row writes or none, one row
// or three, one to four units.
TEST(VoiceStandClock, AStandingMoveLeavesTheVoiceAsTheUnitsWould) {
    namespace M = Korvane_ModSource;
    namespace S = Korvane_OscSelector;
    struct Case {
        const char* name;
        std::int32_t source;
        float depth;
        double phase;
    };
    const Case cases[] = {
        {"phase steps", M::kNone, 1.5f, 7.999},
        {"phase stands", M::kNone, 0.0f, 2.5},
        {"negative zero", M::kNone, 0.0f, -0.0},
        {"phase at eight", M::kNone, 0.0f, 8.0},
        {"phase not a number", M::kNone, 0.0f, std::numeric_limits<double>::quiet_NaN()},
        {"source no row writes", M::kMap1, 3.0f, 1.0},
        {"source a row writes", M::kSeq + 3, 6.0f, 0.0},
    };
    int stepMoves = 0;
    for (const Case& c : cases)
        for (const bool threeRows : {false, true})
            for (std::int32_t units = 1; units <= 4; ++units) {
                SCOPED_TRACE(testing::Message()
                             << c.name << (threeRows ? " three rows" : " one row") << " units " << units);
                ktest::KorvaneRenderRig units1(44100.0f, 0), standing(44100.0f, 0);
                for (ktest::KorvaneRenderRig* r : {&units1, &standing}) {
                    Korvane_SequencerData& d = r->rig.osc->sequencer;
                    for (auto& snapshot : d.stepTable)
                        for (int s = 0; s < 16; ++s)
                            snapshot[s] = !threeRows ? 25.0f : s < 4 ? 30.0f : s < 12 ? -20.0f : 0.0f;
                    Korvane_OscParams& p = r->params();
                    p.selectors[S::kInverterSource1] = threeRows ? M::kSeq : 0;
                    p.selectors[S::kRectifierSource1] = threeRows ? M::kSeq + 2 : 0;
                    p.seqDivide = 9.0f;
                    r->context().tempo = 7000.0; // more than a step a unit
                    r->chunk();
                    r->chunk();
                    p.selectors[S::kSnapshotModSource] = c.source;
                    p.snapshotModDepth = c.depth;
                    r->voice().morphPhase = c.phase;
                    r->voice().sourceValues[M::kMap1] = 0.3f;
                }
                ASSERT_EQ(units1.voice().rowCount, threeRows ? 3 : 1);
                ASSERT_TRUE(Korvane_SeqClock::standsStill(standing.voice(), standing.rig.osc->sequencer));
                const AM_CircuitContext& ctx = standing.context();
                const std::int32_t stepBefore = standing.voice().rowLastStep[0];
                for (int k = 0; k < 3; ++k) {
                    Korvane_SeqClock::advanceUnits(units1.voice(), units1.params(), units1.rig.osc->sequencer,
                                                   units1.rig.osc, 0, units1.context().tempo,
                                                   units1.context().sampleRate, false, units);
                    // Another voice than the displayed one: the display is the render's own.
                    Korvane_SeqClock::moveStanding(standing.voice(), standing.params(),
                                                   standing.rig.osc->sequencer, standing.rig.osc,
                                                   ctx.currentVoice + 1, ctx, 0, units);
                    ASSERT_EQ(std::memcmp(&units1.voice(), &standing.voice(), sizeof(Korvane_OscVoice)), 0)
                        << k;
                }
                stepMoves += standing.voice().rowLastStep[0] != stepBefore;
            }
    EXPECT_GT(stepMoves, 10) << "the cases show nothing";
}

// A standing move walks a row's phase by the add and one subtraction where the phase is inside
// the row and the rate at most half its length (all units at once where no sum rounds), by
// wrapPhase elsewhere: the same bits either way.
TEST(VoiceStandClock, TheShortWalkLeavesThePhaseWrapPhaseLeaves) {
    struct Case {
        const char* name;
        double phase;
        float rate;
    };
    const Case cases[] = {
        {"a step and a half a unit", 0.0, 1.5238f},
        {"half the length", 15.5, 8.0f},
        {"just above half", 15.5, 8.000001f},
        {"a sum rounding to twice the length", 16.0 - 0x1p-49, 16.0f},
        {"slow clock", 3.25, 0.00267f},
        {"standing, negative zero", -0.0, 0.0f},
        {"rate above the length", 1.0, 40.0f},
        {"negative rate", 8.0, -0.75f},
        {"phase at the length", 16.0, 0.5f},
        {"phase below zero", -0.5, 0.5f},
        // The steps at once where every sum is exact, unit by unit where one rounds.
        {"sums landing on the length", 0.0, 4.0f},
        {"a rate of every bit", 16.0 - 0x1p-19, 7.9999995f},
        {"a phase off the rate's last bit", 0.1, 1.5238f},
        {"a rate too fine for exact sums", 1.0, 1.0e-9f},
        {"a phase on the rate's last bit", 15.0 + 0x1p-25, 0.37f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ktest::KorvaneRenderRig units1(44100.0f, 0), standing(44100.0f, 0);
        for (ktest::KorvaneRenderRig* r : {&units1, &standing}) {
            for (auto& snapshot : r->rig.osc->sequencer.stepTable)
                for (int s = 0; s < 16; ++s)
                    snapshot[s] = 25.0f;
            r->chunk();
            r->chunk();
            r->voice().rowPhase[0] = c.phase;
            r->voice().rowRate[0] = c.rate;
        }
        ASSERT_EQ(units1.voice().rowCount, 1);
        ASSERT_EQ(units1.voice().rowLength[0], 16);
        ASSERT_TRUE(Korvane_SeqClock::standsStill(standing.voice(), standing.rig.osc->sequencer));
        const AM_CircuitContext& ctx = standing.context();
        for (int k = 0; k < 3; ++k) {
            Korvane_SeqClock::advanceUnits(units1.voice(), units1.params(), units1.rig.osc->sequencer,
                                           units1.rig.osc, 0, units1.context().tempo,
                                           units1.context().sampleRate, false, 64);
            Korvane_SeqClock::moveStanding(standing.voice(), standing.params(), standing.rig.osc->sequencer,
                                           standing.rig.osc, ctx.currentVoice + 1, ctx, 0, 64);
            ASSERT_EQ(std::memcmp(&units1.voice(), &standing.voice(), sizeof(Korvane_OscVoice)), 0) << k;
        }
    }
}

// The compare reads each region by loads of its size class that overlap inside it: a word
// changed anywhere in a region of any length is seen, one between regions is not.
TEST(VoiceStandCompare, SeesEveryWordOfEveryRegionAndNoneBetween) {
    constexpr std::size_t sizes[] = {4,   8,   12,  16,  20,  28,  32,  36,  60,   64,  68,
                                     124, 128, 132, 252, 256, 260, 380, 516, 1004, 1984};
    struct Placed {
        std::size_t from, bytes;
    };
    std::vector<std::uint32_t> memory(2048 + 1, 0x5a5a5a5au);
    // Apart by a word, the first one word into the memory: most loads unaligned.
    std::vector<Placed> placed;
    std::size_t at = 4;
    for (const std::size_t n : sizes) {
        placed.push_back({at, n});
        at += n + 4;
    }
    ASSERT_LE(at, memory.size() * 4);
    auto* bytes = reinterpret_cast<unsigned char*>(memory.data());
    AM_VoiceStand stand;
    // In a shuffled order: the classes are laid out by take.
    for (std::size_t k = 0; k < placed.size(); ++k) {
        static_assert(std::size(sizes) % 5 != 0, "every region once");
        const Placed& p = placed[(k * 5) % placed.size()];
        ASSERT_TRUE(stand.add(bytes + p.from, p.bytes));
    }
    EXPECT_FALSE(stand.same()) << "before take";
    stand.take();
    ASSERT_TRUE(stand.same());
    int seen = 0, words = 0;
    for (std::size_t w = 0; w < memory.size(); ++w) {
        const std::size_t b = 4 * w;
        const bool inside = std::any_of(placed.begin(), placed.end(),
                                        [b](const Placed& p) { return b >= p.from && b < p.from + p.bytes; });
        for (const std::uint32_t flip : {0x1u, 0x80000000u}) {
            memory[w] ^= flip;
            const bool same = stand.same();
            memory[w] ^= flip;
            EXPECT_EQ(same, !inside) << "word at byte " << b << " flip " << flip;
            seen += !same;
            words += inside;
        }
    }
    EXPECT_EQ(seen, words);
    EXPECT_TRUE(stand.same());
}

INSTANTIATE_TEST_SUITE_P(Paths, VoiceStandTest, testing::ValuesIn(ktest::availableRenderPaths()),
                         ktest::renderPathName);

} // namespace voicestand
