// The per-voice VCA and panner: its parameters, the window of its VCA and modulation sources, the
// equal-power mix into the stereo pair, and the end of the voice once its VCA source has stopped.
#include "voices/AM_SimpleVoiceMixer.h"

#include "engine/AM_CircuitContext.h"
#include "params/AM_ParameterRow.h"
#include "params/AM_RelaxedAccess.h"
#include "params/AM_RunFlags.h"
#include "params/ParameterInfo.h"

#include <emmintrin.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

namespace {

constexpr std::uint32_t kMixFloat = AM_ParamKind::kFloat;
constexpr std::uint32_t kMixInt = AM_ParamKind::kInteger;

constexpr AM_ParameterRow kMixerRows[AM_SimpleVoiceMixer::kParameterCount] = {
    {"Pan", "Pan", kMixFloat, -100, 100, 0, 0xF},
    {"Vol", "Volume", kMixFloat, 0, 100, 30, 0xF},
    {"Gate", "Gate", kMixInt, 0, 0, 0, 0x10110},
    {"VCA", "VCA", kMixInt, 0, 0, 0, 0x500010},
    {"ModSrc", "Modulation", kMixInt, 0, 0, 0, 0x10, 0, 0, "ModDpt"},
    {"ModDpt", "ModDepth", kMixFloat, -100, 100, 0, 0xF},
    {"PanSrc", "PanModulation", kMixInt, 0, 0, 0, 0x10, 0, 0, "PanDpt"},
    {"PanDpt", "PanModDepth", kMixFloat, -100, 100, 0, 0xF},
    {"AttS", "AttackSmooth", kMixInt, 0, 1, 1, 0},
};

const auto& mixerTable() {
    return AM_parameterTable<kMixerRows>();
}

const AM_NameSlot kAttackSmoothNames[2] = {"off", "on"};

constexpr float kAttackStep = 1.0f / 64.0f;
alignas(16) constexpr float kSilentWindow[AM_CircuitContext::kWindowValues] = {};

// A source's window; source 0 ("none") and unknown sources read as silence.
const float* mixerWindow(const AM_CircuitContext& ctx, std::int32_t source) {
    return source > 0 && source < AM_CircuitContext::kMaxSources ? ctx.modWindows[source] : kSilentWindow;
}

// Whether x + step gives x back, bit for bit.
inline bool mixerAddsNothing(float x, float step) {
    return std::bit_cast<std::uint32_t>(x + step) == std::bit_cast<std::uint32_t>(x);
}

// Whether no control value of [first, end) moves the envelope: mixerAddsNothing for each one's
// step, all four lanes at a time (the same operations; the span is whole groups of four).
inline bool mixerEnvelopeStands(float envelope, float depth, const float* modIn, const float* envelopeIn,
                                std::int32_t first, std::int32_t end) {
    const __m128 env = _mm_set1_ps(envelope), d = _mm_set1_ps(depth), one = _mm_set1_ps(1.0f),
                 quarter = _mm_set1_ps(0.25f);
    __m128 differ = _mm_setzero_ps();
    for (std::int32_t i = first; i < end; i += 4) {
        const __m128 target =
            _mm_mul_ps(_mm_add_ps(_mm_mul_ps(d, _mm_loadu_ps(modIn + i)), one), _mm_loadu_ps(envelopeIn + i));
        const __m128 step = _mm_mul_ps(_mm_sub_ps(target, env), quarter);
        differ = _mm_or_ps(differ, _mm_xor_ps(_mm_add_ps(env, step), env));
    }
    // Every bit of every lane zero: each 32-bit lane compares equal to 0.
    return _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_castps_si128(differ), _mm_setzero_si128())) == 0xFFFF;
}

