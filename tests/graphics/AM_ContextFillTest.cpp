// The exact-area polygon fills: pixel-exact squares, areas against the shoelace formula, holes,
// blend modes, gradients, shaders, clip, the column-wise hand-over and the tiled coverage fill.
#include "graphics/AM_Context.h"

#include "graphics/AM_BlendMode.h"
#include "graphics/AM_ContextParticipants.h"
#include "graphics/ColourTree.h"
#include "graphics/PngWriter.h"
#include "support/LogCapture.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <numbers>
#include <vector>

namespace {

using Points = std::vector<AM_Point>;

// The corners run along increasing x first, then y. This direction matters when contours are
// joined, since a contour running the other way subtracts.
Points rectangle(float x0, float y0, float x1, float y1) {
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

// Angles are computed in double and narrowed only for the final offset. The points turn the same
// way as those of rectangle.
Points regular(int n, float cx, float cy, float r, float phase = 0.0f) {
    Points p;
    for (int i = 0; i < n; ++i) {
        const double a = phase + 2.0 * std::numbers::pi * i / n;
        p.push_back({cx + static_cast<float>(r * std::cos(a)), cy + static_cast<float>(r * std::sin(a))});
    }
    return p;
}

// The area of a single contour; separator points are not handled. The modulo closes the shape from
// the last point to the first, and the absolute value makes the direction irrelevant.
double shoelace(const Points& p) {
    double sum = 0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const AM_Point& a = p[i];
        const AM_Point& b = p[(i + 1) % p.size()];
        sum += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
    }
    return std::fabs(sum) / 2;
}

// A comb: teeth 1 wide from y 10 to 95 with gaps 1 wide from y 10 to 80, many vertical edges.
Points comb(int teeth, float x0) {
    // Two teeth from x0 = 0 give (0,95), (0,10), (1,10), (1,80), (2,80), (2,10), (3,10), (3,95),
    // and the closing edge runs along the bottom.
    Points p{{x0, 95}};
    for (int k = 0; k < teeth; ++k) {
        const float x = x0 + 2.0f * k;
        p.push_back({x, 10});
        p.push_back({x + 1, 10});
        // The last tooth has no gap after it, so its right side runs straight down to the bottom
        // corner.
        if (k + 1 < teeth) {
            p.push_back({x + 1, 80});
            p.push_back({x + 2, 80});
        }
    }
    p.push_back({x0 + 2.0f * (teeth - 1) + 1, 95});
    return p;
}

// The separator ends the first contour, so no edge joins the two and both are filled in one call.
Points join(const Points& a, const Points& b) {
    Points out = a;
    out.push_back(AM_separatorPoint());
    out.insert(out.end(), b.begin(), b.end());
    return out;
}

// A context with every pixel set to a known value and opaque red as paint. Paint is given as RGBA
// but pixels are read as ARGB, which is why 0xFF0000FF shows up as 0xFFFF0000.
struct Canvas {
    explicit Canvas(int w, int h, uint32_t fill = 0) {
        context.resize(w, h);
        std::fill(context.getPixels(), context.getPixels() + w * h, fill);
        context.setColourHex(0xFF0000FF);
    }
    uint32_t at(int x, int y) const { return context.getPixels()[y * context.getWidth() + x]; }
    uint32_t alpha(int x, int y) const { return at(x, y) >> 24; }
    // Painting opaquely on an empty canvas leaves the coverage in alpha, so this sum is the
    // painted area in pixels.
    double alphaSum() const {
        double sum = 0;
        for (int i = 0; i < context.getWidth() * context.getHeight(); ++i)
            sum += (context.getPixels()[i] >> 24) / 255.0;
        return sum;
    }
    int fill(const Points& p, AM_IPixelShader* shader = nullptr) {
        return context.fillPolygon(p.data(), static_cast<int>(p.size()), shader);
    }
    AM_Context context;
};

// Largest difference of any byte between two canvases.
int maxByteDifference(const Canvas& a, const Canvas& b) {
    int worst = 0;
    const int n = a.context.getWidth() * a.context.getHeight();
    for (int i = 0; i < n; ++i)
        for (int shift = 0; shift <= 24; shift += 8) {
            const int da = static_cast<int>((a.context.getPixels()[i] >> shift) & 0xFF);
            const int db = static_cast<int>((b.context.getPixels()[i] >> shift) & 0xFF);
            worst = std::max(worst, std::abs(da - db));
        }
    return worst;
}

// Edges on whole coordinates must give no partial pixels: the square from 10 to 20 covers pixels
// 10 to 19 and leaves column and row 20 alone.
TEST(AM_ContextFill, TheSquarePaintsExactlyItsHundredPixels) {
    Canvas c(30, 30);
    c.fill(rectangle(10, 10, 20, 20));
    int painted = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x) {
            const bool inside = x >= 10 && x <= 19 && y >= 10 && y <= 19;
            EXPECT_EQ(c.at(x, y), inside ? 0xFFFF0000u : 0u) << x << "," << y;
            painted += c.at(x, y) != 0;
        }
    EXPECT_EQ(painted, 100);
    ktest::writePng("fill_square", c.context);
}

