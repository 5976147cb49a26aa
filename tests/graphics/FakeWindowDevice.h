// A window device for the tests: windows are numbered handles with a parent and client pixels
// (top-down 0xAARRGGBB words); copies address source rows from the bottom, as the platform does.
#pragma once

#include "graphics/AM_WindowDevice.h"

#include <cstdint>
#include <map>
#include <vector>

namespace ktest {

// Tests create windows here and let the graphics code reach them through the installed device.
// Afterwards they read the pixels, parents and open device contexts, or the record of the last
// copy.
class FakeWindowDevice : public AM_IWindowDevice {
public:
    struct Window {
        AM_WindowHandle parent = nullptr;
        int width = 0, height = 0;
        std::vector<uint32_t> pixels;
        int dcCount = 0; // device contexts handed out and not released
    };

    // Construction installs this object as the current device and destruction leaves none
    // installed, without restoring an earlier one. Keep one alive at a time, and for as long as
    // code may ask for the device.
    FakeWindowDevice() { AM_setWindowDevice(this); }
    ~FakeWindowDevice() override { AM_setWindowDevice(nullptr); }
    FakeWindowDevice(const FakeWindowDevice&) = delete;
    FakeWindowDevice& operator=(const FakeWindowDevice&) = delete;

    // Handles are just keys into the map and are never dereferenced or given out twice. Every
    // pixel starts as 0.
    AM_WindowHandle createWindow(int w, int h) {
        const auto handle = reinterpret_cast<AM_WindowHandle>(static_cast<uintptr_t>(nextHandle++));
        Window& window = windows[handle];
        window.width = w, window.height = h;
        window.pixels.assign(static_cast<std::size_t>(w) * h, 0u);
        return handle;
    }
    // Throws std::out_of_range for an unknown handle, as pixel() does. The reference stays valid
    // when more windows are created.
    Window& operator[](AM_WindowHandle handle) { return windows.at(handle); }
    uint32_t pixel(AM_WindowHandle handle, int x, int y) const {
        const Window& w = windows.at(handle);
        return w.pixels[static_cast<std::size_t>(y) * w.width + x];
    }

    AM_DeviceContext getDC(AM_WindowHandle window) override {
        auto it = windows.find(window);
        if (it == windows.end()) return nullptr;
        ++it->second.dcCount;
        // Since the context is the window's handle, copyPixels can look up its target window by
        // it.
        return window; // one device context per window
    }
    void releaseDC(AM_WindowHandle window, AM_DeviceContext) override {
        auto it = windows.find(window);
        if (it != windows.end()) --it->second.dcCount;
    }
    bool setParent(AM_WindowHandle child, AM_WindowHandle parent) override {
        auto it = windows.find(child);
        // A null parent is accepted and detaches the child; an unknown one changes nothing.
        if (it == windows.end() || (parent && !windows.count(parent))) return false;
        it->second.parent = parent;
        return true;
    }
    void copyPixels(AM_DeviceContext dc, const AM_DeviceRect& out, const uint32_t* pixels, int width,
                    int height, const AM_DeviceRect& in) override {
        // Counted and recorded before any check, so copies that draw nothing show up too.
        ++copies;
        lastOut = out, lastIn = in;
        auto it = windows.find(dc);
        if (it == windows.end()) return;
        Window& w = it->second;
        const int ow = out.right - out.left, oh = out.bottom - out.top;
        const int iw = in.right - in.left, ih = in.bottom - in.top;
        // Also keeps the divisions by ow and oh below from dividing by zero.
        if (ow <= 0 || oh <= 0 || iw <= 0 || ih <= 0) return;
        for (int j = 0; j < oh; ++j) {
            const int y = out.top + j;
            // Source rows from the bottom: in.top .. in.bottom counted upwards; top-down row = height - 1 -
            // r.
            const int fromBottom = in.bottom - 1 - j * ih / oh;
            // With height 10 and in from 2 to 5 copied onto three rows, j 0 gives 4 from the
            // bottom, which is row 5, and j 2 gives row 7.
            const int row = height - 1 - fromBottom;
            for (int i = 0; i < ow; ++i) {
                const int x = out.left + i;
                // Takes the nearest column at or before: two columns stretched over four give 0,
                // 0, 1, 1.
                const int col = in.left + i * iw / ow;
                if (x < 0 || y < 0 || x >= w.width || y >= w.height) continue;
                if (row < 0 || row >= height || col < 0 || col >= width) continue;
                w.pixels[static_cast<std::size_t>(y) * w.width + x] =
                    pixels[static_cast<std::size_t>(row) * width + col];
            }
        }
    }

    int copies = 0;
    AM_DeviceRect lastOut, lastIn;

private:
    std::map<AM_WindowHandle, Window> windows;
    uintptr_t nextHandle = 0x100;
};

} // namespace ktest
