// The drawing context's state: construction, buffer, colour state, clip stack, lights and primitives,
// and compositing one context into another.
#include "graphics/AM_Context.h"

#include "graphics/AM_BlendMode.h"
#include "graphics/AM_ContextParticipants.h"
#include "graphics/ColourTree.h"
#include "graphics/PngWriter.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace {

TEST(AM_Context, ConstructionValues) {
    AM_Context c;
    EXPECT_STREQ(c.getName(), "Context");
    EXPECT_EQ(c.getBlendMode(), 1);
    EXPECT_EQ(c.getScale(), 1.0f);
    EXPECT_EQ(c.getFontSize(), 9.0f);
    EXPECT_EQ(c.getScaledFontSize(), 9.0f);
    EXPECT_EQ(c.getOriginX(), 0.0f);
    EXPECT_EQ(c.getDeviceOffsetY(), 0.0f);
    const AM_Rect clip = c.getClipRect();
    EXPECT_EQ(clip.width, 0.0f);
    EXPECT_EQ(c.getPaintColour(), nullptr);
    EXPECT_EQ(c.getReferenceColour(), nullptr);
    // There is no buffer until the first resize, so width and height are 0 as well.
    EXPECT_EQ(c.getPixels(), nullptr);
    EXPECT_EQ(c.getWidth(), 0);
    EXPECT_EQ(c.getHeight(), 0);
    EXPECT_EQ(c.getLightCount(), 0);
    EXPECT_EQ(c.getPrimitiveCount(), 0);
    EXPECT_EQ(c.getClipDepth(), 0);
    // This is reserved capacity, not a number of points: the vector has room for 4000 before it
    // needs to reallocate.
    EXPECT_GE(c.getPointVector().capacity(), 4000u);
    c.setScale(1.5f);
    // The scaled size is cut to a whole number: 9 x 1.5 = 13.5 gives 13.
    EXPECT_EQ(c.getScaledFontSize(), 13.0f);
}

TEST(AM_Context, BlendModeZeroKeepsTheMode) {
    AM_Context c;
    c.setBlendMode(4);
    // Zero is not a mode of its own but means no change. drawContext uses it in the same spirit,
    // falling back on the mode of the destination.
    c.setBlendMode(0);
    EXPECT_EQ(c.getBlendMode(), 4);
}

TEST(AM_Context, ResizeOnlyGrowsTheBufferAndKeepsItsPixels) {
    AM_Context c;
    c.resize(100, 50);
    uint32_t* first = c.getPixels();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first[0], 0u);
    EXPECT_EQ(first[100 * 50 - 1], 0u);
    first[5] = 0xFF00FF00;
    // 1600 pixels fit into the 5000 already allocated, so the pointer stays the same. Pixel 5 is
    // in the first row, where its index does not depend on the width, so it can still be found
    // after the row length changes.
    c.resize(40, 40);
    EXPECT_EQ(c.getPixels(), first);
    EXPECT_EQ(c.getWidth(), 40);
    EXPECT_EQ(c.getRowLength(), 40);
    EXPECT_EQ(c.getHeight(), 40);
    EXPECT_EQ(c.getPixels()[5], 0xFF00FF00u) << "not cleared";
    // Resizing also sets the clip to the whole new area, so a clip set earlier does not survive
    // it.
    const AM_Rect clip = c.getClipRect();
    EXPECT_EQ(clip.x, 0.0f);
    EXPECT_EQ(clip.y, 0.0f);
    EXPECT_EQ(clip.width, 40.0f);
    EXPECT_EQ(clip.height, 40.0f);
    // 20000 pixels exceed the buffer and force a new one. The pointer saved in first is stale from
    // here on and is not used again.
    c.resize(200, 100);
    EXPECT_EQ(c.getPixels()[5], 0u) << "a larger buffer starts cleared";
}

