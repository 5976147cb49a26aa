// The body of Korvane_Osc's process routines, built once per instruction set: in
// Korvane_OscRender.cpp for baseline x86-64 and in Korvane_OscRenderAvx2.cpp for AVX2 + FMA. Only
// those two files include it; everything here lives in the instruction set's inline namespace
// (see Korvane_Vec4.h), so the two builds share no names.
//
// Per call: the recalibration check, block constants, voice start, section use, once-per-block
// imports, section set-up, parameter ramps, per-unit imports, the per-step loop, DC blockers,
// decimation into the circuit's work buffers, ramped CV outputs, catch phases, the displayed
// voice's sequencer data.
#pragma once

#include "synth/Korvane_Osc.h"

#include "engine/AM_CircuitContext.h"
#include "engine/AM_Polyphase.h"
#include "engine/AM_PolyphaseStage.h"
#include "params/AM_RunFlags.h"
#include "params/AM_RunRecord.h"
#include "synth/Korvane_FilterCalibration.h"
#include "synth/Korvane_Ladder.h"
#include "synth/Korvane_OscCore.h"
#include "synth/Korvane_OscCoreWide.h"
#include "synth/Korvane_OscDecimatePair.h"
#include "synth/Korvane_SeqClock.h"
#include "synth/Korvane_VoiceUtilities.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <initializer_list>

// The steps inline into the oversampled loop; the profile build keeps them out of line.
#if KORVANE_RENDER_STEPS_APART
#define KORVANE_RENDER_STEP gnu::noinline
#define KORVANE_RENDER_STEP_LAMBDA __attribute__((noinline))
#else
#define KORVANE_RENDER_STEP gnu::always_inline
#define KORVANE_RENDER_STEP_LAMBDA __attribute__((always_inline))
#endif

namespace Korvane_OscRenderBody {
inline namespace KORVANE_SIMD_NAMESPACE {

namespace M = Korvane_ModSource;
namespace S = Korvane_OscSelector;
using V = Korvane_Vec4;

constexpr float kFallbackRate = 44100.0f; // a voice rendered before the rate is known

// The per-unit imports: list index and source buffer.
struct Import {
    std::int32_t source, buffer;
};
constexpr int kImports = 14; // "unused" imports nothing and stays 0

// The imports' sources, in the list's order.
constexpr std::array<std::int32_t, kImports> kImportSources = {
    M::kAdsr,     M::kAdsr + 1, M::kAdsr + 2, M::kAdsr + 3, M::kModWheel, M::kPitchWheel, M::kKey1,
    M::kPressure, M::kBreath,   M::kGate,     M::kXPress,   M::kRamp1,    M::kRamp2,      M::kKey2,
};

// The imports' source buffers, in the list's order.
inline void importBuffersOf(const Korvane_OscParams& b, std::int32_t buffers[kImports]) {
    const std::int32_t list[kImports] = {
        b.adsr1Buffer,      b.adsr1Buffer + 1, b.adsr1Buffer + 2, b.adsr1Buffer + 3, b.modWheelBuffer,
        b.pitchWheelBuffer, b.keySource,       b.pressureBuffer,  b.breathBuffer,    b.gateBuffer,
        b.xpressBuffer,     b.ramp1Source,     b.ramp2Source,     b.keySource + 1,
    };
    std::copy(list, list + kImports, buffers);
}

inline void importsOf(const Korvane_OscParams& b, Import out[kImports]) {
    std::int32_t buffers[kImports];
    importBuffersOf(b, buffers);
    for (int i = 0; i < kImports; ++i)
        out[i] = {kImportSources[i], buffers[i]};
}

// A buffer's window, or zeros for a buffer out of range (controlValue's 0). The masked index is
// always in range, so the choice is a select, not a branch: every voice's set-up of every chunk
// finds a score of windows.
inline const float* windowOrZeros(const AM_CircuitContext& c, std::int32_t buffer) {
    static constexpr float kNoWindow[AM_CircuitContext::kWindowValues] = {};
    static_assert((AM_CircuitContext::kMaxSources & (AM_CircuitContext::kMaxSources - 1)) == 0);
    const std::uint32_t index = static_cast<std::uint32_t>(buffer);
    const float* window = c.modWindows[index & (AM_CircuitContext::kMaxSources - 1)];
    return index < static_cast<std::uint32_t>(AM_CircuitContext::kMaxSources) ? window : kNoWindow;
}

// Each import's window for the chunk, straight from the buffers (importBuffersOf).
inline void importWindowsOf(const std::int32_t buffers[kImports], const AM_CircuitContext& c,
                            const float* out[kImports]) {
#pragma GCC unroll 14
    for (int i = 0; i < kImports; ++i)
        out[i] = windowOrZeros(c, buffers[i]);
}

// Whether a buffer names a window (not one out of range, which reads as zeros).
inline bool bufferInRange(std::int32_t buffer) {
    return static_cast<std::uint32_t>(buffer) < static_cast<std::uint32_t>(AM_CircuitContext::kMaxSources);
}

// Where count buffers' windows lie in any context (bytes from its first window), and whether all
// of them lie there (none out of range): a group's later voices then find theirs by one add each.
inline bool windowOffsetsOf(const std::int32_t* buffers, int count, std::ptrdiff_t* offsets) {
    unsigned all = 1;
    for (int i = 0; i < count; ++i) {
        const bool in = bufferInRange(buffers[i]);
        all &= in ? 1u : 0u;
        offsets[i] =
            in ? buffers[i] * static_cast<std::ptrdiff_t>(sizeof(AM_CircuitContext::modWindows[0])) : 0;
    }
    return all != 0;
}

// The windows at offsets (windowOffsetsOf, all in range) in context c: windowOrZeros's.
template <int N>
[[gnu::always_inline]] inline void windowsAt(const AM_CircuitContext& c, const std::ptrdiff_t* offsets,
                                             const float** out) {
    const char* first = reinterpret_cast<const char*>(c.modWindows);
#pragma GCC unroll 16
    for (int i = 0; i < N; ++i)
        out[i] = reinterpret_cast<const float*>(first + offsets[i]);
}

// One step of the imports' ramps. They lie in four runs of the source list (the ADSR outputs, the
// wheels, Key1 to XPress, Ramp1 to Key2 with "unused" after them, whose step stays 0): added four
// lanes at a time where a run is four long.
static_assert(M::kModWheel == M::kAdsr + 4 && M::kPitchWheel == M::kAdsr + 5 &&
              M::kPressure == M::kKey1 + 1 && M::kBreath == M::kKey1 + 2 && M::kGate == M::kKey1 + 3 &&
              M::kXPress == M::kKey1 + 4 && M::kRamp2 == M::kRamp1 + 1 && M::kKey2 == M::kRamp1 + 2 &&
              M::kUnused == M::kRamp1 + 3);
[[gnu::always_inline]] inline void advanceImports(float* values, const float* steps) {
    (V::load(values + M::kAdsr) + V::load(steps + M::kAdsr)).store(values + M::kAdsr);
    values[M::kModWheel] += steps[M::kModWheel];
    values[M::kPitchWheel] += steps[M::kPitchWheel];
    (V::load(values + M::kKey1) + V::load(steps + M::kKey1)).store(values + M::kKey1);
    values[M::kXPress] += steps[M::kXPress];
    (V::load(values + M::kRamp1) + V::load(steps + M::kRamp1)).store(values + M::kRamp1);
}

// Whether advanceImports would change a bit of the values: a unit's steps of 0 (imports that
// stand) add nothing to values that are not -0, at any of the unit's steps.
inline bool importsMove(const float* values, const float* steps) {
    std::uint32_t differ = 0;
    const auto add = [&](std::int32_t i) {
        differ |=
            std::bit_cast<std::uint32_t>(values[i] + steps[i]) ^ std::bit_cast<std::uint32_t>(values[i]);
    };
    for (std::int32_t i : kImportSources)
        add(i);
    add(M::kUnused); // added with the last run
    return differ != 0;
}

// Control value v of a source buffer; 0 for a buffer or value out of range.
inline float controlValue(const AM_CircuitContext& c, std::int32_t buffer, std::int32_t v) {
    if (buffer < 0 || buffer >= AM_CircuitContext::kMaxSources || v < 0 ||
        v >= AM_CircuitContext::kWindowValues)
        return 0.0f;
    return c.modWindows[buffer][v];
}

// The sources read from buffers at every control value: LFO triangles, squares and randoms and
// the two mappers.
struct ControlSource {
    std::int32_t source, buffer;
};
constexpr int kControlSources = 8;

// How each selector counts: 0 not at all (the filters' DCBlock switch, the FM and resonance
// selectors of filters 3 and 4, which name buffers), 1 always, 2 while its oscillator's fractal
// type is not "off".
constexpr std::array<std::uint8_t, S::kCount> kSelectorCounting = [] {
    std::array<std::uint8_t, S::kCount> out{};
    for (std::int32_t i = 0; i < S::kCount; ++i) {
        const std::int32_t lane = (i - S::kFilterFreqModSrc1) & 3;
        const bool laterFilter = lane >= 2 && i >= S::kFilterFreqModSrc1 && i < S::kDCBlock;
        const bool dcBlock = i >= S::kDCBlock && i < S::kDCBlock + 4;
        const bool fractal = i >= S::kFractalModSrc && i < S::kFractalModSrc + 4;
        out[i] = laterFilter || dcBlock ? 0 : fractal ? 2 : 1;
    }
    return out;
}();

// Only the sequencer's row set-up reads the counts, and only those of its first three rows: those
// are all it counts, without a branch per selector (one a voice and chunk, so it must be cheap).
inline void countSourceUse(Korvane_OscVoice& voice, const Korvane_OscParams& block) {
    std::int32_t fractalCounts[4];
    for (int lane = 0; lane < 4; ++lane)
        fractalCounts[lane] = block.fractalType[lane] != 0;
    std::int32_t rows[3] = {0, 0, 0};
    // A selector out of range reads "none", never a row: the raw value compares as well.
    for (std::int32_t i = 0; i < S::kCount; ++i) {
        const std::int32_t s = block.selectors[i];
        const std::int32_t counting = kSelectorCounting[i];
        const std::int32_t counted =
            (counting == 1) | ((counting == 2) & fractalCounts[(i - S::kFractalModSrc) & 3]);
        for (int row = 0; row < 3; ++row)
            rows[row] += counted & (s == M::kSeq + row);
    }
    for (int row = 0; row < 3; ++row)
        voice.sourceUseCounts[M::kSeq + row] = static_cast<std::uint8_t>(rows[row]);
}

// The sections of the step. One whose outputs nothing listens to (no output, CV export, the
// sequencer's morph source, nor a selector of a section that runs) is skipped for the chunk.
enum RenderSection : std::uint32_t {
    kOscillators = 1u << 0,
    kFilters = 1u << 1,
    kMultiples = 1u << 2,
    kLagSection = 1u << 3,
    kSmallSections = 1u << 4, // sample and hold, quantiser, inverters, rectifiers
    kNoiseSection = 1u << 5,
};

struct RenderSectionSpan {
    RenderSection section;
    std::int32_t firstOutput, outputs;     // runs of the source list it writes
    std::int32_t firstSelector, selectors; // runs of the selector list it reads
};
// Several runs per section: filters write three runs, the small sections read two.
constexpr RenderSectionSpan kSectionSpans[] = {
    {kOscillators, M::kOscRaw, 8, S::kPhaseModSrc, 20},
    {kFilters, M::kLowpass1, 4, S::kFilterInput, 8},
    {kFilters, M::kBandpass1, 8, S::kFilterFreqModSrc1, 2}, // filters 3 and 4 read buffers, not sources
    {kFilters, M::kFilter3LP, 6, S::kFilterFreqModSrc2, 2},
    {kFilters, 0, 0, S::kResCVSrc, 2},
    {kMultiples, M::kMultiple, 4, S::kMultInput1, 20},
    {kLagSection, M::kLag, 4, S::kLagInput, 4},
    {kSmallSections, M::kInverter, 4, S::kInverterSource1, 4},
    {kSmallSections, M::kQuantiser1, 2, S::kQuantiser1Src, 3},
    {kNoiseSection, M::kPink, 2, 0, 0},
};

// A set of source-list entries.
struct RenderSourceSet {
    std::uint64_t bits[2] = {0, 0};
    constexpr void add(std::int32_t i) { bits[i >> 6] |= std::uint64_t{1} << (i & 63); }
    constexpr bool meets(const RenderSourceSet& o) const {
        return ((bits[0] & o.bits[0]) | (bits[1] & o.bits[1])) != 0;
    }
};
static_assert(M::kListSize <= 128);

constexpr int kRenderSections = 6;
static_assert(kNoiseSection == 1u << (kRenderSections - 1));
constexpr int sectionIndex(RenderSection s) {
    return __builtin_ctz(static_cast<unsigned>(s));
}
// The entries each section writes.
constexpr std::array<RenderSourceSet, kRenderSections> kSectionOutputs = [] {
    std::array<RenderSourceSet, kRenderSections> out{};
    for (const RenderSectionSpan& span : kSectionSpans)
        for (std::int32_t k = 0; k < span.outputs; ++k)
            out[sectionIndex(span.section)].add(span.firstOutput + k);
    return out;
}();

// The sections that run and the entries that something running (or an output) reads.
struct SectionUse {
    std::uint32_t sections;
    RenderSourceSet named;
};

// audioHeard false: a silent voice, of which only the CV outputs are read.
inline SectionUse sectionsInUse(const Korvane_OscParams& block, bool audioHeard = true) {
    RenderSourceSet named;
    const auto name = [&](std::int32_t selector) {
        if (selector >= S::kFractalModSrc && selector < S::kFractalModSrc + 4 &&
            block.fractalType[selector - S::kFractalModSrc] == 0)
            return;
        named.add(Korvane_OscCore::safeSelector(block.selectors[selector]));
    };
    static_assert(S::kCVSource1 == S::kOutputSource2B + 1 && S::kCVSource2 == S::kCVSource1 + 1);
    for (std::int32_t i = audioHeard ? S::kOutputSource1 : S::kCVSource1; i <= S::kCVSource2; ++i)
        name(i);
    name(S::kSnapshotModSource);
    std::uint32_t use = 0;
    for (bool grown = true; grown;) {
        grown = false;
        for (int i = 0; i < kRenderSections; ++i) {
            const std::uint32_t section = 1u << i;
            if ((use & section) || !named.meets(kSectionOutputs[i])) continue;
            use |= section;
            grown = true;
            for (const RenderSectionSpan& span : kSectionSpans)
                if (span.section == section)
                    for (std::int32_t k = 0; k < span.selectors; ++k)
                        name(span.firstSelector + k);
        }
    }
    if (use & kFilters) use |= kNoiseSection; // the ladders take a little white noise at their inputs
    return {use, named};
}

// Whether the N bytes at a and b are equal, every byte compared (no call, no early exit: they
// are short and mostly equal), thirty-two at a time on AVX2, then sixteen: every voice asks it
// each chunk.
template <std::size_t N> inline bool sameBytes(const void* a, const void* b) {
    static_assert(N % 8 == 0);
    const char* x = static_cast<const char*>(a);
    const char* y = static_cast<const char*>(b);
#if KORVANE_VEC4_AVX2_FMA
    constexpr std::size_t kWide = N / 32 * 32;
    __m256i wide = _mm256_setzero_si256();
#pragma GCC unroll 4
    for (std::size_t i = 0; i < kWide; i += 32)
        wide = _mm256_or_si256(wide,
                               _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(x + i)),
                                                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(y + i))));
    __m128i differ = _mm_or_si128(_mm256_castsi256_si128(wide), _mm256_extracti128_si256(wide, 1));
