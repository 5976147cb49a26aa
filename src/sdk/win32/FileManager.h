// "Show in the file manager": opens the folder that holds an item with xdg-open.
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

// Replaces the launcher (tests); nullptr restores the one that spawns the program.
void setProgramLauncher(ProgramLauncher launcher, void* user);

} // namespace win32
