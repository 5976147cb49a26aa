// The message box that asks before the info display loads the init preset; it runs only if that display
// is still in the view tree.
#include "controls/AM_View_InitPlugiStateMessageBox.h"

#include "controls/AM_View_InfoDisplay.h"
#include "foundation/AM_Log.h"
#include "gui/AM_ViewMan.h"

AM_View_InitPlugiStateMessageBox::AM_View_InitPlugiStateMessageBox(AM_ViewMan* manager,
                                                                   AM_View_InfoDisplay* infoDisplay)
    : AM_View_BaseModalMessageBox("Load Init Preset?", "Beware, current setting will be lost!", "OK",
                                  AM_View_ModalMessageLayout::twoButton(), manager),
      display(infoDisplay), displayName(infoDisplay ? infoDisplay->getName() : "") {}

void AM_View_InitPlugiStateMessageBox::onConfirmButtonClicked() {
    markDone();
    // The skin may have been reloaded while the box was up: only a display still in the tree runs.
    AM_Tree* top = getViewMan() ? getViewMan()->getRootControl() : nullptr;
    if (display && top && AM_GuiObject::findDescendantByName(top, displayName.c_str()) == display)
        display->initPluginState();
}

void AM_View_InitPlugiStateMessageBox::onDisagreeButtonClicked() {
    markDone();
    AM_printMessage("onDisagreeButtonClicked");
}
