/*
 * Turns a tool code into its fixed text name by using the code as an index into a static table,
 * with an empty string for codes outside the table.
 */
#include "splineedit/UNO_ToolCode.h"

namespace ToolCode {

const char* name(int code) {
    // The position is the code, so 0 is "Nothing" and 1 is "Edit", and the order must match the
    // codes in the header. A new code needs its name at the same place: one name too many does not
    // compile, while one too few leaves a null pointer at the end.
    static const char* const names[kLastCode + 1] = {
        "Nothing", "Edit", "Shapes", "Morph", "PreviousCurve", "NextCurve", "GridSnapXY", "GridSnapX", "GridSnapY",
        "GX", "GY", "SqueezeTrimStop", "Help", "Settings", "Spacer", "Listen", "EaseIn", "EaseOut",
        "MorphStrategy", "GuidesOff", "Guide1", "Guide2", "Guide3", "Select", "HSelect", "MoveXY", "MoveX", "MoveY",
        "MorphVector", "AddPoints", "Mold", "L", "S", "Q", "Handles", "Scale", "Multiply", "Warp", "Rotate",
        "Pinch", "Paint", "PointSplit", "Deconstruct", "Simplify", "Tension", "StepEdit", "Copy", "CopySVG",
        "Paste", "FlipX", "FlipY", "Delete", "SelectSimilar", "SelectAll", "InvertSelection",
        "ExpandSelectionRight", "ExpandSelectionLeft", "MoveSelectionRight", "MoveSelectionLeft", "SinOMatic",
        "LineUp", "DistributeX", "ForceGrid", "ClearMorphPoints", "CleanUp", "MaxTo", "MinTo", "ScaleBelow",
        "ScaleAbove", "CutAbove", "CutBelow", "PrintTo", "CurveToGuide", "GuideToCurve", "Shape01", "Shape02",
        "Shape03", "Shape04", "Shape05", "Shape06", "Shape07", "Shape08", "Shape09", "Shape10", "Shape11",
        "Shape12", "ShapeAutoFlip", "GridMoveY", "GridStep", "MorphType", "MorphEaseOut", "MorphEaseIn", "Lsharp",
        "Lpointy", "Ssharp", "SmoothHandles", "ArrowTool", "CurvatureSelect", "ConstraintXY", "ShapeFlipX",
        "ShapeFlipY", "CloseShapeLeft", "CloseShapeRight",
    };
    return code >= 0 && code <= kLastCode ? names[code] : "";
}

} // namespace ToolCode
