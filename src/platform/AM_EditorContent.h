// What the editor window asks of the content it shows: the view manager implements it. The window
// owns no drawing and no controls; it turns native input into these calls, copies what the content
// drew to the screen and carries drags in and out. All calls arrive on the GUI thread.
#pragma once

#include "foundation/AM_DropEffect.h"

#include <cstdint>
#include <vector>

class AM_AGG_Context;
class AM_WindowCursor;

namespace AM_DragDrop {
class SessionCoreWin;
}

class AM_IEditorContent {
public:
    virtual ~AM_IEditorContent() = default;

    // The window context: the window hands it its handle and flushes it.
    virtual AM_AGG_Context& getWindowContext() = 0;
    // The root view's bounds (GUI units), flushed whole on an expose.
    virtual AM_Rect getRootBounds() const = 0;
    // The GUI tick: runs queued work and draws what changed into the window context.
    virtual void onTimer() = 0;
    // The rectangles (GUI units) drawn since the last call, to be copied to the screen; cleared.
    virtual void takeDirtyRects(std::vector<AM_Rect>& rects) = 0;
    virtual void setRepaintCountdown(int32_t count) = 0;

    // Pointer positions are window pixels. Answers true when a control took the press and wants
    // the pointer grabbed.
    virtual bool handleMouseDown(float x, float y, int32_t modifiers) = 0;
    // Asked before a press takes the keyboard focus: false leaves the focus where it is (a
    // control under the pointer refused); the press itself still goes to handleMouseDown.
    virtual bool acceptsClickAt(float x, float y, int32_t modifiers) {
        (void)x, (void)y, (void)modifiers;
        return true;
    }
    virtual void handleMouseUp(float x, float y) = 0;
    // Dispatches the movement; true when it started (and, the drag loop being modal, finished) a
    // drag out of the window.
    virtual bool beginDragIfMoved(float x, float y) = 0;
    // step +1.0 or -1.0.
    virtual void handleMouseWheel(float x, float y, int32_t modifiers, float step) = 0;
    virtual bool handleKeyEvent(int32_t code, int32_t modifiers) = 0;
    // The window got the keyboard focus (the preset list polls its database).
    virtual void onFocus() {}
    // The pointer left the window.
    virtual void pointerLeft() {}
    // The cursor the pointer should show over the window; nullptr for the window's default.
    virtual const AM_WindowCursor* getCurrentCursor() const { return nullptr; }

    // Drags. The core lives inside the content; its position is kept in GUI units.
    virtual AM_DragDrop::SessionCoreWin& getDragCore() = 0;
    // Window pixels to GUI units (view origin subtracted, inverse scale, rounded).
    virtual void toGuiUnits(float& x, float& y) const { (void)x, (void)y; }
    virtual void beginDropSession() = 0;
    // Finds the receiver under the core's position and updates the description; the chosen action.
    virtual uint32_t dragOver() = 0;
    // True when a receiver accepted the drop.
    virtual bool drop() = 0;
    virtual void endDrop() = 0;
    // A drag out of the window ended with the pointer at (x, y), window pixels.
    virtual void dragSessionFinished(float x, float y) = 0;
};
