// Control of the log sink's process state, for tests only: the sink otherwise keeps its counter,
// its log file and its first-use search for the life of the process.
#pragma once

#include <filesystem>
#include <optional>

namespace AM_LogControl {

// Closes the log file (when one is open), clears the counter and arms the first-use search again.
// desktop, when given, replaces the user's desktop folder for the search; without it the real one is used.
void reset(std::optional<std::filesystem::path> desktop = std::nullopt);

// Sets the message counter, so the cap can be reached without 100000 messages.
void setMessageCount(int count);

// The number of messages counted so far.
int messageCount();

} // namespace AM_LogControl
