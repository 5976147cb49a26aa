// The real-time algorithm driven the way a host drives it: contexts filled per block, MIDI in
// and thru, the transport, the bypass packet, audio out, nothing allocated on the audio thread.
#include "AaxTestHost.h"
#include "engine/AM_CircuitContext.h"
#include "engineroot/Korvane_AudioMan.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using atest::Instance;
using atest::midiPacket;

namespace {

// RMS level in decibels. The 1e-12 floor turns silence into -240 dB instead of minus infinity, and
// an empty vector divides by 1, so it also reads -240.
double aaxLevelDb(const std::vector<float>& s) {
    double sum = 0.0;
    for (float x : s)
        sum += static_cast<double>(x) * x;
    return 20.0 * std::log10(std::sqrt(sum / static_cast<double>(s.empty() ? 1 : s.size())) + 1e-12);
}

// Exact zero passes, but a non-zero value under 1e-30 fails. That limit lies well above the float
// denormal range, which starts near 1.2e-38, so a tail decaying towards denormals is caught before
// it gets there.
bool aaxFiniteAndNormal(const std::vector<float>& s) {
    for (float x : s)
        if (!std::isfinite(x) || (x != 0.0f && std::fabs(x) < 1e-30f)) return false;
    return true;
}

// Renders blocks, collecting both channels.
void renderAax(Instance& host, int blocks, int frames, std::vector<float>& left, std::vector<float>& right,
               std::int64_t* allocations = nullptr) {
    for (int b = 0; b < blocks; ++b) {
        std::int64_t made = 0;
        host.run(frames, &made);
        // Adds to the caller's count without resetting it, so one counter can cover several calls.
        if (allocations != nullptr) *allocations += made;
        left.insert(left.end(), host.outL.begin(), host.outL.end());
        right.insert(right.end(), host.outR.begin(), host.outR.end());
    }
}

} // namespace

class AM_AAX_AlgorithmRates : public ::testing::TestWithParam<float> {};

TEST_P(AM_AAX_AlgorithmRates, ANoteSentAsMidiIsHeardAndPassedThruWithoutAllocating) {
    Instance host;
    host.controller.sampleRate = GetParam();
    ASSERT_EQ(host.arm(), AAX_SUCCESS);
    std::vector<float> left, right;
    // No counter is passed, so allocations made while settling are not held against the zero
    // expected below. Both vectors are then cleared, which keeps these blocks out of the level
    // measurement.
    renderAax(host, 4, 256, left, right); // settle
    left.clear();
    right.clear();
    // A note-on for key 60 at timestamp 10 and a controller change at timestamp 20. The thru
    // checks below rely on this order: the first posted packet must carry the 60, the second the
    // 20.
    host.midiIn.packets = {midiPacket(0x90, 60, 100, 10), midiPacket(0xB0, 1, 0, 20)};
    std::int64_t allocations = 0;
    host.run(256, &allocations);
    ASSERT_EQ(host.midiOut.posted.size(), 2u);
    EXPECT_EQ(host.midiOut.posted[0].mData[1], 60);
    EXPECT_EQ(host.midiOut.posted[1].mTimestamp, 20u);
    EXPECT_EQ(host.midiOut.stream.mBufferSize, 1u); // n - i after the last packet
    // Forty blocks of 256 make 10240 frames, about 0.23 s at 44100 Hz, and the same counter
    // carries on from the block that took the MIDI.
    renderAax(host, 40, 256, left, right, &allocations);
    EXPECT_EQ(allocations, 0);
    EXPECT_GT(aaxLevelDb(left), -40.0);
    EXPECT_GT(aaxLevelDb(right), -40.0);
    EXPECT_TRUE(aaxFiniteAndNormal(left));
    EXPECT_TRUE(aaxFiniteAndNormal(right));
}

INSTANTIATE_TEST_SUITE_P(Rates, AM_AAX_AlgorithmRates, ::testing::Values(44100.0f, 48000.0f));

TEST(AM_AAX_Algorithm, TheMonoComponentRendersIntoItsOneOutput) {
    Instance host(true, false);
    ASSERT_EQ(host.arm(), AAX_SUCCESS);
    host.midiIn.packets = {midiPacket(0x90, 64, 110, 0)};
    std::vector<float> left, right;
    renderAax(host, 40, 256, left, right);
    EXPECT_GT(aaxLevelDb(left), -40.0);
    // The level of an equally long run of zeros is the reference, so both sides take the same path
    // through aaxLevelDb and silence compares exactly equal at -240 dB.
    EXPECT_EQ(aaxLevelDb(right),
              aaxLevelDb(std::vector<float>(right.size(), 0.0f))); // the host gave one channel
}

