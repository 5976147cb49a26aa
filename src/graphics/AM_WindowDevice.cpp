// The process-wide hook to the window device the platform code installs for the window context.
#include "graphics/AM_WindowDevice.h"

namespace {
AM_IWindowDevice* windowDevice = nullptr;
}

void AM_setWindowDevice(AM_IWindowDevice* device) {
    windowDevice = device;
}
AM_IWindowDevice* AM_getWindowDevice() {
    return windowDevice;
}
