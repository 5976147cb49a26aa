// The inline edit field: a child X11 window over a control with one text field, drawn with an AGG
// context; its size for the font and its place beside the control's neighbours; Return and focus
// loss commit, Escape cancels.
#include "platform/x11/AM_X11EditField.h"

#include "graphics/AM_AGG_Context.h"
#include "platform/x11/AM_X11Backend.h"
#include "platform/x11/AM_X11TextField.h"

#include <algorithm>
#include <cmath>

namespace AM_X11 {

class EditField::Impl final : public EventHandler {
public:
    Impl(Backend& b, Window parent, const Place& place, const Look& look, const std::string& text,
         std::function<void(bool)> end)
        : backend(b), width(place.width), height(place.height), fontSize(look.fontSize),
          background(look.background << 8 | 0xFFu), onEnd(std::move(end)), context(width, height) {
        const int x = place.x, y = place.y;
        // The pages' own text path: without antialiasing FreeType's hinted 1-bit glyphs would make
        // the same face look like another.
        context.setFont(look.font);
        context.setTextAntialiasing(look.antialiased);
        field.setText(text);
        field.selectAll();
        Display* dpy = backend.display();
        XSetWindowAttributes a{};
        a.background_pixel = look.background;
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

std::optional<EditField::Place> EditField::place(const Place& control, int width, int height,
                                                 const Place& area, const std::vector<Place>& obstacles) {
    const int w = std::max(width, control.width), h = std::max(height, control.height);
    // Covering the control and inside the area.
    const int xFrom = std::max(control.x + control.width - w, area.x),
              xTo = std::min(control.x, area.x + area.width - w);
    const int yFrom = std::max(control.y + control.height - h, area.y),
              yTo = std::min(control.y, area.y + area.height - h);
    const auto clear = [&](int x, int y) {
        for (const Place& o : obstacles)
            if (x < o.x + o.width && o.x < x + w && y < o.y + o.height && o.y < y + h) return false;
        return true;
    };
    // Distances doubled, so that the centre between two pixels is a whole number.
    const int centreX = 2 * control.x - (w - control.width), centreY = 2 * control.y - (h - control.height);
    std::optional<Place> best;
    int bestDistance = 0, bestUp = 0;
    for (int y = yFrom; y <= yTo; ++y)
        for (int x = xFrom; x <= xTo; ++x) {
            const int up = std::abs(2 * y - centreY), distance = std::abs(2 * x - centreX) + up;
            if (best && (distance > bestDistance || (distance == bestDistance && up >= bestUp))) continue;
            if (!clear(x, y)) continue;
            best = Place{x, y, w, h};
            bestDistance = distance, bestUp = up;
        }
    return best;
}

std::unique_ptr<EditField> EditField::open(AM_WindowHandle parent, const Place& place, const Look& look,
                                           const std::string& text, std::function<void(bool)> onEnd) {
    Backend* backend = Backend::instance();
    if (!backend) return nullptr;
    auto impl = std::make_unique<Impl>(*backend, toWindow(parent), place, look, text, std::move(onEnd));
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
