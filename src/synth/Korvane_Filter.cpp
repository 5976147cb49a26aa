// The filter section modules' parameter tables (full and reduced variant), their value names, and
// the pointers into the lanes of the voice module's filter arrays.
#include "synth/Korvane_Filter.h"

#include "params/AM_RelaxedAccess.h"
#include "synth/Korvane_Osc.h"

#include <algorithm>
#include <array>

namespace {

// The table is laid out for the full filter, with ResDpt at row 13 and Resp at row 14. A filter
// without the extra parameter publishes Resp at index 13, so its row has to be reached through
// this constant and not through the published index.
constexpr std::size_t kResponseRecord = Korvane_Filter::kBaseParameterCount + 1;

// One static table, built on the first call, serves every filter. Its rows must stay in the order
// of the kParam constants, since getParameterInfo uses a parameter index directly as a row number.
const std::array<ParameterInfo, Korvane_Filter::kBaseParameterCount + 2>& filterTable() {
    constexpr std::uint32_t i = AM_ParamKind::kInteger;
    constexpr std::uint32_t f = AM_ParamKind::kFloat;
    static const std::array<ParameterInfo, Korvane_Filter::kBaseParameterCount + 2> table{{
        Korvane_sectionRecord("FMSrc", "Input", i, 0, 0, 0, 0x4),
        Korvane_sectionRecord("FBSrc", "InputB", i, 0, 0, 0, 0x4),
        Korvane_sectionRecord("FMDpt", "InputGain", f, -48, 48, 0, 0xf),
        Korvane_sectionRecord("Cutoff", "Cutoff", f, 0, 150, 150, 0xf),
        Korvane_sectionRecord("FMSrc1", "FreqModSrc1", i, 0, 0, 0, 0x4),
        Korvane_sectionRecord("FMDpt1", "FreqModDepth1", f, -150, 150, 0, 0xf),
        Korvane_sectionRecord("FMSrc2", "FreqModSrc2", i, 0, 0, 0, 0x4),
        Korvane_sectionRecord("FMDpt2", "FreqModDepth2", f, -150, 150, 0, 0xf),
        Korvane_sectionRecord("KeyFol", "KeyFollow", f, 0, 100, 0, 0xf),
        Korvane_sectionRecord("Res", "Resonance", f, 0, 100, 0, 0xf),
        Korvane_sectionRecord("ResSrc", "ResCVSrc", i, 0, 0, 0, 0x4),
        Korvane_sectionRecord("DCBlk", "DCBlock", i, 0, 1, 0, 0x4),
        Korvane_sectionRecord("Label", "Label", AM_ParamKind::kComplexText, 0, 32, 0, 0x8000000),
        Korvane_sectionRecord("ResDpt", "ResModDepth", f, -100, 100, 0, 0xf),
        Korvane_sectionRecord("Resp", "Response", AM_ParamKind::kComplexFloatBlock, 0,
                              Korvane_Filter::kResponseBytes, 0,
                              AM_ParamFlag::kDisplayOnly | AM_ParamFlag::kNotStored),
    }};
    return table;
}

} // namespace

// The parameter count is 13, plus 1 for ResModDepth, plus 1 for Resp: 15 with the extra parameter
// and 14 without. The last index therefore equals responseIndex().
Korvane_Filter::Korvane_Filter(AM_AudioObjectOwner* audioMan, const char* instanceName, Korvane_Osc* owner,
                               std::int32_t index, std::uint8_t variant, std::uint8_t extraParameter)
    : Korvane_SectionModule(audioMan, instanceName, owner, index,
                            kBaseParameterCount + (extraParameter ? 1 : 0) + 1, "Filter %d"),
      variantFlag(variant), extraParameterFlag(extraParameter) {}

// Decides which of two selector kinds a source parameter is. List selectors take their names from
// sourceNames; the variant's two FM sources are left out here and become framework selectors in
// getParameterInfo.
bool Korvane_Filter::isListSelector(std::int32_t index) const {
    if (index == kParamInput || index == kParamInputB || index == kParamResCVSrc) return true;
    return !variantFlag && (index == kParamFreqModSrc1 || index == kParamFreqModSrc2);
}

const ParameterInfo* Korvane_Filter::getParameterInfo(std::int32_t index) {
    if (index < 0 || index >= numParameters) return nullptr;
    // This test must come before the plain row lookup: with no extra parameter, index 13 would
    // otherwise fetch the ResDpt row.
    if (index == responseIndex()) return copyRecord(filterTable()[kResponseRecord]);
    const ParameterInfo& record = filterTable()[static_cast<std::size_t>(index)];
    if (isListSelector(index)) return selectorRecord(record, index);
    copyRecord(record);
    // Only the variant gets here with these two indices, because a full filter's FM sources have
    // already returned as list selectors.
    if (index == kParamFreqModSrc1 || index == kParamFreqModSrc2) {
        // A selector over the voice's source buffers: range and names come from the framework.
        recordBuffer.ParamID = static_cast<std::uint32_t>(index);
        recordBuffer.maxValue = 0.0f;
        recordBuffer.flags = kFrameworkSelectorFlags;
    } else if (index == kParamCutoff && instanceIndex == 1) {
        // With FilterLink "Offset" or "Spread" filter 2's cutoff acts relative to filter 1's.
        recordBuffer.minValue = -recordBuffer.maxValue;
        // The edits are made on the copy, so the shared table keeps 0..150 with default 150 for
        // the other filters, while the filter at index 1 reports -150..150 with default 0.
        recordBuffer.defaultValue = 0.0f;
    }
    // The result points into the module's own buffer, which a later call overwrites; a caller that
    // needs two records at once has to copy the first.
    return &recordBuffer;
}

