// The standard filter, the bump filter and the shadow on small offscreen contexts, with expected
// bytes from the context operations called directly or from the filters' formulas.
#include "FilterRig.h"

#include "controls/AM_View_BumpFilter.h"
#include "controls/AM_View_Shadow.h"
#include "controls/AM_View_StandardFilter.h"
#include "graphics/AM_BlendMode.h"
#include "graphics/AM_Colour.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

using namespace kfilter;
using kpane::PaneEditor;

namespace {

// A filter inside a pane at (0, 0, 8, 8), ready to run.
template <typename Filter>
Filter* placedFilter(PaneEditor& e, AM_View_Pane*& pane, const AM_Rect& rect = {3, 4, 2, 2}) {
    // The pane is handed back through the reference so that a test can add siblings after the
    // filter. The default rectangle puts the filter at x 3, y 4, a position the noise case depends
    // on.
    pane = e.pane({0, 0, 8, 8});
    auto* f = new Filter(e.manager.get(), rect);
    pane->addChild(f, AM_ViewControl::kAllLayers, false);
    // Shown after the filter has been added, so that the whole tree is in place first.
    e.show();
    return f;
}

} // namespace

// Running the filter with its starting values must be the identity, byte for byte. The blend mode
// starts as overlay, but without an overlay colour nothing is filled.
TEST(StandardFilter, InitialValuesWithoutOverlayLeaveThePixelsUnchanged) {
    PaneEditor e;
    AM_View_Pane* pane = nullptr;
    auto* f = placedFilter<AM_View_StandardFilter>(e, pane);
    auto c = makeContext(e, 8, 8);
    fillPattern(*c);
    const Pixels before = copyOf(*c);
    f->applyTo(*c);
    EXPECT_EQ(copyOf(*c), before);
    EXPECT_EQ(f->colourBlendMode, AM_BlendMode::kOverlay);
}

// Pairs a change of one filter property with the context call that must produce the same bytes.
struct StandardCase {
    const char* name;
    std::function<void(AM_View_StandardFilter&)> set;
    std::function<void(AM_Context&)> reference;
};

TEST(StandardFilter, EachPropertyRunsItsContextOperation) {
    const StandardCase cases[] = {
        {"brightness", [](auto& f) { f.brightness = 0.3f; },
         [](AM_Context& c) { c.adjustBrightnessContrast(0.3f, 0.0f); }},
        {"contrast", [](auto& f) { f.contrast = -0.4f; },
         [](AM_Context& c) { c.adjustBrightnessContrast(0.0f, -0.4f); }},
        {"gamma", [](auto& f) { f.gamma = 1.5f; }, [](AM_Context& c) { c.adjustGamma(1.5f); }},
        {"gauss", [](auto& f) { f.gauss = 3.0f; }, [](AM_Context& c) { c.blurGaussian(3.0f); }},
        // Seeded by the filter's own position: y 4, x 3.
        {"noise", [](auto& f) { f.noise = 0.5f; }, [](AM_Context& c) { c.addNoise(0.5f, 4003.0f); }},
        {"hue", [](auto& f) { f.hue = 0.25f; }, [](AM_Context& c) { c.adjustHSV(90.0f, 0.0f, 0.0f); }},
        {"saturation and value", [](auto& f) { f.saturation = -0.5f, f.value = 0.2f; },
         [](AM_Context& c) { c.adjustHSV(0.0f, -0.5f, 0.2f); }},
        {"alpha", [](auto& f) { f.alpha = 0.5f; }, [](AM_Context& c) { c.fade(0.5f); }},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // Each case gets a new editor and filter, so a property set by one case cannot leak into
        // the next.
        PaneEditor e;
        AM_View_Pane* pane = nullptr;
        auto* f = placedFilter<AM_View_StandardFilter>(e, pane);
        k.set(*f);
        // Both contexts start from the same pattern. Equal bytes at the end also show that the
        // properties left alone added no operation of their own.
        auto c = makeContext(e, 8, 8), ref = makeContext(e, 8, 8);
        fillPattern(*c);
        fillPattern(*ref);
        f->applyTo(*c);
        k.reference(*ref);
        EXPECT_EQ(copyOf(*c), copyOf(*ref));
    }
}

