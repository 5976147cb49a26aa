// The skin designer's tools in one real editor window under a private Xvfb: a graphic control with
// a three-layer stack, its node view, the shape editor with a star and the adjustment view. A drag
// in the node view puts the bottom layer on top, and the window's pixels show it.
// GoogleTest ahead of Xlib, whose macros (None, Bool) would break its templates.
#include <gtest/gtest.h>

#include "WindowFont.h"
#include "XHost.h"
#include "controls/AM_CompositeView.h"
#include "controls/AM_ViewGraphicControl.h"
#include "controls/AM_View_NodeView.h"
#include "controls/AM_View_ShapeView.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_ShapeStar.h"
#include "graphics/AM_View_StackElement.h"
#include "graphics/AM_View_StackGraphic.h"
#include "graphics/PngWriter.h"
#include "gui/AM_AGG_ViewMan.h"
#include "gui/AM_View_Interface.h"
#include "platform/AM_WindowsWindow.h"
#include "platform/x11/AM_X11Backend.h"
#include "sdk/win32/Timers.h"

#include <memory>

namespace {

// Builds the designer's tools around one shared stack graphic and checks that an edit in one tool
// reaches another. The graphic control draws the stack, the node view lists its layers as rows,
// and the control is given the view as its client so that both work on the same tree. Synthetic
// mouse events drag a row; the test then looks at the order of the tree first and at the control's
// pixels second. The shape and adjustment views are set up beside them and appear only in the
// saved picture.
class Backdrop : public AM_ViewControl {
public:
    Backdrop(AM_IViewMan* manager, const AM_Rect& rect) : AM_ViewControl(manager, rect) {
        setupColoursAndGraphics(0, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, false);
        setContainer(true);
    }
    const char* getTypeName() const override { return "Backdrop"; }
    void paint(AM_Context& context) override {
        context.setColourHex(0x303438ffu);
        context.fillRect(bounds);
    }
};

class Solid : public AM_Graphic {
public:
    Solid(AM_IViewMan* owner, const char* graphicName, uint32_t rgba) : AM_Graphic(owner, 0), colour(rgba) {
        setName(graphicName);
        // The same size as the layer rectangles below, so a layer is drawn at its natural size.
        width = height = 140.0f;
    }
    void drawFrame(AM_Context& context, const AM_Rect& rect, float, float, float) override {
        context.setColourHex(colour);
        context.fillRect(rect);
    }
    uint32_t colour;
};

TEST(DesignerToolsWindow, ADragInTheNodeViewPutsTheBottomLayerOnTop) {
    // This is a plain test without the backend fixture, so it has to make sure of the X server
    // itself before anything connects.
    std::string why;
    ASSERT_TRUE(ktest::ensureXvfb(&why)) << why;
    ktest::WindowFont font;
    ktest::XHost host;
    ASSERT_NE(host.dpy, nullptr);
    const int w = 860, h = 330;
    const Window parent = host.makeWindow(w, h);
    AM_View_Interface vi;
    {
        auto manager = std::make_unique<AM_AGG_ViewMan>(&vi, AM_X11::toHandle(parent), nullptr);
        manager->initialize(AM_Rect{0, 0, static_cast<float>(w), static_cast<float>(h)});
        auto* top = new Backdrop(manager.get(), {0, 0, static_cast<float>(w), static_cast<float>(h)});
        manager->registerControl(top, nullptr);

        // The stack: L1 (red, on top), L2 (green), L3 (blue, at the bottom), overlapping.
        auto* stack = new AM_View_StackGraphic(manager.get(), 0);
        manager->addGraphic(stack);
        auto* root = new AM_View_StackFolder;
        root->setName("Layers");
        stack->addElement(root);
        // In stack coordinates L1 covers x 40 to 180 and y 60 to 200, L2 x 90 to 230 and y 100 to
        // 240, and L3 x 140 to 280 and y 140 to 280. All three share x 140 to 180 and y 140 to
        // 200, and each of L1 and L3 also has an area of its own for the checks.
        const struct {
            const char* name;
            uint32_t rgba;
            AM_Rect at;
        } layers[] = {{"L1", 0xe04030ffu, {40, 60, 140, 140}},
                      {"L2", 0x40c060ffu, {90, 100, 140, 140}},
                      {"L3", 0x3070e0ffu, {140, 140, 140, 140}}};
        AM_View_StackImage* images[3] = {};
        for (int i = 0; i < 3; ++i) {
            auto* g = new Solid(manager.get(), layers[i].name, layers[i].rgba);
            manager->addGraphic(g);
            images[i] = new AM_View_StackImage;
            images[i]->setGraphic(g, nullptr);
            images[i]->bounds = layers[i].at;
            // The order of the children is the order of the layers: the first child is on top, so
            // L1 has to be added first.
            root->addChild(images[i]);
        }
        auto* control = new AM_ViewGraphicControl(manager.get(), {10, 10, 300, 300});
        auto* view = new AM_View_NodeView(manager.get(), {320, 10, 200, 300});
        auto* shapes = new AM_View_ShapeView(manager.get(), {530, 10, 300, 100});
        auto* composite = new AM_CompositeView(manager.get(), {530, 120, 200, 200});
        // A braced list in a range loop needs elements of one type, hence the casts to the common
        // base class.
        for (AM_ViewControl* c :
             {static_cast<AM_ViewControl*>(control), static_cast<AM_ViewControl*>(view),
              static_cast<AM_ViewControl*>(shapes), static_cast<AM_ViewControl*>(composite)})
            top->addChild(c, AM_ViewControl::kAllLayers, false);
        auto* back = new AM_Colour(manager.get(), "tool back", 0xe8e8e0ffu);
        auto* cell = new AM_Colour(manager.get(), "tool cell", 0xffffffffu);
        auto* selected = new AM_Colour(manager.get(), "tool selected", 0xa0c0f0ffu);
        auto* gold = new AM_Colour(manager.get(), "star gold", 0xf0c020ffu);
        for (AM_Colour* c : {back, cell, selected, gold})
            manager->addColour(c);
        view->setColour(back, AM_View_NodeView::kBackGround);
        view->setColour(cell, AM_View_NodeView::kCellBack);
        view->setColour(selected, AM_View_NodeView::kCellSelected);
        // The control gets the stack first and the node view second. Through this link the view
        // shows the control's layers, and a drag in it changes the control's picture.
        control->setStack(stack);
        control->setClientNodeView(view);
        auto* star = new AM_ShapeStar(manager.get(), 0);
        star->setColour(0, gold);
        manager->addGraphic(star);
        shapes->selectShape(star);
        const float half = 0.5f;
        composite->listenerValueChanged(AM_CompositeView::kBackground, &half);
        composite->chooseGraphic(images[1]->getGraphic());
        top->setVisible(true, AM_ViewControl::kAllLayers, false);
        top->setScriptPersistent(false);

        ASSERT_TRUE(manager->openWindow());
        AM_WindowsWindow* window = manager->getWindow();
        const Window xid = AM_X11::toWindow(window->getHandle());
        AM_X11::Backend* backend = AM_X11::Backend::instance();
        ASSERT_TRUE(backend->waitUntil([&] { return host.viewable(xid); }, 3000));
        decltype(host.pixels(xid, w, h)) pixels;
        // Polls like the wait for the window, but moves the timers on before each capture so that
        // pending paints can happen. Colours are compared as 0xAARRGGBB, so the layer colour
        // 0xe04030ff is expected as 0xffe04030.
        const auto paintedAt = [&](int x, int y, std::uint32_t colour) {
            return backend->waitUntil(
                [&] {
                    win32::advanceTimers(window->getTimerInterval());
                    pixels = host.pixels(xid, w, h);
                    return pixels.size() == static_cast<std::size_t>(w * h) &&
                           ktest::pixelAt(pixels, w, x, y) == colour;
                },
                3000);
        };
        // Where all three overlap, L1 is on top.
        ASSERT_TRUE(paintedAt(10 + 160, 10 + 170, 0xffe04030u));
        EXPECT_TRUE(paintedAt(10 + 260, 10 + 250, 0xff3070e0u))
            << "L3 alone"; // the paint may still be under way

        // L3's row (the third) onto the upper half of L1's (the first).
        const int x = 320 + 120, fromY = 10 + 24 + 2 * 40 + 20, toY = 10 + 24 + 6;
        host.sendButton(xid, ButtonPress, Button1, x, fromY);
        // A step halfway, at y 87, makes this a drag with movement and not a jump. The mask marks
        // the button as held; the release carries it too, since X reports the state just before
        // the event.
        host.sendMotion(xid, x, (fromY + toY) / 2, Button1Mask);
        host.sendMotion(xid, x, toY, Button1Mask);
        host.sendButton(xid, ButtonRelease, Button1, x, toY, Button1Mask);
        // Waits on the tree and not on the picture, so a failed drop is told apart from a missing
        // repaint.
        ASSERT_TRUE(backend->waitUntil([&] { return root->getFirstChild() == images[2]; }, 3000));
        // Together with the check above this gives the order L3, L1: the layer was moved in front
        // of the old first one, not swapped with it.
        EXPECT_EQ(images[2]->getNextSibling(), images[0]);
        EXPECT_TRUE(paintedAt(10 + 160, 10 + 170, 0xff3070e0u)) << "L3 is on top now";
        EXPECT_TRUE(paintedAt(10 + 60, 10 + 80, 0xffe04030u)) << "L1 alone";
        EXPECT_FALSE(ktest::writePng("designer-tools", pixels.data(), w, h, w).empty());

        // The manager and its window go before the parent window that contains them, and before
        // the interface declared outside the block.
        manager->beforeDelete();
        manager.reset();
    }
    XDestroyWindow(host.dpy, parent);
}

} // namespace
