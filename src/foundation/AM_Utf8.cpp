// UTF-8 decoding and encoding, conversion from single-byte code pages and cutting a text at a
// grapheme-cluster boundary.
#include "foundation/AM_Utf8.h"

#include "foundation/AM_Log.h"

#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <utf8.h>
#include <utf8proc.h>

namespace AM_STD {
namespace {

constexpr std::size_t kShortLimit = 30;

// The longest beginning of valid UTF-8 text that ends at a grapheme boundary and is at most maxBytes long.
std::string cutAtGrapheme(std::string_view text, std::size_t maxBytes) {
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    const char* it = begin;
    std::size_t cut = 0;
    utf8proc_int32_t state = 0;
    char32_t previous = 0;
    bool first = true;
    while (it != end) {
        const char* here = it;
        const char32_t cp = utf8::next(it, end); // throws on invalid UTF-8
        if (!first && utf8proc_grapheme_break_stateful(static_cast<utf8proc_int32_t>(previous),
                                                       static_cast<utf8proc_int32_t>(cp), &state)) {
            const auto boundary = static_cast<std::size_t>(here - begin);
            if (boundary > maxBytes) break;
            cut = boundary;
        }
        first = false;
        previous = cp;
    }
    if (it == end && text.size() <= maxBytes) cut = text.size();
    return std::string(text.substr(0, cut));
}

} // namespace

char32_t decodeUTF8(const char* text, int* length) {
    const auto c = static_cast<unsigned char>(text[0]);
    int n = 1;
    char32_t cp = c;
    if (c >= 0x80 && c <= 0xBF) {
        AM_printMessage("not a UTF-8 character");
    } else if (c >= 0xC0 && c <= 0xF7) {
        const int more = c <= 0xDF ? 1 : c <= 0xEF ? 2 : 3;
        cp = c & (c <= 0xDF ? 0x1F : c <= 0xEF ? 0x0F : 0x07);
        bool reported = false;
        for (int i = 1; i <= more; ++i) {
            const auto b = static_cast<unsigned char>(text[i]);
            if (b == 0) break; // the sequence ends before the terminating NUL
            if ((b & 0xC0) != 0x80 && !reported) {
                AM_printMessage("not a UTF-8 string");
                reported = true;
            }
            cp = (cp << 6) | (b & 0x3F);
            ++n;
        }
        if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) AM_printMessage("not a UTF-8 string");
    } else if (c >= 0xF8) {
        AM_printMessage("not a UTF-8 character");
        cp = 0xFFFD;
    }
    if (length) *length = n;
    return cp;
}

void appendUTF8(char32_t cp, std::string& out) {
    utf8::append(static_cast<std::uint32_t>(cp), std::back_inserter(out));
}

std::string truncateUTF8Short(std::string_view text) {
    return cutAtGrapheme(text, kShortLimit);
}

std::string truncateUTF8(std::string_view text, std::size_t limit) {
    if (limit == 0) return std::string();
    // Validate first so that bad input throws utfcpp's exception, not utf8proc's error code.
    for (auto it = text.begin(); it != text.end();)
        utf8::next(it, text.end());
    const std::string copy(text);
    utf8proc_uint8_t* nfd = utf8proc_NFD(reinterpret_cast<const utf8proc_uint8_t*>(copy.c_str()));
    std::string normalised = nfd ? std::string(reinterpret_cast<char*>(nfd)) : copy;
    std::free(nfd);
    return cutAtGrapheme(normalised, limit - 1);
}

} // namespace AM_STD
