// A GUI-editor tool listing the children of one control, one row each with eye, type icon, miniature
// and name: painting, walking into children, hiding, selecting and dragging rows to reorder.
#include "patching/AM_View_TreeGraph.h"

#include "foundation/AM_Log.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"
#include "gui/AM_ViewMan.h"
#include "gui/AM_ViewPort.h"
#include "guibase/AM_CreateControl.h"
#include "guibase/AM_IViewMan.h"
#include "params/ParameterInfo.h"
#include "patching/AM_PatchingIcons.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

// Shows the visible children of one control as rows of equal height below a header band, and turns
// presses and drags on them into edits of the control tree. Painting and mouse handling both find
// a row's control through nodeAtY, which picks the root when none is set and keeps the scroll in
// range, so what is drawn and what is hit come from the same lookup. A press sets a mode, the drag
// applies it to the rows it crosses, and the release carries out a pending move and resets the
// mode and drag node.
const char kTreeGraphColourNames[AM_View_TreeGraph::kSlotCount][32] = {"BackGround", "Border", "Text",
                                                                       "Cell back", "Cell selected"};

// The colours the list draws with whatever the skin holds.
AM_Colour& treeGraphColour(uint32_t rgba) {
    // These are built on the first call and live until the program ends, so the returned reference
    // can be handed to a context as a pointer.
    static AM_Colour black(nullptr, "tree black", 0x000000ffu);
    static AM_Colour white(nullptr, "tree white", 0xffffffffu);
    static AM_Colour veil(nullptr, "tree veil", 0xffffff40u);
    static AM_Colour green(nullptr, "tree green", 0x004000ffu);
    // Only these exact values are known; another value gives black, so a new colour needs both a
    // static and a case.
    switch (rgba) {
    case 0xffffffffu:
        return white;
    case 0xffffff40u:
        return veil;
    case 0x004000ffu:
        return green;
    default:
        return black;
    }
}

// The label of a row: the long name behind the first bound port, else the "Label" child's text.
std::string treeGraphLabel(AM_ViewControl* c) {
    // The first bound port ends the search even if its long name is empty; the label text is not
    // tried then.
    for (int i = 0; i < c->getNumPorts(); ++i)
        if (const AM_ViewPort* p = c->getPort(i); p && p->parameter) return p->parameter->longName;
    const char* text = c->getChildLabelText();
    return text ? text : "";
}

// Counts children that are not visible too, so the number in a row can be larger than the rows
// listed after walking into it.
int32_t treeGraphChildCount(AM_ViewControl* c) {
    int32_t n = 0;
    for (AM_ViewControl* k = c->getFirstChildControl(); k; k = k->getNextSiblingControl())
        ++n;
    return n;
}

} // namespace

AM_View_TreeGraph::AM_View_TreeGraph(AM_IViewMan* viewMan, const AM_Rect& rect)
    : AM_ViewControl(viewMan, rect) {
    // The slots start with the manager's "default<slot>" colours, when it has them.
    setupColoursAndGraphics(0, 0, nullptr, 0, nullptr, kSlotCount, kTreeGraphColourNames, 0, nullptr, false);
    setFactory(&AM_createControl<AM_View_TreeGraph, &AM_PatchingIcons::install>);
}

