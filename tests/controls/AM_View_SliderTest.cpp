// The slider over a real engine: geometry and drag-scale tables, the press and drag rules through
// the manager's entries, wheel and double-click undo steps, snapping, value names and the readout,
// layer selection of attached panes, pixels of the value bar and the edit frame, menus and script.
#include "controls/AM_View_Slider.h"

#include "SliderRig.h"
#include "TextControlsRig.h"
#include "graphics/AM_AGG_Context.h"
#include "gui/AM_ViewBuiltInTypes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace slidertest {

using kslider::FrameGraphic;

class Slider : public testing::Test {
protected:
    kslider::Rig r;
    // Made through r, so the rig has to be declared before it.
    AM_View_Slider* slider = r.add(new AM_View_Slider(&r.viewMan, {20, 20, 24, 103}));

    void bind(const char* name) { slider->connectParameterPort(0, r.p(name)); }
    // The slider keeps one pixel of inset on each side by default, so a width of 102 leaves 100
    // for the value and a width of 103 leaves 101.
    void horizontal(float width, float height = 24) {
        slider->setVertical(false);
        slider->setBounds({20, 20, width, height});
    }
    // A press, drags and a release through the entries the manager calls.
    void gesture(float x, float y, std::uint32_t modifiers,
                 std::initializer_list<std::pair<float, float>> drags = {}) {
        slider->editModeMouseDown(x, y, modifiers, 0);
        for (const auto& [dx, dy] : drags)
            slider->editModeMouseDrag(dx, dy, modifiers);
        // The release comes at the press point and not where the last drag ended. The tests
        // thereby also show that a release does not move the value.
        slider->editModeMouseUp(x, y, modifiers);
    }
    void setLocal(float v) { slider->setPortValue(0, &v); }
};

