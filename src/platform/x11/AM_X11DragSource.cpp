// The XDND source loop of a drag out of the editor: grabs the pointer, offers the data on
// XdndSelection and talks enter, position, leave and drop to the window below until release.
#include "platform/x11/AM_X11DragSource.h"

#include "foundation/AM_Log.h"
#include "platform/AM_DragDropWin.h"
#include "platform/x11/AM_X11DragPicture.h"
#include "platform/x11/AM_X11Selection.h"

#include <X11/Xatom.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace AM_X11 {

namespace {

// Runs one outgoing drag as a small state machine. runDragLoop() publishes the types and actions
// on the selection window, grabs the pointer and feeds events to filter() until the drag is
// finished or goes quiet. Pointer events update the position and choose the target, XdndStatus
// answers let the next position or the drop go out, and XdndFinished fills the result. The flags
// waitingStatus, positionPending and released tie the two sides together, so that the drop waits
// for the answer to the last position.
class Loop {
public:
    Loop(Backend& b, Window g, uint32_t e, DragPicture* p)
        : backend(b), grab(g), effects(e), source(b.service<Selection>().window()), picture(p) {}

    long xdndVersion(Window w) {
        Atom type = None;
        int format = 0;
        unsigned long n = 0, after = 0;
        unsigned char* data = nullptr;
        long version = 0;
        // Xlib hands format 32 items back as longs, even where a long has 64 bits, hence the cast
        // below. A missing property or another format leaves version at 0, which targetAt() takes
        // as no XDND.
        if (XGetWindowProperty(backend.display(), w, backend.atom("XdndAware"), 0, 1, False, XA_ATOM, &type,
                               &format, &n, &after, &data) == Success &&
            data && n == 1 && format == 32)
            version = reinterpret_cast<const long*>(data)[0];
        if (data) XFree(data);
        return version;
    }

    // The deepest window under the root position that takes XDND, with its version.
    Window targetAt(int x, int y, long& version) {
        Window found = 0, w = backend.root();
        version = 0;
        // Each round steps from w to its child under the point, at most 32 levels down. A deeper
        // window that qualifies replaces a shallower one, while a child without XDND is only
        // passed through: with a frame of version 5 holding a plain child, the frame is still the
        // answer.
        for (int depth = 0; depth < 32; ++depth) {
            Window child = 0;
            int cx = 0, cy = 0;
            if (!XTranslateCoordinates(backend.display(), backend.root(), w, x, y, &cx, &cy, &child) ||
                !child)
                break;
            if (const long v = xdndVersion(child); v >= 3) found = child, version = v;
            w = child;
        }
        return found;
    }

    void send(Window to, const char* type, long l1, long l2, long l3, long l4) {
        backend.sendClientMessage(to, type, source, l1, l2, l3, l4);
    }

    // A position message names a single action, so the offered effects are ranked copy, move,
    // link. An offer of move and link asks for move.
    long requestedAction() const {
        const uint32_t e = effects & AM_Win::kEffectCopy   ? AM_Win::kEffectCopy
                           : effects & AM_Win::kEffectMove ? AM_Win::kEffectMove
                                                           : AM_Win::kEffectLink;
        return static_cast<long>(backend.atom(AM_Win::effectActionName(e)));
    }

    void enter(Window w, long version, const std::vector<Atom>& types) {
        target = w;
        // Both sides speak the lower version: a target at 3 is addressed with 3, one at 6 with 5.
        // XdndFinished is later read by this number too.
        targetVersion = std::min<long>(version, 5);
        accepted = false;
        waitingStatus = false;
        long l2 = 0, l3 = 0, l4 = 0;
        if (types.size() > 0) l2 = static_cast<long>(types[0]);
        if (types.size() > 1) l3 = static_cast<long>(types[1]);
        if (types.size() > 2) l4 = static_cast<long>(types[2]);
        // The top byte holds the version and bit 0 says that there are more than three types, so
        // the target must read XdndTypeList. Version 5 with four types gives 0x05000001.
        send(target, "XdndEnter", (targetVersion << 24) | (types.size() > 3 ? 1 : 0), l2, l3, l4);
    }

