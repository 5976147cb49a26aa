// Drawing PNG graphics: unscaled at their own width (opaque copied, transparent blended), through at
// most sixteen pre-scaled copies otherwise, the messages that drop copies and load images, and the
// turned or faded draw.
#include "graphics/AM_AGG_Graphic.h"

#include "graphics/AM_PixMapCache.h"
#include "graphics/GraphicOwner.h"
#include "graphics/PngWriter.h"
#include "support/LogCapture.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace pngdrawtest {

// Indexes by the row length rather than the width, so padded rows still give the right pixel.
// Nothing checks the range: x and y must lie inside the context.
uint32_t at(const AM_Context& c, int x, int y) {
    return c.getPixels()[y * c.getRowLength() + x];
}
// Pixels are read as 0xAARRGGBB: shift 24 gives alpha, 16 red, 8 green and 0 blue.
int channel(uint32_t p, int shift) {
    return static_cast<int>((p >> shift) & 0xFF);
}

void fill(AM_Context& c, uint32_t value) {
    for (int i = 0; i < c.getRowLength() * c.getHeight(); ++i)
        c.getPixels()[i] = value;
}

TEST(AM_AGG_GraphicDraw, AtItsOwnWidthOpaqueIsCopiedAndTransparentBlended) {
    ktest::GraphicOwner owner;
    AM_AGG_Graphic opaque(&owner, ktest::pngFixture("rgb.png"), "rgb.png", 0);
    AM_AGG_Graphic clear(&owner, ktest::pngFixture("rgba.png"), "rgba.png", 0);
    for (AM_AGG_Graphic* g : {&opaque, &clear}) {
        AM_AGG_Context c(8, 4);
        fill(c, 0xFF102030);
        // Image pixel (i, j) lands on (2 + i, 1 + j). The check at (4, 2) therefore reads image
        // pixel (2, 1), while (0, 0) lies outside the rectangle and must keep the background.
        g->draw(c, {2, 1, 4, 2}, 1.0f);
        EXPECT_EQ(g->getCopyCount(), 0);
        EXPECT_EQ(owner.contextsMade, 0);
        EXPECT_EQ(at(c, 0, 0), 0xFF102030u);
        if (g == &opaque) {
            EXPECT_EQ(at(c, 2, 1), 0xFFFF0000u); // red, top left of the image
            EXPECT_EQ(at(c, 4, 2), 0xFF0A141Eu); // the transparent pixel's colour, copied as opaque
        } else {
            EXPECT_NEAR(channel(at(c, 2, 1), 16), 255, 1); // blended: within the blend's rounding
            EXPECT_EQ(channel(at(c, 2, 1), 0), 0);
            const uint32_t kept = at(c, 4, 2); // alpha 0: the background stays (within rounding)
            EXPECT_NEAR(channel(kept, 16), 0x10, 1);
            EXPECT_NEAR(channel(kept, 0), 0x30, 1);
            const uint32_t half = at(c, 3, 2); // (128, 64, 32) at alpha 128 over (16, 32, 48)
            // Red comes to (16384 + 2032) / 256 = 71 and blue to (4096 + 6096) / 256 = 39 in
            // integer division.
            EXPECT_NEAR(channel(half, 16), (128 * 128 + 16 * 127) / 256, 2);
            EXPECT_NEAR(channel(half, 0), (32 * 128 + 48 * 127) / 256, 2);
        }
    }
}

