// Names in preset texts: legacy module and modulation-source names, "module:parameter" values,
// and the translation of saved source indices between the list a preset was saved with and the
// current one.
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace AM_PresetNames {

// Largest "#nm"/"#nv" count the reader accepts; real lists hold a few dozen sources.
constexpr int kMaxSourceTable = 1024;

// "COsc1" and "COsc2" are read as "OSC1" and "OSC2"; any other name is returned unchanged.
std::string_view currentModuleName(std::string_view name);

// Splits "module:parameter" at the last ':' among its first 8 characters. False without one.
bool splitReference(std::string_view value, std::string_view& module, std::string_view& parameter);

// A current source list, read by index.
struct SourceList {
    int count = 0;
    std::function<const char*(int)> name;
};

// Index in the current list of a source saved under name with "#ms", -1 when no rule resolves it.
// changedName receives the name as the rules left it (for the log line).
int resolvePrimarySource(std::string_view name, const SourceList& list, std::string* changedName = nullptr);
// The same for "#mv" against the secondary list.
int resolveSecondarySource(std::string_view name, const SourceList& list);

// A "#cm=" line of a module preset: up to three trailing characters at or below '@' (digits, the
// line feed) removed, then one line feed appended, so "#cm=ENV1\n" becomes "#cm=ENV\n".
std::string modulePresetSectionLine(std::string_view line);

// Translation of saved source indices, one table per "#nm"/"#nv" block.
struct SourceTables {
    std::vector<int> primary; // index saved -> index now; empty: no table
    std::vector<int> secondary;
    int primaryFill = 0;
    int secondaryFill = 0;
};

// What the reader does with an integer value of a source selector (flags 0x10 / 0x400000).
// exceeds is set when the saved value lies at or above the saved list's end and is kept.
int translateSelector(int value, std::uint32_t flags, float maxValue, const SourceTables& tables,
                      int currentPrimaryCount, bool& exceeds);

// Meta values: AM_STD's escapes plus "*\/" for "*/", so that no value can close the comment
// around the meta block; and the reverse.
std::string escapeMetaValue(std::string_view value);
std::string unescapeMetaValue(std::string_view value);

// The integer a stored float stands for in value lines, selector tables and record numbers.
inline int roundValue(float v) {
    return static_cast<int>(std::lround(static_cast<double>(v)));
}

} // namespace AM_PresetNames
