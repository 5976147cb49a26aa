// A small parameter directory for tests of code that looks parameters up by module and short name.
#pragma once

#include "params/AM_IParameterProvider.h"
#include "params/ParameterInfo.h"

#include <cstring>
#include <string>
#include <vector>

namespace ktest {

// Keeps modules and parameters in two vectors whose positions serve as their indexes, so the order
// in which a test adds them fixes the numbers it gets back. Lookups return pointers into those
// vectors: add everything first, since a later add may reallocate and leave earlier pointers
// dangling. Values are not modelled: reads give 0 and writes are ignored.
class FakeParameterProvider : public AM_IParameterProvider {
public:
    // Adds a module; names may hold several alternatives separated by '|'. Returns its index.
    int32_t addModule(const std::string& shortNames, const char* longName) {
        AM_ModuleInfo m;
        putNames(m.shortName, sizeof m.shortName, shortNames, m.hasAlternativeNames);
        std::strncpy(m.longName, longName, sizeof m.longName - 1);
        m.moduleIndex = static_cast<int32_t>(modules.size());
        modules.push_back(m);
        return m.moduleIndex;
    }
    // Adds a float parameter of module; returns its global index.
    int32_t addParameter(int32_t module, const std::string& shortNames, const char* longName) {
        ParameterInfo p("x", longName, 1, 0.0f, 1.0f, 0.0f, "");
        putNames(p.shortName, sizeof p.shortName, shortNames, p.hasAlternativeNames);
        p.moduleIndex = module;
        // Taken before the push, so the first parameter gets 0 and the ID equals its place in the
        // vector.
        p.ParamID = static_cast<uint32_t>(params.size());
        params.push_back(p);
        return static_cast<int32_t>(p.ParamID);
    }

    const ParameterInfo* getParameterInfo(int32_t index, bool) override {
        // A negative or too large index gives null, not an exception.
        return index >= 0 && index < static_cast<int32_t>(params.size()) ? &params[index] : nullptr;
    }
    int32_t getNumParameters(bool) override { return static_cast<int32_t>(params.size()); }
    int32_t getNumParametersDefault() override { return static_cast<int32_t>(params.size()); }
    int32_t getNumModules() override { return static_cast<int32_t>(modules.size()); }
    const AM_ModuleInfo* findModuleInfo(const char* name) override {
        for (const auto& m : modules) {
            const char* n = m.shortName;
            // The first name is compared even when it is empty; further names are tried only if
            // the module has alternatives, and an empty one ends the list.
            do {
                if (std::strcmp(n, name) == 0) return &m;
                // Steps over the name and its terminator: from "ENV1" that is 5 bytes, to "Env1".
                n += std::strlen(n) + 1;
            } while (m.hasAlternativeNames && *n);
        }
        return nullptr;
    }
    const AM_ModuleInfo* getModuleInfo(int32_t index) override {
        return index >= 0 && index < static_cast<int32_t>(modules.size()) ? &modules[index] : nullptr;
    }
    bool hasBypassParameter() override { return false; }
    float getParameterValue(int32_t, bool) override { return 0.0f; }
    void setParameterValue(int32_t, float, bool) override {}

private:
    static void putNames(char* field, size_t size, const std::string& names, uint8_t& alternatives) {
        // The zero fill ends the last name and supplies the empty name at which findModuleInfo
        // stops.
        std::memset(field, 0, size);
        size_t at = 0;
        alternatives = names.find('|') != std::string::npos;
        // "ENV1|Env1" is stored as ENV1, a zero byte, Env1, then the zeros already there.
        for (char c : names)
            field[at++] = c == '|' ? '\0' : c;
    }

    std::vector<AM_ModuleInfo> modules;
    std::vector<ParameterInfo> params;
};

} // namespace ktest
