// "Show in the file manager" and "open": hand an item to xdg-open.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace win32 {

// Starts a program from an argument vector (no shell); returns 0 or an errno value.
using ProgramLauncher = int (*)(const std::vector<std::string>& argv, void* user);

// Opens the folder that holds the item (the item itself is not selected: xdg-open has no
// such option). Returns 0 when the file manager was started, ENOENT when the item does not
// exist, else the launcher's errno value. Does not wait for the file manager.
int revealInFileManager(const std::filesystem::path& item);

// Opens the item with the user's program for its type (the shell's "open"). Returns 0 when the
// program was started, ENOENT when the item does not exist, else the launcher's errno value.
int openWithDefaultProgram(const std::filesystem::path& item);

// Opens a web address with the user's browser. Only "http://" and "https://" addresses without
// control characters are handed on; others answer EINVAL and start nothing.
int openWebAddress(const std::string& address);

// Replaces the launcher (tests); nullptr restores the one that spawns the program.
void setProgramLauncher(ProgramLauncher launcher, void* user);

} // namespace win32
