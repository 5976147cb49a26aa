// A silent voice whose free LFO runs alone, through long idle stretches whose blocks rest: the
// render, the meters and every LFO voice's state (what the next note reads) are bit for bit as
// when every chunk runs, and the first note after the rest sounds the same.
#include "ClapTestHost.h"
#include "effects/AM_Lfo.h"
#include "engine/AM_MainLoopCircuit.h"
#include "engineroot/Korvane_AudioMan.h"
#include "foundation/AM_FastRandom.h"
#include "plugin/clap/AM_CLAP_Plugin.h"
#include "support/LfoStateBytes.h"
#include "support/TempDir.h"
#include "synth/Korvane_Osc.h"
#include "voices/AM_VoiceCircuit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace lfo_rest {

constexpr double kLfoRestRate = 48000.0;
constexpr std::size_t kDuringFrame = 4 * 48000;

struct LfoRestSetting {
    const char* name;
    double value;
};

struct LfoRestCase {
    const char* name;
    const char* preset;
    LfoRestSetting settings[3];
    std::uint32_t block;
    LfoRestSetting during[2] = {}; // set 4 s into the first rest, between resting blocks
};

struct LfoRestRender {
    std::vector<float> audio;
    std::vector<double> values;
    std::vector<std::string> texts;
    std::vector<std::vector<unsigned char>> states; // at each phase's end
    std::int64_t rested = 0;
};

LfoRestRender playLfoRest(const LfoRestCase& c, bool asBuilt) {
    LfoRestRender out;
    AM_STD::setFastRandomState(0, 0);
    for (const bool calibrated : {false, true})
        Korvane_Osc::whiteNoiseState(calibrated).store(0x12345678u);
    ctest::TestHost host;
    host.create();
    EXPECT_TRUE(host.loadState(ktest::readFile(std::filesystem::path(KORVANE_DATA_FOLDER) / "Presets" /
                                               "Korvane" / (std::string(c.preset) + ".vkp"))));
    EXPECT_TRUE(host.activate(kLfoRestRate, 4096));
    EXPECT_TRUE(host.startProcessing());
    Korvane_AudioMan* engine =
        static_cast<AM_CLAP_Plugin*>(AM_CLAP_PluginBase::from(host.plugin))->getEngine();
    auto* voices = dynamic_cast<AM_VoiceCircuit*>(engine->findModule("VCC"));
    AM_MainLoopCircuit* main = engine->getMainLoopCircuit();
    AM_Lfo* lfos[] = {dynamic_cast<AM_Lfo*>(engine->findModule("LFO1")),
                      dynamic_cast<AM_Lfo*>(engine->findModule("LFO2"))};
    EXPECT_NE(lfos[0], nullptr);
    if (voices == nullptr || main == nullptr || lfos[0] == nullptr) {
        ADD_FAILURE() << "no voice circuit, main circuit or LFO1";
        return out;
    }
    voices->setVoiceStanding(asBuilt ? AM_VoiceCircuit::VoiceStanding::kOn
                                     : AM_VoiceCircuit::VoiceStanding::kOff);
    main->setBlockRest(asBuilt);
    struct Phase {
        double seconds;
        int key; // > 0 note on, < 0 note off, 0 nothing
    };
    // Long rests, the first note after one, its release and a rest again.
    const Phase phases[] = {{10.0, 0}, {0.4, 60}, {1.5, -60}, {10.0, 0}, {0.4, 64}, {1.0, -64}};
    bool first = true;
    for (const Phase& phase : phases) {
        const auto frames = static_cast<std::size_t>(phase.seconds * kLfoRestRate);
        for (std::size_t done = 0; done < frames; done += c.block) {
            ctest::InputEvents events;
            if (first)
                for (const LfoRestSetting& s : c.settings)
                    if (s.name != nullptr) events.param(0, host.paramId(s.name), s.value);
            if (&phase == phases && done <= kDuringFrame && done + c.block > kDuringFrame)
                for (const LfoRestSetting& s : c.during)
                    if (s.name != nullptr) events.param(0, host.paramId(s.name), s.value);
            if (done == 0 && phase.key > 0) events.note(CLAP_EVENT_NOTE_ON, c.block / 3, 0, phase.key, 0.8);
            if (done == 0 && phase.key < 0) events.note(CLAP_EVENT_NOTE_OFF, c.block / 3, 0, -phase.key, 0.0);
            first = false;
            EXPECT_EQ(host.process(c.block, &events, nullptr, nullptr), CLAP_PROCESS_CONTINUE);
            out.audio.insert(out.audio.end(), host.left.begin(), host.left.begin() + c.block);
            out.audio.insert(out.audio.end(), host.right.begin(), host.right.begin() + c.block);
        }
        host.appendValuesAndTexts(out.values, out.texts);
        std::vector<unsigned char> state;
        for (AM_Lfo* lfo : lfos)
            for (std::int32_t v = 0; lfo != nullptr && lfo->voiceAt(v) != nullptr && v < 32; ++v)
                ktest::appendLfoState(*lfo->voiceAt(v), state);
        out.states.push_back(state);
    }
    out.rested = main->chunksRestedInBlocks();
    return out;
}

