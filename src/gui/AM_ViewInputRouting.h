// Where one editor's pointer and keys go, and what the routing keeps between events: the view
// origin and the window-pixel to layout-unit conversion, the press being tracked, the input-busy
// guard and phase, the last modifiers and point, the wheel target and its ticks, the hovered
// control, the drop handler, the key receiver, the keyboard-navigation anchor and axis, and the
// edit-mode drag-select and clone-drag state. The view manager holds one: it takes the events,
// does the selection and undo they touch, and asks this where they go.
//
// Threads: the editor's thread only.
#pragma once

#include "graphics/AM_Point.h"

#include <cstdint>

class AM_ViewControl;
namespace AM_DragDrop {
class Receiver;
}

class AM_ViewInputRouting {
public:
    // Ticks a wheel target keeps the wheel after its last step.
    static constexpr int32_t kWheelHoldTicks = 20;
    // The arrow key codes navigation takes.
    static constexpr int32_t kLeft = 28, kRight = 29, kUp = 30, kDown = 31;

    // ---- coordinates
    void setViewOrigin(float x, float y) { viewOrigin = {x, y}; }
    AM_Point getViewOrigin() const { return viewOrigin; }
    // Window pixels to layout units: origin off, times inverseScale unless scale is 1, rounded.
    void toLayoutPoint(AM_Point& point, float scale, float inverseScale) const;
    // The control under (x, y) in top's tree; nullptr without top.
    static AM_ViewControl* controlAt(AM_ViewControl* top, float x, float y);
    // The point of the last press, drag, release or wheel step (layout units).
    void notePointer(const AM_Point& point) { lastPointer = point; }
    AM_Point getLastPointer() const { return lastPointer; }

    // ---- the event in progress
    bool isTracking() const { return tracking; }
    void setTracking(bool on) { tracking = on; }
    bool isBusy() const { return busy; }
    void setBusy(bool on) { busy = on; }
    int32_t getPhase() const { return phase; }
    // The flag and the phase held for one handler's scope (AM_ScopedValue).
    bool& busyFlag() { return busy; }
    int32_t& phaseSlot() { return phase; }
    uint32_t getModifiers() const { return modifiers; }
    void setModifiers(uint32_t flags) { modifiers = flags; }
    // Presses seen, refused ones included.
    void countPress() { ++presses; }
    int32_t getPresses() const { return presses; }

    // ---- edit-mode drag select and clone drag
    bool isDragSelecting() const { return dragSelectActive; }
    // selects: the controls passed over become selected (true) or unselected.
    void beginDragSelect(bool selects) { dragSelectActive = true, dragSelectSelects = selects; }
    void endDragSelect() { dragSelectActive = false; }
    bool getDragSelectSelects() const { return dragSelectSelects; }
    bool getCloneDrag() const { return cloneDrag; }
    void setCloneDrag(bool on) { cloneDrag = on; }

    // ---- wheel
    // The control keeps the wheel for kWheelHoldTicks ticks; nullptr: none.
    void setWheelTarget(AM_ViewControl* control);
    AM_ViewControl* getWheelTarget() const { return wheelTarget; }
    int32_t getWheelTicks() const { return wheelTicks; }
    // The target lets go and its parameter gesture ends.
    void endWheelTarget();
    // One timer tick: the target's ticks run down, and at none left it lets go.
    void countDownWheel();
    // A wheel step at point (layout units): inside the target's bounds it goes to the target
    // (amount truncated), which keeps the wheel while its gesture stays open; elsewhere the target
    // lets go and the control under point gets it in a new gesture, becoming the target when the
    // gesture stays open.
    void routeWheel(AM_ViewControl* top, const AM_Point& point, uint32_t flags, float amount);

    // ---- hover
    // The pointer moved to point over hit (nullptr: none): a hovered control left hears the exit,
    // the hovered control the move (when it asked for moves), a new one the enter with the point
    // before. The phase is 5 exit, 3 move, 4 enter while the control hears it.
    void hover(AM_ViewControl* hit, const AM_Point& point);
    AM_ViewControl* getHovered() const { return hovered; }
    void pointerLeft() { pointerInside = false; }
    bool isPointerInside() const { return pointerInside; }

    // ---- drop handler, key receiver
    // When set, the handler takes every drag instead of the control under the pointer.
    void setDropHandler(AM_DragDrop::Receiver* handler) { dropHandler = handler; }
    AM_DragDrop::Receiver* getDropHandler() const { return dropHandler; }
    void setKeyReceiver(AM_ViewControl* control) { keyReceiver = control; }
    AM_ViewControl* getKeyReceiver() const { return keyReceiver; }

    // ---- keyboard navigation
    static bool isArrow(int32_t code) { return code >= kLeft && code <= kDown; }
    // The nearest visible control taking the wheel whose centre lies in the arrow's direction from
    // active, in a band one and a half times the anchor's size around the anchor's row (left,
    // right) or column (up, down); nullptr when there is none. A first step, or a turn from one
    // axis to the other, makes active the anchor.
    AM_ViewControl* findNeighbour(AM_ViewControl* top, AM_ViewControl* active, int32_t code);
    AM_ViewControl* getNavigationAnchor() const { return navigationAnchor; }
    // 0 none, 1 left, 2 up, 3 right, 4 down.
    int32_t getNavigationAxis() const { return navigationAxis; }
    void setNavigation(AM_ViewControl* anchor, int32_t axis) {
        navigationAnchor = anchor, navigationAxis = axis;
    }
    void clearNavigationAxis() { navigationAxis = 0; }

    // ---- forgetting controls
    // The control is gone: hovered, wheel target, key receiver and anchor no longer name it.
    void forget(const AM_ViewControl* control);
    // The tree is gone: none of them names a control.
    void forgetControls();

private:
    AM_Point viewOrigin;
    AM_Point lastPointer;
    bool tracking = false;
    bool busy = false;
    int32_t phase = 0;
    uint32_t modifiers = 0;
    int32_t presses = 0;
    bool dragSelectActive = false;
    bool dragSelectSelects = true;
    bool cloneDrag = false;
    AM_ViewControl* wheelTarget = nullptr;
    int32_t wheelTicks = 0;
    AM_ViewControl* hovered = nullptr;
    bool hoverWantsMoves = false;
    bool pointerInside = false;
    AM_Point lastHoverPoint{-1.0f, -1.0f};
    AM_DragDrop::Receiver* dropHandler = nullptr;
    AM_ViewControl* keyReceiver = nullptr;
    AM_ViewControl* navigationAnchor = nullptr;
    int32_t navigationAxis = 0;
};
