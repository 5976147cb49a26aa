// How a pane draws: background on pixels, the offscreen cache counted by a test child, blend
// modes, surfaces against reference drawings, and Z layers.
#include "gui/AM_View_Pane.h"

#include "PaneRig.h"
#include "graphics/AM_AGG_Context.h"
#include "graphics/AM_BlendMode.h"
#include "graphics/AM_Colour.h"
#include "graphics/PngWriter.h"
#include "gui/AM_RootView.h"
#include "gui/AM_View_Surface.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <memory>

namespace panedrawtest {

using kpane::PaneEditor;
using kvm::PaintControl;

// A child that remembers the blend mode of the context it was painted into.
class ModeChild : public PaintControl {
public:
    using PaintControl::PaintControl;
    // The mode is recorded before the base class paints, so the list shows what the caller handed
    // over, with one entry per paint in paint order.
    void paint(AM_Context& context) override {
        modes.push_back(context.getBlendMode());
        PaintControl::paint(context);
    }
    std::vector<int32_t> modes;
};

// Gives a context of its own, filled with opaque black by default, which the caller owns. Colours
// go in with red in the top byte and alpha in the lowest, but pixels read back with alpha on top:
// 0x000000ff is read as 0xff000000, and 0xff0000ff as 0xffff0000.
std::unique_ptr<AM_Context> offscreen(PaneEditor& e, int w, int h, uint32_t rgba = 0x000000ffu) {
    std::unique_ptr<AM_Context> c(e.manager->createContext(w, h));
    c->setColourHex(rgba);
    c->fillRect({0, 0, static_cast<float>(w), static_cast<float>(h)});
    return c;
}

// Rows are getRowLength() pixels apart, which need not be the width, so the index must use it.
// There is no range check: x and y have to lie inside the context.
uint32_t at(const AM_Context& c, int x, int y) {
    return c.getPixels()[static_cast<std::size_t>(y) * c.getRowLength() + x];
}

// Compositing steps round by one unit each: channels within a few units count as equal.
bool near(uint32_t a, uint32_t b) {
    // Compares the four bytes one by one, alpha included. The channels are made signed first
    // because either difference can be negative. A gap of 4 still passes: 0x80 equals 0x84 but not
    // 0x85.
    for (int shift = 0; shift < 32; shift += 8) {
        const int x = static_cast<int>((a >> shift) & 0xffu), y = static_cast<int>((b >> shift) & 0xffu);
        if (x - y > 4 || y - x > 4) return false;
    }
    return true;
}

// After the first full draw the cache is valid: start the counting from a fresh cache.
void freshCache(PaneEditor& e, AM_View_Pane* p) {
    // Without a valid cache the next paintTree() has to paint the children again, and the cleared
    // log forgets earlier paints. A later count of 1 therefore means one rebuild and nothing more.
    p->invalidateCache();
    e.log.clear();
}

// The check is EXPECT and not ASSERT because ASSERT can't return from a function that yields a
// value. An unknown name is therefore reported here, and the null still reaches the caller.
AM_Colour* colour(PaneEditor& e, const char* name) {
    AM_Colour* c = e.manager->findColour(name);
    EXPECT_NE(c, nullptr) << name;
    return c;
}

TEST(ViewPaneDraw, BackgroundBorderHighlightInsetAndCollapse) {
    PaneEditor e;
    AM_View_Pane* p = e.pane({10, 10, 40, 40});
    p->setColour(colour(e, "blue"), AM_View_Pane::kColourBackground);
    p->setColour(colour(e, "red"), AM_View_Pane::kColourBorder);
    auto c = offscreen(e, 60, 60);
    p->paint(*c);
    EXPECT_EQ(at(*c, 30, 30), 0xff0000ffu);           // filled
    EXPECT_GE((at(*c, 10, 30) >> 16) & 0xffu, 0x70u); // the border stroke
    EXPECT_EQ(at(*c, 5, 5), 0xff000000u);             // outside untouched

    p->setColour(colour(e, "green"), AM_View_Pane::kColourHighlight);
    p->receiveMessage(nullptr, AM_View_Pane::kMsgSelectByName, 0,
                      const_cast<char*>("none")); // no match: no highlight yet
    p->radius = 0.0f;
    // The pane spans 10 to 50, so an inset of 5 shrinks what is drawn to 15 to 45. The pixel (12,
    // 30) falls into the empty strip, and (30, 30) into the fill.
    p->inset = 5.0f;
    p->setLayerName(0, "On");
    p->receiveMessage(nullptr, AM_View_Pane::kMsgSelectByName, 1, const_cast<char*>("On"));
    EXPECT_EQ(p->getHighlightLayer(), 1);
    auto d = offscreen(e, 60, 60);
    p->paint(*d);
    EXPECT_EQ(at(*d, 30, 30), 0xff00ff00u); // the highlight fill
    EXPECT_EQ(at(*d, 12, 30), 0xff000000u); // inside the inset nothing

    // With a radius the highlight becomes an outline and the middle shows the blue background. The
    // outline's top edge runs at y = 10 + 5 = 15. The corner's arc is centred on (21, 21), so the
    // pixel (15, 15) is almost 8 away from the centre and outside the radius of 6.
    p->radius = 6.0f;
    auto r = offscreen(e, 60, 60);
    p->paint(*r);
    EXPECT_EQ(at(*r, 30, 30), 0xff0000ffu);      // background again
    EXPECT_NE(at(*r, 30, 15) & 0x0000ff00u, 0u); // the rounded outline on the top edge
    EXPECT_EQ(at(*r, 15, 15) & 0x0000ff00u, 0u); // not in the cut corner

    p->makeCollapsible();
    // On a collapsible pane the layer name "-" stands for the collapsed state, in which not even
    // the background is drawn.
    p->setLayerName(0, "-");
    auto none = offscreen(e, 60, 60);
    p->paint(*none);
    EXPECT_EQ(at(*none, 30, 30), 0xff000000u);
}

TEST(ViewPaneDraw, CacheDrawsChildrenOnceUntilUncached) {
    PaneEditor e;
    AM_View_Pane* p = e.pane({0, 0, 100, 100});
    p->useOffscreen = true;
    e.child("kept", {10, 10, 20, 20}, 0xff0000ffu, p);
    e.show();
    freshCache(e, p);
    AM_Context& screen = e.context();
    // The first pass fills the cache and paints the child. The other two take the picture from the
    // cache, so the count stays at 1. After invalidateCache() the same three passes add one more
    // paint.
    for (int i = 0; i < 3; ++i)
        p->paintTree(screen, p->getBounds(), true, false, false);
    EXPECT_EQ(e.count("paint kept"), 1);
    EXPECT_TRUE(p->isCacheValid());
    EXPECT_TRUE(near(e.pixel(15, 15), 0xffff0000u));
    p->invalidateCache();
    for (int i = 0; i < 3; ++i)
        p->paintTree(screen, p->getBounds(), true, false, false);
    EXPECT_EQ(e.count("paint kept"), 2);
}

TEST(ViewPaneDraw, ChildrenAfterTheLastFilterPaintEveryTime) {
    PaneEditor e;
    AM_View_Pane* p = e.pane({0, 0, 100, 100});
    p->useOffscreen = true;
    e.child("before", {0, 0, 10, 10}, 0xff0000ffu, p);
    // Order of adding decides what is cached: everything up to and including the last child with
    // kStateFilter goes into the cache, and what follows is painted on top in every pass. That
    // gives counts of 1, 1 and 3 over three passes. Moving this child to the end would cache
    // "live" too.
    e.child("filter", {10, 0, 10, 10}, 0x00ff00ffu, p, AM_ViewControl::kAllLayers,
            AM_View_Pane::kStateFilter);
    e.child("live", {20, 0, 10, 10}, 0x0000ffffu, p);
    e.show();
    freshCache(e, p);
    for (int i = 0; i < 3; ++i)
        p->paintTree(e.context(), p->getBounds(), true, false, false);
    EXPECT_EQ(e.count("paint before"), 1);
    EXPECT_EQ(e.count("paint filter"), 1);
    EXPECT_EQ(e.count("paint live"), 3);
    EXPECT_TRUE(near(e.pixel(5, 5), 0xffff0000u));
    EXPECT_TRUE(near(e.pixel(25, 5), 0xff0000ffu));
}

TEST(ViewPaneDraw, BlendModeOfTheSubtree) {
    PaneEditor e;
    AM_View_Pane* p = e.pane({0, 0, 100, 100});
    auto* kid = new ModeChild(e.manager.get(), "kid", {0, 0, 10, 10}, 0xff0000ffu, &e.log);
    p->addChild(kid, AM_ViewControl::kAllLayers, false);
    e.show();
    kid->modes.clear();
    AM_Context& screen = e.context();
    screen.setBlendMode(AM_BlendMode::kScreen);
    // A blend mode of 0 leaves the context's own mode in force, so the child sees kScreen. Any
    // other mode is set for the subtree and has to be taken back afterwards, or whatever is
    // painted next into the same context would inherit it.
    p->blendMode = 0;
    p->paintTree(screen, p->getBounds(), true, false, false);
    p->blendMode = AM_BlendMode::kMultiply;
    p->paintTree(screen, p->getBounds(), true, false, false);
    EXPECT_EQ(kid->modes, (std::vector<int32_t>{AM_BlendMode::kScreen, AM_BlendMode::kMultiply}));
    EXPECT_EQ(screen.getBlendMode(), AM_BlendMode::kScreen);
    screen.setBlendMode(AM_BlendMode::kNormal);
}

// The pane: a green background, a surface, then a red child over the left half.
struct SurfaceScene {
    explicit SurfaceScene(int compositing, int32_t mode) {
        p = e.pane({0, 0, 40, 40});
        p->useOffscreen = true;
        p->setColour(e.manager->findColour("green"), AM_View_Pane::kColourBackground);
        // The surface is added before the red child because it governs what comes after it. Its 4
        // x 4 bounds don't limit the effect: the tests read the blended result at (10, 20), far
        // outside them.
        surface = new AM_View_Surface(e.manager.get(), {0, 0, 4, 4});
        surface->compositing = compositing;
        surface->blendMode = mode;
        p->addChild(surface, AM_ViewControl::kAllLayers, false);
        e.child("red", {0, 0, 20, 40}, 0xff0000ffu, p);
        e.show();
        freshCache(e, p);
    }
    // The constructor body works on the editor, which is ready by then because members are
    // initialised first. The two pointers below refer to controls in the editor's tree, and this
    // struct never deletes them.
    PaneEditor e{100, 100};
    AM_View_Pane* p = nullptr;
    AM_View_Surface* surface = nullptr;
};

// Green everywhere, then red over the left half drawn with mode, all onto black.
uint32_t referencePixel(PaneEditor& e, int32_t mode, int x) {
    // Builds the expected picture without any pane or cache. With kMultiply, red times green
    // leaves no channel, so x = 10 gives 0xff000000, while x = 30 stays green at 0xff00ff00.
    auto ref = offscreen(e, 40, 40);
    ref->setColourHex(0x00ff00ffu);
    ref->fillRect({0, 0, 40, 40});
    ref->setBlendMode(mode);
    ref->setColourHex(0xff0000ffu);
    ref->fillRect({0, 0, 20, 40});
    return at(*ref, x, 20);
}

class ViewPaneSurface : public ::testing::TestWithParam<int> {};

TEST_P(ViewPaneSurface, CompositesLikeTheReference) {
    SurfaceScene s(GetParam(), AM_BlendMode::kMultiply);
    AM_Context& screen = s.e.context();
    s.p->paintTree(screen, s.p->getBounds(), true, false, false);
    const uint32_t left = s.e.pixel(10, 20), right = s.e.pixel(30, 20);
    if (GetParam() == AM_View_Surface::kOffscreenBuffer) {
        // The surface's own buffer holds only the red child; multiplied onto the green it darkens.
        auto ref = offscreen(s.e, 40, 40);
        ref->setColourHex(0x00ff00ffu);
        ref->fillRect({0, 0, 40, 40});
        // Made directly and not with offscreen(), whose opaque black would be multiplied onto the
        // right half and darken the green there as well. In drawContext() the first argument is
        // the target, which is why the pixels are read from ref afterwards.
        auto own = std::unique_ptr<AM_Context>(s.e.manager->createContext(40, 40));
        own->setColourHex(0xff0000ffu);
        own->fillRect({0, 0, 20, 40});
        own->drawContext(*ref, {0, 0, 40, 40}, AM_BlendMode::kMultiply);
        EXPECT_TRUE(near(left, at(*ref, 10, 20))) << std::hex << left;
        EXPECT_TRUE(near(right, at(*ref, 30, 20))) << std::hex << right;
        EXPECT_TRUE(s.surface->cacheValid);
    } else {
        // Switch and live both draw the red child with the surface's mode over the green.
        EXPECT_TRUE(near(left, referencePixel(s.e, AM_BlendMode::kMultiply, 10))) << std::hex << left;
        EXPECT_TRUE(near(right, referencePixel(s.e, AM_BlendMode::kMultiply, 30))) << std::hex << right;
    }
    // Drawn again from a valid cache, the picture stays.
    s.p->paintTree(screen, s.p->getBounds(), true, false, false);
    EXPECT_TRUE(near(s.e.pixel(10, 20), left));
    EXPECT_TRUE(near(s.e.pixel(30, 20), right));
    // Live drawing keeps the red child out of the pane's cache, so both passes paint it. In the
    // other modes the second pass reuses the cached picture.
    EXPECT_EQ(s.e.count("paint red"), GetParam() == AM_View_Surface::kLiveDrawing ? 2 : 1);
}

// These numbers go straight into surface->compositing, so a further mode is only covered once its
// number is added here.
INSTANTIATE_TEST_SUITE_P(Compositing, ViewPaneSurface, ::testing::Values(0, 1, 2));

TEST(ViewPaneDraw, LiveSurfaceAfterAFilterFlushesOnceAndDrawsLive) {
    PaneEditor e;
    AM_View_Pane* p = e.pane({0, 0, 60, 60});
    p->useOffscreen = true;
    e.child("filter", {0, 0, 10, 10}, 0x00ff00ffu, p, AM_ViewControl::kAllLayers, AM_View_Pane::kStateFilter);
    auto* live = new AM_View_Surface(e.manager.get(), {0, 0, 4, 4});
    // Either condition alone would keep "after" out of the cache: it follows the last filter, and
    // it follows a live surface. Together they must still cache the filter once and paint "after"
    // once per pass.
    live->compositing = AM_View_Surface::kLiveDrawing;
    p->addChild(live, AM_ViewControl::kAllLayers, false);
    e.child("after", {20, 0, 10, 10}, 0xff0000ffu, p);
    e.show();
    freshCache(e, p);
    for (int i = 0; i < 3; ++i)
        p->paintTree(e.context(), p->getBounds(), true, false, false);
    EXPECT_EQ(e.count("paint filter"), 1);
    EXPECT_EQ(e.count("paint after"), 3);
}

TEST(ViewPaneDraw, SwitchSurfaceStillGovernsLiveChildrenFromACachedPane) {
    PaneEditor e;
    AM_View_Pane* p = e.pane({0, 0, 60, 60});
    p->useOffscreen = true;
    auto* sw = new AM_View_Surface(e.manager.get(), {0, 0, 4, 4});
    sw->blendMode = AM_BlendMode::kMultiply;
    p->addChild(sw, AM_ViewControl::kAllLayers, false);
    e.child("filter", {0, 0, 10, 10}, 0x00ff00ffu, p, AM_ViewControl::kAllLayers, AM_View_Pane::kStateFilter);
    auto* kid = new ModeChild(e.manager.get(), "kid", {20, 0, 10, 10}, 0xff0000ffu, &e.log);
    p->addChild(kid, AM_ViewControl::kAllLayers, false);
    e.show();
    freshCache(e, p);
    kid->modes.clear();
    // The surface lies before the filter and so belongs to the cached part, while the child comes
    // after it and is painted live. The first pass builds the cache and the second starts from it.
    // The second recorded kMultiply shows that the surface's mode still reaches the child when the
    // surface itself comes from the cache.
    p->paintTree(e.context(), p->getBounds(), true, false, false);
    ASSERT_TRUE(p->isCacheValid());
    p->paintTree(e.context(), p->getBounds(), true, false, false);
    EXPECT_EQ(kid->modes, (std::vector<int32_t>{AM_BlendMode::kMultiply, AM_BlendMode::kMultiply}));
    EXPECT_EQ(e.context().getBlendMode(), AM_BlendMode::kNormal);
}

TEST(ViewPaneDraw, ZLayeredPaneIsDrawnInTheLayerPassAndCovers) {
    PaneEditor e;
    AM_View_Pane* p = e.pane({10, 10, 50, 50});
    p->setColour(colour(e, "blue"), AM_View_Pane::kColourBackground);
    e.child("lifted", {20, 20, 10, 10}, 0xff0000ffu, p);
    e.show();
    p->AM_ViewControl::setZLayer(3);
    // The ordinary walk from the top skips a pane with a Z layer together with its children, so
    // nothing is painted until paintInZLayer() is called for it.
    e.top->paintTree(e.context(), {0, 0, 400, 300}, true, false, false);
    EXPECT_EQ(e.count("paint lifted"), 0);
    EXPECT_GE(e.manager->getZLayerIndex(p), 0);
    p->paintInZLayer(e.context());
    EXPECT_EQ(e.count("paint lifted"), 1);
    // A pane covers a rectangle that lies wholly inside it, here within 10 to 60. The next one
    // starts at x = 0 and sticks out on the left. A translucent background covers nothing, since
    // what is behind shows through.
    EXPECT_TRUE(p->coversRect({20, 20, 10, 10}));
    EXPECT_FALSE(p->coversRect({0, 20, 30, 10}));
    p->setColour(colour(e, "trans blue"), AM_View_Pane::kColourBackground);
    EXPECT_FALSE(p->coversRect({20, 20, 10, 10}));
    p->AM_ViewControl::setZLayer(0);
    EXPECT_FALSE(p->coversRect({20, 20, 10, 10}));
}

TEST(ViewPaneDraw, OffscreenContextLogLines) {
    ktest::LogCapture log;
    PaneEditor e;
    AM_View_Pane* p = e.pane({0, 0, 30, 30});
    p->addOffScreenContext();
    p->addOffScreenContext();
    ASSERT_NE(p->getOffScreenContext(), nullptr);
    EXPECT_EQ(p->getOffScreenContext()->getWidth(), 30);
    EXPECT_EQ(p->getOffScreenContext()->getOriginX(), -0.0f);
    // This is a snapshot. The orphan's message comes later, so the log has to be joined again for
    // that check.
    const std::string all = log.joined();
    EXPECT_NE(all.find(std::string(p->getName()) + " adding OffscreenContext"), std::string::npos);
    EXPECT_NE(all.find("ALERT! - There's a context already"), std::string::npos);
    AM_View_Surface orphan(e.manager.get());
    orphan.addOffScreenContext();
    EXPECT_EQ(orphan.getOffScreenContext(), nullptr);
    EXPECT_NE(log.joined().find("AM_View_Surface::addOffScreenContext() with parent NULL"),
              std::string::npos);
}

TEST(ViewPaneDraw, EditorOfNestedPanesPicture) {
    PaneEditor e(320, 200);
    auto* root = new AM_RootView(e.manager.get(), {0, 0, 320, 200});
    e.top->addChild(root, AM_ViewControl::kAllLayers, false);
    root->showGrid = 1;
    AM_View_Pane* layers = e.pane({10, 10, 140, 80}, root);
    layers->setColour(colour(e, "grey40"), AM_View_Pane::kColourBackground);
    layers->setColour(colour(e, "white"), AM_View_Pane::kColourBorder);
    layers->createLayer();
    e.child("page2", {20, 20, 40, 20}, 0xffcc00ffu, layers);
    auto* rounded = static_cast<AM_View_Pane*>(AM_View_Pane::createRounded(e.manager.get()));
    rounded->setBounds({170, 10, 140, 80});
    root->addChild(rounded, AM_ViewControl::kAllLayers, false);
    rounded->setColour(colour(e, "grey60"), AM_View_Pane::kColourBackground);
    rounded->setColour(colour(e, "orange"), AM_View_Pane::kColourBorder);
    AM_View_Pane* multiply = e.pane({10, 100, 140, 90}, root);
    multiply->setColour(colour(e, "yellow"), AM_View_Pane::kColourBackground);
    multiply->blendMode = AM_BlendMode::kMultiply;
    e.child("mul", {20, 110, 60, 40}, 0x80c0ffffu, multiply);
    AM_View_Pane* surfaced = e.pane({170, 100, 70, 90}, root);
    surfaced->useOffscreen = true;
    surfaced->setColour(colour(e, "greyC0"), AM_View_Pane::kColourBackground);
    auto* s = new AM_View_Surface(e.manager.get(), {0, 0, 4, 4});
    s->compositing = AM_View_Surface::kOffscreenBuffer;
    s->blendMode = AM_BlendMode::kDifference;
    surfaced->addChild(s, AM_ViewControl::kAllLayers, false);
    e.child("diff", {180, 120, 40, 40}, 0x40ff40ffu, surfaced);
    AM_View_Pane* lifted = e.pane({250, 100, 60, 90}, root);
    lifted->setColour(colour(e, "trans red"), AM_View_Pane::kColourBackground);
    lifted->AM_ViewControl::setZLayer(3);
    e.top->setVisible(true, AM_ViewControl::kAllLayers, false);
    root->setScriptPersistent(false);
    e.manager->setEditMode(true);
    ASSERT_TRUE(e.manager->isEditMode());
    e.manager->draw(nullptr);
    // The picture is meant for looking at: no pixel is compared, and the test asks only that a
    // file was written.
    const auto path = ktest::writePng("panes", e.context());
    EXPECT_FALSE(path.empty());
    e.manager->setEditMode(false);
}

} // namespace panedrawtest
