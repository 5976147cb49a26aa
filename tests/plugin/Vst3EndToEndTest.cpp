// The built VST3 bundle loaded as a Linux host loads it (ModuleEntry, the factory, the component
// as its own controller): the same note list renders as through the CLAP entry of the same file.
#include "ClapHost.h"
#include "NoteSource.h"
#include "Vst3Host.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Two plugin binaries, named by build-time macros, are each loaded by a small in-process host and
// given the same render plan, and their stereo output is compared frame by frame. chordPlan builds
// the plan and rmsDbOfFrames shows that the result is not silence. The last test runs the
// command-line tool as a separate process and looks only at its exit status and the size of its
// file. In the host tests load comes before create, and create before render.
const char* const kVst3Bundle = KORVANE_VST3_BUNDLE;
const char* const kClapFile = KORVANE_PLUGIN_FILE;

// Root mean square level in decibels relative to 1.0. The 1e-12 keeps the logarithm finite, so
// pure silence gives -240 dB.
double rmsDbOfFrames(const std::vector<float>& samples) {
    double sum = 0.0;
    for (float s : samples)
        sum += static_cast<double>(s) * s;
    return 20.0 * std::log10(std::sqrt(sum / static_cast<double>(samples.size())) + 1e-12);
}

khost::RenderPlan chordPlan(double rate, std::uint32_t block) {
    khost::RenderPlan plan;
    plan.sampleRate = rate;
    plan.blockFrames = block;
    // 26460 frames at 44100 Hz and 28800 at 48000 Hz; neither is a multiple of 256 or 17.
    plan.frames = static_cast<std::uint64_t>(0.6 * rate);
    plan.tempoMap.push_back(khost::TempoPoint{0.0, 0.0, 120.0});
    std::string error;
    // EXPECT, because ASSERT returns without a value and would not compile in a function that
    // returns a plan.
    EXPECT_TRUE(khost::parseNoteList("0:60:0.8:0.3, 0:64:0.8:0.3, 0.1:A4:1:0.2", plan.events, error))
        << error;
    return plan;
}

} // namespace

TEST(Vst3EndToEnd, TheBundleLoadsAndDescribesItsClass) {
    khost::Vst3Host host;
    std::string error;
    ASSERT_TRUE(host.load(kVst3Bundle, error)) << error;
    Steinberg::PClassInfo info{};
    ASSERT_EQ(host.factory()->getClassInfo(0, &info), Steinberg::kResultOk);
    EXPECT_STREQ(info.name, "Korvane");
    ASSERT_TRUE(host.create(error)) << error;
    EXPECT_NE(host.controller(), nullptr);
    host.unload();
}

class Vst3EndToEndRates : public ::testing::TestWithParam<double> {};

// Both entries hand their notes to the engine on the same rendered frames (the latency after
// their time), also in blocks too short to render a chunk.
TEST_P(Vst3EndToEndRates, ANoteListRendersAsThroughClap) {
    for (std::uint32_t block : {256u, 17u}) {
        SCOPED_TRACE(testing::Message() << "block " << block);
        const khost::RenderPlan plan = chordPlan(GetParam(), block);
        std::vector<float> vstLeft, vstRight, clapLeft, clapRight;
        std::string error;
        {
            // Each host has its own scope and is destroyed before the next plugin is loaded; only
            // the sample vectors outlive it.
            khost::Vst3Host host;
            ASSERT_TRUE(host.load(kVst3Bundle, error)) << error;
            ASSERT_TRUE(host.create(error)) << error;
            ASSERT_TRUE(host.render(plan, vstLeft, vstRight, error)) << error;
        }
        {
            khost::ClapHost host;
            ASSERT_TRUE(host.load(kClapFile, error)) << error;
            ASSERT_TRUE(host.create("", error)) << error;
            ASSERT_TRUE(host.render(plan, clapLeft, clapRight, error)) << error;
            host.unload();
        }
        // The loop below indexes the CLAP samples by the VST3 length, so a difference has to stop
        // the test here.
        ASSERT_EQ(vstLeft.size(), clapLeft.size());
        EXPECT_GT(rmsDbOfFrames(vstLeft), -50.0); // the voices sound
        double worst = 0.0;
        std::size_t at = 0;
        for (std::size_t i = 0; i < vstLeft.size(); ++i) {
            const double d =
                std::max(std::fabs(vstLeft[i] - clapLeft[i]), std::fabs(vstRight[i] - clapRight[i]));
            // The strict comparison keeps the earliest frame among equal differences, for the
            // message below.
            if (d > worst) {
                worst = d;
                at = i;
            }
        }
        EXPECT_LT(worst, 1e-4) << "frame " << at;
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, Vst3EndToEndRates, ::testing::Values(44100.0, 48000.0));

TEST(Vst3EndToEnd, TheToolRendersTheBundleToAWavFile) {
    ktest::TempDir dir;
    const std::filesystem::path wav = dir.path() / "vst3.wav";
    std::string command = KORVANE_HOST_TOOL;
    command += " '";
    command += kVst3Bundle;
    command += "' --out '";
    command += wav.string();
    command += "' --notes 0:60:0.8:0.3 >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0);
    ASSERT_TRUE(std::filesystem::exists(wav));
    // More than 192044 bytes, so a file with only a header fails.
    EXPECT_GT(std::filesystem::file_size(wav), 44u + 4u * 48000u);
}
