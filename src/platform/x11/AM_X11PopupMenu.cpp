// The X11 popup menu: override-redirect windows per menu level drawn with an AGG context, and the
// modal tracking loop with pointer and keyboard grabs, sub-menus, icons and check marks.
#include "platform/x11/AM_X11PopupMenu.h"

#include "foundation/AM_Log.h"
#include "graphics/AM_AGG_Context.h"
#include "platform/AM_NativeText.h"
#include "platform/x11/AM_X11Backend.h"

#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>
#include <memory>

namespace AM_X11 {

namespace {

// Runs a modal popup menu on override-redirect windows and answers with the id of the chosen
// entry, or 0. PopupMenu::track() puts a Session on the stack; its run() opens the first level and
// pumps backend events until finish() sets the done flag. Events come in through handleEvent(),
// which turns pointer positions into a level and row with hit() and then changes the highlight,
// opens or closes deeper levels, or finishes. Drawing has two steps: render() fills a level's
// off-screen context, and paint() copies it to the window once that is mapped. The hook below is
// shared by all sessions.
std::function<void(const PopupView&)> openedHook;

// Row heights are used twice in open(), for the window height and for the row rectangles. Three
// items and one separator give 4 + 3 * 22 + 9 + 4 = 83 pixels, the fours being the padding above
// and below.
constexpr int kRowHeight = 22;
constexpr int kSeparatorHeight = 9;
constexpr int kTextLeft = 44; // check column, then the icon column
constexpr int kIconLeft = 22;
constexpr int kArrowRoom = 22;
constexpr float kFontSize = 13.0f;
constexpr uint32_t kBackground = 0xF2F2F2FFu;
constexpr uint32_t kHighlight = 0x3473C8FFu;

// One open menu window. Rows and labels have one element for each entry, separators included, in
// the same order, so an entry index is valid for both.
struct Level {
    Window window = 0;
    int menu = 0;
    int x = 0, y = 0, width = 0, height = 0;
    std::vector<PopupView::Row> rows; // root coordinates
    std::vector<AM_NativeText::MenuLabel> labels;
    int highlighted = -1; // entry index
    int openedFrom = -1;  // the parent's entry that opened it
    bool mapped = false;
    std::unique_ptr<AM_AGG_Context> context;
};

// The stack of open levels, main menu first, each further one opened from an entry of the level
// before it. The description is held by reference and must outlive the session.
class Session final : public EventHandler {
public:
    Session(Backend& b, const PopupMenuDescription& d) : backend(b), description(d) {}
    ~Session() override {
        Display* dpy = backend.display();
        if (grabbed) {
            XUngrabPointer(dpy, CurrentTime);
            XUngrabKeyboard(dpy, CurrentTime);
        }
        // Goes from the deepest level to the first, without telling the hook about windows that
        // vanish during teardown.
        while (!levels.empty())
            closeDeepest(false);
        XFlush(dpy);
    }

    // Returns 0 at once for a description without a first menu or with an empty one. Otherwise it
    // blocks, while events are dispatched to this object from inside waitUntil().
    int32_t run(int rootX, int rootY) {
        if (description.menus.empty() || description.menus[0].empty()) return 0;
        // One pixel off the pointer, so the release of the press that opened the menu lands outside.
        open(0, rootX + 1, rootY + 1, -1);
        // open() adds a level only after its window exists, so an empty stack means that nothing
        // can be shown.
        if (levels.empty()) return 0;
        // The 60000 ms limit does not close the menu: when it runs out with a level still open,
        // the loop just waits again.
        while (!done)
            if (!backend.waitUntil([this] { return done; }, 60000) && levels.empty()) break;
        return chosen;
    }

    void handleEvent(XEvent& e) override {
        switch (e.type) {
        case MapNotify:
            if (Level* l = levelOf(e.xmap.window)) {
                l->mapped = true;
                paint(*l);
                // The grab waits for the first level's MapNotify because X refuses to grab for a
                // window that is not viewable. Sub-menus need no grab of their own: the first one
                // keeps delivering the input.
                if (l == &*levels.front() && !grabbed) grab();
                notify();
            }
            break;
        case Expose:
            if (Level* l = levelOf(e.xexpose.window); l && e.xexpose.count == 0) paint(*l);
            break;
        case MotionNotify:
            hover(e.xmotion.x_root, e.xmotion.y_root);
            break;
        case ButtonPress:
            // A release counts only after a press seen here, so the button that was already down
            // when the menu opened cannot choose an entry by being let go.
            pressSeen = true;
            if (!hit(e.xbutton.x_root, e.xbutton.y_root).first) finish(0);
            break;
        case ButtonRelease:
            if (pressSeen) release(e.xbutton.x_root, e.xbutton.y_root);
            break;
        case KeyPress:
            key(e.xkey);
            break;
        default:
            break;
        }
    }
    void windowGone() override { finish(0); }

private:
    Level* levelOf(Window w) {
        for (auto& l : levels)
            if (l->window == w) return l.get();
        return nullptr;
    }

