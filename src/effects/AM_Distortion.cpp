// The stereo distortion: its parameter table, the valve stages, the tilt and post filters (shelf or
// cabinet), the oversampling choice and the voice's oversampled shaping and soft limiting per chunk.
#include "effects/AM_Distortion.h"

#include "effects/AM_EffectRest.h"

#include "engine/AM_BlockKernels.h"
#include "engine/AM_CircuitContext.h"
#include "params/AM_RelaxedAccess.h"
#include "params/ParameterInfo.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <new>

// Distorts stereo audio in chunks of 16 samples. process takes one copy of the parameters, sets up
// gains and filters, upsamples into an interleaved buffer, runs the chain chosen for the type and
// post filter, and downsamples to the outputs. The chain is high pass, pre tilt, shaper, post
// tilt, post filter and soft limiter. Once silence in gives silence out with unchanged state, the
// voice is marked as resting, and equal chunks are then skipped by process or by restsThrough and
// restChunks.
const float AM_Distortion::kTubeInputScale = static_cast<float>(std::exp(-0.6 * std::log(10.0)));
// About 2.113 (+6.5 dB) on the way out, against about 0.251 (-12 dB) on the way in.
const float AM_Distortion::kTubeOutputScale = static_cast<float>(std::exp(0.325 * std::log(10.0)));

