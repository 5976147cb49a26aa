// The spring reverb: delay-line and all-pass kernels, the per-channel spring, the set-up of rates,
// lengths, dispersion and tone, the parameter table, and the decimated per-voice processing.
#include "effects/AM_SpringReverb.h"

#include "effects/AM_EffectRest.h"

#include "engine/AM_BlockKernels.h"
#include "engine/AM_CircuitContext.h"
#include "foundation/AM_FastRandom.h"
#include "foundation/AM_Log.h"
#include "foundation/AM_Memory.h"
#include "params/AM_RelaxedAccess.h"
#include "params/ParameterInfo.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace {

// This is ln(10) / 20, so exp(dB * constant) equals 10^(dB / 20); 6 dB gives about 1.995.
constexpr float kReverbDbToNeper = 0.11512925464970228f;
constexpr std::int32_t kPresetNotice = 89; // before (0) and after (revision) a preset or state is applied

inline float clip(float v) {
    // Soft saturation: the curve has slope 2 at zero and flattens to slope 0 at magnitude 1, where
    // it meets the hard limits without a step or a kink. An input of 0.5 gives 0.75, and small
    // signals come out about twice as large, which the gains around it have to allow for.
    if (v > 1.0f) return 1.0f;
    if (v < -1.0f) return -1.0f;
    return (2.0f - std::fabs(v)) * v;
}

inline float dbGain(float db) {
    return std::exp(db * kReverbDbToNeper);
}

// The records are built on the first call, under the language's one-time initialisation of local
// statics, and live until the program ends, so the pointers handed out stay valid.
const ParameterInfo* reverbParameterTable() {
    static const ParameterInfo* const table = [] {
        static ParameterInfo records[AM_SpringReverb::kParameterCount];
        struct Row {
            const char* name;
            float lo, hi, def;
        };
        // The rows are matched to the Index enum by position alone; a new or moved parameter must
        // change both, and the defaults here repeat those of the module's values array.
        const Row rows[] = {{"Drive", -12, 24, 0}, {"Tone", 0, 24, 12},      {"Tension", -25, 25, 0},
                            {"Decay", 0, 100, 50}, {"Width", 0, 100, 0},     {"Dry", 0, 100, 100},
                            {"Wet", 0, 100, 50},   {"Shake", -0.5f, 0.5f, 0}};
        for (int i = 0; i < AM_SpringReverb::kParameterCount; ++i) {
            records[i] = ParameterInfo(rows[i].name, rows[i].name, AM_ParamKind::kFloat, rows[i].lo,
                                       rows[i].hi, rows[i].def, "");
            records[i].flags = 0x7;
        }
        return records;
    }();
    return table;
}

} // namespace

// ---------------------------------------------------------------- kernels

void AM_SpringReverb::SineOscillator::fill() {
    // The step is 2 pi / 2048, so the table holds one full period and step() can interpolate from
    // the last entry back to entry 0. Another kTableSize needs another step.
    float angle = 0.0f;
    for (int i = 0; i < kTableSize; ++i) {
        table[i] = std::sin(angle);
        angle += 0.0030679617f;
    }
    filled = true;
}

// A line that already has its ring is kept, so a second call just fills gaps. A throwing and a
// failing allocation are treated alike: all four lines are released, including those that existed
// before the call, so a spring has either all its lines or none.
bool AM_SpringReverb::SpringChannel::createLines() {
    for (sampleDelay& line : lines) {
        if (line.ring) continue;
        bool made = false;
        try {
            made = line.allocate(kLineLength);
        } catch (...) {
            made = false;
        }
        if (!made) {
            AM_printMessage("ERROR AM_SpringReverb: no memory for the delay lines of spring %d",
                            static_cast<int>(index));
            releaseLines();
            return false;
        }
    }
    return true;
}

void AM_SpringReverb::SpringChannel::releaseLines() {
    for (sampleDelay& line : lines)
        line.release();
}

// The frequencies are turned into coefficients with the channel's own rate, so rate must be up to
// date before this is called.
void AM_SpringReverb::SpringChannel::setFilterFrequencies(float highPass, float lowPass) {
    highPassB.setFrequency(highPass, rate);
    highPassC.setFrequency(highPass, rate);
    feedbackLowPass.setFrequency(lowPass, rate);
}

// Silences the signal memory but leaves lengths, gains and write positions alone. The filter
// resets must not lose coefficients either, because setCoefficients does not recompute them after
// a clear when rate and controls are the same.
void AM_SpringReverb::SpringChannel::reset() {
    for (sampleDelay& line : lines)
        if (line.ring) std::memset(line.ring, 0, sizeof(float) * static_cast<std::size_t>(line.length));
    for (AM_Biquad& b : allPasses)
        b.reset();
    highPassB.reset();
    feedbackLowPass.reset();
    highPassC.reset();
    hB = hC = lF = 0.0f;
}

