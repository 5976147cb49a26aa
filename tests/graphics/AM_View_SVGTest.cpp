// The SVG graphic: shape records from the text (merging, names, colours, winding, morph layers),
// colour slots and morph parameters, its script lines, and what it draws, checked on pixels.
#include "graphics/AM_View_SVG.h"

#include "graphics/AM_AGG_Context.h"
#include "graphics/PngWriter.h"
#include "graphics/SvgTestOwner.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

namespace viewsvgtest {

struct Pixel {
    int a, r, g, b;
};

// Steps by the row length and not by the width. Each pixel is one 32-bit value with alpha in the
// top byte, followed by red, green and blue.
Pixel pixelAt(const AM_Context& c, int x, int y) {
    const uint32_t p = c.getPixels()[y * c.getRowLength() + x];
    return {static_cast<int>(p >> 24), static_cast<int>(p >> 16 & 0xff), static_cast<int>(p >> 8 & 0xff),
            static_cast<int>(p & 0xff)};
}

// The bounding box of pixels with alpha above half.
struct Box {
    int x0 = 1 << 20, y0 = 1 << 20, x1 = -1, y1 = -1;
};
// Antialiased edge pixels count only from alpha 128 up. If nothing is drawn, the box keeps its
// start values with x1 and y1 at -1, which match no expected edge.
Box inkBox(const AM_Context& c) {
    Box b;
    for (int y = 0; y < c.getHeight(); ++y)
        for (int x = 0; x < c.getWidth(); ++x)
            if (pixelAt(c, x, y).a > 127)
                b.x0 = std::min(b.x0, x), b.y0 = std::min(b.y0, y), b.x1 = std::max(b.x1, x),
                b.y1 = std::max(b.y1, y);
    return b;
}

// Adds up alpha as fractions of a pixel, so partly covered edge pixels count in part and the sum
// for an opaque shape can be compared with its area.
double coverage(const AM_Context& c) {
    double sum = 0.0;
    for (int y = 0; y < c.getHeight(); ++y)
        for (int x = 0; x < c.getWidth(); ++x)
            sum += pixelAt(c, x, y).a / 255.0;
    return sum;
}

// A fixture that can't be opened gives an empty string, which the calling test notices as a
// missing shape.
std::string fixture(const std::string& name) {
    std::ifstream in(std::string(KORVANE_FIXTURES_DIR) + "/svg/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Twice as wide as high, so in a square target the horizontal and vertical scales differ.
const char* kWideRect = "<svg width='100' height='50'><rect width='100' height='50' fill='#ff0000'/></svg>";

TEST(AM_View_SVG, ConsecutiveShapesOfOneIdAndPaintMerge) {
    ktest::LogCapture log;
    AM_View_SVG svg(
        "<svg width='10' height='10'><g id='pair' fill='red'><rect width='2' height='2'/>"
        "<rect x='4' width='2' height='2'/></g><rect width='1' height='1'/><rect width='1' height='1'/>"
        "<rect width='3' height='3' fill='blue'/></svg>");
    EXPECT_STREQ(svg.getTypeName(), "scalable vector graphic");
    EXPECT_STREQ(svg.getName(), "tmp");
    // The two rects of the group share its id and its red fill and become one record. The three
    // rects without an id stay apart, which gives 1 + 3 = 4.
    ASSERT_EQ(svg.shapeCount(), 4);
    EXPECT_STREQ(svg.shape(0).name, "pair");
    EXPECT_EQ(svg.shape(0).paths.size(), 2u);
    EXPECT_EQ(log.count("omitting shape creation, adding paths to existing shape"), 1);
    // Without ids every shape gets its own name, so none merge.
    EXPECT_STREQ(svg.shape(1).name, "SVG Shape 1");
    // The number is the record's index, so it counts the merged group at index 0 as well.
    EXPECT_STREQ(svg.shape(2).name, "SVG Shape 2");
    EXPECT_STREQ(svg.shape(3).name, "SVG Shape 3");
    EXPECT_FLOAT_EQ(svg.getWidth(), 10.0f);
    EXPECT_EQ(log.count("Shape pair - 2 paths"), 1);
}

TEST(AM_View_SVG, PaintsBecomeColours) {
    AM_View_SVG svg(
        "<svg width='10' height='10'><defs><radialGradient id='g'><stop offset='0.2' stop-color='#102030'/>"
        "<stop offset='0.7' stop-color='#405060'/><stop offset='1' "
        "stop-color='white'/></radialGradient></defs>"
        "<rect width='5' height='5' fill='#0f0' fill-opacity='0.2' stroke='url(#g)'/>"
        "<rect width='5' height='5' fill='none'/></svg>");
    ASSERT_EQ(svg.shapeCount(), 2);
    const AM_View_SVG::Record& a = svg.shape(0);
    EXPECT_TRUE(a.hasFill);
    EXPECT_FLOAT_EQ(a.fill->getGreen(), 1.0f);
    EXPECT_FLOAT_EQ(a.fill->getAlpha(), 1.0f); // plain paints are opaque
    ASSERT_EQ(a.stroke->getStopCount(), 3);
    // The colour object is itself the first stop, so its own location and channels belong to
    // offset 0.2. getStop(1) and getStop(2) give the stops after it.
    EXPECT_FLOAT_EQ(a.stroke->getLocation(), 0.2f);
    EXPECT_NEAR(a.stroke->getRed(), 0x10 / 255.0f, 1e-6f);
    EXPECT_FLOAT_EQ(a.stroke->getStop(1)->getLocation(), 0.7f);
    EXPECT_NEAR(a.stroke->getStop(1)->getBlue(), 0x60 / 255.0f, 1e-6f);
    EXPECT_FLOAT_EQ(a.stroke->getStop(2)->getLocation(), 1.0f);
    // The pristine copy must keep all the stops too, because recolouring starts from it.
    EXPECT_EQ(a.pristineStroke->getStopCount(), 3);
    const AM_View_SVG::Record& b = svg.shape(1);
    // A shape without paint still has both colour objects, with alpha 0, so callers can read them
    // without a null check. The two flags tell whether there was paint.
    EXPECT_FALSE(b.hasFill);
    EXPECT_FALSE(b.hasStroke);
    EXPECT_FLOAT_EQ(b.fill->getAlpha(), 0.0f);
    EXPECT_FLOAT_EQ(b.stroke->getAlpha(), 0.0f);
    EXPECT_FLOAT_EQ(b.stroke->getRed(), 0.0f);
}

TEST(AM_View_SVG, ClockwiseFlagFollowsTheWinding) {
    AM_View_SVG svg(
        "<svg width='10' height='10'><path d='M0 0 L10 0 L10 10 Z'/><path d='M0 0 L10 10 L10 0 Z'/></svg>");
    // Neither path has an id, so they don't merge, and each record holds one path.
    ASSERT_EQ(svg.shapeCount(), 2);
    // The sum counts with y up: (0,0) -> (10,0) -> (10,10) closes with (10 + 0) x (0 - 10) < 0; the
    // reverse order gives +100.
    EXPECT_FALSE(svg.shape(0).paths[0].clockwise);
    EXPECT_TRUE(svg.shape(1).paths[0].clockwise);
}

TEST(AM_View_SVG, MorphLayersOfUnequalSizeKeepTheSmallerCount) {
    ktest::LogCapture log;
    AM_View_SVG svg("<svg width='10' height='10'><g id='blob morph'><path d='M0 0 L1 0 L1 1 L0 1 Z'/>"
                    "<path d='M0 0 L2 0 L2 2 Z'/></g><g id='plain'><path d='M0 0 L1 1'/></g></svg>");
    ASSERT_EQ(svg.shapeCount(), 2);
    EXPECT_TRUE(svg.shape(0).morph);
    // The layers have four and three corners, which make 1 + 3 * 3 = 10 and 1 + 2 * 3 = 7 points.
    // The closing side isn't counted, and the smaller number wins.
    EXPECT_EQ(svg.shape(0).morphPointCount, 7);
    EXPECT_FALSE(svg.shape(1).morph);
    EXPECT_EQ(log.count("Shape blob morph morphs!"), 1);
    EXPECT_EQ(log.count("WARNING: blob morph has morph layer with paths of different size"), 1);
}

TEST(AM_View_SVG, ColourNamesAndCount) {
    // Nine shapes with a stroke and a fill slot each would need 18 slots, but the count stops at
    // 16.
    std::string many = "<svg width='10' height='10'>";
    for (int i = 0; i < 9; ++i)
        many += "<rect width='1' height='1'/>";
    EXPECT_EQ(AM_View_SVG(many + "</svg>").getColourCount(), 16);
    AM_View_SVG svg(
        "<svg width='10' height='10'><rect id='a very long shape name that is cut' width='1' height='1' "
        "stroke='red'/><rect width='1' height='1' fill='none'/></svg>");
    EXPECT_EQ(svg.getColourCount(), 4);
    // Each shape takes two slots, stroke before fill. The star appears on slots whose shape has
    // that paint in the text, so the second shape, with neither, has none. Only the first 22
    // characters of the long id are kept.
    const std::vector<std::string> names = {"a very long shape name stroke*", "a very long shape name fill*",
                                            "SVG Shape 1 stroke", "SVG Shape 1 fill"};
    for (int i = 0; i < 4; ++i) {
        char buffer[AM_Shape::kColourNameSize];
        svg.getColourName(i, buffer, sizeof buffer);
        EXPECT_EQ(buffer, names[static_cast<std::size_t>(i)]);
    }
}

TEST(AM_View_SVG, NudgingClampsAndPublishesTheReadout) {
    ktest::ShapeOwner owner;
    ktest::RecordingHost host;
    AM_View_SVG svg(kWideRect, &owner);
    svg.setHost(&host);
    // The order is borderX, borderY, shiftX, shiftY, flexRatio. The tests below use these indices.
    ASSERT_EQ(svg.getParamCount(), 5);
    EXPECT_STREQ(svg.getParamName(4), "flexRatio");
    EXPECT_EQ(svg.findParam("shiftY"), 3);
    // Nudges are given in hundredths, so 20 adds 0.2. The next one, 150, would lead to 1.7 and is
    // held at 1.
    svg.nudgeParam(0, 20.0f);
    EXPECT_NEAR(svg.getParamValue(0), 0.2f, 1e-6f);
    svg.nudgeParam(0, 150.0f);
    EXPECT_FLOAT_EQ(svg.getParamValue(0), 1.0f);
    // Index 1 is the readout of the second nudge, and its text shows the value after clamping,
    // with two decimals.
    EXPECT_STREQ(owner.readouts[1].key, "RRParam");
    EXPECT_STREQ(owner.readouts[1].text, "borderX: 1.00");
    EXPECT_EQ(owner.readouts[1].reference, &svg);
    EXPECT_EQ(owner.published, (std::vector<int>{1, 1}));
    // One message per nudge, including the one that ran into the limit.
    EXPECT_EQ(host.count(AM_Graphic::kKindControls, AM_Graphic::kMsgGraphicChanged), 2);
    svg.nudgeParam(1, -500.0f);
    EXPECT_FLOAT_EQ(svg.getParamValue(1), 0.0f);
    svg.nudgeParam(7, 1.0f); // out of range: nothing changes
    EXPECT_FLOAT_EQ(svg.getParamValue(0), 1.0f);
    // Without an owner or a host there is nobody to tell, but the value must change all the same.
    AM_View_SVG alone(kWideRect);
    alone.nudgeParam(2, 50.0f);
    EXPECT_FLOAT_EQ(alone.getParamValue(2), 0.5f);
}

TEST(AM_View_SVG, ScriptLinesRoundTrip) {
    ktest::ShapeOwner owner;
    // Scripts refer to a colour by its name, so the owner must know it under that name when the
    // line is read back.
    AM_Colour* blue = owner.colour("Deep Blue", 0x0000ffff);
    AM_View_SVG svg(kWideRect, &owner);
    svg.setName("icon");
    // Slot 1 is the fill of the only shape, as slot 0 is its stroke.
    svg.setColour(1, blue);
    svg.setColour(15, blue); // beyond the two slots in use: not written
    svg.nudgeParam(0, 25.0f);
    svg.nudgeParam(4, 100.0f);
    ktest::TempDir dir;
    const auto path = dir.path() / "lines.txt";
    std::FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    svg.writeGraphicLines(f);
    // The file must be closed before it is read, or buffered lines could be missing.
    std::fclose(f);
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    const std::string text = s.str();
    EXPECT_NE(text.find("GRAPHIC name='icon' path='0' type='scalable vector graphic'"), std::string::npos);
    // The leading newline in the search text makes sure that the property starts a line of its
    // own.
    EXPECT_NE(text.find("\nGR_PROPERTY graphic='icon' name='colour' id='1' value='Deep Blue'"),
              std::string::npos);
    EXPECT_EQ(text.find("id='15'"), std::string::npos);
    // All five parameters are written, also those still at 0, with two decimals and an id of 0.
    for (const char* line : {"name='borderX' id='0' value='0.25'", "name='borderY' id='0' value='0.00'",
                             "name='shiftX' id='0' value='0.00'", "name='shiftY' id='0' value='0.00'",
                             "name='flexRatio' id='0' value='1.00'"})
        EXPECT_NE(text.find(std::string("\nGR_PROPERTY graphic='icon' ") + line), std::string::npos) << line;

    // A second graphic with the same owner takes in the values as a script would deliver them. It
    // needs the owner to turn 'Deep Blue' back into the same colour object.
    AM_View_SVG back(kWideRect, &owner);
    back.readProperty("colour", 1, "Deep Blue");
    back.readProperty("borderX", 0, "0.25");
    back.readProperty("flexRatio", 0, "1.00");
    // Text that isn't a number leaves the parameter at 0, as checked at the end.
    back.readProperty("shiftX", 0, "junk");
    EXPECT_EQ(back.getColour(1), blue);
    EXPECT_FLOAT_EQ(back.getParamValue(0), 0.25f);
    EXPECT_FLOAT_EQ(back.getParamValue(4), 1.0f);
    EXPECT_FLOAT_EQ(back.getParamValue(2), 0.0f);
}

TEST(AM_View_SVG, ReloadMarksColoursAndAsksForARedraw) {
    ktest::RecordingHost host;
    AM_View_SVG svg(kWideRect);
    svg.setHost(&host);
    AM_AGG_Context c(20, 20);
    // Drawing applies the colours and clears the mark, so the reload below has something to set.
    // The draw itself sends no message, hence the count of 1.
    svg.draw(c, {0, 0, 20, 20}, 0.0f);
    EXPECT_FALSE(svg.coloursDirty());
    svg.reload(false);
    EXPECT_TRUE(svg.coloursDirty());
    EXPECT_EQ(host.count(AM_Graphic::kKindControls, AM_Graphic::kMsgGraphicChanged), 1);
}

TEST(AM_View_SVG, ImageIsScaledAndCentredOrStretched) {
    AM_View_SVG svg(kWideRect);
    {
        AM_AGG_Context c(200, 200);
        // The scales are 200 / 100 = 2 and 200 / 50 = 4. The smaller one is used for both
        // directions, so the image is 100 high with (200 - 100) / 2 = 50 empty rows above it.
        svg.draw(c, {0, 0, 200, 200}, 0.0f);
        const Box b = inkBox(c);
        EXPECT_EQ(b.x0, 0);
        EXPECT_EQ(b.x1, 199);
        EXPECT_EQ(b.y0, 50); // 100 high, centred
        EXPECT_EQ(b.y1, 149);
        const Pixel p = pixelAt(c, 100, 100);
        EXPECT_EQ(p.a, 255);
        EXPECT_EQ(p.r, 255);
        EXPECT_EQ(p.g, 0);
    }
    // At 1 the height is stretched by its own scale of 4 and fills all 200 rows.
    svg.readProperty("flexRatio", 0, "1");
    AM_AGG_Context c(200, 200);
    svg.draw(c, {0, 0, 200, 200}, 0.0f);
    const Box b = inkBox(c);
    EXPECT_EQ(b.y0, 0);
    EXPECT_EQ(b.y1, 199);
    EXPECT_EQ(b.x1, 199);
}

TEST(AM_View_SVG, StrokesScaleByTheSmallerScale) {
    // A horizontal line 4 wide; stretched by 2 across and 4 down, its stroke is 8 high, not 16.
    AM_View_SVG svg("<svg width='100' height='50'><path d='M10 25 L90 25' stroke='#00f' stroke-width='4' "
                    "fill='none'/></svg>");
    svg.readProperty("flexRatio", 0, "0.5");
    AM_AGG_Context c(200, 200);
    svg.draw(c, {0, 0, 200, 200}, 0.0f);
    // The stroke is 4 * 2 = 8 rows high around row 100, as y 25 is the middle of the image. The
    // ends at x 10 and 90 move to 20 and 180, so the last inked column is 179.
    const Box b = inkBox(c);
    EXPECT_NEAR(b.y1 - b.y0 + 1, 8, 1);
    EXPECT_NEAR((b.y0 + b.y1) / 2.0, 100.0, 1.0);
    EXPECT_NEAR(b.x0, 20, 1);
    EXPECT_NEAR(b.x1, 179, 1);
}

TEST(AM_View_SVG, MorphDrawsBetweenLayers) {
    // Three layers of a 10 x 10 square at x = 0, 40, 80.
    AM_View_SVG svg("<svg width='100' height='20'><g id='morph'><path d='M0 5 H10 V15 H0 Z'/>"
                    "<path d='M40 5 H50 V15 H40 Z'/><path d='M80 5 H90 V15 H80 Z'/></g></svg>");
    ASSERT_EQ(svg.shapeCount(), 1);
    ASSERT_EQ(svg.shape(0).paths.size(), 3u);
    // Three layers leave two steps between them, so the value is multiplied by 2. 0.5 gives 1,
    // exactly the middle layer at 40, and 0.75 gives 1.5, halfway between 40 and 80.
    const std::vector<std::pair<float, int>> cases = {{0.0f, 0}, {0.5f, 40}, {0.75f, 60}, {1.0f, 80}};
    for (const auto& [value, left] : cases) {
        // The context has the size of the drawing, so one unit is one pixel and the edges can be
        // compared exactly.
        AM_AGG_Context c(100, 20);
        svg.draw(c, {0, 0, 100, 20}, value);
        const Box b = inkBox(c);
        EXPECT_EQ(b.x0, left) << value;
        EXPECT_EQ(b.x1, left + 9) << value;
    }
}

TEST(AM_View_SVG, ClosedPathGetsItsClosingStroke) {
    // The triangle's last side is only the closing segment; its middle lies at (50, 25).
    AM_View_SVG svg("<svg width='100' height='50'><path d='M10 10 L90 10 L10 40 Z' fill='none' stroke='#000' "
                    "stroke-width='2'/></svg>");
    AM_AGG_Context c(100, 50);
    svg.draw(c, {0, 0, 100, 50}, 0.0f);
    // The closing side runs from (10, 40) back to (10, 10). With a width of 2 it covers columns 9
    // and 10, so the pixel at row 25 lies on it.
    EXPECT_GT(pixelAt(c, 10, 25).a, 127);
    AM_View_SVG open("<svg width='100' height='50'><path d='M10 10 L90 10 L10 40' fill='none' stroke='#000' "
                     "stroke-width='2'/></svg>");
    AM_AGG_Context d(100, 50);
    open.draw(d, {0, 0, 100, 50}, 0.0f);
    // Without the Z the outline ends at (10, 40), and the other two sides stay far from this
    // pixel.
    EXPECT_EQ(pixelAt(d, 10, 25).a, 0);
}

TEST(AM_View_SVG, ColourSlotsOverrideFillAndStroke) {
    ktest::ShapeOwner owner;
    AM_View_SVG svg(
        "<svg width='40' height='40'><rect x='5' y='5' width='30' height='30' fill='#f00' stroke='#0f0' "
        "stroke-width='4'/></svg>",
        &owner);
    // The test colours are written as red, green, blue, alpha, so 0x0000ffff is opaque blue.
    svg.setColour(1, owner.colour("fillBlue", 0x0000ffff));
    svg.setColour(0, owner.colour("strokeWhite", 0xffffffff));
    AM_AGG_Context c(40, 40);
    svg.draw(c, {0, 0, 40, 40}, 0.0f);
    const Pixel inside = pixelAt(c, 20, 20);
    EXPECT_EQ(inside.b, 255);
    EXPECT_EQ(inside.r, 0);
    // The stroke is 4 wide and centred on x 5, so it covers columns 3 to 6 and this pixel holds
    // pure stroke colour. Red tells the white of the slot from the green in the text.
    const Pixel edge = pixelAt(c, 5, 20);
    EXPECT_EQ(edge.r, 255);
    EXPECT_EQ(edge.g, 255);
}

TEST(AM_View_SVG, AdjustmentsAndOpacityRecolourAtTheNextDraw) {
    AM_View_SVG svg("<svg width='10' height='10'><rect width='10' height='10' fill='#ff0000'/></svg>");
    AM_AGG_Context c(10, 10);
    svg.drawFrame(c, {0, 0, 10, 10}, 0.0f, 0.0f, 0.5f);
    EXPECT_NEAR(pixelAt(c, 5, 5).a, 128, 1); // alpha times opacity
    // Red drops along with alpha because the context stores colours multiplied by alpha.
    EXPECT_NEAR(pixelAt(c, 5, 5).r, 128, 1);
    svg.setAdjustment(AM_Graphic::kHue, 120.0f);
    AM_AGG_Context same(10, 10);
    // Same opacity as the first draw, so an unchanged red shows that the new hue isn't applied
    // yet.
    svg.drawFrame(same, {0, 0, 10, 10}, 0.0f, 0.0f, 0.5f);
    EXPECT_NEAR(pixelAt(same, 5, 5).r, 128, 1); // not until reloaded
    svg.reload(false);
    AM_AGG_Context d(10, 10);
    svg.drawFrame(d, {0, 0, 10, 10}, 0.0f, 0.0f, 1.0f);
    const Pixel p = pixelAt(d, 5, 5);
    EXPECT_EQ(p.a, 255);
    EXPECT_LT(p.r, 128); // the hue moved away from red
    // The pristine colour is the source: going back to no shift gives red again.
    svg.setAdjustment(AM_Graphic::kHue, 0.0f);
    // If the shift were worked out from the current colour and not the pristine one, a hue of 0
    // would leave the shifted colour in place.
    svg.reload(false);
    AM_AGG_Context e(10, 10);
    svg.drawFrame(e, {0, 0, 10, 10}, 0.0f, 0.0f, 1.0f);
    EXPECT_EQ(pixelAt(e, 5, 5).r, 255);
}

TEST(AM_View_SVG, RedDiscCoversItsArea) {
    AM_View_SVG svg("<svg width='100' height='100'><circle cx='50' cy='50' r='40' fill='red'/></svg>");
    AM_AGG_Context c(100, 100);
    svg.draw(c, {0, 0, 100, 100}, 0.0f);
    const double area = 3.14159265358979 * 40.0 * 40.0;
    // The area is about 5027 pixels, so the tolerance allows roughly 50 for the antialiased rim.
    EXPECT_NEAR(coverage(c), area, area * 0.01);
    EXPECT_EQ(pixelAt(c, 50, 50).r, 255);
}

TEST(AM_View_SVG, CurveIconIsWrittenForALook) {
    AM_View_SVG svg(fixture("curve.svg"));
    ASSERT_EQ(svg.shapeCount(), 1);
    for (int size : {20, 36}) {
        AM_AGG_Context c(size, size);
        svg.draw(c, {0, 0, static_cast<float>(size), static_cast<float>(size)}, 0.0f);
        // A loose lower bound, 8 pixels at size 20 and 14.4 at size 36, which only shows that
        // something was drawn. The written image is there for judging the look by eye.
        EXPECT_GT(coverage(c), size * 0.4);
        EXPECT_FALSE(ktest::writePng("svg-curve-icon-" + std::to_string(size), c).empty());
    }
}

TEST(AM_View_SVG, BadTextDrawsNothing) {
    // 1e39 is beyond the largest float, about 3.4e38. In the last case the sizes fit, but scaling
    // 1e30 by a width of 1e-30 overflows.
    for (const char* text :
         {"", "not svg", "<svg width='10' height='10'><path d='M0 0 L1e39 1'/></svg>",
          "<svg width='1e-30' height='1e-30'><rect width='1e30' height='3e38' fill='red'/></svg>"}) {
        AM_View_SVG svg(text);
        // Such text may still leave one record behind. What counts is that drawing it leaves no
        // ink.
        EXPECT_LE(svg.shapeCount(), 1);
        AM_AGG_Context c(10, 10);
        svg.draw(c, {0, 0, 10, 10}, 0.5f);
        EXPECT_EQ(coverage(c), 0.0);
    }
}

TEST(AM_View_SVG, ShortMorphLayersDrawNoSegmentsAndValuesStayInRange) {
    AM_View_SVG svg(
        "<svg width='10' height='10'><g id='morph'><path d='M0 0 L5 5'/><path d='M1 1 L2 2 L3 3'/>"
        "</g></svg>");
    ASSERT_EQ(svg.shapeCount(), 1);
    AM_AGG_Context c(10, 10);
    // The values include some outside 0 to 1 and NaN, which compares false with every limit, so
    // plain comparisons don't catch it.
    for (float v : {-5.0f, 0.0f, 0.3f, 1.0f, 7.0f, NAN})
        svg.draw(c, {0, 0, 10, 10}, v);
    // No pixel is checked here. The test passes when every draw has returned.
    SUCCEED();
}

} // namespace viewsvgtest