// Half coverage is 127.5 levels and is cut to 127, or 0x7F. Red gets the same byte as alpha
// because pixels are premultiplied.
TEST(AM_ContextFill, HalfAPixelToTheRightGivesHalfCoveredEdgeColumns) {
    Canvas c(30, 30);
    c.fill(rectangle(10.5f, 10, 20.5f, 20));
    for (int y = 10; y < 20; ++y) {
        EXPECT_EQ(c.at(10, y), 0x7F7F0000u) << "v = 127.5, k = 128";
        EXPECT_EQ(c.at(20, y), 0x7F7F0000u);
        for (int x = 11; x < 20; ++x)
            EXPECT_EQ(c.at(x, y), 0xFFFF0000u);
        EXPECT_EQ(c.at(9, y), 0u);
        EXPECT_EQ(c.at(21, y), 0u);
    }
}

// The sum of all coverages has to equal the geometric area. The half percent of slack allows for
// edge pixels being cut down to whole levels.
TEST(AM_ContextFill, CoveredAreaMatchesTheShoelaceArea) {
    const Points shapes[] = {
        regular(64, 50.3f, 49.7f, 37.2f),
        {{12.25f, 80.5f}, {88.75f, 70.125f}, {40.5f, 8.3f}},
        regular(5, 50, 50, 30, 0.3f),
    };
    for (const Points& shape : shapes) {
        Canvas c(100, 100);
        c.fill(shape);
        EXPECT_NEAR(c.alphaSum(), shoelace(shape), shoelace(shape) * 0.005) << shape.size() << " points";
    }
    Canvas c(100, 100);
    c.fill(regular(64, 50.3f, 49.7f, 37.2f));
    ktest::writePng("fill_64gon", c.context);
}

// Points and clip are in layout units, but the origin is added in pixels after scaling: x = 1
// becomes 1 x 10 + 5 = 15 and y = 1 becomes 1 x 10 + 3 = 13.
TEST(AM_ContextFill, ScaleAndOriginPlaceThePolygon) {
    Canvas c(40, 40);
    c.context.setScale(10);
    c.context.resize(40, 40);
    c.context.setClipRect({0, 0, 4, 4}); // layout units
    c.context.setOrigin(5, 3);
    c.fill(rectangle(1, 1, 2, 2));
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            const bool inside = x >= 15 && x < 25 && y >= 13 && y < 23;
            ASSERT_EQ(c.at(x, y), inside ? 0xFFFF0000u : 0u) << x << "," << y;
        }
}