    void leave() {
        if (target) send(target, "XdndLeave", 0, 0, 0, 0);
        target = 0;
        accepted = false;
        waitingStatus = false;
    }

    void position() {
        if (!target) return;
        if (waitingStatus) {
            // Only the need is noted, not the place. When the answer comes, position() sends the
            // newest x and y, so the moves in between collapse into one message.
            positionPending = true; // one position in flight at a time
            return;
        }
        // The root position travels in one long, x in the high half and y in the low: 300,200
        // becomes 300 * 65536 + 200 = 19661000.
        send(target, "XdndPosition", 0, (static_cast<long>(x) << 16) | (y & 0xFFFF), static_cast<long>(time),
             requestedAction());
        waitingStatus = true;
        positionPending = false;
    }

    void moved(const std::vector<Atom>& types) {
        long version = 0;
        const Window w = targetAt(x, y, version);
        if (w != target) {
            // The old target must hear its leave before the new one is entered. leave() also
            // clears waitingStatus, so an answer the old target still owes cannot hold up the
            // first position to the new one.
            leave();
            if (w) enter(w, version, types);
        }
        position();
    }

    void drop() {
        // After XdndDrop the loop stays alive, since the target still has to fetch the data and
        // send XdndFinished. Without an accepting target there is nothing to wait for and the drag
        // ends here.
        if (target && accepted) {
            send(target, "XdndDrop", 0, static_cast<long>(time), 0, 0);
            droppedSent = true;
        } else {
            leave();
            finished = true;
        }
    }

    bool filter(XEvent& e, const std::vector<Atom>& types) {
        if ((e.type == MotionNotify || e.type == ButtonRelease || e.type == ButtonPress) &&
            e.xany.window == grab) {
            if (e.type == MotionNotify) {
                x = e.xmotion.x_root, y = e.xmotion.y_root, time = e.xmotion.time;
                if (!released) {
                    if (picture) picture->follow(x, y);
                    moved(types);
                }
            } else if (e.type == ButtonRelease && !released) {
                x = e.xbutton.x_root, y = e.xbutton.y_root, time = e.xbutton.time;
                if (picture) picture->hide();
                // The release may be over a new place or window, so the target hears of it first.
                // released is set afterwards, and if that position is still unanswered the
                // XdndStatus branch sends the drop instead.
                moved(types);
                released = true;
                if (!waitingStatus) drop();
            }
            lastEvent = std::chrono::steady_clock::now();
            return true;
        }
        if (e.type == ClientMessage && e.xclient.window == source) {
            const Atom type = e.xclient.message_type;
            // The first long of both answers names the window that sent them. A late answer from a
            // window already left is swallowed here, so it cannot change the state of the present
            // target.
            if (static_cast<Window>(e.xclient.data.l[0]) != target) return true;
            if (type == backend.atom("XdndStatus")) {
                waitingStatus = false;
                accepted = (e.xclient.data.l[1] & 1) != 0;
                // A release while this answer was on its way: the target hears where the button
                // came up, and answers for that place, before the drop.
                if (positionPending)
                    position();
                else if (released && !droppedSent)
                    drop();
            } else if (type == backend.atom("XdndFinished")) {
                // Before version 5 XdndFinished carries no outcome, so its arrival counts as a
                // drop with no known effect. From version 5 bit 0 tells success and the next long
                // names the action performed.
                result.dropped = targetVersion < 5 || (e.xclient.data.l[1] & 1) != 0;
                result.performed = targetVersion >= 5 && result.dropped
                                       ? AM_Win::effectFromActionName(
                                             backend.atomName(static_cast<Atom>(e.xclient.data.l[2])))
                                       : AM_Win::kEffectNone;
                finished = true;
            }
            lastEvent = std::chrono::steady_clock::now();
            return true;
        }
        return false;
    }

