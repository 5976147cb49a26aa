// One sheet for a person to look at: a stack with blur and HSV layers, the three filters on a drawn
// panel, Perlin noise grey and through a gradient, a scene of placed graphics, and a sphere, a
// ripple-capped cylinder and a bevelled box under two lights.
#include "FilterRig.h"

#include "controls/AM_ViewShading.h"
#include "controls/AM_View_BumpFilter.h"
#include "controls/AM_View_GraphicsPlotter.h"
#include "controls/AM_View_Shadow.h"
#include "controls/AM_View_StandardFilter.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_PerlinNoise.h"
#include "graphics/AM_View_StackElement.h"
#include "graphics/AM_View_StackGraphic.h"
#include "graphics/PngWriter.h"
#include "params/ParameterInfo.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace kfilter;
using kpane::PaneEditor;

namespace {

// Cell side in pixels. The sheet is 5 by 2 cells, 800 by 320. A piece one cell wide and half a
// cell high is 160 by 80, so two of them stack in one cell.
constexpr int kSheetCell = 160;

// Lays a piece over the sheet with its corner at x0, y0. The loops clip at the right and bottom
// edges only, so x0 and y0 must not be negative. The piece's colour is added without being scaled
// by its alpha, so its pixels are taken as premultiplied. With alpha 128, a piece channel of 64
// over a sheet channel of 56 gives 64 + ((56 * 127 + 127) >> 8) = 64 + 28 = 92.
void blit(AM_Context& sheet, const AM_Context& piece, int x0, int y0) {
    for (int y = 0; y < piece.getHeight() && y0 + y < sheet.getHeight(); ++y)
        for (int x = 0; x < piece.getWidth() && x0 + x < sheet.getWidth(); ++x) {
            // Rows are stepped by the row length, not the width, because the two may differ.
            const uint32_t p = piece.getPixels()[static_cast<std::size_t>(y) * piece.getRowLength() + x];
            uint32_t& d = px(sheet, x0 + x, y0 + y);
            const uint32_t a = p >> 24;
            uint32_t out = 0;
            // The four bytes, alpha included, go through the same sum. The final mask keeps a sum
            // above 255 from spilling into the next channel; it wraps instead of saturating.
            for (int sh = 0; sh < 32; sh += 8)
                out |= ((((p >> sh) & 0xFFu) + ((((d >> sh) & 0xFFu) * (255u - a) + 127u) >> 8)) & 0xFFu)
                       << sh;
            d = out;
        }
}

// A plotter that reads its scene from a local byte block instead of an engine, so the test can
// write the entries straight into memory.
class SheetScene : public AM_View_GraphicsPlotter {
public:
    using AM_View_GraphicsPlotter::AM_View_GraphicsPlotter;
    // Hands out the block for port 0 alone, and only once a parameter is connected there. Until
    // then, and for other ports, the result is null.
    const void* getParameterValuePointer(int n) override {
        return n == 0 && ports[0].parameter ? block : nullptr;
    }
    // Entries of 20 bytes fill the block from the start and the 8-byte count sits at offset 320,
    // which leaves room for 16 entries before it. Zero-filled, so it reads as an empty scene until
    // the count is written.
    unsigned char block[329] = {};
};

} // namespace

