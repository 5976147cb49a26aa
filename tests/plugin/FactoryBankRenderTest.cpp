// Every preset of the shipped factory bank loaded into the built plug-in through clap_entry, as a
// host loads a preset file, and played: it sounds, stays finite and below full scale, and differs
// from the start-up sound in level, envelope or brightness.
#include "ClapHost.h"
#include "NoteSource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr double kBankRenderRate = 48000.0;
constexpr double kSeconds = 1.2;

struct Sound {
    double peak = 0.0, rmsDb = -200.0;
    double brightness = 0.0;        // RMS of the first difference over RMS: grows with the spectral centroid
    std::vector<double> envelopeDb; // RMS per 50 ms, floored at -80 dB
    bool finite = true;
    std::size_t denormals = 0;
};

double toDb(double x) {
    return 20.0 * std::log10(std::max(x, 1e-4));
}

Sound measure(const std::vector<float>& left, const std::vector<float>& right, std::size_t window) {
    Sound s;
    double sum = 0.0, diff = 0.0, frame = 0.0;
    for (std::size_t i = 0; i < left.size(); ++i) {
        for (const float x : {left[i], right[i]}) {
            if (!std::isfinite(x)) s.finite = false;
            if (x != 0.0f && std::fabs(x) < 1.17549435e-38f) ++s.denormals;
            s.peak = std::max(s.peak, static_cast<double>(std::fabs(x)));
            sum += double(x) * x;
            frame += double(x) * x;
        }
        if (i > 0)
            diff += std::pow(double(left[i]) - left[i - 1], 2) + std::pow(double(right[i]) - right[i - 1], 2);
        if ((i + 1) % window == 0) {
            s.envelopeDb.push_back(toDb(std::sqrt(frame / (2.0 * static_cast<double>(window)))));
            frame = 0.0;
        }
    }
    const double n = 2.0 * static_cast<double>(left.size());
    s.rmsDb = toDb(std::sqrt(sum / n));
    s.brightness = sum > 0.0 ? std::sqrt(diff / sum) : 0.0;
    return s;
}

// A chord held for a while, then a short high note: sustained, released and plucked sounds all show.
std::vector<khost::NoteEvent> phrase() {
    std::vector<khost::NoteEvent> events;
    std::string error;
    EXPECT_TRUE(khost::parseNoteList(
        "0:C3:0.8:0.7, 0:G3:0.8:0.7, 0:C4:0.8:0.7, 0:E4:0.8:0.7, 0.75:G4:0.9:0.25", events, error))
        << error;
    return events;
}

