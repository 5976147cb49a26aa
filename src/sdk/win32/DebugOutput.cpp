// Debugger output, where the log goes when no log file is open: standard error when asked for, and
// a capture hook for tests.
#include "sdk/win32/DebugOutput.h"

#include <atomic>
#include <cstdio>
#include <mutex>

namespace win32 {
namespace {
std::mutex hookMutex;
DebugOutputHook currentHook = nullptr;
void* currentUser = nullptr;
std::atomic<bool> toStderr{false};
} // namespace

void setDebugOutputToStderr(bool on) {
    toStderr.store(on, std::memory_order_relaxed);
}
bool debugOutputToStderr() {
    return toStderr.load(std::memory_order_relaxed);
}

void outputDebugString(const char* text) {
    if (!text) return;
    {
        std::lock_guard<std::mutex> lock(hookMutex);
        if (currentHook) {
            currentHook(text, currentUser);
            return;
        }
    }
    if (toStderr.load(std::memory_order_relaxed)) std::fputs(text, stderr);
}

void setDebugOutputHook(DebugOutputHook hook, void* user) {
    std::lock_guard<std::mutex> lock(hookMutex);
    currentHook = hook;
    currentUser = user;
}

} // namespace win32
