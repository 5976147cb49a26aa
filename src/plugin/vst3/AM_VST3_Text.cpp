// UTF-8 <-> UTF-16 at the VST3 boundary (see AM_VST3_Text.h).
#include "plugin/vst3/AM_VST3_Text.h"

#include "sdk/win32/TextConversion.h"

namespace AM_VST3_Text {

void toUtf16(const char* text, Steinberg::char16* out, std::size_t capacity) {
    if (out == nullptr || capacity == 0) return;
    const std::u16string wide = win32::multiByteToWide(text != nullptr ? text : "");
    std::size_t n = wide.size() < capacity - 1 ? wide.size() : capacity - 1;
    // A high surrogate without its partner would be an invalid text.
    if (n > 0 && n < wide.size() && wide[n - 1] >= 0xD800 && wide[n - 1] <= 0xDBFF) --n;
    for (std::size_t i = 0; i < n; ++i)
        out[i] = wide[i];
    out[n] = 0;
}

std::string toUtf8(const Steinberg::char16* text, std::size_t capacity) {
    if (text == nullptr) return {};
    std::size_t n = 0;
    while (n < capacity && text[n] != 0)
        ++n;
    return win32::wideToMultiByte(std::u16string_view(text, n));
}

} // namespace AM_VST3_Text