TEST(AM_Context, ColourStateFromHexNullAndGradients) {
    ktest::ColourTree tree;
    AM_Context c;
    // Colours given in hex are ordered red, green, blue, alpha, so 0x80 is the alpha here. Pixels
    // in the buffer have alpha in the top byte instead.
    c.setColourHex(0xFF000080);
    AM_Colour* paint = c.getPaintColour();
    ASSERT_NE(paint, nullptr);
    EXPECT_FLOAT_EQ(paint->getRed(), 1.0f);
    EXPECT_FLOAT_EQ(paint->getGreen(), 0.0f);
    EXPECT_FLOAT_EQ(paint->getAlpha(), 128 / 255.0f);

    // Null is a valid argument and means opaque black. A null gradient also gives black, but takes
    // its alpha from the last argument.
    c.setColour(nullptr);
    EXPECT_EQ(c.getPaintColour()->getRGBA32(), 0x000000FFu);
    c.setColourFromGradient(nullptr, 0.3f, 0.5f);
    EXPECT_FLOAT_EQ(c.getPaintColour()->getAlpha(), 0.5f);
    EXPECT_FLOAT_EQ(c.getPaintColour()->getRed(), 0.0f);

    // Belonging to a tree is what sets this colour apart: the context keeps the pointer itself, so
    // the later change to blue shows in the paint. The colour therefore has to stay alive while it
    // is the paint.
    auto* owned = new AM_Colour(&tree, "owned", 0x00FF00FF);
    tree.addColour(owned);
    c.setColour(owned);
    EXPECT_EQ(c.getPaintColour(), owned) << "an owned colour is kept by reference";
    owned->setRGBAf(0, 0, 1, 1);
    EXPECT_FLOAT_EQ(c.getPaintColour()->getBlue(), 1.0f);

    AM_Colour temporary;
    temporary.setRGBAf(1, 1, 0, 1);
    // A colour without an owner may go out of scope before the next drawing call, so the context
    // keeps its values and not its address.
    c.setColour(&temporary);
    EXPECT_NE(c.getPaintColour(), &temporary) << "a temporary colour is copied";
    EXPECT_EQ(c.getPaintColour()->getRGBA32(), 0xFFFF00FFu);
}

TEST(AM_Context, ATemporaryGradientIsLoggedAndPaintedPlain) {
    ktest::LogCapture log;
    AM_Context c;
    AM_Colour gradient;
    gradient.setRGBAf(1, 0, 0, 1);
    // A child is what turns a colour into a gradient. The stop is black while the colour itself is
    // red, so the last check shows that the plain paint takes the colour's own value and not that
    // of the stop.
    gradient.addChild(new AM_Colour()); // black stop at 0
    c.setColour(&gradient);
    EXPECT_TRUE(log.contains("temporary colour is gradient, can't paint gradient..."));
    ASSERT_NE(c.getPaintColour(), &gradient);
    EXPECT_FALSE(c.getPaintColour()->isGradient());
    EXPECT_EQ(c.getPaintColour()->getRGBA32(), 0xFF0000FFu);
}

TEST(AM_Context, AdjustedColourTintsTowardsTheReference) {
    AM_Context c;
    AM_Colour grey, red;
    grey.setRGBAf(0.2f, 0.2f, 0.2f, 0.6f);
    red.setRGBAf(1, 0, 0, 1);
    AM_Colour* same = c.adjustedColour(grey);
    EXPECT_FLOAT_EQ(same->getRed(), 0.2f);
    EXPECT_FLOAT_EQ(same->getAlpha(), 0.6f);
    c.setColourReference(&red);
    AM_Colour* tinted = c.adjustedColour(grey);
    // The grey becomes its length times the reference: sqrt(3 x 0.2 x 0.2) = 0.3464 for red, and 0
    // for green because the reference has none.
    EXPECT_NEAR(tinted->getRed(), 0.3464f, 1e-4);
    EXPECT_FLOAT_EQ(tinted->getGreen(), 0.0f);
    EXPECT_FLOAT_EQ(grey.getRed(), 0.2f) << "the colour itself stays";
}

TEST(AM_Context, ClipStackOverflowIsLoggedAndItsPopKeepsTheClip) {
    ktest::LogCapture log;
    AM_Context c;
    c.resize(100, 100);
    // The stack saves eight rectangles, so the pushes with i from 0 to 7 are stored and the one
    // with i = 8 is logged.
    for (int i = 0; i < 9; ++i) {
        c.setClipRect({static_cast<float>(i), 0, 10, 10});
        c.pushClipRect();
    }
    EXPECT_EQ(log.count("clip stack full"), 1);
    // The failed push still counts towards the depth. That keeps pushes and pops paired: the ninth
    // pop uses up the push that saved nothing, and the eighth finds the right rectangle.
    EXPECT_EQ(c.getClipDepth(), 9);
    c.setClipRect({50, 50, 5, 5});
    c.popClipRect(); // the ninth: nothing was saved
    EXPECT_EQ(c.getClipRect().x, 50.0f);
    for (int i = 7; i >= 0; --i) {
        c.popClipRect();
        EXPECT_EQ(c.getClipRect().x, static_cast<float>(i));
    }
    EXPECT_EQ(c.getClipDepth(), 0);
    c.setClipRect({1, 2, 3, 4});
    // A pop at depth 0 changes nothing, so an extra one leaves the current clip in place.
    c.popClipRect();
    EXPECT_EQ(c.getClipRect().x, 1.0f);
}

