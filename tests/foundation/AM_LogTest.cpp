/*
 * Checks where a logged message ends up and with exactly which bytes. With the capture in place,
 * the first message after a reset looks for a file on the desktop, then for a folder there;
 * failing both, the text goes to the debugger output, which LogCapture keeps as a list of parts. A
 * test therefore builds the capture, prepares files or folders, and only then logs. The last test
 * does without the capture: RealSink redirects the state folder and StderrCatcher takes over
 * standard error, to see what a host's terminal would get.
 */
#include "foundation/AM_Log.h"
#include "foundation/AM_LogControl.h"
#include "support/LogCapture.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using Parts = std::vector<std::string>;

namespace {
const char* const kLogFileName = "Korvane.data.log";
}

TEST(AM_Log, WithoutFileOrFolderGoesToDebuggerOutputOnly) {
    ktest::LogCapture log;
    AM_printMessage("NOTE: voice %d of %d", 3, 16);
    // The text and its line end arrive as two parts; joined() runs them together.
    EXPECT_EQ(log.parts(), (Parts{"NOTE: voice 3 of 16", "\n"}));
    EXPECT_TRUE(fs::is_empty(log.desktop())) << "no file may be created";
}

TEST(AM_Log, DesktopLogFileIsEmptiedAtFirstUseAndReceivesTheLines) {
    ktest::LogCapture log;
    ktest::writeFile(log.desktop() / kLogFileName, "lines of an earlier run\n");
    AM_printMessage("first %s", "line");
    AM_printMessage("ends with its own line feed\n");
    // A line feed is added only where the text lacks one, so the second message leaves no empty
    // line behind it.
    EXPECT_EQ(ktest::readFile(log.desktop() / kLogFileName), "first line\nends with its own line feed\n");
    EXPECT_TRUE(log.parts().empty());
}

// Each process's first use (a new start, a host's scan, its export tool) starts a new file and
// keeps the earlier ones: ".1" the newest of them, up to ".9", the oldest going.
TEST(AM_Log, EachProcessStartKeepsTheEarlierLogs) {
    ktest::LogCapture log;
    ktest::writeFile(log.desktop() / kLogFileName, "");
    const auto older = [&](int n) {
        return log.desktop() / (std::string(kLogFileName) + "." + std::to_string(n));
    };
    for (int process = 1; process <= 12; ++process) {
        // A reset stands for a new process: the next message searches again and moves the existing
        // files up by one. After twelve rounds the plain name holds process 12, ".1" holds 11 and
        // ".9" holds 3, while 1 and 2 are gone.
        AM_LogControl::reset(log.desktop());
        AM_printMessage("process %d", process);
    }
    EXPECT_EQ(ktest::readFile(log.desktop() / kLogFileName), "process 12\n");
    for (int n = 1; n <= 9; ++n)
        EXPECT_EQ(ktest::readFile(older(n)), "process " + std::to_string(12 - n) + "\n") << n;
    EXPECT_FALSE(fs::exists(older(10)));
}

TEST(AM_Log, TavrLogFolderOnTheDesktopGetsTheFile) {
    ktest::LogCapture log;
    fs::create_directories(log.desktop() / "tavr-log");
    AM_printMessage("ERROR %d", 5);
    EXPECT_EQ(ktest::readFile(log.desktop() / "tavr-log" / kLogFileName), "ERROR 5\n");
    EXPECT_FALSE(fs::exists(log.desktop() / kLogFileName));
}

TEST(AM_Log, DesktopFileWinsOverTheFolder) {
    ktest::LogCapture log;
    fs::create_directories(log.desktop() / "tavr-log");
    ktest::writeFile(log.desktop() / kLogFileName, "");
    AM_printMessage("here");
    EXPECT_EQ(ktest::readFile(log.desktop() / kLogFileName), "here\n");
    EXPECT_FALSE(fs::exists(log.desktop() / "tavr-log" / kLogFileName));
}

