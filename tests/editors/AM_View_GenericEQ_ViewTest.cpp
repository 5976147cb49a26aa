// The generic EQ view over a real engine: mode names from a real integer parameter, drags, menus
// and undo through the control rig, and pixels on a real AGG context.
#include "editors/AM_View_GenericEQ_View.h"
#include "editors/AM_View_SplineEQ.h"

#include "graphics/AM_AGG_Context.h"
#include "gui/AM_ViewMenuTable.h"
#include "gui/ViewControlRig.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace genericeqviewtest {

// The index of a name is its mode value. The last name matches no layout on purpose, to exercise
// the path where no configuration is found.
const std::vector<std::string> kModeNames = {"4 Peaks",       "LS-Peak-Peak-HS", "LS-P-P-P-P-HS",
                                             "LP-BP-BP-HP",   "4 Bandpasses",    "Panned Bandpasses",
                                             "Unknown Layout"};

inline ParameterInfo meterParam(const char* name) {
    return ParameterInfo(name, name, AM_ParamKind::kMeter, -100, 100, 0, "");
}

// Supplies two modules: EQ has band parameters and seven named modes, EQW only a mode parameter
// with fourteen. The defaults matter, as the reset tests expect G1 to return to 3 and the mode
// starts at 1.
void buildEq(ktest::TestEngine& e) {
    auto* m = new ktest::NamedModule(
        &e, "EQ: Equaliser",
        {ktest::floatParam("F1", 0, 100, 20), ktest::floatParam("G1", -24, 24, 3),
         ktest::floatParam("Q1", 0, 100, 10), ktest::floatParam("Out", -36, 36, 0), meterParam("FM1"),
         ktest::intParam("Mode", 0, 6, 1), ktest::floatParam("G2", -24, 24, -2)});
    // Index 5 is the position of Mode in the list above; inserting a parameter before it would
    // attach the names to the wrong one.
    m->setNames(5, kModeNames);
    e.addModule(m);
    // More mode values than a fixed table of ten would hold.
    std::vector<std::string> many;
    for (int k = 0; k < 14; ++k)
        many.push_back(k == 12 ? "4 Bandpasses" : "Mode " + std::to_string(k));
    auto* wide = new ktest::NamedModule(&e, "EQW: Wide", {ktest::intParam("Mode", 0, 13, 0)});
    wide->setNames(0, many);
    e.addModule(wide);
}

struct Rig {
    // Declared before the rig so that it is constructed first and destroyed last, which keeps the
    // capture active through the rig's whole life.
    ktest::LogCapture log;
    kvc::ControlRig rig{buildEq};
    kvc::TestControl* root = rig.makeRoot();
    AM_View_GenericEQ_View* view(const AM_Rect& rect = {0, 0, 221, 117}) {
        auto* v = new AM_View_GenericEQ_View(&rig.viewMan, rect);
        root->addChild(v, AM_ViewControl::kAllLayers, false);
        v->setScriptPersistent(false);
        return v;
    }
    void bindMode(AM_View_GenericEQ_View* v) {
        v->connectParameterPort(AM_View_GenericEQ_View::kModePort, rig.param("EQ", "Mode"));
    }
    void set(const char* name, float v) { rig.vi.view_setParameter(rig.vi.idOf("EQ", name), &v); }
    // Many tests call this for its side effect: with the mode port bound, the first paint loads
    // the mode names and builds the configurations. The context is larger than the default view,
    // so the view fits inside it.
    void paint(AM_View_GenericEQ_View* v) {
        AM_AGG_Context context(240, 140);
        v->paint(context);
    }
};

// Runs the action titled title of the view's context menu.
bool choose(AM_View_GenericEQ_View* v, const std::string& title) {
    // The menu is built afresh on each call, so it reflects the view's present mode names and
    // bindings.
    AM_Menu::Menu menu = v->buildContextMenu();
    AM_ViewMenuTable table;
    table.begin(nullptr, 0, 0, 0);
    menu.buildTopLevelInto(table);
    bool ran = false;
    for (int32_t i = 1; i <= table.getItemCount() && !ran; ++i) { // item 0 is the main menu
        const AM_ViewMenuItem& item = table.getItem(i);
        // The item is invoked while the table is still open, and the loop stops after the first
        // action that ran. The result is false if no title matches or if the action itself reports
        // false.
        if (item.text && title == item.text) ran = menu.invoke(item.value);
    }
    table.end();
    return ran;
}

