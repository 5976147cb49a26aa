// A layer list for the tree of a graphic stack: one row per node with an eye to hide it, an indent
// by depth, a triangle to fold folders, an icon, the name and the child count. Rows are selected
// (Shift extends), painted hidden, shown, selected or deselected by dragging across them, moved
// before, after or into other rows, renamed by a double-click, and walked into and back up.
//
// The root and the node being dragged or renamed belong to the stack: both are watched pointers,
// so a stack deleted under the view leaves it empty instead of dangling.
//
// Threads: editor thread only.
#pragma once

#include "graphics/AM_ViewNode.h"
#include "graphics/AM_WatchedPointer.h"
#include "gui/AM_ViewControl.h"

#include <vector>

class AM_View_NodeView : public AM_ViewControl {
public:
    static constexpr const char* kTypeName = "NodeView";
    enum Colour : int { kBackGround = 0, kBorder, kText, kCellBack, kCellSelected, kColourCount };
    enum PaintMode : int32_t { kPaintHide = 0, kPaintShow, kPaintSelect, kPaintDeselect, kPaintMove };
    static constexpr int kMaxDepth = 9;
    static constexpr int kNameBufferSize = 32;

    explicit AM_View_NodeView(AM_IViewMan* viewMan, const AM_Rect& rect = {0.0f, 0.0f, 240.0f, 240.0f});
    ~AM_View_NodeView() override;
    const char* getTypeName() const override { return kTypeName; }

    // 67 (a text input ended) renames the node under edit unless the input was cancelled.
    void receiveMessage(AM_Object* sender, int32_t kind, int32_t index, void* data) override;
    void onDoubleClick(float x, float y, uint32_t modifiers) override;
    bool mouseDown(float x, float y, uint32_t modifiers) override;
    void mouseDrag(float x, float y, uint32_t modifiers) override;
    void mouseUp(float x, float y, uint32_t modifiers) override;
    // step in rows: positive scrolls up.
    void mouseWheel(float x, float y, uint32_t modifiers, float step) override;
    void paint(AM_Context& context) override;

    // False (logged) when dragged is target or one of its ancestors below the root.
    virtual bool canDropOn(AM_ViewNode* target, AM_ViewNode* dragged);
    virtual void setRoot(AM_ViewNode* node);

    // The node listed at row offset y from the top of the rows; clamps the scroll at the list's end.
    AM_ViewNode* nodeAt(float y);
    struct Row {
        AM_ViewNode* node;
        int depth;
    };
    // Every listed row in order.
    std::vector<Row> listRows() const;

    AM_ViewNode* getRoot() const { return root; }
    AM_ViewNode* getActiveNode() const { return activeNode; }
    int32_t getScroll() const { return scroll; }
    int32_t getPaintMode() const { return paintMode; }
    bool isRenamePending() const { return renamePending; }

    int32_t scroll = 0;
    bool showFolders = true;
    int32_t rowHeight = 40;
    int32_t indent = 32;
    int32_t headerHeight = 24;

private:
    int visibleRows() const;
    void clampScroll(int rows);
    void deselectListed(AM_ViewNode* first);
    void scrollBy(int rows);
    void paintRow(AM_Context& context, const Row& row, const AM_Rect& r, AM_Colour* textColour);

    AM_Watched<AM_ViewNode> root;
    AM_Watched<AM_ViewNode> activeNode;
    float dragY = 0.0f;
    int32_t paintMode = kPaintHide;
    char nameBuffer[kNameBufferSize] = {};
    bool renamePending = false;
};
