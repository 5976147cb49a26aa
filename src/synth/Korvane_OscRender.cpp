// Korvane_Osc's process routines: one voice for one chunk, every section in a fixed order at two
// or four times the sample rate, decimated into the circuit's work buffers, with the two CV
// outputs ramped into the module's modulation windows.
//
// The two routines differ only in where the filters take their cutoff coefficient from (the
// formula while the sample rate is unknown, the calibrated table afterwards); each has its own
// cosine table (built at load, before any voice can read it) and its own white-noise generator.
// The body runs on baseline x86-64 or, where the processor has them, on AVX2 + FMA: chosen once
// at load (the state above stays here, in the baseline build, for both).
#include "synth/Korvane_Osc.h"

#include "engine/AM_CircuitContext.h"
#include "engine/AM_FloatingPointGuard.h"
#include "foundation/AM_Addressable.h"
#include "foundation/AM_CpuFeatures.h"
#include "foundation/AM_KernelPath.h"
#include "synth/Korvane_FilterCalibration.h"
#include "synth/Korvane_OscCycle.h"
#include "synth/Korvane_OscRenderBody.h"
#include "synth/Korvane_OscRenderPath.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace {

struct CosineTable {
    alignas(16) float entries[Korvane_OscCore::kTableEntries];
    CosineTable() {
        constexpr double kTwoPi = 6.283185307179586;
        for (int i = 0; i < Korvane_OscCore::kTableEntries; ++i)
            entries[i] = static_cast<float>(-std::cos(kTwoPi * i / Korvane_OscCore::kTableSize));
    }
};

template <bool Calibrated> struct RoutineState {
    static inline const CosineTable cosine{};
    static inline std::atomic<std::uint32_t> white{0};
};

// Asked on first use, which may come from another file's initialiser.
bool avx2FmaAvailable() {
    static const bool available = Korvane_OscRenderAvx2Fma::built() && AM_CpuFeatures::hasAvx2Fma();
    return available;
}

// The path renders take: the best one until a test or benchmark picks another.
constinit AM_KernelPath<Korvane_RenderPath> renderPath{&avx2FmaAvailable};

Korvane_RenderPath activePath() {
    return renderPath.current();
}
// Chosen at load, not on some voice's first render.
[[maybe_unused]] const Korvane_RenderPath kChosenAtLoad = activePath();

// The bodies are built without AddressSanitizer's instrumentation in the sanitizer build (it
// costs minutes of compiling each): what they are handed is checked here instead.
// Only what a body goes on to use: it returns at once without a voice, block or module.
void checkHandedMemory(const AM_RunRecord& record, const AM_ProcessContext& context) {
    if (!record.voiceState || !record.parameterBlock || !record.module) return;
    AM_checkAddressable(record.voiceState, sizeof(Korvane_OscVoice));
    AM_checkAddressable(record.parameterBlock, sizeof(Korvane_OscParams));
    AM_checkAddressable(record.module, sizeof(Korvane_Osc));
    AM_checkAddressable(&context, sizeof(AM_CircuitContext));
}

template <bool Calibrated>
void render(std::int32_t& chunkStart, std::int32_t& chunkLength, AM_RunRecord& record,
            AM_ProcessContext& context) {
    AM_FloatingPointGuard guard;
    const float* cosine = RoutineState<Calibrated>::cosine.entries;
    std::atomic<std::uint32_t>& white = RoutineState<Calibrated>::white;
    checkHandedMemory(record, context);
    if (activePath() == Korvane_RenderPath::kAvx2Fma) {
        if (Calibrated)
            Korvane_OscRenderAvx2Fma::renderVoicesCalibrated(chunkStart, chunkLength, record, context, cosine,
                                                             white);
        else
            Korvane_OscRenderAvx2Fma::renderVoices(chunkStart, chunkLength, record, context, cosine, white);
        return;
    }
    if (Calibrated)
        Korvane_OscRenderBaseline::renderVoicesCalibrated(chunkStart, chunkLength, record, context, cosine,
                                                          white);
    else
        Korvane_OscRenderBaseline::renderVoices(chunkStart, chunkLength, record, context, cosine, white);
}

