// What the editor asks of the engine root it edits: the parameter directory and table, published to
// internal indexes, complex values and the state text. The engine root (a folder up) implements it,
// so no editor file includes the root itself. Editor thread only.
#pragma once

#include <cstdint>

class AM_IParameterProvider;
class AM_ParaMan;

class AM_IEditorEngine {
public:
    virtual ~AM_IEditorEngine() = default;

    // Records, counts, module records and values by index; names in MIDI assignment lines.
    virtual AM_IParameterProvider* getParameterProvider() = 0;
    // The parameter table; nullptr before the engine is engaged.
    virtual AM_ParaMan* getParameterManager() const = 0;
    virtual std::int32_t getInternalIndex(std::int32_t publishedIndex) = 0;
    virtual void setParameterValueComplex(std::int32_t index, const void* data, std::int32_t length) = 0;
    // The state text, valid until the next state call; throws std::runtime_error before engage.
    virtual const char* getStateInfo(std::int32_t* length, std::int32_t hostFlag, const char* prefix) = 0;
    // readerFlag: 0 preset, 1 project recall, 2 one module.
    virtual bool setStateInfo(const char* text, std::int32_t length, std::int32_t readerFlag) = 0;
};
