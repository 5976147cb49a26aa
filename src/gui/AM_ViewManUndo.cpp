// The undo history: committed records as a sibling chain (oldest first) whose applied records form
// a prefix, the record of the edit in progress, and the skin's undo and redo buttons.
#include "gui/AM_ViewMan.h"

#include "foundation/AM_Log.h"
#include "guibase/AM_UndoObject.h"

namespace {

AM_UndoObject* nextRecord(AM_UndoObject* record) {
    return record ? dynamic_cast<AM_UndoObject*>(record->getNextSibling()) : nullptr;
}

} // namespace

void AM_ViewMan::deleteUndoChain(AM_UndoObject* first) {
    // Deleting a node takes its following siblings along and cuts the link that led to it.
    delete first;
}

void AM_ViewMan::openUndo(AM_UndoObject* record) {
    if (!record) return;
    if (pendingUndo)
        pendingUndo->addChild(record);
    else
        pendingUndo = record;
    record->prepareTree(true);
}

void AM_ViewMan::addUndo() {
    undoHold = secondUndoHold = false;
    if (!pendingUndo) return;
    AM_UndoObject* record = pendingUndo;
    pendingUndo = nullptr;
    if (record->captureTree(true)) {
        // The redo part goes: nothing after the last applied record survives a new edit.
        if (undoHistory && !undoHistory->isDone()) {
            deleteUndoChain(undoHistory);
            undoHistory = nullptr;
        } else if (AM_UndoObject* position = AM_UndoObject::lastDone(undoHistory)) {
            deleteUndoChain(nextRecord(position));
        }
        if (undoHistory)
            undoHistory->appendSibling(record);
        else
            undoHistory = record;
        record->setDone(true);
        int32_t count = 0;
        for (AM_UndoObject* r = undoHistory; r; r = nextRecord(r))
            ++count;
        while (count-- > kUndoLimit) {
            AM_UndoObject* oldest = undoHistory;
            undoHistory = nextRecord(oldest);
            oldest->unlink();
            delete oldest;
        }
    } else {
        if (record == undoHistory) {
            AM_printMessage("fix... need to NULL undoObjects");
            undoHistory = nullptr;
        }
        delete record;
    }
    updateUndoButtons();
}

void AM_ViewMan::applyUndoStep(AM_UndoObject* record, bool redoing) {
    const bool propagate = propagateEdits;
    // A group's members must not spread their changes to prototypes once more.
    if (record->getFirstChild()) propagateEdits = false;
    if (redoing)
        record->redoTree(true);
    else
        record->undoTree(true);
    propagateEdits = propagate;
}

void AM_ViewMan::undo() {
    AM_printMessage("undo!\n");
    if (undoHold) addUndo();
    if (AM_UndoObject* record = AM_UndoObject::lastDone(undoHistory)) applyUndoStep(record, false);
    if (hasDirtyRegion()) drawNow();
    updateUndoButtons();
}

void AM_ViewMan::redo() {
    AM_printMessage("redo!\n");
    if (undoHold) addUndo();
    if (AM_UndoObject* record = AM_UndoObject::firstUndone(undoHistory)) applyUndoStep(record, true);
    if (hasDirtyRegion()) drawNow();
    updateUndoButtons();
}

void AM_ViewMan::flushUndoHistory() {
    AM_printMessage("flushing Undo History");
    delete pendingUndo;
    pendingUndo = nullptr;
    deleteUndoChain(undoHistory);
    undoHistory = nullptr;
    updateUndoButtons();
}

bool AM_ViewMan::canUndo() const {
    return AM_UndoObject::lastDone(undoHistory) != nullptr;
}

bool AM_ViewMan::canRedo() const {
    return AM_UndoObject::firstUndone(undoHistory) != nullptr;
}

void AM_ViewMan::updateUndoButtons() {
    if (!topView) return;
    struct Button {
        const char* name;
        const char* highlight;
        bool possible;
    };
    const Button buttons[] = {{"UndoButton", "UndoHighlight", canUndo()},
                              {"RedoButton", "RedoHighlight", canRedo()}};
    for (const Button& b : buttons) {
        AM_GuiObject* button = AM_GuiObject::findDescendantByName(topView, b.name);
        if (!button) continue;
        showUndoState(button, b.possible ? getGraphic(b.highlight) : nullptr);
    }
}
