// Thread names for debuggers and system tools. The system keeps at most 15 bytes; the full name
// is kept for the calling thread so that logs and displays show it whole.
#pragma once

#include <string>
#include <string_view>

namespace AM_STD {

// Names the calling thread (every named thread of ours names itself when it starts).
void setThreadName(std::string_view name);

// The full name given to the calling thread, empty when it was never named.
const std::string& threadName();

} // namespace AM_STD
