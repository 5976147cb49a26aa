// The voice mixer on its own: records, the pan law, the attack smoothing, fade-out and the end of
// a voice, and the linked pair as the product sets it up. The voice's audio arrives in work
// channels 2 and 3; the mixers add into channels 0 and 1.
#include "voices/AM_SimpleVoiceMixer.h"
#include "support/VoiceModuleRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr std::int32_t kMixVcaSource = 5; // the source the VCA selector's index 0 maps to
constexpr std::int32_t kMixModSource = 6;
constexpr std::int32_t kMixPanSource = 7;
constexpr std::int32_t kMixIn = 2;

struct MixerPair {
    explicit MixerPair(bool linked = true) {
        vca1 = &rig.add<AM_SimpleVoiceMixer>("VCA1: VoiceMix1");
        vca1->setPanDepthAsPan(true);
        if (linked) {
            vca2 = &rig.add<AM_SimpleVoiceMixer>("VCA2: VoiceMix2");
            vca2->setPanDepthAsPan(true);
            vca2->linkTo(1, vca1);
        }
        rig.engage();
        AM_CircuitContext& c = rig.ctx();
        c.selectorSources[0] = kMixVcaSource;
        c.selectorSources[1] = kMixModSource;
        c.selectorSourceCount = 2;
        setSource(kMixVcaSource, 1.0f);
        setSource(kMixModSource, 0.0f);
        setSource(kMixPanSource, 0.0f);
    }
    void setSource(std::int32_t source, float value, std::int32_t activity = 1) {
        for (float& x : rig.ctx().modWindows[source])
            x = value;
        rig.ctx().modActivity[source] = activity;
    }
    // One chunk of one voice: both inputs hold 1 and 0.5 (VCA1's and VCA2's), the outputs start at
    // 0; returns the flags the chain ends with.
    std::int32_t chunk(std::int32_t voice = 0, std::int32_t start = 0, std::int32_t length = 4,
                       float in1 = 1.0f, float in2 = 0.5f) {
        AM_CircuitContext& c = rig.ctx();
        for (int r = 0; r < 4; ++r)
            for (float& x : c.work[r])
                x = 0.0f;
        for (std::int32_t k = 16 * start; k < 16 * (start + length); ++k) {
            c.work[kMixIn][k] = in1;
            c.work[kMixIn + 1][k] = in2;
        }
        std::int32_t flags = 3;
        for (AM_SimpleVoiceMixer* m : {vca1, vca2}) {
            if (!m) continue;
            AM_RunRecord record = rig.recordFor(*m, voice);
            record.inputChannel = kMixIn;
            record.outputChannel = 0;
            record.flags = (record.flags & ~0x20) | (flags & 0x20);
            record.routine(start, length, record, c);
            flags = record.flags;
        }
        left.assign(c.work[0] + 16 * start, c.work[0] + 16 * (start + length));
        right.assign(c.work[1] + 16 * start, c.work[1] + 16 * (start + length));
        return flags;
    }
    ktest::VoiceModuleRig rig{44100.0f, 4};
    AM_SimpleVoiceMixer* vca1 = nullptr;
    AM_SimpleVoiceMixer* vca2 = nullptr;
    std::vector<float> left, right;
};

} // namespace

