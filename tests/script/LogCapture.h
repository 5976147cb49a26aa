// Captures the debugger output (where the log goes in tests) while in scope.
#pragma once

#include "sdk/win32/DebugOutput.h"

#include <string>

namespace ktest {

class LogCapture {
public:
    LogCapture() { win32::setDebugOutputHook(&LogCapture::hook, this); }
    ~LogCapture() { win32::setDebugOutputHook(nullptr, nullptr); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    bool contains(const std::string& fragment) const { return text.find(fragment) != std::string::npos; }

    std::string text;

private:
    static void hook(const char* t, void* self) { static_cast<LogCapture*>(self)->text += t; }
};

} // namespace ktest
