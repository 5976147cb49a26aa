// The layered stack graphic: its element tree, drawing, selection, baking and script lines, and the
// blur and HSV filter graphics that stack images can draw.
#include "graphics/AM_View_StackGraphic.h"

#include "foundation/AM_Log.h"
#include "foundation/AM_STD_Scan.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_View_StackElement.h"
#include "guibase/AM_IViewMan.h"

#include <cstdio>
#include <cstring>

namespace {

// Calls visit on node, its subtree, then each following sibling with theirs.
template <typename Visit> void walkStack(AM_Tree* node, Visit&& visit) {
    // A parent is visited before its children, so A holding B (with child C) and D gives A, B, C,
    // D. The links are read after the visit, so visit must not delete its node.
    for (; node; node = node->getNextSibling()) {
        visit(node);
        walkStack(node->getFirstChild(), visit);
    }
}

} // namespace

AM_View_StackGraphic::AM_View_StackGraphic(AM_IViewMan* owner, int32_t theme) : AM_Graphic(owner, theme) {
    setName("Stack 1");
    // Takes the first free number: with "Stack 1" and "Stack 2" present the new one becomes "Stack
    // 3". Without an owner there is nothing to compare with, and the name stays "Stack 1".
    if (owner && owner->getGraphic("Stack 1")) {
        char text[kNameSize];
        for (int n = 2;; ++n) {
            std::snprintf(text, sizeof text, "Stack %d", n);
            if (!owner->getGraphic(text)) break;
        }
        setName(text);
    }
    kind = kStack;
    pathIndex = 8;
}

AM_View_StackGraphic::~AM_View_StackGraphic() {
    // An element read without its Parent line belongs to no tree.
    if (current && current != root && !current->getParent() && !current->getPrevSibling()) delete current;
    // Comes last because the test above reads both current and root, and current may be part of
    // the tree deleted here.
    delete root;
}

void AM_View_StackGraphic::drawFrame(AM_Context& context, const AM_Rect& rect, float value, float, float) {
    drawStack(context, rect, value);
}

// Works in two steps: the root folder composites the tree into its context 0, then that picture is
// copied to the target. prepareStack must have run before, since the folder contexts are created
// there.
void AM_View_StackGraphic::drawStack(AM_Context& context, const AM_Rect& rect, float value) {
    if (!root) {
        AM_printMessage("trying to paint an empty paintWorkbench");
        return;
    }
    // An image of this stack inside itself (directly or through other stacks) draws nothing.
    if (drawing) return;
    drawing = true;
    root->render(nullptr, value);
    drawing = false;
    // The first element added becomes the root whatever its kind; if it is not a folder it has no
    // context to copy, and nothing is drawn.
    auto* folder = dynamic_cast<AM_View_StackFolder*>(root);
    if (!folder || !folder->getContext(0)) return;
    folder->getContext(0)->drawContext(context, {0.0f, 0.0f, rect.width, rect.height}, 0);
}

// Each element gets the full rectangle, so nested folders have contexts as large as the root's.
void AM_View_StackGraphic::prepareStack(const AM_Rect& rect) {
    workingRect = {0.0f, 0.0f, rect.width, rect.height};
    walkStack(root, [this, &rect](AM_Tree* node) {
        if (auto* element = dynamic_cast<AM_ViewNode*>(node)) element->prepare(viewMan, rect);
    });
}

AM_View_StackElement* AM_View_StackGraphic::getSelectedElement() {
    AM_View_StackElement* found = nullptr;
    int count = 0;
    walkStack(root, [&found, &count](AM_Tree* node) {
        auto* element = dynamic_cast<AM_View_StackElement*>(node);
        if (element && element->isSelected()) found = element, ++count;
    });
    // Several selected elements count as no selection, so addElement then inserts at the front.
    return count == 1 ? found : nullptr;
}

void AM_View_StackGraphic::addElement(AM_View_StackElement* element) {
    if (!element) return;
    // The stack takes ownership: the root is deleted by the destructor.
    if (!root) {
        root = element;
        return;
    }
    // Inserting before an element places the new one above it, since earlier siblings are painted
    // later. A selected root is passed over because an element before it would lie outside the
    // root.
    if (AM_View_StackElement* selected = getSelectedElement(); selected && selected != root) {
        element->insertBefore(selected);
    } else if (AM_Tree* first = root->getFirstChild()) {
        element->insertBefore(first);
    } else {
        root->addChild(element);
    }
}

void AM_View_StackGraphic::setNumFrames(int32_t count) {
    (void)count;
    AM_printMessage("AM_View_StackGraphic::setNumFrames()");
}

void AM_View_StackGraphic::bake() {
    AM_printMessage("AM_View_StackGraphic::bake()");
}

void AM_View_StackGraphic::writeSecondPass(std::FILE* stream) {
    if (!stream) return;
    int32_t id = 0;
    walkStack(root, [this, stream, &id](AM_Tree* node) {
        // Ids are raised before use, so the root gets 1; 0 stays reserved for the graphic's own
        // lines, which readProperty handles separately. Parents are written before their children,
        // so a Parent line can find its name when read back.
        if (auto* element = dynamic_cast<AM_ViewNode*>(node)) element->writeLines(stream, this, ++id);
    });
}

