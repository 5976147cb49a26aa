// The phaser and flanger: parameter table, the shared sweep and silence bypass, and the two
// process routines.
#include "effects/Mirel_Phaser.h"

#include "params/AM_ParameterRow.h"

#include "effects/AM_EffectRest.h"
#include "effects/Mirel_FastExp2.h"
#include "engine/AM_CircuitContext.h"
#include "foundation/AM_NameSlot.h"
#include "params/ParameterInfo.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>

namespace {

using PhaserParamRow = AM_ParameterRow;

// A row's position is its parameter index: getParameterInfo hands out row i and
// getParameterPointer addresses 4-byte slot i, so moving a row without its index would mismatch
// the description and the stored value. The kInteger rows are read back as integers, the kFloat
// rows as floats.
constexpr PhaserParamRow kPhaserParamRows[Mirel_Phaser::kParameterCount] = {
    {"Type", "Type", AM_ParamKind::kInteger, 0, 1, 0, 0x24, 0},
    {"Rate", "Rate", AM_ParamKind::kFloat, 0, 100, 50, 0xf, 0},
    {"FB", "Feedback", AM_ParamKind::kFloat, 0, 100, 0, 0xf, 0},
    {"Stereo", "Stereo", AM_ParamKind::kFloat, -50, 50, 0, 0xf, 0},
    {"Sync", "Sync", AM_ParamKind::kInteger, 0, 1, 0, 0x4, 0},
    {"Phase", "Phase", AM_ParamKind::kFloat, 0, 100, 0, 0xf, 0},
    {"Wet", "Wet", AM_ParamKind::kFloat, 0, 100, 100, 0xf, 0},
    {"Depth", "Depth", AM_ParamKind::kFloat, 0, 100, 100, 0xf, 3620},
    {"Center", "Center", AM_ParamKind::kFloat, 0, 100, 50, 0xf, 3620},
};

// The table is built on the first call and then lives as long as the program, so the pointers
// getParameterInfo hands out stay valid.
const std::array<ParameterInfo, Mirel_Phaser::kParameterCount>& phaserParameterTable() {
    static const std::array<ParameterInfo, Mirel_Phaser::kParameterCount> table = [] {
        std::array<ParameterInfo, Mirel_Phaser::kParameterCount> t;
        for (std::size_t i = 0; i < t.size(); ++i) {
            t[i] = AM_makeParameter(kPhaserParamRows[i]);
        }
        return t;
    }();
    return table;
}

// "Glossy" and "Flangy" are stored but never offered (the count is 2).
struct PhaserTypeNames {
    AM_NameSlot slots[4];
    PhaserTypeNames() {
        const char* texts[4] = {"Stoned", "Flanged", "Glossy", "Flangy"};
        for (int i = 0; i < 4; ++i)
            AM_fillNameSlot(slots[i], texts[i]);
    }
};

constexpr double kPhaserTwoPi = 6.283185307179586;

// One chunk's settings in the units of the parameter table. The process routines scale and clamp
// them, because modulation can push them outside the table's ranges.
struct PhaserParams {
    float rate, feedback, stereo, phase, wet, depth, center;
    std::int32_t sync;
};

// The block is a row of 4-byte slots seen through two pointer types. Sync holds an integer, and
// its 1 read as a float would be a denormal. The values are listed in the order of the struct's
// fields, which the braces rely on.
PhaserParams readPhaserParams(const void* block) {
    const auto* f = static_cast<const float*>(block);
    const auto* i = static_cast<const std::int32_t*>(block);
    return {f[Mirel_Phaser::kRate],   f[Mirel_Phaser::kFeedback], f[Mirel_Phaser::kStereo],
            f[Mirel_Phaser::kPhase],  f[Mirel_Phaser::kWet],      f[Mirel_Phaser::kDepth],
            f[Mirel_Phaser::kCenter], i[Mirel_Phaser::kSync]};
}

// Into [0, 1) from either side: unclamped modulation may drive the rate below zero, and offsets
// far outside their ranges must not cost a loop per unit.
inline float wrapSweepPhase(float x) {
    // Infinity minus its own floor would be NaN, and a NaN phase would stay in the voice from
    // chunk to chunk.
    if (!std::isfinite(x)) return 0.0f;
    x -= std::floor(x);
    // A tiny negative phase such as -1e-9 rounds up to exactly 1 when its floor of -1 is taken
    // away, so that case is folded to 0 to keep the range half open.
    return x < 1.0f ? x : 0.0f;
}

inline float sweepTriangle(float x) {
    return 2.0f * x < 1.0f ? 2.0f * x : 2.0f - 2.0f * x;
}

// Sweep rate in Hz; with Sync the phase is also set from the song position when resuming.
float phaserSweepRate(const PhaserParams& p, const AM_ProcessContext& ctx, bool resuming, float& phase) {
    // With Sync on, Rate is the length of a sweep in quarter notes: 4 at a tempo of 120 gives 120
    // / 240 = 0.5 Hz. The floor of 0.125 keeps a zero or negative Rate from dividing by zero or
    // running backwards.
    if (p.sync != 0) {
        const double quarters = std::max(0.125, static_cast<double>(p.rate));
        if (resuming) {
            // Song position 10 with a 4-quarter sweep is 2.5 sweeps, so the phase starts at 0.5.
            // The whole sweeps are removed in double precision, before the narrowing to float
            // could blur the fraction late in a long song.
            const double x = ctx.songPosition / quarters;
            phase = wrapSweepPhase(static_cast<float>(x - std::floor(x)));
        }
        return static_cast<float>(ctx.tempo / (60.0 * quarters));
    }
    // The free-running curve gives about 0.033 Hz at Rate 0 (a sweep of 30 seconds), 0.4 Hz at 50
    // and 5 Hz at 100.
    const float r = p.rate * 0.01f;
    return Mirel::fastExp2((8.407278f - 1.1185706f * r) * r) * 0.033333335f - 0.21192744f * r;
}

// True when the bypass holds this chunk (the input has been copied to the output).
bool phaserSilenceBypass(Mirel_Phaser::VoiceState& v, const float* inL, const float* inR, float* outL,
                         float* outR, std::int32_t n, bool& resuming) {
    // silentChunks counts successive processed chunks with near-silent output. Both routines
    // update it at their end, so a ringing tail keeps the effect running even after the input has
    // stopped.
    if (v.silentChunks <= Mirel_Phaser::kSilentChunks) return false;
    // The sum of magnitudes: an anti-phase pair or whole cycles of a tone sum to nothing while sounding.
    float sum = 0.0f;
    for (std::int32_t k = 0; k < n; ++k)
        sum += std::fabs(inL[k]) + std::fabs(inR[k]);
    if (sum < Mirel_Phaser::kSilence) {
        // While the bypass holds, nothing in the voice changes: the counter stays above its limit,
        // the sweep phase stands still and a pending reset waits for the next sounding chunk.
        if (outL != inL) std::memmove(outL, inL, sizeof(float) * static_cast<std::size_t>(n));
        if (outR != inR) std::memmove(outR, inR, sizeof(float) * static_cast<std::size_t>(n));
        return true;
    }
    // The phase stood still during the bypass, so a synced sweep has to be placed at the song
    // position again.
    resuming = true;
    return false;
}

// Input and output may be the same buffer, in which case there is nothing to copy. A count of 0 is
// harmless.
void passPhaserInput(const float* inL, const float* inR, float* outL, float* outR, std::int32_t n) {
    if (outL != inL) std::memmove(outL, inL, sizeof(float) * static_cast<std::size_t>(n));
    if (outR != inR) std::memmove(outR, inR, sizeof(float) * static_cast<std::size_t>(n));
}

// d samples behind the value written last, linearly interpolated (whole part i, fraction r).
inline float readFlangerLine(const float* data, std::int32_t mask, std::int32_t writeIndex, std::int32_t i,
                             float r) {
    // writeIndex is the slot to be written next, so the newest value lies one before it. Adding
    // the mask, which is the length minus one, steps back by one and keeps the sum from going
    // negative: at writeIndex 0 and i = 0 it reads the last slot. The length must be a power of
    // two for this.
    const float a = data[(writeIndex + mask - i) & mask];
    const float b = data[(writeIndex + mask - i - 1) & mask];
    return a + (b - a) * r;
}

// Zero, denormal, infinite and NaN values all become 0.
inline float cleanBiquadValue(float x) {
    // The exponent bits alone decide: all clear means zero or denormal, all set means infinite or
    // NaN.
    const std::uint32_t e = std::bit_cast<std::uint32_t>(x) & 0x7F800000u;
    return (e == 0u || e == 0x7F800000u) ? 0.0f : x;
}

struct PhaserChunkIo {
    const float* inL;
    const float* inR;
    float* outL;
    float* outR;
    std::int32_t n;
};

PhaserChunkIo phaserChunkIo(AM_ProcessContext& context, const AM_RunRecord& record, std::int32_t start,
                            std::int32_t length) {
    auto& ctx = static_cast<AM_CircuitContext&>(context);
    // Chunk positions and lengths count units of 16 host-rate samples, so start 3 begins at sample
    // 48. A negative length becomes 0, which both process routines answer by passing the input on.
    const std::int32_t offset = 16 * start;
    return {ctx.work[record.inputChannel] + offset, ctx.work[record.inputChannel + 1] + offset,
            ctx.work[record.outputChannel] + offset, ctx.work[record.outputChannel + 1] + offset,
            std::max(16 * length, 0)};
}

} // namespace

