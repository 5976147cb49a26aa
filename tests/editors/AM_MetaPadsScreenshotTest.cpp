// A person's look at the meta editors: a meta XY pad in each display mode, meta range editors
// over a bipolar and a unipolar target, and XY pads with and without a puck.
#include "editors/AM_View_MetaRange.h"
#include "editors/AM_View_MetaXY.h"
#include "editors/AM_View_XY.h"

#include "MetaPadRig.h"
#include "graphics/PngWriter.h"

#include <gtest/gtest.h>

namespace {

// A scale strip: a frame with a tick every tenth, the middle one taller.
class TickGraphic : public AM_Graphic {
public:
    TickGraphic(AM_IViewMan* manager, float w, float h) : AM_Graphic(manager, 0) {
        setWidth(w), setHeight(h);
    }
    void drawFrame(AM_Context& context, const AM_Rect& rect, float, float, float opacity) override {
        // Passes the opacity on as alpha, so the strip fades with the control that draws it.
        context.setColourRGBA(0.55f, 0.6f, 0.65f, opacity);
        // The half pixel puts the one pixel wide line on pixel centres, and the size less one
        // keeps the far edges inside: a width of 200 runs from 0.5 to 199.5.
        context.strokeRect({rect.x + 0.5f, rect.y + 0.5f, rect.width - 1, rect.height - 1}, 1);
        for (int i = 0; i <= 10; ++i) {
            // Eleven ticks span the same distance as the frame, so the first and last fall on its
            // sides; at a width of 200 the middle one is at 100.
            const float x = rect.x + 0.5f + (rect.width - 1) * static_cast<float>(i) / 10.0f;
            // At a height of 12 an ordinary tick is inset by 4.2 at both ends and is 3.6 high,
            // while the middle one is 10 high.
            const float inset = i == 5 ? 1.0f : rect.height * 0.35f;
            context.drawLine({x, rect.y + inset}, {x, rect.y + rect.height - inset}, 1);
        }
    }
};

} // namespace

