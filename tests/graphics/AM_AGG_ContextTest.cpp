// The window context's pixel map, clip box and window copies, and what it draws through AGG (lines,
// ring sectors, one-pixel outlines), measured on its pixels and in a fake window.
#include "graphics/AM_AGG_Context.h"

#include "graphics/FakeWindowDevice.h"
#include "graphics/PngWriter.h"
#include "support/LogCapture.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <set>
#include <utility>
#include <vector>

namespace aggcontexttest {

// The index steps by getRowLength(), not getWidth(), and is not range-checked, so x and y must lie
// inside the map.
uint32_t pixelAt(const AM_Context& c, int x, int y) {
    return c.getPixels()[y * c.getRowLength() + x];
}
// Alpha is the top byte of a pixel, so the shift alone leaves it as 0 to 255.
uint32_t alphaAt(const AM_Context& c, int x, int y) {
    return pixelAt(c, x, y) >> 24;
}

// Sums alpha as a fraction, so a half-covered edge pixel adds about 0.5 and the result is an area
// in device pixels. This equals the drawn area only for an opaque colour on an empty map. It is
// exactly 0.0 when no pixel has any alpha, so tests may compare with equality.
double coveredArea(const AM_Context& c) {
    double sum = 0;
    for (int y = 0; y < c.getHeight(); ++y)
        for (int x = 0; x < c.getWidth(); ++x)
            sum += alphaAt(c, x, y) / 255.0;
    return sum;
}

// Counts pixels that are neither empty nor full. Zero means hard edges, a larger number means
// anti-aliased ones.
int partialPixels(const AM_Context& c) {
    int n = 0;
    for (int y = 0; y < c.getHeight(); ++y)
        for (int x = 0; x < c.getWidth(); ++x) {
            const uint32_t a = alphaAt(c, x, y);
            n += a != 0 && a != 255;
        }
    return n;
}

// Every pixel gets its own value, so copies can be followed pixel by pixel.
void numberPixels(AM_Context& c) {
    // The row goes in from bit 12 up and the column below it, so values stay unique up to 4096 by
    // 4096. Pixel (3, 2) becomes 0xFF002003. The full alpha keeps every value different from an
    // empty 0.
    for (int y = 0; y < c.getHeight(); ++y)
        for (int x = 0; x < c.getWidth(); ++x)
            c.getPixels()[y * c.getRowLength() + x] = 0xFF000000u | (y << 12) | x;
}

TEST(AM_AGG_Context, SetPixmapRectKeepsAnEqualSizedMapButAlwaysClearsItAndSetsTheClip) {
    AM_AGG_Context c(40, 30);
    c.setScale(2.0f);
    uint32_t* first = c.getPixels();
    ASSERT_NE(first, nullptr);
    numberPixels(c);
    c.pushClipRect();
    // 40.7 by 30.2 is cut to 40 by 30, the size the map already has, so the buffer stays while its
    // numbered pixels must go.
    c.setPixmapRect({5, 6, 40.7f, 30.2f});
    EXPECT_EQ(c.getPixels(), first) << "same integer size, same map";
    EXPECT_EQ(coveredArea(c), 0.0);
    EXPECT_EQ(c.getWidth(), 40);
    EXPECT_EQ(c.getRowLength(), 40);
    EXPECT_EQ(c.getHeight(), 30);
    const AM_Rect clip = c.getClipRect();
    // The clip takes the rectangle's origin as given, but its size is the map's divided by the
    // scale: 40 / 2 = 20 and 30 / 2 = 15.
    EXPECT_FLOAT_EQ(clip.x, 5);
    EXPECT_FLOAT_EQ(clip.y, 6);
    EXPECT_FLOAT_EQ(clip.width, 20);
    EXPECT_FLOAT_EQ(clip.height, 15);
    const AM_Rect stored = c.getPixmapRect();
    EXPECT_FLOAT_EQ(stored.x, 5);
    EXPECT_FLOAT_EQ(stored.width, 40);

    c.setPixmapRect({0, 0, 64, 16});
    EXPECT_EQ(c.getWidth(), 64);
    EXPECT_EQ(c.getHeight(), 16);
    EXPECT_EQ(coveredArea(c), 0.0);
    c.getPixels()[64 * 16 - 1] = 1; // the whole new map is usable (ASan)
}

TEST(AM_AGG_Context, ResizeKeepsTheOriginAndSetScaleResizesToTheCeilings) {
    AM_AGG_Context c(10, 10);
    c.setPixmapRect({3, 4, 10, 10});
    // resize gets only a size, so the origin (3, 4) must survive from the call before.
    c.resize(20, 12);
    EXPECT_FLOAT_EQ(c.getPixmapRect().x, 3);
    EXPECT_FLOAT_EQ(c.getPixmapRect().y, 4);
    EXPECT_EQ(c.getWidth(), 20);
    // Here 50.2 goes up to 51, whereas setPixmapRect cuts 40.7 down to 40.
    c.setScale(1.5f, 50.2f, 20.0f);
    EXPECT_FLOAT_EQ(c.getScale(), 1.5f);
    EXPECT_EQ(c.getWidth(), 51);
    EXPECT_EQ(c.getHeight(), 20);
    // The zero width alone blocks the resize, although the height of 99 is usable.
    c.setScale(2.0f, 0.0f, 99.0f);
    EXPECT_EQ(c.getWidth(), 51) << "a zero size only sets the scale";
}

TEST(AM_AGG_Context, BeginPaintEmptiesTheClipStackAndClipsToTheWholeMap) {
    AM_AGG_Context c(80, 60);
    c.setPixmapRect({10, 20, 80, 60});
    c.setScale(2.0f);
    // Two pushed clips and a tiny current one are left behind, so beginPaint has both a stack and
    // a clip to undo.
    c.pushClipRect();
    c.pushClipRect();
    c.setClipRect({1, 1, 2, 2});
    c.beginPaint();
    EXPECT_EQ(c.getClipDepth(), 0);
    const AM_Rect clip = c.getClipRect();
    // The whole map in layout units starts at minus the map's origin, which is not divided by the
    // scale, while the size is: 80 / 2 = 40 and 60 / 2 = 30.
    EXPECT_FLOAT_EQ(clip.x, -10);
    EXPECT_FLOAT_EQ(clip.y, -20);
    EXPECT_FLOAT_EQ(clip.width, 40);
    EXPECT_FLOAT_EQ(clip.height, 30);
}

TEST(AM_AGG_Context, ClipDeviceBoxesHaveInclusiveEnds) {
    struct Case {
        const char* what;
        float scale;
        AM_Rect rect;
        std::array<int, 4> box;
    };
    // A box is left, top, right, bottom, the last two inclusive, and {1, 1, 0, 0} is the empty
    // box. In the "inner" case 10.5 goes down to 10 and 10.5 + 10 = 20.5 goes up to 21. In the
    // "scaled" case the right end is (3 + 5) * 2 = 16. A negative width swaps the ends, so 20 and
    // 20 - 10 give 10 to 20.
    const std::vector<Case> cases = {
        {"whole map", 1.0f, {0, 0, 50, 40}, {0, 0, 49, 39}},
        {"inner, ends rounded outwards", 1.0f, {10.5f, 5.2f, 10, 10}, {10, 5, 21, 16}},
        {"scaled", 2.0f, {3, 4, 5, 6}, {6, 8, 16, 20}},
        {"reaching past the map", 1.0f, {-10, -10, 100, 100}, {0, 0, 49, 39}},
        {"negative size", 1.0f, {20, 20, -10, -5}, {10, 15, 20, 20}},
        {"left of the map", 1.0f, {-30, 5, 10, 10}, {1, 1, 0, 0}},
        {"below the map", 1.0f, {5, 45, 10, 10}, {1, 1, 0, 0}},
    };
    for (const Case& k : cases) {
        // A fresh context for each case keeps the scale and clip of one from reaching the next.
        AM_AGG_Context c(50, 40);
        c.setScale(k.scale);
        c.setClipDevice(k.rect);
        EXPECT_EQ(c.getClipDevice(), k.box) << k.what;
    }
}

TEST(AM_AGG_Context, NothingIsDrawnWithTheClipLeftOfTheMap) {
    AM_AGG_Context c(50, 40);
    c.setColourHex(0xFFFFFFFF);
    // The clip spans x from -30 to -20, while the shapes below lie on the map, so only the clip
    // can keep them from showing.
    c.setClipRect({-30, 0, 10, 40});
    c.drawLine({0, 20}, {50, 20}, 4.0f);
    c.fillArc({25, 20}, 0, 15, 0, 90);
    c.strokeRectPixels({5, 5, 20, 20});
    EXPECT_EQ(coveredArea(c), 0.0);
    EXPECT_EQ(c.getClipDevice(), (std::array<int, 4>{1, 1, 0, 0}));
}

TEST(AM_AGG_Context, ToDeviceRectAddsTheDeviceOffsetAndRoundsScaledValues) {
    AM_AGG_Context c(10, 10);
    c.setDeviceOffset(0.25f, 1.5f);
    // At scale 1 the offset is added and nothing is rounded: 1.3 + 0.25 = 1.55 and 2.6 + 1.5 =
    // 4.1.
    AM_Rect r = c.toDeviceRect({1.3f, 2.6f, 3.3f, 4.4f});
    EXPECT_FLOAT_EQ(r.x, 1.55f);
    EXPECT_FLOAT_EQ(r.y, 4.1f);
    EXPECT_FLOAT_EQ(r.width, 3.3f);
    c.setScale(1.5f);
    r = c.toDeviceRect({1.3f, 2.6f, 3.3f, 4.4f});
    EXPECT_FLOAT_EQ(r.x, 2.0f); // 1.5 * 1.55 + 0.5 = 2.825
    EXPECT_FLOAT_EQ(r.y, 6.0f); // 1.5 * 4.1 + 0.5 = 6.65
    // Sizes are scaled and rounded without the offset: 1.5 * 3.3 + 0.5 = 5.45 gives 5, and 1.5 *
    // 4.4 + 0.5 = 7.1 gives 7.
    EXPECT_FLOAT_EQ(r.width, 5.0f);
    EXPECT_FLOAT_EQ(r.height, 7.0f);
}

TEST(AM_AGG_Context, ReparentingMovesTheWindowOrLogsWhenItCannot) {
    ktest::FakeWindowDevice device;
    ktest::LogCapture log;
    const AM_WindowHandle host = device.createWindow(10, 10), own = device.createWindow(10, 10);
    AM_AGG_Context c(host);
    // This replaces the handle from the constructor, so the calls below move own and not host.
    c.setWindow(own);
    c.setParentWindow(host);
    EXPECT_EQ(device[own].parent, host);
    EXPECT_FALSE(log.contains("Reparenting failed"));
    c.setParentWindow(reinterpret_cast<AM_WindowHandle>(0x7777)); // no such window
    // A failed move must leave the earlier parent in place and log exactly one line.
    EXPECT_EQ(device[own].parent, host);
    EXPECT_EQ(log.count("Reparenting failed"), 1);
}

// A fake window and a context of the same size, attached, painting and numbered, ready for
// flushRect. A test that replaces the map has to number it and begin painting again.
struct WindowRig {
    explicit WindowRig(int w = 60, int h = 40) : window(device.createWindow(w, h)), context(w, h) {
        // The window must be set before beginPaint, because beginPaint is what takes the window's
        // device context, and flushRect copies nothing without one.
        context.setWindow(window);
        context.beginPaint();
        numberPixels(context);
    }
    // Window pixels that differ from what the map holds at the same place, and those set outside.
    bool windowShowsMapAt(int x0, int y0, int x1, int y1, int shiftX = 0) const {
        // The scan is fixed at 60 by 40, the default size of the rig.
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 60; ++x) {
                const bool inside = x >= x0 && x < x1 && y >= y0 && y < y1;
                // Pixels outside the rectangle must still be 0. No numbered map pixel is 0, so a
                // copy that spills over is noticed. shiftX is how far right of the window position
                // the map is read.
                const uint32_t expected = inside ? pixelAt(context, x + shiftX, y) : 0u;
                if (device.pixel(window, x, y) != expected) {
                    ADD_FAILURE() << "window pixel " << x << "," << y;
                    return false;
                }
            }
        return true;
    }
    // The order of these members matters: window is created by device, and context, destroyed
    // first, goes while the device still exists.
    ktest::FakeWindowDevice device;
    AM_WindowHandle window;
    AM_AGG_Context context;
};

