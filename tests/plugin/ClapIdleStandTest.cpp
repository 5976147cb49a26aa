// An instance at rest through the CLAP entry: the silent current voice's stand, compared once at
// the start of each block and left so inside it while nothing moves, renders bit for bit as when
// it is compared in every chunk, over notes, tails, rests and everything a host changes meanwhile;
// and a block whose modules answer for its chunks at once renders, shows and counts as when every
// chunk runs.
#include "ClapTestHost.h"
#include "engine/AM_GridCircuit.h"
#include "engine/AM_MainLoopCircuit.h"
#include "engineroot/Korvane_AudioMan.h"
#include "plugin/clap/AM_CLAP_Plugin.h"
#include "support/TempDir.h"
#include "synth/Korvane_Osc.h"
#include "synth/Korvane_Sequencer.h"
#include "voices/AM_VoiceCircuit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using ctest::InputEvents;
using ctest::TestHost;

namespace {

namespace fs = std::filesystem;

constexpr double kRate = 48000.0;

// The demo's effects patch: a delay and a reverb whose tails ring on after the notes.
std::string effectsPatch() {
    return ktest::readFile(fs::path(KORVANE_DATA_FOLDER).parent_path().parent_path() / "scripts" /
                           "demo-effects.state");
}

struct Render {
    std::vector<float> left, right;
    // Every parameter's value and display text at each phase's end (meters and displays too).
    std::vector<double> values;
    std::vector<std::string> texts;
    std::int64_t stood = 0, uncompared = 0, rested = 0, blockRested = 0;
    // Frames at the end of each phase that were exact silence (the rest's own blocks).
    std::vector<std::size_t> silentTail;
    float peak = 0.0f;
};

struct Case {
    const char* name;
    std::uint32_t block;
    bool effects;
};

enum class Path { kAsBuilt, kCompareEveryChunk, kEveryChunkRuns };

// The parameters, and the sequencer's display the oscillator section's clock writes.
void readDisplays(TestHost& host, const Korvane_Osc* section, Render& out) {
    const Korvane_SequencerData& d = section->sequencer;
    for (const float x : d.morphedSteps)
        out.values.push_back(x);
    for (const float x : d.stepIndicators)
        out.values.push_back(x);
    out.values.push_back(d.snapshotMeter);
    out.values.push_back(static_cast<double>(d.morphMark.load()));
    host.appendValuesAndTexts(out.values, out.texts);
}

// The script: at each phase's first block its events, then blocks up to the phase's length.
// An instance processing at 48 kHz, the effects patch loaded where asked.
struct IdleInstance {
    Korvane_AudioMan* engine = nullptr;
    AM_VoiceCircuit* voices = nullptr;
    AM_MainLoopCircuit* main = nullptr;
};

IdleInstance startInstance(TestHost& host, bool effects) {
    IdleInstance in;
    host.create();
    if (effects) {
        EXPECT_TRUE(host.loadState(effectsPatch()));
    }
    EXPECT_TRUE(host.activate(kRate, 4096));
    EXPECT_TRUE(host.startProcessing());
    in.engine = static_cast<AM_CLAP_Plugin*>(AM_CLAP_PluginBase::from(host.plugin))->getEngine();
    in.voices = dynamic_cast<AM_VoiceCircuit*>(in.engine->findModule("VCC"));
    in.main = in.engine->getMainLoopCircuit();
    EXPECT_NE(in.voices, nullptr);
    EXPECT_NE(in.main, nullptr);
    return in;
}

Render play(const Case& c, Path path) {
    Render out;
    TestHost host;
    const IdleInstance in = startInstance(host, c.effects);
    AM_VoiceCircuit* voices = in.voices;
    AM_MainLoopCircuit* main = in.main;
    if (voices == nullptr) return out;
    const auto* section = dynamic_cast<const Korvane_Osc*>(in.engine->findModule("PhsIV"));
    EXPECT_NE(section, nullptr);
    if (main == nullptr || section == nullptr) return out;
    voices->setStandCompareEveryChunk(path == Path::kCompareEveryChunk);
    main->setBlockRest(path != Path::kEveryChunkRuns);
    const clap_id cutoff = host.paramId("Filt1: Cutoff");
    const clap_id output = host.paramId("main: Output");
    const clap_id count = host.paramId("VCC: Voices");
    // A step of the sequencer the section's display shows, as an editor sets it between blocks.
    const std::int32_t step =
        in.engine->findParameterId(in.engine->findModule("Seq1"), Korvane_Sequencer::kFirstStep + 3);
    EXPECT_GE(step, 0);
    const float stepValue = in.engine->getParameterValue(step, false);

    clap_event_transport_t transport;
    std::memset(&transport, 0, sizeof transport);
    InputEvents::header(transport.header, sizeof transport, 0, CLAP_EVENT_TRANSPORT);
    transport.flags =
        CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_HAS_TIME_SIGNATURE | CLAP_TRANSPORT_HAS_BEATS_TIMELINE;
    transport.tempo = 120.0;
    transport.tsig_num = transport.tsig_denom = 4;
    const auto beats = [&transport](double b) {
        transport.song_pos_beats = static_cast<clap_beattime>(b * CLAP_BEATTIME_FACTOR);
    };

    // Events fall inside the block, after its first chunk where the block has more than one.
    const std::uint32_t mid = c.block * 5 / 8;
    struct Phase {
        double seconds;
        std::function<void(InputEvents&)> events;
    };
    const std::vector<Phase> phases = {
        {0.3, [](InputEvents&) {}},
        {0.4, [&](InputEvents& e) { e.note(CLAP_EVENT_NOTE_ON, mid, 0, 60, 0.8); }},
        {3.0,
         [](InputEvents& e) { e.note(CLAP_EVENT_NOTE_OFF, 0, 0, 60, 0.0); }}, // release and tails to silence
        {0.5, [&](InputEvents& e) { e.param(mid, cutoff, 60.0); }},           // moved while at rest
        {0.3, [&](InputEvents& e) { e.note(CLAP_EVENT_NOTE_ON, mid, 0, 64, 1.0); }}, // heard with it at once
        {2.5, [](InputEvents& e) { e.note(CLAP_EVENT_NOTE_OFF, 5, 0, 64, 0.0); }},
        // Another voice sounds on while the last one started, the displayed one, falls silent.
        {0.2, [&](InputEvents& e) { e.note(CLAP_EVENT_NOTE_ON, mid, 0, 62, 0.9); }},
        {0.1, [&](InputEvents& e) { e.note(CLAP_EVENT_NOTE_ON, mid, 0, 65, 0.9); }},
        {1.5, [&](InputEvents& e) { e.note(CLAP_EVENT_NOTE_OFF, mid, 0, 65, 0.0); }},
        {2.5, [&](InputEvents& e) { e.note(CLAP_EVENT_NOTE_OFF, mid, 0, 62, 0.0); }},
        {0.5, [&](InputEvents&) { in.engine->setParameterNow(step, 37.0f); }}, // from another thread
        {0.5, [&](InputEvents&) { in.engine->setParameterNow(step, stepValue); }},
        {0.5, [&](InputEvents& e) { e.param(mid, count, 2.0); }},      // a voice setting
        {0.5, [&](InputEvents& e) { e.midi(mid, 0xE0, 0x00, 0x50); }}, // pitch bend while at rest
        {0.5, [&](InputEvents&) { transport.tempo = 90.0; }},
        {0.5,
         [&](InputEvents&) {
             transport.flags |= CLAP_TRANSPORT_IS_PLAYING;
             beats(16.0);
         }},
        {0.5, [&](InputEvents&) { beats(3.0); }}, // a jump back
        {0.3,
         [&](InputEvents& e) {
             e.param(mid, output, 50.0);
             e.note(CLAP_EVENT_NOTE_ON, mid, 0, 67, 0.7);
         }},
        {3.0, [](InputEvents& e) { e.note(CLAP_EVENT_NOTE_OFF, 0, 0, 67, 0.0); }},
    };
    double position = 0.0;
    for (const Phase& phase : phases) {
        const auto frames = static_cast<std::size_t>(phase.seconds * kRate);
        std::size_t done = 0, silentRun = 0;
        bool first = true;
        while (done < frames) {
            InputEvents events;
            if (first) phase.events(events);
            first = false;
            if (transport.flags & CLAP_TRANSPORT_IS_PLAYING) {
                beats(position);
                position += c.block * transport.tempo / 60.0 / kRate;
            }
            EXPECT_EQ(host.process(c.block, &events, nullptr, &transport), CLAP_PROCESS_CONTINUE);
            for (std::uint32_t k = 0; k < c.block; ++k) {
                out.left.push_back(host.left[k]);
                out.right.push_back(host.right[k]);
                out.peak = std::max({out.peak, std::fabs(host.left[k]), std::fabs(host.right[k])});
                silentRun = host.left[k] == 0.0f && host.right[k] == 0.0f ? silentRun + 1 : 0;
            }
            done += c.block;
        }
        out.silentTail.push_back(silentRun);
        readDisplays(host, section, out);
    }
    out.stood = voices->chunksStood();
    out.uncompared = voices->chunksStoodUncompared();
    out.rested = voices->chunksRested();
    out.blockRested = main->chunksRestedInBlocks();
    return out;
}

class ClapIdleStand : public ::testing::TestWithParam<Case> {};

// How many of count places differ (differs(i)), the first of them in first.
template <typename Differs>
std::size_t countDiffering(std::size_t count, Differs differs, std::size_t& first) {
    std::size_t differ = 0;
    for (std::size_t i = count; i-- > 0;)
        if (differs(i)) {
            ++differ;
            first = i;
        }
    return differ;
}

// Render or EffectRender.
template <typename Frames>
std::size_t framesThatDiffer(const Frames& a, const Frames& b, std::size_t& first) {
    return countDiffering(
        a.left.size(),
        [&](std::size_t i) {
            return std::memcmp(&a.left[i], &b.left[i], sizeof(float)) != 0 ||
                   std::memcmp(&a.right[i], &b.right[i], sizeof(float)) != 0;
        },
        first);
}

// The notes sound, and b's every frame has a's bits.
void expectSameSound(const Render& a, const Render& b) {
    EXPECT_GT(a.peak, 0.01f) << "the notes sound";
    ASSERT_EQ(a.left.size(), b.left.size());
    std::size_t firstDiffer = 0;
    EXPECT_EQ(framesThatDiffer(a, b, firstDiffer), 0u) << "first at frame " << firstDiffer;
}

TEST_P(ClapIdleStand, RendersBitForBitAsWhenTheStandIsComparedInEveryChunk) {
    const Case& c = GetParam();
    const Render left = play(c, Path::kAsBuilt);
    const Render compared = play(c, Path::kCompareEveryChunk);
    expectSameSound(left, compared);
    ASSERT_GE(left.silentTail.size(), 3u);
    if (!c.effects) { // the releases reach exact silence well before each rest's end
        EXPECT_GT(left.silentTail[2], static_cast<std::size_t>(0.5 * kRate));
        EXPECT_GT(left.silentTail.back(), static_cast<std::size_t>(0.5 * kRate));
    }
    EXPECT_EQ(left.stood, compared.stood);
    EXPECT_GT(left.stood, 0);
    EXPECT_EQ(compared.uncompared, 0);
    EXPECT_EQ(compared.rested, 0);
    // The compare is left out inside blocks, and at their first chunk where nothing moved since
    // the last block's (blocks of one chunk too), also while the effects' grid runs its delay and
    // reverb (they only process audio).
    EXPECT_GT(left.uncompared, left.stood / 3) << "stood " << left.stood;
    EXPECT_GT(left.rested, left.uncompared / 2) << "uncompared " << left.uncompared; // most ran nothing else
}

TEST_P(ClapIdleStand, BlocksAtRestRenderShowAndCountAsWhenEveryChunkRuns) {
    const Case& c = GetParam();
    const Render rested = play(c, Path::kAsBuilt);
    const Render run = play(c, Path::kEveryChunkRuns);
    expectSameSound(rested, run);
    ASSERT_EQ(rested.values.size(), run.values.size());
    std::size_t firstValue = 0;
    const std::size_t valuesDiffer = countDiffering(
        rested.values.size(),
        [&](std::size_t i) { return std::memcmp(&rested.values[i], &run.values[i], sizeof(double)) != 0; },
        firstValue);
    EXPECT_EQ(valuesDiffer, 0u) << "first: value " << firstValue << " of " << rested.values.size();
    EXPECT_EQ(rested.texts, run.texts);
    EXPECT_EQ(rested.stood, run.stood);
    EXPECT_EQ(rested.uncompared, run.uncompared);
    EXPECT_EQ(rested.rested, run.rested);
    EXPECT_EQ(run.blockRested, 0);
    // Blocks rest where nothing runs but the stand, from their first chunk on (blocks of one
    // chunk too), and with the effects on where they rest too (before the first note, and where
    // their tails have ended).
    EXPECT_GT(rested.blockRested, c.effects ? rested.rested / 16 : rested.rested / 2)
        << "rested " << rested.rested;
}

// Idle, once settled: every chunk the stand takes rests with its block, the block's first one too
// (what moved between blocks is compared there), blocks of one chunk too.
TEST_P(ClapIdleStand, IdleBlocksRestFromTheirFirstChunk) {
    const Case& c = GetParam();
    TestHost host;
    const IdleInstance in = startInstance(host, c.effects);
    AM_VoiceCircuit* voices = in.voices;
    AM_MainLoopCircuit* main = in.main;
    ASSERT_TRUE(voices != nullptr && main != nullptr);
    const auto idle = [&](double seconds) {
        for (std::size_t done = 0; done < static_cast<std::size_t>(seconds * kRate); done += c.block) {
            InputEvents none;
            ASSERT_EQ(host.process(c.block, &none, nullptr, nullptr), CLAP_PROCESS_CONTINUE);
        }
    };
    idle(0.5);
    const std::int64_t stood = voices->chunksStood(), rested = main->chunksRestedInBlocks();
    idle(1.0);
    EXPECT_GT(voices->chunksStood() - stood, static_cast<std::int64_t>(kRate / 64 / 2));
    EXPECT_EQ(main->chunksRestedInBlocks() - rested, voices->chunksStood() - stood);
}

INSTANTIATE_TEST_SUITE_P(Blocks, ClapIdleStand,
                         ::testing::Values(Case{"startup_32", 32, false}, Case{"startup_256", 256, false},
                                           Case{"startup_odd_100", 100, false},
                                           Case{"effects_256", 256, true}, Case{"effects_odd_173", 173, true},
                                           Case{"effects_32", 32, true}),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.name);
                         });

