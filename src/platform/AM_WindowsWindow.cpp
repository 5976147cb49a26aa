// The editor's native window on X11: its X window peer and drop target, the GUI timer, native input
// turned into content calls, painting and dirty flushes, resizing, focus and the cursor.
#include "platform/AM_WindowsWindow.h"

#include "foundation/AM_Log.h"
#include "graphics/AM_AGG_Context.h"
#include "platform/AM_EditorContent.h"
#include "platform/AM_WindowCursor.h"
#include "platform/AM_WindowInput.h"
#include "platform/x11/AM_X11Backend.h"
#include "platform/x11/AM_X11DropTarget.h"
#include "platform/x11/AM_X11Window.h"
#include "sdk/win32/Timers.h"

#include <chrono>
#include <cmath>
#include <map>
#include <vector>

namespace {

// Connects one editor content to one native window: the peer's events come in through the on...
// methods, become content calls, and what the content marked dirty is copied to the screen by
// flushDirty. Ticks come from the window's own timer or, after useHostTimer, from hostTick; both
// handle waiting native events first. The window count, the swapped-button flag and the two
// latches are shared by the windows of the process and have no locking, so everything must run on
// the GUI thread.
int32_t windowCounter = 0;
bool swappedButtons = false;
// Stays set from an accepted press until its release or the start of a drag, and blocks presses in
// every window meanwhile.
int32_t buttonLatchFlag = 0;   // set while a press is handled
int32_t movementLatchFlag = 0; // set while a movement is handled
constexpr float kForcedTickThresholdMs = 0.0f;
// What a host's bigger window shows beyond the editor: a dark neutral, near the shipped skin's backdrop.
constexpr uint32_t kWindowBeyondEditorRgb = 0x1B1F25;
// The timer callback gets only a timer id, so this map leads back to the window. An entry must go
// whenever its timer is killed.
std::map<uintptr_t, AM_WindowsWindow*> windowsByTimer;

int64_t nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

int32_t AM_WindowsWindow::windowCount() {
    return windowCounter;
}
bool AM_WindowsWindow::buttonsSwapped() {
    return swappedButtons;
}
int32_t AM_WindowsWindow::buttonLatch() {
    return buttonLatchFlag;
}
int32_t AM_WindowsWindow::movementLatch() {
    return movementLatchFlag;
}
std::string AM_WindowsWindow::getClassName() {
    return AM_X11::Backend::className();
}

int AM_WindowsWindow::pumpEvents() {
    AM_X11::Backend* backend = AM_X11::Backend::instance();
    return backend ? backend->dispatchPending() : 0;
}

int AM_WindowsWindow::connectionFd() {
    AM_X11::Backend* backend = AM_X11::Backend::instance();
    return backend ? ConnectionNumber(backend->display()) : -1;
}

// hostDriven is set even when no timer runs. Once the map entry is gone, timerProc no longer finds
// this window.
void AM_WindowsWindow::useHostTimer() {
    hostDriven = true;
    if (!timerId) return;
    win32::killTimer(timerId);
    windowsByTimer.erase(timerId);
    timerId = 0;
}

bool AM_WindowsWindow::moveToParent(AM_WindowHandle parent) {
    return peer && peer->reparent(parent);
}
bool AM_WindowsWindow::raise() {
    return peer && peer->raise();
}
bool AM_WindowsWindow::takeFocus() {
    return peer && peer->takeFocus();
}

void AM_WindowsWindow::hostTick() {
    pumpEvents();
    // Checked after the pump, since handling the events may have closed the native window.
    if (isOpen()) onTimer();
}

// Each step needs the one before: the backend, then the peer, then its handle, timer and drop
// target. A failure returns early and leaves the later members empty, which the destructor copes
// with.
AM_WindowsWindow::AM_WindowsWindow(int32_t w, int32_t h, AM_WindowHandle parent, AM_IEditorContent* c)
    : width(w), height(h), content(c), lastForcedTick(nowNs()) {
    AM_X11::Backend* backend = AM_X11::Backend::acquire();
    if (!backend) return;
    // Records that the backend was acquired, so that the destructor lowers the count and releases
    // it exactly once, even if the peer failed to open.
    counted = true;
    // The button order is read when the count goes from 0 to 1; further windows reuse it.
    if (++windowCounter == 1) swappedButtons = AM_X11::WindowPeer::pointerButtonsSwapped(*backend);
    peer = std::make_unique<AM_X11::WindowPeer>(*this, *backend, parent, w, h);
    if (!peer->isOpen()) return;
    if (content) content->getWindowContext().setWindow(getHandle());
    timerInterval = AM_WindowInput::timerIntervalMs(peer->refreshRate());
    timerId = win32::setTimer(timerInterval, &AM_WindowsWindow::timerProc);
    if (timerId) windowsByTimer[timerId] = this;
    dropTarget = std::make_unique<CDropTarget>(*this, *backend, peer->id());
}

// Tears down in reverse: the timer stops first so that no tick reaches a half-destroyed window,
// the drop target goes before the peer whose window id it was given, and the backend is released
// last because the peer was built on it.
AM_WindowsWindow::~AM_WindowsWindow() {
    if (timerId) {
        win32::killTimer(timerId);
        windowsByTimer.erase(timerId);
        timerId = 0;
    }
    dropTarget.reset();
    if (content && peer) content->getWindowContext().setWindow(nullptr);
    peer.reset(); // destroys the X window unless it is already gone
    if (counted) {
        --windowCounter;
        AM_X11::Backend::release();
    }
}

AM_WindowHandle AM_WindowsWindow::getHandle() const {
    return peer && peer->isOpen() ? peer->handle() : nullptr;
}

void AM_WindowsWindow::timerProc(void*, uint32_t, uintptr_t id, uint32_t) {
    pumpEvents();
    // Looked up after the pump, because an event may have removed this timer or its window; a
    // pointer fetched earlier could dangle.
    auto it = windowsByTimer.find(id);
    if (it != windowsByTimer.end()) it->second->onTimer();
}

// Only the timer and the content's handle are dropped here. The peer object stays until the
// destructor, and with timerId at 0 the timer is not killed twice.
void AM_WindowsWindow::onGone() {
    AM_printMessage("ERROR[AM_WindowsWindow]: the native window is gone, closing the editor window");
    if (timerId) {
        win32::killTimer(timerId);
        windowsByTimer.erase(timerId);
        timerId = 0;
    }
    if (content) content->getWindowContext().setWindow(nullptr);
}

void AM_WindowsWindow::takeSize(int32_t w, int32_t h) {
    // Compared before the new size is stored, so a call with an unchanged size leaves the hover
    // state alone.
    if ((w != width || h != height) && content) content->pointerLeft();
    width = w, height = h;
}

// Walks from the editor's window outward and carries in extraW and extraH what the parents add
// around it. Example: a child of 800x600 in a parent of 820x640 gives extras of 20 and 40, so for
// a new size of 1000x700 the parent becomes 1020x740.
void AM_WindowsWindow::setSize(int32_t w, int32_t h) {
    takeSize(w, h);
    if (!isOpen()) return;
    // Child windows have no frame here; the stop width stands for two dialog-frame heights.
    constexpr int32_t kStopWidth = 2 * 3;
    int32_t extraW = 0, extraH = 0;
    AM_X11::WindowPeer::NativeWindow target = peer->id();
    for (;;) {
        AM_X11::WindowPeer::NativeWindow parent = 0;
        std::string parentClass;
        if (!peer->parentOf(target, parent, parentClass) || parent == 0 || parentClass == "MDIClient") break;
        int32_t tw = 0, th = 0, pw = 0, ph = 0;
        // Both sizes are read before the target is resized; afterwards the difference would no
        // longer be the old margin.
        if (!peer->outerSize(target, tw, th) || !peer->outerSize(parent, pw, ph)) break;
        peer->resizeWindow(target, width + extraW, height + extraH);
        extraW += pw - tw;
        extraH += ph - th;
        // A parent over 80 pixels larger in either direction counts as no tight frame. It is not
        // resized, and the check after the loop skips the last resize as well, since the target
        // already has its size.
        if (extraW > 80 || extraH > 80) break;
        // A parent smaller than its child gives a negative margin; cutting it to 0 keeps the
        // parent at least as large as the editor.
        extraW = std::max(extraW, 0);
        extraH = std::max(extraH, 0);
        target = parent;
        if (extraW == kStopWidth) break;
    }
    if (extraW <= 80 && extraH <= 80) {
        AM_printMessage("WINDOW SET TO %d+%d %d+%d", width, extraW, height, extraH);
        // The loop resizes a target only once it knows the parent's size, so the outermost window
        // reached gets its size here. For a window without a parent that is the editor's window
        // itself.
        peer->resizeWindow(target, width + extraW, height + extraH);
    }
    peer->clearBeyond(width, height, kWindowBeyondEditorRgb);
}

void AM_WindowsWindow::resize(int32_t w, int32_t h) {
    takeSize(w, h);
    if (!isOpen()) return;
    peer->resizeWindow(peer->id(), w, h);
    peer->clearBeyond(width, height, kWindowBeyondEditorRgb);
}

void AM_WindowsWindow::onButtonDown(uint32_t xHalf, uint32_t yHalf, int32_t modifiers) {
    // A second button pressed while the first is held is ignored.
    if (!content || buttonLatchFlag) return;
    buttonLatchFlag = 1;
    const float x = static_cast<float>(AM_WindowInput::clientCoordinate(xHalf));
    const float y = static_cast<float>(AM_WindowInput::clientCoordinate(yHalf));
    // The content is asked first: a control that refuses leaves the keys with the host.
    const bool activates = content->acceptsClickAt(x, y, modifiers);
    if (activates) peer->focus();
    if (content->handleMouseDown(x, y, modifiers)) {
        peer->grab();
        if (activates) peer->focus();
    } else {
        // A refused press is not grabbed, so the latch opens at once for the next one.
        buttonLatchFlag = 0;
    }
}

// The content sees the release before the grab ends, and the tick draws its effect at once. The
// latch opens last, so a press arriving during that tick is ignored.
void AM_WindowsWindow::onButtonUp(uint32_t xHalf, uint32_t yHalf) {
    lastForcedTick = nowNs();
    if (content)
        content->handleMouseUp(static_cast<float>(AM_WindowInput::clientCoordinate(xHalf)),
                               static_cast<float>(AM_WindowInput::clientCoordinate(yHalf)));
    peer->ungrab();
    onTimer();
    buttonLatchFlag = 0;
}

void AM_WindowsWindow::onMotion(uint32_t xHalf, uint32_t yHalf, bool buttonHeld) {
    if (!content) return;
    const float x = static_cast<float>(AM_WindowInput::clientCoordinate(xHalf));
    const float y = static_cast<float>(AM_WindowInput::clientCoordinate(yHalf));
    if (movementLatchFlag) return;
    // Starting a drag or ticking may bring in further movements; the latch drops those instead of
    // nesting them.
    movementLatchFlag = 1;
    const bool dragStarted = content->beginDragIfMoved(x, y);
    if (buttonHeld) {
        const int64_t now = nowNs();
        // Nanoseconds to milliseconds: 2000000 ns is 2.0. With a threshold of 0, any measurable
        // time since the last forced tick is enough for another, so a drag is drawn while it
        // moves.
        if (static_cast<float>(now - lastForcedTick) / 1.0e6f > kForcedTickThresholdMs) {
            onTimer();
            lastForcedTick = now;
        }
    }
    movementLatchFlag = 0;
    if (dragStarted) buttonLatchFlag = 0; // the drag loop took the release
    onSetCursor();
}

void AM_WindowsWindow::onWheel(int32_t x, int32_t y, int32_t distance, int32_t modifiers) {
    if (!content) return;
    peer->focus();
    // Negative modifiers, the mark for unknown, are passed on as 0.
    content->handleMouseWheel(static_cast<float>(x), static_cast<float>(y), std::max(modifiers, 0),
                              AM_WindowInput::wheelStep(distance));
}

// Returns 0 for any key with a code, even when the content did not handle it; only the Escape code
// 27 left unhandled gives up the focus.
int32_t AM_WindowsWindow::onKeyDown(int32_t vkey, int32_t modifiers) {
    const int32_t code = AM_WindowInput::getCharcodeFromWindowsKey(vkey);
    if (code == 0 || !content) return 0xF00;
    AM_printMessage("WM_KEYDOWN %d", code);
    const int32_t flags = modifiers >= 0 ? modifiers : static_cast<int32_t>(pointerModifiers());
    const bool handled = content->handleKeyEvent(code, flags);
    if (code == 27 && !handled && peer) peer->releaseFocus();
    onTimer(); // the key's change is drawn now, not at the next tick
    return 0;
}

void AM_WindowsWindow::onLeave() {
    // During a held press the pointer may leave without the keyboard going back to the host.
    if (peer && !buttonLatchFlag) peer->releaseFocus();
    if (content) content->pointerLeft();
}

void AM_WindowsWindow::onPointerTaken() {
    if (content) content->pointerLeft();
}

void AM_WindowsWindow::onPaint() {
    if (!content) return;
    const AM_Rect b = content->getRootBounds();
    // Rounds outward to whole pixels so that no partly covered edge is missed: x 0.5 with width 10
    // gives left 0 and width 11.
    const float left = std::floor(b.x), top = std::floor(b.y);
    const AM_Rect whole{left, top, std::ceil(b.x + b.width) - left, std::ceil(b.y + b.height) - top};
    content->setRepaintCountdown(10);
    AM_AGG_Context& context = content->getWindowContext();
    context.beginPaint();
    context.flushRect(whole, 1);
    context.endPaint();
    if (peer) peer->clearBeyond(width, height, kWindowBeyondEditorRgb);
}

bool AM_WindowsWindow::onSetCursor() {
    const AM_WindowCursor* cursor = content ? content->getCurrentCursor() : nullptr;
    if (!cursor) return false;
    if (const AM_WindowCursorRecord* r = cursor->getRecord(); r && r->hasNative() && peer)
        peer->showCursor(*r);
    return true;
}

void AM_WindowsWindow::onTimer() {
    if (!content) return;
    content->onTimer();
    flushDirty();
}

// Needs a content, which onTimer has checked. The rectangles are taken before the open check, so
// those of a closed window are dropped, and an empty list skips the paint altogether.
void AM_WindowsWindow::flushDirty() {
    std::vector<AM_Rect> rects;
    content->takeDirtyRects(rects);
    if (rects.empty() || !isOpen()) return;
    AM_AGG_Context& context = content->getWindowContext();
    context.beginPaint();
    for (const AM_Rect& r : rects)
        context.flushRect(r, 1);
    context.endPaint();
}

void AM_WindowsWindow::onFocus() {
    if (content) content->onFocus();
}
