// Graphic cursors: the picture drawn offscreen at the effective size, its fitting into the server's
// best cursor size, and (under the private Xvfb) the colour cursor a window shows.
// GoogleTest ahead of Xlib, whose macros (None, Bool) would break its templates.
#include <gtest/gtest.h>

#include "TestEditor.h"
#include "XHost.h"
#include "graphics/AM_Graphic.h"
#include "platform/AM_WindowCursor.h"
#include "platform/AM_WindowsWindow.h"
#include "platform/x11/AM_X11Backend.h"

#include <X11/extensions/Xfixes.h>

namespace {

// Four quadrants, one of them half transparent, so that premultiplying and orientation both show.
class CursorQuadrants : public AM_Graphic {
public:
    // The width and height are the graphic's own size. The shrinking test passes no size and gets
    // a 128 pixel wide picture from a 128 x 64 graphic; the other tests here that draw it first
    // pass a size pair, which wins over these values.
    CursorQuadrants(float w, float h) : AM_Graphic(nullptr, 0) {
        setName("Quadrants");
        width = w, height = h;
    }
    // The quadrants are cut from the rectangle handed in, not from the graphic's own size, so they
    // follow the size being drawn: in a 32 x 16 rectangle each is 16 x 8.
    void drawFrame(AM_Context& context, const AM_Rect& r, float, float, float) override {
        const float hw = r.width / 2, hh = r.height / 2;
        const struct {
            AM_Rect rect;
            // Colours go in as RRGGBBAA but the tests read pixels as AARRGGBB, so red 0xFF0000FF
            // is expected back as 0xFFFF0000.
            uint32_t rgba;
        } parts[4] = {{{r.x, r.y, hw, hh}, 0xFF0000FFu},
                      {{r.x + hw, r.y, hw, hh}, 0x00FF0080u},
                      {{r.x, r.y + hh, hw, hh}, 0x0000FFFFu},
                      {{r.x + hw, r.y + hh, hw, hh}, 0xFFFFFFFFu}};
        for (const auto& p : parts) {
            context.setColourHex(p.rgba);
            context.fillRect(p.rect);
        }
    }
};

uint32_t cursorPixel(const AM_WindowCursorPicture& p, int x, int y) {
    // Rows lie one after another without padding: (4, 12) in a 32 wide picture is index 388.
    // Nothing checks the range here, so callers settle the size first.
    return p.pixels[static_cast<std::size_t>(y * p.width + x)];
}

TEST(AM_WindowCursor, PictureIsDrawnPremultipliedAtTheEffectiveSize) {
    CursorQuadrants graphic(16, 8);
    AM_WindowCursor cursor;
    // The pair doubles the 16 x 8 graphic, but the hotspot is already in pixels of the final size:
    // 5.7 becomes 5, not 11.
    cursor.createFromGraphic("Quad", &graphic, 5.7f, 3.2f, std::make_pair(32.0f, 16.0f));
    const AM_WindowCursorRecord* r = cursor.getRecord();
    ASSERT_NE(r, nullptr);
    ASSERT_TRUE(r->hasNative());
    EXPECT_EQ(r->pixelWidth, 32);
    EXPECT_EQ(r->pixelHeight, 16);
    const AM_WindowCursorPicture p = AM_WindowCursor::pictureFor(*r, 0, 0);
    ASSERT_EQ(p.width, 32);
    EXPECT_EQ(p.hotspotX, 5) << "hotspot cut to whole pixels";
    EXPECT_EQ(p.hotspotY, 3);
    EXPECT_EQ(cursorPixel(p, 4, 4), 0xFFFF0000u);
    // (24, 4) lies in the half transparent quadrant, x 16 to 31 and y 0 to 7. Its alpha is 0x80 =
    // 128 and full green becomes 255 * 128 / 255 = 128; the tolerance of one leaves room for
    // rounding.
    const uint32_t half = cursorPixel(p, 24, 4);
    EXPECT_NEAR(static_cast<int>(half >> 24), 128, 1);
    EXPECT_NEAR(static_cast<int>(half >> 8 & 255), 128, 1) << "colour multiplied by alpha";
    EXPECT_EQ(half >> 16 & 255, 0u);
    EXPECT_EQ(cursorPixel(p, 4, 12), 0xFF0000FFu);
    EXPECT_EQ(cursorPixel(p, 28, 12), 0xFFFFFFFFu);
}

TEST(AM_WindowCursor, APictureAboveTheServersSizeShrinksWithItsHotspot) {
    CursorQuadrants graphic(128, 64);
    AM_WindowCursor cursor;
    cursor.createFromGraphic("Big", &graphic, 100.0f, 40.0f);
    const AM_WindowCursorRecord* r = cursor.getRecord();
    ASSERT_EQ(r->pixelWidth, 128);
    const struct {
        int maxW, maxH, w, h, hx, hy;
    } cases[] = {
        {64, 64, 64, 32, 50, 20},     // the wider side decides
        {128, 16, 32, 16, 25, 10},    // the taller side decides
        {256, 256, 128, 64, 100, 40}, // fits: unchanged
        {0, 0, 128, 64, 100, 40},     // no limit known
    };
    // One factor serves both sides and the hotspot, so the shape is kept. For a 64 x 64 limit the
    // sides allow 64 / 128 = 0.5 and 64 / 64 = 1; the smaller wins, giving 64 x 32 and the hotspot
    // (50, 20).
    for (const auto& c : cases) {
        const AM_WindowCursorPicture p = AM_WindowCursor::pictureFor(*r, c.maxW, c.maxH);
        EXPECT_EQ(p.width, c.w) << c.maxW << "x" << c.maxH;
        EXPECT_EQ(p.height, c.h) << c.maxW << "x" << c.maxH;
        EXPECT_EQ(p.hotspotX, c.hx) << c.maxW << "x" << c.maxH;
        EXPECT_EQ(p.hotspotY, c.hy) << c.maxW << "x" << c.maxH;
        ASSERT_EQ(p.pixels.size(), static_cast<std::size_t>(c.w * c.h));
        EXPECT_EQ(cursorPixel(p, 1, 1), 0xFFFF0000u) << "the same picture, smaller";
        EXPECT_EQ(cursorPixel(p, c.w - 2, c.h - 2), 0xFFFFFFFFu);
    }
    AM_WindowCursor outside;
    // Both coordinates miss the 128 x 64 picture on opposite sides, so both ends of the range are
    // tried: 500 ends at width - 1 = 127 and -3 at 0.
    outside.createFromGraphic("Edge", &graphic, 500.0f, -3.0f);
    const AM_WindowCursorPicture kept = AM_WindowCursor::pictureFor(*outside.getRecord(), 0, 0);
    EXPECT_EQ(kept.hotspotX, 127) << "a hotspot stays on the picture";
    EXPECT_EQ(kept.hotspotY, 0);
}

TEST(AM_WindowCursorWindow, AWindowShowsTheColourCursorDrawnOffscreen) {
    std::string why;
    ASSERT_TRUE(ktest::ensureXvfb(&why)) << why;
    ktest::XHost host;
    ASSERT_NE(host.dpy, nullptr);
    int fixesEvent = 0, fixesError = 0;
    ASSERT_TRUE(XFixesQueryExtension(host.dpy, &fixesEvent, &fixesError));
    CursorQuadrants graphic(12, 10);
    AM_WindowCursor cursor;
    cursor.createFromGraphic("Quad", &graphic, 7.9f, 2.5f, std::make_pair(24.0f, 20.0f));
    ktest::TestEditor editor(120, 100);
    editor.cursor = &cursor;
    AM_WindowsWindow window(120, 100, nullptr, &editor);
    AM_X11::Backend* backend = AM_X11::Backend::instance();
    ASSERT_NE(backend, nullptr);
    const Window xw = AM_X11::toWindow(window.getHandle());
    ASSERT_TRUE(backend->waitUntil([&] { return host.viewable(xw); }, 3000));
    // The server reports the cursor showing at the pointer's place, so the pointer has to be
    // inside the window, and the warp done, before the image is read.
    XWarpPointer(host.dpy, 0, xw, 0, 0, 0, 0, 60, 50);
    XSync(host.dpy, False);
    ASSERT_TRUE(window.onSetCursor());
    // The cursor is set on the editor's connection and read on the host's. Requests of two
    // connections have no order between them, so this one is brought up to date first.
    XSync(backend->display(), False);

    const AM_WindowCursorPicture offscreen = AM_WindowCursor::pictureFor(*cursor.getRecord(), 0, 0);
    XFixesCursorImage* shown = nullptr;
    backend->waitUntil(
        [&] {
            // Each try allocates a new image, so the one before is freed first. The last stays for
            // the checks below, even when the wait ran out with the wrong size.
            if (shown) XFree(shown);
            shown = XFixesGetCursorImage(host.dpy);
            return shown && shown->width == 24 && shown->height == 20;
        },
        2000);
    ASSERT_NE(shown, nullptr);
    ASSERT_EQ(shown->width, 24);
    ASSERT_EQ(shown->height, 20);
    EXPECT_EQ(shown->xhot, 7);
    EXPECT_EQ(shown->yhot, 2);
    int differing = 0;
    // XFixes stores each 32-bit pixel in an unsigned long, which is 64 bits wide on 64-bit Linux,
    // so the two buffers can't be compared as raw memory.
    for (int i = 0; i < 24 * 20; ++i)
        differing += static_cast<uint32_t>(shown->pixels[i]) != offscreen.pixels[static_cast<std::size_t>(i)];
    EXPECT_EQ(differing, 0) << "the server's cursor holds the offscreen picture";
    XFree(shown);

    // A change replaces the record: the old native cursor goes with it and the new one is shown.
    const int live = backend->errorCount();
    cursor.resize(12.0f, 10.0f);
    ASSERT_TRUE(window.onSetCursor());
    XSync(backend->display(), False);
    // The image was freed above; without this reset the first try would free it again.
    shown = nullptr;
    backend->waitUntil(
        [&] {
            if (shown) XFree(shown);
            shown = XFixesGetCursorImage(host.dpy);
            return shown && shown->width == 12;
        },
        2000);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->width, 12);
    EXPECT_EQ(static_cast<uint32_t>(shown->pixels[0]), 0xFFFF0000u);
    XFree(shown);
    EXPECT_EQ(backend->errorCount(), live);
    editor.cursor = nullptr;
}

} // namespace
