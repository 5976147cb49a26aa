// The tempo delay: its parameter table, its line over the shared block and its chunk routine.
#include "effects/Mirel_Delay.h"

#include "effects/AM_EffectRest.h"
#include "effects/Mirel_FastExp2.h"
#include "engine/AM_BlockKernels.h"
#include "engine/AM_CircuitContext.h"
#include "engine/AM_RepeatedSum.h"
#include "engine/AM_Silence.h"
#include "params/ParameterInfo.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace {

struct DelayParamRow {
    const char* shortName;
    const char* longName;
    float minValue, maxValue, defaultValue;
    std::uint32_t revision;
};

constexpr DelayParamRow kDelayParamRows[Mirel_Delay::kParameterCount] = {
    {"LDel", "Left Delay", 1, 16, 2, 0},
    {"CDel", "Center Delay", 1, 16, 4, 0},
    {"RDel", "Right Delay", 1, 16, 4, 0},
    {"SVol", "Side Vol", 0, 100, 20, 0},
    {"CVol", "Center Vol", 0, 100, 0, 0},
    {"FeedB", "Feedback", 0, 100, 25, 0},
    {"HP", "HP", 0, 100, 0, 0},
    {"LP", "LP", 0, 100, 100, 0},
    {"Dry", "Dry", 0, 100, 100, 0},
    {"Wow", "Wow", 0, 100, 50, 0},
    {"Difus", "Diffuse", 0, 100, 0, 1700},
};

const std::array<ParameterInfo, Mirel_Delay::kParameterCount>& delayParameterTable() {
    static const std::array<ParameterInfo, Mirel_Delay::kParameterCount> table = [] {
        std::array<ParameterInfo, Mirel_Delay::kParameterCount> t;
        for (std::size_t i = 0; i < t.size(); ++i) {
            const DelayParamRow& row = kDelayParamRows[i];
            ParameterInfo p(row.shortName, row.longName, AM_ParamKind::kFloat, row.minValue, row.maxValue,
                            row.defaultValue, "");
            p.flags = 0xf;
            p.revision = row.revision;
            p.checkModSource();
            t[i] = p;
        }
        return t;
    }();
    return table;
}

constexpr float kTwoPi = 6.2831853f;
constexpr float kDelayPi = 3.14159265f;
// -200 dB: a tail that stays below this for a whole line, with silent input, is cut to exact zero,
// so that the line rests instead of carrying an inaudible remainder for a minute and more.
constexpr float kDelayTailFloor = 1e-10f;

// NaN (an unset tempo) and anything below one sample go to 1.
float clampTap(float x) {
    if (!(x >= 1.0f)) return 1.0f;
    return std::min(x, Mirel_Delay::kMaxTap);
}

// d samples behind the value written last, linearly interpolated.
inline float readDelayLine(const float* data, std::int32_t mask, std::int32_t writeIndex, float d) {
    const std::int32_t i = static_cast<std::int32_t>(d);
    const float r = d - static_cast<float>(i);
    const float a = data[(writeIndex + mask - i) & mask];
    const float b = data[(writeIndex + mask - i - 1) & mask];
    return a + (b - a) * r;
}

void passDelayInput(AM_CircuitContext& ctx, const AM_RunRecord& record, std::int32_t offset,
                    std::int32_t frames) {
    for (std::int32_t c = 0; c < 2; ++c) {
        const float* in = ctx.work[record.inputChannel + c] + offset;
        float* out = ctx.work[record.outputChannel + c] + offset;
        if (in != out) std::memmove(out, in, static_cast<std::size_t>(frames) * sizeof(float));
    }
}

template <class State> bool isZero(const State& state) {
    return AM_allZero(&state.v[0][0], static_cast<std::int32_t>(sizeof state.v / sizeof(float)));
}

// Silent input into an empty line with every filter and resampler at rest: the general step would
// write zeros and put out zeros, so only the taps, the write position and the output move.
bool restsThisChunk(const Mirel_Delay::VoiceState& v, const Mirel_Delay::Line& line, const float* left,
                    const float* right, std::int32_t n) {
    return !v.processesSilence && !v.needsReset && v.quietWrites >= line.length && v.lowpass == 0.0f &&
           v.highpassX1 == 0.0f && v.highpassY1 == 0.0f && AM_BlockKernels::allZero(left, right, n) &&
           isZero(v.up[0]) && isZero(v.down[0]);
}

