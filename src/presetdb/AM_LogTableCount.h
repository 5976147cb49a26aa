// One statistics line of the preset library: a label and the count a one-value SELECT gives.
#pragma once

#include "presetdb/AM_Sqlite.h"

namespace AM_Presets {

// Logs "%s%s:%d" (indent, label, count), or "counting %s failed with error:%s." on an error.
void logTableCount(const char* indent, const char* label, const char* sql,
                   const AM_Sqlite::Connection& connection);

} // namespace AM_Presets
