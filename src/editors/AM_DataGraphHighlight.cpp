// Splits a data row into at most three strokes for its highlight: the part between the "Off" and "On"
// meter indices drawn wide, the rest dimmed.
#include "editors/AM_DataGraphHighlight.h"

#include <algorithm>

namespace AM_DataGraph {

int highlightStrokes(int count, int on, int off, HighlightStroke out[3]) {
    if (count < 1) return 0;
    on = std::clamp(on, 0, count - 1);
    off = std::clamp(off, 0, on);
    if (off >= on) on = off = 0;
    int n = 0;
    if (off > 0) {
        out[n++] = {0, off, true, false};
        if (off < on) out[n++] = {off, on - 1, false, true};
    } else if (on > 0) {
        out[n++] = {0, on - 1, false, true};
    }
    if (on < count - 2) {
        if (on < 1)
            out[n++] = {0, count - 1, true, true};
        else
            out[n++] = {on - 1, count - 1, true, false};
    }
    return n;
}

} // namespace AM_DataGraph
