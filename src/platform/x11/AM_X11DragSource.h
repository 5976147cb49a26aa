// The XDND (version 5) source loop of a drag out of the editor: the data goes on XdndSelection,
// the pointer is grabbed on the editor window, and the window under the pointer that takes XDND is
// told enter, position, leave and drop until the button is released. Modal: runs nested inside the
// window's movement handling, dispatching every other event meanwhile (drops onto this process's
// own windows included).
#pragma once

#include "platform/AM_ClipboardFormats.h"
#include "platform/x11/AM_X11Backend.h"

#include <cstdint>

namespace AM_X11 {

class DragPicture;

struct DragResult {
    bool dropped = false;     // a target accepted the drop and finished
    uint32_t performed = 0;   // the effect it reported (AM_Win::kEffect...)
    int rootX = 0, rootY = 0; // where the pointer was released
};

// effects: the AM_Win effects offered. Ends at the release, or when no event came for timeoutMs.
// A picture follows the pointer until the release.
DragResult runDragLoop(Backend& backend, Window grabWindow, const AM_Win::DataObject& data, uint32_t effects,
                       int timeoutMs = 10000, DragPicture* picture = nullptr);

} // namespace AM_X11