// A font-size command that arrives unchosen (zero state argument) is swallowed by both font EQ
// views and changes nothing; chosen, it sets the size.
TEST(AM_View_GenericEQ_View, BothFontEqViewsSwallowUnchosenEditCommands) {
    Rig r;
    AM_FontControl* views[] = {r.view(), new AM_View_SplineEQ(&r.rig.viewMan)};
    r.root->addChild(views[1], AM_ViewControl::kAllLayers, false);
    for (AM_FontControl* v : views) {
        SCOPED_TRACE(v->getTypeName());
        // The new size differs from the old by 5, so an ignored command and an applied one cannot
        // be confused.
        const float before = v->getFontSize(), size = before + 5.0f;
        EXPECT_TRUE(v->handleEditCommand(0, 0, AM_ViewControl::kEditMenuContext, false,
                                         AM_FontControl::kFontSizeItem, const_cast<float*>(&size)));
        EXPECT_FLOAT_EQ(v->getFontSize(), before);
        EXPECT_TRUE(v->handleEditCommand(0, 0, AM_ViewControl::kEditMenuContext, true,
                                         AM_FontControl::kFontSizeItem, const_cast<float*>(&size)));
        EXPECT_FLOAT_EQ(v->getFontSize(), size);
    }
}

TEST(AM_View_GenericEQ_View, PortsColoursAndDesignScale) {
    Rig r;
    // Twice the design size of 221 by 117, hence the scale of 2 expected on both axes.
    auto* v = r.view({0, 0, 442, 234});
    // Eight bands with frequency, gain and Q make 24 ports and the output gain is the 25th. Their
    // 25 meters and the mode port complete the 51. The meter of port n is port n + 25, so port 33
    // belongs to the first band's gain.
    ASSERT_EQ(v->getNumPorts(), 51);
    EXPECT_STREQ(v->getPortDescriptor(0)->name, "Freq band1");
    EXPECT_STREQ(v->getPortDescriptor(23)->name, "Q band8");
    EXPECT_STREQ(v->getPortDescriptor(24)->name, "Output Gain");
    EXPECT_STREQ(v->getPortDescriptor(25)->name, "Freq band1 M");
    EXPECT_STREQ(v->getPortDescriptor(49)->name, "Output Gain M");
    EXPECT_STREQ(v->getPortDescriptor(50)->name, "EQ Mode");
    EXPECT_EQ(v->getPortDescriptor(33)->acceptedTypes[0], 3);
    EXPECT_EQ(v->getPortDescriptor(50)->acceptedTypes[0], 0);
    ASSERT_EQ(v->getNumColours(), 32);
    EXPECT_STREQ(v->getColourName(31), "GainHanlde");
    EXPECT_STREQ(v->getTypeName(), "GenericEQ_View");
    EXPECT_FLOAT_EQ(v->getXScale(), 2.0f);
    EXPECT_FLOAT_EQ(v->getYScale(), 2.0f);
    // The width would become 442 - 500 = -58, but it is held at 6, so the scale stays positive.
    v->growBy(0, 0, -500, -500, false);
    EXPECT_FLOAT_EQ(v->getXScale(), 6.0f / 221.0f) << "never below 6 units";
    // The scale must keep following the bounds after scaleBy, not only after growBy.
    v->scaleBy(10, 10, false, false);
    EXPECT_FLOAT_EQ(v->getYScale(), v->getBounds().height / 117.0f);
}

