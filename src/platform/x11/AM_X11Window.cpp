// The X side of an editor window: creating and destroying it, focus, grabs, cursors, reparenting and
// resizing, and its events turned into AM_WindowsWindow calls with key and modifier mapping.
#include "platform/x11/AM_X11Window.h"

#include "foundation/AM_Log.h"
#include "platform/AM_WindowCursor.h"
#include "platform/AM_WindowInput.h"
#include "platform/AM_WindowsWindow.h"
#include "platform/x11/AM_X11DropTarget.h"

#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>

namespace AM_X11 {

// Folds an X state mask into the kMod bits. Button 3 or, with swapped, button 1 is the only
// pointer button that counts: ShiftMask | Button3Mask gives kModShift | kModRightButton unswapped,
// but just kModShift when swapped.
int32_t modifiersFromState(unsigned state, bool swapped) {
    using namespace AM_WindowInput;
    int32_t m = 0;
    if (state & ShiftMask) m |= kModShift;
    if (state & (swapped ? Button1Mask : Button3Mask)) m |= kModRightButton;
    if (state & ControlMask) m |= kModControl;
    if (state & Mod1Mask) m |= kModAlt;
    return m;
}

// Both letter cases give the capital's code, so XK_q and XK_Q both end as 'A' + 16 = 'Q'. The
// range checks rely on keysyms being consecutive within each group. A key without a mapping gives
// 0.
int32_t virtualKeyFromKeysym(unsigned long k) {
    using namespace AM_WindowInput::VK;
    if (k >= XK_a && k <= XK_z) return static_cast<int32_t>('A' + (k - XK_a));
    if (k >= XK_A && k <= XK_Z) return static_cast<int32_t>('A' + (k - XK_A));
    if (k >= XK_0 && k <= XK_9) return static_cast<int32_t>('0' + (k - XK_0));
    if (k >= XK_F1 && k <= XK_F12) return static_cast<int32_t>(kF1 + (k - XK_F1));
    switch (k) {
    case XK_Left:
        return kLeft;
    case XK_Right:
        return kRight;
    case XK_Up:
        return kUp;
    case XK_Down:
        return kDown;
    case XK_Escape:
        return kEscape;
    case XK_Tab:
        return kTab;
    case XK_Return:
    case XK_KP_Enter:
        return kReturn;
    case XK_Prior:
    case XK_KP_Prior:
        return kPrior;
    case XK_Next:
    case XK_KP_Next:
        return kNext;
    case XK_BackSpace:
        return kBack;
    case XK_Delete:
        return kDelete;
    case XK_space:
        return kSpace;
    default:
        return 0;
    }
}

// The map lists, for each physical button, the logical button it sends; a 3 in the first place
// means the first button acts as button 3. The call returns the real button count, which can
// exceed 8, but fills at most 8 entries.
bool WindowPeer::pointerButtonsSwapped(Backend& backend) {
    unsigned char map[8] = {};
    const int n = XGetPointerMapping(backend.display(), map, 8);
    return n >= 3 && map[0] == 3;
}

// On failure window stays 0 and nothing has been registered or counted, which is what the
// destructor's early return relies on.
WindowPeer::WindowPeer(AM_WindowsWindow& o, Backend& b, AM_WindowHandle parentHandle, int width, int height)
    : owner(o), backend(b) {
    Display* dpy = backend.display();
    const Window parent = parentHandle ? toWindow(parentHandle) : backend.root();
    XSetWindowAttributes attributes{};
    attributes.background_pixmap = None; // the editor paints every pixel; no erase
    attributes.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                            KeyPressMask | StructureNotifyMask | FocusChangeMask | EnterWindowMask |
                            LeaveWindowMask;
    const int screen = DefaultScreen(dpy);
    // X rejects a zero size and a negative one would turn huge in the unsigned cast, so both
    // become 1.
    window = XCreateWindow(dpy, parent, 0, 0, static_cast<unsigned>(std::max(width, 1)),
                           static_cast<unsigned>(std::max(height, 1)), 0, DefaultDepth(dpy, screen),
                           InputOutput, DefaultVisual(dpy, screen), CWBackPixmap | CWEventMask, &attributes);
    // A parent that does not exist fails the request: the error handler logs it, the sync sees it.
    XSync(dpy, False);
    Window rootReturn = 0, parentReturn = 0;
    Window* children = nullptr;
    unsigned count = 0;
    // XCreateWindow hands out an id before the server has looked at the request, so a nonzero id
    // proves nothing. Querying the tree shows whether the window really exists.
    if (!window || !XQueryTree(dpy, window, &rootReturn, &parentReturn, &children, &count)) {
        AM_printMessage("ERROR[AM_WindowsWindow]: the window could not be created in parent 0x%x",
                        static_cast<unsigned>(parent));
        window = 0;
        return;
    }
    if (children) XFree(children);
    backend.countResource(1);
    backend.addHandler(window, this);
    XStoreName(dpy, window, "Window");
    // XClassHint wants writable char pointers, hence the local copy. It need only live until
    // XSetClassHint has stored the property.
    std::string cls = Backend::className();
    XClassHint hint{cls.data(), cls.data()};
    XSetClassHint(dpy, window, &hint);
    // Mapping completes later: MapNotify sets viewable in handleEvent, and focus() and grab() do
    // nothing while that flag is false.
    XMapWindow(dpy, window);
    XFlush(dpy);
}

WindowPeer::~WindowPeer() {
    if (!window) return;
    // The handler goes first, so that no event caused by the destruction is dispatched to this
    // half-destroyed object.
    backend.removeHandler(window);
    // After windowGone() the server has no such window, and destroying it again would be an X
    // error. The handler and the resource count are still given back.
    if (!gone) {
        if (grabbed) XUngrabPointer(backend.display(), CurrentTime);
        XDestroyWindow(backend.display(), window);
        XSync(backend.display(), False);
    }
    backend.countResource(-1);
}

int WindowPeer::refreshRate() const {
    return 0;
} // core X reports no refresh rate: 25 Hz

// The server refuses focus for a window that is not viewable, hence the check. A second call while
// the window already has the keys keeps the focusBefore of the first.
void WindowPeer::focus() {
    if (!isOpen() || !viewable) return;
    Window before = None;
    int revert = 0;
    XGetInputFocus(backend.display(), &before, &revert);
    // The host's window that had the keys gets them back when the pointer leaves (releaseFocus).
    if (before != window && before != None && before != PointerRoot) focusBefore = before;
    XSetInputFocus(backend.display(), window, RevertToParent, CurrentTime);
}

// Asks the server each time. A child window holding the focus does not count.
bool WindowPeer::hasFocus() {
    if (!isOpen()) return false;
    Window now = None;
    int revert = 0;
    XGetInputFocus(backend.display(), &now, &revert);
    return now == window;
}

// Acts only while this window still has the keys, so focus that has since moved elsewhere is not
// pulled back.
void WindowPeer::releaseFocus() {
    if (!hasFocus()) return;
    Display* dpy = backend.display();
    // X errors arrive asynchronously. Taking the count before the request and comparing it after
    // XSync, which waits until the server has processed everything sent, tells whether the request
    // failed; reparent(), raise() and takeFocus() work the same way.
    const int before = backend.errorCount();
    // The window we took the keys from may be gone: then they go to the window under the pointer.
    if (focusBefore != None) {
        XSetInputFocus(dpy, focusBefore, RevertToPointerRoot, CurrentTime);
        XSync(dpy, False);
    }
    if (focusBefore == None || backend.errorCount() != before)
        XSetInputFocus(dpy, PointerRoot, RevertToPointerRoot, CurrentTime);
    // Forgotten after one use, so that the next focus() records the holder of that moment.
    focusBefore = None;
    XFlush(dpy);
}

void WindowPeer::grab() {
    if (!isOpen() || !viewable) return;
    // With owner_events False, pointer events are reported relative to this window even when the
    // pointer is outside it. The server can refuse, for instance when another client holds a grab,
    // so grabbed records the actual outcome.
    grabbed = XGrabPointer(backend.display(), window, False,
                           ButtonPressMask | ButtonReleaseMask | PointerMotionMask, GrabModeAsync,
                           GrabModeAsync, None, None, CurrentTime) == GrabSuccess;
}

void WindowPeer::ungrab() {
    // XUngrabPointer ends whatever pointer grab this connection holds; the flag limits the call to
    // a grab taken here.
    if (!isOpen() || !grabbed) return;
    XUngrabPointer(backend.display(), CurrentTime);
    grabbed = false;
}

void WindowPeer::showCursor(const AM_WindowCursorRecord& record) {
    if (!isOpen()) return;
    const Cursor c = backend.cursorFor(record);
    // Repeated calls with the same cursor send no request, and a record without a cursor leaves
    // the shown one in place.
    if (c == None || c == shownCursor) return;
    XDefineCursor(backend.display(), window, c);
    shownCursor = c;
}

void WindowPeer::flush() {
    if (isOpen()) XFlush(backend.display());
}

// False means the query failed and parent is untouched. True with parent 0 means a child of the
// root; className stays empty if the parent has no class hint.
bool WindowPeer::parentOf(NativeWindow target, NativeWindow& parent, std::string& className) {
    Window rootReturn = 0, parentReturn = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(backend.display(), target, &rootReturn, &parentReturn, &children, &count)) return false;
    if (children) XFree(children);
    parent = parentReturn == rootReturn ? 0 : parentReturn; // the root is no frame to grow
    className.clear();
    if (parent) {
        XClassHint hint{};
        // Xlib allocates both strings for the caller, so the class is copied before they are
        // freed.
        if (XGetClassHint(backend.display(), parent, &hint)) {
            if (hint.res_class) className = hint.res_class;
            if (hint.res_name) XFree(hint.res_name);
            if (hint.res_class) XFree(hint.res_class);
        }
    }
    return true;
}