// ---------------------------------------------------------------- filter sections

void SaturatingAllpass::setFromNote(float note, float period) {
    // The cap at note 155 holds the corner near 15.8 kHz. The coefficient is the one-pole form 1 -
    // exp(-2 pi f T), which lies between 0 and 1 for a positive period. The period must be that of
    // the oversampled signal the stage runs on.
    const float f = Mirel::noteFrequency(std::min(note, 155.0f));
    a = 1.0f - std::exp(static_cast<float>(-kPhaserTwoPi) * period * f);
}

void DcBlocker::setFromNote(float note, float period) {
    // The coefficients of a one-pole highpass by the bilinear transform, without prewarping, which
    // matters little for corners far below the sample rate. Note 33, used by processType0, is 110
    // / 8 = 13.75 Hz.
    const double k = 2.0 / static_cast<double>(period);
    const double wc = kPhaserTwoPi * static_cast<double>(Mirel::noteFrequency(note));
    const double norm = 1.0 / (k + wc);
    b = static_cast<float>(k * norm);
    c = static_cast<float>((k - wc) * norm);
}

// Derives a second-order lowpass and starts a ramp towards it. The damping term equals sin(w) / 2Q
// with Q = (rho + 0.707) / 2, so a rho of 0.71 gives a Q of about 0.71, close to the flattest
// response.
void RampedBiquad::setLowpass(float note, float rho, float period, float rampRate, bool reset) {
    const double w =
        kPhaserTwoPi * static_cast<double>(Mirel::noteFrequency(note)) * static_cast<double>(period);
    const double W = w * w;
    // Power series of cosine and sine in w squared, accurate for small w only. Note 122 at a 48
    // kHz period gives a w of about 0.31, well inside that range.
    const double cosw =
        (((((-2.605e-7 * W + 2.47609e-5) * W - 0.0013888397) * W + 0.0416666418) * W - 0.4999999963) * W +
         1.0);
    const double sinw =
        ((((2.7557319e-6 * W - 1.9841270e-4) * W + 0.0083333338) * W - 0.16666667) * W + 1.0) * w;
    const double alpha = sinw / (static_cast<double>(rho) + 0.707);
    const double g = 1.0 / (1.0 + alpha);
    // The order is b0, b1, b2, a1, a2, already divided by a0, and the loop in processType1 reads
    // the slots by these positions. The three b terms add up to the same value as 1 + a1 + a2, so
    // the gain at zero frequency is exactly 1.
    const float target[5] = {static_cast<float>((1.0 - cosw) / 2.0 * g), static_cast<float>((1.0 - cosw) * g),
                             static_cast<float>((1.0 - cosw) / 2.0 * g), static_cast<float>(-2.0 * cosw * g),
                             static_cast<float>((1.0 - alpha) * g)};
    if (reset) s1L = s2L = s1R = s2R = 0.0f;
    beginRamp(target, rampRate, reset);
}

