// A group's voice mixers in one call (AM_SimpleVoiceMixer::mixGroup) against the same voices mixed
// voice by voice as the circuit's chains run them (each voice in a context of its own that takes
// the channels over from the voice before): every sample, voice state and flag the same, bit for
// bit, over chunks in which the voices start, hold, differ in pan, change it, end and fade.
#include "support/VoiceModuleRig.h"
#include "voices/AM_SimpleVoiceMixer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr std::int32_t kGroupMixVca = 5;
constexpr std::int32_t kGroupMixPan = 7;
constexpr std::int32_t kGroupMixIn = 2;
constexpr std::int32_t kGroupMixVoices = 3;

// What one voice's sources and inputs hold in a chunk.
struct GroupMixVoice {
    float pan;          // the pan source's value
    std::int32_t vcaOn; // the VCA source's activity
    float in1, in2;
};

struct GroupMixChunk {
    const char* what;
    std::int32_t start, length;
    GroupMixVoice voices[kGroupMixVoices];
    std::int32_t gateVoice = -1, gateKind = 0; // a gate event before the chunk
};

// Two linked mixers (as the product's) over three voices, each voice with its own context.
// panSource 0: the pan parameter (or with depthAsPan the pan depth) alone sets the pan;
// twoInputs: the second mixer takes two inputs.
struct GroupMixRig {
    explicit GroupMixRig(std::int32_t panSource = kGroupMixPan, bool depthAsPan = false,
                         bool twoInputs = false) {
        vca1 = &rig.add<AM_SimpleVoiceMixer>("VCA1: VoiceMix1");
        vca2 = &rig.add<AM_SimpleVoiceMixer>("VCA2: VoiceMix2");
        vca2->linkTo(1, vca1);
        if (twoInputs) vca2->setProcessMode(2);
        vca1->setPanDepthAsPan(depthAsPan);
        vca2->setPanDepthAsPan(depthAsPan);
        rig.engage();
        for (AM_SimpleVoiceMixer* m : {vca1, vca2}) {
            rig.setParam(*m, AM_SimpleVoiceMixer::kPanSource, static_cast<float>(panSource));
            rig.setParam(*m, AM_SimpleVoiceMixer::kPanModDepth, m == vca1 ? 80.0f : -40.0f);
            rig.setParam(*m, AM_SimpleVoiceMixer::kVolume, m == vca1 ? 70.0f : 45.0f);
        }
        contexts[0] = &rig.ctx();
        for (std::int32_t i = 1; i < kGroupMixVoices; ++i) {
            owned[i] = std::make_unique<AM_CircuitContext>();
            contexts[i] = owned[i].get();
        }
        for (AM_CircuitContext* c : contexts) {
            c->selectorSources[0] = kGroupMixVca;
            c->selectorSourceCount = 1;
        }
    }
    void fill(const GroupMixChunk& chunk) {
        for (std::int32_t i = 0; i < kGroupMixVoices; ++i) {
            AM_CircuitContext& c = *contexts[i];
            const GroupMixVoice& v = chunk.voices[i];
            for (std::int32_t k = 0; k < AM_CircuitContext::kWindowValues; ++k) {
                c.modWindows[kGroupMixVca][k] = 0.9f - 0.05f * static_cast<float>(k % 3);
                c.modWindows[kGroupMixPan][k] = v.pan;
            }
            c.modActivity[kGroupMixVca] = v.vcaOn;
            for (std::int32_t k = 0; k < 64; ++k) {
                c.work[kGroupMixIn][k] = v.in1 * (1.0f + 0.01f * static_cast<float>(k));
                c.work[kGroupMixIn + 1][k] = v.in2;
                // What a voice's own channels held before: the handover or the group must replace it.
                if (i > 0) c.work[0][k] = c.work[1][k] = 99.0f;
            }
        }
    }
    AM_RunRecord recordOf(AM_SimpleVoiceMixer& m, std::int32_t voice) {
        AM_RunRecord r = rig.recordFor(m, voice);
        r.inputChannel = kGroupMixIn;
        r.outputChannel = 0;
        return r;
    }
    // Voice by voice; returns each voice's ended flag and leaves the mix in the last context.
    std::vector<std::int32_t> byVoice(const GroupMixChunk& chunk) {
        std::vector<std::int32_t> ended;
        for (std::int32_t i = 0; i < kGroupMixVoices; ++i) {
            AM_CircuitContext& c = *contexts[i];
            if (i > 0)
                for (int row = 0; row < 2; ++row)
                    std::memcpy(c.work[row], contexts[i - 1]->work[row], sizeof c.work[row]);
            std::int32_t e = 0;
            for (AM_SimpleVoiceMixer* m : {vca1, vca2}) {
                AM_RunRecord r = recordOf(*m, i);
                r.flags = (r.flags & ~0x20) | e;
                std::int32_t s = chunk.start, n = chunk.length;
                r.routine(s, n, r, c);
                e = r.flags & 0x20;
            }
            ended.push_back(e);
        }
        return ended;
    }
    std::vector<std::int32_t> inGroup(const GroupMixChunk& chunk) {
        const AM_RunRecord bases[2] = {recordOf(*vca1, 0), recordOf(*vca2, 0)};
        const AM_RunRecord* mixers[2] = {&bases[0], &bases[1]};
        std::ptrdiff_t offsets[kGroupMixVoices];
        for (std::int32_t i = 0; i < kGroupMixVoices; ++i)
            offsets[i] =
                static_cast<char*>(recordOf(*vca1, i).voiceState) - static_cast<char*>(bases[0].voiceState);
        AM_ProcessContext* processContexts[kGroupMixVoices];
        for (std::int32_t i = 0; i < kGroupMixVoices; ++i)
            processContexts[i] = contexts[i];
        std::vector<std::int32_t> ended(kGroupMixVoices, 0);
        std::int32_t flags[2 * kGroupMixVoices] = {};
        AM_SimpleVoiceMixer::mixGroup(chunk.start, chunk.length, mixers, 2, offsets, processContexts,
                                      kGroupMixVoices, ended.data(), flags);
        for (std::int32_t i = 0; i < kGroupMixVoices; ++i)
            EXPECT_EQ(flags[2 * i + 1] & 0x20, ended[i]) << "voice " << i;
        return ended;
    }
    const float* mixed(bool group, std::int32_t row) const {
        return group ? contexts[0]->work[row] : contexts[kGroupMixVoices - 1]->work[row];
    }
    // The chunk's sources and inputs, the circuit's channels before the mixers, the gate event.
    void prepareChunk(const GroupMixChunk& chunk) {
        fill(chunk);
        for (int row = 0; row < 2; ++row)
            for (std::int32_t k = 0; k < 64; ++k)
                contexts[0]->work[row][k] = 0.001f * static_cast<float>(k);
        if (chunk.gateVoice >= 0) rig.gate(chunk.gateVoice, chunk.gateKind);
    }