TEST(StandardFilter, HueShiftKeepsSaturationAndValue) {
    PaneEditor e;
    AM_View_Pane* pane = nullptr;
    auto* f = placedFilter<AM_View_StandardFilter>(e, pane);
    f->hue = 1.0f / 3.0f; // 120 degrees: red becomes green, and stays as dark as it was
    auto c = makeContext(e, 2, 2);
    // Dark red rather than full red: a shift that lost the value would come out at a different
    // brightness. The tolerance of 2 covers rounding on the way to hue and back.
    fillRect(*c, 0, 0, 2, 2, 0xFF800000u);
    f->applyTo(*c);
    EXPECT_LE(channel(px(*c, 0, 0), 16), 2);
    EXPECT_NEAR(channel(px(*c, 0, 0), 8), 0x80, 2);
}

TEST(StandardFilter, OverlayFillsTheParentInItsBlendMode) {
    PaneEditor e;
    AM_View_Pane* pane = nullptr;
    auto* f = placedFilter<AM_View_StandardFilter>(e, pane);
    AM_Colour* red = e.manager->findColour("red");
    // The colour is looked up by name, which can fail; a null colour would make both sides draw
    // nothing useful.
    ASSERT_NE(red, nullptr);
    f->setColour(red, AM_View_StandardFilter::kColourOverlay);
    auto c = makeContext(e, 8, 8), ref = makeContext(e, 8, 8);
    fillPattern(*c);
    fillPattern(*ref);
    f->applyTo(*c);
    ref->setBlendMode(AM_BlendMode::kOverlay);
    // The overlay covers the pane's 8 x 8 and not the filter's own 2 x 2.
    const AM_Point corners[4] = {{0, 0}, {8, 0}, {8, 8}, {0, 8}};
    ref->fillPolygonWithColour(corners, 4, red);
    EXPECT_EQ(copyOf(*c), copyOf(*ref));
    EXPECT_EQ(c->getBlendMode(), AM_BlendMode::kNormal); // restored
}

TEST(StandardFilter, RealFilterInACachedPaneRunsOnceAndLaterChildrenPaintEveryTime) {
    PaneEditor e;
    AM_View_Pane* p = e.pane({0, 0, 100, 100});
    p->useOffscreen = true;
    e.child("before", {0, 0, 10, 10}, 0xff0000ffu, p);
    auto* f = new AM_View_StandardFilter(e.manager.get(), {10, 0, 10, 10});
    f->alpha = 0.5f;
    p->addChild(f, AM_ViewControl::kAllLayers, false);
    e.child("live", {20, 0, 10, 10}, 0x0000ffffu, p);
    e.show();
    // Starts without a cached picture. The editor's log is then emptied too, so paints from before
    // the loop are not counted.
    p->invalidateCache();
    e.log.clear();
    // Two logs are in use: the editor's counts the children's paints, this one catches the
    // filter's own start line.
    ktest::LogCapture log;
    for (int i = 0; i < 3; ++i)
        p->paintTree(e.context(), p->getBounds(), true, false, false);
    EXPECT_EQ(e.count("paint before"), 1);
    EXPECT_EQ(e.count("paint live"), 3);
    const std::string text = log.joined();
    std::size_t runs = 0;
    // Goes on one character after each hit, so every start line is counted once.
    for (std::size_t at = text.find("start standard"); at != std::string::npos;
         at = text.find("start standard", at + 1))
        ++runs;
    EXPECT_EQ(runs, 1u);
    // The red before the filter reaches the screen faded; the blue after it does not.
    EXPECT_LT(channel(e.pixel(5, 5), 16), 0xC0);
    // Blue stays opaque because the child after the filter is painted directly on every pass,
    // outside the cached part.
    EXPECT_EQ(e.pixel(25, 5), 0xff0000ffu);
}

