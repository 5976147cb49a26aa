// Collects everything written to the debugger output while it lives.
#pragma once

#include "sdk/win32/DebugOutput.h"

#include <mutex>
#include <string>

namespace ktest {

class CapturedDebugOutput {
public:
    CapturedDebugOutput() { win32::setDebugOutputHook(&CapturedDebugOutput::receive, this); }
    ~CapturedDebugOutput() { win32::setDebugOutputHook(nullptr, nullptr); }
    CapturedDebugOutput(const CapturedDebugOutput&) = delete;
    CapturedDebugOutput& operator=(const CapturedDebugOutput&) = delete;

    std::string text() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return text_;
    }
    // Number of times a literal fragment occurs.
    int count(const std::string& fragment) const {
        std::string t = text();
        int n = 0;
        for (std::size_t at = t.find(fragment); at != std::string::npos; at = t.find(fragment, at + fragment.size()))
            ++n;
        return n;
    }
    bool contains(const std::string& fragment) const { return count(fragment) > 0; }
    void clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        text_.clear();
    }

private:
    static void receive(const char* text, void* user) {
        auto* self = static_cast<CapturedDebugOutput*>(user);
        std::lock_guard<std::mutex> lock(self->mutex_);
        self->text_ += text;
    }
    mutable std::mutex mutex_;
    std::string text_;
};

} // namespace ktest
