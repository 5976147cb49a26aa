// The host's X client of the editor tests (see EditorTestRig.h).
#include "EditorTestRig.h"

#include "graphics/PngWriter.h"
#include "platform/XHost.h"
#include "platform/XPeer.h"

namespace keditor {

// Keeps the Xlib side out of the header, where windows are plain integer ids. The window methods
// work through this one connection, except dropFiles, which opens a second client. Events are sent
// to the editor's window and do nothing until the editor's own loop takes them, so a test has to
// step the editor after each gesture before it reads pixels or sizes.
struct HostWindow::Impl {
    ktest::XHost host;
};

bool HostWindow::serverRunning(std::string* why) {
    return ktest::ensureXvfb(why);
}
std::size_t HostWindow::threadCount() {
    return ktest::threadCount();
}

// Without a display no window is made and id() stays 0, which the destructor checks too.
HostWindow::HostWindow(int width, int height) : impl(std::make_unique<Impl>()), w(width), h(height) {
    if (impl->host.dpy) window = impl->host.makeWindow(width, height);
}

HostWindow::~HostWindow() {
    if (impl->host.dpy && window) {
        XDestroyWindow(impl->host.dpy, window);
        // Waits until the server has handled the destroy, so a window count taken afterwards no
        // longer includes this window.
        XSync(impl->host.dpy, False);
    }
}

std::vector<XWindowId> HostWindow::children(XWindowId of) const {
    std::vector<XWindowId> out;
    // 0 stands for the host's own window, not for the root.
    for (Window c : impl->host.children(of ? of : window))
        out.push_back(c);
    return out;
}

XWindowId HostWindow::parentOf(XWindowId child) const {
    return impl->host.parentOf(child);
}

bool HostWindow::exists(XWindowId child) const {
    XWindowAttributes a{};
    // A missing window is a BadWindow error: the default handler would end the test program.
    auto previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    const bool ok = XGetWindowAttributes(impl->host.dpy, child, &a) != 0;
    // Has to come before the old handler returns: an error still on its way would otherwise reach
    // that one. The handler is process-wide, so errors of other connections are swallowed in this
    // stretch too.
    XSync(impl->host.dpy, False);
    XSetErrorHandler(previous);
    return ok;
}

bool HostWindow::viewable(XWindowId child) const {
    return impl->host.viewable(child);
}
std::pair<int, int> HostWindow::size(XWindowId child) const {
    return impl->host.size(child);
}

std::array<int, 4> HostWindow::place(XWindowId child) const {
    XWindowAttributes a{};
    if (!XGetWindowAttributes(impl->host.dpy, child, &a)) return {};
    return {a.x, a.y, a.width, a.height};
}

void HostWindow::resize(int width, int height) {
    // screenshot reads w by h pixels, so both must follow the window's real size.
    w = width, h = height;
    XResizeWindow(impl->host.dpy, window, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XSync(impl->host.dpy, False);
}

void HostWindow::holdChildSizes(bool hold) {
    // XSelectInput replaces this client's whole mask, so StructureNotifyMask is repeated each time
    // and leaving out the redirect bit ends the hold. Requests that came in while held are not
    // replayed then.
    XSelectInput(impl->host.dpy, window, StructureNotifyMask | (hold ? SubstructureRedirectMask : 0));
    XSync(impl->host.dpy, False);
}

std::vector<std::uint32_t> HostWindow::pixels(XWindowId of, int width, int height) const {
    return impl->host.pixels(of, width, height);
}

std::uint32_t HostWindow::pixel(XWindowId of, int x, int y) const {
    // Reads the rectangle from the origin to the point, whose last pixel is the one wanted: (60,
    // 100) reads 61 x 101 pixels and takes index 6160. A failed read gives 0, which differs from
    // every real pixel because those have alpha 255.
    const auto p = impl->host.pixels(of, x + 1, y + 1);
    return p.empty() ? 0u : p.back();
}

std::filesystem::path HostWindow::screenshot(const std::string& name) const {
    const auto p = impl->host.pixels(window, w, h);
    return p.empty() ? std::filesystem::path{} : ktest::writePng(name, p.data(), w, h, w);
}

void HostWindow::click(XWindowId editor, int x, int y) const {
    impl->host.sendButton(editor, ButtonPress, Button1, x, y);
    impl->host.sendButton(editor, ButtonRelease, Button1, x, y);
}

void HostWindow::drag(XWindowId editor, std::pair<int, int> from, std::pair<int, int> to) const {
    impl->host.sendButton(editor, ButtonPress, Button1, from.first, from.second);
    constexpr int kSteps = 8;
    // Starts at 1 since the press already stood at from. Multiplying before dividing makes the
    // last step land exactly on to: x from 10 to 30 goes 12, 15, 17, 20, 22, 25, 27, 30.
    for (int i = 1; i <= kSteps; ++i)
        impl->host.sendMotion(editor, from.first + (to.first - from.first) * i / kSteps,
                              from.second + (to.second - from.second) * i / kSteps, Button1Mask);
    // X reports the buttons as they were just before the event, so a release still carries its own
    // button's mask.
    impl->host.sendButton(editor, ButtonRelease, Button1, to.first, to.second, Button1Mask);
}

void HostWindow::dragTo(XWindowId editor, std::pair<int, int> from, std::pair<int, int> to) const {
    // With the screen positions the server gives: a drag out of the editor follows those.
    Display* dpy = impl->host.dpy;
    const auto send = [&](int type, int x, int y) {
        XEvent e{};
        Window child = 0;
        int rootX = 0, rootY = 0;
        // The point may lie outside the editor, even at negative coordinates; the translation only
        // adds the editor's offset on the screen.
        XTranslateCoordinates(dpy, editor, impl->host.root(), x, y, &rootX, &rootY, &child);
        if (type == MotionNotify) {
            e.xmotion = XMotionEvent{};
            e.xmotion.type = MotionNotify;
            e.xmotion.window = editor;
            e.xmotion.root = impl->host.root();
            e.xmotion.x = x, e.xmotion.y = y, e.xmotion.x_root = rootX, e.xmotion.y_root = rootY;
            e.xmotion.state = Button1Mask;
            e.xmotion.same_screen = True;
        } else {
            e.xbutton.type = ButtonRelease;
            e.xbutton.window = editor;
            e.xbutton.root = impl->host.root();
            e.xbutton.button = Button1;
            e.xbutton.x = x, e.xbutton.y = y, e.xbutton.x_root = rootX, e.xbutton.y_root = rootY;
            e.xbutton.state = Button1Mask;
            e.xbutton.same_screen = True;
        }
        // The server hands the event to clients that selected this mask on the editor, so the mask
        // has to match the event's type.
        XSendEvent(dpy, editor, False, type == MotionNotify ? PointerMotionMask : ButtonReleaseMask, &e);
    };
    constexpr int kSteps = 8;
    for (int i = 1; i <= kSteps; ++i)
        send(MotionNotify, from.first + (to.first - from.first) * i / kSteps,
             from.second + (to.second - from.second) * i / kSteps);
    send(ButtonRelease, to.first, to.second);
    XSync(dpy, False);
}

void HostWindow::drag(XWindowId editor, int x0, int y0, int x1, int y1) const {
    drag(editor, {x0, y0}, {x1, y1});
}

// Latin-1 keysyms equal the character codes, so 'a' goes out as 0x61. The cast through unsigned
// char keeps a byte above 127 from turning into a huge keysym. Return is sent even for an empty
// text.
void HostWindow::typeInto(XWindowId field, const std::string& text) const {
    for (char c : text)
        impl->host.sendKey(field, c == ' ' ? XK_space : static_cast<KeySym>(static_cast<unsigned char>(c)));
    impl->host.sendKey(field, XK_Return);
}

// Plays the source's half of XDND: enter and position, wait for the status, drop, wait for the
// finish. A timeout, a refusal and a drop finished as not accepted all give false.
bool HostWindow::dropFiles(XWindowId editor, const std::vector<std::filesystem::path>& paths, int x, int y,
                           const std::function<void()>& pump) const {
    ktest::XPeer peer;
    std::string list;
    for (const auto& p : paths)
        list += "file://" + p.string() + "\r\n";
    // The actions and the list are in place before the first message, as the editor may ask for
    // them as soon as it hears of the drag.
    peer.setAtoms("XdndActionList", {"XdndActionCopy", "XdndActionMove"});
    peer.serve({{"text/uri-list", list}}, "XdndSelection");
    int rx = 0, ry = 0;
    Window child = 0;
    XTranslateCoordinates(peer.dpy, editor, DefaultRootWindow(peer.dpy), x, y, &rx, &ry, &child);
    // XDND packs the root position into one value, x in the high 16 bits: (300, 200) becomes
    // 19661000. A negative y would overwrite the x half.
    const long at = (static_cast<long>(rx) << 16) | ry;
    // Each wait has its own ten seconds, so a whole drop can take about twenty. pump runs before
    // each check, because the editor answers only when its events are handled.
    const auto waitFor = [&](const char* type) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < end) {
            pump();
            if (!peer.received(type).empty()) return true;
        }
        return false;
    };
    // The top byte carries protocol version 5. The low bit stays 0, which says that the message
    // itself lists all offered types.
    peer.send(editor, "XdndEnter", 5L << 24, static_cast<long>(peer.atom("text/uri-list")));
    peer.send(editor, "XdndPosition", 0, at, CurrentTime, static_cast<long>(peer.atom("XdndActionCopy")));
    if (!waitFor("XdndStatus")) return false;
    // Bit 0 of the status tells whether the editor would take a drop here. After a refusal the
    // leave message ends the drag, so the editor is not left waiting for a drop.
    if ((peer.received("XdndStatus").back().data.l[1] & 1) == 0) {
        peer.send(editor, "XdndLeave");
        return false;
    }
    peer.send(editor, "XdndDrop", 0, CurrentTime);
    if (!waitFor("XdndFinished")) return false;
    return (peer.received("XdndFinished").back().data.l[1] & 1) != 0;
}

