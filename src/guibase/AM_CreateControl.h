// The one factory of every control type: the registry of types makes a script's controls through
// it and a control keeps it (setFactory) to make its clones.
#pragma once

#include "guibase/AM_IViewMan.h"

// Nothing to prepare: the default step before a control is made.
inline int AM_prepareNothing(AM_IViewMan& viewMan) {
    (void)viewMan;
    return 0;
}

// A new Control(viewMan), after prepare(*viewMan) installed what the type draws with (with a
// manager only). Each instance has one address, by which the registry also finds the type's size.
template <class Control, auto prepare = &AM_prepareNothing>
AM_GuiObject* AM_createControl(AM_IViewMan* viewMan) {
    if (viewMan) prepare(*viewMan);
    return new Control(viewMan);
}
