// The range slider: handle geometry and values at points, what a press grabs, paging with the
// automatic slide, drag limits, setRange with and without bound ends, the double-click zoom, the
// zoom and scroll parameters, clients (connection, the ninth, the menu, script lines) and the
// triangles in pixels.
#include "controls/AM_View_RangeSlider.h"

#include "SliderRig.h"
#include "graphics/AM_AGG_Context.h"

#include <gtest/gtest.h>

#include <cmath>

namespace rangeslidertest {

// "Lo2" differs from "Lo" in its minimum of 20, which lets a test ask for a low end inside the
// slider's range but below what the bound parameter accepts.
void buildRangeModule(ktest::TestEngine& e) {
    e.addModule(new keditor::BlockModule(
        &e, "Rng: Range",
        {ktest::floatParam("Lo", "Low", 0, 100, 0), ktest::floatParam("Hi", "High", 0, 100, 100),
         ktest::floatParam("Zoom", "Zoom", 0, 20, 0), ktest::floatParam("Scr", "Scroll", 0, 1, 0),
         ktest::floatParam("Lo2", "Low2", 20, 100, 20)}));
}

// A stand-in for the curve editor: a range and a smallest span.
class Client : public kvc::TestControl, public iRangeSliderClient {
public:
    Client(AM_IViewMan* manager, float maximum, float span)
        : kvc::TestControl(manager, {0, 0, 10, 10}), maximum(maximum), span(span) {}
    float getMinimum() override { return 0; }
    float getMaximum() override { return maximum; }
    float getMinimumSpan() override { return span; }
    // Keeps the latest range reported by the slider. The starting pair of -1 lies outside any
    // range used here, so a client that was never told is easy to spot.
    void rangeChanged(float low, float high) override { last = {low, high}, ++changes; }
    float maximum, span;
    std::pair<float, float> last{-1, -1};
    int changes = 0;
};

// Turns a rectangle into a vector so that one EXPECT_EQ compares all four numbers and prints them
// on failure. The comparison is exact.
std::vector<float> box(const AM_Rect& r) {
    return {r.x, r.y, r.width, r.height};
}

// The slider is 103 long and each handle 6, which leaves 91 pixels of travel; most numbers in the
// tests come from that. Along x, value v puts the low handle at 10 + v / 100 * 91 and the high
// handle 6 further on, so the two never overlap.
class RangeSlider : public testing::Test {
protected:
    keditor::EditorRig r{buildRangeModule};
    ktest::LogCapture log;
    AM_View_RangeSlider* slider = r.add(new AM_View_RangeSlider(&r.viewMan, {10, 20, 103, 24}));
    void SetUp() override { slider->setVertical(false); }
    float value(const char* name) { return r.engine.getParameterValue(r.id("Rng", name), false); }
};

TEST_F(RangeSlider, HandlesBarAndValuesAtPointsInBothDirections) {
    slider->setRange(25, 75, nullptr);
    EXPECT_EQ(box(slider->lowHandle()), (std::vector<float>{10 + 0.25f * 91, 20, 6, 24}));
    EXPECT_EQ(box(slider->highHandle()), (std::vector<float>{16 + 0.75f * 91, 20, 6, 24}));
    // The bar fills the gap between the handles: it starts at the low handle's far edge and ends
    // where the high handle begins, 50 / 100 * 91 = 45.5 wide.
    EXPECT_EQ(box(slider->middleBar()), (std::vector<float>{16 + 0.25f * 91, 20, 0.5f * 91, 24}));
    // Values are measured from x = 16, just past the low handle's first 6 pixels. The result is
    // not clamped: x = 10 gives (10 - 16) / 91 * 100, about -6.6.
    const struct { float at, value; } cases[] = {{16, 0}, {107, 100}, {61.5f, 50}, {10, -600.0f / 91}};
    for (const auto& c : cases)
        EXPECT_NEAR(slider->valueAtPoint(c.at, 0), c.value, 1e-4) << c.at;
    slider->setVertical(true);
    slider->setBounds({10, 20, 24, 103});
    // Upright, the scale is turned over: the high end is at the top, so y = 26 is 100 and y = 117
    // is 0, and the low handle lies below the high one.
    EXPECT_EQ(box(slider->lowHandle()), (std::vector<float>{10, 26 + 0.75f * 91, 24, 6}));
    EXPECT_EQ(box(slider->highHandle()), (std::vector<float>{10, 20 + 0.25f * 91, 24, 6}));
    EXPECT_EQ(box(slider->middleBar()), (std::vector<float>{10, 26 + 0.25f * 91, 24, 0.5f * 91}));
    EXPECT_NEAR(slider->valueAtPoint(0, 26), 100, 1e-4);
    EXPECT_NEAR(slider->valueAtPoint(0, 117), 0, 1e-4);
}

TEST_F(RangeSlider, APressBesideTheHandlesGrabsNothingAndPagesWithASlide) {
    slider->setRange(25, 75, nullptr);
    // The high handle's centre is at 16 + 68.25 + 3 = 87.25, so 70 is 17.25 away from it and 34.25
    // from the low one.
    slider->mouseDown(70, 30, 0);
    EXPECT_EQ(slider->getDragPart(), AM_View_RangeSlider::kNothing)
        << "nearer the high handle, beyond the glue distance";
    // Nothing is held, so even a long drag must leave the range alone.
    slider->mouseDrag(10, 30, 0);
    EXPECT_FLOAT_EQ(slider->getLow(), 25);
    slider->mouseUp(10, 30, 0);
    slider->mouseDown(90, 30, 0);
    EXPECT_EQ(slider->getDragPart(), AM_View_RangeSlider::kHigh);
    slider->setSlidable(true);
    // 12.75 beyond the high handle's centre is still too far to grab it. With sliding on, the
    // press pages by one width of the range instead, 75 - 25 = 50, towards the pointer.
    slider->mouseDown(100, 30, 0);
    EXPECT_EQ(slider->getDragPart(), AM_View_RangeSlider::kNothing);
    EXPECT_TRUE(log.contains("startAutoSlide 50.00"));
    EXPECT_TRUE(slider->wantsTimer());
    // Each timer call moves the range by 8, and the last one only by the 1 that is left, so it
    // stops exactly at 100.
    const float highs[] = {83, 91, 99, 100};
    for (float h : highs) {
        slider->timer();
        EXPECT_FLOAT_EQ(slider->getHigh(), h);
    }
    EXPECT_FLOAT_EQ(slider->getLow(), 50);
    EXPECT_FALSE(slider->wantsTimer()) << "the target reached, it leaves the timer chain";
    // The low handle is now at 55.5, so this press is on its other side and the page goes back by
    // the same width.
    slider->mouseDown(12, 30, 0);
    EXPECT_TRUE(log.contains("startAutoSlide -50.00"));
    EXPECT_TRUE(slider->wantsTimer());
    slider->mouseDown(80, 30, 0);
    EXPECT_FALSE(slider->wantsTimer()) << "the next press stops it";
}

TEST_F(RangeSlider, DragsStopAtTheSpanAndTheRangeEnds) {
    Client client(&r.viewMan, 100, 10);
    // The client supplies the range end of 100 and the smallest span of 10, which set the limits
    // checked below.
    slider->connectClient(&client, true);
    slider->setRange(20, 60, nullptr);
    const float lowCentre = slider->lowHandle().x + 3;
    slider->mouseDown(lowCentre, 30, 0);
    ASSERT_EQ(slider->getDragPart(), AM_View_RangeSlider::kLow);
    // 91 pixels is the whole travel, enough to push the low end past the high one if the smallest
    // span did not hold it at 60 - 10.
    slider->mouseDrag(lowCentre + 91, 30, 0);
    EXPECT_FLOAT_EQ(slider->getLow(), 50) << "high - minSpan";
    EXPECT_EQ(client.last, (std::pair<float, float>{50, 60}));
    slider->mouseDrag(lowCentre - 91, 30, 0);
    EXPECT_FLOAT_EQ(slider->getLow(), 0);
    slider->mouseUp(0, 0, 0);
    // Restoring the range puts the low handle under lowCentre again, so the same point can be
    // pressed.
    slider->setRange(20, 60, nullptr);
    slider->mouseDown(lowCentre, 30, AM_View_RangeSlider::kShift);
    // 9.1 pixels is a tenth of the travel. The lowest possible high end is 0 + 10, so a full
    // travel is worth 90; a tenth of that is 9, and Shift cuts it to 0.09.
    slider->mouseDrag(lowCentre + 9.1f, 30, 0);
    EXPECT_FLOAT_EQ(slider->getLow(), 20.09f)
        << "Shift drags at a hundredth of (rangeMax - minHigh) per travel";
    slider->mouseUp(0, 0, 0);
    slider->setRange(20, 60, nullptr);
    slider->setDragMiddle(true);
    slider->mouseDown(50, 30, 0);
    ASSERT_EQ(slider->getDragPart(), AM_View_RangeSlider::kBoth);
    // Both ends move together and the width of 40 is kept, so the range stops as a whole at 60 to
    // 100, and at 0 to 40 the other way.
    slider->mouseDrag(50 + 91, 30, 0);
    EXPECT_EQ((std::pair<float, float>{slider->getLow(), slider->getHigh()}),
              (std::pair<float, float>{60, 100}));
    slider->mouseDrag(50 - 91, 30, 0);
    EXPECT_EQ((std::pair<float, float>{slider->getLow(), slider->getHigh()}),
              (std::pair<float, float>{0, 40}));
    slider->mouseWheel(50, 30, 0, 10);
    EXPECT_FLOAT_EQ(slider->getLow(), 0) << "a wheel event during a drag does nothing";
    slider->mouseUp(0, 0, 0);
    // With the button released the wheel works again: (100 - 10) * 10 / 100 = 9.
    slider->mouseWheel(50, 30, 0, 10);
    EXPECT_FLOAT_EQ(slider->getLow(), 9) << "(rangeMax - minHigh) x delta / 100";
    // The client is a local and goes away before the fixture's slider, so the connection is ended
    // first.
    slider->connectClient(&client, false);
}

TEST_F(RangeSlider, SetRangeShiftsIntoTheRangeOrRefusesBeyondBoundEnds) {
    // A range that sticks out at one end is moved, not cut: -10 to 30 becomes 0 to 40 with its
    // width of 40 intact. One that is 130 wide fits nowhere and leaves the old range in place.
    slider->setRange(-10, 30, nullptr);
    EXPECT_EQ((std::pair<float, float>{slider->getLow(), slider->getHigh()}),
              (std::pair<float, float>{0, 40}));
    slider->setRange(80, 120, nullptr);
    EXPECT_EQ((std::pair<float, float>{slider->getLow(), slider->getHigh()}),
              (std::pair<float, float>{60, 100}));
    slider->setRange(-10, 120, nullptr);
    EXPECT_EQ((std::pair<float, float>{slider->getLow(), slider->getHigh()}),
              (std::pair<float, float>{60, 100}))
        << "wider than the range";
    slider->connectParameterPort(0, r.param("Rng", "Lo2"));
    slider->connectParameterPort(1, r.param("Rng", "Hi"));
    // With ports 0 and 1 connected, setRange also writes both ends to their parameters.
    slider->setRange(30, 70, nullptr);
    EXPECT_FLOAT_EQ(value("Lo2"), 30);
    EXPECT_FLOAT_EQ(value("Hi"), 70);
    // Unbound, this range would have been accepted as it is, since 10 lies within 0 to 100. The
    // limit that refuses it is the 20 of "Lo2", and both ends keep their values.
    slider->setRange(10, 50, nullptr);
    EXPECT_FLOAT_EQ(value("Lo2"), 30) << "below the low parameter's minimum: refused, not shifted";
    EXPECT_FLOAT_EQ(slider->getLow(), 30);
}

TEST_F(RangeSlider, DoubleClickZoomsToTheWholeRangeAndBackAndZoomAndScrollFollow) {
    slider->connectParameterPort(2, r.param("Rng", "Zoom"));
    slider->connectParameterPort(3, r.param("Rng", "Scr"));
    slider->setRange(20, 45, nullptr);
    const AM_Rect bar = slider->middleBar();
    slider->mouseDown(bar.x + bar.width / 2, 30, 0);
    slider->onDoubleClick(bar.x + bar.width / 2, 30, 0);
    EXPECT_EQ((std::pair<float, float>{slider->getLow(), slider->getHigh()}),
              (std::pair<float, float>{0, 100}));
    // The zoom is log2(span / w). At the whole range w counts as 100 - 1e-4, and with w just below
    // the span the divisor span - w in the scroll formula stays above zero.
    EXPECT_NEAR(value("Zoom"), std::log2(100 / (100 - 1e-4f)), 1e-4);
    // The same point still hits the bar, which now fills the whole travel. The second double click
    // brings back the range from before the first one.
    slider->onDoubleClick(bar.x + bar.width / 2, 30, 0);
    EXPECT_EQ((std::pair<float, float>{slider->getLow(), slider->getHigh()}),
              (std::pair<float, float>{20, 45}));
    EXPECT_NEAR(value("Zoom"), 2, 1e-5) << "log2(100 / 25)";
    // 20 / (100 - 25) is about 0.267: the low end as a share of the room the range has to move.
    EXPECT_NEAR(value("Scr"), 20.0f / 75, 0.005) << "low / (span - w)";
}

TEST_F(RangeSlider, ClientsMenuScriptLinesAndTheNinthClient) {
    std::vector<Client*> all;
    for (int i = 0; i < 9; ++i) {
        // Each client has a different maximum, from 50 to 58, so the slider's range end tells
        // which connection came last.
        all.push_back(r.add(new Client(&r.viewMan, 50.0f + static_cast<float>(i), 2)));
        all.back()->setName(("curve " + std::to_string(i)).c_str());
    }
    for (Client* c : all)
        slider->connectClient(c, true);
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(slider->isClient(all[static_cast<size_t>(i)]));
    EXPECT_FALSE(slider->isClient(all[8]));
    EXPECT_EQ(all[8]->rangeSlider, nullptr);
    // 57 belongs to the eighth client. The refused ninth, with 58, must not have touched the
    // range.
    EXPECT_FLOAT_EQ(slider->getRangeMax(), 57) << "the last connection set the range";
    slider->setRange(10, 20, nullptr);
    EXPECT_EQ(all[0]->last, (std::pair<float, float>{10, 20}));
    r.viewMan.editMode = true;
    slider->buildEditMenu(0, 0, true);
    // The text has to match the logged line letter for letter, spelling included.
    EXPECT_TRUE(log.contains("RangeSlider_MenuMaker visitied 11 controls, found 9 sliders"));
    const auto items = r.viewMan.itemsOf(r.viewMan.submenu({"Range Slider Clients"}));
    ASSERT_EQ(items.size(), 9u);
    // The two flag values differ only in 0x40000, which is the tick of a connected client.
    EXPECT_EQ(items[8].flags, 0x20000u) << "the ninth is not ticked";
    EXPECT_EQ(items[0].flags, 0x60000u);
    // The command toggles the client that the menu item points to: the first is dropped, and the
    // ninth then finds a free place.
    slider->handleEditCommand(0, 0, AM_ViewControl::kEditMenuContext, true, 16, items[0].pointer);
    EXPECT_FALSE(slider->isClient(all[0]));
    slider->handleEditCommand(0, 0, AM_ViewControl::kEditMenuContext, true, 16, items[8].pointer);
    EXPECT_TRUE(slider->isClient(all[8]));
    slider->setName("rs");
    const std::string text = kslider::scriptText(*slider);
    // The ninth client was given the freed first place, so it is written with id 0, while the
    // others keep their ids.
    EXPECT_NE(text.find("\nPROPERTY control='rs' name='client' id='0' value='curve 8'"), std::string::npos);
    EXPECT_NE(text.find("name='client' id='7' value='curve 7'"), std::string::npos);
    AM_View_RangeSlider other(&r.viewMan, {0, 0, 24, 103});
    // The property holds a control's name. Reading it connects that client here, and as a client
    // has only one slider, it leaves the old one.
    other.readProperty("client", 0, "curve 3");
    EXPECT_TRUE(other.isClient(all[3]));
    EXPECT_FALSE(slider->isClient(all[3])) << "taken from its former slider";
    EXPECT_TRUE(log.contains("disconnecting"));
    // "rs" names the slider itself, which is a control but not a client, so the lookup finds it
    // and only the conversion fails.
    other.readProperty("client", 0, "rs");
    EXPECT_TRUE(log.contains("NULL -> iRangeSliderClient* client"));
    delete all[4];
    EXPECT_FALSE(slider->isClient(all[4])) << "a client that goes away disconnects itself";
}

TEST_F(RangeSlider, InspectorPropertiesAreReadAndWritten) {
    slider->setName("rs");
    slider->readProperty("Glue Distance", 0, "20");
    slider->readProperty("Slidable", 0, "YES");
    slider->setRange(25, 75, nullptr);
    // The press at 100 that pages in the earlier test now grabs the high handle, because the wider
    // glue distance is checked before sliding.
    slider->mouseDown(100, 30, 0);
    EXPECT_EQ(slider->getDragPart(), AM_View_RangeSlider::kHigh) << "12.75 from the high handle is within 20";
    const std::string text = kslider::scriptText(*slider);
    EXPECT_NE(text.find("name='Glue Distance'"), std::string::npos);
    EXPECT_NE(text.find("name='Slidable'"), std::string::npos);
    // Only properties that differ from their defaults are written to the script.
    EXPECT_EQ(text.find("name='Drag Middle'"), std::string::npos) << "at its default";
}

TEST_F(RangeSlider, TrianglesFollowTheCornerTable) {
    slider->setBounds({0, 0, 60, 20});
    // The triangle height is also the handles' length along the slider, here 10 instead of 6.
    slider->setTriangleHeight(10);
    slider->setColour(r.viewMan.addNamedColour("ink", 0xFF0000FF), 2);
    for (bool flip : {false, true}) {
        slider->setFlipTriangles(flip);
        // A new context for each pass keeps the first pass's triangles out of the second.
        AM_AGG_Context context(60, 20);
        slider->paint(context);
        // Low handle (0, 0, 10, 20): normal fills its upper right half, flipped its lower right.
        EXPECT_EQ(kslider::rgb(context, 7, 1), flip ? 0u : 0xFF0000u) << flip;
        EXPECT_EQ(kslider::rgb(context, 7, 18), flip ? 0xFF0000u : 0u) << flip;
        // This point lies in the left half of the low handle, outside its triangle in both
        // settings.
        EXPECT_EQ(kslider::rgb(context, 1, 10), 0u);
        // High handle (50, 0, 10, 20): normal fills its upper left half, flipped its lower left.
        EXPECT_EQ(kslider::rgb(context, 52, 1), flip ? 0u : 0xFF0000u) << flip;
        EXPECT_EQ(kslider::rgb(context, 52, 18), flip ? 0xFF0000u : 0u) << flip;
    }
}

} // namespace rangeslidertest