    ktest::VoiceModuleRig rig{48000.0f, 4};
    AM_SimpleVoiceMixer* vca1 = nullptr;
    AM_SimpleVoiceMixer* vca2 = nullptr;
    AM_CircuitContext* contexts[kGroupMixVoices] = {};
    std::unique_ptr<AM_CircuitContext> owned[kGroupMixVoices];
};

// One chunk mixed voice by voice in one rig and in one group call in the other: every sample,
// flag, cleared input and voice state the same, bit for bit.
void expectGroupMixAsVoiceByVoice(GroupMixRig& voiceByVoice, GroupMixRig& group, const GroupMixChunk& chunk) {
    EXPECT_EQ(voiceByVoice.byVoice(chunk), group.inGroup(chunk));
    for (int row = 0; row < 2; ++row)
        EXPECT_EQ(std::memcmp(voiceByVoice.mixed(false, row), group.mixed(true, row), 64 * sizeof(float)), 0)
            << "channel " << row;
    for (std::int32_t i = 0; i < kGroupMixVoices; ++i) {
        EXPECT_EQ(std::memcmp(voiceByVoice.contexts[i]->work[kGroupMixIn],
                              group.contexts[i]->work[kGroupMixIn], 2 * sizeof group.contexts[i]->work[0]),
                  0)
            << "inputs cleared alike, voice " << i;
        for (AM_SimpleVoiceMixer* m : {voiceByVoice.vca1, voiceByVoice.vca2}) {
            AM_SimpleVoiceMixer* g = m == voiceByVoice.vca1 ? group.vca1 : group.vca2;
            EXPECT_EQ(std::memcmp(m->voiceAt(i), g->voiceAt(i), sizeof(AM_SimpleVoiceMixerVoice)), 0)
                << "state, voice " << i;
        }
    }
}

} // namespace

