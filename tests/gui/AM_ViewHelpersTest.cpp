// The view framework's small helpers: rectangle alignment and resize handles, type-ahead, the
// cursor names, and the GUI's message boxes on a scripted dialog service.
#include "gui/AM_ViewHelpers.h"

#include "foundation/AM_DropEffect.h"
#include "gui/AM_CursorProtocol.h"
#include "gui/AM_ViewMessageBox.h"
#include "guibase/AM_GuiObject.h"
#include "support/LogCapture.h"
#include "support/ScriptedDialogs.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace viewhelperstest {

// Checks small independent helpers of the view code: rectangle geometry, name search, cursor
// collection, clone mode names and message boxes. Most tests run a table of inputs against
// expected results and need no engine or window. The message box test is the exception in that it
// installs a scripted dialog service, queues the answer before each call and then reads back what
// was shown.
TEST(AM_Rect, AlignToMovesByTheHorizontalAndVerticalRule) {
    const AM_Rect target{0, 0, 100, 50};
    struct Case {
        int code;
        float x, y;
    };
    // The code is six times the horizontal rule plus the vertical one. Rule 0 keeps the position,
    // 1 puts the rectangle just before the target, 2 at its near edge inside, 3 in the centre, 4
    // at the far edge inside and 5 just behind it. Centring a width of 20 in 100 gives x = (100 -
    // 20) / 2 = 40.
    const Case cases[] = {
        {3 * 6 + 3, 40, 20}, {0, 7, 9},           {1 * 6 + 1, -20, -10},
        {2 * 6 + 2, 0, 0},   {4 * 6 + 4, 80, 40}, {5 * 6 + 5, 100, 50},
        {3 * 6 + 0, 40, 9},  {0 * 6 + 5, 7, 50},
    };
    for (const Case& c : cases) {
        // A fresh rectangle for each case, since alignTo changes it in place and rule 0 depends on
        // where it started.
        AM_Rect r{7, 9, 20, 10};
        r.alignTo(target, c.code);
        EXPECT_FLOAT_EQ(r.x, c.x) << c.code;
        EXPECT_FLOAT_EQ(r.y, c.y) << c.code;
        EXPECT_FLOAT_EQ(r.width, 20.0f);
        EXPECT_FLOAT_EQ(r.height, 10.0f);
    }
}