// X draws the border outside the reported size, on both sides: width 800 with border 2 gives 804.
// The outputs are left alone on failure.
bool WindowPeer::outerSize(NativeWindow target, int32_t& width, int32_t& height) {
    XWindowAttributes a{};
    if (!XGetWindowAttributes(backend.display(), target, &a)) return false;
    width = a.width + 2 * a.border_width;
    height = a.height + 2 * a.border_width;
    return true;
}

void WindowPeer::resizeWindow(NativeWindow target, int32_t width, int32_t height) {
    XResizeWindow(backend.display(), target, static_cast<unsigned>(std::max(width, 1)),
                  static_cast<unsigned>(std::max(height, 1)));
}

// Fills what the window has outside width x height as two strips that do not overlap. For a
// 500x400 window and 300x200, the right strip is 200x400 at x 300 and the bottom one 300x200 at y
// 200.
void WindowPeer::clearBeyond(int32_t width, int32_t height, uint32_t rgb) {
    if (!isOpen()) return;
    XWindowAttributes a{};
    if (!XGetWindowAttributes(backend.display(), window, &a)) return;
    backend.fillRect(window, width, 0, a.width - width, a.height, rgb);
    backend.fillRect(window, 0, height, std::min(width, a.width), a.height - height, rgb);
    XFlush(backend.display());
}