TEST(AM_Log, SearchRunsOnlyAtFirstUse) {
    ktest::LogCapture log;
    // This message settles the output while no file is there, so the file made next is neither
    // emptied nor written to.
    AM_printMessage("before");
    ktest::writeFile(log.desktop() / kLogFileName, "prepared too late\n");
    AM_printMessage("after");
    EXPECT_EQ(ktest::readFile(log.desktop() / kLogFileName), "prepared too late\n");
    EXPECT_EQ(log.joined(), "before\nafter\n");
}

TEST(AM_Log, LongMessagesAreWrittenInChunksOf251) {
    ktest::LogCapture log;
    const std::string literal(600, 'a');
    AM_printMessage(literal.c_str());
    // 600 characters split into 251 + 251 + 98, and the line end follows as the fourth part.
    ASSERT_EQ(log.parts().size(), 4u);
    EXPECT_EQ(log.parts()[0], std::string(251, 'a'));
    EXPECT_EQ(log.parts()[1], std::string(251, 'a'));
    EXPECT_EQ(log.parts()[2], std::string(98, 'a'));
    EXPECT_EQ(log.parts()[3], "\n");
}

TEST(AM_Log, LongMessageReachesTheFileAsOneLine) {
    ktest::LogCapture log;
    ktest::writeFile(log.desktop() / kLogFileName, "");
    const std::string argument(700, 'b');
    // 702 characters span several chunks; the file must show no break where they meet.
    AM_printMessage("x%sy", argument.c_str());
    EXPECT_EQ(ktest::readFile(log.desktop() / kLogFileName), "x" + argument + "y\n");
}

TEST(AM_Log, MessageEndingAtAChunkBoundaryStillEndsItsLine) {
    ktest::LogCapture log;
    ktest::writeFile(log.desktop() / kLogFileName, "");
    // 251 characters fill one chunk and 502 fill two, so nothing is left over when the text ends.
    // The line end must not depend on a remaining piece.
    const std::string literal(251, 'c');
    AM_printMessage(literal.c_str());
    AM_printMessage("%s", std::string(502, 'd'));
    AM_printMessage("next");
    EXPECT_EQ(ktest::readFile(log.desktop() / kLogFileName),
              literal + "\n" + std::string(502, 'd') + "\nnext\n");
}

TEST(AM_Log, LineEndsInTextAndArgumentsEndChunks) {
    ktest::LogCapture log;
    AM_printMessage("a\nb%sc\n", "1\r2");
    // A line feed or carriage return closes a part, whether it comes from the format or from an
    // argument. The closing "\n" is a part of its own here even though the text already ends with
    // one, unlike in the file.
    EXPECT_EQ(log.parts(), (Parts{"a\n", "b1\r", "2c\n", "\n"}));
}

TEST(AM_Log, ManyLongConversionsStayInsideTheLineBuffer) {
    ktest::LogCapture log;
    std::string format;
    std::string expected;
    for (int i = 0; i < 20; ++i) {
        // Each round prints 42 + 1 + 11 + 1 + 8 + 1 = 64 characters, so twenty rounds make 1280
        // and cross several chunk ends in the middle of a conversion.
        format += "%.40f|%d|%X|";
        expected += "1." + std::string(40, '0') + "|-2147483648|FFFFFFFF|";
    }
    // Twenty groups of three arguments match the twenty rounds above; a further round without its
    // group would throw for want of an argument.
    AM_printMessage(format.c_str(), 1.0, INT32_MIN, -1, 1.0, INT32_MIN, -1, 1.0, INT32_MIN, -1, 1.0,
                    INT32_MIN, -1, 1.0, INT32_MIN, -1, 1.0, INT32_MIN, -1, 1.0, INT32_MIN, -1, 1.0, INT32_MIN,
                    -1, 1.0, INT32_MIN, -1, 1.0, INT32_MIN, -1, 1.0, INT32_MIN, -1, 1.0, INT32_MIN, -1, 1.0,
                    INT32_MIN, -1, 1.0, INT32_MIN, -1, 1.0, INT32_MIN, -1, 1.0, INT32_MIN, -1, 1.0, INT32_MIN,
                    -1, 1.0, INT32_MIN, -1, 1.0, INT32_MIN, -1, 1.0, INT32_MIN, -1);
    EXPECT_EQ(log.joined(), expected + "\n");
    for (const auto& part : log.parts())
        EXPECT_LE(part.size(), 255u);
}

