/*
 * Drives the song position clock the way block processing does, with positions in quarter notes.
 * setCurrentQuarter takes the host's position once per block, then each chunk calls
 * advanceSongPosition to work out its end, bar crossing and swing, and endChunk to make that end
 * the new position. The tests cover stopped and looping hosts, bar searches and swing shaping, and
 * often set fields directly to place the clock just before the point of interest.
 */
#include "params/AM_ProcessContext.h"

#include "foundation/AM_AudioThread.h"
#include "support/LogCapture.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

// The rate is held as float and double and as two inverses; all four must agree, because a context
// filled only in part would advance by a wrong amount.
AM_ProcessContext contextAt(double rate, double tempo) {
    AM_ProcessContext c;
    c.sampleRate = static_cast<float>(rate);
    c.inverseSampleRate = static_cast<float>(1.0 / rate);
    c.sampleRateDouble = rate;
    c.secondsPerFrame = 1.0 / rate;
    c.tempo = tempo;
    return c;
}

// One host block of chunks of 64 frames, as the block processing drives it.
void runBlock(AM_ProcessContext& c, double hostQuarter, double hostBar, bool playing, int chunks,
              int* barsCrossed = nullptr) {
    c.setCurrentQuarter(hostQuarter, hostBar, playing);
    // Each 64-frame chunk uses up 4 units, so a unit is 16 frames.
    c.unitsLeft = chunks * 4;
    c.blockStart = 1;
    for (int i = 0; i < chunks; ++i) {
        c.advanceSongPosition(64);
        // Has to be read before endChunk, which clears the flag.
        if (barsCrossed) *barsCrossed += c.barCrossed;
        c.endChunk();
    }
}

} // namespace

class AM_ProcessContextRate : public testing::TestWithParam<double> {};

TEST_P(AM_ProcessContextRate, ChunkAdvancesByItsLengthInQuarterNotes) {
    const double rate = GetParam();
    AM_ProcessContext c = contextAt(rate, 120.0);
    c.unitsLeft = 4;
    c.advanceSongPosition(64);
    // 120 beats per minute are 2 quarters per second, so at 48000 Hz a chunk is 64 / 48000 x 2,
    // about 0.00267 quarters.
    const double quarters = 64.0 / rate * 2.0;
    EXPECT_NEAR(c.nextSongPosition, quarters, 1e-12);
    EXPECT_NEAR(c.chunkAdvance, quarters, 1e-12);
    EXPECT_EQ(c.chunkUnits, 4);
    EXPECT_EQ(c.unitsLeft, 0);
    c.endChunk();
    EXPECT_NEAR(c.songPosition, quarters, 1e-12);
    EXPECT_EQ(c.unitCounter, 4);
    c.advanceSongPosition(64); // no units left: the count stays at 0
    EXPECT_EQ(c.unitsLeft, 0);
}

INSTANTIATE_TEST_SUITE_P(Rates, AM_ProcessContextRate, testing::Values(44100.0, 48000.0));

TEST(AM_ProcessContext, StoppedHostKeepsTheEnginesOwnPosition) {
    AM_ProcessContext c = contextAt(48000.0, 120.0);
    runBlock(c, 8.0, 8.0, false, 8); // re-synchronises to 8
    EXPECT_GT(c.songPosition, 8.0);
    double last = c.songPosition;
    // The host keeps reporting 8.0, yet each block must add 8 chunks, about 0.0213 quarters. Over
    // 2000 blocks that is some 42 quarters, enough to pass many bar lines.
    for (int block = 0; block < 2000; ++block) {
        runBlock(c, 8.0, 8.0, false, 8);
        ASSERT_GT(c.songPosition, last);
        last = c.songPosition;
        // barStart follows the running position in whole bars.
        c.setCurrentQuarter(8.0, 8.0, false);
        ASSERT_DOUBLE_EQ(c.barStart, std::floor(c.songPosition / 4.0) * 4.0);
    }
    EXPECT_GT(c.barStart, 8.0);
    // A moved host position is followed exactly.
    c.setCurrentQuarter(3.25, 0.0, false);
    EXPECT_DOUBLE_EQ(c.songPosition, 3.25);
}

