// The file of the module (shared library or program) that holds this code, as the system
// loader recorded it.
#pragma once

#include <filesystem>
#include <optional>

namespace win32 {

// The override when one is set, else the loader's path of the module holding this code.
std::optional<std::filesystem::path> modulePath();

// Tests point the module path at a fake plug-in file; nothing (std::nullopt) restores the loader's answer.
void setModulePathOverride(std::optional<std::filesystem::path> path);

} // namespace win32
