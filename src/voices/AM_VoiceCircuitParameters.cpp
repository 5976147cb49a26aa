// The voice circuit's parameter records, value lists and outputs, built once from one table.
#include "voices/AM_VoiceCircuitParameters.h"

#include "params/AM_AudioObject.h"
#include "params/ParameterInfo.h"
#include "voices/AM_VoiceData.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>
#include <cstring>

namespace {

struct Row {
    const char* shortName;
    const char* longName;
    std::uint32_t type;
    float minValue, maxValue, defaultValue;
    std::uint32_t flags;
    std::uint32_t revision;   // the build from which the parameter exists
    std::uint32_t extraFlags;
};

constexpr std::uint32_t kInt = AM_ParamKind::kInteger;
constexpr std::uint32_t kFloat = AM_ParamKind::kFloat;
constexpr std::uint32_t kMeter = AM_ParamKind::kMeter;
constexpr std::uint32_t kText = AM_ParamKind::kComplexText;
constexpr std::uint32_t kBlock = AM_ParamKind::kComplexFloatBlock;

constexpr Row kRows[AM_VoiceParam::kStandardCount] = {
    {"Voices", "Voices", kInt, 0, 2, 1, 0x84, 0, 0},
    {"Voicing", "Voice Stack", kInt, 1, 8, 1, 0x84, 0, 0},
    {"Mode", "Mode", kInt, 0, 3, 0, 0x84, 0, 0},
    {"PortaM", "GlideMode", kInt, 0, 1, 0, 0xa4, 0, 0},
    {"Porta", "Glide", kFloat, 0, 100, 0, 0xf, 0, 0},
    {"Porta2", "Glide2", kFloat, -100, 100, 0, 0xf, 0, 0},
    {"PRange", "GlideRange", kFloat, 0, 100, 100, 0xf, 0, 0},
    {"PB", "PitchBend Up", kInt, 0, 26, 2, 0x84, 0, 0},
    {"PBD", "PitchBend Down", kInt, 0, 26, 2, 0x84, 0, 0},
    {"Drft", "Drift", kInt, 0, 1, 1, 0, 0, 0},
    {"MTunS", "TuningMode", kInt, 0, 1, 0, 0, 0, 0},
    {"MTunN", "Tuning", kText, 0, 64, 0, 0x8000080, 0, 0},
    {"MTunT", "TuningTable", kBlock, 0, 512, 1, 0x80, 0, 0},
    {"Trsp", "Transpose", kInt, -24, 24, -12, 0x4, 0, 0},
    {"FTun", "FineTuneCents", kFloat, -100, 100, 0, 0x4, 0, 0},
    {"Vc1", "Voice1", kFloat, -24, 24, 0, 0, 0, 0},
    {"Vc2", "Voice2", kFloat, -24, 24, 0, 0, 0, 0},
    {"Vc3", "Voice3", kFloat, -24, 24, 0, 0, 0, 0},
    {"Vc4", "Voice4", kFloat, -24, 24, 0, 0, 0, 0},
    {"Vc5", "Voice5", kFloat, -24, 24, 0, 0, 0, 0},
    {"Vc6", "Voice6", kFloat, -24, 24, 0, 0, 0, 0},
    {"Vc7", "Voice7", kFloat, -24, 24, 0, 0, 0, 0},
    {"Vc8", "Voice8", kFloat, -24, 24, 0, 0, 0, 0},
    {"Prior", "Note Priority", kInt, 0, 2, 0, 0x80, 0, 0},
    {"MuCore", "MultiCore", kInt, 0, 1, 0, 0x8080, 0, 0},
    {"ContEn", "ContinuousEnv", kInt, 0, 1, 0, 0, 0, 0},
    {"RNote", "InternalNote", kInt, 0, 127, 0, 0x100, 0, 256},
    {"RVel", "InternalVel", kInt, 0, 127, 0, 0x180, 0, 256},
    {"KeyP", "KeyPressed", kBlock, 0, 16, 1, 0x400, 0, 0},
    {"rMW", "Internal ModWheel", kFloat, 0, 100, 0, 0x180, 0, 0},
    {"mMW", "ModWheel Meter", kMeter, 0, 100, 0, 0, 0, 0},
    {"rPW", "Internal PitchWheel", kFloat, -100, 100, 0, 0x180, 0, 0},
    {"mPW", "PitchWheel Meter", kMeter, -100, 100, 0, 0, 0, 0},
    {"QtzKeys", "Quantize Key Bits", kInt, 0, 4095, 0, 0x4, 8200, 0},
};

constexpr Row kVoiceCountRow = {"Voices", "Voices", kInt, 0, 7, 5, 0x84, 0, 0};
constexpr Row kMinimalModeRow = {"Mode", "Mode", kInt, 0, 2, 0, 0x84, 0, 0};
constexpr Row kContinuousEnvOnRow = {"ContEn", "ContinuousEnv", kInt, 0, 1, 1, 0x80, 0, 0};

ParameterInfo build(const Row& row) {
    ParameterInfo p(row.shortName, row.longName, row.type, row.minValue, row.maxValue, row.defaultValue, "");
    p.flags = row.flags;
    p.revision = row.revision;
    p.extraFlags = row.extraFlags;
    p.checkModSource();
    return p;
}

const std::array<ParameterInfo, AM_VoiceParam::kStandardCount>& records() {
    static const std::array<ParameterInfo, AM_VoiceParam::kStandardCount> table = [] {
        std::array<ParameterInfo, AM_VoiceParam::kStandardCount> t;
        for (std::size_t j = 0; j < t.size(); ++j) t[j] = build(kRows[j]);
        return t;
    }();
    return table;
}

const AM_NameSlot kVoicesNames[] = {"few", "medium", "many"};
// The ninth name is never offered.
const AM_NameSlot kVoiceCountNames[] = {"2", "3", "4", "5", "6", "8", "12", "16", "32"};
// The fifth name stands in for "duo" where a product offers no duo mode.
const AM_NameSlot kModeNames[] = {"poly", "mono", "legato", "duo", "n|a"};
const AM_NameSlot kModeNamesWithoutDuo[] = {"poly", "mono", "legato", "n|a"};
const AM_NameSlot kGlideModeNames[] = {"time", "rate"};
const AM_NameSlot kPriorityNames[] = {"last", "lowest", "highest"};

const AM_NameSlot* pitchBendNames() {
    static const auto names = [] {
        std::array<AM_NameSlot, 27> n{};
        for (int i = 0; i <= 24; ++i) std::snprintf(n[static_cast<std::size_t>(i)], kNameSlotSize, "%d", i);
        AM_fillNameSlot(n[25], "36");
        AM_fillNameSlot(n[26], "48");
        return n;
    }();
    return names.data();
}

struct OutputRow {
    const char* name;
    std::uint32_t flags;
};
constexpr OutputRow kOutputs[8] = {
    {"Gate", 0x410002},     {"Velocity", 0x30000}, {"Pressure", 0x40002}, {"KeyFollow", 0x20001},
    {"KeyFollow2", 1},      {"Alternate", 1},      {"Random", 0xa0002},   {"StackVoice", 1},
};

void copyName(ModulationSourceName& out, const char* text) {
    std::memset(out.name, 0, sizeof out.name);
    const std::size_t n = std::min(std::strlen(text), sizeof out.name - 1);
    std::memcpy(out.name, text, n);
}

} // namespace

