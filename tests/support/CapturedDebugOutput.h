// The older name of the debugger-output capture, still included by some tests.
#pragma once

#include "support/DebugOutputCapture.h"

namespace ktest {
using CapturedDebugOutput = DebugOutputCapture;
} // namespace ktest