// rampRate is one over the number of samples the ramp lasts, and the caller must subtract the step
// exactly that often. From 0.5 to 0.3 over 64 samples the step is 0.2 / 64 = 0.003125.
void RampedBiquad::beginRamp(const float (&target)[5], float rampRate, bool reset) {
    for (int k = 0; k < 5; ++k) {
        // After a reset the old coefficients mean nothing, and a rate this small would stand for a
        // ramp of 100000 samples or more: both cases jump to the target at once.
        if (reset || rampRate <= 1e-5f) {
            step[k] = 0.0f;
            current[k] = target[k];
        } else {
            // current holds the old set: subtracting the step once per sample reaches the target.
            step[k] = (current[k] - target[k]) * rampRate;
        }
        step[k] = cleanBiquadValue(step[k]);
    }
    // Once per call a decayed filter tail is flushed to exact zero before it can linger as slow
    // denormals, and a non-finite state is dropped instead of circulating in the recursion.
    s1L = cleanBiquadValue(s1L);
    s2L = cleanBiquadValue(s2L);
    s1R = cleanBiquadValue(s1R);
    s2R = cleanBiquadValue(s2R);
}

// ---------------------------------------------------------------- module

Mirel_Phaser::Mirel_Phaser(AM_AudioObjectOwner* owner, const char* instanceName)
    : AM_AudioObject(owner, instanceName) {
    numParameters = kParameterCount;
    numChannels = 2;
}