// Each section draws into a context of its own and is then copied to its column: stack 0, filters
// 1, noise 2, scene 3, solids 4. A section therefore cannot paint over its neighbour, and its
// coordinates start at 0, 0.
TEST(GraphicsControlsSheet, WritesThePicture) {
    PaneEditor e(800, 400);
    auto sheet = makeContext(e, 5 * kSheetCell, 2 * kSheetCell);
    fillRect(*sheet, 0, 0, 5 * kSheetCell, 2 * kSheetCell, 0xFF303038u);
    // Both graphics are used twice, as layers of the stack and as the images of the placed scene.
    auto* red = new SolidGraphic(e.manager.get(), "SheetRed", 0xe04040ffu, 70, 50);
    auto* gold = new SolidGraphic(e.manager.get(), "SheetGold", 0xe0c030ffu, 50, 70);
    e.manager->addGraphic(red);
    e.manager->addGraphic(gold);

    // Stack: a sharp red block over a blurred, hue-shifted gold one.
    {
        auto* stack = new AM_View_StackGraphic(e.manager.get(), 0);
        e.manager->addGraphic(stack);
        auto* root = new AM_View_StackFolder();
        stack->addElement(root);
        auto* blur = new AM_View_StackBlur(e.manager.get(), 0);
        blur->blur = 80.0f;
        auto* hsv = new AM_View_StackHSV(e.manager.get(), 0);
        hsv->hue = 150.0f;
        e.manager->addGraphic(blur);
        e.manager->addGraphic(hsv);
        // Wraps a graphic in an image element placed at r and appends it to the folder, so the
        // order of the calls is the order of the layers.
        auto add = [root](AM_Graphic* g, const AM_Rect& r) {
            auto* i = new AM_View_StackImage();
            i->setGraphic(g, nullptr);
            i->bounds = r;
            root->addChild(i);
        };
        // Layers are listed from the top down. Red comes before the two filters and stays sharp,
        // while gold comes after them and is blurred and shifted. The blocks overlap from x 70 to
        // 80 and y 80 to 100, which makes the order visible.
        add(red, {70, 80, 70, 50});
        add(blur, {0, 0, kSheetCell, kSheetCell});
        add(hsv, {0, 0, kSheetCell, kSheetCell});
        add(gold, {30, 30, 50, 70});
        stack->prepareStack({0, 0, kSheetCell, kSheetCell});
        auto c = makeContext(e, kSheetCell, kSheetCell);
        stack->drawFrame(*c, {0, 0, kSheetCell, kSheetCell}, 1.0f, 0.0f, 1.0f);
        blit(*sheet, *c, 0, 0);
    }
    // Filters on a drawn panel: shadow with highlight and shade, bump, and a standard overlay.
    {
        AM_View_Pane* pane = e.pane({0, 0, kSheetCell, kSheetCell});
        auto* s = new AM_View_Shadow(e.manager.get(), {0, 0, 4, 4});
        s->highLight = 1.0f, s->shade = 1.0f, s->depth = 0.5f, s->softness = 0.5f, s->distance = 6.0f;
        auto* b = new AM_View_BumpFilter(e.manager.get(), {0, 0, 4, 4});
        auto* f = new AM_View_StandardFilter(e.manager.get(), {0, 0, 4, 4});
        auto* tint = new AM_Colour(e.manager.get(), "SheetTint", 0x3060FF60u);
        e.manager->addColour(tint);
        f->setColour(tint, AM_View_StandardFilter::kColourOverlay);
        f->colourBlendMode = 4;
        // The casts give the braced list one element type; without them the three different
        // pointer types would not compile.
        for (AM_ViewControl* c : {static_cast<AM_ViewControl*>(s), static_cast<AM_ViewControl*>(b),
                                  static_cast<AM_ViewControl*>(f)})
            pane->addChild(c, AM_ViewControl::kAllLayers, false);
        e.show();
        // Returns a freshly drawn panel on each call, so the shadow and the bump start from the
        // same picture and neither sees the other's result.
        auto panel = [&] {
            auto c = makeContext(e, kSheetCell, kSheetCell / 2);
            fillRect(*c, 20, 12, 120, 50, 0xFFA0A0B0u);
            fillRect(*c, 40, 24, 30, 26, 0xFF606080u);
            return c;
        };
        auto one = panel(), two = panel();
        s->paintShadow(*one);
        blit(*sheet, *one, kSheetCell, 0);
        // Bump and overlay share one context, and the overlay runs second, so it tints the already
        // embossed panel.
        b->applyBump(*two);
        f->applyTo(*two);
        blit(*sheet, *two, kSheetCell, kSheetCell / 2);
    }
    // Perlin noise, grey and through a gradient.
    {
        auto grey = makeContext(e, kSheetCell, kSheetCell / 2),
             tinted = makeContext(e, kSheetCell, kSheetCell / 2);
        fillRect(*grey, 0, 0, kSheetCell, kSheetCell / 2, 0xFFFFFFFFu);
        fillRect(*tinted, 0, 0, kSheetCell, kSheetCell / 2, 0xFFFFFFFFu);
        AM_paintPerlinNoise(*grey, 4.0f, 4.0f, 2.0f, 2.0f, 6);
        // The gradient is a colour with a child stop: the parent gives the first colour and the
        // child, at location 1, the far end.
        auto* gradient = new AM_Colour(e.manager.get(), "SheetSky", 0x102060FFu);
        auto* stop = new AM_Colour(e.manager.get(), "SheetSun", 0xFFD040FFu);
        stop->setLocation(1.0f);
        gradient->addChild(stop);
        e.manager->addColour(gradient);
        AM_paintPerlinNoiseGradient(*tinted, 3.0f, 3.0f, 2.0f, 2.0f, 8, gradient);
        blit(*sheet, *grey, 2 * kSheetCell, 0);
        blit(*sheet, *tinted, 2 * kSheetCell, kSheetCell / 2);
    }
    // A scene of placed graphics.
    {
        ParameterInfo info("Scene", "Scene", 4, 0, 329, 0, "");
        auto* scene = new SheetScene(e.manager.get(), {0, 0, kSheetCell, kSheetCell});
        e.top->addChild(scene, AM_ViewControl::kAllLayers, false);
        scene->setGraphic(red, 0);
        scene->setGraphic(gold, 1);
        // Without this connection getParameterValuePointer returns null and the block is not
        // reached.
        scene->connectParameterPort(0, &info);
        // The third column is the graphic's index as passed to setGraphic: 0 for red, 1 for gold.
        // The other four are stored as floats.
        const float entries[5][5] = {{0.3f, 0.3f, 0, 1.0f, 0.8f},
                                     {0.7f, 0.35f, 1, 0.7f, 0.6f},
                                     {0.5f, 0.7f, 0, 0.5f, 1.2f},
                                     {0.2f, 0.8f, 1, 1.0f, 0.4f},
                                     {0.8f, 0.8f, 0, 0.3f, 0.5f}};
        for (int i = 0; i < 5; ++i) {
            // The index is stored as a 32-bit integer, so it has to be converted before its bytes
            // are copied.
            const int32_t slot = static_cast<int32_t>(entries[i][2]);
            // Record layout: two floats at offset 0, the index at 8, two floats at 12. Entry 4
            // thus fills bytes 80 to 99. Copying bytes avoids any alignment demand on the char
            // array.
            std::memcpy(scene->block + i * 20, &entries[i][0], 8);
            std::memcpy(scene->block + i * 20 + 8, &slot, 4);
            std::memcpy(scene->block + i * 20 + 12, &entries[i][3], 8);
        }
        const uint64_t count = 5;
        std::memcpy(scene->block + 320, &count, 8);
        auto c = makeContext(e, kSheetCell, kSheetCell);
        scene->paint(*c);
        blit(*sheet, *c, 3 * kSheetCell, 0);
    }
    // Sphere, ripple-capped cylinder and bevelled box under two lights.
    {
        auto c = makeContext(e, kSheetCell, 2 * kSheetCell);
        // Both lights have the same bounds; their x, y and z fields are what set them apart.
        auto* warm = new AM_ViewLight(e.manager.get(), {72, 72, 16, 16});
        warm->x = -7.0f, warm->y = -7.0f, warm->z = 12.0f;
        auto* cool = new AM_ViewLight(e.manager.get(), {72, 72, 16, 16});
        cool->x = 8.0f, cool->y = 3.0f, cool->z = 9.0f;
        cool->brightness = 0.6f;
        cool->setColour(e.manager->findColour("blue"), 0);
        auto* sphere = new AM_ViewPrimitive(e.manager.get(), {40, 10, 80, 80});
        sphere->baseShape = AM_ViewPrimitive::kSphere;
        sphere->radius = 0.45f;
        sphere->extrusion = 0.0f;
        // No base shape is set here, unlike for the sphere and the box, so the cylinder relies on
        // the default.
        auto* cylinder = new AM_ViewPrimitive(e.manager.get(), {20, 100, 70, 70});
        cylinder->capStyle = AM_ViewPrimitive::kRipples;
        cylinder->anisotropyDensity = 0.3f;
        cylinder->anisotropyHeight = 1.0f;
        auto* box = new AM_ViewPrimitive(e.manager.get(), {90, 200, 60, 100});
        box->baseShape = AM_ViewPrimitive::kBox;
        box->bevel = 0.6f;
        box->extent2 = 0.45f;
        for (AM_ViewControl* k : {static_cast<AM_ViewControl*>(warm), static_cast<AM_ViewControl*>(cool),
                                  static_cast<AM_ViewControl*>(sphere),
                                  static_cast<AM_ViewControl*>(cylinder), static_cast<AM_ViewControl*>(box)})
            e.top->addChild(k, AM_ViewControl::kAllLayers, false);
        c->addLight(warm, nullptr, nullptr);
        c->addLight(cool, nullptr, nullptr);
        // All solids are registered in a loop of their own, so the context holds both lights and
        // all three solids before the first one renders. Merging the two loops would render the
        // sphere before the others are known.
        for (AM_ViewPrimitive* p : {sphere, cylinder, box})
            c->addPrimitive(p, nullptr, nullptr);
        for (AM_ViewPrimitive* p : {sphere, cylinder, box})
            p->render(*c);
        blit(*sheet, *c, 4 * kSheetCell, 0);
    }
    // The only check is that the picture was written; its content is left to the eye.
    EXPECT_FALSE(ktest::writePng("graphics-controls", *sheet).empty());
}
