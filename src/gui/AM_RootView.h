// The root control of the edited layout while the layout editor runs: it draws the drawing board
// (background, frame, optional grid), gives the snap-to-grid offset for moved controls, keeps the
// settings of the editor's grid, transform and cloning tools, and builds the editor's main menu.
//
// Threads: editor thread only.
#pragma once

#include "graphics/AM_Point.h"
#include "gui/AM_ViewControl.h"

#include <string>
#include <vector>

class AM_RootView : public AM_ViewControl {
public:
    static constexpr int kCloningModeCount = 18;
    static constexpr uint32_t kRootEditFlags = 0x4b0000;
    static constexpr int32_t kMsgGridShortcut = 64;
    static constexpr int32_t kMsgKeyText = 76;
    static constexpr int32_t kMsgRootClicked = 77;
    // The cloning modes in menu order: "empty instance", "Param +1" ... "Param +16", "next Module".
    static const char* cloningModeName(int mode);

    AM_RootView(AM_IViewMan* viewMan, const AM_Rect& rect);
    const char* getTypeName() const override { return nullptr; }

    // False while the grid is hidden; otherwise pulls each axis within 8 units back onto its grid
    // line and answers whether either axis snapped.
    virtual bool snapToGrid(const AM_Point& point, AM_Point& offset);

    void receiveMessage(AM_Object* sender, int32_t kind, int32_t index, void* data) override;
    void listenerValueChanged(int n, const void* value) override;
    bool mouseDown(float x, float y, uint32_t modifiers) override;
    void paintEditMarks(AM_Context& context) override;
    void paintOverlays(AM_Context& context) override;
    void buildEditMenu(float x, float y, bool open) override;
    bool handleEditCommand(float x, float y, int32_t mode, bool chosen, uint32_t item,
                           void* pointer) override;

    // The tool controls message 74 found, in binding order.
    const std::vector<std::string>& getBoundTools() const { return boundTools; }

    int32_t gridSpacing = 20;
    int32_t showGrid = 0;
    int32_t cloneCount = 8;
    int32_t transformX = 0;
    int32_t transformY = 0;
    int32_t transformWidth = 100;
    int32_t transformHeight = 100;

private:
    void bindTools();
    std::vector<std::string> boundTools;
};
