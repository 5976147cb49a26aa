// The lag section modules: their parameter table (Attack and Release shared by two lanes), value
// names, and the pointers into the voice module's lag arrays.
#include "synth/Korvane_Lag.h"

#include "synth/Korvane_Osc.h"

#include <array>

namespace {

// Answers for a lag's parameters by index: a record from one static table, a list of value names,
// and an address in the parameter block that block() returns. The table is built on first use and
// shared by the instances, while instanceIndex decides which array elements an instance reaches.
// Position alone ties the table, the name lookup and the pointer switch together, so a changed
// index must be changed in all three.
const std::array<ParameterInfo, Korvane_Lag::kRecords>& lagTable() {
    constexpr std::uint32_t i = AM_ParamKind::kInteger;
    constexpr std::uint32_t f = AM_ParamKind::kFloat;
    static const std::array<ParameterInfo, Korvane_Lag::kRecords> table{{
        Korvane_sectionRecord("Input", "Input", i, 0, 0, 0, 0x4),
        Korvane_sectionRecord("Input2", "Input2", i, 0, 0, 0, 0x4),
        Korvane_sectionRecord("Attack", "Attack", f, 0, 10, 0, 0xf),
        Korvane_sectionRecord("Release", "Release", f, 0, 10, 0, 0xf),
        Korvane_sectionRecord("Label", "Label", AM_ParamKind::kComplexText, 0, 32, 0, 0x8000000),
    }};
    return table;
}

} // namespace

Korvane_Lag::Korvane_Lag(AM_AudioObjectOwner* audioMan, const char* instanceName, Korvane_Osc* owner,
                         std::int32_t index)
    : Korvane_SectionModule(audioMan, instanceName, owner, index, kDeclaredParameters, "Lag %d") {}

const ParameterInfo* Korvane_Lag::getParameterInfo(std::int32_t index) {
    // The bound is kRecords, so index 4 still yields the Label record although the constructor
    // passes on a count of 4.
    if (index < 0 || index >= kRecords) return nullptr;
    const ParameterInfo& record = lagTable()[static_cast<std::size_t>(index)];
    return index < 2 ? selectorRecord(record, index) : copyRecord(record);
}

std::int32_t Korvane_Lag::getParameterValueNames(std::int32_t index, const AM_NameSlot*& names) {
    if (index == 0 || index == 1) return sourceNames(names);
    names = nullptr;
    return 0;
}

void* Korvane_Lag::getParameterPointer(std::int32_t index) {
    if (index == kLabel) return displayName;
    Korvane_OscParams* p = block();
    if (!p || instanceIndex < 0 || instanceIndex >= Korvane_OscParams::kLags) return nullptr;
    const std::int32_t l = instanceIndex;
    switch (index) {
    case 0:
        // Inputs lie in pairs by lag: for instance 1, parameter 0 is kLagInput + 2 and parameter 1
        // is kLagInput + 3.
        return &p->selectors[Korvane_OscSelector::kLagInput + 2 * l];
    case 1:
        return &p->selectors[Korvane_OscSelector::kLagInput + 2 * l + 1];
    case 2:
        return &p->lagTime[l][0];
    case 3:
        return &p->lagTime[l][1];
    default:
        return nullptr;
    }
}