// Coverage carries a sign given by the contour's direction. Two contours running the same way add
// up to 2, which is clamped to 1, while opposite ones cancel to 0 and leave a hole.
TEST(AM_ContextFill, OppositeContoursCutHolesAndSameDirectionOnesCoverOnce) {
    const Points outer = rectangle(10, 10, 50, 50);
    Points inner = rectangle(20, 20, 40, 40);
    Canvas same(60, 60);
    same.fill(join(outer, inner));
    EXPECT_EQ(same.at(30, 30), 0xFFFF0000u) << "covered once, clamped";
    EXPECT_EQ(same.at(15, 15), 0xFFFF0000u);

    // Reversing the order of the points flips the direction without changing the shape.
    std::reverse(inner.begin(), inner.end());
    Canvas hole(60, 60);
    hole.fill(join(outer, inner));
    EXPECT_EQ(hole.at(30, 30), 0u);
    EXPECT_EQ(hole.at(15, 15), 0xFFFF0000u);
    EXPECT_NEAR(hole.alphaSum(), 1600 - 400, 0.5);
    ktest::writePng("fill_hole", hole.context);
}

// A contribution is cut to whole levels before blending, so anything below 1 must leave even a
// half transparent background untouched.
TEST(AM_ContextFill, CoverageBelowOneLevelLeavesThePixelUnchanged) {
    Canvas c(20, 20, 0x40102030);
    c.context.setColourRGBA(1, 1, 1, 0.003f); // 0.765 of a level
    c.fill(rectangle(2, 2, 10, 10));
    EXPECT_EQ(c.at(5, 5), 0x40102030u);
    c.context.setColourRGBA(1, 1, 1, 1);
    // A tiny triangle fully inside one pixel: 0.00125 x 255 is about 0.32 of a level, so it falls
    // below 1 through its area, not through the paint's alpha.
    c.fill({{12, 12}, {12.05f, 12}, {12.05f, 12.05f}}); // area 0.00125
    EXPECT_EQ(c.at(12, 12), 0x40102030u);
}

// Row 10 ends exactly where pixel 20 starts. That pixel must stay empty, and nothing from the edge
// may carry over into the longer row below.
TEST(AM_ContextFill, ARightEdgeOnAPixelBoundaryLeavesNoResidue) {
    // An L: row 10 reaches x = 20 exactly, the rows below reach x = 30.
    const Points ell{{10, 10}, {20, 10}, {20, 11}, {30, 11}, {30, 20}, {10, 20}};
    Canvas c(40, 30);
    c.fill(ell);
    EXPECT_EQ(c.at(19, 10), 0xFFFF0000u);
    EXPECT_EQ(c.at(20, 10), 0u);
    for (int x = 10; x < 30; ++x)
        EXPECT_EQ(c.at(x, 11), 0xFFFF0000u) << x;
    EXPECT_EQ(c.at(30, 11), 0u);
    // The next fill starts clean too.
    Canvas d(40, 30);
    d.fill(rectangle(25, 5, 35, 6));
    EXPECT_EQ(d.at(24, 5), 0u);
    EXPECT_EQ(d.at(25, 5), 0xFFFF0000u);
    EXPECT_EQ(d.at(35, 5), 0u);
    EXPECT_NEAR(d.alphaSum(), 10.0, 1e-9);
}

// A row's position in the gradient is its distance from the top of the shape divided by the
// height. Row 0 is pure white and row 99 of 100 is at 0.99, where 0.01 x 255 = 2.55 is cut to 2.
TEST(AM_ContextFill, AGradientShadesEachRowByItsPlaceInTheBox) {
    ktest::ColourTree tree;
    auto* gradient = new AM_Colour(&tree, "GRADIENT");
    gradient->setRGBAf(1, 1, 1, 1);
    auto* stop = new AM_Colour(&tree, "black", 0x000000FF);
    stop->setLocation(1.0f);
    gradient->addChild(stop);
    tree.addColour(gradient);
    Canvas c(10, 100);
    c.context.setColour(gradient);
    c.fill(rectangle(0, 0, 10, 100));
    EXPECT_EQ(c.at(3, 0), 0xFFFFFFFFu);
    EXPECT_EQ((c.at(3, 99) >> 16) & 0xFF, 2u) << "position 0.99";
    EXPECT_EQ(c.alpha(3, 99), 255u);
    // From white to black no row may be brighter than the one above it.
    for (int y = 1; y < 100; ++y)
        EXPECT_LE(c.at(5, y) & 0xFF, c.at(5, y - 1) & 0xFF);
    ktest::writePng("fill_gradient", c.context);
}

