// The paint colour of one filled shape part at an opacity: below 1 a temporary deep copy of the
// colour (stops included) carries the scaled alpha, so the named colour itself never changes;
// opacity 0 paints nothing. The copy is dropped, and the context's paint colour reset, when the
// part is done.
#pragma once

#include <memory>

class AM_Colour;
class AM_Context;
struct AM_Point;

class AM_ShapePaint {
public:
    AM_ShapePaint(AM_Context& context, AM_Colour* colour, float opacity);
    ~AM_ShapePaint();
    AM_ShapePaint(const AM_ShapePaint&) = delete;
    AM_ShapePaint& operator=(const AM_ShapePaint&) = delete;

    // What to paint with; nullptr when nothing is to be drawn (no colour or opacity 0).
    AM_Colour* colour() const { return use; }
    bool isCopy() const { return copy != nullptr; }
    // Makes the paint colour the context's colour (a gradient copy paints as a gradient).
    void select();
    // Fills the polygon in the paint colour; nothing without one.
    void fill(const AM_Point* points, int count);

private:
    AM_Context& context;
    std::unique_ptr<AM_Colour> copy;
    AM_Colour* use = nullptr;
};