namespace {

constexpr float kDbToNeper = 0.11512925464970228f; // e^(dB x this) = 10^(dB/20)
constexpr float kLimiterDrive = 0.6942f;

const AM_NameSlot kTypeNames[6] = {"Tube Class A", "Tube Class AB", "Tube 2 Stages",
                                   "Hard Clip",    "Rectify",       "Foldback"};
const AM_NameSlot kPostFilterNames[2] = {"Dual-Band Shelf", "Guitar Cab 4x12"};

// 2^x: the integer part as round(x - 0.5) by the 1.5 x 2^23 trick, a cubic for the fraction and
// the integer added to the exponent field.
float fastPow2(float x) {
    // x = -0.25 gives shifted 12582911, i = -1 and u = 0.75; the cubic's 1.68 is then halved to
    // 0.84. u stays in 0..1, but the exponent field has no overflow check, so x must stay well
    // within -126..127.
    const float shifted = (x - 0.5f) + 12582912.0f;
    const std::int32_t i = std::bit_cast<std::int32_t>(shifted) - 0x4B400000;
    const float u = x - static_cast<float>(i);
    const float p = ((0.079440236f * u + 0.22449434f) * u + 0.69606566f) * u + 1.0f;
    return std::bit_cast<float>(std::bit_cast<std::uint32_t>(p) + (static_cast<std::uint32_t>(i) << 23));
}

// One row of the post filter table: filter type code, frequency, q, gain (dB, or which band gain).
struct Band {
    // These are setFilterSection's codes, not AM_MultiModeFilter modes.
    std::int32_t type;
    float frequency, q, gain;
    int gainFrom; // 0 fixed, 1 Low + gain, 2 High + gain
};
// The outer index is the post filter's value. In the first table the four middle rows are flat at
// 0 dB, and runChain leaves their sections out, so a gain entered there would not be heard.
const Band kBands[2][6] = {
    {{4, 100.0f, 0.71f, 0.0f, 1},
     {5, 1000.0f, 1.0f, 0.0f, 0},
     {5, 1000.0f, 1.0f, 0.0f, 0},
     {5, 1000.0f, 1.0f, 0.0f, 0},
     {5, 1000.0f, 1.0f, 0.0f, 0},
     {6, 10000.0f, 0.71f, 0.0f, 2}},
    {{3, 60.0f, 0.6f, 0.0f, 0},
     {5, 130.0f, 0.6f, 10.0f, 1},
     {5, 1200.0f, 0.13f, -11.0f, 0},
     {5, 2700.0f, 0.12f, -13.0f, 0},
     {0, 2800.0f, 5.0f, 0.0f, 0},
     {5, 6500.0f, 0.6f, 0.0f, 2}},
};

const ParameterInfo* parameterTable() {
    // Built once on first use and kept for the program's life, so the pointers handed out stay
    // valid.
    static const ParameterInfo* const table = [] {
        static ParameterInfo records[AM_Distortion::kParameterCount];
        auto make = [](const char* s, const char* l, std::uint32_t kind, float lo, float hi, float def,
                       std::uint32_t flags) {
            ParameterInfo p(s, l, kind, lo, hi, def, "");
            p.flags = flags;
            return p;
        };
        constexpr std::uint32_t I = AM_ParamKind::kInteger, F = AM_ParamKind::kFloat;
        // The order is fixed by the parameter indices: getParameterPointer finds records 1 to 7 by
        // counting floats from input.
        records[0] = make("Type", "Type", I, 0, 5, 0, 0x4);
        records[1] = make("Input", "Input", F, -12, 48, 0, 0xf);
        records[2] = make("Output", "Output", F, -20, 20, 0, 0xf);
        records[3] = make("PreTilt", "Pre Tilt", F, -20, 20, 0, 0xf);
        records[4] = make("PstTilt", "Post Tilt", F, -20, 20, 0, 0xf);
        // The value is a note number, not hertz: tiltCentre turns the default 100 into 110 x
        // 2^(31/12), about 659 Hz.
        records[5] = make("CntFreq", "Center Freq", F, 30, 150, 100, 0xf);
        records[6] = make("Low", "Low", F, -18, 18, 0, 0xf);
        records[7] = make("High", "High", F, -18, 18, 0, 0xf);
        records[8] = make("PostFlt", "Post Filter", I, 0, 1, 0, 0x4);
        return records;
    }();
    return table;
}

// The section step: the trapezoidal state-variable filter, its states formed in double precision.
inline float section(AM_MultiModeFilter& f, float x) {
    const double w = static_cast<double>(x) - f.s2;
    const double bp = f.a1 * static_cast<double>(f.s1) + f.a2 * w;
    const double lp = f.s2 + f.a2 * static_cast<double>(f.s1) + f.a3 * w;
    // Both outputs are formed from the old states before either state is overwritten; each new
    // state is twice the output less the old state.
    f.s1 = static_cast<float>(2.0 * bp - f.s1);
    f.s2 = static_cast<float>(2.0 * lp - f.s2);
    return static_cast<float>(f.m0 * static_cast<double>(x) + f.m1 * bp + f.m2 * lp);
}

} // namespace

// ---------------------------------------------------------------- tube stage

void AM_Distortion::TubeStage::setRate(float rate_) {
    rate = rate_;
    // r is 1 at 44100 Hz and grows more slowly than the rate: at 176400 Hz it is 1.99, which moves
    // the 15000 Hz corner to 29850 Hz.
    const float r = 0.67f + 0.33f * rate / 44100.0f;
    grid.setFrequency(15000.0f * r, rate);
    biasFilter.setFrequency(50.0f * r, rate);
    outputFilter.setFrequency(20.0f * r, rate);
}

// Returns the stage to its stored resting point; the rate and the corners set by setRate are not
// touched here.
void AM_Distortion::TubeStage::rest() {
    bias = kRestBias;
    grid.setState(kRestGrid);
    biasFilter.setState(kRestBiasFilter);
    outputFilter.setState(kRestOutputFilter);
}

// ---------------------------------------------------------------- module

AM_Distortion::AM_Distortion(AM_AudioObjectOwner* owner_, const char* instanceName)
    : AM_SimpleAudioObject(owner_, instanceName) {
    numParameters = kParameterCount;
    numChannels = 2;
}

const ParameterInfo* AM_Distortion::getParameterInfo(std::int32_t index) {
    if (index < 0 || index >= kParameterCount) return nullptr;
    return &parameterTable()[index];
}