// Any number other than 3 acts as the left button, 2 included.
void HostWindow::button(XWindowId editor, bool press, unsigned which, int x, int y) const {
    const unsigned held = which == 3 ? Button3Mask : Button1Mask;
    impl->host.sendButton(editor, press ? ButtonPress : ButtonRelease, which == 3 ? Button3 : Button1, x, y,
                          press ? 0u : held);
}

// Only the screen position is filled in, so the receiving window has to work from x_root and
// y_root.
void HostWindow::clickAtRoot(XWindowId to, int rootX, int rootY) const {
    for (int type : {ButtonPress, ButtonRelease}) {
        XEvent e{};
        e.xbutton.type = type;
        e.xbutton.window = to;
        e.xbutton.root = impl->host.root();
        e.xbutton.button = Button1;
        e.xbutton.x_root = rootX, e.xbutton.y_root = rootY;
        e.xbutton.same_screen = True;
        XSendEvent(impl->host.dpy, to, False, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &e);
    }
    XSync(impl->host.dpy, False);
}

void HostWindow::move(XWindowId editor, int x, int y) const {
    impl->host.sendMotion(editor, x, y, 0);
}

// Sends just the leave event that a grab would cause; no grab is made and the pointer stays where
// it is.
void HostWindow::grabAway(XWindowId editor) const {
    XEvent e{};
    e.xcrossing.type = LeaveNotify;
    e.xcrossing.window = editor;
    e.xcrossing.root = impl->host.root();
    e.xcrossing.mode = NotifyGrab;
    e.xcrossing.detail = NotifyAncestor;
    e.xcrossing.same_screen = True;
    XSendEvent(impl->host.dpy, editor, False, LeaveWindowMask, &e);
    XSync(impl->host.dpy, False);
}

