// The graphic control: edits a stack graphic's elements (select, move, resize, add), with rows of the
// stack's and the selected element's properties to draw and adjust, commands and menus, and a node view.
#include "controls/AM_ViewGraphicControl.h"

#include "controls/AM_View_NodeView.h"
#include "foundation/AM_Log.h"
#include "graphics/AM_BlendMode.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"
#include "graphics/AM_View_StackElement.h"
#include "graphics/AM_View_StackGraphic.h"
#include "gui/AM_EditMenu.h"
#include "gui/AM_ViewMan.h"
#include "gui/AM_ViewMenuTable.h"
#include "guibase/AM_CreateControl.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Slot names for the constructor's setup. Their order counts: paint takes the background from
// colour 0 and graphic 0.
const char kGraphicControlColours[1][32] = {"Background"};
const char kGraphicControlGraphics[2][32] = {"GraphicControlBackground", "EditImage"};

// Packs a menu command the way handleEditCommand unpacks it: high 2 with code 5 gives 0x00020005.
// The code must fit in 16 bits, or it would spill into the high half.
constexpr uint32_t commandOf(int32_t high, int32_t code) {
    return static_cast<uint32_t>(high) << 16 | static_cast<uint32_t>(code);
}

// Depth first over node, its subtree and its following siblings.
template <class F> void walkNodes(AM_Tree* node, F& visit) {
    // The siblings are handled by the loop and the children by recursion. The links are read after
    // the visit, so a visitor must not delete or relink the node it is given.
    for (; node; node = node->getNextSibling()) {
        visit(node);
        walkNodes(node->getFirstChild(), visit);
    }
}

} // namespace

// Index i means the same tool here, in kToolRanges and in toolField, so the three lists must keep
// the same order and length.
const char AM_ViewGraphicControl::kToolNames[kToolCount][32] = {
    "scale",       "blur",       "contrast", "brightness", "gamma",
    "perlinAlpha", "perlinBeta", "perlinN",  "WorleySeed", "WorleyZoom"};
// The "Add New..." items carry pointers into this table as their data, and handleEditCommand
// compares that text. The table is static, so the pointers stay valid while a menu is open.
const char AM_ViewGraphicControl::kFilterKinds[kFilterKindCount][32] = {
    "blur", "hsv", "gamma", "noise", "b+c", "turbulence", "gradient", "mask", "glow", "texture"};
const AM_ViewGraphicControl::Range AM_ViewGraphicControl::kToolRanges[kToolCount] = {
    {0.1f, 5.0f, 0.1f},  {1.0f, 5.0f, 0.01f}, {-1.0f, 1.0f, 0.01f}, {-1.0f, 1.0f, 0.01f},
    {0.0f, 3.0f, 0.01f}, {0.0f, 3.0f, 0.01f}, {0.0f, 3.0f, 0.01f},  {0.0f, 8.0f, 1.0f},
    {1.0f, 2.0f, 0.01f}, {1.0f, 20.0f, 1.0f}};

AM_ViewGraphicControl::AM_ViewGraphicControl(AM_IViewMan* manager, const AM_Rect& rect)
    : AM_ViewControl(manager, rect) {
    setupColoursAndGraphics(0, 0, nullptr, 0, nullptr, 1, kGraphicControlColours, 2, kGraphicControlGraphics,
                            false);
    setInstanceName(kTypeName);
    setFactory(&AM_createControl<AM_ViewGraphicControl>);
}

AM_ViewGraphicControl::~AM_ViewGraphicControl() = default;

// The index is clamped, so the result is never null: an index below 0 gives scale, one past the
// end gives worleyZoom. The array is built per call because it holds addresses within this object.
float* AM_ViewGraphicControl::toolField(int i) {
    float* fields[kToolCount] = {&scale,       &blur,       &contrast, &brightness, &gamma,
                                 &perlinAlpha, &perlinBeta, &perlinN,  &worleySeed, &worleyZoom};
    return fields[std::clamp(i, 0, kToolCount - 1)];
}

