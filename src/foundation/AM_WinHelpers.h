// Small shared services of the platform layer: readable error texts, name order as file managers
// sort, and a 32-bit bitmap of an editor graphic (for mouse cursors). Any thread.
#pragma once

#include "sdk/win32/Bitmap.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

// A readable text for an error code (errno values here); empty when nothing describes it.
// Codes of facility 4 (interface-specific) get a fixed text.
std::string AM_hresultToString(std::int32_t code);

// Three-way name comparison: digit runs by value ("Preset 2" before "Preset 10"), letters
// without regard to case. Usable as a sort comparison (result < 0).
int AM_compareNatural(std::string_view a, std::string_view b);
int AM_compareNaturalWide(std::u16string_view a, std::u16string_view b);

// What a graphic must offer to be turned into a bitmap; the graphics layer implements it with its
// offscreen context.
class AM_DIBSource {
public:
    virtual ~AM_DIBSource() = default;
    virtual float getWidth() const = 0;
    virtual float getHeight() const = 0;
    // Draws the graphic scaled into (0, 0)-(width, height) at opacity 1 into cleared pixels:
    // rows top-down, stride bytes apart, pixels as blue, green, red, alpha (not premultiplied).
    virtual void drawInto(std::uint8_t* pixels, int width, int height, std::size_t stride) const = 0;
};

// The graphic at the given size (width, height; cut to integers) or at its own size, as a
// bottom-up bitmap with premultiplied colour. nullptr (logged) when the bitmap cannot be made.
std::unique_ptr<win32::Bitmap>
AM_createDIBSection(const AM_DIBSource& graphic, std::optional<std::pair<float, float>> size = std::nullopt);
