// TavrParameter (see TavrParameter.h).
#include "plugin/vst3/TavrParameter.h"

#include "plugin/AM_HostParameters.h"
#include "plugin/vst3/AM_VST3_Text.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

using namespace Steinberg;
using Steinberg::Vst::ParamID;

// The normalized default is computed through toNormalized, which reads only record, so record must
// be initialized before the body runs.
TavrParameter::TavrParameter(const ::ParameterInfo& record_, Steinberg::int32 internalIndex)
    : record(record_) {
    const bool automatable = (record.flags & AM_ParamFlag::kAutomatable) != 0;
    // The two id ranges stay apart as long as published indices are below kInternalBase: published
    // index 7 keeps id 7, internal index 7 becomes 100007.
    info.id = automatable ? static_cast<ParamID>(record.publishedIndex)
                          : kInternalBase + static_cast<ParamID>(internalIndex);
    switch (record.kind()) {
    case AM_ParamKind::kInteger:
    case AM_ParamKind::kReference:
        // VST3 counts the steps between values, not the values: a range of 0 to 4 gives 4 steps
        // for five values.
        info.stepCount = static_cast<Steinberg::int32>(record.maxValue - record.minValue);
        break;
    case 3:
        info.stepCount = 0;
        info.flags |= Vst::ParameterInfo::kIsReadOnly;
        break;
    default:
        info.stepCount = 0;
        break;
    }
    // Unit 0 is the VST3 root unit, so module 0 becomes unit 1.
    info.unitId = record.moduleIndex + 1;
    if (automatable) info.flags |= Vst::ParameterInfo::kCanAutomate;
    info.defaultNormalizedValue = toNormalized(record.defaultValue);
    AM_VST3_Text::toUtf16(record.longName, info.title, 128);
    AM_VST3_Text::toUtf16(record.shortName, info.shortTitle, 128);
    info.units[0] = 0;
    normalizedValue = info.defaultNormalizedValue;
}

double TavrParameter::toPlain(double normalized) const {
    if (record.maxValue == record.minValue) return record.minValue;
    double plain = record.minValue + normalized * (static_cast<double>(record.maxValue) - record.minValue);
    // With a range of 1 to 5, normalized 0.4 gives 2.6, then floor(3.1), which is 3.
    if (record.kind() == AM_ParamKind::kInteger) plain = std::floor(plain + 0.5);
    return plain;
}

double TavrParameter::toNormalized(double plain) const {
    if (record.maxValue == record.minValue) return 0.0;
    const double n = (plain - record.minValue) / (static_cast<double>(record.maxValue) - record.minValue);
    // NaN would pass through clamp unchanged, so any non-finite result becomes 0, even for an
    // infinite plain value.
    return std::isfinite(n) ? std::clamp(n, 0.0, 1.0) : 0.0;
}

void TavrParameter::toString(double normalized, char* text, int capacity) const {
    if (text == nullptr || capacity <= 0) return;
    AM_HostParameters::valueToText(record, {}, toPlain(normalized), text,
                                   static_cast<std::uint32_t>(std::min(capacity, 32)));
}

bool TavrParameter::fromString(const char* text, double& normalized) const {
    if (text == nullptr || text[0] == 0) return false;
    double plain = 0.0;
    // On failure normalized keeps the caller's value. A number beyond the range is accepted and
    // clamped by toNormalized: 20 in a range of 0 to 10 gives 1.0.
    if (!AM_HostParameters::textToValue(record, {}, text, plain)) return false;
    normalized = toNormalized(plain);
    return true;
}