// Upwards, a scale holds as long as the range is no more than 1.5 x travel x scale. For a travel
// of 100, 300 is just 150 x 2 and stays at 2, 301 goes on to 2.5, 400 exceeds 375 and takes 5, and
// 800 exceeds 750 and takes 10.
TEST(SliderDragScale, LadderOverATravelOfOneHundred) {
    const struct {
        float range, scale;
    } cases[] = {{300, 2}, {301, 2.5f}, {400, 5}, {800, 10}, {0.1f, 1.0f / 2000}, {0.2f, 1.0f / 1000},
                 {120, 1}, {150, 1},    {100, 1}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(AM_View_Slider::dragScaleFor(c.range, 100), c.scale) << c.range;
    EXPECT_FLOAT_EQ(AM_View_Slider::dragScaleFor(10, -4), 1) << "a handle longer than the travel";
    EXPECT_FLOAT_EQ(AM_View_Slider::dragScaleFor(0, 100), 1e-12f) << "a flat range stays finite";
}

TEST_F(Slider, TravelAndHandleFollowTheInsetsAndTheHandleGraphic) {
    slider->setBounds({10, 10, 20, 100});
    // The order is left, top, right, bottom: 20 - 2 - 2 = 16 wide and 100 - 4 - 6 = 90 high.
    slider->setInsets(2, 4, 2, 6);
    const AM_Rect travel = slider->travelRect();
    EXPECT_EQ((std::vector<float>{travel.x, travel.y, travel.width, travel.height}),
              (std::vector<float>{12, 14, 16, 90}));
    setLocal(0.25f);
    slider->layoutHandle();
    EXPECT_FLOAT_EQ(slider->getHandleRect().y, 14) << "without a graphic the handle is the travel";
    EXPECT_FLOAT_EQ(slider->getHandleRect().height, 90);
    FrameGraphic handle(&r.viewMan, 20, 10);
    // Graphic 2 is the handle; 0 is the background and 1 the value graphic.
    slider->setGraphic(&handle, 2);
    slider->layoutHandle();
    const AM_Rect h = slider->getHandleRect();
    // The 20 x 10 graphic is fitted to the width of 16 and so becomes 8 high. That leaves 82 to
    // move in, and at 0.25 the top is 14 + 0.75 x 82 = 75.5.
    EXPECT_EQ((std::vector<float>{h.x, h.y, h.width, h.height}), (std::vector<float>{12, 75.5f, 16, 8}));
    slider->setVertical(false);
    slider->setBounds({10, 10, 100, 20});
    slider->setInsets(0, 0, 0, 0);
    FrameGraphic wide(&r.viewMan, 10, 20);
    slider->setGraphic(&wide, 2);
    slider->layoutHandle();
    // Ten of the 100 are taken by the handle, so 0.25 of the remaining 90 is added to 10.
    EXPECT_FLOAT_EQ(slider->getHandleRect().x, 32.5f);
    EXPECT_FLOAT_EQ(slider->getHandleRect().width, 10);
    EXPECT_TRUE(slider->isInHandle(42.5f, 30)) << "edges included";
    EXPECT_FALSE(slider->isInHandle(43, 30));
    // The graphics are locals while the slider lives on in the rig, so the slider has to let go of
    // them first.
    slider->setGraphic(nullptr, 2);
}

TEST_F(Slider, ValueAtPointSteppedAndContinuousUprightAndUpsideDown) {
    // The height of 100 makes the table easy to follow: a quarter is 25 pixels. A handle 10 high
    // moves the ends in by half its height, to 15 and 105. The one 100 high leaves no travel, so
    // the middle gives 0.5 and half a pixel above it already the maximum.
    slider->setBounds({10, 10, 20, 100});
    FrameGraphic handle(&r.viewMan, 20, 10), square(&r.viewMan, 20, 100);
    const struct {
        const char* parameter;
        FrameGraphic* graphic;
        bool upsideDown;
        float y, value;
    } cases[] = {
        {nullptr, nullptr, false, 10, 1},    {nullptr, nullptr, false, 60, 0.5f},
        {nullptr, nullptr, false, 110, 0},   {nullptr, nullptr, true, 35, 0.25f},
        {nullptr, &handle, false, 15, 1},    {nullptr, &handle, false, 60, 0.5f},
        {nullptr, &handle, false, 105, 0},   {nullptr, &square, false, 60, 0.5f},
        {nullptr, &square, false, 59.5f, 1}, {"Steps", nullptr, false, 10, 3},
        {"Steps", nullptr, false, 60, 2},    {"Steps", nullptr, false, 85, 1},
        {"Steps", nullptr, false, 109, 0},   {"Steps", nullptr, true, 85, 3},
    };
    for (const auto& c : cases) {
        // A connection stays for the rows after it, since nothing here takes it away. The rows
        // without a parameter must therefore come first.
        if (c.parameter) bind(c.parameter);
        slider->setGraphic(c.graphic, 2);
        slider->setUpsideDown(c.upsideDown);
        // With four values the height falls into four bands of 25, counted from the bottom: y 60
        // is 50 up and gives 2, y 85 is 25 up and gives 1. Upside down the count starts at the
        // top, so y 85 gives 3.
        EXPECT_FLOAT_EQ(slider->valueAtPoint(20, c.y), c.value)
            << (c.parameter ? c.parameter : "-") << " y " << c.y;
    }
    slider->setGraphic(nullptr, 2);
    slider->setUpsideDown(false);
    slider->setVertical(false);
    slider->setBounds({10, 10, 100, 20});
    EXPECT_FLOAT_EQ(slider->valueAtPoint(35, 20), 1) << "stepped horizontal: trunc(4 x 0.25)";
}

TEST_F(Slider, DragScaleUsesTheTravelLessTheHandle) {
    bind("Wide");
    slider->setBounds({20, 20, 24, 100});
    // The range of 300 is exactly 1.5 x 100 x 2, the last one that keeps a scale of 2.
    EXPECT_FLOAT_EQ(slider->dragScale(), 2);
    FrameGraphic handle(&r.viewMan, 24, 24);
    slider->setGraphic(&handle, 2);
    // The handle takes 24 of the 100. The remaining 76 make 114 with the factor 1.5, and 300 is
    // more than 285, so the next scale applies.
    EXPECT_FLOAT_EQ(slider->dragScale(), 5) << "t = 76, 300 > 114 x 2.5";
    slider->setGraphic(nullptr, 2);
}

TEST_F(Slider, VerticalSlidersDragRelativelyAndFinelyWithShift) {
    bind("Big");
    gesture(30, 60, 0, {{30, 50}});
    EXPECT_FLOAT_EQ(r.value("Big"), 2.5f) << "2 + 10 px x 1/20";
    // The second press lies 30 pixels lower, but only the 10 pixels dragged down count: 2.5 - 0.5.
    gesture(30, 90, 0, {{30, 100}});
    EXPECT_FLOAT_EQ(r.value("Big"), 2.0f) << "the press point does not jump";
    gesture(30, 60, 1, {{30, 50}});
    EXPECT_TRUE(slider->isFineDrag());
    // With Shift ten pixels add 0.1 instead of 0.5, a fifth of the normal speed.
    EXPECT_FLOAT_EQ(r.value("Big"), 2.1f);
}

TEST_F(Slider, AHorizontalPressOutsideTheHandleJumpsForRangesAboveThree) {
    ktest::LogCapture log;
    bind("Wide");
    horizontal(103);
    // The value area starts at 21 and is 101 wide, so 71.5 is its middle and gives half of 300.
    gesture(71.5f, 30, 0);
    EXPECT_TRUE(slider->isJumpDrag());
    EXPECT_FLOAT_EQ(r.value("Wide"), 150);
    EXPECT_TRUE(log.contains("click ain't in handle, we set a straight value"));
    bind("Bip");
    gesture(46.25f, 30, 0);
    EXPECT_FALSE(slider->isJumpDrag()) << "a range of 2 follows the pointer";
    // A quarter of the way, 21 + 101 x 0.25 = 46.25, in a range from -1 to 1. The value still
    // follows the press; what differs is that it does not count as a jump.
    EXPECT_FLOAT_EQ(r.value("Bip"), -0.5f);
}

TEST_F(Slider, ALongHorizontalUnitSliderMovesInHundredths) {
    bind("Level");
    horizontal(150);
    gesture(88.505f, 30, 0, {{20 + 150 * 0.123f, 30}});
    // The drag ends at 0.123 of the width and is stored as 0.12. The press alone, at about 0.456,
    // becomes 0.46, so the value is rounded and not cut off.
    EXPECT_FLOAT_EQ(r.value("Level"), 0.12f);
    gesture(88.505f, 30, 0);
    EXPECT_FLOAT_EQ(r.value("Level"), 0.46f);
}

TEST_F(Slider, IterativeStepsOnAPressAndWrapsToTheMinimum) {
    bind("Steps");
    slider->notifyPreferenceChanged("Iterative Mode", "All");
    r.set("Steps", 2);
    std::vector<float> seen;
    for (int i = 0; i < 3; ++i) {
        // The press does its whole work at once and returns false, so no drag or release follows
        // it.
        EXPECT_FALSE(slider->editModeMouseDown(30, 30, 0, 0)) << "the press is not tracked";
        seen.push_back(r.value("Steps"));
    }
    EXPECT_EQ(seen, (std::vector<float>{3, 0, 1}));
    EXPECT_EQ(r.viewMan.titles().size(), 3u) << "each step is an undo step";
    slider->notifyPreferenceChanged("Iterative Mode", "Only Buttons");
    EXPECT_TRUE(slider->editModeMouseDown(30, 30, 0, 0))
        << "Only Buttons leaves a 0..3 parameter to the drag";
    slider->editModeMouseUp(30, 30, 0);
    bind("Two");
    // The first press goes from 0 to 1, the second goes past the maximum and back to the minimum.
    slider->editModeMouseDown(30, 30, 0, 0);
    slider->editModeMouseDown(30, 30, 0, 0);
    EXPECT_FLOAT_EQ(r.value("Two"), 0) << "1 wraps to 0";
    slider->notifyPreferenceChanged("Iterative Mode", "sometimes");
    // A text that is not known switches the mode off and does not keep the last one.
    EXPECT_EQ(slider->getIterativeMode(), AM_View_Slider::kIterativeOff);
}

TEST_F(Slider, ControlSetsTheDefaultAndReturnToZeroRestoresItOnRelease) {
    bind("Big");
    r.set("Big", 7);
    // The Control press sets the default of 2 and returns false, so there is no gesture to finish.
    EXPECT_FALSE(slider->editModeMouseDown(30, 30, AM_View_Slider::kControl, 0));
    EXPECT_FLOAT_EQ(r.value("Big"), 2);
    slider->setWantRTZ(true);
    slider->editModeMouseDown(30, 60, 0, 0);
    slider->editModeMouseDrag(30, 20, 0);
    // 40 pixels at 1/20 add 2 to the default; the release then takes that away again.
    EXPECT_FLOAT_EQ(r.value("Big"), 4);
    slider->editModeMouseUp(30, 20, 0);
    EXPECT_FLOAT_EQ(r.value("Big"), 2);
    slider->beginParameterGesture();
    slider->mouseWheel(30, 60, 0, 1);
    slider->endParameterGesture();
    EXPECT_FLOAT_EQ(r.value("Big"), 2) << "no wheel";
}

TEST_F(Slider, TheWheelIsOneChangeParameterStepPerGestureAndReversesUpsideDown) {
    bind("Big");
    // Leaves the history empty, so the titles read below come from this gesture alone.
    r.viewMan.clearHistory();
    slider->beginParameterGesture();
    for (int i = 0; i < 3; ++i)
        slider->mouseWheel(30, 60, 0, 1);
    slider->endParameterGesture();
    EXPECT_FLOAT_EQ(r.value("Big"), 5);
    EXPECT_EQ(r.viewMan.titles(), (std::vector<std::string>{"Change Parameter"}));
    slider->setUpsideDown(true);
    slider->beginParameterGesture();
    slider->mouseWheel(30, 60, 0, 1);
    slider->mouseWheel(30, 60, AM_View_Slider::kShift, -1);
    slider->endParameterGesture();
    // Upside down the first notch lowers 5 to 4. The second, with Shift and turned the other way,
    // adds 0.01.
    EXPECT_FLOAT_EQ(r.value("Big"), 4.01f);
    ASSERT_TRUE(r.viewMan.undo());
    // One undo takes back both notches, since they lie between the same begin and end.
    EXPECT_FLOAT_EQ(r.value("Big"), 5);
    bind("Level");
    slider->setUpsideDown(false);
    slider->beginParameterGesture();
    slider->mouseWheel(30, 60, 0, 1);
    slider->endParameterGesture();
    EXPECT_FLOAT_EQ(r.value("Level"), 0.51f) << "a unit range without value names steps by 0.01";
}

TEST_F(Slider, ADoubleClickIsOneUndoGroupThatSetsTheDefault) {
    bind("Big");
    r.set("Big", 7);
    r.viewMan.clearHistory();
    slider->dispatchDoubleClick(30, 60, 0);
    // The group is added to the history before the titles are counted; the undo below then brings
    // back the 7 in one go.
    r.viewMan.addUndo();
    EXPECT_FLOAT_EQ(r.value("Big"), 2);
    EXPECT_EQ(r.viewMan.titles().size(), 1u);
    ASSERT_TRUE(r.viewMan.undo());
    EXPECT_FLOAT_EQ(r.value("Big"), 7);
}

// ---------------------------------------------------------------- snapping

TEST(SliderSnapList, OneEntryAtTheMiddleSnapsToTheNearestOfItAndTheEnds) {
    // The block holds 16 entries of 24 bytes, each a float position followed by a label, and after
    // them, at byte 384, a 64-bit count. The numbers are copied in bytewise, as the buffer has no
    // alignment of its own.
    unsigned char block[AM_SliderSnapList::kBlockBytes] = {};
    const float half = 0.5f;
    std::memcpy(block, &half, sizeof half);
    const std::uint64_t count = 1;
    std::memcpy(block + 16 * 24, &count, sizeof count);
    AM_SliderSnapList list;
    list.load(block, sizeof block);
    // The ends 0 and 1 take part although the list has a single entry. A value halfway goes to the
    // end and not to the entry: 0.75 gives 1 and 0.25 gives 0.
    const struct {
        float in, out;
    } cases[] = {{0.7f, 0.5f}, {0.8f, 1}, {0.75f, 1}, {0.3f, 0.5f}, {0.2f, 0}, {0.25f, 0}, {0.5f, 0.5f}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(list.snap(c.in), c.out) << c.in;
}

TEST(SliderSnapList, CountAndLabelsFromTheBlockAreBounded) {
    unsigned char block[AM_SliderSnapList::kBlockBytes];
    std::memset(block, 'x', sizeof block); // labels without their NUL
    for (int i = 0; i < 16; ++i) {
        const float position = static_cast<float>(i) / 16.0f;
        std::memcpy(block + i * 24, &position, sizeof position);
    }
    // The count comes from the block and can be any number, so it has to be limited to the 16
    // entries there is room for.
    const std::uint64_t count = 1u << 30;
    std::memcpy(block + 16 * 24, &count, sizeof count);
    AM_SliderSnapList list;
    list.load(block, sizeof block);
    ASSERT_EQ(list.size(), 16);
    // The label is cut to 19 characters plus its NUL, so a label that fills its field cannot run
    // on into the next entry.
    EXPECT_EQ(std::strlen(list[0].label), 19u);
    EXPECT_FLOAT_EQ(list[0].position, 15.0f / 16.0f) << "highest first";
    // One byte too few has to clear the list, and not leave the 16 entries of the load before.
    list.load(block, sizeof block - 1);
    EXPECT_EQ(list.size(), 0) << "a short block gives no entries";
}

class SnappingSlider : public Slider {
protected:
    // Fills one entry at 0.5 named "half" and delivers the block before port 2 is connected. The
    // width of 80 leaves a value area of 78 starting at 21, which explains the pointer positions
    // in the tests.
    void SetUp() override {
        unsigned char block[392] = {};
        const float half = 0.5f;
        std::memcpy(block, &half, sizeof half);
        std::memcpy(block + 4, "half", 5);
        const std::uint64_t count = 1;
        std::memcpy(block + 16 * 24, &count, sizeof count);
        r.arrive("Sld", "Snap", block);
        bind("Level");
        slider->connectParameterPort(2, r.p("Snap"));
        horizontal(80);
    }
};

TEST_F(SnappingSlider, AltOnAHorizontalSliderSnapsTheDraggedValue) {
    // 0.7 lies nearer to the entry at 0.5 than to the end at 1, while 0.8 below lies nearer to the
    // end.
    gesture(21 + 78 * 0.7f, 30, AM_View_Slider::kAlt);
    EXPECT_FLOAT_EQ(r.value("Level"), 0.5f);
    gesture(21 + 78 * 0.8f, 30, AM_View_Slider::kAlt);
    EXPECT_FLOAT_EQ(r.value("Level"), 1);
    gesture(21 + 78 * 0.7f, 30, 0);
    EXPECT_FLOAT_EQ(r.value("Level"), 0.7f) << "without Alt no snapping";
}

TEST_F(SnappingSlider, TheContextMenuOffersSetToItemsThatSetTheSnapValue) {
    // Starts away from the snap value, so that the command has something to change.
    r.set("Level", 0.1f);
    EXPECT_FALSE(slider->editModeMouseDown(30, 30, AM_View_Slider::kRightButton, 0));
    const kvc::MenuItem* item = r.viewMan.item("set to half");
    ASSERT_NE(item, nullptr);
    // The upper half of the id is the command number and the lower half the 5 that the slider's
    // own commands carry.
    EXPECT_EQ(item->id, (2u << 16) | 5u);
    slider->handleEditCommand(30, 30, 0, true, item->id, nullptr);
    EXPECT_FLOAT_EQ(r.value("Level"), 0.5f);
}

// ---------------------------------------------------------------- value names, readout, layers

TEST(SliderValueNames, OnlyRangesOfUpToFourThousandNinetySixValuesGetATable) {
    const struct {
        float minimum, maximum;
        int entries;
    } cases[] = {{0, 3, 4}, {-2, 2, 5}, {5, 5, 1}, {0, 4095, 4096}, {0, 4096, 0}, {3, 1, 0}, {0, 1e30f, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(AM_ValueNameTable::entriesFor(c.minimum, c.maximum), c.entries)
            << c.minimum << ".." << c.maximum;
}

TEST_F(Slider, AnIntegerParameterBuildsItsValueTextsAndHoverShowsThem) {
    bind("Steps");
    ASSERT_EQ(slider->getValueNames().size(), 4);
    char expected[32];
    const float two = 2;
    r.vi.formatParameterValue(r.id("Sld", "Steps"), &two, expected, sizeof expected);
    EXPECT_STREQ(slider->getValueNames().at(2), expected);
    bind("Huge");
    EXPECT_TRUE(slider->getValueNames().empty()) << "10000 values show numbers";
    // A part of a range (the knobs' menus) follows the same limit.
    AM_ValueNameTable part;
    // Starts at value 2 and asks for three names, so name 0 is the text of 2 and matches the one
    // formatted above.
    EXPECT_EQ(part.build(&r.vi, *r.param("Sld", "Huge"), 2, 3), 3);
    EXPECT_STREQ(part.at(0), expected);
    // 5000 names exceed the limit. The table must also forget its three earlier names, or a lookup
    // would return a stale one.
    EXPECT_EQ(part.build(&r.vi, *r.param("Sld", "Huge"), 0, 5000), 0);
    EXPECT_EQ(part.at(0), nullptr);
    bind("Steps");
    r.set("Steps", 2);
    EXPECT_TRUE(slider->mouseEntered(30, 30));
    EXPECT_STREQ(r.viewMan.readouts[0].key, "Steps");
    EXPECT_STREQ(r.viewMan.readouts[0].text, expected);
    EXPECT_NE(r.viewMan.readouts[0].reference, nullptr) << "the module";
}

TEST_F(Slider, TheValueSelectsTheLayerOfTheAttachedPanes) {
    auto* a = r.add(new kslider::LayerPane(&r.viewMan, 4));
    auto* b = r.add(new kslider::LayerPane(&r.viewMan, 4));
    bind("Steps");
    // The index -1 adds the pane to the list, so both panes are attached after the two calls.
    slider->getLayerSelection().setClientPane(a, -1);
    slider->getLayerSelection().setClientPane(b, -1);
    EXPECT_EQ(slider->getLayerSelection().getHighestLayer(), 3);
    // An integer value is the layer number itself. The row ends at 2 on purpose for the check
    // below, where layer 3 has to be a real change.
    for (float v : {0.0f, 1.0f, 3.0f, 2.0f}) {
        slider->setPortValueFromNormalized(0, &v);
        EXPECT_EQ(a->getCurrentLayer(), static_cast<int>(v));
        EXPECT_EQ(b->getCurrentLayer(), static_cast<int>(v));
    }
    slider->connectParameterPort(0, nullptr);
    AM_View_Slider flat(&r.viewMan);
    flat.getLayerSelection().setClientPane(a, -1);
    const float one = 1;
    // A slider without a parameter runs from 0 to 1, and that span is spread over the layers, so 1
    // means the highest one.
    flat.setPortValueFromNormalized(0, &one);
    EXPECT_EQ(a->getCurrentLayer(), 3) << "0..1 over layers 0..3";
}

TEST_F(Slider, ADeletedPaneLeavesTheSlider) {
    auto* pane = r.add(new kslider::LayerPane(&r.viewMan, 4));
    slider->getLayerSelection().setClientPane(pane, -1);
    // The pane is disposed and unlinked before it is deleted, and the selection must have dropped
    // it by then. The value change afterwards would otherwise reach for a pane that is gone.
    pane->dispose(true, false);
    pane->unlinkFromTree();
    delete pane;
    EXPECT_TRUE(slider->getLayerSelection().isEmpty());
    const float v = 1;
    slider->setPortValueFromNormalized(0, &v);
}

// ---------------------------------------------------------------- painting

TEST_F(Slider, GraphicsAreDrawnAtTheirFramePositions) {
    bind("Big");
    r.set("Big", 2.5f);
    FrameGraphic background(&r.viewMan, 24, 103), valueGraphic(&r.viewMan, 24, 103),
        handle(&r.viewMan, 24, 12);
    slider->setGraphic(&background, 0);
    slider->setGraphic(&valueGraphic, 1);
    slider->setGraphic(&handle, 2);
    AM_AGG_Context context(80, 140);
    slider->paint(context);
    EXPECT_EQ(background.positions, (std::vector<float>{1}));
    EXPECT_EQ(handle.positions, (std::vector<float>{1}));
    // 2.5 in a range of 0 to 10 is a quarter, and the value graphic gets that as its position.
    // Background and handle are drawn at 1, whatever the value.
    EXPECT_EQ(valueGraphic.positions, (std::vector<float>{0.25f}));
    for (int i = 0; i < 3; ++i)
        slider->setGraphic(nullptr, i);
}

// The bar starts at the parameter's zero and not at its minimum. Reading the pixels on both sides
// of each end pins it down: for -0.5 columns 46 to 70 are painted, 45 and 71 are not.
TEST_F(Slider, TheValueBarRunsFromZeroToTheValue) {
    slider->setColour(r.viewMan.addNamedColour("bar", 0x00FF00FF), 2);
    bind("Bip");
    horizontal(102, 10);
    r.set("Bip", -0.5f);
    AM_AGG_Context context(140, 40);
    slider->paint(context);
    // inner (21, 21, 100, 8): from a quarter (46) to the middle (71)
    EXPECT_EQ(kslider::rgb(context, 45, 25), 0u);
    EXPECT_EQ(kslider::rgb(context, 46, 25), 0x00FF00u);
    EXPECT_EQ(kslider::rgb(context, 70, 25), 0x00FF00u);
    EXPECT_EQ(kslider::rgb(context, 71, 25), 0u);
    slider->setVertical(true);
    slider->setBounds({20, 0, 10, 102});
    r.set("Bip", 0.5f);
    AM_AGG_Context upright(40, 110);
    slider->paint(upright);
    // inner (21, 1, 8, 100): from the middle (51) up to a quarter (26)
    EXPECT_EQ(kslider::rgb(upright, 25, 25), 0u);
    EXPECT_EQ(kslider::rgb(upright, 25, 26), 0x00FF00u);
    EXPECT_EQ(kslider::rgb(upright, 25, 50), 0x00FF00u);
    EXPECT_EQ(kslider::rgb(upright, 25, 51), 0u);
}

TEST_F(Slider, TheFeedbackBarFollowsTheFeedbackMeterPolledEachTick) {
    slider->setColour(r.viewMan.addNamedColour("bar", 0x00FF00FF), 2);
    bind("Big");
    slider->connectParameterPort(1, r.p("Feed"));
    EXPECT_TRUE(slider->wantsTimer());
    r.meter("Feed", 0.5f);
    // The redraws caused by the setup are removed, so that what is found afterwards comes from the
    // tick.
    r.viewMan.redraws.clear();
    slider->timer();
    EXPECT_FLOAT_EQ(slider->getFeedbackValue(), 0.5f);
    EXPECT_FALSE(r.viewMan.redraws.empty());
    r.viewMan.redraws.clear();
    slider->timer();
    EXPECT_TRUE(r.viewMan.redraws.empty()) << "unchanged";
    slider->setBounds({0, 0, 10, 102});
    AM_AGG_Context context(20, 110);
    slider->paint(context);
    // The feedback of 0.5 brings the bar up to y 51. The value itself, 2 of 10, would end at about
    // 81, so a painted pixel at 52 can only come from the feedback.
    EXPECT_EQ(kslider::rgb(context, 5, 52), 0x00FF00u) << "half of the feedback range, whatever the value";
    EXPECT_EQ(kslider::rgb(context, 5, 49), 0u);
}

TEST_F(Slider, EditModeStrokesTheTravelInOrange) {
    slider->setBounds({0, 0, 20, 40});
    // The travel becomes (4, 4, 12, 32). Row 4 is therefore its top edge and row 10 lies inside,
    // where nothing may be filled.
    slider->setInsets(4, 4, 4, 4);
    AM_AGG_Context context(30, 50);
    slider->paint(context);
    EXPECT_EQ(context.getPixels()[4 * context.getRowLength() + 10], 0u) << "outside edit mode nothing";
    r.viewMan.editMode = true;
    slider->paint(context);
    EXPECT_NE(context.getPixels()[4 * context.getRowLength() + 10], 0u);
    EXPECT_EQ(context.getPixels()[10 * context.getRowLength() + 10], 0u) << "only the frame";
    r.viewMan.editMode = false;
}

TEST_F(Slider, TheModulationBeamIsThreeWideWithAThinCore) {
    slider->setBounds({0, 0, 25, 103});
    const float half = 0.5f;
    slider->setPortValue(0, &half);
    AM_Colour* outer = r.viewMan.addNamedColour("outer", 0xFF0000FF);
    AM_Colour* inner = r.viewMan.addNamedColour("inner", 0x0000FFFF);
    FrameGraphic handle(&r.viewMan, 25, 3);
    slider->setGraphic(&handle, 2);
    AM_AGG_Context none(40, 120);
    // Nothing to show at depth 0; a context of its own keeps the two drawings apart.
    slider->paintModulationBeam(none, 0, outer, inner);
    EXPECT_EQ(kslider::rgb(none, 12, 30), 0u) << "depth 0 draws nothing";
    AM_AGG_Context beam(40, 120);
    slider->paintModulationBeam(beam, 50, outer, inner);
    // handle (0, 50, 25, 3): from (12.5, 51.5) up by 50 to 1.5
    EXPECT_EQ(kslider::rgb(beam, 12, 30), 0x0000FFu) << "the core, 1.5 wide";
    for (int x : {11, 13})
        EXPECT_GT(kslider::rgb(beam, x, 30) >> 16, 0xA0u) << "the outer line at " << x;
    for (int x : {10, 14})
        EXPECT_EQ(kslider::rgb(beam, x, 30), 0u) << "no wider than 3 at " << x;
    // The beam ends at 1.5, half the handle's height, so row 0 stays empty and row 2 is fully
    // covered.
    EXPECT_EQ(kslider::rgb(beam, 12, 0), 0u) << "clamped to half a handle below the top";
    EXPECT_EQ(kslider::rgb(beam, 12, 2), 0x0000FFu);
    slider->setGraphic(nullptr, 2);
}

// ---------------------------------------------------------------- script, menus, registration

TEST_F(Slider, DirectionOrderAndClientPanesAreWrittenAndReadBack) {
    slider->setName("Fader");
    auto* pane = r.add(new kslider::LayerPane(&r.viewMan, 4));
    pane->setName("Pages");
    slider->readProperty("direction", 0, "horizontal");
    slider->readProperty("order", 0, "upsideDown");
    // Panes are stored by name, so the pane has to be named and in the tree before the property is
    // read.
    slider->readProperty("clientpane", 0, "Pages");
    EXPECT_FALSE(slider->isVertical());
    EXPECT_TRUE(slider->isUpsideDown());
    EXPECT_EQ(slider->getLayerSelection().getPane(0), pane);
    // The searches below begin with a newline, so the text must stand at the start of a line.
    const std::string all = kslider::scriptText(*slider);
    EXPECT_NE(all.find("\nPROPERTY control='Fader' name='direction' id='0' value='horizontal'"),
              std::string::npos);
    EXPECT_NE(all.find("\nPROPERTY control='Fader' name='order' id='0' value='upsideDown'"),
              std::string::npos);
    EXPECT_NE(all.find("\nPROPERTY control='Fader' name='clientpane' id='0' value='Pages'"),
              std::string::npos);
    slider->readProperty("direction", 0, "Vertical");
    EXPECT_FALSE(slider->isVertical()) << "exactly \"vertical\"";
    slider->readProperty("direction", 0, "vertical");
    slider->readProperty("order", 0, "normal");
    EXPECT_TRUE(slider->isVertical());
    EXPECT_FALSE(slider->isUpsideDown());
}

TEST_F(Slider, TheEditMenuOffersOrientationFormattersAndPanes) {
    r.viewMan.editMode = true;
    auto* pane = r.add(new kslider::LayerPane(&r.viewMan, 4));
    pane->setName("Pages");
    bind("Big");
    slider->buildEditMenu(30, 30, true);
    const kvc::MenuItem* vertical = r.viewMan.item("vertical");
    ASSERT_NE(vertical, nullptr);
    EXPECT_EQ(vertical->id, (1u << 16) | 5u);
    // Ticked, since a new slider is vertical; the command at the end of the test switches that
    // off.
    EXPECT_EQ(vertical->flags, 0x60000u);
    ASSERT_NE(r.viewMan.item("upsideDown"), nullptr);
    const auto formats = r.viewMan.itemsOf(r.viewMan.submenu({"Value To String"}));
    ASSERT_FALSE(formats.empty());
    EXPECT_EQ(formats[0].text, "generic");
    EXPECT_EQ(formats[0].flags, 0x60000u) << "port 0 got the generic formatter";
    const auto panes = r.viewMan.itemsOf(r.viewMan.submenu({"Attach Pane"}));
    ASSERT_EQ(panes.size(), 1u);
    EXPECT_EQ(panes[0].text, "Pages");
    // The item carries the pane in its pointer, and the same command attaches it or, if it is
    // already attached, takes it off.
    slider->handleEditCommand(30, 30, AM_ViewControl::kEditMenuContext, true, panes[0].id, panes[0].pointer);
    EXPECT_EQ(slider->getLayerSelection().getPane(0), pane);
    slider->handleEditCommand(30, 30, AM_ViewControl::kEditMenuContext, true, panes[0].id, panes[0].pointer);
    EXPECT_TRUE(slider->getLayerSelection().isEmpty()) << "attaching again detaches";
    const kvc::MenuItem percent = formats[4];
    slider->handleEditCommand(30, 30, AM_ViewControl::kEditMenuContext, true, percent.id, percent.pointer);
    EXPECT_EQ(static_cast<void*>(slider->getPort(0)->formatter), percent.pointer);
    slider->handleEditCommand(30, 30, AM_ViewControl::kEditMenuContext, true, vertical->id, nullptr);
    EXPECT_FALSE(slider->isVertical());
    r.viewMan.editMode = false;
}

TEST_F(Slider, ALinkingMenuGetsTheSliderTickedWhenNamed) {
    // The message's index comes back in the upper half of the item id. Its data is the control
    // already linked: null leaves the item without a tick, the slider itself gives it one.
    slider->receiveMessage(r.root, AM_View_Slider::kMsgOfferLink, 3, nullptr);
    slider->receiveMessage(r.root, AM_View_Slider::kMsgOfferLink, 4, slider);
    ASSERT_EQ(r.viewMan.items.size(), 2u);
    EXPECT_EQ(r.viewMan.items[0].id, (3u << 16) | 16u);
    EXPECT_EQ(r.viewMan.items[0].flags, 0x20000u);
    EXPECT_EQ(r.viewMan.items[1].flags, 0x60000u);
    EXPECT_EQ(r.viewMan.items[1].pointer, static_cast<void*>(slider));
}

TEST_F(Slider, ContextCommandsTwoHundredAndOneLearnAndUnlearnTheParameter) {
    bind("Big");
    slider->handleEditCommand(30, 30, 0, true, (200u << 16) | 5u, nullptr);
    slider->handleEditCommand(30, 30, 0, true, (201u << 16) | 5u, nullptr);
    const std::int32_t id = r.id("Sld", "Big");
    // Unlearning is passed on as -id - 1 and not as -id, so that id 0 also has a negative number
    // of its own.
    EXPECT_EQ(r.viewMan.learnCalls, (std::vector<std::int32_t>{id, -id - 1}));
}

TEST_F(Slider, AClonedSliderKeepsItsDirectionAndOrder) {
    slider->setVertical(false);
    slider->setUpsideDown(true);
    bind("Big");
    auto* clone = dynamic_cast<AM_View_Slider*>(slider->cloneChildren(false, r.root, 0, 30));
    ASSERT_NE(clone, nullptr);
    EXPECT_FALSE(clone->isVertical());
    EXPECT_TRUE(clone->isUpsideDown());
    // The clone is connected to the very same parameter, so both sliders control one value.
    EXPECT_EQ(clone->getPort(0)->parameter, r.p("Big"));
}

TEST_F(Slider, AHiddenParameterDeclinesHover) {
    bind("Hid");
    // Returning false turns the hover down; the visible parameter bound next is accepted by the
    // same slider.
    EXPECT_FALSE(slider->mouseEntered(30, 30));
    bind("Big");
    EXPECT_TRUE(slider->mouseEntered(30, 30));
}

TEST_F(Slider, TheFourControlsAreBuiltInTypesWithTheirDefaultSizes) {
    const struct {
        const char* name;
        float width, height;
        std::int32_t group;
    } rows[] = {{"Slider", 24, 103, 0},
                {"Meter", 103, 16, 0},
                {"ControlLink", 28, 28, 1},
                {"FaderBox16", 161, 103, 5}};
    const auto types = AM_viewBuiltInTypes();
    for (const auto& expected : rows) {
        const auto row = std::find_if(types.begin(), types.end(), [&](const AM_ViewBuiltInType& t) {
            return std::strcmp(t.name, expected.name) == 0;
        });
        // Has to stop the test, because the row is dereferenced right after it.
        ASSERT_NE(row, types.end()) << expected.name;
        EXPECT_EQ(row->width, expected.width) << expected.name;
        EXPECT_EQ(row->height, expected.height) << expected.name;
        EXPECT_EQ(row->group, expected.group) << expected.name;
        EXPECT_EQ(row->labelBits, 0x1700u) << expected.name;
        // The new control belongs to the test, which deletes it after comparing its type name with
        // the registered one.
        AM_GuiObject* made = row->factory(&r.viewMan);
        EXPECT_STREQ(dynamic_cast<AM_ViewControl*>(made)->getTypeName(), expected.name);
        delete made;
    }
    EXPECT_STREQ(slider->getName(), ("Slider " + std::to_string(slider->getInstanceNumber())).c_str());
}

} // namespace slidertest
