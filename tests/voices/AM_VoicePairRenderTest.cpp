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

// The product's engine with 16 voices paired as told, its blocks of frames written into left and
// right, the process-wide noise generators started alike for each take; null without its circuit.
AM_VoiceCircuit* pairedEngine(ktest::KorvaneEngine& engine, AM_VoiceCircuit::VoicePairing pairing,
                              std::int32_t frames, std::vector<float>& left, std::vector<float>& right) {
    AM_STD::setFastRandomState(1, 2);
    for (const bool calibrated : {false, true})
        Korvane_Osc::whiteNoiseState(calibrated).store(0x12345678u);
    engine.engage();
    auto* circuit = dynamic_cast<AM_VoiceCircuit*>(engine.findModule("VCC"));
    EXPECT_NE(circuit, nullptr);
    if (circuit == nullptr) return nullptr;
    engine.set("VCC", "Voices", 7.0f); // the table's last entry: 16 voices
    engine.setSampleRate(48000.0f);
    engine.reset();
    circuit->setVoicePairing(pairing);
    left.assign(static_cast<std::size_t>(frames), 0.0f);
    right.assign(static_cast<std::size_t>(frames), 0.0f);
    AM_HostBlock& io = engine.getHostBlock();
    io.frames = frames;
    io.outputs[0] = left.data();
    io.outputs[1] = right.data();
    return circuit;
}

