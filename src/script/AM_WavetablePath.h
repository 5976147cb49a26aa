// Where a wavetable reference's path leads. The path comes from presets, so it is only ever joined
// to the wavetable folder when it stays below it: no root, no drive or share name, no "..".
#pragma once

#include "script/AM_WavetableRef.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

struct AM_Wavetable;

// True for a non-empty relative path without a root ("/..." or "\..."), a root name ("C:",
// "\\server") or a ".." element; '/' and '\' both separate elements.
bool AM_isContainedWavetablePath(const char* relative);

// The folder joined with the relative path (UTF-8), or nothing when the path is refused (logged).
std::optional<std::filesystem::path> AM_wavetableFile(const std::filesystem::path& folder,
                                                      const char* relative);

// Loads the file a kind-0 reference names below the folder into the record (codes of
// AM_WavLoader::loadWavetable). A refused path loads nothing and answers 1, like a missing file;
// either way the reference's source becomes 0 ("file not found").
std::int32_t AM_loadReferencedWavetable(AM_Wavetable& record, AM_WavetableRef& ref,
                                        const std::filesystem::path& folder);