// ---- one effect of the grid on, idle and through a note's tail

struct EffectCase {
    const char* name;
    const char* cell;    // the grid cell left on (nullptr: none)
    const char* setting; // a parameter set before playing (nullptr: none)
    double value;
    double tailSeconds; // at least this much longer than without the effect the output sounds
};

struct EffectRender {
    std::vector<float> left, right;
    float peak = 0.0f;
    std::int64_t restedIdle = 0,
                 restedAtEnd = 0; // chunks rested in blocks before the note, in the last second
    double lastSound = 0.0;       // seconds to the end of the last frame not silent
};

constexpr double kEffectIdleSeconds = 0.5, kEffectNoteSeconds = 0.25, kEffectSeconds = 20.0;

EffectRender playEffect(const EffectCase& c, bool blockRest) {
    EffectRender out;
    TestHost host;
    const IdleInstance in = startInstance(host, true);
    AM_MainLoopCircuit* main = in.main;
    AM_GridCircuit* grid = in.engine->getEffectGrid();
    EXPECT_NE(grid, nullptr);
    if (main == nullptr || grid == nullptr) return out;
    main->setBlockRest(blockRest);
    bool found = c.cell == nullptr;
    const AM_GridStructure& layout = grid->parameterCopy();
    for (std::uint32_t r = 0; r < AM_GridStructure::kMaxRows; ++r)
        for (std::uint32_t k = 0; k < AM_GridStructure::kMaxColumns; ++k)
            if (layout.cells[r][k].isNamed()) {
                const bool on = c.cell != nullptr && layout.cells[r][k].nameEquals(c.cell);
                found = found || on;
                grid->setCellActive(static_cast<std::int32_t>(r), static_cast<std::int32_t>(k), on ? 1 : 0);
            }
    EXPECT_TRUE(found) << c.cell;
    constexpr std::uint32_t block = 256;
    const auto blocksIn = [](double seconds) { return static_cast<std::size_t>(seconds * kRate / block); };
    const std::size_t noteOn = blocksIn(kEffectIdleSeconds), noteOff = noteOn + blocksIn(kEffectNoteSeconds);
    const std::size_t blocks = blocksIn(kEffectSeconds), lastSecond = blocks - blocksIn(1.0);
    std::size_t lastSoundFrame = 0;
    for (std::size_t b = 0; b < blocks; ++b) {
        InputEvents events;
        if (b == 0 && c.setting != nullptr) events.param(0, host.paramId(c.setting), c.value);
        if (b == noteOn) events.note(CLAP_EVENT_NOTE_ON, 100, 0, 60, 0.9);
        if (b == noteOff) events.note(CLAP_EVENT_NOTE_OFF, 100, 0, 60, 0.0);
        if (b == noteOn) out.restedIdle = main->chunksRestedInBlocks();
        if (b == lastSecond) out.restedAtEnd = -main->chunksRestedInBlocks();
        EXPECT_EQ(host.process(block, &events, nullptr, nullptr), CLAP_PROCESS_CONTINUE);
        for (std::uint32_t k = 0; k < block; ++k) {
            out.left.push_back(host.left[k]);
            out.right.push_back(host.right[k]);
            out.peak = std::max({out.peak, std::fabs(host.left[k]), std::fabs(host.right[k])});
            if (host.left[k] != 0.0f || host.right[k] != 0.0f) lastSoundFrame = out.left.size();
        }
    }
    out.restedAtEnd += main->chunksRestedInBlocks();
    out.lastSound = static_cast<double>(lastSoundFrame) / kRate;
    return out;
}