Take renderHeldNotes(bool busy, AM_VoiceCircuit::VoicePairing pairing) {
    ktest::KorvaneEngine engine;
    std::vector<float> left, right;
    AM_VoiceCircuit* circuit = pairedEngine(engine, pairing, kBlock, left, right);
    auto* osc = dynamic_cast<Korvane_Osc*>(engine.findModule("PhsIV"));
    EXPECT_NE(osc, nullptr);
    if (circuit == nullptr || osc == nullptr) return {};
    if (busy) applyBusyPatch(*osc->getParams());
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

// What a chunk's voice set-ups share (found once a group from the circuit's settings): a setting
// changed between chunks reaches every voice of the group in the very next chunk, as it does
// voice by voice.
namespace {

constexpr std::int32_t kGroupSettingsBlock = 32; // a chunk a block
constexpr int kGroupSettingsBlocks = 240;
constexpr int kGroupSettingsVoices = 16;

struct GroupSettingsChange {
    int block; // set before this block
    const char* parameter;
    float value;
};

struct GroupSettingsTake {
    std::vector<float> left;
    // Each block's key source of every voice (its last value).
    std::vector<std::vector<float>> keys;
    std::int64_t grouped = 0;
    // One block processed: its left samples and every voice's source key.
    void addBlock(ktest::KorvaneEngine& engine, AM_VoiceCircuit& circuit, std::int32_t key,
                  const std::vector<float>& out) {
        engine.process();
        left.insert(left.end(), out.begin(), out.end());
        std::vector<float> values;
        for (int v = 0; v < kGroupSettingsVoices; ++v)
            values.push_back(circuit.getVoice(v)->sourceValues[key]);
        keys.push_back(values);
    }
};

GroupSettingsTake groupSettingsRender(AM_VoiceCircuit::VoicePairing pairing,
                                      const std::vector<GroupSettingsChange>& changes) {
    ktest::KorvaneEngine engine;
    std::vector<float> left, right;
    AM_VoiceCircuit* circuit = pairedEngine(engine, pairing, kGroupSettingsBlock, left, right);
    if (circuit == nullptr) return {};
    GroupSettingsTake take;
    const std::int32_t key = circuit->getSettings()->firstOutput + 3;
    EXPECT_GT(key, 3);
    EXPECT_LT(key, voiceData::kSourceValues);
    for (int block = 0; block < kGroupSettingsBlocks; ++block) {
        if (block == 0) {
            engine.receiveMidiEvent(AM_MidiEventType::kPitchBend, 0, 0.0f, 4096.0f, 0);
            for (int v = 0; v < kGroupSettingsVoices; ++v)
                engine.receiveMidiEvent(AM_MidiEventType::kNote, 0, static_cast<float>(36 + (7 * v) % 60),
                                        100.0f, 0);
        }
        for (const GroupSettingsChange& c : changes)
            if (c.block == block) engine.set("VCC", c.parameter, c.value);
        take.addBlock(engine, *circuit, key, left);
    }
    take.grouped = circuit->voicesRenderedInGroups();
    return take;
}

} // namespace

TEST(AM_VoiceRenderSharedWork, AGroupsVoicesTakeASettingChangedBetweenChunksInTheNextChunk) {
    using Mode = AM_VoiceCircuit::VoicePairing;
    const std::vector<GroupSettingsChange> changes = {{150, "FTun", 37.0f}, {190, "PB", 7.0f}};
    const GroupSettingsTake held = groupSettingsRender(Mode::kOn, {});
    const GroupSettingsTake changed = groupSettingsRender(Mode::kOn, changes);
    const GroupSettingsTake alone = groupSettingsRender(Mode::kOff, changes);
    EXPECT_GE(changed.grouped, kGroupSettingsVoices * (kGroupSettingsBlocks - 2));
    EXPECT_EQ(alone.grouped, 0);
    ASSERT_EQ(changed.left.size(), alone.left.size());
    EXPECT_EQ(std::memcmp(changed.left.data(), alone.left.data(), changed.left.size() * sizeof(float)), 0);
    EXPECT_EQ(changed.keys, alone.keys);
    for (const GroupSettingsChange& c : changes) {
        SCOPED_TRACE(c.parameter);
        for (int v = 0; v < kGroupSettingsVoices; ++v) {
            // Settled before the change, moved by it in its chunk, for every voice.
            EXPECT_EQ(held.keys[c.block - 1][v], held.keys[c.block - 2][v]) << v;
            EXPECT_EQ(held.keys[c.block][v], held.keys[c.block - 1][v]) << v;
            EXPECT_NE(changed.keys[c.block][v], changed.keys[c.block - 1][v]) << v;
            EXPECT_EQ(changed.keys[c.block + 1][v], changed.keys[c.block][v]) << v;
        }
    }
}

// A voice whose two glides are done skips their steps: a glide that starts (new notes between
// chunks, beside voices that stand) moves each new voice's second key from the next chunk on,
// after its first glide is done, as voice by voice.
TEST(AM_VoiceRenderSharedWork, AGroupsNewVoicesGlideBesideVoicesWhoseGlidesAreDone) {
    using Mode = AM_VoiceCircuit::VoicePairing;
    constexpr std::int32_t kFrames = 32;
    constexpr int kHalf = kGroupSettingsVoices / 2;
    constexpr int kAgain = 200; // the second half of the notes
    const auto render = [&](Mode pairing) {
        ktest::KorvaneEngine engine;
        std::vector<float> left, right;
        AM_VoiceCircuit* circuit = pairedEngine(engine, pairing, kFrames, left, right);
        GroupSettingsTake take;
        if (circuit == nullptr) return take;
        // The second pitch's glide the longer: the first is done while the second still moves.
        engine.set("VCC", "Porta", 5.0f);
        engine.set("VCC", "Porta2", 5.0f);
        const std::int32_t key = circuit->getSettings()->firstOutput + 4; // the second pitch's key
        for (int block = 0; block < kAgain + 120; ++block) {
            for (int v = 0; v < kHalf && (block == 0 || block == kAgain); ++v)
                engine.receiveMidiEvent(AM_MidiEventType::kNote, 0,
                                        static_cast<float>((block == 0 ? 36 : 41) + 7 * v), 100.0f, 0);
            take.addBlock(engine, *circuit, key, left);
        }
        take.grouped = circuit->voicesRenderedInGroups();
        return take;
    };
    const GroupSettingsTake paired = render(Mode::kOn);
    const GroupSettingsTake alone = render(Mode::kOff);
    EXPECT_GE(paired.grouped, kHalf * kAgain);
    ASSERT_EQ(paired.left.size(), alone.left.size());
    EXPECT_EQ(std::memcmp(paired.left.data(), alone.left.data(), paired.left.size() * sizeof(float)), 0);
    EXPECT_EQ(paired.keys, alone.keys);
    const auto& k = paired.keys;
    int started = 0;
    for (int v = 0; v < kGroupSettingsVoices; ++v) {
        SCOPED_TRACE(v);
        EXPECT_EQ(k[kAgain - 1][v], k[kAgain - 2][v]); // the first glides done
        EXPECT_EQ(k.back()[v], k[k.size() - 2][v]);    // and the second ones
        if (k[kAgain + 1][v] == k[kAgain - 1][v]) continue;
        ++started;
        EXPECT_NE(k[kAgain + 3][v], k[kAgain + 2][v]); // gliding
        EXPECT_NE(k[kAgain + 4][v], k[kAgain + 3][v]);
    }
    EXPECT_EQ(started, kHalf);
}

// A group's voices leave alone the sources that only skipped children write (nobody reads them):
// an envelope that reads such a source before its module runs (the source's value of the chunk
// before) hears it anew in the chunk after its selection, each voice its own value, kept while
// unheard, as voice by voice.
TEST(AM_VoiceRenderSharedWork, AGroupsVoicesKeepTheirOwnValueOfASourceUnheardAWhile) {
    using Mode = AM_VoiceCircuit::VoicePairing;
    constexpr std::int32_t kFrames = 32;
    constexpr int kHeard = 60, kUnheard = 140, kHeardAgain = 220, kEnd = 300;
    const auto render = [&](Mode pairing, std::int32_t& source) {
        ktest::KorvaneEngine engine;
        std::vector<float> left, right;
        AM_VoiceCircuit* circuit = pairedEngine(engine, pairing, kFrames, left, right);
        AM_AudioObject* lfo = engine.findModule("LFO2");
        GroupSettingsTake take;
        if (circuit == nullptr || lfo == nullptr) return take;
        source = lfo->firstOutput;
        engine.set("ENV1", "LMod", 60.0f);
        engine.set("LFO2", "Trig", 3.0f); // each voice's at a phase of its own
        for (int block = 0; block < kEnd; ++block) {
            // The notes a few blocks apart.
            if (block % 3 == 0 && block / 3 < kGroupSettingsVoices)
                engine.receiveMidiEvent(AM_MidiEventType::kNote, 0, static_cast<float>(36 + 5 * (block / 3)),
                                        100.0f, 0);
            if (block == kHeard || block == kHeardAgain)
                engine.set("ENV1", "LMSrc", static_cast<float>(source));
            if (block == kUnheard) engine.set("ENV1", "LMSrc", 0.0f);
            take.addBlock(engine, *circuit, source, left);
        }
        take.grouped = circuit->voicesRenderedInGroups();
        return take;
    };
    std::int32_t source = 0;
    const GroupSettingsTake paired = render(Mode::kOn, source);
    const GroupSettingsTake alone = render(Mode::kOff, source);
    ASSERT_GT(source, 0);
    EXPECT_GE(paired.grouped, kGroupSettingsVoices * (kEnd - 3 * kGroupSettingsVoices));
    ASSERT_EQ(paired.left.size(), alone.left.size());
    EXPECT_EQ(std::memcmp(paired.left.data(), alone.left.data(), paired.left.size() * sizeof(float)), 0);
    EXPECT_EQ(paired.keys, alone.keys);
    const auto& k = paired.keys;
    ASSERT_EQ(k.size(), static_cast<std::size_t>(kEnd));
    std::vector<float> held = k[kUnheard + 40];
    std::sort(held.begin(), held.end());
    // Unheard: each voice's value stands, and they differ from voice to voice.
    EXPECT_EQ(k[kUnheard + 40], k[kHeardAgain - 1]);
    EXPECT_GT(std::unique(held.begin(), held.end()) - held.begin(), 4);
    // Heard: the values move.
    EXPECT_NE(k[kHeard + 20], k[kHeard + 21]);
    EXPECT_NE(k[kHeardAgain + 20], k[kHeardAgain + 21]);
}

// A group's voice contexts take the block's time and tempo once a chunk (a chunk's second group
// keeps what its first copied): a tempo changed between chunks reaches every voice of every group
// (their envelopes follow a synced LFO) in the very next chunk, as voice by voice.
TEST(AM_VoiceRenderSharedWork, EveryGroupsVoicesTakeATempoChangedBetweenChunks) {
    using Mode = AM_VoiceCircuit::VoicePairing;
    constexpr std::int32_t kFrames = 32;
    constexpr int kBlocks = 240;
    const auto render = [&](Mode pairing, bool change) {
        ktest::KorvaneEngine engine;
        std::vector<float> left, right;
        AM_VoiceCircuit* circuit = pairedEngine(engine, pairing, kFrames, left, right);
        GroupSettingsTake take;
        if (circuit == nullptr) return take;
        AM_CircuitContext& ctx = *engine.getCircuitContext();
        // The envelopes' level follows an LFO synced to the tempo.
        if (AM_AudioObject* lfo = engine.findModule("LFO2")) {
            engine.set("ENV1", "LMod", 60.0f);
            engine.set("ENV1", "LMSrc", static_cast<float>(lfo->firstOutput));
        }
        for (int block = 0; block < kBlocks; ++block) {
            if (block == 0)
                for (int v = 0; v < kGroupSettingsVoices; ++v)
                    engine.receiveMidiEvent(AM_MidiEventType::kNote, 0, static_cast<float>(36 + (7 * v) % 60),
                                            100.0f, 0);
            if (change && (block == 80 || block == 160)) ctx.tempo = block == 80 ? 61.0 : 187.0;
            take.addBlock(engine, *circuit, circuit->getSettings()->firstOutput + 3, left);
        }
        take.grouped = circuit->voicesRenderedInGroups();
        return take;
    };
    const GroupSettingsTake paired = render(Mode::kOn, true);
    const GroupSettingsTake alone = render(Mode::kOff, true);
    const GroupSettingsTake steady = render(Mode::kOn, false);
    // Two groups of eight in every chunk but the first.
    EXPECT_GE(paired.grouped, kGroupSettingsVoices * (kBlocks - 1));
    ASSERT_EQ(paired.left.size(), alone.left.size());
    EXPECT_EQ(std::memcmp(paired.left.data(), alone.left.data(), paired.left.size() * sizeof(float)), 0);
    // The tempo is heard: the renders part at the change.
    ASSERT_EQ(paired.left.size(), steady.left.size());
    const std::size_t change = 80 * kFrames;
    EXPECT_EQ(std::memcmp(paired.left.data(), steady.left.data(), change * sizeof(float)), 0);
    EXPECT_NE(std::memcmp(paired.left.data() + change, steady.left.data() + change,
                          (paired.left.size() - change) * sizeof(float)),
              0);
}
