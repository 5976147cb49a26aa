// The curve editor in a real editor window under a private Xvfb: bound to a curve module through its
// descriptor, it shows the edit curve; a point dragged up with synthetic X events changes the bound
// curve parameter in the engine. The window is written as a screenshot.
// GoogleTest and the project's headers ahead of Xlib, whose macros (None, Bool) would break them.
#include <gtest/gtest.h>

#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "graphics/PngWriter.h"
#include "gui/AM_AGG_ViewMan.h"
#include "platform/AM_WindowsWindow.h"
#include "platform/x11/AM_X11Backend.h"
#include "sdk/win32/Timers.h"
#include "splineedit/AM_UnorderedSplineEditor.h"
#include "splineedit/CurveModuleRig.h"
#include "splineedit/UNO_Curve_EditController.h"

#include "BackendTest.h"
#include "XHost.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Both colours are RGBA with alpha in the lowest byte; unoWindowRead turns them into the order of
// the screenshots.
constexpr std::uint32_t kUnoWindowBack = 0x1C2026FFu, kUnoWindowLine = 0x50E070FFu;

// Shifts the alpha out and sets the top byte to opaque, so 0x1C2026FF becomes 0xFF1C2026.
std::uint32_t unoWindowRead(std::uint32_t rgba) {
    return 0xFF000000u | rgba >> 8;
}

// Set by unoWindowBuild, which needs the module's own type to fill its blocks after handing it to
// the engine.
kcurvemod::CurveSetModule* gUnoWindowCurves = nullptr;

void unoWindowBuild(ktest::TestEngine& e) {
    // A curve parameter holds a whole spline array as raw bytes, so its upper bound is the size of
    // that array.
    const float curveSize = static_cast<float>(sizeof(UnoSpline::Array));
    std::vector<ParameterInfo> table = {
        ParameterInfo("CurveMD", "Curve Module Descriptor", kcurvemod::kBlockType, 0, 180, 0, ""),
        ParameterInfo("CrvPos", "Curve Positions", kcurvemod::kBlockType, 0, 256, 0, ""),
        ParameterInfo("PreCrv", "Pre Listen Curve", kcurvemod::kBlockType, 0, curveSize, 0, ""),
        ParameterInfo("Crv1", "Curve 1", kcurvemod::kBlockType, 0, curveSize, 0, ""),
        ParameterInfo("Crv2", "Curve 2", kcurvemod::kBlockType, 0, curveSize, 0, "")};
    e.addModule(gUnoWindowCurves = new kcurvemod::CurveSetModule(&e, "Crv: Curve Set", std::move(table)));
    // The switch sits in a module of its own, apart from the curves.
    e.addModule(new kcurvemod::CurveSetModule(&e, "Lsn: Listen",
                                              {ktest::floatParam("PreSw", "Pre Listen Switch", 0, 1, 0)}));
    kcurvemod::DescriptorFields f;
    // Two curves, to match the parameters Crv1 and Crv2 in the table above.
    f.curveCount = 2;
    const kcurvemod::Bytes d = kcurvemod::descriptorBytes(f);
    const kcurvemod::Bytes positions = kcurvemod::usedPositions({0.0f, 1.0f}, 0);
    // A symmetric tent: 0.2 at both ends and 0.5 in the middle. The positions and heights checked
    // in the test follow from these three points.
    const kcurvemod::Bytes curve =
        kcurvemod::curveBytes(kcurvemod::makeCurve({{0, 0.2f}, {0.5f, 0.5f}, {1, 0.2f}}, "Window"));
    const kcurvemod::Bytes target =
        kcurvemod::curveBytes(kcurvemod::makeCurve({{0, 0.5f}, {1, 0.5f}}, "Target"));
    // The block index follows the order of the table: 0 descriptor, 1 positions, 2 pre-listen
    // curve, 3 Crv1, 4 Crv2. Reordering the table means reordering these copies. Each block must
    // be at least as large as its source, as memcpy checks nothing. The pre-listen curve and Crv1
    // start out with the same bytes.
    std::memcpy(gUnoWindowCurves->blocks[0].data(), d.data(), d.size());
    std::memcpy(gUnoWindowCurves->blocks[1].data(), positions.data(), positions.size());
    std::memcpy(gUnoWindowCurves->blocks[2].data(), curve.data(), curve.size());
    std::memcpy(gUnoWindowCurves->blocks[3].data(), curve.data(), curve.size());
    std::memcpy(gUnoWindowCurves->blocks[4].data(), target.data(), target.size());
}