AM_ViewControl* AM_View_TreeGraph::nodeAtY(float y, int32_t* depth) {
    // The cast cuts towards zero: at row height 40, y = 85 gives 2.125 and so row 2. Callers pass
    // y measured from the lower edge of the header, not from the control's top.
    const int32_t row = static_cast<int32_t>(y / static_cast<float>(rowHeight));
    const int32_t visibleRows =
        static_cast<int32_t>((bounds.height - static_cast<float>(headerHeight)) / rowHeight);
    if (row >= visibleRows || row < 0) return nullptr;
    // With a selection the list shows the selected control among its siblings. If the selected
    // control has no parent, root stays null, this call finds nothing, and the choice is tried
    // again on the next call.
    if (!root && viewMan) {
        if (AM_ViewControl* selected = viewMan->getSelectionHead())
            root = selected->getParentControl();
        else if (auto* m = dynamic_cast<AM_ViewMan*>(viewMan); m && m->getEditRootPane())
            root = m->getEditRootPane();
        else
            root = dynamic_cast<AM_ViewControl*>(viewMan->getRootControl());
    }
    if (!root) return nullptr;
    if (depth) *depth = 0;
    // The walk goes on after the match because the clamp below needs the total number of visible
    // children, not just the wanted one.
    auto childAt = [this](int32_t index, int32_t& count) {
        AM_ViewControl* found = nullptr;
        count = 0;
        for (AM_ViewControl* c = root->getFirstChildControl(); c; c = c->getNextSiblingControl()) {
            if (!c->isVisible(false)) continue;
            if (count == index) found = c;
            ++count;
        }
        return found;
    };
    int32_t n = 0;
    AM_ViewControl* found = childAt(scroll + row, n);
    // Keeps the last rows filled: with 7 children, 5 rows and scroll 4, 7 < 9 holds and scroll
    // drops to 7 - 5 = 2. A list shorter than the rows goes back to 0.
    if (n < visibleRows + scroll) {
        const int32_t clamped = std::max(n - visibleRows, 0);
        if (clamped != scroll) {
            scroll = clamped;
            invalidate();
            // The row now shows another child than before the clamp.
            found = childAt(scroll + row, n);
        }
        if (n < row) return nullptr;
    }
    return found;
}

float AM_View_TreeGraph::drawIcon(AM_Context& context, AM_Graphic* graphic, const AM_Rect& c) {
    if (!graphic) return 0.0f;
    // The same inset serves both axes: in a cell 38 high, a graphic 22 high sits 8 in from the
    // left and the top. A graphic taller than the cell gets a negative inset and spills over.
    const float inset = (c.height - graphic->getHeight()) / 2.0f;
    graphic->draw(context, AM_Rect{c.x + inset, c.y + inset, graphic->getWidth(), graphic->getHeight()},
                  0.0f);
    return graphic->getWidth();
}

