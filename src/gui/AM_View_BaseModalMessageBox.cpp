// The in-editor modal message box: loading its pane from a small layout script, filling title, text
// and buttons, and showing, hiding and closing it with the blocker pane.
#include "gui/AM_View_BaseModalMessageBox.h"

#include "foundation/AM_Log.h"
#include "gui/AM_ViewControl.h"
#include "gui/AM_ViewMan.h"
#include "guibase/AM_GuiObject.h"

#include <utility>

// Builds an in-editor message box by running its layout script under the blocker pane and then
// picking up the resulting controls by their fixed names. init has to succeed before show, since
// it fills the control pointers that show works on; hide and close act on the blocker alone.
// Closing destroys no controls: they stay in the tree until the next box's init removes them. The
// layout is kept by reference, so it must outlive the box.
AM_View_BaseModalMessageBox::AM_View_BaseModalMessageBox(std::string boxTitle, std::string boxText,
                                                         std::string boxConfirmText,
                                                         const AM_View_ModalMessageLayout& boxLayout,
                                                         AM_ViewMan* manager)
    : layout(boxLayout), title(std::move(boxTitle)), text(std::move(boxText)),
      confirmText(std::move(boxConfirmText)), viewMan(manager) {}

// Searches the whole tree below the root control. No manager, no root, no such name and an object
// that is not an AM_ViewControl all give nullptr.
AM_ViewControl* AM_View_BaseModalMessageBox::find(const char* controlName) const {
    AM_Tree* top = viewMan ? viewMan->getRootControl() : nullptr;
    return top ? dynamic_cast<AM_ViewControl*>(AM_GuiObject::findDescendantByName(top, controlName))
               : nullptr;
}

// ok is only ever cleared here, so one flag gathers the result of many calls and a single init
// logs all the missing controls.
AM_ViewControl* AM_View_BaseModalMessageBox::require(const char* controlName, bool& ok) const {
    AM_ViewControl* found = find(controlName);
    if (!found) {
        AM_printMessage(kMissingControlLine, controlName);
        ok = false;
    }
    return found;
}

void AM_View_BaseModalMessageBox::setLabel(AM_ViewControl* label, const std::string& value) {
    if (label) label->setText(value.c_str());
}

bool AM_View_BaseModalMessageBox::init() {
    blockerPane = viewMan ? viewMan->ensureModalBlocker() : nullptr;
    if (!blockerPane) {
        AM_printMessage(kMissingControlLine, kBlockerName);
        return false;
    }
    // The old pane has to go before the script runs: both boxes use the same control names, and
    // the lookups below could otherwise find the old controls.
    if (AM_ViewControl* previous = find("ModalMessageBoxPane")) {
        // The box shown before leaves with all its controls; nothing else points into it.
        previous->dispose(true, false);
        previous->unlinkFromTree();
        delete previous;
    }
    viewMan->resolvePlaceholder(getLayoutScript(), 0, false, kBlockerName);

    bool ok = true;
    boxPane = require("ModalMessageBoxPane", ok);
    // Without this button its pointers stay nullptr, which show skips.
    if (layout.hasAbortButton) {
        abortButton = require("ModalMessageAbortButton", ok);
        abortLabel = require("ModalMessageAbortLabel", ok);
        setLabel(abortLabel, getAbortText());
    }
    confirmButton = require("ModalMessageConfirmButton", ok);
    if (layout.hasDisagreeButton) {
        disagreeButton = require("ModalMessageDisagreeButton", ok);
        disagreeLabel = require("ModalMessageDisagreeLabel", ok);
        setLabel(disagreeLabel, getDisagreeText());
    }
    confirmLabel = require("ModalMessageConfirmLabel", ok);
    setLabel(confirmLabel, getConfirmText());
    headlineLabel = require("ModalMessageHeadlineLabel", ok);
    setLabel(headlineLabel, getTitle());
    messageLabel = require("ModalMessageMessageLabel", ok);
    setLabel(messageLabel, getText());
    return ok;
}

void AM_View_BaseModalMessageBox::show() {
    if (boxPane) {
        boxPane->setVisible(true, AM_ViewControl::kAllLayers, false);
        if (blockerPane) {
            const AM_Rect& outer = blockerPane->getBounds();
            const AM_Rect& box = boxPane->getBounds();
            // Centres on both axes: a blocker at x 0 with width 800 and a box of width 300 give 0
            // + 400 - 150 = 250.
            boxPane->moveTo(outer.x + outer.width * 0.5f - box.width * 0.5f,
                            outer.y + outer.height * 0.5f - box.height * 0.5f, false);
        }
    }
    for (AM_ViewControl* c : {confirmButton, confirmLabel, headlineLabel, messageLabel, abortButton,
                              abortLabel, disagreeLabel, disagreeButton})
        if (c) c->setVisible(true, AM_ViewControl::kAllLayers, false);
    if (!blockerPane) return;
    blockerPane->setVisible(true, AM_ViewControl::kAllLayers, false);
    if (blockerPane->getZLayer() > 0 && viewMan) {
        // Out of the z-order and in again: the blocker and its box end up above the rest.
        viewMan->removeFromZLayers(blockerPane);
        viewMan->setZLayer(blockerPane, true);
    }
}

void AM_View_BaseModalMessageBox::hide() {
    if (!blockerPane) return;
    blockerPane->setVisible(false, AM_ViewControl::kAllLayers, false);
    if (blockerPane->getZLayer() > 0 && viewMan) viewMan->removeFromZLayers(blockerPane);
}

void AM_View_BaseModalMessageBox::close() {
    hide();
    // Only the flag is set and the object lives on; AM_ViewTick::advanceMessageBoxes sees isDone
    // on a later call and destroys the box.
    done = true;
}