TEST(AM_SimpleVoiceMixer, PublishesItsNineRecords) {
    ktest::VoiceModuleRig rig;
    AM_SimpleVoiceMixer& m = rig.add<AM_SimpleVoiceMixer>("VCA1: VoiceMix1");
    rig.engage();
    const struct {
        const char *shortName, *longName;
        std::uint32_t type;
        float low, high, fallback;
        std::uint32_t flags;
    } rows[] = {
        {"Pan", "Pan", 1, -100, 100, 0, 0xF},          {"Vol", "Volume", 1, 0, 100, 30, 0xF},
        {"Gate", "Gate", 0, 0, 0, 0, 0x10110},         {"VCA", "VCA", 0, 0, 0, 0, 0x500010},
        {"ModSrc", "Modulation", 0, 0, 0, 0, 0x10},    {"ModDpt", "ModDepth", 1, -100, 100, 0, 0xF},
        {"PanSrc", "PanModulation", 0, 0, 0, 0, 0x10}, {"PanDpt", "PanModDepth", 1, -100, 100, 0, 0xF},
        {"AttS", "AttackSmooth", 0, 0, 1, 1, 0},
    };
    ASSERT_EQ(m.numParameters, 9);
    for (int i = 0; i < 9; ++i) {
        const ParameterInfo* p = m.getParameterInfo(i);
        ASSERT_NE(p, nullptr) << i;
        EXPECT_STREQ(p->shortName, rows[i].shortName) << i;
        EXPECT_STREQ(p->longName, rows[i].longName) << i;
        EXPECT_EQ(p->type, rows[i].type) << i;
        EXPECT_EQ(p->minValue, rows[i].low) << i;
        EXPECT_EQ(p->maxValue, rows[i].high) << i;
        EXPECT_EQ(p->defaultValue, rows[i].fallback) << i;
        EXPECT_EQ(p->flags, rows[i].flags) << i;
    }
    EXPECT_EQ(m.getParameterInfo(9), nullptr);
    const AM_NameSlot* names = nullptr;
    ASSERT_EQ(m.getParameterValueNames(AM_SimpleVoiceMixer::kAttackSmooth, names), 2);
    EXPECT_STREQ(names[0], "off");
    EXPECT_STREQ(names[1], "on");
    // Parameter 8 is AttackSmooth, not the block's ninth field (the output channel).
    EXPECT_EQ(m.getParameterPointer(8), &m.params()->attackSmooth);
    EXPECT_EQ(m.getParameterPointer(7), &m.params()->panModDepth);
    EXPECT_EQ(m.getParameterPointer(9), nullptr);
    // Selectors are stored back as whole numbers.
    for (const std::int32_t selector :
         {AM_SimpleVoiceMixer::kGate, AM_SimpleVoiceMixer::kVca, AM_SimpleVoiceMixer::kModSource}) {
        std::int32_t index = selector;
        float value = 3.6f, extra = 0.0f;
        m.parameterChanged(index, value, extra);
        EXPECT_EQ(*static_cast<std::int32_t*>(m.getParameterPointer(selector)), 4) << selector;
    }
}

TEST(AM_SimpleVoiceMixer, PanAndVolumeFollowTheEqualPowerLaw) {
    const struct {
        float pan, volume, panDepth;
        bool depthAsPan;
        float left, right;
    } cases[] = {
        {-100, 100, 0, false, 1.0f, 0.0f},
        {100, 100, 0, false, 0.0f, 1.0f},
        {0, 100, 0, false, std::sqrt(0.5f), std::sqrt(0.5f)},
        {0, 30, 0, false, 0.3f * std::sqrt(0.5f), 0.3f * std::sqrt(0.5f)}, // the default volume
        {50, 100, 0, false, std::sqrt(0.25f), std::sqrt(0.75f)},
        {-300, 100, 0, false, 1.0f, 0.0f}, // clamped
        // With the pan-depth-as-pan flag and no pan source, PanModDepth is the pan.
        {-100, 100, 100, true, 0.0f, 1.0f},
        {100, 100, -100, true, 1.0f, 0.0f},
        {80, 100, 0, true, std::sqrt(0.5f), std::sqrt(0.5f)},
        // Without the flag the depth scales a silent source: Pan alone counts.
        {-100, 100, 100, false, 1.0f, 0.0f},
    };
    for (const auto& c : cases) {
        MixerPair pair(false);
        pair.vca1->setPanDepthAsPan(c.depthAsPan);
        pair.vca1->prepare(pair.rig.ctx());
        pair.rig.setParam(*pair.vca1, AM_SimpleVoiceMixer::kAttackSmooth, 0);
        pair.rig.setParam(*pair.vca1, AM_SimpleVoiceMixer::kPan, c.pan);
        pair.rig.setParam(*pair.vca1, AM_SimpleVoiceMixer::kVolume, c.volume);
        pair.rig.setParam(*pair.vca1, AM_SimpleVoiceMixer::kPanModDepth, c.panDepth);
        pair.rig.gate(0, 1);
        pair.chunk();
        const std::string label = std::to_string(c.pan) + " " + std::to_string(c.panDepth);
        for (std::size_t k = 0; k < 64; ++k) {
            ASSERT_NEAR(pair.left[k], c.left, 1e-5f) << label << " @" << k;
            ASSERT_NEAR(pair.right[k], c.right, 1e-5f) << label << " @" << k;
        }
    }
}

