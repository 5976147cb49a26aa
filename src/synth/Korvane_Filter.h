// Korvane_Filter, "Filt1: Filter1" .. "Filt4: Filter4": the filter section's parameters at lane
// index of the owner's filter arrays. Filt1 and Filt2 are full filters (14 parameters, with
// ResModDepth); Filt3 and Filt4 (the variant) have 13, and their two FM sources select the voice's
// modulation-source buffers directly (framework selectors), read once per block. Last of each
// filter's list, "Resp": its response for the editor's picture (display only).
#pragma once

#include "engine/AM_GraphBlock.h"
#include "synth/Korvane_FilterResponse.h"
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
    static constexpr std::int32_t kResponseBytes =
        AM_GraphBlock::bytes(Korvane_FilterResponse::kOutputs, Korvane_FilterResponse::kPoints);
    // The gains the response shows, from its foot to its top, in dB.
    static constexpr float kResponseFloorDb = -48.0f, kResponseRangeDb = 72.0f;

    // variant: 1 for Filt3 and Filt4; extraParameter: 1 for Filt1 and Filt2 (ResModDepth declared).
    Korvane_Filter(AM_AudioObjectOwner* audioMan, const char* instanceName, Korvane_Osc* owner,
                   std::int32_t index, std::uint8_t variant, std::uint8_t extraParameter);

    const ParameterInfo* getParameterInfo(std::int32_t index) override;
    std::int32_t getParameterValueNames(std::int32_t index, const AM_NameSlot*& names) override;
    void* getParameterPointer(std::int32_t index) override;

    // "Resp": the gains of the filter's outputs over 20 Hz .. 20 kHz (one row each: 24 dB
    // low-pass, high-pass, band-pass, and for filters 1 and 2 the 12 dB low-pass), measured again
    // when a setting it depends on moved (editor thread).
    void* getParameterData(std::int32_t index, std::int32_t* size) override;

    bool isVariant() const { return variantFlag != 0; }
    std::int32_t responseIndex() const { return kBaseParameterCount + (extraParameterFlag ? 1 : 0); }

private:
    bool isListSelector(std::int32_t index) const;

    // What the response was measured from: the filter's own settings and the patch-wide ones
    // that move it (Quality, FilterHP, FilterLink with the other linked filter's cutoff).
    struct ResponseInputs {
        float cutoff[2], keyFollow, resonance, inputGain;
        std::int32_t quality, filterHP, filterLink;
        bool operator==(const ResponseInputs&) const = default;
    };
    ResponseInputs responseFrom{};
    bool responseMade = false;
    unsigned char responseBlock[kResponseBytes] = {};

    std::uint8_t variantFlag;
    std::uint8_t extraParameterFlag;
};
