// The curve editor's shapes mode: the built-in shapes, the grid tools that place them, lift columns
// and draw steps, and its menu codes, palette states and painting.
#include "splineedit/UNO_Shapes_EditController.h"

#include "foundation/AM_Log.h"
#include "guibase/AM_IViewMan.h"
#include "splineedit/UNO_ToolCode.h"

using UnoSpline::Array;
using UnoSpline::Vec2;

namespace {

// Shapes 1 to 4, then the four texts each followed by its mirror.
const char* const kShapeTexts[] = {
    "Curve = 1\nPX XY = '0/0' OV = '3F000000/3F000000'\nPX XY = '3F800000/3F800000' IV = "
    "'3F000000/3F000000'\n",
    "Curve = 1\nPX XY = '0/3F800000' OV = '3EBA0CFA/0'\nPX XY = '3F800000/0' IV = '3F22F983/3F800000'\n",
    "Curve = 1\nPX XY = '0/3F800000' OV = '3EBA0CFA/-80000000'\nPX XY = '3F800000/0' IV = "
    "'3F2F5B66/3F01B208'\n",
    "Curve = 1\nPX XY = '0/0' OV = '3EBA0CFA/0'\nPX XY = '3F000000/3F800000' IV = '3F22F983/3F800000' OV = "
    "'3EBA0CFA/0' MV = '3E2E147B/3F7D70A4'\nPX XY = '3F800000/0' IV = '3F22F983/3F800000'\n",
    "Curve = 1\nPX XY = '0/3F800000' OV = '3DACA3D0/3F192002'\nPX XY = '3F800000/0' IV = "
    "'3ECDBFFC/3F6A6B86'\n",
    "Curve = 1\nPX XY = '0/3F800000' OV = '3F292BFC/3D72CB40'\nPX XY = '3F800000/0' IV = "
    "'3F70D34C/3EADA809'\n",
    "Curve = 1\nPX XY = '0/0' OV = '3D852000/3F253562'\nPX XY = '3D800000/3F800000' IV = '3EB5953E/3F6F5C00' "
    "OV = "
    "'3D9EBAD8/3F1D2E8A'\nPX XY = '3F800000/0' IV = '3EC5A2ED/3F6C28A5'\n",
    "Curve = 1\nPX XY = '0/3F800000' OV = '3F000000/3F000000'\nPX XY = '3F000000/3F800000' IV = "
    "'3F000000/3F000000' OV = '3F000000/3F000000'\nPX XY = '3F000000/0' IV = '3F000000/3F000000' OV = "
    "'3F000000/3F000000'\nPX XY = '3F800000/0' IV = '3F000000/3F000000'\n",
};

} // namespace

// Eight texts make twelve shapes: texts 0 to 3 give one each, and texts 4 to 7 give two. Text 5,
// for example, fills list places 6 and 7, which selectCode reaches through Shape07 and Shape08.
std::vector<Array> UNO_Shapes_EditController::builtInShapes() {
    std::vector<Array> list;
    list.reserve(kBuiltInShapes);
    for (int i = 0; i < 8; ++i) {
        list.push_back(Array::fromText(kShapeTexts[i]));
        if (i >= 4) {
            // The copy is made before the flip, so the source shape stays as read and only its
            // twin is mirrored.
            list.push_back(list.back());
            UNO_flipRangeY(list.back());
        }
    }
    return list;
}

// Can be called again to renew the colours, line width and point radius; the bindings, shapes and
// first selection are set up just once.
void UNO_Shapes_EditController::attach(AM_IViewMan* manager, const CurveColourSet* set) {
    viewMan = manager;
    // A colour in the set wins over the manager's colour of that name. With neither a set colour
    // nor a manager the result is null.
    auto colour = [&](int slot, const char* name) -> AM_Colour* {
        if (set && (*set)[slot]) return (*set)[slot];
        return manager ? manager->findColour(name) : nullptr;
    };
    painter.segmentColour = colour(kColourLine, "green");
    painter.selectedSegmentColour = colour(kColourLineSelect, "orange");
    painter.currentSegmentColour = colour(kColourLineHilite, "white");
    painter.pointColour = colour(kColourDot, "green");
    painter.selectedPointColour = colour(kColourDotSelect, "orange");
    painter.handleColour = colour(kColourKnots, "trans white");
    painter.gridColour = colour(kColourGrid, "grey");
    painter.lineWidth = lineWidth, painter.pointRadius = pointRadius;
    painter.showPoints = painter.showSelection = false;
    // Filling shapes a second time would undo the flips that flipX and flipY record, and could
    // leave shapeToPlace and placeTool.shape pointing at freed curves.
    if (!initialised) {
        for (int code = ToolCode::Shape01; code <= ToolCode::Shape12; ++code)
            bindings[code].backgroundTool = &placeTool;
        bindings[ToolCode::GridMoveY].backgroundTool = &moveYTool;
        bindings[ToolCode::GridStep].backgroundTool = &stepTool;
        shapes = builtInShapes();
        // This must follow the filling of shapes, because it stores a pointer to the first
        // element.
        selectCode(ToolCode::Shape01, 1);
        initialised = true;
    }
}

