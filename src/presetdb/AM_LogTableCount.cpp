// logTableCount: one statistics line of the preset library, a label and the count of a one-value SELECT.
#include "presetdb/AM_LogTableCount.h"

#include "foundation/AM_Log.h"

#include <string>

namespace AM_Presets {

void logTableCount(const char* indent, const char* label, const char* sql,
                   const AM_Sqlite::Connection& connection) {
    try {
        const auto count = static_cast<int>(AM_Sqlite::queryInt(connection, sql));
        AM_printMessage("%s%s:%d", indent, label, count);
    } catch (const std::exception& e) {
        AM_printMessage("counting %s failed with error:%s.", label, std::string(e.what()));
    }
}

} // namespace AM_Presets
