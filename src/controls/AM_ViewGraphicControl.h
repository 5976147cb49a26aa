// Edits a graphic stack in place: its popup menu makes stacks, folders, filter layers and image
// layers; drags move or scale the selected layers about their centre; a row of cells at the top
// (the selection's union and the stack's value) and one at the bottom (the selected layer's
// inspector list) are adjusted by vertical drags and the wheel; the wheel elsewhere steps the
// chosen tool parameter. An attached node view is asked to redraw whenever the tree changes.
//
// The stack, the client node view and the element the cells show belong to others: they are
// watched pointers, dropped when their objects are destroyed.
//
// Threads: editor thread only.
#pragma once

#include "graphics/AM_ViewNode.h"
#include "graphics/AM_WatchedPointer.h"
#include "gui/AM_ViewControl.h"
#include "guibase/AM_ViewProperty.h"

#include <memory>

class AM_View_NodeView;
class AM_View_StackElement;
class AM_View_StackGraphic;

class AM_ViewGraphicControl : public AM_ViewControl, public iView_StackController {
public:
    static constexpr const char* kTypeName = "GraphicControl";
    static constexpr int kToolCount = 10;
    static constexpr int kFilterKindCount = 10;
    static constexpr int kMaxElementProperties = 100;
    static constexpr int kStackPropertyCount = 5;
    static constexpr float kRowHeight = 40.0f;
    enum DragMode : int32_t {
        kDragElementProperty = 0,
        kDragMoveLayers,
        kDragScale,
        kDragScaleUniform,
        kDragStackProperty
    };
    enum Command : int32_t {
        kCmdToolFirst = 50,
        kCmdToolLast = 59,
        kCmdBlendFirst = 101,
        kCmdBlendLast = 112,
        kCmdIndexFirst = 200,
        kCmdIndexLast = 499,
        kCmdNewStack = 500,
        kCmdNewFolder = 501,
        kCmdChooseStack = 502,
        kCmdAddFilter = 503
    };

    // Names and ranges of the tool parameters the wheel steps, and the filter kinds of "Add New...".
    static const char kToolNames[kToolCount][32];
    static const char kFilterKinds[kFilterKindCount][32];

    explicit AM_ViewGraphicControl(AM_IViewMan* viewMan, const AM_Rect& rect = {0.0f, 0.0f, 128.0f, 128.0f});
    ~AM_ViewGraphicControl() override;
    const char* getTypeName() const override { return kTypeName; }

    void receiveMessage(AM_Object* sender, int32_t kind, int32_t index, void* data) override;
    bool mouseDown(float x, float y, uint32_t modifiers) override;
    void mouseDrag(float x, float y, uint32_t modifiers) override;
    void mouseWheel(float x, float y, uint32_t modifiers, float step) override;
    bool handleEditCommand(float x, float y, int32_t mode, bool chosen, uint32_t item,
                           void* pointer) override;
    void buildEditMenu(float x, float y, bool open) override;
    void paint(AM_Context& context) override;
    void boundsChanged() override;
    void writeControlLine(std::FILE* file) override;
    void writeProperties(std::FILE* file) override;
    void readProperty(const char* propertyName, int32_t id, const char* value) override;

    // The stack's change notice.
    void stackValuesChanged(const float* values, int count) override;

    // x, y, w, h: the union of the selected image elements; then the five records.
    virtual void buildStackProperties();
    virtual void drawStackProperties(AM_Context& context);
    virtual void drawElementProperties(AM_Context& context);

    void setStack(AM_View_StackGraphic* graphic);
    AM_View_StackGraphic* getStack() const { return stack; }
    void setClientNodeView(AM_View_NodeView* view);
    AM_View_NodeView* getClientNodeView() const { return clientNodeView; }
    int32_t getBlendMode() const { return blendMode; }
    int32_t getSelectedTool() const { return selectedTool; }
    float getToolValue(int i) const { return i >= 0 && i < kToolCount ? *toolField(i) : 0.0f; }
    int32_t getDragMode() const { return dragMode; }
    int32_t getStoredIndex() const { return storedIndex; }
    int getElementPropertyCount();
    const AM_ViewProperty& getStackProperty(int i) const { return stackProperties[i]; }
    const AM_ViewProperty& getElementProperty(int i) const { return elementProperties[i]; }
    AM_Context* getOffscreen() const { return offscreen.get(); }

    // Adjusts a record by d steps within its range (numbers, integers, flags; texts stay).
    static void adjustProperty(AM_ViewProperty& record, float d);

private:
    struct Range {
        float minimum, maximum, step;
    };
    static const Range kToolRanges[kToolCount];

    float* toolField(int i);
    const float* toolField(int i) const { return const_cast<AM_ViewGraphicControl*>(this)->toolField(i); }
    AM_Rect localRect() const { return {0.0f, 0.0f, bounds.width, bounds.height}; }
    AM_Rect stackRow() const { return {bounds.x, bounds.y, bounds.width, kRowHeight}; }
    AM_Rect elementRow() const {
        return {bounds.x, bounds.y + bounds.height - kRowHeight, bounds.width, kRowHeight};
    }
    static int hitCell(const AM_Rect& row, int count, float px, float py);
    void refreshElementProperties();
    void addWithTail(AM_View_StackElement* element);
    void refreshClient(bool newRoot);
    template <class F> void forSelected(F&& visit);
    void moveSelection(float dx, float dy);
    // Resizes the selection, never below 10 units; centred: moved by minus half the change.
    void resizeSelection(float dw, float dh, bool centred);
    void drawRow(AM_Context& context, const AM_Rect& row, const AM_ViewProperty* records, int count);

    AM_Watched<AM_View_StackGraphic> stack;
    AM_Watched<AM_View_NodeView> clientNodeView;
    int32_t dragMode = kDragMoveLayers;
    float blur = 1.0f, contrast = 0.0f, brightness = 0.0f, gamma = 1.0f;
    int32_t storedIndex = 2;
    float scale = 1.0f, perlinAlpha = 2.0f, perlinBeta = 2.0f, perlinN = 0.0f, worleySeed = 1.0f,
          worleyZoom = 1.0f;
    int32_t blendMode = 1;
    int32_t selectedTool = 0;
    std::unique_ptr<AM_Context> offscreen;
    int32_t selectedElementProperty = -1;
    AM_ViewProperty elementProperties[kMaxElementProperties];
    int32_t elementPropertyCount = 0;
    int32_t selectedStackProperty = -1;
    AM_ViewProperty stackProperties[kStackPropertyCount];
    int32_t stackPropertyCount = 0;
    AM_Watched<AM_View_StackElement> cachedElement;
    float stackX = 0.0f, stackY = 0.0f, stackW = 0.0f, stackH = 0.0f, stackValue = 0.0f;
};