    // Finds what lies under a root position. Searching from the deepest level makes a sub-menu win
    // where it overlaps its parent. A level without a row means the padding above or below the
    // rows; two nulls mean outside the whole menu. Rows span the full width, so only y is
    // compared.
    std::pair<Level*, const PopupView::Row*> hit(int x, int y) {
        for (auto it = levels.rbegin(); it != levels.rend(); ++it) {
            Level& l = **it;
            if (x < l.x || y < l.y || x >= l.x + l.width || y >= l.y + l.height) continue;
            for (const auto& r : l.rows)
                if (y >= r.y && y < r.y + r.height) return {&l, &r};
            return {&l, nullptr};
        }
        return {nullptr, nullptr};
    }

    const PopupEntry& entryOf(const Level& l, int entry) const { return description.menus[l.menu][entry]; }
    bool selectable(const PopupEntry& e) const { return !e.separator && !e.disabled; }

    // Measures the entries, places and creates the window, draws it off-screen and pushes the
    // level. On an index out of range, a menu that is already open or a failed window it returns
    // with the stack unchanged, so callers must not assume a new level.
    void open(int menu, int x, int y, int openedFrom) {
        if (menu < 0 || menu >= static_cast<int>(description.menus.size())) return;
        for (const auto& l : levels)
            if (l->menu == menu) return; // a menu that opens itself
        Display* dpy = backend.display();
        auto level = std::make_unique<Level>();
        level->menu = menu;
        level->openedFrom = openedFrom;
        const auto& entries = description.menus[menu];

        // This context exists only to measure text; the real one needs the width that is computed
        // here.
        AM_AGG_Context measure(1, 1);
        measure.setFontSize(kFontSize);
        float widest = 60.0f;
        int height = 4;
        for (const auto& e : entries) {
            level->labels.push_back(AM_NativeText::parseMenuLabel(e.label));
            if (!e.separator)
                widest = std::max(widest, measure.getTextWidth(level->labels.back().text.c_str()));
            height += e.separator ? kSeparatorHeight : kRowHeight;
        }
        height += 4;
        // With no label wider than 60 pixels, the width is 44 + 60 + 22 + 8 = 134.
        const int width = kTextLeft + static_cast<int>(widest + 0.5f) + kArrowRoom + 8;
        const int screen = DefaultScreen(dpy);
        const int sw = DisplayWidth(dpy, screen), sh = DisplayHeight(dpy, screen);
        // Shifts the menu back onto the screen. The inner max keeps the upper bound from falling
        // below 0, which clamp does not allow; a menu larger than the screen then starts at 0.
        x = std::clamp(x, 0, std::max(0, sw - width));
        y = std::clamp(y, 0, std::max(0, sh - height));
        level->x = x, level->y = y, level->width = width, level->height = height;
        // Rows are in root coordinates, so they can be laid out only after x and y have been
        // clamped.
        int rowY = y + 4;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const int h = entries[i].separator ? kSeparatorHeight : kRowHeight;
            level->rows.push_back({x, rowY, width, h, static_cast<int>(i)});
            rowY += h;
        }

        XSetWindowAttributes a{};
        a.override_redirect = True;
        a.save_under = True;
        a.background_pixel = 0xF2F2F2;
        a.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask |
                       StructureNotifyMask;
        level->window =
            XCreateWindow(dpy, backend.root(), x, y, static_cast<unsigned>(width),
                          static_cast<unsigned>(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                          CWOverrideRedirect | CWSaveUnder | CWBackPixel | CWEventMask, &a);
        if (!level->window) return;
        backend.countResource(1);
        backend.addHandler(level->window, this);
        // When several entries are preselected, the last one that is neither a separator nor
        // disabled gets the highlight.
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (entries[i].preselected && !entries[i].separator && !entries[i].disabled)
                level->highlighted = static_cast<int>(i);
        level->context = std::make_unique<AM_AGG_Context>(width, height);
        // Only the context is filled here. The pixels reach the window in the MapNotify branch,
        // since paint() does nothing before that.
        render(*level);
        XMapRaised(dpy, level->window);
        XFlush(dpy);
        levels.push_back(std::move(level));
    }

