// The curve editor as a palette client: the twelve groups and the item list (checked against the
// table written here), item states by mode, the codes a click runs, and a real palette connected.
#include "AM_UnorderedSplineEditorRig.h"
#include "patching/AM_View_Palette.h"

#include <gtest/gtest.h>

#include <cstring>

namespace TC = ToolCode;

namespace {

// One row of the expected palette. The fields that most items leave alone come last and have
// defaults, so a plain row can stop after the group. A row with value names has to spell out
// range, value and an empty fold first.
struct UnoExpectedItem {
    int code;
    const char* label;
    // Compared as the raw number. In the table below, the rows of kind 5 are the ones with value
    // names, and those of kind 7 carry a range without names.
    int kind;
    const char* group;
    int minimum = 0, maximum = 0, value = 0;
    // Searched for words, not compared whole: "head shown" expects foldHead and foldShown,
    // "member" expects foldMember alone, and the empty default expects all three flags to be
    // false.
    const char* fold = ""; // "head", "member", "head shown", "member shown"
    // Left empty, the item's own pointer must be null. Where names are given, maximum is the index
    // of the last one: 0 to 2 for the three names of SqueezeTrimStop.
    std::vector<const char*> valueNames = {};
};

// Rows are matched to the editor's items by position, so the order counts: an item inserted in the
// editor but not here shifts every later row. The order follows neither code nor group; code 97
// stands before 25, and two "Properties" rows sit among the "Actions". Codes are plain numbers, so
// a renumbered ToolCode constant shows up as a mismatch.
const std::vector<UnoExpectedItem> kUnoExpectedItems = {
    {15, "Listen", 3, "Global"},
    {12, "Help", 3, "Global"},
    {14, "----", 8, "Global"},
    {2, "Shapes", 4, "Main"},
    {1, "Edit", 4, "Main"},
    {3, "Morph", 4, "Main"},
    {4, "PreviousCurve", 4, "Main"},
    {5, "NextCurve", 4, "Main"},
    {9, "Grid X", 7, "Guides", 4, 32, 16},
    {10, "Grid Y", 7, "Guides", 2, 24, 4},
    {6, "GridSnapXY", 3, "Guides", 0, 0, 0, "head shown"},
    {7, "GridSnapX", 3, "Guides", 0, 0, 0, "member"},
    {8, "GridSnapY", 3, "Guides", 0, 0, 0, "member"},
    {11, "SqueezeTrimStop", 5, "Guides", 0, 2, 0, "", {"Squish", "Keep Shape", "Keep Order"}},
    {19, "GuidesOff", 4, "Guides", 0, 0, 0, "head shown"},
    {20, "Guide1", 4, "Guides", 0, 0, 0, "member"},
    {21, "Guide2", 4, "Guides", 0, 0, 0, "member"},
    {22, "Guide3", 4, "Guides", 0, 0, 0, "member"},
    {99, "ShapeFlipX", 3, "Guides"},
    {100, "ShapeFlipY", 3, "Guides"},
    {86, "ShapeAutoFlip", 3, "Guides"},
    {74, "Shape01", 4, "Shapes"},
    {75, "Shape02", 4, "Shapes"},
    {76, "Shape03", 4, "Shapes"},
    {77, "Shape04", 4, "Shapes"},
    {78, "Shape05", 4, "Shapes"},
    {79, "Shape06", 4, "Shapes"},
    {80, "Shape07", 4, "Shapes"},
    {81, "Shape08", 4, "Shapes"},
    {82, "Shape09", 4, "Shapes"},
    {83, "Shape10", 4, "Shapes"},
    {84, "Shape11", 4, "Shapes"},
    {85, "Shape12", 4, "Shapes"},
    {87, "GridMoveY", 4, "Shapes"},
    {88, "GridStep", 4, "Shapes"},
    {97, "CurvatureSelect", 5, "Options", 0, 4, 0, "", {"L", "S", "Lpointy", "Lsharp", "Ssharp"}},
    {25, "MoveXY", 4, "Options", 0, 0, 0, "head shown"},
    {26, "MoveX", 4, "Options", 0, 0, 0, "member"},
    {27, "MoveY", 4, "Options", 0, 0, 0, "member"},
    {28, "MorphVector", 4, "Options"},
    {23, "Select", 4, "Options", 0, 0, 0, "head"},
    {24, "HSelect", 4, "Options", 0, 0, 0, "member shown"},
    {34, "Handles", 3, "Options"},
    {96, "ArrowTool", 4, "Tools"},
    {29, "AddPoints", 4, "Tools"},
    {41, "PointSplit", 4, "Tools"},
    {40, "Paint", 4, "Tools"},
    {46, "Copy", 6, "Copy"},
    {47, "CopySVG", 6, "Copy"},
    {48, "Paste", 6, "Copy"},
    {35, "Scale", 4, "Manipulate"},
    {36, "Multiply", 4, "Manipulate"},
    {37, "Warp", 4, "Manipulate"},
    {38, "Rotate", 4, "Manipulate"},
    {39, "Pinch", 4, "Manipulate"},
    {49, "FlipX", 6, "Actions"},
    {50, "FlipY", 6, "Actions"},
    {59, "SinOMatic", 6, "Actions"},
    {43, "Simplify", 6, "Actions"},
    {95, "SmoothHandles", 6, "Actions"},
    {60, "LineUp", 6, "Actions"},
    {61, "DistributeX", 6, "Actions"},
    {64, "CleanUp", 6, "Actions"},
    {62, "ForceGrid", 6, "Actions"},
    {101, "CloseShapeLeft", 3, "Properties"},
    {102, "CloseShapeRight", 3, "Properties"},
    {51, "Delete", 6, "Actions"},
    {52, "SelectSimilar", 6, "Selection"},
    {53, "SelectAll", 6, "Selection"},
    {54, "InvertSelection", 6, "Selection"},
    {55, "ExpandSelectionRight", 6, "Selection"},
    {56, "ExpandSelectionLeft", 6, "Selection"},
    {57, "MoveSelectionRight", 6, "Selection"},
    {58, "MoveSelectionLeft", 6, "Selection"},
    {72, "CurveToGuide", 2, "Actions"},
    {73, "GuideToCurve", 2, "Actions"},
    {65, "MaxTo", 6, "Actions"},
    {66, "MinTo", 6, "Actions"},
    {67, "ScaleBelow", 6, "Actions"},
    {68, "ScaleAbove", 6, "Actions"},
    {69, "CutAbove", 6, "Actions"},
    {70, "CutBelow", 6, "Actions"},
    {71, "PrintTo", 6, "Actions"},
    {89,
     "MorphType",
     5,
     "Transition",
     0,
     4,
     0,
     "",
     {"Crossfade", "Point B yPoint", "Closest X", "Closest X & Y", "Peaks & Valleys"}},
    {90, "Ease Out", 7, "Transition", 0, 100, 0},
    {91, "Ease In", 7, "Transition", 0, 100, 0},
    {0, "Nothing", 4, "Global"},
};

bool unoItemShown(const AM_UnorderedSplineEditor& e, int code) {
    // Takes the first item with the code, so a duplicate further down would go unnoticed.
    for (const PaletteItem& i : e.getItems())
        if (i.identifier == code) return i.visible;
    // A missing item reads the same as a hidden one. An EXPECT_FALSE on this helper therefore
    // doesn't prove that the item exists; the item table test covers that.
    return false;
}

} // namespace