#else
    constexpr std::size_t kWide = 0;
    __m128i differ = _mm_setzero_si128();
#endif
#pragma GCC unroll 4
    for (std::size_t i = kWide; i + 16 <= N; i += 16)
        differ =
            _mm_or_si128(differ, _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(x + i)),
                                               _mm_loadu_si128(reinterpret_cast<const __m128i*>(y + i))));
    if constexpr (N % 16 != 0)
        differ =
            _mm_or_si128(differ, _mm_xor_si128(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(x + N - 8)),
                                               _mm_loadl_epi64(reinterpret_cast<const __m128i*>(y + N - 8))));
    return _mm_movemask_epi8(_mm_cmpeq_epi8(differ, _mm_setzero_si128())) == 0xFFFF;
}

// sectionsInUse and countSourceUse, or what they found last time for the same selectors.
inline SectionUse sectionsInUseKept(Korvane_OscVoice& voice, const Korvane_OscParams& block,
                                    bool audioHeard) {
    static_assert(sizeof voice.usedSelectors == sizeof block.selectors &&
                  sizeof voice.usedFractalTypes == sizeof block.fractalType);
    const std::uint8_t silent = audioHeard ? 0 : 1;
    // A voice start finds it afresh: its stamp is then the copy's, whatever the state held before.
    if (voice.useValid != 0 && voice.needsInit == 0 && voice.useSilent == silent &&
        sameBytes<sizeof block.selectors>(voice.usedSelectors, block.selectors) &&
        sameBytes<sizeof block.fractalType>(voice.usedFractalTypes, block.fractalType)) {
        SectionUse kept{voice.useSections, {}};
        kept.named.bits[0] = voice.useNamed[0];
        kept.named.bits[1] = voice.useNamed[1];
        return kept;
    }
    const SectionUse use = sectionsInUse(block, audioHeard);
    countSourceUse(voice, block);
    std::memcpy(voice.usedSelectors, block.selectors, sizeof block.selectors);
    std::memcpy(voice.usedFractalTypes, block.fractalType, sizeof block.fractalType);
    static_assert(offsetof(Korvane_OscVoice, usedFractalTypes) ==
                  offsetof(Korvane_OscVoice, usedSelectors) + sizeof voice.usedSelectors);
    voice.useStamp =
        Korvane_contentStamp(voice.usedSelectors, sizeof voice.usedSelectors + sizeof voice.usedFractalTypes);
    voice.useSections = use.sections;
    voice.useNamed[0] = use.named.bits[0];
    voice.useNamed[1] = use.named.bits[1];
    voice.useSilent = silent;
    voice.useValid = 1;
    return use;
}

// Korvane_OscCore::selectorsKept, its compares inline where they hold (every voice asks each chunk).
// first, where given, asked it just before for the same block: copies with its stamp are the block's.
inline const Korvane_OscCore::Selectors& oscSelectorsKept(const Korvane_OscParams& block,
                                                          Korvane_OscVoice& voice,
                                                          const Korvane_OscVoice* first = nullptr) {
    static_assert(sizeof voice.keptFractalTypes == sizeof block.fractalType);
    if (voice.selectorsKept != 0 &&
        (first != nullptr
             ? voice.keptSelectorsStamp == first->keptSelectorsStamp
             : sameBytes<sizeof voice.keptSelectorSources>(voice.keptSelectorSources, block.selectors) &&
                   sameBytes<sizeof block.fractalType>(voice.keptFractalTypes, block.fractalType)))
        return voice.keptSelectors;
    return Korvane_OscCore::selectorsKept(block, voice);
}

// Korvane_OscCore::setUp, its check for a set-up that would write what the voice holds (setUpKept)
// inline: every voice asks each chunk, and it mostly holds. Returns oscillator 1's pitch. first,
// where given, was set up just before for the same block: parameters with its stamp are the block's.
// inRange: the key and vibrato buffers lie in range (found by a group's first voice).
inline float oscillatorsSetUp(Korvane_OscVoice& voice, const Korvane_OscParams& block,
                              const AM_CircuitContext& ctx, std::int32_t start, std::int32_t units, int F,
                              float fs, const float* cosine, const Korvane_OscVoice* first = nullptr,
                              bool inRange = false) {
    const Korvane_OscVoice::OscSetUpInputs& from = voice.setUpFrom;
    static_assert(sizeof from.params == Korvane_OscVoice::kOscParamBytes && sizeof from.tempo == 8);
    if (voice.needsInit == 0 && voice.setUpKept != 0 && from.cosine == cosine && from.chunkLength == units &&
        from.oversampling == F && from.tapMaps[0] == block.tapMap1 && from.tapMaps[1] == block.tapMap2 &&
        std::bit_cast<std::uint32_t>(from.sampleRate) == std::bit_cast<std::uint32_t>(fs) &&
        sameBytes<sizeof from.tempo>(&from.tempo, &ctx.tempo) &&
        (first != nullptr ? from.paramsStamp == first->setUpFrom.paramsStamp
                          : sameBytes<sizeof from.params>(from.params, &block))) {
        // As the set-up makes them (Key1 for lanes 0 and 2, Key2 for 1 and 3).
        const std::int32_t v = 4 * start;
        const float vibrato =
            inRange ? ctx.modWindows[block.vibratoSource][v] : controlValue(ctx, block.vibratoSource, v);
        const float keys[2] = {
            inRange ? ctx.modWindows[block.keySource][v] : controlValue(ctx, block.keySource, v),
            inRange ? ctx.modWindows[block.keySource + 1][v] : controlValue(ctx, block.keySource + 1, v)};
        // Lanes 2 and 3 repeat lanes 0 and 1: two values, each compared twice.
        const float pitch1 = 64.0f + 64.0f * keys[0] + block.vibrato * 0.01f * vibrato;
        const float pitch2 = 64.0f + 64.0f * keys[1] + block.vibrato * 0.01f * vibrato;
        const float pitches[4] = {pitch1, pitch2, pitch1, pitch2};
        if (sameBytes<sizeof pitches>(from.pitches, pitches)) return pitch1;
    }
    return Korvane_OscCore::setUp(voice, block, ctx, start, units, F, fs, cosine);
}

