// AM_ParaMan: the name lookups through which scripts reach modules and parameters. Both try the
// exact name first, from the last hit onwards, then a loose comparison that ignores blanks and
// underscores ("Filter_Cutoff" and "FilterCutoff" find "Filter Cutoff").
#include "params/AM_ParaMan.h"

#include "params/ParameterInfo.h"

#include <cstring>

namespace {
bool isScriptNameGap(char c) {
    return c == ' ' || c == '_';
}

// Blanks and underscores on either side are skipped; the candidate matches when it ends while
// everything so far agreed, so a candidate that is a prefix of the name matches too. A candidate
// without a character of its own matches nothing.
bool scriptNameMatchesLoosely(const char* candidate, const char* name) {
    while (isScriptNameGap(*candidate))
        ++candidate;
    if (*candidate == '\0') return false;
    for (;;) {
        while (isScriptNameGap(*candidate))
            ++candidate;
        while (isScriptNameGap(*name))
            ++name;
        if (*candidate == '\0') return true;
        if (*candidate != *name) return false;
        ++candidate;
        ++name;
    }
}

// The part of a module's name after ": "; the whole name when it has no long part.
const char* longNameOf(const AM_AudioObject& module) {
    const char* name = module.getName();
    const char* colon = std::strstr(name, ": ");
    return colon ? colon + 2 : name;
}

// Exact from the last hit onwards, then loosely from the start.
template <typename Name>
std::int32_t findModuleBy(const std::vector<AM_AudioObject*>& modules, const char* text, std::int32_t& cache,
                          Name nameOf) {
    const auto n = static_cast<std::int32_t>(modules.size());
    if (n == 0) return -1;
    const std::int32_t start = cache >= 0 && cache < n ? cache : 0;
    for (std::int32_t k = 0; k < n; ++k) {
        const std::int32_t i = (start + k) % n;
        const AM_AudioObject* m = modules[static_cast<std::size_t>(i)];
        if (m && nameOf(*m)[0] != '\0' && std::strcmp(nameOf(*m), text) == 0) {
            cache = i;
            return i;
        }
    }
    for (std::int32_t i = 0; i < n; ++i) {
        const AM_AudioObject* m = modules[static_cast<std::size_t>(i)];
        if (m && scriptNameMatchesLoosely(nameOf(*m), text)) {
            cache = i;
            return i;
        }
    }
    return -1;
}
} // namespace

std::int32_t AM_ParaMan::findModule(const char* name) {
    if (!name) return -1;
    if (std::strcmp(name, "Current") == 0) return currentModule;
    if (std::strcmp(name, "Selected") == 0) return selectedModule > 0 ? selectedModule : currentModule;
    return findModuleBy(modules, name, moduleCache, [](const AM_AudioObject& m) { return m.getShortName(); });
}

std::int32_t AM_ParaMan::findModuleByName(const char* name) {
    if (!name) return -1;
    if (std::strcmp(name, "Current") == 0) return currentModule;
    if (std::strcmp(name, "Selected") == 0) return selectedModule > 0 ? selectedModule : currentModule;
    return findModuleBy(modules, name, moduleNameCache, longNameOf);
}

std::int32_t AM_ParaMan::findParameter(std::int32_t moduleIndex, const char* name) {
    const AM_AudioObject* module = getModuleByIndex(moduleIndex);
    if (!module || !name || !infos) return -1;
    const std::int32_t first = module->parameterOffset;
    std::int32_t n = module->numParameters;
    if (first < 0 || first >= count || n <= 0) return -1;
    if (n > count - first) n = count - first;
    const std::int32_t start = parameterCache >= first && parameterCache < first + n ? parameterCache : first;
    for (std::int32_t k = 0; k < n; ++k) {
        const std::int32_t id = first + (start - first + k) % n;
        if (std::strcmp(infos[id].longName, name) == 0) {
            parameterCache = id;
            return id;
        }
    }
    for (std::int32_t id = first; id < first + n; ++id) {
        if (scriptNameMatchesLoosely(infos[id].longName, name)) {
            parameterCache = id;
            return id;
        }
    }
    return -1;
}
