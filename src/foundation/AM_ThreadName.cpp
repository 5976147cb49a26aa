// Naming the calling thread for debuggers and system tools, keeping the full name for logs.
#include "foundation/AM_ThreadName.h"

#include "sdk/win32/ThreadName.h"

namespace AM_STD {
namespace {
std::string& currentName() {
    thread_local std::string name;
    return name;
}
} // namespace

void setThreadName(std::string_view name) {
    currentName() = std::string(name);
    win32::setCurrentThreadName(name); // a refusal is not visible without a debugger either
}

const std::string& threadName() {
    return currentName();
}

} // namespace AM_STD