// The rig is used without setUp() or a descriptor, so groups and items have to be in place before
// any curve table arrives.
TEST(AM_UnorderedSplineEditorPalette, TwelveGroupsAndTheItemsInOrder) {
    kunoed::EditorRig r;
    const std::vector<std::string> groups = {"Global",  "Main",      "Guides",     "Shapes",
                                             "Options", "Tools",     "Manipulate", "Actions",
                                             "Copy",    "Selection", "Transition", "Properties"};
    // The order matters beyond display: an item stores its group as an index into this list, which
    // the loop below uses to get back to the name.
    EXPECT_EQ(r.editor->getGroupNames(), groups);
    const std::vector<PaletteItem>& items = r.editor->getItems();
    // Fatal on purpose, because the loop indexes both lists with the same i.
    ASSERT_EQ(items.size(), kUnoExpectedItems.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        const PaletteItem& got = items[i];
        const UnoExpectedItem& want = kUnoExpectedItems[i];
        SCOPED_TRACE(want.label);
        EXPECT_EQ(got.identifier, want.code);
        EXPECT_STREQ(got.label, want.label);
        EXPECT_EQ(got.kind, want.kind);
        // The cast turns a negative group into a huge number, so this one check covers both ends
        // before the index is used.
        ASSERT_LT(static_cast<std::size_t>(got.group), groups.size());
        EXPECT_EQ(groups[static_cast<std::size_t>(got.group)], want.group);
        EXPECT_EQ(got.minimum, want.minimum);
        EXPECT_EQ(got.maximum, want.maximum);
        EXPECT_EQ(got.value, want.value);
        const std::string fold = want.fold;
        EXPECT_EQ(got.foldHead, fold.find("head") != std::string::npos);
        EXPECT_EQ(got.foldMember, fold.find("member") != std::string::npos);
        EXPECT_EQ(got.foldShown, fold.find("shown") != std::string::npos);
        if (want.valueNames.empty()) {
            EXPECT_EQ(got.valueNames, nullptr);
        } else {
            ASSERT_NE(got.valueNames, nullptr);
            std::size_t k = 0;
            // The item's names end with an empty string, which stops the loop. A list that is too
            // long trips the assertion inside before the expected names are read past their end;
            // one that is too short leaves k below the expected count after the loop.
            for (; got.valueNames[k][0]; ++k) {
                ASSERT_LT(k, want.valueNames.size());
                EXPECT_STREQ(got.valueNames[k], want.valueNames[k]);
            }
            EXPECT_EQ(k, want.valueNames.size());
        }
    }
}

