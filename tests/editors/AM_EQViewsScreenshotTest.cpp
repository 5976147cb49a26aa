// A person's look at the EQ views: the generic view in two modes (one band selected), the spline
// view with a hovered band, and the six- and four-band views, on one real offscreen context.
#include "editors/AM_View_EQ6_View.h"
#include "editors/AM_View_EQView.h"
#include "editors/AM_View_GenericEQ_View.h"
#include "editors/AM_View_SplineEQ.h"

#include "controls/LabelRig.h"
#include "graphics/AM_AGG_Context.h"
#include "graphics/PngWriter.h"

#include <gtest/gtest.h>

namespace eqviewsscreenshottest {

// Draws five EQ views into one picture and writes it as a PNG, with a few checks on the state the
// views report. The function here supplies the module whose Mode parameter the generic view reads
// its modes from. The test places a view under the root control, gives it colours and port values,
// and paints it into the shared context. Some views are painted twice, because the selected mode
// or the hovered handle is set up after a first paint. DiscGraphic provides the handle images for
// the six- and four-band views.
void buildModes(ktest::TestEngine& e) {
    auto* m = new ktest::NamedModule(&e, "EQ: Equaliser", {ktest::intParam("Mode", 0, 5, 1)});
    // Six names for the Mode values 0 to 5, in that order. The test relies on the order when it
    // picks 2 for "LS-P-P-P-P-HS" and 3 for "LP-BP-BP-HP".
    m->setNames(0, {"4 Peaks", "LS-Peak-Peak-HS", "LS-P-P-P-P-HS", "LP-BP-BP-HP", "4 Bandpasses",
                    "Panned Bandpasses"});
    e.addModule(m);
}

// A handle image: a filled disc with a ring.
class DiscGraphic : public AM_Graphic {
public:
    DiscGraphic(AM_IViewMan* manager, const char* graphicName, float size, uint32_t rgba)
        : AM_Graphic(manager, 0), colour(rgba) {
        setName(graphicName);
        setWidth(size), setHeight(size);
    }
    void drawFrame(AM_Context& context, const AM_Rect& rect, float, float, float) override {
        const AM_Point centre{rect.x + rect.width / 2, rect.y + rect.height / 2};
        context.setColourHex(colour);
        // The radius stops one pixel short of the edge so that the ring drawn on it stays inside
        // rect: a 10 pixel disc gets a radius of 4.
        context.fillCircle(centre, rect.width / 2 - 1);
        context.setColourHex(0xFFFFFFFF);
        context.strokeCircle(centre, rect.width / 2 - 1, 1);
    }
    uint32_t colour;
};

TEST(AM_EQViewsScreenshot, GenericSplineAndFixedBandViews) {
    klabel::FallbackFont font;
    std::vector<std::unique_ptr<DiscGraphic>> owned; // outlives the controls that draw them
    kvc::ControlRig rig{buildModes};
    kvc::TestControl* root = rig.makeRoot();
    AM_IViewMan* vm = &rig.viewMan;
    auto colour = [&](const std::string& name, uint32_t rgba) {
        return rig.viewMan.addNamedColour(name.c_str(), rgba);
    };
    const uint32_t hues[4] = {0x40A0FF, 0xFF6060, 0x60E080, 0xE0C040};
    // Shared setup for the views: hangs the control under the root and fills colour slots 0 and 1.
    // The colour names include the name of the control, to keep the entries of different kinds of
    // view apart.
    auto place = [&](AM_ViewControl* v) {
        root->addChild(v, AM_ViewControl::kAllLayers, false);
        v->setScriptPersistent(false);
        v->setColour(colour("bg" + std::string(v->getName()), 0x1C2228FF), 0);
        v->setColour(colour("frame" + std::string(v->getName()), 0x55606AFF), 1);
    };
    // Three columns and two rows of cells. A view is 221 by 117 with a gap of 10, hence the pitch
    // of 231 and 127, and the last 10 closes the right and bottom margins: 703 by 264 pixels.
    AM_AGG_Context context(3 * 231 + 10, 2 * 127 + 10);
    context.clear();
    context.setColourHex(0x0E1114FF);
    context.fillRect({0, 0, 3 * 231 + 10, 2 * 127 + 10});

    // Generic views in "LS-P-P-P-P-HS" and "LP-BP-BP-HP".
    const float freqs[6] = {10, 25, 45, 60, 75, 92}, gains[6] = {6, -8, 10, -4, 7, -6},
                qs[6] = {30, 40, 70, 20, 50, 30};
    for (int which = 0; which < 2; ++which) {
        auto* v = new AM_View_GenericEQ_View(vm, {static_cast<float>(10 + which * 231), 10, 221, 117});
        place(v);
        // Must come before the first paint, which loads the modes through this port.
        v->connectParameterPort(AM_View_GenericEQ_View::kModePort, rig.param("EQ", "Mode"));
        v->setColour(colour("curve", 0xF0F0F0FF), AM_View_GenericEQ_View::kValue);
        v->setColour(colour("meter", 0xFFB03080), AM_View_GenericEQ_View::kMeter);
        v->setColour(colour("neutral", 0x8090A0FF), AM_View_GenericEQ_View::kNeutralLine);
        v->setColour(colour("ring", 0xFFFFFFFF), AM_View_GenericEQ_View::kHandleOutline);
        v->setColour(colour("number", 0x101010FF), AM_View_GenericEQ_View::kHandleText);
        // Colours the eight band slots although six bands get values below; the four hues repeat
        // from the fifth slot on.
        for (int k = 0; k < 8; ++k) {
            const uint32_t h = hues[k % 4];
            // Numbers 0 to 7 for the first view and 8 to 15 for the second, so the two never ask
            // for the same colour name.
            const std::string n = std::to_string(which * 8 + k);
            // The hue has 24 bits; the shift makes room for the opacity in the low byte, so
            // 0x40A0FF becomes 0x40A0FF50.
            v->setColour(colour("fill" + n, (h << 8) | 0x50), AM_View_GenericEQ_View::kFill1 + k);
            v->setColour(colour("outline" + n, (h << 8) | 0xFF), AM_View_GenericEQ_View::kOutline1 + k);
            v->setColour(colour("handle" + n, (h << 8) | 0xFF), AM_View_GenericEQ_View::kHandle1 + k);
        }
        for (int k = 0; k < 6; ++k) {
            // The metered gain is 0.6 of the set one (6 becomes 3.6), which keeps the meter curve
            // apart from the value curve in the picture.
            const float mg = gains[k] * 0.6f;
            // The ports come in blocks of eight: frequencies from 0, gains from 8, Q from 16. Port
            // 24 follows alone, and the metered values repeat the three blocks from 25, 33 and 41.
            v->setPortValue(k, &freqs[k]), v->setPortValue(8 + k, &gains[k]), v->setPortValue(16 + k, &qs[k]);
            v->setPortValue(25 + k, &freqs[k]), v->setPortValue(33 + k, &mg), v->setPortValue(41 + k, &qs[k]);
        }
        const float out = 5, mode = which == 0 ? 2.0f : 3.0f;
        v->setPortValue(24, &out);
        v->paint(context); // loads the modes
        // Set after the first paint, once the modes are loaded; the second paint then draws the
        // chosen mode over the same rectangle.
        v->setPortValue(AM_View_GenericEQ_View::kModePort, &mode);
        v->setSelectedHandle(1);
        v->paint(context);
        EXPECT_EQ(v->getCurrentMode(), static_cast<int>(mode));
    }

    // The spline view with band 2 hovered.
    auto* spline = new AM_View_SplineEQ(vm, {10 + 2 * 231, 10, 221, 117});
    place(spline);
    spline->setColour(colour("zero", 0x607080FF), AM_View_SplineEQ::kZeroLine);
    spline->setColour(colour("mixed", 0xFFFFFFFF), AM_View_SplineEQ::kMixedCurve);
    for (int k = 0; k < 4; ++k) {
        const uint32_t h = hues[k];
        const std::string n = std::to_string(k);
        spline->setColour(colour("sh" + n, (h << 8) | 0xFF), AM_View_SplineEQ::kHandle1 + k);
        spline->setColour(colour("sc" + n, (h << 8) | 0xC0), AM_View_SplineEQ::kCurve1 + k);
        spline->setColour(colour("sf" + n, (h << 8) | 0x40), AM_View_SplineEQ::kFill1 + k);
        spline->setColour(colour("hh" + n, 0xFFFFFFFF), AM_View_SplineEQ::kHoveredHandle1 + k);
        spline->setColour(colour("hc" + n, 0xFFFFFFFF), AM_View_SplineEQ::kHoveredCurve1 + k);
        spline->setColour(colour("hf" + n, (h << 8) | 0x80), AM_View_SplineEQ::kHoveredFill1 + k);
    }
    const float sg[4] = {6, -7, 9, -5}, sq[4] = {20, 45, 70, 30};
    // Sets the gains and the Q values; the ports below 8 are left as the view has them.
    for (int k = 0; k < 4; ++k)
        spline->setPortValue(8 + k, &sg[k]), spline->setPortValue(16 + k, &sq[k]);
    spline->paint(context);
    // The position is read from the view after its first paint, so the test need not know where a
    // gain of -7 puts the handle. Index 1 is band 2.
    const AM_Point hovered = spline->getHandles()[1];
    spline->mouseMoved(hovered.x, hovered.y);
    spline->paint(context);
    EXPECT_EQ(spline->getHoveredBand(), 1);

    // The six- and four-band views.
    auto fixed = [&](AM_View_EQViewBase* v, const char* prefix) {
        place(v);
        v->setColour(colour("fv" + std::string(prefix), 0xF0F0F0FF), AM_View_EQViewBase::kValue);
        v->setColour(colour("fm" + std::string(prefix), 0xFFB030A0), AM_View_EQViewBase::kMeter);
        for (int k = 1; k <= v->getBandCount(); ++k) {
            const std::string slot = std::string(prefix) + "Handle" + std::to_string(k);
            auto* g = new DiscGraphic(vm, slot.c_str(), 10, (hues[(k - 1) % 4] << 8) | 0xFF);
            // The vector owns the image, while the view is handed the plain pointer.
            owned.emplace_back(g);
            v->setGraphicByName(g, slot.c_str());
        }
        auto* gain = new DiscGraphic(vm, "gain", 12, 0xC0C0C0FF);
        owned.emplace_back(gain);
        v->setGraphicByName(gain, (std::string(prefix) + "GainHandle").c_str());
        const int b = v->getBandCount();
        for (int k = 0; k < b; ++k) {
            // Spreads the bands evenly from 8 to 92 and alternates boost and cut. Six bands give
            // 8, 24.8, 41.6, 58.4, 75.2 and 92 with gains 4, -6, 8, -10, 12 and -14. The division
            // needs at least two bands.
            const float f = 8.0f + 84.0f * static_cast<float>(k) / static_cast<float>(b - 1),
                        g = (k % 2 ? -1.0f : 1.0f) * (4.0f + 2.0f * static_cast<float>(k));
            const float q = 25, mg = g * 0.5f;
            // Here the blocks are as long as the band count, not eight: with six bands the gains
            // start at port 6 and the Q values at 12. meterPort takes the same offsets for the
            // metered copies.
            v->setPortValue(k, &f), v->setPortValue(b + k, &g), v->setPortValue(2 * b + k, &q);
            v->setPortValue(v->meterPort(k), &f), v->setPortValue(v->meterPort(b + k), &mg),
                v->setPortValue(v->meterPort(2 * b + k), &q);
        }
        const float out = 8.0f;
        v->setPortValue(v->outputGainPort(), &out);
        v->paint(context);
    };
    fixed(new AM_View_EQ6_View(vm, {10, 137, 221, 117}), "EQ6_View");
    fixed(new AM_View_EQView(vm, {241, 137, 221, 117}), "EQView");
    EXPECT_FALSE(ktest::writePng("eq-views", context).empty());
}

} // namespace eqviewsscreenshottest