TEST(AM_AGG_Context, FlushRectCopiesTheRectangleToTheSamePlaceInTheWindow) {
    {
        WindowRig rig;
        ktest::LogCapture log;
        // Covers columns 10 to 29 and rows 5 to 14, hence the exclusive ends 30 and 15 below.
        rig.context.flushRect({10, 5, 20, 10}, 0);
        EXPECT_TRUE(rig.windowShowsMapAt(10, 5, 30, 15));
        EXPECT_FALSE(log.contains("ALERT"));
        EXPECT_FALSE(log.contains("Warning"));
    }
    {
        WindowRig rig;
        // The scale changes after the numbering, so the comparison relies on setScale without a
        // size leaving the pixels alone.
        rig.context.setScale(2.0f);
        rig.context.flushRect({5, 2.5f, 10, 5}, 0); // the same pixels in layout units at scale 2
        EXPECT_TRUE(rig.windowShowsMapAt(10, 5, 30, 15));
    }
    {
        WindowRig rig;
        ktest::LogCapture log;
        // The rectangle would end at (90, 70) on a 60 by 40 map, so only the 10 by 10 corner can
        // be copied.
        rig.context.flushRect({50, 30, 40, 40}, 1); // past the right and bottom edges
        EXPECT_TRUE(rig.windowShowsMapAt(50, 30, 60, 40));
        EXPECT_FALSE(log.contains("ALERT! Adjusted in.right")) << "step 2 already clamped it";
    }
}