constexpr RenderSourceSet renderSourceSetOf(std::initializer_list<std::int32_t> entries) {
    RenderSourceSet set;
    for (std::int32_t e : entries)
        set.add(e);
    return set;
}

inline void jumpRamps(std::initializer_list<Korvane_Ramp4*> ramps, std::int32_t steps) {
    for (Korvane_Ramp4* r : ramps)
        for (int lane = 0; lane < 4; ++lane) {
            r->value[lane] += r->step[lane] * static_cast<float>(steps);
            r->step[lane] = 0.0f;
        }
}

inline void clearOutputs(Korvane_OscVoice& voice, RenderSection section) {
    for (const RenderSectionSpan& span : kSectionSpans)
        if (span.section == section)
            for (std::int32_t k = 0; k < span.outputs; ++k)
                voice.sourceValues[span.firstOutput + k] = 0.0f;
}

// A section that was skipped and is heard again starts as at a voice start: outputs 0, phases by
// their reset modes, filter states cleared; before the block set-up.
inline void restartSections(Korvane_OscVoice& voice, const Korvane_OscParams& block, std::uint32_t sections,
                            float sampleRate, const float catchPhases[4]) {
    for (RenderSection section : {kOscillators, kFilters, kMultiples, kLagSection, kSmallSections})
        if (sections & section) clearOutputs(voice, section);
    if (sections & kOscillators) Korvane_OscCore::resetPhases(voice, block, catchPhases);
    if (sections & kFilters) Korvane_Osc::startFilters(voice, block, sampleRate);
    if (sections & kSmallSections) voice.previousTrigger = 0.0f;
}

// After the block set-up: a restarted section's ramps begin on their targets.
inline void jumpRestartedRamps(Korvane_OscVoice& voice, std::uint32_t sections, std::int32_t steps) {
    if (sections & kOscillators)
        jumpRamps({&voice.pmDepth, &voice.fmDepth, &voice.pdValue, &voice.pdDepth, &voice.volume,
                   &voice.volumeDepth, &voice.fractalValue, &voice.fractalDepth},
                  steps);
    if (sections & kFilters)
        jumpRamps({&voice.drive, &voice.cutoffPitch, &voice.resonance, &voice.filterFmDepth1,
                   &voice.filterFmDepth2},
                  steps);
    if (sections & kMultiples) jumpRamps({&voice.gain12, &voice.gain34}, steps);
}

inline void startVoice(Korvane_OscVoice& voice, const Korvane_OscParams& block, float sampleRate,
                       const float catchPhases[4]) {
    voice.sourceValues[M::kNone] = 0.0f;
    voice.sourceValues[M::kCurrent] = 1.0f;
    // The final "n/a" too: a selector may name it (safeSelector lets it through) and reads 0.
    for (std::int32_t i = 2; i < M::kListSize; ++i)
        voice.sourceValues[i] = 0.0f;
    std::memset(voice.importSteps, 0, sizeof voice.importSteps);
    voice.decimatorLow.reset();
    voice.decimatorHigh.reset();
    voice.lateFrame[0] = voice.lateFrame[1] = 0.0f;
    voice.dcInPrevious[0] = voice.dcInPrevious[1] = 0.0f;
    voice.dcOutPrevious[0] = voice.dcOutPrevious[1] = 0.0f;
    voice.rightStatesZero = 1;
    voice.previousTrigger = 0.0f;
    Korvane_OscCore::resetPhases(voice, block, catchPhases);
    Korvane_Osc::startFilters(voice, block, sampleRate);
}

#if KORVANE_VEC4_AVX2_FMA
// Whether the right channel's DC blocker and decimator states are all +0, as a voice whose right
// channel has only ever been silent keeps them: fed +0 they stay so and give +0. Every row's
// bits ORed four lanes at once (each voice's tail asks it each chunk); the right's are 1 and 3.
inline bool rightStatesAreZero(const Korvane_OscVoice& voice, const float dc[4]) {
    const auto row = [](const float(&v)[4]) { return _mm_load_si128(reinterpret_cast<const __m128i*>(v)); };
    __m128i bits = _mm_castps_si128(_mm_setr_ps(0.0f, dc[1], 0.0f, dc[3]));
    for (const AM_Polyphase::DownState* st : {&voice.decimatorHigh, &voice.decimatorLow})
#pragma GCC unroll 8
        for (const auto& v : st->v)
            bits = _mm_or_si128(bits, row(v));
    return _mm_testz_si128(bits, _mm_setr_epi32(0, -1, 0, -1)) != 0;
}

// Whether a voice's right channel is silent for the chunk: no right output, and its states +0 as
// the last chunk left them (rightStatesZero) or as found.
inline bool rightChannelSilent(const Korvane_OscVoice& voice, std::int32_t out2, std::int32_t out2B,
                               const float dc[4]) {
    return out2 == Korvane_ModSource::kNone && out2B == Korvane_ModSource::kNone &&
           (voice.rightStatesZero != 0 || rightStatesAreZero(voice, dc));
}
#endif

// A voice's two DC blockers over its oversampled stereo steps: out = in - last in + g * last out,
// both channels side by side in lanes 0, 1 (the inputs' pairs L R L R as they lie), rounded as
// the scalar form is on each instruction set. dc holds the last in and out values (in 0, in 1,
// out 0, out 1); next(i) blocks the steps 2i and 2i + 1.
struct DcBlockers {
    const float* oversampled;
    __m128 lastPair, dcOut; // the last inputs in lanes 2, 3; the last outputs in lanes 0, 1
    DcBlockers(const float* steps, const float dc[4])
        : oversampled(steps), lastPair(_mm_setr_ps(0.0f, 0.0f, dc[0], dc[1])),
          dcOut(_mm_setr_ps(dc[2], dc[3], 0.0f, 0.0f)) {}
    [[gnu::always_inline]] __m128 next(int i, __m128 g) {
        const auto blockerStep = [g](__m128 difference, __m128 lastOut) {
#if KORVANE_VEC4_AVX2_FMA
            return _mm_fmadd_ps(g, lastOut, difference);
#else
            return _mm_add_ps(difference, _mm_mul_ps(g, lastOut));
#endif
        };
        const __m128 pair = _mm_loadu_ps(oversampled + 4 * i);
        const __m128 difference = _mm_sub_ps(pair, _mm_shuffle_ps(lastPair, pair, _MM_SHUFFLE(1, 0, 3, 2)));
        const __m128 first = blockerStep(difference, dcOut);
        dcOut = blockerStep(_mm_movehl_ps(difference, difference), first);
        lastPair = pair;
        return _mm_movelh_ps(first, dcOut);
    }
    void keep(float dc[4]) const {
        alignas(16) float lastIn[4], lastOut[4];
        _mm_store_ps(lastIn, lastPair);
        _mm_store_ps(lastOut, dcOut);
        dc[0] = lastIn[2];
        dc[1] = lastIn[3];
        dc[2] = lastOut[0];
        dc[3] = lastOut[1];
    }
};

// The DC blockers over the chunk's oversampled stereo steps (F = 2 or 4 per frame), feeding the
// decimating stages in the same loop, frames out to left and right. dc holds the blockers' last
// in and out values (in 0, in 1, out 0, out 1).
// rightSilent: the right channel's inputs and states are all +0 (it then gets +0 without its chains).
[[gnu::always_inline]] inline void dcBlockAndDecimate(const float* oversampled, std::int32_t frames, int F,
                                                      float dcG, float dc[4], Korvane_OscVoice& voice,
                                                      float* left, float* right, bool rightSilent) {
    const __m128 g = _mm_set1_ps(dcG);
    DcBlockers blockers(oversampled, dc);
    const auto blocked = [&](int i) { return blockers.next(i, g); };
    const auto planar = [left, right](float scale) {
        const __m128 m = _mm_set1_ps(scale);
        return [left, right, m](std::int32_t i, __m128 y) {
            y = _mm_mul_ps(y, m);
            _mm_store_ss(left + i, y);
            _mm_store_ss(right + i, _mm_shuffle_ps(y, y, _MM_SHUFFLE(1, 1, 1, 1)));
        };
    };
#if KORVANE_VEC4_AVX2_FMA
    if (F == 4 && rightSilent && frames > 0) {
        // Both stages for the left channel alone, through the paired ones with a copy of the
        // voice in the other half, whose results are dropped: one voice's chains take as long
        // as two's.
        AM_Polyphase::DownState high = voice.decimatorHigh, low = voice.decimatorLow;
        float copiedDc[4] = {dc[0], dc[1], dc[2], dc[3]};
        alignas(16) float dropped[AM_CircuitContext::kChunkFrames];
        blockAndDecimatePair4xLeft(frames, dcG,
                                   {oversampled, voice.decimatorHigh, voice.decimatorLow, dc, left},
                                   {oversampled, high, low, copiedDc, dropped});
        std::fill(right, right + frames, 0.0f);
        return; // the blockers' states are kept
    }
    if (F == 2 && frames > 0) {
        // Likewise through the paired stage.
        AM_Polyphase::DownState low = voice.decimatorLow;
        float copiedDc[4] = {dc[0], dc[1], dc[2], dc[3]};
        alignas(16) float dropped[2][AM_CircuitContext::kChunkFrames];
        blockAndDecimatePair2x(frames, dcG, {oversampled, voice.decimatorLow, dc, left, right},
                               {oversampled, low, copiedDc, dropped[0], dropped[1]});
        return;
    }
#else
    (void)rightSilent;
#endif
    if (F == 4) {
        // The second stage in a loop of its own: with both in one loop their states would not
        // stay in registers. The first leaves its frames packed in place.
        float* packed = const_cast<float*>(oversampled);
        AM_Polyphase::decimateStage(2 * frames, voice.decimatorHigh, blocked,
                                    [packed](std::int32_t i, __m128 y) {
                                        _mm_storel_pi(reinterpret_cast<__m64*>(packed + 2 * i), y);
                                    });
        AM_Polyphase::decimateToPlanar(left, right, packed, frames, voice.decimatorLow, 0.25f);
    } else {
        AM_Polyphase::decimateStage(frames, voice.decimatorLow, blocked, planar(twiceOutputScale(dcG)));
    }
    blockers.keep(dc);
}

