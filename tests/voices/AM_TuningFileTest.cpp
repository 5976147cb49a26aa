// ".tun" files from real fixtures and small texts: cents become semitones, odd lines are skipped
// or logged, "[Exact Tuning]" wins over "[Tuning]".
#include "voices/AM_TuningFile.h"
#include "foundation/AM_FileView.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string tunFixture(const char* name) {
    std::string path = KORVANE_FIXTURES_DIR;
    path += "/tuning/";
    path += name;
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct TunTable {
    float k[128];
};

} // namespace

TEST(AM_TuningFile, CentsBecomeSemitonesAndOddLinesAreSkippedOrLogged) {
    const std::string text = tunFixture("odd_lines.tun");
    ASSERT_FALSE(text.empty());
    ktest::LogCapture log;
    TunTable t;
    EXPECT_EQ(AM_readTuningFile(t.k, text.c_str()), t.k);
    EXPECT_FLOAT_EQ(t.k[69], 69.005f); // leading blanks before "note"
    EXPECT_FLOAT_EQ(t.k[70], 70.0f);   // a tab
    EXPECT_FLOAT_EQ(t.k[71], 71.0f);   // a comment line
    EXPECT_FLOAT_EQ(t.k[60], 60.0f);   // not a number: logged, skipped
    EXPECT_FLOAT_EQ(t.k[61], 61.0f);   // another section ends this one
    EXPECT_FLOAT_EQ(t.k[127], 127.0f); // note 200 is ignored, nothing written out of range
    EXPECT_TRUE(log.contains("bad line! found vars: 0"));
    EXPECT_EQ(log.count("bad line!"), 1);
}

TEST(AM_TuningFile, ExactTuningOverridesTuningWithCrLfLines) {
    const std::string text = tunFixture("exact_wins_crlf.tun");
    TunTable t;
    AM_readTuningFile(t.k, text.c_str());
    EXPECT_FLOAT_EQ(t.k[64], 64.1025f);
    EXPECT_FLOAT_EQ(t.k[65], 65.0f);
    EXPECT_FLOAT_EQ(t.k[66], 66.0f);
}

TEST(AM_TuningFile, WithoutASectionTheTableIsTheIdentity) {
    struct Case {
        const char* name;
        std::string text;
    };
    const Case cases[] = {
        {"no section", tunFixture("no_section.tun")},
        {"empty", ""},
        {"header only, no line end", "[Tuning]"},
        {"lowercase header", "[tuning]\nnote 69=100\n"},
    };
    for (const Case& c : cases) {
        TunTable t;
        for (float& v : t.k)
            v = -7.0f;
        AM_readTuningFile(t.k, c.text.c_str());
        for (int k = 0; k < 128; ++k)
            ASSERT_FLOAT_EQ(t.k[k], static_cast<float>(k)) << c.name << " key " << k;
    }
    TunTable t;
    AM_readTuningFile(t.k, nullptr);
    EXPECT_FLOAT_EQ(t.k[5], 5.0f);
}

TEST(AM_TuningFile, ValuesThatAreNoUsableNumberAreLogged) {
    struct Case {
        const char* line;
        float expected; // entry 60 afterwards
        bool logged;
    };
    const std::string huge(400, '9');
    const Case cases[] = {
        {"note 60 = -150", -1.5f, false},
        {"note 60=6000,5", 60.005f, false}, // the framework reads ',' as a decimal point too
        {"note 60 =", 60.0f, true},
        {"note 60 6000", 60.0f, true}, // no '='
        {"note 60 = .5", 60.0f, true},
        {"note -1 = 100", 60.0f, false}, // a key out of range is skipped silently
        {"note x = 100", 60.0f, false},
    };
    for (const Case& c : cases) {
        ktest::LogCapture log;
        TunTable t;
        const std::string text = std::string("[Tuning]\n") + c.line + "\n";
        AM_readTuningFile(t.k, text.c_str());
        EXPECT_FLOAT_EQ(t.k[60], c.expected) << c.line;
        EXPECT_EQ(log.contains("bad line!"), c.logged) << c.line;
    }
    ktest::LogCapture log;
    TunTable t;
    AM_readTuningFile(t.k, ("[Tuning]\nnote 60=" + huge + "." + huge + "\n").c_str());
    EXPECT_FLOAT_EQ(t.k[60], 60.0f);
    EXPECT_TRUE(log.contains("bad line! found vars: 0"));
}
