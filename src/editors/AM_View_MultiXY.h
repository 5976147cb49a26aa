// The multi-XY pad ("MultiXY"): four handles, each the position of an X and a Y parameter. One
// handle is focused (shared through the "FocusedXY" parameter); handles may be enabled and disabled
// through their state parameters; the engine may describe a context menu whose chosen entry goes
// back as a 4-byte command. While a handle moves, the info line shows its coordinates.
//
// Files: AM_View_MultiXY.cpp (ports, states, values, gestures), AM_View_MultiXYPaint.cpp (menu and
// painting), AM_MultiXYMenuDescription.cpp (the engine's menu description).
// Threads: editor thread only.
#pragma once

#include "gui/AM_Menu.h"
#include "gui/AM_ViewControl.h"
#include "guibase/AM_ViewProperty.h"

#include <string>
#include <vector>

#include "graphics/AM_Point.h"

class AM_View_MultiXY : public AM_ViewControl {
public:
    static constexpr const char* kTypeName = "MultiXY";
    static constexpr int kHandles = 4;
    static constexpr int kFocusPort = 0, kMenuPort = 13, kCommandPort = 14, kPortCount = 15;
    enum State : int { kDisabled = 0, kEnabled = 1, kFocused = 2, kAbsent = 3 };

    AM_View_MultiXY(AM_IViewMan* viewMan, const AM_Rect& rect = {0.0f, 0.0f, 128.0f, 128.0f});
    const char* getTypeName() const override { return kTypeName; }

    void onDoubleClick(float x, float y, uint32_t modifiers) override;
    bool mouseDown(float x, float y, uint32_t modifiers) override;
    void mouseDrag(float x, float y, uint32_t modifiers) override;
    void mouseUp(float x, float y, uint32_t modifiers) override;
    void mouseWheel(float x, float y, uint32_t modifiers, float step) override;
    void buildEditMenu(float x, float y, bool open) override { AM_ViewControl::buildEditMenu(x, y, open); }
    void paint(AM_Context& context) override;
    bool isMidiLearnable() const override { return true; }
    int listProperties(AM_ViewProperty* out, int capacity) override;

    static int statePort(int i) { return i + 1; }
    static int xPort(int i) { return kHandles + 1 + 2 * i; }
    static int yPort(int i) { return kHandles + 2 + 2 * i; }

    int handleState(int i);
    int focusedIndex();
    AM_Point handlePosition(int i);
    std::vector<int> drawOrder();
    int hitTestHandle(float x, float y);
    void setHandleValues(int i, float x, float y);
    void autoFocus();
    // The context menu: "Enable XY n" items with "Allow Disable", then the engine's description.
    AM_Menu::Menu buildContextMenu();
    void showContextMenu(float x, float y);
    void callCommand(int port, uint32_t word, const std::string& text);
    bool isDragging() const { return dragging; }

    float handleRadius = 10.0f, borderOffset = 0.0f;
    bool allowDisable = false;

private:
    bool bound(int port) const { return ports[port].parameter != nullptr; }
    void focus(int i);

    int rememberedFocus = 0;
    bool dragging = false, fine = false;
    int dragged = -1;
    float handleX = 0, handleY = 0, pressPX = 0, pressPY = 0, startX = 0, startY = 0;
};