// One unit's stereo steps straight from the steps ahead: each of the four outputs a column of
// them (stride 8) or "none" (stride 0); the first two make the left step, the last two the right.
// Out of line: inside the render its pointers and strides would not stay in registers.
[[gnu::noinline]] inline void outputsFromSteps(float* out, std::int32_t steps, const float* const columns[4],
                                               const std::int32_t strides[4]) {
    const float *c0 = columns[0], *c1 = columns[1], *c2 = columns[2], *c3 = columns[3];
    const std::int32_t s0 = strides[0], s1 = strides[1], s2 = strides[2], s3 = strides[3];
    if (s0 == 0 && s2 == 0 && s3 == 0) {
        // One column heard, on the left (the usual patch): the same sums with fewer loads.
        const float first = c0[0], right = c2[0] + c3[0];
        for (std::int32_t k = 0; k < steps; ++k) {
            out[2 * k] = first + c1[k * s1];
            out[2 * k + 1] = right;
        }
        return;
    }
    for (std::int32_t k = 0; k < steps; ++k) {
        out[2 * k] = c0[k * s0] + c1[k * s1];
        out[2 * k + 1] = c2[k * s2] + c3[k * s3];
    }
}

// What one voice's render carries from its set-up into its units and its tail. The render is
// these pieces in order; two voices rendered side by side run the same pieces for each, their
// steps interleaved, so each voice's arithmetic is the same whichever way it is rendered.
struct VoiceRun {
    Korvane_OscVoice* voice;
    const Korvane_OscParams* block;
    Korvane_Osc* module;
    AM_CircuitContext* ctx;
    const AM_RunRecord* record;
    std::int32_t start, units, F, frames, steps, firstValue;
    float fs, q, inverseQ, dcG;
    bool starting, silent;
    SectionUse sectionUse;
    bool runOscillators, runFilters, runMultiples, runLags, runSmallSections, runNoise;
    bool importsHeard, controlsHeard, noSteps, oscillatorsAhead, outputsFromAhead;
    bool clockAhead;       // the sequencer clock takes all the chunk's units at its first
    bool clockInputsFound; // clockInputs hold for the chunk (the clock ahead, or no steps)
    Korvane_SeqClock::UnitInputs clockInputs;
    bool filterSideOutputsHeard, filterRampsMove, multipleRampsMove;
    unsigned heardOscillators;
    const Korvane_OscCore::Selectors* oscSelectors;
    const Korvane_VoiceUtilities::Selectors* smallSelectors;
    const Korvane_Ladder::Selectors* filterSelectors;
    Korvane_VoiceUtilities::Selectors madeSmallSelectors;
    Korvane_Ladder::Selectors madeFilterSelectors;
    Korvane_OscCore::SourceShapes oscShapes;
    Korvane_OscCore::StepKeep oscKeep; // the oscillator steps' shapes, made in the chunk's steps
    const float* cutoffTable;
    V stepIncrement;
    std::int32_t out1, out1B, out2, out2B;
    std::int32_t importBuffers[kImports];
    const float* importWindows[kImports];
    ControlSource controls[kControlSources];
    const float* controlWindows[kControlSources]; // each control's window, or zeros (controlValue)
    // A group's first voice: where the imports' and controls' windows lie in every context
    // (windowOffsetsOf), when all of them lie in one.
    bool importsInWindows, controlsInWindows;
    bool onceInWindows;  // and the once-a-chunk values' buffers all in range
    bool setUpInWindows; // and the oscillators' set-up's (keys, vibrato)
    std::ptrdiff_t importOffsets[kImports], controlOffsets[kControlSources];
    std::int32_t outputSelectors[4];
    const float* outputColumns[4]; // in ahead, or noOutput
    std::int32_t outputStrides[4];
    std::ptrdiff_t columnOffsets[4]; // a group's first voice: each column's place in the run
    float noOutput;                  // 0: the column of an output "none"
    bool outputsAheadOrNone;         // every output a column of the steps ahead or "none"
    bool aheadDone;                  // the chunk's steps ahead ran already (with the other voice of a pair)
    alignas(16) float ahead[64][8];  // one unit's raw waves and outputs, at most 64 steps
};

constexpr std::int32_t kUnitFrames = 16;

// An import's step: a unit's steps cover the difference to its target at either Quality, so an
// envelope or a wheel moves alike at "Good" and "High".
[[gnu::always_inline]] inline float importRateOf(const VoiceRun& run) {
    return 1.0f / static_cast<float>(kUnitFrames * run.F);
}

