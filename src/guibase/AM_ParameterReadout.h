// One of the view manager's two parameter readouts: what a control or graphic shows while a value
// is hovered or dragged, filled by the writer and passed on to the display chain when published.
#pragma once

#include <cstdint>

struct AM_ParameterReadout {
    const void* reference = nullptr; // the writer's module name or the object itself
    int32_t state = 0;               // written by publishParameterReadout
    char key[64] = {};
    char text[128] = {};
};
