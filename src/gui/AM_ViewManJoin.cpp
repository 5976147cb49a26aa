// The manager's side of the control base: creation, registration, the selection chain, edit
// commands from menus and the undo buttons.
#include "gui/AM_ViewMan.h"

#include "graphics/AM_Graphic.h"
#include "gui/AM_ViewControl.h"

// Null means either that the factory made nothing or that it made an object of another kind, so
// callers have a single result to test.
AM_ViewControl* AM_ViewMan::createControl(const char* typeName, const AM_Rect* rect) {
    AM_GuiObject* made = createControlObject(typeName, rect);
    auto* control = dynamic_cast<AM_ViewControl*>(made);
    if (made && !control) delete made; // a factory that made no control
    return control;
}

// The parent may be null: initialize registers the edit root pane that way.
void AM_ViewMan::registerControl(AM_ViewControl* control, AM_ViewControl* parent) {
    if (!control) return;
    registerControlObject(control, parent);
    // A later key receiver replaces an earlier one.
    if (control->isKeyReceiver()) input.setKeyReceiver(control);
    if (control->getMessageMask() & AM_ViewControl::kStateWantsTimer) updateTimerChain();
    if (control->getMessageMask() & AM_ViewControl::kStateDisplayChain) updateDisplayChain();
}

AM_ViewControl* AM_ViewMan::getSelectionHead() const {
    return dynamic_cast<AM_ViewControl*>(selectionHead);
}

void AM_ViewMan::setSelectionHead(AM_ViewControl* control) {
    // Only the head pointer changes here. The selected state of the controls and the links between
    // them stay as they are.
    selectionHead = control;
}

void AM_ViewMan::placeCreatedControl(AM_GuiObject* control, const AM_Rect& bounds) {
    if (auto* c = dynamic_cast<AM_ViewControl*>(control)) c->setBounds(bounds);
}

bool AM_ViewMan::isControlSelected(AM_GuiObject* control) const {
    auto* c = dynamic_cast<AM_ViewControl*>(control);
    return c && c->isSelected();
}

// Null ends the walk over the selection, as does an object that is no AM_ViewControl.
AM_GuiObject* AM_ViewMan::nextSelected(AM_GuiObject* control) const {
    auto* c = dynamic_cast<AM_ViewControl*>(control);
    return c ? c->getNextSelected() : nullptr;
}

// The position and the context value come from the popup table and not from the arguments, so the
// table must still describe the menu the command was chosen from. The context is the value of the
// table's first entry, not of the chosen one. A null item is allowed: the control then gets false
// and no data.
bool AM_ViewMan::dispatchEditCommand(AM_GuiObject* control, int32_t command, int32_t subValue,
                                     int32_t extraValue, const AM_ViewMenuItem* item) {
    (void)subValue, (void)extraValue;
    auto* c = dynamic_cast<AM_ViewControl*>(control);
    if (!c) return false;
    const int32_t context = menuTable.getItem(0).value;
    return c->handleEditCommand(static_cast<float>(menuTable.getX()), static_cast<float>(menuTable.getY()),
                                context, item != nullptr, static_cast<uint32_t>(command),
                                item ? item->data : nullptr);
}

void AM_ViewMan::showUndoState(AM_GuiObject* button, AM_Graphic* highlight) {
    auto* c = dynamic_cast<AM_ViewControl*>(button);
    if (!c) return;
    c->setGraphic(highlight, 0);
    c->invalidate();
}