TEST(AM_AGG_GraphicDraw, OtherWidthsKeepSixteenCopiesThenDrawDirectly) {
    ktest::LogCapture log;
    ktest::GraphicOwner owner;
    AM_AGG_Graphic g(&owner, ktest::pngFixture("frame-red.png"), "frame-red.png", 0);
    AM_AGG_Context c(32, 32);
    // These are seventeen different widths, none of them the image's own 4. Sixteen get a copy;
    // the last, 21, finds no room, logs the message and must still be drawn correctly.
    for (int w = 5; w <= 21; ++w) {
        fill(c, 0);
        g.draw(c, {0, 0, static_cast<float>(w), static_cast<float>(w)}, 1.0f);
        EXPECT_EQ(at(c, w / 2, w / 2), 0xFFFF0000u) << "width " << w;
        // Looks two pixels past the right edge, so the pixel next to the edge is not tested. The
        // widest case reads column 23, still inside the 32.
        EXPECT_EQ(at(c, w + 2, 0), 0u) << "width " << w;
    }
    EXPECT_EQ(g.getCopyCount(), 16);
    EXPECT_EQ(owner.contextsMade, 16);
    EXPECT_EQ(log.count("no cache for frame-red.png"), 1);
    g.draw(c, {0, 0, 7, 7}, 1.0f); // an existing copy is used again
    // With all sixteen places taken, width 7 must still be served from its copy, without a new
    // context or a second log line.
    EXPECT_EQ(owner.contextsMade, 16);
    EXPECT_EQ(log.count("no cache for frame-red.png"), 1);

    g.receiveMessage(nullptr, AM_Graphic::kMsgDropCopies, 0, nullptr);
    EXPECT_EQ(g.getCopyCount(), 0);
    // Dropping the copies frees their places, so a width drawn afterwards gets a fresh copy.
    g.draw(c, {0, 0, 7, 7}, 1.0f);
    EXPECT_EQ(g.getCopyCount(), 1);
    ktest::writePng("png-graphic-scaled", c);
}

TEST(AM_AGG_GraphicDraw, ScaleOfTheContextCountsForTheTargetWidth) {
    ktest::GraphicOwner owner;
    AM_AGG_Graphic g(&owner, ktest::pngFixture("frame-red.png"), "frame-red.png", 0);
    AM_AGG_Context c(16, 16);
    c.setScale(2.0f);
    g.draw(c, {0, 0, 2, 2}, 1.0f); // 4 pixels wide: its own width
    EXPECT_EQ(g.getCopyCount(), 0);
    // 3 units at scale 2 make 6 pixels, which is not the image's own 4, so a copy is made.
    g.draw(c, {0, 0, 3, 3}, 1.0f);
    EXPECT_EQ(g.getCopyCount(), 1);
}

TEST(AM_AGG_GraphicDraw, LoadMessageLoadsUsedGraphicsWhileTheCounterIsBelowTen) {
    struct Case {
        bool used;
        int32_t counter;
        bool loads;
    };
    // The limit is exclusive: 9 still loads and takes the counter to 10, while 10 does not load.
    // In the last case the counter would allow it, so the missing user alone holds the load back.
    for (const Case& k :
         {Case{true, 0, true}, Case{true, 9, true}, Case{true, 10, false}, Case{false, 0, false}}) {
        ktest::GraphicOwner owner;
        auto* g = new AM_AGG_Graphic(&owner, ktest::pngFixture("rgb.png"), "rgb.png", 0);
        owner.addGraphic(g);
        if (k.used) g->addUser();
        int32_t counter = k.counter;
        // The counter is passed by address, and a graphic that loads adds one to it.
        owner.broadcast(AM_Graphic::kMsgLoadNow, &counter);
        EXPECT_EQ(g->isLoaded(), k.loads) << k.used << " " << k.counter;
        EXPECT_EQ(counter, k.counter + (k.loads ? 1 : 0));
        // Loaded graphics are not counted again.
        owner.broadcast(AM_Graphic::kMsgLoadNow, &counter);
        EXPECT_EQ(counter, k.counter + (k.loads ? 1 : 0));
    }
}