TEST(AM_SimpleVoiceMixer, PanSourceAndAmplitudeModulationScaleTheirDepths) {
    MixerPair pair(false);
    pair.rig.setParam(*pair.vca1, AM_SimpleVoiceMixer::kAttackSmooth, 0);
    pair.rig.setParam(*pair.vca1, AM_SimpleVoiceMixer::kVolume, 100);
    pair.rig.setParam(*pair.vca1, AM_SimpleVoiceMixer::kPanSource, kMixPanSource);
    pair.rig.setParam(*pair.vca1, AM_SimpleVoiceMixer::kPanModDepth, 100);
    pair.rig.setParam(*pair.vca1, AM_SimpleVoiceMixer::kModSource, kMixModSource);
    pair.rig.setParam(*pair.vca1, AM_SimpleVoiceMixer::kModDepth, -50);
    pair.setSource(kMixPanSource, -1.0f); // all left
    pair.setSource(kMixModSource, 1.0f);  // (-0.5 x 1 + 1) = half the VCA level
    pair.rig.gate(0, 1);
    pair.chunk();
    EXPECT_NEAR(pair.left[40], 0.5f, 1e-5f);
    EXPECT_NEAR(pair.right[40], 0.0f, 1e-6f);
}

TEST(AM_SimpleVoiceMixer, AttackSmoothDecidesHowAVoiceStarts) {
    // On: gains ramp across the first chunk and the attack ramp rises over 64 samples from 0.
    {
        MixerPair pair(false);
        pair.rig.setParam(*pair.vca1, AM_SimpleVoiceMixer::kVolume, 100);
        pair.rig.gate(0, 1);
        pair.chunk();
        EXPECT_EQ(pair.left[0], 0.0f);
        float previous = 0.0f;
        for (std::size_t k = 1; k < 64; ++k) {
            EXPECT_GT(pair.left[k], previous) << k;
            EXPECT_LT(pair.left[k] - previous, 0.05f) << k; // no click
            previous = pair.left[k];
        }
        // Half way: gain (33/64 of its target) x attack ramp (32/64), the envelope settled.
        EXPECT_NEAR(pair.left[32], std::sqrt(0.5f) * (33.0f / 64.0f) * (32.0f / 64.0f), 1e-5f);
        pair.chunk();
        for (std::size_t k = 0; k < 64; ++k)
            ASSERT_NEAR(pair.left[k], std::sqrt(0.5f), 1e-5f) << k;
    }
    // Off: the full gain from the first sample.
    {
        MixerPair pair(false);
        pair.rig.setParam(*pair.vca1, AM_SimpleVoiceMixer::kVolume, 100);
        pair.rig.setParam(*pair.vca1, AM_SimpleVoiceMixer::kAttackSmooth, 0);
        pair.rig.gate(0, 1);
        pair.chunk();
        for (std::size_t k = 0; k < 64; ++k)
            ASSERT_NEAR(pair.left[k], std::sqrt(0.5f), 1e-6f) << k;
    }
    // A volume change later ramps across the chunk instead of jumping.
    {
        MixerPair pair(false);
        pair.rig.setParam(*pair.vca1, AM_SimpleVoiceMixer::kAttackSmooth, 0);
        pair.rig.setParam(*pair.vca1, AM_SimpleVoiceMixer::kVolume, 100);
        pair.rig.gate(0, 1);
        pair.chunk();
        pair.rig.setParam(*pair.vca1, AM_SimpleVoiceMixer::kVolume, 0);
        pair.chunk();
        EXPECT_NEAR(pair.left[31], std::sqrt(0.5f) * (32.0f / 64.0f), 1e-5f);
        EXPECT_NEAR(pair.left[63], 0.0f, 1e-6f);
    }
}