TEST(AM_Rect, FindResizeHandleOnLargeAndSmallRectangles) {
    struct Case {
        AM_Rect r;
        float px, py;
        int handle;
    };
    // Handles are numbered clockwise from the top left corner, 0 to 7, with the even numbers at
    // the corners. -1 means no handle, as for the point 30,2, which lies on the top edge between
    // two of them. Points use the same coordinates as the rectangle, so 12,22 hits the corner of
    // one placed at 10,20.
    const Case cases[] = {
        {{0, 0, 100, 50}, 50, 25, -1},
        {{0, 0, 100, 50}, 2, 2, 0},
        {{0, 0, 100, 50}, 98, 48, 4},
        {{0, 0, 100, 50}, 50, 48, 5},
        {{0, 0, 100, 50}, 98, 25, 3},
        {{0, 0, 100, 50}, 50, 1, 1},
        {{0, 0, 100, 50}, 98, 2, 2},
        {{0, 0, 100, 50}, 1, 49, 6},
        {{0, 0, 100, 50}, 0, 25, 7},
        {{0, 0, 100, 50}, 30, 2, -1},
        {{0, 0, 100, 50}, 200, 25, -1},
        {{10, 20, 100, 50}, 12, 22, 0},
        // 12 x 12 uses handles of 5; overlapping bands go to the earlier test.
        {{0, 0, 12, 12}, 10, 10, 4},
        {{0, 0, 12, 12}, 8, 8, 5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.r.findResizeHandle(c.px, c.py), c.handle) << c.r.width << " " << c.px << "," << c.py;
}

TEST(AM_View_findClosestName, TypeAheadPrefersTheEarliestLastMatch) {
    // The typed letters must occur in a name in order, but not side by side. A name scores the
    // position of its last matched letter and the lowest score wins: for kn, Knob scores 1 and
    // kanon 2.
    const std::vector<std::string> names = {"Knob", "Kick Drum Machine", "kanon", "Lag", "k"};
    EXPECT_EQ(AM_View_findClosestName(names, "k"), 0);
    EXPECT_EQ(AM_View_findClosestName(names, "kn"), 0); // score 1
    EXPECT_EQ(AM_View_findClosestName(names, "KN"), 0); // case folds
    EXPECT_EQ(AM_View_findClosestName(names, "kd"), 1); // only the drum machine holds a d
    EXPECT_EQ(AM_View_findClosestName(names, "ko"), 0); // Knob 2, kanon 3
    EXPECT_EQ(AM_View_findClosestName(names, "kx"), -1);
    EXPECT_EQ(AM_View_findClosestName(names, "z"), -1);
    // An empty search selects nothing, although it could be said to match each name.
    EXPECT_EQ(AM_View_findClosestName(names, ""), -1);
    // Ties go to the earlier entry; a last match at 64 or beyond never wins.
    EXPECT_EQ(AM_View_findClosestName({"Kab", "Kcb"}, "kb"), 0);
    // The n stands at position 71 here and at 62 in the next line, one on either side of the limit
    // of 64.
    EXPECT_EQ(AM_View_findClosestName({"K" + std::string(70, 'x') + "n"}, "kn"), -1);
    EXPECT_EQ(AM_View_findClosestName({"K" + std::string(61, 'x') + "n"}, "kn"), 0);
}

// Joins the widget base with the cursor protocol, so the collector has to recognise the protocol
// on an object it reaches as a plain AM_GuiObject.
class CursorUser : public AM_GuiObject, public AM_CursorProtocol {
public:
    explicit CursorUser(const char* cursor) : AM_GuiObject(nullptr), cursor(cursor) {}
    std::vector<std::string> getCursorNames() const override { return {cursor}; }
    std::string cursor;
};

TEST(AM_View_helpers, CursorNamesNamedEntriesAndCloneModes) {
    EXPECT_EQ(AM_View_defaultCursorName(), "System.Arrow");
    // The same object is returned on both calls, not an equal copy, so comparing or keeping its
    // address works.
    EXPECT_EQ(&AM_View_defaultCursorName(), &AM_View_defaultCursorName());

    auto* root = new AM_GuiObject(nullptr);
    auto* a = new CursorUser("Hand");
    auto* plain = new AM_GuiObject(nullptr);
    auto* b = new CursorUser("Cross");
    root->addChild(plain);
    plain->addChild(b);
    // The sibling is attached beside the root, so a walk that merely went down through children
    // would miss it.
    root->appendSibling(a);
    std::vector<std::string> seen;
    AM_View_collectCursorUsers(root,
                               [&](AM_CursorProtocol& user) { seen.push_back(user.getCursorNames()[0]); });
    // Children are visited before siblings. The plain widget is not reported itself, but the walk
    // still goes through it to reach Cross.
    EXPECT_EQ(seen, (std::vector<std::string>{"Cross", "Hand"}));
    delete root;

    EXPECT_EQ(AM_findNameTableEntry("Cutoff", ""), nullptr);
    EXPECT_EQ(AM_findNameTableEntry("Cutoff", "VCF1"), nullptr);

    EXPECT_STREQ(AM_View_cloneModeNames[0], "empty instance");
    EXPECT_STREQ(AM_View_cloneModeNames[16], "Param +16");
    // The offered modes end before the table does: the name in the last line lies past them and is
    // reached through the full count.
    EXPECT_STREQ(AM_View_cloneModeNames[kOfferedCloneModes - 1], "next Module");
    EXPECT_STREQ(AM_View_cloneModeNames[kCloneModeCount - 1], "eek");
}

TEST(AM_showMessageBox, PutsTheTitleAboveTheMessageAndMapsTheAnswers) {
    ktest::ScriptedDialogs dialogs;
    using win32::DialogAnswer;
    // Each answer maps to its own bit, 1, 2, 4 or 8. A dialog that returns no answer gives 0 with
    // valid false, so callers can tell it from a pressed button.
    const std::pair<std::optional<DialogAnswer>, AM_MessageBoxResult> cases[] = {
        {DialogAnswer::Ok, {1, true}}, {DialogAnswer::Cancel, {2, true}}, {DialogAnswer::Yes, {4, true}},
        {DialogAnswer::No, {8, true}}, {std::nullopt, {0, false}},
    };
    for (const auto& [pressed, expected] : cases) {
        // The answer has to be queued before the call, because the box asks for it at once.
        dialogs.buttonIds = {pressed};
        const AM_MessageBoxResult r = AM_showMessageBoxWithCaption("Korvane", "Title", "Message");
        EXPECT_EQ(r.button, expected.button);
        EXPECT_EQ(r.valid, expected.valid);
    }
    ASSERT_FALSE(dialogs.labelledBoxes.empty());
    EXPECT_EQ(dialogs.labelledBoxes[0].caption, "Korvane");
    EXPECT_EQ(dialogs.labelledBoxes[0].text, "Title\nMessage");
    EXPECT_EQ(dialogs.labelledBoxes[0].buttons, win32::MessageButtons::Ok);

    // Drops the boxes recorded by the loop, so that index 0 and the count below refer to the next
    // call.
    dialogs.labelledBoxes.clear();
    dialogs.buttonIds = {DialogAnswer::No};
    // This form returns the caller's own name for the button: No stands for the second of the
    // three names, so the result is Skip.
    EXPECT_EQ(AM_showMessageBox("Korvane", "Overwrite?", "a.vkp exists", {"Replace", "Skip", "Stop"}, 3),
              "Skip");
    ASSERT_EQ(dialogs.labelledBoxes.size(), 1u);
    EXPECT_EQ(dialogs.labelledBoxes[0].text, "Overwrite?\na.vkp exists");
    EXPECT_EQ(dialogs.labelledBoxes[0].icon, win32::MessageIcon::Warning);
}

} // namespace viewhelperstest
