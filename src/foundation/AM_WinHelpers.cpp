// Small shared services of the platform layer: readable error texts, natural name order as file
// managers sort, and a 32-bit bitmap of an editor graphic for mouse cursors.
#include "foundation/AM_WinHelpers.h"

#include "foundation/AM_Log.h"
#include "sdk/win32/ErrorText.h"
#include "sdk/win32/NaturalOrder.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iterator>
#include <utf8.h>
#include <utf8proc.h>
#include <vector>

namespace {
constexpr int kFacilityItf = 4;

// The text case-folded beyond ASCII ("Ärger" and "ärger" alike); invalid UTF-8 stays as it is.
std::string foldedCase(std::string_view text) {
    bool ascii = true;
    for (char c : text)
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii) return std::string(text);
    utf8proc_uint8_t* folded = nullptr;
    const utf8proc_ssize_t length = utf8proc_map(
        reinterpret_cast<const utf8proc_uint8_t*>(text.data()), static_cast<utf8proc_ssize_t>(text.size()),
        &folded, static_cast<utf8proc_option_t>(UTF8PROC_CASEFOLD | UTF8PROC_COMPOSE | UTF8PROC_STABLE));
    if (length < 0 || !folded) {
        std::free(folded);
        return std::string(text);
    }
    std::string out(reinterpret_cast<const char*>(folded), static_cast<std::size_t>(length));
    std::free(folded);
    return out;
}
} // namespace

std::string AM_hresultToString(std::int32_t code) {
    const int facility = (static_cast<std::uint32_t>(code) >> 16) & 0x1FFF;
    if (facility == kFacilityItf)
        return "FACILITY_ITF - This error is interface specific.  No further information is available.";
    return win32::systemErrorText(code);
}

int AM_compareNatural(std::string_view a, std::string_view b) {
    return win32::compareNatural(foldedCase(a), foldedCase(b));
}

int AM_compareNaturalWide(std::u16string_view a, std::u16string_view b) {
    try {
        std::string na, nb;
        utf8::utf16to8(a.begin(), a.end(), std::back_inserter(na));
        utf8::utf16to8(b.begin(), b.end(), std::back_inserter(nb));
        return AM_compareNatural(na, nb);
    } catch (const std::exception&) {
        // Broken surrogates: fall back to the order of the code units.
        return a.compare(b) < 0 ? -1 : a.compare(b) > 0 ? 1 : 0;
    }
}

std::unique_ptr<win32::Bitmap> AM_createDIBSection(const AM_DIBSource& graphic,
                                                   std::optional<std::pair<float, float>> size) {
    const float fw = size ? size->first : graphic.getWidth();
    const float fh = size ? size->second : graphic.getHeight();
    // Cut to integers; sizes out of range are refused by createBitmap below.
    const auto cut = [](float v) {
        return (v >= 1.0f && v < static_cast<float>(win32::kMaxBitmapSide + 1)) ? static_cast<int>(v) : 0;
    };
    const int width = cut(fw), height = cut(fh);
    std::unique_ptr<win32::Bitmap> bitmap = win32::createBitmap(width, height);
    if (!bitmap) {
        AM_printMessage("ERROR AM_createDIBSection: could not create a %d x %d bitmap", width, height);
        return nullptr;
    }
    const std::size_t stride = bitmap->strideBytes();
    std::vector<std::uint8_t> drawn(stride * static_cast<std::size_t>(height), 0);
    graphic.drawInto(drawn.data(), width, height, stride);

    for (int r = 0; r < height; ++r) {
        // Bitmap row r counts from the bottom; the drawing's rows count from the top.
        const std::uint8_t* from = drawn.data() + static_cast<std::size_t>(height - 1 - r) * stride;
        std::uint8_t* to = bitmap->row(r);
        for (int x = 0; x < width; ++x, from += 4, to += 4) {
            const unsigned a = from[3];
            if (a == 0) {
                std::memset(to, 0, 4);
                continue;
            }
            // Rounded division by 255 keeps full-scale colour at full alpha exact.
            for (int c = 0; c < 3; ++c)
                to[c] = static_cast<std::uint8_t>((from[c] * a + 127) / 255);
            to[3] = static_cast<std::uint8_t>(a);
        }
    }
    return bitmap;
}
