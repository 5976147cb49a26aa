// The stack on a real control tree: the distribution and placement as one table of cases that both
// orientations pass, when passes run and what marks a layout, hit testing, inspector entries,
// painting on a real offscreen context and registration.
#include "layout/AM_LayoutStack.h"

#include "LayoutRig.h"
#include "graphics/AM_AGG_Context.h"
#include "gui/AM_ViewBuiltInTypes.h"
#include "layout/AM_LayoutLineFlow.h"
#include "layout/AM_LayoutSpacer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace layoutstacktest {

using AM_Layout::Stack;
using klayout::CountingLayout;
using klayout::FlexBox;

// A child as it stands before the pass. Along is the direction in which the stack places its
// children and across is the other one, so a row reads the same for both orientations.
struct Child {
    AM_Rect rect;
    int flexAlong = 0;
    int flexAcross = 0;
    float weight = 100.0f;
    bool hidden = false;
};

// Written for a vertical stack; the horizontal twin swaps x with y, widths with heights, margin H
// with margin V and the two resize types.
struct Case {
    const char* name;
    AM_Rect stack;
    // Both margins count on either side. With marginAcross 7 in a stack 100 wide, a child flexible
    // across starts at 7 and is 100 - 14 = 86 wide.
    float marginAcross, marginAlong, spacing;
    // Matters only across the stack: 0 leaves a child at the near edge, and 1 turns the 4.5 left
    // over by 11 in 20 into 5.
    int align;
    bool sizeToContent;
    std::vector<Child> children;
    // One rect for each child in the same order, hidden ones included, since the test indexes both
    // lists together.
    std::vector<AM_Rect> expected;
    // Differs from stack only when the pass resizes it. In the sizeToContent case the children
    // start at 10 + 4 = 14 and 14 + 20 + 2 = 36, the last ends at 56, and 56 + 4 - 10 gives the
    // height 50.
    AM_Rect expectedStack;
};

// Shares are whole numbers and the last flexible child takes what is left, so rounding loses
// nothing: 100 in three equal parts is 33, 33 and 34, and weights 100 and 300 turn 101 into 25 and
// 76. The remainder is not clamped, so a fixed 150 in a stack of 100 leaves the flexible child
// -50.
const Case kCases[] = {
    {"equal weights give the rest to the last",
     {0, 0, 50, 100},
     0,
     0,
     0,
     0,
     false,
     {{{0, 0, 10, 5}, 1}, {{0, 0, 10, 5}, 1}, {{0, 0, 10, 5}, 1}},
     {{0, 0, 10, 33}, {0, 33, 10, 33}, {0, 66, 10, 34}},
     {0, 0, 50, 100}},
    {"weights 100 and 300 share 101",
     {0, 0, 50, 101},
     0,
     0,
     0,
     0,
     false,
     {{{0, 0, 10, 5}, 1, 0, 100}, {{0, 0, 10, 5}, 1, 0, 300}},
     {{0, 0, 10, 25}, {0, 25, 10, 76}},
     {0, 0, 50, 101}},
    {"a fixed child taller than the stack leaves negative room",
     {0, 0, 50, 100},
     0,
     0,
     0,
     0,
     false,
     {{{0, 0, 10, 150}}, {{0, 0, 10, 5}, 1}},
     {{0, 0, 10, 150}, {0, 150, 10, -50}},
     {0, 0, 50, 100}},
    {"a hidden child takes no room or spacing and keeps its bounds",
     {0, 0, 50, 100},
     0,
     0,
     5,
     0,
     false,
     {{{0, 0, 10, 20}}, {{300, 300, 10, 20}, 0, 0, 100, true}, {{0, 0, 10, 20}}},
     {{0, 0, 10, 20}, {300, 300, 10, 20}, {0, 25, 10, 20}},
     {0, 0, 50, 100}},
    {"a child flexible across spans the width minus both margins",
     {0, 0, 100, 100},
     7,
     0,
     0,
     2,
     false,
     {{{0, 0, 10, 20}, 0, 1}},
     {{7, 0, 86, 20}},
     {0, 0, 100, 100}},
    {"center puts 11 in 20 five in",
     {0, 0, 20, 100},
     0,
     0,
     0,
     1,
     false,
     {{{0, 0, 11, 20}}},
     {{5, 0, 11, 20}},
     {0, 0, 20, 100}},
    {"sizeToContent ends at the last child plus the margin",
     {0, 10, 50, 200},
     0,
     4,
     2,
     0,
     true,
     {{{0, 0, 10, 20}}, {{0, 0, 10, 20}}},
     {{0, 14, 10, 20}, {0, 36, 10, 20}},
     {0, 10, 50, 50}},
    {"no visible child keeps the size even with sizeToContent",
     {0, 10, 50, 200},
     0,
     4,
     2,
     0,
     true,
     {{{1, 2, 3, 4}, 0, 0, 100, true}},
     {{1, 2, 3, 4}},
     {0, 10, 50, 200}},
    {"weights summing to 0 share equally",
     {0, 0, 50, 100},
     0,
     0,
     0,
     0,
     false,
     {{{0, 0, 10, 5}, 1, 0, 0}, {{0, 0, 10, 5}, 1, 0, 0}},
     {{0, 0, 10, 50}, {0, 50, 10, 50}},
     {0, 0, 50, 100}},
    {"an align code outside 0 to 2 centres",
     {0, 0, 20, 100},
     0,
     0,
     0,
     7,
     false,
     {{{0, 0, 10, 20}}},
     {{5, 0, 10, 20}},
     {0, 0, 20, 100}},
};

