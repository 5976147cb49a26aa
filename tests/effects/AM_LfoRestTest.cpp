// A silent voice's LFO moved over whole blocks at rest at once, against the same LFO moved chunk by
// chunk: the windows' last values, the values kept as the last chunk starts and the voice's state
// stay bit for bit the same, also where a value is set between two resting blocks with nothing
// rendered between them (a rest that repeats the last one's set-up must not hold it then).
#include "effects/AM_Lfo.h"

#include "params/AM_RestRun.h"
#include "support/LfoStateBytes.h"
#include "support/VoiceModuleRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace lfo_rest_unit {

constexpr std::int32_t kRestVoice = 1;
constexpr std::int32_t kMovedSource = -1;
// Many events of the cycle at the faster rates: some fall on a block's last value.
constexpr int kRestBlocks = 3000;
constexpr std::int32_t kDepthSource = 100; // none of the rig's modules writes it

struct LfoRestUnitCase {
    const char* name;
    std::int32_t chunks, last; // the blocks' shape
    std::int32_t parameter;    // set between two resting blocks, then set back (kMovedSource: the
                               // value of the depth's source, which stands through each block)
    float value, back;
    float rate = 0.3f; // of 1 Hz: 0.3 an event of the cycle a few blocks in a hundred, 2.5 one in eight
};

// The fields of a voice's cycle that carry from block to block.
std::vector<unsigned char> lfoRestState(const AM_LfoVoice& s) {
    std::vector<unsigned char> out;
    ktest::appendLfoState(s, out);
    return out;
}

struct LfoRestUnitRig {
    LfoRestUnitRig() : rig(48000.0f, 2) {
        lfo = &rig.add<AM_Lfo>("LFO1: LFO1");
        lfo->setFadeCurve(1);
        lfo->setDelayScale(2.5f);
        rig.engage();
        src = ktest::VoiceModuleRig::sourceOf(*lfo);
        set(AM_Lfo::kDepthModDepth, 20);
        set(AM_Lfo::kSync, -2); // 1 Hz: quiet runs between the cycle's events
        set(AM_Lfo::kSymmetry, 60);
        // The fade-in done, as a voice that has stood a while leaves it.
        for (int c = 0; c < 8; ++c) {
            rig.run(*lfo, kRestVoice);
            rig.advance();
        }
    }
    void set(std::int32_t index, float value) {
        if (index != kMovedSource) {
            rig.setParam(*lfo, index, value);
            return;
        }
        std::fill_n(rig.ctx().modWindows[kDepthSource], AM_CircuitContext::kWindowValues, value);
    }
    float end(std::int32_t o, std::int32_t index) const { return rig.value(src + o, index); }

    ktest::VoiceModuleRig rig;
    AM_Lfo* lfo = nullptr;
    std::int32_t src = 0;
};

class AM_LfoRest : public ::testing::TestWithParam<LfoRestUnitCase> {};

