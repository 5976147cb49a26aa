// A look at a preset database file, opened for reading only, before it is opened for use: whether
// another program holds it locked, and whether SQLite's quick check finds it damaged. A damaged
// file is moved aside unchanged, so the index can be built again from the preset files.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace AM_Presets {

struct DatabaseProbe {
    enum class Result { kSound, kMissing, kLocked, kDamaged };
    Result result = Result::kSound;
    std::string what; // SQLite's message or the quick check's first finding
};

// Waits at most waitMs for another connection's lock. A file the probe cannot judge (it cannot
// be opened, for example) is called sound: opening it for use reports what is wrong.
DatabaseProbe probeDatabase(const std::filesystem::path& file, int waitMs);

// Renames file to "<file>.damaged" (or "<file>.damaged2" ... where that is taken) with its "-wal",
// "-shm" and "-journal" companions beside it; the new path of the file, or nothing when the file
// itself could not be moved.
std::optional<std::filesystem::path> keepDamagedAside(const std::filesystem::path& file);

} // namespace AM_Presets
