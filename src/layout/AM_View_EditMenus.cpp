#include "layout/AM_View_EditMenus.h"

AM_View_EditMenus::AM_View_EditMenus(AM_IViewMan* viewMan, const AM_Rect& rect) : AM_ViewControl(viewMan, rect) {
    setFactory(&create);
}

AM_GuiObject* AM_View_EditMenus::create(AM_IViewMan* viewMan) { return new AM_View_EditMenus(viewMan); }

void AM_View_EditMenus::bindColourComponent(AM_ViewControl* newOwner, AM_Colour* newColour, int newComponent) {
    mode = kModeColourComponent;
    owner = newOwner;
    colour = newColour;
    component = newComponent;
    invalidate();
}

bool AM_View_EditMenus::acceptsDrop(float, float, const char*) { return false; }

void AM_View_EditMenus::drop(float, float, void*, const char*) {}