TEST(Shadow, OutsideTheDirtyRectangleOnlyTheLaterSiblingsPaint) {
    PaneEditor e;
    AM_View_Pane* pane = nullptr;
    auto* shadow = placedFilter<AM_View_Shadow>(e, pane, {0, 0, 4, 4});
    // Ties the shadow to its own 4 x 4 rectangle, which the dirty rectangle starting at x 12 does
    // not touch.
    shadow->parentBounds = false;
    e.child("later", {10, 0, 10, 10}, 0xff00ff00u, pane);
    e.log.clear();
    auto c = makeContext(e, 20, 10);
    fillRect(*c, 0, 0, 4, 4, 0xFFFFFFFFu);
    const Pixels before = copyOf(*c);
    shadow->paintTree(*c, {12, 0, 4, 4}, true, false, true);
    // Painting the filter is also what paints the siblings after it, so that must happen even when
    // the shadow itself has nothing to do.
    EXPECT_EQ(e.count("paint later"), 1);
    // Stops at x 10, where the later sibling begins. The context is 20 wide, hence the row step of
    // 20.
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            EXPECT_EQ(px(*c, x, y), before[static_cast<std::size_t>(y) * 20 + x]);
}

// ---------------------------------------------------------------- bump

namespace {

// The emboss computed from the triangles of the height field, in place, rows top to bottom.
Pixels bumpReference(Pixels p, int w, int h, double highLight, double shade) {
    // Gives the height at a point as alpha from 0 to 1, with 0 outside the buffer. It reads the
    // picture being changed, so the neighbours above and to the left already have their new alpha.
    auto alphaAt = [&](int x, int y) {
        return (x < 0 || y < 0 || x >= w || y >= h) ? 0.0
                                                    : (p[static_cast<std::size_t>(y * w + x)] >> 24) / 255.0;
    };
    // The nine points of the 3 x 3 neighbourhood are numbered row by row with the pixel itself as
    // 4. Each of the four squares between them is split into two triangles.
    const int tri[8][3] = {{0, 3, 4}, {0, 4, 1}, {1, 4, 5}, {1, 5, 2},
                           {3, 6, 7}, {3, 7, 4}, {4, 7, 8}, {4, 8, 5}};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Each point holds x and y from -1 to 1 and its height: point 5 is at (1, 0).
            double q[9][3];
            for (int k = 0; k < 9; ++k)
                q[k][0] = k % 3 - 1, q[k][1] = k / 3 - 1, q[k][2] = alphaAt(x + k % 3 - 1, y + k / 3 - 1);
            double s[3] = {0, 0, 0};
            for (const auto& t : tri) {
                // Two edges of the triangle; their cross product is its normal.
                double u[3], v[3];
                for (int i = 0; i < 3; ++i)
                    u[i] = q[t[1]][i] - q[t[2]][i], v[i] = q[t[0]][i] - q[t[1]][i];
                const double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                                     u[0] * v[1] - u[1] * v[0]};
                // Seen from above each triangle has the same area and winding, so the z part of
                // the normal is 1 and the length can't be 0.
                const double l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
                for (int i = 0; i < 3; ++i)
                    s[i] += n[i] / l;
            }
            const double l = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
            // The light comes from the top left. The sign tells whether the surface faces it; for
            // flat ground the sum has no x or y part and d is 0.
            const double d = (-s[0] - s[1]) / std::sqrt(2.0) / l;
            uint32_t& pixel = p[static_cast<std::size_t>(y * w + x)];
            uint32_t out = 0;
            if (d >= 0) {
                // The clamp to 1 keeps the amount within 0 to 255. It is laid over all four
                // channels, alpha included, like a translucent white.
                const int a = static_cast<int>(std::min(d * highLight, 1.0) * 255);
                for (int sh = 0; sh < 32; sh += 8)
                    out |= static_cast<uint32_t>(a + ((channel(pixel, sh) * (255 - a) + 127) >> 8)) << sh;
            } else {
                // The shade works like a translucent black: the colours are just reduced, while
                // alpha gains the amount.
                const int a = static_cast<int>(std::min(-d * shade, 1.0) * 255);
                for (int sh = 0; sh < 24; sh += 8)
                    out |= static_cast<uint32_t>((channel(pixel, sh) * (255 - a) + 127) >> 8) << sh;
                out |= static_cast<uint32_t>(a + ((channel(pixel, 24) * (255 - a) + 127) >> 8)) << 24;
            }
            // Stored at once, because the pixels that follow must see the changed alpha.
            pixel = out;
        }
    return p;
}

} // namespace

