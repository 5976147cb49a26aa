// A group of voices rendered in one call (the voice module's group routine) leaves for each voice
// what the single routine leaves for it alone: outputs, CV windows, the voice state, the shared
// noise generator, catch phases and tuning aid, for groups of 1 to 8 voices on both instruction
// sets, with filter 1 heard alone or filters 1 and 3, their low-passes or side outputs at every
// step. The one allowed difference: the unheard filters may hold their states in grouped units.
#include "KorvaneModuleShared.h"
#include "KorvaneRenderRig.h"
#include "engine/AM_FloatingPointGuard.h"
#include "synth/Korvane_OscRenderPath.h"
#include "synth/RenderPathTest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using ktest::KorvaneRenderRig;

namespace {
namespace GM = Korvane_ModSource;
namespace GS = Korvane_OscSelector;

struct GroupCase {
    const char* name;
    std::int32_t quality;
    std::int32_t filterFm;              // filter 1's first FM source
    bool cutoffMoves;                   // filter 1's cutoff changed between chunks: its ramp moves
    std::int32_t heard = GM::kLowpass1; // output 1's source, of filter 1's outputs
    std::int32_t phaseMod = GM::kNone;  // oscillator 1's phase modulation source
    std::int32_t heardB = GM::kNone;    // output 1's second source: filter 3's output heard too
};

bool hearsFilterThree(const GroupCase& c) {
    return c.heardB == GM::kFilter3LP || c.heardB == GM::kFilter3LP + 2 || c.heardB == GM::kFilter3LP + 4;
}

// The oscillators' set-up of a case: the kinds of step the factory bank uses. heard: the
// oscillators that something hears (the filters' inputs, the outputs and CV outputs).
struct GroupOscCase {
    const char* name;
    unsigned heard;
    void (*setUp)(Korvane_OscParams&);
    bool inLanes = true; // whether a group steps them a voice a lane (phase modulation: two at a time)
};
// The same with no filter heard: each heard oscillator straight to an output.
void groupOscillatorsToOutputs(Korvane_OscParams& p, unsigned heard) {
    std::int32_t h[4], n = 0;
    for (int j = 0; j < 4; ++j) {
        p.selectors[GS::kFilterInput + j] = GM::kNone;
        if ((heard & (1u << j)) != 0) h[n++] = j;
    }
    p.selectors[GS::kOutputSource1] = GM::kOsc + h[0];
    p.selectors[GS::kOutputSource1B] = n > 1 ? GM::kOscRaw + h[1] : GM::kNone;
    p.selectors[GS::kOutputSource2] = GM::kOsc + h[n > 2 ? 2 : 0];
    p.selectors[GS::kOutputSource2B] = n > 3 ? GM::kOsc + h[3] : GM::kNone;
    p.selectors[GS::kCVSource1] = GM::kOscRaw + h[n - 1];
    p.selectors[GS::kCVSource1 + 1] = GM::kOsc + h[0];
}

// The voice state with the unheard filters (states, stages and outputs: 2 to 4, or 2 and 4 where
// filter 3 is heard) and the outputs of the oscillators nothing hears (heard: those heard) taken
// from another.
Korvane_OscVoice withUnheardFiltersOf(const Korvane_OscVoice& v, const Korvane_OscVoice& from, bool third,
                                      unsigned heard = 15u) {
    Korvane_OscVoice out = v;
    for (int j = 0; j < 4; ++j)
        if ((heard & (1u << j)) == 0) {
            out.sourceValues[GM::kOscRaw + j] = from.sourceValues[GM::kOscRaw + j];
            out.sourceValues[GM::kOsc + j] = from.sourceValues[GM::kOsc + j];
        }
    for (int lane = 1; lane < 4; ++lane) {
        if (third && lane == 2) continue;
        for (int i = 0; i < 6; ++i)
            out.filterS[i][lane] = from.filterS[i][lane];
        for (int i = 0; i < 4; ++i)
            out.filterY[i][lane] = from.filterY[i][lane];
    }
    for (std::int32_t s : {GM::kLowpass2, GM::kHighpass2, GM::kBandpass2, GM::kLP6 + 1, GM::kLP6 + 3,
                           GM::kLP6 + 5, GM::kFilter3LP + 1, GM::kFilter3LP + 3, GM::kFilter3LP + 5})
        out.sourceValues[s] = from.sourceValues[s];
    if (!third)
        for (std::int32_t s : {GM::kFilter3LP, GM::kFilter3LP + 2, GM::kFilter3LP + 4})
            out.sourceValues[s] = from.sourceValues[s];
    return out;
}

// Voices 0..count-1 rendered one after the other, voices 8..8+count-1 as one group, 30 chunks.
// osc: the oscillators' case, or none for the default's (all heard).
void checkGroup(const GroupCase& c, std::int32_t count, const GroupOscCase* osc = nullptr,
                bool filtered = true) {
    KorvaneRenderRig r(48000.0f, c.quality);
    ASSERT_GE(r.rig.osc->getVoiceCount(), 16);
    Korvane_OscParams& p = r.params();
    const unsigned heard = osc != nullptr ? osc->heard : 15u;
    const auto heardOr = [heard](int j, std::int32_t source) {
        return (heard & (1u << j)) != 0 ? source : GM::kNone;
    };
    // Filter 1 heard alone; filters 2 to 4 fed (stepped, their states would move) but unheard.
    for (int j = 0; j < 4; ++j) {
        p.selectors[GS::kFilterInput + j] = heardOr(j, GM::kOsc + j);
        p.selectors[GS::kFilterInputB + j] = GM::kNone;
        p.selectors[GS::kPhaseModSrc + j] = j == 0 ? c.phaseMod : GM::kNone;
        p.cutoff[j] = 60.0f + 8.0f * j;
        p.resonance[j] = 70.0f;
        p.volume[j] = 60.0f;
        p.tune[j] = static_cast<float>(5 * j);
    }
    p.phaseModDepth[0] = 30.0f;
    p.selectors[GS::kFilterFreqModSrc1] = c.filterFm;
    p.filterFreqModDepth1[0] = 24.0f;
    p.selectors[GS::kFilterFreqModSrc2] = GM::kNone;
    p.selectors[GS::kResCVSrc] = GM::kNone;
    p.selectors[GS::kOutputSource1] = c.heard;
    p.selectors[GS::kOutputSource1B] = c.heardB;
    p.selectors[GS::kOutputSource2] = GM::kLowpass1;
    p.selectors[GS::kOutputSource2B] = heardOr(1, GM::kOsc + 1);
    p.selectors[GS::kCVSource1] = GM::kLowpass1;
    p.selectors[GS::kCVSource1 + 1] = heardOr(0, GM::kOscRaw);
    if (osc != nullptr) osc->setUp(p);
    if (osc != nullptr && !filtered) groupOscillatorsToOutputs(p, heard);
    for (int i = 0; i < 16; ++i)
        r.context().modWindows[ktest::kLfoBuffer][i] = 0.3f * std::sin(0.4f * static_cast<float>(i));
    const Korvane_OscRenderPath::GroupRoutine group = Korvane_OscRenderPath::groupRoutineOf(r.routine);
    ASSERT_NE(group, nullptr);
    std::unique_ptr<AM_CircuitContext> single[8], grouped[8];
    for (int v = 0; v < 8; ++v) {
        single[v] = std::make_unique<AM_CircuitContext>(r.context());
        grouped[v] = std::make_unique<AM_CircuitContext>(r.context());
    }
    AM_FloatingPointGuard guard;
    bool held = false; // filter 2 held through a chunk of a grouped voice
    for (int chunk = 0; chunk < 30; ++chunk) {
        SCOPED_TRACE(chunk);
        if (c.cutoffMoves && chunk % 3 == 1) p.cutoff[0] = 55.0f + static_cast<float>(chunk % 7);
        // A plain chunk, a voice stolen (a new note), a chunk starting and stopping within the
        // block, a silent last voice.
        const int kind = chunk % 6;
        const std::int32_t start = kind == 4 ? 1 : 0, units = kind == 4 ? 2 : 4;
        const ktest::ModuleShared before = ktest::moduleSharedOf(r, true);
        ktest::ModuleShared afterSingles{};
        float filter2Before[8];
        for (int side = 0; side < 2; ++side) {
            AM_RunRecord records[8];
            AM_RunRecord* pointers[8];
            AM_ProcessContext* contexts[8];
            for (int v = 0; v < count; ++v) {
                const std::int32_t voice = 8 * side + v;
                AM_CircuitContext& ctx = side == 0 ? *single[v] : *grouped[v];
                // Each voice its own key; the first half's keys move from chunk to chunk (their
                // imports move: the coefficient of a key's FM does not hold), the others' stand.
                const float move = v < count / 2 ? 0.25f * static_cast<float>(chunk % 5) : 0.0f;
                const float key = (3.0f * static_cast<float>(v) - 9.0f + move) / 64.0f;
                for (float& x : ctx.modWindows[ktest::kKeyBuffer])
                    x = key;
                for (float& x : ctx.modWindows[ktest::kKeyBuffer + 1])
                    x = key;
                ctx.currentVoice = 99;
                ctx.samplePosition = 64 * chunk;
                if (kind == 2 && v == count / 2) r.voice(voice).needsInit = 1;
                filter2Before[v] = r.voice(voice).filterS[0][1];
                records[v] = r.recordFor(voice);
                if (kind == 5 && v == count - 1 && count > 1) records[v].flags |= AM_RunFlag::kSilentVoice;
                pointers[v] = &records[v];
                contexts[v] = &ctx;
            }
            std::int32_t s = start, n = units;
            if (side == 0) {
                afterSingles = ktest::renderEachInTurn(r, records, contexts, count, start, units, before);
            } else {
                group(s, n, pointers, contexts, count);
                if (kind == 0 && count >= 6)
                    for (int v = 0; v < count; ++v)
                        held = held || r.voice(8 + v).filterS[0][1] == filter2Before[v];
            }
        }
        ktest::expectSameModuleShared(ktest::moduleSharedOf(r, true), afterSingles);
        for (int v = 0; v < count; ++v) {
            SCOPED_TRACE(v);
            ktest::expectSameVoiceOutput(*single[v], *grouped[v], p.outputBuffer);
            const Korvane_OscVoice alone = r.voice(v);
            const Korvane_OscVoice inGroup =
                withUnheardFiltersOf(r.voice(8 + v), alone, hearsFilterThree(c), heard);
            EXPECT_EQ(std::memcmp(&alone, &inGroup, sizeof alone), 0);
        }
        if (testing::Test::HasFailure()) return;
    }
    // Groups of six or more voices (two runs of three held alike at least) ran the heard filters alone.
    if (count >= 6 && filtered) {
        EXPECT_TRUE(held);
    }
    // Groups of three or more voices (two on baseline) stepped their oscillators a voice a lane,
    // but for phase-modulated ones.
    if (osc != nullptr && count >= 3) {
        EXPECT_EQ(r.rig.osc->unitsInOscillatorLanes.load() > 0, osc->inLanes);
    }
}

// The kinds of oscillator step of the factory bank.
const GroupOscCase kGroupOscCases[] = {
    {"fixed shape, volume from the velocity, the first alone heard", 1u,
     [](Korvane_OscParams& p) {
         p.selectors[GS::kVolumeModSrc] = GM::kVelocity;
         p.volumeModDepth[0] = 50.0f;
     }},
    {"PD moved by an LFO, a blend of two records", 15u,
     [](Korvane_OscParams& p) {
         for (int j = 0; j < 4; ++j) {
             p.selectors[GS::kPDModSrc + j] = GM::kLfo1Tri;
             p.pdModDepth[j] = 40.0f + 10.0f * static_cast<float>(j);
             p.pdValue[j] = 20.0f;
             p.pdWave1[j] = j;
             p.pdWave2[j] = (j + 3) % 8;
         }
     }},
    {"resonant records (windows), volume from the keys, two heard", 5u,
     [](Korvane_OscParams& p) {
         for (int j = 0; j < 4; ++j) {
             p.pdWave1[j] = 5 + j % 3;
             p.pdWave2[j] = 5 + (j + 1) % 3;
             p.pdValue[j] = 35.0f;
             p.selectors[GS::kVolumeModSrc + j] = GM::kKey1;
             p.volumeModDepth[j] = 30.0f;
         }
     }},
    {"fractal moved by an LFO", 3u,
     [](Korvane_OscParams& p) {
         for (int j = 0; j < 4; ++j) {
             p.fractalType[j] = 1 + j % 2;
             p.fractalValue[j] = 30.0f;
             p.selectors[GS::kFractalModSrc + j] = GM::kLfo1Tri;
             p.fractalModDepth[j] = 25.0f;
         }
     }},
    {"phase modulation by oscillator 2, frequency modulation by an LFO", 15u,
     [](Korvane_OscParams& p) {
         p.selectors[GS::kPhaseModSrc] = GM::kOsc + 1;
         p.phaseModDepth[0] = 45.0f;
         for (int j = 0; j < 4; ++j) {
             p.selectors[GS::kFreqModSrc + j] = GM::kLfo1Tri;
             p.freqModDepth[j] = 20.0f;
         }
     },
     false},
    {"frequency modulation by an LFO", 15u,
     [](Korvane_OscParams& p) {
         for (int j = 0; j < 4; ++j) {
             p.selectors[GS::kFreqModSrc + j] = GM::kLfo1Tri;
             p.freqModDepth[j] = 20.0f;
         }
     }},
};

class OscRenderGroupTest : public ktest::RenderPathTest {};

TEST_P(OscRenderGroupTest, AGroupRendersEachVoiceAsItRendersAlone) {
    for (const GroupCase& c :
         {GroupCase{"Good, coefficient held through units", 0, GM::kVelocity, false},
          GroupCase{"High, coefficient held per control value", 1, GM::kLfo1Tri, false},
          GroupCase{"Good, coefficient from the keys, half of them moving", 0, GM::kKey1, false},
          GroupCase{"High, coefficient from an oscillator", 1, GM::kOsc + 2, false},
          GroupCase{"Good, cutoff ramp moving", 0, GM::kVelocity, true},
          GroupCase{"High, band-pass heard at every step", 1, GM::kLfo1Tri, false, GM::kBandpass1},
          GroupCase{"Good, high-pass heard, an oscillator modulated by the 6 dB low-pass", 0, GM::kKey1, true,
                    GM::kHighpass1, GM::kLP6},
          GroupCase{"High, band-passes of filters 1 and 3 heard", 1, GM::kLfo1Tri, false, GM::kBandpass1,
                    GM::kNone, GM::kFilter3LP + 4},
          GroupCase{"Good, low-passes of filters 1 and 3 heard, cutoff ramp moving", 0, GM::kKey1, true,
                    GM::kLowpass1, GM::kNone, GM::kFilter3LP}}) {
        SCOPED_TRACE(c.name);
        for (std::int32_t count = 1; count <= 8; ++count) {
            SCOPED_TRACE(count);
            checkGroup(c, count);
            if (testing::Test::HasFailure()) return;
        }
    }
}

TEST_P(OscRenderGroupTest, AGroupStepsEachVoicesOscillatorsAsItsOwnRender) {
    for (const GroupOscCase& osc : kGroupOscCases) {
        SCOPED_TRACE(osc.name);
        for (std::int32_t quality : {0, 1})
            for (bool filtered : {true, false}) {
                SCOPED_TRACE(testing::Message()
                             << "quality " << quality << (filtered ? ", filter 1" : ", no filter"));
                const GroupCase c{"coefficient held through units", quality, GM::kVelocity, false};
                for (std::int32_t count = 1; count <= 8; ++count) {
                    SCOPED_TRACE(count);
                    checkGroup(c, count, &osc, filtered);
                    if (testing::Test::HasFailure()) return;
                }
            }
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, OscRenderGroupTest, testing::ValuesIn(ktest::availableRenderPaths()),
                         ktest::renderPathName);

} // namespace
