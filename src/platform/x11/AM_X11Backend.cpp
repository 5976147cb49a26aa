// The process's shared X connection: acquired with the first window and released with the last,
// event routing and filters, atoms, client messages, cursors, and the pixel copies into windows.
#include "platform/x11/AM_X11Backend.h"

#include "foundation/AM_Log.h"
#include "platform/AM_WindowCursor.h"
#include "platform/x11/AM_X11Cursors.h"

#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/Xrender.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <chrono>
#include <poll.h>
#include <vector>

namespace AM_X11 {

namespace {
// Owned by acquire and release. It is null while no connection exists, and the free forgetCursor
// tests it for that.
Backend* theBackend = nullptr;
int users = 0;
std::string windowClassName;
} // namespace

Backend* Backend::instance() {
    return theBackend;
}
int Backend::useCount() {
    return users;
}
const std::string& Backend::className() {
    return windowClassName;
}

Backend* Backend::acquire() {
    if (theBackend) {
        ++users;
        return theBackend;
    }
    XInitThreads();
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        AM_printMessage("ERROR[AM_X11::Backend]: no X display (DISPLAY is \"%s\")",
                        std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "");
        return nullptr;
    }
    theBackend = new Backend(dpy);
    users = 1;
    return theBackend;
}

// A surplus call is ignored. theBackend is cleared only after the delete, so X errors that arrive
// while the destructor runs still find their backend.
void Backend::release() {
    if (users <= 0) return;
    if (--users == 0) {
        delete theBackend;
        theBackend = nullptr;
    }
}

// The error handler and the window device are process-wide, so the values found here are kept for
// the destructor to put back. An unsuitable depth is only logged: windows can still be made, but
// copyPixels and fillRect then draw nothing.
Backend::Backend(Display* d) : dpy(d) {
    char name[256];
    std::snprintf(name, sizeof name, "%s.window", "com.tavr.Korvane.vst");
    windowClassName = name;
    const int screen = DefaultScreen(dpy);
    rootWindow = RootWindow(dpy, screen);
    depth = DefaultDepth(dpy, screen);
    visual = DefaultVisual(dpy, screen);
    if (depth != 24 && depth != 32)
        AM_printMessage("ERROR[AM_X11::Backend]: screen depth %d, pictures need 24 or 32 bits", depth);
    gc = XCreateGC(dpy, rootWindow, 0, nullptr);
    previousHandler = XSetErrorHandler(&Backend::onError);
    int fixesError = 0;
    if (XFixesQueryExtension(dpy, &fixesEventBase, &fixesError))
        XFixesSelectSelectionInput(dpy, rootWindow, XInternAtom(dpy, "CLIPBOARD", False),
                                   XFixesSetSelectionOwnerNotifyMask);
    else
        fixesEventBase = -1;
    previousDevice = AM_getWindowDevice();
    AM_setWindowDevice(this);
}

// What needs the display is freed by hand here, since the members are destroyed only after this
// body, when XCloseDisplay has already run.
Backend::~Backend() {
    services.clear(); // they make requests on the connection as they go
    filters.clear();
    for (auto& [record, cursor] : cursors)
        XFreeCursor(dpy, cursor);
    cursors.clear();
    XFreeGC(dpy, gc);
    // Brings in errors still on their way while onError is installed; later they would reach the
    // previous handler.
    XSync(dpy, False);
    XSetErrorHandler(previousHandler);
    AM_setWindowDevice(previousDevice);
    XCloseDisplay(dpy);
    windowClassName.clear();
}

