// The X side of one editor window: creates, maps and destroys the X window, turns its events into
// AM_WindowsWindow calls, and does the focus, grab, cursor and resize requests the window asks for.
#pragma once

#include "graphics/AM_WindowDevice.h"
#include "platform/x11/AM_X11Backend.h"

#include <string>

class AM_WindowsWindow;
struct AM_WindowCursorRecord;

namespace AM_X11 {

class WindowPeer final : public EventHandler {
public:
    using NativeWindow = unsigned long;

    WindowPeer(AM_WindowsWindow& owner, Backend& backend, AM_WindowHandle parent, int width, int height);
    ~WindowPeer() override;
    WindowPeer(const WindowPeer&) = delete;
    WindowPeer& operator=(const WindowPeer&) = delete;

    static bool pointerButtonsSwapped(Backend& backend);

    bool isOpen() const { return window != 0 && !gone; }
    NativeWindow id() const { return window; }
    AM_WindowHandle handle() const { return toHandle(window); }
    // The display's refresh rate in Hz; 0 when it cannot be read.
    int refreshRate() const;

    // Takes the keyboard focus (after a click) and remembers the window that had it.
    void focus();
    bool hasFocus();
    // Gives the focus back to the window it came from, when this window has it.
    void releaseFocus();
    void grab();
    void ungrab();
    void showCursor(const AM_WindowCursorRecord& record);
    void flush();
    // The window above target and its class name; false when the query fails.
    bool parentOf(NativeWindow target, NativeWindow& parent, std::string& className);
    bool outerSize(NativeWindow target, int32_t& width, int32_t& height);
    void resizeWindow(NativeWindow target, int32_t width, int32_t height);
    // Fills what lies beyond width x height in the window with rgb (0xRRGGBB): a host may hold the
    // window bigger than the editor asked for (GTK's socket sizes its child itself).
    void clearBeyond(int32_t width, int32_t height, uint32_t rgb);
    // Re-parents the window at (0, 0) of parent, then raises it and gives it the focus; each
    // step answers whether the server took it.
    bool reparent(AM_WindowHandle parent);
    bool raise();
    bool takeFocus();

    void handleEvent(XEvent& event) override;
    void windowGone() override;

private:
    AM_WindowsWindow& owner;
    Backend& backend;
    Window window = 0;
    bool gone = false;
    bool viewable = false;
    bool grabbed = false;
    Cursor shownCursor = None;
    Window focusBefore = None;
};

// The editor's modifier bits of an X event state.
int32_t modifiersFromState(unsigned state, bool swapped);
// The virtual-key code of an X key symbol; 0 when it has none.
int32_t virtualKeyFromKeysym(unsigned long keysym);

} // namespace AM_X11
