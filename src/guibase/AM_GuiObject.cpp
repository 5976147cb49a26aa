// The base editor object: its name and instance name, messages, the two state marks, a tree dump,
// lookup of a descendant by name, and a string comparison helper.
#include "guibase/AM_GuiObject.h"

#include "foundation/AM_Log.h"
#include "guibase/AM_IViewMan.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

AM_GuiObject::AM_GuiObject(AM_IViewMan* manager) : viewMan(manager) {
    // The word starts as 0x100400, with mark A set and mark B clear, so lacksMarkB answers true
    // until setMarks changes it.
    messageMask = kInitialState;
    if (viewMan) instanceNumber = viewMan->nextRunningNumber();
}

void AM_GuiObject::receiveMessage(AM_Object* sender, int32_t kind, int32_t index, void* data) {
    if (kind == kMsgMarker) {
        AM_printMessage("AM_GuiObject marker: %s", name);
        return;
    }
    AM_Object::receiveMessage(sender, kind, index, data);
}

void AM_GuiObject::setName(const std::string& text) {
    setName(text.c_str());
}

void AM_GuiObject::setName(const char* text) {
    // Clearing all 32 bytes first leaves a zero after the copy of at most 31, and a null text
    // gives an empty name. text must not point into name, which is already erased when the copy
    // starts.
    std::memset(name, 0, sizeof name);
    if (text) std::strncpy(name, text, sizeof name - 1);
}

void AM_GuiObject::setInstanceName(const char* typeName) {
    char text[kNameSize];
    // Type "Knob" with number 12 gives "Knob 12"; a type name of 31 bytes or more leaves no room
    // for the number.
    std::snprintf(text, sizeof text, "%s %d", typeName ? typeName : "", static_cast<int>(instanceNumber));
    setName(text);
}

void AM_GuiObject::setMarks(bool markA, bool markB, bool alsoSiblings) {
    // Only the mark bits change: 0x100400 with markA false and markB true becomes 0x200400, the
    // category bit kept.
    messageMask = markA ? (messageMask | kMarkA) : (messageMask & ~kMarkA);
    messageMask = markB ? (messageMask | kMarkB) : (messageMask & ~kMarkB);
    // The child is passed true so that the call runs on along its siblings, even when this
    // object's own siblings are left alone.
    if (auto* child = dynamic_cast<AM_GuiObject*>(firstChild)) child->setMarks(markA, markB, true);
    if (alsoSiblings) {
        if (auto* next = dynamic_cast<AM_GuiObject*>(nextSibling)) next->setMarks(markA, markB, true);
    }
}

void AM_GuiObject::dumpTree() const {
    // The low 32 bits are enough to tell objects apart in a debug dump.
    AM_printMessage("%s @ %X", name, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(this)));
    if (auto* child = dynamic_cast<const AM_GuiObject*>(firstChild)) child->dumpTree();
    if (auto* next = dynamic_cast<const AM_GuiObject*>(nextSibling)) next->dumpTree();
}

// Tests node itself, then its children, then its following siblings, so the first match in
// depth-first order wins.
AM_GuiObject* AM_GuiObject::findDescendantByName(AM_Tree* node, const char* text) {
    if (!node || !text) return nullptr;
    auto* object = dynamic_cast<AM_GuiObject*>(node);
    if (object && std::strncmp(object->name, text, kNameSize) == 0) return object;
    if (AM_GuiObject* found = findDescendantByName(node->getFirstChild(), text)) return found;
    return findDescendantByName(node->getNextSibling(), text);
}

int AM_View_stringsDiffer(const char* a, const char* b) {
    // Two nulls count as equal, but null and an empty text differ.
    if (!a || !b) return a != b ? 1 : 0;
    return std::strcmp(a, b) != 0 ? 1 : 0;
}
