// The patch-wide parameter table of the voice module (37 records) and its value-name lists.
#pragma once

#include "foundation/AM_NameSlot.h"
#include "params/ParameterInfo.h"

#include <cstdint>

namespace Korvane_OscTable {

// Record i (0..36), built once per process; null beyond.
const ParameterInfo* record(std::int32_t index);
// The value names of record i and their count; count 0 and null where it has none.
std::int32_t valueNames(std::int32_t index, const AM_NameSlot*& names);

} // namespace Korvane_OscTable
