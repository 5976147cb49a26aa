#include "platform/x11/AM_X11DropTarget.h"

#include "platform/x11/AM_X11Backend.h"

CDropTarget::CDropTarget(AM_WindowsWindow& w, AM_X11::Backend& b, unsigned long x) : window(w), backend(b), xwindow(x) {
    (void)window, (void)xwindow, (void)backend;
}

CDropTarget::~CDropTarget() = default;

void CDropTarget::handleEvent(XEvent& event) { (void)event; }