// Steps 2 to 8 and the loop's set-up: false when the record cannot be rendered. knownUse, where
// given, is sectionsInUseKept's answer for this voice, block and hearing, asked with nothing
// written in between (the pair's check asks it first): not asked twice. like, where given, is a
// voice set up just before for the same block, rate, chunk and section use, heard and stepping
// (a group's first): what the set-up finds from those alone is taken from it, not found again.
// publish false: a later voice of the same call publishes oscillator 1's pitch (the tuning aid's)
// over this one's, as it does the rest of the aid.
template <bool Calibrated>
[[gnu::always_inline]] inline bool
setUpVoice(VoiceRun& run, std::int32_t chunkStart, std::int32_t chunkLength, const AM_RunRecord& record,
           AM_ProcessContext& context, const float* cosine, std::atomic<std::uint32_t>& white,
           const SectionUse* knownUse = nullptr, const VoiceRun* like = nullptr, bool publish = true) {
    auto* voicePointer = static_cast<Korvane_OscVoice*>(record.voiceState);
    const auto* blockPointer = static_cast<const Korvane_OscParams*>(record.parameterBlock);
    auto* module = static_cast<Korvane_Osc*>(record.module);
    run.aheadDone = false;
    const std::int32_t start = chunkStart;
    const std::int32_t units = chunkLength;
    if (!voicePointer || !blockPointer || !module || start < 0 || units < 1 || start + units > 4)
        return false;
    Korvane_OscVoice& voice = *voicePointer;
    const Korvane_OscParams& block = *blockPointer;
    auto& ctx = static_cast<AM_CircuitContext&>(context);
    run.voice = voicePointer;
    run.block = blockPointer;
    run.module = module;
    run.ctx = &ctx;
    run.record = &record;
    run.start = start;
    run.units = units;

    // 2. A new rate or Quality. Below 36 kHz the table is the one for 36000, so compare with that:
    // the rate itself would look changed on every call and log from every render thread.
    const float wanted = std::max(ctx.sampleRate, Korvane_FilterCalibration::kLowestRate);
    if (block.uncalibrated == 0 &&
        (std::fabs(wanted - block.calibratedRate) > 1.0f || block.quality != block.calibratedQuality))
        module->calibrate(wanted);

    // 3. Block constants.
    if (like != nullptr) {
        run.F = like->F;
        run.fs = like->fs;
        run.q = like->q;
        run.inverseQ = like->inverseQ;
        run.dcG = like->dcG;
    } else {
        run.F = block.quality == 1 ? 4 : 2;
        run.fs = ctx.sampleRate >= 1.0f ? ctx.sampleRate : kFallbackRate;
        run.q = std::clamp(std::isnan(block.quantiser1) ? 1.0f : block.quantiser1, 1.0f, 50.0f);
        run.inverseQ = 1.0f / run.q;
        run.dcG = static_cast<float>(1.0 - 126.0 / (static_cast<double>(run.fs) * run.F));
    }
    const int F = run.F;
    const float fs = run.fs;
    const double oversampledRate = static_cast<double>(fs) * F;
    const std::int32_t frames = 16 * units;
    const std::int32_t steps = frames * F;
    const bool starting = voice.needsInit != 0;
    // A silent voice (the circuit's current one after its note ended) is rendered for its CV
    // outputs alone: no audio, so no sections but those the CVs name, no DC blockers, no
    // decimation, and it leaves the shared catch phases and the tuning aid to the voices heard.
    const bool silent = (record.flags & AM_RunFlag::kSilentVoice) != 0;
    run.frames = frames;
    run.steps = steps;
    run.starting = starting;
    run.silent = silent;

    // 4. Voice start; sections heard again after a skip start likewise.
    // With the section use, the counts of the selectors naming sources (which only the
    // sequencer's row set-up reads).
    // knownUse: what the caller's sectionsInUseKept found for this voice and block just before.
    const SectionUse sectionUse = knownUse != nullptr ? *knownUse : sectionsInUseKept(voice, block, !silent);
    const std::uint32_t use = sectionUse.sections;
    const std::uint32_t restarted = starting ? 0u : use & ~voice.sectionsRunning;
    if (starting || restarted) {
        float catchPhases[4];
        for (int lane = 0; lane < 4; ++lane)
            catchPhases[lane] = module->catchPhases[lane].load(std::memory_order_relaxed);
        if (starting)
            startVoice(voice, block, fs, catchPhases);
        else
            restartSections(voice, block, restarted, fs, catchPhases);
    }
    voice.sectionsRunning = use;
    run.sectionUse = sectionUse;

    // 6. Once-per-block imports.
    const std::int32_t firstValue = 4 * start;
    const std::int32_t lastValue = 4 * (start + units) - 1;
    run.firstValue = firstValue;
    if (like != nullptr && like->onceInWindows) {
        // The values lie inside the windows (start + units <= 4), the buffers in range (the first's).
        voice.sourceValues[M::kRandom] = ctx.modWindows[block.randomSource][lastValue];
        voice.sourceValues[M::kAlternate] = ctx.modWindows[block.alternateSource][lastValue];
        voice.sourceValues[M::kStackIndex] = ctx.modWindows[block.stackSource][lastValue];
        voice.sourceValues[M::kVelocity] = ctx.modWindows[block.velocitySource][firstValue + 3];
    } else {
        voice.sourceValues[M::kRandom] = controlValue(ctx, block.randomSource, lastValue);
        voice.sourceValues[M::kAlternate] = controlValue(ctx, block.alternateSource, lastValue);
        voice.sourceValues[M::kStackIndex] = controlValue(ctx, block.stackSource, lastValue);
        voice.sourceValues[M::kVelocity] = controlValue(ctx, block.velocitySource, firstValue + 3);
        run.onceInWindows = bufferInRange(block.randomSource) && bufferInRange(block.alternateSource) &&
                            bufferInRange(block.stackSource) && bufferInRange(block.velocitySource);
    }

    // 7. Set-up of the sections.
    if (use & kNoiseSection) Korvane_VoiceUtilities::fillNoise(voice, white, frames);
    Korvane_SeqClock::setUpRows(voice, block, ctx.tempo, fs);
    if (starting) Korvane_SeqClock::startVoice(voice, block, ctx.songPosition, ctx.tempo, fs);
    // A silent voice starts afresh with its next note: sections it does not run need no set-up.
    // The oscillators' start does: heard later, they ramp from what it leaves.
    if (!silent || starting || (use & kOscillators)) {
        if (like == nullptr)
            run.setUpInWindows = bufferInRange(block.vibratoSource) && bufferInRange(block.keySource) &&
                                 bufferInRange(block.keySource + 1);
        const float osc1Pitch = oscillatorsSetUp(voice, block, ctx, start, units, F, fs, cosine,
                                                 like != nullptr ? like->voice : nullptr,
                                                 like != nullptr && like->setUpInWindows);
        if (!silent && publish)
            module->getFilterTuning().latestOsc1Pitch.store(osc1Pitch, std::memory_order_relaxed);
    }
    // Filters that do not run need no set-up: heard again, they restart (startFilters) and set up
    // afresh, and the tuning aid it would store is the one the call's last heard voice publishes.
    if (use & kFilters) module->setUpFilters(voice, block, ctx, start, units);
    // Skipped, they need no set-up: a multiple heard again starts on its gains at once (those it
    // left may be another note's), and the lag coefficients hold nothing from block to block.
    if (use & kMultiples)
        Korvane_VoiceUtilities::setUpMultiples(voice, block, steps, starting || (restarted & kMultiples));
    if (use & kLagSection) Korvane_VoiceUtilities::setUpLags(voice, block, oversampledRate);
    jumpRestartedRamps(voice, restarted, steps);
    const bool runOscillators = use & kOscillators, runFilters = use & kFilters,
               runMultiples = use & kMultiples;
    const bool runLags = use & kLagSection, runSmallSections = use & kSmallSections,
               runNoise = use & kNoiseSection;
    run.runOscillators = runOscillators;
    run.runFilters = runFilters;
    run.runMultiples = runMultiples;
    run.runLags = runLags;
    run.runSmallSections = runSmallSections;
    run.runNoise = runNoise;

    // Imports and per-value sources that nothing reads need no work per step: an import's ramp
    // then moves once per unit, the per-value sources are not read.
    constexpr RenderSourceSet kImportSet = renderSourceSetOf(
        {M::kAdsr, M::kAdsr + 1, M::kAdsr + 2, M::kAdsr + 3, M::kModWheel, M::kPitchWheel, M::kKey1,
         M::kPressure, M::kBreath, M::kGate, M::kXPress, M::kRamp1, M::kRamp2, M::kKey2});
    constexpr RenderSourceSet kControlSet = renderSourceSetOf(
        {M::kLfo1Tri, M::kLfo2Tri, M::kLfo1Sqr, M::kLfo2Sqr, M::kLfo1Rnd, M::kLfo2Rnd, M::kMap1, M::kMap2});
    const bool importsHeard = sectionUse.named.meets(kImportSet);
    const bool controlsHeard = sectionUse.named.meets(kControlSet);
    // Nothing to step: a silent voice whose CVs name no section, import or control source.
    const bool noSteps = silent && use == 0 && !importsHeard && !controlsHeard;
    run.importsHeard = importsHeard;
    run.controlsHeard = controlsHeard;
    run.noSteps = noSteps;
    // Nothing the steps read comes from the sequencer clock (no selector, output or CV names a
    // row) and its morph reads no source the steps move: the clock's units need not wait for them.
    // Its gates' messages carry its own values only (getNamedValue), as unit by unit.
    constexpr RenderSourceSet kClockRows =
        renderSourceSetOf({M::kSeq, M::kSeq + 1, M::kSeq + 2, M::kSeq + 3});
    run.clockAhead = like != nullptr ? like->clockAhead
                                     : !sectionUse.named.meets(kClockRows) &&
                                           block.selectors[S::kSnapshotModSource] == M::kNone;
    // What the clock's units read that the block, tempo and rate alone decide: a group's later
    // voices take the first's where their tempo is its.
    run.clockInputsFound = run.clockAhead || noSteps;
    if (run.clockInputsFound) {
        if (like != nullptr && like->clockInputsFound &&
            std::bit_cast<std::uint64_t>(like->ctx->tempo) == std::bit_cast<std::uint64_t>(ctx.tempo)) {
            run.clockInputs = like->clockInputs;
            Korvane_SeqClock::takeUnitInputs(voice, *like->voice, run.clockInputs);
        } else {
            run.clockInputs = Korvane_SeqClock::unitInputsOf(voice, block, ctx.tempo, fs);
        }
    }
    if (like == nullptr) {
        importBuffersOf(block, run.importBuffers);
        run.importsInWindows = windowOffsetsOf(run.importBuffers, kImports, run.importOffsets);
        run.controlsInWindows = false; // found below where the steps read them
    }
    const VoiceRun& first = like != nullptr ? *like : run;
    if (first.importsInWindows)
        windowsAt<kImports>(ctx, first.importOffsets, run.importWindows);
    else
        importWindowsOf(first.importBuffers, ctx, run.importWindows);
    // A voice that steps nothing needs none of the sections' selectors.
    // Not cleared for a voice that steps nothing: it never reads them, and the clear is a string store.
    static constexpr Korvane_OscCore::Selectors kNoOscSelectors{};
    const Korvane_OscCore::Selectors& oscSelectors =
        noSteps ? kNoOscSelectors : oscSelectorsKept(block, voice, like != nullptr ? like->voice : nullptr);
    run.oscSelectors = &oscSelectors;
    // Its units move the sequencer clock and the imports alone, and its tail writes the CVs: a
    // voice that steps nothing reads none of the set-up below.
    if (noSteps) return true;
    // Only the sections that run read theirs; the others' point at empty ones, not cleared per chunk.
    static constexpr Korvane_VoiceUtilities::Selectors kNoSmallSelectors{};
    static constexpr Korvane_Ladder::Selectors kNoFilterSelectors{};
    if (like != nullptr) {
        run.smallSelectors = like->smallSelectors;
        run.filterSelectors = like->filterSelectors;
    } else {
        run.smallSelectors = runLags || runSmallSections || runMultiples
                                 ? &(run.madeSmallSelectors = Korvane_VoiceUtilities::selectorsOf(block))
                                 : &kNoSmallSelectors;
        run.filterSelectors = runFilters ? &(run.madeFilterSelectors = Korvane_Ladder::selectorsOf(block))
                                         : &kNoFilterSelectors;
    }
    run.cutoffTable = Calibrated ? cutoffTableOf(block) : nullptr;
    run.stepIncrement =
        V::load(voice.increment) * V::splat(1.0f / static_cast<float>(Korvane_OscCore::accumulatorFactor(F)));
    const bool oscillatorsAhead = runOscillators && oscSelectors.readsNoSource;
    run.oscillatorsAhead = oscillatorsAhead;
    // The outputs straight from the steps ahead: each a column of them (stride 8) or "none" (0).
    if (like != nullptr) {
        run.out1 = like->out1;
        run.out1B = like->out1B;
        run.out2 = like->out2;
        run.out2B = like->out2B;
        run.noOutput = 0.0f;
        const char* at = reinterpret_cast<const char*>(&run);
        for (int c = 0; c < 4; ++c) {
            run.outputSelectors[c] = like->outputSelectors[c];
            run.outputStrides[c] = like->outputStrides[c];
            run.outputColumns[c] = reinterpret_cast<const float*>(at + like->columnOffsets[c]);
        }
        run.outputsAheadOrNone = like->outputsAheadOrNone;
        if (controlsHeard) std::copy(like->controls, like->controls + kControlSources, run.controls);
    } else {
        run.out1 = Korvane_OscCore::safeSelector(block.selectors[S::kOutputSource1]);
        run.out1B = Korvane_OscCore::safeSelector(block.selectors[S::kOutputSource1B]);
        run.out2 = Korvane_OscCore::safeSelector(block.selectors[S::kOutputSource2]);
        run.out2B = Korvane_OscCore::safeSelector(block.selectors[S::kOutputSource2B]);
        const std::int32_t outputSelectors[4] = {run.out1B, run.out1, run.out2B, run.out2};
        bool aheadOrNone = true;
        run.noOutput = 0.0f;
        for (int c = 0; c < 4; ++c) {
            const std::int32_t o = outputSelectors[c];
            const bool fromAhead = o >= M::kOscRaw && o < M::kOscRaw + 8;
            run.outputSelectors[c] = o;
            run.outputColumns[c] = fromAhead ? &run.ahead[0][o - M::kOscRaw] : &run.noOutput;
            run.columnOffsets[c] =
                reinterpret_cast<const char*>(run.outputColumns[c]) - reinterpret_cast<const char*>(&run);
            run.outputStrides[c] = fromAhead ? 8 : 0;
            aheadOrNone = aheadOrNone && (fromAhead || o == M::kNone);
        }
        run.outputsAheadOrNone = aheadOrNone;
        const ControlSource controls[kControlSources] = {
            {M::kLfo1Tri, block.vibratoSource},     {M::kLfo2Tri, block.vibratoSource + 4},
            {M::kLfo1Sqr, block.vibratoSource + 1}, {M::kLfo2Sqr, block.vibratoSource + 5},
            {M::kLfo1Rnd, block.vibratoSource + 2}, {M::kLfo2Rnd, block.vibratoSource + 6},
            {M::kMap1, block.modMap1Source},        {M::kMap2, block.modMap2Source},
        };
        if (controlsHeard) std::copy(controls, controls + kControlSources, run.controls);
    }
    // The windows found once: every value the steps read lies inside one (see unitHead). Only
    // the steps of a voice that hears them read them.
    if (controlsHeard && like != nullptr && like->controlsInWindows) {
        windowsAt<kControlSources>(ctx, like->controlOffsets, run.controlWindows);
    } else if (controlsHeard) {
        std::int32_t buffers[kControlSources];
#pragma GCC unroll 8
        for (int i = 0; i < kControlSources; ++i) {
            buffers[i] = run.controls[i].buffer;
            run.controlWindows[i] = windowOrZeros(ctx, buffers[i]);
        }
        if (like == nullptr)
            run.controlsInWindows = windowOffsetsOf(buffers, kControlSources, run.controlOffsets);
    }
    const bool onlyOscillators = !runFilters && !runMultiples && !runLags && !runSmallSections && !runNoise &&
                                 !controlsHeard && !importsHeard;
    run.outputsFromAhead = oscillatorsAhead && onlyOscillators && run.outputsAheadOrNone;
    // The ladders' outputs besides the low-passes, when nothing reads them, are made at the
    // chunk's last step alone (what a later chunk could read first).
    constexpr RenderSourceSet kFilterSideOutputs =
        renderSourceSetOf({M::kHighpass1, M::kHighpass2, M::kBandpass1, M::kBandpass2, M::kLP6, M::kLP6 + 1,
                           M::kLP6 + 2, M::kLP6 + 3, M::kLP6 + 4, M::kLP6 + 5, M::kFilter3LP + 2,
                           M::kFilter3LP + 3, M::kFilter3LP + 4, M::kFilter3LP + 5});
    run.filterSideOutputsHeard =
        like != nullptr ? like->filterSideOutputsHeard : sectionUse.named.meets(kFilterSideOutputs);
    // Ramps that stand still for the chunk (after the set-up above) need no step.
    run.filterRampsMove = runFilters && Korvane_Ladder::rampsMove(voice);
    run.multipleRampsMove = runMultiples && Korvane_VoiceUtilities::rampsMove(voice);
    // Only the oscillators' own steps read their sources' shapes.
    if (runOscillators && !oscillatorsAhead) run.oscShapes = Korvane_OscCore::sourceShapesOf(oscSelectors);
    // Oscillators whose raw wave and output nobody hears need only their phases.
    unsigned heardOscillators = 0;
    if (like != nullptr)
        heardOscillators = like->heardOscillators;
    else
        for (int lane = 0; lane < 4; ++lane)
            if (sectionUse.named.meets(renderSourceSetOf({M::kOscRaw + lane, M::kOsc + lane})))
                heardOscillators |= 1u << lane;
    run.heardOscillators = heardOscillators;
    return true;
}

