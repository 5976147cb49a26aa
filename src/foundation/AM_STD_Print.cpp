// Bounded printing into caller buffers with the log's conversion codes; the text is cut to fit and
// always NUL-terminated.
#include "foundation/AM_STD_Print.h"

#include "foundation/AM_AudioThread.h"
#include "foundation/AM_Log.h"
#include "foundation/AM_STD_Number.h"
#include "foundation/AM_String.h"

#include <cstdio>
#include <string>

namespace AM_STD {
namespace {

// Appends into the caller's buffer, keeping one byte for the NUL; the rest is dropped.
class BoundedText {
public:
    BoundedText(char* out, std::size_t size) : out_(out), capacity_(size - 1) {}
    bool full() const { return length_ >= capacity_; }
    void put(char c) {
        if (length_ < capacity_) out_[length_++] = c;
    }
    void put(const char* text, std::size_t n) {
        for (std::size_t i = 0; i < n && length_ < capacity_; ++i)
            out_[length_++] = text[i];
    }
    void putText(const char* text) {
        while (*text && length_ < capacity_)
            out_[length_++] = *text++;
    }
    int finish() {
        out_[length_] = 0;
        return static_cast<int>(length_);
    }

private:
    char* out_;
    std::size_t capacity_;
    std::size_t length_ = 0;
};

} // namespace

int vsprint(char* target, std::size_t targetSize, const char* format, AM_ArgList& list) {
    if (!target) {
        AM_printMessage("AM_STD::sprintv target NULL");
        return 0;
    }
    if (!format) {
        AM_printMessage("AM_STD::sprintv format NULL");
        return 0;
    }
    if (targetSize == 0) return 0;

    BoundedText out(target, targetSize);
    char number[kDoubleTextSize > kConversionTextSize ? kDoubleTextSize : kConversionTextSize];
    const char* p = format;
    while (*p && !out.full()) {
        if (*p != '%') {
            out.put(*p++);
            continue;
        }
        const char code = p[1];
        if (code == 0) break;
        if (isIntegerCode(code)) {
            out.put(number, static_cast<std::size_t>(integerConversionText(number, code, list.getNextInt())));
            p += 2;
            continue;
        }
        switch (code) {
        case '%':
            out.put('%');
            p += 2;
            break;
        case 's': {
            const auto* text = static_cast<const char*>(list.getNextPtr());
            out.putText(text ? text : "NULL");
            p += 2;
            break;
        }
        case 'S': {
            const auto* string = static_cast<const AM_String*>(list.getNextPtr());
            if (string) {
                const std::string converted = string->ansiText();
                out.put(converted.data(), converted.size());
            } else {
                out.putText("NULL");
            }
            p += 2;
            break;
        }
        case 'f':
            out.put(number, static_cast<std::size_t>(doubleToText(number, list.getNextDouble(), 2)));
            p += 2;
            break;
        case '.': {
            int decimals = 0;
            const char* next = nullptr;
            if (parsePrecision(p + 2, decimals, next)) {
                out.put(number,
                        static_cast<std::size_t>(doubleToText(number, list.getNextDouble(), decimals)));
            } else if (!AM_AudioThread::isCurrent()) { // the audio thread writes nothing
                std::fputs("format mismatch error\n", stdout);
            }
            p = next;
            break;
        }
        case 'v':
        case 'R':
            // Not printed here: the code character is copied as text. Its argument is stepped over
            // so that the conversions after it read their own.
            if (list.readIndex < list.count) ++list.readIndex;
            ++p;
            break;
        default:
            ++p; // the '%' is dropped, the character after it is copied as text
            break;
        }
    }
    return out.finish();
}

} // namespace AM_STD
