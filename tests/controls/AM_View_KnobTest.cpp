/*
 * Drives a knob through press, drag, wheel, double click, menu commands, script lines and
 * painting, and checks the parameter it writes and the pixels it leaves. The fixture's rig
 * supplies the view manager, the parameters and the undo history, and the tests call the knob's
 * methods directly instead of routing events through a window. Values are set before a gesture,
 * because a drag counts from the value held at the press. Most knobs sit at (100, 100, 48, 48), so
 * the centre (124, 124) and half size 24 recur in the expected numbers.
 */
#include "controls/AM_View_Knob.h"

#include "controls/KnobRig.h"
#include "graphics/AM_AGG_Context.h"
#include "graphics/AM_Graphic.h"
#include "guibase/AM_UndoObject.h"
#include "layout/AM_View_Label.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numbers>

namespace {

using Knob = AM_View_Knob;

// A plain square of one colour.
class PointerSquare : public AM_Graphic {
public:
    // The size is fixed at 10 by 10, and the colour is packed with red in the top byte and alpha
    // in the lowest.
    PointerSquare(AM_IViewMan* manager, std::uint32_t rgba) : AM_Graphic(manager, 0), colour(rgba) {
        setWidth(10), setHeight(10);
    }
    // Fills whatever rectangle the caller hands over and ignores the three floats, so a painted
    // pixel shows where the knob placed the graphic and nothing else.
    void drawFrame(AM_Context& context, const AM_Rect& rect, float, float, float) override {
        context.setColourHex(colour);
        context.fillRect(rect);
    }
    std::uint32_t colour;
};

struct KnobTest : ::testing::Test {
    kknob::Rig r;
    // A null module leaves the knob unbound. Repeated calls stack knobs on the same spot, which
    // does no harm because tests address them by pointer.
    Knob* knob(const char* module, const char* parameter, const AM_Rect& rect = {100, 100, 48, 48}) {
        auto* k = r.add(new Knob(&r.viewMan, rect));
        if (module) k->connectParameterPort(Knob::kValuePort, r.param(module, parameter));
        return k;
    }
    // A press in the middle, a drag dy units up, a release.
    static void drag(Knob* k, float dy, std::uint32_t modifiers = 0) {
        // ASSERT_TRUE needs a function that returns void. On failure it leaves only this helper,
        // and the calling test carries on.
        ASSERT_TRUE(k->mouseDown(124, 124, modifiers));
        // Screen y grows downwards, so a positive dy is subtracted to drag up and raise the value.
        k->mouseDrag(124, 124 - dy, modifiers);
        k->mouseUp(124, 124 - dy, modifiers);
    }
    // The point at distance radius from the centre of a knob at (100, 100, 48, 48) on the sweep angle.
    static AM_Point onSweep(float angle, float radius) {
        // Sweep angle 0 gives theta -30 degrees, the lower left end; 150 gives -180, straight up;
        // 300 gives -330, the lower right end. The angles from 300 to 360 are the gap at the
        // bottom. Sine goes to x and cosine to y because theta is measured from the downward
        // direction.
        const float theta = (-30.0f - angle) * std::numbers::pi_v<float> / 180.0f;
        return {124.0f + std::sin(theta) * radius, 124.0f + std::cos(theta) * radius};
    }
    // The parameter moves to v and the knob hears of it.
    void show(Knob* k, const char* module, const char* parameter, float v) {
        // The parameter is written first and its stored value is then handed to port 0, so that
        // knob and parameter agree before the next gesture or paint.
        r.set(module, parameter, v);
        k->setPortValue(0, r.vi.getParameterValue(r.id(module, parameter)));
    }
    // Walks a sibling chain and recurses into the children of each node, so records are found at
    // any depth. A null group counts as 0, which also ends the recursion at leaves.
    static int countRecords(const AM_Tree* group, const char* title) {
        int n = 0;
        for (const AM_Tree* t = group; t; t = t->getNextSibling()) {
            if (std::strcmp(t->getName(), title) == 0) ++n;
            n += countRecords(t->getFirstChild(), title);
        }
        return n;
    }
};

TEST_F(KnobTest, DragFactorFollowsTheConnectedRangeWithStrictBorders) {
    // The names sit in pairs around the borders: R4000 still gets 10 while R4001 gets 40, and R8
    // still gets 0.2 while R7.9 drops to 0.04. A comparison changed from > to >= or back would
    // show here.
    const std::vector<std::pair<const char*, float>> cases = {{"R4001", 40}, {"R4000", 10},  {"R190", 2},
                                                              {"R130", 1},   {"R75", 1},     {"R16", 0.4f},
                                                              {"R8", 0.2f},  {"R7.9", 0.04f}};
    for (const auto& [parameter, factor] : cases)
        EXPECT_FLOAT_EQ(knob("Rng", parameter)->getDragFactor(), factor) << parameter;
}

// A customScale of 0 leaves the range factor in charge; dy counts upwards, as in drag().
struct KnobDragCase {
    const char* parameter;
    float start, customScale;
    std::uint32_t modifiers;
    float dy, expected;
};

TEST_F(KnobTest, DragsMoveByRangeFactorFineAndCustomScale) {
    const std::vector<KnobDragCase> cases = {
        {"Cut", 50, 0, 0, 10, 55},                // 10 x 0.5 x 1
        {"Cut", 50, 0, Knob::kShift, 10, 50.1f},  // fine: 0.01 per unit
        {"Wide", 2000, 0, Knob::kShift, 7, 2007}, // fine with factor 10: 1 per unit
        {"Cut", 50, 0.01f, 0, 10, 50.1f},         // customScale 0.01 is always fine
        {"Twenty", 0, 0.5f, 0, 3, 1.4f},          // 1.5 cut to multiples of 0.2
        {"Cut", 98, 0, 0, 10, 100},               // clamped at the maximum
    };
    for (const KnobDragCase& c : cases) {
        // Set before the knob is made and bound, so the drag starts from this value.
        r.set("Flt", c.parameter, c.start);
        Knob* k = knob("Flt", c.parameter);
        k->customScale = c.customScale;
        drag(k, c.dy, c.modifiers);
        // Checks the bound parameter as well as the knob's own value, since a drag has to reach
        // both.
        EXPECT_NEAR(r.value("Flt", c.parameter), c.expected, 1e-3) << c.parameter << " dy " << c.dy;
        EXPECT_NEAR(k->getValue(), c.expected, 1e-3) << c.parameter;
    }
}

TEST_F(KnobTest, NormedTravelWithoutARootViewUsesTheDragFactor) {
    r.set("Flt", "Cut", 50);
    Knob* k = knob("Flt", "Cut");
    // A percentage needs a root view's height to become a distance. This knob has none, so 10
    // units give 10 x 0.5 x 1 = 5, the same as without a normed travel.
    k->normedMouseTravel = 50;
    drag(k, 10);
    EXPECT_NEAR(k->getValue(), 55, 1e-4);
}

TEST_F(KnobTest, CustomSnapDropsThreeEventsAfterLandingOnASnapPoint) {
    r.set("Flt", "Cut", 8);
    Knob* k = knob("Flt", "Cut");
    k->customSnap = 5;
    ASSERT_TRUE(k->mouseDown(124, 124, 0));
    k->mouseDrag(124, 120, 0); // 8 + 2 lands on 10
    EXPECT_NEAR(k->getValue(), 10, 1e-4);
    // Landing on a multiple of customSnap arms a countdown of drag events to swallow, which gives
    // the user a moment to let go on the snap point.
    EXPECT_EQ(k->getSnapHoldCount(), 3);
    // Without the hold these three would ask for 10.5, 11 and 11.5. They change nothing, but the
    // travel is not lost, because the value is worked out from the press point and not from the
    // last event.
    for (float y : {119.0f, 118.0f, 117.0f}) {
        k->mouseDrag(124, y, 0);
        EXPECT_NEAR(k->getValue(), 10, 1e-4) << y;
    }
    k->mouseDrag(124, 116, 0); // on from the press point: 8 + 4
    EXPECT_NEAR(k->getValue(), 12, 1e-4);
}

TEST_F(KnobTest, QuantisedKnobMovesWholeStepsAndDrawsZeroAndOneAlike) {
    r.set("Flt", "Ten", 5);
    Knob* k = knob("Flt", "Ten");
    k->quantiseStep = 1;
    // Factor 0.2 on 0..10: 3 units ask for 5.3, 10 for 6, 25 for 7.5.
    const std::vector<std::pair<float, float>> cases = {{3, 5}, {10, 6}, {25, 7}};
    // The value is put back to 5 for each drag. The remainder of a step is dropped, not rounded
    // up: 7.5 ends at 7.
    for (const auto& [dy, expected] : cases) {
        show(k, "Flt", "Ten", 5);
        drag(k, dy);
        EXPECT_FLOAT_EQ(k->getValue(), expected) << dy;
    }
    show(k, "Flt", "Ten", 0);
    // With step 1 on 0..10 the positions spread over 1..10, so 1 is drawn at (1 - 1) / 9 = 0 and
    // the value 0 shares that place. By the same rule 9 is drawn at 8 / 9.
    const float zero = k->drawnPosition();
    show(k, "Flt", "Ten", 1);
    EXPECT_FLOAT_EQ(k->drawnPosition(), zero);
    show(k, "Flt", "Ten", 9);
    EXPECT_FLOAT_EQ(k->drawnPosition(), 8.0f / 9.0f);
}

TEST_F(KnobTest, ModuloKnobWrapsTheDrawnPositionAndDoubleClickGoesToTheNearestDefault) {
    Knob* k = knob("Flt", "Turn"); // 0..720, default 50
    // With useModulo set, quantiseStep is the period of one turn. The 0..720 range then holds two
    // turns, and 90 and 450 look the same.
    k->quantiseStep = 360;
    k->useModulo = true;
    const std::vector<std::pair<float, float>> positions = {
        {90, 0.25f}, {450, 0.25f}, {180, 0.5f}, {540, 0.5f}, {720, 1}};
    // 450 leaves 90 after one period, and 90 / 360 = 0.25. The maximum is the exception: 720
    // leaves a remainder of 0 but is drawn at the end of the sweep, not at its start.
    for (const auto& [v, p] : positions) {
        show(k, "Flt", "Turn", v);
        EXPECT_NEAR(k->drawnPosition(), p, 1e-5) << v;
    }
    // The default 50 has one equivalent inside the range, 410. From 500 that is 90 away against
    // 450 for 50, and from 100 the plain default is nearer. From 700 the next equivalent, 770,
    // would be only 70 away but lies above 720, so 410 is taken.
    const std::vector<std::pair<float, float>> resets = {{500, 410}, {100, 50}, {700, 410}};
    for (const auto& [from, to] : resets) {
        show(k, "Flt", "Turn", from);
        k->onDoubleClick(124, 124, 0);
        EXPECT_FLOAT_EQ(r.value("Flt", "Turn"), to) << from;
    }
    // The double clicks ran without a surrounding gesture, so the undo step is closed by hand
    // before its title is read.
    r.viewMan.addUndo();
    ASSERT_FALSE(r.viewMan.titles().empty());
    EXPECT_EQ(r.viewMan.titles().back(), "Change Parameter");
    // A zero period has no equivalents: the plain default (the search would never end).
    k->quantiseStep = 0;
    show(k, "Flt", "Turn", 500);
    k->onDoubleClick(124, 124, 0);
    EXPECT_FLOAT_EQ(r.value("Flt", "Turn"), 50);
}

TEST_F(KnobTest, RingClickSetsTheValueByAngleOrOnlySwitchesOnFineMode) {
    struct RingCase {
        float angle, expected;
        bool fine, angleMode;
    };
    // The sweep ends at 300, so all three angles lie in the bottom gap. 305 is close to the upper
    // end and gives 100, 355 is close to the lower end and gives 0, and 320 is near neither, so
    // the value stays and only fine mode comes on.
    const std::vector<RingCase> cases = {
        {320, 50, true, false}, {305, 100, false, true}, {355, 0, false, true}};
    for (const RingCase& c : cases) {
        r.set("Flt", "Cut", 50);
        Knob* k = knob("Flt", "Cut");
        // Widens the reach to 24 + 12 = 36. The presses below are 30 from the centre, outside the
        // knob's own radius but still on the ring.
        k->radialExtent = 0.5f;
        const AM_Point p = onSweep(c.angle, 30);
        ASSERT_TRUE(k->mouseDown(p.x, p.y, 0));
        EXPECT_FLOAT_EQ(r.value("Flt", "Cut"), c.expected) << c.angle;
        EXPECT_EQ(k->isFine(), c.fine) << c.angle;
        // Angle mode is asked of the class and not of one knob, so it is shared between the knobs
        // this loop creates.
        EXPECT_EQ(Knob::isAngleMode(), c.angleMode) << c.angle;
        // Ends the gesture before the next case presses a new knob.
        k->mouseUp(p.x, p.y, 0);
    }
}

TEST_F(KnobTest, RadialExtentWidensTheHitCircle) {
    Knob* k = knob("Flt", "Cut");
    // Sweep angle 150 is straight up, so the points are (124, 89) and (124, 87). Both lie above
    // the bounds, which start at y = 100, and they fall on either side of the widened reach of 36.
    const AM_Point inside = onSweep(150, 35), outside = onSweep(150, 37);
    EXPECT_EQ(k->getControlInPoint(inside.x, inside.y, false, nullptr), nullptr); // outside the bounds
    k->radialExtent = 0.5f;                                                       // reach 24 + 12
    EXPECT_EQ(k->getControlInPoint(inside.x, inside.y, false, nullptr), k);
    EXPECT_EQ(k->getControlInPoint(outside.x, outside.y, false, nullptr), nullptr);
    // The corner is 23.5 x 1.414, about 33.2, from the centre and so within 36.
    EXPECT_EQ(k->getControlInPoint(100.5f, 100.5f, false, nullptr), k); // the corners lie inside
    // A negative extent narrows the circle: a corner of the bounds lies outside it, not hit there.
    k->radialExtent = -0.5f;
    // The reach is now 24 - 12 = 12, far short of the corner's 33.2, while the centre still hits.
    EXPECT_EQ(k->getControlInPoint(100.5f, 100.5f, false, nullptr), nullptr);
    EXPECT_EQ(k->getControlInPoint(124, 124, false, nullptr), k);
}

TEST_F(KnobTest, WheelStepsAndOneUndoStepPerGesture) {
    r.set("Flt", "Cut", 50);
    Knob* k = knob("Flt", "Cut");
    // The gesture brackets the wheel events so that they end up in one undo step.
    k->beginParameterGesture();
    k->mouseWheel(124, 124, 0, 1); // a 2-unit drag from the centre: + 2 x 0.5 x 1
    EXPECT_NEAR(r.value("Flt", "Cut"), 51, 1e-4);
    k->mouseWheel(124, 124, Knob::kShift, 1);
    EXPECT_NEAR(r.value("Flt", "Cut"), 51.01f, 1e-4);
    // Takes back the fine notch, so the value is 51 again before the two coarse notches bring it
    // to 49.
    k->mouseWheel(124, 124, Knob::kShift, -1);
    k->mouseWheel(124, 124, 0, -2);
    EXPECT_NEAR(r.value("Flt", "Cut"), 49, 1e-4);
    // Four wheel events inside one open gesture share a single record.
    EXPECT_EQ(countRecords(r.viewMan.pending, "Change Parameter"), 1);
    k->endParameterGesture();
    ASSERT_EQ(r.viewMan.history.size(), 1u);
    k->beginParameterGesture();
    // The second gesture moves 49 back to 50. Undoing it gives 49 and undoing the first gives 50
    // again, so the end value alone would prove little, and both undo calls are asserted as well.
    k->mouseWheel(124, 124, 0, 1);
    k->endParameterGesture();
    EXPECT_EQ(r.viewMan.history.size(), 2u);
    ASSERT_TRUE(r.viewMan.undo());
    ASSERT_TRUE(r.viewMan.undo());
    EXPECT_NEAR(r.value("Flt", "Cut"), 50, 1e-4);

    // With a quantise step the wheel moves one step, only inside the range.
    r.set("Flt", "Ten", 9);
    Knob* q = knob("Flt", "Ten");
    q->quantiseStep = 1;
    q->mouseWheel(124, 124, 0, 1);
    EXPECT_FLOAT_EQ(r.value("Flt", "Ten"), 10);
    // One step more would be 11, outside 0..10, so the notch does nothing.
    q->mouseWheel(124, 124, 0, 1);
    EXPECT_FLOAT_EQ(r.value("Flt", "Ten"), 10);
    // Only the direction counts with a quantise step: three notches down still move a single step.
    q->mouseWheel(124, 124, 0, -3);
    EXPECT_FLOAT_EQ(r.value("Flt", "Ten"), 9);
}

TEST_F(KnobTest, ANamesMenuOfAHugeRangeStopsAtTheValueNameBound) {
    Knob* k = knob("Flt", "Cut");
    k->connectParameterPort(Knob::kMenuPort, r.param("Sel", "Giga"));
    // False tells the caller that the press was used up by the menu and that no drag begins.
    EXPECT_FALSE(k->mouseDown(124, 124, Knob::kContextClick));
    std::size_t values = 0;
    // The value names come first and end at the separator, so counting up to "-" leaves out the
    // items below it. The size check keeps the loop inside the list if no separator is there.
    while (values < r.viewMan.items.size() && r.viewMan.items[values].text != "-")
        ++values;
    EXPECT_EQ(values, 4096u);
    // An id carries 5 in its low half and the index of the value in its high half. The last of
    // 4096 names therefore has index 4095.
    EXPECT_EQ(r.viewMan.items[4095].id, 5u | (4095u << 16));
    EXPECT_EQ(r.viewMan.menusShown, 1);
}

TEST_F(KnobTest, MenuPortListsValueNamesAndANoneNameParksTheKnob) {
    r.set("Sel", "Wave", 0);
    r.set("Flt", "Cut", 80);
    Knob* k = knob("Flt", "Cut");
    k->connectParameterPort(Knob::kMenuPort, r.param("Sel", "Wave"));
    auto* label = new AM_View_Label(&r.viewMan, {100, 150, 48, 12});
    // A label added as a child shows the name of the menu port's current value, and it is updated
    // whenever that value changes.
    k->addChild(label, AM_ViewControl::kAllLayers, false);
    EXPECT_STREQ(label->getText(), "Sine");

    EXPECT_FALSE(k->mouseDown(124, 124, Knob::kContextClick));
    const std::vector<std::string> texts = r.texts();
    ASSERT_GE(texts.size(), 6u);
    EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.begin() + 5),
              (std::vector<std::string>{"Sine", "none", "Saw", "Square", "-"}));
    EXPECT_NE(std::find(texts.begin(), texts.end(), "MidiLearn"), texts.end());
    // The item index is the parameter value. Bit 0x40000 is the check mark and may be set only on
    // the current value, here 0.
    for (std::uint32_t i = 0; i < 4; ++i) {
        const kvc::MenuItem& item = r.viewMan.items[i];
        EXPECT_EQ(item.id, 5u | (i << 16));
        EXPECT_EQ((item.flags & 0x40000u) != 0, i == 0) << item.text;
    }
    EXPECT_EQ(r.viewMan.menusShown, 1);
    // Preselection counts from 1, so the item with index 0 is 1 and "none" further down is 2.
    EXPECT_EQ(r.viewMan.preselected, 1); // opens at the checked "Sine"

    k->handleEditCommand(0, 0, 0, true, 5u | (2u << 16), nullptr); // "Saw"
    EXPECT_FLOAT_EQ(r.value("Sel", "Wave"), 2);
    EXPECT_STREQ(label->getText(), "Saw");
    // With an ordinary name selected, a plain press starts a drag as usual, and the touch is
    // reported under the menu value's name.
    EXPECT_TRUE(k->mouseDown(124, 124, 0));
    k->mouseUp(124, 124, 0);
    EXPECT_EQ(r.viewMan.touched, (std::vector<std::string>{"Saw"}));

    // Selecting the value called "none" marks the menu value as invalid. The knob then shows a
    // placeholder, takes no wheel and opens the menu on a plain press, while its own parameter
    // keeps 80.
    k->handleEditCommand(0, 0, 0, true, 5u | (1u << 16), nullptr); // "none"
    EXPECT_FALSE(k->isMenuValueValid());
    EXPECT_STREQ(label->getText(), "...");
    EXPECT_FLOAT_EQ(k->drawnPosition(), 0.5f); // the default's position, not 80's
    EXPECT_FALSE(k->canTakeMouseWheel());
    // Called even though canTakeMouseWheel() says no, to show that the handler itself refuses too.
    k->mouseWheel(124, 124, 0, 3);
    EXPECT_FLOAT_EQ(r.value("Flt", "Cut"), 80);
    EXPECT_FALSE(k->mouseDown(124, 124, 0)); // every press opens the names menu
    EXPECT_EQ(r.viewMan.menusShown, 2);
    EXPECT_EQ(r.texts().front(), "Sine");
    EXPECT_EQ(r.viewMan.preselected, 2); // "none"
}