// Makes the graphic the edited stack: sizes it to the control, hooks up its elements and hands its
// root to the attached node view. Null is allowed and leaves the control without a stack and the
// node view without a root.
void AM_ViewGraphicControl::setStack(AM_View_StackGraphic* graphic) {
    stack = graphic;
    if (stack) {
        stack->prepareStack(localRect());
        // Every element tells this control of its changes, those read from a script too.
        auto listen = [this](AM_Tree* node) {
            if (auto* element = dynamic_cast<AM_View_StackElement*>(node)) element->setListener(this);
        };
        walkNodes(static_cast<AM_Tree*>(stack->getRoot()), listen);
    }
    refreshClient(true);
    invalidate();
}

void AM_ViewGraphicControl::setClientNodeView(AM_View_NodeView* view) {
    clientNodeView = view;
    refreshClient(true);
}

// The view gets a root when the stack or the view has changed, or when it has none yet. Otherwise,
// as after addWithTail, it keeps its root and is only repainted.
void AM_ViewGraphicControl::refreshClient(bool newRoot) {
    if (!clientNodeView) return;
    AM_ViewNode* root = stack ? stack->getRoot() : nullptr;
    if (newRoot || !clientNodeView->getRoot())
        clientNodeView->setRoot(root);
    else
        clientNodeView->invalidate();
}

// The passed values are not needed, since the repaint reads the stack and its elements again.
void AM_ViewGraphicControl::stackValuesChanged(const float*, int) {
    AM_printMessage("AM_ViewGraphicControl::StackHasChanged()");
    invalidate();
}

// The base class gets the message in either case; the repaint is an addition and does not consume
// it.
void AM_ViewGraphicControl::receiveMessage(AM_Object* sender, int32_t kind, int32_t index, void* data) {
    if (kind == kMsgGraphicChanged) invalidate();
    AM_ViewControl::receiveMessage(sender, kind, index, data);
}

// ---------------------------------------------------------------- selection

template <class F> void AM_ViewGraphicControl::forSelected(F&& visit) {
    // The root is visited by itself and the walk starts at its first child, because walkNodes
    // given the root would also go through the root's siblings. Nodes that are not stack elements
    // are passed over.
    if (!stack || !stack->getRoot()) return;
    auto each = [&visit](AM_Tree* node) {
        if (auto* element = dynamic_cast<AM_View_StackElement*>(node); element && element->isSelected())
            visit(element);
    };
    each(stack->getRoot());
    walkNodes(stack->getRoot()->getFirstChild(), each);
}

void AM_ViewGraphicControl::moveSelection(float dx, float dy) {
    forSelected([dx, dy](AM_View_StackElement* e) { e->moveBy(dx, dy); });
}

void AM_ViewGraphicControl::resizeSelection(float dw, float dh, bool centred) {
    // Works in two passes, as one limit must hold for the whole selection: the smallest width and
    // height are found first, then every selected element changes by the same amount.
    float smallestW = 1000.0f, smallestH = 1000.0f;
    forSelected([&](AM_View_StackElement* e) {
        smallestW = std::min(smallestW, e->bounds.width);
        smallestH = std::min(smallestH, e->bounds.height);
    });
    // Shrinking stops when the smallest element reaches 10. With a smallest width of 30, a dw of
    // -50 becomes -20. With a width of 8 the limit would be +2, and the outer min turns that into
    // 0, so a shrink never becomes growth.
    if (dw < 0.0f) dw = std::min(0.0f, std::max(dw, 10.0f - smallestW));
    if (dh < 0.0f) dh = std::min(0.0f, std::max(dh, 10.0f - smallestH));
    forSelected([=](AM_View_StackElement* e) {
        e->resizeBy(dw, dh);
        // Half of the change is taken back as a move, so an element made 20 wider also moves 10 to
        // the left.
        if (centred) e->moveBy(-dw * 0.5f, -dh * 0.5f);
    });
}

// Shared last step of the commands that add an element. A stack must be set, which the callers
// check. The tree is deselected before the new element is selected, so the new one ends up as the
// selection and the next drag acts on it.
void AM_ViewGraphicControl::addWithTail(AM_View_StackElement* element) {
    stack->addElement(element);
    refreshClient(false);
    element->setListener(this);
    if (AM_View_StackElement* root = stack->getRoot()) root->deselectTree();
    element->setSelected(true);
    invalidate();
}