// Notes each position and the colour handed in, then paints green. Passing the alpha through keeps
// whatever opacity the fill supplied.
struct RecordingShader : AM_IPixelShader {
    void shadePixel(const float position[2], AM_Colour& colour) override {
        seen.push_back({position[0], position[1]});
        entryRed = colour.getRed();
        colour.setRGBAf(0, 1, 0, colour.getAlpha());
    }
    Points seen;
    float entryRed = -1;
};

// Positions are relative to the origin, so a shader gives the same picture wherever the shape is
// placed. Pixel 13 has its centre at 13.5, and less the origin's 3 that is 10.5. The four pixels
// arrive row by row.
TEST(AM_ContextFill, AShaderSeesPixelCentresLessTheOrigin) {
    Canvas c(30, 30);
    c.context.setOrigin(3, 4);
    RecordingShader shader;
    c.fill(rectangle(10, 10, 12, 12), &shader);
    ASSERT_EQ(shader.seen.size(), 4u);
    EXPECT_FLOAT_EQ(shader.seen[0].x, 10.5f);
    EXPECT_FLOAT_EQ(shader.seen[0].y, 10.5f);
    EXPECT_FLOAT_EQ(shader.seen[3].x, 11.5f);
    EXPECT_FLOAT_EQ(shader.seen[3].y, 11.5f);
    EXPECT_FLOAT_EQ(shader.entryRed, 1.0f) << "the row's paint colour";
    EXPECT_EQ(c.at(13, 14), 0xFF00FF00u);
}

// In this mode the polygon acts as a mask: the existing pixels are multiplied by the coverage, and
// everything outside the polygon is cleared.
TEST(AM_ContextFill, AlphaModeKeepsTheImageOnlyInsideThePolygon) {
    Canvas c(30, 30, 0xFFFFFFFF);
    c.context.setBlendMode(AM_BlendMode::kAlpha);
    c.fill(rectangle(10, 10, 20.5f, 20));
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x) {
            // The later conditions replace the 0 for covered pixels. Full coverage still costs one
            // level, since 65152 >> 8 is 254; half coverage gives (255 x 127 + 127) >> 8 = 127.
            uint32_t expected = 0;
            if (y >= 10 && y < 20 && x >= 10 && x < 20) expected = 0xFEFEFEFE; // (255 x 255 + 127) >> 8
            if (y >= 10 && y < 20 && x == 20) expected = 0x7F7F7F7F;           // coverage 0.5: k = 127
            ASSERT_EQ(c.at(x, y), expected) << x << "," << y;
        }
    ktest::writePng("fill_alpha_mode", c.context);
}

// The expected value comes from the blend function itself, so this checks that the fill hands over
// the right colour and mode, not the blend formula.
TEST(AM_ContextFill, OtherModesBlendEachPixelThroughTheBlend) {
    Canvas c(20, 20, 0xFF808080);
    c.context.setBlendMode(AM_BlendMode::kMultiply);
    c.context.setColourHex(0x404040FF);
    c.fill(rectangle(5, 5, 10, 10));
    uint32_t expected = 0xFF808080;
    AM_blendPixel(&expected, 0xFF404040, AM_BlendMode::kMultiply);
    EXPECT_EQ(c.at(7, 7), expected);
    EXPECT_EQ(c.at(2, 2), 0xFF808080u);
}

