// The curve controllers: the objects that route the spline editor's mouse events to the tools,
// keep the press snapshot, snap to the grid, constrain movement to one axis, paint curves, grid and
// tool overlay, report palette states and collect the hover help. One controller serves each mode
// of the editor (edit, shapes, morph); the editor forwards its events to the current one.
//
// Points are screen pixels. A press finds the mapping (the curve's area) under the pointer and what
// it hits there, and makes one tool current: handle, then morph vector, point, segment, empty area.
#pragma once

#include "foundation/AM_DropEffect.h"
#include "spline/CurveViewMapping.h"
#include "splineedit/Abstract_UNO_Edit.h"
#include "splineedit/UNO_FunctionTool.h"
#include "splineedit/UNO_PointTools.h"

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

class AM_Colour;
class AM_Context;
class AM_IViewMan;

// The editor's colour slots, in its slot order.
enum CurveColourSlot : int {
    kColourBackground,
    kColourBorder,
    kColourGrid,
    kColourLoop,
    kColourDot,
    kColourDotSelect,
    kColourDotShadow,
    kColourLine,
    kColourLineSelect,
    kColourLineHilite,
    kColourLineShadow,
    kColourKnots,
    kColourMorphVectors,
    kColourSelectRect,
    kColourToolTipText,
    kColourToolTipBG,
    kColourGuideCurve1,
    kColourGuideCurve2,
    kColourGuideCurve3,
    kColourSlotCount
};
using CurveColourSet = std::array<AM_Colour*, kColourSlotCount>;
// The set's colour of the slot, or where it has none the view manager's colour of that name.
AM_Colour* UNO_curveColourOf(AM_IViewMan* viewMan, const CurveColourSet* set, int slot, const char* name);

// The editor's three standard tools, shared by the controllers.
struct UNO_StandardTools {
    UNO_Point_Tool pointTool;
    UNO_SelectionRectangle selectionRectangle;
    UNO_P2PSelector pointToPoint;
};

struct ToolBinding {
    Abstract_UNO_Edit* pointTool = nullptr;
    Abstract_UNO_Edit* segmentTool = nullptr;
    Abstract_UNO_Edit* backgroundTool = nullptr;
    Abstract_UNO_Edit* handleTool = nullptr;
    Abstract_UNO_Edit* morphVectorTool = nullptr;
};

struct HelpEntry {
    const char* text = nullptr;
    int actionKind = 0; // 7 point, 8 segment, 9 handle, 10 morph vector, 13 empty area
    std::string cursorName;
};

// The state of one palette item as a controller reports it.
struct CurvePaletteItem {
    int identifier = 0;
    bool enabled = false;
    bool selectable = false; // one of a set of tools
    bool push = false;       // a command
    bool checked = false;
    int value = 0;
};

struct CurvePainter {
    AM_Colour* segmentColour = nullptr;
    AM_Colour* selectedSegmentColour = nullptr;
    AM_Colour* currentSegmentColour = nullptr;
    float lineWidth = 2.0f;
    AM_Colour* pointColour = nullptr;
    AM_Colour* spareColour = nullptr;
    AM_Colour* selectedPointColour = nullptr;
    AM_Colour* handleColour = nullptr;
    AM_Colour* gridColour = nullptr;
    float pointRadius = 3.0f;
    bool showPoints = true;
    bool showSelection = true;
    bool showHandles = false;

    void drawGrid(AM_Context& context, const CurveViewMapping& mapping, const Abstract_UNO_Grid* grid) const;
    // currentStart and currentEnd: the highlighted segment's point positions, or -1.
    void drawSegments(AM_Context& context, const CurveViewMapping& mapping, int currentStart,
                      int currentEnd) const;
    void drawPoints(AM_Context& context, const CurveViewMapping& mapping) const;
};