    // Destroys the last level, which invalidates references to it, and redraws the one that is now
    // deepest. The handler is removed before the window goes, while its id is still valid.
    void closeDeepest(bool tell) {
        Level& l = *levels.back();
        backend.removeHandler(l.window);
        XDestroyWindow(backend.display(), l.window);
        backend.countResource(-1);
        levels.pop_back();
        if (!levels.empty()) {
            render(*levels.back());
            paint(*levels.back());
        }
        if (tell) notify();
    }

    // Leaves open the levels up to and including depth.
    void closeBelow(std::size_t depth) {
        while (levels.size() > depth + 1)
            closeDeepest(true);
    }

    void grab() {
        Display* dpy = backend.display();
        const Window w = levels.front()->window;
        // With owner_events False, events are reported for the first level's window even when the
        // pointer is over a sub-menu. That is why the handlers use root coordinates and hit()
        // instead of the event's window.
        const int p = XGrabPointer(dpy, w, False, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                                   GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
        const int k = XGrabKeyboard(dpy, w, False, GrabModeAsync, GrabModeAsync, CurrentTime);
        if (p != GrabSuccess || k != GrabSuccess)
            AM_printMessage("WARNING[AM_X11::PopupMenu]: grab refused (pointer %d, keyboard %d)", p, k);
        grabbed = true;
    }

    // Builds a snapshot for the hook, but hands it over only when each open level is mapped. While
    // a new sub-menu still waits for its MapNotify the call has no effect, and that event calls
    // notify() again.
    void notify() {
        if (!openedHook || done) return;
        PopupView view;
        for (const auto& l : levels)
            if (l->mapped) {
                view.levels.push_back({l->window, l->menu, l->width, l->height, l->rows, {}, l->highlighted});
                for (const PopupView::Row& row : l->rows)
                    view.levels.back().texts.push_back(l->labels[static_cast<std::size_t>(row.entry)].text);
            }
        if (view.levels.size() == levels.size()) openedHook(view);
    }

    std::size_t depthOf(const Level* l) const {
        for (std::size_t i = 0; i < levels.size(); ++i)
            if (levels[i].get() == l) return i;
        return 0;
    }

    void setHighlight(Level& l, int entry) {
        if (l.highlighted == entry) return;
        l.highlighted = entry;
        render(l);
        paint(l);
    }

    // Makes the entry's sub-menu the only thing open below l. If the next level already came from
    // this entry it stays, so pointer motion within the row does not close and reopen it.
    void openSubMenuOf(Level& l, int entry) {
        const PopupEntry& e = entryOf(l, entry);
        const std::size_t depth = depthOf(&l);
        if (depth + 1 < levels.size() && levels[depth + 1]->openedFrom == entry) return;
        closeBelow(depth);
        const auto& row = l.rows[static_cast<std::size_t>(entry)];
        // Overlaps the parent by 2 pixels; the 4 taken off y cancel the new menu's top padding, so
        // its first row lines up with the entry, unless open() has to shift it at a screen edge.
        open(e.subMenu, l.x + l.width - 2, row.y - 4, entry);
    }

    // Outside the menu nothing changes, so an open sub-menu survives the pointer leaving. Over
    // padding or a separator the highlight goes but deeper levels stay; over another row, deeper
    // levels that do not belong to it close.
    void hover(int x, int y) {
        auto [l, row] = hit(x, y);
        if (!l) return;
        if (!row || entryOf(*l, row->entry).separator) {
            setHighlight(*l, -1);
            return;
        }
        setHighlight(*l, row->entry);
        const PopupEntry& e = entryOf(*l, row->entry);
        if (e.subMenu >= 0 && !e.disabled)
            openSubMenuOf(*l, row->entry);
        else
            closeBelow(depthOf(l));
    }

    void activate(Level& l, int entry) {
        const PopupEntry& e = entryOf(l, entry);
        if (!selectable(e)) return;
        if (e.subMenu >= 0)
            openSubMenuOf(l, entry);
        else
            finish(e.id);
    }

    // Letting go outside cancels, and over padding the menu simply stays open.
    void release(int x, int y) {
        auto [l, row] = hit(x, y);
        if (!l) return finish(0);
        if (row) activate(*l, row->entry);
    }

    // Keys act on the deepest open level, wherever the pointer is.
    void key(XKeyEvent& k) {
        Level& l = *levels.back();
        const KeySym sym = XLookupKeysym(&k, 0);
        const int count = static_cast<int>(description.menus[l.menu].size());
        const auto step = [&](int direction) {
            for (int n = 1; n <= count; ++n) {
                // Without a highlight, the start lies just before the first entry for Down and
                // just after the last for Up. Adding count * 2 keeps the sum from going negative
                // before the modulo. With 5 entries and the last one highlighted, Down gives (4 +
                // 1 + 10) % 5 = 0. An empty menu skips the loop, so there is no modulo by zero.
                const int i = ((l.highlighted < 0 ? (direction > 0 ? -1 : count) : l.highlighted) +
                               direction * n + count * 2) %
                              count;
                // Disabled entries can be stepped onto, though render() does not light them and
                // activate() ignores them.
                if (!entryOf(l, i).separator) return setHighlight(l, i);
            }
        };
        switch (sym) {
        case XK_Escape:
            finish(0);
            return;
        case XK_Down:
            step(1);
            return;
        case XK_Up:
            step(-1);
            return;
        case XK_Right:
            if (l.highlighted >= 0 && entryOf(l, l.highlighted).subMenu >= 0) activate(l, l.highlighted);
            return;
        case XK_Left:
            if (levels.size() > 1) closeDeepest(true);
            return;
        case XK_Return:
        case XK_KP_Enter:
        case XK_space:
            if (l.highlighted >= 0) activate(l, l.highlighted);
            return;
        default:
            break;
        }
        char text[8] = {};
        KeySym ignored = 0;
        const int n = XLookupString(&k, text, sizeof text - 1, &ignored, nullptr);
        if (n != 1) return;
        // Only single-byte input can be a mnemonic here. Letters are folded to lower case, so
        // Shift and Caps Lock make no difference, and the first selectable entry with a matching
        // mnemonic wins.
        char32_t c = static_cast<unsigned char>(text[0]);
        if (c >= U'A' && c <= U'Z') c += U'a' - U'A';
        for (int i = 0; i < count; ++i)
            if (l.labels[static_cast<std::size_t>(i)].mnemonic == c && selectable(entryOf(l, i))) {
                setHighlight(l, i);
                return activate(l, i);
            }
    }

    // The first answer stands; later calls are ignored. This only ends the loop in run(), and the
    // windows close in the destructor.
    void finish(int32_t id) {
        if (done) return;
        chosen = id;
        done = true;
    }

    void render(Level& l) {
        AM_AGG_Context& c = *l.context;
        const float w = static_cast<float>(l.width), h = static_cast<float>(l.height);
        // The border is what remains of this full fill after the background covers all but the
        // outermost pixel.
        c.setColourHex(0x8A8A8AFFu);
        c.fillRect({0, 0, w, h});
        c.setColourHex(kBackground);
        c.fillRect({1, 1, w - 2, h - 2});
        c.setFontSize(kFontSize);
        for (const auto& row : l.rows) {
            const PopupEntry& e = entryOf(l, row.entry);
            const float top = static_cast<float>(row.y - l.y);
            const float rh = static_cast<float>(row.height);
            if (e.separator) {
                c.setColourHex(0xC8C8C8FFu);
                c.fillRect({6, top + rh / 2 - 1, w - 12, 1});
                continue;
            }
            const bool lit = row.entry == l.highlighted && !e.disabled;
            if (lit) {
                c.setColourHex(kHighlight);
                c.fillRect({2, top, w - 4, rh});
            }
            const uint32_t ink = e.disabled ? 0x9A9A9AFFu : lit ? 0xFFFFFFFFu : 0x202020FFu;
            c.setColourHex(ink);
            if (e.checked) {
                c.drawLine({7, top + 11}, {10, top + 15}, 2.0f);
                c.drawLine({10, top + 15}, {16, top + 6}, 2.0f);
            }
            // An icon of any other size is left out; the text column does not move. The 3 centres
            // 16 pixels in a row of 22.
            if (e.icon.size() == 16 * 16) blendIcon(c, e.icon, kIconLeft, static_cast<int>(top) + 3);
            const auto& label = l.labels[static_cast<std::size_t>(row.entry)];
            c.drawText(label.text.c_str(),
                       {static_cast<float>(kTextLeft), top, w - kTextLeft - kArrowRoom, rh}, 0, true);
            if (label.mnemonicAt >= 0) {
                const std::string before = label.text.substr(0, static_cast<std::size_t>(label.mnemonicAt));
                // mnemonicAt is a byte offset into UTF-8 text. Continuation bytes have the form
                // 10xxxxxx, so the loop takes in the whole character; a cut inside it would give
                // the wrong underline width.
                std::size_t end = static_cast<std::size_t>(label.mnemonicAt) + 1;
                while (end < label.text.size() &&
                       (static_cast<unsigned char>(label.text[end]) & 0xC0u) == 0x80u)
                    ++end;
                const std::string upTo = label.text.substr(0, end);
                const float x0 = kTextLeft + c.getTextWidth(before.c_str());
                const float x1 = kTextLeft + c.getTextWidth(upTo.c_str());
                c.fillRect({x0, top + rh / 2 + 7, std::max(1.0f, x1 - x0), 1});
            }
            if (e.subMenu >= 0) {
                const float ax = w - 14, ay = top + rh / 2;
                c.drawLine({ax, ay - 4}, {ax + 4, ay}, 1.5f);
                c.drawLine({ax + 4, ay}, {ax, ay + 4}, 1.5f);
            }
        }
    }

    // Premultiplied icon pixels over the context's premultiplied pixels.
    static void blendIcon(AM_AGG_Context& c, const std::vector<uint32_t>& icon, int left, int top) {
        uint32_t* pixels = c.getPixels();
        const int cw = c.getWidth();
        const int ch = static_cast<int>(c.getPixmapRect().height);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                const int px = left + x, py = top + y;
                if (px < 0 || py < 0 || px >= cw || py >= ch) continue;
                const uint32_t s = icon[static_cast<std::size_t>(y * 16 + x)];
                const uint32_t inv = 255 - (s >> 24);
                uint32_t& d = pixels[static_cast<std::size_t>(py * cw + px)];
                uint32_t out = 0;
                for (int shift = 0; shift < 32; shift += 8) {
                    // Source plus destination times the icon's remaining transparency, rounded.
                    // With alpha 128, a source channel of 100 and a destination of 200: 100 + (200
                    // * 127 + 127) / 255 = 200. The limit of 255 below keeps a sum from spilling
                    // into the next channel.
                    const uint32_t v = (s >> shift & 0xFFu) + (((d >> shift & 0xFFu) * inv + 127) / 255);
                    out |= std::min<uint32_t>(v, 255) << shift;
                }
                d = out;
            }
    }

