// Debugger output: where the log goes when no log file is open.
// On Linux this is the standard error stream; tests install a capture hook.
#pragma once

namespace win32 {

// Receives every text written to the debugger output while installed.
using DebugOutputHook = void (*)(const char* text, void* user);

// Writes text as it stands (no line end is added). Safe from any thread.
void outputDebugString(const char* text);

// Installs a hook that receives the texts instead of standard error; nullptr restores standard error.
void setDebugOutputHook(DebugOutputHook hook, void* user);

} // namespace win32