// Both filters take their coefficients from the host rate and run at twice it: their corners lie
// an octave above the frequencies named here.
void updateFilters(Mirel_Delay::VoiceState& v, float lp, float hp, float fs) {
    if (v.filterUpdates != 0 && lp == v.filterLp && hp == v.filterHp && fs == v.filterRate) return;
    const float lpFrequency = Mirel::noteFrequency(70.0f * lp + 80.0f);
    const float w = std::min(kDelayPi, kTwoPi * lpFrequency / fs);
    const float k = 2.0f - std::cos(w);
    float a = k - std::sqrt(k * k - 1.0f);
    if (lp > 0.75f) a *= 4.0f * (1.0f - lp);

    const float hpNote = 110.0f * (1.0f - (1.0f - hp) * (1.0f - hp));
    const float hpFrequency = std::clamp(Mirel::noteFrequency(hpNote), 10.0f, 8000.0f);
    const double wc = 2.0 * 3.14159265358979 * static_cast<double>(hpFrequency);
    const double bigK = 2.0 * static_cast<double>(fs);
    const double norm = 1.0 / (bigK + wc);
    v.lowpassCoefficient = a;
    v.highpassB = static_cast<float>(bigK * norm);
    v.highpassC = static_cast<float>((bigK - wc) * norm);
    v.filterLp = lp;
    v.filterHp = hp;
    v.filterRate = fs;
    ++v.filterUpdates;
}

struct DelayTaps {
    float left, centre, right;
};

// Doubled-rate samples per unit of the delay parameters (an eighth note).
float tapUnit(const AM_CircuitContext& ctx) {
    return static_cast<float>(static_cast<double>(ctx.sampleRate) * 60.0 / (2.0 * ctx.tempo));
}

// The wow's and the taps' constants of a block's chunks (u: tapUnit).
struct DelayWow {
    float e;
    float base[3], depth[3]; // left, centre, right
    DelayWow(const float* p, float u)
        : e(p[Mirel_Delay::kWow] * 0.005f), base{u * p[Mirel_Delay::kLeftDelay],
                                                 u * p[Mirel_Delay::kCenterDelay],
                                                 u * p[Mirel_Delay::kRightDelay]},
          depth{150.0f * e, 115.0f * e, 150.0f * e} {}
    // Moves the wow phase over a chunk of m doubled-rate samples; the taps' targets at its end.
    // Inlined: the chunks at rest run it, and the taps' glide, for every chunk.
    [[gnu::always_inline]] void next(Mirel_Delay::VoiceState& v, const AM_CircuitContext& ctx, std::int32_t m,
                                     float target[3]) const {
        float t = v.wowPhase + static_cast<float>(m) * ctx.inverseSampleRate * (0.7f + 0.2f * e);
        if (t >= 1.0f) t -= 1.0f;
        if (!(t >= 0.0f && t < 1.0f)) t = 0.0f; // a rate change from nothing, or a bad sample rate
        v.wowPhase = t;
        target[0] = clampTap(base[0] + depth[0] * std::sin(kTwoPi * t));
        target[1] = clampTap(base[1] + depth[1] * std::sin(kTwoPi * (t + 0.33f)));
        target[2] = clampTap(base[2] + depth[2] * std::sin(kTwoPi * (t + 0.66f)));
    }
};

DelayTaps nextDelayTargets(Mirel_Delay::VoiceState& v, const float* p, const AM_CircuitContext& ctx,
                           std::int32_t m) {
    float target[3];
    DelayWow(p, tapUnit(ctx)).next(v, ctx, m, target);
    return {target[0], target[1], target[2]};
}

// Per doubled-rate sample (g: one over their count), from where the taps stand to the targets.
DelayTaps delaySteps(const Mirel_Delay::VoiceState& v, const DelayTaps& target, float g) {
    return {(target.left - v.tapLeft) * g, (target.centre - v.tapCenter) * g,
            (target.right - v.tapRight) * g};
}

// A chunk at rest: the line moves on over its zeros (the taps glide to the targets as the general
// step moves them, sample by sample: delaySteps' steps).
[[gnu::always_inline]] inline void restDelayLine(Mirel_Delay::VoiceState& v, Mirel_Delay::Line& line,
                                                 std::int32_t m) {
    line.writeIndex = (line.writeIndex + m) & line.mask;
    v.quietWrites = std::min(v.quietWrites, line.length - m) + m;
}

} // namespace

Mirel_Delay::Mirel_Delay(AM_AudioObjectOwner* owner, const char* instanceName)
    : AM_AudioObject(owner, instanceName) {
    numParameters = kParameterCount;
    numChannels = 2;
}

Mirel_Delay::~Mirel_Delay() = default;

const ParameterInfo* Mirel_Delay::getParameterInfo(std::int32_t index) {
    if (index < 0 || index >= kParameterCount) return nullptr;
    return &delayParameterTable()[static_cast<std::size_t>(index)];
}