TEST(AM_Log, MessagesBeyondTheCapAreDropped) {
    ktest::LogCapture log;
    // Setting the counter saves logging 100000 lines. The next message is number 100001 and still
    // gets through; the one after it vanishes without a notice.
    AM_LogControl::setMessageCount(100000);
    AM_printMessage("message 100001");
    AM_printMessage("message 100002");
    EXPECT_EQ(log.joined(), "message 100001\n");
}

TEST(AM_Log, FloatAnomaliesAddTheirOwnLine) {
    ktest::LogCapture log;
    AM_printMessage("gain %f", std::numeric_limits<double>::infinity());
    AM_printMessage("level %f", 123456.0);
    // 1e-40 is a normal double but lies below the smallest normal float, about 1.2e-38, so it
    // counts as denormal only at float precision.
    AM_printMessage("tiny %f", 1e-40);
    AM_printMessage("bad %.3f", std::nan(""));
    EXPECT_EQ(log.joined(), "test_Float infinity at check printfdouble\n"
                            "gain inf\n"
                            "test_Float BIGZAHL at 123456.000000 - printfdouble\n"
                            "level 123456.00\n"
                            "test_Float denormal at check printfdouble\n"
                            "tiny 0.00\n"
                            "test_Float NaN at check printfdouble\n"
                            "bad NaN\n");
}

TEST(AM_Log, VectorsNotesAndRecords) {
    ktest::LogCapture log;
    const float values[4] = {0.0f, 1.5f, -2.0f, 3.25f};
    // The five arguments go to %v, %M, %m and the two %R. The unknown %q takes none and leaves its
    // letter, and %% gives one percent sign.
    AM_printMessage("%v|%M|%m|%R|%R|%q%%", values, 60, -5, values, nullptr);
    EXPECT_EQ(log.joined(), "0.00 1.50 -2.00 3.25|C5|n/a-1|[, , , ]|[NULL]|q%\n");
}

TEST(AM_Log, TooFewArgumentsCutTheMessage) {
    ktest::LogCapture log;
    // 260 characters push out one full chunk of 251 before the conversions are reached. %d then
    // takes the 1 and %s finds nothing, so the other 9 characters, the number and the line end are
    // lost.
    const std::string head(260, 'h');
    try {
        AM_printMessage((head + "%d %s").c_str(), 1);
        FAIL() << "no throw";
    } catch (char* text) {
        // The handler type matters: a thrown const char* would not match char*, while the
        // assertion test below catches const char*.
        EXPECT_STREQ(text, "Error in getNextPtr");
    }
    EXPECT_EQ(log.joined(), std::string(251, 'h')); // the emitted chunk stays emitted
}

TEST(AM_Log, PrintMessage1iLogsThePointedInteger) {
    ktest::LogCapture log;
    const int value = 13510;
    AM_printMessage1i("rev %d", &value);
    EXPECT_EQ(log.joined(), "rev 13510\n");
}

TEST(AM_Log, FailedAssertionLogsAndThrowsItsFixedText) {
    ktest::LogCapture log;
    const int voices = 3;
    try {
        AM_ASSERT(voices % 2 == 0);
        FAIL() << "no throw";
    } catch (const char* text) {
        // __LINE__ - 4 must give the line of the AM_ASSERT above, so adding or removing a line
        // between the two breaks the comparison.
        const std::string expected = std::string("Assert failed at ") + __FILE__ + " line " +
                                     std::to_string(__LINE__ - 4) + ": \"voices % 2 == 0\"";
        EXPECT_EQ(std::string(text), expected);
        EXPECT_EQ(log.joined(), expected + "\n"); // the '%' of the condition is printed, not converted
    }
    EXPECT_NO_THROW(AM_ASSERT_TEXT(voices == 3, "three voices"));
}

