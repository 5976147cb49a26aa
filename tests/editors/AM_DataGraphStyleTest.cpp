/*
 * Checks the pixel and timing rules behind the graph styles: how trails fade, drift and take a
 * tint, how scale labels are worded, when a refresh tick redraws, and how a row is cut into
 * highlighted and dimmed strokes. The functions work on plain arrays and numbers, so the results
 * are compared exactly without a view or context. Only the refresh timer carries state from one
 * call to the next, and its caller has to clear pathEmpty after a redraw.
 */
#include "editors/AM_DataGraphStyle.h"
#include "editors/AM_DataGraphHighlight.h"
#include "editors/AM_DataGraphRefresh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace AM_DataGraphStyle;

// Without product, red takes the new alpha and not the faded input red: 175 in Glow, although 100
// came in. With product, green repeats the new alpha and red and blue are half of it, as in 171 >>
// 1 = 85. An empty pixel must stay empty.
TEST(AM_DataGraphStyleRecolour, KnownPixelsGiveExactIntegers) {
    const std::uint32_t in = 0xC8644B32; // a 200, r 100, g 75, b 50
    struct Case {
        int style;
        bool product;
        std::uint32_t out;
    };
    // 200 x 225 >> 8 = 175, 75 x 160 >> 8 = 46, 175 >> 3 = 21, and so on.
    const Case cases[] = {
        {Glow, false, 0xAFAF2E15},
        {Fire, false, 0xB3B33416},
        {Glow, true, 0xAB55AB55},
        {Fire, true, 0xBB5DBB5D},
    };
    for (const Case& c : cases) {
        std::uint32_t px[2] = {in, 0};
        recolourTrails(px, 2, 1, 2, c.style, c.product);
        EXPECT_EQ(px[0], c.out) << c.style << c.product;
        EXPECT_EQ(px[1], 0u);
    }
}

// The pixel at (1, 4) lands on (3, 2) and the one at (2, 2) on (4, 0). Their old places must end
// up empty, or the trail would leave copies behind. Alpha and red fade by 230/256, green by
// 200/256, and blue is dropped: 255 becomes 229 and 128 becomes 115 and 100.
TEST(AM_DataGraphStyleRecolour, WindDriftsTwoPixelsRightAndUpAndClearsTheEdges) {
    const int w = 6, h = 5;
    std::vector<std::uint32_t> px(w * h, 0);
    px[4 * w + 1] = 0xFF808080; // bottom row, column 1
    px[2 * w + 2] = 0x80404040;
    recolourTrails(px.data(), w, h, w, Wind, false);
    const std::uint32_t moved1 = (255u * 230 >> 8) << 24 | (128u * 230 >> 8) << 16 | (128u * 200 >> 8) << 8;
    const std::uint32_t moved2 = (128u * 230 >> 8) << 24 | (64u * 230 >> 8) << 16 | (64u * 200 >> 8) << 8;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint32_t want = 0;
            if (x == 3 && y == 2) want = moved1;
            if (x == 4 && y == 0) want = moved2;
            EXPECT_EQ(px[y * w + x], want) << x << "," << y;
        }
}

// In premultiplied pixels a channel may not exceed alpha, so the clamp comes after alpha has been
// scaled: 200 x 0.5 = 100 caps the red of 200.
TEST(AM_DataGraphStyleRecolour, MultiGraphTintClampsChannelsToAlpha) {
    std::uint32_t px[2] = {0xC8644B32, 0x10FFFFFF};
    tintTrails(px, 2, 1, 2, 1.0f, 0.5f, 0.0f, 0.5f);
    // a 100; r min(200, 100), g min(75, 100), b 0
    EXPECT_EQ(px[0], 0x64644B00u);
    // a 8; every channel clamps to 8
    EXPECT_EQ(px[1], 0x08080800u);
    // A tint of zero wipes even an opaque white pixel.
    std::uint32_t none[1] = {0xFFFFFFFF};
    tintTrails(none, 1, 1, 1, 0, 0, 0, 0);
    EXPECT_EQ(none[0], 0u);
}