// Walks a single editor through edit, shapes and morph mode. Item states are read only after
// updateItems(), which carries the current mode over into the items.
TEST(AM_UnorderedSplineEditorPalette, ItemStatesFollowTheMode) {
    ktest::LogCapture log;
    kunoed::EditorRig r;
    // Slot 0 of three used slots: nothing lies before it and one slot follows, hence PreviousCurve
    // disabled, NextCurve and Morph enabled.
    r.setUp({0.0f, 0.5f, 1.0f}, 0);
    AM_UnorderedSplineEditor& e = *r.editor;
    e.getEditController().attach(&r.module.viewMan, nullptr); // registers the tools, as the first paint does
    e.updateItems();
    EXPECT_TRUE(e.findItem(TC::Edit)->selected);
    EXPECT_FALSE(e.findItem(TC::Shapes)->selected);
    EXPECT_TRUE(e.findItem(TC::Morph)->enabled);
    EXPECT_FALSE(e.findItem(TC::PreviousCurve)->enabled);
    EXPECT_TRUE(e.findItem(TC::NextCurve)->enabled);
    EXPECT_TRUE(unoItemShown(e, TC::SqueezeTrimStop));
    EXPECT_EQ(e.findItem(TC::SqueezeTrimStop)->value, 1); // squeeze mode 1 "Keep Shape"
    EXPECT_TRUE(unoItemShown(e, TC::ArrowTool));          // a tool code of the edit controller
    EXPECT_TRUE(e.findItem(TC::ArrowTool)->selected);
    EXPECT_TRUE(unoItemShown(e, TC::Copy));     // a function code
    EXPECT_FALSE(unoItemShown(e, TC::Shape01)); // the shapes controller's
    EXPECT_FALSE(unoItemShown(e, TC::MorphType));
    EXPECT_FALSE(unoItemShown(e, TC::Nothing));

    e.itemClicked(TC::Shapes, 1);
    // Each controller is attached separately. Nothing is painted in this test, so switching the
    // mode alone is not relied on to register the shape tools.
    e.getShapesController().attach(&r.module.viewMan, nullptr);
    e.updateItems();
    EXPECT_TRUE(e.findItem(TC::Shapes)->selected);
    EXPECT_FALSE(e.findItem(TC::Edit)->selected);
    EXPECT_FALSE(unoItemShown(e, TC::SqueezeTrimStop));
    EXPECT_TRUE(unoItemShown(e, TC::Shape01));
    EXPECT_FALSE(unoItemShown(e, TC::ArrowTool));

    e.itemClicked(TC::Morph, 1);
    e.getMorphController().attach(&r.module.viewMan, nullptr);
    e.updateItems();
    EXPECT_TRUE(e.findItem(TC::Morph)->selected);
    // The morph controller reports the transition values (the items stay as the editor left them).
    e.getEditCurve().morphType = 2;
    // The controller gets the curve by address, with morph type 2 already written to it. The value
    // has to travel from the curve through the controller to the item, where 2 stands for "Closest
    // X".
    e.getMorphController().setView(e.curveArea(), &e.getEditCurve(), &e.getMorphTarget(), 0, 1);
    e.updateItems();
    EXPECT_EQ(e.findItem(TC::MorphType)->value, 2);
    EXPECT_FALSE(unoItemShown(e, TC::Shape01));

    // An item with a code past 102 is only logged.
    auto& items = r.editor->itemVector();
    PaletteItem extra;
    // 0x6A is 106, above the highest code in the table, 102. The log prints it in hexadecimal.
    extra.identifier = 0x6A;
    extra.visible = true;
    items.push_back(extra);
    e.updateItems();
    EXPECT_TRUE(log.contains("NOT recognized: 6A"));
    // Still true as set above: an unrecognized code leaves the item's visibility untouched.
    EXPECT_TRUE(items.back().visible);
}

