// Conversions at the Windows text boundary: where Windows converts between its ANSI code page and
// UTF-16 (WideCharToMultiByte / MultiByteToWideChar with CP_ACP), our ANSI code page is UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace win32 {

// UTF-16 to UTF-8. An unpaired surrogate becomes U+FFFD, as Windows does.
std::string wideToMultiByte(std::u16string_view text);

// UTF-8 to UTF-16. Each invalid or truncated byte sequence becomes one U+FFFD.
std::u16string multiByteToWide(std::string_view text);

// UTF-8 to UTF-16 as the dialogs hand texts to the platform: invalid or truncated sequences are
// dropped, characters above U+FFFF become surrogate pairs.
std::u16string utf8ToWideSkippingInvalid(std::string_view text);

} // namespace win32
