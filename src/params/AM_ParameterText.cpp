// A parameter's own text from the unit its record names; see the header.
#include "params/AM_ParameterText.h"

#include "foundation/AM_NumberText.h"
#include "params/ParameterInfo.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace AM_ParameterText {

namespace {

// How the number is written: after it ("50%"), after it and a space ("4 steps"), before it ("/2",
// "Snap 2"); Hz turning to kHz and ms to s from 1000 on; a count of sixteenths as a note value.
enum class Shown { kSuffix, kWord, kPrefix, kHertz, kMillis, kKeys, kNote };

struct Unit {
    const char* code;
    std::uint8_t scale; // ParameterInfo::unitScale: 0 for the quantity itself, else unique
    Shown shown;
    const char* unit;
    // The shown quantity of a stored value and back; nullptr (scale 0): the value itself.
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
// A lag lane covers 99 % of a step in 2^v - 1 hundredths of a second.
double lagMillis(double v) {
    return 10.0 * (std::exp2(v) - 1.0);
}
double lagValue(double ms) {
    return ms >= 0.0 ? std::log2(ms / 10.0 + 1.0) : NAN;
}
double powerFactor(double v) {
    return std::exp2(v);
}
double factorPower(double f) {
    return f > 0.0 ? std::log2(f) : NAN;
}
double doublePercent(double v) {
    return 200.0 * v;
}
double percentHalved(double p) {
    return p / 200.0;
}
// Snapshot 1 is position 0; the morph wraps, so position 8 ("Snap 9") plays snapshot 1 again, but
// its text stays its own so that it reads back to 8.
constexpr double kSnapshotCount = 8.0;
double snapshotNumber(double v) {
    return v + 1.0;
}
double snapshotPosition(double n) {
    return n >= 1.0 && n <= kSnapshotCount + 1.0 ? n - 1.0 : NAN;
}

constexpr Unit kUnits[] = {
    {kPercent, 0, Shown::kSuffix, "%", nullptr, nullptr},
    {kDecibel, 0, Shown::kSuffix, "dB", nullptr, nullptr},
    {kHertz, 0, Shown::kHertz, "Hz", nullptr, nullptr},
    {kMillis, 0, Shown::kMillis, "ms", nullptr, nullptr},
    {kSemitones, 0, Shown::kSuffix, "st", nullptr, nullptr},
    {kCents, 0, Shown::kSuffix, "ct", nullptr, nullptr},
    {kOctaves, 0, Shown::kSuffix, "oct", nullptr, nullptr},
    {kSixteenths, 0, Shown::kNote, "/16", nullptr, nullptr},
    {kTimes, 0, Shown::kSuffix, "x", nullptr, nullptr},
    {kSteps, 0, Shown::kWord, "steps", nullptr, nullptr},
    {kSnapshots, 0, Shown::kWord, "snaps", nullptr, nullptr},
    {kDivisor, 0, Shown::kPrefix, "/", nullptr, nullptr},
    {kVoices, 0, Shown::kWord, "voices", nullptr, nullptr},
    {kKeyMask, 0, Shown::kKeys, "keys", nullptr, nullptr},
    {kHalfDecibel, 1, Shown::kSuffix, "dB", halfDecibels, doubleDecibels},
    {kPitch, 2, Shown::kHertz, "Hz", pitchToHertz, hertzToPitch},
    {kPitchLow, 3, Shown::kHertz, "Hz", pitchLowToHertz, hertzToPitchLow},
    {kEnvelopeTime, 4, Shown::kMillis, "ms", envelopeMillis, envelopeValue},
    {kPowerSeconds, 5, Shown::kMillis, "ms", powerMillis, powerValue},
    {kLagTime, 6, Shown::kMillis, "ms", lagMillis, lagValue},
    {kPowerTimes, 7, Shown::kSuffix, "x", powerFactor, factorPower},
    {kDoublePercent, 8, Shown::kSuffix, "%", doublePercent, percentHalved},
    {kSnapshot, 9, Shown::kPrefix, "Snap", snapshotNumber, snapshotPosition},
};

// A scale is known by its code alone: no two rows share one, and only the scaled rows have one.
constexpr bool scalesAreUnique() {
    for (const Unit& a : kUnits) {
        if ((a.scale != 0) != (a.toShown != nullptr)) return false;
        for (const Unit& b : kUnits)
            if (&a != &b && a.scale != 0 && a.scale == b.scale) return false;
    }
    return true;
}
static_assert(scalesAreUnique());

// A text must read back to its value within half a hundredth (what hosts rely on when they type
// a shown text back): as many decimals as the shown quantity's slope asks, at most six.
constexpr double kResolution = 0.01;
constexpr int kMostDecimals = 6;

std::string_view shownUnitOf(const ParameterInfo& record) {
    return std::string_view(record.unit, strnlen(record.unit, sizeof record.unit));
}

const Unit* unitOf(const ParameterInfo& record) {
    const std::string_view shown = shownUnitOf(record);
    for (const Unit& u : kUnits)
        if (u.scale == record.unitScale && shown == u.unit) return &u;
    return nullptr;
}

int decimalsFor(double slope) {
    const double step = kResolution * std::fabs(slope);
    if (!(step > 0.0)) return kMostDecimals;
    if (!std::isfinite(step) || step >= 1.0) return 0;
    return std::clamp(static_cast<int>(std::ceil(-std::log10(step) - 1e-9)), 0, kMostDecimals);
}

// "%.*f" without the zeros after the point that say nothing ("50.00" -> "50", "2.50" -> "2.5"),
// with the unit where it is shown.
void writeNumber(char* out, std::size_t size, double value, int decimals, Shown shown, const char* unit) {
    char number[64];
    AM_NumberText::format(number, sizeof number, "%.*f", decimals, value);
    std::string text(number);
    if (text.find('.') != std::string::npos) {
        while (!text.empty() && text.back() == '0')
            text.pop_back();
        if (!text.empty() && text.back() == '.') text.pop_back();
    }
    if (text == "-0") text = "0";
    const std::string_view name(unit);
    if (shown == Shown::kPrefix) { // a word stands apart ("Snap 2"), a sign does not ("/2")
        const bool word = !name.empty() && std::isalpha(static_cast<unsigned char>(name.back()));
        AM_NumberText::format(out, size, word ? "%s %s" : "%s%s", unit, text.c_str());
    } else if (shown == Shown::kWord) { // "1 step", "4 steps"
        const bool one = text == "1" || text == "-1";
        const std::string said(one && name.size() > 1 && name.back() == 's' ? name.substr(0, name.size() - 1)
                                                                            : name);
        AM_NumberText::format(out, size, "%s %s", text.c_str(), said.c_str());
    } else {
        AM_NumberText::format(out, size, "%s%s", text.c_str(), unit);
    }
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// The twelve keys of a key mask, bit k the key k semitones above C.
constexpr std::uint32_t kEveryKey = 0xFFFu;
constexpr const char* kKeyMaskNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

void writeKeyMask(char* out, std::size_t size, double value) {
    const std::uint32_t mask = static_cast<std::uint32_t>(std::clamp(std::floor(value + 0.5), 0.0, 4095.0));
    if (mask == 0 || mask == kEveryKey) {
        AM_NumberText::format(out, size, "%s", "all");
        return;
    }
    std::string text;
    for (int k = 0; k < 12; ++k)
        if (mask & (1u << k)) text += (text.empty() ? "" : " ") + std::string(kKeyMaskNames[k]);
    AM_NumberText::format(out, size, "%s", text.c_str());
}

// Note names apart by spaces or commas, a sharp or flat after the letter; false on anything else.
bool readKeyMask(std::string_view text, double& value) {
    std::uint32_t mask = 0;
    std::size_t i = 0;
    constexpr int kLetterKeys[7] = {9, 11, 0, 2, 4, 5, 7}; // A B C D E F G
    while (i < text.size()) {
        const char c = text[i];
        if (c == ' ' || c == ',' || c == '\t') {
            ++i;
            continue;
        }
        const int letter = std::toupper(static_cast<unsigned char>(c)) - 'A';
        if (letter < 0 || letter > 6) return false;
        int key = kLetterKeys[letter];
        if (++i < text.size() && (text[i] == '#' || text[i] == 'b')) key += text[i++] == '#' ? 1 : -1;
        mask |= 1u << ((key + 12) % 12);
    }
    if (mask == 0) return false;
    value = mask == kEveryKey ? 0.0 : static_cast<double>(mask);
    return true;
}

// A whole count of sixteenths as the note value a musician writes ("1/4", "3/16", "1/1"); any
// other count as that many sixteenths ("4.1 16ths"), never a fraction over a fraction.
constexpr const char* kSixteenthsWord = "16ths";
void writeNoteValue(char* out, std::size_t size, double sixteenths) {
    const double whole = std::floor(sixteenths + 0.5);
    if (std::fabs(sixteenths - whole) < 0.005 && whole >= 1.0 && whole < 1e6) {
        auto top = static_cast<std::int64_t>(whole), bottom = std::int64_t{16};
        while (top % 2 == 0 && bottom > 1)
            top /= 2, bottom /= 2;
        AM_NumberText::format(out, size, "%lld/%lld", static_cast<long long>(top),
                              static_cast<long long>(bottom));
        return;
    }
    writeNumber(out, size, sixteenths, decimalsFor(1.0), Shown::kSuffix, "");
    const std::string number(out);
    AM_NumberText::format(out, size, "%s %s", number.c_str(), kSixteenthsWord);
}

// The count of sixteenths in what follows a note value's first number: "/4" of "1/4" (a whole
// note is 16), "16ths" or nothing (the count itself). False on anything else.
bool readNoteValue(std::string_view rest, double top, double& value) {
    rest = trimmed(rest);
    if (rest.empty() || rest == kSixteenthsWord || rest == "16th") {
        value = top;
        return true;
    }
    if (rest.front() != '/') return false;
    const std::string below(trimmed(rest.substr(1)));
    double bottom = 0.0;
    if (AM_NumberText::parseDouble(below, bottom) != below.size() || !(bottom > 0.0)) return false;
    const double count = top * 16.0 / bottom;
    if (!std::isfinite(count)) return false;
    value = count;
    return true;
}

bool startsWithCaseless(std::string_view text, std::string_view start) {
    if (text.size() < start.size()) return false;
    for (std::size_t i = 0; i < start.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) !=
            std::tolower(static_cast<unsigned char>(start[i])))
            return false;
    return true;
}

} // namespace

void setUnit(ParameterInfo& record, const char* code) {
    std::memset(record.unit, 0, sizeof record.unit);
    record.unitScale = 0;
    for (const Unit& u : kUnits) {
        if (code == nullptr || std::strcmp(code, u.code) != 0) continue;
        std::memcpy(record.unit, u.unit, std::min(std::strlen(u.unit), sizeof record.unit - 1));
        record.unitScale = u.scale;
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
    if (unit->shown == Shown::kKeys) {
        writeKeyMask(out, size, value);
        return;
    }
    if (unit->shown == Shown::kNote) {
        writeNoteValue(out, size, value);
        return;
    }
    const char* suffix = unit->unit;
    const bool thousands = unit->shown == Shown::kHertz || unit->shown == Shown::kMillis;
    if (thousands && std::fabs(shown) >= 1000.0) {
        shown /= 1000.0, slope /= 1000.0;
        suffix = unit->shown == Shown::kHertz ? "kHz" : "s";
    }
    writeNumber(out, size, shown, decimalsFor(slope), unit->shown, suffix);
}

bool parse(const ParameterInfo& record, std::string_view text, double& value) {
    const Unit* unit = unitOf(record);
    std::string number(trimmed(text));
    if (unit != nullptr && unit->shown == Shown::kKeys) {
        if (startsWithCaseless(number, "all") && number.size() == 3) {
            value = 0.0;
            return true;
        }
        double mask = 0.0;
        if (!number.empty() && std::isdigit(static_cast<unsigned char>(number[0])) &&
            AM_NumberText::parseDouble(number, mask) == number.size() && mask >= 0.0 && mask <= 4095.0) {
            value = std::floor(mask + 0.5);
            return true;
        }
        return readKeyMask(number, value);
    }
    if (unit != nullptr && unit->shown == Shown::kPrefix && startsWithCaseless(number, unit->unit))
        number = std::string(trimmed(std::string_view(number).substr(std::strlen(unit->unit))));
    for (char& c : number)
        if (c == ',') c = '.';
    double read = 0.0;
    const std::size_t used = AM_NumberText::parseDouble(number, read);
    if (used == 0 || !std::isfinite(read)) return false;
    if (unit == nullptr) {
        value = read;
        return true;
    }
    const std::string_view suffix = trimmed(std::string_view(number).substr(used));
    if (unit->shown == Shown::kNote) return readNoteValue(suffix, read, value);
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
