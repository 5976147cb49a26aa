// The window tests' own X server: a private Xvfb started once per test process on a display number
// it picks itself, so the tests run the same on a machine with no display and never draw on the
// developer's screen. DISPLAY points at it while the tests run.
#pragma once

#include <string>

namespace ktest {

// Starts the server on first use; false (with the reason in *why) when Xvfb cannot start.
bool ensureXvfb(std::string* why = nullptr);

} // namespace ktest
