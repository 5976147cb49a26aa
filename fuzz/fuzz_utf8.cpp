// UTF-8 decoding, code-page conversion and cutting at grapheme boundaries on arbitrary bytes.
// The two truncations are documented to throw utfcpp's exceptions on invalid UTF-8; anything else
// thrown, a read past the text or a cut that is not a prefix within its limit is a fault.
#include "foundation/AM_Utf8.h"

#include <utf8.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace {

void checkCut(std::string_view text, std::size_t limit) {
    try {
        const std::string cut = AM_STD::truncateUTF8(text, limit);
        if (limit > 0 && cut.size() >= limit) std::abort();
        if (!utf8::is_valid(cut.begin(), cut.end())) std::abort();
    } catch (const utf8::exception&) {
        if (utf8::is_valid(text.begin(), text.end())) std::abort(); // valid text must never be refused
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t limit = data[0];
    // A NUL-terminated copy of exactly the input: the decoder must stop at the terminator.
    std::unique_ptr<char[]> text(new char[size]);
    std::memcpy(text.get(), data + 1, size - 1);
    text[size - 1] = '\0';
    for (const char* p = text.get(); *p;) {
        int length = 0;
        AM_STD::decodeUTF8(p, &length);
        if (length < 1 || length > 4) std::abort();
        for (int k = 1; k < length; ++k)
            if (p[k] == '\0') std::abort(); // the terminator was consumed
        p += length;
    }

    const std::string_view view(text.get(), size - 1);
    for (int page : {AM_STD::kCodePageMacRoman, AM_STD::kCodePageWindows1252}) {
        const std::string converted = AM_STD::toUTF8(view, page);
        if (!utf8::is_valid(converted.begin(), converted.end())) std::abort();
        checkCut(converted, limit); // converted text is valid: the cut must succeed
        try {
            const std::string shortCut = AM_STD::truncateUTF8Short(converted);
            if (shortCut.size() > 30 || converted.compare(0, shortCut.size(), shortCut) != 0) std::abort();
        } catch (const utf8::exception&) {
            std::abort();
        }
    }
    checkCut(view, limit);
    try {
        const std::string shortCut = AM_STD::truncateUTF8Short(view);
        if (shortCut.size() > 30 || view.compare(0, shortCut.size(), shortCut) != 0) std::abort();
    } catch (const utf8::exception&) {
    }
    return 0;
}
