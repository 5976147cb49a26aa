// The skin designer's bench for vector shapes: makes shapes of every kind, selects one of the
// editor's shapes, shows it at value 0, at a chosen value and size, and at value 1, changes its
// parameters by vertical drags in the strip below the previews, and gives its colour slots colours
// from menus or from colour views ("*i*Col_Co1" ...).
//
// The selected shape belongs to the view manager: a watched pointer, dropped when the shape goes.
//
// Threads: editor thread only.
#pragma once

#include "graphics/AM_WatchedPointer.h"
#include "gui/AM_ViewControl.h"

#include <memory>

class AM_Shape;

class AM_View_ShapeView : public AM_ViewControl {
public:
    static constexpr const char* kTypeName = "ShapeEditView";
    static constexpr float kStripHeight = 16.0f;
    static constexpr int kColourViews = 16;
    // Messages of the colour views: 107 shows a colour in view i, 108 is a view's choice.
    static constexpr int32_t kMsgShowColour = 107;
    static constexpr int32_t kMsgColourQueryAnswer = 57;
    static constexpr int32_t kMsgShapeQueryAnswer = 58;
    enum Command : int32_t { kCmdCreate = 5, kCmdSelect = 17, kCmdColour = 18 };
    static constexpr uint32_t kNativeDrawingItem = 100u << 16 | 5u;

    explicit AM_View_ShapeView(AM_IViewMan* viewMan, const AM_Rect& rect = {0.0f, 0.0f, 300.0f, 100.0f});
    ~AM_View_ShapeView() override;
    const char* getTypeName() const override { return kTypeName; }

    void boundsChanged() override;
    void paint(AM_Context& context) override;
    bool mouseDown(float x, float y, uint32_t modifiers) override;
    void mouseDrag(float x, float y, uint32_t modifiers) override;
    bool handleEditCommand(float x, float y, int32_t mode, bool chosen, uint32_t item,
                           void* pointer) override;
    void receiveMessage(AM_Object* sender, int32_t kind, int32_t index, void* data) override;
    void listenerValueChanged(int n, const void* value) override;
    void setColourAndRefreshRiders(AM_Colour* colour, int slot) override;

    // Sends each colour view "*i*Col_Co<n>" the selected shape's colour n - 1 (or none).
    void refreshColourViews();
    void selectShape(AM_Shape* shape);
    AM_Shape* getSelectedShape() const { return selected; }
    int getParamCount() const { return paramCount; }
    int getDraggedParam() const { return draggedParam; }
    bool prefersNativeDrawing() const { return nativeDrawing; }
    const AM_Rect& getPreview(int i) const { return previews[i < 0 ? 0 : (i > 2 ? 2 : i)]; }
    const AM_Rect& getStrip() const { return strip; }
    AM_Context* getOffscreen() const { return offscreen.get(); }

private:
    void layoutParts();
    AM_Rect stripCell(int i) const;
    void openEditMenu(float x, float y);
    void showTitle(const char* text);

    AM_Watched<AM_Shape> selected;
    AM_Rect previews[3] = {};
    AM_Rect strip = {};
    float middleValue = 0.0f, widthFactor = 1.0f, heightFactor = 1.0f;
    int paramCount = 0;
    int draggedParam = -1;
    float lastX = 0.0f, lastY = 0.0f;
    std::unique_ptr<AM_Context> offscreen;
    bool nativeDrawing = false;
    int32_t colourMenu = -1; // the first colour slot's sub-menu while the edit menu is built
    int32_t shapeMenu = -1;  // the "select shape" sub-menu
};