Mirel_Phaser::~Mirel_Phaser() = default;

const ParameterInfo* Mirel_Phaser::getParameterInfo(std::int32_t index) {
    if (index < 0 || index >= kParameterCount) return nullptr;
    return &phaserParameterTable()[static_cast<std::size_t>(index)];
}

std::int32_t Mirel_Phaser::getParameterValueNames(std::int32_t index, const AM_NameSlot*& names) {
    static const PhaserTypeNames typeNames;
    // Type is the one parameter with value names; the others report no list and a count of 0. The
    // count of 2 for Type matches its range of 0 to 1.
    if (index != kType) {
        names = nullptr;
        return 0;
    }
    names = typeNames.slots;
    return 2;
}

void* Mirel_Phaser::getParameterPointer(std::int32_t index) {
    // The slot may hold a float or an integer; the caller has to access it as the kind its table
    // row states.
    if (!sharedState || index < 0 || index >= kParameterCount) return nullptr;
    return static_cast<std::int32_t*>(sharedState) + index;
}

AM_ProcessRoutine Mirel_Phaser::getProcessRoutine(AM_ProcessContext&) {
    // Type is looked at here and not in the chunk routines, so a change takes effect when the
    // routine is next asked for. A missing block or a value other than 1 selects processType0.
    const auto* block = static_cast<const std::int32_t*>(sharedState);
    if (block && block[kType] == 1) return &Mirel_Phaser::processType1;
    return &Mirel_Phaser::processType0;
}

void Mirel_Phaser::prepare(AM_ProcessContext&) {
    // This has to run before a reset can bind the delay lines, since reset skips the binding while
    // sharedBlock is null. The block must have room for two lines of kLineLength floats.
    void* block = getSharedMemory(kSharedBlockBytes);
    if (VoiceState* v = voice()) v->sharedBlock = block;
}

void Mirel_Phaser::reset() {
    if (!voiceState) return;
    // A stride of 0 means a single voice state; otherwise at least one copy is visited even if the
    // count is lower.
    const std::int32_t copies = voiceStride > 0 ? std::max(voiceCopies, 1) : 1;
    for (std::int32_t k = 0; k < copies; ++k) {
        auto* v = reinterpret_cast<VoiceState*>(static_cast<char*>(voiceState) +
                                                static_cast<std::ptrdiff_t>(k) * voiceStride);
        // The flag leaves the clearing of filters and resamplers to the next chunk that is really
        // processed.
        v->needsReset = 1;
        // The one voice the effect runs owns the lines; other copies pass their input through.
        if (k == 0 && !v->lineA && v->sharedBlock) {
            // The two lines share the block, A in the first half and B in the second. The voice
            // keeps pointers to line records inside this module, so the module must stay where it
            // is. Later resets find lineA set and skip the binding.
            auto* data = static_cast<float*>(v->sharedBlock);
            lineA = {data, kLineLength, kLineLength - 1, 0};
            lineB = {data + kLineLength, kLineLength, kLineLength - 1, 0};
            std::memset(data, 0, sizeof(float) * 2 * kLineLength);
            v->lineA = &lineA;
            v->lineB = &lineB;
        }
    }
}

