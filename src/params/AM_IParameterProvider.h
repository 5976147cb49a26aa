// The parameter directory of one plug-in instance: records, counts, module records and values by
// internal or published index. The engine root implements it; the editor's view interfaces forward
// to the engine's. Text operations (MIDI assignment lines, formatters) look names up through it.
#pragma once

#include <cstdint>

struct ParameterInfo;

// One module's row in the engine's module table, filled when the engine starts.
struct AM_ModuleInfo {
    // The module's short name; with hasAlternativeNames several zero-terminated names one after
    // another, ended by an empty name.
    char shortName[32] = {};
    char longName[24] = {}; // the part of the instance name after ": ", cut to 23 characters
    int32_t moduleIndex = -1;
    int32_t voiceGroup = 0;
    uint8_t rowMark = 0;
    uint8_t hasAlternativeNames = 0;
};

class AM_IParameterProvider {
public:
    virtual ~AM_IParameterProvider() = default;

    // The record of index (published or internal); nullptr when out of range.
    virtual const ParameterInfo* getParameterInfo(int32_t index, bool published) = 0;
    virtual int32_t getNumParameters(bool published) = 0;
    virtual int32_t getNumParametersDefault() = 0;
    virtual int32_t getNumModules() = 0;
    // The module whose short name (or one of its alternatives) equals name; nullptr when none.
    virtual const AM_ModuleInfo* findModuleInfo(const char* name) = 0;
    virtual const AM_ModuleInfo* getModuleInfo(int32_t moduleIndex) = 0;
    virtual bool hasBypassParameter() = 0;
    virtual float getParameterValue(int32_t index, bool published) = 0;
    virtual void setParameterValue(int32_t index, float value, bool published) = 0;
};
