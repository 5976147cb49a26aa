// The system's readable text for an error number (errno values on Linux).
#pragma once

#include <string>

namespace win32 {

// The C library's text for the code; empty when it knows none.
std::string systemErrorText(int code);

} // namespace win32