// Xlib's default handler ends the process; returning from this one lets it carry on. Errors on
// another display are logged too, but neither counted nor matched with our windows.
int Backend::onError(Display* d, XErrorEvent* e) {
    char text[256] = {};
    XGetErrorText(d, e->error_code, text, sizeof text);
    AM_printMessage("ERROR[X11]: %s (error %d, request %d.%d, resource 0x%x)", text,
                    static_cast<int>(e->error_code), static_cast<int>(e->request_code),
                    static_cast<int>(e->minor_code), static_cast<unsigned>(e->resourceid));
    if (theBackend && theBackend->dpy == d) {
        ++theBackend->errors;
        // No Xlib call is allowed in here: the window is closed at the next dispatch.
        if (e->error_code == BadWindow || e->error_code == BadDrawable)
            if (theBackend->handlers.count(e->resourceid)) theBackend->gone.insert(e->resourceid);
    }
    return 0;
}

Atom Backend::atom(const char* name) {
    auto it = atoms.find(name);
    if (it != atoms.end()) return it->second;
    const Atom a = XInternAtom(dpy, name, False);
    atoms.emplace(name, a);
    return a;
}

void Backend::sendClientMessage(Window to, const char* type, Window from, long l1, long l2, long l3,
                                long l4) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = to;
    e.xclient.message_type = atom(type);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(from);
    e.xclient.data.l[1] = l1, e.xclient.data.l[2] = l2, e.xclient.data.l[3] = l3, e.xclient.data.l[4] = l4;
    // With an empty event mask the message goes to the client that created the window, whatever
    // events it selected.
    XSendEvent(dpy, to, False, NoEventMask, &e);
    XFlush(dpy);
}

// Searches the cached names first and remembers a name the server supplies. None gives an empty
// string, and so does an atom the server refuses.
std::string Backend::atomName(Atom a) {
    for (const auto& [name, value] : atoms)
        if (value == a) return name;
    if (a == None) return {};
    char* n = XGetAtomName(dpy, a);
    std::string s = n ? n : "";
    if (n) XFree(n);
    if (!s.empty()) atoms.emplace(s, a);
    return s;
}

// Ids rise from 1 and are not reused, so the map keeps the filters in the order of adding, which
// route() relies on.
int Backend::addEventFilter(std::function<bool(XEvent&)> filter) {
    filters.emplace(nextFilter, std::move(filter));
    return nextFilter++;
}

void Backend::removeEventFilter(int id) {
    filters.erase(id);
}

// A second handler for the same window replaces the first. The pointer is not owned: removeHandler
// must be called before the handler is destroyed.
void Backend::addHandler(Window window, EventHandler* handler) {
    handlers[window] = handler;
}
void Backend::removeHandler(Window window) {
    handlers.erase(window);
    gone.erase(window);
}

// The mark and the handler entry are both removed before windowGone runs, because that call may
// delete the handler or change these containers. For the same reason the loop starts again from
// begin() instead of keeping an iterator.
void Backend::handleGone() {
    while (!gone.empty()) {
        const Window w = *gone.begin();
        gone.erase(gone.begin());
        auto it = handlers.find(w);
        if (it == handlers.end()) continue;
        EventHandler* h = it->second;
        handlers.erase(it);
        h->windowGone();
    }
}

// The server time is noted first, so filters and handlers already see it through lastTime(). An
// event then goes to the owner-change count, the filters and last the handler of its window,
// stopping at the first that takes it.
void Backend::route(XEvent& event) {
    switch (event.type) {
    case KeyPress:
    case KeyRelease:
        lastEventTime = event.xkey.time;
        break;
    case ButtonPress:
    case ButtonRelease:
        lastEventTime = event.xbutton.time;
        break;
    case MotionNotify:
        lastEventTime = event.xmotion.time;
        break;
    case PropertyNotify:
        lastEventTime = event.xproperty.time;
        break;
    default:
        break;
    }
    if (fixesEventBase >= 0 && event.type == fixesEventBase + XFixesSelectionNotify) {
        ++ownerChanges;
        return;
    }
    // A filter may remove itself (or add another) while it runs.
    for (auto it = filters.begin(); it != filters.end();) {
        // Runs a copy, as a filter that removes itself would otherwise be destroyed while running.
        // With ids 1, 2 and 3, if filter 2 erases itself, upper_bound(2) still finds 3; one added
        // meanwhile has a higher id and can see this event too.
        const int id = it->first;
        auto filter = it->second;
        if (filter(event)) return;
        it = filters.upper_bound(id);
    }
    if (event.type == DestroyNotify) {
        if (handlers.count(event.xdestroywindow.window)) gone.insert(event.xdestroywindow.window);
        return;
    }
    // Nothing after this call may use the handler, which can delete itself while handling the
    // event.
    auto it = handlers.find(event.xany.window);
    if (it != handlers.end() && !gone.count(event.xany.window)) it->second->handleEvent(event);
}

