/*
 * Checks what the editing tools report to their surroundings: help text and cursor name for a hit
 * kind, four yes/no properties, and the names of tool codes. The help test walks a table of
 * factories, builds a tool when its row is reached, asks it for the kind it answers and then for
 * the kinds it must refuse. The property test folds four answers into one string of letters, so a
 * single comparison covers them.
 */
#include "splineedit/UNO_GridTools.h"
#include "splineedit/UNO_PaintTool.h"
#include "splineedit/UNO_PointTools.h"
#include "splineedit/UNO_SegmentTools.h"
#include "splineedit/UNO_TransformTools.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace unotoolhelptest {

struct HelpCase {
    // Shown in the failure trace. A name starting with "morph" also changes which kinds the help
    // test skips, so renaming such a row alters what is checked.
    const char* tool;
    std::function<std::unique_ptr<Abstract_UNO_Edit>()> make;
    int kind;
    const char* cursor; // nullptr: the tool sets none
    // Compared character by character, case included: the "paint" row begins with a lower-case
    // "click" where the "point" row has a capital.
    const char* text;
};

// The lambda yields a unique_ptr to T, which std::function converts to the base pointer on return,
// so tools of different classes fit one table.
template <typename T> std::function<std::unique_ptr<Abstract_UNO_Edit>()> make() {
    return [] { return std::make_unique<T>(); };
}

// Captures band by value because the factory runs long after this function has returned; a
// captured reference would dangle.
std::function<std::unique_ptr<Abstract_UNO_Edit>()> rectangle(int band) {
    return [band] {
        auto r = std::make_unique<UNO_SelectionRectangle>();
        r->bandMode = band;
        return r;
    };
}

// One class may fill several rows when its answer depends on its state or on the kind: the
// selection rectangle appears for bandMode 0 and 1, the morph vector tool for kinds 0 and 3.
const HelpCase kHelp[] = {
    {"point", make<UNO_Point_Tool>(), 0, "System.PointingHand",
     "Click & drag: Move points (multiple if selected)."},
    {"rectangle", rectangle(0), 4, "System.Crosshair",
     "Click & drag: Select points in rectangle. With Shift: Add more points. Click only: Deselect all."},
    {"band", rectangle(1), 4, "System.ResizeLeftRight",
     "Click & drag: Select points horizontally. With Shift: Add more points. Click only: Deselect all."},
    {"point to point", make<UNO_P2PSelector>(), 4, "System.PointingHand",
     "Click & drag: Select from point to point. With Shift: Add more points. Click only: Deselect all."},
    {"handle", make<UNO_PointHandle_Tool>(), 0, "System.PointingHand",
     "Click & drag: Move bezier handle to change curvature."},
    {"add", make<UNO_PointAdd_Tool>(), 4, nullptr, "Click & drag: Add new points."},
    {"split", make<UNO_pointSplitTool>(), 4, nullptr,
     "Click & drag up: Split point in two and then move them apart horizontally"},
    {"paint", make<UNO_Paint_Tool>(), 0, "System.PointingHand",
     "click & drag: Move points (multiple if selected)."},
    {"morph vector on a point", make<UNO_MorphVector_Tool>(), 0, "System.PointingHand",
     "Click: Add or delete MorphVector. Right-click & drag: Move point."},
    {"morph vector", make<UNO_MorphVector_Tool>(), 3, "System.PointingHand", "Click: Move MorphVector."},
    {"grid step", make<UNO_Grid_Step_Tool>(), 4, "System.PointingHand",
     "Click & drag: Draw horizontal Lines on Grid"},
    {"grid move", make<UNO_Grid_Move_Y_Tool>(), 4, "System.PointingHand",
     "Click & drag: Move everything inside Grid Column up or down"},
    {"place shape", make<UNO_Place_A_Shape_Tool>(), 4, "System.PointingHand",
     "Click & drag: Place selected Shape into Grid Cells."},
    {"L", make<UNO_Segment_L_Tool>(), 1, "System.ResizeUpDown", "Click & drag: Change curvature in L-shape."},
    {"pointy L", make<UNO_Segment_Lpointy_Tool>(), 1, "System.ResizeUpDown",
     "Click & drag: Change curvature in pointy L-shape."},
    {"sharp L", make<UNO_Segment_Lsharp_Tool>(), 1, "System.ResizeUpDown",
     "Click & drag: Change curvature in sharp L-shape."},
    {"sharp S", make<UNO_Segment_Ssharp_Tool>(), 1, "System.ResizeUpDown",
     "Click & drag: Change curvature in sharp S-shape."},
    {"S", make<UNO_Segment_S_Tool>(), 1, "System.ResizeUpDown", "Click & drag: Change curvature in S-shape."},
    {"Q", make<UNO_Segment_Q_Tool>(), 1, "System.PointingHand",
     "Click & drag: Change curvature in quadric shape."},
    {"cut", make<UNO_Segment_Cut_Tool>(), 1, "System.PointingHand", "Click: Split segment with new point."},
    {"scale", make<UNO_ScaleTool>(), 0, "System.PointingHand",
     "Click & drag: Scale selected Segments using leftmost, rightmost, highest and lowest points."},
    {"multiply", make<UNO_MultiplyTool>(), 0, "System.ResizeLeftRight",
     "Click & drag horizontally: Clone selection."},
    {"rotate", make<UNO_RotateTool>(), 0, "System.ResizeLeftRight",
     "Click & drag horizontally: Rotate selection (all if unselected)."},
    {"warp", make<UNO_WarpTool>(), 0, "System.PointingHand",
     "Click & drag: Warp selection (all if unselected)."},
};

