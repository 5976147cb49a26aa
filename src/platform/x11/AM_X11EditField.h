// The inline edit field: a child X11 window over a control, single line, drawn with an AGG
// context in the editor's own font and colours. It takes the keyboard focus and selects all on opening;
// Return and the loss of focus commit, Escape cancels. GUI thread only.
#pragma once

#include "graphics/AM_WindowDevice.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class AM_Font;

namespace AM_X11 {

class EditField {
public:
    struct Place {
        int x, y, width, height;
    };
    // The field over a control's rectangle (pixels of the parent): at least one line of the font
    // tall and four font sizes wide, grown about the rectangle's centre, inside a parent of that
    // size (0: not known).
    static Place fit(int x, int y, int width, int height, float fontSize, int parentWidth, int parentHeight);
    // x, y, width, height in pixels of parent, fitted as above; background 0xRRGGBB; font as the
    // controls draw it (null: the context's default), kept alive by its owner while the field is
    // open. onEnd(true) commits, onEnd(false) cancels; it may destroy the field. nullptr without an
    // X connection.
    static std::unique_ptr<EditField> open(AM_WindowHandle parent, int x, int y, int width, int height,
                                           AM_Font* font, float fontSize, uint32_t background,
                                           const std::string& text, std::function<void(bool commit)> onEnd);
    ~EditField();
    EditField(const EditField&) = delete;
    EditField& operator=(const EditField&) = delete;

    bool isOpen() const;
    AM_WindowHandle handle() const;
    const std::string& text() const;

private:
    class Impl;
    explicit EditField(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl;
};

} // namespace AM_X11
