// A tool of the GUI editor: the children of one control of the GUI tree as a list, one per row
// with an eye (hidden in edit mode), a type icon, a miniature of its place in the parent and its
// label and name. A press walks into a child or (in the header band) up to the parent; the eye
// column hides and shows, the rest selects and drags rows to reorder siblings.
//
// The listed controls are not owned. Editor thread only.
#pragma once

#include "gui/AM_ViewControl.h"

class AM_View_TreeGraph : public AM_ViewControl {
public:
    static constexpr const char* kTypeName = "TreeGraph";
    enum PaintMode : int32_t {
        k_TreeViewPaintMode_Hide = 0,
        k_TreeViewPaintMode_Show = 1,
        k_TreeViewPaintMode_Select = 2,
        k_TreeViewPaintMode_Deselect = 3,
        k_TreeViewPaintMode_Move = 4,
    };
    enum Slot : int { kBackGround = 0, kBorder, kText, kCellBack, kCellSelected, kSlotCount };
    static constexpr uint32_t kGreenGroup = 0x1c000;
    static constexpr uint32_t kShiftFlag = 1;

    explicit AM_View_TreeGraph(AM_IViewMan* viewMan, const AM_Rect& rect = {0, 0, 24, 24});
    const char* getTypeName() const override { return kTypeName; }

    bool mouseDown(float x, float y, uint32_t modifiers) override;
    void mouseDrag(float x, float y, uint32_t modifiers) override;
    void mouseUp(float x, float y, uint32_t modifiers) override;
    void mouseWheel(float x, float y, uint32_t modifiers, float step) override;
    void paint(AM_Context& context) override;
    // The listed child at y below the header band (none past the rows or the list); sets root on
    // first use and keeps scroll within the list.
    virtual AM_ViewControl* nodeAtY(float y, int32_t* depth = nullptr);

    int32_t getScroll() const { return scroll; }
    AM_ViewControl* getRoot() const { return root; }
    int32_t getMode() const { return mode; }
    AM_ViewControl* getDragNode() const { return dragNode; }
    static constexpr int32_t kRowHeight = 40;
    static constexpr int32_t kHeaderHeight = 24;

private:
    void paintRow(AM_Context& context, AM_ViewControl* node, float y);
    // Draws the graphic at its own size, centred vertically in c and inset as much from its left;
    // the width used (0 without a graphic).
    float drawIcon(AM_Context& context, AM_Graphic* graphic, const AM_Rect& c);
    void selectNode(AM_ViewControl* node);
    void moveAfter(AM_ViewControl* node);

    int32_t scroll = 0;
    int32_t rowHeight = kRowHeight;
    int32_t headerHeight = kHeaderHeight;
    AM_ViewControl* root = nullptr;
    AM_ViewControl* dragNode = nullptr;
    float dragY = 0.0f;
    int32_t mode = k_TreeViewPaintMode_Hide;
};