// Lays the row out from left to right by shrinking one rectangle after each part. Here y is in the
// control's own drawing coordinates, header and bounds included, unlike the y of nodeAtY.
void AM_View_TreeGraph::paintRow(AM_Context& context, AM_ViewControl* node, float y) {
    const float rh = static_cast<float>(rowHeight);
    const AM_Rect rowRect{bounds.x + 1.0f, y, bounds.width - 2.0f, rh};
    if (AM_Colour* back = getColour(node->isSelected() ? kCellSelected : kCellBack)) {
        context.setColour(back);
        context.fillRect(rowRect);
    }
    if (AM_Colour* border = getColour(kBorder)) {
        context.setColour(border);
        context.drawLine({rowRect.x, y + 0.5f}, {rowRect.x + rowRect.width, y + 0.5f}, 1.0f);
        context.setColour(&treeGraphColour(0x000000ffu));
        context.drawLine({rowRect.x, y + rh - 0.5f}, {rowRect.x + rowRect.width, y + rh - 0.5f}, 1.0f);
    }
    AM_Rect c{bounds.x + 2.0f, y + 1.0f, bounds.width - 4.0f, rh - 2.0f};
    // Moves the left edge and keeps the right one in place, so the child count at the far right
    // does not depend on what was drawn before it.
    auto moveRight = [&c](float by) {
        c.x += by;
        c.width -= by;
    };

    const bool hidden = (node->getControlFlags() & kHiddenWhileEditing) != 0;
    AM_Graphic* eye = viewMan ? viewMan->getGraphic(hidden ? "empty" : "eye") : nullptr;
    if (!eye) AM_printMessage("no eye");
    drawIcon(context, eye, c);
    // The eye cell takes the full cell height whatever the graphic's width. At row height 40 that
    // is 2 + 38 = 40 from the left edge, the same column mouseDown treats as the eye.
    moveRight(c.height);

    AM_Graphic* icon = nullptr;
    if (viewMan) {
        const std::string typed = std::string("GUI_ItemIcon") + node->getTypeName();
        icon = viewMan->getGraphic(typed.c_str());
        if (!icon) icon = viewMan->getGraphic("GUI_ItemIcon");
    }
    if (!icon) AM_printMessage("no icon");
    moveRight(drawIcon(context, icon, c));

    if (AM_ViewControl* parent = node->getParentControl()) {
        moveRight(12.0f);
        const AM_Rect& p = parent->getBounds();
        const AM_Rect& k = node->getBounds();
        // The miniature covers the union of both rectangles, so a child that sticks out of its
        // parent still fits.
        const float ux = std::min(p.x, k.x), uy = std::min(p.y, k.y);
        const float uw = std::max(p.x + p.width, k.x + k.width) - ux;
        const float uh = std::max(p.y + p.height, k.y + k.height) - uy;
        // The smaller of two limits wins: for a 400 by 200 union in a cell 38 high, 34 / 200 =
        // 0.17 against 76 / 400 = 0.19 gives 0.17. A union without height gives 0 and avoids the
        // division.
        float s = uh > 0.0f ? (c.height - 4.0f) / uh : 0.0f;
        if (uw > 0.0f) s = std::min(s, 2.0f * c.height / uw);
        const float ox = c.x, oy = c.y + 2.0f;
        const AM_Rect pr{std::round(ox + (p.x - ux) * s) - 0.5f, std::round(oy + (p.y - uy) * s) - 0.5f,
                         std::round(p.width * s), std::round(p.height * s)};
        context.setColour(&treeGraphColour(0x000000ffu));
        context.strokeRect(pr, 1.0f);
        // At least 2 in each direction, so a tiny control remains visible: a width of 5 at scale
        // 0.17 would round to 1.
        const AM_Rect kr{std::round(ox + (k.x - ux) * s) - 0.5f, std::round(oy + (k.y - uy) * s) - 0.5f,
                         std::max(std::round(k.width * s), 2.0f), std::max(std::round(k.height * s), 2.0f)};
        context.setColour(&treeGraphColour(0xffffffffu));
        context.strokeRect(kr, 1.0f);
        moveRight(12.0f + p.width * s);
    }

    // One set bit of the group is enough for green. The fallbacks below make sure that setColour
    // gets a colour even when the skin has none.
    AM_Colour* text = (node->getStateWord() & kGreenGroup) ? &treeGraphColour(0x004000ffu) : getColour(kText);
    if (!text && viewMan) text = viewMan->findColour("black");
    if (!text) text = &treeGraphColour(0x000000ffu);
    context.setColour(text);
    // Leaves a square at the right end free for the child count.
    const AM_Rect t{c.x, c.y, c.width - c.height, c.height};
    const std::string label = treeGraphLabel(node);
    if (!label.empty()) {
        context.setFontSize(12.0f);
        context.drawText(label.c_str(), AM_Rect{t.x, t.y + 3.0f, t.width, 14.0f}, 0, false);
        context.setFontSize(10.0f);
        context.drawText(node->getName(), AM_Rect{t.x, t.y + t.height - 13.0f, t.width, 12.0f}, 0, false);
        // The size must go back to 12 here: paint sets it once before the rows, and both the count
        // below and later rows without a label rely on it.
        context.setFontSize(12.0f);
    } else {
        context.drawText(node->getName(), t, 0, true);
    }
    if (const int32_t children = treeGraphChildCount(node)) {
        char count[16];
        std::snprintf(count, sizeof count, "> %d", static_cast<int>(children));
        context.drawText(count, AM_Rect{c.x + c.width - c.height, c.y, c.height, c.height}, 0, true);
    }
}

