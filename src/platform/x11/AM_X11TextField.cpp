// The editable text of the native windows: UTF-8 text with caret and selection, the editing keys,
// line breaking and drawing into an AGG context, and the X input method for typed text.
#include "platform/x11/AM_X11TextField.h"

#include "foundation/AM_Log.h"
#include "foundation/AM_Utf8.h"
#include "graphics/AM_AGG_Context.h"

#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cmath>

namespace AM_X11 {

namespace {
bool isContinuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0u) == 0x80u;
}
} // namespace

void TextField::setText(std::string text) {
    value = std::move(text);
    caret = anchor = value.size();
}

void TextField::selectAll() {
    anchor = 0;
    caret = value.size();
}

std::size_t TextField::previous(std::size_t at) const {
    if (at == 0) return 0;
    if (at >= 2 && value.compare(at - 2, 2, "\r\n") == 0) return at - 2; // a line end is one step
    std::size_t p = at - 1;
    while (p > 0 && isContinuation(value[p]))
        --p;
    return p;
}

std::size_t TextField::next(std::size_t at) const {
    if (at >= value.size()) return value.size();
    if (value.compare(at, 2, "\r\n") == 0) return at + 2;
    std::size_t n = at + 1;
    while (n < value.size() && isContinuation(value[n]))
        ++n;
    return n;
}

void TextField::eraseSelection() {
    const std::size_t from = std::min(anchor, caret), to = std::max(anchor, caret);
    value.erase(from, to - from);
    caret = anchor = from;
}

void TextField::insert(const std::string& text) {
    eraseSelection();
    value.insert(caret, text);
    caret = anchor = caret + text.size();
}

std::vector<std::pair<std::size_t, std::size_t>> TextField::lines() const {
    std::vector<std::pair<std::size_t, std::size_t>> out;
    std::size_t start = 0;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\r' && value[i] != '\n') continue;
        out.emplace_back(start, i);
        if (value[i] == '\r' && i + 1 < value.size() && value[i + 1] == '\n') ++i;
        start = i + 1;
    }
    out.emplace_back(start, value.size());
    return out;
}

std::vector<std::pair<std::size_t, std::size_t>> TextField::rows(AM_AGG_Context& c, float room) const {
    const auto all = lines();
    if (!multi) return all;
    std::vector<std::pair<std::size_t, std::size_t>> out;
    const auto width = [&](std::size_t from, std::size_t to) {
        return c.getTextWidth(value.substr(from, to - from).c_str());
    };
    for (const auto& [lineStart, lineEnd] : all) {
        std::size_t start = lineStart;
        while (width(start, lineEnd) > room) {
            // The longest run of whole words (each with the blanks after it) that fits.
            std::size_t cut = start;
            for (std::size_t at = start; at < lineEnd;) {
                std::size_t wordEnd = value.find(' ', at);
                wordEnd = wordEnd == std::string::npos || wordEnd >= lineEnd ? lineEnd : wordEnd;
                while (wordEnd < lineEnd && value[wordEnd] == ' ')
                    ++wordEnd;
                const std::size_t inkEnd = value.find_last_not_of(' ', wordEnd - 1) + 1;
                if (width(start, std::max(inkEnd, at)) > room) break;
                cut = at = wordEnd;
            }
            if (cut == start) {
                // One word wider than the room: as many characters as fit, at least one.
                cut = next(start);
                while (cut < lineEnd && width(start, next(cut)) <= room)
                    cut = next(cut);
            }
            if (cut >= lineEnd) break;
            out.emplace_back(start, cut);
            start = cut;
        }
        out.emplace_back(start, lineEnd);
    }
    return out;
}

TextField::Result TextField::handleKey(unsigned long sym, unsigned state, const std::string& typed) {
    const bool shift = (state & ShiftMask) != 0;
    const auto lineOf = [this](std::size_t at) {
        for (const auto& l : lines())
            if (at <= l.second) return l;
        return std::pair<std::size_t, std::size_t>{0, value.size()};
    };
    switch (sym) {
    case XK_Escape:
        return Result::kCancel;
    case XK_Tab:
    case XK_ISO_Left_Tab:
        return Result::kNext;
    case XK_Return:
    case XK_KP_Enter:
        if (!multi) return Result::kCommit;
        insert("\r\n");
        return Result::kChanged;
    case XK_BackSpace:
        if (!hasSelection()) anchor = previous(caret);
        eraseSelection();
        return Result::kChanged;
    case XK_Delete:
    case XK_KP_Delete:
        if (!hasSelection()) anchor = next(caret);
        eraseSelection();
        return Result::kChanged;
    case XK_Left:
    case XK_KP_Left:
        caret = hasSelection() && !shift ? std::min(anchor, caret) : previous(caret);
        if (!shift) anchor = caret;
        return Result::kChanged;
    case XK_Right:
    case XK_KP_Right:
        caret = hasSelection() && !shift ? std::max(anchor, caret) : next(caret);
        if (!shift) anchor = caret;
        return Result::kChanged;
    case XK_Home:
    case XK_KP_Home:
        caret = multi ? lineOf(caret).first : 0;
        if (!shift) anchor = caret;
        return Result::kChanged;
    case XK_End:
    case XK_KP_End:
        caret = multi ? lineOf(caret).second : value.size();
        if (!shift) anchor = caret;
        return Result::kChanged;
    default:
        break;
    }
    if ((state & ControlMask) && (sym == XK_a || sym == XK_A)) {
        selectAll();
        return Result::kChanged;
    }
    if (typed.empty() || static_cast<unsigned char>(typed[0]) < 0x20 || typed[0] == 0x7F)
        return Result::kNone;
    insert(typed);
    return Result::kChanged;
}