TEST(AM_AGG_Context, FlushRectRepairsASourcePastTheRightEdgeAndLogsIt) {
    WindowRig rig;
    // A new pixmap rectangle clears the map and gives up the device context, so both numbering and
    // beginPaint are repeated.
    rig.context.setPixmapRect({-10, 0, 60, 40}); // pixel x of the window is map x + 10
    numberPixels(rig.context);
    rig.context.beginPaint();
    ktest::LogCapture log;
    rig.context.flushRect({40, 0, 20, 10}, 1);
    EXPECT_TRUE(log.contains("ALERT! Adjusted in.right"));
    // The source would run from 40 + 10 = 50 to 70 on a map 60 wide. Cutting it to 60 takes 10
    // off, and the target's right end drops by the same 10, from 60 to 50. The alert appears even
    // with the quiet argument 1.
    EXPECT_EQ(rig.device.lastIn.right, 60);
    EXPECT_EQ(rig.device.lastOut.right, 50);
    EXPECT_TRUE(rig.windowShowsMapAt(40, 0, 50, 10, 10));
}

TEST(AM_AGG_Context, FlushRectWarnsOfTallRectanglesUnlessQuiet) {
    WindowRig rig;
    {
        ktest::LogCapture log;
        // The bottom lies at 0.5 + 40 = 40.5, past the 40 rows. Only the last argument differs
        // between the two blocks.
        rig.context.flushRect({0, 0.5f, 60, 40}, 0);
        EXPECT_TRUE(log.contains("Warning: The target rect is too big for the pixmap"));
    }
    {
        ktest::LogCapture log;
        rig.context.flushRect({0, 0.5f, 60, 40}, 1);
        EXPECT_FALSE(log.contains("Warning"));
    }
}

