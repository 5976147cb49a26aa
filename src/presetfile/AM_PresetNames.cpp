// Names in preset texts: legacy module and source names, "module:parameter" references, translation
// of saved source indices to the current list, and escaping of meta values.
#include "presetfile/AM_PresetNames.h"

#include "foundation/AM_STD_Text.h"
#include "params/ParameterInfo.h"

#include <cstring>
#include <strings.h>

namespace AM_PresetNames {

namespace {

std::string withoutSpaces(std::string_view s) {
    std::string out;
    for (char c : s)
        if (c != ' ') out += c;
    return out;
}

// The sizes are compared first because a string_view is not zero-terminated; strncasecmp then
// reads exactly n characters of it.
bool equalNoCase(std::string_view a, const char* b) {
    const std::size_t n = std::strlen(b);
    return a.size() == n && strncasecmp(a.data(), b, n) == 0;
}

// Two-way renames of sources whose names changed between versions, applied in this order.
constexpr const char* kPrimaryRenames[][2] = {
    {"ArpModulator", "ArpMod"},  {"Pressure", "ATouch"}, {"KeyFollow", "KeyFol"},
    {"Voice", "StackVoice"},     {"ADSR1", "Env1"},      {"ADSR2", "Env2"},
    {"ADSR3", "Env3"},           {"ADSR4", "Env4"},      {"BreathCtrl", "Control A"},
    {"Expression", "Control B"}, {"Breath", "CtrlA"},    {"Xpress", "CtrlB"},
};
constexpr const char* kEnvelopeRenames[][2] = {
    {"ADSR1", "Env1"},
    {"ADSR2", "Env2"},
    {"ADSR3", "Env3"},
    {"ADSR4", "Env4"},
};

template <std::size_t N> void applyTwoWay(std::string& name, const char* const (&table)[N][2]) {
    // Every row is tried on the result of the rows before it. No name occurs in two rows of a
    // table, so a name is swapped at most once; a repeated name would be mapped again.
    for (const auto& pair : table) {
        if (name == pair[0])
            name = pair[1];
        else if (name == pair[1])
            name = pair[0];
    }
}

int findExact(std::string_view name, const SourceList& list, bool alsoWithoutSpaces) {
    for (int i = 0; i < list.count; ++i) {
        const char* n = list.name(i);
        if (!n) continue;
        if (name == n) return i;
        // Lets a name already stripped of its spaces, such as "Env1", match a list entry written
        // "Env 1".
        if (alsoWithoutSpaces && name == withoutSpaces(n)) return i;
    }
    return -1;
}

} // namespace

// The result refers either to a literal or to the argument's own text, so it must not outlive the
// argument.
std::string_view currentModuleName(std::string_view name) {
    if (name == "COsc1") return "OSC1";
    if (name == "COsc2") return "OSC2";
    return name;
}

bool splitReference(std::string_view value, std::string_view& module, std::string_view& parameter) {
    // Only the first 8 characters are searched, so a module name has at most 7. "OSC1:Vol" splits
    // at 4 into "OSC1" and "Vol"; a colon further on belongs to the value. Without a colon the
    // outputs stay untouched.
    const std::string_view head = value.substr(0, 8);
    const std::size_t colon = head.rfind(':');
    if (colon == std::string_view::npos) return false;
    module = value.substr(0, colon);
    parameter = value.substr(colon + 1);
    return true;
}

int resolvePrimarySource(std::string_view name, const SourceList& list, std::string* changedName) {
    for (int i = 0; i < list.count; ++i) {
        const char* n = list.name(i);
        // The unchanged name goes first, ignoring case, so a name the current list knows is never
        // renamed: a listed "Env1" is found before the table would turn it into "ADSR1".
        // changedName is not written on this path.
        if (n && equalNoCase(name, n)) return i;
    }
    std::string changed = withoutSpaces(name);
    applyTwoWay(changed, kPrimaryRenames);
    int found = findExact(changed, list, true);
    if (found < 0) {
        // Last resort after the renames. "Key Follow 2" has become "KeyFollow2" and is tried as
        // "KeyFollow". "Voice" has already been swapped to "StackVoice", so both spellings must be
        // caught to reach "Constant".
        if (changed == "KeyFollow2")
            changed = "KeyFollow";
        else if (changed == "StackVoice" || changed == "VoiceStack" || changed == "Voice")
            changed = "Constant";
        found = findExact(changed, list, false);
    }
    if (changedName) *changedName = changed;
    return found;
}

// Case matters here, unlike in the primary list. The name is tried as given, then without spaces,
// then with the envelope names swapped, so an exact entry takes precedence.
int resolveSecondarySource(std::string_view name, const SourceList& list) {
    int found = findExact(name, list, false);
    if (found >= 0) return found;
    std::string changed = withoutSpaces(name);
    found = findExact(changed, list, false);
    if (found >= 0) return found;
    applyTwoWay(changed, kEnvelopeRenames);
    return findExact(changed, list, false);
}

std::string modulePresetSectionLine(std::string_view line) {
    std::string out(line);
    // Removes at most three trailing characters up to "@", which takes in digits, blanks, line
    // ends and "=": "Amp=12" becomes "Amp". The cast keeps bytes above 127 from counting as
    // negative and being removed.
    for (int i = 0; i < 3 && !out.empty() && static_cast<unsigned char>(out.back()) <= '@'; ++i)
        out.pop_back();
    out += '\n';
    return out;
}

int translateSelector(int value, std::uint32_t flags, float maxValue, const SourceTables& tables,
                      int currentPrimaryCount, bool& exceeds) {
    exceeds = false;
    // A selector of the secondary list is translated through that table alone: passing it through
    // the primary table first would map it by the wrong list.
    if (flags & AM_ParamFlag::kRangeSelectable) {
        const int length = static_cast<int>(tables.secondary.size());
        // An index outside the saved table falls back to 0, the first entry, and exceeds stays
        // false.
        return value >= 0 && value < length ? tables.secondary[static_cast<std::size_t>(value)] : 0;
    }
    if (!(flags & AM_ParamFlag::kModSource)) return value;
    const int length = static_cast<int>(tables.primary.size());
    if (value >= 0 && value < length) return tables.primary[static_cast<std::size_t>(value)];
    if (value > length) {
        // Saved after the end of the saved list: sources added since sit before it now.
        const long shifted = static_cast<long>(value) + currentPrimaryCount - length;
        if (shifted > static_cast<long>(maxValue)) return 0;
        exceeds = true;
        return static_cast<int>(shifted);
    }
    // The value just past the saved list is not shifted: it is returned as it is, with exceeds
    // set.
    if (value == length) exceeds = true;
    return value; // negative values ("none") are never used as an index
}

std::string escapeMetaValue(std::string_view value) {
    // Escaping comes first, so that the backslash added below is not itself escaped.
    const std::string escaped = AM_STD::escape(value);
    std::string out;
    out.reserve(escaped.size());
    for (std::size_t i = 0; i < escaped.size(); ++i) {
        out += escaped[i];
        if (escaped[i] == '*' && i + 1 < escaped.size() && escaped[i + 1] == '/') out += '\\';
    }
    return out;
}

std::string unescapeMetaValue(std::string_view value) {
    std::string s;
    s.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        // All three characters must be present. Skipping two here and one in the loop header steps
        // over the whole sequence.
        if (value[i] == '*' && i + 2 < value.size() && value[i + 1] == '\\' && value[i + 2] == '/') {
            s += "*/";
            i += 2;
            continue;
        }
        s += value[i];
    }
    // The reverse order of escapeMetaValue: the added backslash has to be gone before unescape
    // runs, or it would be read as the start of an escape sequence.
    return AM_STD::unescape(s);
}

} // namespace AM_PresetNames
