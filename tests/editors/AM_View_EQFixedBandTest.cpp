// The fixed-band EQ views over a real engine: port tables, mode layouts, handles, drags, Alt-click
// from the meters, the timer poll and the menus.
#include "editors/AM_View_EQ6_View.h"
#include "editors/AM_View_EQView.h"

#include "graphics/AM_AGG_Context.h"
#include "gui/AM_ViewMenuTable.h"
#include "gui/ViewControlRig.h"

#include <gtest/gtest.h>

namespace eqfixedbandtest {

// Assigned in buildFixed, so it points at the module of the most recently built rig. A test may
// use it only while that rig is alive.
ktest::TestModule* gFixedModule = nullptr;

void buildFixed(ktest::TestEngine& e) {
    // The order of this list matters: tests reach the FM meter by position, as parameter 2, and
    // the others by name through the FX prefix. The two mode parameters differ only in range, 0..3
    // against 0..4, which decides how many modes a menu can offer.
    e.addModule(gFixedModule = new ktest::TestModule(
                    &e, "FX: Fixed",
                    {ktest::floatParam("F", 0, 100, 20), ktest::floatParam("G", -24, 24, 4),
                     ParameterInfo("FM", "FM", AM_ParamKind::kMeter, 0, 100, 0, ""),
                     ParameterInfo("GM", "GM", AM_ParamKind::kMeter, -24, 24, 0, ""),
                     ktest::intParam("Mode", 0, 3, 0), ktest::intParam("Mode5", 0, 4, 0)}));
}

struct Rig {
    kvc::ControlRig rig{buildFixed};
    kvc::TestControl* root = rig.makeRoot();
    template <typename T> T* view() {
        // The expected coordinates below rest on this 221 by 117 size: frequency f sits at x = 10
        // + 2f and gain g at about y = 58 - 2g, so 0..100 spans x 10 to 210.
        auto* v = new T(&rig.viewMan, {0, 0, 221, 117});
        root->addChild(v, AM_ViewControl::kAllLayers, false);
        v->setScriptPersistent(false);
        return v;
    }
    void set(const char* name, float v) { rig.vi.view_setParameter(rig.vi.idOf("FX", name), &v); }
    // Registers one 10 by 10 graphic per band under names such as defaultEQ6_ViewHandle1 and
    // assigns it to the slot of the same name without the default prefix. The prefix must
    // therefore match the view's type name.
    void handles(AM_ViewControl* v, int bands, const char* prefix) {
        for (int k = 1; k <= bands; ++k) {
            const std::string slot = std::string(prefix) + "Handle" + std::to_string(k);
            v->setGraphicByName(rig.viewMan.addNamedGraphic(("default" + slot).c_str(), 10, 10),
                                slot.c_str());
        }
        // The gain handle is 12 units square, so its centre lies 6 units below its corner; the
        // gain handle test subtracts that 6.
        const std::string gain = std::string(prefix) + "GainHandle";
        v->setGraphicByName(rig.viewMan.addNamedGraphic(("default" + gain).c_str(), 12, 12), gain.c_str());
    }
};

// Lists the menu's top-level titles in order, separators included as "-". The table stays open on
// return so that a caller can still read item values, and the caller must call table.end() itself.
// Table items count from 1 while the returned vector and flags count from 0, so item 9 is entry 8.
std::vector<std::string> titles(AM_Menu::Menu& menu, AM_ViewMenuTable& table,
                                std::vector<uint32_t>* flags = nullptr) {
    table.begin(nullptr, 0, 0, 0);
    menu.buildTopLevelInto(table);
    std::vector<std::string> out;
    for (int32_t i = 1; i <= table.getItemCount(); ++i) {
        out.emplace_back(table.getItem(i).text);
        if (flags) flags->push_back(table.getItem(i).flags);
    }
    return out;
}

TEST(AM_View_EQFixedBand, PortTablesAndTypes) {
    Rig r;
    auto* six = r.view<AM_View_EQ6_View>();
    auto* four = r.view<AM_View_EQView>();
    // Six bands give 6 frequencies, 6 gains, 6 Qs and an output gain, which is 19 ports. Their 19
    // meters and the mode port bring the total to 39. Four bands give 13 + 13 + 1 = 27.
    ASSERT_EQ(six->getNumPorts(), 39);
    ASSERT_EQ(four->getNumPorts(), 27);
    const struct {
        AM_ViewControl* v;
        int port;
        const char* name;
        int32_t type;
    } rows[] = {
        {six, 0, "Freq LowShelf", 1},     {six, 4, "Freq Mid4", 1},       {six, 5, "Freq HiShelf", 1},
        {six, 6, "Gain LowShelf", 1},     {six, 12, "S/Q Low", 1},        {six, 13, "Q Mid1", 1},
        {six, 17, "S/Q High", 1},         {six, 18, "Output Gain", 1},    {six, 19, "Freq LowShelf M", 3},
        {six, 37, "Output Gain M", 3},    {six, 38, "EQ Mode", 0},        {four, 3, "Freq HiShelf", 1},
        {four, 8, "S/Q Low", 1},          {four, 11, "S/Q High", 1},      {four, 12, "Output Gain", 1},
        {four, 13, "Freq LowShelf M", 3}, {four, 25, "Output Gain M", 3}, {four, 26, "EQ Mode", 0}};
    // The rows pick the edges of each port group, where a wrong band count or offset would show
    // first. Value ports accept type 1, meter ports type 3 and the mode port type 0.
    for (const auto& row : rows) {
        EXPECT_STREQ(row.v->getPortDescriptor(row.port)->name, row.name);
        EXPECT_EQ(row.v->getPortDescriptor(row.port)->acceptedTypes[0], row.type) << row.name;
    }
    EXPECT_STREQ(six->getTypeName(), "EQ6_View");
    EXPECT_STREQ(four->getTypeName(), "EQView");
    EXPECT_STREQ(six->getGraphicName(7), "EQ6_ViewGainHandle");
    EXPECT_STREQ(four->getGraphicName(5), "EQViewGainHandle");
    EXPECT_TRUE(six->wantsTimer());
}

TEST(AM_View_EQFixedBand, ModesRoundAwayFromZeroAndPickLayouts) {
    using S = AM_View_EQViewBase;
    Rig r;
    auto* six = r.view<AM_View_EQ6_View>();
    // The fractions tell rounding rules apart: 2.5 must give 3, where rounding half to even gives
    // 2, and -1.5 must give -2, where adding a half and taking the floor gives -1. Modes outside
    // 0..3 keep their number but use the four-band shelf layout.
    const struct {
        float mode;
        int chosen;
        std::vector<S::Shape> layout;
    } rows[] = {{0, 0, {S::kLowShelf, S::kPeak, S::kPeak, S::kPeak, S::kPeak, S::kHighShelf}},
                {1, 1, {S::kPeak, S::kPeak, S::kPeak, S::kPeak}},
                {2.5f, 3, {S::kBandPass, S::kBandPass, S::kBandPass, S::kBandPass}},
                {1.8f, 2, {S::kLowPass, S::kBandPass, S::kBandPass, S::kHighPass}},
                {-1.5f, -2, {S::kLowShelf, S::kPeak, S::kPeak, S::kHighShelf}},
                {7, 7, {S::kLowShelf, S::kPeak, S::kPeak, S::kHighShelf}}};
    for (const auto& row : rows) {
        // Writing to the unbound port lets fractions and out-of-range values reach the view
        // without passing through a ranged parameter.
        six->setPortValue(38, &row.mode);
        EXPECT_EQ(six->getMode(), row.chosen) << row.mode;
        EXPECT_EQ(six->layoutOf(six->getMode()), row.layout) << row.mode;
    }
    // Mode 7 draws on the bottom line, mode -2 on the centre line.
    auto* four = r.view<AM_View_EQView>();
    AM_Colour* value = r.rig.viewMan.addNamedColour("v", 0xFFFFFFFF);
    four->setColour(value, AM_View_EQViewBase::kValue);
    AM_AGG_Context context(221, 117);
    // All four gains are set to zero first, since a band with gain would lift the curve off its
    // baseline. The curve is read only after paint, with the mode already in place.
    for (const auto& [mode, line] : {std::pair{7.0f, 107.0f}, std::pair{-2.0f, 58.0f}}) {
        const float zero = 0;
        for (int port = 4; port < 8; ++port)
            four->setPortValue(port, &zero);
        four->setPortValue(26, &mode);
        four->paint(context);
        EXPECT_FLOAT_EQ(four->getCurve()[10].y, line) << mode;
    }
}

TEST(AM_View_EQFixedBand, GainHandleIsDrawnAt28BeyondTheRange) {
    Rig r;
    auto* six = r.view<AM_View_EQ6_View>();
    r.handles(six, 6, "EQ6_View");
    // Two units of height stand for one unit of gain. A gain of 24 is still drawn at 48, but 24.5
    // jumps to 2 * 28 = 56, and -30 is held at the matching -56.
    for (const auto& [gain, above] :
         {std::pair{24.5f, 56.0f}, std::pair{24.0f, 48.0f}, std::pair{-30.0f, -56.0f}}) {
        six->setPortValue(18, &gain);
        EXPECT_FLOAT_EQ(58.0f - 6.0f - six->gainHandleCorner().y, above) << gain;
    }
}

TEST(AM_View_EQFixedBand, BandDragJumpsAndRightDragSetsQ) {
    Rig r;
    auto* six = r.view<AM_View_EQ6_View>();
    r.handles(six, 6, "EQ6_View");
    // Ports 1 and 7 are the frequency and gain of the second band, as the gains start at port 6.
    six->connectParameterPort(1, r.rig.param("FX", "F"));
    six->connectParameterPort(7, r.rig.param("FX", "G"));
    r.set("F", 20), r.set("G", 0);
    // Band 2's handle: x 10 + 40 = 50, y around 58.5.
    ASSERT_TRUE(six->mouseDown(53, 60, 0));
    six->mouseDrag(53, 60, 0);
    // The pointer at x 53 means (53 - 10) / 2 = 21.5, although the handle was at 20 and the
    // pointer has not moved since the press. Likewise y 60 gives 24 - 25 = -1.
    EXPECT_FLOAT_EQ(six->getValueOf(1), 21.5f) << "no grab offset: the handle jumps under the pointer";
    EXPECT_FLOAT_EQ(six->getValueOf(7), 24.0f - 0.5f * 50.0f);
    // The release applies its own position too, clamped to the parameter ranges, and the result
    // must reach the engine.
    six->mouseUp(1000, -1000, 0);
    EXPECT_FLOAT_EQ(r.rig.value("FX", "F"), 100.0f);
    EXPECT_FLOAT_EQ(r.rig.value("FX", "G"), 24.0f);
    // Mode 1 leaves bands 5 and 6 out of the curve, but their handles still drag.
    const float one = 1;
    six->setPortValue(38, &one);
    // x 170 corresponds to frequency 80, where the fifth band's handle sits; handles are numbered
    // from 0, so it is handle 4.
    ASSERT_TRUE(six->mouseDown(10 + 160, 58, 0));
    EXPECT_EQ(six->getSelectedHandle(), 4);
    six->mouseUp(10 + 100, 58, 0);
    EXPECT_FLOAT_EQ(six->getValueOf(4), 50.0f);
    // Right drag on band 3: Q up by one per unit.
    ASSERT_TRUE(six->mouseDown(10 + 80, 58, 2));
    // Eight units upwards raise Q from 0 to 8 on port 14, the third Q port. The release far below
    // then clamps it back to 0.
    six->mouseDrag(10 + 80, 50, 2);
    EXPECT_FLOAT_EQ(six->getValueOf(14), 8.0f);
    six->mouseUp(10 + 80, 500, 2);
    EXPECT_FLOAT_EQ(six->getValueOf(14), 0.0f);
}

TEST(AM_View_EQFixedBand, AltClickCopiesMetersAndTheTimerPollsThem) {
    Rig r;
    auto* four = r.view<AM_View_EQView>();
    four->connectParameterPort(0, r.rig.param("FX", "F"));
    // Port 13 is the meter paired with port 0: in this view a meter lies 13 ports above its value.
    four->connectParameterPort(13, r.rig.param("FX", "FM"));
    *static_cast<float*>(gFixedModule->getParameterPointer(2)) = 66.0f; // the engine writes its meters
    // The meter was written straight into engine memory, so the view learns of it only through
    // this poll.
    four->timer();
    EXPECT_FLOAT_EQ(four->getMeterOf(0), 66.0f);
    // Modifier 8 copies the meters into the values and returns false, so the press starts no drag.
    EXPECT_FALSE(four->mouseDown(0, 0, 8));
    EXPECT_FLOAT_EQ(r.rig.value("FX", "F"), 66.0f);
    EXPECT_FLOAT_EQ(four->getValueOf(1), 40.0f) << "an unbound meter gives its initial value";
}

TEST(AM_View_EQFixedBand, MenusOfferTheirModes) {
    Rig r;
    auto* six = r.view<AM_View_EQ6_View>();
    auto* four = r.view<AM_View_EQView>();
    auto* five = r.view<AM_View_EQView>();
    six->connectParameterPort(38, r.rig.param("FX", "Mode"));
    four->connectParameterPort(26, r.rig.param("FX", "Mode"));
    five->connectParameterPort(26, r.rig.param("FX", "Mode5"));
    AM_ViewMenuTable table;
    // This menu is built while Mode is still 0, before the parameter is set to 2 for the next one.
    AM_Menu::Menu sixMenu = six->buildContextMenu();
    EXPECT_EQ(titles(sixMenu, table), (std::vector<std::string>{"Copy", "Paste", "-", "Clear", "-", "EQ"}));
    table.end();
    r.set("Mode", 2);
    std::vector<uint32_t> flags;
    AM_Menu::Menu fourMenu = four->buildContextMenu();
    EXPECT_EQ(titles(fourMenu, table, &flags),
              (std::vector<std::string>{"Copy", "Paste", "-", "Clear", "-", "EQ", "Peaks",
                                        "Filter LP-BP-BP-HP", "Bandpasses"}));
    // Mode entries start at index 5, so mode 2 is flags[7] and mode 1 is flags[6].
    EXPECT_TRUE(flags[7] & AM_Menu::kChecked);
    EXPECT_FALSE(flags[6] & AM_Menu::kChecked);
    // Item 9, counted from 1, is "Bandpasses", which must write mode 3 to the parameter. The value
    // is read before the table is ended.
    EXPECT_TRUE(fourMenu.invoke(table.getItem(9).value));
    EXPECT_FLOAT_EQ(r.rig.value("FX", "Mode"), 3.0f);
    table.end();
    AM_Menu::Menu fiveMenu = five->buildContextMenu();
    // The parameter range 0..4 adds a fifth mode, listed last; the four-mode menu above stops at
    // "Bandpasses".
    EXPECT_EQ(titles(fiveMenu, table).back(), "Panned BPs");
    table.end();
}

} // namespace eqfixedbandtest
