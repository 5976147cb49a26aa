// The shapes on pixels of an offscreen context: the opacity protocol and the one-call colour
// overrides, the circle's colour mix and pointer, corner radii of the rounded rectangle, the
// captioned rectangle's band, body and split border, the tick ring's ticks and gradient, the
// hexagon's paint log, and a sheet of all eight for a person to look at.
#include "graphics/AM_AGG_Context.h"
#include "graphics/AM_CaptionRect.h"
#include "graphics/AM_CellShape.h"
#include "graphics/AM_RoundRect.h"
#include "graphics/AM_ShapeCirc.h"
#include "graphics/AM_ShapeHexaRect.h"
#include "graphics/AM_ShapeRotateTri.h"
#include "graphics/AM_ShapeStar.h"
#include "graphics/AM_ShapeTickRing.h"
#include "graphics/PngWriter.h"
#include "graphics/ShapeTestSupport.h"
#include "graphics/SvgTestOwner.h"
#include "support/LogCapture.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

namespace shapedrawtest {

using ktest::alphaAt;
using ktest::channelOf;
using ktest::paintedPixels;
using ktest::pixelAt;

// A full ring of the circle shape that covers the middle of the rectangle's band 0.1 .. 0.45.
void makeFullRing(AM_ShapeCirc& circ) {
    // Four numbers for each end of the position range: start angle, sweep, inner and outer radius
    // as shares of the size. Both halves are equal, so the position changes the colour and not the
    // geometry. In a 40-unit square the ring runs from 4 to 18 units around the centre.
    const float p[] = {-180, 360, 0.1f, 0.45f, -180, 360, 0.1f, 0.45f};
    std::copy(std::begin(p), std::end(p), circ.params);
}

// Every shape with all its slots filled by one colour.
std::unique_ptr<AM_Shape> colouredShape(const char* type, ktest::ShapeOwner& owner, AM_Colour* colour) {
    // One colour object goes into every slot, so a test that watches this object sees a change
    // made through whichever slot was drawn.
    auto shape = ktest::makeShape(type, &owner);
    for (int i = 0; i < shape->getColourCount(); ++i)
        shape->setColour(i, colour);
    if (auto* circ = dynamic_cast<AM_ShapeCirc*>(shape.get())) makeFullRing(*circ);
    if (auto* star = dynamic_cast<AM_ShapeStar*>(shape.get())) star->params[AM_ShapeStar::kOutline] = 2;
    return shape;
}

TEST(AM_ShapeDraw, OpacityZeroDrawsNothing) {
    ktest::ShapeOwner owner;
    AM_Colour* red = owner.colour("red", 0xff0000ff);
    // The captioned rectangle is left out because it does not apply opacity, as its own test below
    // shows.
    for (const char* type : {"circ", "rotate tri", "tick ring", "rounded rect", "star shape", "hexarect"}) {
        auto shape = colouredShape(type, owner, red);
        AM_AGG_Context c(48, 48);
        shape->drawFrame(c, {0, 0, 48, 48}, 0.5f, 0.0f, 0.0f);
        EXPECT_EQ(paintedPixels(c), 0) << type;
        // The same rectangle at full opacity is the control: it proves that the zero count above
        // came from the opacity and not from a shape with nothing to paint.
        shape->drawFrame(c, {0, 0, 48, 48}, 0.5f, 0.0f, 1.0f);
        EXPECT_GT(paintedPixels(c), 0) << type;
    }
}

TEST(AM_ShapeDraw, HalfOpacityHalvesTheFillAndLeavesTheColourAsItWas) {
    ktest::LogCapture log;
    ktest::ShapeOwner owner;
    AM_Colour* gradient = owner.colour("grad", 0xff0000ff);
    // Colours are written as red, green, blue, alpha, so this stop has alpha 192 against the 255
    // of its parent. As a child at location 1 it turns the parent into a gradient with two stops.
    auto* stop = new AM_Colour(&owner, "stop", 0xff0000c0);
    stop->setLocation(1.0f);
    gradient->addChild(stop);
    // The middle of the rectangle for each, drawn at opacity 0.5.
    for (const char* type : {"rotate tri", "rounded rect", "star shape", "hexarect", "tick ring"}) {
        auto shape = colouredShape(type, owner, gradient);
        AM_AGG_Context c(40, 40);
        const std::string name = type;
        // The probe has to hit painted area: the upper part of the ring where the middle tick
        // lies, a point near the top for the triangle, and one above the centre for the others.
        const AM_Point probe = name == "tick ring"    ? AM_Point{20, 6}
                               : name == "rotate tri" ? AM_Point{20, 8}
                                                      : AM_Point{20, 14};
        // With three ticks the middle one points straight up at position 0.5, where the gradient's
        // alpha is (255 + 192) / 2 = 223.5. Half opacity makes that about 112.
        if (auto* ring = dynamic_cast<AM_ShapeTickRing*>(shape.get())) ring->tickWidth = 10; // one tick up
        if (auto* ring = dynamic_cast<AM_ShapeTickRing*>(shape.get())) ring->numTicks = 3;
        shape->drawFrame(c, {0, 0, 40, 40}, 0.5f, 0.0f, 0.5f);
        const int a = alphaAt(c, static_cast<int>(probe.x), static_cast<int>(probe.y));
        if (name == "tick ring") {
            EXPECT_NEAR(a, 0.5 * (255 + 192) / 2, 3) << type;
        } else { // the gradient's alpha, 255 .. 192, halved
            // The exact place along the gradient differs from shape to shape, so only the range is
            // checked: 192 / 2 = 96 up to 255 / 2, about 128, with 3 to spare.
            EXPECT_GE(a, 96 - 3) << type;
            EXPECT_LE(a, 128 + 3) << type;
        }
        // Opacity must be applied to a copy. The colour objects are shared between slots and
        // shapes, so a change left in them would fade every later drawing as well.
        EXPECT_FLOAT_EQ(gradient->getAlpha(), 1.0f) << type;
        EXPECT_NEAR(stop->getAlpha(), 192.0f / 255.0f, 1e-6f) << type;
        EXPECT_EQ(gradient->getStopCount(), 2) << type;
        if (name != "star shape") { // the star's outline is drawn in slot 1 as it is
            EXPECT_NE(c.getPaintColour(), gradient)
                << type << ": the copy is gone and the paint colour reset";
        }
    }
    EXPECT_TRUE(log.contains("making a copy of BG"));
    // The rounded rectangle's border at half alpha as well.
    AM_RoundRect rr(&owner, 0);
    AM_Colour* blue = owner.colour("blue", 0x0000ffff);
    rr.setColour(1, blue);
    rr.border = 0.2f; // 5 units
    rr.radius = 0.0f;
    AM_AGG_Context c(40, 40);
    rr.drawFrame(c, {0, 0, 40, 40}, 0, 0, 0.5f);
    EXPECT_NEAR(alphaAt(c, 2, 20), 128, 2);
    // Pixels are premultiplied, so full blue at half alpha reads 128 in the blue channel too, not
    // 255.
    EXPECT_NEAR(channelOf(pixelAt(c, 2, 20), 0), 128, 2);
    EXPECT_FLOAT_EQ(blue->getAlpha(), 1.0f);
}

TEST(AM_ShapeDraw, AnOverrideReplacesItsSlotForOneCall) {
    ktest::ShapeOwner owner;
    AM_Colour* red = owner.colour("red", 0xff0000ff);
    AM_Colour* green = owner.colour("green", 0x00ff00ff);
    AM_ShapeHexaRect hexa(&owner, 0);
    hexa.setColour(0, red);
    AM_AGG_Context c(40, 20);
    // The two last arguments stand in for slots 0 and 1 during this call only, and null leaves the
    // slot as it is. The next call passes neither and gets red again.
    hexa.drawFrame(c, {0, 0, 40, 20}, 0, 0, 1.0f, green, nullptr);
    EXPECT_EQ(pixelAt(c, 20, 10), 0xFF00FF00u);
    hexa.drawFrame(c, {0, 0, 40, 20}, 0, 0, 1.0f);
    EXPECT_EQ(pixelAt(c, 20, 10), 0xFFFF0000u);
    // The rounded rectangle: the second override takes the border's place.
    AM_RoundRect rr(&owner, 0);
    rr.setColour(0, red);
    rr.setColour(1, red);
    rr.radius = 0.0f;
    // Null first keeps the red fill, while green takes the border. The slot itself still holds red
    // afterwards.
    rr.drawFrame(c, {0, 0, 40, 20}, 0, 0, 1.0f, nullptr, green);
    EXPECT_EQ(pixelAt(c, 0, 10), 0xFF00FF00u);
    EXPECT_EQ(pixelAt(c, 20, 10), 0xFFFF0000u);
    EXPECT_EQ(rr.getColour(1), red);
}

TEST(AM_ShapeDraw, CircMixesItsColoursAlongThePosition) {
    ktest::ShapeOwner owner;
    AM_Colour* red = owner.colour("red", 0xff0000ff);
    AM_Colour* blue = owner.colour("blue", 0x0000ffff);
    AM_Colour* green = owner.colour("green", 0x00ff00ff);
    struct Case {
        float position;
        int r, g, b;
    };
    AM_ShapeCirc circ(&owner, 0);
    makeFullRing(circ);
    const AM_Rect rect = {0, 0, 40, 40};
    // Black without colours.
    {
        AM_AGG_Context c(40, 40);
        circ.drawFrame(c, rect, 0.25f, 0, 1.0f);
        EXPECT_EQ(pixelAt(c, 20, 8), 0xFF000000u);
    }
    circ.setColour(0, red);
    circ.setColour(1, blue);
    circ.setColour(2, green);
    // The three colours sit at positions 0, 0.5 and 1 and are mixed linearly between neighbours:
    // 0.25 is half red and half blue, 0.75 half blue and half green.
    const Case cases[] = {{0.0f, 255, 0, 0}, {0.25f, 128, 0, 128}, {0.5f, 0, 0, 255}, {0.75f, 0, 128, 128}};
    for (const Case& k : cases) {
        AM_AGG_Context c(40, 40);
        circ.drawFrame(c, rect, k.position, 0, 1.0f);
        // 12 units above the centre, inside the ring's 4 to 18.
        const uint32_t p = pixelAt(c, 20, 8);
        EXPECT_NEAR(channelOf(p, 16), k.r, 1) << k.position;
        EXPECT_NEAR(channelOf(p, 8), k.g, 1) << k.position;
        EXPECT_NEAR(channelOf(p, 0), k.b, 1) << k.position;
        EXPECT_EQ(channelOf(p, 24), 255) << k.position;
    }
    // Slot 3: the pointer line at the end angle, from the inner to the outer radius.
    AM_Colour* white = owner.colour("white", 0xffffffff);
    // With these slots empty the ring is black again, so whatever shows in the red channel must
    // come from the white pointer.
    circ.setColour(0, nullptr);
    circ.setColour(1, nullptr);
    circ.setColour(2, nullptr);
    // Starting at -90 and sweeping 180 degrees, the arc ends at 90, which is to the right because
    // angles run clockwise from straight up.
    const float p[] = {-90, 180, 0.1f, 0.45f, -90, 180, 0.1f, 0.45f}; // ends pointing right
    std::copy(std::begin(p), std::end(p), circ.params);
    AM_AGG_Context plain(41, 41), pointer(41, 41);
    // With an odd size the centre is at 20.5, the middle of pixel 20. The horizontal pointer then
    // lies on row 20 and is not spread over two rows.
    const AM_Rect odd = {0, 0, 41, 41}; // centre on a pixel centre
    circ.drawFrame(plain, odd, 0, 0, 1.0f);
    circ.setColour(3, white);
    circ.drawFrame(pointer, odd, 0, 0, 1.0f);
    EXPECT_EQ(channelOf(pixelAt(plain, 30, 20), 16), 0);
    EXPECT_GT(channelOf(pixelAt(pointer, 30, 20), 16), 200);
    // About 14 units from the centre, so on the ring but up to the right and away from the
    // pointer. It must stay black, which shows that the slot colours the line alone.
    EXPECT_EQ(channelOf(pixelAt(pointer, 30, 10), 16), 0);
}

TEST(AM_ShapeDraw, RoundRectCornerRadiusIsHeldToHalfTheHeight) {
    ktest::ShapeOwner owner;
    AM_Colour* red = owner.colour("red", 0xff0000ff);
    AM_RoundRect rr(&owner, 0);
    rr.setColour(0, red);
    rr.border = 0.0f;
    rr.radius = 0.5f; // 50 units, held to 10 in a 40 x 20 rectangle
    float r = 0, b = 0;
    // The radius and border are returned through the last two arguments, in units and after
    // limiting.
    rr.cornerAndBorder({0, 0, 40, 20}, r, b);
    EXPECT_FLOAT_EQ(r, 10.0f);
    AM_AGG_Context c(40, 20);
    rr.drawFrame(c, {0, 0, 40, 20}, 0, 0, 1.0f);
    // The middle of this pixel is at 1.5, 1.5, about 12 units from the corner circle's centre at
    // 10, 10, and so beyond the radius of 10.
    EXPECT_EQ(alphaAt(c, 1, 1), 0);    // outside the corner circle
    EXPECT_GT(alphaAt(c, 0, 10), 230); // the left end of a 10-unit radius is the side's middle
    EXPECT_EQ(alphaAt(c, 20, 10), 255);
    EXPECT_EQ(alphaAt(c, 10, 0), 255);
    // A radius below one unit takes the square path: the border's corners are filled.
    AM_Colour* blue = owner.colour("blue", 0x0000ffff);
    rr.setColour(1, blue);
    // The radius counts in hundredths, giving 0.9 units here, while the border has another scale:
    // 0.04 is 1 unit, as 0.2 was 5 above.
    rr.radius = 0.009f;
    rr.border = 0.04f; // 1 unit
    AM_AGG_Context square(40, 20);
    rr.drawFrame(square, {0, 0, 40, 20}, 0, 0, 1.0f);
    EXPECT_EQ(pixelAt(square, 0, 0), 0xFF0000FFu);
    // The first pixel inside the 1-unit border already has the fill colour, so the two meet
    // without a gap or a blend.
    EXPECT_EQ(pixelAt(square, 1, 1), 0xFFFF0000u);
    EXPECT_EQ(pixelAt(square, 20, 10), 0xFFFF0000u);
}

TEST(AM_ShapeDraw, CaptionRectBandBodyAndSplitBorder) {
    ktest::ShapeOwner owner;
    AM_Colour* body = owner.colour("body", 0xff0000ff);
    AM_Colour* band = owner.colour("band", 0x00ff00ff);
    AM_Colour* edge = owner.colour("edge", 0x0000ffff);
    AM_Colour* edge2 = owner.colour("edge2", 0xffffffff);
    // Corners of 5 (arcs), 1.5 (four corners: no arcs to split) and 0 (square).
    for (const float radius : {0.05f, 0.015f, 0.0f}) {
        AM_CaptionRect cr(&owner, 0);
        cr.setColour(0, body);
        cr.setColour(1, band);
        cr.setColour(2, edge);
        cr.setColour(3, edge2);
        cr.border = 0.04f; // 1 unit
        cr.radius = radius;
        cr.caption = 12;
        AM_AGG_Context c(60, 40);
        // All expected pixels below have alpha 255 in spite of the 0.5, so a caller cannot fade
        // this shape through the opacity argument.
        cr.drawFrame(c, {0, 0, 60, 40}, 0, 0, 0.5f); // opacity is not applied
        const std::string what = "radius " + std::to_string(radius);
        EXPECT_EQ(pixelAt(c, 30, 6), 0xFF00FF00u) << what;
        // The band ends at the caption line: 12.5 below arcs, 11.5 below four corners, 13 square.
        EXPECT_EQ(pixelAt(c, 30, 10), 0xFF00FF00u) << what;
        // Rows 10 and 14 lie on either side of all three places where the band may end, 11.5 to
        // 13, so one pair of probes serves every radius.
        EXPECT_EQ(pixelAt(c, 30, 14), 0xFFFF0000u) << what;
        EXPECT_EQ(pixelAt(c, 30, 30), 0xFFFF0000u) << what;
        EXPECT_EQ(pixelAt(c, 30, 0), 0xFF0000FFu) << what;  // top: first border colour
        EXPECT_EQ(pixelAt(c, 0, 20), 0xFF0000FFu) << what;  // left
        EXPECT_EQ(pixelAt(c, 59, 20), 0xFFFFFFFFu) << what; // right: the second
        EXPECT_EQ(pixelAt(c, 30, 39), 0xFFFFFFFFu) << what; // bottom
    }
}

TEST(AM_ShapeDraw, TickRingTicksAndTheirShapes) {
    ktest::ShapeOwner owner;
    AM_ShapeTickRing ring(&owner, 0);
    ring.numTicks = 5;
    ring.numDivs = 1;
    std::vector<AM_ShapeTickRing::Tick> ticks;
    ring.computeTicks({0, 0, 200, 200}, ticks);
    // Five major ticks leave four gaps with one division each: 5 + 4 = 9, alternating from a major
    // tick at both ends.
    ASSERT_EQ(ticks.size(), 9u);
    int majors = 0;
    for (const auto& t : ticks)
        majors += t.major;
    EXPECT_EQ(majors, 5);
    EXPECT_TRUE(ticks[0].major && !ticks[1].major && ticks[8].major);
    EXPECT_FLOAT_EQ(ticks[8].position, 1.0f);
    // A minor tick with shape 0 is a bar, given by its four corners.
    EXPECT_EQ(ticks[1].points.size(), 4u);
    // Dots: 2 * outer points, 5 .. 30.
    ring.shape = 1;
    ring.numDivs = 0;
    // Twice the outer radius, held to 5 .. 30: 2 gives 4 and is raised to 5, 20 gives 40 and is
    // lowered to 30, 7 gives 14 as it is.
    for (const auto& [outerRadius, points] :
         {std::pair{2.0f, 5u}, std::pair{20.0f, 30u}, std::pair{7.0f, 14u}}) {
        ring.outerRadius = outerRadius; // percent of 100 units: that many units
        ring.computeTicks({0, 0, 200, 200}, ticks);
        ASSERT_EQ(ticks.size(), 5u);
        EXPECT_EQ(ticks[0].points.size(), points) << outerRadius;
    }
    ring.shape = 2;
    ring.computeTicks({0, 0, 200, 200}, ticks);
    // The ticks are still listed under this shape, only without outline points, so code that reads
    // points must first check that there are some.
    EXPECT_TRUE(ticks[0].points.empty());
    // One tick only (numTicks below 2, set by hand): at minAngle with colour position 0.
    ring.shape = 0;
    // Spreading ticks over numTicks - 1 gaps would mean 0 / 0 here, which is why the position and
    // the coordinates are checked to be real numbers.
    ring.numTicks = 1;
    ring.computeTicks({0, 0, 200, 200}, ticks);
    ASSERT_EQ(ticks.size(), 1u);
    EXPECT_EQ(ticks[0].position, 0.0f);
    for (const AM_Point& p : ticks[0].points)
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
    EXPECT_LT(ticks[0].points[0].x, 100.0f); // at -150 degrees: left of the centre, below it
    EXPECT_GT(ticks[0].points[0].y, 100.0f);
    ring.numTicks = 0;
    ring.computeTicks({0, 0, 200, 200}, ticks);
    // The vector held one tick from the call before, so finding it empty shows that computeTicks()
    // clears what it is given.
    EXPECT_TRUE(ticks.empty());
}

TEST(AM_ShapeDraw, AGradientBelowFullOpacityStaysAGradient) {
    ktest::LogCapture log;
    ktest::ShapeOwner owner;
    AM_Colour* gradient = owner.colour("grad", 0xff0000ffu);
    auto* stop = new AM_Colour(&owner, "stop", 0x0000ffffu);
    stop->setLocation(1.0f);
    gradient->addChild(stop);
    // The run at full opacity is the reference. The one at 0.5 goes through the faded colour and
    // must keep both ends of the gradient.
    for (const float opacity : {1.0f, 0.5f}) {
        AM_RoundRect rr(&owner, 0);
        rr.setColour(0, gradient);
        rr.radius = 0.0f;
        rr.border = 0.0f;
        AM_AGG_Context c(40, 40);
        rr.drawFrame(c, {0, 0, 40, 40}, 0, 0, opacity);
        // Somewhere across the fill the red end gives way to the blue one.
        int reddest = 0, bluest = 0;
        for (int y = 1; y < 39; y += 2)
            for (int x = 1; x < 39; x += 2) {
                // Red minus blue is positive near one end and negative near the other. The casts
                // to int keep the difference signed. At half opacity the premultiplied channels
                // reach only about 128, so the limit of 40 leaves room in both runs.
                const std::uint32_t p = pixelAt(c, x, y);
                reddest =
                    std::max(reddest, static_cast<int>(channelOf(p, 16)) - static_cast<int>(channelOf(p, 0)));
                bluest =
                    std::max(bluest, static_cast<int>(channelOf(p, 0)) - static_cast<int>(channelOf(p, 16)));
            }
        EXPECT_GT(reddest, 40) << opacity;
        EXPECT_GT(bluest, 40) << opacity;
        // Both stops are opaque, so alpha is the same all over the fill and equals the opacity
        // alone.
        EXPECT_NEAR(alphaAt(c, 20, 20), 255 * opacity, 3) << opacity;
    }
    EXPECT_FALSE(log.contains("temporary colour is gradient"));
}

TEST(AM_ShapeDraw, TickRingGradientRunsFromTheFirstTickToTheLast) {
    ktest::ShapeOwner owner;
    AM_Colour* gradient = owner.colour("grad", 0xff0000ff);
    auto* stop = new AM_Colour(&owner, "stop", 0x0000ffff);
    stop->setLocation(1.0f);
    gradient->addChild(stop);
    AM_ShapeTickRing ring(&owner, 0);
    ring.setColour(0, gradient);
    // Wide ticks, so that the probes, which are rounded to whole pixels, land well inside them.
    ring.tickWidth = 10;
    AM_AGG_Context c(200, 200);
    ring.drawFrame(c, {0, 0, 200, 200}, 0, 0, 1.0f);
    const float a = -150 * std::numbers::pi_v<float> / 180;
    // A point 60 units from the centre on the first tick, at -150 degrees clockwise from straight
    // up: x is about 100 - 30 = 70, and y about 100 + 52 = 152, cut to 151. Y grows downwards,
    // hence the minus sign.
    const int x0 = static_cast<int>(100 + std::sin(a) * 60), y = static_cast<int>(100 - std::cos(a) * 60);
    // The mirror image on the last tick, at +150 degrees. The extra 1 is needed because pixel x
    // covers x to x + 1, so its mirror across 100 begins at 200 - x - 1.
    const int x1 = 200 - x0 - 1;
    EXPECT_GT(channelOf(pixelAt(c, x0, y), 16), 240);
    EXPECT_LT(channelOf(pixelAt(c, x0, y), 0), 15);
    EXPECT_GT(channelOf(pixelAt(c, x1, y), 0), 240);
    EXPECT_LT(channelOf(pixelAt(c, x1, y), 16), 15);
    // Straight up, the middle tick: half way.
    EXPECT_NEAR(channelOf(pixelAt(c, 100, 40), 16), 128, 3);
    // The single tick of a one-tick ring takes the gradient's start.
    ring.numTicks = 1;
    AM_AGG_Context one(200, 200);
    ring.drawFrame(one, {0, 0, 200, 200}, 0, 0, 1.0f);
    EXPECT_GT(channelOf(pixelAt(one, x0, y), 16), 240);
    // A context of its own, drawn with one tick only: nothing may appear straight up, where the
    // middle tick was.
    EXPECT_EQ(channelOf(pixelAt(one, 100, 40), 16), 0);
}

TEST(AM_ShapeDraw, HexaRectLogsWhatItPaints) {
    ktest::LogCapture log;
    ktest::ShapeOwner owner;
    AM_ShapeHexaRect hexa(&owner, 0);
    AM_AGG_Context c(100, 40);
    hexa.draw(c, {0, 0, 100, 40}, 0);
    // This must come before the drawing with a colour, because the captured log keeps its lines
    // and would contain the message from then on.
    EXPECT_FALSE(log.contains("painting AM_ShapeHexaRect")) << "nothing to paint without a colour";
    hexa.setColour(0, owner.colour("red", 0xff0000ff));
    hexa.hexOut = 20;
    hexa.draw(c, {0, 0, 100, 40}, 0);
    EXPECT_TRUE(log.contains("painting AM_ShapeHexaRect: 0.00 0.00 100.00 40.00")) << log.joined();
    EXPECT_EQ(alphaAt(c, 2, 2), 0); // cut away
    // The middle is filled while the corner is empty, so the empty corner is the cut of the
    // hexagon and not a drawing that failed.
    EXPECT_EQ(alphaAt(c, 50, 20), 255);
}

TEST(AM_ShapeDraw, ParametersThatAreNotNumbersDrawWithoutHarm) {
    ktest::ShapeOwner owner;
    AM_Colour* red = owner.colour("red", 0xff0000ff);
    const float nan = std::nanf("");
    for (const char* type : ktest::kShapeTypes) {
        auto shape = colouredShape(type, owner, red);
        AM_ViewProperty list[16];
        // Reaches the float settings that a shape lists as properties. The list gives pointers
        // into the shape, so writing through them changes it directly, and entries without a
        // pointer are passed over.
        const int n = shape->listProperties(list, 16);
        for (int i = 0; i < n; ++i)
            if (list[i].kind == AM_ViewProperty::kFloat && list[i].value)
                *static_cast<float*>(list[i].value) = nan;
        // Arrays and members that may not be in the property list are set by hand, so that these
        // settings are not left at ordinary values.
        if (auto* circ = dynamic_cast<AM_ShapeCirc*>(shape.get()))
            std::fill(std::begin(circ->params), std::end(circ->params), nan);
        if (auto* star = dynamic_cast<AM_ShapeStar*>(shape.get()))
            std::fill(std::begin(star->params), std::end(star->params), nan);
        if (auto* rr = dynamic_cast<AM_RoundRect*>(shape.get())) rr->border = rr->radius = nan;
        if (auto* cr = dynamic_cast<AM_CaptionRect*>(shape.get())) cr->caption = nan;
        AM_AGG_Context c(32, 32);
        // No pixels are checked: it is enough that the call returns. NaN compares false with every
        // number, so a limit written as a plain comparison can let it through, and converting it
        // to an integer is undefined in C++.
        shape->drawFrame(c, {0, 0, 32, 32}, 0.5f, 0, 0.7f);
        AM_Point outline[AM_ShapeStar::kMaxPoints];
        // A point count worked out from NaN could run past the array. The capacity is passed in,
        // and the returned count has to stay within a fixed bound too.
        EXPECT_LE(shape->makeOutline(outline, {0, 0, 32, 32}, 0.5f, 0, AM_ShapeStar::kMaxPoints), 600)
            << type;
    }
}

// Eight rows (one shape each), six columns: positions 0, 0.5, 1 at opacity 1, then at 0.5; the
// hexagon and star outlines stroked over their rows.
TEST(AM_ShapeDraw, SheetOfTheEightShapes) {
    ktest::ShapeOwner owner;
    AM_Colour* fill = owner.colour("fill", 0x3c8ce6ff);
    AM_Colour* second = owner.colour("second", 0xe6503cff);
    AM_Colour* third = owner.colour("third", 0x50c850ff);
    AM_Colour* pointer = owner.colour("pointer", 0xffffffff);
    AM_Colour* gradient = owner.colour("gradient", 0xffd200ff);
    auto* stop = new AM_Colour(&owner, "gradient end", 0xc80096ff);
    stop->setLocation(1.0f);
    gradient->addChild(stop);
    constexpr int kCell = 96;
    // Six columns by eight rows of 96 pixels make a sheet of 576 x 768.
    AM_AGG_Context sheet(6 * kCell, 8 * kCell);
    // An opaque dark grey background, so that the columns at half opacity can be told from those
    // at full opacity.
    for (int i = 0; i < sheet.getWidth() * sheet.getHeight(); ++i)
        sheet.getPixels()[i] = 0xFF282828;
    const float positions[] = {0.0f, 0.5f, 1.0f};
    for (int row = 0; row < 8; ++row) {
        const std::string type = ktest::kShapeTypes[row];
        auto shape = ktest::makeShape(type, &owner);
        // The tick ring alone gets the gradient in its first slot, as its colour runs from tick to
        // tick. The other shapes are filled with a plain colour.
        shape->setColour(0, type == "tick ring" ? gradient : fill);
        shape->setColour(1, second);
        shape->setColour(2, third);
        shape->setColour(3, pointer);
        if (auto* circ = dynamic_cast<AM_ShapeCirc*>(shape.get())) {
            circ->params[AM_ShapeCirc::kMinRadiusInner] = 0.25f;
            circ->params[AM_ShapeCirc::kMaxRadiusInner] = 0.3f;
        }
        if (auto* ring = dynamic_cast<AM_ShapeTickRing*>(shape.get())) ring->numDivs = 2, ring->tickWidth = 6;
        if (auto* rr = dynamic_cast<AM_RoundRect*>(shape.get())) rr->radius = 0.2f;
        if (auto* star = dynamic_cast<AM_ShapeStar*>(shape.get())) {
            star->params[AM_ShapeStar::kMaxAngle] = 72;
            star->params[AM_ShapeStar::kCornerRadius] = 10;
            star->params[AM_ShapeStar::kEdgeBow] = 30;
            // The star's outline is switched on here so that slot 1 shows on the sheet as well.
            star->params[AM_ShapeStar::kOutline] = 2;
        }
        if (auto* hexa = dynamic_cast<AM_ShapeHexaRect*>(shape.get())) hexa->hexOut = 20;
        if (auto* cells = dynamic_cast<AM_CellShape*>(shape.get())) { // the pattern, whatever drew before
            cells->restart = cells->restartReference;
            for (int i = 0; i < 3; ++i)
                cells->step();
        }
        for (int column = 0; column < 6; ++column) {
            // Each drawing keeps 8 pixels free on every side of its cell: row 1, column 2 starts
            // at 200, 104 and is 80 x 80.
            const AM_Rect rect = {static_cast<float>(column * kCell + 8), static_cast<float>(row * kCell + 8),
                                  kCell - 16, kCell - 16};
            // The three positions repeat after column 2. Column 4 is position 0.5 at opacity 0.5,
            // directly comparable with column 1.
            const float position = positions[column % 3];
            shape->drawFrame(sheet, rect, position, 0, column < 3 ? 1.0f : 0.5f);
            AM_Point outline[AM_ShapeStar::kMaxPoints];
            // Takes the same rectangle and position as the drawing above, so the stroked line
            // should lie on the edge of the painted shape, and a mismatch is visible at once.
            const int n = shape->makeOutline(outline, rect, position, 0, AM_ShapeStar::kMaxPoints);
            if (n > 0 && (type == "hexarect" || type == "star shape")) {
                // White at alpha 192, so the shape's own edge still shows through the line. The
                // last argument of the stroke closes the outline.
                sheet.setColourHex(0xffffffc0);
                sheet.strokePolyline(outline, n, 1.0f, true);
            }
        }
    }
    const auto written = ktest::writePng("vector-shapes", sheet);
    // Only the writing of the file is checked. How the shapes look is left to the person who opens
    // the sheet.
    EXPECT_FALSE(written.empty());
}

} // namespace shapedrawtest
