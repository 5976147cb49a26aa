// Input of the control base outside layout editing (gestures with their undo steps and host
// touches, typed values), hit tests and drawing on a real context.
#include "gui/AM_ViewControl.h"

#include "ViewControlRig.h"
#include "graphics/AM_AGG_Context.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

using kvc::ControlRig;
using kvc::TestControl;

namespace {

// Builds one module, "Flt", whose parameters differ in range, kind and flag, so that a test picks
// its case by key. The numbers are minimum, maximum and start value: Cut runs from 0 to 100 and
// starts at 50, and the tests count from these start values.
void buildInputModules(ktest::TestEngine& e) {
    e.addModule(new ktest::TestModule(
        &e, "Flt: Filter",
        {ktest::floatParam("Cut", "Cutoff", 0, 100, 50, AM_ParamFlag::kAutomatable),
         ktest::intParam("Lvl", "Level", -100, 100, 0), ktest::intParam("Mode", "Filter Mode", 0, 3, 0),
         ktest::floatParam("Snap", "Snapshot", 0, 1, 0, AM_ParamFlag::kUndoWholeState),
         ktest::floatParam("Fine", "Fine Tune", 0, 1, 0.5f),
         ktest::floatParam("Lck", "Locked One", 0, 1, 0, AM_ParamFlag::kLocked),
         ktest::floatParam("NoU", "No Undo", 0, 1, 0, AM_ParamFlag::kNoUndo)}));
}

// Each test gets a fresh rig with a root and one control in it. The point 20, 20 used for presses
// and wheels lies inside the knob, which covers 10 to 50 both ways.
class ViewControlInput : public testing::Test {
protected:
    // The rig must stay the first member: members are initialised in the order of declaration, and
    // top and knob are both made through it.
    ControlRig rig{buildInputModules};
    TestControl* top = rig.makeRoot();
    TestControl* knob = rig.add(top, {10, 10, 40, 40}, "knob");
    // The host logs touches by parameter id, so tests look the id up by key instead of fixing a
    // number.
    std::int32_t id(const char* name) { return rig.vi.idOf("Flt", name); }
    // Sends the text as single key presses, all with the same modifiers, and turns a newline into
    // key code 13 for Enter. The typed text survives between calls, so keys("12") followed by
    // keys("\n") commits 12.
    void keys(const std::string& text, std::uint32_t modifiers = 0) {
        for (const char c : text)
            knob->dispatchKey(c == '\n' ? 13 : c, modifiers);
    }
};

} // namespace

// Three wheel steps between begin and end become one undo step. The end compares the value with
// the one at the begin, so a gesture that returns to its start adds nothing to the history.
TEST_F(ViewControlInput, AWheelGestureMakesOneUndoStepAndNoneWhenItEndsWhereItBegan) {
    knob->setWheelGesturesFlag(true);
    knob->connectParameterPort(0, rig.param("Flt", "Cut"));
    knob->beginParameterGesture();
    // Each step of 1.0 moves Cut by 1, so three of them lead from 50 to 53.
    for (int i = 0; i < 3; ++i)
        knob->mouseWheel(20, 20, 0, 1.0f);
    knob->endParameterGesture();
    EXPECT_FLOAT_EQ(rig.value("Flt", "Cut"), 53.0f);
    EXPECT_EQ(rig.viewMan.titles(), (std::vector<std::string>{"Wheel Parameter"}));
    const std::string cut = std::to_string(id("Cut"));
    // A plus marks the start of a host touch and a minus its end. The pair comes once for the
    // whole gesture, not once for each wheel step.
    EXPECT_EQ(rig.vi.touches, (std::vector<std::string>{"+" + cut, "-" + cut}));

    knob->beginParameterGesture();
    knob->mouseWheel(20, 20, 0, 1.0f);
    // One step up and one down go from 53 to 54 and back to 53, so start and end agree although
    // the value moved in between.
    knob->mouseWheel(20, 20, 0, -1.0f);
    knob->endParameterGesture();
    EXPECT_EQ(rig.viewMan.history.size(), 1u) << "back where it began: no step";

    ASSERT_TRUE(rig.viewMan.undo());
    EXPECT_FLOAT_EQ(rig.value("Flt", "Cut"), 50.0f);
    // Undo must reach the control's own copy of the value as well as the engine, or the knob would
    // go on showing 53.
    EXPECT_FLOAT_EQ(knob->getValue(0), 50.0f);
    ASSERT_TRUE(rig.viewMan.redo());
    EXPECT_FLOAT_EQ(rig.value("Flt", "Cut"), 53.0f);

    // Without the flag wheels record nothing.
    knob->setWheelGesturesFlag(false);
    knob->beginParameterGesture();
    knob->mouseWheel(20, 20, 0, 1.0f);
    knob->endParameterGesture();
    EXPECT_EQ(rig.viewMan.history.size(), 1u);
    // An unrecorded gesture must not leave an open undo step behind either.
    EXPECT_EQ(rig.viewMan.pending, nullptr);
}