// Its own inverse, so the same swap serves both the input rects and the expected ones.
AM_Rect transposed(const AM_Rect& r) {
    return {r.y, r.x, r.height, r.width};
}

// The comparisons allow for float rounding, and the label says which row and child failed, since
// many rows run through the same four lines.
void expectRect(const AM_Rect& got, const AM_Rect& want, const std::string& what) {
    EXPECT_FLOAT_EQ(got.x, want.x) << what;
    EXPECT_FLOAT_EQ(got.y, want.y) << what;
    EXPECT_FLOAT_EQ(got.width, want.width) << what;
    EXPECT_FLOAT_EQ(got.height, want.height) << what;
}

// The parameter is true for the horizontal run.
class StackCases : public testing::TestWithParam<bool> {};

TEST_P(StackCases, DistributeAndPlaceAsTheTableSays) {
    const bool horizontal = GetParam();
    auto flip = [&](const AM_Rect& r) { return horizontal ? transposed(r) : r; };
    for (const Case& c : kCases) {
        // A new tree for each row, so no child, margin or mark carries over from the row before.
        klayout::LayoutRig rig;
        auto* stack = rig.add(rig.root, new Stack(&rig.rig.viewMan, flip(c.stack)));
        stack->setOrientation(horizontal ? Stack::kHorizontal : Stack::kVertical);
        stack->setAlign(c.align);
        stack->setSpacing(c.spacing);
        // setMargins takes H before V, so the margin along the stack comes first only when the
        // stack is horizontal.
        if (horizontal)
            stack->setMargins(c.marginAlong, c.marginAcross);
        else
            stack->setMargins(c.marginAcross, c.marginAlong);
        stack->setSizeToContent(c.sizeToContent);
        std::vector<FlexBox*> boxes;
        for (const Child& child : c.children) {
            // The box takes its horizontal flexibility before its vertical one, so along and
            // across trade places between the two calls just as the margins do.
            FlexBox* b =
                horizontal ? rig.box(stack, flip(child.rect), child.flexAlong, child.flexAcross, child.weight)
                           : rig.box(stack, child.rect, child.flexAcross, child.flexAlong, child.weight);
            // Has to come before the pass, which leaves hidden children out when it shares the
            // room.
            if (child.hidden) b->setVisible(false, AM_ViewControl::kAllLayers, false);
            boxes.push_back(b);
        }
        // Runs the pass directly, so the table needs neither a paint nor a mark.
        stack->doLayout();
        const std::string what = std::string(c.name) + (horizontal ? " (horizontal)" : " (vertical)");
        for (std::size_t i = 0; i < boxes.size(); ++i)
            expectRect(boxes[i]->getBounds(), flip(c.expected[i]), what + ", child " + std::to_string(i));
        expectRect(stack->getBounds(), flip(c.expectedStack), what + ", stack");
    }
}

INSTANTIATE_TEST_SUITE_P(AM_LayoutStack, StackCases, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             // Becomes the suffix of the test name, so a failing run names its
                             // orientation instead of an index.
                             return info.param ? "Horizontal" : "Vertical";
                         });

class AM_LayoutStack : public testing::Test {
protected:
    klayout::LayoutRig rig;
    AM_IViewMan* vm = &rig.rig.viewMan;
    // Members are initialised in the order they are declared, so rig and vm must stay above this
    // line, which uses both.
    Stack* stack = rig.add(rig.root, new Stack(vm, {0, 0, 100, 100}));
    AM_Context plain;
    // Reaches from -1000 to 3000 both ways, well past every control in these tests, so clipping
    // cannot be the reason that something was not painted.
    const AM_Rect everything{-1000, -1000, 4000, 4000};
};