TEST_F(KnobTest, ContextClickWithoutMenuPortOffersLearnItemsOnlyWhenBound) {
    Knob* loose = knob(nullptr, nullptr);
    // Neither port is bound, so there is nothing to list. The press still returns false, but no
    // menu is shown.
    EXPECT_FALSE(loose->mouseDown(124, 124, Knob::kContextClick));
    EXPECT_EQ(r.viewMan.menusShown, 0);
    Knob* k = knob("Flt", "Cut");
    k->mouseDown(124, 124, Knob::kContextClick);
    EXPECT_EQ(r.viewMan.menusShown, 1);
    const std::vector<std::string> texts = r.texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "MidiLearn"), texts.end());
    // Value names come from the menu port alone; binding the value port does not bring them in.
    EXPECT_EQ(std::find(texts.begin(), texts.end(), "Sine"), texts.end());
}

TEST_F(KnobTest, EditMenuCopiesTheValueIntoItsPropertyAndListsTheFormatters) {
    r.set("Flt", "Cut", 12);
    Knob* k = knob("Flt", "Cut");
    r.viewMan.editMode = true;
    k->buildEditMenu(0, 0, true);
    EXPECT_EQ(r.viewMan.menuContext, AM_ViewControl::kEditMenuContext);
    const std::vector<std::string> top = r.texts();
    const auto at = std::find(top.begin(), top.end(), "touchSelect");
    // Stops the test here when the item is absent, because the next statement steps on from this
    // iterator.
    ASSERT_NE(at, top.end());
    EXPECT_EQ(std::vector<std::string>(at, at + 7),
              (std::vector<std::string>{"touchSelect", "Value To CustomScale", "Value To CustomSnap",
                                        "Value To Quantise", "Value To Modulo", "Value To PointerRadius",
                                        "Value To PointerSize"}));
    const std::int32_t sub = r.viewMan.submenu({"Value To String"});
    ASSERT_GE(sub, 0);
    // This is a copy of the items, so the entry used at the end stays valid while further commands
    // are handled.
    const auto formatters = r.viewMan.itemsOf(sub);
    EXPECT_EQ(formatters.size(), 13u);
    for (const kvc::MenuItem& f : formatters)
        EXPECT_EQ((f.flags & 0x40000u) != 0, f.text == "generic") << f.text;

    // A pointer to member lets one loop check which field each code writes.
    struct Copy {
        std::uint32_t code;
        float Knob::*field;
    };
    const std::vector<Copy> copies = {{Knob::kCodeToCustomScale, &Knob::customScale},
                                      {Knob::kCodeToCustomSnap, &Knob::customSnap},
                                      {Knob::kCodeToPointerRadius, &Knob::pointerRadius},
                                      {Knob::kCodeToPointerSize, &Knob::pointerSize}};
    for (const Copy& c : copies) {
        // Edit commands use the same id layout as value names, 5 low and a code high. The context
        // argument tells them apart: with 0 the high half selects a menu value, with
        // kEditMenuContext it selects an edit action.
        EXPECT_TRUE(
            k->handleEditCommand(0, 0, AM_ViewControl::kEditMenuContext, true, 5u | (c.code << 16), nullptr));
        EXPECT_FLOAT_EQ(k->*c.field, 12) << c.code;
    }
    // Modulo and quantise write the same field and differ only in the flag. Quantise runs second,
    // so it has to clear the flag that modulo has just set.
    k->handleEditCommand(0, 0, AM_ViewControl::kEditMenuContext, true, 5u | (Knob::kCodeToModulo << 16),
                         nullptr);
    EXPECT_FLOAT_EQ(k->quantiseStep, 12);
    EXPECT_TRUE(k->useModulo);
    k->handleEditCommand(0, 0, AM_ViewControl::kEditMenuContext, true, 5u | (Knob::kCodeToQuantise << 16),
                         nullptr);
    EXPECT_FALSE(k->useModulo);
    // The command flips the setting, which starts out switched on.
    k->handleEditCommand(0, 0, AM_ViewControl::kEditMenuContext, true, 5u | (Knob::kCodeTouchSelect << 16),
                         nullptr);
    EXPECT_FALSE(k->touchSelect);
    const kvc::MenuItem& ratio = formatters[1];
    k->handleEditCommand(0, 0, AM_ViewControl::kEditMenuContext, true, ratio.id, ratio.pointer);
    EXPECT_EQ(k->getPort(0)->formatter, ratio.pointer);
}

