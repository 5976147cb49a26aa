// Korvane_Multiple, "Multi1: Multiple1" .. "Multi4: Multiple4": a small mixer with a
// ring-modulation input, 8 parameters at lane index of the owner's multiple arrays.
#pragma once

#include "synth/Korvane_SectionModule.h"

class Korvane_Multiple : public Korvane_SectionModule {
public:
    static constexpr std::int32_t kParameterCount = 8;
    static constexpr std::int32_t kSelectors = 5; // records 0..4
    static constexpr std::int32_t kLabel = 7;

    Korvane_Multiple(AM_AudioObjectOwner* audioMan, const char* instanceName, Korvane_Osc* owner,
                     std::int32_t index);

    // Records 0..4 come as completed selector copies; the others are the static records themselves.
    const ParameterInfo* getParameterInfo(std::int32_t index) override;
    std::int32_t getParameterValueNames(std::int32_t index, const AM_NameSlot*& names) override;
    void* getParameterPointer(std::int32_t index) override;
};
