// What the editor's modulation-matrix helpers ask of the editor's view of one plug-in instance:
// parameter records and values by global id, lookup by module and parameter short name, the
// modules' short names, setting a parameter from the editor, and undo. The editor's view
// interface implements it; the helpers never reach the engine directly. Editor thread only.
#pragma once

#include <cstdint>

struct ParameterInfo;

class AM_IModMatrixProvider {
public:
    virtual ~AM_IModMatrixProvider() = default;

    // The record of a global parameter id; nullptr when there is none.
    virtual const ParameterInfo* getParameterInfo(std::int32_t globalId) = 0;
    virtual float getParameterValue(std::int32_t globalId) = 0;
    // Sets a parameter as a control of the editor would; the change travels to engine and host.
    virtual void view_setParameter(std::int32_t globalId, float value) = 0;
    // The record of the parameter named parameterName of the module with short name moduleName;
    // nullptr when either is missing.
    virtual const ParameterInfo* findParameterByName(const char* moduleName, const char* parameterName) = 0;
    virtual std::int32_t getModuleCount() = 0;
    // The short name of a module; nullptr when the index names none.
    virtual const char* getModuleName(std::int32_t moduleIndex) = 0;
    // Makes an undo record of the parameter's current (old) value with this text and adds it to
    // the open undo group of the editor (or keeps it as the pending record).
    virtual void collectParameterUndo(const char* undoText, const ParameterInfo& parameter) = 0;
};
