// The segment selector ("SegmentSelector"): four rows of eight on/off segments, each row an 8-bit
// mask of one integer parameter, with a running position per row from four meter parameters.
// Clicks toggle a segment, drags paint the pressed segment's new state across the row. Either
// every row is edited on its own line, or one row, chosen through four listener ports that row
// buttons connect to, is edited through any line. Lit segments fade out softly on the timer.
//
// Threads: editor thread only.
#pragma once

#include "gui/AM_ViewControl.h"

class AM_View_SegmentSelector : public AM_ViewControl {
public:
    static constexpr const char* kTypeName = "SegmentSelector";
    static constexpr int kRows = 4, kSegments = 8;
    enum Layout : int32_t { kLayoutRows = 0, kLayout2x2 = 1 };
    enum Shape : int32_t { kSquare = 0, kCircle = 1 };
    enum Colour : int { kColourBackground = 0, kColourBorder, kColourSelectFrame, kColourRow1 };
    enum Graphic : int { kGraphicBackground = 0, kGraphicRow1 };

    explicit AM_View_SegmentSelector(AM_IViewMan* viewMan, const AM_Rect& rect = {0.0f, 0.0f, 256.0f, 64.0f});
    ~AM_View_SegmentSelector() override;
    const char* getTypeName() const override { return kTypeName; }

    void setPortValue(int32_t n, const void* value) override;
    void listenerValueChanged(int n, const void* value) override;
    bool mouseDown(float x, float y, uint32_t modifiers) override;
    void mouseDrag(float x, float y, uint32_t modifiers) override;
    void mouseMoved(float x, float y) override;
    void mouseExited() override;
    void timer() override;
    void paint(AM_Context& context) override;
    int listProperties(AM_ViewProperty* out, int capacity) override;

    // Row r's button switched to on (v) or off.
    void listenerChanged(int row, bool on);
    // Writes the row buttons: 1 for the current row, the all-rows state for the others.
    void validateRowSelect();
    // Segment j of row i: its cell, or with the handle the drawn handle inside it.
    AM_Rect segmentRect(int segment, int row, bool withHandle) const;
    // Moves the brightness one tick towards the targets; true when any changed.
    bool animate();
    void paintSegment(AM_Context& context, int row, int segment);

    bool isOn(int row, int segment) const { return state[row][segment]; }
    float getBrightness(int row, int segment) const { return brightness[row][segment]; }
    int getMeterPosition(int row) const { return meterPosition[row]; }
    bool isAllRows() const { return allRows; }
    int getCurrentRow() const { return currentRow; }
    int getHoveredRow() const { return hoveredRow; }
    int getHoveredSegment() const { return hoveredSegment; }

    int32_t layout = kLayout2x2, handleShape = kSquare;
    float handleWidth = 100.0f, handleHeight = 100.0f, handleXOff = 0.0f, handleYOff = 0.0f;
    float pinchX = 0.0f, pinchY = 0.0f, mouseOverInset = 0.5f;
    float valueHigh = 0.7f, valueLow = 0.1f, softFade = 0.1f;

private:
    // The cell under the point (row taken as the current row when not all rows); false for none.
    bool cellAt(float x, float y, int& row, int& segment) const;
    float level(int row, int segment) const;
    float target(int row, int segment) const;

    bool state[kRows][kSegments] = {};
    float brightness[kRows][kSegments] = {};
    int meterPosition[kRows] = {-1, 0, 0, 0};
    bool allRows = true;
    int currentRow = 0;
    int hoveredRow = -1, hoveredSegment = -1;
    bool paintValue = false;
    float lastX = 0.0f, lastY = 0.0f;
    bool writingListeners = false;
};
