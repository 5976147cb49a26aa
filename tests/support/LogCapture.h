// Captures the debugger output and points the log sink at a fresh desktop folder for one test.
// Header-only so that it links with whichever layer's test executable includes it. Texts may arrive
// from any thread; read them once the threads that log have finished.
#pragma once

#include "foundation/AM_Log.h"
#include "foundation/AM_LogControl.h"
#include "sdk/win32/DebugOutput.h"
#include "support/TempDir.h"

#include <filesystem>
#include <mutex>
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
    // Every text passed to the debugger output, in order. Lines the audio thread raised are written
    // out first, as the idle work would.
    std::vector<std::string> parts() const {
        AM_flushAudioThreadLog();
        std::lock_guard<std::mutex> lock(mutex_);
        return parts_;
    }
    std::string joined() const {
        AM_flushAudioThreadLog();
        std::lock_guard<std::mutex> lock(mutex_);
        std::string all;
        for (const auto& p : parts_)
            all += p;
        return all;
    }
    // Number of times a literal fragment occurs in the joined text.
    int count(const std::string& fragment) const {
        const std::string all = joined();
        int n = 0;
        for (std::size_t at = all.find(fragment); at != std::string::npos;
             at = all.find(fragment, at + fragment.size()))
            ++n;
        return n;
    }
    bool contains(const std::string& fragment) const { return joined().find(fragment) != std::string::npos; }
    // Messages logged through the sink since the capture began or was last cleared (a long message
    // arrives in several parts but counts once).
    int messages() const { return AM_LogControl::messageCount(); }
    void clear() {
        AM_flushAudioThreadLog();
        std::lock_guard<std::mutex> lock(mutex_);
        parts_.clear();
        AM_LogControl::setMessageCount(0);
    }

private:
    static void hook(const char* text, void* user) {
        auto* self = static_cast<LogCapture*>(user);
        std::lock_guard<std::mutex> lock(self->mutex_);
        self->parts_.emplace_back(text);
    }
    TempDir desktop_;
    mutable std::mutex mutex_;
    std::vector<std::string> parts_;
};

} // namespace ktest
