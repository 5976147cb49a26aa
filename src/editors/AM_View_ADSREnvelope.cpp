// The ADSR envelope editor: the contour built from an envelope module's stage parameters, the stage
// values read back from a dragged contour, the port binding and publishing of an edit.
#include "editors/AM_View_ADSREnvelope.h"

#include "guibase/AM_CreateControl.h"
#include "params/ParameterInfo.h"

#include <algorithm>
#include <cmath>

namespace amADSREnvelope {

const std::int32_t kStageTypes[] = {static_cast<std::int32_t>(AM_ParamKind::kFloat)};
const AM_ViewPortDescriptor kPorts[AM_View_ADSREnvelope::kStagePortCount] = {{0, "Attack", 1, kStageTypes},
                                                                             {1, "Decay", 1, kStageTypes},
                                                                             {2, "Sustain", 1, kStageTypes},
                                                                             {3, "Fall/Rise", 1, kStageTypes},
                                                                             {4, "Release", 1, kStageTypes}};
// A travel change smaller than this is the rounding of the value path, not an edit.
constexpr float kTravelStep = 0.0005f;

float unit(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}

} // namespace amADSREnvelope

AM_View_ADSREnvelope::AM_View_ADSREnvelope(AM_IViewMan* manager, const AM_Rect& rect)
    : AM_View_MultiStage(manager, rect, kStagePortCount, amADSREnvelope::kPorts) {
    setFactory(&AM_createControl<AM_View_ADSREnvelope>);
    setInstanceName(kTypeName);
    rebuild();
}

MSEGEnvelope AM_View_ADSREnvelope::shapeOf(const float travel[kStagePortCount]) {
    using amADSREnvelope::unit;
    MSEGEnvelope env;
    env.numSegments = 4;
    // The held sustain is the loop the strip above the contour marks.
    env.loopStart = 2;
    env.loopEnd = 3;
    env.modeWord = MSEGEnvelope::encodeMode(1, 0.0f, 0.0f);
    const float sustain = unit(travel[kSustain]);
    const float held = unit(sustain + std::clamp(travel[kFallRise], -1.0f, 1.0f) * kFallRiseLevel);
    const float times[4] = {unit(travel[kAttack]) * kStageUnits, unit(travel[kDecay]) * kStageUnits,
                            kHoldUnits, unit(travel[kRelease]) * kStageUnits};
    const float levels[5] = {0.0f, 1.0f, sustain, held, 0.0f};
    float x = 0.0f;
    for (int k = 0; k < MSEGEnvelope::kPointCount; ++k)
        env.points[k] = {};
    for (int k = 0; k <= 4; ++k) {
        if (k > 0) x += times[k - 1];
        env.points[k] = {x, levels[k], 0.0f, k == 1 || k == 3 ? kFallBend : 0.0f};
    }
    return env;
}

bool AM_View_ADSREnvelope::travelsOf(const MSEGEnvelope& env, float travel[kStagePortCount]) {
    using amADSREnvelope::unit;
    if (env.numSegments != 4) return false;
    const MSEGPoint* p = env.points;
    travel[kAttack] = unit((p[1].x - p[0].x) / kStageUnits);
    travel[kDecay] = unit((p[2].x - p[1].x) / kStageUnits);
    travel[kSustain] = unit(p[2].level);
    travel[kFallRise] = std::clamp((p[3].level - p[2].level) / kFallRiseLevel, -1.0f, 1.0f);
    travel[kRelease] = unit((p[4].x - p[3].x) / kStageUnits);
    return true;
}

float AM_View_ADSREnvelope::travelOf(int port) const {
    if (!portConnected(port)) return 0.0f;
    const ParameterInfo* info = ports[port].parameter;
    // The knob's position for the value, in parameter units (the inverse of the value path's curve).
    const float at =
        const_cast<AM_View_ADSREnvelope*>(this)->convertNormalizedValue(port, 1, ports[port].value);
    const float t = info->maxValue != info->minValue
                        ? amADSREnvelope::unit((at - info->minValue) / (info->maxValue - info->minValue))
                        : 0.0f;
    return port == kFallRise ? 2.0f * t - 1.0f : t;
}

float AM_View_ADSREnvelope::valueForTravel(int port, float travel) {
    const ParameterInfo* info = ports[port].parameter;
    const float t = port == kFallRise ? (travel + 1.0f) * 0.5f : travel;
    return info->minValue + amADSREnvelope::unit(t) * (info->maxValue - info->minValue);
}

void AM_View_ADSREnvelope::rebuild() {
    float travel[kStagePortCount];
    for (int k = 0; k < kStagePortCount; ++k)
        travel[k] = travelOf(k);
    current() = shapeOf(travel);
}

void AM_View_ADSREnvelope::connectParameterPort(int port, const ParameterInfo* info) {
    // The stage ports are no envelope records: the multi-stage editor's own binding does not apply.
    AM_ViewControl::connectParameterPort(port, info);
    rebuild();
    // Every stage at its longest fits: the contour never runs off the right edge.
    showFromStart(3.0f * kStageUnits + kHoldUnits);
}

void AM_View_ADSREnvelope::setPortValue(int32_t port, const void* value) {
    if (port < 0 || port >= kStagePortCount) return;
    AM_ViewControl::setPortValue(port, value);
    rebuild();
}

void AM_View_ADSREnvelope::setVisible(bool on, uint32_t mask, bool withSiblings) {
    // One envelope only: the page's layer picks none.
    AM_ViewControl::setVisible(on, mask, withSiblings);
}

void AM_View_ADSREnvelope::publish() {
    float edited[kStagePortCount];
    if (travelsOf(current(), edited)) {
        float before[kStagePortCount];
        for (int k = 0; k < kStagePortCount; ++k)
            before[k] = travelOf(k);
        // A moved sustain point carries the fall or rise with it.
        if (std::fabs(edited[kSustain] - before[kSustain]) > amADSREnvelope::kTravelStep)
            edited[kFallRise] = before[kFallRise];
        for (int k = 0; k < kStagePortCount; ++k) {
            if (!portConnected(k) || std::fabs(edited[k] - before[k]) <= amADSREnvelope::kTravelStep)
                continue;
            float v = valueForTravel(k, edited[k]);
            setPortValueFromNormalized(k, &v);
        }
    }
    // Whatever the gesture left, the contour is the parameters' again (the peak at 1, the end at 0).
    rebuild();
    invalidate();
}
