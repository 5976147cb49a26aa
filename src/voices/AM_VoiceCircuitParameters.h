// The voice circuit's parameters and modulation outputs as data: the 34 records of the standard
// set with their value lists, the three alternative records, the output names and flags, and the
// settings-block field behind each parameter.
#pragma once

#include "foundation/AM_NameSlot.h"

#include <cstdint>

struct ModulationSourceName;
struct ParameterInfo;
struct VoiceCircuitSettings;

// Local indices of the voice parameters (after the circuit base's own).
namespace AM_VoiceParam {
constexpr std::int32_t kVoices = 0;
constexpr std::int32_t kVoiceStack = 1;
constexpr std::int32_t kMode = 2;
constexpr std::int32_t kGlideMode = 3;
constexpr std::int32_t kGlide = 4;
constexpr std::int32_t kGlide2 = 5;
constexpr std::int32_t kGlideRange = 6;
constexpr std::int32_t kPitchBendUp = 7;
constexpr std::int32_t kPitchBendDown = 8;
constexpr std::int32_t kDrift = 9;
constexpr std::int32_t kTuningMode = 10;
constexpr std::int32_t kTuning = 11;
constexpr std::int32_t kTuningTable = 12;
constexpr std::int32_t kTranspose = 13;
constexpr std::int32_t kFineTuneCents = 14;
constexpr std::int32_t kVoice1 = 15; // .. Voice8 = 22
constexpr std::int32_t kNotePriority = 23;
constexpr std::int32_t kMultiCore = 24;
constexpr std::int32_t kContinuousEnv = 25;
constexpr std::int32_t kInternalNote = 26;
constexpr std::int32_t kInternalVel = 27;
constexpr std::int32_t kKeyPressed = 28;
constexpr std::int32_t kInternalModWheel = 29;
constexpr std::int32_t kModWheelMeter = 30;
constexpr std::int32_t kInternalPitchWheel = 31;
constexpr std::int32_t kPitchWheelMeter = 32;
constexpr std::int32_t kQuantizeKeyBits = 33;
constexpr std::int32_t kStandardCount = 34;
constexpr std::int32_t kReducedCount = 15;
} // namespace AM_VoiceParam

// Output counts of the parameter sets.
namespace AM_VoiceOutputs {
constexpr std::int32_t kConstructed = 9;
constexpr std::int32_t kStandard = 8;
constexpr std::int32_t kReduced = 5;
constexpr std::int32_t kMinimal = 4;
} // namespace AM_VoiceOutputs

namespace AM_VoiceCircuitParameters {

// Record j of the standard set (0..33), nullptr outside.
const ParameterInfo* record(std::int32_t j);
// "Voices" as a count table (0..7, default 5), "Mode" of the minimal set (0..2) and
// "ContinuousEnv" defaulting to on.
const ParameterInfo& voiceCountRecord();
const ParameterInfo& minimalModeRecord();
const ParameterInfo& continuousEnvOnRecord();

// The value list of parameter j as the circuit offers it; returns the count, 0 without a list.
// A product mode-name table (modeNames, modeNameCount > 0) replaces the Mode list.
std::int32_t valueNames(std::int32_t j, bool voiceCountTable, bool minimalSet, bool offersDuo,
                        const AM_NameSlot* modeNames, std::int32_t modeNameCount, const AM_NameSlot*& out);

// The settings-block field of parameter j; nullptr for the four wheel parameters (29..32), which
// live in the circuit itself, and outside the table.
void* field(VoiceCircuitSettings& settings, std::int32_t j);

// Output i's name and flags; longName is the circuit's long name (outputs 8 and up).
void outputInfo(std::int32_t i, bool reducedSet, const char* longName, ModulationSourceName& out);

} // namespace AM_VoiceCircuitParameters
