// The value texts of an integer parameter, one 32-byte row per whole value from its minimum to its
// maximum, written by the plug-in's formatter. Built only for a range of at most kMaxEntries values
// and never for a maximum below the minimum: such parameters show numbers instead.
#pragma once

#include <cstddef>
#include <cstdint>

class AM_View_Interface;
struct ParameterInfo;

class AM_ValueNameTable {
public:
    static constexpr int32_t kEntrySize = 32;
    static constexpr int32_t kMaxEntries = 4096;

    AM_ValueNameTable() = default;
    ~AM_ValueNameTable() { clear(); }
    AM_ValueNameTable(const AM_ValueNameTable&) = delete;
    AM_ValueNameTable& operator=(const AM_ValueNameTable&) = delete;

    // The entry count a range gets: (int)(maximum - minimum) + 1, or 0 outside the bounds above.
    static int32_t entriesFor(float minimum, float maximum);
    // Rebuilds the table from the parameter (empty when it gets no entries); answers the count.
    int32_t build(AM_View_Interface* vi, const ParameterInfo& info);
    // Rebuilds count rows for minimum, minimum + 1, ...; a count outside 1..kMaxEntries gets none.
    int32_t build(AM_View_Interface* vi, const ParameterInfo& info, float minimum, int32_t count);
    void clear();

    int32_t size() const { return count; }
    bool empty() const { return count == 0; }
    // Row i; nullptr outside 0..size-1.
    const char* at(int32_t i) const;

private:
    char* rows = nullptr;
    int32_t count = 0;
};
