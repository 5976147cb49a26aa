// Lines logged on the audio thread wait in a fixed ring and reach the log file, unchanged and in
// order, when the idle work writes them out; a full ring is reported by one "lines dropped" line.
#include "foundation/AM_AudioThread.h"
#include "foundation/AM_Check.h"
#include "foundation/AM_Log.h"
#include "support/AudioThreadChecker.h"
#include "support/LogCapture.h"

#include <atomic>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <limits>
#include <new>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {
const char* const kRingLogName = "Korvane.data.log";
}

TEST(AM_LogRing, AudioThreadLinesReachTheFileOnlyWhenFlushedInOrderAndUnchanged) {
    ktest::LogCapture log;
    const fs::path file = log.desktop() / kRingLogName;
    ktest::writeFile(file, "an earlier run\n");
    {
        AM_AudioThread::Scope audio;
        AM_printMessage("Removing %d duplicate NoteOn/Offs", 2);
        AM_printMessage("totalNoteOns %d - totalNoteOffs %d", 17, 3);
        AM_printMessage("level %f", 123456.0); // the float test's own line comes first
        AM_printMessage("ends with its own line feed\n");
    }
    // Nothing was searched, opened or written while the marker was open.
    EXPECT_EQ(ktest::readFile(file), "an earlier run\n");
    AM_flushAudioThreadLog();
    EXPECT_EQ(ktest::readFile(file), "Removing 2 duplicate NoteOn/Offs\n"
                                     "totalNoteOns 17 - totalNoteOffs 3\n"
                                     "test_Float BIGZAHL at 123456.000000 - printfdouble\n"
                                     "level 123456.00\n"
                                     "ends with its own line feed\n");
}

TEST(AM_LogRing, AnotherThreadsMessageWritesTheWaitingLinesFirst) {
    ktest::LogCapture log;
    {
        AM_AudioThread::Scope audio;
        AM_printMessage("AM_AudioMan::reset()");
    }
    AM_printMessage("from the editor");
    EXPECT_EQ(log.joined(), "AM_AudioMan::reset()\nfrom the editor\n");
}