// Renders the phrase from the start-up sound, or from the preset file when one is given.
Sound play(const fs::path& preset, double rate = kBankRenderRate) {
    khost::ClapHost host;
    std::string error;
    EXPECT_TRUE(host.load(KORVANE_PLUGIN_FILE, error)) << error;
    EXPECT_TRUE(host.create("", error)) << error;
    if (!preset.empty()) {
        std::ifstream in(preset, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        EXPECT_TRUE(host.loadState(bytes.str())) << preset;
    }
    khost::RenderPlan plan;
    plan.sampleRate = rate;
    plan.frames = static_cast<std::uint64_t>(kSeconds * rate);
    plan.events = phrase();
    plan.tempoMap = {{0.0, 0.0, 120.0}};
    std::vector<float> left, right;
    EXPECT_TRUE(host.render(plan, left, right, error)) << error;
    EXPECT_EQ(host.misbehaviourCount(), 0) << preset;
    host.unload();
    return measure(left, right, static_cast<std::size_t>(0.05 * rate)); // 50 ms windows
}

const fs::path kBank = fs::path(KORVANE_DATA_FOLDER) / "Presets" / "Korvane";

// The bank's category folders, one test each, so that they run side by side.
std::vector<std::string> categories() {
    std::vector<std::string> folders;
    for (const auto& entry : fs::directory_iterator(kBank))
        if (entry.is_directory()) folders.push_back(entry.path().filename().string());
    std::sort(folders.begin(), folders.end());
    return folders;
}

TEST(FactoryBank, ShipsAtLeastFortyPresetsInEightCategories) {
    std::size_t presets = 0;
    for (const auto& entry : fs::recursive_directory_iterator(kBank))
        presets += entry.path().extension() == ".vkp";
    EXPECT_GE(presets, 40u);
    EXPECT_GE(categories().size(), 8u);
}

// Sounds through a resonant filter and tube, echoes and the spring, and the phaser, at the lowest
// and highest rates a host may choose and at an odd one, against the same sound at 96 kHz: every
// sample finite and never denormal, below full scale, as loud within 6 dB, and a tail no louder
// than there (no filter or reverb ringing up, none falling silent).
TEST(FactoryBank, FiltersAndEffectsStayStableAndCleanAtEveryRate) {
    const char* const presets[] = {"Bass/Acid Squelch.vkp", "FX/Space Swell.vkp", "Keys/Drawbar Organ.vkp"};
    for (const char* preset : presets) {
        const Sound reference = play(kBank / preset, 96000.0);
        ASSERT_TRUE(reference.finite) << preset;
        ASSERT_GT(reference.rmsDb, -40.0) << preset;
        for (const double rate : {1000.0, 1234.5678, 768000.0}) {
            SCOPED_TRACE(testing::Message() << preset << " at " << rate << " Hz");
            const Sound s = play(kBank / preset, rate);
            ASSERT_TRUE(s.finite);
            EXPECT_EQ(s.denormals, 0u);
            EXPECT_LT(s.peak, 1.0);
            EXPECT_NEAR(s.rmsDb, reference.rmsDb, 6.0);
            ASSERT_FALSE(s.envelopeDb.empty());
            EXPECT_LT(s.envelopeDb.back(), std::max(reference.envelopeDb.back(), -60.0) + 6.0);
        }
    }
}

class FactoryBankCategory : public ::testing::TestWithParam<std::string> {};

TEST_P(FactoryBankCategory, EveryPresetLoadsAndSoundsUnlikeTheStartUpSound) {
    const Sound startUp = play({});
    ASSERT_GT(startUp.rmsDb, -40.0);
    std::vector<fs::path> presets;
    for (const auto& entry : fs::directory_iterator(kBank / GetParam()))
        if (entry.path().extension() == ".vkp") presets.push_back(entry.path());
    std::sort(presets.begin(), presets.end());
    ASSERT_FALSE(presets.empty());
    for (const fs::path& preset : presets) {
        SCOPED_TRACE(preset.filename().string());
        const Sound s = play(preset);
        ASSERT_TRUE(s.finite);
        EXPECT_GT(s.rmsDb, -45.0);
        EXPECT_LT(s.peak, 1.0);
        double envelopeDistance = 0.0;
        for (std::size_t i = 0; i < std::min(s.envelopeDb.size(), startUp.envelopeDb.size()); ++i)
            envelopeDistance += std::fabs(s.envelopeDb[i] - startUp.envelopeDb[i]);
        envelopeDistance /= static_cast<double>(std::max<std::size_t>(1, s.envelopeDb.size()));
        const double brightnessRatio = s.brightness / std::max(startUp.brightness, 1e-9);
        EXPECT_TRUE(envelopeDistance > 3.0 || std::fabs(std::log(brightnessRatio)) > std::log(1.25))
            << "envelope distance " << envelopeDistance << " dB, brightness ratio " << brightnessRatio;
    }
}

INSTANTIATE_TEST_SUITE_P(Bank, FactoryBankCategory, ::testing::ValuesIn(categories()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string name;
                             for (const char c : info.param)
                                 if (std::isalnum(static_cast<unsigned char>(c))) name += c;
                             return name;
                         });

} // namespace
