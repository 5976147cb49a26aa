// Collects everything written to the debugger output (where the log goes in tests) while alive.
#pragma once

#include "sdk/win32/DebugOutput.h"

#include <mutex>
#include <string>

namespace ktest {

// Registers itself as the debug output hook on construction and appends each text the hook
// receives to one string, without separators. The hook is a static function, so the instance
// travels through the user pointer. The destructor sets a null hook and restores no earlier one,
// so captures must not overlap.
class DebugOutputCapture {
public:
    DebugOutputCapture() { win32::setDebugOutputHook(&DebugOutputCapture::hook, this); }
    ~DebugOutputCapture() { win32::setDebugOutputHook(nullptr, nullptr); }
    DebugOutputCapture(const DebugOutputCapture&) = delete;
    DebugOutputCapture& operator=(const DebugOutputCapture&) = delete;

    std::string text() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return text_;
    }
    // Searches the copy that text() returns, so the mutex is already released during the search.
    bool contains(const std::string& fragment) const { return text().find(fragment) != std::string::npos; }
    void clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        text_.clear();
    }

private:
    static void hook(const char* text, void* user) {
        auto* self = static_cast<DebugOutputCapture*>(user);
        std::lock_guard<std::mutex> lock(self->mutex_);
        self->text_ += text;
    }
    mutable std::mutex mutex_;
    std::string text_;
};

} // namespace ktest