class UnoWindowFill : public AM_ViewControl {
public:
    UnoWindowFill(AM_IViewMan* manager, const AM_Rect& rect) : AM_ViewControl(manager, rect) {
        setupColoursAndGraphics(0, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, false);
    }
    const char* getTypeName() const override { return "UnoWindowFill"; }
    void paint(AM_Context& context) override {
        context.setColourHex(kUnoWindowBack);
        context.fillRect(bounds);
    }
};

class UnorderedSplineEditorWindowTest : public ktest::BackendTest {};

TEST_F(UnorderedSplineEditorWindowTest, DraggingAPointChangesTheBoundCurveParameter) {
    ktest::XHost host;
    ASSERT_NE(host.dpy, nullptr);
    const int w = 320, h = 180;
    const Window parent = host.makeWindow(w, h);

    ktest::TestEngine engine;
    // The callback has to be in place before the engine is engaged, and the interface is prepared
    // after that, when there are modules to look up.
    engine.build = unoWindowBuild;
    engine.engage();
    kgui::BlockViewInterface vi(engine);
    vi.prepare();
    // Asks the engine for the parameter on each call instead of the editor, so it shows what was
    // really stored. The block is copied into a local array before it is read. A missing block
    // gives -1, which can never pass for the expected 0.75.
    auto storedY = [&](int point) {
        UnoSpline::Array a;
        const void* block = engine.getParameterValueComplex(vi.idOf("Crv", "Crv1"), false);
        if (!block) return -1.0f;
        std::memcpy(&a, block, sizeof a);
        return a.points[point].XY.y;
    };
    {
        auto manager = std::make_unique<AM_AGG_ViewMan>(&vi, AM_X11::toHandle(parent), nullptr);
        manager->initialize(AM_Rect{0, 0, static_cast<float>(w), static_cast<float>(h)});
        // Creates a named colour, registers it with the manager and returns it for the editor's
        // colour slots.
        auto colour = [&](const char* name, std::uint32_t rgba) {
            auto* c = new AM_Colour(manager.get(), name, rgba);
            manager->addColour(c);
            return c;
        };
        auto* top = new UnoWindowFill(manager.get(), {0, 0, static_cast<float>(w), static_cast<float>(h)});
        top->setContainer(true);
        manager->registerControl(top, nullptr);
        auto* editor =
            new AM_UnorderedSplineEditor(manager.get(), {0, 0, static_cast<float>(w), static_cast<float>(h)});
        top->addChild(editor, AM_ViewControl::kAllLayers, false);
        editor->setColour(colour("unoWinBack", kUnoWindowBack), kColourBackground);
        editor->setColour(colour("unoWinLine", kUnoWindowLine), kColourLine);
        editor->setColour(colour("unoWinDot", 0xF0F0F0FFu), kColourDot);
        // The descriptor is the one port connected by hand. The edit curve port is filled later by
        // the editor's timer, which the first wait below relies on.
        editor->connectParameterPort(AM_UnorderedSplineEditor::SplinePort_Descriptor,
                                     vi.findParameterByName("Crv", "CurveMD"));
        top->setVisible(true, AM_ViewControl::kAllLayers, false);
        top->setScriptPersistent(false);
        editor->setScriptPersistent(false);
        manager->requestTimerChainUpdate(); // the editor joins the timer chain

        ASSERT_TRUE(manager->openWindow());
        AM_WindowsWindow* window = manager->getWindow();
        const Window xid = AM_X11::toWindow(window->getHandle());
        ASSERT_TRUE(backend->waitUntil([&] { return host.viewable(xid); }, 3000));
        std::vector<std::uint32_t> pixels;
        const auto shows = [&](int x, int y, auto test) {
            return backend->waitUntil(
                [&] {
                    win32::advanceTimers(window->getTimerInterval());
                    pixels = host.pixels(xid, w, h);
                    return pixels.size() == static_cast<std::size_t>(w * h) &&
                           test(ktest::pixelAt(pixels, w, x, y));
                },
                3000);
        };
        // Tests for strong green with weak red. The line colour has green 0xE0 and red 0x50 and
        // passes; the background fails with green 0x20, and the dots fail with red 0xF0. The
        // margins leave room for smoothed edges.
        const auto isLine = [](std::uint32_t p) {
            return ((p >> 8) & 0xff) > 0xA0 && ((p >> 16) & 0xff) < 0xA0;
        };

        // The timer binds the curve; the line runs through the curve's middle point.
        ASSERT_TRUE(backend->waitUntil(
            [&] {
                // Without advancing the timers by hand the editor would not get to bind its curve,
                // and the wait would run out.
                win32::advanceTimers(window->getTimerInterval());
                return editor->getParamInfo(AM_UnorderedSplineEditor::SplinePort_EditCurve) != nullptr;
            },
            3000));
        // The name tells the bound curve from Crv2, which is called "Target".
        EXPECT_STREQ(editor->getEditCurve().name, "Window");
        // Halfway along the first segment, from (0, 0.2) to (0.5, 0.5), the height is (0.2 + 0.5)
        // / 2 = 0.35. The editor's own mapping turns this into pixels, so the test does not repeat
        // its margins.
        const UnoSpline::Vec2 quarter = editor->getEditController().editMapping.toScreen({0.25f, 0.35f});
        ASSERT_TRUE(shows(static_cast<int>(quarter.x), static_cast<int>(quarter.y), isLine));
        const UnoSpline::Vec2 p = editor->getEditController().editMapping.toScreen({0.5f, 0.5f});
        // Rounded to the nearest pixel so that the press lands as close to the middle point as it
        // can.
        const int px = static_cast<int>(std::lround(p.x)), py = static_cast<int>(std::lround(p.y));

        // Up by 40 of the curve area's 160 pixels: y 0.5 becomes 0.75.
        host.sendButton(xid, ButtonPress, Button1, px, py);
        // Screen y grows downwards, so a smaller y raises the point. The mask marks the left
        // button as held, which makes these motions a drag.
        host.sendMotion(xid, px, py - 20, Button1Mask);
        host.sendMotion(xid, px, py - 40, Button1Mask);
        host.sendButton(xid, ButtonRelease, Button1, px, py - 40, Button1Mask);
        ASSERT_TRUE(backend->waitUntil(
            [&] {
                win32::advanceTimers(window->getTimerInterval());
                // The tolerance of 0.02 is about 3 of the 160 pixels, enough to absorb the
                // rounding of the mouse position. The wait is needed because the events and the
                // write to the engine arrive some time after the release.
                return std::fabs(storedY(1) - 0.75f) < 0.02f;
            },
            3000))
            << storedY(1);
        // The left end point must keep its height: the drag moves one point, not the whole curve.
        EXPECT_NEAR(storedY(0), 0.2f, 1e-4f);
        // With the middle point at 0.75 the first segment's midpoint rises to (0.2 + 0.75) / 2 =
        // 0.475, so the line is looked for there.
        const UnoSpline::Vec2 moved = editor->getEditController().editMapping.toScreen({0.25f, 0.475f});
        EXPECT_TRUE(shows(static_cast<int>(moved.x), static_cast<int>(moved.y), isLine))
            << "the line follows";
        // Uses the last picture taken by shows. The spot near the lower right corner is away from
        // the line and must still have the background colour.
        EXPECT_EQ(ktest::pixelAt(pixels, w, w - 4, h - 4), unoWindowRead(kUnoWindowBack));
        EXPECT_FALSE(ktest::writePng("spline-editor-window", pixels.data(), w, h, w).empty());

        // The manager is told first and deleted second, inside the block, so that its window is
        // closed before the count below. The editor pointer is not used after this.
        manager->beforeDelete();
        manager.reset();
    }
    EXPECT_EQ(AM_WindowsWindow::windowCount(), 0);
    // The parent was made by the test, so the test removes it, once no editor window is left.
    XDestroyWindow(host.dpy, parent);
}

} // namespace