TEST(AM_AGG_Context, FlushRectDoesNothingWithoutADeviceContext) {
    ktest::FakeWindowDevice device;
    const AM_WindowHandle window = device.createWindow(20, 20);
    // This context paints without a window and the next has a window but has not begun painting,
    // so neither holds a device context.
    AM_AGG_Context noWindow(20, 20);
    noWindow.beginPaint();
    noWindow.flushRect({0, 0, 20, 20}, 0);
    AM_AGG_Context notPainted(20, 20);
    notPainted.setWindow(window);
    notPainted.flushRect({0, 0, 20, 20}, 0);
    EXPECT_EQ(device.copies, 0);
    notPainted.beginPaint();
    EXPECT_EQ(device[window].dcCount, 1);
    // The size is unchanged, yet the device context must still be given back.
    notPainted.setPixmapRect({0, 0, 20, 20});
    EXPECT_EQ(device[window].dcCount, 0) << "a new map forgets (and gives back) the device context";
    notPainted.flushRect({0, 0, 20, 20}, 0);
    EXPECT_EQ(device.copies, 0);
}

TEST(AM_AGG_Context, LinesCoverLengthTimesWidthAntiAliased) {
    for (const float scale : {1.0f, 1.5f, 2.0f}) {
        AM_AGG_Context c(200, 160);
        c.setScale(scale);
        // The clip is in layout units, so the map size is divided by the scale; at 2 it is 100 by
        // 80.
        c.setClipRect({0, 0, 200 / scale, 160 / scale});
        c.setColourHex(0xFFFFFFFF);
        const AM_Point a{10, 10}, b{60, 40};
        const float width = 3.0f;
        c.drawLine(a, b, width);
        // The length is hypot(50, 30) = 58.3, so the area is about 175 pixels at scale 1 and 700
        // at scale 2. Ends that stuck out by half the width would add 9 at scale 1, about 5 %, and
        // break the 1 % limit.
        const double expected = std::hypot(b.x - a.x, b.y - a.y) * width * scale * scale;
        EXPECT_NEAR(coveredArea(c), expected, expected * 0.01) << "scale " << scale;
        EXPECT_GT(partialPixels(c), 20) << "anti-aliased edges";
    }
}

