// The editor's copy of an engine module record and the match of a short name against its name list.
#include "gui/AM_ViewModuleRecord.h"

#include "params/AM_IParameterProvider.h"

#include <cstring>

AM_ViewModuleRecord::AM_ViewModuleRecord(const AM_ModuleInfo& info)
    : moduleNumber(info.moduleIndex), flags(kGuiMark), hasAlternativeNames(info.hasAlternativeNames) {
    static_assert(sizeof shortName == sizeof info.shortName && sizeof longName == sizeof info.longName);
    std::memcpy(shortName, info.shortName, sizeof shortName);
    std::memcpy(longName, info.longName, sizeof longName);
    shortName[sizeof shortName - 1] = '\0';
    longName[sizeof longName - 1] = '\0';
}

bool AM_ViewModuleRecord::matchesShortName(const char* text) const {
    if (!text) return false;
    if (!hasAlternativeNames)
        return std::strncmp(shortName, text, sizeof shortName) == 0 && std::strlen(text) < sizeof shortName;
    // Names one after another, each ended by a NUL, the list by an empty name or the field's end.
    const char* end = shortName + sizeof shortName;
    for (const char* at = shortName; at < end && *at != '\0';) {
        const std::size_t n = strnlen(at, static_cast<std::size_t>(end - at));
        if (n == std::strlen(text) && std::strncmp(at, text, n) == 0) return true;
        at += n + 1;
    }
    return false;
}
