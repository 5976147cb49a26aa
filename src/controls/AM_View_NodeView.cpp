// The node view: a scrolling tree list of view nodes, with selection, renaming by double click, drag
// and drop between nodes and the row paint.
#include "controls/AM_View_NodeView.h"

#include "foundation/AM_Log.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"
#include "graphics/AM_Point.h"
#include "gui/AM_ViewMan.h"
#include "guibase/AM_CreateControl.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

const char kNodeViewColours[AM_View_NodeView::kColourCount][32] = {"BackGround", "Border", "Text",
                                                                   "Cell back", "Cell selected"};

// Gives null both for a null pointer and for a tree item that isn't a view node, so the sibling
// loops below end at either.
AM_ViewNode* nodeOf(AM_Tree* tree) {
    return dynamic_cast<AM_ViewNode*>(tree);
}

// Counts a child of any sort, listed or not.
bool hasChildren(AM_ViewNode* node) {
    return node && node->getFirstChild() != nullptr;
}

// Flattens the tree in display order, parents before their children. A folder A holding B,
// followed by C, gives A at depth 0, B at 1 and C at 0.
void collectRows(AM_ViewNode* first, int depth, bool showFolders, std::vector<AM_View_NodeView::Row>& rows) {
    for (AM_ViewNode* node = first; node; node = nodeOf(node->getNextSibling())) {
        // An unlisted node drops out with its whole subtree, as the recursion is skipped too.
        if (!node->isListed(0)) continue;
        rows.push_back({node, depth});
        // A collapsed folder keeps its own row but hides its children. Folders at kMaxDepth are
        // listed and not entered, which bounds the recursion.
        if (showFolders && depth < AM_View_NodeView::kMaxDepth && node->isFolder() && !node->isCollapsed())
            collectRows(nodeOf(node->getFirstChild()), depth + 1, showFolders, rows);
    }
}

// The graphic drawn at its own size, centred vertically at the left of area; its width.
float drawAtLeft(AM_Context& context, AM_Graphic* graphic, const AM_Rect& area) {
    const float w = graphic->getWidth(), h = graphic->getHeight();
    // Rounding keeps the vertical offset whole: a graphic 13 high in an area 18 high is moved down
    // by 3, not 2.5.
    graphic->draw(context, {area.x, area.y + std::round((area.height - h) * 0.5f), w, h}, 1.0f);
    return w;
}

} // namespace

AM_View_NodeView::AM_View_NodeView(AM_IViewMan* manager, const AM_Rect& rect)
    : AM_ViewControl(manager, rect) {
    setupColoursAndGraphics(0, 0, nullptr, 0, nullptr, kColourCount, kNodeViewColours, 0, nullptr, false);
    setInstanceName(kTypeName);
    setFactory(&AM_createControl<AM_View_NodeView>);
}

AM_View_NodeView::~AM_View_NodeView() = default;

void AM_View_NodeView::setRoot(AM_ViewNode* node) {
    root = node;
    // The offset counts rows of the previous root's list and means nothing in the new one.
    scroll = 0;
    invalidate();
}

// Climbs from the target towards the root and refuses the drop if it meets the dragged node.
// Dropping a node on itself or on one of its descendants would otherwise tie the tree into a loop.
bool AM_View_NodeView::canDropOn(AM_ViewNode* target, AM_ViewNode* dragged) {
    for (AM_Tree* n = target; n && n != root.get(); n = n->getParent())
        if (n == dragged) {
            AM_printMessage("Collision: on same!");
            return false;
        }
    return true;
}

// Built afresh on each call, so there is no cached list to update when nodes are moved, hidden or
// collapsed. The root itself gets no row; its children are at depth 0.
std::vector<AM_View_NodeView::Row> AM_View_NodeView::listRows() const {
    std::vector<Row> rows;
    if (root) collectRows(nodeOf(root->getFirstChild()), 0, showFolders, rows);
    return rows;
}

// Counts whole rows below the header: a height of 200, a header of 20 and rows of 16 give 180 /
// 16, cut to 11.
int AM_View_NodeView::visibleRows() const {
    return rowHeight > 0 ? static_cast<int>((bounds.height - static_cast<float>(headerHeight)) / rowHeight)
                         : 0;
}

