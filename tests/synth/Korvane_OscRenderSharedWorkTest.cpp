// The voice module's set-up finds some of its work once for a group of voices (what the block, the
// rate and the section use alone decide) and skips the filters' set-up while the filters do not
// run. Neither may show: a group of voices whose block is edited between chunks renders each voice
// as its own render does, and filters heard again after chunks unheard render as filters whose
// set-up ran all along.
#include "KorvaneModuleShared.h"
#include "KorvaneRenderRig.h"
#include "engine/AM_FloatingPointGuard.h"
#include "synth/Korvane_Osc.h"
#include "synth/Korvane_OscRenderPath.h"
#include "synth/RenderPathTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

using ktest::KorvaneRenderRig;

namespace {
namespace SharedM = Korvane_ModSource;
namespace SharedS = Korvane_OscSelector;

// The oscillators alone, straight to the outputs (their steps run ahead of the units).
void sharedWorkPatch(Korvane_OscParams& p) {
    for (int j = 0; j < 4; ++j) {
        p.selectors[SharedS::kFilterInput + j] = SharedM::kNone;
        p.selectors[SharedS::kFilterInputB + j] = SharedM::kNone;
        p.volume[j] = 60.0f;
        p.tune[j] = static_cast<float>(7 * j);
        p.cutoff[j] = 60.0f + 8.0f * static_cast<float>(j);
        p.resonance[j] = 50.0f;
    }
    p.selectors[SharedS::kOutputSource1] = SharedM::kOsc;
    p.selectors[SharedS::kOutputSource1B] = SharedM::kOsc + 1;
    p.selectors[SharedS::kOutputSource2] = SharedM::kOsc + 2;
    p.selectors[SharedS::kOutputSource2B] = SharedM::kNone;
    p.selectors[SharedS::kCVSource1] = SharedM::kOscRaw + 3;
    p.selectors[SharedS::kCVSource1 + 1] = SharedM::kNone;
}

// The edit of chunk c: outputs from other columns of the steps ahead, an LFO heard (each voice's
// own), the LFOs from other buffers, filter 1 heard (its cutoff moving), the Quality switched.
void sharedWorkEdit(Korvane_OscParams& p, int c) {
    sharedWorkPatch(p);
    p.quality = c < 12 ? 1 : 0;
    switch (c % 6) {
    case 1:
        p.selectors[SharedS::kOutputSource1] = SharedM::kOscRaw + 2;
        p.selectors[SharedS::kOutputSource2B] = SharedM::kOsc + 3;
        break;
    case 2:
        p.selectors[SharedS::kVolumeModSrc] = SharedM::kLfo1Tri;
        p.volumeModDepth[0] = 40.0f;
        break;
    case 3:
        p.selectors[SharedS::kVolumeModSrc] = SharedM::kLfo1Tri;
        p.volumeModDepth[0] = 40.0f;
        p.vibratoSource = ktest::kTestBuffer;
        break;
    case 4:
        p.selectors[SharedS::kFilterInput] = SharedM::kOsc;
        p.selectors[SharedS::kOutputSource2] = SharedM::kLowpass1;
        p.cutoff[0] = 50.0f + static_cast<float>(c);
        break;
    default:
        break;
    }
}

class OscRenderSharedWorkTest : public ktest::RenderPathTest {};

// An edit of the block, by name.
struct NamedBlockEdit {
    const char* name;
    void (*edit)(Korvane_OscParams&);
};

// Eight voices of a rig rendered as one group beside the same voices each alone, each voice in
// contexts of its own (single, grouped) made from the rig's by fill(context, voice).
struct GroupBesideSingles {
    static constexpr int kCount = 8;
    Korvane_OscRenderPath::GroupRoutine group;
    std::unique_ptr<AM_CircuitContext> single[kCount], grouped[kCount];
    template <class Fill>
    GroupBesideSingles(KorvaneRenderRig& r, Fill fill)
        : group(Korvane_OscRenderPath::groupRoutineOf(r.routine)) {
        for (int v = 0; v < kCount; ++v) {
            AM_CircuitContext& ctx = r.context();
            fill(ctx, v);
            single[v] = std::make_unique<AM_CircuitContext>(ctx);
            grouped[v] = std::make_unique<AM_CircuitContext>(ctx);
        }
    }
    // One chunk of count voices from first (voices 0 to 7 alone into single, 8 to 15 as the group
    // into grouped): the group leaves what its voices alone leave.
    void expectChunkAsSingles(KorvaneRenderRig& r, int chunk, int first = 0, int count = kCount) {
        const ktest::ModuleShared before = ktest::moduleSharedOf(r, true);
        ktest::ModuleShared afterSingles{};
        for (int side = 0; side < 2; ++side) {
            AM_RunRecord records[kCount];
            AM_RunRecord* pointers[kCount];
            AM_ProcessContext* contexts[kCount];
            for (int i = 0; i < count; ++i) {
                const int v = first + i;
                AM_CircuitContext& ctx = side == 0 ? *single[v] : *grouped[v];
                ctx.currentVoice = 99;
                ctx.samplePosition = 64 * chunk;
                records[i] = r.recordFor(kCount * side + v);
                pointers[i] = &records[i];
                contexts[i] = &ctx;
            }
            std::int32_t s = 0, n = 4;
            if (side == 0)
                afterSingles = ktest::renderEachInTurn(r, records, contexts, count, s, n, before);
            else
                group(s, n, pointers, contexts, count);
        }
        ktest::expectSameModuleShared(ktest::moduleSharedOf(r, true), afterSingles);
        for (int v = first; v < first + count; ++v) {
            SCOPED_TRACE(v);
            ktest::expectSameVoiceOutput(*single[v], *grouped[v], r.params().outputBuffer);
        }
    }
};

TEST_P(OscRenderSharedWorkTest, AGroupFollowsEditsOfItsBlockBetweenChunks) {
    KorvaneRenderRig r(48000.0f, 1);
    ASSERT_GE(r.rig.osc->getVoiceCount(), 16);
    Korvane_OscParams& p = r.params();
    // Each voice its own key and its own LFO values, in both of the LFO blocks it may read.
    GroupBesideSingles g(r, [](AM_CircuitContext& ctx, int v) {
        const float key = (3.0f * static_cast<float>(v) - 9.0f) / 64.0f;
        for (std::int32_t b : {ktest::kKeyBuffer, ktest::kKeyBuffer + 1})
            for (float& x : ctx.modWindows[b])
                x = key;
        for (std::int32_t b : {ktest::kLfoBuffer, ktest::kTestBuffer})
            for (int i = 0; i < AM_CircuitContext::kWindowValues; ++i)
                ctx.modWindows[b][i] =
                    0.4f * std::sin(0.3f * static_cast<float>(i + 5 * v + b)) - 0.05f * static_cast<float>(v);
    });
    ASSERT_NE(g.group, nullptr);
    AM_FloatingPointGuard guard;
    for (int chunk = 0; chunk < 24; ++chunk) {
        SCOPED_TRACE(chunk);
        sharedWorkEdit(p, chunk);
        g.expectChunkAsSingles(r, chunk);
        if (testing::Test::HasFailure()) return;
    }
}

TEST_P(OscRenderSharedWorkTest, FiltersHeardAgainRenderAsFiltersSetUpAllAlong) {
    for (std::int32_t quality : {0, 1}) {
        SCOPED_TRACE(quality);
        KorvaneRenderRig r(48000.0f, quality);
        Korvane_OscParams& p = r.params();
        AM_FloatingPointGuard guard;
        std::unique_ptr<AM_CircuitContext> contexts[2];
        for (auto& c : contexts)
            c = std::make_unique<AM_CircuitContext>(r.context());
        for (int chunk = 0; chunk < 20; ++chunk) {
            SCOPED_TRACE(chunk);
            // Heard in chunks 5 to 9 and 15 on; unheard, their cutoff and key move.
            sharedWorkPatch(p);
            p.quality = quality;
            const bool heard = (chunk >= 5 && chunk < 10) || chunk >= 15;
            p.selectors[SharedS::kFilterInput] = SharedM::kOsc;
            p.selectors[SharedS::kOutputSource2] = heard ? SharedM::kLowpass1 : SharedM::kOsc + 2;
            p.cutoff[0] = 45.0f + 3.0f * static_cast<float>(chunk % 4);
            r.setKey(static_cast<float>(chunk % 3) / 64.0f);
            const ktest::ModuleShared before = ktest::moduleSharedOf(r, true);
            ktest::ModuleShared after[2];
            for (int v = 0; v < 2; ++v) {
                AM_CircuitContext& ctx = *contexts[v];
                for (std::int32_t b : {ktest::kKeyBuffer, ktest::kKeyBuffer + 1})
                    std::memcpy(ctx.modWindows[b], r.context().modWindows[b], sizeof ctx.modWindows[b]);
                ktest::restoreModuleShared(r, true, before);
                // Voice 1: the filters' set-up of every chunk, as when it ran whether or not they did.
                if (chunk == 0) r.voice(v).needsInit = 1;
                if (v == 1 && chunk > 0) r.rig.osc->setUpFilters(r.voice(1), p, ctx, 0, 4);
                AM_RunRecord record = r.recordFor(v);
                std::int32_t s = 0, n = 4;
                r.routine(s, n, record, ctx);
                after[v] = ktest::moduleSharedOf(r, true);
            }
            for (int c = 0; c < 2; ++c)
                EXPECT_EQ(
                    std::memcmp(contexts[0]->work[c], contexts[1]->work[c], sizeof contexts[0]->work[c]), 0);
            EXPECT_EQ(after[0].white, after[1].white);
            EXPECT_EQ(std::memcmp(after[0].tuning, after[1].tuning, sizeof after[0].tuning), 0);
            if (testing::Test::HasFailure()) return;
        }
    }
}

// The oscillators' selectors kept from chunk to chunk follow an edit of a selector or fractal
// type they read: after it, they are a fresh voice's.
TEST_P(OscRenderSharedWorkTest, KeptOscillatorSelectorsFollowAnEditBetweenChunks) {
    const NamedBlockEdit edits[] = {
        {"volume from an LFO",
         [](Korvane_OscParams& p) { p.selectors[SharedS::kVolumeModSrc + 1] = SharedM::kLfo1Tri; }},
        {"phase from oscillator 3",
         [](Korvane_OscParams& p) { p.selectors[SharedS::kPhaseModSrc] = SharedM::kOsc + 2; }},
        {"frequency from the velocity",
         [](Korvane_OscParams& p) { p.selectors[SharedS::kFreqModSrc + 3] = SharedM::kVelocity; }},
        {"PD from the key",
         [](Korvane_OscParams& p) { p.selectors[SharedS::kPDModSrc + 2] = SharedM::kKey1; }},
        {"fractal type under its source", [](Korvane_OscParams& p) { p.fractalType[1] = 2; }},
        {"fractal from oscillator 1",
         [](Korvane_OscParams& p) { p.selectors[SharedS::kFractalModSrc + 2] = SharedM::kOsc; }},
    };
    const auto patch = [](Korvane_OscParams& p) {
        sharedWorkPatch(p);
        p.selectors[SharedS::kFractalModSrc + 1] = SharedM::kLfo1Tri;
        p.fractalModDepth[1] = 20.0f;
        p.fractalType[2] = 1;
        p.fractalModDepth[2] = 20.0f;
    };
    for (const NamedBlockEdit& e : edits) {
        SCOPED_TRACE(e.name);
        KorvaneRenderRig edited(48000.0f, 1);
        patch(edited.params());
        edited.chunk();
        edited.chunk();
        e.edit(edited.params());
        edited.chunk();
        KorvaneRenderRig fresh(48000.0f, 1);
        patch(fresh.params());
        e.edit(fresh.params());
        fresh.chunk();
        const Korvane_OscCore::Selectors& a = edited.voice().keptSelectors;
        const Korvane_OscCore::Selectors& b = fresh.voice().keptSelectors;
        EXPECT_EQ(std::memcmp(a.phaseMod, b.phaseMod, sizeof a.phaseMod), 0);
        EXPECT_EQ(std::memcmp(a.freqMod, b.freqMod, sizeof a.freqMod), 0);
        EXPECT_EQ(std::memcmp(a.pdMod, b.pdMod, sizeof a.pdMod), 0);
        EXPECT_EQ(std::memcmp(a.volumeMod, b.volumeMod, sizeof a.volumeMod), 0);
        EXPECT_EQ(std::memcmp(a.fractalMod, b.fractalMod, sizeof a.fractalMod), 0);
        EXPECT_EQ(a.readsNoSource, b.readsNoSource);
    }
}

// The oscillators' set-up, skipped while its inputs hold from chunk to chunk, runs again after a
// change of any of them: it then holds what a fresh voice's set-up found for the same inputs.
TEST_P(OscRenderSharedWorkTest, OscillatorSetUpFollowsAChangeOfItsInputsBetweenChunks) {
    struct SetUpChange {
        const char* name;
        void (*change)(KorvaneRenderRig&);
        std::int32_t units = 4; // the changed chunk's length
    };
    const SetUpChange changes[] = {
        {"vibrato depth", [](KorvaneRenderRig& r) { r.params().vibrato = 30.0f; }},
        {"vibrato LFO", [](KorvaneRenderRig& r) { r.fill(ktest::kLfoBuffer, -0.5f); }},
        {"Key2", [](KorvaneRenderRig& r) { r.fill(ktest::kKeyBuffer + 1, 0.25f); }},
        {"a wave record", [](KorvaneRenderRig& r) { r.params().pdWave2[3] = 6; }},
        {"a volume", [](KorvaneRenderRig& r) { r.params().volume[1] = 20.0f; }},
        {"a fractal depth", [](KorvaneRenderRig& r) { r.params().fractalModDepth[3] = 15.0f; }},
        {"the tempo", [](KorvaneRenderRig& r) { r.context().tempo = 97.0; }},
        {"the Quality", [](KorvaneRenderRig& r) { r.params().quality = 0; }},
        {"the chunk's length", [](KorvaneRenderRig&) {}, 2},
    };
    const auto patch = [](KorvaneRenderRig& r) {
        sharedWorkPatch(r.params());
        r.params().vibrato = 10.0f;
        r.params().tuneModus[2] = 4; // clocked: follows the tempo
        r.fill(ktest::kLfoBuffer, 0.2f);
        r.context().tempo = 120.0;
    };
    for (const SetUpChange& c : changes) {
        SCOPED_TRACE(c.name);
        KorvaneRenderRig changed(48000.0f, 1);
        patch(changed);
        changed.chunk();
        changed.chunk();
        c.change(changed);
        changed.chunk(0, c.units);
        KorvaneRenderRig fresh(48000.0f, 1);
        patch(fresh);
        c.change(fresh);
        fresh.chunk(0, c.units);
        const Korvane_OscVoice& a = changed.voice();
        const Korvane_OscVoice& b = fresh.voice();
        EXPECT_EQ(std::memcmp(a.increment, b.increment, sizeof a.increment), 0);
        EXPECT_EQ(std::memcmp(a.setUpFrom.pitches, b.setUpFrom.pitches, sizeof a.setUpFrom.pitches), 0);
        EXPECT_EQ(std::memcmp(a.setUpFrom.params, b.setUpFrom.params, sizeof a.setUpFrom.params), 0);
        EXPECT_EQ(a.setUpFrom.tempo, b.setUpFrom.tempo);
        EXPECT_EQ(a.setUpFrom.chunkLength, b.setUpFrom.chunkLength);
        EXPECT_EQ(a.setUpFrom.oversampling, b.setUpFrom.oversampling);
    }
}

// A group's later voices take the first's kept section use, oscillator selectors and set-up
// parameters where their own copies' stamps are the first's: voices whose copies were made for
// another block (an edit heard by them alone) find theirs afresh.
TEST_P(OscRenderSharedWorkTest, AGroupsVoicesKeptForAnotherBlockFindTheirsAfresh) {
    const NamedBlockEdit edits[] = {
        {"output from another column",
         [](Korvane_OscParams& p) { p.selectors[SharedS::kOutputSource1] = SharedM::kOscRaw + 2; }},
        {"volume from an LFO",
         [](Korvane_OscParams& p) { p.selectors[SharedS::kVolumeModSrc] = SharedM::kLfo1Tri; }},
        {"a fractal type", [](Korvane_OscParams& p) { p.fractalType[1] = 1; }},
        {"a volume", [](Korvane_OscParams& p) { p.volume[2] = 20.0f; }},
        {"a tuning", [](Korvane_OscParams& p) { p.tune[0] = 5.0f; }},
    };
    for (const NamedBlockEdit& e : edits) {
        SCOPED_TRACE(e.name);
        KorvaneRenderRig r(48000.0f, 1);
        Korvane_OscParams& p = r.params();
        GroupBesideSingles g(r, [](AM_CircuitContext& ctx, int v) {
            for (std::int32_t b : {ktest::kKeyBuffer, ktest::kKeyBuffer + 1})
                for (float& x : ctx.modWindows[b])
                    x = (2.0f * static_cast<float>(v) - 7.0f) / 64.0f;
            for (float& x : ctx.modWindows[ktest::kLfoBuffer])
                x = 0.3f - 0.07f * static_cast<float>(v);
        });
        ASSERT_NE(g.group, nullptr);
        AM_FloatingPointGuard guard;
        for (int chunk = 0; chunk < 6; ++chunk) {
            SCOPED_TRACE(chunk);
            sharedWorkPatch(p);
            p.volumeModDepth[0] = 40.0f; // heard once a source is named
            // Chunk 2: the edited block heard by the last four voices alone; then the first
            // voice's copies are the block's again, theirs not.
            if (chunk == 2) {
                e.edit(p);
                g.expectChunkAsSingles(r, chunk, 4, 4);
            } else {
                g.expectChunkAsSingles(r, chunk);
            }
            if (testing::Test::HasFailure()) return;
        }
    }
}

// A group's later voices find their imports', controls', keys' and once-a-chunk values' windows
// where the first voice's lie in its context: a buffer out of range, for which every voice reads
// zeros, is no such place.
TEST_P(OscRenderSharedWorkTest, AGroupReadsZerosFromABufferOutOfRangeInEachVoice) {
    struct OutOfRange {
        const char* name;
        std::int32_t source; // the volume's modulation source
        std::int32_t Korvane_OscParams::*buffer;
        std::int32_t value;
    };
    const OutOfRange cases[] = {
        {"pressure below", SharedM::kPressure, &Korvane_OscParams::pressureBuffer, -1},
        {"pressure above", SharedM::kPressure, &Korvane_OscParams::pressureBuffer,
         AM_CircuitContext::kMaxSources},
        {"mapper above", SharedM::kMap1, &Korvane_OscParams::modMap1Source, 1000},
        {"key below", SharedM::kNone, &Korvane_OscParams::keySource, -1},
        {"random value above", SharedM::kRandom, &Korvane_OscParams::randomSource,
         AM_CircuitContext::kMaxSources},
    };
    for (const OutOfRange& c : cases) {
        SCOPED_TRACE(c.name);
        KorvaneRenderRig r(48000.0f, 1);
        Korvane_OscParams& p = r.params();
        // Every window but the keys' and the outputs' holds the voice's own values (window 0 too).
        GroupBesideSingles g(r, [&p](AM_CircuitContext& ctx, int v) {
            for (std::int32_t b = 0; b < AM_CircuitContext::kMaxSources; ++b)
                if (b != ktest::kKeyBuffer && b != ktest::kKeyBuffer + 1 && b != p.outputBuffer &&
                    b != p.outputBuffer + 1)
                    for (float& x : ctx.modWindows[b])
                        x = 0.1f + 0.05f * static_cast<float>(v);
            // And what lies past the last window, where a buffer just out of range would point.
            for (float& x : ctx.modLastValues)
                x = 0.2f + 0.05f * static_cast<float>(v);
        });
        ASSERT_NE(g.group, nullptr);
        AM_FloatingPointGuard guard;
        for (int chunk = 0; chunk < 3; ++chunk) {
            SCOPED_TRACE(chunk);
            sharedWorkPatch(p);
            p.selectors[SharedS::kVolumeModSrc] = c.source;
            p.volumeModDepth[0] = 50.0f;
            p.*c.buffer = c.value;
            g.expectChunkAsSingles(r, chunk);
            if (testing::Test::HasFailure()) return;
        }
    }
}

// A right channel silent from chunk to chunk leaves its states (+0) unlooked at: one heard for a
// chunk, by some voices of a group alone, and silent again renders its tail in each of those
// voices as when every chunk looked at the states.
TEST_P(OscRenderSharedWorkTest, ARightChannelSilentAgainRendersItsTailInEachVoice) {
    KorvaneRenderRig r(48000.0f, 1);
    ASSERT_GE(r.rig.osc->getVoiceCount(), 16);
    Korvane_OscParams& p = r.params();
    const Korvane_OscRenderPath::GroupRoutine group = Korvane_OscRenderPath::groupRoutineOf(r.routine);
    ASSERT_NE(group, nullptr);
    constexpr int kCount = 8;
    std::unique_ptr<AM_CircuitContext> contexts[2][kCount];
    for (int v = 0; v < kCount; ++v) {
        AM_CircuitContext& ctx = r.context();
        for (std::int32_t b : {ktest::kKeyBuffer, ktest::kKeyBuffer + 1})
            for (float& x : ctx.modWindows[b])
                x = (5.0f * static_cast<float>(v) - 12.0f) / 64.0f;
        for (auto& side : contexts)
            side[v] = std::make_unique<AM_CircuitContext>(ctx);
    }
    AM_FloatingPointGuard guard;
    for (int chunk = 0; chunk < 10; ++chunk) {
        SCOPED_TRACE(chunk);
        // Side 1 looks at the states every chunk: its voices' flags cleared before each call.
        const ktest::ModuleShared before = ktest::moduleSharedOf(r, true);
        for (int side = 0; side < 2; ++side) {
            ktest::restoreModuleShared(r, true, before);
            AM_RunRecord records[kCount];
            AM_RunRecord* pointers[kCount];
            AM_ProcessContext* ctx[kCount];
            for (int v = 0; v < kCount; ++v) {
                records[v] = r.recordFor(kCount * side + v);
                pointers[v] = &records[v];
                ctx[v] = contexts[side][v].get();
                contexts[side][v]->currentVoice = 99;
                if (side == 1) r.voice(kCount * side + v).rightStatesZero = 0;
            }
            // Chunk 3: the right output heard by the last four voices alone (their own call).
            const auto render = [&](int first, int count, bool rightHeard) {
                sharedWorkPatch(p);
                p.selectors[SharedS::kOutputSource2] = rightHeard ? SharedM::kOsc + 2 : SharedM::kNone;
                std::int32_t s = 0, n = 2;
                group(s, n, pointers + first, ctx + first, count);
            };
            if (chunk == 3) {
                render(0, 4, false);
                render(4, 4, true);
            } else {
                render(0, kCount, false);
            }
        }
        for (int v = 0; v < kCount; ++v) {
            SCOPED_TRACE(v);
            ktest::expectSameVoiceOutput(*contexts[1][v], *contexts[0][v], p.outputBuffer);
            EXPECT_EQ(std::memcmp(&r.voice(v), &r.voice(kCount + v), sizeof(Korvane_OscVoice)), 0);
        }
        if (testing::Test::HasFailure()) return;
    }
    // The tail: the right channel of the voices that heard it is not silent after chunk 3.
    float tail = 0.0f;
    for (float x : contexts[0][kCount - 1]->work[1])
        tail = std::max(tail, std::fabs(x));
    EXPECT_GT(tail, 0.0f);
}

// A group's later voices take the sequencer clock's unit inputs (the morph source and step) from
// its first where their tempo is the first's: an edit of the morph's rate between chunks, and
// another tempo in some voices, move each voice's clock as its render alone does.
TEST_P(OscRenderSharedWorkTest, AGroupsClockFollowsItsMorphRateAndEachVoicesTempo) {
    KorvaneRenderRig r(48000.0f, 1);
    ASSERT_GE(r.rig.osc->getVoiceCount(), 16);
    Korvane_OscParams& p = r.params();
    GroupBesideSingles g(r, [](AM_CircuitContext& ctx, int v) {
        for (std::int32_t b : {ktest::kKeyBuffer, ktest::kKeyBuffer + 1})
            for (float& x : ctx.modWindows[b])
                x = (3.0f * static_cast<float>(v) - 10.0f) / 64.0f;
        ctx.tempo = v < 5 ? 120.0 : 93.0;
    });
    ASSERT_NE(g.group, nullptr);
    AM_FloatingPointGuard guard;
    const float depths[] = {1.0f, 1.0f, 3.5f, -2.0f, 0.0f, 6.0f};
    for (int chunk = 0; chunk < 6; ++chunk) {
        SCOPED_TRACE(chunk);
        sharedWorkPatch(p);
        p.selectors[SharedS::kSnapshotModSource] = SharedM::kNone;
        p.snapshotModDepth = depths[chunk];
        g.expectChunkAsSingles(r, chunk);
        for (int v = 0; v < GroupBesideSingles::kCount; ++v) {
            SCOPED_TRACE(v);
            const Korvane_OscVoice& single = r.voice(v);
            const Korvane_OscVoice& grouped = r.voice(GroupBesideSingles::kCount + v);
            EXPECT_EQ(single.morphPhase, grouped.morphPhase);
            EXPECT_EQ(single.morphStep, grouped.morphStep);
            EXPECT_EQ(std::memcmp(&single, &grouped, sizeof(Korvane_OscVoice)), 0);
        }
        if (testing::Test::HasFailure()) return;
    }
    // The clocks moved, at two speeds.
    EXPECT_NE(r.voice(0).morphPhase, 0.0);
    EXPECT_NE(r.voice(0).morphPhase, r.voice(GroupBesideSingles::kCount - 1).morphPhase);
}

INSTANTIATE_TEST_SUITE_P(Paths, OscRenderSharedWorkTest, testing::ValuesIn(ktest::availableRenderPaths()),
                         ktest::renderPathName);

} // namespace
