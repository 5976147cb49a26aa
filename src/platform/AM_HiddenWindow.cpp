// An unmapped X11 top-level window that holds an editor until the host gives it a parent window,
// with a count of the live ones.
#include "platform/AM_HiddenWindow.h"

#include "platform/x11/AM_X11Backend.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <string>

namespace {
int32_t hiddenWindows = 0;
}

int32_t AM_HiddenWindow::liveCount() {
    return hiddenWindows;
}

AM_HiddenWindow::AM_HiddenWindow(int32_t width, int32_t height) {
    AM_X11::Backend* backend = AM_X11::Backend::acquire();
    if (!backend) return;
    // Noted before the window is created, so that the destructor gives the backend back even when
    // the creation fails.
    acquired = true;
    Display* dpy = backend->display();
    // X refuses a window with a zero side, and a negative size would turn huge as unsigned, so 0
    // by -5 becomes 1 by 1.
    window = XCreateSimpleWindow(dpy, backend->root(), 0, 0, static_cast<unsigned>(std::max(width, 1)),
                                 static_cast<unsigned>(std::max(height, 1)), 0, 0, 0);
    if (!window) return;
    XStoreName(dpy, window, "Window");
    // XClassHint takes writable char pointers, hence a local copy of the constant name.
    std::string cls = kClassName;
    XClassHint hint{cls.data(), cls.data()};
    XSetClassHint(dpy, window, &hint);
    XFlush(dpy);
    backend->countResource(1);
    ++hiddenWindows;
}

AM_HiddenWindow::~AM_HiddenWindow() {
    // The window is destroyed and the XSync has waited for the server to handle it before the
    // backend reference goes. The counts are undone only for a window that was made.
    if (AM_X11::Backend* backend = AM_X11::Backend::instance(); backend && window) {
        XDestroyWindow(backend->display(), window);
        XSync(backend->display(), False);
        backend->countResource(-1);
        --hiddenWindows;
    }
    if (acquired) AM_X11::Backend::release();
}

AM_WindowHandle AM_HiddenWindow::getHandle() const {
    return window ? AM_X11::toHandle(window) : nullptr;
}