// A parameter flagged kUndoWholeState gets one undo step that holds the whole engine state from
// before the gesture, titled "preset" instead of "Change Parameter". Undoing it therefore also
// restores parameters the control isn't connected to.
TEST_F(ViewControlInput, AMouseGestureOnAWholeStateParameterRecordsOneStateUndo) {
    kgui::TestPresetList* presets = rig.vi.addList("Presets", 0);
    presets->current = "Before";
    knob->connectParameterPort(0, rig.param("Flt", "Snap"));
    knob->connectParameterPort(1, rig.param("Flt", "Fine"));
    // The dragged value comes out as dragBase minus y: with base 100, a drag to 99.5 gives 0.5.
    knob->dragBase = 100.0f;
    // The state has to be taken during the press: Lvl is set to 42 right after it, and the undo
    // below must still find the old 0.
    ASSERT_TRUE(knob->editModeMouseDown(20, 20, 0, 0));
    // The gesture changes another parameter as well, as a preset load would.
    rig.engine.setParameterValue(id("Lvl"), 42.0f, false);
    knob->editModeMouseDrag(20, 99.5f, 0);
    // The list's current entry changes before the release, which shows when the name is noted.
    // Undo asks for "Before" with "vkp" appended, so the name from the press counts.
    presets->current = "After";
    knob->editModeMouseUp(20, 99.5f, 0);
    ASSERT_EQ(rig.viewMan.titles(), (std::vector<std::string>{"preset"}));
    EXPECT_EQ(rig.viewMan.history[0]->getFirstChild(), nullptr) << "no further ports looked at";
    EXPECT_FLOAT_EQ(rig.value("Flt", "Snap"), 0.5f);
    // The count is taken before the undo, so that the check below measures the undo's own refresh
    // and not earlier ones.
    const int refreshes = rig.viewMan.fullRefreshes;
    ASSERT_TRUE(rig.viewMan.undo());
    EXPECT_FLOAT_EQ(rig.value("Flt", "Lvl"), 0.0f);
    EXPECT_FLOAT_EQ(rig.value("Flt", "Snap"), 0.0f);
    // This has to stop the test on an empty list, because back() on an empty container is
    // undefined.
    ASSERT_FALSE(presets->pending.empty());
    EXPECT_EQ(presets->pending.back(), "Beforevkp");
    EXPECT_EQ(rig.viewMan.fullRefreshes, refreshes + 1);
}

