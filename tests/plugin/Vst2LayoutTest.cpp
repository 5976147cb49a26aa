// Our VST2 declarations against the published x86-64 Linux layout: hosts read these records and
// pass these numbers directly, so every size, offset, opcode and flag must match.
#include "sdk/vst2/vst2_types.h"

#include <gtest/gtest.h>

#include <cstddef>

namespace {

// One row per fact. Both numbers are long long, so sizes, offsets, opcodes and flags share one
// type and one comparison loop.
struct Vst2LayoutRow {
    const char* field;
    long long actual, expected;
};

// The type's name is turned into text for the failure message, so KV2_SIZE(ERect, 8) reports as
// "sizeof ERect". The comparison happens at run time, so one wrong size does not stop the other
// rows from being checked.
#define KV2_SIZE(T, n)                                                                                       \
    Vst2LayoutRow {                                                                                          \
        "sizeof " #T, static_cast<long long>(sizeof(T)), n                                                   \
    }
// The adjacent literals join into one name: KV2_AT(AEffect, flags, 56) becomes "AEffect.flags".
// offsetof counts bytes from the start of the record, padding included.
#define KV2_AT(T, f, n)                                                                                      \
    Vst2LayoutRow {                                                                                          \
#T "." #f, static_cast < long long>(offsetof(T, f)), n                                               \
    }
// The # operator takes the argument as written, before any expansion, so a failing row shows the
// constant's name and not its value.
#define KV2_VALUE(v, n)                                                                                      \
    Vst2LayoutRow {                                                                                          \
#v, static_cast < long long>(v), n                                                                   \
    }

} // namespace

// A host reads these records straight from memory, so a field added, reordered or changed in width
// moves everything behind it. The offsets therefore catch mistakes that a total size alone could
// hide, such as two swapped fields of equal width.
TEST(Vst2Layout, RecordsMatchThePublishedSizesAndOffsets) {
    // Several offsets depend on alignment: AEffect.magic takes 4 bytes, yet dispatcher starts at 8
    // because pointers are 8 bytes wide here. In the same way flags at 56 is followed by resvd1 at
    // 64. ERect has 16-bit fields, hence the steps of 2. VstMidiEvent has the size of VstEvent and
    // the same deltaFrames offset, so either can stand behind an event pointer.
    // VstSpeakerArrangement is 8 bytes plus 8 speakers of 112, which makes 904.
    const Vst2LayoutRow rows[] = {
        KV2_SIZE(AEffect, 192),
        KV2_AT(AEffect, magic, 0),
        KV2_AT(AEffect, dispatcher, 8),
        KV2_AT(AEffect, process, 16),
        KV2_AT(AEffect, setParameter, 24),
        KV2_AT(AEffect, getParameter, 32),
        KV2_AT(AEffect, numPrograms, 40),
        KV2_AT(AEffect, numParams, 44),
        KV2_AT(AEffect, numInputs, 48),
        KV2_AT(AEffect, numOutputs, 52),
        KV2_AT(AEffect, flags, 56),
        KV2_AT(AEffect, resvd1, 64),
        KV2_AT(AEffect, resvd2, 72),
        KV2_AT(AEffect, initialDelay, 80),
        KV2_AT(AEffect, realQualities, 84),
        KV2_AT(AEffect, offQualities, 88),
        KV2_AT(AEffect, ioRatio, 92),
        KV2_AT(AEffect, object, 96),
        KV2_AT(AEffect, user, 104),
        KV2_AT(AEffect, uniqueID, 112),
        KV2_AT(AEffect, version, 116),
        KV2_AT(AEffect, processReplacing, 120),
        KV2_AT(AEffect, processDoubleReplacing, 128),
        KV2_AT(AEffect, future, 136),
        KV2_SIZE(VstEvent, 32),
        KV2_AT(VstEvent, byteSize, 4),
        KV2_AT(VstEvent, deltaFrames, 8),
        KV2_AT(VstEvent, flags, 12),
        KV2_SIZE(VstMidiEvent, 32),
        KV2_AT(VstMidiEvent, deltaFrames, 8),
        KV2_AT(VstMidiEvent, noteLength, 16),
        KV2_AT(VstMidiEvent, noteOffset, 20),
        KV2_AT(VstMidiEvent, midiData, 24),
        KV2_AT(VstMidiEvent, detune, 28),
        KV2_AT(VstMidiEvent, noteOffVelocity, 29),
        KV2_AT(VstEvents, numEvents, 0),
        KV2_AT(VstEvents, reserved, 8),
        KV2_AT(VstEvents, events, 16),
        KV2_SIZE(VstTimeInfo, 88),
        KV2_AT(VstTimeInfo, sampleRate, 8),
        KV2_AT(VstTimeInfo, ppqPos, 24),
        KV2_AT(VstTimeInfo, tempo, 32),
        KV2_AT(VstTimeInfo, barStartPos, 40),
        KV2_AT(VstTimeInfo, cycleStartPos, 48),
        KV2_AT(VstTimeInfo, cycleEndPos, 56),
        KV2_AT(VstTimeInfo, timeSigNumerator, 64),
        KV2_AT(VstTimeInfo, timeSigDenominator, 68),
        KV2_AT(VstTimeInfo, samplesToNextClock, 80),
        KV2_AT(VstTimeInfo, flags, 84),
        KV2_SIZE(ERect, 8),
        KV2_AT(ERect, left, 2),
        KV2_AT(ERect, bottom, 4),
        KV2_AT(ERect, right, 6),
        KV2_SIZE(VstPinProperties, 128),
        KV2_AT(VstPinProperties, flags, 64),
        KV2_AT(VstPinProperties, arrangementType, 68),
        KV2_AT(VstPinProperties, shortLabel, 72),
        KV2_AT(VstPinProperties, future, 80),
        KV2_SIZE(VstSpeakerProperties, 112),
        KV2_AT(VstSpeakerProperties, name, 16),
        KV2_AT(VstSpeakerProperties, type, 80),
        KV2_SIZE(VstSpeakerArrangement, 904),
        KV2_AT(VstSpeakerArrangement, numChannels, 4),
        KV2_AT(VstSpeakerArrangement, speakers, 8),
    };
    // EXPECT and not ASSERT, so one run lists every wrong field by name.
    for (const Vst2LayoutRow& row : rows)
        EXPECT_EQ(row.actual, row.expected) << row.field;
}

