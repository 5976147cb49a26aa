// A note through the real product tree with the default state, as a listener hears it: it
// sounds, at its pitch, finite and clean, and falls silent after its release.
#include "KorvaneRig.h"
#include "engine/AM_CircuitContext.h"
#include "engine/AM_FFT.h"
#include "engine/AM_HostBlock.h"
#include "engine/AM_MidiEvent.h"
#include "synth/Korvane_Osc.h"
#include "synth/Korvane_OscParams.h"
#include "synth/Korvane_OscRenderPath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

using ktest::KorvaneEngine;

namespace {

constexpr std::int32_t kVoiceBlock = 256;

struct VoiceTake {
    std::vector<float> left, right;
    std::size_t releasedAt = 0; // frame of the note-off
    double expectedHz = 0.0;    // what the patch's tuning gives the key
};

// The default patch at rate (changed by patch first): key held for heldSeconds, then released
// and rendered on for tailSeconds.
VoiceTake playDefaultPatch(float rate, float key, double heldSeconds, double tailSeconds,
                           const std::function<void(KorvaneEngine&)>& patch = {}) {
    KorvaneEngine engine;
    engine.engage();
    if (patch) patch(engine);
    engine.setSampleRate(rate);
    engine.reset();
    std::vector<float> left(kVoiceBlock), right(kVoiceBlock);
    AM_HostBlock& io = engine.getHostBlock();
    io.frames = kVoiceBlock;
    io.outputs[0] = left.data();
    io.outputs[1] = right.data();
    VoiceTake take;
    const auto heldBlocks = static_cast<int>(heldSeconds * rate / kVoiceBlock);
    const auto tailBlocks = static_cast<int>(tailSeconds * rate / kVoiceBlock);
    for (int block = 0; block < heldBlocks + tailBlocks; ++block) {
        if (block == 0) engine.receiveMidiEvent(AM_MidiEventType::kNote, 0, key, 100.0f, 0);
        if (block == heldBlocks) {
            engine.receiveMidiEvent(AM_MidiEventType::kNote, 0, key, 0.0f, 0);
            take.releasedAt = take.left.size();
        }
        engine.process();
        take.left.insert(take.left.end(), left.begin(), left.end());
        take.right.insert(take.right.end(), right.begin(), right.end());
    }
    // What the patch's tuning implies: pitch = key + Transpose + 12, oscillator 1 in "Semitone"
    // at 110 Hz for pitch 69 plus its Tune, and with both halves of the phase cycle on one
    // waveform record the wave repeats twice per cycle.
    for (const char* p : {"TMode", "Fine", "PDWv1", "PDWv2", "Tune"})
        EXPECT_GE(engine.id("Osc1", p), 0) << p;
    EXPECT_GE(engine.id("VCC", "Trsp"), 0);
    EXPECT_FLOAT_EQ(engine.value("Osc1", "TMode"), 0.0f);
    EXPECT_FLOAT_EQ(engine.value("Osc1", "Fine"), 0.0f);
    EXPECT_FLOAT_EQ(engine.value("Osc1", "PDWv1"), engine.value("Osc1", "PDWv2"));
    const double pitch = key + engine.value("VCC", "Trsp") + 12.0 + engine.value("Osc1", "Tune");
    take.expectedHz = 2.0 * 110.0 * std::exp2((pitch - 69.0) / 12.0);
    return take;
}

double rmsDbOf(const std::vector<float>& x, std::size_t from, std::size_t to) {
    to = std::min(to, x.size());
    double sum = 0.0;
    for (std::size_t i = from; i < to; ++i)
        sum += static_cast<double>(x[i]) * x[i];
    return 10.0 * std::log10(std::max(sum / static_cast<double>(std::max<std::size_t>(to - from, 1)), 1e-30));
}

// The strongest partial of a Hann-windowed 16384-point spectrum from offset, interpolated
// between bins.
double strongestPartialHz(const std::vector<float>& x, std::size_t offset, double rate) {
    constexpr int kSize = 16384;
    static AM_FFT fft;
    std::vector<float> buffer(kSize);
    for (int i = 0; i < kSize; ++i)
        buffer[i] = x[offset + i] * static_cast<float>(0.5 - 0.5 * std::cos(2.0 * M_PI * i / (kSize - 1)));
    fft.forward(14, buffer.data(), buffer.data());
    std::vector<double> mag(kSize / 2, 0.0);
    int best = 1;
    for (int k = 1; k < kSize / 2; ++k) {
        mag[k] = std::hypot(buffer[k], buffer[kSize / 2 + k]);
        if (mag[k] > mag[best]) best = k;
    }
    double shift = 0.0;
    if (best > 1 && best < kSize / 2 - 1) {
        const double a = std::log(mag[best - 1] + 1e-30), b = std::log(mag[best] + 1e-30),
                     g = std::log(mag[best + 1] + 1e-30);
        shift = 0.5 * (a - g) / (a - 2.0 * b + g);
    }
    return (best + shift) * rate / kSize;
}

// From the rising zero crossings, interpolated.
double risingCrossingsHz(const std::vector<float>& x, std::size_t from, std::size_t to, double rate) {
    double first = -1.0, last = -1.0;
    int count = 0;
    for (std::size_t i = std::max<std::size_t>(from, 1); i < std::min(to, x.size()); ++i)
        if (x[i - 1] < 0.0f && x[i] >= 0.0f) {
            const double t = static_cast<double>(i - 1) + x[i - 1] / static_cast<double>(x[i - 1] - x[i]);
            if (first < 0.0)
                first = t;
            else
                ++count;
            last = t;
        }
    return count > 0 ? count * rate / (last - first) : 0.0;
}

} // namespace

