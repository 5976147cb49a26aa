// An unmapped top-level window that holds an editor until the host hands it its own window (the
// CLAP editor is created before set_parent). Its class is "tavr temp hidden window". GUI thread.
#pragma once

#include "graphics/AM_WindowDevice.h"

#include <cstdint>

class AM_HiddenWindow {
public:
    static constexpr const char* kClassName = "tavr temp hidden window";

    // Without an X display the window stays closed (getHandle() is nullptr).
    AM_HiddenWindow(int32_t width, int32_t height);
    ~AM_HiddenWindow();
    AM_HiddenWindow(const AM_HiddenWindow&) = delete;
    AM_HiddenWindow& operator=(const AM_HiddenWindow&) = delete;

    AM_WindowHandle getHandle() const;
    // Hidden windows of the process now (tests).
    static int32_t liveCount();

private:
    unsigned long window = 0;
    bool acquired = false;
};