// These numbers are the whole protocol between host and plugin: a wrong opcode would ask for a
// different operation without any error. The last check combines the time request from single
// bits: 2 + 4 + 512 + 1024 + 2048 + 8192 + 32768 is 44550, or 0xAE06.
TEST(Vst2Layout, OpcodesFlagsAndConstantsHaveThePublishedValues) {
    // The eff opcodes go from host to plugin and the audioMaster opcodes the other way, so the
    // same number may appear in both groups: 1 is effClose and also audioMasterVersion. The
    // opcodes checked are spread over the range from 1 to 77, so where a constant is numbered from
    // the one before it, an entry dropped or inserted shows up at the next row checked. The flags
    // are single bits, because they are combined with OR and tested with AND.
    const Vst2LayoutRow rows[] = {
        KV2_VALUE(kEffectMagic, 0x56737450),
        KV2_VALUE(kVstVersion, 2400),
        KV2_VALUE(effFlagsHasEditor, 1),
        KV2_VALUE(effFlagsCanReplacing, 16),
        KV2_VALUE(effFlagsProgramChunks, 32),
        KV2_VALUE(effFlagsIsSynth, 256),
        KV2_VALUE(effFlagsNoSoundInStop, 512),
        KV2_VALUE(effFlagsCanDoubleReplacing, 4096),
        KV2_VALUE(effClose, 1),
        KV2_VALUE(effGetProgramName, 5),
        KV2_VALUE(effGetParamName, 8),
        KV2_VALUE(effSetSampleRate, 10),
        KV2_VALUE(effMainsChanged, 12),
        KV2_VALUE(effEditGetRect, 13),
        KV2_VALUE(effEditIdle, 19),
        KV2_VALUE(effGetChunk, 23),
        KV2_VALUE(effSetChunk, 24),
        KV2_VALUE(effProcessEvents, 25),
        KV2_VALUE(effGetProgramNameIndexed, 29),
        KV2_VALUE(effGetOutputProperties, 34),
        KV2_VALUE(effGetPlugCategory, 35),
        KV2_VALUE(effSetSpeakerArrangement, 42),
        KV2_VALUE(effGetEffectName, 45),
        KV2_VALUE(effGetVendorString, 47),
        KV2_VALUE(effGetProductString, 48),
        KV2_VALUE(effGetVendorVersion, 49),
        KV2_VALUE(effCanDo, 51),
        KV2_VALUE(effGetVstVersion, 58),
        KV2_VALUE(effGetSpeakerArrangement, 69),
        KV2_VALUE(effStartProcess, 71),
        KV2_VALUE(effStopProcess, 72),
        KV2_VALUE(effSetProcessPrecision, 77),
        KV2_VALUE(audioMasterVersion, 1),
        KV2_VALUE(audioMasterWantMidi, 6),
        KV2_VALUE(audioMasterGetTime, 7),
        KV2_VALUE(audioMasterIOChanged, 13),
        KV2_VALUE(audioMasterGetCurrentProcessLevel, 23),
        KV2_VALUE(audioMasterGetProductString, 33),
        KV2_VALUE(audioMasterCanDo, 37),
        KV2_VALUE(audioMasterUpdateDisplay, 42),
        KV2_VALUE(kVstMidiType, 1),
        KV2_VALUE(kPlugCategSynth, 2),
        KV2_VALUE(kVstTransportChanged, 1),
        KV2_VALUE(kVstTransportPlaying, 2),
        KV2_VALUE(kVstTransportCycleActive, 4),
        KV2_VALUE(kVstPpqPosValid, 512),
        KV2_VALUE(kVstTempoValid, 1024),
        KV2_VALUE(kVstBarsValid, 2048),
        KV2_VALUE(kVstTimeSigValid, 8192),
        KV2_VALUE(kVstClockValid, 32768),
        KV2_VALUE(kSpeakerArrStereo, 1),
        KV2_VALUE(kSpeakerArr51, 15),
        KV2_VALUE(kSpeakerArr102, 28),
    };
    // The row's text is the constant's own name, so a failure points directly at the declaration
    // to look at.
    for (const Vst2LayoutRow& row : rows)
        EXPECT_EQ(row.actual, row.expected) << row.field;
    // The request the adapter sends is made of the published bits.
    EXPECT_EQ(kVstTransportPlaying | kVstTransportCycleActive | kVstPpqPosValid | kVstTempoValid |
                  kVstBarsValid | kVstTimeSigValid | kVstClockValid,
              0xAE06);
}