// Follows the press, drag and release through an automatable port and one flagged kNoUndo, then
// through a refused press and a disabled control. Only Cut has kAutomatable, so only its id shows
// up among the touches.
TEST_F(ViewControlInput, MouseGesturesTouchAutomatablePortsAndRecordChangedPortsOnly) {
    knob->connectParameterPort(0, rig.param("Flt", "Cut"));
    knob->connectParameterPort(1, rig.param("Flt", "NoU"));
    knob->dragBase = 100.0f;
    ASSERT_TRUE(knob->editModeMouseDown(20, 20, 0, 0));
    const std::string cut = std::to_string(id("Cut"));
    EXPECT_EQ(rig.vi.touches, (std::vector<std::string>{"+" + cut}));
    EXPECT_TRUE(knob->isMouseGestureOpen());
    knob->editModeMouseDrag(20, 30, 0);
    knob->editModeMouseUp(20, 30, 0);
    EXPECT_EQ(rig.vi.touches, (std::vector<std::string>{"+" + cut, "-" + cut}));
    EXPECT_FALSE(knob->isMouseGestureOpen());
    ASSERT_EQ(rig.viewMan.titles(), (std::vector<std::string>{"Change Parameter"}));
    EXPECT_EQ(rig.viewMan.history[0]->getFirstChild(), nullptr) << "flag 0x20000000 makes no record";

    // A handler that refuses the press closes the gesture at once; nothing changed, no step.
    knob->takesMouse = false;
    EXPECT_FALSE(knob->editModeMouseDown(20, 20, 0, 0));
    EXPECT_FALSE(knob->isMouseGestureOpen());
    EXPECT_EQ(rig.viewMan.history.size(), 1u);
    // The refused press still opened and closed a touch: two entries from the first gesture and
    // two from this one make four.
    EXPECT_EQ(rig.vi.touches.size(), 4u);

    // A disabled control swallows the press without calling its handler.
    knob->takesMouse = true;
    knob->setEnabled(false);
    // The earlier presses have already reached the handler, so the check compares with this count
    // and not with zero.
    const std::size_t downs = knob->downs.size();
    EXPECT_TRUE(knob->editModeMouseDown(20, 20, 0, 0));
    knob->editModeMouseUp(20, 20, 0);
    EXPECT_EQ(knob->downs.size(), downs);
    EXPECT_EQ(rig.viewMan.history.size(), 1u);
}

// The modifiers choose the step size, and the result stays in the parameter's range. Fine goes
// from 0.5 to 0.51, then down twice to 0.49, and the coarse step from there would pass 1 and stops
// at it.
TEST_F(ViewControlInput, PlusAndMinusStepFineOrCoarseAndClamp) {
    knob->connectParameterPort(0, rig.param("Flt", "Fine"));
    keys("+", 0x1);
    EXPECT_FLOAT_EQ(rig.value("Flt", "Fine"), 0.51f);
    keys("-", 0x1);
    keys("-", 0x1);
    EXPECT_FLOAT_EQ(rig.value("Flt", "Fine"), 0.49f);
    keys("+", 0x4);
    EXPECT_FLOAT_EQ(rig.value("Flt", "Fine"), 1.0f) << "clamped to the maximum";
    knob->connectParameterPort(0, rig.param("Flt", "Lvl"));
    keys("+", 0x4);
    keys("+", 0x1);
    // Lvl starts at 0 and the two key presses add up to 11. With 0x1 an integer moves by a whole
    // number, not by the 0.01 a float gets.
    EXPECT_FLOAT_EQ(rig.value("Flt", "Lvl"), 11.0f) << "the fine step is for floats";
}

