// The plain exports the product's installer calls beside the format entry points: the build
// number, the names of the plug-ins in the library, a write-permission test, a shortcut resolver,
// a log hook and a test hook. Wide texts are the platform's wchar_t, converted to UTF-8 here.
//
// Threads: any; resolveShortcut answers from a process-wide buffer that its next call overwrites.
#pragma once

#include <cstdint>

extern "C" {
// 13510 on every call; the same number ends the name of the VST2 block entry.
__attribute__((visibility("default"))) std::int32_t getBuildNo();
// The name of plug-in definition n; "" (and a log line) for an n beyond the definitions. The
// symbol is "getPlugName"; the C++ name differs from the engine's own query of that name.
__attribute__((visibility("default"))) const char*
AM_Installer_getPlugName(std::int32_t n) __asm__("getPlugName");
__attribute__((visibility("default"))) void postInstall();
// 1 when the user may write into the nearest existing folder of path, else 0.
__attribute__((visibility("default"))) std::int32_t checkWritePermissions(const wchar_t* path);
// The target of the shortcut (a symbolic link) at path, or "" for a file that is no link.
__attribute__((visibility("default"))) const char* resolveShortcut(const wchar_t* path);
// Logs "HELLO WORLD!".
__attribute__((visibility("default"))) void Function1();
// Logs "Log: " and the text.
__attribute__((visibility("default"))) void Function2(const wchar_t* text);
}
