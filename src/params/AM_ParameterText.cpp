// A parameter's own text from the unit its record names; see the header.
#include "params/AM_ParameterText.h"

#include "foundation/AM_NumberText.h"
#include "params/ParameterInfo.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

namespace AM_ParameterText {

namespace {

// How the number is written: with its unit after it, Hz turning to kHz and ms to s from 1000 on.
enum class Shown { kSuffix, kHertz, kMillis };

struct Unit {
    const char* code;
    Shown shown;
    const char* suffix;
    // The shown quantity of a stored value and back; nullptr: the value itself.
    double (*toShown)(double);
    double (*fromShown)(double);
};

double pitchToHertz(double v) {
    return 440.0 * std::exp2((v - 69.0) / 12.0);
}
double hertzToPitch(double f) {
    return f > 0.0 ? 69.0 + 12.0 * std::log2(f / 440.0) : NAN;
}
double pitchLowToHertz(double v) {
    return pitchToHertz(v - 24.0);
}
double hertzToPitchLow(double f) {
    return hertzToPitch(f) + 24.0;
}
// The envelope's stage time: the distance to the target shrinks to 1 % in 20 s x (v / 100)^3.
double envelopeMillis(double v) {
    return 20000.0 * std::pow(std::max(v, 0.0) * 0.01, 3.0);
}
double envelopeValue(double ms) {
    return ms >= 0.0 ? 100.0 * std::cbrt(ms / 20000.0) : NAN;
}
double halfDecibels(double v) {
    return 0.5 * v;
}
double doubleDecibels(double db) {
    return 2.0 * db;
}
double powerMillis(double v) {
    return 1000.0 * std::exp2(v);
}
double powerValue(double ms) {
    return ms > 0.0 ? std::log2(ms / 1000.0) : NAN;
}

constexpr Unit kUnits[] = {
    {kPercent, Shown::kSuffix, "%", nullptr, nullptr},
    {kDecibel, Shown::kSuffix, "dB", nullptr, nullptr},
    {kHalfDecibel, Shown::kSuffix, "dB", halfDecibels, doubleDecibels},
    {kHertz, Shown::kHertz, "Hz", nullptr, nullptr},
    {kMillis, Shown::kMillis, "ms", nullptr, nullptr},
    {kSemitones, Shown::kSuffix, "st", nullptr, nullptr},
    {kCents, Shown::kSuffix, "ct", nullptr, nullptr},
    {kOctaves, Shown::kSuffix, "oct", nullptr, nullptr},
    {kSixteenths, Shown::kSuffix, "/16", nullptr, nullptr},
    {kPitch, Shown::kHertz, "Hz", pitchToHertz, hertzToPitch},
    {kPitchLow, Shown::kHertz, "Hz", pitchLowToHertz, hertzToPitchLow},
    {kEnvelopeTime, Shown::kMillis, "ms", envelopeMillis, envelopeValue},
    {kPowerSeconds, Shown::kMillis, "ms", powerMillis, powerValue},
};

// A text must read back to its value within half a hundredth (what hosts rely on when they type
// a shown text back): as many decimals as the shown quantity's slope asks, at most six.
constexpr double kResolution = 0.01;
constexpr int kMostDecimals = 6;

// The unit field: the shown unit, and after its terminator the scale's name (empty without one).
std::string_view shownUnitOf(const ParameterInfo& record) {
    return std::string_view(record.unit, strnlen(record.unit, sizeof record.unit));
}
std::string_view scaleOf(const ParameterInfo& record) {
    const std::size_t at = shownUnitOf(record).size() + 1;
    if (at >= sizeof record.unit) return {};
    return std::string_view(record.unit + at, strnlen(record.unit + at, sizeof record.unit - at));
}

const Unit* unitOf(const ParameterInfo& record) {
    const std::string_view shown = shownUnitOf(record), scale = scaleOf(record);
    for (const Unit& u : kUnits)
        if (shown == u.suffix && scale == (u.toShown ? u.code : "")) return &u;
    return nullptr;
}

int decimalsFor(double slope) {
    const double step = kResolution * std::fabs(slope);
    if (!(step > 0.0)) return kMostDecimals;
    if (!std::isfinite(step) || step >= 1.0) return 0;
    return std::clamp(static_cast<int>(std::ceil(-std::log10(step) - 1e-9)), 0, kMostDecimals);
}

// "%.*f" without the zeros after the point that say nothing ("50.00" -> "50", "2.50" -> "2.5").
void writeNumber(char* out, std::size_t size, double value, int decimals, const char* suffix) {
    char number[64];
    AM_NumberText::format(number, sizeof number, "%.*f", decimals, value);
    std::string text(number);
    if (text.find('.') != std::string::npos) {
        while (!text.empty() && text.back() == '0')
            text.pop_back();
        if (!text.empty() && text.back() == '.') text.pop_back();
    }
    if (text == "-0") text = "0";
    AM_NumberText::format(out, size, "%s%s", text.c_str(), suffix);
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

} // namespace

void setUnit(ParameterInfo& record, const char* code) {
    std::memset(record.unit, 0, sizeof record.unit);
    for (const Unit& u : kUnits) {
        if (code == nullptr || std::strcmp(code, u.code) != 0) continue;
        const std::size_t n = std::strlen(u.suffix);
        std::memcpy(record.unit, u.suffix, n);
        if (u.toShown)
            std::memcpy(record.unit + n + 1, u.code,
                        std::min(std::strlen(u.code), sizeof record.unit - n - 2));
        return;
    }
}

bool hasUnit(const ParameterInfo& record) {
    return unitOf(record) != nullptr;
}

void format(const ParameterInfo& record, double value, char* out, std::size_t size) {
    if (out == nullptr || size == 0) return;
    out[0] = 0;
    const Unit* unit = unitOf(record);
    if (std::fabs(value) < 0.005) value = 0.0; // no "-0.00"
    if (unit == nullptr || !std::isfinite(value)) {
        AM_NumberText::format(out, size, "%.2f", value);
        return;
    }
    double shown = value, slope = 1.0;
    if (unit->toShown) {
        constexpr double h = 1e-3;
        shown = unit->toShown(value);
        slope = (unit->toShown(value + h) - unit->toShown(value - h)) / (2.0 * h);
    }
    if (!std::isfinite(shown)) { // a value far beyond any range: its plain number
        AM_NumberText::format(out, size, "%.2f", value);
        return;
    }
    const char* suffix = unit->suffix;
    if (unit->shown != Shown::kSuffix && std::fabs(shown) >= 1000.0) {
        shown /= 1000.0, slope /= 1000.0;
        suffix = unit->shown == Shown::kHertz ? "kHz" : "s";
    }
    writeNumber(out, size, shown, decimalsFor(slope), suffix);
}

bool parse(const ParameterInfo& record, std::string_view text, double& value) {
    std::string number(trimmed(text));
    for (char& c : number)
        if (c == ',') c = '.';
    double read = 0.0;
    const std::size_t used = AM_NumberText::parseDouble(number, read);
    if (used == 0 || !std::isfinite(read)) return false;
    const Unit* unit = unitOf(record);
    if (unit == nullptr) {
        value = read;
        return true;
    }
    const std::string_view suffix = trimmed(std::string_view(number).substr(used));
    if (unit->shown == Shown::kHertz &&
        (suffix.rfind("kHz", 0) == 0 || suffix.rfind("khz", 0) == 0 || suffix == "k"))
        read *= 1000.0;
    if (unit->shown == Shown::kMillis && (suffix == "s" || suffix == "sec")) read *= 1000.0;
    if (unit->fromShown) read = unit->fromShown(read);
    if (!std::isfinite(read)) return false;
    value = read;
    return true;
}

} // namespace AM_ParameterText