TEST_F(AM_LayoutStack, MeasurePlacesAtCurrentSizesAndAnswersZeroWithoutVisibleChildren) {
    EXPECT_EQ(stack->measure(), 0.0f);
    // Flexible along the stack, so doLayout would give it a share of the room; measure must leave
    // its size alone.
    FlexBox* a = rig.box(stack, {0, 0, 10, 5}, 0, 1);
    rig.box(stack, {0, 0, 10, 30});
    stack->setMargins(0, 3);
    a->setBounds({40, 40, 10, 12}); // sized by someone else: kept, not redistributed
    EXPECT_FLOAT_EQ(stack->measure(), 3 + 12 + 30 + 3);
    // The child is still moved: centring, the default, puts its 10 in 100 at (100 - 10) / 2 = 45,
    // and the top margin puts it at 3.
    expectRect(a->getBounds(), {45, 3, 10, 12}, "measured");
}

TEST_F(AM_LayoutStack, MarkingEventsSetNeedsLayoutOnTheLayoutAndItsNestedOnes) {
    auto* nested = rig.add(stack, new CountingLayout(vm));
    auto* deeper = rig.add(nested, new CountingLayout(vm));
    // Works from the outside in, because placing a layout marks it and the ones nested in it.
    // Settling the inner ones first would leave them marked again by the stack's own pass.
    auto settle = [&] {
        stack->layout(plain, everything);
        nested->layout(plain, everything);
        deeper->layout(plain, everything);
        // A fatal assertion returns only from this lambda, so after a failure here the test body
        // still goes on.
        ASSERT_FALSE(stack->getNeedsLayout() || nested->getNeedsLayout() || deeper->getNeedsLayout());
    };
    auto allMarked = [&] {
        return stack->getNeedsLayout() && nested->getNeedsLayout() && deeper->getNeedsLayout();
    };

    settle();
    rig.box(stack, {0, 0, 10, 10});
    EXPECT_TRUE(allMarked()) << "addChild";
    settle();
    stack->handleEditCommand(0, 0, AM_ViewControl::kEditMenuContext, false, 1, nullptr);
    EXPECT_TRUE(allMarked()) << "create from template";
    // Each kind starts from a settled tree, so a mark left by the kind before cannot make it pass.
    for (int kind : {0, 1, 4}) {
        settle();
        stack->recordUndo("edit", kind, false, false);
        EXPECT_TRUE(allMarked()) << "undo kind " << kind;
    }
    settle();
    stack->recordUndo("edit", 2, false, false);
    EXPECT_FALSE(stack->getNeedsLayout()) << "other records do not mark";
    settle();
    // Called directly after settle, so the marks found on the nested layouts can only come from
    // this pass.
    stack->doLayout();
    EXPECT_TRUE(nested->getNeedsLayout() && deeper->getNeedsLayout()) << "placement marks the placed layouts";
    EXPECT_FALSE(stack->getNeedsLayout());
    // Frees what the calls above left pending and clears the pointer, so the view manager is not
    // left holding a deleted object.
    delete std::exchange(rig.rig.viewMan.pending, nullptr);
}

TEST_F(AM_LayoutStack, PassesRunAtPaintWhenMarkedOrFlaggedNestedOnesFirstAndAgainAtTheirOwnPaint) {
    auto* nested = rig.add(stack, new CountingLayout(vm, {0, 0, 30, 30}));
    // A precondition for the counts below: a non-zero flag word would run a pass on every paint
    // and hide the effect of the marks.
    ASSERT_EQ(stack->getControlFlags(), 0u);
    stack->paintTree(plain, everything, true, false, false);
    EXPECT_EQ(nested->passes, 2) << "once inside the parent's pass, once more at its own paint";
    EXPECT_FALSE(stack->getNeedsLayout());
    stack->paintTree(plain, everything, true, false, false);
    EXPECT_EQ(nested->passes, 2) << "nothing marked, no flags: no pass";

    auto* flagged = rig.add(rig.root, new CountingLayout(vm));
    flagged->paintTree(plain, everything, true, false, false);
    // From here on the flag word alone causes the passes. The first paint ran one because a new
    // layout starts out marked, and the two flagged paints add one each, which makes 3.
    flagged->setControlFlags(AM_ViewControl::kSelected);
    flagged->paintTree(plain, everything, true, false, false);
    flagged->paintTree(plain, everything, true, false, false);
    EXPECT_EQ(flagged->passes, 3) << "a non-zero flag word runs the pass on every paint";
}