bool Backend::mayHaveEvents() {
    // Xlib's own queue, or a request since the last full read (it may wait to be flushed, and a
    // reply's wait may have read events off the socket into the library's queue).
    if (XQLength(dpy) > 0 || NextRequest(dpy) != requestAfterRead) return true;
    pollfd p{ConnectionNumber(dpy), POLLIN, 0};
    return poll(&p, 1, 0) != 0;
}

// The first handleGone serves windows that an error marked between calls, even when there is
// nothing to read. Inside the loop it runs after each event, so a vanished window's handler is
// told before the next event is routed.
int Backend::dispatchPending() {
    int n = 0;
    handleGone();
    if (!mayHaveEvents()) return 0;
    ++fullReadCount;
    while (XPending(dpy) > 0) {
        XEvent event;
        XNextEvent(dpy, &event);
        route(event);
        ++n;
        handleGone();
    }
    // Taken before the last handleGone, so requests made there change NextRequest and cause a full
    // read next time. The initial 0 does the same for the first call.
    requestAfterRead = NextRequest(dpy);
    handleGone();
    return n;
}

bool Backend::waitUntil(const std::function<bool()>& done, int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        dispatchPending();
        if (done()) return true;
        const auto now = std::chrono::steady_clock::now();
        if (now >= end) return false;
        XFlush(dpy);
        pollfd p{ConnectionNumber(dpy), POLLIN, 0};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - now).count();
        // Sleeps 20 ms at most, so a done() that depends on something other than X traffic is
        // noticed soon. A quiet 50 ms time-out takes polls of about 20, 20 and 10 ms.
        poll(&p, 1, static_cast<int>(std::min<long long>(left, 20)));
    }
}

// Keyed by the record's address: forgetCursor must be called before that memory is reused, or the
// next record there would get the old cursor. None is not cached, so a failed attempt is repeated
// at the next call.
Cursor Backend::cursorFor(const AM_WindowCursorRecord& record) {
    auto it = cursors.find(&record);
    if (it != cursors.end()) return it->second;
    Cursor c = None;
    if (record.systemShape >= 0) {
        c = XCreateFontCursor(dpy, static_cast<unsigned>(record.systemShape));
    } else if (!record.pixels.empty()) {
        // A cursor above the server's best size is refused: the picture shrinks to fit it.
        unsigned bestW = 0, bestH = 0;
        if (!XQueryBestCursor(dpy, rootWindow, static_cast<unsigned>(record.pixelWidth),
                              static_cast<unsigned>(record.pixelHeight), &bestW, &bestH))
            bestW = bestH = 0;
        const AM_WindowCursorPicture picture =
            AM_WindowCursor::pictureFor(record, static_cast<int32_t>(bestW), static_cast<int32_t>(bestH));
        if (!picture.pixels.empty())
            c = hasRender() ? makeColourCursor(picture) : makeTwoColourCursor(picture);
    }
    if (c != None) cursors.emplace(&record, c);
    return c;
}