// The clip is given as x, y, width, height. Here it spans columns 12 to 14 and rows 0 to 14, which
// leaves 3 x 5 pixels of the square.
TEST(AM_ContextFill, TheClipRectangleBoundsThePaintedPixels) {
    Canvas c(30, 30);
    c.context.setClipRect({12, 0, 3, 15});
    c.fill(rectangle(10, 10, 20, 20));
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x) {
            const bool inside = x >= 12 && x < 15 && y >= 10 && y < 15;
            ASSERT_EQ(c.at(x, y), inside ? 0xFFFF0000u : 0u) << x << "," << y;
        }
    // This clip lies entirely below the square, so the second fill adds nothing and the sum stays
    // at 15.
    c.context.setClipRect({0, 25, 30, 5});
    c.fill(rectangle(10, 10, 20, 20));
    EXPECT_NEAR(c.alphaSum(), 15.0, 1e-9);
}

// The left edge lies outside the buffer, yet its coverage must still count from column 0 onwards,
// and the right edge must not write past the last column.
TEST(AM_ContextFill, AShapeLargerThanTheContextCoversWholeRows) {
    Canvas c(100, 20);
    c.fill(rectangle(-10, 5, 200, 10));
    for (int x = 0; x < 100; ++x)
        EXPECT_EQ(c.at(x, 7), 0xFFFF0000u) << x;
    EXPECT_EQ(c.at(50, 4), 0u);
}

// The fill must return and report the bad points. Each search starts at the previous hit, so the
// messages have to appear in this order as well.
TEST(AM_ContextFill, PointsThatAreNotNumbersAreLoggedAndDrawNothingHarmful) {
    ktest::LogCapture log;
    Canvas c(20, 20);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    c.fill({{nan, 2}, {10, nan}, {10, 10}, {2, 10}});
    const std::string text = log.joined();
    std::size_t at = 0;
    for (const char* expected : {"numSegments 0", "i 0", "A.x", "A.y", "B.x", "B.y", "height NaN"}) {
        const std::size_t found = text.find(expected, at);
        ASSERT_NE(found, std::string::npos) << expected;
        at = found;
    }
    EXPECT_TRUE(log.contains("height "));
}

TEST(AM_ContextFill, TheListIsReadOnlyEvenWithoutRoomForASeparator) {
    Canvas c(30, 30);
    // The array holds exactly the four points, so a fill that added a closing separator to the
    // caller's list would write past its end.
    const std::unique_ptr<AM_Point[]> exact(new AM_Point[4]{{10, 10}, {20, 10}, {20, 20}, {10, 20}});
    c.context.fillPolygon(exact.get(), 4, nullptr);
    EXPECT_EQ(c.at(15, 15), 0xFFFF0000u);
    EXPECT_NEAR(c.alphaSum(), 100.0, 1e-9);
}

// Without a pixel buffer both fills return 0. With a buffer but no paint set, the fill logs a
// message and goes on with opaque black.
TEST(AM_ContextFill, WithoutBufferOrPaintColour) {
    ktest::LogCapture log;
    AM_Context empty;
    const Points square = rectangle(0, 0, 5, 5);
    EXPECT_EQ(empty.fillPolygon(square.data(), 4, nullptr), 0);
    EXPECT_EQ(empty.fillPolygonPlain(square.data(), 4), 0);
    AM_Context fresh;
    fresh.resize(10, 10);
    EXPECT_NE(fresh.fillPolygon(square.data(), 4, nullptr), 0);
    EXPECT_TRUE(log.contains("PaintColour is NULL"));
    EXPECT_EQ(fresh.getPixels()[2 * 10 + 2], 0xFF000000u) << "the working colour: opaque black";
}

// Counts how often fillPolygon hands a shape over to the column-wise fill, then does the real
// fill. This works because the call is virtual.
class CountingContext : public AM_Context {
public:
    int fillPolygonPlain(const AM_Point* points, int count) override {
        ++plainCalls;
        return AM_Context::fillPolygonPlain(points, count);
    }
    int plainCalls = 0;
};

// Leaves the colour as it is. Its use is that a fill with a shader stays row-wise, so passing it
// picks that path without changing the picture.
struct NoShade : AM_IPixelShader {
    void shadePixel(const float*, AM_Colour&) override {}
};