TEST(AM_DataGraphScaleTexts, FrequencyAndDecibelLabels) {
    struct F {
        float hz;
        const char* text;
    };
    // Digits are cut, not rounded: 19990 gives 19.9k and 50.7 gives 50. Zero and anything from
    // 20000 up get no label.
    const F freqs[] = {{1500.0f, "1.5k"},   {999.0f, "999"}, {20000.0f, ""}, {25000.0f, ""},
                       {19990.0f, "19.9k"}, {0.0f, ""},      {50.7f, "50"},  {1000.0f, "1.0k"}};
    for (const F& f : freqs)
        EXPECT_EQ(frequencyLabel(f.hz), f.text) << f.hz;
    // With a range of 48 the labels fall by 6 from +24, and the ninth, which would be -24, stays
    // blank.
    const char* const db[] = {"+24", "+18", "+12", "+6", "0", "-6", "-12", "-18", ""};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(decibelLabel(i, 48.0f), db[i]) << i;
}

TEST(AM_DataGraphRefreshTimer, TicksWithAndWithoutTrigger) {
    auto run = [](bool eco, bool trigger, const std::vector<float>& values) {
        AM_DataGraphRefresh r;
        std::string out;
        for (float v : values) {
            const bool redraw = r.tick(eco, trigger, v, 5, false);
            // This plays the caller's part: a redraw fills the path. While pathEmpty stays set,
            // the timer would still see a graph with nothing drawn.
            if (redraw) r.pathEmpty = false;
            out += redraw ? 'R' : '.';
        }
        return out;
    };
    // The value stays the same throughout, so the patterns show the timer's own rhythm: each tick
    // normally, every second tick in eco.
    const std::vector<float> still(12, 0.0f);
    EXPECT_EQ(run(false, false, still), "RRRRRRRRRRRR");
    EXPECT_EQ(run(true, false, still), "R.R.R.R.R.R.");
    // With a trigger: the empty path starts a burst of five, then every third tick.
    EXPECT_EQ(run(false, true, still), "RRRRR..R..R.");
    // A change starts another burst of five.
    std::vector<float> change(16, 0.0f);
    // The change at tick 9 cuts into the wait after the redraw at tick 7, so the new burst covers
    // ticks 9 to 13.
    for (int i = 9; i < 16; ++i)
        change[i] = 1.0f;
    EXPECT_EQ(run(false, true, change), "RRRRR..R.RRRRR..");
    // In eco one redraw within two ticks of the change, and never three still ticks in a row.
    for (int at = 4; at < 10; ++at) {
        std::vector<float> ecoChange(16, 0.0f);
        for (int i = at; i < 16; ++i)
            ecoChange[i] = 1.0f;
        const std::string eco = run(true, true, ecoChange);
        EXPECT_TRUE(eco[at] == 'R' || eco[at + 1] == 'R') << eco;
        EXPECT_EQ(eco.find("..."), std::string::npos) << eco;
        // Eco must also skip ticks after the change, so fewer redraws than remaining ticks are
        // allowed.
        EXPECT_LT(std::count(eco.begin() + at, eco.end(), 'R'), 16 - at) << eco;
    }
}

// Adjoining strokes share their end point, so the line has no gap: with On 75 and Off 25 the
// pieces are 0 to 25, 25 to 74 and 74 to 99. A piece without length is left out, as with Off 0,
// and a row without points gives no strokes. Three is the most that the cases produce, which is
// the size of the output array.
TEST(AM_DataGraphHighlightStrokes, MeterIndicesSplitTheRow) {
    struct Case {
        int count, on, off;
        std::vector<AM_DataGraph::HighlightStroke> strokes;
    };
    const Case cases[] = {
        {100, 75, 25, {{0, 25, true, false}, {25, 74, false, true}, {74, 99, true, false}}},
        {100, 75, 0, {{0, 74, false, true}, {74, 99, true, false}}},
        {100, 20, 60, {{0, 99, true, true}}},                          // Off past On: nothing highlighted
        {100, 500, 50, {{0, 50, true, false}, {50, 98, false, true}}}, // On clamped to the last point
        {100, -3, -3, {{0, 99, true, true}}},
        {0, 5, 1, {}},
    };
    for (const Case& c : cases) {
        AM_DataGraph::HighlightStroke out[3];
        const int n = AM_DataGraph::highlightStrokes(c.count, c.on, c.off, out);
        ASSERT_EQ(n, static_cast<int>(c.strokes.size())) << c.on << "/" << c.off;
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(out[i].first, c.strokes[i].first) << c.on << "/" << c.off << " #" << i;
            EXPECT_EQ(out[i].last, c.strokes[i].last) << c.on << "/" << c.off << " #" << i;
            EXPECT_EQ(out[i].dimmed, c.strokes[i].dimmed) << c.on << "/" << c.off << " #" << i;
            EXPECT_EQ(out[i].wide, c.strokes[i].wide) << c.on << "/" << c.off << " #" << i;
        }
    }
}
