// The button side of button actions: the list of actions a button performs on every press, read
// from "buttonAction" lines ("control->action") and written back the same way. Providers own the
// actions; the list only names them, so every use checks first that a live provider still offers
// the action (a deleted or reloaded provider leaves nothing to run).
//
// Threads: editor thread only.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

class AM_IViewMan;
class AM_Tree;
class View_ButtonAction;

class View_ButtonActionClient {
public:
    static constexpr std::size_t kNameCut = 30;

    View_ButtonActionClient() = default;
    virtual ~View_ButtonActionClient() = default;
    View_ButtonActionClient(const View_ButtonActionClient&) = delete;
    View_ButtonActionClient& operator=(const View_ButtonActionClient&) = delete;

    virtual const char* getClientName() const = 0;
    // Appends; the same action may stand in the list more than once.
    virtual void addAction(View_ButtonAction* action) { actions.push_back(action); }
    // Removes the first occurrence; false when the action was not listed.
    bool removeAction(View_ButtonAction* action);
    bool hasAction(const View_ButtonAction* action) const;

    // Acts only on "buttonAction"; true when the property was that one.
    bool setButtonActionProperty(const char* propertyName, const char* value, AM_IViewMan* viewMan);
    // One PROPERTY line per action of a live, undisposed provider.
    void writeActions(std::FILE* file, AM_IViewMan* viewMan);
    // Performs the listed actions in order; actions whose provider has gone are dropped, those of a
    // disposed provider are skipped.
    void performActions(AM_IViewMan* viewMan);
    // Forgets actions no live provider offers; answers how many remain.
    std::size_t pruneActions(AM_IViewMan* viewMan);
    const std::vector<View_ButtonAction*>& getActionList() const { return actions; }

    // Every action offered by a control of the tree, depth first from the root; disposed controls'
    // actions only with withDisposed.
    static std::vector<View_ButtonAction*> liveActions(AM_Tree* root, bool withDisposed = false);

private:
    std::vector<View_ButtonAction*> actions; // not owned
};
