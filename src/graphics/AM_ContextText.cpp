// Text fitted to a width and wrapped into a rectangle, on top of the subclass's measuring and
// drawing. Characters are UTF-8 code points, so a shortened text never ends in half a character.
#include "graphics/AM_Context.h"

#include "foundation/AM_Log.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Byte offsets of every code point's start, plus the text's end.
std::vector<std::size_t> codePointStarts(const std::string& text) {
    // Bytes of the form 10xxxxxx continue a character and are skipped. A single two-byte character
    // gives {0, 2} and empty text gives {0}, so the size is the number of characters plus one.
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) starts.push_back(i);
    starts.push_back(text.size());
    return starts;
}

} // namespace

float AM_Context::getTextWidthInUnits(const std::string& text) {
    return scale != 0.0f ? getTextWidth(text.c_str()) / scale : 0.0f;
}

// The result lives in the context's textBuffer, so the next call overwrites it. Null counts as
// empty text, and text up to 8 units wider than width is not shortened.
const char* AM_Context::fitTextMiddle(const char* text, float width) {
    const std::string all = text ? text : "";
    std::string result;
    const float w = getTextWidth(all.c_str());
    if (width >= w - 8.0f) {
        result = all;
    } else {
        const std::vector<std::size_t> starts = codePointStarts(all);
        const int length = static_cast<int>(starts.size()) - 1;
        const double fit = static_cast<double>(length) * width / (w - 8.0f);
        // Estimates from the average character width how many characters fit. With 20 characters,
        // w = 108 and width = 50, p is 10: 5 from the head, three dots and 2 from the tail.
        const int p = std::isfinite(fit) ? static_cast<int>(std::clamp(fit, -1.0, 1.0e6)) : 0;
        auto head = [&](int n) { return all.substr(0, starts[n]); };
        auto tail = [&](int n) { return all.substr(starts[length - n]); };
        if (p >= length)
            result = all;
        else if (p >= 8)
            result = head(p / 2) + "..." + tail(p / 2 - 3 + (p % 2));
        else if (p >= 1)
            result = head(p);
    }
    // At most 255 bytes, cut only at a character's start.
    std::size_t n = std::min<std::size_t>(result.size(), sizeof(textBuffer) - 1);
    while (n > 0 && n < result.size() && (static_cast<unsigned char>(result[n]) & 0xC0) == 0x80)
        --n;
    // n is at most one less than the buffer size, so clearing it all also supplies the terminating
    // zero.
    std::memset(textBuffer, 0, sizeof(textBuffer));
    std::memcpy(textBuffer, result.data(), n);
    return textBuffer;
}

std::string AM_Context::fitTextLeft(const char* text, float width) {
    const std::string all = text ? text : "";
    const std::vector<std::size_t> starts = codePointStarts(all);
    std::string result = all;
    std::size_t dropped = 0;
    // Measures again after each dropped character, because the dots take up room too. If nothing
    // fits, the loop ends with the dots alone.
    while (width < getTextWidth(result.c_str()) - 8.0f && dropped + 1 < starts.size()) {
        ++dropped;
        result = "..." + all.substr(starts[dropped]);
    }
    return result;
}

float AM_Context::drawTextWrapped(const char* text, const AM_Rect& r, int alignment, float lh) {
    pushClipRect();
    intersectClipRect(r);
    const char* t = text ? text : "";
    // A line is drawn if its top lies above this limit. With r.y = 0, height 55 and lh 20 the
    // limit is 45, so the line at 40 is drawn and the clip cuts its lower part.
    const float limit = r.y + r.height - lh / 2.0f;
    float y = r.y;
    float used = 0.0f;
    std::size_t pos = 0;
    for (int lines = 0;; ++lines) {
        if (lines >= 2000) {
            AM_printMessage("lots of iterations...");
            break;
        }
        std::string line;
        int lastBlank = -1;
        std::size_t i = pos;
        bool textEnds = false;
        while (true) {
            const char ch = t[i];
            if (ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n' || ch == '\0') {
                // The width is measured only where a word ends. A word too wide for the rectangle
                // with no space before it stays whole and is clipped.
                if (getTextWidthInUnits(line) > r.width) {
                    if (lastBlank >= 0) {
                        line.resize(static_cast<std::size_t>(lastBlank));
                        // The line holds the bytes from pos on, so lastBlank is also an offset
                        // into the text. The extra 1 swallows the space at which the line was
                        // broken.
                        i = pos + static_cast<std::size_t>(lastBlank) + 1;
                    }
                    break;
                }
            }
            if (ch == '\0') {
                textEnds = true;
                break;
            }
            if (ch == '\r' || ch == '\n') {
                ++i;
                const char pair = ch == '\r' ? '\n' : '\r';
                // A return and a newline in either order count as one line end, while two equal
                // ones count as two.
                if (t[i] == pair) ++i;
                break;
            }
            if (ch == ' ') lastBlank = static_cast<int>(line.size());
            line += ch;
            ++i;
            if (line.size() >= 127) break;
        }
        if (i == pos) break; // nothing consumed
        if (y < limit) drawText(line.c_str(), {r.x, y, r.width, lh}, alignment);
        y += lh;
        used += lh;
        pos = i;
        // Text that finishes with a line end stops here and gets no empty line after it.
        if (y > limit || textEnds || t[pos] == '\0') break;
    }
    popClipRect();
    return used;
}

void AM_Context::drawTextDirect(const char* text, const AM_Rect& rect, int alignment) {
    if (!pixels) drawText(text, rect, alignment);
}
