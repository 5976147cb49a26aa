// The one X connection of the process's editor windows: made with the first window and closed with
// the last (the Linux form of the editor's window class). It routes events to the windows, owns
// the interned atoms, the cursors and the graphics context the pixel copies use, and installs an X
// error handler that logs an error and closes the window it names instead of ending the host.
// GUI thread only.
#pragma once

#include "graphics/AM_WindowDevice.h"

#include <X11/Xlib.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

struct AM_WindowCursorPicture;
struct AM_WindowCursorRecord;

namespace AM_X11 {

class EventHandler {
public:
    virtual ~EventHandler() = default;
    virtual void handleEvent(XEvent& event) = 0;
    // The X window is gone (destroyed with its parent, or named by a BadWindow error); the handler
    // must make no further request on it.
    virtual void windowGone() = 0;
};

class Backend final : public AM_IWindowDevice {
public:
    // The first call opens the display and logs "ERROR[AM_X11::Backend]: ..." when there is none
    // (nullptr). Every successful acquire needs one release.
    static Backend* acquire();
    static void release();
    static Backend* instance();
    static int useCount();
    // The class name of the windows while the backend exists ("com.tavr.Korvane.vst.window").
    static const std::string& className();

    Display* display() const { return dpy; }
    Window root() const { return rootWindow; }
    Atom atom(const char* name);
    std::string atomName(Atom atom);
    // Sends a format-32 client message of the given type to a window (flushed): data l[0] is the
    // sender's window, then the four values, as the drag-and-drop messages carry them.
    void sendClientMessage(Window to, const char* type, Window from, long l1, long l2, long l3, long l4);

    void addHandler(Window window, EventHandler* handler);
    void removeHandler(Window window);
    // Handles every queued event; the number handled. The connection is read only when something
    // may be there (its own queue, a request since the last read, or a readable socket), so a
    // quiet call makes one poll and no read.
    int dispatchPending();
    // The calls of dispatchPending that read the connection (tests).
    uint64_t fullReads() const { return fullReadCount; }
    // Handles events until done() answers true or timeoutMs pass; false on time-out.
    bool waitUntil(const std::function<bool()>& done, int timeoutMs);
    // Every event goes through the filters first (the clipboard owner, the drag source); a filter
    // answering true consumes it. The id removes the filter again.
    int addEventFilter(std::function<bool(XEvent&)> filter);
    void removeEventFilter(int id);
    // XFixes selection owner changes of CLIPBOARD seen so far (every client's, ours included).
    uint32_t clipboardOwnerChanges() const { return ownerChanges; }
    // Lazily made services that live as long as the connection.
    template <typename T> T& service() {
        static const int key = 0;
        auto it = services.find(&key);
        if (it == services.end())
            it = services.emplace(&key, std::shared_ptr<void>(std::make_shared<T>(*this))).first;
        return *static_cast<T*>(it->second.get());
    }

    // The record's native cursor, made on first use: a colour cursor through XRender when the
    // server has it, else a two-colour one; None for a record without a native cursor.
    Cursor cursorFor(const AM_WindowCursorRecord& record);
    void forgetCursor(const AM_WindowCursorRecord* record);

    // The server time of the last event seen (for selection requests).
    Time lastTime() const { return lastEventTime; }
    // Resources made through the backend and not yet freed (windows, cursors, contexts; tests).
    int liveResources() const { return resources; }
    void countResource(int delta) { resources += delta; }
    int errorCount() const { return errors; }

    // AM_IWindowDevice: the device context is the window itself.
    AM_DeviceContext getDC(AM_WindowHandle window) override;
    void releaseDC(AM_WindowHandle window, AM_DeviceContext dc) override;
    bool setParent(AM_WindowHandle child, AM_WindowHandle parent) override;
    void copyPixels(AM_DeviceContext dc, const AM_DeviceRect& destination, const uint32_t* pixels, int width,
                    int height, const AM_DeviceRect& source) override;
    // Fills a rectangle of one of our live windows with a colour 0xRRGGBB.
    void fillRect(Window w, int x, int y, int width, int height, uint32_t rgb);

private:
    Backend(Display* dpy);
    ~Backend() override;
    static int onError(Display* dpy, XErrorEvent* error);
    void handleGone();
    bool mayHaveEvents();
    bool hasRender();
    Cursor makeColourCursor(const AM_WindowCursorPicture& picture);
    Cursor makeTwoColourCursor(const AM_WindowCursorPicture& picture);
    void route(XEvent& event);

    Display* dpy = nullptr;
    Window rootWindow = 0;
    GC gc = nullptr;
    int depth = 0;
    Visual* visual = nullptr;
    std::map<Window, EventHandler*> handlers;
    std::map<std::string, Atom> atoms;
    std::map<const AM_WindowCursorRecord*, Cursor> cursors;
    std::set<Window> gone;
    std::map<int, std::function<bool(XEvent&)>> filters;
    int nextFilter = 1;
    int fixesEventBase = -1;
    int renderState = 0; // 0 not asked yet, 1 XRender with ARGB32 pictures, -1 none
    uint32_t ownerChanges = 0;
    std::map<const void*, std::shared_ptr<void>> services;
    Time lastEventTime = CurrentTime;
    int resources = 0;
    int errors = 0;
    unsigned long requestAfterRead = 0; // NextRequest after the last full read
    uint64_t fullReadCount = 0;
    AM_IWindowDevice* previousDevice = nullptr;
    int (*previousHandler)(Display*, XErrorEvent*) = nullptr;
};

inline Window toWindow(AM_WindowHandle handle) {
    return static_cast<Window>(reinterpret_cast<uintptr_t>(handle));
}
inline AM_WindowHandle toHandle(Window window) {
    return reinterpret_cast<AM_WindowHandle>(static_cast<uintptr_t>(window));
}

} // namespace AM_X11
