// Collects what the log writes to the debugger output while an instance lives. The log sink may
// still write formats unformatted, so tests look for the fixed start of a line, before any %.
#pragma once

#include "sdk/win32/DebugOutput.h"

#include <mutex>
#include <string>

namespace ktest {

class LogLines {
public:
    LogLines() { win32::setDebugOutputHook(collect, this); }
    ~LogLines() { win32::setDebugOutputHook(nullptr, nullptr); }
    LogLines(const LogLines&) = delete;
    LogLines& operator=(const LogLines&) = delete;

    std::string text() {
        std::lock_guard<std::mutex> guard(mutex);
        return all;
    }
    bool contains(const std::string& part) { return text().find(part) != std::string::npos; }
    int count(const std::string& part) {
        std::string t = text();
        int n = 0;
        for (size_t at = t.find(part); at != std::string::npos; at = t.find(part, at + 1)) ++n;
        return n;
    }
    void clear() {
        std::lock_guard<std::mutex> guard(mutex);
        all.clear();
    }

private:
    static void collect(const char* text, void* user) {
        auto* self = static_cast<LogLines*>(user);
        std::lock_guard<std::mutex> guard(self->mutex);
        self->all += text;
    }
    std::mutex mutex;
    std::string all;
};

} // namespace ktest
