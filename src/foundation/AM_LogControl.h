// Control of the log sink's process state, for tests only: the sink otherwise keeps its counter,
// its log file and its first-use search for the life of the process.
//
// Where the log goes: at first use the sink opens "Korvane.data.log" in the user's state folder
// ($XDG_STATE_HOME/Korvane, else ~/.local/state/Korvane; into its "tavr-log" folder when the user
// made one). With KORVANE_LOG=stderr in the environment every line also goes to standard error;
// otherwise nothing does. At each process's first use and past 4 MiB the file becomes
// "Korvane.data.log.1" (older ones move up to ".9", the oldest goes) and a new file starts; a line
// from the audio thread that repeats the one before it is written as a count.
#pragma once

#include <filesystem>
#include <optional>

namespace AM_LogControl {

// Closes the log file (when one is open), clears the counter and arms the first-use search again.
// desktop, when given, replaces the log folder for the search, and there the file is only used when
// it (or the "tavr-log" folder) exists beforehand; without it the real one is used.
void reset(std::optional<std::filesystem::path> desktop = std::nullopt);

// From now on every message goes to the debugger output (a hook, when installed), none to a file.
void useDebuggerOutputOnly();

// Sets the message counter, so the cap can be reached without 100000 messages.
void setMessageCount(int count);

// The size past which the log file moves to "<name>.1" and a new one starts (4 MiB until reset).
void setFileSizeCap(long bytes);

// The number of messages counted so far.
int messageCount();

} // namespace AM_LogControl