class ClapIdleLfoRest : public ::testing::TestWithParam<LfoRestCase> {};

TEST_P(ClapIdleLfoRest, RestingBlocksLeaveTheLfoAsEveryChunkDoes) {
    const LfoRestCase& c = GetParam();
    const LfoRestRender rested = playLfoRest(c, true);
    const LfoRestRender run = playLfoRest(c, false);
    EXPECT_GT(rested.rested, 1000) << "the idle blocks rest";
    EXPECT_EQ(run.rested, 0);
    ASSERT_EQ(rested.audio.size(), run.audio.size());
    std::size_t differ = 0;
    for (std::size_t i = 0; i < rested.audio.size(); ++i)
        differ += std::memcmp(&rested.audio[i], &run.audio[i], sizeof(float)) != 0;
    EXPECT_EQ(differ, 0u) << "samples differ";
    ASSERT_EQ(rested.states.size(), run.states.size());
    for (std::size_t k = 0; k < rested.states.size(); ++k)
        EXPECT_EQ(rested.states[k], run.states[k]) << "the LFOs' state after phase " << k;
    ASSERT_EQ(rested.values.size(), run.values.size());
    for (std::size_t i = 0; i < rested.values.size(); ++i)
        EXPECT_EQ(std::memcmp(&rested.values[i], &run.values[i], sizeof(double)), 0) << "value " << i;
    EXPECT_EQ(rested.texts, run.texts);
}

INSTANTIATE_TEST_SUITE_P(
    Presets, ClapIdleLfoRest,
    ::testing::Values(LfoRestCase{"classic_mono_256", "Lead/Classic Mono", {}, 256},
                      LfoRestCase{"classic_mono_32", "Lead/Classic Mono", {}, 32},
                      LfoRestCase{"slow_tide_two_lfos_100", "Pad/Slow Tide", {}, 100},
                      // A slow fade-in and a phase offset: the fade and the latched split carry
                      // through the rest; sync keeps them over the note.
                      LfoRestCase{"fade_phase_sync_256",
                                  "Lead/Classic Mono",
                                  {{"LFO1: Delay", 80.0}, {"LFO1: Phase", 30.0}, {"LFO1: Restart", 0.0}},
                                  256},
                      LfoRestCase{"uneven_cycle_32",
                                  "Lead/Classic Mono",
                                  {{"LFO1: Symmetry", 20.0}, {"LFO1: Delay", 90.0}},
                                  32},
                      // A block at rest takes its set-up once: values set between resting blocks
                      // move the cycle from the next block on; the note starts mid-block.
                      LfoRestCase{"rate_and_symmetry_set_while_resting_256",
                                  "Lead/Classic Mono",
                                  {{"LFO1: Rate", 4.0}},
                                  256,
                                  {{"LFO1: Rate", -1.0}, {"LFO1: Symmetry", 30.0}}},
                      LfoRestCase{"phase_and_depth_set_while_resting_32",
                                  "Lead/Classic Mono",
                                  {{"LFO1: Rate", 4.0}},
                                  32,
                                  {{"LFO1: Phase", 40.0}, {"LFO1: DepthMod Dpt1", 60.0}}},
                      // Another free rate at the same Rate: the rest's kept increment goes.
                      LfoRestCase{"sync_set_while_resting_256",
                                  "Lead/Classic Mono",
                                  {{"LFO1: Rate", 4.0}},
                                  256,
                                  {{"LFO1: Sync", -1.0}}},
                      // The depth's weight, which a rest that repeats the last one's set-up
                      // holds, set between resting blocks: the outputs follow from the next block.
                      LfoRestCase{"depth_set_while_resting_256",
                                  "Lead/Classic Mono",
                                  {{"LFO1: Rate", 2.0}},
                                  256,
                                  {{"LFO1: DepthMod Dpt1", 40.0}}},
                      LfoRestCase{"depth_set_while_resting_100",
                                  "Pad/Slow Tide",
                                  {},
                                  100,
                                  {{"LFO1: DepthMod Dpt1", 30.0}, {"LFO1: Rate", 1.0}}},
                      // Two fast cycles that both draw randoms in many of the same blocks: their
                      // draws keep the chunks' order.
                      LfoRestCase{"two_fast_lfos_drawing_256",
                                  "Pad/Slow Tide",
                                  {{"LFO1: Sync", -3.0}, {"LFO1: Rate", 3.0}, {"LFO2: Sync", -3.0}},
                                  256,
                                  {{"LFO2: Rate", 3.1}}}),
    [](const ::testing::TestParamInfo<LfoRestCase>& info) { return std::string(info.param.name); });

} // namespace lfo_rest