    void paint(Level& l) {
        if (!l.mapped) return;
        AM_DeviceRect all{0, 0, l.width, l.height};
        backend.copyPixels(toHandle(l.window), all, l.context->getPixels(), l.width, l.height, all);
        XSync(backend.display(), False); // shown before anyone looks
    }

    Backend& backend;
    const PopupMenuDescription& description;
    // Held by pointer so that a Level& stays valid when open() pushes another level and the vector
    // moves its elements.
    std::vector<std::unique_ptr<Level>> levels;
    bool grabbed = false;
    bool pressSeen = false;
    bool done = false;
    int32_t chosen = 0;
};

} // namespace

int32_t PopupMenu::track(Backend& backend, const PopupMenuDescription& description, int rootX, int rootY) {
    Session session(backend, description);
    return session.run(rootX, rootY);
}

int32_t PopupMenu::trackAtPointer(const PopupMenuDescription& description) {
    Backend* backend = Backend::instance();
    if (!backend) return 0;
    int x = 0, y = 0;
    pointerPosition(*backend, x, y);
    return track(*backend, description, x, y);
}

bool PopupMenu::pointerPosition(Backend& backend, int& x, int& y) {
    Window root = 0, child = 0;
    int wx = 0, wy = 0;
    unsigned mask = 0;
    x = y = 0;
    return XQueryPointer(backend.display(), backend.root(), &root, &child, &x, &y, &wx, &wy, &mask) == True;
}

// Replaces the previous hook; an empty function switches the calls off.
void PopupMenu::setOpenedHook(std::function<void(const PopupView&)> hook) {
    openedHook = std::move(hook);
}

} // namespace AM_X11
