// Korvane_Lag, "Lag1: Lag1" and "Lag2: Lag2": a slew limiter with two lanes (A and B) that share
// one Attack and one Release. Lag l feeds lanes 2 l ("Lag<l+1>A") and 2 l + 1 ("Lag<l+1>B").
// The table holds a fifth record, Label, which the module does not declare: the framework never
// publishes it.
#pragma once

#include "synth/Korvane_SectionModule.h"

class Korvane_Lag : public Korvane_SectionModule {
public:
    static constexpr std::int32_t kDeclaredParameters = 4;
    static constexpr std::int32_t kRecords = 5;
    static constexpr std::int32_t kLabel = 4;

    Korvane_Lag(AM_AudioObjectOwner* audioMan, const char* instanceName, Korvane_Osc* owner,
                std::int32_t index);

    const ParameterInfo* getParameterInfo(std::int32_t index) override;
    std::int32_t getParameterValueNames(std::int32_t index, const AM_NameSlot*& names) override;
    void* getParameterPointer(std::int32_t index) override;
};