class Abstract_UNO_EditController {
public:
    virtual ~Abstract_UNO_EditController() = default;
    virtual void attach(AM_IViewMan* viewMan, const CurveColourSet* colours) = 0;
    // secondCurve is the morph target (the morph controller) or ignored.
    virtual void setView(const AM_Rect& area, UnoSpline::Array* curve, UnoSpline::Array* secondCurve,
                         float rangeLow, float rangeHigh) = 0;
    virtual CurveViewMapping* activeMapping(UnoSpline::Vec2 point, ToolBinding& binding) = 0;
    virtual bool contextPress(UnoSpline::Vec2 point, std::vector<int>& codes) = 0;
    virtual bool mouseDown(UnoSpline::Vec2 point, bool addToSelection, bool rightButton) = 0;
    // dx, dy: travel since the press in units of 200 pixels, dy positive upward.
    virtual void mouseDrag(UnoSpline::Vec2 point, float dx, float dy) = 0;
    virtual void mouseUp(UnoSpline::Vec2 point, bool dragged) = 0;
    virtual void paint(AM_Context& context) = 0;
    virtual bool selectCode(int code, int value) = 0;
    virtual void updatePaletteStates(std::vector<CurvePaletteItem>& items) = 0;
    virtual bool prepareCode(int code, int apply) = 0;
    virtual const std::vector<HelpEntry>& collectHelp(UnoSpline::Vec2 point) = 0;
    virtual UnoSpline::Array* getCurrentAudibleCurve() = 0;
    virtual int currentCode() const = 0;
    virtual void setCurrentTool(Abstract_UNO_Edit* tool) = 0;
    virtual Abstract_UNO_Edit* getCurrentTool() const = 0;
    virtual void setGrid(Abstract_UNO_Grid* grid) = 0;
    // Sorts with renumbering and marks the selected segments; their number.
    virtual int sortAndMarkSegments(UnoSpline::Array& curve) = 0;
};

class UNO_Curve_BaseController : public Abstract_UNO_EditController {
public:
    // Presses this far outside the area still reach the tools; the grid captures within kSnapPixels.
    static constexpr float kPressMargin = 20.0f;
    static constexpr float kSnapPixels = 5.0f;
    static constexpr uint32_t kOverlayColour = 0xFFFFFF20;

    bool contextPress(UnoSpline::Vec2 point, std::vector<int>& codes) override;
    bool mouseDown(UnoSpline::Vec2 point, bool addToSelection, bool rightButton) override;
    void mouseDrag(UnoSpline::Vec2 point, float dx, float dy) override;
    void mouseUp(UnoSpline::Vec2 point, bool dragged) override;
    bool selectCode(int code, int value) override;
    void updatePaletteStates(std::vector<CurvePaletteItem>& items) override;
    bool prepareCode(int code, int apply) override;
    const std::vector<HelpEntry>& collectHelp(UnoSpline::Vec2 point) override;
    int currentCode() const override { return currentCodeValue; }
    void setCurrentTool(Abstract_UNO_Edit* tool) override { currentTool = tool; }
    Abstract_UNO_Edit* getCurrentTool() const override { return currentTool; }
    void setGrid(Abstract_UNO_Grid* g) override { grid = g; }
    int sortAndMarkSegments(UnoSpline::Array& curve) override;

    // The grid's snap of a raw curve position, each axis taken only within kSnapPixels on screen.
    UnoSpline::Vec2 snapped(UnoSpline::Vec2 raw) const;
    void paintOverlay(AM_Context& context) const;

    std::vector<HelpEntry> helpEntries;
    CurveViewMapping* currentMapping = nullptr;
    Abstract_UNO_Edit* currentTool = nullptr;
    Abstract_UNO_Grid* grid = nullptr;
    CurveHit pressHit;
    CurveHit contextHit;
    float pressX = 0, pressY = 0;
    bool segmentHighlighted = false;
    bool snapX = true, snapY = true;
    bool allowX = true, allowY = true;
    std::unique_ptr<UnoSpline::Array> snapshot = std::make_unique<UnoSpline::Array>();
    UNO_StandardTools* standardTools = nullptr; // the editor's
    std::map<int, ToolBinding> bindings;
    std::map<int, std::unique_ptr<UNO_Function_Tool>> functionTools;
    int currentCodeValue = 0;
    bool initialised = false;

protected:
    void makeCurrent(Abstract_UNO_Edit* tool, CurveViewMapping& mapping);
    UnoSpline::Vec2 constrained(UnoSpline::Vec2 point, float* dx, float* dy) const;
    void prepareFunctionTool(UNO_Function_Tool& tool);
};