TEST_F(AM_LayoutStack, AClearedShownFlagIsSkippedNotPaintedAndNotHit) {
    std::vector<std::string> painted;
    FlexBox* first = rig.box(stack, {0, 0, 10, 20});
    auto* inner = rig.add(stack, new Stack(vm, {0, 0, 40, 40}));
    FlexBox* inside = rig.box(inner, {0, 0, 10, 10});
    FlexBox* last = rig.box(stack, {0, 0, 10, 20});
    for (kvc::TestControl* c : {static_cast<kvc::TestControl*>(first), static_cast<kvc::TestControl*>(inside),
                                static_cast<kvc::TestControl*>(last)})
        c->paintLog = &painted;
    // The paint log is compared by name, so the names must be set before painting.
    first->setName("first"), inside->setName("inside"), last->setName("last");
    // Only the layout is hidden. The box inside it keeps its own state and must still drop out of
    // painting and hit testing along with its parent.
    inner->setShown(false);
    EXPECT_FALSE(inner->isVisible(false));
    EXPECT_EQ(stack->countVisibleChildren(), 2);
    stack->paintTree(plain, everything, true, false, false);
    // The first box is 20 high and there is no spacing, so the last follows at 20; with the hidden
    // layout's 40 counted it would stand at 60.
    EXPECT_FLOAT_EQ(last->getBounds().y, 20.0f) << "the hidden layout took no room";
    EXPECT_EQ(painted, (std::vector<std::string>{"first", "last"}));
    // Neither the hidden layout nor its box may answer, and the stack around them lets the click
    // through outside edit mode, so the root is what remains.
    EXPECT_EQ(
        rig.root->getControlInPoint(inside->getBounds().x + 1, inside->getBounds().y + 1, false, nullptr),
        rig.root);
}

TEST_F(AM_LayoutStack, OutsideEditModeAClickOnEmptyStackAreaReachesTheControlBelow) {
    // A tree of its own, in which the large box is added before the stack and so lies beneath it.
    klayout::LayoutRig fresh;
    auto* below = fresh.box(fresh.root, {0, 0, 200, 200});
    auto* s = fresh.add(fresh.root, new Stack(&fresh.rig.viewMan, {0, 0, 100, 100}));
    auto* child = fresh.box(s, {0, 0, 20, 20});
    s->doLayout();
    // Read after the pass, which moves the child from 0 to (100 - 20) / 2 = 40 across.
    const AM_Rect& c = child->getBounds();
    EXPECT_EQ(fresh.root->getControlInPoint(c.x + 1, c.y + 1, false, nullptr), child);
    EXPECT_EQ(fresh.root->getControlInPoint(90, 90, false, nullptr), below);
    s->setScriptPersistent(true); // edit mode: the stack is selectable
    EXPECT_EQ(fresh.root->getControlInPoint(90, 90, false, nullptr), s);
    // Outside the stack's 100 by 100 but inside the 200 by 200 box, so edit mode makes no
    // difference here.
    EXPECT_EQ(fresh.root->getControlInPoint(150, 150, false, nullptr), below);
}

std::string writtenProperties(AM_ViewControl& control) {
    char* text = nullptr;
    std::size_t size = 0;
    std::FILE* stream = open_memstream(&text, &size);
    control.writeProperties(stream);
    std::fclose(stream);
    std::string lines(text, size);
    std::free(text);
    return lines;
}

TEST_F(AM_LayoutStack, InspectorEntriesCountAndChoicesRoundTripThroughTheScript) {
    AM_ViewProperty list[kMaxListedProperties];
    // Five entries of the stack's own, followed by the four of the resize policy. The order is
    // checked too, as the names are compared by index.
    EXPECT_EQ(stack->listProperties(list, kMaxListedProperties), 9);
    const char* names[] = {"orientation",   "align (non orientation)", "spacing",  "margin H", "margin V",
                           "Resize Type H", "Resize Type V",           "Weight H", "Weight V"};
    for (int i = 0; i < 9; ++i)
        EXPECT_STREQ(list[i].name, names[i]);
    AM_Layout::Spacer spacer(vm);
    AM_Layout::LineFlow flow(vm);
    EXPECT_EQ(spacer.listProperties(list, kMaxListedProperties), 6);
    EXPECT_EQ(flow.listProperties(list, kMaxListedProperties), 11);

    EXPECT_EQ(writtenProperties(*stack).find("align"), std::string::npos) << "defaults are not written";
    stack->setAlign(Stack::kAlignMin);
    const std::string lines = writtenProperties(*stack);
    // The choice is written as its word and not its number, and the same word is read back below.
    EXPECT_NE(lines.find("name='align (non orientation)' id='0' value='min'"), std::string::npos) << lines;
    Stack reread(vm);
    reread.readProperty("align (non orientation)", 0, "min");
    EXPECT_EQ(reread.getAlign(), Stack::kAlignMin);
    reread.readProperty("orientation", 0, "horizontal");
    EXPECT_EQ(reread.getOrientation(), Stack::kHorizontal);
    // The align is min at this point, so ending at centre shows that a bad value resets the
    // setting rather than leaving the old one.
    reread.readProperty("align (non orientation)", 0, "7");
    EXPECT_EQ(reread.getAlign(), Stack::kAlignCenter) << "out of range reads as the default";
}

