// Another X client on a thread of its own, for the clipboard tests: it owns CLIPBOARD and serves
// it, or reads what the editor's process offers, while the test's thread pumps the editor's events.
#pragma once

#include "XvfbDisplay.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <poll.h>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace ktest {

// Plays another program in clipboard and XDND exchanges over its own X connection. serve claims a
// selection and starts a thread that answers requests, stores client messages and, once a drop
// target exists, takes a drop from the position reply to the finished message; read instead
// fetches the clipboard on the calling thread. Both loops take events off the same queue, so read
// belongs to times when the thread is not running. The mutex guards the stored messages and the
// dropped text, while the offered formats and the drop target are set before the thread starts.
class XPeer {
public:
    using Formats = std::vector<std::pair<std::string, std::string>>;

    XPeer() {
        ensureXvfb();
        dpy = XOpenDisplay(nullptr);
        // Not mapped, as it only has to own selections, receive messages and hold the property
        // that read fetches.
        window = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 1, 1, 0, 0, 0);
        XSync(dpy, False);
    }
    ~XPeer() {
        // The thread uses the window and the connection, so it has to be joined before either
        // goes.
        stopServing();
        XDestroyWindow(dpy, window);
        XCloseDisplay(dpy);
    }
    XPeer(const XPeer&) = delete;
    XPeer& operator=(const XPeer&) = delete;

    // Owns the selection with the formats and serves requests on a thread until stopServing; the
    // client messages sent to the peer's window meanwhile are kept.
    void serve(Formats formats, const char* selection = "CLIPBOARD") {
        offered = std::move(formats);
        XSetSelectionOwner(dpy, atom(selection), window, CurrentTime);
        // Once this returns the server has handled the claim, so another client can ask straight
        // away; its request waits in the queue until the thread runs.
        XSync(dpy, False);
        // Has to be cleared before the thread starts, or the loop would end at once. Call
        // stopServing before serving again, since assigning over a joinable std::thread ends the
        // process.
        stop = false;
        server = std::thread([this] {
            while (!stop) {
                // XPending does not wait, whereas XNextEvent on an empty queue would block and
                // keep the thread from seeing stop.
                while (XPending(dpy) > 0) {
                    XEvent e;
                    XNextEvent(dpy, &e);
                    if (e.type == SelectionRequest) answer(e.xselectionrequest);
                    if (e.type == ClientMessage) {
                        {
                            // Held for the push alone, so received is not kept waiting while the
                            // target's reply is sent.
                            std::lock_guard<std::mutex> lock(mutex);
                            messages.push_back(e.xclient);
                        }
                        if (dropWindow) actAsTarget(e.xclient);
                    }
                    if (e.type == SelectionNotify && dropWindow) takeDrop(e.xselection);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
    }
    void stopServing() {
        stop = true;
        // The check lets this be called twice, or without serve. Ownership of the selection is not
        // given up, but requests are no longer answered.
        if (server.joinable()) server.join();
    }

    // Reads a target of CLIPBOARD from its owner (blocking up to 3 s, on the calling thread).
    std::optional<std::string> read(const std::string& target) {
        // The same property serves every read; the fetch below deletes it so that the next read
        // starts fresh.
        const Atom property = atom("PEER_DATA");
        XConvertSelection(dpy, atom("CLIPBOARD"), atom(target.c_str()), property, window, CurrentTime);
        XFlush(dpy);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (std::chrono::steady_clock::now() < end) {
            while (XPending(dpy) > 0) {
                XEvent e;
                XNextEvent(dpy, &e);
                // Events of other kinds are discarded here, not kept for later.
                if (e.type != SelectionNotify) continue;
                // The owner's way of refusing a target. The caller gets nullopt for this as for a
                // timeout, while empty data gives an empty string.
                if (e.xselection.property == None) return std::nullopt;
                Atom type;
                int format;
                unsigned long n, after;
                unsigned char* data = nullptr;
                // The length counts 32-bit units, so 1 << 24 allows 64 MiB.
                XGetWindowProperty(dpy, window, property, 0, 1 << 24, True, AnyPropertyType, &type, &format,
                                   &n, &after, &data);
                std::string out;
                // Xlib returns 32-bit items as longs, the size of an Atom. They are taken as atoms
                // and written one name per line, as in "TARGETS\ntext/uri-list\n".
                if (format == 32) {
                    for (unsigned long i = 0; i < n; ++i) {
                        char* name = XGetAtomName(dpy, reinterpret_cast<Atom*>(data)[i]);
                        out += std::string(name) + "\n";
                        XFree(name);
                    }
                } else if (data) {
                    // Assigned with its length, so zero bytes inside the data are kept.
                    out.assign(reinterpret_cast<char*>(data), n);
                }
                if (data) XFree(data);
                return out;
            }
            // Sleeps until the server sends something, but at most 10 ms, so that the deadline is
            // checked again.
            pollfd p{ConnectionNumber(dpy), POLLIN, 0};
            poll(&p, 1, 10);
        }
        return std::nullopt;
    }

    Atom atom(const char* name) { return XInternAtom(dpy, name, False); }
    std::string name(Atom a) {
        // 0 is None, which has no name; asking the server for it would raise an error.
        if (a == 0) return {};
        char* n = XGetAtomName(dpy, a);
        std::string s = n ? n : "";
        if (n) XFree(n);
        return s;
    }

    // Sends a 32-bit client message to target (from the peer's window unless l0 is given).
    void send(Window target, const char* type, long l1 = 0, long l2 = 0, long l3 = 0, long l4 = 0) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = target;
        e.xclient.message_type = atom(type);
        e.xclient.format = 32;
        // The first word is the peer's window in every message sent here, the place where XDND
        // messages from a source name that source.
        e.xclient.data.l[0] = static_cast<long>(window);
        e.xclient.data.l[1] = l1, e.xclient.data.l[2] = l2, e.xclient.data.l[3] = l3,
        e.xclient.data.l[4] = l4;
        // With an empty mask the event goes to the client that created the target window, whatever
        // events it selected.
        XSendEvent(dpy, target, False, NoEventMask, &e);
        XFlush(dpy);
    }
    // The client messages of that type received so far.
    std::vector<XClientMessageEvent> received(const char* type) {
        const Atom a = atom(type);
        std::lock_guard<std::mutex> lock(mutex);
        // A copy, so the caller can go through it while the thread adds more.
        std::vector<XClientMessageEvent> out;
        for (const auto& m : messages)
            if (m.message_type == a) out.push_back(m);
        return out;
    }
    void setAtoms(const char* property, const std::vector<const char*>& names) {
        std::vector<Atom> atoms;
        for (const char* n : names)
            atoms.push_back(atom(n));
        XChangeProperty(dpy, window, atom(property), XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(atoms.data()), static_cast<int>(atoms.size()));
        XSync(dpy, False);
    }
    // Counts refused requests as well as those that were served.
    int requests() const { return served; }

    // A mapped top-level window at (x, y) that takes XDND drops, accepting with the action and
    // reading the dropped text/uri-list; serves on the thread (call serve after this).
    Window makeDropTarget(int x, int y, const char* action) {
        // A nonzero dropWindow is also what switches on the drop handling in the serving thread.
        dropWindow = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), x, y, 100, 100, 0, 0, 0xFFFFFF);
        // Xlib reads format 32 data as longs, so an int would be too small here.
        const long version = 5;
        XChangeProperty(dpy, dropWindow, atom("XdndAware"), XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&version), 1);
        XMapRaised(dpy, dropWindow);
        XSync(dpy, False);
        dropAction = atom(action);
        return dropWindow;
    }
    std::string droppedList() {
        std::lock_guard<std::mutex> lock(mutex);
        // Empty before a drop has been read, and also when the source gave no data.
        return dropped;
    }

    Display* dpy = nullptr;
    Window window = 0;