// Digits collect in a text that is shown while typing and becomes the value on Enter. Lvl ends at
// 100, so 250 is cut to 100.
TEST_F(ViewControlInput, TypedNumbersPassThroughTheCurveAndClamp) {
    knob->connectParameterPort(0, rig.param("Flt", "Lvl"));
    keys("12");
    EXPECT_STREQ(rig.viewMan.readouts[0].key, "Number");
    EXPECT_STREQ(rig.viewMan.readouts[0].text, "12");
    keys("\n");
    EXPECT_FLOAT_EQ(rig.value("Flt", "Lvl"), 12.0f);
    keys("250\n");
    EXPECT_FLOAT_EQ(rig.value("Flt", "Lvl"), 100.0f);
    keys("12345678901234\n");
    // The text can still be read after Enter, yet the next digit starts a new one: nothing of
    // "250" is left in front. Its first ten digits are far above 100, so the value stays at the
    // maximum.
    EXPECT_STREQ(AM_ViewControl::getTypedText(), "1234567890") << "ten characters at most";
    EXPECT_FLOAT_EQ(rig.value("Flt", "Lvl"), 100.0f);
    // An empty Enter is not handled; neither are other parameter kinds.
    EXPECT_FALSE(knob->dispatchKey(13, 0));
    knob->connectParameterPort(0, nullptr);
    EXPECT_FALSE(knob->dispatchKey('5', 0));
}

// The names stand in value order, so a name's position is the value it sets. Matching ignores
// case: "s" finds Sine, the first of three candidates, and "sq" leaves only Square, at position 2.
TEST_F(ViewControlInput, TypeAheadOnAChoiceShowsTheClosestNameAndPicksItOnEnter) {
    knob->connectParameterPort(0, rig.param("Flt", "Mode"));
    knob->valueNames = {"Sine", "Saw", "Square", "Triangle"};
    keys("s");
    EXPECT_STREQ(rig.viewMan.readouts[0].text, "Sine");
    EXPECT_STREQ(rig.viewMan.readouts[0].key, "Value");
    keys("q");
    EXPECT_STREQ(rig.viewMan.readouts[0].text, "Square");
    keys("\n");
    EXPECT_FLOAT_EQ(rig.value("Flt", "Mode"), 2.0f);
    // A text that leads nowhere starts again from the last key; nothing at all shows "?!?".
    keys("sx");
    EXPECT_STREQ(rig.viewMan.readouts[0].text, "?!?");
    // "t" doesn't continue the failed "x" but starts again and finds Triangle. The "z" after it
    // fails both as "tz" and alone, so Enter has nothing to pick.
    keys("t");
    EXPECT_STREQ(rig.viewMan.readouts[0].text, "Triangle");
    keys("z\n");
    EXPECT_FLOAT_EQ(rig.value("Flt", "Mode"), 2.0f) << "no match, no change";
}

// early covers 100 to 150 and late 120 to 170 both ways, so 130 lies in both, 105 only in early
// and 160 only in late. A point outside the root gives null, not the root.
TEST_F(ViewControlInput, HitTestsLetLaterSiblingsAndHigherZLayersWin) {
    TestControl* early = rig.add(top, {100, 100, 50, 50}, "early");
    TestControl* late = rig.add(top, {120, 120, 50, 50}, "late");
    EXPECT_EQ(top->getControlInPoint(130, 130, false, nullptr), late);
    // Starting from the control on top, this finds the one beneath it at the same point.
    EXPECT_EQ(late->getNextControlInPoint(130, 130), early);
    EXPECT_EQ(top->getControlInPoint(105, 105, false, nullptr), early);
    EXPECT_EQ(top->getControlInPoint(300, 250, false, nullptr), top);
    EXPECT_EQ(top->getControlInPoint(500, 500, false, nullptr), nullptr);
    early->setZLayer(2);
    EXPECT_EQ(top->getControlInPoint(130, 130, false, nullptr), early) << "z-layer 2 over a later z-layer 0";
    EXPECT_EQ(top->getControlInPoint(160, 160, false, nullptr), late);
    // The z-layer goes back to 0 first, so that early can win the next test only because late is
    // hidden.
    early->setZLayer(0);
    late->setVisible(false, AM_ViewControl::kAllLayers, false);
    EXPECT_EQ(top->getControlInPoint(130, 130, false, nullptr), early);
    EXPECT_EQ(top->getControlInRect({140, 140, 5, 5}, false), early);
}

