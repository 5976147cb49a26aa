// Pairs of voices through the voice module's two-voice routine: sixteen held notes of the product's
// default patch and of a busy voice sound, bit for bit, as with every voice rendered alone, on
// both instruction sets.
#include "engine/AM_HostBlock.h"
#include "engine/AM_MidiEvent.h"
#include "engine/KorvaneRig.h"
#include "foundation/AM_FastRandom.h"
#include "synth/KorvaneRenderRig.h"
#include "synth/Korvane_Osc.h"
#include "synth/Korvane_OscParams.h"
#include "synth/Korvane_OscRenderPath.h"
#include "synth/RenderPathTest.h"
#include "voices/AM_VoiceCircuit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr std::int32_t kBlock = 256;
constexpr int kBlocks = 60;
constexpr int kNotes = 16;

// The busy patch's changes to a fresh voice module's parameters, word by word, onto target.
void applyBusyPatch(Korvane_OscParams& target) {
    ktest::KorvaneRenderRig r(48000.0f);
    const Korvane_OscParams before = r.params();
    ktest::busyVoicePatch(r);
    static_assert(sizeof(Korvane_OscParams) % 4 == 0);
    const auto* from = reinterpret_cast<const unsigned char*>(&before);
    const auto* to = reinterpret_cast<const unsigned char*>(&r.params());
    auto* out = reinterpret_cast<unsigned char*>(&target);
    for (std::size_t i = 0; i < sizeof(Korvane_OscParams); i += 4)
        if (std::memcmp(from + i, to + i, 4) != 0) std::memcpy(out + i, to + i, 4);
}

struct Take {
    std::vector<float> left, right;
    std::int64_t grouped = 0; // voices rendered in groups
    // What the current voice leaves beyond the samples: the editor's sequencer data and the
    // circuit's shared run records (its single render writes them back).
    Korvane_SequencerData::Shown shown;
    std::vector<std::int32_t> recordFlags;
};

Take renderHeldNotes(bool busy, AM_VoiceCircuit::VoicePairing pairing) {
    // The noise generators are process-wide: each take starts them alike.
    AM_STD::setFastRandomState(1, 2);
    for (const bool calibrated : {false, true})
        Korvane_Osc::whiteNoiseState(calibrated).store(0x12345678u);
    ktest::KorvaneEngine engine;
    engine.engage();
    auto* circuit = dynamic_cast<AM_VoiceCircuit*>(engine.findModule("VCC"));
    auto* osc = dynamic_cast<Korvane_Osc*>(engine.findModule("PhsIV"));
    EXPECT_NE(circuit, nullptr);
    EXPECT_NE(osc, nullptr);
    if (circuit == nullptr || osc == nullptr) return {};
    engine.set("VCC", "Voices", 7.0f); // the table's last entry: 16 voices
    engine.setSampleRate(48000.0f);
    engine.reset();
    if (busy) applyBusyPatch(*osc->getParams());
    circuit->setVoicePairing(pairing);
    std::vector<float> left(kBlock), right(kBlock);
    AM_HostBlock& io = engine.getHostBlock();
    io.frames = kBlock;
    io.outputs[0] = left.data();
    io.outputs[1] = right.data();
    Take take;
    for (int block = 0; block < kBlocks; ++block) {
        if (block == 0)
            for (int v = 0; v < kNotes; ++v)
                engine.receiveMidiEvent(AM_MidiEventType::kNote, 0, static_cast<float>(36 + (7 * v) % 60),
                                        100.0f, 0);
        engine.process();
        take.left.insert(take.left.end(), left.begin(), left.end());
        take.right.insert(take.right.end(), right.begin(), right.end());
    }
    take.grouped = circuit->voicesRenderedInGroups();
    take.shown = osc->sequencer.shown;
    for (std::int32_t i = 0; i < circuit->getRunRecordCount(); ++i)
        if (const AM_RunRecord* r = circuit->getRunRecord(i))
            take.recordFlags.push_back(static_cast<std::int32_t>(r->flags));
    return take;
}

