// A named action that a control offers to buttons, and the provider that collects its actions.
#include "controls/View_ButtonAction.h"

View_ButtonAction::View_ButtonAction(View_AbstractButtonActionProvider* owner, const std::string& actionName,
                                     bool actionByType)
    : provider(owner), byType(actionByType) {
    // Runs after provider and byType are set, since both decide the prefix. It calls the owner's
    // virtual name getters, so these must be callable when an action is made.
    setName(actionName);
}

void View_ButtonAction::setName(const std::string& actionName) {
    name = actionName;
    // The prefix is a copy: renaming the control later leaves the full name as it was until
    // setName runs again. Action "play" of control "Seq" gives "Seq:play", without a provider
    // ":play".
    const std::string prefix =
        provider ? (byType ? provider->getOwnerTypeName() : provider->getOwnerName()) : "";
    fullName = prefix + ":" + name;
}

View_AbstractButtonActionProvider::~View_AbstractButtonActionProvider() {
    for (View_ButtonAction* action : actions)
        delete action;
}

void View_AbstractButtonActionProvider::collectActions(std::vector<View_ButtonAction*>& list) {
    list.insert(list.end(), actions.begin(), actions.end());
}

void View_AbstractButtonActionProvider::addAction(View_ButtonAction* action) {
    // Null is ignored. Add an action only once, as the destructor deletes every entry.
    if (action) actions.push_back(action);
}