float TextField::lineHeightFor(float fontSize) {
    return std::ceil(fontSize * 1.35f);
}

void TextField::draw(AM_AGG_Context& c, const AM_Rect& r, float fontSize, uint32_t background,
                     bool focused) const {
    c.setColourHex(focused ? 0x3473C8FFu : 0x8A8A8AFFu);
    c.fillRect(r);
    c.setColourHex(background);
    const AM_Rect inner{r.x + 1, r.y + 1, r.width - 2, r.height - 2};
    c.fillRect(inner);
    c.setFontSize(fontSize);
    const float lineHeight = lineHeightFor(fontSize);
    const float room = inner.width - 6;
    const auto all = rows(c, room);
    const std::size_t from = std::min(anchor, caret), to = std::max(anchor, caret);
    // The caret's row: at a wrap it begins the next row; at a line's end it stays on that line.
    const auto caretOn = [&](std::size_t n) {
        const bool wrapsOn = n + 1 < all.size() && all[n + 1].first == all[n].second;
        return caret >= all[n].first && (caret < all[n].second || (caret == all[n].second && !wrapsOn));
    };
    std::size_t caretRow = 0;
    for (std::size_t n = 0; n < all.size(); ++n)
        if (caretOn(n)) caretRow = n;
    // Rows below the field scroll up until the caret's row is the last one shown.
    const std::size_t shown = std::max<std::size_t>(1, static_cast<std::size_t>((r.height - 4) / lineHeight));
    const std::size_t first = multi && caretRow >= shown ? caretRow + 1 - shown : 0;
    // Light text on a dark field (a control's own colour), dark text on a light one.
    const float luminance = 0.30f * static_cast<float>(background >> 24) +
                            0.59f * static_cast<float>((background >> 16) & 0xff) +
                            0.11f * static_cast<float>((background >> 8) & 0xff);
    const bool dark = luminance < 128.0f;
    const uint32_t ink = dark ? 0xF2F4F7FFu : 0x101010FFu, marked = dark ? 0x3D6A9EFFu : 0xA8C8F0FFu;
    // Nothing is drawn outside the frame: a longer line runs on under it, scrolled to the caret.
    c.pushClipRect();
    c.intersectClipRect(inner);
    for (std::size_t n = first; n < all.size(); ++n) {
        // Named copies, not structured bindings: clang before 16 cannot capture bindings in a lambda.
        const std::size_t start = all[n].first, end = all[n].second;
        const float top =
            multi ? r.y + 3 + lineHeight * static_cast<float>(n - first) : r.y + (r.height - lineHeight) / 2;
        if (multi && top + lineHeight > r.y + r.height + 1) break;
        const std::string line = value.substr(start, end - start);
        const auto widthTo = [&](std::size_t at) {
            return c.getTextWidth(value.substr(start, std::clamp(at, start, end) - start).c_str());
        };
        const float lineWidth = c.getTextWidth(line.c_str());
        const bool caretHere = caretOn(n);
        const float scroll = caretHere && !multi ? std::max(0.0f, widthTo(caret) + 2 - room) : 0.0f;
        const float left = r.x + 4 - scroll;
        if (focused && from < to && from <= end && to >= start) {
            const float x0 = left + widthTo(from), x1 = left + widthTo(to) + (to > end ? 4.0f : 0.0f);
            c.setColourHex(marked);
            c.fillRect({x0, top, std::max(x1 - x0, 1.0f), lineHeight});
        }
        c.setColourHex(ink);
        // Room for the whole line, so that it is never shortened; centred on the line, the text's
        // baseline would put descenders (0.24 of the size) below it, so it sits 0.15 higher.
        c.drawText(line.c_str(), {left, top - 0.15f * fontSize, lineWidth + 8, lineHeight}, 0, true);
        if (focused && caretHere) {
            const float x = left + widthTo(caret);
            c.fillRect({x, top + 2, 1, lineHeight - 4});
        }
    }
    c.popClipRect();
}

// ---------------------------------------------------------------- input method

InputMethod::InputMethod(Backend& backend) {
    // The host's locale stays as the host set it; the input method follows it.
    XSetLocaleModifiers("");
    im = XOpenIM(backend.display(), nullptr, nullptr, nullptr);
    if (!im) AM_printMessage("WARNING[AM_X11::InputMethod]: no input method, keys are read as Latin-1");
}

InputMethod::~InputMethod() {
    if (im) XCloseIM(im);
}

XIC InputMethod::createContext(Window window) {
    if (!im) return nullptr;
    return XCreateIC(im, XNInputStyle, XIMPreeditNothing | XIMStatusNothing, XNClientWindow, window,
                     XNFocusWindow, window, nullptr);
}

bool InputMethod::lookup(XKeyEvent& event, XIC context, unsigned long& sym, std::string& typed) {
    XEvent copy;
    copy.xkey = event;
    if (XFilterEvent(&copy, event.window)) return false;
    char buffer[64] = {};
    KeySym keysym = NoSymbol;
    typed.clear();
    if (context) {
        Status status = 0;
        const int n = Xutf8LookupString(context, &event, buffer, sizeof buffer - 1, &keysym, &status);
        if (status == XLookupChars || status == XLookupBoth)
            typed.assign(buffer, static_cast<std::size_t>(n));
    } else {
        const int n = XLookupString(&event, buffer, sizeof buffer - 1, &keysym, nullptr);
        for (int i = 0; i < n; ++i)
            AM_STD::appendUTF8(static_cast<unsigned char>(buffer[i]), typed);
    }
    sym = keysym != NoSymbol ? keysym : XLookupKeysym(&event, 0);
    return true;
}

} // namespace AM_X11
