// The text a failed assertion throws (as const char*), or "" when the call did not throw one.
#pragma once

#include <functional>
#include <string>

namespace ktest {

inline std::string assertionText(const std::function<void()>& f) {
    try {
        f();
    } catch (const char* text) {
        return text;
    }
    return "";
}

} // namespace ktest