void AM_View_TreeGraph::paint(AM_Context& context) {
    if (AM_Colour* back = getColour(kBackGround)) {
        context.setColour(back);
        context.fillRect(bounds);
    }
    context.setFontSize(12.0f);
    const int32_t rows = (static_cast<int32_t>(bounds.height) - headerHeight - 1) / rowHeight;
    // Row 0 is asked for first, so a scroll that needs clamping is corrected before anything is
    // drawn and the later rows use the settled value. The first missing child ends the list.
    for (int32_t i = 0; i < rows; ++i) {
        AM_ViewControl* node = nodeAtY(static_cast<float>(i * rowHeight));
        if (!node) break;
        paintRow(context, node, bounds.y + static_cast<float>(headerHeight + i * rowHeight));
    }
    if (mode == k_TreeViewPaintMode_Move) {
        context.setColour(&treeGraphColour(0xffffff40u));
        context.fillRect(AM_Rect{bounds.x + 1.0f, dragY - static_cast<float>(rowHeight / 2),
                                 bounds.width - 2.0f, static_cast<float>(rowHeight)});
        // Snaps to the nearest row edge, which is where mouseUp will insert: 90 below the header
        // is 2.25 rows and marks the top of row 2, while 110 is 2.75 and marks its bottom.
        const float at = static_cast<float>(rowHeight) *
                             std::round((dragY - bounds.y - static_cast<float>(headerHeight)) / rowHeight) +
                         static_cast<float>(headerHeight) + bounds.y;
        context.setColour(&treeGraphColour(0x000000ffu));
        context.drawLine({bounds.x + 1.0f, at}, {bounds.x + bounds.width - 1.0f, at}, 2.0f);
    }
}

// Leaves the rest of the selection to the caller; mouseDown makes its null call first when shift
// is not held. The node must not be null.
void AM_View_TreeGraph::selectNode(AM_ViewControl* node) {
    if (viewMan) viewMan->selectControl(node, true);
    node->showColourAndGraphicRiders();
}

bool AM_View_TreeGraph::mouseDown(float x, float y, uint32_t modifiers) {
    dragNode = nullptr;
    invalidate();
    const float dy = y - bounds.y, dx = x - bounds.x;
    if (dy <= static_cast<float>(headerHeight)) {
        if (root && root->getParentControl()) {
            root = root->getParentControl();
            scroll = 0;
        }
        return false;
    }
    AM_ViewControl* node = nodeAtY(dy - static_cast<float>(headerHeight));
    if (!node) return false;
    AM_printMessage("TOUCH %s", node->getName());
    // Tested before the eye column, so it wins where a narrow control makes the two overlap. A
    // child without children of its own falls through and can be selected here.
    if (dx > bounds.width - static_cast<float>(rowHeight) && node->getFirstChildControl()) {
        root = node;
        scroll = 0;
        return false;
    }
    if (dx < static_cast<float>(rowHeight)) {
        const uint32_t flags = node->getControlFlags() ^ kHiddenWhileEditing;
        node->setControlFlags(flags);
        node->invalidate();
        // Remembers the state just reached, so a drag sets the other rows to the same state
        // instead of flipping each one.
        mode = (flags & kHiddenWhileEditing) ? k_TreeViewPaintMode_Hide : k_TreeViewPaintMode_Show;
        return true;
    }
    const bool shift = (modifiers & kShiftFlag) != 0;
    // An unselected row is selected, and without shift it can also be dragged at once. A selected
    // row without shift keeps the selection and starts a move; with shift it is deselected, and a
    // drag goes on deselecting.
    if (!node->isSelected()) {
        mode = k_TreeViewPaintMode_Select;
        if (!shift) {
            if (viewMan) viewMan->selectControl(nullptr, false);
            mode = k_TreeViewPaintMode_Move;
            dragY = y;
            dragNode = node;
        }
        selectNode(node);
    } else if (!shift) {
        mode = k_TreeViewPaintMode_Move;
        dragY = y;
        dragNode = node;
    } else {
        if (viewMan) viewMan->selectControl(node, false);
        mode = k_TreeViewPaintMode_Deselect;
    }
    return true;
}