namespace AM_VoiceCircuitParameters {

const ParameterInfo* record(std::int32_t j) {
    if (j < 0 || j >= AM_VoiceParam::kStandardCount) return nullptr;
    return &records()[static_cast<std::size_t>(j)];
}

const ParameterInfo& voiceCountRecord() {
    static const ParameterInfo p = build(kVoiceCountRow);
    return p;
}
const ParameterInfo& minimalModeRecord() {
    static const ParameterInfo p = build(kMinimalModeRow);
    return p;
}
const ParameterInfo& continuousEnvOnRecord() {
    static const ParameterInfo p = build(kContinuousEnvOnRow);
    return p;
}

std::int32_t valueNames(std::int32_t j, bool voiceCountTable, bool minimalSet, bool offersDuo,
                        const AM_NameSlot* modeNames, std::int32_t modeNameCount, const AM_NameSlot*& out) {
    out = nullptr;
    switch (j) {
    case AM_VoiceParam::kVoices:
        out = voiceCountTable ? kVoiceCountNames : kVoicesNames;
        return voiceCountTable ? 8 : 3;
    case AM_VoiceParam::kMode:
        if (modeNames != nullptr && modeNameCount > 0) {
            out = modeNames;
            return modeNameCount;
        }
        out = offersDuo ? kModeNames : kModeNamesWithoutDuo;
        return minimalSet ? 3 : 4;
    case AM_VoiceParam::kGlideMode: out = kGlideModeNames; return 2;
    case AM_VoiceParam::kPitchBendUp:
    case AM_VoiceParam::kPitchBendDown: out = pitchBendNames(); return 27;
    case AM_VoiceParam::kNotePriority: out = kPriorityNames; return 3;
    default: return 0;
    }
}

void* field(VoiceCircuitSettings& s, std::int32_t j) {
    using namespace AM_VoiceParam;
    if (j >= kVoice1 && j < kVoice1 + 8) return &s.voiceDetune[j - kVoice1];
    switch (j) {
    case kVoices: return &s.voices;
    case kVoiceStack: return &s.voiceStack;
    case kMode: return &s.mode;
    case kGlideMode: return &s.glideMode;
    case kGlide: return &s.glide;
    case kGlide2: return &s.glide2;
    case kGlideRange: return &s.glideRange;
    case kPitchBendUp: return &s.pitchBendUp;
    case kPitchBendDown: return &s.pitchBendDown;
    case kDrift: return &s.drift;
    case kTuningMode: return &s.tuningMode;
    case kTuning: return s.tuning;
    case kTuningTable: return s.tuningTable;
    case kTranspose: return &s.transpose;
    case kFineTuneCents: return &s.fineTuneCents;
    case kNotePriority: return &s.notePriority;
    case kMultiCore: return &s.multiCore;
    case kContinuousEnv: return &s.continuousEnv;
    case kInternalNote: return &s.internalNote;
    case kInternalVel: return &s.internalVel;
    case kKeyPressed: return s.keyPressed;
    case kQuantizeKeyBits: return &s.quantizeKeyBits;
    default: return nullptr;
    }
}

void outputInfo(std::int32_t i, bool reducedSet, const char* longName, ModulationSourceName& out) {
    out.valueCount = 1;
    if (i >= 0 && i < 8) {
        const bool constant = i == 7 && reducedSet;
        copyName(out, constant ? "Constant" : kOutputs[i].name);
        out.flags = constant ? 0xa0000 : kOutputs[i].flags;
        return;
    }
    char text[64];
    std::snprintf(text, sizeof text, "%s %d", longName ? longName : "", static_cast<int>(i));
    copyName(out, text);
    out.flags = 0xa0000;
}

} // namespace AM_VoiceCircuitParameters
