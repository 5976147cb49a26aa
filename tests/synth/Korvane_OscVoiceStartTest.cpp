// A note start makes the voice's render a function of the patch and its inputs alone: whatever
// the voice state held before (another note's leftovers, or bytes never written), the chunks
// after the start leave the same state (what a render reads of it) and the same outputs, on both
// instruction sets, alone and as a pair. Only the noise history a voice carries across its notes
// is given the same.
#include "KorvaneRenderRig.h"
#include "engine/AM_FloatingPointGuard.h"
#include "params/AM_EventChains.h"
#include "synth/Korvane_OscRenderPath.h"
#include "synth/RenderPathTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using ktest::KorvaneRenderRig;
namespace M = Korvane_ModSource;
namespace S = Korvane_OscSelector;

namespace {

struct StartCase {
    const char* name;
    bool busy;
    std::int32_t quality;
    // From this chunk on the multiples are heard (through CV2), or -1: a wiring change that
    // brings a section in that the note's first chunks skipped.
    int multiplesFrom = -1;
    // Output 1B from the list's final "n/a", which no selector is offered but one may hold.
    bool outputFromLast = false;
    // The first chunk rendered as the circuit's silent current voice.
    bool silentFirst = false;
    // CV1's source, or -1 for the case's own.
    std::int32_t cv1 = -1;
};

// What a render leaves: each voice's state bytes and every chunk's outputs and CV windows.
struct Rendered {
    std::vector<unsigned char> states;
    std::vector<float> outputs;
};

constexpr int kChunks = 4;

Rendered renderFrom(const StartCase& c, unsigned char fill, bool paired) {
    KorvaneRenderRig r(48000.0f, c.quality);
    if (c.busy) ktest::busyVoicePatch(r);
    Korvane_OscParams& p = r.params();
    if (c.outputFromLast) p.selectors[S::kOutputSource1B] = M::kNotOffered;
    p.selectors[S::kCVSource1] = c.cv1 >= 0 ? c.cv1 : c.busy ? M::kLowpass1 : M::kOsc;
    const std::int32_t cv2 = p.selectors[S::kCVSource2];
    const bool calibrated = p.uncalibrated == 0;
    const int voices = paired ? 2 : 1;
    std::unique_ptr<AM_CircuitContext> contexts[2] = {std::make_unique<AM_CircuitContext>(r.context()),
                                                      std::make_unique<AM_CircuitContext>(r.context())};
    for (int v = 0; v < voices; ++v) {
        Korvane_OscVoice& voice = r.voice(v);
        std::memset(static_cast<void*>(&voice), fill, sizeof voice);
        // The noise a voice carries on from note to note.
        voice.pinkSum = voice.whitePrevious = 0.0f;
        for (float& row : voice.pinkRows)
            row = 0.0f;
        voice.pinkCounter = 0;
        std::int32_t number = v, kind = AM_GateKind::kGateOn;
        float velocity = 1.0f, pitch = 0.0f;
        r.rig.osc->receiveGateEvent(number, kind, velocity, pitch, *contexts[v]);
    }
    Korvane_Osc::whiteNoiseState(calibrated).store(12345u);
    for (int lane = 0; lane < 4; ++lane)
        r.rig.osc->catchPhases[lane].store(0.25f * static_cast<float>(lane));
    const AM_PairRoutine pair = Korvane_OscRenderPath::pairRoutineOf(r.routine);
    Rendered out;
    AM_FloatingPointGuard guard;
    for (int chunk = 0; chunk < kChunks; ++chunk) {
        p.selectors[S::kCVSource2] =
            c.multiplesFrom >= 0 && chunk >= c.multiplesFrom ? M::kMultiple + 1 : cv2;
        for (int v = 0; v < voices; ++v) {
            const float key = (7.0f * v - 5.0f) / 64.0f;
            for (float& x : contexts[v]->modWindows[ktest::kKeyBuffer])
                x = key;
            for (float& x : contexts[v]->modWindows[ktest::kKeyBuffer + 1])
                x = key;
            contexts[v]->currentVoice = 99;
            contexts[v]->samplePosition = 64 * chunk;
        }
        AM_RunRecord a = r.recordFor(0), b = r.recordFor(1);
        if (c.silentFirst && chunk == 0) a.flags |= AM_RunFlag::kSilentVoice;
        std::int32_t s = 0, n = 4;
        if (paired)
            pair(s, n, a, *contexts[0], b, *contexts[1]);
        else
            a.routine(s, n, a, *contexts[0]);
        for (int v = 0; v < voices; ++v) {
            const AM_CircuitContext& x = *contexts[v];
            out.outputs.insert(out.outputs.end(), x.work[0], x.work[0] + 64);
            out.outputs.insert(out.outputs.end(), x.work[1], x.work[1] + 64);
            for (int w = 0; w < 2; ++w)
                out.outputs.insert(out.outputs.end(), x.modWindows[p.outputBuffer + w],
                                   x.modWindows[p.outputBuffer + w] + 16);
            const auto* bytes = reinterpret_cast<const unsigned char*>(&r.voice(v));
            out.states.insert(out.states.end(), bytes, bytes + sizeof(Korvane_OscVoice));
        }
    }
    return out;
}

// The state's members (the nested records with padding inside member by member): the bytes
// between them are padding, which nothing writes.
struct Field {
    const char* name;
    std::size_t offset, size;
};
// clang-format off
#define KORVANE_FIELD(f) Field{#f, offsetof(Korvane_OscVoice, f), sizeof(static_cast<Korvane_OscVoice*>(nullptr)->f)}
const Field kFields[] = {
    KORVANE_FIELD(sourceValues), KORVANE_FIELD(sourceUseCounts), KORVANE_FIELD(importSteps), KORVANE_FIELD(pinkSum),
    KORVANE_FIELD(whitePrevious), KORVANE_FIELD(pinkRows), KORVANE_FIELD(pinkCounter), KORVANE_FIELD(white),
    KORVANE_FIELD(pink), KORVANE_FIELD(oversampled), KORVANE_FIELD(decimatorLow), KORVANE_FIELD(decimatorHigh),
    KORVANE_FIELD(dcInPrevious), KORVANE_FIELD(dcOutPrevious), KORVANE_FIELD(cvEnd), KORVANE_FIELD(rightStatesZero),
    KORVANE_FIELD(phaseAccumulator),
    KORVANE_FIELD(increment), KORVANE_FIELD(table), KORVANE_FIELD(pmDepth), KORVANE_FIELD(fmDepth),
    KORVANE_FIELD(pdValue), KORVANE_FIELD(pdDepth), KORVANE_FIELD(volume), KORVANE_FIELD(volumeDepth),
    KORVANE_FIELD(fractalValue), KORVANE_FIELD(fractalDepth), KORVANE_FIELD(phaseOffset), KORVANE_FIELD(pmScale),
    KORVANE_FIELD(linearFm), KORVANE_FIELD(relativeFm), KORVANE_FIELD(fractalWindow), KORVANE_FIELD(waveFirst),
    KORVANE_FIELD(waveDelta), KORVANE_FIELD(filterY), KORVANE_FIELD(filterS), KORVANE_FIELD(filterInput),
    KORVANE_FIELD(resonanceMod), KORVANE_FIELD(filterFm), KORVANE_FIELD(drive), KORVANE_FIELD(cutoffPitch),
    KORVANE_FIELD(resonance), KORVANE_FIELD(filterFmDepth1), KORVANE_FIELD(filterFmDepth2),
    KORVANE_FIELD(cutoffConstants), KORVANE_FIELD(feedbackCoefficient), KORVANE_FIELD(ladderCoefficient),
    KORVANE_FIELD(latestFilter1Pitch), KORVANE_FIELD(gain12), KORVANE_FIELD(gain34), KORVANE_FIELD(rmSelector),
    KORVANE_FIELD(rmOrCurrent), KORVANE_FIELD(lagAttack), KORVANE_FIELD(lagRelease), KORVANE_FIELD(previousTrigger),
    KORVANE_FIELD(morphPhase), KORVANE_FIELD(rowPhase), KORVANE_FIELD(rowLastStep), KORVANE_FIELD(rowValue),
    KORVANE_FIELD(rowLength), KORVANE_FIELD(rowRate), KORVANE_FIELD(rowId), KORVANE_FIELD(rowFirst),
    KORVANE_FIELD(rowCount), KORVANE_FIELD(gateLanes), KORVANE_FIELD(morphKeptAt), KORVANE_FIELD(morphKeptA),
    KORVANE_FIELD(morphKeptB), KORVANE_FIELD(morphKeptFraction), KORVANE_FIELD(morphKept), KORVANE_FIELD(morphStep),
    KORVANE_FIELD(morphStepTempo), KORVANE_FIELD(morphStepRate), KORVANE_FIELD(morphStepDepth),
    KORVANE_FIELD(morphStepKept), KORVANE_FIELD(sectionsRunning), KORVANE_FIELD(tuned), KORVANE_FIELD(tunedFrequency),
    KORVANE_FIELD(tunedTempo), KORVANE_FIELD(tunedValid), KORVANE_FIELD(setUpFrom.cosine),
    KORVANE_FIELD(setUpFrom.tapMaps), KORVANE_FIELD(setUpFrom.tempo), KORVANE_FIELD(setUpFrom.pitches),
    KORVANE_FIELD(setUpFrom.sampleRate), KORVANE_FIELD(setUpFrom.chunkLength), KORVANE_FIELD(setUpFrom.oversampling),
    KORVANE_FIELD(setUpFrom.paramsStamp),
    KORVANE_FIELD(setUpFrom.params), KORVANE_FIELD(setUpKept), KORVANE_FIELD(keptSelectors.phaseMod),
    KORVANE_FIELD(keptSelectors.freqMod), KORVANE_FIELD(keptSelectors.pdMod), KORVANE_FIELD(keptSelectors.volumeMod),
    KORVANE_FIELD(keptSelectors.fractalMod), KORVANE_FIELD(keptSelectors.anyPhaseMod),
    KORVANE_FIELD(keptSelectors.anyFreqMod), KORVANE_FIELD(keptSelectors.anyPdMod),
    KORVANE_FIELD(keptSelectors.anyVolumeMod), KORVANE_FIELD(keptSelectors.anyFractal),
    KORVANE_FIELD(keptSelectors.anyBlend), KORVANE_FIELD(keptSelectors.anyWindow),
    KORVANE_FIELD(keptSelectors.rampsMove), KORVANE_FIELD(keptSelectors.readsNoSource),
    KORVANE_FIELD(keptSelectors.fixedShape), KORVANE_FIELD(keptSelectors.shape), KORVANE_FIELD(keptSelectorSources),
    KORVANE_FIELD(keptFractalTypes), KORVANE_FIELD(selectorsKept), KORVANE_FIELD(keptSelectorsStamp), KORVANE_FIELD(filterSetUpFrom.keys),
    KORVANE_FIELD(filterSetUpFrom.modulation), KORVANE_FIELD(filterSetUpFrom.filter1Pitch),
    KORVANE_FIELD(filterSetUpFrom.chunkLength), KORVANE_FIELD(filterSetUpFrom.oversampling),
    KORVANE_FIELD(filterSetUpFrom.params), KORVANE_FIELD(filterSetUpKept), KORVANE_FIELD(usedSelectors),
    KORVANE_FIELD(usedFractalTypes), KORVANE_FIELD(useSections), KORVANE_FIELD(useNamed), KORVANE_FIELD(useStamp), KORVANE_FIELD(useSilent),
    KORVANE_FIELD(useValid), KORVANE_FIELD(needsInit),
};
// clang-format on
#undef KORVANE_FIELD

// Members a render writes before it reads them, left as they were while unused: the chunk's
// buffers (and their parts past a shorter chunk's), and the gains, ring selectors and
// coefficients of a skipped multiple or lag (set before they run again: the outputs tell).
const std::string kScratch[] = {"white",      "pink",        "oversampled", "gain12",    "gain34",
                                "rmSelector", "rmOrCurrent", "lagAttack",   "lagRelease"};

// The bytes of a member a render reads: of the rows' members the clock's rows, of the source
// counts the rows' (all the set-up reads).
std::pair<std::size_t, std::size_t> liveBytes(const Field& field, const unsigned char* state) {
    std::int32_t rows;
    std::memcpy(&rows, state + offsetof(Korvane_OscVoice, rowCount), sizeof rows);
    for (const char* perRow : {"rowLength", "rowRate", "rowId", "rowFirst"})
        if (std::string(field.name) == perRow)
            return {0, 4 * static_cast<std::size_t>(std::clamp(rows, 0, 4))};
    if (std::string(field.name) == "sourceUseCounts") return {M::kSeq, M::kSeq + 3};
    return {0, field.size};
}

// What a set-up was made from (or the selectors it found), read only while its flag says kept.
struct KeptInputs {
    std::string prefix;
    std::size_t flag;
};
const KeptInputs kKeptInputs[] = {{"setUpFrom.", offsetof(Korvane_OscVoice, setUpKept)},
                                  {"filterSetUpFrom.", offsetof(Korvane_OscVoice, filterSetUpKept)},
                                  {"kept", offsetof(Korvane_OscVoice, selectorsKept)}};

bool unread(const Field& field, const unsigned char* x, const unsigned char* y) {
    if (std::find(std::begin(kScratch), std::end(kScratch), field.name) != std::end(kScratch)) return true;
    for (const KeptInputs& k : kKeptInputs) {
        if (std::string(field.name).rfind(k.prefix, 0) != 0) continue;
        std::int32_t a, b;
        std::memcpy(&a, x + k.flag, sizeof a);
        std::memcpy(&b, y + k.flag, sizeof b);
        return a == 0 && b == 0;
    }
    return false;
}

// The members where two renders' states differ, with the chunk and voice of the first difference
// of each (and the list entry, for sourceValues).
std::string differences(const Rendered& x, const Rendered& y, int voices) {
    constexpr std::size_t per = sizeof(Korvane_OscVoice);
    std::string out;
    for (const Field& field : kFields) {
        for (std::size_t state = 0; state < x.states.size() / per; ++state) {
            if (unread(field, &x.states[state * per], &y.states[state * per])) continue;
            const std::size_t base = state * per + field.offset;
            const auto [from, to] = liveBytes(field, &x.states[state * per]);
            std::size_t i = from;
            while (i < to && x.states[base + i] == y.states[base + i])
                ++i;
            if (i == to) continue;
            out += std::string(out.empty() ? "" : "; ") + field.name + " (chunk " +
                   std::to_string(state / voices) + ", voice " + std::to_string(state % voices) +
                   (field.offset == 0 ? ", entry " + std::to_string(i / sizeof(float)) : "") + ")";
            break;
        }
    }
    return out.empty() ? "none" : out;
}

class OscVoiceStartTest : public ktest::RenderPathTest {};

TEST_P(OscVoiceStartTest, ANoteStartLeavesNothingOfTheStateBefore) {
    for (const StartCase& c :
         {StartCase{"default Good", false, 0}, StartCase{"default High", false, 1},
          StartCase{"busy Good", true, 0}, StartCase{"busy High", true, 1},
          StartCase{"default Good, multiples heard later", false, 0, 2},
          StartCase{"busy High, multiples heard later", true, 1, 1},
          StartCase{"default Good, output from the final n/a", false, 0, -1, true},
          StartCase{"default Good, silent first", false, 0, -1, false, true},
          StartCase{"busy High, silent first", true, 1, -1, false, true},
          StartCase{"default Good, silent first, no CV", false, 0, -1, false, true, M::kNone},
          StartCase{"busy Good, silent first, CV from a lag", true, 0, -1, false, true, M::kLag}})
        for (bool paired : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (paired ? ", paired" : ", alone"));
            const Rendered zeros = renderFrom(c, 0x00, paired);
            for (unsigned char fill : {0xA5, 0xFF}) {
                SCOPED_TRACE(static_cast<int>(fill));
                const Rendered other = renderFrom(c, fill, paired);
                EXPECT_EQ(differences(zeros, other, paired ? 2 : 1), "none");
                ASSERT_EQ(zeros.outputs.size(), other.outputs.size());
                EXPECT_EQ(std::memcmp(zeros.outputs.data(), other.outputs.data(),
                                      zeros.outputs.size() * sizeof(float)),
                          0);
            }
        }
}

INSTANTIATE_TEST_SUITE_P(Paths, OscVoiceStartTest, testing::ValuesIn(ktest::availableRenderPaths()),
                         ktest::renderPathName);

} // namespace
