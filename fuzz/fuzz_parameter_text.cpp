// A host's typed text read as a parameter value, in every unit: a text that reads gives a finite
// value, and that value, clamped to the range, shows a text that reads again.
// Seeds: fuzz/corpus/fuzz_parameter_text.
#include "params/AM_ParameterText.h"
#include "params/ParameterInfo.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // Each unit with the widest range a parameter of the product gives it.
    struct Unit {
        const char* code;
        float lo, hi;
    };
    const Unit units[] = {{"", -200, 200},     {"%", -200, 200}, {"dB", -48, 48},      {"dB/2", -48, 48},
                          {"Hz", 0, 20000},    {"ms", 0, 20000}, {"st", -150, 150},    {"ct", -100, 100},
                          {"oct", -5, 5},      {"/16", 1, 16},   {"pitch", -150, 150}, {"pitch-24", 30, 150},
                          {"envtime", 0, 100}, {"2^s", -8, 8}};
    for (const Unit& unit : units) {
        ParameterInfo record("P", "Param", AM_ParamKind::kFloat, unit.lo, unit.hi, 0.0f, "");
        AM_ParameterText::setUnit(record, unit.code);
        double value = 0.0;
        if (!AM_ParameterText::parse(record, text, value)) continue;
        if (!std::isfinite(value)) std::abort();
        // The hosts' adapters clamp what they read to the parameter's range; inside it a shown text
        // fits the host's 32 characters and reads back.
        value = std::clamp(value, static_cast<double>(record.minValue), static_cast<double>(record.maxValue));
        char shown[32];
        AM_ParameterText::format(record, value, shown, sizeof shown);
        double again = 0.0;
        if (!AM_ParameterText::parse(record, shown, again)) std::abort();
    }
    return 0;
}
