// The voice circuit's parameter voiceParamRecords, value lists and outputs, built once from one table.
#include "voices/AM_VoiceCircuitParameters.h"

#include "params/AM_ParameterRow.h"

#include "params/AM_AudioObject.h"
#include "params/ParameterInfo.h"
#include "voices/AM_VoiceData.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>
#include <cstring>

namespace {

using VoiceParamRow = AM_ParameterRow;

constexpr std::uint32_t kVpInt = AM_ParamKind::kInteger;
constexpr std::uint32_t kVpFloat = AM_ParamKind::kFloat;
constexpr std::uint32_t kVpMeter = AM_ParamKind::kMeter;
constexpr std::uint32_t kVpText = AM_ParamKind::kComplexText;
constexpr std::uint32_t kVpBlock = AM_ParamKind::kComplexFloatBlock;

// A row's position is its parameter's local index, so the order must match the AM_VoiceParam
// constants, which valueNames and field switch on. The array bound rejects a row too many, but a
// swapped pair still compiles, and a missing row shifts those after it and leaves a
// value-initialised one at the end. For a parameter with a value list, the range counts list
// positions: Voices runs 0 to 2 over three names, and its default 1 shows "medium".
constexpr VoiceParamRow kVoiceParamRows[AM_VoiceParam::kStandardCount] = {
    {"Voices", "Voices", kVpInt, 0, 2, 1, 0x84, 0, 0},
    {"Voicing", "Voice Stack", kVpInt, 1, 8, 1, 0x84, 0, 0},
    {"Mode", "Mode", kVpInt, 0, 3, 0, 0x84, 0, 0},
    {"PortaM", "GlideMode", kVpInt, 0, 1, 0, 0xa4, 0, 0},
    {"Porta", "Glide", kVpFloat, 0, 100, 0, 0xf, 0, 0},
    {"Porta2", "Glide2", kVpFloat, -100, 100, 0, 0xf, 0, 0},
    {"PRange", "GlideRange", kVpFloat, 0, 100, 100, 0xf, 0, 0},
    {"PB", "PitchBend Up", kVpInt, 0, 26, 2, 0x84, 0, 0},
    {"PBD", "PitchBend Down", kVpInt, 0, 26, 2, 0x84, 0, 0},
    {"Drft", "Drift", kVpInt, 0, 1, 1, 0, 0, 0},
    {"MTunS", "TuningMode", kVpInt, 0, 1, 0, 0, 0, 0},
    {"MTunN", "Tuning", kVpText, 0, 64, 0, 0x8000080, 0, 0},
    {"MTunT", "TuningTable", kVpBlock, 0, 512, 1, 0x80, 0, 0},
    {"Trsp", "Transpose", kVpInt, -24, 24, -12, 0x4, 0, 0},
    {"FTun", "FineTuneCents", kVpFloat, -100, 100, 0, 0x4, 0, 0},
    {"Vc1", "Voice1", kVpFloat, -24, 24, 0, 0, 0, 0},
    {"Vc2", "Voice2", kVpFloat, -24, 24, 0, 0, 0, 0},
    {"Vc3", "Voice3", kVpFloat, -24, 24, 0, 0, 0, 0},
    {"Vc4", "Voice4", kVpFloat, -24, 24, 0, 0, 0, 0},
    {"Vc5", "Voice5", kVpFloat, -24, 24, 0, 0, 0, 0},
    {"Vc6", "Voice6", kVpFloat, -24, 24, 0, 0, 0, 0},
    {"Vc7", "Voice7", kVpFloat, -24, 24, 0, 0, 0, 0},
    {"Vc8", "Voice8", kVpFloat, -24, 24, 0, 0, 0, 0},
    {"Prior", "Note Priority", kVpInt, 0, 2, 0, 0x80, 0, 0},
    {"MuCore", "MultiCore", kVpInt, 0, 1, 0, 0x8080, 0, 0},
    {"ContEn", "ContinuousEnv", kVpInt, 0, 1, 0, 0, 0, 0},
    {"RNote", "InternalNote", kVpInt, 0, 127, 0, 0x100, 0, 256},
    {"RVel", "InternalVel", kVpInt, 0, 127, 0, 0x180, 0, 256},
    {"KeyP", "KeyPressed", kVpBlock, 0, 16, 1, 0x400, 0, 0},
    {"rMW", "Internal ModWheel", kVpFloat, 0, 100, 0, 0x180, 0, 0},
    {"mMW", "ModWheel Meter", kVpMeter, 0, 100, 0, 0, 0, 0},
    {"rPW", "Internal PitchWheel", kVpFloat, -100, 100, 0, 0x180, 0, 0},
    {"mPW", "PitchWheel Meter", kVpMeter, -100, 100, 0, 0, 0, 0},
    {"QtzKeys", "Quantize Key Bits", kVpInt, 0, 4095, 0, 0x4, 8200, 0},
};

// The numbers are positions in kVpVoiceCountNames, not voice counts: the default 5 shows "8" and
// the maximum 7 shows "16". Raising the maximum also needs the count that valueNames returns
// raised.
constexpr VoiceParamRow kVoiceCountParamRow = {"Voices", "Voices", kVpInt, 0, 7, 5, 0x84, 0, 0};
// Stops at 2 (legato), in step with the three names valueNames offers for the minimal set.
constexpr VoiceParamRow kMinimalModeParamRow = {"Mode", "Mode", kVpInt, 0, 2, 0, 0x84, 0, 0};
// Unlike the standard row, it starts at 1 and carries flag 0x80.
constexpr VoiceParamRow kContinuousEnvOnParamRow = {"ContEn", "ContinuousEnv", kVpInt, 0, 1, 1, 0x80, 0, 0};

ParameterInfo buildVoiceParam(const VoiceParamRow& row) {
    return AM_makeParameter(row);
}

// The table is built on the first call, and the language lets only one thread build it while
// others wait. It is never changed or moved afterwards, so the pointers record() hands out stay
// good until static objects are destroyed at exit.
const std::array<ParameterInfo, AM_VoiceParam::kStandardCount>& voiceParamRecords() {
    static const std::array<ParameterInfo, AM_VoiceParam::kStandardCount> table = [] {
        std::array<ParameterInfo, AM_VoiceParam::kStandardCount> t;
        for (std::size_t j = 0; j < t.size(); ++j)
            t[j] = buildVoiceParam(kVoiceParamRows[j]);
        return t;
    }();
    return table;
}

const AM_NameSlot kVpVoicesNames[] = {"few", "medium", "many"};
// The ninth name is never offered.
const AM_NameSlot kVpVoiceCountNames[] = {"2", "3", "4", "5", "6", "8", "12", "16", "32"};
// The fifth name stands in for "duo" where a product offers no duo mode.
const AM_NameSlot kVpModeNames[] = {"poly", "mono", "legato", "duo", "n|a"};
// The first three names sit where they do in kVpModeNames, so values 0 to 2 mean the same in both
// lists. Only position 3 differs: "n|a" here, "duo" there.
const AM_NameSlot kVpModeNamesWithoutDuo[] = {"poly", "mono", "legato", "n|a"};
// The order matters to the rendering as well: setUpVoice takes glideMode 1 as the rate mode.
const AM_NameSlot kVpGlideModeNames[] = {"time", "rate"};
const AM_NameSlot kVpPriorityNames[] = {"last", "lowest", "highest"};
// 0: the microtuning master when one runs (else equal temperament), 1: the table of a tuning file.
const AM_NameSlot kVpTuningModeNames[] = {"MTS-ESP", "File"};

// Positions 0 to 24 show their own number, but the last two jump: 25 shows "36" and 26 shows "48".
// A stored bend value is therefore a list position, and the set-up of a voice passes it through
// AM_VoicePitch::bendRange before using it. The 27 entries match the parameters' range of 0 to 26.
const AM_NameSlot* vpPitchBendNames() {
    static const auto names = [] {
        std::array<AM_NameSlot, 27> n{};
        for (int i = 0; i <= 24; ++i)
            std::snprintf(n[static_cast<std::size_t>(i)], kNameSlotSize, "%d", i);
        AM_fillNameSlot(n[25], "36");
        AM_fillNameSlot(n[26], "48");
        return n;
    }();
    return names.data();
}

struct VoiceOutputRow {
    const char* name;
    std::uint32_t flags;
};
// The order is that in which setUpVoice writes the voice's own sources, starting at the circuit's
// first output. Moving a row here without moving the value there would put a name on the wrong
// signal.
constexpr VoiceOutputRow kVoiceOutputRows[8] = {
    {"Gate", 0x410002}, {"Velocity", 0x30000}, {"Pressure", 0x40002}, {"KeyFollow", 0x20001},
    {"KeyFollow2", 1},  {"Alternate", 1},      {"Random", 0xa0002},   {"StackVoice", 1},
};

// Clearing the whole field first leaves zeros behind a short name and guarantees the terminator,
// since at most size - 1 bytes are copied; longer text is cut. The text must not be null, as
// strlen reads it.
void vpCopyName(ModulationSourceName& out, const char* text) {
    std::memset(out.name, 0, sizeof out.name);
    const std::size_t n = std::min(std::strlen(text), sizeof out.name - 1);
    std::memcpy(out.name, text, n);
}

} // namespace