void AM_View_NodeView::clampScroll(int rows) {
    const int visible = visibleRows();
    // Pulls the list back when it would end above the bottom of the view: 30 rows with 11 visible
    // limit scroll to 19. A list shorter than the view goes to 0.
    if (scroll + visible > rows) {
        scroll = std::max(0, rows - visible);
        invalidate();
    }
}

// Takes y measured from the lower edge of the header, not from the control's top, and gives null
// where there is no row.
AM_ViewNode* AM_View_NodeView::nodeAt(float y) {
    if (y < 0.0f || rowHeight <= 0) return nullptr;
    const int row = static_cast<int>(y / static_cast<float>(rowHeight));
    if (row >= visibleRows()) return nullptr;
    const std::vector<Row> rows = listRows();
    const int count = static_cast<int>(rows.size());
    // Computed before clampScroll can change the offset, so the hit refers to the scroll position
    // in force at the time of the press. With scroll 5 and rows of 16, y = 40 is row 2 and index
    // 7.
    const int index = scroll + row;
    clampScroll(count);
    if (row > count) {
        AM_printMessage("nthObject > numNodes %d - %d", row, count);
        return nullptr;
    }
    // The test on index is the one that guards the array; it also catches the empty space below a
    // short list.
    return index < count ? rows[static_cast<std::size_t>(index)].node : nullptr;
}

void AM_View_NodeView::scrollBy(int rows) {
    // Positive counts move towards the top of the list. The lower limit is kept here, the upper
    // one by clampScroll.
    scroll = std::max(0, scroll - rows);
    clampScroll(static_cast<int>(listRows().size()));
    invalidate();
}

void AM_View_NodeView::mouseWheel(float, float, uint32_t, float step) {
    // The cast drops fractions, so a step of 0.5 doesn't scroll.
    scrollBy(static_cast<int>(step));
}

// Goes down into collapsed folders as well, so selected nodes without a row of their own are
// cleared too. Only unlisted nodes and what lies beneath them are passed over.
void AM_View_NodeView::deselectListed(AM_ViewNode* first) {
    for (AM_ViewNode* node = first; node; node = nodeOf(node->getNextSibling())) {
        if (!node->isListed(0)) {
            AM_printMessage("invisible - %s", node->getName());
            continue;
        }
        if (node->isSelected()) node->setSelected(false);
        deselectListed(nodeOf(node->getFirstChild()));
    }
}

// Sorts a press by column: the right end enters a node, the left square toggles visibility, the
// triangle folds a folder, and the remainder selects or prepares a move. Where true is returned,
// paintMode has been set first, and mouseDrag applies it to the rows it crosses.
bool AM_View_NodeView::mouseDown(float x, float y, uint32_t modifiers) {
    activeNode = nullptr;
    renamePending = false;
    invalidate();
    const float dx = x - bounds.x, dy = y - bounds.y;
    const float head = static_cast<float>(headerHeight), row = static_cast<float>(rowHeight);
    if (dy > head) {
        if (AM_ViewNode* node = nodeAt(dy - head)) {
            AM_printMessage("TOUCH %s", node->getName());
            // Recomputes the row's depth, since nodeAt returns only the node; a direct child of
            // the root gets 0, as in collectRows.
            int depth = 0;
            for (AM_Tree* up = node->getParent(); up && up != root.get(); up = up->getParent())
                ++depth;
            // Makes the node the new root of the view. The old scroll offset doesn't fit its list,
            // and there is nothing to drag afterwards.
            if (dx > bounds.width - row && hasChildren(node)) {
                root = node;
                scroll = 0;
                return false;
            }
            if (dx < row) {
                node->touched();
                node->setHidden(!node->isHidden());
                // Records the state just set, so a drag gives the rows it crosses this same state
                // instead of toggling each one.
                paintMode = node->isHidden() ? kPaintHide : kPaintShow;
                return true;
            }
            // The zone reaches 10 units past the start of the indented content: depth 1, an indent
            // of 10 and rows of 16 make it end at 36. The left square has already been dealt with
            // above.
            if (showFolders && node->isFolder() && hasChildren(node) &&
                dx < static_cast<float>(static_cast<int>(static_cast<float>(depth * indent) + row) + 10)) {
                node->setCollapsed(!node->isCollapsed());
                return false;
            }
            const bool extend = (modifiers & 1u) != 0;
            if (!node->isSelected()) {
                paintMode = kPaintSelect;
                // A plain press makes this the only selected node among the listed ones and arms a
                // move; with the modifier the earlier selection stays and the drag extends it.
                if (!extend) {
                    if (root) deselectListed(nodeOf(root->getFirstChild()));
                    paintMode = kPaintMove;
                    dragY = y;
                    activeNode = node;
                }
                node->setSelected(true);
            } else if (!extend) {
                paintMode = kPaintMove;
                dragY = y;
                activeNode = node;
            } else {
                node->setSelected(false);
                paintMode = kPaintDeselect;
            }
            return true;
        }
    } else if (dx >= 0.0f && dx < head) {
        // The square at the left of the header leads one level up; at the topmost node the view
        // stays where it is.
        if (root)
            if (AM_ViewNode* up = nodeOf(root->getParent())) {
                root = up;
                scroll = 0;
            }
        return false;
    }
    // Reached when the press hit no row, or hit the header beside the square: the selection is
    // then cleared.
    if (root) root->deselectTree();
    return false;
}