// ---------------------------------------------------------------- "Stoned"

void Mirel_Phaser::processType0(std::int32_t& chunkStart, std::int32_t& chunkLength, AM_RunRecord& record,
                                AM_ProcessContext& context) {
    // The signal is raised to four times the host rate, stripped of DC, sent through four stages
    // per channel inside a feedback loop, mixed with the unswept signal and brought back down. In
    // the stage array even entries are left and odd ones right.
    const PhaserChunkIo io = phaserChunkIo(context, record, chunkStart, chunkLength);
    auto* v = static_cast<VoiceState*>(record.voiceState);
    // This routine does not read the delay lines; lineA only marks the one voice copy that reset
    // has set up.
    if (!v || !v->lineA || io.n == 0) {
        passPhaserInput(io.inL, io.inR, io.outL, io.outR, io.n);
        return;
    }
    bool resuming = false;
    if (phaserSilenceBypass(*v, io.inL, io.inR, io.outL, io.outR, io.n, resuming)) return;

    const PhaserParams p = readPhaserParams(record.parameterBlock);
    // Together with the factor 0.9 applied further down, this limits the feedback gain to 0.9 in
    // either polarity, even when modulation overshoots.
    const float fb = std::clamp(p.feedback * 0.01f, -1.0f, 1.0f);
    const float st = p.stereo * 0.01f;
    const float ph = p.phase * 0.01f;
    const float wet = std::clamp(p.wet * 0.01f, -1.0f, 1.0f);
    const float depth = p.depth * 0.01f;
    // Center 0 to 100 becomes -1 to 1, with 50 as the neutral 0.
    const float c = p.center * 0.02f - 1.0f;
    const std::int32_t big = 4 * io.n;
    const float t4 = context.inverseSampleRate * 0.25f;

    if (v->needsReset) {
        v->needsReset = 0;
        for (SaturatingAllpass& s : v->stages)
            s.x1 = s.s = 0.0f;
        v->dcLeft.x1 = v->dcLeft.y1 = v->dcRight.x1 = v->dcRight.y1 = 0.0f;
        v->lastLeft = v->lastRight = 0.0f;
        for (auto& s : v->up)
            s.reset();
        for (auto& s : v->down)
            s.reset();
        // Starting at the target makes the first chunk's ramp flat, so the mix does not slide in
        // from a stale value.
        v->wetRamp = wet;
        resuming = true;
    }
    float wetRamp = v->wetRamp;
    const float wetStep = (wet - wetRamp) / static_cast<float>(big);
    float phase = wrapSweepPhase(v->phase);
    const float u = phaserSweepRate(p, context, resuming, phase);

    // The sweep's ends are note numbers. At Feedback 0, Center 50 and a rate of 0.4 Hz they are
    // 51.6 and 115 around a middle of 83.3. Depth 50 draws them in to 67.45 and 99.15, and Depth 0
    // puts both on the middle, which stops the sweep.
    const float low0 = 50.0f + 20.0f * std::min(1.0f, 0.2f * u) - 12.0f * fb + 30.0f * c;
    const float high0 = 115.0f + 15.0f * fb + 30.0f * c;
    const float mid = (low0 + high0) * 0.5f;
    const float low = mid + (low0 - mid) * depth;
    const float high = mid + (high0 - mid) * depth;
    // The phase moves once per 16 oversampled samples, hence the 16.
    const float phaseStep = u * 16.0f * t4;
    v->dcLeft.setFromNote(33.0f, t4);
    v->dcRight.setFromNote(33.0f, t4);

    AM_Polyphase::upsample4x(v->work, io.inL, io.inR, io.n, v->up[0], v->up[1]);
    const float k = 0.9f * fb;
    float mL = v->lastLeft, mR = v->lastRight;
    // The loop works on local copies of the filters; they have to be stored back after it or the
    // next chunk would start from old state.
    DcBlocker dcL = v->dcLeft, dcR = v->dcRight;
    SaturatingAllpass stages[8];
    std::copy(std::begin(v->stages), std::end(v->stages), stages);
    float sum = 0.0f;
    float* work = v->work;
    // The host count is a multiple of 16, so the oversampled count divides evenly and no samples
    // are left over.
    for (std::int32_t block = 0; block < big / 16; ++block) {
        phase = wrapSweepPhase(phase + phaseStep);
        // Stereo pulls the channels apart in opposite directions: at 25 they are half a sweep
        // apart, while at 50 they are a whole sweep apart and coincide again.
        const float xL = wrapSweepPhase(phase - st + ph);
        const float xR = wrapSweepPhase(phase + st + ph);
        stages[0].setFromNote(low + (high - low) * sweepTriangle(xL), t4);
        stages[1].setFromNote(low + (high - low) * sweepTriangle(xR), t4);
        // Only the first stage of each side computes its exponentials; s & 1 hands its coefficient
        // to the other three of the same side.
        for (int s = 2; s < 8; ++s)
            stages[s].a = stages[s & 1].a;
        for (std::int32_t j = 16 * block; j < 16 * block + 16; ++j) {
            wetRamp += wetStep;
            // The signal enters the saturating stages at an eighth of its level, and the mix below
            // multiplies by 8 to restore it.
            const float hL = dcL.process(0.125f * work[2 * j]);
            const float hR = dcR.process(0.125f * work[2 * j + 1]);
            // The feedback is the last stage's output from the previous oversampled sample,
            // carried across chunks in lastLeft and lastRight.
            float yL = k * mL + hL;
            float yR = k * mR + hR;
            for (int s = 0; s < 8; s += 2) {
                yL = stages[s].process(yL);
                yR = stages[s + 1].process(yR);
            }
            mL = yL;
            mR = yR;
            // Full wet is an equal half-and-half mix, where phase-shifted components cancel most
            // deeply. Wet 0 leaves the DC-blocked input, and negative values subtract the swept
            // signal.
            const float w = 0.5f * wetRamp;
            const float outL = (w * mL + (1.0f - w) * hL) * 8.0f;
            const float outR = (w * mR + (1.0f - w) * hR) * 8.0f;
            work[2 * j] = outL;
            work[2 * j + 1] = outR;
            sum += std::fabs(outL) + std::fabs(outR);
        }
    }
    std::copy(stages, stages + 8, v->stages);
    v->dcLeft = dcL;
    v->dcRight = dcR;
    v->lastLeft = mL;
    v->lastRight = mR;
    v->phase = phase;
    v->wetRamp = wetRamp;
    AM_Polyphase::downsample4x(io.outL, io.outR, v->work, io.n, v->down[0], v->down[1]);
    // One louder chunk starts the count again. The sum covers the mixed output, so both the input
    // and the feedback tail must have died away before the bypass can take over.
    v->silentChunks = sum < kSilence ? v->silentChunks + 1 : 0;
}

