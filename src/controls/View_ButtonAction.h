// Button actions: named operations a control offers to the buttons of the editor. The offering
// control carries the provider mixin, which owns its actions; a button names "control->action"
// and runs the matching actions of the named control. Full names are the provider's control name
// (or, for by-type actions, its script type name), ":" and the action name.
#pragma once

#include <string>
#include <vector>

class View_AbstractButtonActionProvider;

class View_ButtonAction {
public:
    View_ButtonAction(View_AbstractButtonActionProvider* provider, const std::string& actionName,
                      bool byType);
    virtual ~View_ButtonAction() = default;
    View_ButtonAction(const View_ButtonAction&) = delete;
    View_ButtonAction& operator=(const View_ButtonAction&) = delete;

    virtual void perform() = 0;

    // Stores the name and rebuilds the full name.
    void setName(const std::string& actionName);
    const std::string& getName() const { return name; }
    const std::string& getFullName() const { return fullName; }
    bool isByType() const { return byType; }
    View_AbstractButtonActionProvider* getProvider() const { return provider; }

private:
    View_AbstractButtonActionProvider* provider;
    std::string fullName;
    std::string name;
    bool byType;
};

class View_AbstractButtonActionProvider {
public:
    View_AbstractButtonActionProvider() = default;
    // Deletes every action it owns.
    virtual ~View_AbstractButtonActionProvider();
    View_AbstractButtonActionProvider(const View_AbstractButtonActionProvider&) = delete;
    View_AbstractButtonActionProvider& operator=(const View_AbstractButtonActionProvider&) = delete;

    // Appends the owned actions in registration order.
    virtual void collectActions(std::vector<View_ButtonAction*>& list);
    // The control that carries the mixin: its name (at most 31 characters) and script type name.
    virtual std::string getOwnerName() const = 0;
    virtual std::string getOwnerTypeName() const = 0;

    // Takes the action over.
    void addAction(View_ButtonAction* action);
    std::size_t getActionCount() const { return actions.size(); }

private:
    std::vector<View_ButtonAction*> actions;
};