TEST(AM_Context, IntersectClipRectLeavesNothingForDisjointRectangles) {
    AM_Context c;
    c.resize(100, 100);
    // The clip starts as the 100 x 100 buffer. From x = 10 only 90 of the requested 200 remain,
    // while y from 20 to 50 fits whole.
    c.intersectClipRect({10, 20, 200, 30});
    EXPECT_EQ(c.getClipRect().x, 10.0f);
    EXPECT_EQ(c.getClipRect().width, 90.0f);
    EXPECT_EQ(c.getClipRect().height, 30.0f);
    // Subtracting the edges would give a negative size here; the result has to be held at 0.
    c.intersectClipRect({500, 500, 5, 5});
    EXPECT_EQ(c.getClipRect().width, 0.0f);
    EXPECT_EQ(c.getClipRect().height, 0.0f);
}

// Counts the calls to prepare and keeps the two pointers passed in, so the test can see whether
// adding a light prepares it and with which arguments.
struct Light : AM_IViewLight {
    void prepare(void* a, void* b) override { ++prepared, first = a, second = b; }
    int prepared = 0;
    void* first = nullptr;
    void* second = nullptr;
};
struct Primitive : AM_IViewPrimitive {
    void prepare(void*, void*) override { ++prepared; }
    int prepared = 0;
};

TEST(AM_Context, The33rdLightAndThe257thPrimitiveAreDropped) {
    AM_Context c;
    // The vectors get their full size at once because the context stores the addresses of the
    // elements; growing later could move them.
    std::vector<Light> lights(33);
    std::vector<Primitive> primitives(257);
    int tag = 0;
    for (Light& l : lights)
        c.addLight(&l, &tag, &c);
    for (Primitive& p : primitives)
        c.addPrimitive(&p, nullptr, nullptr);
    EXPECT_EQ(c.getLightCount(), 32);
    EXPECT_EQ(c.getPrimitiveCount(), 256);
    EXPECT_EQ(lights[31].prepared, 1);
    EXPECT_EQ(lights[31].first, &tag);
    EXPECT_EQ(lights[31].second, &c);
    // The limit takes effect before prepare is called, so a light or primitive that is dropped is
    // not touched at all.
    EXPECT_EQ(lights[32].prepared, 0);
    EXPECT_EQ(primitives[256].prepared, 0);
    EXPECT_EQ(c.getLight(5), &lights[5]);
    EXPECT_EQ(c.getPrimitive(255), &primitives[255]);
    c.clearLights();
    c.clearPrimitives();
    EXPECT_EQ(c.getLightCount(), 0);
    EXPECT_EQ(c.getPrimitiveCount(), 0);
}

// A 100 x 40 source: blue on the left half, half-transparent red on the right.
void paintSource(AM_Context& source) {
    // The red half is premultiplied: 0x80800000 is full red at half alpha, with the colour byte
    // already scaled down to 0x80.
    source.resize(100, 40);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 100; ++x)
            source.getPixels()[y * 100 + x] = x < 50 ? 0xFF0000FF : 0x80800000;
}

void fillDestination(AM_Context& destination, int w, int h, uint32_t pixel) {
    // A new size also resets the clip to the whole buffer, so the blend that follows is not
    // limited by an earlier clip.
    destination.resize(w, h);
    std::fill(destination.getPixels(), destination.getPixels() + w * h, pixel);
}

TEST(AM_ContextBlend, NearlyEqualSizeInModeOneIsTheStraightCopy) {
    AM_Context source, destination;
    paintSource(source);
    fillDestination(destination, 120, 50, 0xFFFFFFFF);
    // A width of 100.1 against 100 counts as the same size, so pixels are taken one to one and the
    // copy ends at column 99.
    source.blendContext(destination, {0, 0, 100.1f, 40}, 1);
    const uint32_t* d = destination.getPixels();
    EXPECT_EQ(d[0], 0xFF0000FFu);
    EXPECT_EQ(d[60], 0xFFFF7F7Fu); // 0x80 + R(255 x 127) = 255 for red and alpha, R(255 x 127) for the rest
    EXPECT_EQ(d[100], 0xFFFFFFFFu) << "beyond the source: untouched";
    EXPECT_EQ(d[40 * 120], 0xFFFFFFFFu);
    ktest::writePng("blend_straight", destination);
}

