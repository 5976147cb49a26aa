// The highlighted part of a data row: between the "Off" and "On" meter indices the row is drawn
// in "Value" at the graph's line width, outside it in "Value2" at width 1.
#pragma once

namespace AM_DataGraph {

struct HighlightStroke {
    int first, last; // point indices, both drawn
    bool dimmed;     // "Value2" at width 1 (or at the graph width when wide is set)
    bool wide;       // at "Line Width Graph"
};

// Up to three strokes for a row of count points; returns how many.
int highlightStrokes(int count, int onIndex, int offIndex, HighlightStroke out[3]);

} // namespace AM_DataGraph