// Works through three groups in turn: the pads in their display modes, the range editors, and the
// plain XY pads. The controls are painted as soon as they are set up, so later changes to a shared
// parameter do not alter what is already in the picture.
TEST(MetaPadsScreenshot, PadModesRangeEditorsAndXYPads) {
    // The cycle belongs to the class and not to one editor, so it is reset to keep tests that ran
    // earlier in the process from affecting this one.
    AM_View_MetaRange::resetCycle();
    kmeta::Rig r;
    AM_AGG_Context context(560, 196);
    context.setColourHex(0x101214FF);
    context.fillRect({0, 0, 560, 196});

    kmeta::FlatGraphic background(&r.viewMan, 100, 100, 0x262B33), active(&r.viewMan, 100, 100, 0x2F3A48),
        knob(&r.viewMan, 40, 40, 0xE8EEF4);
    // The vector owns the four corner images; the three pads share them through plain pointers.
    std::vector<std::unique_ptr<kmeta::FlatGraphic>> corners;
    for (std::uint32_t c : {0xF0B040u, 0x4FA3E0u, 0xF04060u, 0x60D080u})
        corners.push_back(std::make_unique<kmeta::FlatGraphic>(&r.viewMan, 10, 10, c));
    AM_Colour* band = r.colour("band", 0x4FA3E0FF);
    r.set("PCore", "X_1", 40);
    r.set("PCore", "Y_1", 30);
    // All three pads are connected to X_1 and Y_1 and so start from the same position, 40 and 30.
    for (int mode = 0; mode < 3; ++mode) {
        auto* pad =
            r.add(new AM_View_MetaXY(&r.viewMan, {10.0f + 110.0f * static_cast<float>(mode), 10, 100, 100}));
        pad->setGraphic(&background, AM_View_MetaXY::kBackground);
        pad->setGraphic(&active, AM_View_MetaXY::kActiveState);
        pad->setGraphic(&knob, AM_View_MetaXY::kGrabKnob);
        // The four indicator slots follow one another, so the slot is the first one plus the
        // index.
        for (int i = 0; i < 4; ++i)
            pad->setGraphic(corners[static_cast<std::size_t>(i)].get(), AM_View_MetaXY::kIndicator1 + i);
        pad->setColour(band, 0);
        pad->readProperty("displayPaddingSides", 0, "6");
        pad->readProperty("displayPaddingHigh", 0, "10");
        pad->connectParameterPort(0, r.param("PCore", "X_1"));
        pad->connectParameterPort(4, r.param("PCore", "Y_1"));
        pad->setDisplayMode(mode);
        // The third mode is shown in the middle of a drag: pressed at the centre of the pad, moved
        // 12 pixels right and 8 up, and painted without a release. The assertion stops the test if
        // the pad does not take the press, since the drag would then mean nothing.
        if (mode == 2) {
            ASSERT_TRUE(pad->mouseDown(pad->getBounds().x + 50, 60, 0));
            pad->mouseDrag(pad->getBounds().x + 62, 52, 0);
        }
        pad->paint(context);
    }

    TickGraphic bi(&r.viewMan, 200, 12), uni(&r.viewMan, 200, 12);
    // One row per range editor: the axis that drives it, the target in "Flt" with its value, the
    // range up and down from there, and the position of the axis.
    const struct {
        int axis;
        const char* target;
        float value, up, down, axisValue;
    } strips[2] = {{1, "Pan", 20, 30, -40, 60}, {2, "Cutoff", 250, 500, -250, -50}};
    for (int i = 0; i < 2; ++i) {
        const auto& s = strips[i];
        auto* m =
            r.add(new AM_View_MetaRange(&r.viewMan, {340, 12.0f + 34.0f * static_cast<float>(i), 207, 24}));
        m->setColour(r.colour(("bg" + std::to_string(i)).c_str(), 0x1A1E24FF),
                     AM_View_MetaRange::kBackground);
        m->setColour(r.colour(("border" + std::to_string(i)).c_str(), 0x6A7480FF),
                     AM_View_MetaRange::kBorder);
        m->setColour(r.colour(("handle" + std::to_string(i)).c_str(), 0xF0B040FF), AM_View_MetaRange::kValue);
        m->setColour(r.colour(("line" + std::to_string(i)).c_str(), 0xF04060FF),
                     AM_View_MetaRange::kMetaLine);
        m->setGraphic(&bi, AM_View_MetaRange::kBiPolar);
        m->setGraphic(&uni, AM_View_MetaRange::kUniPolar);
        // Axis number and slot make up the parameter names: axis 1 gives "11" and so ML11, MR11
        // and MT11; axis 2 gives "21".
        const std::string digits = std::to_string(s.axis) + "1";
        m->connectParameter("Upper", "PCore", ("ML" + digits).c_str(), "generic");
        m->connectParameter("Lower", "PCore", ("MR" + digits).c_str(), "generic");
        m->connectParameter("Param", "PCore", ("MT" + digits).c_str(), "generic");
        // The target is stored as a parameter id in a float value; this is how the editor learns
        // which parameter it shows.
        r.set("PCore", ("MT" + digits).c_str(), static_cast<float>(r.id("Flt", s.target)));
        r.set("Flt", s.target, s.value);
        r.set("PCore", ("ML" + digits).c_str(), s.up);
        r.set("PCore", ("MR" + digits).c_str(), s.down);
        // Moves the same X_1 and Y_1 the pads above use, which is harmless to the picture because
        // those are painted already.
        r.set("PCore", s.axis == 1 ? "X_1" : "Y_1", s.axisValue);
        // Run after the target, ranges and axis are set, and before the polarity is asked for and
        // the editor painted.
        m->timer();
        // Pan, the first target, must be recognised as bipolar and Cutoff as unipolar, which
        // decides between the two scale strips.
        EXPECT_EQ(m->isBipolar(), i == 0);
        m->paint(context);
    }

    kmeta::FlatGraphic puck(&r.viewMan, 14, 14, 0xE8EEF4);
    for (int i = 0; i < 2; ++i) {
        auto* xy = r.add(new AM_View_XY(&r.viewMan, {340.0f + 110.0f * static_cast<float>(i), 86, 100, 100}));
        xy->setColour(r.colour(("xybg" + std::to_string(i)).c_str(), 0x262B33FF), AM_View_XY::kBackground);
        xy->setColour(r.colour(("xyborder" + std::to_string(i)).c_str(), 0x6A7480FF), AM_View_XY::kBorder);
        xy->setColour(r.colour(("xyvalue" + std::to_string(i)).c_str(), 0xF0B040FF), AM_View_XY::kValue);
        // The second pad alone gets the puck image, so the two ways of marking the position stand
        // side by side.
        if (i == 1) xy->setGraphic(&puck, AM_View_XY::kPuck);
        // Separate parameters for the two pads, so the press on one does not move the other.
        xy->connectParameterPort(0, r.param("PCore", i == 0 ? "X_3" : "X_4"));
        xy->connectParameterPort(1, r.param("PCore", i == 0 ? "Y_3" : "Y_4"));
        // The same spot in both pads, 30 pixels in and 34 down from the corner, which makes them
        // directly comparable.
        xy->mouseDown(370.0f + 110.0f * static_cast<float>(i), 120, 0);
        xy->paint(context);
    }
    EXPECT_FALSE(ktest::writePng("meta-pads", context).empty());
}