// ---------------------------------------------------------------- property rows

void AM_ViewGraphicControl::buildStackProperties() {
    // Computes x, y, w and h afresh from the selected images on each call. The four members are
    // therefore only a display copy: the drag code changes the elements themselves, and the next
    // call picks up the result.
    bool any = false;
    float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
    forSelected([&](AM_View_StackElement* e) {
        if (!e->isImage()) return;
        const AM_Rect& b = e->bounds;
        // The first image sets the box, so that the zeros it starts with do not count as a corner.
        // Images spanning 10 to 50 and 30 to 90 give x = 10 and w = 80; without a selected image
        // all four stay 0.
        if (!any) left = b.x, top = b.y, right = b.x + b.width, bottom = b.y + b.height;
        left = std::min(left, b.x), top = std::min(top, b.y);
        right = std::max(right, b.x + b.width), bottom = std::max(bottom, b.y + b.height);
        any = true;
    });
    stackX = left, stackY = top, stackW = right - left, stackH = bottom - top;
    // The records point at the members of this control, so they stay valid between calls. Unlike
    // the four above it, stackValue is not recomputed here and keeps what the user set.
    stackProperties[0] = AM_ViewProperty::makeFloat("x", &stackX, -1000.0f, 2000.0f, 0.0f, 1.0f);
    stackProperties[1] = AM_ViewProperty::makeFloat("y", &stackY, -1000.0f, 2000.0f, 0.0f, 1.0f);
    stackProperties[2] = AM_ViewProperty::makeFloat("w", &stackW, 8.0f, 2000.0f, 100.0f, 1.0f);
    stackProperties[3] = AM_ViewProperty::makeFloat("h", &stackH, 8.0f, 2000.0f, 100.0f, 1.0f);
    stackProperties[4] = AM_ViewProperty::makeFloat("value", &stackValue, 0.0f, 100.0f, 0.0f, 1.0f);
    stackPropertyCount = kStackPropertyCount;
}

void AM_ViewGraphicControl::refreshElementProperties() {
    AM_View_StackElement* selected = stack ? stack->getSelectedElement() : nullptr;
    // The records point into the element: a destroyed one takes them along.
    if (!cachedElement) elementPropertyCount = 0;
    // For an unchanged selection the records and the chosen index are kept, which lets a drag go
    // on over many events. When the old element is gone and nothing is selected, both sides are
    // null and the count is already 0.
    if (selected == cachedElement.get()) return;
    cachedElement = selected;
    // A negative count from the element is taken as none.
    elementPropertyCount =
        selected ? std::max(0, selected->listProperties(elementProperties, kMaxElementProperties)) : 0;
    // The old index referred to another element's records; -1 makes a running drag ignore the new
    // ones.
    selectedElementProperty = -1;
}

int AM_ViewGraphicControl::getElementPropertyCount() {
    refreshElementProperties();
    return elementPropertyCount;
}

// Changes the value behind a record by d steps and keeps it in the record's range: d = 3 with a
// step of 0.01 adds 0.03. Texts and other kinds are left alone. The value is written straight
// through the pointer, so callers must repaint.
void AM_ViewGraphicControl::adjustProperty(AM_ViewProperty& record, float d) {
    if (!record.value) return;
    switch (record.kind) {
    case AM_ViewProperty::kFloat: {
        float& v = *static_cast<float*>(record.value);
        // The upper limit is raised to the minimum when a record has them reversed, since
        // std::clamp is undefined for a high bound below the low one.
        v = std::clamp(v + d * record.step, record.minimum, std::max(record.minimum, record.maximum));
        break;
    }
    case AM_ViewProperty::kChoice: {
        int32_t& v = *static_cast<int32_t*>(record.value);
        const auto low = static_cast<int32_t>(record.minimum), high = static_cast<int32_t>(record.maximum);
        // The cast drops the fraction, so a movement of less than one whole choice changes
        // nothing: 0.7 gives 0.
        v = std::clamp(v + static_cast<int32_t>(d * record.step), low, std::max(low, high));
        break;
    }
    case AM_ViewProperty::kOnOff:
        *static_cast<bool*>(record.value) = d > 0.0f;
        break;
    default:
        break;
    }
}