TEST(Abstract_UNO_Edit, EveryToolAnswersItsHitKindWithCursorAndHelp) {
    for (const HelpCase& k : kHelp) {
        SCOPED_TRACE(k.tool);
        auto tool = k.make();
        // A marker no tool sets, so a tool that leaves the cursor alone can be told from one that
        // writes a name.
        std::string cursor = "untouched";
        const char* text = tool->getHelp(k.kind, cursor);
        // ASSERT leaves the whole test function, so a null text here also ends the checks for the
        // remaining rows.
        ASSERT_NE(text, nullptr);
        EXPECT_STREQ(text, k.text);
        EXPECT_EQ(cursor, k.cursor ? k.cursor : "untouched");
        for (int other = 0; other <= 4; ++other) {
            // Skips the kinds the tool does answer. The morph vector tool answers both 0 and 3, so
            // its two rows probe only 1, 2 and 4. rfind with position 0 can match only at the
            // start, which makes it a prefix test.
            if (other == k.kind ||
                (k.kind == 0 && other == 3 && std::string(k.tool).rfind("morph", 0) == 0) ||
                (k.kind == 3 && other == 0))
                continue;
            // A new marker per kind proves that this very call wrote the arrow. Even "add", which
            // leaves the cursor alone for kind 4, must write it for 0 to 3.
            std::string c = "untouched";
            EXPECT_EQ(tool->getHelp(other, c), nullptr) << other;
            EXPECT_EQ(c, "System.Arrow") << other;
        }
    }
    UNO_PinchTool pinch;
    std::string cursor;
    EXPECT_EQ(pinch.getHelp(0, cursor), nullptr);
    EXPECT_EQ(cursor, "System.Arrow");
}

TEST(Abstract_UNO_Edit, PropertiesTheControllersConsult) {
    struct Case {
        const char* tool;
        std::unique_ptr<Abstract_UNO_Edit> t;
        const char* props; // A R P D
    };
    // The unique_ptr members make a row movable but not copyable, hence the loop over references
    // below.
    Case cases[] = {
        {"point", std::make_unique<UNO_Point_Tool>(), "ARD"},
        {"rectangle", std::make_unique<UNO_SelectionRectangle>(), "R"},
        {"add", std::make_unique<UNO_PointAdd_Tool>(), "AD"},
        {"handle", std::make_unique<UNO_PointHandle_Tool>(), "A"},
        {"cut", std::make_unique<UNO_Segment_Cut_Tool>(), "P"},
        {"multiply", std::make_unique<UNO_MultiplyTool>(), "RD"},
        {"warp", std::make_unique<UNO_WarpTool>(), "ARD"},
        {"grid step", std::make_unique<UNO_Grid_Step_Tool>(), "AR"},
        {"S", std::make_unique<UNO_Segment_S_Tool>(), "R"},
        {"paint", std::make_unique<UNO_Paint_Tool>(), "R"},
    };
    for (Case& k : cases) {
        SCOPED_TRACE(k.tool);
        // Letters are appended in the fixed order A, R, P, D, so props must keep that order: a
        // tool that restores and snaps on drag gives "RD", and a row saying "DR" would fail.
        std::string got;
        if (k.t->obeysAxisConstraint()) got += 'A';
        if (k.t->restoresSnapshot()) got += 'R';
        if (k.t->snapsOnPress()) got += 'P';
        if (k.t->snapsOnDrag()) got += 'D';
        EXPECT_EQ(got, k.props);
    }
}

} // namespace unotoolhelptest

#include "splineedit/UNO_ToolCode.h"

namespace unotoolhelptest {

TEST(ToolCode, NamesTheCodesUpTo102) {
    // Samples from the range plus its edges: 0 and 102 are the outermost codes inside, -1 and 103
    // the first ones outside.
    const std::pair<int, const char*> rows[] = {{0, "Nothing"},    {14, "Spacer"},           {33, "Q"},
                                                {59, "SinOMatic"}, {74, "Shape01"},          {85, "Shape12"},
                                                {96, "ArrowTool"}, {102, "CloseShapeRight"}, {103, ""},
                                                {-1, ""}};
    for (const auto& [code, name] : rows)
        EXPECT_STREQ(ToolCode::name(code), name) << code;
}

} // namespace unotoolhelptest