// The imports of a voice that steps nothing, unit by unit as unitHead moves them, but each
// import through all of units in turn: the same values, kept in a register, four imports a
// vector (each lane's operations those of its import alone), the vectors by the sources' runs.
[[gnu::always_inline]] inline void moveImportsOver(VoiceRun& run, std::int32_t units) {
    Korvane_OscVoice& voice = *run.voice;
    float* values = voice.sourceValues;
    float* steps = voice.importSteps;
    const V importRate = V::splat(importRateOf(run));
    const V stepsPerUnit = V::splat(static_cast<float>(kUnitFrames * run.F));
    const std::int32_t firstTarget = 4 * run.start + 3;
    // Four imports' ramps from their values through their windows' targets (a lane of no
    // import reads zeros, and what it makes is dropped); importStep takes the last unit's steps.
    // The targets lie inside the windows: start + units <= 4.
    const auto ramp = [&](const float* w0, const float* w1, const float* w2, const float* w3, V value,
                          V& importStep) __attribute__((always_inline)) {
        const auto targets = [&](std::int32_t u) {
            return V::set(w0[firstTarget + 4 * u], w1[firstTarget + 4 * u], w2[firstTarget + 4 * u],
                          w3[firstTarget + 4 * u]);
        };
        if (run.starting) value = targets(0);
        importStep = V::splat(0.0f);
        for (std::int32_t u = 0; u < units; ++u) {
            importStep = (targets(u) - value) * importRate;
            value = value + importStep * stepsPerUnit;
        }
        return value;
    };
    static constexpr float kZeros[AM_CircuitContext::kWindowValues] = {};
    const float* const* w = run.importWindows;
    // The ADSR outputs, Key1 to Gate and Ramp1 to Key2, four sources in a row each (Unused the
    // fourth of the last, kept as it is), and the rest: kImportSources' order.
    static_assert(kImportSources[0] == M::kAdsr && kImportSources[6] == M::kKey1 &&
                  kImportSources[11] == M::kRamp1 && kImportSources[4] == M::kModWheel &&
                  kImportSources[5] == M::kPitchWheel && kImportSources[10] == M::kXPress);
    V step;
    ramp(w[0], w[1], w[2], w[3], V::load(values + M::kAdsr), step).store(values + M::kAdsr);
    step.store(steps + M::kAdsr);
    ramp(w[6], w[7], w[8], w[9], V::load(values + M::kKey1), step).store(values + M::kKey1);
    step.store(steps + M::kKey1);
    const float unusedValue = values[M::kUnused], unusedStep = steps[M::kUnused];
    ramp(w[11], w[12], w[13], kZeros, V::load(values + M::kRamp1), step).store(values + M::kRamp1);
    step.store(steps + M::kRamp1);
    values[M::kUnused] = unusedValue;
    steps[M::kUnused] = unusedStep;
    alignas(16) float moved[4], stepped[4];
    ramp(w[4], w[5], w[10], kZeros,
         V::set(values[M::kModWheel], values[M::kPitchWheel], values[M::kXPress], 0.0f), step)
        .store(moved);
    step.store(stepped);
    values[M::kModWheel] = moved[0];
    values[M::kPitchWheel] = moved[1];
    values[M::kXPress] = moved[2];
    steps[M::kModWheel] = stepped[0];
    steps[M::kPitchWheel] = stepped[1];
    steps[M::kXPress] = stepped[2];
}

// The whole chunk's imports; chunks of four and two units (host blocks of 64 frames or more, and
// of 32) unrolled.
[[gnu::always_inline]] inline void moveImportsForChunk(VoiceRun& run) {
    if (run.units == 4)
        moveImportsOver(run, 4);
    else if (run.units == 2)
        moveImportsOver(run, 2);
    else
        moveImportsOver(run, run.units);
}

#if KORVANE_VEC4_AVX2_FMA
// Where unit u's steps ahead write their stereo steps and which columns they sum.
inline Korvane_OscCore::StereoColumns stereoColumnsOf(VoiceRun& run, std::int32_t u) {
    Korvane_OscCore::StereoColumns stereo{run.voice->oversampled + 2 * u * kUnitFrames * run.F, {}};
    for (int c = 0; c < 4; ++c)
        stereo.columns[c] =
            run.outputStrides[c] != 0 ? run.outputSelectors[c] - M::kOscRaw : Korvane_OscCore::kNoColumn;
    return stereo;
}

// Whether the first unit's head runs all the chunk's steps ahead (see unitHead).
inline bool chunkAhead(const VoiceRun& run) {
    return !run.noSteps && run.oscillatorsAhead && !run.oscSelectors->rampsMove && run.outputsFromAhead;
}
#endif

// 9. A unit's head: the sequencer, the imports, and the oscillators that run the unit ahead.
// True when the unit's steps are still to run.
[[gnu::always_inline]] inline bool unitHead(VoiceRun& run, std::int32_t u) {
    Korvane_OscVoice& voice = *run.voice;
    const Korvane_OscParams& block = *run.block;
    const AM_CircuitContext& ctx = *run.ctx;
    const Korvane_OscCore::Selectors& oscSelectors = *run.oscSelectors;
    float* values = voice.sourceValues;
    float* oversampled = voice.oversampled;
    const std::int32_t stepsPerUnit = kUnitFrames * run.F;
    const float importRate = importRateOf(run);
    const std::int32_t unit = run.start + u;
    const bool starting = run.starting;
    // Between the units of a voice that steps nothing only the sequencer clock and the imports
    // move, and neither reads the other (the morph source is named: an import there would be
    // heard): the clock takes all the chunk's units in one call, each import all of them in turn.
    if (run.noSteps) {
        if (u != 0) return false;
        Korvane_SeqClock::advanceUnits(voice, block, run.module->sequencer, run.module,
                                       run.record->voiceNumber, run.clockInputs, starting, run.units);
        moveImportsForChunk(run);
        return false;
    }
    if (!run.clockAhead)
        Korvane_SeqClock::advanceUnit(voice, block, run.module->sequencer, run.module,
                                      run.record->voiceNumber, ctx.tempo, run.fs, starting && u == 0);
    else if (u == 0)
        Korvane_SeqClock::advanceUnits(voice, block, run.module->sequencer, run.module,
                                       run.record->voiceNumber, run.clockInputs, starting, run.units);
    const std::int32_t target = 4 * unit + 3;
    // Imports nobody hears need no step: they move the unit's way at once (read by nothing
    // before the unit's end). Each import names a source of its own.
    static_assert(4 * 3 + 3 < AM_CircuitContext::kWindowValues); // target lies in every window
    // Unheard, they move all the chunk's units at its first (the same values: nothing reads
    // them in between, the step left is the last unit's).
    if (!run.importsHeard) {
        if (u == 0) moveImportsForChunk(run);
    } else
        for (int i = 0; i < kImports; ++i) {
            const std::int32_t source = kImportSources[i];
            const float t = run.importWindows[i][target];
            if (starting && u == 0) values[source] = t;
            voice.importSteps[source] = (t - values[source]) * importRate;
        }
    // Oscillators that read no other section run the whole unit ahead, in a loop of their own
    // (the same steps in the same order): nothing in it waits on the other sections' stores.
    if (run.oscillatorsAhead && !oscSelectors.rampsMove) {
#if KORVANE_VEC4_AVX2_FMA
        // The outputs straight from the lanes, without a pass over the rows.
        Korvane_OscCore::StereoColumns stereo = stereoColumnsOf(run, u);
        if (run.outputsFromAhead) {
            // Nothing between the units reads what the oscillators read: all the chunk's units
            // run at its first, each unit's last eight rows kept. The source list takes each
            // unit's last step at that unit, as the units between read it.
            if (u == 0 && !run.aheadDone) {
                stereo.unitSteps = stepsPerUnit;
                Korvane_OscCore::stepsAheadWide(voice, oscSelectors, run.stepIncrement,
                                                run.units * stepsPerUnit, run.heardOscillators, run.ahead,
                                                &stereo);
            }
            V::load(run.ahead[8 * u + 7]).store(values + M::kOscRaw);
            V::load(run.ahead[8 * u + 7] + 4).store(values + M::kOsc);
            return false; // imports nobody hears moved once for the chunk above
        }
        Korvane_OscCore::stepsAheadWide(voice, oscSelectors, run.stepIncrement, stepsPerUnit,
                                        run.heardOscillators, run.ahead, nullptr);
#else
        Korvane_OscCore::stepsAhead(voice, oscSelectors, run.stepIncrement, stepsPerUnit,
                                    run.heardOscillators, run.ahead);
#endif
    } else if (run.oscillatorsAhead)
        for (std::int32_t k = 0; k < stepsPerUnit; ++k) {
            if (oscSelectors.rampsMove) Korvane_OscCore::advanceRamps(voice);
            V raw, level;
            Korvane_OscCore::stepOutputs(voice, oscSelectors, run.stepIncrement, raw, level);
            raw.store(run.ahead[k]);
            level.store(run.ahead[k] + 4);
        }
    if (run.outputsFromAhead) {
        // Nothing but the oscillators runs and the outputs name them or "none": the outputs
        // come straight from the steps ahead, and the source list takes the last step.
        outputsFromSteps(oversampled + 2 * u * stepsPerUnit, stepsPerUnit, run.outputColumns,
                         run.outputStrides);
        V::load(run.ahead[stepsPerUnit - 1]).store(values + M::kOscRaw);
        V::load(run.ahead[stepsPerUnit - 1] + 4).store(values + M::kOsc);
        return false; // imports nobody hears moved once for the unit above
    }
    return true;
}

[[gnu::always_inline]] inline bool oscillatorsStep(const VoiceRun& run) {
    return run.runOscillators && !run.oscillatorsAhead;
}