bool sameBits(const std::vector<float>& a, const std::vector<float>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

class VoicePairRenderTest : public ktest::RenderPathTest {};

TEST_P(VoicePairRenderTest, HeldNotesSoundAsVoiceByVoice) {
    for (const bool busy : {false, true}) {
        SCOPED_TRACE(busy ? "busy" : "default");
        using Mode = AM_VoiceCircuit::VoicePairing;
        const Take alone = renderHeldNotes(busy, Mode::kOff);
        const Take paired = renderHeldNotes(busy, Mode::kOn);
        EXPECT_EQ(alone.grouped, 0);
        // Every chunk after the first groups all sixteen sounding voices, the current one too.
        constexpr std::int64_t kChunks = kBlocks * kBlock / 64;
        EXPECT_GE(paired.grouped, 16 * (kChunks - 1));
        float peak = 0.0f;
        for (float x : alone.left)
            peak = std::max(peak, std::fabs(x));
        EXPECT_GT(peak, 0.01f);
        EXPECT_TRUE(sameBits(alone.left, paired.left));
        EXPECT_TRUE(sameBits(alone.right, paired.right));
        EXPECT_EQ(paired.shown.valid, 1);
        EXPECT_EQ(alone.shown.valid, paired.shown.valid);
        EXPECT_EQ(alone.shown.a, paired.shown.a);
        EXPECT_EQ(alone.shown.b, paired.shown.b);
        EXPECT_EQ(alone.shown.fractionBits, paired.shown.fractionBits);
        EXPECT_EQ(alone.shown.steps, paired.shown.steps);
        EXPECT_EQ(alone.shown.mark, paired.shown.mark);
        EXPECT_EQ(std::memcmp(alone.shown.rows, paired.shown.rows, sizeof alone.shown.rows), 0);
        EXPECT_EQ(alone.recordFlags, paired.recordFlags);
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, VoicePairRenderTest, testing::ValuesIn(ktest::availableRenderPaths()),
                         ktest::renderPathName);

} // namespace

// Voices pair again only while no child but the module has an input connection: one made to
// another child stops the pairs from the next chunk on, and they come back once it goes.
TEST(VoicePairRender, AConnectionToAnotherChildStopsThePairsWhileItLasts) {
    ktest::KorvaneEngine engine;
    engine.engage();
    auto* circuit = dynamic_cast<AM_VoiceCircuit*>(engine.findModule("VCC"));
    auto* osc = dynamic_cast<Korvane_Osc*>(engine.findModule("PhsIV"));
    ASSERT_NE(circuit, nullptr);
    ASSERT_NE(osc, nullptr);
    engine.set("VCC", "Voices", 7.0f);
    engine.setSampleRate(48000.0f);
    engine.reset();
    AM_AudioObject* other = nullptr;
    for (std::int32_t i = 0; i < circuit->getRunRecordCount() && other == nullptr; ++i)
        if (const AM_RunRecord* r = circuit->getRunRecord(i);
            r != nullptr && r->module != nullptr && r->module != osc)
            other = r->module;
    ASSERT_NE(other, nullptr);
    std::vector<float> left(kBlock), right(kBlock);
    AM_HostBlock& io = engine.getHostBlock();
    io.frames = kBlock;
    io.outputs[0] = left.data();
    io.outputs[1] = right.data();
    for (int v = 0; v < kNotes; ++v)
        engine.receiveMidiEvent(AM_MidiEventType::kNote, 0, static_cast<float>(36 + (7 * v) % 60), 100.0f, 0);
    const auto blocks = [&](int count) {
        for (int b = 0; b < count; ++b)
            engine.process();
        return circuit->voicesRenderedInGroups();
    };
    const std::int64_t before = blocks(4);
    EXPECT_GT(before, 0);
    other->addInputConnection(true);
    EXPECT_EQ(blocks(3), before) << other->name;
    other->addInputConnection(false);
    EXPECT_GT(blocks(3), before) << other->name;
}