// The row length counts elements of the pixel array, not bytes, so it is used in the index as it
// is.
uint32_t pixelAt(const AM_AGG_Context& c, int x, int y) {
    return c.getPixels()[y * c.getRowLength() + x];
}

TEST_F(AM_LayoutStack, PaintsBackgroundGraphicFillAndBorderOfWidthTwo) {
    // The test never sets a colour on the stack itself, so the fill and border it finds below have
    // to come from these two names.
    rig.rig.viewMan.addNamedColour("defaultBackground", 0x2040C0FF);
    rig.rig.viewMan.addNamedColour("defaultBorder", 0xFF0000FF);
    Stack painted(vm, {10, 10, 40, 30});
    EXPECT_STREQ(painted.getColourName(1), "Border");
    ASSERT_NE(painted.getColourSlot(0), nullptr);
    EXPECT_EQ(painted.getGraphicSlot(0), nullptr) << "the graphic slot starts empty";
    kvc::TestGraphic* picture = rig.rig.viewMan.addNamedGraphic("panel");
    painted.setGraphic(picture, 0);

    AM_AGG_Context context(64, 64);
    context.clear();
    painted.paint(context);
    ASSERT_EQ(picture->drawn.size(), 1u);
    expectRect(picture->drawn[0], painted.getBounds(), "graphic");
    // The stack covers 10 to 50 across and 10 to 40 down, so these points are its middle, its left
    // edge and a spot outside it.
    const uint32_t fill = pixelAt(context, 30, 25), border = pixelAt(context, 10, 25),
                   outside = pixelAt(context, 5, 5);
    // The named colour has its alpha in the low byte, while the pixel has red, green and blue in
    // its low three, so 0x2040C0FF is looked for as 0x2040C0 and the top byte is masked off.
    EXPECT_EQ(fill & 0x00FFFFFFu, 0x002040C0u) << std::hex << fill;
    EXPECT_EQ(border & 0x00FF0000u, 0x00FF0000u) << std::hex << border;
    EXPECT_EQ(border & 0x000000FFu, 0u) << std::hex << border;
    EXPECT_EQ(pixelAt(context, 12, 25) & 0x00FFFFFFu, 0x002040C0u)
        << "the border is 2 wide, centred on the edge";
    EXPECT_EQ(outside, 0u);
}

TEST(AM_LayoutRegistration, LayoutsAreRegisteredInTheLayoutGroupAndNamedAfterTheirType) {
    struct Want {
        const char* name;
        float width, height;
    };
    const Want wanted[] = {
        {"Layout-LineFlow", 100, 100}, {"Layout-Spacer", 10, 10}, {"Layout-Stack", 100, 100}};
    klayout::LayoutRig rig;
    for (const Want& w : wanted) {
        const AM_ViewBuiltInType* row = nullptr;
        // Bound by reference because the address is kept: a copy made by the loop would be gone
        // once the loop ends.
        for (const AM_ViewBuiltInType& r : AM_viewBuiltInTypes())
            if (std::strcmp(r.name, w.name) == 0) row = &r;
        ASSERT_NE(row, nullptr) << w.name;
        EXPECT_EQ(row->group, 4) << w.name;
        EXPECT_EQ(row->width, w.width);
        EXPECT_EQ(row->height, w.height);
        // The object is not put into a tree, so the test owns it and has to delete it.
        std::unique_ptr<AM_GuiObject> made(row->factory(&rig.rig.viewMan));
        auto* control = dynamic_cast<AM_ViewControl*>(made.get());
        ASSERT_NE(control, nullptr);
        EXPECT_STREQ(control->getTypeName(), w.name);
        // Large enough for the longest name: 15 characters, a space, at most 11 for the number and
        // the closing NUL make 28.
        char expected[40];
        // The number is read from the control, so the check holds however many controls were made
        // before it.
        std::snprintf(expected, sizeof expected, "%s %d", w.name,
                      static_cast<int>(control->getInstanceNumber()));
        EXPECT_STREQ(control->getName(), expected);
        EXPECT_EQ(control->getBounds().width, w.width);
    }
}

} // namespace layoutstacktest