TEST(AM_Log, TestFloatClassifies) {
    ktest::LogCapture log;
    // Results: 0 for an ordinary value, 1 for either infinity, 2 for NaN, 3 for a magnitude that
    // is too large. The denormal also returns 0, so only its log line tells it apart.
    const struct {
        float value;
        int expected;
    } cases[] = {
        {0.0f, 0},
        {-99999.0f, 0},
        {std::numeric_limits<float>::infinity(), 1},
        {-std::numeric_limits<float>::infinity(), 1},
        {std::numeric_limits<float>::quiet_NaN(), 2},
        {100001.0f, 3},
        {-2e5f, 3},
        {1e-40f, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AM_STD::testFloat(c.value, nullptr), c.expected) << c.value;
    // Without a check name only the denormal is reported.
    EXPECT_EQ(log.joined(), "test_Float denormal at check NULL\n");
}

namespace {

// Standard error of this process, caught in a file while it lives.
class StderrCatcher {
public:
    // Flushing first sends text already buffered to the old target. The duplicate in saved_ is the
    // only way back to it once descriptor 2 points at the file.
    StderrCatcher() : file_(dir_.path() / "stderr.txt") {
        std::fflush(stderr);
        saved_ = ::dup(2);
        const int fd = ::open(file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, 2);
        ::close(fd);
    }
    ~StderrCatcher() { restore(); }
    std::string text() {
        // Catching ends with the first call, so anything printed later is not in the text.
        restore();
        return ktest::readFile(file_);
    }

private:
    void restore() {
        // Makes a second call harmless: the destructor runs this again after text() has done so.
        if (saved_ < 0) return;
        // Text still buffered must go into the file before descriptor 2 changes back, or it would
        // land on the terminal.
        std::fflush(stderr);
        ::dup2(saved_, 2);
        ::close(saved_);
        saved_ = -1;
    }
    // Must stay declared before file_, whose initial value is built from this folder's path.
    ktest::TempDir dir_;
    fs::path file_;
    int saved_ = -1;
};

// The sink as a plug-in in a host meets it: no test folder, a state folder of its own.
class RealSink {
public:
    explicit RealSink(const char* korvaneLog) {
        ::setenv("XDG_STATE_HOME", state_.path().c_str(), 1);
        // A null argument removes the variable, so a value inherited from the shell cannot decide
        // the case. The environment is complete before the reset below.
        if (korvaneLog)
            ::setenv("KORVANE_LOG", korvaneLog, 1);
        else
            ::unsetenv("KORVANE_LOG");
        AM_LogControl::reset();
    }
    ~RealSink() {
        // Members are destroyed after this body, so the sink is reset while its state folder still
        // exists. HOME must be set for the path built below.
        AM_LogControl::reset();
        ::unsetenv("KORVANE_LOG");
        ::setenv("XDG_STATE_HOME", (fs::path(std::getenv("HOME")) / ".local" / "state").c_str(), 1);
    }
    fs::path logFile() const { return state_.path() / "Korvane" / kLogFileName; }

private:
    ktest::TempDir state_;
};

} // namespace

TEST(AM_Log, AHostsTerminalGetsNothingUnlessKorvaneLogAsksForStandardError) {
    const struct {
        const char* korvaneLog;
        bool toStderr;
    } cases[] = {{nullptr, false}, {"stderr", true}, {"file", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.korvaneLog ? c.korvaneLog : "unset");
        RealSink sink(c.korvaneLog);
        // Built after the sink and so destroyed before it: standard error is back in place when
        // the sink resets.
        StderrCatcher err;
        AM_printMessage("ALERT! one %d", 1);
        AM_printMessage("Note Released\n");
        const std::string said = err.text();
        // The lines as they are, in the log file of the state folder.
        EXPECT_EQ(ktest::readFile(sink.logFile()), "ALERT! one 1\nNote Released\n");
        if (c.toStderr) {
            // Other text may surround the lines here, hence a search; the silent cases demand an
            // empty capture.
            EXPECT_NE(said.find("ALERT! one 1\nNote Released\n"), std::string::npos) << said;
        } else {
            EXPECT_EQ(said, "");
        }
    }
}
