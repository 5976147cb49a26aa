// Captures the debugger output and points the log sink at a fresh desktop folder for one test.
// Header-only so that it links with whichever layer's test executable includes it.
#pragma once

#include "foundation/AM_LogControl.h"
#include "sdk/win32/DebugOutput.h"
#include "support/TempDir.h"

#include <filesystem>
#include <string>
#include <vector>

namespace ktest {

class LogCapture {
public:
    // Resets the sink (counter, first-use search) with desktop() as the desktop folder.
    LogCapture() {
        AM_LogControl::reset(desktop_.path());
        win32::setDebugOutputHook(&LogCapture::hook, this);
    }
    ~LogCapture() {
        win32::setDebugOutputHook(nullptr, nullptr);
        AM_LogControl::reset();
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::filesystem::path& desktop() const { return desktop_.path(); }
    // Every text passed to the debugger output, in order.
    const std::vector<std::string>& parts() const { return parts_; }
    std::string joined() const {
        std::string all;
        for (const auto& p : parts_) all += p;
        return all;
    }
    bool contains(const std::string& fragment) const { return joined().find(fragment) != std::string::npos; }
    void clear() { parts_.clear(); }

private:
    static void hook(const char* text, void* user) { static_cast<LogCapture*>(user)->parts_.emplace_back(text); }
    TempDir desktop_;
    std::vector<std::string> parts_;
};

} // namespace ktest
