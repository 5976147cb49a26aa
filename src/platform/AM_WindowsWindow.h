// The editor's native window: a child of the window a host gives (or a top-level one without a
// parent) sized to the editor. It draws nothing itself: it gives its handle to the content's window
// context, drives the GUI timer at the display's rate, turns native input into content calls,
// copies what the content drew to the screen, shows the content's cursor and takes drops.
// The X11 calls sit in the peer below it (platform/x11). GUI thread only; the window count, key
// table and input latches are shared by every window of the process.
#pragma once

#include "graphics/AM_WindowDevice.h"

#include <cstdint>
#include <memory>
#include <string>

class AM_IEditorContent;
class CDropTarget;

namespace AM_X11 {
class WindowPeer;
}

class AM_WindowsWindow {
public:
    // parent: the host's window (nullptr: a top-level window). Without an X display the window
    // stays closed (getHandle() is nullptr) and logs why.
    AM_WindowsWindow(int32_t width, int32_t height, AM_WindowHandle parent, AM_IEditorContent* content);
    virtual ~AM_WindowsWindow();
    AM_WindowsWindow(const AM_WindowsWindow&) = delete;
    AM_WindowsWindow& operator=(const AM_WindowsWindow&) = delete;

    // Resizes the window and walks its parents outward, growing each by what it had around the
    // child, so that hosts that cannot resize their frames still show the whole editor.
    void setSize(int32_t width, int32_t height);
    // Resizes the window alone, moved nowhere (hosts that size their own frames).
    void resize(int32_t width, int32_t height);

    AM_WindowHandle getHandle() const;
    bool isOpen() const { return getHandle() != nullptr; }
    int32_t getWidth() const { return width; }
    int32_t getHeight() const { return height; }
    uint32_t getTimerInterval() const { return timerInterval; }
    AM_IEditorContent* getContent() const { return content; }
    CDropTarget* getDropTarget() const { return dropTarget.get(); }

    // The pointer, its buttons and the keyboard (AM_WindowPointer.cpp).
    // The drop target leaves the window for good.
    void revokeDropTarget();
    // Moves the pointer to where it is, so that the window shows a new cursor at once.
    void nudgePointer();
    // The work area of the screen that shows parent (the root window's _NET_WORKAREA when present,
    // else the screen's size); false without a display.
    static bool monitorWorkArea(AM_WindowHandle parent, int32_t& width, int32_t& height);
    // Modifier flags of the pointer's and keyboard's state: 1 Shift, 2 right button (the left one
    // when the buttons are swapped) or Super, 4 Control, 8 Alt; 0 without a display.
    static uint32_t pointerModifiers();

    // Handles the queued native events of every window (GUI thread); the number handled. The GUI
    // timer does this before each tick.
    static int pumpEvents();
    // The native connection's file descriptor while a window exists (hosts watch it), else -1.
    static int connectionFd();
    // A plug-in host drives the editor from its own timer: the window's timer stops and every
    // hostTick handles the native events, ticks the content and copies what it drew.
    void useHostTimer();
    // Moves the window into another parent window (the CLAP editor leaves its hidden window).
    bool moveToParent(AM_WindowHandle parent);
    bool raise();
    bool takeFocus();
    void hostTick();
    bool isHostDriven() const { return hostDriven; }
    static int32_t windowCount();
    // The class name while a window exists, else empty.
    static std::string getClassName();
    static bool buttonsSwapped();
    static int32_t buttonLatch();
    static int32_t movementLatch();

    // What the native events become (the peer calls them). Positions are the events' 16-bit halves.
    void onButtonDown(uint32_t xHalf, uint32_t yHalf, int32_t modifiers);
    void onButtonUp(uint32_t xHalf, uint32_t yHalf);
    void onMotion(uint32_t xHalf, uint32_t yHalf, bool buttonHeld);
    void onWheel(int32_t x, int32_t y, int32_t distance, int32_t modifiers);
    // 0 when the key went to the content, 0xF00 when it has no code.
    // A key with the modifier bits of its event (-1: read them from the pointer's state). An
    // Escape the editor does not take gives the keyboard back to the host.
    int32_t onKeyDown(int32_t vkey, int32_t modifiers = -1);
    // The pointer left the window: the keyboard goes back to the host, the hover tip away.
    void onLeave();
    // Another client took the pointer (a host's or window manager's grab): the hover tip goes.
    void onPointerTaken();
    void onPaint();
    // True when the content has a current cursor (shown when it has a native one).
    bool onSetCursor();
    void onTimer();
    void onFocus();
    // The native window vanished: stop the timer, forget the handle.
    void onGone();

private:
    static void timerProc(void* window, uint32_t message, uintptr_t id, uint32_t time);
    void flushDirty();
    // A new size moves the controls under a resting pointer: what it rests on is known again
    // when it moves.
    void takeSize(int32_t w, int32_t h);

    int32_t width = 0, height = 0;
    AM_IEditorContent* content = nullptr;
    int64_t lastForcedTick = 0; // ns, monotonic
    uintptr_t timerId = 0;
    uint32_t timerInterval = 0;
    bool counted = false;
    bool hostDriven = false;
    std::unique_ptr<AM_X11::WindowPeer> peer;
    std::unique_ptr<CDropTarget> dropTarget;
};
