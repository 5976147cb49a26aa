// Freehand painting of a curve: the stroke's samples are previewed as straight segments while
// dragging and fitted with Bezier segments at the release.
#pragma once

#include "splineedit/Abstract_UNO_Edit.h"

#include <vector>

class UNO_Paint_Tool : public Abstract_UNO_Edit {
public:
    // Past this many unreduced samples the stroke is thinned.
    static constexpr int kReduceAfter = 30;

    const char* getHelp(int hitKind, std::string& cursorName) override;
    bool restoresSnapshot() const override { return true; }
    bool mouseDown(UnoSpline::Vec2 position) override;
    bool mouseDrag(UnoSpline::Vec2 position) override;
    bool mouseUp(UnoSpline::Vec2 position) override;

    float pressX = 0, pressY = 0;
    int reducedUpTo = 0;
    std::vector<UnoSpline::Vec2> samples;

private:
    UnoSpline::Vec2 clampToCurve(UnoSpline::Vec2 p) const;
    void reduce();
    void preview();
};