// Asks the server once and keeps the answer. The extension alone is not enough, as
// makeColourCursor needs the ARGB32 format too.
bool Backend::hasRender() {
    if (renderState == 0) {
        int eventBase = 0, errorBase = 0;
        renderState = XRenderQueryExtension(dpy, &eventBase, &errorBase) &&
                              XRenderFindStandardFormat(dpy, PictStandardARGB32) != nullptr
                          ? 1
                          : -1;
    }
    return renderState > 0;
}

Cursor Backend::makeColourCursor(const AM_WindowCursorPicture& picture) {
    // The picture is premultiplied ARGB already, which is what an ARGB32 picture holds.
    const unsigned w = static_cast<unsigned>(picture.width), h = static_cast<unsigned>(picture.height);
    XRenderPictFormat* format = XRenderFindStandardFormat(dpy, PictStandardARGB32);
    Pixmap pixmap = XCreatePixmap(dpy, rootWindow, w, h, 32);
    // Null data and 0 bytes per line let Xlib work out the row length that sizes the buffer: at 32
    // by 32 pixels, 128 bytes a row and 4096 in all. The buffer comes from malloc because
    // XDestroyImage releases it with free.
    XImage* image = XCreateImage(dpy, nullptr, 32, ZPixmap, 0, nullptr, w, h, 32, 0);
    if (!image) {
        XFreePixmap(dpy, pixmap);
        return None;
    }
    image->data = static_cast<char*>(std::malloc(static_cast<std::size_t>(image->bytes_per_line) * h));
    if (!image->data) {
        XDestroyImage(image);
        XFreePixmap(dpy, pixmap);
        return None;
    }
    for (unsigned y = 0; y < h; ++y)
        for (unsigned x = 0; x < w; ++x)
            XPutPixel(image, static_cast<int>(x), static_cast<int>(y), picture.pixels[y * w + x]);
    // The backend's own gc fits only drawables of the root's depth, and this pixmap has 32 bits.
    GC pixmapGc = XCreateGC(dpy, pixmap, 0, nullptr);
    XPutImage(dpy, pixmap, pixmapGc, image, 0, 0, 0, 0, w, h);
    XFreeGC(dpy, pixmapGc);
    XDestroyImage(image); // frees the data too
    const Picture source = XRenderCreatePicture(dpy, pixmap, format, 0, nullptr);
    const Cursor c = XRenderCreateCursor(dpy, source, static_cast<unsigned>(picture.hotspotX),
                                         static_cast<unsigned>(picture.hotspotY));
    XRenderFreePicture(dpy, source);
    XFreePixmap(dpy, pixmap);
    return c;
}

Cursor Backend::makeTwoColourCursor(const AM_WindowCursorPicture& picture) {
    // Without XRender: opaque dark pixels black, opaque light ones white, the rest clear.
    const int w = picture.width, h = picture.height, stride = (w + 7) / 8;
    // A row takes whole bytes, 17 pixels needing (17 + 7) / 8 = 3, with the leftmost pixel in the
    // lowest bit, as XCreateBitmapFromData expects.
    std::vector<char> source(static_cast<std::size_t>(stride * h), 0), mask(source.size(), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t p = picture.pixels[static_cast<std::size_t>(y * w + x)];
            const uint32_t a = p >> 24, lum = ((p >> 16 & 255) + (p >> 8 & 255) + (p & 255)) / 3;
            const std::size_t at = static_cast<std::size_t>(y * stride + x / 8);
            if (a > 127) mask[at] = static_cast<char>(mask[at] | (1 << (x % 8)));
            // The channels are premultiplied, so the midpoint 128 is scaled by alpha as well. At
            // alpha 200 the limit is 128 * 200 / 255 = 100: a grey stored as 90 turns black, one
            // stored as 110 white.
            if (a > 127 && lum < 128 * a / 255) source[at] = static_cast<char>(source[at] | (1 << (x % 8)));
        }
    Pixmap s = XCreateBitmapFromData(dpy, rootWindow, source.data(), static_cast<unsigned>(w),
                                     static_cast<unsigned>(h));
    Pixmap m = XCreateBitmapFromData(dpy, rootWindow, mask.data(), static_cast<unsigned>(w),
                                     static_cast<unsigned>(h));
    XColor black{}, white{};
    white.red = white.green = white.blue = 0xFFFF;
    const Cursor c = XCreatePixmapCursor(dpy, s, m, &black, &white, static_cast<unsigned>(picture.hotspotX),
                                         static_cast<unsigned>(picture.hotspotY));
    XFreePixmap(dpy, s);
    XFreePixmap(dpy, m);
    return c;
}