TEST(AM_AGG_Context, ThinRectanglesAreNotFilled) {
    struct Case {
        float w, h;
        bool drawn;
    };
    // The pairs bracket two different limits: one for the width between 0.05 and 0.11, one for the
    // height between 0.005 and 0.02.
    for (const Case& k :
         {Case{0.05f, 10, false}, Case{0.11f, 10, true}, Case{10, 0.005f, false}, Case{10, 0.02f, true}}) {
        AM_AGG_Context c(20, 20);
        c.setColourHex(0xFFFFFFFF);
        c.fillRect({5, 5, k.w, k.h});
        EXPECT_EQ(coveredArea(c) > 0, k.drawn) << k.w << " x " << k.h;
    }
}

TEST(AM_AGG_Context, AFullCircleArcIsASolidAliasedDiscAndAlmostFullOneAnAntiAliasedSector) {
    AM_AGG_Context full(100, 100);
    full.setColourHex(0xFFFFFFFF);
    // A sweep of 359.6 already counts as a full circle, while 359.5 below does not. The disc gets
    // a 3 % tolerance because its pixels are all or nothing.
    full.fillArc({50, 50}, 0, 30, 0, 359.6f);
    EXPECT_EQ(partialPixels(full), 0) << "only empty or full pixels";
    EXPECT_NEAR(coveredArea(full), std::numbers::pi * 30 * 30, 0.03 * std::numbers::pi * 30 * 30);
    EXPECT_EQ(alphaAt(full, 50, 50), 255u);

    AM_AGG_Context sector(100, 100);
    sector.setColourHex(0xFFFFFFFF);
    sector.fillArc({50, 50}, 0, 30, 0, 359.5f);
    // The missing half degree is only about 4 of 2827 pixels, within the tolerance below, so the
    // soft edges are what tell the two paths apart.
    EXPECT_GT(partialPixels(sector), 50);
    EXPECT_NEAR(coveredArea(sector), std::numbers::pi * 30 * 30 * 359.5 / 360,
                0.01 * std::numbers::pi * 30 * 30);
    ktest::writePng("agg_fill_arc_sector", sector);
}

