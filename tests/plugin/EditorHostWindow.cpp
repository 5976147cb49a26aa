// The host's X client of the editor tests (see EditorTestRig.h).
#include "EditorTestRig.h"

#include "graphics/PngWriter.h"
#include "platform/XHost.h"

namespace keditor {

struct HostWindow::Impl {
    ktest::XHost host;
};

bool HostWindow::serverRunning(std::string* why) { return ktest::ensureXvfb(why); }
std::size_t HostWindow::threadCount() { return ktest::threadCount(); }

HostWindow::HostWindow(int width, int height) : impl(std::make_unique<Impl>()), w(width), h(height) {
    if (impl->host.dpy) window = impl->host.makeWindow(width, height);
}

HostWindow::~HostWindow() {
    if (impl->host.dpy && window) {
        XDestroyWindow(impl->host.dpy, window);
        XSync(impl->host.dpy, False);
    }
}

std::vector<XWindowId> HostWindow::children(XWindowId of) const {
    std::vector<XWindowId> out;
    for (Window c : impl->host.children(of ? of : window)) out.push_back(c);
    return out;
}

XWindowId HostWindow::parentOf(XWindowId child) const { return impl->host.parentOf(child); }

bool HostWindow::exists(XWindowId child) const {
    XWindowAttributes a{};
    // A missing window is a BadWindow error: the default handler would end the test program.
    auto previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    const bool ok = XGetWindowAttributes(impl->host.dpy, child, &a) != 0;
    XSync(impl->host.dpy, False);
    XSetErrorHandler(previous);
    return ok;
}

bool HostWindow::viewable(XWindowId child) const { return impl->host.viewable(child); }
std::pair<int, int> HostWindow::size(XWindowId child) const { return impl->host.size(child); }

void HostWindow::resize(int width, int height) {
    w = width, h = height;
    XResizeWindow(impl->host.dpy, window, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XSync(impl->host.dpy, False);
}

std::vector<std::uint32_t> HostWindow::pixels(XWindowId of, int width, int height) const {
    return impl->host.pixels(of, width, height);
}

std::uint32_t HostWindow::pixel(XWindowId of, int x, int y) const {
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
    for (int i = 1; i <= kSteps; ++i)
        impl->host.sendMotion(editor, from.first + (to.first - from.first) * i / kSteps,
                              from.second + (to.second - from.second) * i / kSteps, Button1Mask);
    impl->host.sendButton(editor, ButtonRelease, Button1, to.first, to.second, Button1Mask);
}

void HostWindow::drag(XWindowId editor, int x0, int y0, int x1, int y1) const {
    drag(editor, {x0, y0}, {x1, y1});
}

namespace {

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
    const int left = kPadLeft + 2, right = kPadLeft + kPadSize - 2, top = kPadTop + 2, bottom = kPadTop + kPadSize - 2;
    const auto p = parent.pixels(parent.id(), right, bottom);
    if (p.empty()) return -1.0;
    double sum = 0.0;
    int n = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            if (near(p[static_cast<std::size_t>(y * right + x)], 0xFFF0F0F0u, 0x50)) sum += x, ++n;
    return n > 0 ? sum / n : -1.0;
}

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