// Child bounds count from the parent's corner: stray starts at 10 + 100 = 110 and ends at 130,
// while its parent box ends at 30. The point 115, 205 is thus inside stray but outside box.
TEST_F(ViewControlInput, ChildrenOutsideTheirParentAreHitOnlyInLayoutEditing) {
    TestControl* box = rig.add(top, {10, 200, 20, 20}, "box");
    TestControl* stray = rig.add(box, {100, 0, 20, 20}, "stray");
    EXPECT_EQ(top->getControlInPoint(115, 205, false, nullptr), top);
    EXPECT_NE(box->getControlInPoint(115, 205, false, nullptr), stray);
    // Marking the root is enough to switch the hit test to layout editing, where a child that
    // sticks out of its parent must still be reachable.
    top->setScriptPersistent(true);
    EXPECT_EQ(top->getControlInPoint(115, 205, false, nullptr), stray);
}

// Painting goes depth first: a control, then its children, then its next sibling. So inner comes
// before blue although it was added later.
TEST_F(ViewControlInput, PaintTreeDrawsParentsFirstAndLaterSiblingsOnTop) {
    std::vector<std::string> order;
    TestControl* red = rig.add(top, {0, 0, 20, 20}, "red");
    TestControl* blue = rig.add(top, {10, 10, 20, 20}, "blue");
    TestControl* inner = rig.add(red, {2, 2, 4, 4}, "inner");
    TestControl* far = rig.add(top, {60, 60, 10, 10}, "far");
    for (TestControl* c : {top, red, blue, inner, far})
        c->paintLog = &order;
    // Fill colours hold red in the top byte and alpha in the lowest, whereas the pixels read below
    // hold alpha in the top byte and red in the next.
    top->fill = 0x000000ffu, red->fill = 0xff0000ffu, blue->fill = 0x0000ffffu, inner->fill = 0x00ff00ffu;
    AM_AGG_Context context(40, 40);
    context.setClipRect({0, 0, 40, 40});
    top->paintTree(context, {0, 0, 40, 40}, true, false, false);
    EXPECT_EQ(order, (std::vector<std::string>{"root", "red", "inner", "blue"}))
        << "far lies outside the dirty area";
    // Rows are getRowLength() pixels apart, so the index uses that and not the width of 40.
    auto pixel = [&](int x, int y) { return context.getPixels()[y * context.getRowLength() + x]; };
    auto channels = [](std::uint32_t p) {
        return std::vector<int>{int(p >> 16 & 255), int(p >> 8 & 255), int(p & 255)};
    };
    EXPECT_EQ(channels(pixel(8, 8)), (std::vector<int>{255, 0, 0}));
    EXPECT_EQ(channels(pixel(3, 3)), (std::vector<int>{0, 255, 0})) << "a child over its parent";
    EXPECT_EQ(channels(pixel(15, 15)), (std::vector<int>{0, 0, 255})) << "the later sibling on top";
    EXPECT_EQ(channels(pixel(35, 5)), (std::vector<int>{0, 0, 0}));
    order.clear();
    blue->setVisible(false, AM_ViewControl::kAllLayers, false);
    top->paintTree(context, {0, 0, 40, 40}, true, false, false);
    EXPECT_EQ(order, (std::vector<std::string>{"root", "red", "inner"}));
}

