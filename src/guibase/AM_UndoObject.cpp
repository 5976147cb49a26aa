// The base undo record: preparing, capturing, undoing and redoing a record with its children, and
// finding the last done and first undone records of the history chain.
#include "guibase/AM_UndoObject.h"

namespace {

// Answers nullptr for a null node and for a node that is not an undo record, so the callers need
// no separate null test; a tree walk ends at the first child or sibling of another type.
AM_UndoObject* asRecord(AM_Tree* node) {
    return dynamic_cast<AM_UndoObject*>(node);
}

} // namespace

AM_UndoObject::AM_UndoObject(const char* title) : AM_GuiObject(nullptr) {
    setName(title);
}

void AM_UndoObject::prepareTree(bool onlyDescendants) {
    prepare();
    if (AM_UndoObject* child = asRecord(firstChild)) child->prepareTree(false);
    if (!onlyDescendants)
        if (AM_UndoObject* next = asRecord(nextSibling)) next->prepareTree(false);
}

bool AM_UndoObject::captureTree(bool onlyDescendants) {
    bool changed = capture();
    // The recursive call stands to the left of ||, so the records further down still capture their
    // state after an earlier one has reported a change.
    if (AM_UndoObject* child = asRecord(firstChild)) changed = child->captureTree(false) || changed;
    if (!onlyDescendants)
        if (AM_UndoObject* next = asRecord(nextSibling)) changed = next->captureTree(false) || changed;
    return changed;
}

void AM_UndoObject::undoTree(bool onlyDescendants) {
    undo();
    if (AM_UndoObject* child = asRecord(firstChild)) child->undoTree(false);
    if (!onlyDescendants)
        if (AM_UndoObject* next = asRecord(nextSibling)) next->undoTree(false);
    done = false;
}

void AM_UndoObject::redoTree(bool onlyDescendants) {
    redo();
    if (AM_UndoObject* child = asRecord(firstChild)) child->redoTree(false);
    if (!onlyDescendants)
        if (AM_UndoObject* next = asRecord(nextSibling)) next->redoTree(false);
    done = true;
}

AM_UndoObject* AM_UndoObject::lastDone(AM_UndoObject* record) {
    if (!record) return nullptr;
    // A sibling that is undone or is no record ends the walk: in a chain of done, done, undone the
    // second is answered.
    while (AM_UndoObject* next = asRecord(record->nextSibling)) {
        if (!next->done) break;
        record = next;
    }
    return record->done ? record : nullptr;
}

AM_UndoObject* AM_UndoObject::firstUndone(AM_UndoObject* record) {
    // Unlike the tree walks, this one steps over nodes that are not records and goes on to the
    // next sibling.
    for (AM_Tree* node = record; node; node = node->getNextSibling())
        if (AM_UndoObject* r = asRecord(node); r && !r->done) return r;
    return nullptr;
}