// Finds the cell of a row under the point, or -1. Both edges belong to a cell and the first match
// wins, so with five cells over a width of 500 starting at 0, a px of 100 is cell 0.
int AM_ViewGraphicControl::hitCell(const AM_Rect& row, int count, float px, float py) {
    if (count <= 0 || py < row.y || py > row.y + kRowHeight) return -1;
    const float cell = row.width / static_cast<float>(count);
    for (int i = 0; i < count; ++i) {
        const float cx = row.x + cell * static_cast<float>(i);
        if (cx <= px && px <= cx + cell) return i;
    }
    return -1;
}

void AM_ViewGraphicControl::drawRow(AM_Context& context, const AM_Rect& row, const AM_ViewProperty* records,
                                    int count) {
    if (count <= 0) return;
    context.setFontSize(10.0f);
    // The same division as in hitCell; the two must agree, or a press would reach a different
    // property from the one drawn there.
    const float cell = row.width / static_cast<float>(count);
    for (int i = 0; i < count; ++i) {
        const AM_ViewProperty& p = records[i];
        const AM_Rect r{row.x + cell * static_cast<float>(i), row.y, cell, kRowHeight};
        context.setColourHex(0x00000060u);
        context.fillRect({r.x + 1.0f, r.y + 1.0f, r.width - 2.0f, r.height - 2.0f});
        // Stays as it is for a kind the switch does not handle. Longer values are cut to the 63
        // characters that fit.
        char text[64] = "n/a";
        switch (p.kind) {
        case AM_ViewProperty::kFloat:
            std::snprintf(text, sizeof text, "%f", static_cast<double>(*static_cast<const float*>(p.value)));
            break;
        case AM_ViewProperty::kChoice: {
            const int32_t v = *static_cast<const int32_t*>(p.value);
            // The stored number is checked before it indexes the names; one outside the list is
            // shown as a number.
            if (p.choiceNames && v >= 0 && v < p.choiceCount())
                std::snprintf(text, sizeof text, "%s", p.choiceNames[v]);
            else
                std::snprintf(text, sizeof text, "%d", v);
            break;
        }
        case AM_ViewProperty::kText:
            std::snprintf(text, sizeof text, "%s", static_cast<const char*>(p.value));
            break;
        case AM_ViewProperty::kOnOff:
            std::snprintf(text, sizeof text, "%s", *static_cast<const bool*>(p.value) ? "On" : "Off");
            break;
        default:
            break;
        }
        context.setColourHex(0xffffffe0u);
        context.drawText(p.name, {r.x, r.y, r.width, 20.0f}, 1, true);
        context.drawText(text, {r.x, r.y + 20.0f, r.width, 20.0f}, 1, true);
    }
}

void AM_ViewGraphicControl::drawStackProperties(AM_Context& context) {
    buildStackProperties();
    drawRow(context, stackRow(), stackProperties, stackPropertyCount);
}

void AM_ViewGraphicControl::drawElementProperties(AM_Context& context) {
    refreshElementProperties();
    drawRow(context, elementRow(), elementProperties, elementPropertyCount);
}

// ---------------------------------------------------------------- input

