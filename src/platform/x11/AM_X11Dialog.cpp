// The native dialogs as X11 windows: the layout of each dialog's captions, fields and buttons, their
// drawing with an AGG context, keyboard handling and the modal run.
#include "platform/x11/AM_X11Dialog.h"

#include "foundation/AM_Log.h"
#include "graphics/AM_AGG_Context.h"
#include "platform/x11/AM_X11TextField.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cmath>

namespace AM_X11 {

namespace {

std::function<void(Window, const std::vector<X11Dialogs::ItemPlace>&)> shownHook;

// Positions and sizes are at scale 1; placeOf turns them into pixels. Labels share id 0 and are
// left out of lookups, and render() draws text only for labels and buttons.
struct ItemSpec {
    enum Kind { kLabel, kField, kMultiField, kButton } kind;
    int32_t id;
    const char* text;
    int x, y, width, height;
};

struct DialogSpec {
    const char* caption;
    int width, height;
    std::vector<ItemSpec> items;
};

// The tables are static because a DialogWindow keeps a reference to its spec. Their order matters:
// the first field has the focus when the dialog opens, and Tab goes through the fields in list
// order. Null for an unknown resource makes createDialog fail.
const DialogSpec* specOf(int32_t resource) {
    static const DialogSpec savePreset{
        "Save Preset",
        440,
        424,
        {{ItemSpec::kLabel, 0, "Enter Presetname", 12, 8, 416, 20},
         {ItemSpec::kField, 1003, "", 12, 28, 416, 24},
         {ItemSpec::kLabel, 0, "Author", 12, 60, 416, 20},
         {ItemSpec::kField, 1005, "", 12, 80, 416, 24},
         {ItemSpec::kLabel, 0, "Description - What is it? What does it sound like?", 12, 112, 416, 20},
         {ItemSpec::kMultiField, 1004, "", 12, 132, 416, 90},
         {ItemSpec::kLabel, 0, "Usage - How to use and/or play it. What does MIDI do?", 12, 230, 416, 20},
         {ItemSpec::kMultiField, 1006, "", 12, 250, 416, 90},
         {ItemSpec::kButton, 1, "OK", 252, 384, 84, 28},
         {ItemSpec::kButton, 2, "Cancel", 344, 384, 84, 28}}};
    static const DialogSpec enterText{"Enter Text",
                                      320,
                                      100,
                                      {{ItemSpec::kField, 1003, "", 12, 14, 296, 24},
                                       {ItemSpec::kButton, 1, "OK", 132, 60, 84, 28},
                                       {ItemSpec::kButton, 2, "Cancel", 224, 60, 84, 28}}};
    static const DialogSpec enterLines{"Enter Text",
                                       320,
                                       200,
                                       {{ItemSpec::kMultiField, 1003, "", 12, 12, 296, 130},
                                        {ItemSpec::kButton, 1, "OK", 132, 160, 84, 28},
                                        {ItemSpec::kButton, 2, "Cancel", 224, 160, 84, 28}}};
    // There is no edit field here, so focused stays -1 and key() maps Enter and Escape itself. Ids
    // count only within one dialog: 1006 is a button here and a field in the save dialog.
    static const DialogSpec presetExists{
        "Preset exists",
        400,
        128,
        {{ItemSpec::kLabel, 0, "A preset with that filename already exists!", 12, 12, 376, 20},
         {ItemSpec::kLabel, 0, "What do you want me to do?", 12, 36, 376, 20},
         {ItemSpec::kButton, 1, "Backup + Save", 12, 84, 120, 28},
         {ItemSpec::kButton, 1006, "Overwrite", 140, 84, 120, 28},
         {ItemSpec::kButton, 2, "Cancel", 268, 84, 120, 28}}};
    switch (resource) {
    case AM_NativeDialogs::kSavePreset:
        return &savePreset;
    case AM_NativeDialogs::kEnterText:
        return &enterText;
    case AM_NativeDialogs::kEnterTextMultiLine:
        return &enterLines;
    case AM_NativeDialogs::kPresetExists:
        return &presetExists;
    default:
        return nullptr;
    }
}

// open() makes the window, handleEvent reacts to its events, and each answer goes through end(),
// which reports once. Drawing has two stages: render() fills the AGG context and paint() copies it
// to the window. The answer does not close the window; destroying the object does.
class DialogWindow final : public AM_NativeDialog, public EventHandler {
public:
    // The initialisers depend on the order of the members: scaled() reads scale, and context takes
    // the width and height worked out just before it.
    DialogWindow(Backend& b, const DialogSpec& s, float dialogScale, std::function<void(int32_t)> ended)
        : backend(b), spec(s), onButton(std::move(ended)), scale(dialogScale), width(scaled(s.width)),
          height(scaled(s.height)), context(width, height) {
        // Antialiased as the editor's pages draw text (FreeType's 1-bit glyphs look like another face).
        context.setTextAntialiasing(true);
        // One entry per item, null for labels and buttons, so an item's index serves both lists.
        for (const auto& item : spec.items)
            fields.push_back(item.kind == ItemSpec::kField || item.kind == ItemSpec::kMultiField
                                 ? std::make_unique<TextField>(item.kind == ItemSpec::kMultiField)
                                 : nullptr);
        for (std::size_t i = 0; i < fields.size(); ++i)
            if (fields[i]) {
                focused = static_cast<int>(i);
                break;
            }
    }