std::int32_t AM_Distortion::getParameterValueNames(std::int32_t index, const AM_NameSlot*& names) {
    // Cleared first, so a parameter without value names returns 0 with a null list.
    names = nullptr;
    if (index == kType) {
        names = kTypeNames;
        return 6;
    }
    if (index == kPostFilter) {
        names = kPostFilterNames;
        return 2;
    }
    return 0;
}

void* AM_Distortion::getParameterPointer(std::int32_t index) {
    auto* p = static_cast<Parameters*>(sharedState);
    if (!p || index < 0 || index >= kParameterCount) return nullptr;
    if (index == kType) return &p->type;
    if (index == kPostFilter) return &p->postFilter;
    // Counts on the seven floats lying side by side from input in table order: index 3 is input +
    // 2, preTilt. Reordering the struct or the table alone would connect the wrong controls.
    return &p->input + (index - 1);
}

void AM_Distortion::createVoice(void* memory) {
    // Built in the caller's memory, which must be large enough and aligned for a DistortionVoice.
    voice = new (memory) DistortionVoice();
}

std::int32_t AM_Distortion::oversampling(float fs) {
    // Brings common rates to a similar processing rate: 48000 x 4 and 96000 x 2 are both 192000,
    // and 192000 is used as it is.
    return fs < 64000.0f ? 4 : (fs < 128000.0f ? 2 : 1);
}

float AM_Distortion::tiltCentre(float centerFreq) {
    return 110.0f * fastPow2((centerFreq - 69.0f) / 12.0f);
}

// ---------------------------------------------------------------- voice set-up

AM_Distortion::DistortionVoice::DistortionVoice() {
    for (TubeStage& s : stages)
        s.rate = 44100.0f;
}

void AM_Distortion::DistortionVoice::reset() {
    // Cleared so that the next chunk is really processed, and rest has to be established again
    // from the new state.
    resting = false;
    up1.reset();
    up2.reset();
    down1.reset();
    down2.reset();
    // feedback holds the last output of the one-pole low passes 4 and 5, so it starts from their
    // rest value.
    feedback[0] = feedback[1] = AM_OnePole::kRestState;
    for (AM_MultiModeFilter& f : sections)
        f.reset();
    for (AM_OnePole& f : onePoles)
        f.reset();
    for (TubeStage& s : stages)
        s.rest();
}

// rate_ is the oversampled rate. The one-poles come in left and right pairs: 0 and 1 filter the
// input, 2 and 3 serve the two-stage tube and the rectifier, 4 and 5 the two-stage feedback.
void AM_Distortion::DistortionVoice::setSampleRate(float rate_) {
    rate = rate_;
    rateFactor = 0.67f + 0.33f * rate / 44100.0f;
    onePoles[0].setFrequency(20.0f * rateFactor, rate);
    onePoles[1].setFrequency(20.0f * rateFactor, rate);
    onePoles[2].setFrequency(30.0f * rateFactor, rate);
    onePoles[3].setFrequency(30.0f * rateFactor, rate);
    onePoles[4].setFrequency(300.0f * rateFactor, rate);
    onePoles[5].setFrequency(300.0f * rateFactor, rate);
    for (TubeStage& s : stages)
        s.setRate(rate);
}