void AM_View_NodeView::mouseDrag(float x, float y, uint32_t) {
    AM_printMessage("AM_View_NodeView::mouseDrag");
    if (x < bounds.x || x > bounds.x + bounds.width) return;
    const float dy = y - bounds.y, head = static_cast<float>(headerHeight);
    // Rows really on screen, which may be fewer than fit: with 11 fitting, 30 listed and scroll at
    // 25, it is 5.
    const int shown = std::min(visibleRows(), static_cast<int>(listRows().size()) - scroll);
    // A pointer over the header scrolls up and one below the last row scrolls down, by one row per
    // drag event.
    if (dy <= head) {
        scrollBy(1);
    } else if (dy > head + static_cast<float>(shown * rowHeight)) {
        scrollBy(-1);
    } else if (AM_ViewNode* node = nodeAt(dy - head)) {
        // These cases set a state and don't flip it, so several events over the same row have the
        // same result as one.
        switch (paintMode) {
        case kPaintHide:
            node->touched();
            node->setHidden(true);
            break;
        case kPaintShow:
            node->touched();
            node->setHidden(false);
            break;
        case kPaintSelect:
            AM_printMessage("k_TreeViewPaintMode_Select");
            if (!node->isSelected()) {
                AM_printMessage("yep");
                node->setSelected(true);
                node->touched();
            }
            break;
        case kPaintDeselect:
            if (node->isSelected()) {
                node->setSelected(false);
                node->touched();
            }
            break;
        // Just moves the marker drawn by paint; the tree isn't changed until mouseUp.
        case kPaintMove:
            dragY = y;
            break;
        default:
            break;
        }
    }
    invalidate();
}

void AM_View_NodeView::mouseUp(float x, float y, uint32_t) {
    const float dy = y - bounds.y, head = static_cast<float>(headerHeight);
    if (x >= bounds.x && x <= bounds.x + bounds.width) {
        const int shown = std::min(visibleRows(), static_cast<int>(listRows().size()) - scroll);
        // A release over the header, or below the rows further down, scrolls once more and returns
        // before the drop code, so nothing is moved.
        if (dy <= head) {
            scrollBy(1);
            paintMode = kPaintHide;
            return;
        }
        if (dy > head + static_cast<float>(shown * rowHeight)) {
            scrollBy(-1);
            paintMode = kPaintHide;
            return;
        }
        AM_ViewNode* target = nodeAt(dy - head);
        AM_ViewNode* dragged = activeNode;
        // A plain click on a row also gets this far with the move armed, but its target is then
        // the dragged node itself, which canDropOn refuses.
        if (target && dragged && paintMode == kPaintMove && canDropOn(target, dragged)) {
            const float rows = (dragY - (bounds.y + head)) / static_cast<float>(rowHeight);
            // The position within the row decides the side. With the header ending at 20 and rows
            // of 16, a dragY of 60 is 2.5 rows, so f is 0.5 and counts as the lower half.
            const float f = rows - std::floor(rows);
            if (f < 0.5f) {
                dragged->insertBefore(target);
                AM_printMessage("inserting before %s", target->getName());
            } else if (target->isFolder() && hasChildren(target)) {
                AM_Tree* first = target->getFirstChild();
                dragged->insertBefore(first);
                AM_printMessage("inserting into folder before %s", first->getName());
            } else if (target->isFolder()) {
                dragged->unlink();
                target->addChild(dragged);
                AM_printMessage("inserting into folder %s", target->getName());
            } else {
                // Placing a node after the target means placing it before the next sibling; for a
                // last child there is none, so the node is unlinked and added to the parent.
                if (AM_Tree* following = target->getNextSibling()) {
                    dragged->insertBefore(following);
                } else if (AM_Tree* parent = target->getParent()) {
                    dragged->unlink();
                    parent->addChild(dragged);
                }
                AM_printMessage("inserting after %s", target->getName());
            }
            dragged->changed();
        }
    }
    paintMode = kPaintHide;
    activeNode = nullptr;
    invalidate();
    // Runs after any release that gets here, whether or not a node was moved.
    if (root) root->touched();
}