TEST(AM_VoiceRenderSharedWork, AGroupsMixersMixEachVoiceAsVoiceByVoice) {
    const GroupMixChunk chunks[] = {
        {"start: attack ramps", 0, 4, {{0.5f, 1, 1.0f, 0.5f}, {0.5f, 1, 0.7f, 0.2f}, {-0.3f, 1, 0.4f, 0.9f}}},
        {"held, two voices on one pan",
         0,
         4,
         {{0.5f, 1, 1.0f, 0.5f}, {0.5f, 1, 0.7f, 0.2f}, {-0.3f, 1, 0.4f, 0.9f}}},
        {"held, short span", 1, 2, {{0.5f, 1, 1.0f, 0.5f}, {0.5f, 1, 0.7f, 0.2f}, {-0.3f, 1, 0.4f, 0.9f}}},
        // The second voice's pan moves away from the first's; the third's moves onto it.
        {"pans change", 0, 4, {{0.5f, 1, 1.0f, 0.5f}, {-0.9f, 1, 0.7f, 0.2f}, {0.5f, 1, 0.4f, 0.9f}}},
        {"pans settle", 0, 4, {{0.5f, 1, 1.0f, 0.5f}, {-0.9f, 1, 0.7f, 0.2f}, {0.5f, 1, 0.4f, 0.9f}}},
        {"the middle voice's source stops",
         0,
         2,
         {{0.5f, 1, 1.0f, 0.5f}, {-0.9f, 0, 0.7f, 0.2f}, {0.5f, 1, 0.4f, 0.9f}}},
        {"the first voice fades",
         0,
         4,
         {{0.5f, 1, 1.0f, 0.5f}, {-0.9f, 1, 0.7f, 0.2f}, {0.5f, 1, 0.4f, 0.9f}},
         0,
         2},
        {"the last voice restarts",
         2,
         2,
         {{0.5f, 1, 1.0f, 0.5f}, {-0.9f, 1, 0.7f, 0.2f}, {0.1f, 1, 0.4f, 0.9f}},
         2,
         1},
    };
    // The product's pair of one-input mixers, and a second mixer of two inputs.
    for (const bool twoInputs : {false, true}) {
        SCOPED_TRACE(twoInputs ? "two inputs" : "one input");
        GroupMixRig voiceByVoice(kGroupMixPan, false, twoInputs), group(kGroupMixPan, false, twoInputs);
        for (GroupMixRig* r : {&voiceByVoice, &group})
            for (std::int32_t i = 0; i < kGroupMixVoices; ++i)
                r->rig.gate(i, 1);
        for (const GroupMixChunk& chunk : chunks) {
            SCOPED_TRACE(chunk.what);
            for (GroupMixRig* r : {&voiceByVoice, &group})
                r->prepareChunk(chunk);
            expectGroupMixAsVoiceByVoice(voiceByVoice, group, chunk);
        }
        // The voices were heard, not silence compared with silence.
        EXPECT_NE(group.mixed(true, 0)[40], 0.001f * 40.0f);
    }
}

// With no pan source the pan is the parameter's, the same for every voice: a pan (or, as pan, a
// pan depth) changed between chunks is what every voice of the next group call mixes with.
TEST(AM_VoiceRenderSharedWork, AGroupsMixersWithoutAPanSourceTakeEachChunksPan) {
    const GroupMixChunk chunk = {
        "held", 0, 4, {{0.5f, 1, 1.0f, 0.5f}, {0.5f, 1, 0.7f, 0.2f}, {-0.3f, 1, 0.4f, 0.9f}}};
    for (const bool depthAsPan : {false, true}) {
        SCOPED_TRACE(depthAsPan ? "pan depth as pan" : "pan");
        GroupMixRig voiceByVoice(0, depthAsPan), group(0, depthAsPan);
        const auto pans = depthAsPan ? AM_SimpleVoiceMixer::kPanModDepth : AM_SimpleVoiceMixer::kPan;
        for (GroupMixRig* r : {&voiceByVoice, &group})
            for (std::int32_t i = 0; i < kGroupMixVoices; ++i)
                r->rig.gate(i, 1);
        float leftBefore = 0.0f;
        int leftMoves = 0;
        for (const float pan : {-60.0f, -60.0f, 30.0f, 30.0f, 90.0f, 90.0f, -10.0f}) {
            SCOPED_TRACE(pan);
            for (GroupMixRig* r : {&voiceByVoice, &group}) {
                r->rig.setParam(*r->vca1, pans, pan);
                r->rig.setParam(*r->vca2, pans, -0.5f * pan);
                r->prepareChunk(chunk);
            }
            expectGroupMixAsVoiceByVoice(voiceByVoice, group, chunk);
            leftMoves += group.mixed(true, 0)[63] != leftBefore;
            leftBefore = group.mixed(true, 0)[63];
        }
        EXPECT_GE(leftMoves, 6) << "the pan is not heard";
    }
}

// A mixer whose mix would leave the circuit's channels, or whose inputs lie inside them, mixes voice
// by voice: only there do the two ways give the same sums.
TEST(AM_VoiceRenderSharedWork, AMixerMixesInAGroupOnlyOntoTheCircuitsChannels) {
    GroupMixRig r;
    const struct {
        std::uint8_t in, out;
        std::int32_t firstRow, rows;
        bool mixes;
    } cases[] = {
        {2, 0, 0, 2, true},  {2, 0, 0, 3, false}, // its input inside
        {2, 1, 0, 2, false},                      // the mix's right half outside
        {5, 4, 4, 2, false},                      // the input inside
        {0, 4, 4, 2, true},  {2, 6, 0, 2, false},
    };
    for (const auto& c : cases) {
        AM_RunRecord record = r.recordOf(*r.vca1, 0);
        record.inputChannel = c.in;
        record.outputChannel = c.out;
        EXPECT_EQ(AM_SimpleVoiceMixer::mixesInGroup(record, c.firstRow, c.rows), c.mixes)
            << int(c.in) << " " << int(c.out) << " " << c.firstRow << "+" << c.rows;
    }
    AM_RunRecord other = r.recordOf(*r.vca1, 0);
    other.routine = nullptr;
    EXPECT_FALSE(AM_SimpleVoiceMixer::mixesInGroup(other, 0, 2));
}
