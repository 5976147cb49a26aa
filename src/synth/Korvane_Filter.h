// Korvane_Filter, "Filt1: Filter1" .. "Filt4: Filter4": the filter section's parameters at lane
// index of the owner's filter arrays. Filt1 and Filt2 are full filters (14 parameters, with
// ResModDepth); Filt3 and Filt4 (the variant) have 13, and their two FM sources select the voice's
// modulation-source buffers directly (framework selectors), read once per block.
#pragma once

#include "synth/Korvane_SectionModule.h"

#include <cstdint>

class Korvane_Filter : public Korvane_SectionModule {
public:
    static constexpr std::int32_t kBaseParameterCount = 13;
    static constexpr std::int32_t kParamInput = 0;
    static constexpr std::int32_t kParamInputB = 1;
    static constexpr std::int32_t kParamInputGain = 2;
    static constexpr std::int32_t kParamCutoff = 3;
    static constexpr std::int32_t kParamFreqModSrc1 = 4;
    static constexpr std::int32_t kParamFreqModDepth1 = 5;
    static constexpr std::int32_t kParamFreqModSrc2 = 6;
    static constexpr std::int32_t kParamFreqModDepth2 = 7;
    static constexpr std::int32_t kParamKeyFollow = 8;
    static constexpr std::int32_t kParamResonance = 9;
    static constexpr std::int32_t kParamResCVSrc = 10;
    static constexpr std::int32_t kParamDCBlock = 11;
    static constexpr std::int32_t kLabel = 12;
    static constexpr std::int32_t kParamResModDepth = 13;
    static constexpr std::uint32_t kFrameworkSelectorFlags = 0x14;

    // variant: 1 for Filt3 and Filt4; extraParameter: 1 for Filt1 and Filt2 (ResModDepth declared).
    Korvane_Filter(AM_AudioObjectOwner* audioMan, const char* instanceName, Korvane_Osc* owner, std::int32_t index,
                   std::uint8_t variant, std::uint8_t extraParameter);

    const ParameterInfo* getParameterInfo(std::int32_t index) override;
    std::int32_t getParameterValueNames(std::int32_t index, const AM_NameSlot*& names) override;
    void* getParameterPointer(std::int32_t index) override;

    bool isVariant() const { return variantFlag != 0; }

private:
    bool isListSelector(std::int32_t index) const;

    std::uint8_t variantFlag;
    std::uint8_t extraParameterFlag;
};
