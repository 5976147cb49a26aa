// The graphic stack tree node's shared behaviour: selection that never holds an element together
// with its ancestors or descendants, and the neutral render.
#include "graphics/AM_ViewNode.h"

#include "graphics/AM_WatchedPointer.h"

AM_ViewNode::~AM_ViewNode() {
    AM_WatchedLink::objectDestroyed(this);
}

void AM_ViewNode::setSelected(bool on) {
    if (on && !isLocked()) {
        for (AM_Tree* up = getParent(); up; up = up->getParent())
            if (auto* node = dynamic_cast<AM_ViewNode*>(up); node && node->isSelected())
                node->setSelected(false);
        if (auto* child = dynamic_cast<AM_ViewNode*>(getFirstChild())) child->deselectTree();
    }
    selected = on;
    const float value = on ? 1.0f : 0.0f;
    notifyListener(&value, 1);
}

void AM_ViewNode::deselectTree() {
    if (isSelected()) setSelected(false);
    if (auto* child = dynamic_cast<AM_ViewNode*>(getFirstChild())) child->deselectTree();
    if (auto* next = dynamic_cast<AM_ViewNode*>(getNextSibling())) next->deselectTree();
}

void AM_ViewNode::render(AM_Context* destination, float position) {
    if (auto* next = dynamic_cast<AM_ViewNode*>(getNextSibling())) next->render(destination, position);
}
