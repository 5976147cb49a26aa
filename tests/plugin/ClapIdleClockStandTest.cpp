// Factory presets whose silent voice runs a free LFO: the voice stands while the LFO's cycle
// moves alone (nothing else in the voice reads it), and renders, shows and counts bit for bit as
// when every chunk runs; where another module reads the LFO the voice does not stand.
#include "ClapTestHost.h"
#include "engine/AM_MainLoopCircuit.h"
#include "engineroot/Korvane_AudioMan.h"
#include "foundation/AM_FastRandom.h"
#include "plugin/clap/AM_CLAP_Plugin.h"
#include "support/TempDir.h"
#include "synth/Korvane_Osc.h"
#include "voices/AM_VoiceCircuit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace clock_stand {

namespace fs = std::filesystem;
using ctest::InputEvents;
using ctest::TestHost;

constexpr double kRate = 48000.0;

std::string presetBytes(const char* name) {
    return ktest::readFile(fs::path(KORVANE_DATA_FOLDER) / "Presets" / "Korvane" /
                           (std::string(name) + ".vkp"));
}

struct Setting {
    const char* name;
    double value;
};

struct Case {
    const char* name;
    const char* preset;
    Setting settings[2];
    std::uint32_t block;
    std::int64_t minStood; // chunks the silent voice stands at least while the LFO moves (0: none)
};

struct Render {
    std::vector<float> left, right;
    std::vector<double> values; // every parameter's value at each phase's end (meters too)
    std::vector<std::string> texts;
    float peak = 0.0f;
    std::int64_t stood = 0, blockRested = 0;
};

Render play(const Case& c, bool asBuilt) {
    Render out;
    // The process-wide generators (the ladders' noise, jitter), as both renders start.
    AM_STD::setFastRandomState(0, 0);
    for (const bool calibrated : {false, true})
        Korvane_Osc::whiteNoiseState(calibrated).store(0x12345678u);
    TestHost host;
    host.create();
    EXPECT_TRUE(host.loadState(presetBytes(c.preset))) << c.preset;
    EXPECT_TRUE(host.activate(kRate, 4096));
    EXPECT_TRUE(host.startProcessing());
    Korvane_AudioMan* engine =
        static_cast<AM_CLAP_Plugin*>(AM_CLAP_PluginBase::from(host.plugin))->getEngine();
    auto* voices = dynamic_cast<AM_VoiceCircuit*>(engine->findModule("VCC"));
    AM_MainLoopCircuit* main = engine->getMainLoopCircuit();
    EXPECT_NE(voices, nullptr);
    EXPECT_NE(main, nullptr);
    if (voices == nullptr || main == nullptr) return out;
    voices->setVoiceStanding(asBuilt ? AM_VoiceCircuit::VoiceStanding::kOn
                                     : AM_VoiceCircuit::VoiceStanding::kOff);
    main->setBlockRest(asBuilt);
    const std::uint32_t mid = c.block * 5 / 8;
    struct Phase {
        double seconds;
        int key; // > 0 note on, < 0 note off, 0 nothing
    };
    // Idle, a note, its release into silence, a second note on another phase of the LFO.
    const Phase phases[] = {{0.6, 0}, {0.5, 60}, {2.0, -60}, {0.4, 67}, {2.0, -67}};
    bool first = true;
    for (const Phase& phase : phases) {
        const auto frames = static_cast<std::size_t>(phase.seconds * kRate);
        for (std::size_t done = 0; done < frames; done += c.block) {
            InputEvents events;
            if (first)
                for (const Setting& s : c.settings)
                    if (s.name != nullptr) events.param(0, host.paramId(s.name), s.value);
            if (done == 0 && phase.key > 0) events.note(CLAP_EVENT_NOTE_ON, mid, 0, phase.key, 0.8);
            if (done == 0 && phase.key < 0) events.note(CLAP_EVENT_NOTE_OFF, mid, 0, -phase.key, 0.0);
            first = false;
            EXPECT_EQ(host.process(c.block, &events, nullptr, nullptr), CLAP_PROCESS_CONTINUE);
            for (std::uint32_t k = 0; k < c.block; ++k) {
                out.left.push_back(host.left[k]);
                out.right.push_back(host.right[k]);
                out.peak = std::max({out.peak, std::fabs(host.left[k]), std::fabs(host.right[k])});
            }
        }
        host.appendValuesAndTexts(out.values, out.texts);
    }
    out.stood = voices->chunksStood();
    out.blockRested = main->chunksRestedInBlocks();
    return out;
}