TEST_P(AM_LfoRest, ABlockAtOnceLeavesWhatItsChunksLeave) {
    const LfoRestUnitCase& c = GetParam();
    LfoRestUnitRig once, chunks;
    for (LfoRestUnitRig* r : {&once, &chunks}) {
        r->set(AM_Lfo::kRate, c.rate);
        if (c.parameter == kMovedSource) r->set(AM_Lfo::kDepthModSource, kDepthSource);
    }
    AM_RestRun run;
    run.chunks = c.chunks;
    run.last = c.last;
    std::int32_t taken = 0;
    for (int block = 0; block < kRestBlocks; ++block) {
        if (block == 150 || block == 300) {
            const float v = block == 150 ? c.value : c.back;
            once.set(c.parameter, v);
            chunks.set(c.parameter, v);
        }
        float kept[AM_Lfo::kOutputs] = {};
        const AM_RunRecord record = once.rig.recordFor(*once.lfo, kRestVoice);
        const bool atOnce = once.lfo->moveClockOverRest(run, record, once.rig.ctx(), kept, true);
        taken += atOnce;
        if (!atOnce) {
            for (std::int32_t k = 0; k < c.chunks; ++k)
                once.lfo->moveClockToLastValues(0, run.length(k), record, once.rig.ctx());
        }
        once.rig.advance(run.units());
        float before[AM_Lfo::kOutputs] = {};
        const AM_RunRecord own = chunks.rig.recordFor(*chunks.lfo, kRestVoice);
        for (std::int32_t k = 0; k < c.chunks; ++k) {
            chunks.lfo->moveClockToLastValues(0, run.length(k), own, chunks.rig.ctx());
            if (k + 2 == c.chunks)
                for (std::int32_t o = 0; o < AM_Lfo::kOutputs; ++o)
                    before[o] = chunks.end(o, 4 * AM_RestRun::kFullUnits - 1);
            chunks.rig.advance(run.length(k));
        }
        const std::int32_t last = 4 * c.last - 1;
        for (std::int32_t o = 0; o < AM_Lfo::kOutputs; ++o) {
            const float a = once.end(o, last), b = chunks.end(o, last);
            EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << "block " << block << " output " << o;
            if (atOnce && c.chunks > 1) {
                EXPECT_EQ(std::memcmp(&kept[o], &before[o], sizeof(float)), 0)
                    << "block " << block << " output " << o << " as the last chunk starts";
            }
        }
        // The editor's value display reads the meter.
        const float meterOnce = once.lfo->getValueMeter(), meterChunks = chunks.lfo->getValueMeter();
        EXPECT_EQ(std::memcmp(&meterOnce, &meterChunks, sizeof meterOnce), 0) << "block " << block;
        ASSERT_EQ(lfoRestState(*once.lfo->voiceAt(kRestVoice)),
                  lfoRestState(*chunks.lfo->voiceAt(kRestVoice)))
            << "block " << block;
    }
    EXPECT_GT(taken, kRestBlocks - 50) << "blocks moved at once";
}

INSTANTIATE_TEST_SUITE_P(
    Sets, AM_LfoRest,
    ::testing::Values(LfoRestUnitCase{"depth_256", 4, 4, AM_Lfo::kDepthModDepth, 60, 0},
                      LfoRestUnitCase{"depth_100", 2, 3, AM_Lfo::kDepthModDepth, 70, 10},
                      LfoRestUnitCase{"depth_32", 1, 2, AM_Lfo::kDepthModDepth, 50, 100},
                      LfoRestUnitCase{"polarity_256", 4, 4, AM_Lfo::kPolarity, 1, 0},
                      LfoRestUnitCase{"rate_256", 4, 4, AM_Lfo::kRate, 1.5f, -0.5f},
                      LfoRestUnitCase{"symmetry_100", 2, 3, AM_Lfo::kSymmetry, 25, 80},
                      LfoRestUnitCase{"swing_256", 4, 4, AM_Lfo::kSwing, 40, 0},
                      LfoRestUnitCase{"phase_256", 4, 4, AM_Lfo::kPhase, 30, 5},
                      LfoRestUnitCase{"sync_256", 4, 4, AM_Lfo::kSync, -1, -2},
                      LfoRestUnitCase{"depth_source_256", 4, 4, kMovedSource, 0.5f, -0.25f},
                      LfoRestUnitCase{"depth_source_100", 2, 3, kMovedSource, 0.75f, 0.0f},
                      LfoRestUnitCase{"fast_depth_256", 4, 4, AM_Lfo::kDepthModDepth, 50, 0, 2.5f},
                      LfoRestUnitCase{"fast_symmetry_100", 2, 3, AM_Lfo::kSymmetry, 30, 70, 2.5f},
                      LfoRestUnitCase{"fast_swing_32", 1, 2, AM_Lfo::kSwing, 30, 0, 2.5f},
                      LfoRestUnitCase{"faster_phase_256", 4, 4, AM_Lfo::kPhase, 20, 60, 4.0f}),
    [](const ::testing::TestParamInfo<LfoRestUnitCase>& info) { return std::string(info.param.name); });

} // namespace lfo_rest_unit
