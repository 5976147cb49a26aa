// Conversions at the Windows text boundary, where the ANSI code page is UTF-8: UTF-16 to UTF-8 and
// back, invalid sequences becoming U+FFFD or skipped.
#include "sdk/win32/TextConversion.h"

#include <cstdint>

namespace win32 {
namespace {

// Both directions pass this through the ordinary encoders, so it comes out as three bytes in UTF-8
// and one unit in UTF-16.
constexpr char32_t kReplacement = 0xFFFD;

// Does no checking of its own: the caller must have replaced surrogates already and keep cp at or
// below 0x10FFFF. U+20AC takes the three-byte branch and gives E2 82 AC.
void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

void appendUtf16(std::u16string& out, char32_t cp) {
    if (cp < 0x10000) {
        out += static_cast<char16_t>(cp);
    } else {
        // Leaves 20 bits, ten for each half: U+1F600 becomes 0xF600, giving D83D and DE00.
        cp -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (cp >> 10));
        out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    }
}

} // namespace

std::string wideToMultiByte(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        // The bounds test comes before the look at the next unit, so a high surrogate at the very
        // end falls through to the replacement branch.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = kReplacement;
        }
        appendUtf8(out, c);
    }
    return out;
}

namespace {

// Invalid or truncated sequences become one U+FFFD each, or are dropped when skipInvalid is set.
std::u16string decodeUtf8(std::string_view text, bool skipInvalid) {
    std::u16string out;
    // Enough for any input, since no sequence yields more UTF-16 units than it has bytes.
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto b = static_cast<unsigned char>(text[i]);
        int more = 0;
        char32_t cp = 0;
        // Smallest code point that needs this length; it exposes overlong forms such as E0 80 80,
        // which decodes to 0.
        char32_t minimum = 0;
        if (b < 0x80) {
            cp = b;
        } else if (b >= 0xC2 && b <= 0xDF) {
            more = 1;
            cp = b & 0x1F;
            minimum = 0x80;
        } else if (b >= 0xE0 && b <= 0xEF) {
            more = 2;
            cp = b & 0x0F;
            minimum = 0x800;
        } else if (b >= 0xF0 && b <= 0xF4) {
            more = 3;
            cp = b & 0x07;
            minimum = 0x10000;
        } else {
            // Stray continuation bytes, C0, C1 and F5 upwards cannot start a sequence, so each
            // counts as one invalid byte.
            if (!skipInvalid) appendUtf16(out, kReplacement);
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        bool ok = true;
        for (int k = 0; k < more; ++k, ++j) {
            if (j >= text.size() || (static_cast<unsigned char>(text[j]) & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (static_cast<unsigned char>(text[j]) & 0x3F);
        }
        if (!ok || cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            if (!skipInvalid) appendUtf16(out, kReplacement);
            // After a broken sequence, decoding resumes at the byte that broke it: E2 82 41 gives
            // one replacement, then 'A'. A complete but forbidden one, such as ED A0 80, is passed
            // over whole.
            i = ok ? j : (j > i + 1 ? j : i + 1);
            continue;
        }
        appendUtf16(out, cp);
        i = j;
    }
    return out;
}

} // namespace

std::u16string multiByteToWide(std::string_view text) {
    return decodeUtf8(text, false);
}

// Dropped bytes leave no gap: 41 FF 42 becomes "AB".
std::u16string utf8ToWideSkippingInvalid(std::string_view text) {
    return decodeUtf8(text, true);
}

} // namespace win32
