// The base of every undo record. The view manager keeps the history as a sibling chain, oldest
// first; the records of one user action are the children of a group record.
#pragma once

#include "guibase/AM_GuiObject.h"

class AM_UndoObject : public AM_GuiObject {
public:
    // Named by its title (31 bytes kept), no view manager, done.
    explicit AM_UndoObject(const char* title);

    // Called on every record of a group when the group is opened.
    virtual void prepare() {}
    // Records the state after the change; true when something changed.
    virtual bool capture() { return false; }
    virtual void undo() {}
    virtual void redo() {}

    // Each walk visits the record, then its children in the order added (each with its own
    // subtree), then, unless onlyDescendants, the following siblings.
    void prepareTree(bool onlyDescendants);
    // True when any record visited captured a change.
    bool captureTree(bool onlyDescendants);
    // Clears done (set for redoTree) on every record visited.
    void undoTree(bool onlyDescendants);
    void redoTree(bool onlyDescendants);

    // From record on, along the following siblings while they are done: the last done one reached,
    // or nullptr when record itself is undone.
    static AM_UndoObject* lastDone(AM_UndoObject* record);
    // From record on, the first undone record; nullptr when all to the end are done.
    static AM_UndoObject* firstUndone(AM_UndoObject* record);

    bool isDone() const { return done; }
    void setDone(bool value) { done = value; }

private:
    bool done = true;
};
