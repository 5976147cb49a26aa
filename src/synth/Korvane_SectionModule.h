// The common part of the voice module's section modules (oscillators, filters, multiples, lags,
// sequencer). A section renders nothing: it publishes parameters whose values live in the owning
// Korvane_Osc's parameter block (at the lane of its instance) or in the Korvane_Osc itself.
//
// A section declares module flag 0x100 (its parameter addresses lie inside its parent's shared
// state), two audio channels and no modulation outputs. getParameterInfo hands out a copy in one
// record buffer per module, valid until the next call on the same module.
#pragma once

#include "params/AM_AudioObject.h"
#include "params/ParameterInfo.h"

#include <cstdint>

class Korvane_Osc;
struct Korvane_OscParams;

class Korvane_SectionModule : public AM_AudioObject {
public:
    static constexpr std::int32_t kDisplayNameField = 33; // up to 32 characters and a zero

    // displayFormat is filled with index + 1 ("OSC %d" -> "OSC 1").
    Korvane_SectionModule(AM_AudioObjectOwner* audioMan, const char* instanceName, Korvane_Osc* owner,
                          std::int32_t index, std::int32_t parameterCount, const char* displayFormat);

    std::int32_t getVoiceDataSize() override { return 0; }
    std::int32_t getSharedDataSize() override { return 0; }

    Korvane_Osc* getOwner() const { return ownerModule; }
    std::int32_t getIndex() const { return instanceIndex; }
    const char* getDisplayName() const { return displayName; }

protected:
    // The owner's parameter block, null before memory assignment.
    Korvane_OscParams* block() const;
    // Copies the static record into the record buffer and returns the buffer.
    const ParameterInfo* copyRecord(const ParameterInfo& record);
    // The same, completed as a source selector over the owner's list: leading index field i,
    // maximum getModSourceCount - 1.
    const ParameterInfo* selectorRecord(const ParameterInfo& record, std::int32_t index);
    // The owner's source list and its count.
    std::int32_t sourceNames(const AM_NameSlot*& names) const;

    Korvane_Osc* ownerModule;
    std::int32_t instanceIndex;
    char displayName[kDisplayNameField] = {};
    ParameterInfo recordBuffer;
};

// Builds a static section record: names, range, default and flags, checked like every table.
ParameterInfo Korvane_sectionRecord(const char* shortName, const char* longName, std::uint32_t type,
                                    float minValue, float maxValue, float defaultValue, std::uint32_t flags);