private:
    void answer(const XSelectionRequestEvent& r) {
        XEvent reply{};
        reply.xselection.type = SelectionNotify;
        reply.xselection.requestor = r.requestor;
        reply.xselection.selection = r.selection;
        reply.xselection.target = r.target;
        reply.xselection.time = r.time;
        // None tells the requestor that the target is refused. It is replaced only after the data
        // has been written to the requestor's property.
        reply.xselection.property = None;
        char* n = XGetAtomName(dpy, r.target);
        const std::string name = n;
        XFree(n);
        if (name == "TARGETS") {
            // The list names TARGETS itself first, so one offered format makes two atoms.
            std::vector<Atom> atoms{atom("TARGETS")};
            for (const auto& f : offered)
                atoms.push_back(atom(f.first.c_str()));
            XChangeProperty(dpy, r.requestor, r.property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<unsigned char*>(atoms.data()), static_cast<int>(atoms.size()));
            reply.xselection.property = r.property;
        } else {
            // The loop runs on after a match, so if a name is offered twice the later data
            // replaces the earlier.
            for (const auto& f : offered)
                if (f.first == name) {
                    XChangeProperty(dpy, r.requestor, r.property, r.target, 8, PropModeReplace,
                                    reinterpret_cast<const unsigned char*>(f.second.data()),
                                    static_cast<int>(f.second.size()));
                    reply.xselection.property = r.property;
                }
        }
        // Sent after the property is written, because the requestor reads it as soon as this event
        // arrives.
        XSendEvent(dpy, r.requestor, False, 0, &reply);
        XFlush(dpy);
        ++served;
    }

    void actAsTarget(const XClientMessageEvent& m) {
        // XDND messages from a source carry its window in the first word, and the reply goes
        // there. Messages other than position and drop get no reply.
        const Window from = static_cast<Window>(m.data.l[0]);
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = from;
        e.xclient.format = 32;
        e.xclient.data.l[0] = static_cast<long>(dropWindow);
        if (m.message_type == atom("XdndPosition")) {
            e.xclient.message_type = atom("XdndStatus");
            // Bit 0 accepts the drop, here at any position and whatever action the source
            // proposed.
            e.xclient.data.l[1] = 1;
            e.xclient.data.l[4] = static_cast<long>(dropAction);
            XSendEvent(dpy, from, False, NoEventMask, &e);
        } else if (m.message_type == atom("XdndDrop")) {
            // Remembered because the SelectionNotify that follows does not name the source, and
            // takeDrop must report to it.
            dropSource = from;
            // The data is requested for dropWindow, so takeDrop reads the property there and not
            // on the peer's own window. The third word of XdndDrop is the time to use for the
            // request.
            XConvertSelection(dpy, atom("XdndSelection"), atom("text/uri-list"), atom("PEER_DROP"),
                              dropWindow, static_cast<Time>(m.data.l[2]));
        }
        XFlush(dpy);
    }
    void takeDrop(const XSelectionEvent& n) {
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char* data = nullptr;
        // When the source refuses the conversion there is no property, data stays null and the
        // dropped text becomes empty.
        if (n.property != None)
            XGetWindowProperty(dpy, dropWindow, n.property, 0, 1 << 20, True, AnyPropertyType, &type, &format,
                               &count, &after, &data);
        {
            // Stored before XdndFinished goes out, so once the source has that message droppedList
            // already returns the text.
            std::lock_guard<std::mutex> lock(mutex);
            dropped = data ? std::string(reinterpret_cast<char*>(data), count) : std::string();
        }
        if (data) XFree(data);
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = dropSource;
        e.xclient.message_type = atom("XdndFinished");
        e.xclient.format = 32;
        e.xclient.data.l[0] = static_cast<long>(dropWindow);
        e.xclient.data.l[1] = 1;
        e.xclient.data.l[2] = static_cast<long>(dropAction);
        XSendEvent(dpy, dropSource, False, NoEventMask, &e);
        XFlush(dpy);
    }

    Window dropWindow = 0, dropSource = 0;
    Atom dropAction = 0;
    std::string dropped;
    Formats offered;
    std::mutex mutex;
    std::vector<XClientMessageEvent> messages;
    std::atomic<int> served{0};
    // Starts true because no thread runs until serve clears it.
    std::atomic<bool> stop{true};
    std::thread server;
};

} // namespace ktest