    // Without a window, open() failed or never ran and there is nothing to free. The handler goes
    // first so that the backend cannot call a destroyed object. A window already gone is not
    // destroyed again, which would raise BadWindow.
    ~DialogWindow() override {
        if (!window) return;
        backend.removeHandler(window);
        if (ic) XDestroyIC(ic);
        if (!gone) XDestroyWindow(backend.display(), window);
        XSync(backend.display(), False); // gone before anyone looks
        backend.countResource(-1);
    }

    // Centres over the parent, or over the screen when there is none or its geometry cannot be
    // read; place is an offset from the parent's corner instead. A 440 by 424 dialog over an 800
    // by 600 parent at (100, 50) goes to x = 100 + 180 = 280, y = 50 + 88 = 138.
    bool open(AM_WindowHandle parentHandle, std::optional<std::pair<int, int>> place) {
        Display* dpy = backend.display();
        const int screen = DefaultScreen(dpy);
        int px = 0, py = 0, pw = DisplayWidth(dpy, screen), ph = DisplayHeight(dpy, screen);
        const Window parent = toWindow(parentHandle);
        XWindowAttributes a{};
        Window child = 0;
        if (parent && XGetWindowAttributes(dpy, parent, &a) &&
            XTranslateCoordinates(dpy, parent, backend.root(), 0, 0, &px, &py, &child)) {
            pw = a.width, ph = a.height;
        }
        int x = px + (pw - width) / 2, y = py + (ph - height) / 2;
        if (place) x = px + place->first, y = py + place->second;
        // On the screen, whole, even for a small or off-screen parent.
        x = std::clamp(x, 0, std::max(0, DisplayWidth(dpy, screen) - width));
        // A dialog larger than the screen would give a negative limit; max(0, ...) keeps clamp's
        // bounds in order and puts it at 0.
        y = std::clamp(y, 0, std::max(0, DisplayHeight(dpy, screen) - height));
        XSetWindowAttributes wa{};
        // The same grey that render() starts with, so what the server shows before the first paint
        // matches.
        wa.background_pixel = 0xECECEC;
        wa.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | KeyPressMask |
                        StructureNotifyMask | FocusChangeMask;
        window = XCreateWindow(dpy, backend.root(), x, y, static_cast<unsigned>(width),
                               static_cast<unsigned>(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                               CWBackPixel | CWEventMask, &wa);
        if (!window) return false;
        backend.countResource(1);
        backend.addHandler(window, this);
        XStoreName(dpy, window, spec.caption);
        if (parent) XSetTransientForHint(dpy, window, parent);
        Atom deleteWindow = backend.atom("WM_DELETE_WINDOW");
        // Without this protocol a window manager may cut the whole connection to close the dialog,
        // and the other editor windows share it.
        XSetWMProtocols(dpy, window, &deleteWindow, 1);
        XSizeHints hints{};
        hints.flags = PPosition | USPosition | PMinSize | PMaxSize;
        hints.x = x, hints.y = y;
        hints.min_width = hints.max_width = width;
        hints.min_height = hints.max_height = height;
        XSetWMNormalHints(dpy, window, &hints);
        ic = backend.service<InputMethod>().createContext(window);
        render();
        XMapRaised(dpy, window);
        XFlush(dpy);
        return true;
    }

    bool isGone() const { return gone; }

    // ---- AM_NativeDialog
    std::optional<std::string> getItemText(int32_t item) const override {
        // An unknown id or a button gives nullopt, while an empty field gives an empty string.
        const int i = indexOf(item);
        if (i < 0 || !fields[static_cast<std::size_t>(i)]) return std::nullopt;
        return fields[static_cast<std::size_t>(i)]->text();
    }
    // Ignored for anything but an edit field. Before the window is mapped only the context
    // changes, and MapNotify shows the result.
    void setItemText(int32_t item, const std::string& text) override {
        const int i = indexOf(item);
        if (i < 0 || !fields[static_cast<std::size_t>(i)]) return;
        fields[static_cast<std::size_t>(i)]->setText(text);
        redraw();
    }
    void focusItem(int32_t item) override {
        const int i = indexOf(item);
        if (i < 0 || !fields[static_cast<std::size_t>(i)]) return;
        focus(i);
        redraw();
    }

    // ---- EventHandler
    void handleEvent(XEvent& e) override {
        switch (e.type) {
        case MapNotify:
            mapped = true;
            paint();
            // Only a viewable window can take the focus; asking before it is mapped would be a
            // BadMatch error.
            XSetInputFocus(backend.display(), window, RevertToParent, CurrentTime);
            if (shownHook) shownHook(window, places());
            break;
        case Expose:
            // Expose events come in runs that count down to 0, and paint() copies the whole
            // window, so the last one is enough.
            if (e.xexpose.count == 0) paint();
            break;
        case ButtonPress: {
            const int i = itemAt(e.xbutton.x, e.xbutton.y);
            pressed = i;
            if (i >= 0 && fields[static_cast<std::size_t>(i)]) {
                focused = i;
                redraw();
            }
            break;
        }
        case ButtonRelease: {
            const int i = itemAt(e.xbutton.x, e.xbutton.y);
            // Press and release must hit the same button, so sliding off it cancels the click.
            // pressed is reset before end(), whose callback may delete the dialog.
            const bool click =
                i >= 0 && i == pressed && spec.items[static_cast<std::size_t>(i)].kind == ItemSpec::kButton;
            pressed = -1;
            if (click) return end(spec.items[static_cast<std::size_t>(i)].id);
            break;
        }
        case KeyPress:
            key(e.xkey);
            break;
        case ClientMessage:
            // Closing through the window manager answers 0, an id that no button has.
            if (static_cast<Atom>(e.xclient.data.l[0]) == backend.atom("WM_DELETE_WINDOW")) return end(0);
            break;
        default:
            break;
        }
    }
    void windowGone() override {
        // Set before end(), since a callback that deletes the dialog leads straight to the
        // destructor, which must then skip XDestroyWindow.
        gone = true;
        end(0);
    }

private:
    // A single-line field taken by the keyboard has its text selected, so that typing replaces it
    // (a prefilled name); a multi-line one keeps its caret, so that typing adds to its lines.
    void focus(int i) {
        focused = i;
        TextField& field = *fields[static_cast<std::size_t>(i)];
        if (!field.isMultiLine()) field.selectAll();
    }
    int indexOf(int32_t item) const {
        for (std::size_t i = 0; i < spec.items.size(); ++i)
            if (spec.items[i].id == item && spec.items[i].kind != ItemSpec::kLabel)
                return static_cast<int>(i);
        return -1;
    }
    int scaled(int v) const { return static_cast<int>(std::lround(static_cast<float>(v) * scale)); }
    // An item's place in the window's pixels.
    X11Dialogs::ItemPlace placeOf(const ItemSpec& s) const {
        // Rounds the edges, not the size, so items that touch still touch. At scale 1.3 a field at
        // y 28, 24 high, runs from 36 to 68 and gets 32 pixels, where 24 * 1.3 alone would round
        // to 31.
        const int x = scaled(s.x), y = scaled(s.y);
        return {s.id, x, y, scaled(s.x + s.width) - x, scaled(s.y + s.height) - y};
    }
    int itemAt(int x, int y) const {
        for (std::size_t i = 0; i < spec.items.size(); ++i) {
            const X11Dialogs::ItemPlace p = placeOf(spec.items[i]);
            if (spec.items[i].kind != ItemSpec::kLabel && x >= p.x && y >= p.y && x < p.x + p.width &&
                y < p.y + p.height)
                return static_cast<int>(i);
        }
        return -1;
    }
    std::vector<X11Dialogs::ItemPlace> places() const {
        std::vector<X11Dialogs::ItemPlace> out;
        for (const auto& s : spec.items)
            if (s.kind != ItemSpec::kLabel) out.push_back(placeOf(s));
        return out;
    }

    // A focused edit field interprets the key, and its result decides what the dialog does;
    // without one, Enter, Escape and Tab are mapped to the same results here.
    void key(XKeyEvent& k) {
        unsigned long sym = 0;
        std::string typed;
        if (!InputMethod::lookup(k, ic, sym, typed)) return;
        TextField* field = focused >= 0 ? fields[static_cast<std::size_t>(focused)].get() : nullptr;
        TextField::Result r = TextField::Result::kNone;
        if (field)
            r = field->handleKey(sym, k.state, typed);
        else if (sym == XK_Return || sym == XK_KP_Enter)
            r = TextField::Result::kCommit;
        else if (sym == XK_Escape)
            r = TextField::Result::kCancel;
        else if (sym == XK_Tab)
            r = TextField::Result::kNext;
        switch (r) {
        case TextField::Result::kCommit:
            return end(AM_NativeDialogs::kOk);
        case TextField::Result::kCancel:
            return end(AM_NativeDialogs::kCancel);
        case TextField::Result::kNext: {
            AM_printMessage("WM_NEXTDLGCTL");
            const int n = static_cast<int>(fields.size());
            for (int step = 1; step <= n; ++step) {
                // Going back adds n - step, which keeps the remainder from turning negative. The
                // save dialog has 10 items with fields at 1, 3, 5 and 7: Tab from 7 tries 8, 9 and
                // 0 and lands on 1, Shift+Tab from 1 tries 0, 9 and 8 and lands on 7. At step n a
                // lone field finds itself again.
                const int i = (std::max(focused, 0) + ((k.state & ShiftMask) ? n - step : step)) % n;
                if (fields[static_cast<std::size_t>(i)]) {
                    focus(i);
                    break;
                }
            }
            redraw();
            break;
        }
        case TextField::Result::kChanged:
            redraw();
            break;
        case TextField::Result::kNone:
            break;
        }
    }

    // The callback may delete this dialog: nothing of it is touched afterwards.
    void end(int32_t button) {
        // The first answer wins: a window that vanishes after a click reports nothing more.
        if (ended) return;
        ended = true;
        // The copy keeps the function alive while it runs, even if it deletes the dialog that
        // holds the original.
        auto callback = onButton;
        if (callback) callback(button);
    }

    void render() {
        AM_AGG_Context& c = context;
        c.setColourHex(0xECECECFFu);
        c.fillRect({0, 0, static_cast<float>(width), static_cast<float>(height)});
        const float textSize = std::round(X11Dialogs::kTextSize * scale);
        c.setFontSize(textSize);
        for (std::size_t i = 0; i < spec.items.size(); ++i) {
            const ItemSpec& s = spec.items[i];
            const X11Dialogs::ItemPlace p = placeOf(s);
            const AM_Rect r{static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.width),
                            static_cast<float>(p.height)};
            switch (s.kind) {
            case ItemSpec::kLabel:
                c.setColourHex(0x202020FFu);
                c.drawText(s.text, r, 0, true);
                break;
            case ItemSpec::kField:
            case ItemSpec::kMultiField:
                fields[i]->draw(c, r, textSize, 0xFFFFFFFFu, static_cast<int>(i) == focused);
                break;
            case ItemSpec::kButton:
                c.setColourHex(s.id == AM_NativeDialogs::kOk ? 0x3473C8FFu : 0x8A8A8AFFu);
                // The whole rectangle in the frame colour, then the face one pixel smaller on each
                // side, leaves a one-pixel frame.
                c.fillRect(r);
                c.setColourHex(static_cast<int>(i) == pressed ? 0xC4C4C4FFu : 0xDCDCDCFFu);
                c.fillRect({r.x + 1, r.y + 1, r.width - 2, r.height - 2});
                c.setColourHex(0x202020FFu);
                c.drawText(s.text, r, 1, true);
                break;
            }
        }
    }
    void paint() {
        // What is drawn into an unmapped window is lost, and a vanished one would answer with an
        // error.
        if (!mapped || gone) return;
        AM_DeviceRect all{0, 0, width, height};
        backend.copyPixels(toHandle(window), all, context.getPixels(), width, height, all);
        XSync(backend.display(), False);
    }
    void redraw() {
        render();
        paint();
    }