// Starts a rename that receiveMessage completes. Until the reply comes, activeNode and
// renamePending hold its state, and a new press clears both, so a reply arriving after that is no
// longer taken as a rename.
void AM_View_NodeView::onDoubleClick(float, float y, uint32_t) {
    const float dy = y - bounds.y - static_cast<float>(headerHeight);
    AM_ViewNode* node = dy > 0.0f ? nodeAt(dy) : nullptr;
    if (!node || !node->canRename()) return;
    activeNode = node;
    renamePending = true;
    // The buffer is filled before the request so that the input has the current name to work on;
    // snprintf cuts a name that is too long and still terminates it.
    std::snprintf(nameBuffer, sizeof nameBuffer, "%s", node->getName());
    if (auto* manager = dynamic_cast<AM_ViewMan*>(viewMan))
        manager->requestTextInput(this, kNameBufferSize, nameBuffer, nullptr);
}

void AM_View_NodeView::receiveMessage(AM_Object* sender, int32_t kind, int32_t index, void* data) {
    if (kind == kMsgTextInputEnded && !hasEditFlag() && renamePending) {
        renamePending = false;
        // A cancelled input keeps the old name.
        if (index == 0 && activeNode) {
            // The text was entered outside this class, so the last byte is forced to zero before
            // the buffer is read as a string.
            nameBuffer[kNameBufferSize - 1] = 0;
            activeNode->rename(nameBuffer);
            invalidate();
        }
        activeNode = nullptr;
        return;
    }
    AM_ViewControl::receiveMessage(sender, kind, index, data);
}