// On flat ground the highlight amount is 0, but the blend still rounds: (255 * 255 + 127) >> 8 is
// 254, or 0xFE. The outermost pixels are left out because the nothing beyond the buffer counts as
// height 0 and makes a slope there.
TEST(BumpFilter, FlatOpaqueAreaLosesOneUnit) {
    PaneEditor e;
    AM_View_Pane* pane = nullptr;
    auto* f = placedFilter<AM_View_BumpFilter>(e, pane);
    auto c = makeContext(e, 12, 12);
    fillRect(*c, 0, 0, 12, 12, 0xFFFFFFFFu);
    f->applyBump(*c);
    // Away from the buffer's edges the slope left by the pixels already done stays below one unit.
    for (int y = 2; y < 10; ++y)
        for (int x = 2; x < 10; ++x)
            EXPECT_EQ(px(*c, x, y), 0xFEFEFEFEu) << x << "," << y;
}

TEST(BumpFilter, SquareEdgesFacingTheLightGetHighlightTheOthersShade) {
    PaneEditor e;
    AM_View_Pane* pane = nullptr;
    auto* f = placedFilter<AM_View_BumpFilter>(e, pane);
    f->highLight = 0.8f;
    f->shade = 0.6f;
    auto c = makeContext(e, 12, 12);
    // Opaque mid grey leaves room both to lighten and to darken. The square covers 3 to 8 in both
    // directions.
    fillRect(*c, 3, 3, 6, 6, 0xFF808080u);
    const Pixels expected = bumpReference(copyOf(*c), 12, 12, 0.8f, 0.6f);
    f->applyBump(*c);
    EXPECT_EQ(copyOf(*c), expected);
    // These four checks don't lean on the reference, so a light direction mistaken in both places
    // would still be noticed.
    EXPECT_GT(channel(px(*c, 5, 3), 16), 0x80); // top edge: lighter
    EXPECT_GT(channel(px(*c, 3, 5), 16), 0x80); // left edge
    EXPECT_LT(channel(px(*c, 5, 8), 16), 0x80); // bottom edge: darker
    EXPECT_LT(channel(px(*c, 8, 5), 16), 0x80); // right edge
}

TEST(BumpFilter, WorksOnlyOnTheParentsOffscreenContext) {
    PaneEditor e;
    AM_View_Pane* pane = nullptr;
    auto* f = placedFilter<AM_View_BumpFilter>(e, pane);
    auto c = makeContext(e, 8, 8);
    fillRect(*c, 0, 0, 8, 8, 0xFFFFFFFFu);
    ktest::LogCapture log;
    // Goes through the normal painting path, unlike the direct calls above. The white must stay
    // exactly 0xFF, since even a run over flat ground would take off one unit.
    f->paintTree(*c, {0, 0, 8, 8}, true, false, false); // the pane has no offscreen context
    EXPECT_EQ(px(*c, 4, 4), 0xFFFFFFFFu);
    EXPECT_EQ(log.joined().find("start bump"), std::string::npos);
}

// ---------------------------------------------------------------- shadow

