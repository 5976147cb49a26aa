// The VST3 view of one engine parameter, made on the stack from a copy of its record whenever the
// adapter needs it and never kept: id, titles, step count, flags, unit and the conversions
// between normalized values, plain values and texts.
#pragma once

#include "params/ParameterInfo.h"
#include "sdk/vst3/vst3_vst.h"

class TavrParameter {
public:
    static constexpr Steinberg::Vst::ParamID kInternalBase = 100000;

    TavrParameter(const ParameterInfo& record, Steinberg::int32 internalIndex);

    const Steinberg::Vst::ParameterInfo& getInfo() const { return info; }
    const ParameterInfo& getRecord() const { return record; }

    // min + normalized x (max - min) (min when the range is empty); integers rounded, halves up.
    double toPlain(double normalized) const;
    // (plain - min) / (max - min) clamped to 0..1; 0 when the range is empty.
    double toNormalized(double plain) const;
    // "%.2f" of the plain value.
    void toString(double normalized, char* text, int capacity) const;
    // A number read with "%lf"; false for an empty text.
    bool fromString(const char* text, double& normalized) const;

private:
    ParameterInfo record;
    Steinberg::Vst::ParameterInfo info{};
    double normalizedValue = 0.0;
};
