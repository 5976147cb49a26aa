// Texts at the VST3 boundary: UTF-8 inside, terminated UTF-16 in the host's String128 fields.
#pragma once

#include "sdk/vst3/vst3_types.h"

#include <cstddef>
#include <string>

namespace AM_VST3_Text {

// Writes text as UTF-16 into out (capacity units, terminator included); never splits a pair.
void toUtf16(const char* text, Steinberg::char16* out, std::size_t capacity);
// At most capacity units of a terminated UTF-16 text, as UTF-8.
std::string toUtf8(const Steinberg::char16* text, std::size_t capacity);

} // namespace AM_VST3_Text
