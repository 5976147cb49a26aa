// The property accessors the parameter manager's keyword manager hands a compiling script: a
// parameter (or a series of them) with one of its fields, any parameter of a module by number,
// a module's own properties, and the engine's counts. Each one resolves its target afresh from
// the index values the machine writes before every use, so an index from a script register that
// selects nothing reads 0 and writes nothing.
#pragma once

#include "engine/AMM_ObjectAccessor.h"

#include <cstdint>

class AM_AudioObject;
class AM_IParameterProvider;
class AM_ParaMan;
struct ParameterInfo;

// What a property reads: the value, or one field of the parameter record.
enum class AM_ParamField : std::int32_t { kValue = 0, kType, kId, kMin, kMax, kModuleId, kModSource };

// The field a name part selects ("type", "id", "min", "max", "moduleID", "modSource"); false for
// any other part.
bool AM_paramFieldFromName(const char* part, AM_ParamField& field);

// Reads of a parameter record by field kind, shared by the accessors.
float AM_readParamField(AM_ParaMan& manager, const ParameterInfo& info, AM_ParamField field);
std::int32_t AM_readParamFieldInt(AM_ParaMan& manager, const ParameterInfo& info, AM_ParamField field);
// Whether the field of such a record reads as an int.
bool AM_paramFieldIsInt(const ParameterInfo* info, AM_ParamField field);
// The flags that keep scripts from writing a parameter.
bool AM_isScriptBarred(const ParameterInfo& info);

// A named parameter, a numbered series of them (over up to 8 modules, and up to two indexed name
// levels), or the whole table addressed by global id.
class AM_ParamProperty : public AMM_ObjectProperty {
public:
    static constexpr int kMaxModules = 8;

    explicit AM_ParamProperty(AM_ParaMan& manager);

    std::int32_t getInt(AM_MachineCompiler* machine) override;
    float getFloat(AM_MachineCompiler* machine) override;
    void setFloat(float value) override;
    void* resolve() override;

    // The global id the index values select now, or -1.
    std::int32_t resolveId() const;

    std::int32_t moduleCount = 1;
    std::int32_t parameterCount = 1;
    std::int32_t parameterStride = 0; // in parameter records
    std::int32_t subCount = 1;
    std::int32_t subStride = 0;
    std::int32_t direct = 0; // the level-1 index is a global parameter id
    AM_ParamField field = AM_ParamField::kValue;
    std::int32_t bases[kMaxModules] = {-1, -1, -1, -1, -1, -1, -1, -1}; // global ids, one per module

private:
    AM_ParaMan& manager;
};

// The module list an indexed module level selects from: one module, a series (1-based), or every
// module of the engine (0-based).
struct AM_ModuleSelection {
    static constexpr int kMaxModules = 8;

    std::int32_t count = 0;
    std::int32_t modules[kMaxModules] = {-1, -1, -1, -1, -1, -1, -1, -1}; // -1 first: all modules

    bool all() const { return count > 0 && modules[0] < 0; }
    // The module index the level-0 index selects, or -1.
    std::int32_t select(const AM_ParaMan& manager, std::uint16_t index) const;
};

// Module.Parameter[j] and Module[i].Parameter[j]: the module's parameter with the 0-based number.
class AM_AnyParamProperty : public AMM_ObjectProperty {
public:
    explicit AM_AnyParamProperty(AM_ParaMan& manager);

    std::int32_t getInt(AM_MachineCompiler* machine) override;
    float getFloat(AM_MachineCompiler* machine) override;
    void setFloat(float value) override;
    void* resolve() override;

    AM_ModuleSelection selection;
    AM_ParamField field = AM_ParamField::kValue;

private:
    const ParameterInfo* resolveInfo() const;
    AM_ParaMan& manager;
};

// Module.id, Module.active, Module.numParameters (also over a series or Module[i]).
class AM_AnyModuleProperty : public AMM_ObjectProperty {
public:
    enum class Which : std::int32_t { kIndex = 0, kActive, kParameterCount };

    AM_AnyModuleProperty(AM_ParaMan& manager, Which which);

    std::int32_t getInt(AM_MachineCompiler* machine) override;
    float getFloat(AM_MachineCompiler* machine) override { return static_cast<float>(getInt(machine)); }
    void* resolve() override;

    AM_ModuleSelection selection;
    Which which;

private:
    AM_ParaMan& manager;
};

// Global.numModules and Global.numParameters: the engine's counts, read-only.
class AM_GlobalProperty : public AMM_ObjectProperty {
public:
    enum class Which : std::int32_t { kModules = 0, kParameters };

    // provider: the engine's parameter directory; without one the manager's own table counts.
    AM_GlobalProperty(Which which, AM_IParameterProvider* provider, const AM_ParaMan& manager);

    std::int32_t getInt(AM_MachineCompiler* machine) override;
    float getFloat(AM_MachineCompiler* machine) override { return static_cast<float>(getInt(machine)); }

    Which which;

private:
    AM_IParameterProvider* provider;
    const AM_ParaMan& manager;
};