// Zig-zag of n points between y 10 and 90, each point its own edge; extra adds one more edge.
Points zigzag(int n, bool extra) {
    Points p;
    for (int i = 0; i < n; ++i)
        p.push_back({5.0f + i * 0.9f, i % 2 ? 90.0f : 10.0f});
    if (extra) p.push_back({5.0f + n * 0.9f, 50.0f});
    return p;
}

// The hand-over needs more than 100 edges that are mostly vertical, and neither a gradient nor a
// shader. The cases sit on both sides of each condition: 101 edges go over, 100 do not.
TEST(AM_ContextFill, ManyMostlyVerticalEdgesGoToTheColumnWiseFill) {
    ktest::ColourTree tree;
    auto* gradient = new AM_Colour(&tree, "GRADIENT");
    gradient->addChild(new AM_Colour(&tree, "stop", 0xFFFFFFFF));
    tree.addColour(gradient);
    NoShade shader;
    struct Case {
        const char* what;
        Points points;
        bool useGradient, useShader;
        int plainCalls;
    };
    const Case cases[] = {
        {"comb of 119 vertical edges", comb(60, 10.3f), false, false, 1},
        {"101 edges", zigzag(100, true), false, false, 1},
        {"100 edges", zigzag(100, false), false, false, 0},
        {"with a gradient", comb(60, 10.3f), true, false, 0},
        {"with a shader", comb(60, 10.3f), false, true, 0},
        {"many edges but round", regular(400, 50, 50, 40), false, false, 0},
    };
    for (const Case& c : cases) {
        CountingContext context;
        context.resize(140, 100);
        if (c.useGradient)
            context.setColour(gradient);
        else
            context.setColourHex(0x3366CCFF);
        context.fillPolygon(c.points.data(), static_cast<int>(c.points.size()),
                            c.useShader ? &shader : nullptr);
        EXPECT_EQ(context.plainCalls, c.plainCalls) << c.what;
    }
}

// Both paths must give the same picture, since the shape alone decides which one runs. They may
// round differently, hence one level of tolerance.
TEST(AM_ContextFill, RowAndColumnFillsAgreeWithinOneLevel) {
    NoShade forceRows;
    const Points shapes[] = {
        comb(60, 10.3f),
        regular(64, 60.3f, 49.7f, 37.2f),
        {{12.25f, 80.5f}, {128.75f, 70.125f}, {40.5f, 8.3f}},
        regular(5, 70, 50, 40, 0.3f),
        join(rectangle(10.2f, 10.7f, 90.4f, 90.1f), regular(7, 50, 50, 20)),
    };
    int index = 0;
    for (const Points& shape : shapes) {
        Canvas rows(140, 100), columns(140, 100);
        rows.context.setColourHex(0x3366CCFF);
        columns.context.setColourHex(0x3366CCFF);
        rows.fill(shape, &forceRows);
        columns.context.fillPolygonPlain(shape.data(), static_cast<int>(shape.size()));
        EXPECT_LE(maxByteDifference(rows, columns), 1) << "shape " << index;
        // Two empty canvases would agree as well, so this makes sure something was painted.
        EXPECT_GT(rows.alphaSum(), 10.0);
        if (index == 0) ktest::writePng("fill_comb_columns", columns.context);
        ++index;
    }
}

