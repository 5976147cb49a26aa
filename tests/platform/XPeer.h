// Another X client on a thread of its own, for the clipboard tests: it owns CLIPBOARD and serves
// it, or reads what the editor's process offers, while the test's thread pumps the editor's events.
#pragma once

#include "XvfbDisplay.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <atomic>
#include <chrono>
#include <map>
#include <optional>
#include <poll.h>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace ktest {

class XPeer {
public:
    using Formats = std::vector<std::pair<std::string, std::string>>;

    XPeer() {
        ensureXvfb();
        dpy = XOpenDisplay(nullptr);
        window = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 1, 1, 0, 0, 0);
        XSync(dpy, False);
    }
    ~XPeer() {
        stopServing();
        XDestroyWindow(dpy, window);
        XCloseDisplay(dpy);
    }
    XPeer(const XPeer&) = delete;
    XPeer& operator=(const XPeer&) = delete;

    // Owns CLIPBOARD with the formats and serves requests on a thread until stopServing.
    void serve(Formats formats) {
        offered = std::move(formats);
        XSetSelectionOwner(dpy, atom("CLIPBOARD"), window, CurrentTime);
        XSync(dpy, False);
        stop = false;
        server = std::thread([this] {
            while (!stop) {
                while (XPending(dpy) > 0) {
                    XEvent e;
                    XNextEvent(dpy, &e);
                    if (e.type == SelectionRequest) answer(e.xselectionrequest);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
    }
    void stopServing() {
        stop = true;
        if (server.joinable()) server.join();
    }

    // Reads a target of CLIPBOARD from its owner (blocking up to 3 s, on the calling thread).
    std::optional<std::string> read(const std::string& target) {
        const Atom property = atom("PEER_DATA");
        XConvertSelection(dpy, atom("CLIPBOARD"), atom(target.c_str()), property, window, CurrentTime);
        XFlush(dpy);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (std::chrono::steady_clock::now() < end) {
            while (XPending(dpy) > 0) {
                XEvent e;
                XNextEvent(dpy, &e);
                if (e.type != SelectionNotify) continue;
                if (e.xselection.property == None) return std::nullopt;
                Atom type;
                int format;
                unsigned long n, after;
                unsigned char* data = nullptr;
                XGetWindowProperty(dpy, window, property, 0, 1 << 24, True, AnyPropertyType, &type, &format, &n, &after,
                                   &data);
                std::string out;
                if (format == 32) {
                    for (unsigned long i = 0; i < n; ++i) {
                        char* name = XGetAtomName(dpy, reinterpret_cast<Atom*>(data)[i]);
                        out += std::string(name) + "\n";
                        XFree(name);
                    }
                } else if (data) {
                    out.assign(reinterpret_cast<char*>(data), n);
                }
                if (data) XFree(data);
                return out;
            }
            pollfd p{ConnectionNumber(dpy), POLLIN, 0};
            poll(&p, 1, 10);
        }
        return std::nullopt;
    }

    Atom atom(const char* name) { return XInternAtom(dpy, name, False); }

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
        reply.xselection.property = None;
        char* n = XGetAtomName(dpy, r.target);
        const std::string name = n;
        XFree(n);
        if (name == "TARGETS") {
            std::vector<Atom> atoms{atom("TARGETS")};
            for (const auto& f : offered) atoms.push_back(atom(f.first.c_str()));
            XChangeProperty(dpy, r.requestor, r.property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<unsigned char*>(atoms.data()), static_cast<int>(atoms.size()));
            reply.xselection.property = r.property;
        } else {
            for (const auto& f : offered)
                if (f.first == name) {
                    XChangeProperty(dpy, r.requestor, r.property, r.target, 8, PropModeReplace,
                                    reinterpret_cast<const unsigned char*>(f.second.data()),
                                    static_cast<int>(f.second.size()));
                    reply.xselection.property = r.property;
                }
        }
        XSendEvent(dpy, r.requestor, False, 0, &reply);
        XFlush(dpy);
    }

    Formats offered;
    std::atomic<bool> stop{true};
    std::thread server;
};

} // namespace ktest
