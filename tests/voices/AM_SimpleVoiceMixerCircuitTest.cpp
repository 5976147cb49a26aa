// The two voice mixers in the voice circuit, set up as the product does (VCA2 linked to VCA1,
// pan depth as pan), fed by a child that plays a constant 1 into the voice's two channels: the
// stereo level of a note, the end of a released voice, and the fade of a stolen one.
#include "VoiceRenderRig.h"
#include "voices/AM_SimpleVoiceMixer.h"
#include "voices/AM_VoiceCircuitParameters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using ktest::RenderRig;
namespace P = AM_VoiceParam;

namespace {

constexpr std::int32_t kToneChannel = 2;

// Writes 1 into its output pair for every voice it runs for.
class ConstantTone : public AM_AudioObject {
public:
    ConstantTone(AM_AudioObjectOwner* owner, const char* name) : AM_AudioObject(owner, name) {
        numChannels = 2;
    }
    std::int32_t getVoiceDataSize() override { return 16; }
    std::int32_t getSharedDataSize() override { return 16; }
    AM_ProcessRoutine getProcessRoutine(AM_ProcessContext&) override { return &ConstantTone::play; }
    static void play(std::int32_t& start, std::int32_t& length, AM_RunRecord& record,
                     AM_ProcessContext& context) {
        auto& c = static_cast<AM_CircuitContext&>(context);
        for (std::int32_t k = 16 * start; k < 16 * (start + length); ++k) {
            c.work[record.outputChannel][k] = 1.0f;
            c.work[record.outputChannel + 1][k] = 1.0f;
        }
    }
};

struct MixedVoices {
    MixedVoices()
        : rig(48000.0f, [](AM_VoiceCircuit& vc) {
              auto* tone = new ConstantTone(vc.owner, "Tone: Tone");
              tone->setChannelOffsets(0, kToneChannel);
              vc.add(tone);
              auto* vca1 = new AM_SimpleVoiceMixer(vc.owner, "VCA1: VoiceMix1");
              vca1->setPanDepthAsPan(true);
              vca1->setChannelOffsets(kToneChannel, 0);
              vc.add(vca1);
              auto* vca2 = new AM_SimpleVoiceMixer(vc.owner, "VCA2: VoiceMix2");
              vca2->setPanDepthAsPan(true);
              vca2->linkTo(1, vca1);
              vca2->setChannelOffsets(kToneChannel, 0);
              vc.add(vca2);
          }) {}
    // One chunk; the circuit's output pair as it leaves it.
    void chunk() {
        AM_CircuitContext& c = rig.context();
        for (int r = 0; r < 4; ++r)
            for (float& x : c.work[r])
                x = 0.0f;
        rig.chunk();
        for (int k = 0; k < 64; ++k) {
            left.push_back(c.work[0][k]);
            right.push_back(c.work[1][k]);
        }
        // The voice's channels are left clean for the next voice.
        for (int k = 0; k < 64; ++k) {
            EXPECT_EQ(c.work[kToneChannel][k], 0.0f);
            EXPECT_EQ(c.work[kToneChannel + 1][k], 0.0f);
        }
    }
    void chunks(int n) {
        for (int i = 0; i < n; ++i)
            chunk();
    }
    // RMS of the last n frames.
    static float rms(const std::vector<float>& x, std::size_t from, std::size_t n) {
        double sum = 0.0;
        for (std::size_t k = from; k < from + n; ++k)
            sum += static_cast<double>(x[k]) * x[k];
        return static_cast<float>(std::sqrt(sum / static_cast<double>(n)));
    }
    RenderRig rig;
    std::vector<float> left, right;
};

// Per side and voice: each mixer adds 0.3 x sqrt(0.5) of its input of 1.
const float kVoiceLevel = 2.0f * 0.3f * std::sqrt(0.5f);

} // namespace

