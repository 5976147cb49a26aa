/*
 * Checks how a raw spectrum block becomes a path of display columns. spectrumBlock assembles the
 * bytes, build() takes them with a width, a height and a decibel range, and the tests read the
 * returned status, the path and the object's columns, labelCount and maxHz. The object keeps state
 * between calls, such as a lowered maxHz, so each case that needs a fresh start makes its own. Log
 * text is read back through a LogCapture created before build() runs.
 */
#include "editors/AM_DataGraphSpectrum.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// The block holds a 32-bit size at byte 0, the rate at byte 4 and floats from byte 8, so the
// default 8200 bytes are 8 + 2048 x 4. A negative peakBin leaves the floats at zero.
std::vector<std::uint8_t> spectrumBlock(std::int32_t size, float rate, int peakBin,
                                        std::size_t bytes = 8200) {
    std::vector<std::uint8_t> b(bytes, 0);
    std::memcpy(b.data(), &size, 4);
    std::memcpy(b.data() + 4, &rate, 4);
    if (peakBin >= 0) {
        const float re = 100.0f;
        std::memcpy(b.data() + 8 + 4 * peakBin, &re, 4);
    }
    return b;
}

int countOf(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

} // namespace

// The 0 dB line lies halfway down the height less 9: (128 - 9) / 2 = 59.5, which rounds to 60.
TEST(AM_DataGraphSpectrumBuild, WithoutABlockAStraightLineAtZeroDb) {
    ktest::LogCapture log;
    auto s = std::make_unique<AM_DataGraphSpectrum>();
    AM_DataGraphPath path;
    ASSERT_EQ(s->build(nullptr, 0, 230.0f, 128.0f, 48.0f, path), AM_DataGraphSpectrum::Built);
    ASSERT_EQ(path.count(), 230);
    for (const AM_DataGraphPoint& p : path.points)
        EXPECT_NEAR(p.y, std::round(119.0f / 2.0f), 1e-3f);
    EXPECT_NE(log.joined().find("No spectrum available; drawing straight line in data graph."),
              std::string::npos);
    EXPECT_EQ(s->labelCount, 10);
}

TEST(AM_DataGraphSpectrumBuild, ASinePeaksAtItsBinsColumn) {
    for (int peak : {12, 200, 700}) {
        auto s = std::make_unique<AM_DataGraphSpectrum>();
        AM_DataGraphPath path;
        const auto b = spectrumBlock(2048, 44100.0f, peak);
        ASSERT_EQ(s->build(b.data(), b.size(), 230.0f, 128.0f, 48.0f, path), AM_DataGraphSpectrum::Built);
        const int col = static_cast<int>(std::max_element(s->columns, s->columns + 230) - s->columns);
        // 20 log10(100) at the bin itself; between bins the spline gives less.
        EXPECT_LE(s->columns[col], 40.5f) << peak;
        EXPECT_GT(s->columns[col], 20.0f) << peak;
        // The column's frequency span holds the bin.
        const float hzPerBin = 44100.0f / 2048.0f;
        // Neighbouring columns differ by a constant frequency factor, 420^(1/230) or about 1.027.
        // The span checked runs from one column before the peak to two after it, with one bin of
        // slack at either end.
        const float ratio = std::pow((21000.0f / hzPerBin) / (50.0f / hzPerBin), 1.0f / 230.0f);
        const float lo = 50.0f / hzPerBin * std::pow(ratio, static_cast<float>(col - 1));
        const float hi = 50.0f / hzPerBin * std::pow(ratio, static_cast<float>(col + 2));
        EXPECT_LE(lo, peak + 1.0f) << peak;
        EXPECT_GE(hi, peak - 1.0f) << peak;
        // The column half a width away, wrapped round at 230, must stay low, so a peak may not
        // smear across the graph.
        EXPECT_LT(s->columns[(col + 115) % 230], -60.0f) << peak;
    }
}

TEST(AM_DataGraphSpectrumBuild, WrongBlocksEmptyThePath) {
    struct Case {
        const char* what;
        std::int32_t size;
        std::size_t bytes;
    };
    const Case cases[] = {{"short block", 2048, 8199},
                          {"zero size", 0, 8200},
                          {"size past the bins", 4096, 8200},
                          {"negative size", -2048, 8200}};
    for (const Case& c : cases) {
        auto s = std::make_unique<AM_DataGraphSpectrum>();
        AM_DataGraphPath path;
        // The point added first proves that a refused block empties the path instead of leaving
        // the old drawing in it.
        path.add(1.0f, 1.0f);
        const auto b = spectrumBlock(c.size, 44100.0f, 5, c.bytes);
        EXPECT_EQ(s->build(b.data(), b.size(), 230.0f, 128.0f, 48.0f, path), AM_DataGraphSpectrum::WrongBlock)
            << c.what;
        EXPECT_EQ(path.count(), 0) << c.what;
    }
}

// One object has to serve the whole test, because both the message spacing and the lowered maxHz
// live on from call to call.
TEST(AM_DataGraphSpectrumBuild, BadRateLogsOncePer101AndValidRateLowersTheTop) {
    ktest::LogCapture log;
    auto s = std::make_unique<AM_DataGraphSpectrum>();
    AM_DataGraphPath path;
    const auto bad = spectrumBlock(2048, 5000.0f, -1);
    for (int i = 0; i < 101; ++i)
        s->build(bad.data(), bad.size(), 64.0f, 64.0f, 48.0f, path);
    EXPECT_EQ(countOf(log.joined(), "in spectrum out of bounds. Set to 44k1 default."), 1);
    EXPECT_FLOAT_EQ(s->maxHz, 21000.0f);
    // Half of 32000 is 16000, below the 21000 that applied so far, so the top drops.
    const auto low = spectrumBlock(2048, 32000.0f, -1);
    s->build(low.data(), low.size(), 64.0f, 64.0f, 48.0f, path);
    EXPECT_FLOAT_EQ(s->maxHz, 16000.0f);
    const auto high = spectrumBlock(2048, 96000.0f, -1);
    s->build(high.data(), high.size(), 64.0f, 64.0f, 48.0f, path);
    EXPECT_FLOAT_EQ(s->maxHz, 16000.0f); // lowered for good
}

TEST(AM_DataGraphSpectrumBuild, WideGraphsDrawAtMost1024Columns) {
    auto s = std::make_unique<AM_DataGraphSpectrum>();
    AM_DataGraphPath path;
    const auto b = spectrumBlock(2048, 44100.0f, 100);
    ASSERT_EQ(s->build(b.data(), b.size(), 3000.0f, 128.0f, 48.0f, path), AM_DataGraphSpectrum::Built);
    EXPECT_EQ(path.count(), 1024);
}