TEST(AM_ProcessContext, BarStartIsSearchedBackToThePosition) {
    AM_ProcessContext c = contextAt(48000.0, 120.0);
    c.quartersPerBar = 4.0f;
    // The reported bar start, 20, lies after the position, so one bar is taken off to reach 16.
    c.setCurrentQuarter(17.5, 20.0, true);
    EXPECT_DOUBLE_EQ(c.barStart, 16.0);
    EXPECT_DOUBLE_EQ(c.songPosition, 17.5);
}

TEST(AM_ProcessContext, NonPositiveBarLengthBecomesFourQuarters) {
    for (float qpb : {0.0f, -3.0f}) {
        AM_ProcessContext c = contextAt(48000.0, 120.0);
        c.quartersPerBar = qpb;
        c.setCurrentQuarter(9.0, 12.0, true);
        EXPECT_FLOAT_EQ(c.quartersPerBar, 4.0f);
        EXPECT_DOUBLE_EQ(c.barStart, 8.0);
        // A stopped host at an unmoved position divides by the bar length too.
        AM_ProcessContext s = contextAt(48000.0, 120.0);
        s.quartersPerBar = qpb;
        // Host position 0 counts as unmoved on a fresh context, so 6 is kept and its bar starts at
        // floor(6 / 4) x 4 = 4. Had the host's 0 been taken over, barStart would be 0.
        s.songPosition = 6.0;
        s.setCurrentQuarter(0.0, 0.0, false);
        EXPECT_DOUBLE_EQ(s.barStart, 4.0);
    }
}

TEST(AM_ProcessContext, BarSearchStopsAfterItsLimit) {
    AM_ProcessContext c = contextAt(48000.0, 120.0);
    // With one-quarter bars the search would need 200001 steps to get down to 0; it gives up after
    // 100001 and leaves barStart at 99999.5, still past the position.
    c.quartersPerBar = 1.0f;
    ktest::LogCapture log;
    testing::internal::CaptureStdout();
    {
        AM_AudioThread::Scope audio; // the block entry's thread
        c.setCurrentQuarter(0.0, 200000.5, true);
    }
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_DOUBLE_EQ(c.barStart, 200000.5 - 100001.0);
    EXPECT_EQ(out, ""); // the audio thread prints nothing
    EXPECT_TRUE(log.contains("setCurrentQuarter - this must be endless"));
    EXPECT_TRUE(log.contains("QuartersPerBar 1.000000"));
}

TEST(AM_ProcessContext, ChunkReachingTheNextBarCrossesItExceptWhenPlaybackStarts) {
    AM_ProcessContext c = contextAt(48000.0, 120.0);
    testing::internal::CaptureStdout();
    // Playback starts just before bar line 4: the chunk that reaches it raises no event.
    c.setCurrentQuarter(3.999, 0.0, true);
    EXPECT_EQ(c.playbackStarted, 1);
    c.advanceSongPosition(64);
    EXPECT_EQ(c.barCrossed, 0);
    EXPECT_DOUBLE_EQ(c.barTarget, 4.0);
    c.endChunk();
    testing::internal::GetCapturedStdout();

    // While playing, the chunk that reaches bar line 8 crosses it, once.
    AM_ProcessContext p = contextAt(48000.0, 120.0);
    testing::internal::CaptureStdout();
    // This block uses up the start of playback, which would otherwise suppress a crossing.
    runBlock(p, 7.0, 4.0, true, 1);
    testing::internal::GetCapturedStdout();
    int crossed = 0;
    double host = p.songPosition;
    // Feeding the position back as the host's avoids a jump. 100 blocks of 4 chunks add about 1.07
    // quarters, so the run ends near 8.07, by its count. The reported bar start stays at 4 even
    // beyond 8, and that must not raise a second event.
    for (int block = 0; block < 100 && host < 8.5; ++block) {
        runBlock(p, host, 4.0, true, 4, &crossed);
        host = p.songPosition;
    }
    EXPECT_EQ(crossed, 1);
    EXPECT_DOUBLE_EQ(p.barTarget, 8.0);
}

