// The drag picture window: an override-redirect window beside the pointer, moved with it and painted
// from premultiplied pixels.
#include "platform/x11/AM_X11DragPicture.h"

namespace AM_X11 {

// Creates an unmapped window, registers it with the backend for events, maps it on the first
// follow() and repaints it from the kept pixels on Expose. follow(), hide() and the destructor
// test win first, so an object whose pixel count did not match its size, or whose window has gone,
// does nothing.
DragPicture::DragPicture(Backend& b, std::vector<uint32_t> p, int w, int h)
    : backend(b), pixels(std::move(p)), width(w), height(h) {
    if (width <= 0 || height <= 0 ||
        pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
        return;
    XSetWindowAttributes a{};
    a.override_redirect = True;
    a.save_under = True;
    a.event_mask = ExposureMask | StructureNotifyMask;
    win = XCreateWindow(backend.display(), backend.root(), 0, 0, static_cast<unsigned>(width),
                        static_cast<unsigned>(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                        CWOverrideRedirect | CWSaveUnder | CWEventMask, &a);
    if (!win) return;
    backend.countResource(1);
    backend.addHandler(win, this);
}

DragPicture::~DragPicture() {
    if (!win) return;
    backend.removeHandler(win);
    XDestroyWindow(backend.display(), win);
    XFlush(backend.display());
    backend.countResource(-1);
}

void DragPicture::follow(int rootX, int rootY) {
    if (!win) return;
    // The move comes before the first map, so the window does not show for a moment at 0,0, where
    // it was created.
    XMoveWindow(backend.display(), win, rootX + kOffset, rootY + kOffset);
    if (!mapped) XMapRaised(backend.display(), win);
    mapped = true;
    XFlush(backend.display());
}

void DragPicture::hide() {
    if (!win || !mapped) return;
    XUnmapWindow(backend.display(), win);
    XFlush(backend.display());
    mapped = false;
}

void DragPicture::handleEvent(XEvent& event) {
    // Exposes come in runs whose count falls to 0. Painting the whole picture at the last one
    // covers the run.
    if (event.type == Expose && event.xexpose.count == 0) paint();
}

void DragPicture::paint() {
    const AM_DeviceRect all{0, 0, width, height};
    backend.copyPixels(toHandle(win), all, pixels.data(), width, height, all);
    XFlush(backend.display());
}

} // namespace AM_X11