class ClapEffectRest : public ::testing::TestWithParam<EffectCase> {};

// Idle, the note, its tail and the rest after it: bit for bit as when every chunk runs, and the
// blocks rest before the note and once the tail has ended, not while it sounds.
TEST_P(ClapEffectRest, RestsIdleAndAfterItsTailRenderingAsWhenEveryChunkRuns) {
    const EffectCase& c = GetParam();
    const EffectRender rested = playEffect(c, true);
    const EffectRender run = playEffect(c, false);
    const EffectRender dry = playEffect(EffectCase{"dry", nullptr, nullptr, 0.0, 0.0}, true);
    EXPECT_GT(rested.peak, 0.01f) << "the note sounds";
    ASSERT_EQ(rested.left.size(), run.left.size());
    std::size_t first = 0;
    const std::size_t differ = framesThatDiffer(rested, run, first);
    EXPECT_EQ(differ, 0u) << "first at frame " << first;
    EXPECT_EQ(run.restedIdle + run.restedAtEnd, 0);
    EXPECT_GT(rested.restedIdle, static_cast<std::int64_t>(kEffectIdleSeconds * kRate / 64 / 4));
    EXPECT_GT(rested.restedAtEnd, static_cast<std::int64_t>(kRate / 64 / 2))
        << "last sound at " << rested.lastSound;
    EXPECT_GE(rested.lastSound, dry.lastSound + c.tailSeconds) << "without the effect " << dry.lastSound;
    EXPECT_LT(rested.lastSound, kEffectSeconds - 1.0);
}

INSTANTIATE_TEST_SUITE_P(
    Effects, ClapEffectRest,
    ::testing::Values(EffectCase{"delay_echoes", "Delay1", nullptr, 0.0, 2.0},
                      EffectCase{"reverb_tail", "SpRev1", nullptr, 0.0, 0.3},
                      EffectCase{"phaser_stoned", "Phase1", "Phase1: Type", 0.0, 0.0},
                      EffectCase{"phaser_flanged", "Phase1", nullptr, 0.0, 0.0},
                      EffectCase{"distortion_hard_clip", "Dist1", "Dist1: Type", 3.0, 0.0}),
    [](const ::testing::TestParamInfo<EffectCase>& info) { return std::string(info.param.name); });

} // namespace
