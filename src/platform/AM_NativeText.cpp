// Text rules of the native windows: '&' mnemonics in menu labels, dialog line ends, UTF-8 cuts,
// menu icon premultiply and the bounds of a text input's length.
#include "platform/AM_NativeText.h"

#include "foundation/AM_Utf8.h"

#include <algorithm>

namespace AM_NativeText {

namespace {
// UTF-8 continuation bytes have the top bits 10, so masking with 0xC0 leaves 0x80 for them alone.
bool isContinuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0u) == 0x80u;
}
} // namespace

std::string escapeMenuText(std::string_view text) {
    std::string out;
    out.reserve(text.size() * 2);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '&') {
            out += text[i];
            continue;
        }
        // "a&b" becomes "a&&&b", which parseMenuLabel reads as a shown '&' followed by a marker on
        // b. The extra '&' is added once per run, so "a&&b" gets five, not six.
        if (i == 0 || text[i - 1] != '&') out += '&';
        out += "&&";
    }
    return out;
}

MenuLabel parseMenuLabel(std::string_view label) {
    MenuLabel result;
    for (std::size_t i = 0; i < label.size(); ++i) {
        if (label[i] != '&') {
            result.text += label[i];
            continue;
        }
        // Pairs are taken from the left before a marker is considered, so in "&&&x" the first two
        // show '&' and the third marks x.
        if (i + 1 < label.size() && label[i + 1] == '&') {
            result.text += '&';
            ++i;
            continue;
        }
        // A second marker is dropped too, but the character after it still shows.
        if (i + 1 >= label.size() || result.mnemonicAt >= 0) continue; // a lone trailing '&' shows nothing
        // The offset is taken before the marked character is appended, which the next pass does:
        // "Save &As" gives 5 and the mnemonic 'a'.
        result.mnemonicAt = static_cast<int>(result.text.size());
        int length = 1;
        const std::string rest(label.substr(i + 1)); // the view need not end in a NUL
        char32_t c = AM_STD::decodeUTF8(rest.c_str(), &length);
        if (c >= U'A' && c <= U'Z') c += U'a' - U'A';
        result.mnemonic = c;
    }
    return result;
}

std::string toDialogLineEnds(std::string_view text, std::size_t maxOut) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            // CR LF is one line end already.
            i += (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
            // A line end goes in whole or not at all: "abc", a line feed and "d" give "abc" for a
            // maxOut of 4, and "abc" with CR LF for 5.
            if (out.size() + 2 > maxOut) break;
            out += "\r\n";
            continue;
        }
        // Gathers the lead byte and its continuation bytes, so the limit is tested for the whole
        // character.
        std::size_t end = i + 1;
        while (end < text.size() && isContinuation(text[end]))
            ++end;
        if (out.size() + (end - i) > maxOut) break;
        out.append(text.substr(i, end - i));
        i = end;
    }
    return out;
}

std::string fromDialogLineEnds(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r') {
            out += '\n';
            // The partner of a pair is skipped so that it does not count as a second line end; two
            // equal bytes in a row remain two line ends.
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else if (c == '\n') {
            out += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\r') ++i;
        } else {
            out += c;
        }
    }
    return out;
}

std::string_view cutUtf8(std::string_view text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) return text;
    std::size_t end = maxBytes;
    // The byte at end is the first one left out; while it continues a character, the cut moves
    // back to that character's start. A two-byte character after "a", cut at 2, leaves just "a".
    while (end > 0 && isContinuation(text[end]))
        --end;
    return text.substr(0, end);
}

bool cutToCapacity(std::string_view text, std::size_t capacity, std::string& out) {
    // Text and terminator within capacity - 1 bytes.
    const std::size_t room = capacity >= 2 ? capacity - 2 : 0;
    // A capacity of 8 leaves 6 bytes of text; below 2 the room is 0, as the unsigned subtraction
    // would wrap.
    const std::string_view kept = cutUtf8(text, room);
    out.assign(kept);
    return kept.size() < text.size();
}

void premultiplyIcon(uint32_t* pixels, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const uint32_t p = pixels[i];
        const uint32_t a = p >> 24;
        if (a == 0) {
            pixels[i] = 0;
            continue;
        }
        // The shift divides by 256, so 200 at alpha 128 gives 100 and 255 at alpha 255 gives 254;
        // a colour never exceeds its alpha.
        const uint32_t r = ((p >> 16 & 0xFFu) * a) >> 8;
        const uint32_t g = ((p >> 8 & 0xFFu) * a) >> 8;
        const uint32_t b = ((p & 0xFFu) * a) >> 8;
        pixels[i] = a << 24 | r << 16 | g << 8 | b;
    }
}

int32_t clampInputLength(int32_t maxLength) {
    // A length of 0 or less becomes 1, and 5000 becomes 1024.
    return std::clamp<int32_t>(maxLength, 1, kExchangeBufferSize);
}

} // namespace AM_NativeText