namespace {

// The value written len + 1 steps before the next write.
inline float readLine(const sampleDelay& line, std::int32_t len) {
    // Adding the mask keeps the index from going negative for lengths up to the mask. With mask
    // 32767, write index 0 and len 1 it reads slot 32766; with len 32767 it reads the slot the
    // next write will replace, the oldest value held, so the read must come before the write.
    return line.ring[(line.writeIndex - len + line.mask) & line.mask];
}
inline void writeLine(sampleDelay& line, float x) {
    line.ring[line.writeIndex & line.mask] = x;
    line.writeIndex = (line.writeIndex + 1) & line.mask;
}
// A compare and select (maxss), no library call.
inline float larger(float a, float b) {
    return a > b ? a : b;
}
// The four chains are interleaved in one array: k = 1 runs filters 1, 5, ..., 61, sixteen in
// series, and chains with different k share no filter.
inline float chain(AM_Biquad* allPasses, int k, float x) {
    for (int i = k; i < AM_SpringReverb::kAllPasses; i += 4)
        x = allPasses[i].process(x);
    return x;
}

} // namespace

// One sample through the loop: the input enters line A, whose output goes mainly to C; C is the
// spring's output and also feeds D, D goes mainly to B, and B returns to A through the high-pass,
// low-pass and g1. All reads are made before the writes, so the four lines advance together.
float AM_SpringReverb::SpringChannel::process(float x) {
    const float a = readLine(lines[0], lenA);
    const float c = readLine(lines[2], lenC);
    const float e = readLine(lines[3], lenD);
    const float b = readLine(lines[1], lenB);
    // lF and hC still hold the previous sample's results here, so both feedback paths are one
    // sample late; moving the filter updates further up would change the loop's timing.
    float u = x + g1 * lF;
    float v = g2 * hC;
    // The junction between the two halves of the spring: w is a + m * (a - e) and z is e + m * (a
    // - e). With m = 0, or with a equal to e, both pass straight through.
    float w = (1.0f + m) * a - m * e;
    float z = (1.0f - m) * e + m * a;
    // The low-pass takes hB before the next statement replaces it, which puts one more sample of
    // delay into the path from B to A.
    lF = feedbackLowPass.lowpass(hB);
    hB = highPassB.highpass(b);
    hC = highPassC.highpass(c);
    u = chain(allPasses, 0, u);
    w = chain(allPasses, 1, w);
    v = chain(allPasses, 2, v);
    z = chain(allPasses, 3, z);
    writeLine(lines[0], u);
    writeLine(lines[1], z);
    writeLine(lines[2], w);
    writeLine(lines[3], v);
    // The magnitudes are collected at the points of writing, so a signal still travelling inside a
    // line was counted when it entered. The rest decision in the voice's process depends on this.
    peak = larger(peak, larger(larger(std::fabs(u), std::fabs(z)), larger(std::fabs(w), std::fabs(v))));
    return c;
}

// These settings use the default member rates and serve until the first chunk; setForRate starts
// as NaN, so setCoefficients then computes everything again for the real rate.
AM_SpringReverb::ReverbState::ReverbState() {
    for (int c = 0; c < 2; ++c) {
        inputTone[c].setFrequency(5000.0f, fullRate);
        outputTone[c].setFrequency(5000.0f, fullRate);
        rattleHighPass[c].setFrequency(300.0f, reducedRate);
        inputBand[c].set(AM_Biquad::BandPass, 1000.0f, 1.0f, fullRate);
        outputBand[c].set(AM_Biquad::BandPass, 40.0f, 1.0f, fullRate);
        channels[c].index = c;
        oscillators[c].fill();
    }
    shakeHighPass.setFrequency(2.0f, reducedRate);
    shakeLowPass.setFrequency(10.0f, reducedRate);
    rattle1.set(AM_Biquad::BandPass, 4300.0f, 1.0f, reducedRate);
    rattle2.set(AM_Biquad::BandPass, 4900.0f, 1.0f, reducedRate);
    rattleP.set(AM_Biquad::BandPass, 50.0f, 1.5f, reducedRate);
    rattleQ.set(AM_Biquad::BandPass, 50.0f, 1.5f, reducedRate);
}

// ---------------------------------------------------------------- set-up