TEST(AM_AAX_Algorithm, ABypassedBlockLeavesTheEngineAloneAndPassesTheInputDelayed) {
    Instance host;
    ASSERT_EQ(host.arm(), AAX_SUCCESS);
    Korvane_AudioMan& e = *host.params->getEngine();
    const std::int32_t latency = e.getPluginInfo().latency;
    // With zero latency a plain undelayed copy would satisfy the comparison at the end, so the
    // delay could not be told apart.
    ASSERT_GT(latency, 0);
    ASSERT_EQ(host.params->UpdateParameterNormalizedValue("MasterBypassID", 1.0, AAX_eUpdateSource_Parameter),
              AAX_SUCCESS);
    // The parameter change is turned into the packet the algorithm reads only here, so this call
    // has to come before the blocks are run.
    ASSERT_EQ(host.params->GenerateCoefficients(), AAX_SUCCESS);
    ASSERT_EQ(host.bypassPacket, 1);
    // Taken after bypass is set and compared after the five blocks: an unchanged counter shows
    // that the engine did not advance while bypassed.
    const std::int64_t units = e.getCircuitContext()->unitCounter;
    std::vector<float> in, out, outR;
    std::int64_t allocations = 0;
    for (int b = 0; b < 5; ++b) {
        std::vector<float> l(300), r(300);
        for (int k = 0; k < 300; ++k) {
            // The phase runs on across blocks (block 1 starts at sample 300), so a delay line that
            // lost its content at a block edge would show. The right channel is half the left,
            // which exposes swapped or duplicated channels.
            l[static_cast<std::size_t>(k)] = std::sin(0.01f * static_cast<float>(b * 300 + k));
            r[static_cast<std::size_t>(k)] = 0.5f * l[static_cast<std::size_t>(k)];
        }
        host.setInput(l, r);
        std::int64_t made = 0;
        host.run(300, &made);
        allocations += made;
        in.insert(in.end(), l.begin(), l.end());
        out.insert(out.end(), host.outL.begin(), host.outL.end());
        outR.insert(outR.end(), host.outR.begin(), host.outR.end());
    }
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(e.getCircuitContext()->unitCounter, units);
    // The first latency samples have no input to match and are skipped. Equality is exact because
    // bypass must copy samples, and halving a float of this size loses nothing.
    for (std::size_t k = static_cast<std::size_t>(latency); k < out.size(); ++k) {
        ASSERT_EQ(out[k], in[k - static_cast<std::size_t>(latency)]) << k;
        ASSERT_EQ(outR[k], 0.5f * in[k - static_cast<std::size_t>(latency)]) << k;
    }
}

TEST(AM_AAX_Algorithm, TheTransportReachesTheEngineWithItsDefaults) {
    struct Case {
        const char* what;
        double tempo;
        bool hasTempo;
        std::uint32_t ticksPerQuarter;
        std::int32_t numerator, denominator;
        double wantTempo;
        float wantQuartersPerBar;
        double wantTicksPerQuarter;
    };
    // Quarters per bar is numerator * 4 / denominator: 6/8 gives 3, and 2/0 with the denominator
    // taken as 1 gives 8.
    const Case cases[] = {
        {"tempo 5 runs at 120", 5.0, true, 960, 4, 4, 120.0, 4.0f, 960.0},
        {"no tempo runs at 120", 90.0, false, 960, 4, 4, 120.0, 4.0f, 960.0},
        {"tempo 140", 140.0, true, 960, 4, 4, 140.0, 4.0f, 960.0},
        {"6/8", 100.0, true, 480, 6, 8, 100.0, 3.0f, 480.0},
        {"0 ticks count as 192", 100.0, true, 0, 3, 4, 100.0, 3.0f, 192.0},
        {"denominator 0 counts as 1", 100.0, true, 960, 2, 0, 100.0, 8.0f, 960.0},
    };
    for (const Case& c : cases) {
        // A new instance for each case, so no tempo or meter carries over from the one before.
        Instance host;
        ASSERT_EQ(host.arm(), AAX_SUCCESS);
        host.transport.tempo = c.tempo;
        host.transport.hasTempo = c.hasTempo;
        host.transport.ticksPerQuarter = c.ticksPerQuarter;
        host.transport.numerator = c.numerator;
        host.transport.denominator = c.denominator;
        host.transport.playing = true;
        // Ticks are built from the expected resolution, not the one sent. In the zero case 8 * 192
        // = 1536 ticks must read back as quarter 8, which holds only if the default of 192 is
        // really applied.
        host.transport.ticks = static_cast<std::int64_t>(8 * c.wantTicksPerQuarter);
        host.transport.looping = true;
        host.transport.loopStart = static_cast<std::int64_t>(4 * c.wantTicksPerQuarter);
        host.transport.loopEnd = static_cast<std::int64_t>(12 * c.wantTicksPerQuarter);
        host.run(64);
        const AM_CircuitContext& ctx = *host.params->getEngine()->getCircuitContext();
        EXPECT_DOUBLE_EQ(ctx.tempo, c.wantTempo) << c.what;
        EXPECT_FLOAT_EQ(ctx.quartersPerBar, c.wantQuartersPerBar) << c.what;
        EXPECT_EQ(ctx.hostPlaying, 1) << c.what;
        EXPECT_NEAR(ctx.hostPosition, 8.0, 1e-9) << c.what;
        // The loop is counted in the same ticks as the position.
        EXPECT_EQ(ctx.cycleActive, 1) << c.what;
        EXPECT_DOUBLE_EQ(ctx.cycleStart, 4.0) << c.what;
        EXPECT_DOUBLE_EQ(ctx.cycleEnd, 12.0) << c.what;
    }
}

TEST(AM_AAX_Algorithm, BeforeResetFieldDataTheAlgorithmLogsAndRendersNothing) {
    Instance host;
    ktest::LogCapture log;
    // arm() is left out on purpose here. The input is 0.5 throughout, so an algorithm that passed
    // it through would leave a non-zero sample at index 10.
    host.setInput(std::vector<float>(64, 0.5f), std::vector<float>(64, 0.5f));
    host.run(64);
    EXPECT_TRUE(log.contains("AAX algorithm called before ResetFieldData"));
    EXPECT_EQ(host.outL[10], 0.0f);
}
