// The file kinds the system clipboard offers now: the own formats among the CLIPBOARD
// selection's targets. GUI thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <set>

namespace AM_Win {

// Nothing without an X connection; an empty set when no owner answers.
std::optional<std::set<int32_t>> systemClipboardKinds();

} // namespace AM_Win
