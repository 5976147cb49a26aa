// A second X client for the window tests, standing in for the host (or another program): it makes
// parent windows, sends synthetic input and reads back what the server shows.
#pragma once

#include "XvfbDisplay.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <filesystem>
#include <vector>

namespace ktest {

// Drives and inspects windows over an X connection of its own, which the methods need open. Making
// a window or sending input ends in XSync, so the server has handled the request on return, but
// the receiving client must still fetch the event from its own queue. The read-back methods ask
// the server directly and so see its present state, not what the other client believes.
class XHost {
public:
    XHost() {
        // Comes first because XOpenDisplay needs a running server to connect to.
        ensureXvfb();
        dpy = XOpenDisplay(nullptr);
    }
    ~XHost() {
        if (dpy) XCloseDisplay(dpy);
    }
    XHost(const XHost&) = delete;
    XHost& operator=(const XHost&) = delete;

    Window root() const { return DefaultRootWindow(dpy); }
    // A parent of 0 means the root window. Windows made here are not destroyed one by one: by
    // default the server removes them when the connection closes.
    Window makeWindow(int w, int h, Window parent = 0) {
        const Window win = XCreateSimpleWindow(dpy, parent ? parent : root(), 0, 0, static_cast<unsigned>(w),
                                               static_cast<unsigned>(h), 0, 0, 0x808080);
        XSelectInput(dpy, win, StructureNotifyMask);
        XMapWindow(dpy, win);
        XSync(dpy, False);
        return win;
    }
    // The server lists children from the bottom of the stack to the top, so the last entry is the
    // uppermost window.
    std::vector<Window> children(Window w) {
        Window r = 0, p = 0, *c = nullptr;
        unsigned n = 0;
        std::vector<Window> out;
        if (XQueryTree(dpy, w, &r, &p, &c, &n)) out.assign(c, c + n);
        if (c) XFree(c);
        return out;
    }
    Window parentOf(Window w) {
        Window r = 0, p = 0, *c = nullptr;
        unsigned n = 0;
        // The child list is not wanted here, but Xlib allocates it all the same and it has to be
        // freed.
        if (XQueryTree(dpy, w, &r, &p, &c, &n) && c) XFree(c);
        return p;
    }
    std::pair<int, int> size(Window w) {
        XWindowAttributes a{};
        XGetWindowAttributes(dpy, w, &a);
        return {a.width, a.height};
    }
    bool viewable(Window w) {
        XWindowAttributes a{};
        // IsViewable needs every ancestor mapped too, so a mapped child of an unmapped parent
        // gives false.
        return XGetWindowAttributes(dpy, w, &a) && a.map_state == IsViewable;
    }
    // The window's pixels as 0xAARRGGBB (alpha 255); empty when it cannot be read.
    std::vector<uint32_t> pixels(Window w, int width, int height) {
        std::vector<uint32_t> out;
        // The window must be viewable and the rectangle must lie within it, otherwise the server
        // answers with a BadMatch error.
        XImage* image = XGetImage(dpy, w, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height),
                                  AllPlanes, ZPixmap);
        if (!image) return out;
        out.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                out[static_cast<std::size_t>(y * width + x)] =
                    0xFF000000u | (XGetPixel(image, x, y) & 0xFFFFFFu);
        XDestroyImage(image);
        return out;
    }
    // The position is relative to w. With propagation off, the event reaches only clients that
    // selected this mask on w itself and does not climb to a parent.
    void sendButton(Window w, int type, unsigned button, int x, int y, unsigned state = 0) {
        XEvent e{};
        e.xbutton.type = type;
        e.xbutton.window = w;
        e.xbutton.root = root();
        e.xbutton.button = button;
        e.xbutton.x = x, e.xbutton.y = y;
        e.xbutton.state = state;
        e.xbutton.same_screen = True;
        XSendEvent(dpy, w, False, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &e);
        XSync(dpy, False);
    }
    void sendMotion(Window w, int x, int y, unsigned state = 0) {
        XEvent e{};
        e.xmotion.type = MotionNotify;
        e.xmotion.window = w;
        e.xmotion.root = root();
        e.xmotion.x = x, e.xmotion.y = y;
        e.xmotion.state = state;
        e.xmotion.same_screen = True;
        XSendEvent(dpy, w, False, PointerMotionMask, &e);
        XSync(dpy, False);
    }
    void sendKey(Window w, KeySym keysym, unsigned state = 0) {
        XEvent e{};
        e.xkey.type = KeyPress;
        e.xkey.window = w;
        e.xkey.root = root();
        // A keycode names a key, not a character: a capital letter gives the same code as the
        // small one, so the caller must put ShiftMask in state.
        e.xkey.keycode = XKeysymToKeycode(dpy, keysym);
        e.xkey.state = state;
        e.xkey.same_screen = True;
        XSendEvent(dpy, w, False, KeyPressMask, &e);
        XSync(dpy, False);
    }

    Display* dpy = nullptr;
};

// The threads of this process now.
inline std::size_t threadCount() {
    // Linux keeps one entry per thread in this folder, the calling thread included.
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/task"))
        ++n;
    return n;
}

// The pixel (x, y) of a read-back image w pixels wide.
inline uint32_t pixelAt(const std::vector<uint32_t>& p, int w, int x, int y) {
    // w must be the width the image was read with: in one 300 wide, (5, 2) is element 605. The
    // range is not checked.
    return p[static_cast<std::size_t>(y * w + x)];
}

} // namespace ktest
