// The state button through the control rig: mouse routing to its delegates as a table, the
// progress bar, outline and icon placement sampled on a real offscreen context, the state list,
// user data and the inspector list.
#include "controls/AM_StateButton.h"

#include "TextControlsRig.h"
#include "graphics/AM_Graphic.h"
#include "guibase/AM_ViewProperty.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace statebuttontest {

using AM_StateButton::Control;

// Plays both delegates and writes their calls into one list, so a test sees the order between the
// two and not just what each received.
struct Delegates : AM_StateButton::ClickDelegate, AM_StateButton::ContextDelegate {
    void doubleClick(Control&, const AM_Point&, uint32_t) override { calls.push_back("double"); }
    bool press(Control&, const AM_Point&, uint32_t) override {
        calls.push_back("press");
        return pressTaken;
    }
    void drag(Control&, const AM_Point&, uint32_t) override { calls.push_back("drag"); }
    void release(Control&, const AM_Point&, uint32_t) override { calls.push_back("release"); }
    // The first half of the answer says whether the click was handled, the second whether it was
    // taken. A click that was not handled goes on to the click delegate.
    std::pair<bool, bool> contextClick(Control&, const AM_Point&, uint32_t) override {
        calls.push_back("context");
        return answer;
    }
    // What press answers, and with it what mouseDown returns once a press reaches the click
    // delegate.
    bool pressTaken = true;
    std::pair<bool, bool> answer{false, false};
    std::vector<std::string> calls;
};

// The value can be changed between two paints, and the button asks for it again.
struct Progress : AM_StateButton::ProgressSource {
    float progress(Control&) override { return value; }
    float value = 0.0f;
};

// Remembers where text was asked to go.
class TextContext : public AM_AGG_Context {
public:
    using AM_AGG_Context::AM_AGG_Context;
    // Notes the box, then draws as usual, so the recording doesn't change the picture.
    void drawText(const char* text, const AM_Rect& rect, int alignment, bool vCentre) override {
        boxes.push_back(rect);
        AM_AGG_Context::drawText(text, rect, alignment, vCentre);
    }
    std::vector<AM_Rect> boxes;
};

// Records the boxes it is asked to fill in place of drawing, so a test can count the icon's draws
// and read their exact placement.
class RectGraphic : public AM_Graphic {
public:
    explicit RectGraphic(AM_IViewMan* manager) : AM_Graphic(manager, 0) { setName("icon"); }
    void drawFrame(AM_Context&, const AM_Rect& rect, float, float, float) override { rects.push_back(rect); }
    std::vector<AM_Rect> rects;
};

class AM_StateButtonTest : public testing::Test {
protected:
    ktext::Rig r;
    // The initialiser uses `r`, so `r` has to stay declared above it. The button covers x 10 to 89
    // and y 10 to 29, and the coordinates in the tests are derived from that.
    Control* button = r.place(new Control(&r.rig.viewMan), {10, 10, 80, 20});
    Delegates delegates;
};

// One mouseDown and what it should lead to. contextAnswer has no effect in rows without a context
// delegate, and modifiers of 2 make the press a context click.
struct MouseCase {
    const char* what;
    bool withClick, withContext;
    std::pair<bool, bool> contextAnswer;
    uint32_t modifiers;
    bool expectTaken;
    std::vector<std::string> expectCalls;
};

// The rows fix the routing. A plain press skips the context delegate. A context click asks it
// first and stops there if it was handled, returning the second half of the answer: {true, false}
// gives false with just "context" called. If it was not handled, or there is no context delegate,
// the click delegate gets a press.
TEST_F(AM_StateButtonTest, PressesGoToTheContextDelegateFirstThenTheClickDelegate) {
    const MouseCase cases[] = {
        {"no delegates", false, false, {false, false}, 0, false, {}},
        {"no delegates, context click", false, false, {false, false}, 2, false, {}},
        {"plain press", true, true, {true, true}, 0, true, {"press"}},
        {"context handled and taken", true, true, {true, true}, 2, true, {"context"}},
        {"context handled, not taken", true, true, {true, false}, 2, false, {"context"}},
        {"context not handled", true, true, {false, true}, 2, true, {"context", "press"}},
        {"context click, no context delegate", true, false, {false, false}, 2, true, {"press"}},
    };
    for (const MouseCase& c : cases) {
        delegates.calls.clear();
        delegates.answer = c.contextAnswer;
        // One button serves all rows, so null has to take out the delegate a previous row put in.
        button->setClickDelegate(c.withClick ? &delegates : nullptr);
        button->setContextDelegate(c.withContext ? &delegates : nullptr);
        EXPECT_EQ(button->mouseDown(20, 20, c.modifiers), c.expectTaken) << c.what;
        EXPECT_EQ(delegates.calls, c.expectCalls) << c.what;
    }
    delegates.calls.clear();
    // Set again so that the drag, release and double click checks don't depend on which row of the
    // table came last.
    button->setClickDelegate(&delegates);
    button->mouseDrag(21, 20, 0);
    button->mouseUp(21, 20, 0);
    button->onDoubleClick(21, 20, 0);
    EXPECT_EQ(delegates.calls, (std::vector<std::string>{"drag", "release", "double"}));
}