TEST(AM_UnorderedSplineEditorPalette, CodesSetGridSqueezeHelpAndListen) {
    kunoed::EditorRig r;
    r.setUp({0.0f, 1.0f}, 0);
    AM_UnorderedSplineEditor& e = *r.editor;
    e.itemClicked(TC::GX, 24);
    e.itemClicked(TC::GY, 6);
    EXPECT_EQ(e.getGrid().columns, 24);
    EXPECT_EQ(e.getGrid().rows, 6);
    // 1 << 30 still fits a 32-bit int, so the huge value reaches the editor without overflowing
    // here.
    e.itemClicked(TC::GX, 1 << 30); // from a descriptor: bounded
    EXPECT_EQ(e.getGrid().columns, AM_UnorderedSplineEditor::kMaxGridDivisions);

    // Palette value and squeeze mode run in opposite directions, mode = 2 - value: "Squish" is
    // value 0 and mode 2, "Keep Order" is value 2 and mode 0. The loop checks both ways, the click
    // setting the mode and updateItems() turning it back into the value.
    struct Squeeze {
        int value, mode;
    } squeezes[] = {{0, 2}, {1, 1}, {2, 0}};
    for (const Squeeze& s : squeezes) {
        e.itemClicked(TC::SqueezeTrimStop, s.value);
        EXPECT_EQ(e.getStandardTools().pointTool.squeezeMode, s.mode);
        e.updateItems();
        EXPECT_EQ(e.findItem(TC::SqueezeTrimStop)->value, s.value);
    }
    e.itemClicked(TC::Help, 1);
    EXPECT_TRUE(e.isShowingHelp());
    e.updateItems();
    EXPECT_TRUE(e.findItem(TC::Help)->selected);

    // The switch is checked at both ends, in the editor's own flag and in the parameter the module
    // receives, 1 for on and 0 for off.
    e.itemClicked(TC::Listen, 1);
    EXPECT_TRUE(e.isPreListening());
    EXPECT_FLOAT_EQ(r.module.value("Lsn", "PreSw"), 1.0f);
    e.itemClicked(TC::Listen, 0);
    EXPECT_FLOAT_EQ(r.module.value("Lsn", "PreSw"), 0.0f);

    // Both codes act on the same selection rectangle and differ only in its band mode, so the
    // later click replaces the earlier choice.
    e.itemClicked(TC::Select, 1);
    EXPECT_EQ(e.getStandardTools().selectionRectangle.bandMode, 0);
    e.itemClicked(TC::HSelect, 1);
    EXPECT_EQ(e.getStandardTools().selectionRectangle.bandMode, 1);
}

TEST(AM_UnorderedSplineEditorPalette, AFunctionCodeEditsTheCurveAndSendsIt) {
    kunoed::EditorRig r;
    r.setUp({0.0f, 1.0f}, 0);
    r.module.writeCurve(0, kcurvemod::makeCurve({{0, 0.2f}, {0.5f, 0.9f}, {1, 0.4f}}, "Flip"));
    AM_UnorderedSplineEditor& e = *r.editor;
    e.getEditController().attach(&r.module.viewMan, nullptr);
    // With no paint in this test, the controller is handed the curves directly; FlipY works on the
    // edit curve given here.
    e.getEditController().setView(e.curveArea(), &e.getEditCurve(), &e.getMorphTarget(), 0, 1);
    // Counted after writeCurve(), so the difference below belongs to the click alone: exactly one
    // send for one edit.
    const int before = r.module.sends("Crv", "Crv1");
    e.itemClicked(TC::FlipY, 1);
    const UnoSpline::Array stored = r.module.readCurve(0);
    EXPECT_EQ(r.module.sends("Crv", "Crv1"), before + 1);
    // Fatal, since the middle point is read next. A flip in y keeps the order of the points, so it
    // is still index 1.
    ASSERT_EQ(stored.numPoints, 3);
    EXPECT_NEAR(stored.points[1].XY.y, 0.1f, 1e-5f); // flipped: 1 - 0.9
}

TEST(AM_UnorderedSplineEditorPalette, AConnectedPaletteShowsTheItemsAndRefreshesAfterEveryCode) {
    kunoed::EditorRig r;
    r.setUp({0.0f, 1.0f}, 0);
    auto* palette = r.module.add(new AM_View_Palette(&r.module.viewMan, {430, 0, 120, 300}));
    // The last argument connects with true and disconnects with false; the editor's getPalette()
    // shows its side of the link, null once disconnected.
    AM_View_Palette::connectClient(palette, r.editor, true);
    EXPECT_EQ(r.editor->getPalette(), palette);
    r.editor->itemClicked(TC::Help, 1);
    r.editor->itemClicked(200, 1); // past 102: only the refresh
    // No updateItems() call comes before this, unlike in the other tests: with a palette
    // connected, the clicks themselves bring the item's state up to date.
    EXPECT_TRUE(r.editor->findItem(TC::Help)->selected);
    AM_View_Palette::connectClient(palette, r.editor, false);
    EXPECT_EQ(r.editor->getPalette(), nullptr);
    // Connected again, and left so: the editor goes first at the rig's end and disconnects itself.
    AM_View_Palette::connectClient(palette, r.editor, true);
    // Has no expectation of its own; it runs the palette's item setup once more on the renewed
    // connection, just before the rig is torn down.
    palette->setupItems();
}
