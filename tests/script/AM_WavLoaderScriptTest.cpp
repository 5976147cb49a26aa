/*
 * Runs whole wavetable scripts through AM_WavLoader::runScript and checks what they leave behind:
 * return code, frame count, info text, log and samples. Most tests go through runScriptText, which
 * gives a script a fresh loader and captures the log around the run; the rest is then read from
 * the loader it hands back. The return codes are coarse, with 8 for a line that cannot be read, 9
 * for a bad formula or bin range and 12 for a failed import, while the log carries finer error
 * numbers. Some errors only leave a text in info and let the run go on with code 0.
 */
#include "script/AM_WavLoader.h"
#include "script/AM_WavScriptCommands.h"
#include "spline/UnoSplineScriptCurves.h"

#include "WavBuilderTestSupport.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace wavtest;

namespace {

// The result starts at -1, which is none of the codes the tests expect. The loader is held by
// pointer, so the record can be returned while its frame buffers stay readable.
struct WavScriptRun {
    std::unique_ptr<AM_WavLoader> builder = std::make_unique<AM_WavLoader>();
    std::int32_t result = -1;
    std::string log;
};

// The name has to be set before the run, because error texts end with it in brackets. The curves
// and progress pointers stay with the caller and must outlive the run.
WavScriptRun runScriptText(const std::string& text, int capacity = 256, float* progress = nullptr,
                           AM_ScriptCurveBuilder* curves = nullptr) {
    WavScriptRun run;
    run.builder->curveBuilder = curves;
    std::strcpy(run.builder->name, "test.tqm");
    // The capture begins right before the run and is read before it goes out of scope, so the log
    // text belongs to this script alone.
    ktest::LogCapture log;
    run.result =
        run.builder->runScript(capacity, AM_WavLoader::kFrameSize, text.c_str(), text.size(), progress);
    run.log = log.joined();
    return run;
}

// Looks at the full capacity and not just at frameCount, and at both auxiliary buffers too, so
// samples written outside the frames in use are found as well.
bool framesAllZero(const AM_WavLoader& b) {
    for (int i = 0; i < b.capacity() * N; ++i)
        if (b.main[i] != 0.0f || b.aux1[i] != 0.0f || b.aux2[i] != 0.0f) return false;
    return true;
}

// Compares floats by their exact bits, which tells -0.0 from 0.0 where == does not. The copy
// through memcpy avoids reading a float through an integer pointer.
std::uint32_t bitsOf(float f) {
    std::uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

} // namespace

TEST(AM_WavLoaderScript, RegistersTheCommandTableInOrderWithItsCodes) {
    AM_WavLoader builder;
    tq_CLP::argumentParser parser;
    AM_WavScript::LineValues values;
    AM_WavScript::registerCommands(parser, builder, values);
    const std::pair<const char*, const char*> expected[] = {
        {"Info", "Info"},      {"NumFrames", "nmFs"}, {"Seed", "Seed"},        {"Wave", "Wave"},
        {"Spectrum", "Spec"},  {"Phase", "Phas"},     {"Scriptify", "ScFy"},   {"Export", "Expt"},
        {"Import", "Impt"},    {"Move", "Move"},      {"Interpolate", "Iplt"}, {"Envelope", "Envp"},
        {"Normalize", "Norm"}, {"Curve", "Crve"},     {"PX", "CvPX"},
    };
    // The sizes must agree before the loop, which indexes both lists with the same counter.
    ASSERT_EQ(parser.commands.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(expected[i].first);
        EXPECT_STREQ(parser.commands[i]->name, expected[i].first);
        const char* c = expected[i].second;
        // A code is its four characters packed with the first in the top byte, so "Seed" becomes
        // 0x53656564. Going through unsigned types keeps a character from being sign-extended and
        // the shift by 24 from overflowing a signed value.
        const std::int32_t code =
            std::int32_t(std::uint32_t(std::uint8_t(c[0])) << 24 | std::uint32_t(std::uint8_t(c[1])) << 16 |
                         std::uint32_t(std::uint8_t(c[2])) << 8 | std::uint32_t(std::uint8_t(c[3])));
        EXPECT_EQ(parser.commands[i]->code, code);
    }
}

TEST(AM_WavLoaderScript, LinesGiveTheirResultsFramesAndTexts) {
    // 255 characters are already too many for the info field. The case built from this text still
    // expects code 0 and two frames, so the line after the error is carried out.
    const std::string longInfo(255, 'i');
    struct Case {
        const char* name;
        std::string script;
        std::int32_t result;
        int frames;
        std::string info;   // exact
        const char* logged; // a fragment of the log, or null
    };
    const Case cases[] = {
        {"empty", "", 0, 256, "", nullptr},
        {"comments only", "// a comment\n  /* a block\n over lines */\n\t// more\n", 0, 256, "", nullptr},
        {"lower-case command word, 0 frames", "numframes = 0", 0, 1, "", "Numframes set to 1"},
        {"frames above the capacity", "NumFrames = 300", 0, 256, "", "Numframes set to 256"},
        {"frames", "NumFrames=7", 0, 7, "", nullptr},
        {"Seed with a bare number", "Seed 5", 8, 256, "Error in Line 1:  (test.tqm)", "Error 2 in line 1"},
        {"Seed with =", "Seed = 5", 0, 256, "", "Seed set to 5"},
        {"Seed with value=", "Seed value=5", 0, 256, "", "Seed set to 5"},
        {"Wave without a formula", "Wave Start=0", 8, 256, "Error in Line 1:  (test.tqm)",
         "Error 5 in line 1"},
        {"Sort", "Sort Start=1", 8, 256, "Error in Line 1: ERROR: Unknown command: Sort (test.tqm)",
         "Error 4 in line 1"},
        {"Swap", "Swap", 8, 256, "Error in Line 1: ERROR: Unknown command: Swap (test.tqm)", nullptr},
        {"Set", "Set x=1", 8, 256, "Error in Line 1: ERROR: Unknown command: Set (test.tqm)", nullptr},
        {"Append", "Append \"a.wav\"", 8, 256, "Error in Line 1: ERROR: Unknown command: Append (test.tqm)",
         nullptr},
        {"unknown argument", "Wave Strat=1 \"0\"", 8, 256,
         "Error in Line 1: ERROR: Unidentified argument 'Strat' with value '1' (test.tqm)",
         "Error 1 in line 1"},
        {"bad list value", "Wave Blend=Mix \"0\"", 8, 256,
         "Error in Line 1: ERROR: Unidentified value 'Mix' for argument 'Blend' (test.tqm)",
         "Error 3 in line 1"},
        {"a rejected line leaves the frame count in range", "NumFrames = 300 of x", 8, 256,
         "Error in Line 1: ERROR: Unidentified argument 'of' with value '' (test.tqm)", nullptr},
        {"line number counts comments and blank lines", "// one\n\nNumFrames=3\nSeed 5", 8, 3,
         "Error in Line 4:  (test.tqm)", nullptr},
        {"info", "Info \"A soft pad\"", 0, 256, "A soft pad", "Infostring: A soft pad"},
        {"info of 255 characters", "Info \"" + longInfo + "\"\nNumFrames=2", 0, 2,
         "Error in Line 1: Text too long for info field (test.tqm)", nullptr},
        {"interpolate without frames between", "NumFrames=8\nInterpolate Start=3 End=4", 0, 8,
         "Error in Line 2: no frames to interpolate between from 3 to 4 (test.tqm)",
         "no frames to interpolate between from 3 to 4"},
        {"formula error", "Info \"x\"\nWave \"sin(\"", 9, 256, "Error in Line 2: Parse error (test.tqm)",
         "TQM Error 9 in line 2"},
        {"bin range", "Spectrum Lowest=5 Highest=2 \"1\"", 9, 256, "Error in Line 1: Parse error (test.tqm)",
         "Error: highestBin 2 < lowestBin 5"},
        {"import without a script folder", "Import \"x.wav\"", 12, 256,
         "Error in Line 1: Import error (test.tqm)", "TQM Error while Importing 12 in line 1"},
        {"export never ends a run", "Export \"out.wav\"\nNumFrames=3", 0, 3, "",
         "gonna Export wave with following arguments:"},
        {"envelope", "Envelope Curve=quadric L1=1 T1=10", 0, 256, "", "Envelope variables set."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WavScriptRun run = runScriptText(c.script);
        EXPECT_EQ(run.result, c.result) << run.log;
        EXPECT_EQ(run.builder->frameCount, c.frames);
        EXPECT_EQ(std::string(run.builder->info), c.info);
        if (c.logged) {
            EXPECT_NE(run.log.find(c.logged), std::string::npos) << run.log;
        }
        // The scripts in this table that succeed set counts, texts and options or find nothing to
        // do, so no sample may have changed.
        if (c.result == 0) {
            EXPECT_TRUE(framesAllZero(*run.builder));
        }
    }
}

TEST(AM_WavLoaderScript, QuestionMarkLogsTheHelpOfEveryCommandInOrder) {
    const WavScriptRun run = runScriptText("?");
    EXPECT_EQ(run.result, 0);
    std::size_t at = 0;
    for (const char* name :
         {"> Info", "> NumFrames", "> Seed", "> Wave", "> Spectrum", "> Phase", "> Scriptify", "> Export",
          "> Import", "> Move", "> Interpolate", "> Envelope", "> Normalize", "> Curve", "> PX"}) {
        // Each search starts at the previous hit, so a command whose help comes too early is not
        // found and the order is checked along with the presence.
        at = run.log.find(name, at);
        ASSERT_NE(at, std::string::npos) << name;
    }
    EXPECT_NE(run.log.find("\tint Start [optional, default=0]"), std::string::npos);
    EXPECT_NE(run.log.find("\tstring Value [required]"), std::string::npos);
    EXPECT_NE(run.log.find("\t\tReplace (default)"), std::string::npos);
    EXPECT_NE(run.log.find("\tfloat T1 [optional, default=100.000000]"), std::string::npos);
    EXPECT_EQ(run.log.find("Line 1:"), std::string::npos); // help lines are no command lines
}

TEST(AM_WavLoaderScript, FrameRangesDefaultAndLimitPerLine) {
    struct Case {
        const char* name;
        const char* script;
        std::vector<float> frames; // the first sample of frames 0..n-1
    };
    // In the first case losing Start=3 would fill frames 0 to 3 with 0.5 instead of frame 3 alone.
    // In the Blend case frame 0 adds up to 0.5 + 0.25 = 0.75, while frame 1 is replaced by 0.25;
    // if Add carried over, it would hold 0.75 too.
    const Case cases[] = {
        {"prefix match reads the pair after the word",
         "NumFrames=5\nWaveStart=3 End=3 \"0.5\"",
         {0, 0, 0, 0.5f, 0}},
        {"End left out is the last frame", "NumFrames=4\nWave Start=2 \"0.25\"", {0, 0, 0.25f, 0.25f}},
        {"negative Start is frame 0, End past the count the last",
         "NumFrames=3\nWave Start=-5 End=99 \"1\"",
         {1, 1, 1}},
        {"Blend does not carry to the next line",
         "NumFrames=2\nWave \"0.5\"\nWave Blend=Add End=0 \"0.25\"\nWave Start=1 \"0.25\"",
         {0.75f, 0.25f}},
        {"Move copies frames",
         "NumFrames=4\nWave End=0 \"0.5\"\nMove Start=0 End=0 To=3 Blend=Add",
         {0.5f, 0, 0, 0.5f}},
        {"Normalize to a peak of 1",
         "NumFrames=2\nWave \"0.25*sin(2*pi*phase)\"\nNormalize End=0 Metric=peak",
         {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WavScriptRun run = runScriptText(c.script);
        // Both assertions stop the test before the loop reads frames that a failed run may not
        // have.
        ASSERT_EQ(run.result, 0) << run.log;
        ASSERT_EQ(run.builder->frameCount, static_cast<int>(c.frames.size()));
        for (std::size_t f = 0; f < c.frames.size(); ++f)
            EXPECT_FLOAT_EQ(frameOf(run.builder->main, static_cast<int>(f))[0], c.frames[f]) << "frame " << f;
    }
    // A sine starts at 0 whatever its level, so the first samples cannot show the normalizing. The
    // script is run again for its peaks: frame 0 is raised to 1 and frame 1, outside End=0, stays
    // at 0.25. The index 5 ties this to the last row of the table, so rows added before it have to
    // move the index.
    const WavScriptRun normalized = runScriptText(cases[5].script);
    EXPECT_NEAR(maxAbs(frameOf(normalized.builder->main, 0)), 1.0, 1e-6);
    EXPECT_NEAR(maxAbs(frameOf(normalized.builder->main, 1)), 0.25, 1e-6);
}

TEST(AM_WavLoaderScript, ReportsProgressPerLine) {
    float progress = -1.0f;
    WavScriptRun run = runScriptText("NumFrames=2\nSeed=1\nInfo \"x\"\nSeed=2", 256, &progress);
    EXPECT_EQ(run.result, 0);
    // Progress runs from 0.2 to 0.8 as 0.2 + 0.6 * line / lines. The fourth of four lines gives
    // 0.8.
    EXPECT_FLOAT_EQ(progress, 4.0f / 4.0f * 0.6f + 0.2f);
    run = runScriptText("NumFrames=2\nSeed 1\nInfo \"x\"", 256, &progress);
    EXPECT_EQ(run.result, 8);
    EXPECT_FLOAT_EQ(progress, 2.0f / 3.0f * 0.6f + 0.2f);
    // Carriage returns and text after block comments read as extra lines: progress stays within its range.
    run = runScriptText("Seed=1\r\r\r\r/* a */ Seed=2\n/**/Seed=3 /* b */ Seed=4", 256, &progress);
    EXPECT_EQ(run.result, 0);
    EXPECT_FLOAT_EQ(progress, 0.8f);
}

TEST(AM_WavLoaderScript, SeedRestartsTheRandomSequence) {
    const WavScriptRun a = runScriptText("NumFrames=1\nSeed=42\nWave \"rand\"");
    // The first Wave uses up random numbers before the seed is set. Its samples are then replaced
    // by the second Wave, so the frames match only if Seed restarts the sequence.
    const WavScriptRun b = runScriptText("NumFrames=1\nWave \"rand\"\nSeed=42\nWave \"rand\"");
    ASSERT_EQ(a.result, 0);
    ASSERT_EQ(b.result, 0);
    for (int i = 0; i < N; i += 97)
        ASSERT_EQ(a.builder->main[i], b.builder->main[i]) << i;
    // Without a Seed line the sequence must differ from that of seed 42; otherwise the comparison
    // above would pass even if Seed did nothing.
    const WavScriptRun c = runScriptText("NumFrames=1\nWave \"rand\"");
    EXPECT_NE(a.builder->main[0], c.builder->main[0]);
}

TEST(AM_WavLoaderScript, ErrorTextsAreCutToTheirBuffers) {
    const std::string huge(1000, 'w');
    struct Case {
        const char* name;
        std::string script;
        std::string start;
    };
    const Case cases[] = {
        {"unknown command word", huge + " x=1", "Error in Line 1: ERROR: Unknown command: www"},
        {"unknown argument name and value", "Wave " + huge + "=" + huge + " \"1\"",
         "Error in Line 1: ERROR: Unidentified argument 'www"},
        {"unreadable value", "Wave Blend=" + huge + " \"1\"",
         "Error in Line 1: ERROR: Unidentified value 'www"},
        {"line longer than the reader keeps", "Info \"" + std::string(3000, 'q'),
         "Error in Line 1: Text too long"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto b = std::make_unique<AM_WavLoader>();
        // The name competes with the error text for room in info. The last byte is left alone, so
        // the terminator is the one the loader was constructed with.
        std::memset(b->name, 'n', sizeof b->name - 1); // the longest script name
        ktest::LogCapture log;
        b->runScript(4, N, c.script.c_str(), c.script.size());
        // The terminator is looked for within the buffer first, because strlen on an unterminated
        // text would read past its end. The length then has to fill the buffer exactly, which
        // shows that the text was cut and no earlier than needed.
        ASSERT_NE(std::memchr(b->info, 0, sizeof b->info), nullptr);
        EXPECT_EQ(std::strlen(b->info), sizeof b->info - 1);
        // rfind with position 0 can only match at the start, so this is a prefix test. The tail is
        // left open, as it depends on where the cut falls.
        EXPECT_EQ(std::string(b->info).rfind(c.start, 0), 0u) << b->info;
    }
}

TEST(AM_WavLoaderScript, CurveAndPointLinesBuildCurves) {
    // (1, 1) as bit patterns; the second PX line starts again from a fresh point.
    UnoSpline::ScriptCurves curves;
    // The fields are hexadecimal float bits: 3E800000 is 0.25, 3F000000 is 0.5, 3F400000 is 0.75
    // and 3F800000 is 1. Negating 80000000 in 32 bits gives the same pattern again, which is -0.0.
    const WavScriptRun run =
        runScriptText("PX XY='3F000000/3F000000'\n"
                      "Curve = 1\n"
                      "PX XY = '0/3F800000' IV='3E800000/3E800000' OV = '3F000000/3F000000'\n"
                      "PX XY='3F800000/3F800000'\n"
                      "PX XY='3F400000/-80000000' MV='3F800000/0'\n"
                      "Curve = 2\n"
                      "PX XY='zz/1'\n",
                      1, nullptr, &curves);
    ASSERT_EQ(run.result, 0) << run.log;
    EXPECT_NE(run.log.find("UnoCurveID: 2"), std::string::npos);
    ASSERT_EQ(curves.curves.size(), 2u);
    const UnoSpline::Array& c = curves.curves[0];
    ASSERT_EQ(c.numPoints, 3); // the line before Curve was dropped
    const UnoSpline::Point& first = c.points[0];
    EXPECT_EQ(first.XY.x, 0.0f);
    EXPECT_EQ(first.XY.y, 1.0f);
    EXPECT_EQ(first.IV.x, 0.25f);
    EXPECT_EQ(first.OV.y, 0.5f);
    EXPECT_TRUE(first.has(UnoSpline::First));
    // The points stand in order of x and not of the script: 0.75 was given after 1 but comes
    // before it.
    const UnoSpline::Point& mid = c.points[1];
    EXPECT_EQ(mid.XY.x, 0.75f);
    EXPECT_EQ(bitsOf(mid.XY.y), 0x80000000u); // -0.0 keeps its sign
    EXPECT_EQ(mid.MV.x, 1.0f);
    EXPECT_TRUE(mid.has(UnoSpline::HasMorphVector));
    const UnoSpline::Point& end = c.points[2];
    EXPECT_EQ(end.XY.x, 1.0f);
    EXPECT_EQ(end.XY.y, 1.0f);
    // This line gave no IV or OV, so the point has the defaults 2/3 and 1/3, shown here as bits,
    // and not the 0.25 and 0.5 of the line before it.
    EXPECT_EQ(bitsOf(end.IV.x), 0x3F2AAAABu);
    EXPECT_EQ(bitsOf(end.OV.y), 0x3EAAAAABu);
    EXPECT_EQ(end.MV.x, 0.0f);
    EXPECT_FALSE(end.has(UnoSpline::HasMorphVector));
    EXPECT_TRUE(end.has(UnoSpline::Last));
    // A field that does not read as two numbers becomes (0, 0).
    ASSERT_EQ(curves.curves[1].numPoints, 1);
    EXPECT_EQ(curves.curves[1].points[0].XY.x, 0.0f);
    EXPECT_EQ(curves.curves[1].points[0].XY.y, 0.0f);
}

TEST(AM_WavLoaderScript, ASecondRunStartsFromFreshBuffers) {
    // One loader is used for both runs. The second script writes no samples, so anything other
    // than zero would be left from the first, which filled all 256 frames with 1.
    auto b = std::make_unique<AM_WavLoader>();
    const std::string first = "Wave \"1\"";
    const std::string second = "NumFrames=2";
    ASSERT_EQ(b->runScript(256, N, first.c_str(), first.size()), 0);
    EXPECT_EQ(b->main[255 * N], 1.0f);
    ASSERT_EQ(b->runScript(4, N, second.c_str(), second.size()), 0);
    EXPECT_EQ(b->capacity(), 4);
    EXPECT_EQ(b->frameCount, 2);
    EXPECT_TRUE(framesAllZero(*b));
    EXPECT_EQ(b->value, nullptr);
}
