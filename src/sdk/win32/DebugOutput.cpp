#include "sdk/win32/DebugOutput.h"

#include <cstdio>
#include <mutex>

namespace win32 {
namespace {
std::mutex hookMutex;
DebugOutputHook currentHook = nullptr;
void* currentUser = nullptr;
} // namespace

void outputDebugString(const char* text) {
    if (!text) return;
    {
        std::lock_guard<std::mutex> lock(hookMutex);
        if (currentHook) {
            currentHook(text, currentUser);
            return;
        }
    }
    std::fputs(text, stderr);
}

void setDebugOutputHook(DebugOutputHook hook, void* user) {
    std::lock_guard<std::mutex> lock(hookMutex);
    currentHook = hook;
    currentUser = user;
}

} // namespace win32