// The span's frames with gains that stand: per frame the products of the frame loop below, four
// frames a vector. Each row is read, cleared and written in the frame loop's order, so rows that
// are one and the same come out as there.
template <bool kTwoInputs>
void mixerStandingGains(float* inLeft, float* inRight, float* outLeft, float* outRight, std::int32_t first,
                        std::int32_t frames, float leftGain, float rightGain) {
    const __m128 l = _mm_set1_ps(leftGain), r = _mm_set1_ps(rightGain), zero = _mm_setzero_ps();
    for (std::int32_t k = first; k < first + frames; k += 4) {
        const __m128 a = _mm_load_ps(inLeft + k);
        const __m128 b = kTwoInputs ? _mm_load_ps(inRight + k) : a;
        _mm_store_ps(inLeft + k, zero);
        if constexpr (kTwoInputs) _mm_store_ps(inRight + k, zero);
        _mm_store_ps(outLeft + k, _mm_add_ps(_mm_load_ps(outLeft + k), _mm_mul_ps(l, a)));
        _mm_store_ps(outRight + k, _mm_add_ps(_mm_load_ps(outRight + k), _mm_mul_ps(r, b)));
    }
}

// What a mixer's run takes from its record's module, block and channels and the span alone: the
// same for every voice of a group. The targets of the last pan value are kept with it; panFixed:
// no source moves the pan, so that value and its targets are every voice's.
struct MixerSetUp {
    AM_SimpleVoiceMixer* self;
    const AM_SimpleVoiceMixerParams* p;
    std::int32_t in, out, firstStep, steps;
    float volume, depth;
    bool hasTargets, panFixed;
    std::uint32_t panBits;
    float leftTarget, rightTarget;
};

// The pan and volume targets of a pan value.
inline void mixerTargets(MixerSetUp& up, float pan) {
    const float position = std::clamp(pan, -100.0f, 100.0f) * 0.005f + 0.5f;
    up.rightTarget = std::sqrt(position) * up.volume;
    up.leftTarget = std::sqrt(1.0f - position) * up.volume;
    up.panBits = std::bit_cast<std::uint32_t>(pan);
    up.hasTargets = true;
}

// false: the record or span is out of range, nothing runs.
template <bool kTwoInputs>
[[gnu::always_inline]] inline bool mixerSetUp(std::int32_t start, std::int32_t length,
                                              const AM_RunRecord& record, MixerSetUp& up) {
    up.self = static_cast<AM_SimpleVoiceMixer*>(record.module);
    up.p = static_cast<const AM_SimpleVoiceMixerParams*>(record.parameterBlock);
    // Each range as one unsigned compare: start 0..3, length 1..4 - start, the channels inside.
    if (!up.self || !up.p || static_cast<std::uint32_t>(start) > 3u ||
        static_cast<std::uint32_t>(length) - 1u >= static_cast<std::uint32_t>(4 - start))
        return false;
    up.in = record.inputChannel + up.p->inputOffset;
    up.out = record.outputChannel + up.p->outputChannel;
    constexpr std::uint32_t kLastIn = AM_CircuitContext::kWorkChannels - (kTwoInputs ? 2 : 1),
                            kLastOut = AM_CircuitContext::kWorkChannels - 2;
    if (static_cast<std::uint32_t>(up.in) > kLastIn || static_cast<std::uint32_t>(up.out) > kLastOut)
        return false;
    up.firstStep = 4 * start;
    up.steps = 4 * length;
    up.volume = up.p->volume * 0.01f;
    up.depth = up.p->modDepth * 0.01f;
    up.hasTargets = false;
    // Pan source 0 and unknown sources read as silence, the same for every voice.
    const AM_SimpleVoiceMixerParams* p = up.p;
    up.panFixed = !(p->panSource > 0 && p->panSource < AM_CircuitContext::kMaxSources);
    if (up.panFixed)
        mixerTargets(up, p->panDepthAsPan && p->panSource == 0
                             ? p->panModDepth
                             : p->panModDepth * kSilentWindow[up.firstStep] + p->pan);
    return true;
}

