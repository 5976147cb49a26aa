// A button's list of actions: the live actions in the view tree, removal and pruning of gone ones,
// the script property that names them, writing them out and performing them.
#include "controls/View_ButtonActionClient.h"

#include "controls/View_ButtonAction.h"
#include "foundation/AM_Log.h"
#include "gui/AM_ViewControl.h"
#include "guibase/AM_GuiObject.h"
#include "guibase/AM_IViewMan.h"

#include <algorithm>
#include <cstring>

namespace {

// Disposed controls (deleted in the editor, kept for undo) still own their actions but do not act.
void collectLive(AM_Tree* node, std::vector<View_ButtonAction*>& out, bool withDisposed) {
    // Walks siblings in a loop and children by recursion, so the depth of the calls follows the
    // depth of the tree and not its width. A null node ends the walk, and siblings of the starting
    // node are visited too.
    for (; node; node = node->getNextSibling()) {
        if (auto* control = dynamic_cast<AM_ViewControl*>(node))
            if (View_AbstractButtonActionProvider* provider = control->getButtonActionProvider();
                provider && (withDisposed || !control->isDisposed()))
                provider->collectActions(out);
        // Children are visited whatever their parent is: below a disposed control, a child that is
        // not itself disposed still offers its actions.
        collectLive(node->getFirstChild(), out, withDisposed);
    }
}

bool containsArrow(const std::string& text) {
    return text.find("->") != std::string::npos;
}

} // namespace

std::vector<View_ButtonAction*> View_ButtonActionClient::liveActions(AM_Tree* root, bool withDisposed) {
    std::vector<View_ButtonAction*> out;
    collectLive(root, out, withDisposed);
    return out;
}

bool View_ButtonActionClient::removeAction(View_ButtonAction* action) {
    auto it = std::find(actions.begin(), actions.end(), action);
    if (it == actions.end()) return false;
    actions.erase(it);
    return true;
}

bool View_ButtonActionClient::hasAction(const View_ButtonAction* action) const {
    return std::find(actions.begin(), actions.end(), action) != actions.end();
}

// Disposed controls count as live here, so a button keeps their actions in case an undo brings the
// control back. Without a view manager or a root the live list is empty and every action is
// dropped.
std::size_t View_ButtonActionClient::pruneActions(AM_IViewMan* viewMan) {
    // Only addresses are compared: a pointer of a gone provider is never followed.
    const std::vector<View_ButtonAction*> live =
        liveActions(viewMan ? viewMan->getRootControl() : nullptr, true);
    std::erase_if(actions,
                  [&](View_ButtonAction* a) { return std::find(live.begin(), live.end(), a) == live.end(); });
    return actions.size();
}

bool View_ButtonActionClient::setButtonActionProperty(const char* propertyName, const char* value,
                                                      AM_IViewMan* viewMan) {
    if (!propertyName || std::strcmp(propertyName, "buttonAction") != 0) return false;
    const std::string text = value ? value : "";
    const std::size_t arrow = text.find("->");
    // The first arrow separates the names. In "Seq->play" it stands at 3, so the control name is
    // the 3 characters before it and the action name starts at 5.
    if (arrow == std::string::npos) {
        AM_printMessage(
            "View_ButtonActionClient::setButtonActionProperty no delimiter '->' found, will ignore: %s",
            text.c_str());
        // True says that the property was recognised, not that an action was added. The exits
        // below for a control that is not found or offers no actions answer the same way.
        return true;
    }
    // The smaller of the two limits keeps the arrow out of a short name and cuts a long one to
    // kNameCut characters.
    const std::string controlName = text.substr(0, std::min(arrow, kNameCut));
    const std::string actionName = text.substr(arrow + 2, kNameCut);
    AM_Tree* root = viewMan ? viewMan->getRootControl() : nullptr;
    auto* control =
        root ? dynamic_cast<AM_ViewControl*>(AM_GuiObject::findDescendantByName(root, controlName.c_str()))
             : nullptr;
    if (!control) {
        AM_printMessage("Okay.. provider control with name %s totally not found..", controlName.c_str());
        return true;
    }
    View_AbstractButtonActionProvider* provider = control->getButtonActionProvider();
    if (!provider) return true;
    std::vector<View_ButtonAction*> offered;
    provider->collectActions(offered);
    // Each offered action with this name is appended, and nothing filters repeats: reading the
    // same line twice makes the button perform the action twice.
    for (View_ButtonAction* action : offered)
        if (action->getName() == actionName) addAction(action);
    return true;
}

void View_ButtonActionClient::writeActions(std::FILE* file, AM_IViewMan* viewMan) {
    if (!file) return;
    pruneActions(viewMan);
    // A second list without disposed controls. Their actions survive the pruning and stay with the
    // button, but no line is written for them.
    const std::vector<View_ButtonAction*> live = liveActions(viewMan ? viewMan->getRootControl() : nullptr);
    for (View_ButtonAction* action : actions) {
        // This test must stay ahead of the first use of action, because only an address found in
        // the live list may be followed.
        if (std::find(live.begin(), live.end(), action) == live.end()) continue;
        const std::string owner =
            action->getProvider() ? action->getProvider()->getOwnerName() : std::string();
        // Reading splits at the first arrow, so control "a->b" with action "play" would come back
        // as control "a" with action "b->play". Such an action is logged and left out of the file.
        if (containsArrow(owner) || containsArrow(action->getName())) {
            AM_printMessage(
                "ERROR! And the lord said: You shall not use \"->\" in your action or control names for "
                "that will be see as a separator in the script file! Now go forth and multiply..");
            AM_printMessage("provider: %s", owner.c_str());
            AM_printMessage("provider: %s", action->getName().c_str());
            continue;
        }
        // Each line brings its own line break in front and ends without one, so whatever is
        // written next has to start a new line itself.
        std::fprintf(file, "\nPROPERTY control='%s' name='buttonAction' id='0' value='%s->%s'",
                     getClientName(), owner.c_str(), action->getName().c_str());
    }
}

void View_ButtonActionClient::performActions(AM_IViewMan* viewMan) {
    if (actions.empty()) return;
    pruneActions(viewMan);
    // A performed action may change the tree: run over a copy, checking each one again.
    const std::vector<View_ButtonAction*> run = actions;
    for (View_ButtonAction* action : run) {
        // Rebuilt before each action, because the one before may have deleted or disposed
        // controls. If the first of two actions removes the second one's control, the second is
        // not found and is skipped. Actions added to the button meanwhile wait for the next press,
        // as run is already fixed.
        const std::vector<View_ButtonAction*> live =
            liveActions(viewMan ? viewMan->getRootControl() : nullptr);
        if (std::find(live.begin(), live.end(), action) != live.end()) action->perform();
    }
}
