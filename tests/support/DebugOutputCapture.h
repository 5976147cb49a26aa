// The older name of the debugger-output capture, still used by tests merged from other branches.
#pragma once

#include "support/CapturedDebugOutput.h"

namespace ktest {
using DebugOutputCapture = CapturedDebugOutput;
} // namespace ktest