std::int32_t Korvane_Filter::getParameterValueNames(std::int32_t index, const AM_NameSlot*& names) {
    if (index >= 0 && index < numParameters && isListSelector(index)) return sourceNames(names);
    names = nullptr;
    return 0;
}

void* Korvane_Filter::getParameterPointer(std::int32_t index) {
    // The label lives in the module itself, so it is answered before the parameter block is needed
    // and works even while there is none.
    if (index == kLabel) return displayName;
    Korvane_OscParams* p = block();
    if (!p || instanceIndex < 0 || instanceIndex >= Korvane_OscParams::kLanes) return nullptr;
    namespace S = Korvane_OscSelector;
    const std::int32_t j = instanceIndex;
    switch (index) {
    case kParamInput:
        // Each selector constant is the start of a run with one entry per lane, so adding j picks
        // this filter's entry.
        return &p->selectors[S::kFilterInput + j];
    case kParamInputB:
        return &p->selectors[S::kFilterInputB + j];
    case kParamInputGain:
        return &p->filterInputGain[j];
    case kParamCutoff:
        return &p->cutoff[j];
    case kParamFreqModSrc1:
        return &p->selectors[S::kFilterFreqModSrc1 + j];
    case kParamFreqModDepth1:
        return &p->filterFreqModDepth1[j];
    case kParamFreqModSrc2:
        return &p->selectors[S::kFilterFreqModSrc2 + j];
    case kParamFreqModDepth2:
        return &p->filterFreqModDepth2[j];
    case kParamKeyFollow:
        return &p->keyFollow[j];
    case kParamResonance:
        return &p->resonance[j];
    case kParamResCVSrc:
        return &p->selectors[S::kResCVSrc + j];
    case kParamDCBlock:
        return &p->selectors[S::kDCBlock + j];
    case kParamResModDepth:
        // Index 13 means ResModDepth only with the extra parameter. Without it the same index is
        // Resp, which has no single value to point at and is served by getParameterData.
        return extraParameterFlag ? &p->resModDepth[j] : nullptr;
    default:
        return nullptr;
    }
}

void* Korvane_Filter::getParameterData(std::int32_t index, std::int32_t* size) {
    // Cleared first, so that every null return also reports a size of zero.
    if (size) *size = 0;
    const Korvane_OscParams* p = block();
    const std::int32_t j = instanceIndex;
    if (index != responseIndex() || !p || j < 0 || j >= Korvane_OscParams::kLanes) return nullptr;
    namespace A = AM_Relaxed; // the audio side may write a value meanwhile
    // The two cutoffs are those of the filter's pair: lanes 0 and 1 both read cutoff 0 and 1,
    // lanes 2 and 3 read 2 and 3. FilterLink is held at 0 for the upper pair, so changing it does
    // not cause a new measurement there.
    const ResponseInputs now{{A::load(p->cutoff[j & ~1]), A::load(p->cutoff[j | 1])},
                             A::load(p->keyFollow[j]),
                             A::load(p->resonance[j]),
                             A::load(p->filterInputGain[j]),
                             A::loadInt(&p->quality),
                             A::loadInt(&p->filterHP),
                             j < 2 ? A::loadInt(&p->filterLink) : 0};
    // The flag is needed for the first call: responseFrom starts as all zeros, which could equal
    // real settings and pass an unmeasured block off as current.
    if (!responseMade || !(now == responseFrom)) {
        namespace R = Korvane_FilterResponse;
        float gains[R::kOutputs][R::kPoints];
        // Lanes 0 and 1 fill four rows, lanes 2 and 3 only three. The rest of gains stays unset,
        // so the steps below must stop at rows.
        const int rows = R::measure(*p, j, gains);
        // Maps decibels to the graph's height and cuts off what lies outside: -48 dB gives 0, 0 dB
        // gives 48 / 72 = 0.667, and +24 dB or more gives 1.
        for (int o = 0; o < rows; ++o)
            for (float& g : gains[o])
                g = std::clamp((g - kResponseFloorDb) / kResponseRangeDb, 0.0f, 1.0f);
        // A graph writes a row's name over its label line, and above the graph for a row without.
        const char* const names[R::kOutputs] = {"0 dB", "", "", ""};
        // The first label uses the same mapping as the gains, 48 / 72 = 0.667, so it sits at the
        // height where a gain of 0 dB is drawn.
        const float labels[R::kOutputs] = {-kResponseFloorDb / kResponseRangeDb, -1.0f, -1.0f,
                                           -1.0f}; // the 0 dB line
        AM_GraphBlock::write(responseBlock, rows, R::kPoints, names, labels, &gains[0][0]);
        // Keeps the values loaded before the measurement. If a setting moved while measure was
        // running, the next call finds a difference and measures again.
        responseFrom = now;
        responseMade = true;
    }
    // The size is that of the whole block for every filter, including those that fill three rows.
    // The block belongs to the module and is rewritten in place by the next measurement.
    if (size) *size = kResponseBytes;
    return responseBlock;
}
