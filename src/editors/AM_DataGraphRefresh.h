// When a data graph redraws on the GUI timer: every tick (every second in "eco") without a
// refresh trigger; with one, a burst of redraws after each change of its value, and at least
// every third tick regardless.
#pragma once

struct AM_DataGraphRefresh {
    int idle = 0;
    int divider = 0;
    float lastTrigger = 0.0f;
    int pending = 0;
    bool burstActive = false;
    bool pathEmpty = true; // set by the caller after each rebuild

    // One tick; true when the graph is to be rebuilt and redrawn. metersChanged: a highlight
    // input moved since the last tick.
    bool tick(bool eco, bool hasTrigger, float trigger, int redrawsBeforeStandby, bool metersChanged);
};
