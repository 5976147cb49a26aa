// The small engine most preset text tests share: two envelopes of one kind, an effect, a meter.
#pragma once

#include "PresetFakeEngine.h"

#include <functional>

namespace ktest {

// On a fresh engine, whose core holds parameters 0 to 9, ENV1 starts at 10, ENV2 at 15 and FX at
// 20.
inline void buildSmallEngine(PresetFakeEngine& e) {
    // A source parameter's value is the position in its list, so Src with maximum 4 reaches
    // "Velocity", the last of five, and Vel with maximum 1 reaches "Env1" in the secondary list.
    // Changing a list means changing those ranges.
    e.primary = {"Off", "LFO1", "Env1", "Env2", "Velocity"};
    e.secondary = {"Off", "Env1"};
    for (const char* env : {"ENV1", "ENV2"}) {
        const int m = e.addModule(env, std::string(env) == "ENV1" ? "Env1" : "Env2");
        e.addParameter(m, ParameterInfo("Att", "Attack", AM_ParamKind::kFloat, 0, 10, 0.5f, "s"));
        e.addParameter(m, ParameterInfo("Mode", "Mode", AM_ParamKind::kInteger, 0, 2, 0, ""),
                       AM_ParamFlag::kStoreValueName, {"Gate", "Trigger", "Loop"});
        e.addParameter(m, ParameterInfo("Src", "Source", AM_ParamKind::kInteger, 0, 4, 0, ""),
                       AM_ParamFlag::kModSource);
        // kRangeSelectable makes the fake engine take the names from secondary instead of primary.
        e.addParameter(m, ParameterInfo("Vel", "Velocity", AM_ParamKind::kInteger, 0, 1, 0, ""),
                       AM_ParamFlag::kModSource | AM_ParamFlag::kRangeSelectable);
        // setParameterValue ignores this one because it is a meter.
        e.addParameter(m, ParameterInfo("Lvl", "Level", AM_ParamKind::kMeter, 0, 1, 0, ""));
    }
    const int fx = e.addModule("FX", "Effect");
    e.addParameter(fx, ParameterInfo("Mix", "Mix", AM_ParamKind::kFloat, 0, 1, 0.25f, ""));
    e.addParameter(fx, ParameterInfo("Dst", "Destination", AM_ParamKind::kReference, -1, 1000, -1, ""));
    e.addParameter(fx, ParameterInfo("Name", "Name", AM_ParamKind::kComplexText, 0, 32, 0, ""));
    e.addParameter(fx, ParameterInfo("Blob", "Blob", AM_ParamKind::kComplex, 0, 8, 0, ""));
    e.addParameter(fx, ParameterInfo("Inst", "Instance", AM_ParamKind::kInteger, 0, 9, 0, ""),
                   AM_ParamFlag::kNotStored);
    e.addParameter(fx, ParameterInfo("Hold", "Hold", AM_ParamKind::kFloat, 0, 10, 0, ""));
}

} // namespace ktest
