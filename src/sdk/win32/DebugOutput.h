// Debugger output: where the log goes when no log file is open.
// On Linux there is no debugger to listen, and a plug-in's standard error is the host's terminal:
// texts reach standard error only once the log asks for it; tests install a capture hook.
#pragma once

namespace win32 {

// Receives every text written to the debugger output while installed.
using DebugOutputHook = void (*)(const char* text, void* user);

// Writes text as it stands (no line end is added). Safe from any thread.
void outputDebugString(const char* text);

// Whether texts without a hook go to standard error (off at start: they are dropped).
void setDebugOutputToStderr(bool on);
bool debugOutputToStderr();

// Installs a hook that receives the texts instead of standard error; nullptr restores standard error.
void setDebugOutputHook(DebugOutputHook hook, void* user);

} // namespace win32