TEST_F(AM_StateButtonTest, AQuarterProgressFillsTwentyOfEightyAndOneOrMoreAll) {
    AM_StateButton::State& s = button->getState(0);
    s.colours[AM_StateButton::State::kFill] = r.rig.viewMan.addNamedColour("fill", 0x0000FFFF);
    s.colours[AM_StateButton::State::kProgress] = r.rig.viewMan.addNamedColour("bar", 0xFF0000FF);
    const uint32_t fill = ktext::opaque(0x0000FFFF), bar = ktext::opaque(0xFF0000FF);
    Progress progress;
    button->setProgressSource(&progress);
    // Pairs of progress and the last x that shows the bar. A quarter of 80 pixels is 20, so the
    // bar runs from 10 to 29. 3.0 is held at the full width, ending at 89 like 1.0. For 0.0 the
    // last x is 9, just left of the button, so the whole row must be fill.
    for (const auto& [p, lastBar] : {std::pair{0.25f, 29}, {1.0f, 89}, {3.0f, 89}, {0.0f, 9}}) {
        progress.value = p;
        // A new context for each value, so that no bar from the previous paint is left over.
        AM_AGG_Context context(100, 40);
        button->paint(context);
        for (int x = 10; x < 90; ++x)
            ASSERT_EQ(ktext::pixel(context, x, 20), x <= lastBar ? bar : fill)
                << "progress " << p << " at " << x;
    }
}

TEST_F(AM_StateButtonTest, WithoutDelegatesItStillPaintsItsOutlineInsetByOne) {
    // The outline is the one colour set. The fill stays null, which is why the pixel in the middle
    // is expected to be 0.
    button->getState(0).colours[AM_StateButton::State::kOutline] =
        r.rig.viewMan.addNamedColour("edge", 0x00FF00FF);
    AM_AGG_Context context(100, 40);
    button->paint(context);
    EXPECT_EQ(button->mouseDown(20, 20, 0), false);
    // The button starts at y = 10 and the outline is inset by one, so its top edge is sampled at
    // 11, and 9 must be untouched.
    EXPECT_NE(ktext::pixel(context, 50, 11), 0u) << "top edge at y + 1";
    EXPECT_EQ(ktext::pixel(context, 50, 20), 0u) << "inside stays empty";
    EXPECT_EQ(ktext::pixel(context, 50, 9), 0u);
}

TEST_F(AM_StateButtonTest, IconModeOnePutsTheIconLeftAndMovesTheTextRightByTheHeight) {
    RectGraphic icon(&r.rig.viewMan);
    button->getState(0).graphics[0] = &icon;
    button->setText("Tag");
    TextContext context(100, 40);
    button->paint(context);
    ASSERT_EQ(icon.rects.size(), 1u);
    EXPECT_FLOAT_EQ(icon.rects[0].width, 80.0f) << "mode 0: behind the text";
    ASSERT_EQ(context.boxes.size(), 1u);
    // Copied by value, because the next paint appends to the same vector and could move its
    // elements.
    const AM_Rect behind = context.boxes[0];

    button->setIconMode(Control::kIconLeft);
    button->paint(context);
    ASSERT_EQ(icon.rects.size(), 2u);
    // The icon is a square inset by 2 on all sides of the button's height: 20 - 4 = 16, placed at
    // (10 + 2, 10 + 2).
    EXPECT_EQ(
        std::vector<float>({icon.rects[1].x, icon.rects[1].y, icon.rects[1].width, icon.rects[1].height}),
        std::vector<float>({12, 12, 16, 16}));
    ASSERT_EQ(context.boxes.size(), 2u);
    // The text starts 20 further right, the button's height, and is 20 narrower, so its right edge
    // stays where it was.
    EXPECT_FLOAT_EQ(context.boxes[1].x, behind.x + 20.0f);
    EXPECT_FLOAT_EQ(context.boxes[1].width, behind.width - 20.0f);

    button->setIconMode(2);
    button->paint(context);
    EXPECT_EQ(icon.rects.size(), 2u) << "other modes draw no graphic";
    // The button holds a plain pointer to `icon`, a local that ends before the fixture's button
    // does, so it is taken out first.
    button->getState(0).graphics[0] = nullptr;
}

TEST_F(AM_StateButtonTest, StatesGrowWithEmptyRecordsAndShrinkUserDataAndInspectorList) {
    // Marks state 0, so that the check after shrinking can tell a kept record from a fresh one,
    // whose colours are null.
    button->getState(0).colours[0] = r.rig.viewMan.addNamedColour("fill", 0x0000FFFF);
    button->resizeStates(3);
    ASSERT_EQ(button->getStateCount(), 3u);
    for (std::size_t i = 1; i < 3; ++i) {
        EXPECT_EQ(button->getState(i).graphics, std::vector<AM_Graphic*>(1, nullptr));
        EXPECT_EQ(button->getState(i).colours, std::vector<AM_Colour*>(4, nullptr));
    }
    // Points at the last of the three states, which the resize to one then removes.
    button->setCurrentState(2);
    button->resizeStates(1);
    EXPECT_EQ(button->getStateCount(), 1u);
    EXPECT_EQ(button->getCurrentState(), 0u) << "a dropped current state falls back to the first";
    EXPECT_NE(button->getState(0).colours[0], nullptr) << "the kept record is unchanged";

    // Stored as a std::string and not as a literal, so the type asked for on reading is the type
    // that was put in.
    button->setUserData("tag", std::string("Bass"));
    EXPECT_EQ(button->getUserData<std::string>("tag"), "Bass");

    AM_ViewProperty list[kMaxListedProperties];
    const int n = button->listProperties(list, kMaxListedProperties);
    std::vector<std::string> names;
    // Just the first n entries are read, as n is the number the call filled in. The comparison
    // also fixes their order.
    for (int i = 0; i < n; ++i)
        names.push_back(list[i].name);
    EXPECT_EQ(names, (std::vector<std::string>{"FontSize", "FontVOffset", "FontAlignment", "FontVAlignment",
                                               "Resize Type H", "Resize Type V", "Weight H", "Weight V"}));
}

} // namespace statebuttontest
