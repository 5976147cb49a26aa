/*
 * Checks the path from raw data to drawable points. A byte block or pasted text is parsed into an
 * AM_DataGraphSet, and the builders turn a set, or raw levels and pairs, into an AM_DataGraphPath
 * in which separator points end the rows. The cases use small sizes whose coordinates can be
 * worked out by hand: most row builders get 11 by 11 or 5 by 11, which leaves 10 or 4 units of
 * drawing space after an inset of half a unit. Refused input has to leave a defined result, either
 * an empty path or an unchanged set.
 */
#include "editors/AM_DataGraphPaste.h"
#include "editors/AM_DataGraphPath.h"
#include "editors/AM_DataGraphSet.h"
#include "engine/AM_FastAmpToDb.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Rows are at byte 0, the count at byte 4, four floats of -1 at bytes 144 to 159, and the values
// from byte 160. The header takes the given rows and count unchecked, so a test can claim more
// values than it supplies.
std::vector<std::uint8_t> setBlock(int rows, int count, const std::vector<float>& values,
                                   std::size_t extra = 0) {
    std::vector<std::uint8_t> b(160 + values.size() * 4 + extra, 0);
    std::memcpy(b.data(), &rows, 4);
    std::memcpy(b.data() + 4, &count, 4);
    const float minus1 = -1.0f;
    for (int j = 0; j < 4; ++j)
        std::memcpy(b.data() + 144 + 4 * j, &minus1, 4);
    if (!values.empty()) std::memcpy(b.data() + 160, values.data(), values.size() * 4);
    return b;
}

} // namespace