TEST_F(KnobTest, ScriptWritesItsOwnLinesOnlyWhenTheyDifferAndReadsTheQuantiseForms) {
    Knob* k = knob("Flt", "Cut");
    // Captures what the knob writes at the moment of the call, so the same lambda serves before
    // and after the properties are changed.
    auto written = [&] { return kknob::writtenBy([&](std::FILE* f) { k->writeControlLine(f); }); };
    // A knob with default settings must not write these lines.
    std::string plain = written();
    for (const char* key : {"touchSelect", "pointerSize", "pointerRadius", "mouseTravelInPercentageOfUISize"})
        EXPECT_EQ(plain.find(key), std::string::npos) << key;
    k->readProperty("touchSelect", 0, "NO");
    k->readProperty("pointerSize", 0, "12.5");
    k->readProperty("mouseTravelInPercentageOfUISize", 0, "30");
    const std::string own = k->getName();
    // Floats are written with two decimals, so 12.5 reads back as 12.50, while the travel
    // percentage is written as a whole number.
    const std::string text = written();
    EXPECT_NE(text.find("\nPROPERTY control='" + own + "' name='touchSelect' id='0' value='NO'"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\nPROPERTY control='" + own + "' name='pointerSize' id='0' value='12.50'"),
              std::string::npos);
    EXPECT_NE(text.find("\nPROPERTY control='" + own +
                        "' name='mouseTravelInPercentageOfUISize' id='0' value='30'"),
              std::string::npos);
    EXPECT_EQ(text.find("pointerRadius"), std::string::npos);

    // Capturing starts here, so that only the messages of the two older property forms below are
    // searched.
    ktest::LogCapture log;
    // Both older names are turned into quantiseStep plus the flag: "modulo" sets useModulo and
    // "quantize" clears it. Each conversion is logged with the knob's name and the value.
    k->readProperty("modulo", 0, "360");
    EXPECT_FLOAT_EQ(k->quantiseStep, 360);
    EXPECT_TRUE(k->useModulo);
    k->readProperty("quantize", 0, "2.5");
    EXPECT_FLOAT_EQ(k->quantiseStep, 2.5f);
    EXPECT_FALSE(k->useModulo);
    k->readProperty("touchSelect", 0, "YES"); // only "NO" changes it
    EXPECT_FALSE(k->touchSelect);
    const std::string lines = log.joined();
    EXPECT_NE(lines.find(own + " modulo->quantise_mod 360"), std::string::npos) << lines;
    EXPECT_NE(lines.find(own + " quantise->quantise_mod 2.5"), std::string::npos) << lines;
}

TEST_F(KnobTest, OnlyALearnablePortZeroParameterIsOffered) {
    const std::vector<std::pair<const char*, bool>> cases = {
        {"Cut", true}, {"Hidden", false}, {"Shown", false}, {"NoLearn", false}, {"Flat", false}};
    for (const auto& [parameter, offered] : cases) {
        Knob* k = knob("Flt", parameter);
        // The menu port is bound in every case, yet its parameter must not appear: "Cut" yields
        // exactly one entry and the other four yield none.
        k->connectParameterPort(Knob::kMenuPort, r.param("Sel", "Wave"));
        std::vector<const ParameterInfo*> list;
        k->collectLearnableParameters(list);
        EXPECT_EQ(list.size(), offered ? 1u : 0u) << parameter;
        if (offered) {
            EXPECT_EQ(list[0], r.param("Flt", parameter));
        }
    }
}

TEST_F(KnobTest, PressOnAModulationMapperSendsItsSource) {
    // Must exist before the first press, as it records what is sent from then on.
    kknob::MessageListener listener(&r.viewMan, &r.viewMan.host, 29);
    Knob* plain = knob("Flt", "Cut");
    plain->mouseDown(124, 124, 0);
    EXPECT_TRUE(listener.heard.empty());
    // Its module also has a Source parameter, and that value, 3, is what the message carries. The
    // plain knob above has a different module and sends nothing.
    Knob* k = knob("MM1", "Amount"); // Source 3
    k->mouseDown(124, 124, 0);
    ASSERT_EQ(listener.heard.size(), 1u);
    EXPECT_EQ(listener.heard[0].first, 3);
    EXPECT_EQ(listener.heard[0].second, nullptr);
    // A Source of 0 means there is nothing to announce, so the count stays at 1.
    r.set("MM1", "Source", 0);
    k->mouseDown(124, 124, 0);
    EXPECT_EQ(listener.heard.size(), 1u);
}

TEST_F(KnobTest, PointerSitsOnTheCircleAtMinusAndPlus150Degrees) {
    PointerSquare pointer(&r.viewMan, 0xFF2020FFu);
    Knob* k = knob("Flt", "Cut", {6, 6, 48, 48});
    k->setGraphic(&pointer, Knob::kPointer);
    // The pointer's height follows from the same angle: 30 + cos(30 degrees) x 12 is about 40.4,
    // hence row 40. Value 0 lands on the left and 100 on the right, and the mirrored pixel at 60 -
    // x must stay dark.
    const std::vector<std::pair<float, int>> cases = {{0, 24}, {100, 36}}; // centre 30 +- sin(150) x 12
    for (const auto& [v, x] : cases) {
        show(k, "Flt", "Cut", v);
        AM_AGG_Context c(60, 60);
        c.setColourHex(0x000000FFu);
        // An opaque black ground makes a pixel nobody painted read as 0.
        c.fillRect({0, 0, 60, 60});
        k->paint(c);
        EXPECT_EQ(kknob::rgbAt(c, x, 40), 0xFF2020u) << v;
        EXPECT_EQ(kknob::rgbAt(c, 60 - x, 40), 0u) << v;
        EXPECT_EQ(kknob::rgbAt(c, 30, 18), 0u) << v; // the top of the circle stays dark
    }
    // The square lives on the stack and is destroyed before the fixture's rig, so the knob must
    // let go of it first.
    k->setGraphic(nullptr, Knob::kPointer);
}

TEST_F(KnobTest, ModulationRingStrokesOuterThenInnerColourAtHalfWidth) {
    r.set("Flt", "Cut", 50);
    Knob* k = knob("Flt", "Cut", {0, 0, 100, 100});
    k->matrixRingWidth = 8; // 8 wide, the inner 4
    AM_Colour* outer = r.viewMan.addNamedColour("outer", 0xFF0000FFu);
    AM_Colour* inner = r.viewMan.addNamedColour("inner", 0xFFFFFFFFu);
    AM_AGG_Context c(100, 100);
    c.setColourHex(0x000000FFu);
    c.fillRect({0, 0, 100, 100});
    k->paintModulationRing(c, 40, outer, inner); // 0.5 .. 0.9 of the sweep
    // The ring runs at 0.95 of the half size: 50 x 0.95. The 600-wide knob below gives 285 and the
    // 48-wide one 22.8 by the same rule.
    const float radius = 47.5f;
    auto at = [&](float position, float rr) {
        // Position 0.5 is straight up and the whole sweep is 300 degrees, so 0.7 lies 60 degrees
        // clockwise from the top.
        const float a = (position - 0.5f) * 300.0f / 360.0f * 2.0f * std::numbers::pi_v<float>;
        return kknob::rgbAt(c, static_cast<int>(50 + std::sin(a) * rr),
                            static_cast<int>(50 - std::cos(a) * rr));
    };
    EXPECT_EQ(at(0.7f, radius), 0xFFFFFFu);
    // The inner stroke covers 2 to either side of the radius and the outer one 4. At 3.2 inwards
    // only the outer colour can show.
    EXPECT_EQ(at(0.7f, radius - 3.2f), 0xFF0000u);
    EXPECT_EQ(at(0.3f, radius), 0u); // below the value: nothing

    // Depth 0 draws nothing; a symmetric range counts the depth half.
    std::array<AM_Point, Knob::kRingPoints> points;
    EXPECT_EQ(k->ringPoints(0, points), 0);
    Knob* sym = knob("Flt", "Sym", {0, 0, 100, 100});
    // On a symmetric range 40 counts as 20 hundredths, so the arc ends at 0.7 and not at 0.9. Its
    // last point is compared with that end.
    const int n = sym->ringPoints(40, points); // 0.5 .. 0.7
    ASSERT_GT(n, 1);
    const float end = (0.7f - 0.5f) * 300.0f / 360.0f * 2.0f * std::numbers::pi_v<float>;
    EXPECT_NEAR(points[static_cast<std::size_t>(n - 1)].x, 50 + std::sin(end) * radius, 1e-3);
}

TEST_F(KnobTest, AWideRingSpreadsItsPointsOverTheBuffer) {
    r.set("Flt", "Cut", 0);
    Knob* k = knob("Flt", "Cut", {0, 0, 600, 600}); // would need 855 points
    // A fixed buffer takes the points, so a large radius cannot simply ask for more of them.
    std::array<AM_Point, Knob::kRingPoints> points;
    const int n = k->ringPoints(100, points);
    EXPECT_EQ(n, Knob::kRingPoints);
    // Depth 100 from value 0 covers the full sweep and ends 150 degrees clockwise from the top.
    // The last point has to lie there: the spacing grows to fit the buffer instead of the arc
    // being cut short.
    const float end = 0.5f * 300.0f / 360.0f * 2.0f * std::numbers::pi_v<float>;
    EXPECT_NEAR(points[199].x, 300 + std::sin(end) * 285, 1e-2);
    EXPECT_NEAR(points[199].y, 300 - std::cos(end) * 285, 1e-2);
    AM_AGG_Context c(600, 600);
    // Only has to return: both colours are null and the ring is at its largest.
    k->paintModulationRing(c, 100, nullptr, nullptr);
}

TEST_F(KnobTest, ADepthPublishedThroughTheClientIsDrawnAndEditedOnItsSpot) {
    r.set("Flt", "Cut", 50);
    Knob* k = knob("Flt", "Cut");
    r.viewMan.addNamedColour("ModMatrixBeamOver", 0xFF8000FFu);
    // The message names the knob's own parameter by id and passes the depth parameter along as the
    // pointer.
    k->receiveMessage(r.root, AM_View_ModClient::kMsgModulation, r.id("Flt", "Cut"),
                      (void*)r.param("MM1", "Depth1"));
    // Set after the message, so the paint below must read the depth's current value. The arc then
    // runs from 0.5 to 0.8.
    r.set("MM1", "Depth1", 30);
    AM_AGG_Context c(200, 200);
    c.setColourHex(0x000000FFu);
    c.fillRect({0, 0, 200, 200});
    k->paintOverlays(c);
    // 0.65 is the middle of that arc, 45 degrees clockwise from the top, well away from both ends.
    const float a = (0.65f - 0.5f) * 300.0f / 360.0f * 2.0f * std::numbers::pi_v<float>;
    const std::uint32_t ring = kknob::rgbAt(c, static_cast<int>(124 + std::sin(a) * 22.8f),
                                            static_cast<int>(124 - std::cos(a) * 22.8f));
    EXPECT_GT(ring >> 16, 0xC0u) << std::hex << ring; // the beam colour, edges smoothed
    EXPECT_EQ(ring & 0xFFu, 0u);

    const AM_Point spot = k->spotCentre(); // (143.2, 104.8)
    // A press on the spot edits the depth instead of the knob's value, one per unit: 5 up takes 30
    // to 35. The wheel follows the same split and adds one per notch.
    ASSERT_TRUE(k->mouseDown(spot.x, spot.y, 0));
    k->mouseDrag(spot.x, spot.y - 5, 0);
    k->mouseUp(spot.x, spot.y - 5, 0);
    EXPECT_FLOAT_EQ(r.value("MM1", "Depth1"), 35);
    k->mouseWheel(spot.x, spot.y, 0, 1);
    EXPECT_FLOAT_EQ(r.value("MM1", "Depth1"), 36);
    // Depth edits leave no record under this title in the pending undo group.
    EXPECT_EQ(countRecords(r.viewMan.pending, "Change Parameter"), 0);
    // On the spot a double click clears the depth; the knob's own parameter keeps its 50 instead
    // of returning to its default.
    k->onDoubleClick(spot.x, spot.y, 0);
    EXPECT_FLOAT_EQ(r.value("MM1", "Depth1"), 0);
    EXPECT_FLOAT_EQ(r.value("Flt", "Cut"), 50);
}

} // namespace
