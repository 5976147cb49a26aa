// What a module asks of the engine root that owns it. The engine root implements it; tests use
// small fakes. Parameter ids are global ids (indices in the parameter manager's table).
#pragma once

#include <cstdint>

class AM_AudioObject;
struct AM_ProcessContext;
struct AM_RandomState;
struct ParameterInfo;

class AM_AudioObjectOwner {
public:
    virtual ~AM_AudioObjectOwner() = default;

    // The engine's processing block; nullptr before engage.
    virtual AM_ProcessContext* getProcessContext() = 0;
    // Global id of the module's parameter localIndex, -1 when the table has none.
    virtual std::int32_t findParameterId(const AM_AudioObject* module, std::int32_t localIndex) = 0;
    // The global table's record, nullptr when out of range.
    virtual const ParameterInfo* getParameterInfo(std::int32_t id, bool published) = 0;
    virtual float getParameterValue(std::int32_t id, bool published) = 0;
    virtual void setParameterValue(std::int32_t id, float value, bool published) = 0;
    // Host callback kinds: 0 page changed, 1 parameter changed (value = global id), 2 program or
    // preset changed, 3 latency changed, 8 controller of Control A or B changed.
    virtual void callHostCallback(std::int32_t kind, std::int32_t value) = 0;
    // The engine's random generator (Parameter randomisation, LFO random waveform).
    virtual AM_RandomState& getRandomState() = 0;
};