TEST(AM_AGG_GraphicDraw, OpacityOrRotationGoThroughTheTurnedDraw) {
    ktest::GraphicOwner owner;
    AM_AGG_Graphic red(&owner, ktest::pngFixture("frame-red.png"), "frame-red.png", 0);
    AM_AGG_Context faded(4, 4);
    // The last two arguments are the angle in degrees and the opacity. Half opacity brings both
    // alpha and red to about 127.5, so the pixel left in the empty context is premultiplied.
    red.drawFrame(faded, {0, 0, 4, 4}, 1.0f, 0.0f, 0.5f);
    EXPECT_NEAR(channel(at(faded, 1, 1), 24), 128, 2);
    EXPECT_NEAR(channel(at(faded, 1, 1), 16), 128, 2);

    AM_AGG_Graphic image(&owner, ktest::pngFixture("rgb.png"), "rgb.png", 0);
    AM_AGG_Context turned(4, 2);
    image.drawFrame(turned, {0, 0, 4, 2}, 1.0f, 180.0f, 1.0f);
    // Half a turn: the bottom right pixel (200, 100, 50) comes to the top left.
    const uint32_t p = at(turned, 0, 0);
    EXPECT_NEAR(channel(p, 16), 200, 3);
    EXPECT_NEAR(channel(p, 8), 100, 3);
    EXPECT_NEAR(channel(p, 0), 50, 3);

    AM_AGG_Context plain(4, 2);
    image.drawFrame(plain, {0, 0, 4, 2}, 1.0f, 0.0f, 1.0f);
    EXPECT_EQ(at(plain, 0, 0), 0xFFFF0000u);
}

TEST(AM_AGG_GraphicDraw, ReloadReadsThePixelsAgainWithTheNewGamma) {
    ktest::GraphicOwner owner;
    AM_AGG_Graphic g(&owner, ktest::pngFixture("grey-ramp.png"), "grey-ramp.png", 0);
    EXPECT_FALSE(g.reload(false)); // not loaded: only the walk
    EXPECT_FALSE(g.isLoaded());
    ASSERT_TRUE(g.ensureLoaded());
    EXPECT_EQ(g.getPixelMapRef().pixels[2] & 0xFF, 128u);
    owner.gamma = 4;
    EXPECT_FALSE(g.reload(true));
    ASSERT_TRUE(g.isLoaded());
    // By the gamma formula of the load tests the exponent is 1 / (0.45455 x 1.9), about 1.158,
    // which takes 128 to about 115.
    EXPECT_LT(g.getPixelMapRef().pixels[2] & 0xFF, 120u); // "darker": 1.9
}

TEST(AM_AGG_GraphicDraw, GammaChangeReloadsEveryGraphicOfASharedFile) {
    ktest::GraphicOwner owner;
    // The cache is shared by the whole process, so the test compares with the count at its start
    // instead of assuming an empty cache.
    const int entries = AM_PixMapCache::entryCount();
    auto* first = new AM_AGG_Graphic(&owner, ktest::pngFixture("grey-ramp.png"), "grey-ramp.png", 0);
    auto* second = new AM_AGG_Graphic(&owner, ktest::pngFixture("grey-ramp.png"), "grey-ramp.png", 1);
    owner.addGraphic(first);
    owner.addGraphic(second);
    ASSERT_TRUE(first->ensureLoaded() && second->ensureLoaded());
    owner.gamma = 4;                        // "darker"
    EXPECT_FALSE(owner.root->reload(true)); // as the view manager does on the graphic root
    ASSERT_TRUE(first->isLoaded() && second->isLoaded());
    EXPECT_LT(first->getPixelMapRef().pixels[2] & 0xFF, 120u);
    EXPECT_LT(second->getPixelMapRef().pixels[2] & 0xFF, 120u);
    // The same pointer and one added entry show that both graphics share the pixels read again,
    // rather than one of them keeping a set of its own.
    EXPECT_EQ(first->getPixelMapRef().pixels, second->getPixelMapRef().pixels);
    EXPECT_EQ(AM_PixMapCache::entryCount(), entries + 1);
}

} // namespace pngdrawtest