bool AM_ViewGraphicControl::mouseDown(float px, float py, uint32_t modifiers) {
    // A context click only builds and shows the menu. It returns before the drag state is touched.
    if (modifiers & 2u) {
        if (!viewMan) return false;
        const int32_t menu = viewMan->createMainMenu(this, px, py, 0);
        if (stack) {
            const int32_t add = viewMan->addSubMenu(menu, "Add New...");
            // The kind serves as both label and data. The cast is needed because the menu takes a
            // plain void pointer; the command handler only reads the text.
            for (const auto& kind : kFilterKinds)
                viewMan->addMenuItem(add, commandOf(kCmdAddFilter, 5), kind, const_cast<char*>(kind), 0);
            viewMan->addMenuItem(menu, commandOf(kCmdNewFolder, 5), "New Folder", nullptr, 0);
            // The 4 comes back as the command's code, which handleEditCommand treats as a chosen
            // graphic.
            viewMan->addGraphicItems(viewMan->addSubMenu(menu, "Add Graphic"), 4);
        }
        viewMan->addMenuItem(menu, commandOf(kCmdNewStack, 5), "New Stack", nullptr, 0);
        // Lists the manager's graphics of type "stack" and ticks the one being edited. The data is
        // stored as an AM_Graphic pointer, and the command handler must cast it back to that type
        // first.
        if (auto* manager = dynamic_cast<AM_ViewMan*>(viewMan))
            for (AM_Tree* node = manager->getGraphicList(); node; node = node->getNextSibling()) {
                auto* graphic = dynamic_cast<AM_Graphic*>(node);
                if (!graphic || std::strcmp(graphic->getTypeName(), "stack") != 0) continue;
                const uint32_t flags =
                    AM_ViewMenuItem::kCheckable | (graphic == stack.get() ? AM_ViewMenuItem::kChecked : 0u);
                viewMan->addMenuItem(menu, commandOf(kCmdChooseStack, 5), graphic->getName(), graphic, flags);
            }
        viewMan->showPopupMenu();
        return true;
    }
    // Both rows are brought up to date before the hit test, since the selection may have changed
    // after the last paint. The rows are tested before the area around them, so a press on a cell
    // never moves elements.
    buildStackProperties();
    refreshElementProperties();
    if (const int cell = hitCell(stackRow(), stackPropertyCount, px, py); cell >= 0) {
        AM_printMessage("DragProperty %d", cell);
        dragMode = kDragStackProperty;
        selectedStackProperty = cell;
    } else if (const int element = hitCell(elementRow(), elementPropertyCount, px, py); element >= 0) {
        dragMode = kDragElementProperty;
        selectedElementProperty = element;
    } else {
        invalidate();
        const bool control = (modifiers & 4u) != 0, shift = (modifiers & 1u) != 0;
        // Control with shift scales both sides alike, control alone scales them separately, and
        // anything else moves the selection.
        dragMode = control && shift ? kDragScaleUniform : control ? kDragScale : kDragMoveLayers;
    }
    pressX = px, pressY = py;
    return true;
}

void AM_ViewGraphicControl::mouseDrag(float px, float py, uint32_t) {
    // The movement is measured from the previous event, not from the press, because the changes
    // add up. The y axis points down, so up is positive when the pointer rises: moving from y =
    // 100 to 90 gives 10.
    const float dx = px - pressX, dy = py - pressY, up = -dy;
    pressX = px, pressY = py;
    switch (dragMode) {
    case kDragElementProperty:
        // The selected element may have changed or been destroyed since the press. The refresh
        // then resets the index, and the range check stops the drag from touching a record that is
        // no longer there.
        refreshElementProperties();
        if (selectedElementProperty >= 0 && selectedElementProperty < elementPropertyCount)
            adjustProperty(elementProperties[selectedElementProperty], up);
        invalidate();
        break;
    case kDragMoveLayers:
        if (!stack) break;
        moveSelection(dx, dy);
        invalidate();
        break;
    case kDragScale:
    case kDragScaleUniform:
        if (!stack) break;
        // The uniform mode feeds the upward movement to both sides; the free mode takes the width
        // from the horizontal movement and the height from the upward one.
        if (dragMode == kDragScaleUniform)
            resizeSelection(up, up, true);
        else
            resizeSelection(dx, up, true);
        invalidate();
        break;
    case kDragStackProperty:
        // The first four cells act on the selected elements, because their records are recomputed
        // from those elements. Dragging up raises x, w and h, while y follows the pointer and
        // falls. The fifth cell has a value of its own and goes through its record.
        switch (selectedStackProperty) {
        case 0:
            moveSelection(up, 0.0f);
            break;
        case 1:
            moveSelection(0.0f, dy);
            break;
        case 2:
            resizeSelection(up, 0.0f, false);
            break;
        case 3:
            resizeSelection(0.0f, up, false);
            break;
        case 4:
            if (stackPropertyCount > 4) adjustProperty(stackProperties[4], up);
            break;
        default:
            break;
        }
        invalidate();
        break;
    default:
        break;
    }
}