namespace AM_VoiceCircuitParameters {

// The range check comes before the cast to an unsigned index, where a negative j would turn into a
// huge one.
const ParameterInfo* record(std::int32_t j) {
    if (j < 0 || j >= AM_VoiceParam::kStandardCount) return nullptr;
    return &voiceParamRecords()[static_cast<std::size_t>(j)];
}

const ParameterInfo& voiceCountRecord() {
    static const ParameterInfo p = buildVoiceParam(kVoiceCountParamRow);
    return p;
}
const ParameterInfo& minimalModeRecord() {
    static const ParameterInfo p = buildVoiceParam(kMinimalModeParamRow);
    return p;
}
const ParameterInfo& continuousEnvOnRecord() {
    static const ParameterInfo p = buildVoiceParam(kContinuousEnvOnParamRow);
    return p;
}

// Count and list belong together: the caller may read only the returned number of entries, since
// several lists hold more names than are offered. The returned pointer is either the caller's own
// modeNames or static storage, so nothing is to be freed.
std::int32_t valueNames(std::int32_t j, bool voiceCountTable, bool minimalSet, bool offersDuo,
                        const AM_NameSlot* modeNames, std::int32_t modeNameCount, const AM_NameSlot*& out) {
    // Cleared first, so that a parameter without a list gives null along with the count 0.
    out = nullptr;
    switch (j) {
    case AM_VoiceParam::kVoices:
        out = voiceCountTable ? kVpVoiceCountNames : kVpVoicesNames;
        return voiceCountTable ? 8 : 3;
    case AM_VoiceParam::kMode:
        // A product table wins over both minimalSet and offersDuo, and its count is returned
        // unchanged. A null table or a count of 0 falls through to the built-in names.
        if (modeNames != nullptr && modeNameCount > 0) {
            out = modeNames;
            return modeNameCount;
        }
        out = offersDuo ? kVpModeNames : kVpModeNamesWithoutDuo;
        // Three names end at "legato" in either list, so offersDuo makes no difference to the
        // minimal set. With four, the last is "duo" or "n|a".
        return minimalSet ? 3 : 4;
    case AM_VoiceParam::kGlideMode:
        out = kVpGlideModeNames;
        return 2;
    case AM_VoiceParam::kPitchBendUp:
    case AM_VoiceParam::kPitchBendDown:
        out = vpPitchBendNames();
        return 27;
    case AM_VoiceParam::kNotePriority:
        out = kVpPriorityNames;
        return 3;
    case AM_VoiceParam::kTuningMode:
        out = kVpTuningModeNames;
        return 2;
    default:
        return 0;
    }
}

// The pointer carries no type, so the caller must know what the field holds before reading or
// writing through it. It points into s and lasts no longer than that block.
void* field(VoiceCircuitSettings& s, std::int32_t j) {
    using namespace AM_VoiceParam;
    // The eight voice parameters map onto consecutive detune entries: j = 17 gives voiceDetune[2].
    // The upper bound excludes 23, which is kNotePriority and is handled by the switch.
    if (j >= kVoice1 && j < kVoice1 + 8) return &s.voiceDetune[j - kVoice1];
    switch (j) {
    case kVoices:
        return &s.voices;
    case kVoiceStack:
        return &s.voiceStack;
    case kMode:
        return &s.mode;
    case kGlideMode:
        return &s.glideMode;
    case kGlide:
        return &s.glide;
    case kGlide2:
        return &s.glide2;
    case kGlideRange:
        return &s.glideRange;
    case kPitchBendUp:
        return &s.pitchBendUp;
    case kPitchBendDown:
        return &s.pitchBendDown;
    case kDrift:
        return &s.drift;
    case kTuningMode:
        return &s.tuningMode;
    case kTuning:
        // Returned without taking an address, as are the tuning table and the pressed keys: the
        // caller gets the start of the data.
        return s.tuning;
    case kTuningTable:
        return s.tuningTable;
    case kTranspose:
        return &s.transpose;
    case kFineTuneCents:
        return &s.fineTuneCents;
    case kNotePriority:
        return &s.notePriority;
    case kMultiCore:
        return &s.multiCore;
    case kContinuousEnv:
        return &s.continuousEnv;
    case kInternalNote:
        return &s.internalNote;
    case kInternalVel:
        return &s.internalVel;
    case kKeyPressed:
        return s.keyPressed;
    case kQuantizeKeyBits:
        return &s.quantizeKeyBits;
    default:
        return nullptr;
    }
}

void outputInfo(std::int32_t i, bool reducedSet, const char* longName, ModulationSourceName& out) {
    out.valueCount = 1;
    if (i >= 0 && i < 8) {
        // Only output 7 changes with the reduced set, taking another name and the flags that
        // outputs from 8 up get; the other seven rows serve both sets.
        const bool constant = i == 7 && reducedSet;
        vpCopyName(out, constant ? "Constant" : kVoiceOutputRows[i].name);
        out.flags = constant ? 0xa0000 : kVoiceOutputRows[i].flags;
        out.bipolar = i == 3 || i == 4 ? 1 : 0; // the KeyFollows: below key 64 they go negative
        return;
    }
    char text[64];
    // The number is the output index itself, not a count from the first extra output: i = 8 with
    // the long name "Voice" gives "Voice 8". snprintf cuts the text to 63 characters, and
    // vpCopyName cuts it again if the name field is shorter, so a very long name can lose its
    // number.
    std::snprintf(text, sizeof text, "%s %d", longName ? longName : "", static_cast<int>(i));
    vpCopyName(out, text);
    out.flags = 0xa0000;
}

} // namespace AM_VoiceCircuitParameters