void Backend::forgetCursor(const AM_WindowCursorRecord* record) {
    auto it = cursors.find(record);
    if (it == cursors.end()) return;
    XFreeCursor(dpy, it->second);
    cursors.erase(it);
}

// Does nothing after the last release, when the destructor has already freed the cursors.
void forgetCursor(const AM_WindowCursorRecord* record) {
    if (theBackend) theBackend->forgetCursor(record);
}

AM_DeviceContext Backend::getDC(AM_WindowHandle window) {
    return window;
}
void Backend::releaseDC(AM_WindowHandle, AM_DeviceContext) {}

// A null parent means the root window. True says only that the request was made; an X error
// arrives later through onError.
bool Backend::setParent(AM_WindowHandle child, AM_WindowHandle parent) {
    if (!child) return false;
    XReparentWindow(dpy, toWindow(child), parent ? toWindow(parent) : rootWindow, 0, 0);
    return true;
}

void Backend::copyPixels(AM_DeviceContext dc, const AM_DeviceRect& destination, const uint32_t* pixels,
                         int width, int height, const AM_DeviceRect& source) {
    const Window w = toWindow(dc);
    // Only our own live windows: a context may still hold the device of a window that vanished.
    if (!w || !handlers.count(w) || gone.count(w) || !pixels || width <= 0 || height <= 0 ||
        (depth != 24 && depth != 32))
        return;
    // Copies without scaling, taking the smaller extent. In a buffer 100 rows high, a source from
    // top 10 to bottom 30 starts at row 100 - 30 = 70 and covers rows 70 to 89. A source reaching
    // outside the buffer drops the whole copy instead of being clipped.
    const int sw = std::min(source.right - source.left, destination.right - destination.left);
    const int sh = std::min(source.bottom - source.top, destination.bottom - destination.top);
    const int sx = source.left, sy = height - source.bottom; // source rows count from the bottom
    if (sw <= 0 || sh <= 0 || sx < 0 || sy < 0 || sx + sw > width || sy + sh > height) return;
    // Premultiplied 0xAARRGGBB words are the server's 32-bit little-endian xRGB pixels as they stand.
    XImage* image = XCreateImage(dpy, visual, static_cast<unsigned>(depth), ZPixmap, 0,
                                 reinterpret_cast<char*>(const_cast<uint32_t*>(pixels)),
                                 static_cast<unsigned>(width), static_cast<unsigned>(height), 32, width * 4);
    if (!image) return;
    image->byte_order = LSBFirst;
    XPutImage(dpy, w, gc, image, sx, sy, destination.left, destination.top, static_cast<unsigned>(sw),
              static_cast<unsigned>(sh));
    image->data = nullptr; // the pixels are the context's
    XDestroyImage(image);
    XFlush(dpy);
}

void Backend::fillRect(Window w, int x, int y, int width, int height, uint32_t rgb) {
    if (!w || !handlers.count(w) || gone.count(w) || width <= 0 || height <= 0 ||
        (depth != 24 && depth != 32))
        return;
    // The gc is shared, but copyPixels' images ignore the foreground, so it need not be restored.
    // Unlike there, nothing is flushed here.
    XSetForeground(dpy, gc, rgb); // the pixel layout copyPixels writes too
    XFillRectangle(dpy, w, gc, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height));
}

} // namespace AM_X11
