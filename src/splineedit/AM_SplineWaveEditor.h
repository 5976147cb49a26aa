// The older curve editor ("SplineWave"): edits the first curve of its own segment container, an
// ordered function of x. Points are picked and dragged with the mouse (a point passing its neighbour
// re-inserts itself where it lands, one dragged past either end is deleted), control points of free
// segments are dragged inside their segment, and a right-click menu deletes the selection.
// The ports "Spline" and "ZoomX" exist for layouts but carry nothing. Editor thread only.
#pragma once

#include "graphics/AM_Point.h"
#include "gui/AM_ViewControl.h"
#include "spline/SplineContainer.h"

#include <cstdint>
#include <vector>

class AM_SplineWaveEditor : public AM_ViewControl {
public:
    static constexpr const char* kTypeName = "SplineWave";
    static constexpr uint32_t kDeleteSelected = 5;
    enum : int { kDragNone = 0, kDragCurveStart = 1, kDragPoint = 2, kDragControl1 = 3, kDragControl2 = 4 };

    explicit AM_SplineWaveEditor(AM_IViewMan* viewMan, const AM_Rect& rect = {0.0f, 0.0f, 256.0f, 64.0f});
    ~AM_SplineWaveEditor() override;
    const char* getTypeName() const override { return kTypeName; }

    bool mouseDown(float x, float y, uint32_t modifiers) override;
    void mouseDrag(float x, float y, uint32_t modifiers) override;
    bool handleEditCommand(float x, float y, int32_t mode, bool chosen, uint32_t item,
                           void* pointer) override;
    void paint(AM_Context& context) override;

    virtual void moveSelection(float dx, float dy);
    virtual int hitTest(const AM_Point& point);
    virtual AM_Rect drawArea() const;
    virtual AM_Point curveToScreen(const AM_Point& point, float length) const;
    virtual AM_Point screenToCurve(const AM_Point& point, float length) const;
    virtual void drawCurve(int curve, AM_Context& context);
    virtual void drawSegmentOutline(const SplineSegment& segment, const AM_Rect& rect, AM_Context& context);
    virtual void drawPoints(int curve, AM_Context& context);
    virtual void drawSegmentSampled(const SplineSegment& segment, const AM_Rect& rect, AM_Context& context);

    SplineContainer& container() { return Splines; }
    const SplineContainer& container() const { return Splines; }
    int dragMode() const { return draggingMode; }
    int hitSegment() const { return hitSegmentIndex; }
    int currentCurve() const { return curveIndex; }

    // The most points one polyline of drawCurve holds; wider segments go on in a further polyline.
    static constexpr int kPolylinePoints = 2048;

private:
    bool anyPointSelected() const;
    void clearSelection();
    void setPointSelected(int point, bool on);
    // Merges the two segments at the point and marks the freed top record unused.
    void mergeAt(int start, int point);
    // Puts the moved point back at newX by splitting the segment it lands in; answers its new number.
    int reinsertAt(int start, float newX, float newY, const AM_Point& incoming, const AM_Point& outgoing,
                   bool rightward);

    SplineSegment work;
    SplineContainer Splines;
    SplineContainer pressCopy;
    float lineWidth = 3.0f;
    float pointRadius = 4.0f;
    float bottomMargin = 20.0f;
    float viewStart = 0.0f;
    float viewEnd = 1.0f;
    int curveIndex = 0;
    AM_Point pressPoint{};
    int draggingMode = kDragNone;
    int hitSegmentIndex = -1;
    std::vector<AM_Point> polyline;
};
