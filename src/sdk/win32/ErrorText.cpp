// The system's readable text for an error number (errno values on Linux).
#include "sdk/win32/ErrorText.h"

#include <cstring>

namespace win32 {

std::string systemErrorText(int code) {
    char buffer[256] = {};
    // The GNU form returns the text, which may or may not be in the buffer.
    const char* text = strerror_r(code, buffer, sizeof buffer);
    if (!text) return {};
    std::string out(text);
    if (out.rfind("Unknown error", 0) == 0) return {};
    return out;
}

} // namespace win32