    Backend& backend;
    Window grab;
    uint32_t effects;
    Window source;
    DragPicture* picture;
    Window target = 0;
    long targetVersion = 0;
    bool accepted = false, waitingStatus = false, positionPending = false;
    bool released = false, droppedSent = false, finished = false;
    int x = 0, y = 0;
    Time time = CurrentTime;
    DragResult result;
    std::chrono::steady_clock::time_point lastEvent = std::chrono::steady_clock::now();
};

} // namespace

DragResult runDragLoop(Backend& backend, Window grabWindow, const AM_Win::DataObject& data, uint32_t effects,
                       int timeoutMs, DragPicture* picture) {
    Display* dpy = backend.display();
    Selection& selection = backend.service<Selection>();
    const Atom xdndSelection = backend.atom("XdndSelection");
    std::vector<Atom> types;
    for (const auto& f : data.all())
        types.push_back(backend.atom(f.first.c_str()));
    XChangeProperty(dpy, selection.window(), backend.atom("XdndTypeList"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(types.data()), static_cast<int>(types.size()));
    std::vector<Atom> actions;
    for (uint32_t e : {AM_Win::kEffectCopy, AM_Win::kEffectMove, AM_Win::kEffectLink})
        if (effects & e) actions.push_back(backend.atom(AM_Win::effectActionName(e)));
    XChangeProperty(dpy, selection.window(), backend.atom("XdndActionList"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(actions.data()), static_cast<int>(actions.size()));
    Loop loop(backend, grabWindow, effects, picture);
    // The data must be on offer before the first XdndEnter goes out, as a target may ask for it as
    // soon as it has a position. On failure the untouched result says that nothing was dropped.
    if (!selection.own(xdndSelection, data)) {
        AM_printMessage("ERROR[startDragSession]: the drag selection could not be owned");
        return loop.result;
    }
    // With owner_events False the grabbed pointer events are reported for grabWindow, which is the
    // window filter() tests for. A failed grab does not stop the drag; it only skips the ungrab at
    // the end.
    const bool grabbed =
        XGrabPointer(dpy, grabWindow, False, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                     GrabModeAsync, GrabModeAsync, None, None, CurrentTime) == GrabSuccess;
    const int filterId = backend.addEventFilter([&](XEvent& e) { return loop.filter(e, types); });
    // Places the picture at once; otherwise it would appear only with the first motion.
    if (picture) {
        Window root = 0, child = 0;
        int px = 0, py = 0, wx = 0, wy = 0;
        unsigned mask = 0;
        if (XQueryPointer(dpy, backend.root(), &root, &child, &px, &py, &wx, &wy, &mask))
            picture->follow(px, py);
    }
    // The idle time runs from the last event that filter() took, so steady motion keeps the drag
    // alive. The wait itself is given four times that limit: 10000 for silence makes 40000 in all.
    backend.waitUntil(
        [&] {
            const auto idle = std::chrono::steady_clock::now() - loop.lastEvent;
            return loop.finished || idle > std::chrono::milliseconds(timeoutMs);
        },
        timeoutMs * 4);
    if (!loop.finished) loop.leave(); // the target stopped answering
    if (picture) picture->hide();
    // The filter refers to loop and types on this stack frame, so it must be gone before the
    // return.
    backend.removeEventFilter(filterId);
    if (grabbed) XUngrabPointer(dpy, CurrentTime);
    // Given up only after the loop, because the target reads the data between the drop and its
    // XdndFinished.
    selection.disown(xdndSelection);
    XDeleteProperty(dpy, selection.window(), backend.atom("XdndTypeList"));
    XDeleteProperty(dpy, selection.window(), backend.atom("XdndActionList"));
    XFlush(dpy);
    // The place of the last motion or release seen, or 0,0 when there was none.
    loop.result.rootX = loop.x, loop.result.rootY = loop.y;
    return loop.result;
}

} // namespace AM_X11
