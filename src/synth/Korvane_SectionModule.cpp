// The section module base: the parameter block of the owning voice module, the copies of records with
// the section's names, and the source-selector records and their names.
#include "synth/Korvane_SectionModule.h"

#include "params/AM_ParameterRow.h"

#include "foundation/AM_STD_Print.h"
#include "synth/Korvane_Osc.h"

// Sets up a section's fixed counts and label, then serves its later queries through the plain
// owner pointer, which may be null. Both record builders overwrite the same recordBuffer, so a
// pointer from one shows the other's data after the next call. Selector ranges and name lists take
// their count from the owner, which keeps them in step.
Korvane_SectionModule::Korvane_SectionModule(AM_AudioObjectOwner* audioMan, const char* instanceName,
                                             Korvane_Osc* owner, std::int32_t index,
                                             std::int32_t parameterCount, const char* displayFormat)
    : AM_AudioObject(audioMan, instanceName), ownerModule(owner), instanceIndex(index) {
    numParameters = parameterCount;
    numChannels = 2;
    numOutputs = 0;
    // ORed in, so bits already set in the mask survive.
    messageMask |= AM_ModuleFlag::kAudioProxy;
    AM_STD::sprintv(displayName, displayFormat, static_cast<int>(index + 1));
}

Korvane_OscParams* Korvane_SectionModule::block() const {
    // Null has two causes, no owner or an owner without a block yet, so callers test the result.
    return ownerModule ? ownerModule->getParams() : nullptr;
}

const ParameterInfo* Korvane_SectionModule::copyRecord(const ParameterInfo& record) {
    recordBuffer = record;
    return &recordBuffer;
}

const ParameterInfo* Korvane_SectionModule::selectorRecord(const ParameterInfo& record, std::int32_t index) {
    recordBuffer = record;
    recordBuffer.ParamID = static_cast<std::uint32_t>(index);
    // The maximum is the last valid index, not the count: 12 sources give 11. Without an owner the
    // range falls back to kOffered, although sourceNames then reports no names.
    recordBuffer.maxValue = static_cast<float>(
        (ownerModule ? ownerModule->getModSourceCount() : Korvane_ModSource::kOffered) - 1);
    return &recordBuffer;
}

std::int32_t Korvane_SectionModule::sourceNames(const AM_NameSlot*& names) const {
    if (!ownerModule) {
        names = nullptr;
        return 0;
    }
    names = ownerModule->getModSourceNames();
    return ownerModule->getModSourceCount();
}

ParameterInfo Korvane_sectionRecord(const char* shortName, const char* longName, std::uint32_t type,
                                    float minValue, float maxValue, float defaultValue, std::uint32_t flags) {
    return AM_makeParameter({shortName, longName, type, minValue, maxValue, defaultValue, flags});
}