// A zero handle is refused here, whereas the constructor takes it as the root. The window lands at
// 0, 0 of its new parent and is mapped even if it was unmapped before.
bool WindowPeer::reparent(AM_WindowHandle parentHandle) {
    if (!isOpen() || !parentHandle) return false;
    const int before = backend.errorCount();
    XReparentWindow(backend.display(), window, toWindow(parentHandle), 0, 0);
    XMapWindow(backend.display(), window);
    XSync(backend.display(), False);
    return backend.errorCount() == before;
}

bool WindowPeer::raise() {
    if (!isOpen()) return false;
    const int before = backend.errorCount();
    XRaiseWindow(backend.display(), window);
    XSync(backend.display(), False);
    return backend.errorCount() == before;
}

// Unlike focus(), this does not record who had the keys, so releaseFocus() knows only what focus()
// stored.
bool WindowPeer::takeFocus() {
    if (!isOpen()) return false;
    XWindowAttributes a{};
    // Focus goes only to a viewable window; an unmapped host window is no failure of ours.
    if (!XGetWindowAttributes(backend.display(), window, &a)) return false;
    // map_state also accounts for unmapped ancestors, which this window's own map events do not
    // report.
    if (a.map_state != IsViewable) return true;
    const int before = backend.errorCount();
    XSetInputFocus(backend.display(), window, RevertToParent, CurrentTime);
    XSync(backend.display(), False);
    return backend.errorCount() == before;
}