void AM_ViewGraphicControl::mouseWheel(float px, float py, uint32_t, float step) {
    // The event's position is the starting value; with an AM_ViewMan as manager, the last pointer
    // position it reports is used for the hit tests.
    float at[2] = {px, py};
    if (auto* manager = dynamic_cast<AM_ViewMan*>(viewMan)) manager->getLastPointer(at);
    buildStackProperties();
    refreshElementProperties();
    if (const int cell = hitCell(stackRow(), stackPropertyCount, at[0], at[1]); cell >= 0) {
        adjustProperty(stackProperties[cell], step);
    } else if (const int element = hitCell(elementRow(), elementPropertyCount, at[0], at[1]); element >= 0) {
        adjustProperty(elementProperties[element], step);
    } else {
        // Away from the rows the wheel adjusts the selected tool. Only the sign of step matters,
        // so one event is one tool step however large it is, and 0 counts as upward. A scale of
        // 4.95 goes to 5 and stays there.
        const Range& r = kToolRanges[std::clamp(selectedTool, 0, kToolCount - 1)];
        float& v = *toolField(selectedTool);
        v = std::clamp(v + (step < 0.0f ? -r.step : r.step), r.minimum, r.maximum);
        AM_printMessage("%s: %f", kToolNames[std::clamp(selectedTool, 0, kToolCount - 1)],
                        static_cast<double>(v));
    }
    invalidate();
}

// ---------------------------------------------------------------- commands and menus

bool AM_ViewGraphicControl::handleEditCommand(float px, float py, int32_t mode, bool chosen, uint32_t item,
                                              void* pointer) {
    // A menu closed without a choice counts as handled and changes nothing.
    if (!chosen) return true;
    // Reverses commandOf: 0x00020005 gives high 2 and code 5. The code picks the group of commands
    // and high the entry within it.
    const auto code = static_cast<int32_t>(item & 0xffffu), high = static_cast<int32_t>(item >> 16);
    AM_printMessage("command %d %d", code, high);
    if (mode == kEditMenuContext) {
        if (code == 5) return true;
        if (code == 16) {
            if (high == 0) {
                // A void pointer cannot be cast dynamically, so it is first taken as the
                // AM_GuiObject it must have been stored as. A null pointer or an object of another
                // kind gives null, which detaches the node view.
                setClientNodeView(dynamic_cast<AM_View_NodeView*>(static_cast<AM_GuiObject*>(pointer)));
                AM_printMessage("Yay! clientNodeView = (AM_View_NodeView*) inAM_MenuItem->data;");
                invalidate();
            }
            return true;
        }
        return AM_ViewControl::handleEditCommand(px, py, mode, chosen, item, pointer);
    }
    if (mode != 0) return AM_ViewControl::handleEditCommand(px, py, mode, chosen, item, pointer);
    if (code == 4) {
        auto* graphic = static_cast<AM_Graphic*>(pointer);
        if (!graphic) return true;
        AM_printMessage("setting EditGraphic: %s", graphic->getName());
        // Without a stack the choice fills one of the control's own graphic slots, and high is the
        // slot number, checked against the slot count. With a stack the graphic is wrapped in a
        // new image element sized to the control.
        if (!stack) {
            if (high < graphicCount) setGraphic(graphic, high);
            invalidate();
            return true;
        }
        auto* image = new AM_View_StackImage;
        const AM_Rect area = localRect();
        image->setGraphic(graphic, &area);
        addWithTail(image);
        return true;
    }
    if (code != 5) return AM_ViewControl::handleEditCommand(px, py, mode, chosen, item, pointer);
    // The tool, blend mode and index commands only store a number and go on to the shared repaint
    // at the end. The other branches return by themselves.
    if (high >= kCmdToolFirst && high <= kCmdToolLast) {
        selectedTool = high - kCmdToolFirst;
    } else if (high >= kCmdBlendFirst && high <= kCmdBlendLast) {
        blendMode = high - 100;
    } else if (high >= kCmdIndexFirst && high <= kCmdIndexLast) {
        storedIndex = high - kCmdIndexFirst;
    } else if (high == kCmdNewStack) {
        AM_printMessage("creating new StackGraphic");
        auto* created = new AM_View_StackGraphic(viewMan, viewMan ? viewMan->getCurrentTheme() : 0);
        // The folder is added before the stack is registered and shown, so setStack does not meet
        // an empty stack.
        created->addElement(new AM_View_StackFolder);
        // If there is no manager or it refuses the stack, nothing else holds the new object and it
        // is deleted here. The stack edited so far then stays in place.
        if (!viewMan || !viewMan->addGraphic(created)) {
            delete created;
            return true;
        }
        setStack(created);
        return true;
    } else if (high == kCmdNewFolder) {
        AM_printMessage("creating new Folder");
        if (!stack) return true;
        auto* folder = new AM_View_StackFolder;
        // The folder is prepared with the control's size before it joins the tree and becomes
        // selected.
        folder->prepare(viewMan, localRect());
        addWithTail(folder);
        return true;
    } else if (high == kCmdChooseStack) {
        // The first cast restores the type under which mouseDown stored the pointer; the dynamic
        // one then checks it. Null or a graphic of another kind leaves the current stack alone.
        if (auto* chosenStack = dynamic_cast<AM_View_StackGraphic*>(static_cast<AM_Graphic*>(pointer)))
            setStack(chosenStack);
        return true;
    } else if (high == kCmdAddFilter) {
        const char* kind = static_cast<const char*>(pointer);
        if (!stack || !kind || !viewMan) return true;
        AM_Graphic* filter = nullptr;
        // Filled only together with filter, so the null check below must come before setName reads
        // it. The instance number tells filters of one kind apart, as in "Blur 3".
        char text[40];
        if (std::strcmp(kind, "blur") == 0) {
            auto* made = new AM_View_StackBlur(viewMan, viewMan->getCurrentTheme());
            std::snprintf(text, sizeof text, "%s %d", "Blur", static_cast<int>(made->getInstanceNumber()));
            filter = made;
        } else if (std::strcmp(kind, "hsv") == 0) {
            auto* made = new AM_View_StackHSV(viewMan, viewMan->getCurrentTheme());
            std::snprintf(text, sizeof text, "%s %d", "HSV", static_cast<int>(made->getInstanceNumber()));
            filter = made;
        }
        if (!filter) return true;
        filter->setName(text);
        // The filter is registered with the manager as a graphic and then placed in the stack
        // through an image element, the same way as a graphic picked from the menu.
        viewMan->addGraphic(filter);
        auto* image = new AM_View_StackImage;
        const AM_Rect area = localRect();
        image->setGraphic(filter, &area);
        addWithTail(image);
        return true;
    } else {
        return AM_ViewControl::handleEditCommand(px, py, mode, chosen, item, pointer);
    }
    invalidate();
    return true;
}