void renderPair(std::int32_t& chunkStart, std::int32_t& chunkLength, AM_RunRecord& first,
                AM_ProcessContext& firstContext, AM_RunRecord& second, AM_ProcessContext& secondContext) {
    AM_FloatingPointGuard guard;
    const float* cosine = RoutineState<true>::cosine.entries;
    std::atomic<std::uint32_t>& white = RoutineState<true>::white;
    checkHandedMemory(first, firstContext);
    checkHandedMemory(second, secondContext);
    if (activePath() == Korvane_RenderPath::kAvx2Fma) {
        Korvane_OscRenderAvx2Fma::renderVoicePairCalibrated(chunkStart, chunkLength, first, firstContext,
                                                            second, secondContext, cosine, white);
        return;
    }
    Korvane_OscRenderPair::renderBaselineCalibrated(chunkStart, chunkLength, first, firstContext, second,
                                                    secondContext, cosine, white);
}

void renderGroup(std::int32_t& chunkStart, std::int32_t& chunkLength, AM_RunRecord* const* records,
                 AM_ProcessContext* const* contexts, std::int32_t count) {
    AM_FloatingPointGuard guard;
    const float* cosine = RoutineState<true>::cosine.entries;
    std::atomic<std::uint32_t>& white = RoutineState<true>::white;
    count = std::clamp<std::int32_t>(count, 0, Korvane_OscRenderPath::kGroupMost);
    for (std::int32_t i = 0; i < count; ++i)
        checkHandedMemory(*records[i], *contexts[i]);
    if (activePath() == Korvane_RenderPath::kAvx2Fma) {
        Korvane_OscRenderAvx2Fma::renderVoiceGroupCalibrated(chunkStart, chunkLength, records, contexts,
                                                             count, cosine, white);
        return;
    }
    Korvane_OscRenderPair::renderGroupBaselineCalibrated(chunkStart, chunkLength, records, contexts, count,
                                                         cosine, white);
}

} // namespace

// Both routines' tables hold the same cosine.
const float* Korvane_OscCycle::renderTable() {
    return RoutineState<false>::cosine.entries;
}

namespace Korvane_OscRenderPath {

AM_PairRoutine pairRoutineOf(AM_ProcessRoutine routine) {
    // Only the calibrated routine pairs: the other runs only until the rate is known.
    return routine == &Korvane_Osc::renderVoicesCalibrated ? &renderPair : nullptr;
}

GroupRoutine groupRoutineOf(AM_ProcessRoutine routine) {
    return routine == &Korvane_Osc::renderVoicesCalibrated ? &renderGroup : nullptr;
}

bool available(Korvane_RenderPath path) {
    return renderPath.available(path);
}

Korvane_RenderPath current() {
    return renderPath.current();
}

bool use(Korvane_RenderPath path) {
    return renderPath.use(path);
}

Korvane_RenderPath best() {
    return renderPath.best();
}

} // namespace Korvane_OscRenderPath

void Korvane_Osc::renderVoices(std::int32_t& chunkStart, std::int32_t& chunkLength, AM_RunRecord& record,
                               AM_ProcessContext& context) {
    render<false>(chunkStart, chunkLength, record, context);
}

void Korvane_Osc::renderVoicesCalibrated(std::int32_t& chunkStart, std::int32_t& chunkLength,
                                         AM_RunRecord& record, AM_ProcessContext& context) {
    render<true>(chunkStart, chunkLength, record, context);
}

void Korvane_Osc::addSourcesRead(std::uint32_t words[2]) const {
    const auto* block = static_cast<const Korvane_OscParams*>(sharedState);
    if (block == nullptr) return;
    static_assert(offsetof(Korvane_OscParams, ramp2Source) - offsetof(Korvane_OscParams, keySource) ==
                  sizeof(SourcesReadKey::wiring) - sizeof(std::int32_t));
    // The selectors and the wiring after them, in the block and in the key: one compare.
    static_assert(offsetof(Korvane_OscParams, keySource) ==
                  offsetof(Korvane_OscParams, selectors) + sizeof(SourcesReadKey::selectors));
    static_assert(offsetof(SourcesReadKey, wiring) == sizeof(SourcesReadKey::selectors));
    // The lanes' two settings, 16 bytes each: compared word by word, without a call.
    const auto sameLanes = [](const std::int32_t* a, const std::int32_t* b) {
        std::uint64_t x[2], y[2];
        std::memcpy(x, a, sizeof x);
        std::memcpy(y, b, sizeof y);
        return ((x[0] ^ y[0]) | (x[1] ^ y[1])) == 0;
    };
    static_assert(sizeof(SourcesReadKey::fractalType) == 16 && sizeof(SourcesReadKey::tapTheMap) == 16);
    SourcesReadKey& key = sourcesReadKey;
    if (!sourcesReadValid || !sameLanes(key.fractalType, block->fractalType) ||
        !sameLanes(key.tapTheMap, block->tapTheMap) ||
        std::memcmp(&key, reinterpret_cast<const char*>(block) + offsetof(Korvane_OscParams, selectors),
                    sizeof key.selectors + sizeof key.wiring) != 0) {
        std::memcpy(key.selectors, block->selectors, sizeof key.selectors);
        std::memcpy(key.fractalType, block->fractalType, sizeof key.fractalType);
        std::memcpy(key.tapTheMap, block->tapTheMap, sizeof key.tapTheMap);
        std::memcpy(key.wiring, &block->keySource, sizeof key.wiring);
        sourcesReadWords[0] = sourcesReadWords[1] = 0;
        findSourcesRead(*block, sourcesReadWords);
        sourcesReadValid = true;
    }
    words[0] |= sourcesReadWords[0];
    words[1] |= sourcesReadWords[1];
}