TEST(AM_AGG_Context, RingSectorsRunClockwiseFromTheTopAndEndSquare) {
    AM_AGG_Context c(120, 120);
    c.setColourHex(0xFFFFFFFF);
    c.fillArc({60, 60}, 20, 40, 0, 90); // the upper right quarter ring
    const double expected = std::numbers::pi * (40 * 40 - 20 * 20) / 4;
    EXPECT_NEAR(coveredArea(c), expected, expected * 0.01);
    // The point is 21 * sqrt(2) = 29.7 from the centre, between the radii 20 and 40. The empty
    // point below is 31.6 away, so its angle, not its distance, keeps it out.
    EXPECT_EQ(alphaAt(c, 60 + 21, 60 - 21), 255u) << "inside, at 45 degrees";
    EXPECT_EQ(alphaAt(c, 60 - 30, 60 - 10), 0u) << "upper left is empty";
    // Just inside the end at 90 degrees, near the inner rim: a ring that leaves out its last inner
    // point cuts a wedge off here.
    const double a = 88.8 * std::numbers::pi / 180, r = 21.5;
    // This works out to pixel (81, 59), whose row ends exactly on the 90 degree edge at y = 60.
    EXPECT_EQ(alphaAt(c, static_cast<int>(60 + std::sin(a) * r), static_cast<int>(60 - std::cos(a) * r)),
              255u);
    ktest::writePng("agg_ring_quarter", c);
}

TEST(AM_AGG_Context, StrokeRectPixelsSetsExactlyItsFourEdges) {
    struct Case {
        float scale;
        AM_Rect rect;
        int x1, y1, x2, y2;
    };
    // Both corners are scaled and then cut: (1.25 + 7.5) * 2 = 17.5 gives 17 and (2 + 4.2) * 2 =
    // 12.4 gives 12. x2 and y2 are themselves drawn.
    for (const Case& k :
         {Case{1.0f, {2.3f, 3.7f, 10, 6}, 2, 3, 12, 9}, Case{2.0f, {1.25f, 2, 7.5f, 4.2f}, 2, 4, 17, 12}}) {
        AM_AGG_Context c(40, 30);
        c.setScale(k.scale);
        c.setClipRect({0, 0, 40 / k.scale, 30 / k.scale});
        // Colours are given as RRGGBBAA but read back as AARRGGBB, so this one appears in the map
        // as 0xFF00FF00.
        c.setColourHex(0x00FF00FF);
        c.strokeRectPixels(k.rect);
        // Each of the four runs leaves out the corner where the next one begins, so together they
        // hold each edge pixel once, corners included.
        std::set<std::pair<int, int>> edge;
        for (int x = k.x1; x <= k.x2 - 1; ++x)
            edge.insert({x, k.y1});
        for (int y = k.y1; y <= k.y2 - 1; ++y)
            edge.insert({k.x2, y});
        for (int x = k.x1 + 1; x <= k.x2; ++x)
            edge.insert({x, k.y2});
        for (int y = k.y1 + 1; y <= k.y2; ++y)
            edge.insert({k.x1, y});
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x)
                ASSERT_EQ(pixelAt(c, x, y), edge.count({x, y}) ? 0xFF00FF00u : 0u)
                    << x << "," << y << " scale " << k.scale;
    }
}

TEST(AM_AGG_Context, FillsStrokesAndFiltersDrawAsOnThePlainContext) {
    AM_Context plain;
    plain.resize(64, 48);
    AM_AGG_Context window(64, 48);
    // Both contexts get the same calls through the base type, so a difference can only come from
    // the context itself.
    for (AM_Context* c : {&plain, static_cast<AM_Context*>(&window)}) {
        c->setClipRect({0, 0, 64, 48});
        c->setColourHex(0x3388CCFF);
        // The outline crosses itself, so the way overlapping parts are filled is compared too.
        const std::vector<AM_Point> star = {{32, 2}, {40, 40}, {5, 15}, {60, 15}, {24, 40}};
        c->fillPolygon(star.data(), static_cast<int>(star.size()), nullptr);
        c->setColourHex(0xFF2020C0);
        const std::vector<AM_Point> zigzag = {{4, 44}, {20, 30}, {36, 44}, {52, 30}};
        c->strokePolyline(zigzag.data(), static_cast<int>(zigzag.size()), 2.5f, false);
        c->fillCircle({50, 10}, 7);
        c->blurGaussian(1.5f);
        c->fade(0.8f);
    }
    // Equality is exact. The plain index works because both maps are expected to have rows of 64
    // pixels with no gap.
    for (int i = 0; i < 64 * 48; ++i)
        ASSERT_EQ(window.getPixels()[i], plain.getPixels()[i]) << "pixel " << i;
}

} // namespace aggcontexttest
