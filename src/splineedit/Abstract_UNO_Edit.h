// The curve editing tools and the snapping grid.
//
// A tool edits the curve a controller hands it (curve coordinates: x from 0 to the curve's x extent,
// y 0 at the bottom to 1 at the top) in place. The controller decides which tool a press reaches and
// calls setPoint / setSegment / setHandle, then mouseDown, mouseDrag and dragDelta for every drag
// step, and mouseUp or click at the release. Before each drag step of a tool that restoresSnapshot
// the controller puts the curve back as it was at the press, so such a tool computes every step from
// the press state and the whole travel. Tools answer "handled" with a bool; a refused edit changes
// nothing. GUI thread only.
#pragma once

#include "spline/UnoSplineArray.h"

#include <string>

// The hit kinds the controllers pass to getHelp.
enum UNO_HitKind : int { kHitPoint = 0, kHitSegment = 1, kHitHandle = 2, kHitMorphVector = 3, kHitEmpty = 4 };

// The cursor a tool shows when it has none of its own.
extern const char* const kUNO_DefaultCursor; // "System.Arrow"

class Abstract_UNO_Edit {
public:
    virtual ~Abstract_UNO_Edit() = default;

    // The help text for the hit kind, or nullptr; fills cursorName where the tool has a cursor.
    // The default sets the default cursor and gives no text.
    virtual const char* getHelp(int hitKind, std::string& cursorName);

    virtual bool obeysAxisConstraint() const { return false; }
    virtual bool restoresSnapshot() const { return false; }
    virtual bool snapsOnPress() const { return false; }
    virtual bool snapsOnDrag() const { return false; }

    virtual bool mouseDown(UnoSpline::Vec2) { return false; }
    virtual bool mouseDrag(UnoSpline::Vec2) { return false; }
    virtual bool mouseUp(UnoSpline::Vec2) { return false; }
    // The pointer's travel since the press in units of 200 pixels, dy positive upward.
    virtual bool dragDelta(float, float) { return false; }
    // A release without a drag.
    virtual bool click() { return false; }
    virtual bool isEnabled() { return true; }

    virtual void setPoint(int) {}
    // start and end are point positions; t the segment parameter of the press.
    virtual void setSegment(int, int, float) {}
    // side 0 in-handle, 1 out-handle, 2 morph vector.
    virtual void setHandle(int, int) {}
    // The rectangle to show over the curve (curve coordinates), while the tool has one.
    virtual bool overlayRect(UnoSpline::Box&) { return false; }

    UnoSpline::Array* curve = nullptr; // set by the controller, not owned
};

// Grid lines over the curve box and the snap to them.
class Abstract_UNO_Grid {
public:
    virtual ~Abstract_UNO_Grid() = default;
    // Number of vertical lines from 0 up to x; also the index of the first line right of x.
    virtual int columnCountTo(float x) const = 0;
    virtual float columnX(int i) const = 0;
    virtual void columnLabel(int i, char* text, int size) const = 0;
    virtual int rowLineCount() const = 0;
    virtual float rowY(int i) const = 0;
    // Rows are labelled top down: 1 - rowY.
    virtual void rowLabel(int i, char* text, int size) const = 0;
    virtual UnoSpline::Vec2 snap(UnoSpline::Vec2 position, bool snapX, bool snapY) const = 0;
};

class UNO_Grid_NormalizedAdjustable : public Abstract_UNO_Grid {
public:
    int columnCountTo(float x) const override;
    float columnX(int i) const override;
    void columnLabel(int i, char* text, int size) const override;
    int rowLineCount() const override;
    float rowY(int i) const override;
    void rowLabel(int i, char* text, int size) const override;
    UnoSpline::Vec2 snap(UnoSpline::Vec2 position, bool snapX, bool snapY) const override;

    int columns = 16;
    int rows = 4;
};

namespace UNO_Selection {
// Every point loses Selected and SegmentSelected.
void deselectAll(UnoSpline::Array& curve);
void selectAll(UnoSpline::Array& curve);
int selectedCount(const UnoSpline::Array& curve);
// 0 select, 1 toggle, 2 deselect; twins of a closed curve follow.
void apply(UnoSpline::Array& curve, int index, int operation);
} // namespace UNO_Selection
