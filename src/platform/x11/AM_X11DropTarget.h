// The editor window's drop target: XDND (version 5) messages from other clients become the enter,
// over, leave and drop steps of a drag into the editor.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>

class AM_WindowsWindow;

namespace AM_X11 {
class Backend;
}

class CDropTarget {
public:
    CDropTarget(AM_WindowsWindow& window, AM_X11::Backend& backend, unsigned long xwindow);
    ~CDropTarget();
    CDropTarget(const CDropTarget&) = delete;
    CDropTarget& operator=(const CDropTarget&) = delete;

    void handleEvent(XEvent& event);

private:
    AM_WindowsWindow& window;
    AM_X11::Backend& backend;
    unsigned long xwindow = 0;
};