// The default patch plays an octave under the key (Transpose -12): A4 sounds at 220 Hz, and at
// 440 Hz with Transpose 0 or an octave up.
TEST(Korvane_ProductVoice, HeldNoteOfTheDefaultPatchSoundsAtItsPitchAndFallsSilentAfterRelease) {
    const struct {
        float key;
        float transpose; // NAN: the default state's
        double hz;
    } cases[] = {{69.0f, NAN, 220.0}, {69.0f, 0.0f, 440.0}, {81.0f, NAN, 440.0}, {57.0f, NAN, 110.0}};
    for (const float rate : {44100.0f, 48000.0f})
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message()
                         << "rate " << rate << " key " << c.key << " transpose " << c.transpose);
            ktest::KorvaneDataFolder folder;
            const VoiceTake take = playDefaultPatch(rate, c.key, 1.0, 1.5, [&](KorvaneEngine& engine) {
                if (!std::isnan(c.transpose)) engine.set("VCC", "Trsp", c.transpose);
            });
            EXPECT_NEAR(take.expectedHz, c.hz, 1e-9);
            const auto steady = static_cast<std::size_t>(0.3 * rate);
            for (const std::vector<float>* channel : {&take.left, &take.right}) {
                EXPECT_GT(rmsDbOf(*channel, steady, take.releasedAt), -40.0);
                EXPECT_NEAR(strongestPartialHz(*channel, steady, rate), c.hz, c.hz * 0.005);
                EXPECT_NEAR(risingCrossingsHz(*channel, steady, take.releasedAt, rate), c.hz, c.hz * 0.005);
                bool finite = true, denormal = false;
                for (const float x : *channel) {
                    finite = finite && std::isfinite(x);
                    denormal = denormal || (x != 0.0f && std::fabs(x) < 1.17549435e-38f);
                }
                EXPECT_TRUE(finite);
                EXPECT_FALSE(denormal);
                // The release fades the note rather than cutting it, and once the envelope has
                // ended nothing is left.
                const auto fade = static_cast<std::size_t>(0.02 * rate);
                const double fading = rmsDbOf(*channel, take.releasedAt + fade, take.releasedAt + 2 * fade);
                EXPECT_LT(fading, rmsDbOf(*channel, steady, take.releasedAt) - 6.0);
                EXPECT_GT(fading, -90.0);
                const auto after = take.releasedAt + static_cast<std::size_t>(0.5 * rate);
                float rest = 0.0f;
                for (std::size_t i = after; i < channel->size(); ++i)
                    rest = std::max(rest, std::fabs((*channel)[i]));
                EXPECT_LT(rest, 1e-5f);
            }
        }
}