// One voice's mix (record: its copy, for its state and flags): its sources and inputs from
// context, its mix onto the channels of into.
template <bool kTwoInputs>
[[gnu::always_inline]] inline void mixVoiceWith(MixerSetUp& up, std::int32_t length, AM_RunRecord& record,
                                                AM_ProcessContext& context, AM_ProcessContext& into) {
    auto* v = static_cast<AM_SimpleVoiceMixerVoice*>(record.voiceState);
    if (!v) return;
    const AM_SimpleVoiceMixerParams* p = up.p;
    auto& ctx = static_cast<AM_CircuitContext&>(context);
    const std::int32_t in = up.in, out = up.out, firstStep = up.firstStep, steps = up.steps;

    // 1.-2. Pan and volume targets, found again only for another pan value (a source's: with
    // none, the set-up's).
    if (!up.panFixed) {
        const float pan = p->panModDepth * ctx.modWindows[p->panSource][firstStep] + p->pan;
        if (!up.hasTargets || std::bit_cast<std::uint32_t>(pan) != up.panBits) mixerTargets(up, pan);
    }
    const float leftTarget = up.leftTarget, rightTarget = up.rightTarget;
    auto* self = up.self;

    // 3. The VCA source through the table of selectable sources, the amplitude modulation.
    const std::int32_t vcaSource = ctx.selectorSource(p->vca);
    const float* envelopeIn = mixerWindow(ctx, vcaSource);
    const float* modIn = mixerWindow(ctx, p->modSource);
    const float depth = up.depth;

    // 4. A starting voice.
    bool immediate = false;
    if (v->startPending) {
        record.flags &= ~AM_SimpleVoiceMixer::kEndedFlag;
        v->leftGain = v->rightGain = v->envelope = 0.0f;
        if constexpr (!kTwoInputs) v->fadeCountdown = 0;
        v->attackRamp = 0.0f;
        immediate = self->getAttackSmooth() == 0;
    }

    // 5. A linked mixer may end the voice only when the one before it found its source stopped.
    bool mayEnd = true;
    if (p->inputOffset != 0) {
        mayEnd = (record.flags & AM_SimpleVoiceMixer::kEndedFlag) != 0;
        record.flags &= ~AM_SimpleVoiceMixer::kEndedFlag;
    }

    // 6. Fade-out: a squared linear ramp over 28 units.
    if (v->fadeCountdown != 0) {
        v->fadeCountdown -= length;
        if (v->fadeCountdown < 1) record.flags |= AM_SimpleVoiceMixer::kEndedFlag;
        float level = v->fadeLevel;
        const float change =
            (std::max(0.0f, level - static_cast<float>(length) / AM_SimpleVoiceMixer::kFadeUnits) - level) /
            static_cast<float>(steps);
        for (std::int32_t i = firstStep; i < firstStep + steps; ++i) {
            level += change;
            v->fadeBuffer[i] = level * level * envelopeIn[i];
        }
        v->fadeLevel = level;
        envelopeIn = v->fadeBuffer;
    }

    // 7. The VCA source has stopped.
    if (vcaSource >= 0 && vcaSource < AM_CircuitContext::kMaxSources && ctx.modActivity[vcaSource] == 0 &&
        mayEnd)
        record.flags |= AM_SimpleVoiceMixer::kEndedFlag;

    // 8. Gains.
    float left = v->leftGain, right = v->rightGain, envelope = v->envelope, ramp = v->attackRamp;
    float leftStep = 0.0f, rightStep = 0.0f;
    if (immediate) {
        left = leftTarget;
        right = rightTarget;
        envelope = (depth * modIn[firstStep] + 1.0f) * envelopeIn[firstStep];
        ramp = 1.0f;
    } else {
        const float frames = static_cast<float>(16 * length);
        leftStep = (leftTarget - left) / frames;
        rightStep = (rightTarget - right) / frames;
    }

    // 9.-10. Per control step the envelope moves linearly over its 4 samples.
    float* inLeft = ctx.work[in];
    [[maybe_unused]] float* inRight = ctx.work[kTwoInputs ? in + 1 : in];
    auto& target = static_cast<AM_CircuitContext&>(into);
    float* outLeft = target.work[out];
    float* outRight = target.work[out + 1];
    // Held notes mostly stand: gains on their targets (or so near that a step adds nothing), the
    // envelope likewise, the attack done. Then nothing moves and the frames need no serial chain.
    bool standing = !(ramp < 1.0f) && mixerAddsNothing(left, leftStep) && mixerAddsNothing(right, rightStep);
    static_assert(AM_CircuitContext::kWindowValues % 4 == 0);
    standing =
        standing && mixerEnvelopeStands(envelope, depth, modIn, envelopeIn, firstStep, firstStep + steps);
    if (standing)
        mixerStandingGains<kTwoInputs>(inLeft, inRight, outLeft, outRight, 4 * firstStep, 4 * steps,
                                       left * envelope, right * envelope);
    for (std::int32_t i = firstStep; !standing && i < firstStep + steps; ++i) {
        const float d = ((depth * modIn[i] + 1.0f) * envelopeIn[i] - envelope) * 0.25f;
        for (std::int32_t k = 4 * i; k < 4 * i + 4; ++k) {
            envelope += d;
            left += leftStep;
            right += rightStep;
            float level = envelope;
            if (ramp < 1.0f) {
                level *= ramp;
                ramp = std::min(1.0f, ramp + kAttackStep);
            }
            if constexpr (kTwoInputs) {
                const float a = inLeft[k], b = inRight[k];
                inLeft[k] = 0.0f;
                inRight[k] = 0.0f;
                outLeft[k] += left * level * a;
                outRight[k] += right * level * b;
            } else {
                const float x = inLeft[k];
                inLeft[k] = 0.0f;
                outLeft[k] += left * level * x;
                outRight[k] += right * level * x;
            }
        }
    }
    v->leftGain = left;
    v->rightGain = right;
    v->envelope = envelope;
    v->attackRamp = ramp;
    // 11.
    v->startPending = 0;
}

