// UTF-8 text to a wide path string.
#include "graphics/AM_WidePath.h"

#include "foundation/AM_Utf8.h"

#include <filesystem>

std::wstring AM_toWidePath(std::string_view narrow) {
    try {
        const std::u8string utf8(narrow.begin(), narrow.end());
        return std::filesystem::path(utf8).wstring();
    } catch (const std::exception&) {
        // Malformed UTF-8: decoded character by character (logged), never thrown at the caller.
        const std::string text(narrow);
        std::wstring out;
        for (std::size_t i = 0; i < text.size();) {
            int length = 1;
            out += static_cast<wchar_t>(AM_STD::decodeUTF8(text.c_str() + i, &length));
            i += static_cast<std::size_t>(length > 0 ? length : 1);
        }
        return out;
    }
}