TEST(AM_SimpleVoiceMixer, AHeldVoiceFollowsEachChangeOfWhatItsGainsComeFrom) {
    // A voice that has stood for some chunks, then one input of its gains changes: a chunk later
    // the gains sit on the new targets (the pan source is set, at 0, from the start).
    using M = AM_SimpleVoiceMixer;
    const struct {
        const char* what;
        std::int32_t parameter; // -1: the pan source's value
        float value, left, right;
        bool depthAsPan;
    } cases[] = {
        {"pan", M::kPan, 50, std::sqrt(0.25f), std::sqrt(0.75f), false},
        {"volume", M::kVolume, 30, 0.3f * std::sqrt(0.5f), 0.3f * std::sqrt(0.5f), false},
        {"pan source", -1, -1.0f, 1.0f, 0.0f, false},
        {"pan depth as pan", M::kPanModDepth, 100, 0.0f, 1.0f, true},
    };
    for (const auto& c : cases) {
        MixerPair pair(false);
        pair.vca1->setPanDepthAsPan(c.depthAsPan);
        pair.vca1->prepare(pair.rig.ctx());
        pair.rig.setParam(*pair.vca1, M::kAttackSmooth, 0);
        pair.rig.setParam(*pair.vca1, M::kVolume, 100);
        pair.rig.setParam(*pair.vca1, M::kPanModDepth, 100);
        if (!c.depthAsPan) pair.rig.setParam(*pair.vca1, M::kPanSource, kMixPanSource);
        pair.rig.gate(0, 1);
        for (std::int32_t length : {4, 4, 2, 1, 4})
            pair.chunk(0, 0, length);
        if (c.parameter < 0)
            pair.setSource(kMixPanSource, c.value);
        else
            pair.rig.setParam(*pair.vca1, c.parameter, c.value);
        pair.chunk();
        pair.chunk();
        for (std::size_t k = 0; k < 64; ++k) {
            ASSERT_NEAR(pair.left[k], c.left, 1e-5f) << c.what << " @" << k;
            ASSERT_NEAR(pair.right[k], c.right, 1e-5f) << c.what << " @" << k;
        }
        // And back, the held voice's earlier targets again.
        if (c.parameter < 0)
            pair.setSource(kMixPanSource, 0.0f);
        else if (c.parameter == M::kPanModDepth)
            pair.rig.setParam(*pair.vca1, c.parameter, c.depthAsPan ? 0.0f : 100.0f);
        else
            pair.rig.setParam(*pair.vca1, c.parameter, c.parameter == M::kPan ? 0.0f : 100.0f);
        pair.chunk();
        pair.chunk();
        for (std::size_t k = 0; k < 64; ++k) {
            ASSERT_NEAR(pair.left[k], std::sqrt(0.5f), 1e-5f) << c.what << " back @" << k;
            ASSERT_NEAR(pair.right[k], std::sqrt(0.5f), 1e-5f) << c.what << " back @" << k;
        }
    }
}

TEST(AM_SimpleVoiceMixer, ClearsItsInputsAndTakesTwoInMode2) {
    MixerPair pair(false);
    pair.rig.setParam(*pair.vca1, AM_SimpleVoiceMixer::kAttackSmooth, 0);
    pair.rig.setParam(*pair.vca1, AM_SimpleVoiceMixer::kVolume, 100);
    pair.rig.gate(0, 1);
    pair.chunk(0, 0, 4, 1.0f, 0.5f);
    for (int k = 0; k < 64; ++k)
        ASSERT_EQ(pair.rig.ctx().work[kMixIn][k], 0.0f) << k;
    EXPECT_EQ(pair.rig.ctx().work[kMixIn + 1][10], 0.5f); // one input: the next channel is not its own

    pair.vca1->setProcessMode(2);
    pair.rig.refetch(*pair.vca1);
    pair.chunk(0, 0, 4, 1.0f, 0.5f);
    EXPECT_NEAR(pair.left[10], std::sqrt(0.5f), 1e-6f);
    EXPECT_NEAR(pair.right[10], 0.5f * std::sqrt(0.5f), 1e-6f);
    EXPECT_EQ(pair.rig.ctx().work[kMixIn][10], 0.0f);
    EXPECT_EQ(pair.rig.ctx().work[kMixIn + 1][10], 0.0f);
}

TEST(AM_SimpleVoiceMixer, FadeOutFallsAsASquaredRampOver448FramesAndEndsTheVoice) {
    MixerPair pair(false);
    pair.rig.setParam(*pair.vca1, AM_SimpleVoiceMixer::kAttackSmooth, 0);
    pair.rig.setParam(*pair.vca1, AM_SimpleVoiceMixer::kVolume, 100);
    pair.rig.gate(0, 1);
    pair.chunk();
    pair.rig.gate(0, 2);
    std::vector<float> out;
    std::int32_t flags = 0;
    for (int c = 0; c < 7; ++c) {
        flags = pair.chunk();
        EXPECT_EQ(flags & 0x20, c < 6 ? 0 : 0x20) << c;
        out.insert(out.end(), pair.left.begin(), pair.left.end());
    }
    ASSERT_EQ(out.size(), 448u);
    const float full = std::sqrt(0.5f);
    // Level L per control step falls by 1/112; the output follows L^2 (the envelope trails by up
    // to four samples, so compare at the last sample of each step).
    for (int step = 0; step < 112; step += 8) {
        const float level = 1.0f - static_cast<float>(step + 1) / 112.0f;
        EXPECT_NEAR(out[4 * step + 3], full * level * level, 2e-4f) << step;
    }
    EXPECT_NEAR(out[447], 0.0f, 1e-6f);
    // The ended voice is no longer rendered; its next note starts at full level.
    pair.rig.gate(0, 1);
    flags = pair.chunk();
    EXPECT_EQ(flags & 0x20, 0);
    EXPECT_NEAR(pair.left[20], full, 1e-6f);
}