constexpr std::int32_t kMixerOutsideVoice =
    AM_SimpleVoiceMixer::kEndedFlag | AM_RunFlag::kSilentVoice | AM_RunFlag::kUnheardOutputs;

// One voice's mix by one mixer of a group, on that voice's copy of base (its state stateOffset
// bytes on, its flags base's with ended, the voice's ended flag so far); returns the copy's flags.
template <bool kTwoInputs>
[[gnu::always_inline]] inline std::int32_t
mixGroupVoice(MixerSetUp& up, const AM_RunRecord& base, std::ptrdiff_t stateOffset, std::int32_t ended,
              std::int32_t length, AM_ProcessContext& context, AM_ProcessContext& into) {
    AM_RunRecord r; // what the mixer reads of a voice's copy of its record: its state and flags
    r.voiceState = static_cast<char*>(base.voiceState) + stateOffset;
    r.flags = (base.flags & ~kMixerOutsideVoice) | ended;
    mixVoiceWith<kTwoInputs>(up, length, r, context, into);
    return r.flags;
}

// mixGroup for two mixers that run, of one input each (the product's pair): their set-ups held
// as locals through the voices.
void mixGroupOfTwo(std::int32_t length, const AM_RunRecord* const* mixers, MixerSetUp first,
                   MixerSetUp second, const std::ptrdiff_t* stateOffsets, AM_ProcessContext* const* contexts,
                   std::int32_t count, std::int32_t* ended, std::int32_t* flags) {
    AM_ProcessContext& into = *contexts[0];
    for (std::int32_t i = 0; i < count; ++i) {
        const std::int32_t a =
            mixGroupVoice<false>(first, *mixers[0], stateOffsets[i],
                                 ended[i] & AM_SimpleVoiceMixer::kEndedFlag, length, *contexts[i], into);
        const std::int32_t b =
            mixGroupVoice<false>(second, *mixers[1], stateOffsets[i], a & AM_SimpleVoiceMixer::kEndedFlag,
                                 length, *contexts[i], into);
        flags[2 * i] = a;
        flags[2 * i + 1] = b;
        ended[i] = b & AM_SimpleVoiceMixer::kEndedFlag;
    }
}

} // namespace