// The per-value sources (LFOs, mappers) at the unit's control value q: they change every four frames.
[[gnu::always_inline]] inline void takeControlValues(VoiceRun& run, std::int32_t u, std::int32_t q) {
    float* values = run.voice->sourceValues;
    const std::int32_t v = 4 * (run.start + u) + q;
    for (int i = 0; i < kControlSources; ++i)
        values[run.controls[i].source] = run.controlWindows[i][v];
}

// One step's work before the filters, in three parts (two voices side by side run each part of
// both before the next, so that both voices' oscillators are in flight together): ramps and
// imports, noise and per-value buffers, lags; the oscillators; the small sections, multiples.
// k counts the unit's steps, f its frames; importsMoving: the imports are heard and move in the
// unit (importsMove).
[[KORVANE_RENDER_STEP]] inline void stepBeforeOscillators(VoiceRun& run, std::int32_t u, std::int32_t f,
                                                          std::int32_t sub, bool importsMoving) {
    Korvane_OscVoice& voice = *run.voice;
    float* values = voice.sourceValues;
    // Ramps and imports.
    if (oscillatorsStep(run) && run.oscSelectors->rampsMove) Korvane_OscCore::advanceRamps(voice);
    if (run.filterRampsMove) Korvane_Ladder::advanceRamps(voice);
    if (run.multipleRampsMove) Korvane_VoiceUtilities::advanceRamps(voice);
    if (importsMoving) advanceImports(values, voice.importSteps);
    // Per-frame noise and per-value buffers.
    if (sub == 0) {
        const std::int32_t frame = kUnitFrames * u + f;
        if (run.runNoise) {
            values[M::kWhite] = voice.white[frame];
            values[M::kPink] = voice.pink[frame];
        }
        if (run.controlsHeard && (f & 3) == 0) takeControlValues(run, u, f >> 2);
    }
    // The sections.
    if (run.runLags) Korvane_VoiceUtilities::lagStep(voice, *run.smallSelectors);
}

[[KORVANE_RENDER_STEP]] inline void stepOscillators(VoiceRun& run, std::int32_t k) {
    Korvane_OscVoice& voice = *run.voice;
    float* values = voice.sourceValues;
    if (run.oscillatorsAhead) {
        static_assert(M::kOsc == M::kOscRaw + 4);
        V::load(run.ahead[k]).store(values + M::kOscRaw);
        V::load(run.ahead[k] + 4).store(values + M::kOsc);
    } else if (run.runOscillators) {
        Korvane_OscCore::step(voice, *run.oscSelectors, run.stepIncrement, run.oscShapes, &run.oscKeep);
    }
}

// stepOscillators for two voices, each part of the oscillators' step for both in turn.
[[KORVANE_RENDER_STEP]] inline void stepOscillatorsPair(VoiceRun& a, VoiceRun& b, std::int32_t k) {
    if (!oscillatorsStep(a) || !oscillatorsStep(b)) {
        stepOscillators(a, k);
        stepOscillators(b, k);
        return;
    }
    // Both inlined by force: out of line (the pair step is too large for the inliner) each call
    // took its phases through memory and left the other voice's work waiting.
    const auto phases = [](VoiceRun& run) KORVANE_RENDER_STEP_LAMBDA {
        return Korvane_OscCore::stepPhases(*run.voice, *run.oscSelectors, run.stepIncrement, run.oscShapes,
                                           &run.oscKeep);
    };
    const auto waves = [](VoiceRun& run, const Korvane_OscCore::StepPhases& p) KORVANE_RENDER_STEP_LAMBDA {
        V raw, level;
        Korvane_OscCore::stepWaves(*run.voice, *run.oscSelectors, p, raw, level, run.oscShapes, &run.oscKeep);
        raw.store(run.voice->sourceValues + M::kOscRaw);
        level.store(run.voice->sourceValues + M::kOsc);
    };
    const Korvane_OscCore::StepPhases phasesA = phases(a);
    const Korvane_OscCore::StepPhases phasesB = phases(b);
    waves(a, phasesA);
    waves(b, phasesB);
}

[[KORVANE_RENDER_STEP]] inline void stepAfterOscillators(VoiceRun& run) {
    Korvane_OscVoice& voice = *run.voice;
    if (run.runSmallSections)
        Korvane_VoiceUtilities::smallSectionsStep(voice, *run.smallSelectors, run.q, run.inverseQ);
    if (run.runMultiples) Korvane_VoiceUtilities::multipleStep(voice, *run.smallSelectors);
}

[[gnu::always_inline]] inline void stepBeforeFilters(VoiceRun& run, std::int32_t u, std::int32_t k,
                                                     std::int32_t f, std::int32_t sub, bool importsMoving) {
    stepBeforeOscillators(run, u, f, sub, importsMoving);
    stepOscillators(run, k);
    stepAfterOscillators(run);
}

// Whether the unit's steps advance the imports (made after its head).
inline bool unitImportsMove(const VoiceRun& run) {
    return run.importsHeard && importsMove(run.voice->sourceValues, run.voice->importSteps);
}

// Whether source s holds one value through a unit's steps: the constants, the values the set-up
// takes once per chunk, and the imports where the unit does not move them (importsMoving false).
inline bool holdsThroughUnit(std::int32_t s, bool importsMoving) {
    switch (s) {
    case M::kNone:
    case M::kCurrent:
    case M::kVelocity:
    case M::kRandom:
    case M::kAlternate:
    case M::kStackIndex:
    case M::kUnused:
    case M::kNotOffered:
        return true;
    default:
        break;
    }
    if (!importsMoving)
        for (std::int32_t i : kImportSources)
            if (s == i) return true;
    return false;
}

// How long the filters' coefficient and resonance modulation hold: their ramps stand and every
// source they read holds through the unit, or through each of its control values (a per-value
// source among them), so each step would make them anew with the same bits. Such a unit makes
// them once (or once per value), and the ladder's terms of the coefficient and resonance alone
// (its divisions among them) are then made once too, outside the steps' loop.
enum CoefficientHold : int { kHoldsNot = 0, kHoldsThroughUnit = 1, kHoldsThroughValue = 2 };
inline int coefficientHold(const VoiceRun& run, bool importsMoving) {
    if (!run.runFilters || run.filterRampsMove) return kHoldsNot;
    const Korvane_Ladder::Selectors& sel = *run.filterSelectors;
    int hold = kHoldsThroughUnit;
    const auto take = [&](std::int32_t s) {
        if (holdsThroughUnit(s, importsMoving)) return true;
        for (int i = 0; i < kControlSources; ++i)
            if (run.controlsHeard && s == run.controls[i].source) {
                hold = kHoldsThroughValue;
                return true;
            }
        return false;
    };
    for (int lane = 0; lane < 2; ++lane)
        if (!take(sel.fm1[lane]) || !take(sel.fm2[lane]) || !take(sel.resonanceCv[lane])) return kHoldsNot;
    return hold;
}

// The steps of a unit, body(k, f, sub) for step k, frame f, sub-step sub: frame after frame, or
// where the coefficient holds (Hold) value after value, perValue(q) before the steps of each
// control value q where it holds only so long. The same steps in the same order.
template <int Hold, class PerValue, class Body>
[[gnu::always_inline]] inline void unitStepsBy(std::int32_t F, PerValue perValue, Body body) {
    static_assert(kUnitFrames == 16);
    if constexpr (Hold == kHoldsNot) {
        for (std::int32_t k = 0, f = 0; f < kUnitFrames; ++f)
            for (std::int32_t sub = 0; sub < F; ++sub, ++k)
                body(k, f, sub);
    } else {
        for (std::int32_t q = 0, k = 0; q < 4; ++q) {
            if constexpr (Hold == kHoldsThroughValue) perValue(q);
            for (std::int32_t f = 4 * q; f < 4 * q + 4; ++f)
                for (std::int32_t sub = 0; sub < F; ++sub, ++k)
                    body(k, f, sub);
        }
    }
}

// Whether step n (of the chunk) makes the filters' side outputs.
[[gnu::always_inline]] inline bool sideOutputsAt(const VoiceRun& run, std::int32_t n) {
    return run.filterSideOutputsHeard || n == run.steps - 1;
}

template <bool Calibrated> [[KORVANE_RENDER_STEP]] inline void filterStepOf(VoiceRun& run, std::int32_t n) {
    if (!run.runFilters) return;
    if (sideOutputsAt(run, n))
        Korvane_Ladder::filterStep<Calibrated>(*run.voice, *run.filterSelectors, run.cutoffTable);
    else
        Korvane_Ladder::filterStep<Calibrated, false>(*run.voice, *run.filterSelectors, run.cutoffTable);
}

// The outputs; their DC blockers run after the steps.
[[gnu::always_inline]] inline void stepOutputs(VoiceRun& run, std::int32_t n) {
    const float* values = run.voice->sourceValues;
    float* oversampled = run.voice->oversampled;
    oversampled[2 * n] = values[run.out1B] + values[run.out1];
    oversampled[2 * n + 1] = values[run.out2B] + values[run.out2];
}