void AM_Distortion::DistortionVoice::setFilterSection(std::int32_t index, std::int32_t filterType,
                                                      float frequency, float q, float gainDb) {
    // Code 5 and unknown codes both end up as the bell.
    std::int32_t mode = AM_MultiModeFilter::Bell;
    switch (filterType) {
    case 0:
        mode = AM_MultiModeFilter::LowPass;
        break;
    case 1:
        mode = AM_MultiModeFilter::BandPass;
        break;
    case 2:
        mode = AM_MultiModeFilter::Notch;
        break;
    case 3:
        mode = AM_MultiModeFilter::HighPass;
        break;
    case 4:
        mode = AM_MultiModeFilter::LowShelf;
        break;
    case 6:
        mode = AM_MultiModeFilter::HighShelf;
        break;
    default:
        break;
    }
    // The bell's q column is a bandwidth.
    const float Q = mode == AM_MultiModeFilter::Bell ? 1.0f / (0.30559716f * q) : q;
    const float A = std::pow(10.0f, gainDb * 0.025f);
    // Below Nyquist, so that a low processing rate cannot turn tan past its pole.
    const float f = std::fmin(frequency, 0.49f * rate);
    const float g = std::tan(3.14159265f * f / rate);
    sections[index].setCoefficients(mode, &g, &Q, &A);
}

void AM_Distortion::DistortionVoice::setTilt(bool post, float f1, float gain1, float q1, float f2,
                                             float gain2, float q2) {
    // Sections 0 to 3 are the pre tilt and 4 to 7 the post tilt, with the left channel on even
    // numbers and the right on odd ones.
    const int base = post ? 4 : 0;
    setFilterSection(base + 0, 4, f1, q1, gain1);
    setFilterSection(base + 1, 4, f1, q1, gain1);
    setFilterSection(base + 2, 6, f2, q2, gain2);
    setFilterSection(base + 3, 6, f2, q2, gain2);
}

void AM_Distortion::DistortionVoice::setPostFilter(std::int32_t which, float low, float high) {
    if (which != DualBandShelf && which != GuitarCab) return; // no post filter runs for other values
    for (int b = 0; b < 6; ++b) {
        const Band& band = kBands[which][b];
        // The user's Low or High is added to the fixed gain: in the cabinet's second row, Low at 3
        // gives 10 + 3 = 13 dB.
        const float gain = band.gain + (band.gainFrom == 1 ? low : band.gainFrom == 2 ? high : 0.0f);
        // Band b takes sections 8 + 2b and 9 + 2b, so the last band uses 18 and 19; runChain
        // relies on these numbers.
        setFilterSection(8 + 2 * b, band.type, band.frequency, band.q, gain);
        setFilterSection(9 + 2 * b, band.type, band.frequency, band.q, gain);
    }
}

// Run for each processed chunk. The order matters: factor gives the processing rate, and
// setSampleRate has to store it before a filter section is computed from it.
void AM_Distortion::DistortionVoice::setUp(const Parameters& p, float fs) {
    factor = oversampling(fs);
    const float fc = tiltCentre(p.centerFreq);
    setSampleRate(static_cast<float>(factor) * fs);
    type = p.type;
    postFilter = p.postFilter;
    // Two shelves at one corner with opposite gains make the tilt: a preTilt of 6 lowers the lows
    // by 6 dB and raises the highs by 6 dB.
    setTilt(false, fc, -p.preTilt, 0.5f, fc, p.preTilt, 0.5f);
    setTilt(true, fc, -p.postTilt, 0.5f, fc, p.postTilt, 0.5f);
    setPostFilter(postFilter, p.low, p.high);
    inputGain = std::exp(p.input * kDbToNeper);
    // The cabinet's output is lowered by 6 dB, about half the amplitude.
    const float comp = postFilter == GuitarCab ? -6.0f : 0.0f;
    outputGain = std::exp((p.output + comp) * kDbToNeper);
}

// ---------------------------------------------------------------- the chain