AM_SimpleVoiceMixer::AM_SimpleVoiceMixer(AM_AudioObjectOwner* owner_, const char* instanceName)
    : AM_AudioObject(owner_, instanceName) {
    numParameters = kParameterCount;
    numChannels = 1;
    numOutputs = 0;
    messageMask |= AM_ModuleFlag::kGateEvents;
}

AM_SimpleVoiceMixer::~AM_SimpleVoiceMixer() = default;

AM_SimpleVoiceMixerVoice* AM_SimpleVoiceMixer::voiceAt(std::int32_t voice) {
    if (!voiceState || voice < 0 || voice >= voiceCount()) return nullptr;
    const std::ptrdiff_t step = voiceStride & ~3;
    return reinterpret_cast<AM_SimpleVoiceMixerVoice*>(static_cast<char*>(voiceState) + voice * step);
}

const ParameterInfo* AM_SimpleVoiceMixer::getParameterInfo(std::int32_t index) {
    return index >= 0 && index < kParameterCount ? &mixerTable().records[index] : nullptr;
}

std::int32_t AM_SimpleVoiceMixer::getParameterValueNames(std::int32_t index, const AM_NameSlot*& names) {
    if (index == kAttackSmooth) {
        names = kAttackSmoothNames;
        return 2;
    }
    names = nullptr;
    return 0;
}

void* AM_SimpleVoiceMixer::getParameterPointer(std::int32_t index) {
    AM_SimpleVoiceMixerParams* p = params();
    if (!p) return nullptr;
    switch (index) {
    case kPan:
        return &p->pan;
    case kVolume:
        return &p->volume;
    case kGate:
        return &p->gate;
    case kVca:
        return &p->vca;
    case kModSource:
        return &p->modSource;
    case kModDepth:
        return &p->modDepth;
    case kPanSource:
        return &p->panSource;
    case kPanModDepth:
        return &p->panModDepth;
    case kAttackSmooth:
        return &p->attackSmooth;
    default:
        return nullptr;
    }
}

void AM_SimpleVoiceMixer::parameterChanged(std::int32_t& index, float& value, float&) {
    if (index != kGate && index != kVca && index != kModSource) return;
    if (void* at = getParameterPointer(index))
        AM_Relaxed::storeInt(at, static_cast<std::int32_t>(std::lround(value)));
}

AM_ProcessRoutine AM_SimpleVoiceMixer::getProcessRoutine(AM_ProcessContext&) {
    return processMode == 2 ? &AM_SimpleVoiceMixer::processTwoInputs : &AM_SimpleVoiceMixer::processOneInput;
}

void AM_SimpleVoiceMixer::reset() {
    for (std::int32_t i = 0; i < voiceCount(); ++i) {
        if (AM_SimpleVoiceMixerVoice* v = voiceAt(i)) {
            v->startPending = 1;
            v->fadeCountdown = 0;
        }
    }
}

void AM_SimpleVoiceMixer::prepare(AM_ProcessContext&) {
    if (AM_SimpleVoiceMixerVoice* v = voiceAt(0)) v->startPending = 1;
    AM_SimpleVoiceMixerParams* p = params();
    if (!p) return;
    p->outputChannel = mixerOutputChannel;
    p->channelCount = 1;
    p->inputOffset = inputOffset;
    p->panDepthAsPan = panDepthAsPan ? 1 : 0;
}

void AM_SimpleVoiceMixer::receiveGateEvent(std::int32_t& voice, std::int32_t& kind, float&, float&,
                                           AM_ProcessContext&) {
    AM_SimpleVoiceMixerVoice* v = voiceAt(voice);
    if (!v) return;
    if (kind == 1) {
        v->startPending = 1;
        v->fadeCountdown = 0;
    } else if (kind == 2) {
        v->fadeCountdown = kFadeUnits;
        v->fadeLevel = 1.0f;
    }
}

void AM_SimpleVoiceMixer::linkTo(std::int32_t offset, AM_SimpleVoiceMixer* mixer) {
    inputOffset = offset;
    partner = mixer;
}

AM_SimpleVoiceMixerParams* AM_SimpleVoiceMixer::getPartnerSharedState() const {
    return partner ? partner->params() : nullptr;
}

