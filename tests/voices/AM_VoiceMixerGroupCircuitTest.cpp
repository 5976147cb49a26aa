// The product's voice mixers mixing a group's voices in one call, in the voice circuit: sixteen
// notes of the default patch held, released and let end, block after block the same samples and
// the same shared run records (the current voice's written back as its own render writes them) as
// with every voice rendered alone.
#include "engine/AM_HostBlock.h"
#include "engine/AM_MidiEvent.h"
#include "engine/KorvaneRig.h"
#include "voices/AM_VoiceCircuit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr std::int32_t kMixGroupBlock = 64;

struct MixGroupTake {
    std::vector<float> samples;
    std::vector<std::int32_t> flags; // every run record's flags after each block
    std::int64_t grouped = 0;
};

MixGroupTake mixGroupRender(AM_VoiceCircuit::VoicePairing pairing) {
    ktest::KorvaneEngine engine;
    engine.engage();
    auto* circuit = dynamic_cast<AM_VoiceCircuit*>(engine.findModule("VCC"));
    EXPECT_NE(circuit, nullptr);
    if (circuit == nullptr) return {};
    engine.set("VCC", "Voices", 7.0f);
    engine.setSampleRate(48000.0f);
    engine.reset();
    circuit->setVoicePairing(pairing);
    // Both channels of a block side by side, as the take keeps them.
    std::vector<float> block2(2 * kMixGroupBlock);
    engine.getHostBlock().frames = kMixGroupBlock;
    for (int channel = 0; channel < 2; ++channel)
        engine.getHostBlock().outputs[channel] = block2.data() + channel * kMixGroupBlock;
    MixGroupTake take;
    for (int block = 0; block < 1200; ++block) {
        // Held, then released a few at a time: voices end in chunks of groups.
        for (int v = 0; v < 16; ++v) {
            const float key = static_cast<float>(40 + 3 * v);
            if (block == 0) engine.receiveMidiEvent(AM_MidiEventType::kNote, 0, key, 90.0f, 0);
            if (block == 40 + 37 * (v % 4)) engine.receiveMidiEvent(AM_MidiEventType::kNote, 0, key, 0.0f, 0);
        }
        engine.process();
        take.samples.insert(take.samples.end(), block2.begin(), block2.end());
        for (std::int32_t i = 0; i < circuit->getRunRecordCount(); ++i)
            if (const AM_RunRecord* r = circuit->getRunRecord(i)) take.flags.push_back(r->flags);
    }
    take.grouped = circuit->voicesRenderedInGroups();
    return take;
}

} // namespace

TEST(AM_VoiceRenderSharedWork, AGroupsMixersInOneCallSoundAndEndAsVoiceByVoice) {
    const MixGroupTake alone = mixGroupRender(AM_VoiceCircuit::VoicePairing::kOff);
    const MixGroupTake grouped = mixGroupRender(AM_VoiceCircuit::VoicePairing::kOn);
    EXPECT_EQ(alone.grouped, 0);
    EXPECT_GT(grouped.grouped, 16 * 40);
    ASSERT_EQ(alone.samples.size(), grouped.samples.size());
    EXPECT_EQ(std::memcmp(alone.samples.data(), grouped.samples.data(), alone.samples.size() * sizeof(float)),
              0);
    EXPECT_EQ(alone.flags, grouped.flags);
    // The notes were heard.
    float peak = 0.0f;
    for (const float x : alone.samples)
        peak = std::max(peak, std::fabs(x));
    EXPECT_GT(peak, 0.01f);
}
