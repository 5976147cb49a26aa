// What GUI objects ask of the view manager that owns them: the running number and the colour
// registry. The view manager implements it; tests implement it with a real colour tree.
#pragma once

#include <cstdint>

class AM_Colour;

class AM_IViewMan {
public:
    virtual ~AM_IViewMan() = default;
    // Returns the running counter and adds 1.
    virtual int32_t nextRunningNumber() = 0;
    // nullptr gives the colour root; otherwise the first colour of that name, depth first over the
    // colour list and every gradient's stops; nullptr when there is none.
    virtual AM_Colour* findColour(const char* name) = 0;
    // Registers the colour with the manager's object host and appends it to the colour list
    // (it becomes the root of an empty list). The list owns it from then on.
    virtual void addColour(AM_Colour* colour) = 0;
};