void HostWindow::key(XWindowId to, const char* keyName, bool shift, bool control) const {
    // Takes X keysym names, which are case-sensitive; an unknown name gives NoSymbol.
    const KeySym sym = XStringToKeysym(keyName);
    impl->host.sendKey(to, sym, (shift ? ShiftMask : 0u) | (control ? ControlMask : 0u));
}

void HostWindow::typeText(XWindowId to, const std::string& text) const {
    for (const char c : text) {
        // Letters and digits are their own keysym names, but punctuation is not: "0.4\n" goes out
        // as 0, period, 4, Return. Other punctuation and the space have no mapping here.
        const std::string name = c == '\n'  ? "Return"
                                 : c == '.' ? "period"
                                 : c == '-' ? "minus"
                                            : std::string(1, c);
        key(to, name.c_str());
    }
}

XWindowId HostWindow::focusWindow() const {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(impl->host.dpy, &focus, &revert);
    // PointerRoot is a special value and not a window id, so it is reported as 0, like no focus.
    return focus == PointerRoot ? 0 : focus;
}

namespace {

// Compares red, green and blue separately and ignores alpha. With tolerance 40, a green of 0xE0
// (224) matches from 184 up to 255.
bool near(std::uint32_t a, std::uint32_t b, int tolerance) {
    for (int shift : {0, 8, 16}) {
        const int d = static_cast<int>((a >> shift) & 0xFFu) - static_cast<int>((b >> shift) & 0xFFu);
        if (d > tolerance || d < -tolerance) return false;
    }
    return true;
}

} // namespace