void AM_View_NodeView::paintRow(AM_Context& context, const Row& row, const AM_Rect& r,
                                AM_Colour* textColour) {
    AM_ViewNode* node = row.node;
    // A row is filled only with the colour for its own state; if that one is missing, the view's
    // background shows through.
    if (node->isSelected() && colours[kCellSelected]) {
        context.setColour(colours[kCellSelected]);
        context.fillRect(r);
    } else if (!node->isSelected() && colours[kCellBack]) {
        context.setColour(colours[kCellBack]);
        context.fillRect(r);
    }
    if (colours[kBorder]) {
        context.setColour(colours[kBorder]);
        context.drawLine({r.x, r.y}, {r.x + r.width, r.y}, 1.0f);
        context.setColourHex(0x000000ffu);
        const float bottom = r.y + static_cast<float>(rowHeight) - 1.0f;
        context.drawLine({r.x, bottom}, {r.x + r.width, bottom}, 1.0f);
    }
    const AM_Rect inner{r.x + 1.0f, r.y + 1.0f, r.width - 2.0f, r.height - 2.0f};
    // The visibility mark sits in a square at the left, in the column where mouseDown toggles
    // hiding.
    const float square = inner.height;
    AM_Graphic* eye = viewMan ? viewMan->getGraphic(node->isHidden() ? "empty" : "eye") : nullptr;
    if (eye) {
        const float w = eye->getWidth(), h = eye->getHeight();
        eye->draw(
            context,
            {inner.x + std::round((square - w) * 0.5f), inner.y + std::round((square - h) * 0.5f), w, h},
            1.0f);
    } else {
        AM_printMessage("no eye");
    }
    AM_Rect rest{inner.x + square, inner.y, inner.width - square, inner.height};
    // The same depth * indent is used in mouseDown to find the triangle, so the two have to change
    // together.
    const float shift = static_cast<float>(row.depth * indent);
    rest.x += shift, rest.width -= shift;
    // Same condition as for folding in mouseDown: a folder without children shows no triangle and
    // can't be folded.
    if (showFolders && node->isFolder() && hasChildren(node)) {
        const float top = rest.y + static_cast<float>(rowHeight - 8) * 0.5f;
        // Three x, y pairs each: the first has its tip at (5, 9) and points down for an open
        // folder, the second has it at (9, 5) and points right for a collapsed one.
        static constexpr float kDown[6] = {0, 1, 5, 9, 10, 1}, kRight[6] = {1, 0, 1, 10, 9, 5};
        const float* p = node->isCollapsed() ? kRight : kDown;
        const AM_Point triangle[3] = {
            {rest.x + p[0], top + p[1]}, {rest.x + p[2], top + p[3]}, {rest.x + p[4], top + p[5]}};
        context.setColourHex(0x000000ffu);
        context.fillPolygon(triangle, 3, nullptr);
        rest.x += 12.0f, rest.width -= 12.0f;
    }
    AM_Graphic* icon = node->getIcon();
    if (!icon && viewMan) icon = viewMan->getGraphic("GUI_ItemIcon");
    if (icon) {
        const float w = drawAtLeft(context, icon, rest);
        rest.x += w, rest.width -= w;
    } else {
        AM_printMessage("no icon");
    }
    // Keeps a column free for the child count, 26 wide for rows of 16, so that a long name isn't
    // given that space.
    const float right = static_cast<float>(rowHeight) + 10.0f;
    const AM_Rect text{rest.x + 10.0f, rest.y, rest.width - 10.0f - right, rest.height};
    context.setColour(textColour);
    context.drawText(node->getName(), text, 0, true);
    if (hasChildren(node)) {
        char count[24];
        // Two characters, up to ten digits and the terminator fit well within the 24 bytes.
        std::snprintf(count, sizeof count, "> %u", node->countChildren());
        context.drawText(count, {text.x + text.width, rest.y, right, rest.height}, 0, true);
    }
}

void AM_View_NodeView::paint(AM_Context& context) {
    const float x = bounds.x, y = bounds.y, w = bounds.width, h = bounds.height;
    const float head = static_cast<float>(headerHeight), rh = static_cast<float>(rowHeight);
    if (colours[kBackGround]) {
        context.setColour(colours[kBackGround]);
        context.fillRect(bounds);
    }
    AM_Colour* textColour =
        colours[kText] ? colours[kText] : (viewMan ? viewMan->findColour("black") : nullptr);
    context.setFontSize(12.0f);
    const std::vector<Row> rows = listRows();
    const int count = rowHeight > 0 ? static_cast<int>((h - head - 1.0f) / rh) : 0;
    for (int i = 0; i < count; ++i) {
        const int index = scroll + i;
        // Stops at the end of the list; the space left below shows the background.
        if (index < 0 || index >= static_cast<int>(rows.size())) break;
        paintRow(context, rows[static_cast<std::size_t>(index)],
                 {x + 1.0f, y + head + static_cast<float>(i) * rh, w - 2.0f, rh}, textColour);
    }
    // Both are required, so the marker disappears as soon as mouseUp resets paintMode.
    if (paintMode == kPaintMove && activeNode) {
        context.setColourHex(0xffffff40u);
        context.fillRect({x, dragY - rh * 0.5f, w, rh});
        const float top = y + head;
        // Snaps to the nearest row boundary, in step with mouseUp's choice of side: with the top
        // at 20 and rows of 16, a dragY of 60 rounds 2.5 up to 3 and draws at 68, below the row.
        const float line = top + std::round((dragY - top) / rh) * rh;
        context.setColourHex(0x000000ffu);
        context.drawLine({x, line}, {x + w, line}, 1.0f);
    }
    if (root) {
        context.setColour(textColour);
        AM_Rect header{x, y, w, head};
        // The word takes the same square that mouseDown tests for going up, and the title is
        // centred in what remains of the header.
        if (root->getParent()) {
            context.drawText("up", {x, y, head, head}, 1, true);
            header.x += head, header.width -= head;
        }
        context.drawText(root->getName(), header, 1, true);
    }
}