TEST(AM_View_GenericEQ_View, ModeNamesSelectTheirLayouts) {
    using B = AM_View_GenericEQ_View;
    // Mode 6 has no configuration and still yields the six-band layout. Because it follows the
    // four-band mode 5, the row also shows that the layout is not simply left over from the mode
    // before.
    const struct {
        float mode;
        std::vector<int32_t> types;
    } rows[] = {{0, {B::kPeak, B::kPeak, B::kPeak, B::kPeak}},
                {1, {B::kLowShelf, B::kPeak, B::kPeak, B::kHighShelf}},
                {2, {B::kLowShelf, B::kPeak, B::kPeak, B::kPeak, B::kPeak, B::kHighShelf}},
                {3, {B::kLowPass, B::kBandPass, B::kBandPass, B::kHighPass}},
                {4, {B::kBandPass, B::kBandPass, B::kBandPass, B::kBandPass}},
                {5, {B::kBandPass, B::kBandPass, B::kBandPass, B::kBandPass}},
                {6, {B::kLowShelf, B::kPeak, B::kPeak, B::kPeak, B::kPeak, B::kHighShelf}}};
    Rig r;
    auto* v = r.view();
    r.bindMode(v);
    // The configurations come from this paint, so it must run after the mode port is bound and
    // before the modes are checked.
    r.paint(v);
    EXPECT_EQ(r.log.count("Error: no configuration found for mode: Unknown Layout."), 1);
    EXPECT_EQ(r.log.count("addFilterConfigurationForName is called with id 3 and string LP-BP-BP-HP"), 1);
    EXPECT_EQ(r.log.count("adding configuration for id 5, Panned Bandpasses"), 1);
    // Seven names give six configurations, because "Unknown Layout" is logged and left out.
    EXPECT_EQ(v->getConfigurations().size(), 6u);
    for (const auto& row : rows) {
        // No paint follows this change: the layout has to switch as soon as the parameter does.
        r.set("Mode", row.mode);
        // A fatal check, since the loop below would otherwise ask for bands that do not exist.
        ASSERT_EQ(v->getBandCount(), static_cast<int>(row.types.size())) << row.mode;
        for (std::size_t k = 0; k < row.types.size(); ++k)
            EXPECT_EQ(v->getBandType(static_cast<int>(k)), row.types[k]);
    }
}

TEST(AM_View_GenericEQ_View, FirstPaintAppliesTheModeInUseAndWaitsForTheModePort) {
    Rig r;
    auto* v = r.view();
    // Without a bound mode port there are no names to load. The view must stay unloaded so that a
    // later paint tries again.
    r.paint(v);
    EXPECT_EQ(r.log.count("no ports yet?"), 1);
    EXPECT_FALSE(v->areConfigurationsLoaded());
    // The mode is changed before the port is bound, so the view sees no change event with its
    // configurations loaded and has to pick up the value in use at the paint.
    r.set("Mode", 3); // the reopened editor's mode, not the default 1
    r.bindMode(v);
    r.paint(v);
    EXPECT_TRUE(v->areConfigurationsLoaded());
    EXPECT_EQ(v->getCurrentMode(), 3);
    EXPECT_EQ(v->getBandType(0), AM_View_GenericEQ_View::kLowPass);
}

TEST(AM_View_GenericEQ_View, ModeNamesAreKeptWholeAndCut) {
    Rig r;
    auto* v = r.view();
    v->connectParameterPort(AM_View_GenericEQ_View::kModePort, r.rig.param("EQW", "Mode"));
    r.paint(v);
    ASSERT_EQ(v->getModeNames().size(), 14u) << "one name per mode value";
    EXPECT_EQ(v->getModeNames()[13], "Mode 13");
    // Only the name at index 12 matches a layout. The configuration's id is the mode value 12, not
    // its position 0 in the list.
    ASSERT_EQ(v->getConfigurations().size(), 1u);
    EXPECT_EQ(v->getConfigurations()[0].id, 12);
    // A mode without a layout can still be chosen from the menu. The choice after it then moves
    // the view to mode 12.
    EXPECT_TRUE(choose(v, "Mode 11"));
    EXPECT_TRUE(choose(v, "4 Bandpasses"));
    EXPECT_EQ(v->getCurrentMode(), 12);
}