// ---------------------------------------------------------------- "Flanged"

void Mirel_Phaser::processType1(std::int32_t& chunkStart, std::int32_t& chunkLength, AM_RunRecord& record,
                                AM_ProcessContext& context) {
    // Each channel has its own line with two taps. The longer tap is lowpassed, saturated and
    // written back together with the input; the shorter one is mixed with the input as output.
    const PhaserChunkIo io = phaserChunkIo(context, record, chunkStart, chunkLength);
    auto* v = static_cast<VoiceState*>(record.voiceState);
    if (!v || !v->lineA || !v->lineB || io.n == 0) {
        passPhaserInput(io.inL, io.inR, io.outL, io.outR, io.n);
        return;
    }
    bool resuming = false;
    if (phaserSilenceBypass(*v, io.inL, io.inR, io.outL, io.outR, io.n, resuming)) return;

    const PhaserParams p = readPhaserParams(record.parameterBlock);
    // For small signals the loop gain is 2.5 x 0.38 = 0.95 times this amount, so it stays below 1
    // at full feedback. For large ones tanh limits the returned part to 2.5 times the amount.
    const float fbAmount = std::clamp(p.feedback * 0.01f, -0.68f, 1.0f);
    // A quarter of the scale in processType0: the full setting of 50 puts the channels a quarter
    // of a sweep apart.
    const float st = p.stereo * 0.0025f;
    const float ph = p.phase * 0.01f;
    const float wet = std::clamp(p.wet * 0.01f, -1.0f, 1.0f);
    const float depth = p.depth * 0.01f;
    const float c = p.center * 0.02f - 1.0f;
    const std::int32_t big = 4 * io.n;
    const float lambda = 1.0f / static_cast<float>(big);
    const float t4 = context.inverseSampleRate * 0.25f;
    // Taken before the filter is set up, so that on a reset its coefficients jump to their targets
    // and its states are cleared.
    const bool reset = v->needsReset != 0;

    // From the host period although it runs at four times the rate: the corner lies two octaves up.
    v->feedbackFilter.setLowpass(122.0f, 0.71f, context.inverseSampleRate, lambda, reset);
    Mirel_Delay::Line& a = *v->lineA;
    Mirel_Delay::Line& b = *v->lineB;
    if (reset) {
        v->needsReset = 0;
        // The write positions can stay where they are, since a line of zeros reads the same from
        // any of them.
        std::memset(a.data, 0, sizeof(float) * static_cast<std::size_t>(a.length));
        std::memset(b.data, 0, sizeof(float) * static_cast<std::size_t>(b.length));
        for (auto& s : v->up)
            s.reset();
        for (auto& s : v->down)
            s.reset();
        v->wetRamp = wet;
        resuming = true;
    }
    float wetRamp = v->wetRamp;
    const float wetStep = (wet - wetRamp) * lambda;
    float phase = wrapSweepPhase(v->phase);
    const float u = phaserSweepRate(p, context, resuming, phase);

    // Oversampled samples per millisecond: 192 at a host rate of 48 kHz. The delay times below are
    // in milliseconds until they are multiplied by it.
    const float spm = 4.0f * context.sampleRate / 1000.0f;
    // Faster sweeps get shorter delays: s falls from nearly 1 ms at slow rates to 0.16 ms at 5 Hz
    // and above. At Center 50 and Depth 100 the output tap swings between 0 and 2s, and the
    // feedback tap stays s behind it. A higher Center shortens both.
    const float s = 1.0f - 0.84f * std::min(1.0f, 0.2f * u);
    const float mid = s - c * 0.5f;
    const float low = mid - s * depth;
    const float high = mid + s * depth;
    const float offset = s * spm;
    const float phaseStep = u * 64.0f * t4;
    // Read positions beyond the line would wrap into what was just written; far outside they would
    // not even fit an integer. Hold them inside it.
    const float maxPosition = static_cast<float>(a.length - 2);
    auto position = [maxPosition](float d) {
        return std::clamp(std::isfinite(d) ? d : 0.0f, 0.0f, maxPosition);
    };

    AM_Polyphase::upsample4x(v->work, io.inL, io.inR, io.n, v->up[0], v->up[1]);
    RampedBiquad bq = v->feedbackFilter;
    float* work = v->work;
    float* dataA = a.data;
    float* dataB = b.data;
    const std::int32_t maskA = a.mask, maskB = b.mask;
    std::int32_t wa = a.writeIndex, wb = b.writeIndex;
    float sum = 0.0f;
    for (std::int32_t block = 0; block < big / 64; ++block) {
        phase = wrapSweepPhase(phase + phaseStep);
        const float tL = sweepTriangle(wrapSweepPhase(phase - st + ph));
        const float tR = sweepTriangle(wrapSweepPhase(phase + st + ph));
        // The squared term bends the triangle so that the sweep lingers at short delays: halfway
        // up, 0.5 x (0.1 + 0.45) gives only 0.275 of the travel.
        const float dL = (tL * (0.1f + 0.9f * tL) * high * depth + low) * spm;
        const float dR = (tR * (0.1f + 0.9f * tR) * high * depth + low) * spm;
        const float pL = position(dL + offset), pR = position(dR + offset);
        const float qL = position(dL), qR = position(dR);
        // Whole part and fraction hold for 64 oversampled samples, so the divisions of work are a
        // position update per block and two plain reads per channel and sample.
        const auto ipL = static_cast<std::int32_t>(pL), ipR = static_cast<std::int32_t>(pR);
        const auto iqL = static_cast<std::int32_t>(qL), iqR = static_cast<std::int32_t>(qR);
        const float rpL = pL - static_cast<float>(ipL), rpR = pR - static_cast<float>(ipR);
        const float rqL = qL - static_cast<float>(iqL), rqR = qR - static_cast<float>(iqR);
        for (std::int32_t j = 64 * block; j < 64 * block + 64; ++j) {
            wetRamp += wetStep;
            const float aL = readFlangerLine(dataA, maskA, wa, ipL, rpL);
            const float aR = readFlangerLine(dataB, maskB, wb, ipR, rpR);
            // Run once per sample over the whole chunk, these subtractions land the coefficients
            // on the targets set by beginRamp.
            for (int k = 0; k < 5; ++k)
                bq.current[k] -= bq.step[k];
            const float b0 = bq.current[0], b1 = bq.current[1], b2 = bq.current[2], a1 = bq.current[3],
                        a2 = bq.current[4];
            // The output uses the first state before it changes, and the first state takes in the
            // old second one, so these three lines must keep their order.
            const float yL = b0 * aL + 0.99999f * bq.s1L;
            bq.s1L = b1 * aL - a1 * yL + bq.s2L;
            bq.s2L = b2 * aL - a2 * yL;
            const float yR = b0 * aR + 0.99999f * bq.s1R;
            bq.s1R = b1 * aR - a1 * yR + bq.s2R;
            bq.s2R = b2 * aR - a2 * yR;
            const float inL = work[2 * j], inR = work[2 * j + 1];
            // The feedback tap was read before this write, so even a position of 0 returns the
            // previous sample and the loop has no delay-free path. The output tap is read after
            // the index moves on, so there 0 means the value just written.
            dataA[wa] = inL - 2.5f * fbAmount * std::tanh(0.38f * yL);
            wa = (wa + 1) & maskA;
            dataB[wb] = inR - 2.5f * fbAmount * std::tanh(0.38f * yR);
            wb = (wb + 1) & maskB;
            const float oL = readFlangerLine(dataA, maskA, wa, iqL, rqL);
            const float oR = readFlangerLine(dataB, maskB, wb, iqR, rqR);
            const double w = wetRamp;
            // Wet 0 passes the input alone; full wet gives about 0.707 of both input and delayed
            // signal.
            const auto outL = static_cast<float>((1.0 - 0.293 * w) * inL + 0.707 * w * oL);
            const auto outR = static_cast<float>((1.0 - 0.293 * w) * inR + 0.707 * w * oR);
            work[2 * j] = outL;
            work[2 * j + 1] = outR;
            sum += std::fabs(outL) + std::fabs(outR);
        }
    }
    v->feedbackFilter = bq;
    a.writeIndex = wa;
    b.writeIndex = wb;
    v->phase = phase;
    v->wetRamp = wetRamp;
    AM_Polyphase::downsample4x(io.outL, io.outR, v->work, io.n, v->down[0], v->down[1]);
    v->silentChunks = sum < kSilence ? v->silentChunks + 1 : 0;
}

// The answer can cover a whole run of chunks because a held bypass changes nothing in the voice:
// if it holds for one silent chunk, it holds for the following ones. The routine pointer tells
// which of the two types is running.
bool Mirel_Phaser::restsThrough(const AM_RunRecord& record, const AM_RestRun& run,
                                const AM_ProcessContext& context) {
    const bool flanged = record.routine == &Mirel_Phaser::processType1;
    if ((!flanged && record.routine != &Mirel_Phaser::processType0) ||
        !AM_restPairsSilent(record, run, context))
        return false;
    // Without its lines it passes the silent input on; with them, the bypass that holds copies it.
    const auto* v = static_cast<const VoiceState*>(record.voiceState);
    return !v || !v->lineA || (flanged && !v->lineB) || v->silentChunks > kSilentChunks;
}