void AM_ViewGraphicControl::buildEditMenu(float px, float py, bool open) {
    if (!viewMan) return;
    // Only the call that opens the menu also shows it. The base class is called with false, so it
    // adds its items without opening or showing a second menu.
    const int32_t menu = open ? AM_openEditMenu(*this, px, py) : 0;
    AM_ViewControl::buildEditMenu(px, py, false);
    viewMan->addMenuItem(menu, 0, "-", nullptr, AM_ViewMenuItem::kSeparator);
    const int32_t attach = viewMan->addSubMenu(menu, "Attach NodeView");
    // The query is a local object, so whoever answers must do so during the call. The submenu's
    // handle travels as the message index, and the query names the wanted type and the view
    // attached now.
    ControlListQuery query{AM_View_NodeView::kTypeName, clientNodeView.get()};
    sendToHost(kStateIsControl, kMsgListOfType, attach, &query);
    if (open) viewMan->showPopupMenu();
}

// ---------------------------------------------------------------- drawing and size

void AM_ViewGraphicControl::paint(AM_Context& context) {
    const auto start = std::chrono::steady_clock::now();
    const int width = static_cast<int>(bounds.width), height = static_cast<int>(bounds.height);
    // Created at the first paint with a usable size and then kept; boundsChanged adapts it later.
    // A width or height below 1 truncates to 0 and creates nothing.
    if (!offscreen && viewMan && width > 0 && height > 0)
        offscreen.reset(viewMan->createContext(width, height));
    if (offscreen) {
        offscreen->setBlendMode(1);
        // The context is reused, so the last picture has to be cleared before the background
        // colour, the background graphic and the stack are drawn over one another in this order.
        offscreen->clear();
        const AM_Rect area = localRect();
        if (colours[0]) {
            offscreen->setColour(colours[0]);
            offscreen->fillRect(area);
        }
        if (graphics[0]) graphics[0]->draw(*offscreen, area, 1.0f);
        // The "value" property runs from 0 to 100 and the stack is given a hundredth of it, so 50
        // is drawn at 0.5.
        if (stack) stack->drawStack(*offscreen, bounds, stackValue * 0.01f);
        offscreen->drawContext(context, bounds, context.getBlendMode());
    }
    // The rows go directly to the paint context after the picture has been copied, so they lie on
    // top of it. They also appear when there is no off-screen context.
    drawStackProperties(context);
    drawElementProperties(context);
    const auto took =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
    AM_printMessage("GraphicControl::draw took %d Microseconds\n", static_cast<int>(took.count()));
}