// A unit's steps, frame by frame, F steps each: no division in the step.
// The filters' coefficient is made before the oscillators where its sources allow (off the
// step's chain, as in the pair step); where it holds (Hold, coefficientHold), once for the unit
// or for each of its control values.
template <bool Calibrated, int Hold>
[[gnu::always_inline]] inline void unitStepsOf(VoiceRun& run, std::int32_t u, bool importsMoving) {
    const std::int32_t F = run.F;
    const std::int32_t stepsPerUnit = kUnitFrames * F;
    const bool coefficientFirst =
        Hold != kHoldsNot ||
        (run.runFilters && Korvane_Ladder::coefficientReadsNoLaterSection(*run.filterSelectors));
    // Held: what the steps would make or read anew, with the same bits, at every step.
    Korvane_Ladder::FilterStepCoefficient standing{};
    V drive{}, resonance{}, feedback{}, scale{};
    const auto makeStanding = [&] {
        standing = Korvane_Ladder::filterStepCoefficient<Calibrated>(*run.voice, *run.filterSelectors,
                                                                     run.cutoffTable);
    };
    if constexpr (Hold != kHoldsNot) {
        if (Hold == kHoldsThroughUnit) makeStanding();
        drive = V::load(run.voice->drive.value);
        resonance = V::load(run.voice->resonance.value);
        feedback = V::splat(run.voice->feedbackCoefficient);
        scale = Korvane_Ladder::outputScale(drive);
    }
    const auto step = [&](std::int32_t k, std::int32_t f, std::int32_t sub) __attribute__((always_inline)) {
        const std::int32_t n = u * stepsPerUnit + k;
        if (!coefficientFirst) {
            stepBeforeFilters(run, u, k, f, sub, importsMoving);
            filterStepOf<Calibrated>(run, n);
            stepOutputs(run, n);
            return;
        }
        stepBeforeOscillators(run, u, f, sub, importsMoving);
        Korvane_Ladder::FilterStepCoefficient coefficient;
        if constexpr (Hold != kHoldsNot)
            coefficient = standing;
        else
            coefficient = Korvane_Ladder::filterStepCoefficient<Calibrated>(*run.voice, *run.filterSelectors,
                                                                            run.cutoffTable);
        stepOscillators(run, k);
        stepAfterOscillators(run);
        const Korvane_Ladder::FilterStepInputs inputs = {
            coefficient.G, Korvane_Ladder::filterStepInput(*run.voice, *run.filterSelectors),
            coefficient.resonanceMod};
        if constexpr (Hold != kHoldsNot) {
            if (sideOutputsAt(run, n))
                Korvane_Ladder::stepWithCoefficient<true>(inputs.G, drive, resonance, inputs.input,
                                                          inputs.resonanceMod, feedback, scale, *run.voice);
            else
                Korvane_Ladder::stepWithCoefficient<false>(inputs.G, drive, resonance, inputs.input,
                                                           inputs.resonanceMod, feedback, scale, *run.voice);
        } else if (sideOutputsAt(run, n))
            Korvane_Ladder::stepFromInputs<true>(inputs, *run.voice);
        else
            Korvane_Ladder::stepFromInputs<false>(inputs, *run.voice);
        stepOutputs(run, n);
    };
    // Per value: the value's sources taken as its first step takes them (again there, the same
    // bits), then the coefficient from them; nothing else it reads moves at that step.
    unitStepsBy<Hold>(
        F,
        [&](std::int32_t q) __attribute__((always_inline)) {
            takeControlValues(run, u, q);
            makeStanding();
        },
        step);
}
template <bool Calibrated> [[gnu::always_inline]] inline void unitSteps(VoiceRun& run, std::int32_t u) {
    const bool importsMoving = unitImportsMove(run);
    switch (coefficientHold(run, importsMoving)) {
    case kHoldsThroughUnit:
        unitStepsOf<Calibrated, kHoldsThroughUnit>(run, u, importsMoving);
        break;
    case kHoldsThroughValue:
        unitStepsOf<Calibrated, kHoldsThroughValue>(run, u, importsMoving);
        break;
    default:
        unitStepsOf<Calibrated, kHoldsNot>(run, u, importsMoving);
        break;
    }
}

// At "Good" a voice's frames leave one frame late: its one decimating stage passes the band below
// 4 kHz 0.99 frames sooner than the two of "High", so the voice mixers' levels and the voices
// beside it would meet its waveform a frame early.
inline void delayOneFrame(Korvane_OscVoice& voice, float* left, float* right, std::int32_t frames) {
    if (frames <= 0) return;
    const float lastLeft = left[frames - 1], lastRight = right[frames - 1];
    std::memmove(left + 1, left, sizeof(float) * static_cast<std::size_t>(frames - 1));
    std::memmove(right + 1, right, sizeof(float) * static_cast<std::size_t>(frames - 1));
    left[0] = voice.lateFrame[0];
    right[0] = voice.lateFrame[1];
    voice.lateFrame[0] = lastLeft;
    voice.lateFrame[1] = lastRight;
}

// 10. The DC blockers and the decimation into the work buffers, after the steps: inside the
// step loop the blockers' states would not stay in registers. At 4x the first stage runs with
// the blockers and leaves its frames packed in place for the second. dc: the blockers' states
// (see dcBlockAndDecimate), kept by finishVoice.
[[gnu::always_inline]] inline void blockAndDecimate(VoiceRun& run, float dc[4]) {
    Korvane_OscVoice& voice = *run.voice;
    const float* oversampled = voice.oversampled;
    const std::int32_t channel = run.record->outputChannel;
    const float dcG = run.dcG;
    if (!run.silent && channel + 1 < AM_CircuitContext::kWorkChannels) {
        float* left = run.ctx->work[channel] + 16 * run.start;
        float* right = run.ctx->work[channel + 1] + 16 * run.start;
        bool rightSilent = false;
#if KORVANE_VEC4_AVX2_FMA
        rightSilent = rightChannelSilent(voice, run.out2, run.out2B, dc);
#endif
        dcBlockAndDecimate(oversampled, run.frames, run.F, dcG, dc, voice, left, right, rightSilent);
        // Only the left-channel path leaves the right states as they were (+0).
        voice.rightStatesZero = rightSilent && run.F == 4 ? 1 : 0;
        if (run.F == 2) delayOneFrame(voice, left, right, run.frames);
    } else if (!run.silent) {
        voice.rightStatesZero = 0;
        // No channel to write: the blockers alone keep their state moving.
        // Rounded as the vector blockers round (DcBlockers): fused where they fuse.
        const auto blockerStep = [dcG](float difference, float lastOut) {
#if KORVANE_VEC4_AVX2_FMA
            return std::fma(dcG, lastOut, difference);
#else
            return difference + dcG * lastOut;
#endif
        };
        for (std::int32_t n = 0; n < run.steps; ++n) {
            const float o0 = oversampled[2 * n], o1 = oversampled[2 * n + 1];
            dc[2] = blockerStep(o0 - dc[0], dc[2]);
            dc[3] = blockerStep(o1 - dc[1], dc[3]);
            dc[0] = o0;
            dc[1] = o1;
        }
    }
}

inline void loadBlockers(const Korvane_OscVoice& voice, float dc[4]) {
    dc[0] = voice.dcInPrevious[0];
    dc[1] = voice.dcInPrevious[1];
    dc[2] = voice.dcOutPrevious[0];
    dc[3] = voice.dcOutPrevious[1];
}

// Steps 10 (the blockers' states) to 14. publish false: a later voice of the same call publishes
// the catch phases and tuning aid over this one's (nobody reads them in between).
[[gnu::always_inline]] inline void finishVoice(VoiceRun& run, const float dc[4], bool publish = true) {
    Korvane_OscVoice& voice = *run.voice;
    const Korvane_OscParams& block = *run.block;
    AM_CircuitContext& ctx = *run.ctx;
    Korvane_Osc* module = run.module;
    const bool silent = run.silent;
    const float* values = voice.sourceValues;
    // A NaN fed in once would stay in the blocker for the voice's life. Finite: x - x is 0 (a
    // NaN or infinity gives NaN), so the four are kept or zeroed at once.
    const __m128 states = _mm_loadu_ps(dc);
    const __m128 kept = _mm_and_ps(states, _mm_cmpeq_ps(_mm_sub_ps(states, states), _mm_setzero_ps()));
    _mm_storel_pi(reinterpret_cast<__m64*>(voice.dcInPrevious), kept);
    _mm_storeh_pi(reinterpret_cast<__m64*>(voice.dcOutPrevious), kept);

    // 11. CV outputs: a ramp over the chunk's control values from one step above the last end.
    const std::int32_t cvSelectors[2] = {Korvane_OscCore::safeSelector(block.selectors[S::kCVSource1]),
                                         Korvane_OscCore::safeSelector(block.selectors[S::kCVSource2])};
    const std::int32_t valueCount = 4 * run.units;
    for (int c = 0; c < 2; ++c) {
        const float now = values[cvSelectors[c]];
        const float before = run.starting ? now : voice.cvEnd[c];
        const std::int32_t buffer = block.outputBuffer + c;
        if (buffer > 0 && buffer < AM_CircuitContext::kMaxSources) {
            float* window = ctx.modWindows[buffer] + run.firstValue;
            const float stepSize = (now - before) / static_cast<float>(valueCount);
            if (stepSize == 0.0f) {
                // A CV that stands: every step's product is that signed zero, exactly, so each
                // value is the same sum (fused or not), stored four at a time.
                const float same = before + stepSize;
                const float four[4] = {same, same, same, same};
                for (std::int32_t i = 0; i < valueCount; i += 4)
                    std::memcpy(window + i, four, sizeof four);
            } else {
                // Four values a vector (four per unit), each the product and sum it takes alone.
                const V from = V::splat(before), by = V::splat(stepSize);
                for (std::int32_t i = 0; i < valueCount; i += 4) {
                    const float n = static_cast<float>(i + 1);
                    (from + by * V::set(n, n + 1.0f, n + 2.0f, n + 3.0f)).store(window + i);
                }
            }
            window[valueCount - 1] = now;
        }
        voice.cvEnd[c] = now;
    }

    // 12. State kept: accumulators in [0, 1), the catch phases (last voice wins). A voice that
    // steps nothing and does not start has them as the last chunk's reduce left them.
    // Mostly all four lie in [0, 1) without a sign bit (reduceAccumulators' own first test): no call.
    const __m128 accumulators = _mm_loadu_ps(voice.phaseAccumulator);
    const bool inside = _mm_movemask_ps(_mm_and_ps(_mm_cmpge_ps(accumulators, _mm_setzero_ps()),
                                                   _mm_cmplt_ps(accumulators, _mm_set1_ps(1.0f)))) == 0xF &&
                        _mm_movemask_ps(accumulators) == 0;
    if ((!run.noSteps || run.starting) && !inside) Korvane_OscCore::reduceAccumulators(voice);
    for (int lane = 0; lane < 4 && !silent && publish; ++lane) {
        float p = voice.phaseAccumulator[lane] + voice.phaseOffset[lane];
        p -= std::floor(p);
        if (!(p >= 0.0f && p < 1.0f)) p = 0.0f;
        module->catchPhases[lane].store(p, std::memory_order_relaxed);
    }
    if (!silent && publish) module->publishFilterTuning(voice);

    // 13. The displayed voice refreshes the sequencer's editor data.
    if (ctx.currentVoice == run.record->voiceNumber) {
        const std::uint64_t mark =
            static_cast<std::uint64_t>(std::max<std::int64_t>(0, ctx.samplePosition + run.start));
        Korvane_SeqClock::writeDisplay(voice, block, module->sequencer, mark);
    }

    // 14.
    voice.needsInit = 0;
}

// One voice for one chunk. cosine and white: the routine's own table and noise generator. The
// caller holds the floating-point guard.
template <bool Calibrated>
void renderVoice(std::int32_t& chunkStart, std::int32_t& chunkLength, AM_RunRecord& record,
                 AM_ProcessContext& context, const float* cosine, std::atomic<std::uint32_t>& white) {
    VoiceRun run;
    if (!setUpVoice<Calibrated>(run, chunkStart, chunkLength, record, context, cosine, white)) return;
    for (std::int32_t u = 0; u < run.units; ++u)
        if (unitHead(run, u)) unitSteps<Calibrated>(run, u);
    float dc[4];
    loadBlockers(*run.voice, dc);
    blockAndDecimate(run, dc);
    finishVoice(run, dc);
}

} // namespace KORVANE_SIMD_NAMESPACE
} // namespace Korvane_OscRenderBody
