// The parameter record's constructor and builders (names, unit, depth name), its modulation-source check
// and its short-name match.
#include "params/ParameterInfo.h"

#include "foundation/AM_Log.h"

#include <cstring>
#include <type_traits>

// Builds records in place: the constructor clears the memory, then passes the texts to setNames
// and setUnit, which turn null into empty text and cut what is too long. Each setter changes its
// own object and returns a copy, so in a chain only the last result holds everything. Clearing and
// copying whole records as bytes depends on this assertion.
static_assert(std::is_trivially_copyable_v<ParameterInfo>, "ParameterInfo is copied as a whole");

namespace {

// Copies at most cut characters of text and terminates the copy; dest holds cut + 1 or more.
void copyTextCut(char* dest, const char* text, std::size_t cut) {
    std::size_t n = 0;
    while (n < cut && text[n] != '\0') {
        dest[n] = text[n];
        ++n;
    }
    dest[n] = '\0';
}

} // namespace

ParameterInfo::ParameterInfo(const char* shortName_, const char* longName_, std::uint32_t type_,
                             float minValue_, float maxValue_, float defaultValue_, const char* unit_) {
    // Padding too: records are compared and stored byte-wise.
    std::memset(static_cast<void*>(this), 0, sizeof *this);
    setNames(shortName_, longName_);
    setUnit(unit_);
    type = type_;
    minValue = minValue_;
    maxValue = maxValue_;
    defaultValue = defaultValue_;
    ParamID = 0;
    curvation = 0.5f;
    flags = 0;
    moduleIndex = -1;
    parameterIndex = 0;
    publishedIndex = 0;
    revision = 0;
    extraFlags = 0;
    // Four words of 32 ones let allowsSource accept every source from 0 to 127.
    for (auto& word : allowedSources)
        word = 0xFFFFFFFFu;
    allowedSourcesValid = 0;
    hasAlternativeNames = 0;
}

ParameterInfo ParameterInfo::setNames(const char* shortName_, const char* longName_) {
    if (!shortName_) shortName_ = "";
    if (!longName_) longName_ = "";
    // matchesShortName reads on past the first terminator when hasAlternativeNames is set; the
    // zeroes stop it from finding remains of an older name.
    std::memset(shortName, 0, sizeof shortName);
    // The log starts one character before the cut: eight characters are reported but kept whole,
    // nine lose the last.
    if (std::strlen(shortName_) >= static_cast<std::size_t>(kShortNameCut))
        AM_printMessage("Error! short name is too long!");
    if (std::strlen(longName_) >= static_cast<std::size_t>(kLongNameCut))
        AM_printMessage("Error! long name is too long!");
    copyTextCut(shortName, shortName_, kShortNameCut);
    copyTextCut(longName, longName_, kLongNameCut);
    return *this;
}

ParameterInfo ParameterInfo::setUnit(const char* unit_) {
    if (!unit_) unit_ = "";
    if (std::strlen(unit_) > static_cast<std::size_t>(kUnitCut - 1))
        AM_printMessage("Error! inUnitText is too long!");
    copyTextCut(unit, unit_, kUnitCut);
    unitScale = 0; // a unit given as text is the quantity itself
    return *this;
}

ParameterInfo ParameterInfo::setDepthName(const char* depthShortName) {
    copyTextCut(depthName, depthShortName ? depthShortName : "", kDepthNameField - 1);
    return *this;
}

void ParameterInfo::checkModSource() const {
    AM_ASSERT_TEXT(!(flags & AM_ParamFlag::kModSource) || kind() == AM_ParamKind::kInteger,
                   "ModSources must be integers!");
}

bool ParameterInfo::matchesShortName(const char* text) const {
    const char* end = shortName + sizeof shortName;
    const std::size_t length = std::strlen(text);
    // Alternative names lie one after another, each ended by a zero, and an empty one ends the
    // list. With Cut, zero, Freq, zero the search moves from offset 0 to 4, then stops at 9.
    // Comparing lengths first keeps Cut from matching Cutoff.
    for (const char* at = shortName; at < end && *at != '\0';) {
        const std::size_t n = strnlen(at, static_cast<std::size_t>(end - at));
        if (n == length && std::strncmp(at, text, n) == 0) return true;
        if (!hasAlternativeNames) return false;
        at += n + 1;
    }
    return false;
}