std::int32_t AM_SpringReverb::decimation(float fs) {
    // The comparisons are strict: 32000 Hz is halved to 16000, while 44100 is divided by 4 to
    // 11025, 96000 by 8 to 12000 and 192000 by 16 to 12000. The factors must match the cases of
    // the resampling switches in process.
    if (fs > 128000.0f) return 16;
    if (fs > 64000.0f) return 8;
    if (fs > 32000.0f) return 4;
    return 2;
}

// Sets the filters that run at the reduced rate and stores that rate in both channels, which
// setDispersion and setFilterFrequencies read later; it therefore has to run before them. The band
// filters at the full rate are left to the caller.
void AM_SpringReverb::setRates(ReverbState& s, float fs, float fr) {
    s.fullRate = fs;
    s.reducedRate = fr;
    s.channels[0].rate = s.channels[1].rate = fr;
    s.rattle1.set(AM_Biquad::BandPass, 4300.0f, 1.0f, fr);
    s.rattle2.set(AM_Biquad::BandPass, 4900.0f, 1.0f, fr);
    s.rattleP.set(AM_Biquad::BandPass, 50.0f, 1.5f, fr);
    s.rattleQ.set(AM_Biquad::BandPass, 50.0f, 1.5f, fr);
    s.shakeHighPass.setFrequency(2.0f, fr);
    s.shakeLowPass.setFrequency(10.0f, fr);
    s.rattleHighPass[0].setFrequency(300.0f, fr);
    s.rattleHighPass[1].setFrequency(300.0f, fr);
}

// l1 and l2 are in milliseconds. Tension shortens lines A and C through the division by t, while B
// and D stay at two thirds of l1 and one third of l2. For l1 = 20.2089, l2 = 20.787, t = 1 and
// 11025 Hz the lengths are 222, 148, 229 and 76 samples.
void AM_SpringReverb::setSpringLengths(ReverbState& s, int channel, float l1, float l2, float t) {
    SpringChannel& c = s.channels[channel];
    const float fr = s.reducedRate;
    auto length = [](float samples) {
        // The negated comparison also catches NaN, which becomes 1. The upper limit is kLineLength
        // - 1, the longest distance readLine can reach in a ring of that size.
        if (!(samples > 1.0f)) samples = 1.0f;
        if (samples > 32767.0f) samples = 32767.0f;
        return static_cast<std::int32_t>(samples);
    };
    c.lenA = length(l1 / t * fr / 1000.0f);
    c.lenB = length(l1 * 0.6666667f * fr / 1000.0f);
    c.lenC = length(l2 / t * fr / 1000.0f);
    c.lenD = length(l2 * 0.3333333f * fr / 1000.0f);
    // The shake oscillator follows the spring: higher tension or shorter lengths raise its
    // frequency, about 12.2 Hz for the left channel at t = 1. The cap at half the rate keeps the
    // increment at or below 1024 entries, so the single subtraction in step() is enough to wrap
    // the phase.
    float fo = 500.0f * t / (l1 + l2);
    fo = std::fmin(std::fmax(fo, 1e-10f), fr / 2.0f);
    s.oscillators[channel].increment = fo * static_cast<float>(kTableSize) / fr;
}

void AM_SpringReverb::setDispersion(ReverbState& s, int channel, float frequency, float q, float factor) {
    SpringChannel& c = s.channels[channel];
    for (int i = 0; i < kAllPasses; ++i) {
        // Index 3 modulo 4 is the whole fourth chain, the one that feeds line B, not the last
        // filter of a chain. In channel 0 its sixteen all-passes sit at 4800 * 0.86 = 4128 Hz and
        // the other 48 at 4800 Hz.
        const bool last = (i % 4) == 3;
        c.allPasses[i].set(AM_Biquad::AllPass, last ? frequency * factor : frequency, q, c.rate);
    }
}

// Returns the signal memory to rest without touching gains, line lengths or the record of what the
// coefficients were set for, so processing can go on at once with the same settings.
void AM_SpringReverb::clearState(ReverbState& s) {
    for (int c = 0; c < 2; ++c) {
        s.inputBand[c].reset();
        s.outputBand[c].reset();
        s.inputTone[c].reset();
        s.outputTone[c].reset();
        s.rattleHighPass[c].reset();
        // The sine table is constant, so it is computed here just when it is missing; this can run
        // on the audio thread, where 2048 sines per clear would be wasted time.
        if (!s.oscillators[c].filled) s.oscillators[c].fill();
        s.oscillators[c].phase = 0.0f;
        s.followers[c].state = AM_OnePole::kRestState;
    }
    s.shakeHighPass.reset();
    s.shakeLowPass.reset();
    s.f1 = s.f2 = AM_OnePole::kRestState;
    s.rattle1.reset();
    s.rattle2.reset();
    s.rattleP.reset();
    s.rattleQ.reset();
    if (s.linesPresent) {
        s.channels[0].reset();
        s.channels[1].reset();
    }
    s.s = 0.0f;
}