std::int32_t Mirel_Delay::getParameterValueNames(std::int32_t, const AM_NameSlot*& names) {
    names = nullptr;
    return 0;
}

void* Mirel_Delay::getParameterPointer(std::int32_t index) {
    if (!sharedState || index < 0 || index >= kParameterCount) return nullptr;
    return static_cast<float*>(sharedState) + index;
}

AM_ProcessRoutine Mirel_Delay::getProcessRoutine(AM_ProcessContext&) {
    return &Mirel_Delay::processDelay;
}

void Mirel_Delay::prepare(AM_ProcessContext&) {
    void* block = getSharedMemory(kSharedBlockBytes);
    if (VoiceState* v = voice()) v->sharedBlock = block;
}

void Mirel_Delay::reset() {
    if (!voiceState) return;
    const std::int32_t copies = voiceStride > 0 ? std::max(voiceCopies, 1) : 1;
    for (std::int32_t k = 0; k < copies; ++k) {
        auto* v = reinterpret_cast<VoiceState*>(static_cast<char*>(voiceState) +
                                                static_cast<std::ptrdiff_t>(k) * voiceStride);
        v->needsReset = 1;
        // One line for the one voice the effect runs; other copies pass their input through.
        if (k == 0 && !v->mainLine && v->sharedBlock) {
            mainLine.data = static_cast<float*>(v->sharedBlock);
            mainLine.length = kLineLength;
            mainLine.mask = kLineLength - 1;
            mainLine.writeIndex = 0;
            std::memset(mainLine.data, 0, sizeof(float) * kLineLength);
            v->mainLine = &mainLine;
        }
    }
}

void Mirel_Delay::processDelay(std::int32_t& chunkStart, std::int32_t& chunkLength, AM_RunRecord& record,
                               AM_ProcessContext& context) {
    auto& ctx = static_cast<AM_CircuitContext&>(context);
    auto* v = static_cast<VoiceState*>(record.voiceState);
    const std::int32_t n = 16 * chunkLength;
    const std::int32_t offset = 16 * chunkStart;
    Line* line = v ? v->mainLine : nullptr;
    if (!line || !line->data || n <= 0) {
        passDelayInput(ctx, record, offset, std::max(n, 0));
        return;
    }
    const float* p = static_cast<const float*>(record.parameterBlock);
    const std::int32_t m = 2 * n;
    const float sv = p[kSideVol] * 0.01f;
    const float cv = p[kCenterVol] * 0.01f * 0.7071f;
    const float fbAmount = p[kFeedback] * 0.01f;
    const float hp = p[kHP] * 0.01f;
    const float lp = p[kLP] * 0.01f;
    const float dry = p[kDry] * 0.01f;
    const float g = 1.0f / static_cast<float>(m);
    const float fs = ctx.sampleRate;

    const float* inLeft = ctx.work[record.inputChannel] + offset;
    const float* inRight = ctx.work[record.inputChannel + 1] + offset;
    const bool rests = restsThisChunk(*v, *line, inLeft, inRight, n);
    if (v->needsReset) {
        v->up[0].reset();
        v->down[0].reset();
    }
    if (!rests) AM_Polyphase::upsample2x(v->work, inLeft, inRight, n, v->up[0]);

    const DelayTaps target = nextDelayTargets(*v, p, ctx, m);

    if (v->needsReset) {
        v->needsReset = 0;
        std::memset(line->data, 0, sizeof(float) * static_cast<std::size_t>(line->length));
        v->lowpass = 0.0f;
        v->highpassX1 = v->highpassY1 = 0.0f;
        v->tapLeft = target.left;
        v->tapCenter = target.centre;
        v->tapRight = target.right;
        v->quietWrites = line->length;
    }

    if (rests) {
        float taps[3] = {v->tapLeft, v->tapCenter, v->tapRight};
        const float targets[3] = {target.left, target.centre, target.right};
        AM_glideRepeated3(taps, targets, m);
        restDelayLine(*v, *line, m);
        v->tapLeft = taps[0];
        v->tapCenter = taps[1];
        v->tapRight = taps[2];
        for (std::int32_t c = 0; c < 2; ++c)
            std::memset(ctx.work[record.outputChannel + c] + offset, 0,
                        static_cast<std::size_t>(n) * sizeof(float));
        return;
    }
    float tapL = v->tapLeft, tapC = v->tapCenter, tapR = v->tapRight;
    const DelayTaps steps = delaySteps(*v, target, g);
    const float stepL = steps.left, stepC = steps.centre, stepR = steps.right;
    float s = v->lowpass, x1 = v->highpassX1, y1 = v->highpassY1;
    float* data = line->data;
    const std::int32_t mask = line->mask;
    std::int32_t wi = line->writeIndex;
    updateFilters(*v, lp, hp, fs);
    const float a = v->lowpassCoefficient, hb = v->highpassB, hc = v->highpassC;
    std::int32_t lastSound = -1;
    bool cutDown = false;
    float* work = v->work;
    for (std::int32_t j = 0; j < m; ++j) {
        tapL += stepL;
        tapC += stepC;
        tapR += stepR;
        const float left = readDelayLine(data, mask, wi, tapL);
        const float centre = readDelayLine(data, mask, wi, tapC);
        const float right = readDelayLine(data, mask, wi, tapR);
        const float inL = work[2 * j];
        const float inR = work[2 * j + 1];
        work[2 * j] = inL * dry + left * sv + centre * cv;
        work[2 * j + 1] = inR * dry + right * sv + centre * cv;
        const float fb = (inL + inR) * 0.7071f + centre * fbAmount;
        s = fb + (s - fb) * a;
        const float y = hb * (s - x1) + hc * y1;
        x1 = s;
        y1 = y;
        data[wi] = y;
        wi = (wi + 1) & mask;
        lastSound = std::fabs(y) < kDelayTailFloor ? lastSound : j;
    }
    line->writeIndex = wi;
    v->quietWrites = lastSound >= 0 ? m - 1 - lastSound : std::min(v->quietWrites, line->length - m) + m;
    if (v->quietWrites >= line->length && std::fabs(s) < kDelayTailFloor && std::fabs(x1) < kDelayTailFloor &&
        std::fabs(y1) < kDelayTailFloor && AM_BlockKernels::allZero(inLeft, inRight, n)) {
        // This chunk's output stands; from the next one on, line, filters and resamplers hold
        // exact zeros and the chunks rest.
        std::memset(data, 0, sizeof(float) * static_cast<std::size_t>(line->length));
        s = x1 = y1 = 0.0f;
        v->up[0].reset();
        cutDown = true;
    }
    v->tapLeft = tapL;
    v->tapCenter = tapC;
    v->tapRight = tapR;
    v->lowpass = s;
    v->highpassX1 = x1;
    v->highpassY1 = y1;

    AM_Polyphase::downsample2x(ctx.work[record.outputChannel] + offset,
                               ctx.work[record.outputChannel + 1] + offset, v->work, n, v->down[0]);
    if (cutDown) v->down[0].reset();
}