class ClapIdleClockStand : public ::testing::TestWithParam<Case> {};

TEST_P(ClapIdleClockStand, RendersAndShowsAsWhenEveryChunkRunsAndStandsWhereNothingReadsTheLfo) {
    const Case& c = GetParam();
    const Render stood = play(c, true);
    const Render run = play(c, false);
    EXPECT_GT(stood.peak, 0.01f) << "the notes sound";
    ASSERT_EQ(stood.left.size(), run.left.size());
    std::size_t differ = 0, firstDiffer = 0;
    for (std::size_t i = stood.left.size(); i-- > 0;)
        if (std::memcmp(&stood.left[i], &run.left[i], sizeof(float)) != 0 ||
            std::memcmp(&stood.right[i], &run.right[i], sizeof(float)) != 0) {
            ++differ;
            firstDiffer = i;
        }
    EXPECT_EQ(differ, 0u) << "first at frame " << firstDiffer;
    ASSERT_EQ(stood.values.size(), run.values.size());
    for (std::size_t i = 0; i < stood.values.size(); ++i)
        EXPECT_EQ(std::memcmp(&stood.values[i], &run.values[i], sizeof(double)), 0) << "value " << i;
    EXPECT_EQ(stood.texts, run.texts);
    EXPECT_EQ(run.stood, 0);
    if (c.minStood > 0)
        EXPECT_GT(stood.stood, c.minStood) << "the silent voice stands while its LFO runs";
    else
        EXPECT_EQ(stood.stood, 0) << "another module reads the LFO";
}

INSTANTIATE_TEST_SUITE_P(
    Presets, ClapIdleClockStand,
    // Classic Mono's release leaves about 3.5 s of the 5.5 s silent: 2600 chunks of 64 frames.
    ::testing::Values(Case{"classic_mono_256", "Lead/Classic Mono", {}, 256, 1500},
                      Case{"classic_mono_odd_100", "Lead/Classic Mono", {}, 100, 1500},
                      Case{"classic_mono_32", "Lead/Classic Mono", {}, 32, 1500},
                      Case{"slow_tide_two_lfos", "Pad/Slow Tide", {}, 256, 300}, // a long release,
                      // A delay with wow whose line empties and rests, its taps gliding on.
                      Case{"trance_gate_wowing_delay", "Sequence/Trance Gate", {}, 256, 300},
                      Case{"trance_gate_wowing_delay_32", "Sequence/Trance Gate", {}, 32, 300},
                      Case{"sync_restart", "Lead/Classic Mono", {{"LFO1: Restart", 0.0}}, 256, 1500},
                      Case{"random_restart", "Lead/Classic Mono", {{"LFO1: Restart", 3.0}}, 256, 1500},
                      Case{"single_cycle_shared", "Lead/Classic Mono", {{"LFO1: Restart", 2.0}}, 256, 0},
                      Case{
                          "envelope_triggered_by_lfo", "Lead/Classic Mono", {{"ENV1: Trigger", 2.0}}, 256, 0},
                      Case{"envelope_rate_from_lfo",
                           "Lead/Classic Mono",
                           {{"ENV1: RateModSource", 17.0}, {"ENV1: RateMod", 50.0}},
                           256,
                           0},
                      Case{"ramp_imported_by_the_oscillators", "FX/Rising Tide", {}, 256, 0},
                      Case{"lfo_modulated_by_lfo",
                           "Lead/Classic Mono",
                           {{"LFO1: FreqMod Src1", 21.0}, {"LFO1: FreqMod Dpt", 1.0}},
                           256,
                           0}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace clock_stand
