// The inline edit field: a child X11 window over a control, single line, drawn with an AGG
// context in the editor's own font and colours. It takes the keyboard focus and selects all on opening;
// Return and the loss of focus commit, Escape cancels. GUI thread only.
#pragma once

#include "graphics/AM_WindowDevice.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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
    // Where a field of width x height goes over a control so that it hides nothing beside it: it
    // covers the control (it is at least as large), lies inside area and meets no obstacle; of all
    // such places the one nearest the field centred on the control (at equal distance, the one
    // moved less up or down). None when there is no such place.
    static std::optional<Place> place(const Place& control, int width, int height, const Place& area,
                                      const std::vector<Place>& obstacles);
    // How the field draws its text: in the face, size and rendering the editor's pages use.
    struct Look {
        AM_Font* font = nullptr;        // as the controls draw it (null: the context's default face)
        float fontSize = 15.0f;         // pixels
        uint32_t background = 0xFFFFFF; // 0xRRGGBB
        bool antialiased = true;        // the window's text antialiasing
    };
    // At place (pixels of parent) as given (see fit and place); the look's font is kept alive by
    // its owner while the field is open. onEnd(true) commits, onEnd(false) cancels; it may destroy
    // the field. nullptr without an X connection.
    static std::unique_ptr<EditField> open(AM_WindowHandle parent, const Place& place, const Look& look,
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