void AM_ViewGraphicControl::boundsChanged() {
    // Without an off-screen context there is nothing to adapt, as the next paint creates one at
    // the new size. The resized one needs a repaint to be filled again.
    if (offscreen) {
        offscreen->resize(static_cast<int>(bounds.width), static_cast<int>(bounds.height));
        invalidate();
    }
    // The stack was prepared for the old size in setStack, so this is repeated for the new one.
    if (stack) stack->prepareStack(localRect());
}

// ---------------------------------------------------------------- script

void AM_ViewGraphicControl::writeControlLine(std::FILE* file) {
    AM_ViewControl::writeControlLine(file);
    // Mode 0 is not written, so a script without this property stands for it. Other modes are
    // stored by name, which readProperty looks up again.
    if (!file || blendMode == 0) return;
    const char* mode =
        blendMode > 0 && blendMode < AM_BlendMode::kCount ? AM_blendModeNames[blendMode] : "normal";
    std::fprintf(file, "\nPROPERTY control='%s' name='blendMode' id='0' value='%s'", name, mode);
}

void AM_ViewGraphicControl::writeProperties(std::FILE* file) {
    AM_ViewControl::writeProperties(file);
    // The link is stored as the view's name, since a pointer means nothing in a script.
    // readProperty searches for that name below the root control.
    if (file && clientNodeView)
        std::fprintf(file, "\nPROPERTY control='%s' name='clientNodeView' id='1' value='%s'", name,
                     clientNodeView->getName());
}

void AM_ViewGraphicControl::readProperty(const char* propertyName, int32_t id, const char* text) {
    if (propertyName && std::strcmp(propertyName, "blendMode") == 0) {
        // A name is tried first, then a decimal number. The number must take up the whole text and
        // lie within the table: "7" is accepted, "7x" and "-1" are not.
        int32_t mode = AM_findBlendMode(text);
        if (mode < 0 && text && *text) {
            char* end = nullptr;
            const long number = std::strtol(text, &end, 10);
            mode = end && *end == 0 && number >= 0 && number < AM_BlendMode::kCount
                       ? static_cast<int32_t>(number)
                       : -1;
        }
        // The drawing indexes the 13-entry table: anything else keeps the mode there is.
        if (mode < 0) {
            AM_printMessage("%s: blendMode '%s' is no blend mode, keeping %d", name, text ? text : "",
                            blendMode);
            return;
        }
        blendMode = mode;
        return;
    }
    if (propertyName && std::strcmp(propertyName, "clientNodeView") == 0) {
        // The view must already exist below the root control when this line is read. If it is not
        // found, or is another kind of control, the link there is now stays.
        AM_Tree* top = viewMan ? viewMan->getRootControl() : nullptr;
        auto* view = dynamic_cast<AM_View_NodeView*>(
            top && text ? AM_GuiObject::findDescendantByName(top, text) : nullptr);
        if (!view) {
            AM_printMessage("WOOOPS... %s wants clientNodeView %s, but it doesn't exist...\n", name,
                            text ? text : "");
            return;
        }
        // Goes through the setter so that the view also receives the root of the current stack.
        setClientNodeView(view);
        return;
    }
    AM_ViewControl::readProperty(propertyName, id, text);
}
