// Decides on each GUI timer tick whether a data graph redraws: a steady rate without a refresh trigger,
// a burst after each change of the trigger with one, and a redraw at least every third tick.
#include "editors/AM_DataGraphRefresh.h"

bool AM_DataGraphRefresh::tick(bool eco, bool hasTrigger, float trigger, int redrawsBeforeStandby,
                               bool metersChanged) {
    bool redraw = metersChanged;
    if (--idle < 1)
        redraw = true;
    else if (idle > 120)
        idle = 120;
    const int reload = eco ? 2 : 1;
    if (!hasTrigger) {
        if (--divider < 1 || pathEmpty) {
            divider = reload;
            redraw = true;
        }
    } else {
        if (trigger != lastTrigger || pathEmpty) {
            pending = eco ? 1 : redrawsBeforeStandby;
            lastTrigger = trigger;
        }
        bool step = burstActive;
        if (pending > 0) {
            burstActive = true;
            --pending;
            step = true;
        }
        if (step && --divider < 1) {
            burstActive = false;
            divider = reload;
            redraw = true;
        }
    }
    if (divider > 2) divider = 2;
    if (redraw) idle = 3;
    return redraw;
}