TEST(AM_LogRing, AFullRingCountsItsLinesAndReportsThemOnceInPlace) {
    ktest::LogCapture log;
    {
        AM_AudioThread::Scope audio;
        for (int i = 0; i < 300; ++i)
            AM_printMessage("line %d", i);
    }
    AM_flushAudioThreadLog();
    {
        AM_AudioThread::Scope audio;
        AM_printMessage("after the flush");
    }
    const std::string text = log.joined();
    EXPECT_EQ(log.count("line "), 256);
    EXPECT_EQ(log.count("lines dropped"), 1);
    EXPECT_NE(text.find("line 255\n... 44 lines dropped\nafter the flush\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("line 256"), std::string::npos);
}

TEST(AM_LogRing, EachFlushReportsTheLinesDroppedSinceTheLastOne) {
    ktest::LogCapture log;
    {
        AM_AudioThread::Scope audio;
        for (int i = 0; i < 258; ++i)
            AM_printMessage("line %d", i);
    }
    (void)log.parts(); // flushes everything; the ring is empty again
    {
        AM_AudioThread::Scope audio;
        for (int i = 0; i < 257; ++i)
            AM_printMessage("more %d", i);
    }
    AM_flushAudioThreadLog();
    const std::string text = log.joined();
    EXPECT_NE(text.find("line 255\n... 2 lines dropped\nmore 0\n"), std::string::npos);
    EXPECT_NE(text.find("more 255\n... 1 lines dropped\n"), std::string::npos);
}

TEST(AM_LogRing, LongLinesAreCutToTheSlotAndNeverOverrunIt) {
    ktest::LogCapture log;
    const std::string argument(2000, 'x');
    {
        AM_AudioThread::Scope audio;
        AM_printMessage("[%s]", argument.c_str());
    }
    const std::string text = log.joined();
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.front(), '[');
    EXPECT_EQ(text.size(), 511u + 1u); // the slot's text and the line end
}

TEST(AM_LogRing, RaisingALineOnTheAudioThreadAllocatesAndWritesNothing) {
    ktest::LogCapture log;
    ktest::writeFile(log.desktop() / kRingLogName, "");
    {
        ktest::AudioThreadChecker check;
        AM_printMessage("ALERT! ModSource value <-> buffer section mismatch %s %d", "ENV1: Env1", 12);
        AM_printMessage("gain %f", std::numeric_limits<double>::infinity());
        check.finish();
        EXPECT_TRUE(check.calls().empty());
    }
    AM_flushAudioThreadLog();
    EXPECT_EQ(ktest::readFile(log.desktop() / kRingLogName),
              "ALERT! ModSource value <-> buffer section mismatch ENV1: Env1 12\n"
              "test_Float infinity at check printfdouble\ngain inf\n");
}

// A failed consistency check on the audio thread logs the assertion line through the ring, with
// no allocation, and the code after it runs.
TEST(AM_LogRing, AConsistencyCheckLogsTheAssertionLineOnTheAudioThreadAndGoesOn) {
    ktest::LogCapture log;
    ktest::writeFile(log.desktop() / kRingLogName, "");
    int after = 0;
    {
        ktest::AudioThreadChecker check;
        const int listed = 0;
        AM_CHECK_TEXT(listed > 0, "somehow no current voice available");
        ++after;
        AM_CHECK_TEXT(listed == 0, "never logged");
        ++after;
        check.finish();
        EXPECT_TRUE(check.calls().empty());
    }
    EXPECT_EQ(after, 2);
    AM_flushAudioThreadLog();
    const std::string text = ktest::readFile(log.desktop() / kRingLogName);
    EXPECT_EQ(text.rfind("Assert failed at ", 0), 0u) << text;
    EXPECT_NE(text.find("AM_LogRingTest.cpp line "), std::string::npos) << text;
    EXPECT_NE(text.find(": \"somehow no current voice available\"\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("never logged"), std::string::npos) << text;
}

TEST(AM_LogRing, TheCheckerNamesEveryForbiddenCall) {
    std::vector<std::string> calls;
    {
        // The checker's own report is the subject here, so its failures are expected ones.
        ::testing::TestPartResultArray failures;
        {
            ::testing::ScopedFakeTestPartResultReporter reporter(
                ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
            ktest::AudioThreadChecker check;
            // Calls, not new-expressions: never elided.
            void* plain = ::operator new(8);
            ::operator delete(plain);
            void* many = ::operator new[](32);
            ::operator delete[](many, 32);
            void* wide = ::operator new(64, std::align_val_t(64), std::nothrow);
            ::operator delete(wide, std::align_val_t(64));
            AM_printMessage("still no file: %d", 1);
            check.finish();
            calls = check.calls();
        }
        EXPECT_EQ(failures.size(), static_cast<int>(calls.size()));
    }
    EXPECT_EQ(calls, (std::vector<std::string>{
                         "operator new", "operator delete", "operator new[]", "operator delete[] (sized)",
                         "operator new (aligned) (nothrow)", "operator delete (aligned)"}));
    AM_flushAudioThreadLog();
}

// Producers on several audio threads and a drainer on the timer thread. Run under ThreadSanitizer too.
TEST(AM_LogRingThreads, LinesOfSeveralAudioThreadsArriveWholeAndInTheirOwnOrder) {
    ktest::LogCapture log;
    std::atomic<bool> stop{false};
    std::thread idle([&] {
        while (!stop.load())
            AM_flushAudioThreadLog();
    });
    auto producer = [](int which) {
        AM_AudioThread::Scope audio;
        for (int i = 0; i < 400; ++i)
            AM_printMessage("engine %d line %d", which, i);
    };
    std::thread a(producer, 1), b(producer, 2);
    a.join();
    b.join();
    stop.store(true);
    idle.join();
    AM_flushAudioThreadLog();
    const std::string text = log.joined();
    int dropped = 0;
    for (std::size_t at = text.find("... "); at != std::string::npos; at = text.find("... ", at + 1))
        dropped += std::stoi(text.substr(at + 4));
    int last[3] = {-1, -1, -1}, seen = 0;
    for (std::size_t at = text.find("engine "); at != std::string::npos; at = text.find("engine ", at + 1)) {
        const int which = text[at + 7] - '0';
        const int line = std::stoi(text.substr(at + 14));
        ASSERT_TRUE(which == 1 || which == 2);
        EXPECT_GT(line, last[which]);
        last[which] = line;
        ++seen;
    }
    EXPECT_EQ(seen + dropped, 800);
}

// An alert the audio thread raises over and over (here over several flushes, as the idle work
// drains) is written once and then as a count before the next other line; the repeats leave the
// message cap alone.
TEST(AM_LogRing, ARepeatedLineIsWrittenOnceAndThenAsACount) {
    ktest::LogCapture log;
    const fs::path file = log.desktop() / kRingLogName;
    ktest::writeFile(file, "");
    for (int batch = 0; batch < 10; ++batch) {
        {
            AM_AudioThread::Scope audio;
            for (int i = 0; i < 100; ++i)
                AM_printMessage("ALERT: state %d while playing == 2", 3);
        }
        AM_flushAudioThreadLog();
    }
    {
        AM_AudioThread::Scope audio;
        AM_printMessage("voice %d", 1);
        AM_printMessage("voice %d", 1);
        AM_printMessage("ALERT: state %d while playing == 2", 3);
    }
    AM_printMessage("from the editor");
    {
        AM_AudioThread::Scope audio;
        AM_printMessage("ALERT: state %d while playing == 2", 3);
    }
    AM_flushAudioThreadLog();
    EXPECT_EQ(ktest::readFile(file), "ALERT: state 3 while playing == 2\n"
                                     "... the line above 999 more times\n"
                                     "voice 1\n"
                                     "... the line above 1 more times\n"
                                     "ALERT: state 3 while playing == 2\n"
                                     "from the editor\n"
                                     "ALERT: state 3 while playing == 2\n");
    EXPECT_LT(AM_LogControl::messageCount(), 20);
}

// Past its cap the file becomes "<name>.1" and a new one starts: however much is logged, the two
// stay near the cap each, and the newest lines are in the file.
TEST(AM_LogRing, TheLogFileIsBoundedWithOneRotation) {
    ktest::LogCapture log;
    const fs::path file = log.desktop() / kRingLogName;
    ktest::writeFile(file, "");
    AM_LogControl::setFileSizeCap(2000);
    for (int i = 0; i < 1000; ++i)
        AM_printMessage("line %d of a long session, padded to some length", i);
    fs::path older = file;
    older += ".1";
    ASSERT_TRUE(fs::exists(older));
    EXPECT_LE(fs::file_size(file), 2100u);
    EXPECT_LE(fs::file_size(older), 2100u);
    EXPECT_GT(fs::file_size(older), 2000u);
    const std::string text = ktest::readFile(file);
    EXPECT_NE(text.find("line 999 of"), std::string::npos);
    EXPECT_EQ(text.find("line 0 of"), std::string::npos);
    EXPECT_EQ(text.back(), '\n');
}