void AM_View_TreeGraph::mouseDrag(float x, float y, uint32_t) {
    AM_printMessage("AM_View_TreeGraph::mouseDrag");
    if (x < bounds.x || x > bounds.x + bounds.width) return;
    const float dy = y - bounds.y;
    if (dy <= static_cast<float>(headerHeight)) {
        // Each drag event over the header scrolls one row towards the start; below the last row it
        // scrolls one row the other way.
        mouseWheel(x, y, 0, 1.0f);
        return;
    }
    AM_ViewControl* node = nodeAtY(dy - static_cast<float>(headerHeight));
    if (!node) {
        mouseWheel(x, y, 0, -1.0f);
        return;
    }
    bool changed = true;
    switch (mode) {
    case k_TreeViewPaintMode_Hide:
        node->setControlFlags(node->getControlFlags() | kHiddenWhileEditing);
        node->invalidate();
        break;
    case k_TreeViewPaintMode_Show:
        node->setControlFlags(node->getControlFlags() & ~kHiddenWhileEditing);
        node->invalidate();
        break;
    case k_TreeViewPaintMode_Select:
        AM_printMessage("k_TreeViewPaintMode_Select");
        changed = !node->isSelected();
        if (changed) selectNode(node);
        break;
    case k_TreeViewPaintMode_Deselect:
        changed = node->isSelected();
        if (changed && viewMan) viewMan->selectControl(node, false);
        break;
    // Only the marker follows the pointer; the tree is not touched until mouseUp.
    case k_TreeViewPaintMode_Move:
        dragY = y;
        break;
    default:
        break;
    }
    if (changed) invalidate();
}

void AM_View_TreeGraph::moveAfter(AM_ViewControl* node) {
    // This is the next sibling in the tree, listed or not, so the dragged control lands directly
    // behind the node even when a child that is not visible follows it.
    AM_Tree* next = node->getNextSibling();
    if (next == dragNode) return;
    if (next) {
        dragNode->insertBefore(next);
        return;
    }
    dragNode->unlink();
    node->appendSibling(dragNode);
}

void AM_View_TreeGraph::mouseUp(float x, float y, uint32_t) {
    // The checks below clear this flag instead of returning, because the reset at the end has to
    // run after each release.
    bool move = mode == k_TreeViewPaintMode_Move && dragNode;
    AM_ViewControl* node = nullptr;
    if (x >= bounds.x && x <= bounds.x + bounds.width) {
        const float dy = y - bounds.y;
        if (dy <= static_cast<float>(headerHeight)) {
            mouseWheel(x, y, 0, 1.0f);
            move = false;
        } else if (!(node = nodeAtY(dy - static_cast<float>(headerHeight)))) {
            mouseWheel(x, y, 0, -1.0f);
            move = false;
        }
    } else {
        move = false;
    }
    // A control never moves into its own subtree.
    for (AM_Tree* t = node; move && t; t = t->getParent())
        if (t == dragNode && node != dragNode) move = false;
    if (move && node == dragNode) {
        AM_printMessage("on same!");
    } else if (move) {
        // Uses the last stored drag position, which mouseDown already sets, so a release without a
        // drag has a valid value too. The upper half of a row inserts before it, the lower half
        // after it.
        const float at =
            (dragY - static_cast<float>(headerHeight) - bounds.y) / static_cast<float>(rowHeight);
        if (at - std::floor(at) < 0.5f) {
            AM_printMessage("inserting before %s", node->getName());
            dragNode->insertBefore(node);
        } else {
            AM_printMessage("inserting after %s", node->getName());
            moveAfter(node);
        }
    }
    mode = k_TreeViewPaintMode_Hide;
    dragNode = nullptr;
    invalidate();
    if (root) root->invalidate();
}

void AM_View_TreeGraph::mouseWheel(float, float, uint32_t, float step) {
    // A positive step goes towards the start, and a step smaller than 1 is cut to 0 and moves
    // nothing.
    scroll = std::max(scroll - static_cast<int32_t>(step), 0);
    // Called only for its clamp, which supplies the upper limit: with 7 children and 5 rows,
    // scroll 3 is set back to 2.
    nodeAtY(0.0f);
    invalidate();
}