std::int32_t AM_SimpleVoiceMixer::getAttackSmooth() {
    const AM_SimpleVoiceMixerParams* p = partner ? partner->params() : params();
    return p ? AM_Relaxed::loadInt(&p->attackSmooth) : 1;
}

void AM_SimpleVoiceMixer::processOneInput(std::int32_t& chunkStart, std::int32_t& chunkLength,
                                          AM_RunRecord& record, AM_ProcessContext& context) {
    MixerSetUp up;
    if (mixerSetUp<false>(chunkStart, chunkLength, record, up))
        mixVoiceWith<false>(up, chunkLength, record, context, context);
}

void AM_SimpleVoiceMixer::processTwoInputs(std::int32_t& chunkStart, std::int32_t& chunkLength,
                                           AM_RunRecord& record, AM_ProcessContext& context) {
    MixerSetUp up;
    if (mixerSetUp<true>(chunkStart, chunkLength, record, up))
        mixVoiceWith<true>(up, chunkLength, record, context, context);
}

bool AM_SimpleVoiceMixer::mixesInGroup(const AM_RunRecord& record, std::int32_t firstRow, std::int32_t rows) {
    if (record.routine != &processOneInput && record.routine != &processTwoInputs) return false;
    const auto* p = static_cast<const AM_SimpleVoiceMixerParams*>(record.parameterBlock);
    if (p == nullptr || record.module == nullptr || record.voiceState == nullptr) return false;
    const std::int32_t in = record.inputChannel + p->inputOffset;
    const std::int32_t inEnd = in + (record.routine == &processTwoInputs ? 2 : 1);
    const std::int32_t out = record.outputChannel + p->outputChannel;
    // The mix inside the rows, the inputs outside them.
    return out >= firstRow && out + 2 <= firstRow + rows && (inEnd <= firstRow || in >= firstRow + rows);
}

void AM_SimpleVoiceMixer::mixGroup(std::int32_t start, std::int32_t length, const AM_RunRecord* const* mixers,
                                   std::int32_t mixerCount, const std::ptrdiff_t* stateOffsets,
                                   AM_ProcessContext* const* contexts, std::int32_t count,
                                   std::int32_t* ended, std::int32_t* flags) {
    constexpr std::int32_t kMost = 4;
    if (mixerCount < 0 || mixerCount > kMost) return;
    // Each mixer's set-up once for all voices; a mixer out of range runs for none, as alone.
    MixerSetUp ups[kMost];
    bool runs[kMost], twoInputs[kMost];
    for (std::int32_t m = 0; m < mixerCount; ++m) {
        const AM_RunRecord& base = *mixers[m];
        twoInputs[m] = base.routine == &processTwoInputs;
        runs[m] =
            base.voiceState != nullptr && (twoInputs[m] ? mixerSetUp<true>(start, length, base, ups[m])
                                                        : mixerSetUp<false>(start, length, base, ups[m]));
    }
    if (mixerCount == 2 && runs[0] && runs[1] && !twoInputs[0] && !twoInputs[1]) {
        mixGroupOfTwo(length, mixers, ups[0], ups[1], stateOffsets, contexts, count, ended, flags);
        return;
    }
    AM_ProcessContext& into = *contexts[0];
    for (std::int32_t i = 0; i < count; ++i) {
        std::int32_t e = ended[i] & kEndedFlag;
        for (std::int32_t m = 0; m < mixerCount; ++m) {
            const AM_RunRecord& base = *mixers[m];
            std::int32_t f = (base.flags & ~kMixerOutsideVoice) | e;
            if (runs[m])
                f = twoInputs[m]
                        ? mixGroupVoice<true>(ups[m], base, stateOffsets[i], e, length, *contexts[i], into)
                        : mixGroupVoice<false>(ups[m], base, stateOffsets[i], e, length, *contexts[i], into);
            flags[i * mixerCount + m] = f;
            e = f & kEndedFlag;
        }
        ended[i] = e;
    }
}