// An instance with no note renders its current voice for the modulation outputs alone: with the
// default patch's CV outputs on "none" no oscillator, filter, DC blocker or decimator of that voice
// moves, before the first note and after one has ended, while the held note moved them all.
TEST(Korvane_ProductVoice, AnIdleInstanceRunsNoOscillatorForItsSilentCurrentVoice) {
    for (const Korvane_RenderPath path : {Korvane_RenderPath::kBaseline, Korvane_RenderPath::kAvx2Fma}) {
        if (!Korvane_OscRenderPath::use(path)) continue;
        SCOPED_TRACE(path == Korvane_RenderPath::kAvx2Fma ? "AVX2+FMA" : "baseline");
        ktest::KorvaneDataFolder folder;
        KorvaneEngine engine;
        engine.engage();
        engine.reset();
        auto* osc = dynamic_cast<Korvane_Osc*>(engine.findModule("PhsIV"));
        ASSERT_NE(osc, nullptr);
        AM_CircuitContext& c = *engine.getCircuitContext();
        std::vector<float> left(kVoiceBlock), right(kVoiceBlock);
        AM_HostBlock& io = engine.getHostBlock();
        io.frames = kVoiceBlock;
        io.outputs[0] = left.data();
        io.outputs[1] = right.data();
        const auto render = [&](int blocks) {
            for (int b = 0; b < blocks; ++b)
                engine.process();
        };
        struct Moving {
            float phases[4], dcOut[2], filter[4], decimator;
            bool operator==(const Moving&) const = default;
        };
        const auto moving = [&] {
            // The current voice's copy, current-voice strides past voice 0's.
            const auto* v = osc->voiceState == nullptr
                                ? nullptr
                                : reinterpret_cast<const Korvane_OscVoice*>(
                                      static_cast<const char*>(osc->voiceState) +
                                      static_cast<std::ptrdiff_t>(c.currentVoice) * (osc->voiceStride & ~3));
            Moving m{};
            if (v == nullptr) return m;
            std::copy_n(v->phaseAccumulator, 4, m.phases);
            std::copy_n(v->dcOutPrevious, 2, m.dcOut);
            std::copy_n(v->filterY[0], 4, m.filter);
            m.decimator = v->decimatorLow.v[6][0];
            return m;
        };
        ASSERT_NE(osc->voiceState, nullptr);
        render(4);
        const Moving beforeNote = moving();
        render(8);
        EXPECT_TRUE(moving() == beforeNote) << "before the first note";

        engine.receiveMidiEvent(AM_MidiEventType::kNote, 0, 60.0f, 100.0f, 0);
        render(20);
        const std::int32_t played = c.currentVoice;
        const Moving sounding = moving();
        render(1);
        EXPECT_FALSE(moving() == sounding) << "a sounding voice moves";
        engine.receiveMidiEvent(AM_MidiEventType::kNote, 0, 60.0f, 0.0f, 0);
        render(static_cast<int>(1.5 * 48000 / kVoiceBlock));
        ASSERT_EQ(c.currentVoice, played);
        const Moving ended = moving();
        render(8);
        EXPECT_TRUE(moving() == ended) << "after the note ended";
    }
    Korvane_OscRenderPath::use(Korvane_OscRenderPath::best());
}
