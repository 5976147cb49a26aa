// What the window context needs of the native windowing: a window's device context, re-parenting and
// the copy of pixel rows into a window. The editor window's platform code implements it; until one is
// installed, contexts draw offscreen only.
#pragma once

#include <cstdint>

using AM_WindowHandle = void*;
using AM_DeviceContext = void*;

// Edges in pixels, right and bottom exclusive.
struct AM_DeviceRect {
    int left = 0, top = 0, right = 0, bottom = 0;
};

class AM_IWindowDevice {
public:
    virtual ~AM_IWindowDevice() = default;
    // Null when the window has none.
    virtual AM_DeviceContext getDC(AM_WindowHandle window) = 0;
    virtual void releaseDC(AM_WindowHandle window, AM_DeviceContext dc) = 0;
    // False when the window cannot be placed under the parent.
    virtual bool setParent(AM_WindowHandle child, AM_WindowHandle parent) = 0;
    // Copies source (rows counted from the bottom of the pixel map, as a device-independent bitmap
    // addresses them) of a top-down map of width x height 32-bit pixels into destination, stretched
    // when the sizes differ.
    virtual void copyPixels(AM_DeviceContext dc, const AM_DeviceRect& destination, const uint32_t* pixels,
                            int width, int height, const AM_DeviceRect& source) = 0;
};

// The process-wide device (not owned); null draws offscreen only.
void AM_setWindowDevice(AM_IWindowDevice* device);
AM_IWindowDevice* AM_getWindowDevice();
