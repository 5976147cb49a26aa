// One editable text of the native windows (dialog fields and the inline edit field): UTF-8 text
// with a caret and a selection, the editing keys, and its drawing into an AGG context. Multi-line
// fields break lines at CR LF (typed Return inserts one); single-line fields commit on Return.
// The X input method turns key presses into UTF-8 (Latin-1 lookups without one). GUI thread only.
#pragma once

#include "foundation/AM_DropEffect.h"
#include "platform/x11/AM_X11Backend.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class AM_AGG_Context;

namespace AM_X11 {

class TextField {
public:
    enum class Result { kNone, kChanged, kCommit, kCancel, kNext };

    explicit TextField(bool multiLine) : multi(multiLine) {}
    bool isMultiLine() const { return multi; }
    const std::string& text() const { return value; }
    // The caret goes to the end, nothing selected.
    void setText(std::string text);
    void selectAll();
    bool hasSelection() const { return anchor != caret; }
    std::size_t caretAt() const { return caret; }
    // sym is the key's symbol, typed what the input method made of it.
    Result handleKey(unsigned long sym, unsigned state, const std::string& typed);
    // Byte ranges of the lines.
    std::vector<std::pair<std::size_t, std::size_t>> lines() const;
    // Byte ranges of the rows drawn in a field with room pixels for text at the context's font and
    // size: a single-line field's one line; a multi-line field's lines wrapped after blanks (inside
    // a word where a word alone is wider than the room), so that no row is wider than the room.
    std::vector<std::pair<std::size_t, std::size_t>> rows(AM_AGG_Context& context, float room) const;
    // A single line longer than the rectangle scrolls so that the caret stays in view; a multi-line
    // field wraps its lines and scrolls down to the caret's row; nothing is shortened.
    void draw(AM_AGG_Context& context, const AM_Rect& rect, float fontSize, uint32_t background,
              bool focused) const;
    // The height of one line of text at fontSize (pixels).
    static float lineHeightFor(float fontSize);

private:
    std::size_t previous(std::size_t at) const;
    std::size_t next(std::size_t at) const;
    void eraseSelection();
    void insert(const std::string& text);

    std::string value;
    std::size_t caret = 0, anchor = 0;
    bool multi;
};

// The connection's input method: a context per window and the UTF-8 text of a key press.
class InputMethod {
public:
    explicit InputMethod(Backend& backend);
    ~InputMethod();
    InputMethod(const InputMethod&) = delete;
    InputMethod& operator=(const InputMethod&) = delete;
    XIC createContext(Window window);
    // The key's symbol and its text; false when the input method took the event.
    static bool lookup(XKeyEvent& event, XIC context, unsigned long& sym, std::string& typed);

private:
    XIM im = nullptr;
};

} // namespace AM_X11