// ---------------------------------------------------------------- module

AM_SpringReverb::AM_SpringReverb(AM_AudioObjectOwner* owner_, const char* instanceName)
    : AM_SimpleAudioObject(owner_, instanceName) {
    numParameters = kParameterCount;
    numChannels = 2;
}

// The voice is tested because updateVoices hides it during a rebuild. The request is just a flag:
// the clearing itself happens in process, on the thread that owns the state. The base class gets
// the message in either case.
void AM_SpringReverb::receiveMessage(AM_Object* sender, std::int32_t kind, std::int32_t index, void* data) {
    // The notice after a load asks for a clear; the one before withdraws a request not yet served.
    if (kind == kPresetNotice && voice) voice->clearRequest.store(index != 0, std::memory_order_release);
    AM_SimpleAudioObject::receiveMessage(sender, kind, index, data);
}

const ParameterInfo* AM_SpringReverb::getParameterInfo(std::int32_t index) {
    if (index < 0 || index >= kParameterCount) return nullptr;
    return &reverbParameterTable()[index];
}

// The pointer leads to the live value that the voice reads, not to a copy.
void* AM_SpringReverb::getParameterPointer(std::int32_t index) {
    if (index < 0 || index >= kParameterCount) return nullptr;
    return &values[index];
}

// Each value is read whole, but several reads in a row are not one snapshot: a chunk may see a new
// Tension with an old Decay.
float AM_SpringReverb::value(std::int32_t index) const {
    return AM_Relaxed::load(values[index]);
}
void AM_SpringReverb::setValue(std::int32_t index, float v) {
    AM_Relaxed::store(values[index], v);
}

// The object is built in memory supplied by the caller, which must offer getVoiceSize() bytes; the
// module just remembers where it is.
void AM_SpringReverb::createVoice(void* memory) {
    voice = new (memory) SpringReverbVoice();
}

void AM_SpringReverb::updateVoices() {
    // A rebuild destroys the voice before it makes the new one; messages must not find the old one.
    SpringReverbVoice* before = voice;
    voice = nullptr;
    AM_SimpleAudioObject::updateVoices();
    // If the base call built nothing new, createVoice has not set the pointer; with voices still
    // present the old one is put back, otherwise it stays null.
    if (!voice && voicesBuilt > 0) voice = before;
}

// ---------------------------------------------------------------- voice life

AM_SpringReverb::SpringReverbVoice::~SpringReverbVoice() {
    // The state was made by placement new in tracked memory, so its destructor is called by hand
    // before the memory is returned. The delay lines go first, while the state that holds them
    // still exists.
    release();
    if (state) {
        state->~ReverbState();
        AM_TRACKED_FREE(state);
        state = nullptr;
    }
}

// Both springs or neither. The second is not tried when the first fails, and when the second fails
// the first one's finished lines are released here, so linesPresent alone tells process whether it
// can run.
bool AM_SpringReverb::createDelayLines(ReverbState& s) {
    s.linesPresent = s.channels[0].createLines() && s.channels[1].createLines();
    if (!s.linesPresent) {
        s.channels[0].releaseLines();
        s.channels[1].releaseLines();
        return false;
    }
    for (SineOscillator& o : s.oscillators)
        o.fill();
    return true;
}

void AM_SpringReverb::setTone(ReverbState& s, float frequency, float tone, float fs) {
    for (int c = 0; c < 2; ++c) {
        s.inputTone[c].setFrequency(frequency, fs);
        s.outputTone[c].setFrequency(frequency, fs);
    }
    // This gain scales the part above the filter that is added to the signal, so 0 dB is not flat:
    // the highs are then doubled. The default of 12 dB gives 3.98, which lifts them to about 4.98
    // times, once at the input and again at the output.
    s.toneGain = dbGain(tone);
}

void AM_SpringReverb::SpringReverbVoice::initialize(AM_ProcessContext*) {
    AM_printMessage("void AM_SpringReverb::SpringReverbVoice::initialize");
    // The state may not exist yet, so the clear is just requested; the first process call that
    // finds the delay lines carries it out.
    clearRequest.store(true, std::memory_order_release);
}

// The state is made once and survives release, so a later call just makes the lines again. On
// failure the voice stays usable: process finds no state or no lines and passes the signal on.
void AM_SpringReverb::SpringReverbVoice::allocate() {
    if (!state) {
        void* memory = nullptr;
        try {
            memory = AM_TRACKED_ALLOC(sizeof(ReverbState));
        } catch (...) {
            memory = nullptr;
        }
        if (!memory) {
            AM_printMessage("ERROR AM_SpringReverb: no memory for the processing state");
            return;
        }
        state = new (memory) ReverbState();
    }
    if (!createDelayLines(*state)) return;
    // Success arms the message again, so a later loss of the lines is logged once more.
    missingLogged = false;
}

