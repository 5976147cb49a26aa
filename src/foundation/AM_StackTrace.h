// The call stack of the calling thread as text, one line per frame, and the log call built on it.
#pragma once

#include <string>

namespace AM_STD {

// Frames from the caller of this function outwards, each line " N# name at file:line" or
// " N# name in module" (the address in hexadecimal when no name is known), each ending in '\n'.
std::string stackTraceText();

// Logs stackTraceText() of the caller as one message.
void printStackTrace();

} // namespace AM_STD