namespace {

using Voice = AM_Distortion::DistortionVoice;

template <int Type> inline float shape(Voice& v, int channel, float s) {
    // The stages are shared between types: class A uses one per channel, class AB pairs 0 and 1
    // for left and 2 and 3 for right, and the two-stage tube puts 0 and 1 before 2 and 3.
    const float kin = AM_Distortion::kTubeInputScale, kout = AM_Distortion::kTubeOutputScale;
    if constexpr (Type == AM_Distortion::TubeClassA) {
        return kout * v.stages[channel].process(kin * s);
    } else if constexpr (Type == AM_Distortion::TubeClassAB) {
        // Each half wave drives its own stage while the idle one gets 1e-10, so both stages run on
        // every sample: s = -0.5 gives p 1e-10 and m 0.5.
        const float p = s > 0.0f ? s : 1e-10f;
        const float m = s < 0.0f ? -s : 1e-10f;
        return kout * (v.stages[2 * channel].process(kin * p) - v.stages[2 * channel + 1].process(kin * m));
    } else if constexpr (Type == AM_Distortion::Tube2Stages) {
        // The feedback is the low-passed output of the previous sample, so the loop has a delay of
        // one sample.
        const float u = s - v.feedback[channel];
        const float h = v.onePoles[2 + channel].highpass(u);
        const float s1 = kout * v.stages[channel].process(kin * h);
        const float s2 = kout * v.stages[2 + channel].process(kin * s1);
        const float l = v.onePoles[4 + channel].lowpass(s2);
        v.feedback[channel] = l;
        return s2 + l;
    } else if constexpr (Type == AM_Distortion::HardClip) {
        // Clips to -1..1 without a branch: s = 0.5 gives (1.5 - 0.5) / 2 = 0.5, and s = 2 gives (3
        // - 1) / 2 = 1.
        return (std::fabs(s + 1.0f) - std::fabs(s - 1.0f)) * 0.5f;
    } else if constexpr (Type == AM_Distortion::Rectify) {
        const float w = 2.0f * s * s;
        // The curve reaches 1 with zero slope at w = 1, so the flat part joins smoothly: s = 0.5
        // gives w 0.5 and 0.75 out.
        const float out = w > 1.0f ? 1.0f : (2.0f - w) * w;
        // Squaring makes the output positive for either sign, and the high pass removes the
        // constant part this adds.
        return v.onePoles[2 + channel].highpass(out);
    } else if constexpr (Type == AM_Distortion::Foldback) {
        // Peaks at 1 for s = 1 and then falls back: s = 2 gives 0.8 and s = 3 gives 0.6.
        return 2.0f * s / (s * s + 1.0f);
    } else {
        return s;
    }
}

inline float limit(float z) {
    if (z > 1.0f) return 1.0f;
    if (z < -1.0f) return -1.0f;
    // Meets the limits with zero slope: z = 1 gives 1.5 x 2/3 = 1. Small signals are raised by
    // 1.5.
    return 1.5f * (z - z * z * z * 0.33333334f);
}

// Type and post filter are fixed for the chunk: one instantiation per pair, chosen once per chunk.
template <int Type, int Post> void runChain(Voice& v, float* work, int frames) {
    const float inGain = v.inputGain;
    // The drive of 0.6942 nearly cancels the limiter's small-signal gain: 1.5 x 0.6942 is about
    // 1.04.
    const float outGain = v.outputGain * kLimiterDrive;
    AM_MultiModeFilter* f = v.sections;
    for (int k = 0; k < frames; ++k) {
        float x = work[2 * k], y = work[2 * k + 1];
        x = v.onePoles[0].highpass(x);
        y = v.onePoles[1].highpass(y);
        // The inner call runs first, so the low shelf comes before the high shelf; the post tilt
        // below is nested the same way.
        x = section(f[2], section(f[0], x));
        y = section(f[3], section(f[1], y));
        x = shape<Type>(v, 0, x * inGain);
        y = shape<Type>(v, 1, y * inGain);
        x = section(f[6], section(f[4], x));
        y = section(f[7], section(f[5], y));
        if constexpr (Post == AM_Distortion::DualBandShelf) {
            x = section(f[18], section(f[8], x));
            y = section(f[19], section(f[9], y));
        } else if constexpr (Post == AM_Distortion::GuitarCab) {
            // The cabinet needs all six bands, left on the even sections and right on the odd
            // ones.
            for (int s = 8; s < 20; s += 2) {
                x = section(f[s], x);
                y = section(f[s + 1], y);
            }
        }
        work[2 * k] = limit(x * outGain);
        work[2 * k + 1] = limit(y * outGain);
    }
}

using Chain = void (*)(Voice&, float*, int);

// The resting test copies and compares the bytes from up1 to the end of onePoles. State that
// affects the sound must be declared between these members, or a change in it would go unnoticed.
const unsigned char* stateBegin(const Voice& v) {
    return reinterpret_cast<const unsigned char*>(&v.up1);
}
std::size_t stateBytes(const Voice& v) {
    return static_cast<std::size_t>(reinterpret_cast<const unsigned char*>(v.onePoles + 6) - stateBegin(v));
}

template <int Type> Chain chainFor(std::int32_t post) {
    if (post == AM_Distortion::DualBandShelf) return &runChain<Type, AM_Distortion::DualBandShelf>;
    if (post == AM_Distortion::GuitarCab) return &runChain<Type, AM_Distortion::GuitarCab>;
    // -1 matches neither post filter, so the chain goes from the post tilt straight to the
    // limiter.
    return &runChain<Type, -1>;
}

Chain chainFor(std::int32_t type, std::int32_t post) {
    switch (type) {
    case AM_Distortion::TubeClassA:
        return chainFor<AM_Distortion::TubeClassA>(post);
    case AM_Distortion::TubeClassAB:
        return chainFor<AM_Distortion::TubeClassAB>(post);
    case AM_Distortion::Tube2Stages:
        return chainFor<AM_Distortion::Tube2Stages>(post);
    case AM_Distortion::HardClip:
        return chainFor<AM_Distortion::HardClip>(post);
    case AM_Distortion::Rectify:
        return chainFor<AM_Distortion::Rectify>(post);
    case AM_Distortion::Foldback:
        return chainFor<AM_Distortion::Foldback>(post);
    default:
        // An unknown type passes the signal through the shaper unchanged; the filters, gains and
        // limiter still run.
        return chainFor<-1>(post);
    }
}

// Whole 4-byte reads: the parameter manager writes the block from other threads.
AM_Distortion::Parameters readParameters(const void* parameterBlock) {
    // One copy serves the whole chunk, so the set-up and the resting test see the same values even
    // if a control moves meanwhile.
    AM_Distortion::Parameters p;
    const auto* block = static_cast<const AM_Distortion::Parameters*>(parameterBlock);
    p.type = AM_Relaxed::loadInt(&block->type);
    p.postFilter = AM_Relaxed::loadInt(&block->postFilter);
    p.input = AM_Relaxed::load(block->input);
    p.output = AM_Relaxed::load(block->output);
    p.preTilt = AM_Relaxed::load(block->preTilt);
    p.postTilt = AM_Relaxed::load(block->postTilt);
    p.centerFreq = AM_Relaxed::load(block->centerFreq);
    p.low = AM_Relaxed::load(block->low);
    p.high = AM_Relaxed::load(block->high);
    return p;
}

} // namespace