TEST(Shadow, ConstructorValuesDrawOnlyTheDropShadowTwoPixelsDownRight) {
    PaneEditor e;
    AM_View_Pane* pane = nullptr;
    auto* s = placedFilter<AM_View_Shadow>(e, pane);
    auto c = makeContext(e, 12, 12);
    fillRect(*c, 3, 3, 3, 3, 0xFF204060u);
    ktest::LogCapture log;
    s->paintShadow(*c);
    const std::string text = log.joined();
    // The offsets are logged as negative although the shadow falls down-right, as the last check
    // of this test shows.
    EXPECT_NE(text.find("painting Shadow -2 -2"), std::string::npos);
    EXPECT_EQ(text.find("Highlight"), std::string::npos);
    // The shadow is black, so outside the square just the alpha may change. Inside, the opaque
    // square lies on top and keeps its colour.
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x)
            EXPECT_EQ(px(*c, x, y) & 0xFFFFFFu, (x >= 3 && x < 6 && y >= 3 && y < 6) ? 0x204060u : 0u);
    // Blurred both ways, the shadow is still heavier down-right of the square than up-left.
    EXPECT_GT(channel(px(*c, 7, 7), 24), channel(px(*c, 1, 1), 24));
}

TEST(Shadow, UnblurredShadowIsTheOffsetMaskTimesGainToTheFourth) {
    PaneEditor e;
    AM_View_Pane* pane = nullptr;
    auto* s = placedFilter<AM_View_Shadow>(e, pane);
    // Without blur the mask keeps its hard edges, yet the four gain passes still run and weaken
    // it.
    s->blur = 0.0f;
    auto c = makeContext(e, 12, 12);
    fillRect(*c, 3, 3, 3, 3, 0xFF204060u);
    s->paintShadow(*c);
    // 255 through four passes of gain 0.8: 204, 163, 130, 104; laid under a transparent pixel.
    const int shadowAlpha = (104 * 255 + 127) >> 8;
    // The square covers 3 to 5 and its shadow 5 to 7. (5, 5) lies in both and shows the square,
    // (7, 7) is shadow alone, and (6, 4) is one row above the shadow.
    struct Spot {
        int x, y;
        uint32_t pixel;
    } spots[] = {{7, 7, static_cast<uint32_t>(shadowAlpha) << 24},
                 {5, 5, 0xFF204060u},
                 {2, 2, 0u},
                 {8, 8, 0u},
                 {6, 4, 0u},
                 {6, 5, static_cast<uint32_t>(shadowAlpha) << 24}};
    for (const auto& p : spots)
        EXPECT_EQ(px(*c, p.x, p.y), p.pixel) << p.x << "," << p.y;
}

TEST(Shadow, HighlightAndShadeAmountsCountByTheirWholePart) {
    struct Case {
        const char* name;
        bool shadePass;
    } passes[] = {{"highlight", false}, {"shade", true}};
    for (const auto& pass : passes) {
        SCOPED_TRACE(pass.name);
        PaneEditor e;
        AM_View_Pane* pane = nullptr;
        auto* s = placedFilter<AM_View_Shadow>(e, pane);
        // Switches the drop shadow off so that the tested pass is the sole source of change.
        s->alpha = 0.0f;
        // Every run paints a new context with the same filter. The conditional picks the member
        // itself, so the amount is assigned to one of the two and the other stays as constructed.
        auto run = [&](float amount) {
            auto c = makeContext(e, 8, 8);
            fillRect(*c, 2, 2, 4, 4, 0xC8C86432u); // alpha 200
            (pass.shadePass ? s->shade : s->highLight) = amount;
            s->paintShadow(*c);
            return copyOf(*c);
        };
        auto c = makeContext(e, 8, 8);
        fillRect(*c, 2, 2, 4, 4, 0xC8C86432u);
        const Pixels original = copyOf(*c);
        // At 0 the pass is skipped altogether, so not even rounding shows.
        EXPECT_EQ(run(0.0f), original);
        // 1.9 counts as 1.
        EXPECT_EQ(run(1.0f), run(1.9f));
        EXPECT_NE(run(1.0f), original);
        // 0.5: the pass runs with nothing to add; only the blend's rounding shows.
        Pixels rounding = original;
        for (auto& p : rounding) {
            if ((p >> 24) == 255) continue; // mask 255: skipped
            if (pass.shadePass) {
                // An alpha of 200 becomes (200 * 255 + 127) >> 8 = 199, and 100 stays 100:
                // channels from 128 up lose one unit, smaller ones stay.
                uint32_t out = static_cast<uint32_t>(((channel(p, 24) * 255 + 127) >> 8)) << 24;
                for (int sh = 0; sh < 24; sh += 8)
                    out |= static_cast<uint32_t>((channel(p, sh) * 255 + 127) >> 8) << sh;
                p = out;
            } else {
                // Screening with 0 adds no light, so what remains is the rounding of the blend.
                AM_blendPixel(&p, 0u, AM_BlendMode::kScreen);
            }
        }
        EXPECT_EQ(run(0.5f), rounding);
    }
}

