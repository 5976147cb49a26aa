// The parameter manager's keyword manager: scripts read and write parameters, call methods of
// complex parameters and query modulation sources by dotted name:
//   Module.id, Module.NumParameters           the module's index and own parameter count
//   Module.Parameter / Module.ParameterK      a parameter by long name, or global id K
//   Module.Parameter.id|type|min|max|isModSource, Module.Parameter.member (complex parameters)
//   Modulator.count, Modulator.Source         the number of sources, a source's index
// Its messages go to standard output, where the script's author sees them. Not thread safe: one
// script runs at a time, on the thread that reads the preset.
#pragma once

#include "script/KeyWordMan.h"

#include <cstdint>

class AM_IParameterProvider;
class AM_ParaMan;
class AM_ParamProperty;
struct AM_ModuleSelection;
struct ParameterInfo;

class ParamKeyWords : public KeyWordMan {
public:
    explicit ParamKeyWords(AM_ParaMan& manager);

    // Cuts name at its dots into the name parts (each cut to 31 characters); from the eighth dot on
    // every dot starts the last part afresh. Returns the number of parts (1 to 8).
    std::int32_t splitObjectPath(const char* name);
    const char* part(std::int32_t index) const { return nameParts[index]; }

    // The preset reader's nesting level, kept by the manager.
    std::int32_t getContextLevel() override;
    void setContextLevel(std::int32_t level) override;
    // out is 0 unless the name gives a value. False only for "Parameter0" and unknown modulators;
    // a name that resolves to nothing else answers true.
    bool get(const char* name, float& out) override;
    // Whether the script may go on: false for "Parameter0" and a number written to a parameter
    // that holds none. Parameters reserved against scripts are refused and left alone.
    bool set(const char* name, float value) override;
    // Module.Parameter.method(arguments) on a complex parameter.
    bool callMethod(const char* name, const float* arguments, std::int32_t count) override;

    // The accessor a compiling script gets for a dotted name (modules by long name, series with
    // an index, Module[i], Global), registered on the accessor list; none for a name that
    // resolves to nothing.
    AMM_ObjectAccessor* resolveProperty(const char* dottedName) override;
    // Module.method or Series[i].method: the module's method object, given every module of the
    // series as its targets.
    AM_AudioObjectMethod* resolveMethod(const char* dottedName) override;

    // The engine's parameter directory, read by Global.numModules and Global.numParameters.
    void setParameterProvider(AM_IParameterProvider* provider_) { provider = provider_; }

    // Not reserved against script writes (display-only, not stored, internal, not script-writable).
    static bool isScriptWritable(const ParameterInfo& info);

private:
    // The global id part 2 names within the module, or -1; zero is set for "Parameter0".
    std::int32_t findNamedParameter(std::int32_t moduleIndex, bool& zero);
    bool queryModulator(std::int32_t parts, float& out);
    void clearChangeMark(std::int32_t id);
    // resolveProperty's steps (ParamKeyWordsResolve.cpp).
    bool selectModules(const char* part, AM_ModuleSelection& selection, bool& allModules);
    AMM_ObjectAccessor* resolveGlobal(std::int32_t parts);
    AMM_ObjectAccessor* resolveParameter(std::int32_t parts, const AM_ModuleSelection& selection);
    bool findSeries(const AM_ModuleSelection& selection, std::int32_t parts, AM_ParamProperty& property);

    AM_ParaMan& manager;
    AM_IParameterProvider* provider = nullptr;
};
