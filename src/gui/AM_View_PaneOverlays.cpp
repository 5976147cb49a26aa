// The overlay panes (preset browser, tags, general link) that a pane hides while it is shown and
// shows again afterwards; the MIDI-learn pane, assign menus and the preferences menu use it.
#include "gui/AM_View_Pane.h"

const char* const AM_View_Pane::kOverlayPaneNames[kOverlayPaneCount] = {"PresetBrowserOVL", "TagPane",
                                                                        "GeneralLinkOVL"};

void AM_View_Pane::hideOverlayPanes(bool (&state)[kOverlayPaneCount], bool hide, AM_IViewMan* viewMan) {
    AM_Tree* root = viewMan ? viewMan->getRootControl() : nullptr;
    if (!root) return;
    for (int i = 0; i < kOverlayPaneCount; ++i) {
        auto* overlay = dynamic_cast<AM_ViewControl*>(findDescendantByName(root, kOverlayPaneNames[i]));
        if (!overlay) continue;
        const bool shown = overlay->isVisible(false);
        if (hide && shown) {
            overlay->setVisible(false, kAllLayers, false);
            state[i] = true;
        } else if (!hide && !shown && state[i]) {
            overlay->setVisible(true, kAllLayers, false);
            state[i] = false;
        }
    }
}