int Drawn::knobArc(const HostWindow& parent) {
    const int right = kKnobLeft + kKnobSize, bottom = kKnobTop + kKnobSize;
    // Read from the window's origin, so x and y index directly with right (400) as the row length:
    // the box's first pixel (330, 325) is at 325 * 400 + 330 = 130330.
    const auto p = parent.pixels(parent.id(), right, bottom);
    if (p.empty()) return 0;
    int n = 0;
    for (int y = kKnobTop; y < bottom; ++y)
        for (int x = kKnobLeft; x < right; ++x)
            n += near(p[static_cast<std::size_t>(y * right + x)], kKnobArc, 40) ? 1 : 0;
    return n;
}

double Drawn::puckX(const HostWindow& parent) {
    // Inside the border; the outline is the only light grey there.
    const int left = kPadLeft + 2, right = kPadLeft + kPadSize - 2, top = kPadTop + 2,
              bottom = kPadTop + kPadSize - 2;
    const auto p = parent.pixels(parent.id(), right, bottom);
    if (p.empty()) return -1.0;
    // Averages the x of the matching pixels, which for an evenly drawn outline is its centre. The
    // result is in host window pixels, from 322 to 597, not relative to the pad.
    double sum = 0.0;
    int n = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            if (near(p[static_cast<std::size_t>(y * right + x)], 0xFFF0F0F0u, 0x50)) sum += x, ++n;
    return n > 0 ? sum / n : -1.0;
}

int Drawn::tipAboveKnob(const HostWindow& parent) {
    // Rows 301 to 324. The upper ones overlap the pad, which ends at row 320, so the narrow
    // tolerance of 8 limits which pad pixels can count.
    const int top = kKnobTop - 24, bottom = kKnobTop, right = kKnobLeft + kKnobSize;
    const auto p = parent.pixels(parent.id(), right, bottom);
    if (p.empty()) return 0;
    int n = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = kKnobLeft; x < right; ++x)
            n += near(p[static_cast<std::size_t>(y * right + x)], 0xFF1C1F24u, 8) ? 1 : 0;
    return n;
}

// Walks the tree with a stack instead of recursion. Windows of all clients count, the host's own
// included, so a number only means something against an earlier one taken with the same host
// windows open.
std::size_t HostWindow::windowCount() const {
    std::size_t n = 0;
    std::vector<Window> todo{impl->host.root()};
    while (!todo.empty()) {
        const Window at = todo.back();
        todo.pop_back();
        for (Window c : impl->host.children(at)) {
            ++n;
            todo.push_back(c);
        }
    }
    return n;
}

} // namespace keditor

#include "XlibMacrosUndef.h"