TEST(Shadow, ReliefMaskFollowsEachRowAlongTheDirection) {
    struct Case {
        float direction;
        uint8_t expected[5];
    } cases[] = {
        {0.25f, {0, 100, 150, 175, 0}}, // h > 0: left to right
        {0.75f, {0, 175, 150, 100, 0}}, // h < 0: right to left
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.direction);
        PaneEditor e;
        AM_View_Pane* pane = nullptr;
        auto* s = placedFilter<AM_View_Shadow>(e, pane);
        s->alpha = 0.0f;
        // Each pixel moves the running value half the way to its alpha of 200: 100, 150, 175. The
        // transparent ends stay 0, and the opposite direction gives the same numbers mirrored.
        s->depth = 0.5f;
        auto c = makeContext(e, 5, 1);
        // One row of five pixels, with the middle three at alpha 0xC8, which is 200.
        fillRect(*c, 1, 0, 3, 1, 0xC8000000u);
        s->paintShadow(*c); // sizes the mask
        s->buildReliefMask(*c, k.direction);
        // Stops before a missing mask would be read.
        ASSERT_NE(s->getMask(), nullptr);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(s->getMask()[i], k.expected[i]) << i;
    }
}

// Each of the four passes drops the fraction: with gain 0.5, 200 goes to 100, 50, 25 and 12, and
// with gain 1 nothing changes.
TEST(Shadow, BlurMaskScalesAUniformAreaByGainToTheFourth) {
    struct Case {
        uint32_t alpha;
        float coefficient, gain;
        uint8_t expected;
    } cases[] = {{200, 1.0f, 0.5f, 12}, {77, 1.0f, 1.0f, 77}, {255, 1.0f, 0.8f, 104}};
    for (const auto& k : cases) {
        PaneEditor e;
        AM_View_Pane* pane = nullptr;
        auto* s = placedFilter<AM_View_Shadow>(e, pane);
        s->alpha = 0.0f;
        auto c = makeContext(e, 6, 4);
        fillRect(*c, 0, 0, 6, 4, k.alpha << 24);
        s->paintShadow(*c);
        // The order matters: painting creates the mask at the right size, this call fills it with
        // the alpha again, and the blur then changes it in place. Without the refill the blur
        // would work on whatever painting left behind.
        s->buildReliefMask(*c, 0.5f);
        s->blurMask(k.coefficient, k.gain);
        // All 24 pixels are compared, borders included, so the passes must not darken the edges of
        // an even area.
        for (int i = 0; i < 24; ++i)
            EXPECT_EQ(s->getMask()[i], k.expected) << k.alpha << " at " << i;
    }
}

TEST(Shadow, MaskIsReplacedOnlyWhenTheSizeChanges) {
    PaneEditor e;
    AM_View_Pane* pane = nullptr;
    auto* s = placedFilter<AM_View_Shadow>(e, pane);
    auto c = makeContext(e, 8, 6);
    s->paintShadow(*c);
    const uint8_t* first = s->getMask();
    s->paintShadow(*c);
    // The same address shows that a second paint at the same size reuses the mask.
    EXPECT_EQ(s->getMask(), first);
    // A change of width alone is enough for a new mask. The first pointer may be stale from the
    // next paint on, so it is not compared again.
    auto wider = makeContext(e, 10, 6);
    s->paintShadow(*wider);
    EXPECT_EQ(s->getMaskWidth(), 10);
    EXPECT_EQ(s->getMaskHeight(), 6);
}