void Korvane_Osc::findSourcesRead(const Korvane_OscParams& params, std::uint32_t words[2]) {
    const Korvane_OscParams* block = &params;
    namespace M = Korvane_ModSource;
    const auto add = [words](std::int32_t source) {
        if (source >= 1 && source <= 23)
            words[0] |= 1u << (source - 1);
        else if (source >= 24 && source <= 46)
            words[1] |= 1u << (source - 24);
    };
    const Korvane_OscRenderBody::SectionUse use = Korvane_OscRenderBody::sectionsInUse(*block);
    Korvane_OscRenderBody::Import imports[Korvane_OscRenderBody::kImports];
    Korvane_OscRenderBody::importsOf(*block, imports);
    Korvane_OscRenderBody::RenderSourceSet entry;
    for (const Korvane_OscRenderBody::Import& im : imports) {
        entry = {};
        entry.add(im.source);
        if (use.named.meets(entry)) add(im.buffer);
    }
    const std::int32_t controls[][2] = {
        {M::kLfo1Tri, block->vibratoSource},     {M::kLfo2Tri, block->vibratoSource + 4},
        {M::kLfo1Sqr, block->vibratoSource + 1}, {M::kLfo2Sqr, block->vibratoSource + 5},
        {M::kLfo1Rnd, block->vibratoSource + 2}, {M::kLfo2Rnd, block->vibratoSource + 6},
        {M::kMap1, block->modMap1Source},        {M::kMap2, block->modMap2Source}};
    for (const auto& c : controls) {
        entry = {};
        entry.add(c[0]);
        if (use.named.meets(entry)) add(c[1]);
    }
    // Read once per chunk: the vibrato (LFO1's triangle) and filters 3 and 4's block-rate FM.
    if (block->vibrato != 0.0f) add(block->vibratoSource);
    namespace S = Korvane_OscSelector;
    if (use.sections & Korvane_OscRenderBody::kFilters)
        for (std::int32_t k = 2; k < 4; ++k) {
            add(block->selectors[S::kFilterFreqModSrc1 + k]);
            add(block->selectors[S::kFilterFreqModSrc2 + k]);
        }
    // The mappers rebuild their tap maps in their own render.
    for (std::int32_t map : block->tapTheMap) {
        if (map == 1) add(block->modMap1Source);
        if (map == 2) add(block->modMap2Source);
    }
}

bool Korvane_Osc::reportsReadsOf(std::int32_t parameter) const {
    // Kept in step with getParameterPointer: vibratoSource, modMap1/2Source, ramp1/2Source.
    return parameter == 1 || (parameter >= 27 && parameter <= 30);
}

AM_ProcessRoutine Korvane_Osc::getProcessRoutine(AM_ProcessContext& context) {
    Korvane_OscParams* p = getParams();
    const float rate = context.sampleRate;
    if (!(rate >= 1.0f)) {
        if (p) p->uncalibrated = 1;
        return &Korvane_Osc::renderVoices;
    }
    calibrate(std::max(rate, Korvane_FilterCalibration::kLowestRate));
    if (p) p->uncalibrated = 0;
    return &Korvane_Osc::renderVoicesCalibrated;
}

std::atomic<std::uint32_t>& Korvane_Osc::whiteNoiseState(bool calibrated) {
    return calibrated ? RoutineState<true>::white : RoutineState<false>::white;
}
