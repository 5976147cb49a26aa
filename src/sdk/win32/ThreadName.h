// Thread naming for debuggers and system tools.
#pragma once

#include <string_view>

namespace win32 {

// Linux keeps at most 15 bytes of a thread's system name.
constexpr std::size_t kSystemThreadNameBytes = 15;

// Names the calling thread. The system name is cut to 15 bytes at a UTF-8 character boundary;
// callers that log or show the name keep the full text themselves. Returns false when the system refused.
bool setCurrentThreadName(std::string_view name);

// The system name of the calling thread (at most 15 bytes).
std::string_view currentThreadSystemName(char (&buffer)[16]);

// The cut the system name gets: at most 15 bytes, never splitting a UTF-8 sequence.
std::string_view systemThreadName(std::string_view name);

} // namespace win32