TEST(AM_ProcessContext, LoopBackToTheBarLineCrossesIt) {
    AM_ProcessContext c = contextAt(48000.0, 120.0);
    testing::internal::CaptureStdout();
    runBlock(c, 10.0, 8.0, true, 1);
    testing::internal::GetCapturedStdout();
    runBlock(c, c.songPosition, 8.0, true, 1);
    // The host loops from bar 8 back to bar 4.
    c.setCurrentQuarter(4.0, 4.0, true);
    c.advanceSongPosition(64);
    EXPECT_EQ(c.barCrossed, 1);
    c.endChunk();
    EXPECT_EQ(c.barCrossed, 0);
}

TEST(AM_ProcessContext, WithoutSwingTheSwingFieldsAreNeutral) {
    AM_ProcessContext c = contextAt(48000.0, 133.0);
    c.songPosition = 2.0;
    c.advanceSongPosition(64);
    EXPECT_DOUBLE_EQ(c.swingTempo, 133.0);
    EXPECT_FLOAT_EQ(c.swingLight, 1.0f);
    EXPECT_DOUBLE_EQ(c.swingPhase, 0.5);
    EXPECT_DOUBLE_EQ(c.swingShapedPhase, 0.5);
    // Without swing this is the chunk's start, not its end at about 2.003.
    EXPECT_DOUBLE_EQ(c.swingPosition, 2.0);
}

TEST(AM_ProcessContext, FullSwingSquaresThePhase) {
    AM_ProcessContext c = contextAt(48000.0, 120.0);
    c.swingAmount = 100.0f;
    c.swingBase = 4; // "1/4": a cycle spans two quarter notes
    // Chunk ends at 1.5 quarters = 0.75 of the cycle.
    c.songPosition = 1.5 - 64.0 / 48000.0 * 2.0;
    c.swingPosition = 0.0;
    c.advanceSongPosition(64);
    EXPECT_NEAR(c.swingPhase, 0.75, 1e-9);
    EXPECT_NEAR(c.swingShapedPhase, 0.5625, 1e-9);
    EXPECT_FLOAT_EQ(c.swingLight, 1.0f);
    EXPECT_NEAR(c.chunkAdvance, 0.5625, 1e-9);
    EXPECT_GE(c.swingTempo, 1.0);

    // Half swing: (0.5 x 0.75 + 0.5) x 0.75.
    AM_ProcessContext h = c;
    h.swingAmount = 50.0f;
    h.songPosition = 1.5 - 64.0 / 48000.0 * 2.0;
    // The copy was taken after an advance, which writes swingPosition, so it is set back to 0 for
    // the same starting point.
    h.swingPosition = 0.0;
    h.advanceSongPosition(64);
    EXPECT_NEAR(h.swingShapedPhase, 0.65625, 1e-9);
}

TEST(AM_ProcessContext, SwingOriginFollowsTheTriggeringNote) {
    AM_ProcessContext c = contextAt(48000.0, 120.0);
    c.swingAmount = 100.0f;
    c.swingBase = 4;
    c.swingTrigger = 1;
    c.songPosition = 3.0;
    c.swingOrigin = 3.0;
    c.swingPosition = 0.0;
    // The chunk ends 0.00267 quarters after the origin, a phase of 0.00133. Counted from song
    // position 0 it would be about 0.501.
    c.advanceSongPosition(64);
    // Counted from the origin, the cycle has only just begun.
    EXPECT_NEAR(c.swingPhase, 64.0 / 48000.0, 1e-9);
    EXPECT_FLOAT_EQ(c.swingLight, 0.0f);

    // An origin ahead of the position is moved back by whole cycles.
    c.swingOrigin = 7.5;
    c.advanceSongPosition(64);
    EXPECT_DOUBLE_EQ(c.swingOrigin, 1.5);
    EXPECT_NEAR(c.swingPhase, (1.5 + 64.0 / 48000.0 * 2.0) * 0.5, 1e-9);
}

TEST(AM_ProcessContext, UsageBitsLeaveTheFloatExponentOut) {
    AM_ProcessContext c;
    EXPECT_EQ(c.modUsageBits(0), 0u);
    // 0x3F800000 is the bit pattern of 1.0f. With that exponent the word is a normal float; a bare
    // 5 would be a denormal, which flush-to-zero arithmetic can turn into 0. memcpy stores the
    // pattern without a numeric conversion.
    std::uint32_t word = 0x3F800000u | 0x5u;
    std::memcpy(&c.modUsageWords[1], &word, sizeof word);
    EXPECT_EQ(c.modUsageBits(1), 0x5u);
}