TEST(AM_View_GenericEQ_View, DragsClampAndRightDragChangesOnlyQ) {
    Rig r;
    auto* v = r.view();
    // Ports 0, 8 and 16 are frequency, gain and Q of the first band, since each group holds eight
    // ports.
    for (int port : {0, 8, 16})
        v->connectParameterPort(port, r.rig.param("EQ", port == 0 ? "F1" : port == 8 ? "G1" : "Q1"));
    v->connectParameterPort(24, r.rig.param("EQ", "Out"));
    r.bindMode(v);
    r.paint(v);
    r.set("F1", 20), r.set("G1", 0), r.set("Q1", 10);
    // The handle's position for frequency 20 and gain 0: x = 10 + 40 = 50 on the centre line.
    const float hx = 10 + 2 * 20, hy = 58;
    ASSERT_TRUE(v->mouseDown(hx, hy, 0));
    v->mouseDrag(1000, -1000, 0);
    EXPECT_FLOAT_EQ(v->getFrequency(0), 100.0f);
    EXPECT_FLOAT_EQ(v->getGain(0), 24.0f);
    // The release moves the handle once more, to the opposite corner, so both ends of each range
    // are covered. It also clears the selection to -1.
    v->mouseUp(-1000, 1000, 0);
    EXPECT_FLOAT_EQ(v->getFrequency(0), 0.0f);
    EXPECT_FLOAT_EQ(v->getGain(0), -24.0f);
    EXPECT_FLOAT_EQ(r.rig.value("EQ", "G1"), -24.0f);
    EXPECT_EQ(v->getSelectedHandle(), -1);

    // The first drag left the band at 0 and -24, so the values are restored to put the handle back
    // under hx, hy.
    r.set("F1", 20), r.set("G1", 0), r.set("Q1", 10);
    ASSERT_TRUE(v->mouseDown(hx, hy, 2));
    // Moving 5 units up takes Q from 10 to 15. The 30 units sideways must leave the frequency at
    // 20.
    v->mouseDrag(hx + 30, hy - 5, 2);
    EXPECT_FLOAT_EQ(v->getQ(0), 15.0f) << "up raises, one unit per unit";
    EXPECT_FLOAT_EQ(v->getFrequency(0), 20.0f);
    v->mouseUp(hx, hy + 500, 2);
    EXPECT_FLOAT_EQ(v->getQ(0), 0.0f);

    // The triangle: hit box 20 units left of the right edge around the centre line.
    ASSERT_TRUE(v->mouseDown(219, 66, 0)); // below band 2's handle at the right end
    // The output gain handle is numbered one past the last band, so its index depends on the
    // layout in use.
    ASSERT_EQ(v->getSelectedHandle(), v->getBandCount());
    // The drag goes far beyond the output range, so the value is clamped to 36 rather than to the
    // bands' 24.
    v->mouseDrag(219, 66 - 200, 0);
    EXPECT_FLOAT_EQ(v->getOutputGain(), 36.0f);
    EXPECT_FLOAT_EQ(r.rig.value("EQ", "Out"), 36.0f);
}

TEST(AM_View_GenericEQ_View, AltClickResendsAndDoubleClickResetsGainInOneStep) {
    Rig r;
    auto* v = r.view();
    v->connectParameterPort(0, r.rig.param("EQ", "F1"));
    v->connectParameterPort(8, r.rig.param("EQ", "G1"));
    r.set("F1", 30), r.set("G1", 10);
    // Taken after the setup writes, so that only those caused by the click are counted.
    const int before = r.rig.vi.sets;
    EXPECT_FALSE(v->mouseDown(5, 5, 8));
    // Only ports 0 and 8 are bound, hence two writes. F1 keeps 30, as the click resends the value
    // it already had.
    EXPECT_EQ(r.rig.vi.sets - before, 2) << "only bound ports reach the plug-in";
    EXPECT_FLOAT_EQ(r.rig.value("EQ", "F1"), 30.0f);
    // With F1 at 30 and G1 at 10 the handle lies at x = 10 + 60 = 70 and y = 58.5 - 20 = 38.5.
    const float hy = 58.5f - 2 * 10;
    v->onDoubleClick(10 + 60, hy, 0);
    // The reset goes to the parameter's default of 3, not to 0, and one undo step must bring back
    // 10.
    EXPECT_FLOAT_EQ(r.rig.value("EQ", "G1"), 3.0f);
    ASSERT_EQ(r.rig.viewMan.titles(), std::vector<std::string>{"Change Parameter"});
    EXPECT_TRUE(r.rig.viewMan.undo());
    EXPECT_FLOAT_EQ(r.rig.value("EQ", "G1"), 10.0f);
}

TEST(AM_View_GenericEQ_View, MenuCopiesPastesClearsAndSwitchesModes) {
    Rig r;
    auto* a = r.view();
    auto* b = r.view();
    b->connectParameterPort(8, r.rig.param("EQ", "G1"));
    r.bindMode(a);
    // This check needs an untouched table: a copy made earlier from a view sharing it would
    // replace the zeros.
    ASSERT_TRUE(choose(a, "Paste"));
    EXPECT_FLOAT_EQ(a->getFrequency(1), 0.0f) << "zeros before any copy";
    // Only b is bound to G1, so the 7 can reach a solely through Copy and Paste.
    r.set("G1", 7);
    ASSERT_TRUE(choose(b, "Copy"));
    ASSERT_TRUE(choose(a, "Paste"));
    EXPECT_FLOAT_EQ(a->getGain(0), 7.0f) << "one table for every generic view";
    ASSERT_TRUE(choose(b, "Clear"));
    // Clear writes the default to the bound parameter, so the engine holds 3 and not 0.
    EXPECT_FLOAT_EQ(r.rig.value("EQ", "G1"), 3.0f);
    // The first paint of a loads its mode names, ready for the menu choice that follows.
    r.paint(a);
    ASSERT_TRUE(choose(a, "LP-BP-BP-HP"));
    EXPECT_EQ(r.log.count("handled perform menu is called. switching eq mode to 3"), 1);
    EXPECT_FLOAT_EQ(r.rig.value("EQ", "Mode"), 3.0f);
    EXPECT_EQ(a->getCurrentMode(), 3);
}