bool Mirel_Delay::restsThrough(const AM_RunRecord& record, const AM_RestRun& run,
                               const AM_ProcessContext& context) {
    const auto* v = static_cast<const VoiceState*>(record.voiceState);
    const Line* line = v ? v->mainLine : nullptr;
    // Without a line the chunks pass their silent input on: as at rest.
    if (record.routine != &Mirel_Delay::processDelay || !AM_restPairsSilent(record, run, context))
        return false;
    if (!line || !line->data) return true;
    // A chunk at rest writes one line's worth of quiet and keeps it so: every later one rests too.
    const auto& ctx = static_cast<const AM_CircuitContext&>(context);
    const float* left = ctx.work[record.inputChannel];
    return restsThisChunk(*v, *line, left, ctx.work[record.inputChannel + 1], 0);
}

void Mirel_Delay::restChunks(AM_RunRecord& record, const AM_RestRun& run, AM_ProcessContext& context) {
    auto* v = static_cast<VoiceState*>(record.voiceState);
    Line* line = v ? v->mainLine : nullptr;
    if (!line || !line->data) return;
    const auto& ctx = static_cast<const AM_CircuitContext&>(context);
    const auto* p = static_cast<const float*>(record.parameterBlock);
    // The block's constants once (the glide's for whole chunks too), the taps in a register over
    // its chunks.
    const DelayWow wow(p, tapUnit(ctx));
    constexpr std::int32_t kWholeChunk = 32 * AM_RestRun::kFullUnits;
    const AM_GlideRepeated3 wholeGlide(kWholeChunk);
    AM_GlideRepeated3::Lanes taps = AM_GlideRepeated3::lanes(v->tapLeft, v->tapCenter, v->tapRight);
    for (std::int32_t c = 0; c < run.chunks; ++c) {
        const std::int32_t m = 32 * run.length(c);
        float target[3];
        wow.next(*v, ctx, m, target);
        const AM_GlideRepeated3::Lanes to = AM_GlideRepeated3::lanes(target[0], target[1], target[2]);
        taps = m == kWholeChunk ? wholeGlide(taps, to) : AM_GlideRepeated3{m}(taps, to);
        restDelayLine(*v, *line, m);
    }
    float out[3];
    AM_GlideRepeated3::store(taps, out);
    v->tapLeft = out[0];
    v->tapCenter = out[1];
    v->tapRight = out[2];
}
