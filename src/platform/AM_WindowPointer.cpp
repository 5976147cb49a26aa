// The editor window's pointer and keyboard state: the cursor nudge, the screen's work area and the
// modifier flags read from the X server, and the revoke of the window's drop target.
#include "platform/AM_WindowsWindow.h"

#include "platform/x11/AM_X11Backend.h"
#include "platform/x11/AM_X11DropTarget.h"
#include "platform/x11/AM_X11Window.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

// Answers questions about pointer, modifiers and work area by asking the X server through the
// shared backend, and drops the window's drop target. The queries look up the backend on each call
// and give up when there is none, so they can be called without a display. Nothing is cached: each
// call reads the server's current state.
void AM_WindowsWindow::revokeDropTarget() {
    dropTarget.reset();
}

void AM_WindowsWindow::nudgePointer() {
    AM_X11::Backend* backend = AM_X11::Backend::instance();
    if (!backend || !isOpen()) return;
    Display* dpy = backend->display();
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned mask = 0;
    // False means the pointer is on another screen, where these root coordinates would not apply.
    if (!XQueryPointer(dpy, backend->root(), &root, &child, &rootX, &rootY, &x, &y, &mask)) return;
    // With no source window and the root as destination, the coordinates are absolute, so the
    // pointer stays in place.
    XWarpPointer(dpy, None, backend->root(), 0, 0, 0, 0, rootX, rootY);
    // No reply is awaited after the warp, so without the flush it could sit in Xlib's output
    // buffer.
    XFlush(dpy);
}

bool AM_WindowsWindow::monitorWorkArea(AM_WindowHandle parent, int32_t& width, int32_t& height) {
    (void)parent; // one screen: the root window's
    AM_X11::Backend* backend = AM_X11::Backend::instance();
    if (!backend) return false;
    Display* dpy = backend->display();
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const Atom workArea = backend->atom("_NET_WORKAREA");
    // Reads four values: x, y, width and height of the first work area.
    if (XGetWindowProperty(dpy, backend->root(), workArea, 0, 4, False, XA_CARDINAL, &type, &format, &count,
                           &after, &data) == Success &&
        data && format == 32 && count >= 4) {
        // Xlib returns format 32 data as an array of long, even where long has 64 bits, so a cast
        // to int32_t would misread it.
        const auto* values = reinterpret_cast<const long*>(data);
        width = static_cast<int32_t>(values[2]);
        height = static_cast<int32_t>(values[3]);
        XFree(data);
        return width > 0 && height > 0;
    }
    if (data) XFree(data);
    const int screen = DefaultScreen(dpy);
    width = DisplayWidth(dpy, screen);
    height = DisplayHeight(dpy, screen);
    return true;
}

uint32_t AM_WindowsWindow::pointerModifiers() {
    AM_X11::Backend* backend = AM_X11::Backend::instance();
    if (!backend) return 0;
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned mask = 0;
    if (!XQueryPointer(backend->display(), backend->root(), &root, &child, &rootX, &rootY, &x, &y, &mask))
        return 0;
    uint32_t flags = static_cast<uint32_t>(AM_X11::modifiersFromState(mask, buttonsSwapped()));
    // Super shares bit 2 with the right button, so callers cannot tell the two apart.
    if (mask & Mod4Mask) flags |= 2u; // the Super key stands for the Windows key
    return flags;
}