// Only the lines are freed; the state with its coefficients stays until the destructor, and a
// repeated call does no harm.
void AM_SpringReverb::SpringReverbVoice::release() {
    if (!state) return;
    state->channels[0].releaseLines();
    state->channels[1].releaseLines();
    state->linesPresent = false;
}

// The resamplers are cleared directly and the rest through the request, which the next processed
// chunk serves. Shake goes to 0 so that its old position is not taken for a movement afterwards.
void AM_SpringReverb::SpringReverbVoice::reset() {
    for (auto& u : up)
        u.reset();
    upExtra.reset();
    for (auto& d : down)
        d.reset();
    downExtra.reset();
    clearRequest.store(true, std::memory_order_release);
    if (auto* m = static_cast<AM_SpringReverb*>(module)) m->setValue(kShake, 0.0f);
}

// ---------------------------------------------------------------- processing

void AM_SpringReverb::SpringReverbVoice::clearTail() {
    std::memset(work, 0, sizeof work);
    std::memset(decimatedLeft, 0, sizeof decimatedLeft);
    std::memset(decimatedRight, 0, sizeof decimatedRight);
    // The resamplers' memory is part of the tail too: without it the next chunk is silent.
    for (auto& u : up)
        u.reset();
    upExtra.reset();
    for (auto& dn : down)
        dn.reset();
    downExtra.reset();
    clearState(*state);
    mixValid = false;
    quietFrames = 0;
}

// Only a new rate, Tension, Decay, Tone or Drive changes a coefficient; only the rate changes
// the filters' and the followers'.
void AM_SpringReverb::SpringReverbVoice::setCoefficients(ReverbState& s, float fs, std::int32_t D,
                                                         float tension, float decay, float tone,
                                                         float drive) {
    const float controls[4] = {tension, decay, tone, drive};
    // The negated equality makes NaN count as a change, so the NaN a fresh state starts with
    // forces the full set-up on the first chunk.
    const bool rateChanged = recomputeEveryChunk || !(fs == s.setForRate);
    bool changed = rateChanged;
    for (int i = 0; i < 4; ++i)
        changed = changed || !(controls[i] == s.setForControls[i]);
    if (!changed) return;
    const float fr = fs / static_cast<float>(D);
    if (rateChanged) {
        // The order matters: setRates stores the reduced rate in the channels, and setDispersion
        // computes its all-passes from it.
        setRates(s, fs, fr);
        for (int c = 0; c < 2; ++c) {
            s.inputBand[c].set(AM_Biquad::BandPass, 1000.0f, 1.0f, fs);
            s.outputBand[c].set(AM_Biquad::BandPass, 40.0f, 1.0f, fs);
        }
        setDispersion(s, 0, 4800.0f, 0.76f, 0.86f);
        setDispersion(s, 1, 4300.0f, 0.67f, 0.77f);
        // The follower covers all but 1 % of a jump in 50 ms when rising and in 1000 ms when
        // falling. At 11025 Hz that is 551.25 and 11025 samples, giving about 0.9917 and 0.99958.
        // The tiny addend prevents a division by zero.
        const float attack = std::exp(std::log(0.01f) / (fr / 1000.0f * 50.0f + 1e-10f));
        const float release_ = std::exp(std::log(0.01f) / (fr / 1000.0f * 1000.0f + 1e-10f));
        for (EnvelopeFollower& f : s.followers) {
            f.attack = attack;
            f.release = release_;
        }
        s.setForRate = fs;
    }
    // Over the parameter's range of -25 to 25 this runs from 0.75 to 1.25, so the divisions by t
    // in setSpringLengths stay well away from zero.
    const float t = 1.0f + tension / 100.0f;
    // The square root spreads the low end of Decay: 0 gives 0.7, 50 gives about 0.905 and 100
    // gives 0.99. The two loop gains below multiply to 0.98 * d * d, about 0.96 at most in that
    // range, so they take energy out on each round.
    const float d = 0.7f + 0.29f * std::sqrt(std::fmax(decay, 0.0f) / 100.0f);
    setTone(s, 5000.0f, tone, fs);
    s.drive = dbGain(drive);
    // The -6 dB undoes the slope of 2 that clip has for small signals, and the factor 0.9 takes
    // back most of the drive: 10 dB more Drive makes quiet signals just 1 dB louder after this
    // stage, while loud ones saturate more.
    s.trim = dbGain(-0.9f * drive - 6.0f);
    s.outputGain = dbGain(12.0f) * s.trim;
    setSpringLengths(s, 0, 20.2089f, 20.787f, t);
    setSpringLengths(s, 1, 17.5236f, 16.473f, t);
    for (int c = 0; c < 2; ++c) {
        SpringChannel& ch = s.channels[c];
        ch.g1 = -d;
        ch.g2 = -0.98f * d;
        ch.m = c == 0 ? 0.09f : 0.13f;
        // Longer decays also keep more highs in the loop: the low-pass lies near 4291 Hz at Decay
        // 50 and near 4388 Hz at 100. This must follow setRates, which supplies the channel's
        // rate.
        ch.setFilterFrequencies(10.0f, 3800.0f + 600.0f * d * d);
    }
    for (int i = 0; i < 4; ++i)
        s.setForControls[i] = controls[i];
}

