// The multiple section modules (small mixers with a ring-modulation input): their parameter table,
// value names and pointers into the voice module's multiple arrays.
#include "synth/Korvane_Multiple.h"

#include "synth/Korvane_Osc.h"

#include <array>

namespace {

// Serves a small mixer's parameters by index, from a static table shared by the instances. The
// five inputs are selectors into the source list and sit in the block's common selector array; the
// two gains have arrays of their own, and the label is held by the module. Selectors come first in
// the table, so a single comparison with kSelectors separates them from the rest, and a new
// selector has to go before the gains.
const std::array<ParameterInfo, Korvane_Multiple::kParameterCount>& multipleTable() {
    constexpr std::uint32_t i = AM_ParamKind::kInteger;
    constexpr std::uint32_t f = AM_ParamKind::kFloat;
    // Unlike the other sections' selectors, these carry no flags.
    static const std::array<ParameterInfo, Korvane_Multiple::kParameterCount> table{{
        Korvane_sectionRecord("In1A", "Input1", i, 0, 0, 0, 0),
        Korvane_sectionRecord("In1B", "Input2", i, 0, 0, 0, 0),
        Korvane_sectionRecord("InRM", "InputRM", i, 0, 0, 0, 0),
        Korvane_sectionRecord("In2A", "Input3", i, 0, 0, 0, 0),
        Korvane_sectionRecord("In2B", "Input4", i, 0, 0, 0, 0),
        Korvane_sectionRecord("Gain12", "Gain12", f, 0, 100, 100, 0xf),
        Korvane_sectionRecord("Gain34", "Gain34", f, 0, 100, 100, 0xf),
        Korvane_sectionRecord("Label", "Label", AM_ParamKind::kComplexText, 0, 32, 0, 0x8000000),
    }};
    return table;
}

} // namespace

Korvane_Multiple::Korvane_Multiple(AM_AudioObjectOwner* audioMan, const char* instanceName,
                                   Korvane_Osc* owner, std::int32_t index)
    : Korvane_SectionModule(audioMan, instanceName, owner, index, kParameterCount, "Multiple %d") {}

const ParameterInfo* Korvane_Multiple::getParameterInfo(std::int32_t index) {
    if (index < 0 || index >= kParameterCount) return nullptr;
    const ParameterInfo& record = multipleTable()[static_cast<std::size_t>(index)];
    // Gains and label return the shared static record, so its address stays the same from call to
    // call; only selectors pass through selectorRecord.
    return index < kSelectors ? selectorRecord(record, index) : &record;
}

std::int32_t Korvane_Multiple::getParameterValueNames(std::int32_t index, const AM_NameSlot*& names) {
    // The lower bound is needed here because a negative index would also be below kSelectors.
    if (index >= 0 && index < kSelectors) return sourceNames(names);
    names = nullptr;
    return 0;
}

void* Korvane_Multiple::getParameterPointer(std::int32_t index) {
    if (index == kLabel) return displayName;
    Korvane_OscParams* p = block();
    // Rejects an instance outside the lanes, as the index is added to the selector offsets and
    // used on the gain arrays unchecked below.
    if (!p || instanceIndex < 0 || instanceIndex >= Korvane_OscParams::kLanes) return nullptr;
    namespace S = Korvane_OscSelector;
    const std::int32_t j = instanceIndex;
    switch (index) {
    case 0:
        return &p->selectors[S::kMultInput1 + j];
    case 1:
        return &p->selectors[S::kMultInput2 + j];
    case 2:
        return &p->selectors[S::kMultInputRM + j];
    case 3:
        // The ring-modulation input holds index 2, so parameter numbers and input numbers part
        // here: index 3 is Input3. For instance 2 it resolves to selectors[kMultInput3 + 2].
        return &p->selectors[S::kMultInput3 + j];
    case 4:
        return &p->selectors[S::kMultInput4 + j];
    case 5:
        return &p->gain12[j];
    case 6:
        return &p->gain34[j];
    default:
        return nullptr;
    }
}