void AM_Distortion::DistortionVoice::process(std::int32_t& chunkStart, std::int32_t& chunkLength,
                                             AM_RunRecord& record, AM_ProcessContext& context) {
    auto& ctx = static_cast<AM_CircuitContext&>(context);
    // Positions count blocks of 16 samples, at most 4 in all: start 1 with length 2 means 32
    // samples from offset 16. A rejected call leaves the outputs untouched.
    if (chunkStart < 0 || chunkLength <= 0 || chunkStart + chunkLength > 4 || !record.parameterBlock) return;
    const int n = 16 * chunkLength;

    const Parameters p = readParameters(record.parameterBlock);

    const int offset = 16 * chunkStart;
    const float* inL = ctx.work[record.inputChannel] + offset;
    const float* inR = ctx.work[record.inputChannel + 1] + offset;
    float* outL = ctx.work[record.outputChannel] + offset;
    float* outR = ctx.work[record.outputChannel + 1] + offset;

    const bool silent = restsOnSilence && AM_BlockKernels::allPositiveZero(inL, inR, n);
    // Equal parameter bytes and an equal rate are required, because a change in either could end
    // the fixed point found earlier.
    if (silent && resting && ctx.sampleRate == restingRate &&
        std::memcmp(&p, &restingParameters, sizeof p) == 0) {
        // The outputs still have to be written, as the buffers may hold other data.
        std::memset(outL, 0, sizeof(float) * static_cast<std::size_t>(n));
        std::memset(outR, 0, sizeof(float) * static_cast<std::size_t>(n));
        ++skippedChunks;
        return;
    }
    resting = false;
    static_assert(sizeof(DistortionVoice) < 4096, "the state copy lives on the stack");
    alignas(16) unsigned char before[sizeof(DistortionVoice)];
    // Taken before setUp, so whatever setUp alters in that range also counts as a change and
    // delays rest.
    if (silent) std::memcpy(before, stateBegin(*this), stateBytes(*this));
    setUp(p, ctx.sampleRate);

    alignas(16) float buffer[2 * kMaxOversampledFrames];
    switch (factor) {
    case 4:
        AM_Polyphase::upsample4x(buffer, inL, inR, n, up1, up2);
        break;
    case 2:
        AM_Polyphase::upsample2x(buffer, inL, inR, n, up1);
        break;
    default:
        // Without oversampling the samples are just interleaved, since the chain expects left and
        // right side by side.
        for (int k = 0; k < n; ++k) {
            buffer[2 * k] = inL[k];
            buffer[2 * k + 1] = inR[k];
        }
        break;
    }
    chainFor(type, postFilter)(*this, buffer, factor * n);
    switch (factor) {
    case 4:
        AM_Polyphase::downsample4x(outL, outR, buffer, n, down1, down2);
        break;
    case 2:
        AM_Polyphase::downsample2x(outL, outR, buffer, n, down1);
        break;
    default:
        for (int k = 0; k < n; ++k) {
            outL[k] = buffer[2 * k];
            outR[k] = buffer[2 * k + 1];
        }
        break;
    }
    // Silence in, silence out and state bytes that did not move mean that another such chunk would
    // repeat this one exactly, so it can be skipped.
    if (silent && AM_BlockKernels::allPositiveZero(outL, outR, n) &&
        std::memcmp(before, stateBegin(*this), stateBytes(*this)) == 0) {
        resting = true;
        restingParameters = p;
        restingRate = ctx.sampleRate;
    }
}

// Answers for a whole run of chunks what process tests for one, and changes nothing. The null
// checks come first because the voice is reached through voiceState.
bool AM_Distortion::restsThrough(const AM_RunRecord& record, const AM_RestRun& run,
                                 const AM_ProcessContext& context) {
    if (record.module != this || !record.voiceState || !record.parameterBlock ||
        !nothingPending(record.voiceState) || !AM_restPairsSilent(record, run, context))
        return false;
    const auto* v = static_cast<const DistortionVoice*>(voiceAt(record.voiceState));
    // Reads the live parameters, so a control moved since the voice came to rest makes it process
    // again.
    const Parameters p = readParameters(record.parameterBlock);
    return v->restsOnSilence && v->resting && context.sampleRate == v->restingRate &&
           std::memcmp(&p, &v->restingParameters, sizeof p) == 0;
}

void AM_Distortion::restChunks(AM_RunRecord& record, const AM_RestRun& run, AM_ProcessContext&) {
    // The counter is all that needs updating, as a resting voice's state does not move. voiceState
    // is not checked here, so restsThrough must have accepted the record first.
    static_cast<DistortionVoice*>(voiceAt(record.voiceState))->skippedChunks +=
        static_cast<std::uint64_t>(run.chunks);
}