TEST(AM_SimpleVoiceMixer, AStoppedVcaSourceEndsTheVoice) {
    MixerPair pair(false);
    pair.rig.gate(0, 1);
    EXPECT_EQ(pair.chunk() & 0x20, 0);
    pair.setSource(kMixVcaSource, 0.0f, 0);
    EXPECT_EQ(pair.chunk() & 0x20, 0x20);
}

TEST(AM_SimpleVoiceMixer, LinkedMixerReadsTheNextChannelFollowsTheFirstsAttackAndEndsOnlyWithIt) {
    MixerPair pair;
    EXPECT_TRUE(pair.vca1->isPrimary());
    EXPECT_FALSE(pair.vca2->isPrimary());
    EXPECT_EQ(pair.vca2->getPartnerSharedState(), pair.vca1->params());
    EXPECT_EQ(pair.vca1->getPartnerSharedState(), nullptr);
    EXPECT_EQ(pair.vca2->params()->inputOffset, 1);
    EXPECT_EQ(pair.vca2->params()->panDepthAsPan, 1);

    // AttackSmooth off on VCA1, on on VCA2: both start at full gain.
    pair.rig.setParam(*pair.vca1, AM_SimpleVoiceMixer::kAttackSmooth, 0);
    pair.rig.setParam(*pair.vca2, AM_SimpleVoiceMixer::kAttackSmooth, 1);
    EXPECT_EQ(pair.vca2->getAttackSmooth(), 0);
    for (AM_SimpleVoiceMixer* m : {pair.vca1, pair.vca2}) {
        pair.rig.setParam(*m, AM_SimpleVoiceMixer::kVolume, 100);
        pair.rig.setParam(*m, AM_SimpleVoiceMixer::kPanModDepth, m == pair.vca1 ? -100 : 100);
    }
    pair.rig.gate(0, 1);
    EXPECT_EQ(pair.chunk(0, 0, 4, 1.0f, 0.5f), 3);
    // VCA1 all left with its input of 1, VCA2 all right with the next channel's 0.5.
    EXPECT_NEAR(pair.left[0], 1.0f, 1e-6f);
    EXPECT_NEAR(pair.right[0], 0.5f, 1e-6f);

    // VCA2's source stopping alone does not end the voice; the VCA source both read does.
    pair.setSource(kMixVcaSource, 1.0f, 1);
    pair.rig.setParam(*pair.vca2, AM_SimpleVoiceMixer::kVca, 1);
    pair.setSource(kMixModSource, 1.0f, 0);
    EXPECT_EQ(pair.chunk() & 0x20, 0);
    pair.setSource(kMixVcaSource, 1.0f, 0);
    EXPECT_EQ(pair.chunk() & 0x20, 0x20);
}

TEST(AM_SimpleVoiceMixer, ResetAndPrepareRestartEveryVoice) {
    MixerPair pair(false);
    pair.rig.setParam(*pair.vca1, AM_SimpleVoiceMixer::kAttackSmooth, 0);
    for (std::int32_t v = 0; v < 4; ++v) {
        pair.rig.gate(v, 1);
        pair.chunk(v);
        pair.rig.gate(v, 2);
        EXPECT_EQ(pair.vca1->voiceAt(v)->fadeCountdown, 28);
    }
    pair.vca1->reset();
    for (std::int32_t v = 0; v < 4; ++v) {
        EXPECT_EQ(pair.vca1->voiceAt(v)->startPending, 1) << v;
        EXPECT_EQ(pair.vca1->voiceAt(v)->fadeCountdown, 0) << v;
    }
    // A gate off leaves the voice as it is.
    pair.chunk(1);
    pair.rig.gate(1, 0);
    EXPECT_EQ(pair.vca1->voiceAt(1)->startPending, 0);
}