// Without a "Lock" graphic the mark is written as text, which needs a real font. The inked pixels
// are counted, first with no locked parameter, then with one, and at the end the graphic takes
// over from the text.
TEST_F(ViewControlInput, ALockedParameterWithoutLockGraphicShowsLockedInOrange) {
#ifdef KORVANE_DEJAVU_SANS
    const std::filesystem::path font = KORVANE_DEJAVU_SANS;
#else
    // An empty path doesn't exist, so a build without the font setting fails at the next check
    // with a clear message.
    const std::filesystem::path font;
#endif
    ASSERT_TRUE(std::filesystem::exists(font))
        << "DejaVu Sans is missing: scripts/setup installs fonts-dejavu-core";
    ktest::TempDir fonts;
    std::filesystem::copy_file(font, fonts.path() / "Vera.ttf");
    AM_AGG_Context::setFontFolder(fonts.path());
    // The knob moves to the corner and takes the size of the context, so the whole mark lands in
    // the pixels that get counted.
    knob->setBounds({0, 0, 60, 30});
    AM_AGG_Context context(60, 30);
    context.setClipRect({0, 0, 60, 30});
    knob->paintLockedMark(context, knob->getBounds());
    // Solid ink of 0xff8800: red full, green a little above half of it, no blue.
    auto inked = [&] {
        int orange = 0, other = 0;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 60; ++x) {
                const std::uint32_t p = context.getPixels()[y * context.getRowLength() + x];
                // Faint pixels at the soft edges of letters are skipped, as their colour is too
                // weak to judge.
                if ((p >> 24) < 160) continue;
                const int r = p >> 16 & 255, g = p >> 8 & 255, b = p & 255;
                // Green must be 0.4 to 0.7 of red, in whole numbers: for 0xff8800 that is 255 and
                // 136, and 1360 lies between 1020 and 1785. A ratio also fits darker shades of the
                // same orange.
                const bool isOrange = b < 30 && r > 120 && g * 10 >= r * 4 && g * 10 <= r * 7;
                (isOrange ? orange : other) += 1;
            }
        return std::pair<int, int>{orange, other};
    };
    EXPECT_EQ(inked().first + inked().second, 0) << "nothing without a locked parameter";
    knob->connectParameterPort(0, rig.param("Flt", "Lck"));
    knob->paintLockedMark(context, knob->getBounds());
    const auto [orange, other] = inked();
    EXPECT_GT(orange, 10);
    EXPECT_EQ(other, 0);
    // The font folder is set for the whole class, so it is reset here or it would outlast this
    // test and its temporary folder.
    AM_AGG_Context::setFontFolder({});

    // With a "Lock" graphic the graphic is drawn instead, fitted to the bottom middle.
    kvc::TestGraphic* lock = rig.viewMan.addNamedGraphic("Lock", 20, 60);
    knob->paintLockedMark(context, knob->getBounds());
    ASSERT_EQ(lock->drawn.size(), 1u);
    EXPECT_FLOAT_EQ(lock->drawn[0].height, 30.0f);
    EXPECT_FLOAT_EQ(lock->drawn[0].width, 10.0f);
    // The graphic of 20 by 60 is scaled by 30 / 60 to 10 by 30, and centring it in a width of 60
    // gives x = (60 - 10) / 2 = 25.
    EXPECT_FLOAT_EQ(lock->drawn[0].x, 25.0f);
}

// Collects depth first, so a comes before its child b. All three controls want a timer, but c is
// marked for layout editing and stays out of the chain.
TEST_F(ViewControlInput, TheTimerChainTakesControlsThatWantTimersOutsideLayoutEditing) {
    TestControl* a = rig.add(top, {0, 0, 5, 5}, "a");
    TestControl* b = rig.add(a, {0, 0, 5, 5}, "b");
    TestControl* c = rig.add(top, {0, 0, 5, 5}, "c");
    a->setWantsTimer(true);
    b->setWantsTimer(true);
    c->setWantsTimer(true);
    EXPECT_EQ(rig.viewMan.timerChainRequests, 3);
    c->setScriptPersistent(true);
    // Both ends start as null and are passed by reference, so the call fills them in: head becomes
    // the first control found, and tail the last.
    AM_ViewControl *head = nullptr, *tail = nullptr;
    top->collectTimerChain(head, tail);
    EXPECT_EQ(head, a);
    EXPECT_EQ(a->getNextInTimerChain(), b);
    EXPECT_EQ(b->getNextInTimerChain(), nullptr);
    EXPECT_EQ(tail, b);
}