// Rebuilds the tree from lines in sequence: a Folder or Image line with a new id makes an element
// current, and the lines that follow with the same id fill it in.
void AM_View_StackGraphic::readProperty(const char* propertyName, int32_t id, const char* value) {
    // The graphic's own lines carry id 0; element lines must not reach the stack's adjustments.
    if (id == 0) {
        AM_Graphic::readProperty(propertyName, id, value);
        return;
    }
    if (!propertyName) return;
    if (!value) value = "";
    const bool folderLine = std::strcmp(propertyName, "Folder") == 0;
    if ((folderLine || std::strcmp(propertyName, "Image") == 0) && id != currentId) {
        // Only element 1, the root, may lack a parent. If element 2 has found none, the Image line
        // of element 3 is refused, element 2 stays current, and the other lines of element 3 are
        // dropped by the id test below.
        if (current && !current->getParent() && current->getElementId() != 1) {
            AM_printMessage("ALERT! Stack Element %s has no Parent", current->getName());
            return;
        }
        AM_View_StackElement* made = nullptr;
        if (folderLine) {
            made = new AM_View_StackFolder();
            made->setName(value);
        } else {
            auto* image = new AM_View_StackImage();
            image->setName(value);
            // The name is set first because setGraphic returns early on null. No rectangle is
            // given, so the bounds come from the Bounds line.
            image->setGraphic(viewMan ? viewMan->getGraphic(value) : nullptr, nullptr);
            made = image;
        }
        // An element left without a parent (the first one read while a root exists) belongs to no
        // tree: the stack owns it only while it is current.
        if (current && current != root && !current->getParent()) delete current;
        made->setElementId(id);
        currentId = id;
        current = made;
        if (!root) root = made;
        return;
    }
    if (!current) {
        AM_printMessage("ALERT, starting properties without object created");
        return;
    }
    if (id != currentId) {
        AM_printMessage("creating->createID %d != inID %d", static_cast<int>(currentId),
                        static_cast<int>(id));
        return;
    }
    if (std::strcmp(propertyName, "Parent") == 0) {
        // The root itself gets no parent: the search is skipped for it and the line ends in the
        // alert below.
        AM_Tree* parent = root && current != root ? root->findByName(value) : nullptr;
        // A second Parent line moves the element, but never below itself (that would make a loop).
        bool insideCurrent = false;
        // Climbs from the wanted parent to the top. If current is F and holds G, a Parent line
        // naming G climbs from G to F and is refused; naming F itself is refused at the first
        // step.
        for (AM_Tree* up = parent; up && !insideCurrent; up = up->getParent())
            insideCurrent = up == current;
        if (parent && !insideCurrent) {
            // Leaves the old place first, so the element is never linked in two child lists.
            if (current->getParent()) current->unlink();
            parent->addChild(current);
            return;
        }
        if (root) {
            AM_printMessage("%s", root->getName());
            // Logs the names in the tree, to compare with the parent name that was not accepted.
            walkStack(root->getFirstChild(), [](AM_Tree* node) { AM_printMessage("%s", node->getName()); });
        }
        AM_printMessage("ALERT! Stack Element %s Parent %s without Stack", current->getName(), value);
    } else if (std::strcmp(propertyName, "Bounds") == 0) {
        AM_Rect& b = current->bounds;
        AM_STD::SScanf(value, "%f %f %f %f", &b.x, &b.y, &b.width, &b.height);
        AM_printMessage("%s: %f %f %f %f", value, b.x, b.y, b.width, b.height);
    } else {
        AM_View_Property::Property_string(current, propertyName, value);
    }
}

// ---------------------------------------------------------------- filter graphics

void AM_View_StackBlur::drawFrame(AM_Context& context, const AM_Rect&, float, float, float) {
    // Turns the 0 to 100 setting into a fraction used for all four arguments: a blur of 25 passes
    // 0.25 each.
    const float a = blur / 100.0f;
    context.blurRecursive(a, a, a, a);
}

int AM_View_StackBlur::listProperties(AM_ViewProperty* out, int capacity) {
    int n = AM_Graphic::listProperties(out, capacity);
    if (out && capacity > n) out[n++] = AM_ViewProperty::makeFloat("Blur", &blur, 0.0f, 100.0f, 0.0f, 1.0f);
    return n;
}

void AM_View_StackHSV::drawFrame(AM_Context& context, const AM_Rect&, float, float, float) {
    // Hue is passed as it stands, while saturation and value become fractions: -50 gives -0.5.
    context.adjustHSV(hue, saturation / 100.0f, value / 100.0f);
}

int AM_View_StackHSV::listProperties(AM_ViewProperty* out, int capacity) {
    int n = AM_Graphic::listProperties(out, capacity);
    // The three entries go in together or not at all: with 4 entries from the base and a capacity
    // of 6, none is added and the count stays 4.
    if (out && capacity >= n + 3) {
        out[n++] = AM_ViewProperty::makeFloat("Hue", &hue, -180.0f, 180.0f, 0.0f, 1.0f);
        out[n++] = AM_ViewProperty::makeFloat("Saturation", &saturation, -100.0f, 100.0f, 0.0f, 1.0f);
        out[n++] = AM_ViewProperty::makeFloat("Value", &value, -100.0f, 100.0f, 0.0f, 1.0f);
    }
    return n;
}