TEST(AM_ContextBlend, NearlyEqualSizeInOtherModesSamplesNearest) {
    AM_Context source, destination;
    paintSource(source);
    fillDestination(destination, 120, 50, 0xFFFFFFFF);
    // The sampling path covers the fractional width, so it also reaches column 100, which the
    // straight copy leaves alone. Multiplying truncates: 255 x 255 >> 8 = 254, hence 0xFE and not
    // 0xFF.
    source.blendContext(destination, {0, 0, 100.1f, 40}, 2);
    const uint32_t* d = destination.getPixels();
    EXPECT_EQ(d[0], 0xFE0000FEu) << "multiply white by opaque blue";
    EXPECT_EQ(d[100], 0xFEFEFEFEu) << "the sample outside the source is 0, multiplied in";
    EXPECT_EQ(d[101], 0xFFFFFFFFu);
}

TEST(AM_ContextBlend, StretchedSamplesBilinear) {
    AM_Context source, destination;
    source.resize(100, 40);
    std::fill(source.getPixels(), source.getPixels() + 4000, 0u);
    source.getPixels()[0] = 0xFF0000FF;
    source.getPixels()[1] = 0xFFFF0000;
    fillDestination(destination, 220, 50, 0x00000000);
    // Twice the source width, so every second column falls between two source pixels. The
    // destination is empty, which leaves nothing but the sampled and weighted source in the
    // result.
    source.blendContext(destination, {0, 0, 200, 40}, 1);
    const uint32_t* d = destination.getPixels();
    EXPECT_EQ(d[0], 0xFD0000FDu) << "weight (255 x 255) >> 8 = 254, (255 x 254 + 127) >> 8 = 253";
    // Halfway between blue and red, each gives about half: 0x7F blue and 0x7E red, and alpha is
    // their sum, 127 + 126 = 253 = 0xFD.
    EXPECT_EQ(d[1], 0xFD7E007Fu) << "fx = 127: weights 127 and 126";
    EXPECT_EQ(d[2], 0xFDFD0000u);
    ktest::writePng("blend_bilinear", destination);
}

TEST(AM_ContextBlend, DrawContextUsesTheDestinationsModeAndRespectsItsClip) {
    AM_Context source, destination, empty;
    paintSource(source);
    fillDestination(destination, 120, 50, 0xFFFFFFFF);
    destination.setBlendMode(AM_BlendMode::kErase);
    // Mode 0 stands for the mode set on the destination, here erase.
    source.drawContext(destination, {0, 0, 100, 40}, 0);
    EXPECT_EQ(destination.getPixels()[0], 0x00000000u) << "erase with an opaque source";

    fillDestination(destination, 120, 50, 0xFFFFFFFF);
    // The clip covers rows 45 to 49 and the source only rows 0 to 39, so the two do not meet. The
    // explicit mode 1 replaces the erase mode that is still set, and a pixel drawn by mistake
    // would show in blue or red.
    destination.setClipRect({0, 45, 120, 5});
    source.drawContext(destination, {0, 0, 100, 40}, 1);
    for (int i = 0; i < 120 * 50; ++i)
        ASSERT_EQ(destination.getPixels()[i], 0xFFFFFFFFu) << i;

    destination.setClipRect({0, 0, 120, 50});
    // A context without a buffer is accepted on either side: as the source it draws nothing, and
    // as the destination it takes nothing.
    empty.drawContext(destination, {0, 0, 100, 40}, 1);
    source.drawContext(empty, {0, 0, 100, 40}, 1);
    EXPECT_EQ(destination.getPixels()[0], 0xFFFFFFFFu);
}

TEST(AM_ContextBlend, TheOriginAndAnOffsetRectanglePlaceTheCopy) {
    AM_Context source, destination;
    paintSource(source);
    fillDestination(destination, 120, 50, 0x00000000);
    // The origin is added to the rectangle: (5 + 10, 3 + 2) puts the first source pixel at column
    // 15 of row 5. The last of its 100 columns is therefore 114, and the pixels just outside these
    // edges have to stay 0.
    destination.setOrigin(5, 3);
    source.blendContext(destination, {10, 2, 100, 40}, 1);
    const uint32_t* d = destination.getPixels();
    EXPECT_EQ(d[5 * 120 + 14], 0u);
    EXPECT_EQ(d[5 * 120 + 15], 0xFF0000FFu);
    EXPECT_EQ(d[4 * 120 + 15], 0u);
    EXPECT_EQ(d[5 * 120 + 114], 0x80800000u);
    EXPECT_EQ(d[5 * 120 + 115], 0u);
}

} // namespace