// Each shape lies on both sides of x = 256, so a seam or a gap where tiles meet would show up as a
// difference from the row-wise fill.
TEST(AM_ContextFill, TheTiledCoverageFillAgreesAcrossTheTileBorder) {
    const Points shapes[] = {
        rectangle(250.5f, 10.25f, 270.75f, 40.5f),
        {{240.3f, 5.5f}, {300.2f, 30.7f}, {250.1f, 58.9f}},
        regular(32, 256.4f, 30.2f, 24.6f),
    };
    for (const Points& shape : shapes) {
        Canvas tiles(400, 300), rows(400, 300);
        tiles.context.fillPolygonByCoverage(shape.data(), static_cast<int>(shape.size()));
        rows.fill(shape);
        EXPECT_LE(maxByteDifference(tiles, rows), 1) << shape.size() << " points";
        EXPECT_NEAR(tiles.alphaSum(), shoelace(shape), shoelace(shape) * 0.005);
    }
    // The origin moves it; the clip does not bound it.
    Canvas moved(400, 300);
    // The square moves to 260..270 in both directions, far from the small clip in the corner, and
    // is still painted in full.
    moved.context.setOrigin(10, 260);
    moved.context.setClipRect({0, 0, 5, 5});
    const Points square = rectangle(250, 0, 260, 10);
    moved.context.fillPolygonByCoverage(square.data(), 4);
    EXPECT_EQ(moved.at(265, 265), 0xFFFF0000u);
    EXPECT_NEAR(moved.alphaSum(), 100.0, 1e-6);
    ktest::writePng("fill_coverage_tiles", moved.context);
}

// Sizes well beyond those of the other tests, first in width, then in height, then in the number
// of points, so tables that start smaller have to grow in both kinds of fill.
TEST(AM_ContextFill, WideContextsAndLargePolygonsGrowTheTables) {
    Canvas wide(5000, 4);
    wide.fill(rectangle(0.5f, 0.5f, 4999.5f, 3.5f));
    EXPECT_EQ(wide.at(4990, 1), 0xFFFF0000u);
    // The shape ends in the middle of the last column, so that pixel is half covered: 127.5 is cut
    // to 127.
    EXPECT_EQ(wide.alpha(4999, 1), 127u);
    EXPECT_NEAR(wide.alphaSum(), 4999.0 * 3.0, 4999.0 * 3.0 * 0.005) << "half-covered pixels truncate to 127";

    Canvas tall(4, 5000);
    Points strip = rectangle(0.5f, 0.5f, 3.5f, 4999.5f);
    // The column-wise fill is called directly, because four edges would never be handed over to
    // it.
    tall.context.fillPolygonPlain(strip.data(), 4);
    EXPECT_EQ(tall.at(1, 4990), 0xFFFF0000u);
    EXPECT_EQ(tall.alpha(1, 4999), 127u);

    const Points many = regular(20000, 50, 50, 40);
    Canvas round(100, 100);
    round.fill(many);
    EXPECT_NEAR(round.alphaSum(), shoelace(many), shoelace(many) * 0.005);
}

} // namespace

namespace {

TEST(AM_ContextFill, HugeAndInfiniteCoordinatesAreSafe) {
    ktest::LogCapture log;
    const float inf = std::numeric_limits<float>::infinity();
    // Coordinates far beyond the integer range, an infinite one, a single point, and separators at
    // the start, doubled and at the end.
    const Points shapes[] = {
        {{-1e30f, -1e30f}, {1e30f, -1e30f}, {1e30f, 1e30f}, {-1e30f, 1e30f}},
        {{inf, 0}, {10, 10}, {0, 10}},
        {{-1e9f, 5}, {1e9f, 5.5f}, {0, 1e9f}},
        {{5, 5}},
        {AM_separatorPoint(), AM_separatorPoint(), {1, 1}, {8, 1}, {8, 8}, AM_separatorPoint()},
    };
    // Each shape goes through all three fills. There is nothing to compare here; the requirement
    // is that every call returns.
    for (const Points& shape : shapes) {
        Canvas c(64, 64);
        c.fill(shape);
        c.context.fillPolygonPlain(shape.data(), static_cast<int>(shape.size()));
        c.context.fillPolygonByCoverage(shape.data(), static_cast<int>(shape.size()));
    }
    Canvas huge(64, 64);
    // All corners lie far outside the buffer, and clamping them must not lose the coverage in
    // between.
    huge.fill(shapes[0]);
    EXPECT_EQ(huge.at(30, 30), 0xFFFF0000u) << "a polygon around the whole context covers it";
}

} // namespace