// The flags are set before the owner is told, and no member is touched after onGone().
void WindowPeer::windowGone() {
    gone = true;
    grabbed = false;
    owner.onGone();
}

void WindowPeer::handleEvent(XEvent& e) {
    switch (e.type) {
    case Expose:
        // count is the number of Expose events still to follow: of three with counts 2, 1, 0 only
        // the last one paints.
        if (e.xexpose.count == 0) owner.onPaint();
        break;
    case MapNotify:
        viewable = true;
        break;
    case UnmapNotify:
        viewable = false;
        break;
    case FocusIn:
        owner.onFocus();
        break;
    case EnterNotify:
        owner.onSetCursor();
        break;
    case LeaveNotify:
        // Into a child (a text field) or inside a grab (a drag, a menu) is no leaving: the keys
        // stay. A grab takes the pointer all the same: no tip stays behind it.
        if (e.xcrossing.mode == NotifyNormal && e.xcrossing.detail != NotifyInferior && !grabbed)
            owner.onLeave();
        else if (e.xcrossing.mode == NotifyGrab && e.xcrossing.detail != NotifyInferior && !grabbed)
            owner.onPointerTaken();
        break;
    case ButtonPress: {
        const unsigned b = e.xbutton.button;
        // The state is the one before this press: the pressed button joins it, so that a
        // right-button press is one.
        const unsigned pressed = b == Button1   ? Button1Mask
                                 : b == Button2 ? Button2Mask
                                 : b == Button3 ? Button3Mask
                                                : 0u;
        // An unswapped right press arrives as button 3 with its bit missing from state; adding
        // Button3Mask yields kModRightButton. When swapped, button 1 does the same through
        // Button1Mask.
        const int32_t mods =
            modifiersFromState(e.xbutton.state | pressed, AM_WindowsWindow::buttonsSwapped());
        // X reports each wheel step as a press of button 4 (up) or 5 (down); 120 is one notch in
        // Windows wheel units.
        if (b == Button4 || b == Button5)
            owner.onWheel(e.xbutton.x, e.xbutton.y, b == Button4 ? 120 : -120, mods);
        else if (b <= Button3)
            owner.onButtonDown(static_cast<uint32_t>(e.xbutton.x), static_cast<uint32_t>(e.xbutton.y), mods);
        break; // horizontal wheel buttons: nothing
    }
    case ButtonRelease:
        // Wheel steps also send releases, which must not reach the owner as a button going up.
        if (e.xbutton.button <= Button3)
            owner.onButtonUp(static_cast<uint32_t>(e.xbutton.x), static_cast<uint32_t>(e.xbutton.y));
        break;
    case MotionNotify:
        // During a grab the position can be negative: -5 travels as 0xFFFFFFFB, and a cast back to
        // int32_t restores it.
        owner.onMotion(static_cast<uint32_t>(e.xmotion.x), static_cast<uint32_t>(e.xmotion.y),
                       (e.xmotion.state & (Button1Mask | Button2Mask | Button3Mask)) != 0);
        break;
    case KeyPress: {
        // Index 0 is the unshifted symbol, so Shift+1 is looked up as '1' and Shift travels in the
        // modifiers alone.
        const KeySym k = XLookupKeysym(&e.xkey, 0);
        // The right-button bit is masked out, so the swapped argument makes no difference here.
        // Unmapped keys still reach the owner, as 0.
        owner.onKeyDown(virtualKeyFromKeysym(k),
                        modifiersFromState(e.xkey.state, false) & ~AM_WindowInput::kModRightButton);
        break;
    }
    case ClientMessage:
    case SelectionNotify:
        // XDND sends its steps as client messages, and SelectionNotify answers a request for the
        // dragged data. Without a drop target both are ignored.
        if (CDropTarget* target = owner.getDropTarget()) target->handleEvent(e);
        break;
    default:
        break;
    }
}

} // namespace AM_X11
