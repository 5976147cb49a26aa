// How every format shows a published parameter to its host: the display text of a value, the
// value a typed text stands for, and the defaults a fresh instance really has.
#pragma once

#include "foundation/AM_NameSlot.h"

#include <cstdint>
#include <vector>

class AM_AudioMan;
struct ParameterInfo;

namespace AM_HostParameters {

// The value names of an integer parameter (none for other kinds): count 0 when it has none.
struct ValueNames {
    const AM_NameSlot* names = nullptr;
    std::int32_t count = 0;
};
ValueNames valueNamesOf(AM_AudioMan& engine, const ParameterInfo& record, std::int32_t publishedIndex);

// The display text: the value's name when it has one, else the parameter's own text (its unit,
// AM_ParameterText; two decimals without one), always with a '.', whatever locale the host set: for
// a stepped parameter the step the value plays, and never a negative zero. Writes at most size - 1
// characters.
void valueToText(const ParameterInfo& record, const ValueNames& names, double value, char* buffer,
                 std::uint32_t size);

// The plain value a text stands for: one of the value names (blanks around it and letter case
// aside), else a number ("0,5" and "1e3" read as 0.5 and 1000) in the unit the text shows, a
// "kHz" or "s" after it scaling it, any other text after it ignored,
// clamped to the range and, for integer parameters, to a whole step. False for a text without a
// number and for numbers that are no finite value.
bool textToValue(const ParameterInfo& record, const ValueNames& names, const char* text, double& value);

} // namespace AM_HostParameters

// The value of every published parameter right after start-up (the built-in state and any user
// default preset applied): what "reset to default" must give back in a host. Filled on the main
// thread once the engine is engaged; read on any thread afterwards.
class AM_StartupValues {
public:
    void capture(AM_AudioMan& engine);
    // The start-up value of a published parameter; fallback before capture or for unknown indexes.
    double valueOf(std::int32_t publishedIndex, double fallback) const;

private:
    std::vector<float> values;
};