TEST(AM_SimpleVoiceMixerCircuit, ANoteThroughBothMixersGivesTheirSummedLevelOnBothSides) {
    MixedVoices m;
    EXPECT_FLOAT_EQ(m.rig.engine.getParameterValue(m.rig.engine.getParameter("VCA1", "Vol"), false), 30.0f);
    m.chunks(2);
    for (float x : m.left)
        ASSERT_EQ(x, 0.0f); // no note, no sound
    m.left.clear();
    m.right.clear();
    m.rig.on(0, 60);
    m.chunks(4);
    // The attack rises from silence over the first 64 samples, then the level holds.
    EXPECT_EQ(m.left[0], 0.0f);
    const float level = MixedVoices::rms(m.left, 128, 128);
    EXPECT_NEAR(level, kVoiceLevel, 1e-4f);
    EXPECT_NEAR(20.0f * std::log10(level), -7.447f, 0.01f);
    EXPECT_NEAR(MixedVoices::rms(m.right, 128, 128), kVoiceLevel, 1e-4f);
    // A second note adds its voice.
    m.rig.on(0, 67);
    m.chunks(3);
    EXPECT_NEAR(MixedVoices::rms(m.left, m.left.size() - 64, 64), 2.0f * kVoiceLevel, 1e-4f);
}

TEST(AM_SimpleVoiceMixerCircuit, AReleasedVoiceEndsWhenItsVcaSourceStops) {
    MixedVoices m;
    m.rig.on(0, 60);
    m.chunks(3);
    std::int32_t v = -1;
    for (std::int32_t i = 0; i < 16 && v < 0; ++i)
        if (m.rig.voice(i).playing == AM_VoicePlaying::kSounding) v = i;
    ASSERT_GE(v, 0);
    m.rig.off(0, 60);
    // The gate (the VCA source) falls for 111 units; until then the voice sounds.
    m.chunks(27);
    EXPECT_NE(m.rig.voice(v).playing, AM_VoicePlaying::kSilent);
    EXPECT_GT(std::fabs(m.left[m.left.size() - 64]), 0.0f);
    m.chunk();
    EXPECT_EQ(m.rig.voice(v).playing, AM_VoicePlaying::kSilent);
    m.chunk();
    for (std::size_t k = m.left.size() - 64; k < m.left.size(); ++k)
        ASSERT_EQ(m.left[k], 0.0f) << k;
}

TEST(AM_SimpleVoiceMixerCircuit, AStolenVoiceFadesOutOver448Frames) {
    MixedVoices m;
    m.rig.set(P::kVoices, 0); // two voices
    m.rig.on(0, 60);
    m.rig.on(0, 64);
    m.chunks(4);
    EXPECT_NEAR(MixedVoices::rms(m.left, 192, 64), 2.0f * kVoiceLevel, 1e-4f);
    std::int32_t stolen = -1;
    for (std::int32_t i = 0; i < 16; ++i)
        if (m.rig.voice(i).key == 64 && m.rig.voice(i).playing == AM_VoicePlaying::kSounding) stolen = i;
    ASSERT_GE(stolen, 0);
    m.left.clear();
    m.rig.on(0, 67); // takes the voice of 64, which fades out first
    m.chunks(6);
    EXPECT_EQ(m.rig.voice(stolen).playing, AM_VoicePlaying::kFading);
    m.chunk();
    EXPECT_EQ(m.rig.voice(stolen).playing, AM_VoicePlaying::kSilent);
    ASSERT_EQ(m.left.size(), 448u);
    // Once the new note's attack is over (64 samples) two voices hold their level and the rest is
    // the stolen one, falling to nothing at 448 frames.
    std::vector<float> fading;
    for (std::size_t k = 64; k < 448; ++k)
        fading.push_back(m.left[k] - 2.0f * kVoiceLevel);
    EXPECT_GT(fading.front(), 0.3f * kVoiceLevel);
    for (std::size_t k = 1; k < fading.size(); ++k)
        ASSERT_LE(fading[k], fading[k - 1] + 1e-6f) << k;
    EXPECT_NEAR(fading.back(), 0.0f, 1e-5f);
    m.chunks(2);
    EXPECT_NEAR(MixedVoices::rms(m.left, m.left.size() - 64, 64), 2.0f * kVoiceLevel, 1e-4f);
}