    Backend& backend;
    const DialogSpec& spec;
    std::function<void(int32_t)> onButton;
    float scale;
    int width, height; // the window's pixels
    AM_AGG_Context context;
    std::vector<std::unique_ptr<TextField>> fields; // per item, for the edit fields
    Window window = 0;
    XIC ic = nullptr;
    int focused = -1, pressed = -1;
    bool mapped = false, gone = false, ended = false;
};

} // namespace

// Needs a backend that has already been acquired, as it opens no connection itself. When open()
// fails, the dialog is destroyed on return.
std::unique_ptr<AM_NativeDialog> X11Dialogs::createDialog(int32_t resource, AM_WindowHandle parent,
                                                          std::optional<std::pair<int, int>> place,
                                                          std::function<void(int32_t button)> onButton) {
    Backend* backend = Backend::instance();
    const DialogSpec* spec = specOf(resource);
    if (!backend || !spec) {
        AM_printMessage("ERROR[AM_X11::X11Dialogs]: dialog %d cannot be shown", resource);
        return nullptr;
    }
    auto dialog = std::make_unique<DialogWindow>(*backend, *spec, scale, std::move(onButton));
    if (!dialog->open(parent, place)) return nullptr;
    return dialog;
}

// The callback writes to locals by reference, which holds because dialog is declared after them
// and so destroyed first. 0 means no answer: the dialog could not be shown, or was closed without
// a button.
int32_t X11Dialogs::runModal(int32_t resource, AM_WindowHandle parent) {
    bool done = false;
    int32_t answer = 0;
    auto dialog = createDialog(resource, parent, std::nullopt, [&](int32_t button) {
        answer = button;
        done = true;
    });
    Backend* backend = Backend::instance();
    if (!dialog || !backend) return 0;
    // The 60 seconds are no limit, as the loop just waits again. Each wait dispatches the events
    // of the other windows too, so their handlers keep running while the dialog is up.
    while (!done)
        backend->waitUntil([&] { return done; }, 60000);
    return answer;
}

// There is one hook at a time: a new one replaces the last, and an empty function turns the calls
// off.
void X11Dialogs::setShownHook(std::function<void(Window, const std::vector<ItemPlace>&)> hook) {
    shownHook = std::move(hook);
}

} // namespace AM_X11

AM_NativeDialogs& AM_x11NativeDialogs() {
    static AM_X11::X11Dialogs dialogs;
    return dialogs;
}
