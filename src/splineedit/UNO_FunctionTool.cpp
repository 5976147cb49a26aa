// The function tool: a menu or palette action run on the target point, once, on the target itself or
// once per selected run, and whether it is enabled there.
#include "splineedit/UNO_FunctionTool.h"

#include "foundation/AM_Log.h"

#include <utility>
#include <vector>

void UNO_Function_Tool::setPoint(int index) {
    AM_printMessage("setDraggedPoint %d", index);
    targetPoint = index;
    secondIndex = -1;
}

void UNO_Function_Tool::setSegment(int startIndex, int endIndex, float) {
    if (targetPoint < 0) targetPoint = startIndex;
    secondIndex = endIndex;
}

void UNO_Function_Tool::runAction() {
    if (action && curve) action(*curve);
}

bool UNO_Function_Tool::testEnabled() {
    return !test || !curve || test(*curve);
}

bool UNO_Function_Tool::mouseDown(UnoSpline::Vec2) {
    if (!curve) return false;
    UnoSpline::Array& c = *curve;
    const bool validTarget = targetPoint >= 0 && targetPoint < c.numPoints;
    if (mode == 1 && validTarget && !c.points[targetPoint].has(UnoSpline::Selected)) {
        // The action works on the target alone, as if it were the selection.
        const int id = c.points[targetPoint].getIndexUnsorted();
        c.setSelected(targetPoint, true);
        c.rangeStart = c.rangeEnd = targetPoint;
        runAction();
        const int at = c.findByIndexUnsorted(id);
        if (at >= 0) c.setSelected(at, false);
        c.rangeStart = 0, c.rangeEnd = -1;
    } else if (mode == 2) {
        std::vector<std::pair<int, int>> runs;
        if (c.collectSelectedRuns(runs)) {
            runAction();
        } else {
            for (const auto& run : runs) {
                const int from = c.findByIndexUnsorted(run.first), to = c.findByIndexUnsorted(run.second);
                if (from < 0 || to < 0) continue;
                c.rangeStart = from, c.rangeEnd = to;
                runAction();
            }
        }
        c.rangeStart = 0, c.rangeEnd = -1;
    } else {
        runAction();
    }
    c.sortPoints(1);
    targetPoint = -1;
    return true;
}
