// The range slider ("RangeSlider"): selects a sub-range (low, high) of 0..rangeMax with two
// triangular handles, an optional draggable middle bar, paging clicks with an animated slide, wheel
// scrolling and a double-click zoom. It drives up to eight clients and can write its ends, a zoom
// and a scroll position into four parameters.
//
// Threads: editor thread only.
#pragma once

#include "controls/iRangeSliderClient.h"
#include "gui/AM_ViewControl.h"

#include <cstdint>

// Keeps the range, its limits and the state of one pointer gesture or slide. mouseDown chooses the
// dragged part and records the start values that mouseDrag builds on, while startAutoSlide records
// a target that timer approaches step by step. The limits start at 0..100 and are replaced
// whenever a client connects or passes itself to setRange as the source. The clients are not
// owned; each holds a pointer back to this slider.
class AM_View_RangeSlider : public AM_ViewControl {
public:
    static constexpr const char* kTypeName = "RangeSlider";
    static constexpr int kMaxClients = 8;
    // Held at the press it makes the whole drag fine; on the wheel it is checked for each step.
    static constexpr uint32_t kShift = 1;
    static constexpr uint32_t kClientCommand = 16;
    // Says which ends mouseDrag moves; with kNothing a drag has no effect.
    enum DragPart { kBoth = 0, kLow = 1, kHigh = 2, kNothing = 3 };

    explicit AM_View_RangeSlider(AM_IViewMan* viewMan, const AM_Rect& rect = {0.0f, 0.0f, 24.0f, 103.0f});
    ~AM_View_RangeSlider() override;
    const char* getTypeName() const override { return kTypeName; }

    void onDoubleClick(float x, float y, uint32_t modifiers) override;
    bool mouseDown(float x, float y, uint32_t modifiers) override;
    void mouseDrag(float x, float y, uint32_t modifiers) override;
    void mouseUp(float x, float y, uint32_t modifiers) override;
    void mouseWheel(float x, float y, uint32_t modifiers, float step) override;
    void timer() override;
    bool handleEditCommand(float x, float y, int32_t mode, bool chosen, uint32_t item,
                           void* pointer) override;
    void buildEditMenu(float x, float y, bool open) override;
    void paint(AM_Context& context) override;
    void writeProperties(std::FILE* file) override;
    void readProperty(const char* propertyName, int32_t id, const char* value) override;
    int listProperties(AM_ViewProperty* out, int capacity) override;

    float lowPosition();
    float highPosition();
    float getLow();
    float getHigh();
    float valueAtPoint(float x, float y) const;
    void autoSlideStep();
    void startAutoSlide(float step);
    void stopAutoSlide();
    void setRange(float newLow, float newHigh, void* source);
    void updateZoomScroll();
    void connectClient(iRangeSliderClient* client, bool connect);
    bool isClient(const iRangeSliderClient* client) const;

    AM_Rect lowHandle();
    AM_Rect highHandle();
    AM_Rect middleBar();
    int32_t getDragPart() const { return dragPart; }
    float getSlideStep() const { return slideStep; }
    float getMinSpan() const { return minSpan; }
    float getRangeMax() const { return rangeMax; }
    bool isVertical() const { return vertical; }
    // These setters only store the value and do not request a repaint.
    void setVertical(bool on) { vertical = on; }
    void setFlipTriangles(bool on) { flipTriangles = on; }
    void setDragMiddle(bool on) { dragMiddle = on; }
    void setSlidable(bool on) { slidable = on; }
    void setTriangleHeight(float h) { triangleHeight = h; }
    void setGlueDistance(float d) { glueDistance = d; }

private:
    void refreshLimits(iRangeSliderClient* client);
    void store(int port, float& field, float v);
    void tellClients(const void* except);
    bool bothEndsBound() const { return ports[0].parameter && ports[1].parameter; }

    bool fineDrag = false;
    bool vertical = true;
    bool flipTriangles = false;
    bool dragMiddle = false;
    bool slidable = false;
    float triangleHeight = 6.0f;
    // Measured along the slider from the centre of a handle, not from its edge.
    float glueDistance = 12.0f;
    float dragStartLow = 0.0f, dragStartHigh = 0.0f;
    float rangeMin = 0.0f;
    // Derived in refreshLimits: maxLow is rangeMax - minSpan and minHigh equals minSpan, so each
    // end leaves room for the smallest range.
    float maxLow = 100.0f;
    float minHigh = 0.0f;
    float rangeMax = 100.0f;
    float minSpan = 0.0f;
    int32_t dragPart = 0;
    float pressX = 0.0f, pressY = 0.0f;
    bool dragging = false;
    float low = 0.0f, high = 100.0f;
    iRangeSliderClient* clients[kMaxClients] = {};
    // slideStep is signed and gives the direction, slideTarget is the final high value, and
    // slideSpan restores the exact width on the last tick.
    float slideStep = 0.0f, slideTarget = 0.0f, slideSpan = 0.0f;
    // True while savedLow and savedHigh hold the range to return to on the next double-click of
    // the bar.
    bool zoomSaved = false;
    float savedLow = 0.0f, savedHigh = 0.0f;
};