void AM_SpringReverb::SpringReverbVoice::process(std::int32_t& chunkStart, std::int32_t& chunkLength,
                                                 AM_RunRecord& record, AM_ProcessContext& context) {
    auto& ctx = static_cast<AM_CircuitContext&>(context);
    // A chunk is 16 frames and a block has four, so n is at most 64, which is what work and the
    // decimated buffers are sized for.
    if (chunkStart < 0 || chunkLength <= 0 || chunkStart + chunkLength > 4) return;
    if (!state || !state->linesPresent) {
        // Without its memory the reverb passes the signal on untouched (the pair is processed in place).
        if (!missingLogged) {
            missingLogged = true;
            AM_printMessage(
                "ERROR AM_SpringReverb: no processing state or delay lines, passing the signal through");
        }
        const int offset = 16 * chunkStart;
        if (record.inputChannel != record.outputChannel)
            for (int c = 0; c < 2; ++c)
                std::memcpy(ctx.work[record.outputChannel + c] + offset,
                            ctx.work[record.inputChannel + c] + offset,
                            sizeof(float) * 16 * static_cast<std::size_t>(chunkLength));
        return;
    }
    auto* owner_ = static_cast<AM_SpringReverb*>(module);
    ReverbState& s = *state;

    const int n = 16 * chunkLength;
    const float fs = ctx.sampleRate;
    const std::int32_t D = decimation(fs);
    // n is a multiple of 16 and D is 2, 4, 8 or 16, so the division is exact and m is at least 1:
    // 64 frames at D = 4 give 16.
    const int m = n / D;
    const float fr = fs / static_cast<float>(D);

    const float W = owner_->value(kWidth) / 100.0f;
    const float dry = owner_->value(kDry) / 100.0f;
    const float wet = owner_->value(kWet) / 100.0f;
    // Shake's range of -0.5 to 0.5 becomes -1 to 1, the range in which clip is not yet flat.
    float S = 2.0f * owner_->value(kShake);

    const int offset = 16 * chunkStart;
    const float* in[2] = {ctx.work[record.inputChannel] + offset, ctx.work[record.inputChannel + 1] + offset};
    float* out[2] = {ctx.work[record.outputChannel] + offset, ctx.work[record.outputChannel + 1] + offset};

    // The exchange takes the request and lowers the flag in one step, so a request that arrives
    // during the clear stays set for the next chunk.
    if (clearRequest.exchange(false, std::memory_order_acq_rel)) {
        // Cleared, the reverb holds no tail: it rests until sound or a moving Shake, rather than
        // sending its filters' rest states (about -220 dB) on for a second and more.
        clearTail();
        owner_->setValue(kShake, 0.0f);
        S = 0.0f;
        resting = mayRest;
        lastShake = S;
    }

    // Kept up to date while resting too (cheap when nothing moved).
    setCoefficients(s, fs, D, owner_->value(kTension), owner_->value(kDecay), owner_->value(kTone),
                    owner_->value(kDrive));

    // This has to be tested before anything is written, because the output may be the same pair as
    // the input; the result is used again for the rest decision at the end.
    const bool silentInput = AM_BlockKernels::allZero(in[0], in[1], n);
    if (resting) {
        // Cleared and silent: the output is the silent input, until sound or a moving Shake.
        if (silentInput && S == lastShake) {
            for (float* o : out)
                std::memset(o, 0, sizeof(float) * static_cast<std::size_t>(n));
            return;
        }
        resting = false;
    }

    // The gains and the mix move linearly across the chunk from where the last one left them,
    // so that a parameter ramp has no steps at chunk edges.
    Mix target{s.toneGain, s.drive, s.trim, s.outputGain, W, dry, wet};
    if (!mixValid) {
        mix = target;
        mixValid = true;
    }
    const Mix from = mix;
    const float step = 1.0f / static_cast<float>(n);
    // Counting from k + 1 puts the last frame exactly on the target and the first one step past
    // the previous chunk's end: with n = 16 the fractions run from 1/16 to 16/16. It reads the
    // copy in from, since mix itself is overwritten just below.
    auto at = [&](float Mix::*field, int k) {
        return from.*field + (target.*field - from.*field) * step * static_cast<float>(k + 1);
    };
    mix = target;

    // Input stage at the host rate.
    for (int c = 0; c < 2; ++c) {
        AM_OnePole& tone = s.inputTone[c];
        AM_Biquad& band = s.inputBand[c];
        for (int k = 0; k < n; ++k) {
            const float x = in[c][k];
            // x minus its low-pass is the high part, which is boosted before the drive, so the
            // highs reach the saturation first. The results are interleaved left and right, as the
            // resamplers take them.
            const float v = (x + at(&Mix::tone, k) * (x - tone.lowpass(x))) * at(&Mix::drive, k);
            work[2 * k + c] = clip(band.process(v)) * at(&Mix::trim, k);
        }
    }

    switch (D) {
    case 2:
        AM_Polyphase::downsample2x(decimatedLeft, decimatedRight, work, m, down[0]);
        break;
    case 4:
        AM_Polyphase::downsample4x(decimatedLeft, decimatedRight, work, m, down[0], down[1]);
        break;
    case 8:
        AM_Polyphase::downsample8x(decimatedLeft, decimatedRight, work, m, down[0], down[1], down[2]);
        break;
    default:
        // A factor of 16 is made in two passes: 8x down to 2 * m frames, interleaved back into
        // work, then 2x down to m. The second pass keeps its filter memory in downExtra, apart
        // from the stages of the first.
        AM_Polyphase::downsample8x(decimatedLeft, decimatedRight, work, 2 * m, down[0], down[1], down[2]);
        for (int k = 0; k < 2 * m; ++k) {
            work[2 * k] = decimatedLeft[k];
            work[2 * k + 1] = decimatedRight[k];
        }
        AM_Polyphase::downsample2x(decimatedLeft, decimatedRight, work, m, downExtra);
        break;
    }

    // The springs and the shake generator at the reduced rate.
    SpringChannel& left = s.channels[0];
    SpringChannel& right = s.channels[1];
    for (int k = 0; k < m; ++k) {
        // Subtracting the 2 Hz low-pass leaves the movement of Shake: a control held still decays
        // to nothing wherever it stands. The 10 Hz low-pass then rounds the movement off.
        const float h = S - s.shakeHighPass.lowpass(S);
        const float sh = s.shakeLowPass.lowpass(clip(h));
        // f1 and f2 are those of the previous sample, so the rattle feeds back into its own
        // excitation one sample late.
        const float m1 = clip((s.f1 * 0.25f * sh + sh) * 0.5f);
        const float m2 = clip((s.f2 * 0.25f * sh + sh) * 0.5f);
        const float e1 = s.followers[0].process(m1);
        const float e2 = s.followers[1].process(m2);
        const float o1 = s.oscillators[0].step();
        const float o2 = s.oscillators[1].step();
        // The arguments below become 1.5 * o1 - 0.5 * o2 and 1.5 * o2 - 0.5 * o1, so each side
        // swings mainly with its own oscillator and partly against the other.
        const float delta = (o1 - o2) * 0.5f;
        const float p = s.rattleP.process(clip((delta + o1) * 2.5f));
        const float q = s.rattleQ.process(clip((o2 - delta) * 2.5f));
        // The noise range follows the square of the swing, so the noise comes in bursts around the
        // swing's peaks and vanishes as it crosses zero.
        const float r1 = AM_STD::fastRandom(-p * p, p * p);
        const float r2 = AM_STD::fastRandom(-q * q, q * q);
        const float a = s.rattle1.process(clip(r1 * m1 * p * 0.5f));
        const float b = s.rattle2.process(clip(r2 * m2 * q * 0.5f));
        const float A = clip(((0.98f * p + a * e1) - p) * 0.5f);
        const float B = clip(((0.98f * q + b * e2) - q) * 0.5f);
        // The two sides are crossed: f1 takes q and f2 takes p. Both, like the rattle sent to the
        // springs, are scaled by the followers, so they fade out after a movement although the
        // oscillators run on.
        s.f1 = (A * e1 * 0.5f + q) * e1 * 5.0f;
        s.f2 = (B * e2 * 0.5f + p) * e2 * 5.0f;
        const float rL = s.rattleHighPass[0].highpass(clip(A * e1 * 15.0f * 0.5f));
        const float rR = s.rattleHighPass[1].highpass(clip(B * e2 * 15.0f * 0.5f));
        s.s = sh;
        // The decimated buffers are reused in place: each sample goes in as the driven input plus
        // rattle and comes back as the spring's output.
        decimatedLeft[k] = left.process(decimatedLeft[k] + rL);
        decimatedRight[k] = right.process(decimatedRight[k] + rR);
    }

    switch (D) {
    case 2:
        AM_Polyphase::upsample2x(work, decimatedLeft, decimatedRight, m, up[0]);
        break;
    case 4:
        AM_Polyphase::upsample4x(work, decimatedLeft, decimatedRight, m, up[0], up[1]);
        break;
    case 8:
        AM_Polyphase::upsample8x(work, decimatedLeft, decimatedRight, m, up[0], up[1], up[2]);
        break;
    default:
        // The reverse of the two-pass decimation: 8x gives 8 * m frames, and the pass in place
        // doubles them to the n frames the output stage reads.
        AM_Polyphase::upsample8x(work, decimatedLeft, decimatedRight, m, up[0], up[1], up[2]);
        AM_Polyphase::upsample2xInPlace(work, 8 * m, upExtra);
        break;
    }

    // Output stage at the host rate; in is read before out is written (they may be the same pair).
    for (int k = 0; k < n; ++k) {
        const float G = at(&Mix::drive, k), O = at(&Mix::output, k), T = at(&Mix::tone, k);
        float y[2];
        for (int c = 0; c < 2; ++c) {
            float v = clip(s.outputBand[c].process(work[2 * k + c] * G) * O);
            v = v + T * (v - s.outputTone[c].lowpass(v));
            y[c] = v;
        }
        const float width = at(&Mix::width, k), wetK = at(&Mix::wet, k), dryK = at(&Mix::dry, k);
        // Width 1 keeps the springs apart and width 0 sends their sum, not their average, to both
        // sides. For y of 0.3 and 0.1, width 0 gives 0.4 on both, and width 0.5 gives 0.35 and
        // 0.25.
        const float mid = (y[0] + y[1]) * (1.0f - width);
        const float inL = in[0][k], inR = in[1][k];
        out[0][k] = (y[0] * width + mid) * wetK + dryK * inL;
        out[1][k] = (y[1] * width + mid) * wetK + dryK * inR;
    }

    // After a round through all four lines of the longer spring plus 20 ms of silent input and a
    // tail below kRestLevel, what is left (below -200 dB at the output) is cut.
    const float linePeak = std::fmax(left.peak, right.peak);
    // The peaks are cleared after being read, so each chunk judges just its own writes to the
    // lines.
    left.peak = right.peak = 0.0f;
    const bool quiet = mayRest && silentInput && S == lastShake && linePeak < kRestLevel;
    // One chunk with sound, a Shake movement or a louder tail starts the count again. For 11025 Hz
    // and zero Tension the limit below is 675 + 220 = 895 frames, about 81 ms.
    quietFrames = quiet ? quietFrames + m : 0;
    lastShake = S;
    const std::int32_t round = std::max(left.lenA + left.lenB + left.lenC + left.lenD,
                                        right.lenA + right.lenB + right.lenC + right.lenD) +
                               static_cast<std::int32_t>(0.02f * fr);
    if (quietFrames >= round) {
        clearTail();
        // A Shake left away from 0 has settled: waking must not rattle.
        if (S != 0.0f) s.shakeHighPass.setState(S);
        resting = true;
    }
}

// Answers whether process would just write silence for this run. The tests mirror its conditions
// for staying at rest, and a new reason to wake there must be added here too. The null test of
// voiceState comes before its use.
bool AM_SpringReverb::restsThrough(const AM_RunRecord& record, const AM_RestRun& run,
                                   const AM_ProcessContext& context) {
    if (record.module != this || !record.voiceState || !nothingPending(record.voiceState) ||
        !AM_restPairsSilent(record, run, context))
        return false;
    const auto* v = static_cast<const SpringReverbVoice*>(voiceAt(record.voiceState));
    const ReverbState* s = v->state;
    if (!s || !s->linesPresent || !v->resting || v->recomputeEveryChunk ||
        v->clearRequest.load(std::memory_order_acquire))
        return false;
    // Resting, its chunks would only find the coefficients as they are and write silence.
    const float controls[4] = {value(kTension), value(kDecay), value(kTone), value(kDrive)};
    for (int i = 0; i < 4; ++i)
        if (!(controls[i] == s->setForControls[i])) return false;
    return context.sampleRate == s->setForRate && 2.0f * value(kShake) == v->lastShake;
}