// The function is an approximation: 0.5 gives -6.0377 where the exact figure is -6.0206. Below
// 1e-5 the result jumps to the floor of -120, which also covers zero and negative input, where a
// logarithm has no value.
TEST(AM_DataGraphDecibels, FastAmpToDbMatchesTheTable) {
    struct Case {
        float amp, db;
    };
    const Case cases[] = {{10.0f, 20.0f},      {0.5f, -6.0377364f},  {2.0f, 6.037736f},
                          {0.1f, -20.045284f}, {1e-5f, -100.33443f}, {9.99e-6f, -120.0f},
                          {0.0f, -120.0f},     {-1.0f, -120.0f},     {-1e-3f, -120.0f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(AM_fastAmpToDb(c.amp), c.db) << c.amp;
    EXPECT_NEAR(AM_fastAmpToDb(1.0f), 0.0f, 1e-6f);
}

TEST(AM_DataGraphSetParse, RefusesSetsThatDoNotFitTheirBlock) {
    struct Case {
        int rows, count;
        std::size_t valueFloats;
        bool ok;
    };
    // Between one and four rows are accepted. In the last case 4 x 0x40000000 is 2^32, which wraps
    // to 0 in 32 bits and would then seem to fit a block of any length, so the size check needs
    // wider arithmetic.
    const Case cases[] = {
        {1, 4, 4, true},   {4, 2, 8, true},           {2, 4, 4, false}, // values past the end
        {0, 4, 4, false},  {5, 1, 5, false},          {-1, 4, 4, false},
        {1, -3, 0, false}, {4, 0x40000000, 4, false}, // rows x count x 4 overflows 32 bits
    };
    for (const Case& c : cases) {
        ktest::LogCapture log;
        const auto b = setBlock(c.rows, c.count, std::vector<float>(c.valueFloats, 0.5f));
        AM_DataGraphSet set;
        EXPECT_EQ(AM_DataGraphSet::parse(b.data(), b.size(), set), c.ok) << c.rows << "x" << c.count;
        if (c.ok) {
            EXPECT_EQ(set.values.size(), static_cast<std::size_t>(c.rows * c.count));
        }
    }
    AM_DataGraphSet set;
    // A count of zero is refused, and the length of 100 passed here is also shorter than the 160
    // bytes before the values.
    EXPECT_FALSE(AM_DataGraphSet::parse(setBlock(1, 0, {}).data(), 100, set));
}

// Level 0 maps to the bottom, y = 100, and level 255 to the top, y = 0. The levels run through 0
// to 255 twice, so point 255 is at the top. At width 515 the points are one unit apart, starting
// at x = 2.
TEST(AM_DataGraphPathBuild, LevelTableAndScopeColumns) {
    float table[256];
    AM_DataGraph::fillLevelTable(100.0f, table);
    EXPECT_FLOAT_EQ(table[0], 100.0f);
    EXPECT_FLOAT_EQ(table[255], 0.0f);
    std::vector<std::uint8_t> levels(512);
    for (int k = 0; k < 512; ++k)
        levels[k] = static_cast<std::uint8_t>(k & 0xFF);
    AM_DataGraphPath path;
    ASSERT_TRUE(AM_DataGraph::buildScopePath(levels.data(), levels.size(), 515.0f, table, path));
    ASSERT_EQ(path.count(), 512);
    EXPECT_FLOAT_EQ(path.points[0].x, 2.0f);
    EXPECT_FLOAT_EQ(path.points[0].y, 100.0f);
    EXPECT_FLOAT_EQ(path.points[255].x, 257.0f);
    EXPECT_FLOAT_EQ(path.points[255].y, 0.0f);
    EXPECT_FLOAT_EQ(path.points[511].x, 513.0f);
    // One byte short of 512 is refused, and the path built before is emptied.
    EXPECT_FALSE(AM_DataGraph::buildScopePath(levels.data(), 511, 515.0f, table, path));
    EXPECT_EQ(path.count(), 0);
}

TEST(AM_DataGraphPathBuild, PointCloudKeepsPairsStrictlyInsideAndReadsOnlyWholePairs) {
    // Both axes run from -100 to 100 and are scaled to the size: -50, -50 lands at x = 50 of 200
    // and y = 25 of 100. The pairs with -100 and 100 lie on the edge and are dropped. The last
    // pair would be inside, so reading it would show up as a fourth point.
    const float pairs[] = {0, 0, -100, 0, 50, 99.9f, 100, 10, -50, -50, 1, 1};
    std::vector<std::uint8_t> b(sizeof(pairs));
    std::memcpy(b.data(), pairs, sizeof(pairs));
    AM_DataGraphPath path;
    // 44 bytes: five whole pairs, the sixth is cut and must not be read.
    AM_DataGraph::buildPointCloud(b.data(), 44, 200.0f, 100.0f, path);
    ASSERT_EQ(path.count(), 3);
    EXPECT_EQ(path.styleFlag, 0);
    EXPECT_FLOAT_EQ(path.points[0].x, 100.0f);
    EXPECT_FLOAT_EQ(path.points[0].y, 50.0f);
    EXPECT_FLOAT_EQ(path.points[1].x, 150.0f);
    EXPECT_FLOAT_EQ(path.points[2].x, 50.0f);
    EXPECT_FLOAT_EQ(path.points[2].y, 25.0f);
}

// A value v is drawn at y = (1 - v) x 10 + 0.5, so 0 gives 10.5 and 1 gives 0.5. The label height
// follows the same rule: 0.5 gives 5.5.
TEST(AM_DataGraphPathBuild, RowLinesSeparateRowsAndSkipEmptyOnes) {
    AM_DataGraphSet set = AM_DataGraphSet::create(3);
    set.rows = 2;
    // A first value of -10000 marks the second row as empty. It adds no points or name but still
    // its separator, so later rows keep their place.
    set.values = {0.0f, 0.5f, 1.0f, -10000.0f, 0.2f, 0.3f};
    std::strcpy(set.names[0], "A");
    std::strcpy(set.names[1], "B");
    set.labelHeights[0] = 0.5f;
    set.labelHeights[1] = 0.25f;
    AM_DataGraphPath path;
    int on = 0, off = 0;
    AM_DataGraph::buildRowLines(set, 11.0f, 11.0f, 0.75f, 0.25f, path, on, off);
    ASSERT_EQ(path.count(), 5); // 3 points, separator, separator of the empty row
    EXPECT_FLOAT_EQ(path.points[0].x, 0.5f);
    EXPECT_FLOAT_EQ(path.points[0].y, 10.5f);
    EXPECT_FLOAT_EQ(path.points[1].x, 5.5f);
    EXPECT_FLOAT_EQ(path.points[2].y, 0.5f);
    EXPECT_FLOAT_EQ(path.points[3].x, AM_DataGraphPath::kSeparator);
    EXPECT_FLOAT_EQ(path.points[4].x, AM_DataGraphPath::kSeparator);
    EXPECT_EQ(path.rowPoints[0], 3);
    EXPECT_EQ(path.rowPoints[1], 0);
    EXPECT_STREQ(path.rowNames[0], "A");
    EXPECT_STREQ(path.rowNames[1], ""); // no label for an empty row
    EXPECT_FLOAT_EQ(path.rowLabelY[0], 5.5f);
    // The fractions 0.75 and 0.25 come back as point indices 2 and 0 within the three points.
    EXPECT_EQ(on, 2);
    EXPECT_EQ(off, 0);
}

// Two rows of 10000 values ask for more points than the path holds, so building has to stop
// exactly at the limit.
TEST(AM_DataGraphPathBuild, PathNeverExceedsItsCapacity) {
    AM_DataGraphSet set = AM_DataGraphSet::create(10000);
    set.rows = 2;
    set.values.assign(20000, 0.5f);
    AM_DataGraphPath path;
    int on = 0, off = 0;
    AM_DataGraph::buildRowLines(set, 100.0f, 100.0f, 0.0f, 0.0f, path, on, off);
    EXPECT_EQ(path.count(), AM_DataGraphPath::kMaxPoints);
}

TEST(AM_DataGraphSpectrum, LabelColumnsColumnCountAndDecibelPositions) {
    // The list ends with 100000, so 31 labels are the most that fit in these 32 entries.
    int cols[32];
    ASSERT_EQ(AM_DataGraph::spectrumLabelColumns(230.0f, cols), 10);
    // Labels start at 12 and lie 23 apart, so a width of 230 holds ten and a width of 22 holds
    // none.
    const int expected[] = {12, 35, 58, 81, 104, 127, 150, 173, 196, 219, 100000};
    for (int k = 0; k <= 10; ++k)
        EXPECT_EQ(cols[k], expected[k]) << k;
    EXPECT_EQ(AM_DataGraph::spectrumLabelColumns(22.0f, cols), 0);
    EXPECT_EQ(cols[0], 100000);
    EXPECT_EQ(AM_DataGraph::spectrumLabelColumns(5000.0f, cols), 31);
    EXPECT_EQ(cols[31], 100000);

    EXPECT_EQ(AM_DataGraph::spectrumColumnCount(230.0f), 230);
    EXPECT_EQ(AM_DataGraph::spectrumColumnCount(3000.0f), 1024);

    struct Case {
        float db, height, range, y;
    };
    // The usable height is the height less 9, and 0 dB is at its middle: (109 - 9) / 2 = 50. Half
    // the range, 24 dB, reaches the top or the bottom. At 128 the middle of 59.5 is rounded to 60.
    const Case cases[] = {{0.0f, 109.0f, 48.0f, 50.0f},
                          {24.0f, 109.0f, 48.0f, 0.0f},
                          {-24.0f, 109.0f, 48.0f, 100.0f},
                          {0.0f, 128.0f, 48.0f, 60.0f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(AM_DataGraph::dbToY(c.db, c.height, c.range), c.y) << c.db;

    for (int size : {0, -1, 2049, 1 << 30})
        EXPECT_FALSE(AM_DataGraph::spectrumSizeValid(size)) << size;
    for (int size : {1, 1024, 2048})
        EXPECT_TRUE(AM_DataGraph::spectrumSizeValid(size)) << size;
}

TEST(AM_DataGraphPasteParse, PairsColumnsAndTooFewNumbers) {
    struct Case {
        const char* text;
        bool built;
        int hint;
        std::vector<float> values;
    };
    // Pairs keep their numbers as they are, while a single column is scaled from its lowest to its
    // highest value: (10 - 5) / (15 - 5) = 0.5. Equal numbers have no span to divide by and stay
    // unscaled. Three numbers on one line count as a column.
    const Case cases[] = {
        {"1, 2\n3, 4\n", true, 2, {1, 2, 3, 4}},
        {"5\n10\n15\n", true, 1, {0.0f, 0.5f, 1.0f}},
        {"7\n7\n7", true, 1, {7, 7, 7}},
        {"1, 2, 3\n", true, 1, {0.0f, 0.5f, 1.0f}},
        {"1\nx\n2\n", false, 0, {}},
        {"", false, 0, {}},
    };
    for (const Case& c : cases) {
        ktest::LogCapture log;
        AM_DataGraphPaste paste;
        AM_DataGraphSet set = AM_DataGraphSet::create(1);
        // A set with one known value shows that a failed parse leaves the caller's data alone.
        set.values = {0.25f};
        EXPECT_EQ(paste.parse(c.text, set), c.built) << c.text;
        if (!c.built) {
            EXPECT_EQ(set.count, 1) << c.text; // unchanged
            continue;
        }
        EXPECT_EQ(paste.hint, c.hint) << c.text;
        EXPECT_EQ(set.rows, 1);
        ASSERT_EQ(set.count, static_cast<int>(c.values.size())) << c.text;
        for (std::size_t i = 0; i < c.values.size(); ++i)
            EXPECT_FLOAT_EQ(set.values[i], c.values[i]) << c.text;
    }
}

TEST(AM_DataGraphPasteParse, LongTextIsCutToOneRowOfThePath) {
    ktest::LogCapture log;
    std::string text;
    for (int i = 0; i < AM_DataGraphPaste::kMaxNumbers + 50; ++i)
        text += std::to_string(i % 7) + "\n";
    AM_DataGraphPaste paste;
    AM_DataGraphSet set;
    ASSERT_TRUE(paste.parse(text, set));
    EXPECT_EQ(set.count, AM_DataGraphPaste::kMaxNumbers);
    EXPECT_NE(log.joined().find("the rest is ignored"), std::string::npos);
    AM_DataGraphPath path;
    int on = 0, off = 0;
    // The cut has to leave room for the closing separator. Were the row as long as the whole path,
    // the separator would be lost and the last point would be an ordinary one.
    AM_DataGraph::buildRowLines(set, 100.0f, 100.0f, 0.0f, 0.0f, path, on, off);
    EXPECT_EQ(path.rowPoints[0], AM_DataGraphPaste::kMaxNumbers);
    EXPECT_FLOAT_EQ(path.points.back().x, AM_DataGraphPath::kSeparator);
}

// The points run left to right along the upper edge and back along the lower one, so point 7 - i
// lies below point i and the outline closes on itself.
TEST(AM_DataGraphPathBuild, MinMaxColumnsCloseOnePolygonPerRow) {
    // W = 4, H = 10; xResolution 1 gives 4 columns; window trunc(1 x 8 / 4 x 1) = 2; step 1.5.
    AM_DataGraphSet set = AM_DataGraphSet::create(8);
    set.values = {0.0f, 0.2f, 0.4f, 1.0f, 0.5f, 0.5f, 0.1f, 0.3f};
    AM_DataGraph::AM_DataGraphColumns cols;
    cols.xOffset = 0.25f;
    cols.yOffset = 1.0f;
    cols.averageFactor = 1.0f;
    cols.xResolution = 1.0f;
    AM_DataGraphPath path;
    AM_DataGraph::buildRowColumns(set, 5.0f, 11.0f, cols, path);
    EXPECT_EQ(path.styleFlag, 2);
    ASSERT_EQ(path.rowPoints[0], 8);
    ASSERT_EQ(path.count(), 9);
    // Windows from 0, 1, 3, 4: maxima 0.2, 0.4, 1.0, 0.5 and minima 0, 0.2, 0.5, 0.5, each widened
    // by the previous column's.
    const float upperY[] = {(1 - 0.2f) * 10 + 0.5f - 1, (1 - 0.4f) * 10 + 0.5f - 1, 0.5f - 1, 0.5f - 1};
    const float lowerY[] = {10.5f + 1, 10.5f + 1, (1 - 0.2f) * 10 + 0.5f + 1, (1 - 0.5f) * 10 + 0.5f + 1};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(path.points[i].x, 0.25f + i) << i;
        EXPECT_FLOAT_EQ(path.points[i].y, upperY[i]) << i;
        // xOffset moves the upper edge left and the lower edge right of the column's middle: 0.5 -
        // 0.25 and 0.5 + 0.25.
        EXPECT_FLOAT_EQ(path.points[7 - i].x, 0.75f + i) << i;
        EXPECT_FLOAT_EQ(path.points[7 - i].y, lowerY[i]) << i;
    }
    EXPECT_FLOAT_EQ(path.points[8].x, AM_DataGraphPath::kSeparator);
}

TEST(AM_DataGraphPathBuild, EnvelopeWrapsItsPairsThickenedByTheLineWidth) {
    // 8 pairs over W = 4: two columns per unit, so 8 steps and 16 points.
    AM_DataGraphSet set = AM_DataGraphSet::create(16);
    // Each pair is a minimum followed by a maximum.
    for (int p = 0; p < 8; ++p) {
        set.values[2 * p] = 0.4f;
        set.values[2 * p + 1] = 0.6f;
    }
    for (int line : {2, 3}) {
        AM_DataGraphPath path;
        AM_DataGraph::buildRowEnvelope(set, 5.0f, 11.0f, line, 1.0f, path);
        ASSERT_EQ(path.rowPoints[0], 16) << line;
        EXPECT_EQ(path.styleFlag, 2);
        for (int m = 0; m < 8; ++m) {
            // Step m of the upper edge is matched by point 15 - m, since the lower edge is stored
            // from right to left.
            const AM_DataGraphPoint up = path.points[m], down = path.points[15 - m];
            EXPECT_FLOAT_EQ(up.x, down.x) << line << " " << m;
            EXPECT_FLOAT_EQ(up.x, 0.5f + 0.5f * m) << line << " " << m;
            if (m < 2) continue; // the history still holds its start values there
            // The widest weight is L = 1 unit of 1/H on each side.
            EXPECT_FLOAT_EQ(up.y, (1 - 0.6f) * 10 + 0.5f - 1.0f) << line << " " << m;
            EXPECT_FLOAT_EQ(down.y, (1 - 0.4f) * 10 + 0.5f + 1.0f) << line << " " << m;
        }
    }
    // A raised maximum in pair 4 (step 4) spreads over the four columns of the weights.
    set.values[2 * 4 + 1] = 0.9f;
    AM_DataGraphPath path;
    AM_DataGraph::buildRowEnvelope(set, 5.0f, 11.0f, 2, 1.0f, path);
    // The raised maximum is at y = (1 - 0.9) x 10 + 0.5 = 1.5. The two middle columns lift it by a
    // full unit to 0.5 and the outer two by half a unit to 1.0, which rounds off the line. Earlier
    // columns stay at 3.5.
    const float expected[] = {3.5f, 3.5f, 1.0f, 0.5f, 0.5f, 1.0f};
    for (int m = 2; m < 8; ++m)
        EXPECT_NEAR(path.points[m].y, expected[m - 2], 1e-5f) << m;
}