// The curve is kept by pointer, so it must outlive its use through the mapping. The second curve
// is ignored in this mode.
void UNO_Shapes_EditController::setView(const AM_Rect& area, Array* curve, Array*, float rangeLow,
                                        float rangeHigh) {
    mapping.x = area.x, mapping.y = area.y, mapping.width = area.width, mapping.height = area.height;
    mapping.rangeLow = rangeLow, mapping.rangeHigh = rangeHigh;
    mapping.curve = curve;
    // The casts give the list one element type, without which the loop could not deduce it.
    for (UNO_Grid_Based_Tool* tool :
         {static_cast<UNO_Grid_Based_Tool*>(&placeTool), static_cast<UNO_Grid_Based_Tool*>(&moveYTool),
          static_cast<UNO_Grid_Based_Tool*>(&stepTool)})
        tool->setGrid(grid);
}

// The point plays no part, as one mapping covers the whole view. When the current code has no
// binding, the caller's binding is left as it was.
CurveViewMapping* UNO_Shapes_EditController::activeMapping(Vec2, ToolBinding& binding) {
    auto it = bindings.find(currentCodeValue);
    if (it != bindings.end()) binding = it->second;
    return &mapping;
}

bool UNO_Shapes_EditController::contextPress(Vec2 point, std::vector<int>& codes) {
    // The base's result is dropped: in this mode the press is reported as handled whatever it
    // returns.
    UNO_Curve_BaseController::contextPress(point, codes);
    return true;
}

// The order sets the layers: the grid lies under the curve and the tool's overlay is drawn last.
void UNO_Shapes_EditController::paint(AM_Context& context) {
    painter.drawGrid(context, mapping, grid);
    painter.drawSegments(context, mapping, -1, -1);
    paintOverlay(context);
}

// The base handles the code first, then the shape settings follow. For shape codes the value is
// not looked at, so a value of 0 also selects the shape.
bool UNO_Shapes_EditController::selectCode(int code, int value) {
    UNO_Curve_BaseController::selectCode(code, value);
    const bool on = value > 0;
    if (code >= ToolCode::Shape01 && code <= ToolCode::Shape12) {
        const int i = code - ToolCode::Shape01;
        if (i < static_cast<int>(shapes.size())) {
            // The pointer leads into shapes, so that vector must not grow or be replaced while a
            // shape is chosen. Flips work in place and therefore show in the chosen shape at once.
            shapeToPlace = &shapes[static_cast<std::size_t>(i)];
            placeTool.shape = shapeToPlace;
            AM_printMessage("setting PlaceTool to this\n%s", shapeToPlace->toText(false).c_str());
        } else {
            AM_printMessage("No Shape No %d", i);
        }
    } else if (code == ToolCode::ShapeAutoFlip) {
        placeTool.autoFlip = on;
    } else if (code == ToolCode::ShapeFlipX && on != flipX) {
        // All the shapes are flipped, and only when the state changes: a repeated 1 would
        // otherwise mirror them back. After 1, 1, 0 they have been flipped twice and flipX is
        // false.
        for (Array& s : shapes)
            s.flipRangeX();
        shapesChanged = true;
        flipX = on;
    } else if (code == ToolCode::ShapeFlipY && on != flipY) {
        for (Array& s : shapes)
            UNO_flipRangeY(s);
        shapesChanged = true;
        flipY = on;
    }
    return true;
}

void UNO_Shapes_EditController::updatePaletteStates(std::vector<CurvePaletteItem>& items) {
    // The base runs first so that the cases below override its states; items with other codes keep
    // what it gave them.
    UNO_Curve_BaseController::updatePaletteStates(items);
    for (CurvePaletteItem& item : items) {
        switch (item.identifier) {
        case ToolCode::GX:
        case ToolCode::GY:
            item.enabled = true;
            break;
        case ToolCode::ShapeAutoFlip:
            item.enabled = true, item.checked = placeTool.autoFlip;
            break;
        case ToolCode::ShapeFlipX:
            item.enabled = true, item.checked = flipX;
            break;
        case ToolCode::ShapeFlipY:
            item.enabled = true, item.checked = flipY;
            break;
        default:
            break;
        }
    }
}
