// The inline edit field: a child X11 window over a control with one text field, fitted to the
// parent, drawn with an AGG context; Return and focus loss commit, Escape cancels.
#include "platform/x11/AM_X11EditField.h"

#include "graphics/AM_AGG_Context.h"
#include "platform/x11/AM_X11Backend.h"
#include "platform/x11/AM_X11TextField.h"

#include <algorithm>
#include <cmath>

namespace AM_X11 {

class EditField::Impl final : public EventHandler {
public:
    Impl(Backend& b, Window parent, const Place& place, AM_Font* font, float size, uint32_t bg,
         const std::string& text, std::function<void(bool)> end)
        : backend(b), width(place.width), height(place.height), fontSize(size), background(bg << 8 | 0xFFu),
          onEnd(std::move(end)), context(width, height) {
        const int x = place.x, y = place.y;
        context.setFont(font);
        field.setText(text);
        field.selectAll();
        Display* dpy = backend.display();
        XSetWindowAttributes a{};
        a.background_pixel = bg;
        a.event_mask = ExposureMask | ButtonPressMask | KeyPressMask | StructureNotifyMask | FocusChangeMask;
        win = XCreateWindow(dpy, parent ? parent : backend.root(), x, y, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                            CWBackPixel | CWEventMask, &a);
        if (!win) return;
        backend.countResource(1);
        backend.addHandler(win, this);
        ic = backend.service<InputMethod>().createContext(win);
        render();
        XMapRaised(dpy, win);
        XFlush(dpy);
    }
    ~Impl() override {
        if (!win) return;
        backend.removeHandler(win);
        if (ic) XDestroyIC(ic);
        if (!gone) XDestroyWindow(backend.display(), win);
        XSync(backend.display(), False); // gone before anyone looks
        backend.countResource(-1);
    }

    void handleEvent(XEvent& e) override {
        switch (e.type) {
        case MapNotify:
            mapped = true;
            paint();
            XSetInputFocus(backend.display(), win, RevertToParent, CurrentTime);
            break;
        case Expose:
            if (e.xexpose.count == 0) paint();
            break;
        case FocusIn:
            focused = true;
            break;
        case FocusOut:
            // A grab (a menu, a drag) takes the focus only for a while.
            if (focused && e.xfocus.mode == NotifyNormal && e.xfocus.detail != NotifyInferior)
                return end(true);
            break;
        case KeyPress: {
            unsigned long sym = 0;
            std::string typed;
            if (!InputMethod::lookup(e.xkey, ic, sym, typed)) break;
            switch (field.handleKey(sym, e.xkey.state, typed)) {
            case TextField::Result::kCommit:
                return end(true);
            case TextField::Result::kCancel:
                return end(false);
            case TextField::Result::kChanged:
                render();
                paint();
                break;
            default:
                break;
            }
            break;
        }
        default:
            break;
        }
    }
    void windowGone() override {
        gone = true;
        end(false);
    }

    // The callback may delete the field: nothing of it is touched afterwards.
    void end(bool commit) {
        if (ended) return;
        ended = true;
        auto callback = onEnd;
        if (callback) callback(commit);
    }

    void render() {
        context.setColourHex(background);
        context.fillRect({0, 0, static_cast<float>(width), static_cast<float>(height)});
        field.draw(context, {0, 0, static_cast<float>(width), static_cast<float>(height)}, fontSize,
                   background, true);
    }
    void paint() {
        if (!mapped || gone) return;
        AM_DeviceRect all{0, 0, width, height};
        backend.copyPixels(toHandle(win), all, context.getPixels(), width, height, all);
        XSync(backend.display(), False);
    }

    Backend& backend;
    int width, height;
    float fontSize;
    uint32_t background; // 0xRRGGBBAA
    std::function<void(bool)> onEnd;
    AM_AGG_Context context;
    TextField field{false};
    Window win = 0;
    XIC ic = nullptr;
    bool mapped = false, gone = false, ended = false, focused = false;
};

EditField::Place EditField::fit(int x, int y, int width, int height, float fontSize, int parentWidth,
                                int parentHeight) {
    // Tall enough for a line of the font and wide enough for a few characters, grown about the
    // control's centre and kept inside the parent where it fits.
    const int h = std::max(height, static_cast<int>(TextField::lineHeightFor(fontSize)));
    const int w = std::max(width, static_cast<int>(std::ceil(fontSize * 4.0f)));
    int left = x - (w - width) / 2, top = y - (h - height) / 2;
    if (parentWidth > 0) left = std::max(0, std::min(left, parentWidth - w));
    if (parentHeight > 0) top = std::max(0, std::min(top, parentHeight - h));
    return {left, top, std::max(w, 1), std::max(h, 1)};
}

std::unique_ptr<EditField> EditField::open(AM_WindowHandle parent, int x, int y, int width, int height,
                                           AM_Font* font, float fontSize, uint32_t background,
                                           const std::string& text, std::function<void(bool)> onEnd) {
    Backend* backend = Backend::instance();
    if (!backend) return nullptr;
    XWindowAttributes frame{};
    if (!parent || !XGetWindowAttributes(backend->display(), toWindow(parent), &frame)) frame = {};
    const Place place = fit(x, y, width, height, fontSize, frame.width, frame.height);
    auto impl = std::make_unique<Impl>(*backend, toWindow(parent), place, font, fontSize, background, text,
                                       std::move(onEnd));
    if (!impl->win) return nullptr;
    return std::unique_ptr<EditField>(new EditField(std::move(impl)));
}

EditField::EditField(std::unique_ptr<Impl> i) : impl(std::move(i)) {}
EditField::~EditField() = default;
bool EditField::isOpen() const {
    return impl->win != 0 && !impl->gone;
}
AM_WindowHandle EditField::handle() const {
    return toHandle(impl->win);
}
const std::string& EditField::text() const {
    return impl->field.text();
}

} // namespace AM_X11
