// Parameter texts and start-up defaults as the format adapters hand them to hosts.
#include "plugin/AM_HostParameters.h"

#include "engineroot/AM_AudioMan.h"
#include "params/AM_ParameterText.h"
#include "params/ParameterInfo.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>
#include <strings.h>

namespace AM_HostParameters {

namespace {

// Turns parameter values into host texts and back, and keeps the values captured at start-up.
// valueNamesOf fetches the name table that both directions take as an argument. Both count steps
// from the record's minimum and round with floor(x + 0.5), so a step's text and its value agree.
// AM_StartupValues is indexed by published index and answers with the caller's fallback until
// capture has run.
std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// The view points into the name table and copies nothing. The length is bounded by the slot, which
// may lack a terminating zero; i must be below the table's count.
std::string_view nameAt(const ValueNames& names, std::int32_t i) {
    const char* slot = names.names[i];
    return trimmed(std::string_view(slot, strnlen(slot, sizeof(AM_NameSlot))));
}

// The position of the name the text spells: exactly first, then ignoring letter case.
std::int32_t positionOfName(const ValueNames& names, std::string_view text) {
    // An empty text is turned away so that it cannot match a blank name.
    if (names.names == nullptr || text.empty()) return -1;
    for (std::int32_t i = 0; i < names.count; ++i)
        if (nameAt(names, i) == text) return i;
    // A second pass, so an exact match further down beats a looser one above it: with "a" and "A"
    // in the table, "A" gives 1, not 0.
    for (std::int32_t i = 0; i < names.count; ++i) {
        const std::string_view name = nameAt(names, i);
        if (name.size() == text.size() && strncasecmp(name.data(), text.data(), text.size()) == 0) return i;
    }
    return -1;
}

bool isStepped(const ParameterInfo& record) {
    return record.kind() == AM_ParamKind::kInteger || record.kind() == AM_ParamKind::kReference;
}

double clampToRecord(const ParameterInfo& record, double value) {
    // A record may have its minimum above its maximum, and std::clamp needs its bounds in order.
    const double lo = std::min(record.minValue, record.maxValue),
                 hi = std::max(record.minValue, record.maxValue);
    value = std::clamp(value, lo, hi);
    // Steps start at the minimum, not at 0: from 0.5 to 3, the value 2.2 becomes 2.5. Rounding 3
    // gives 3.5, which the second clamp brings back to 3.
    if (isStepped(record))
        value = std::clamp(std::floor(value - record.minValue + 0.5) + record.minValue, lo, hi);
    return value;
}

} // namespace

ValueNames valueNamesOf(AM_AudioMan& engine, const ParameterInfo& record, std::int32_t publishedIndex) {
    ValueNames result;
    if (record.kind() != AM_ParamKind::kInteger) return result;
    const std::int32_t n = engine.getParameterValueNames(publishedIndex, result.names, true);
    // A count above 0 therefore implies a table, which lets valueToText test the count alone.
    result.count = result.names != nullptr ? std::max(n, 0) : 0;
    return result;
}

void valueToText(const ParameterInfo& record, const ValueNames& names, double value, char* buffer,
                 std::uint32_t size) {
    if (buffer == nullptr || size == 0) return;
    if (names.count > 0 && std::isfinite(value)) {
        // With minimum 1 the value 2.6 gives floor(2.1) = 2, the third name.
        const double position = std::floor(value - record.minValue + 0.5);
        if (position >= 0.0 && position < names.count) {
            const char* name = names.names[static_cast<std::int32_t>(position)];
            // One byte is kept for the zero: a buffer of 8 takes at most 7 characters of the name.
            const std::size_t n = std::min<std::size_t>(strnlen(name, sizeof(AM_NameSlot)), size - 1);
            std::memcpy(buffer, name, n);
            buffer[n] = 0;
            return;
        }
    }
    // A stepped parameter shows the step its value plays, so the text reads back to that step (a
    // value beyond the range keeps its own number).
    if (isStepped(record) && std::isfinite(value))
        value = std::floor(value - record.minValue + 0.5) + record.minValue;
    AM_ParameterText::format(record, value, buffer, size);
}

bool textToValue(const ParameterInfo& record, const ValueNames& names, const char* text, double& value) {
    if (text == nullptr) return false;
    const std::string_view t = trimmed(text);
    // Names come before numbers: with minimum 0 and the names "1", "2" and "4", the text "2" means
    // position 1 and so the value 1.
    if (const std::int32_t position = positionOfName(names, t); position >= 0) {
        value = clampToRecord(record, record.minValue + position);
        return true;
    }
    double read = 0.0;
    // On failure the caller's value is left untouched.
    if (!AM_ParameterText::parse(record, t, read)) return false;
    value = clampToRecord(record, read);
    return true;
}

} // namespace AM_HostParameters

void AM_StartupValues::capture(AM_AudioMan& engine) {
    const std::int32_t n = std::max(engine.getNumParameters(true), 0);
    values.assign(static_cast<std::size_t>(n), 0.0f);
    for (std::int32_t i = 0; i < n; ++i)
        values[static_cast<std::size_t>(i)] = engine.getParameterValue(i, true);
}

double AM_StartupValues::valueOf(std::int32_t publishedIndex, double fallback) const {
    if (publishedIndex < 0 || static_cast<std::size_t>(publishedIndex) >= values.size()) return fallback;
    const double v = values[static_cast<std::size_t>(publishedIndex)];
    // A captured value that is NaN or infinite also gives the fallback.
    return std::isfinite(v) ? v : fallback;
}