TEST(AM_View_GenericEQ_View, OutlineOpacityWithoutLuminanceAndAZeroWidth) {
    Rig r;
    auto* v = r.view();
    // Black has no luminance to work from and gets the fixed opacity 0.5, while the dark grey must
    // end at the upper limit of 1.
    const float black[4] = {0, 0, 0, 1}, grey[4] = {0.1f, 0.1f, 0.1f, 1};
    EXPECT_FLOAT_EQ(v->outlineOpacity(black), 0.5f);
    EXPECT_FLOAT_EQ(v->outlineOpacity(grey), 1.0f) << "kept within 0..1";
    auto* thin = r.view({0, 0, 1, 117});
    // Shrinking a width of 1 by 10 would make it negative; the view keeps its minimum of 6
    // instead.
    thin->growBy(0, 0, -10, 0, false);
    r.rig.viewMan.addNamedColour("defaultValue", 0xFFFFFFFF);
    thin->setColour(r.rig.viewMan.findColour("defaultValue"), AM_View_GenericEQ_View::kValue);
    r.paint(thin);
    // Integer division: 101 * 6 / 221 = 606 / 221, which gives 2 samples.
    EXPECT_EQ(thin->getSampleCount(), 101 * 6 / 221) << "the minimum width still samples";
}

TEST(AM_View_GenericEQ_View, BaselineAndOutlinePixels) {
    Rig r;
    auto* v = r.view();
    // The colours are written as red, green, blue, alpha, whereas the pixels read below hold red
    // in bits 16 to 23 and green in bits 8 to 15. Pure red and pure green let the curve and the
    // outline be told apart.
    AM_Colour* value = r.rig.viewMan.addNamedColour("value", 0xFF0000FF);
    AM_Colour* outline = r.rig.viewMan.addNamedColour("outline", 0x00FF00FF);
    v->setColour(value, AM_View_GenericEQ_View::kValue);
    // The slot after kOutline1 is the second band's outline; that band is a peak in mode 1.
    v->setColour(outline, AM_View_GenericEQ_View::kOutline1 + 1);
    r.bindMode(v);
    auto redAt = [](const AM_AGG_Context& c, int x, int y) {
        return (c.getPixels()[y * c.getRowLength() + x] >> 16) & 0xFF;
    };
    auto greenColumn = [](const AM_AGG_Context& c, int x) {
        int n = 0;
        for (int y = 0; y < 117; ++y)
            n += ((c.getPixels()[y * c.getRowLength() + x] >> 8) & 0xFF) > 100;
        return n;
    };
    // Mode 1 rests on the centre line at y 58 and mode 4 on the bottom line at 117 - 10 = 107, so
    // one loop covers both baselines.
    for (float mode : {1.0f, 4.0f}) {
        r.set("Mode", mode);
        for (int k = 0; k < 4; ++k) {
            // The sample column at x 50 must see only the baseline. Frequency 100 puts the pass
            // bands at x = 10 + 200 = 210, far away from it.
            const float zero = 0.0f, f = mode > 1 ? 100.0f : 50.0f; // flat gains; pass bands far right
            v->setPortValue(8 + k, &zero);
            v->setPortValue(k, &f);
        }
        AM_AGG_Context c(221, 117);
        c.clear();
        v->paint(c);
        const int line = mode > 1 ? 117 - 10 : 58;
        EXPECT_GT(redAt(c, 50, line), 100) << "curve on its baseline in mode " << mode;
        // A point well above either baseline must stay dark, which rules out a fill that would
        // pass the check before it.
        EXPECT_LT(redAt(c, 50, 30), 50);
        if (mode < 2) {
            EXPECT_EQ(greenColumn(c, 40), 0) << "a flat peak has no outline";
        }
    }
}

} // namespace genericeqviewtest
