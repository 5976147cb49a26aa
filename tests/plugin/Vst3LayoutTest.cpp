// Our VST3 declarations against the published x86-64 Linux layout: hosts call the interfaces by
// slot and read the records directly, so every slot, size, offset, id and result code must match.
#include "sdk/vst3/vst3_vst.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

// Checks VST3 declarations against fixed numbers: record sizes and field offsets, vtable slots,
// interface ids and result codes. The first two tests build tables of rows with the KV_ macros,
// and a loop compares actual with expected, so a mismatch is reported by name and the rest of the
// table is still checked. slotOf reads a slot number out of a member function pointer, without an
// object or a call. The expected values are literals and not computed from the header, so a change
// to a declaration cannot move both sides together.
struct Vst3LayoutRow {
    const char* field;
    // actual comes from the declarations through sizeof, offsetof or slotOf; expected is written
    // by hand. When a row fails after an edit to the header, the declaration is what has to
    // change, because hosts are already built to the expected number.
    std::size_t actual, expected;
};

// The two adjacent literals join into one label: KV_SIZE(TBool, 1) becomes a row named "sizeof
// TBool" with sizeof(TBool) and 1. It takes any complete type, so it also covers plain type names
// such as String128, whose 128 two-byte characters make 256.
#define KV_SIZE(T, n)                                                                                        \
    Vst3LayoutRow {                                                                                          \
        "sizeof " #T, sizeof(T), n                                                                           \
    }
// KV_AT(PFactoryInfo, url, 64) makes a row labelled PFactoryInfo.url. The field name is used both
// as text and as the member given to offsetof, so a renamed member stops the build and cannot
// leave a stale label behind.
#define KV_AT(T, f, n)                                                                                       \
    Vst3LayoutRow {                                                                                          \
#T "." #f, offsetof(T, f), n                                                                         \
    }

// The vtable slot of a virtual member function (Itanium ABI: the pointer holds offset + 1).
template <typename F> std::size_t slotOf(F function) {
    // In this ABI a pointer to a member function is two words: the function word and an adjustment
    // for the this pointer. Any type of another size, such as an ordinary function pointer, stops
    // the build here, before the copy below could read the wrong number of bytes.
    static_assert(sizeof(F) == 2 * sizeof(std::uintptr_t));
    std::uintptr_t raw[2];
    // The language has no cast from a member function pointer to an integer, so the bytes are
    // copied. Only raw[0] is used; raw[1] is the this adjustment and says nothing about the slot.
    std::memcpy(raw, &function, sizeof raw);
    // With 8-byte pointers, slot 3 lies at byte 24 and is stored as 25, and (25 - 1) / 8 gives 3
    // again; slot 0 is stored as 1. A function that is not virtual has its address in this word,
    // so losing the virtual keyword gives a huge number that matches no row.
    return (raw[0] - 1) / sizeof(void*);
}

// The function must not be overloaded within the interface, or the compiler could not deduce
// slotOf's argument type from its bare name. Naming an inherited function through a derived
// interface is allowed and gives the slot it has in the base.
#define KV_SLOT(I, f, n)                                                                                     \
    Vst3LayoutRow {                                                                                          \
#I "::" #f, slotOf(&I::f), n                                                                         \
    }

} // namespace

// A field of the wrong type or in the wrong place moves what follows it, so the offsets pin down
// the lengths of the arrays between them. In PClassInfo, category at 20 and name at 52 leave 32
// bytes for the category, and the total of 116 leaves 64 for the name. In PClassInfoW the name
// also starts at 52 but classFlags comes at 180, because 64 two-byte characters take 128 bytes.
TEST(Vst3Layout, RecordsMatchThePublishedSizesAndOffsets) {
    // Padding counts as well: numOutputs in ProcessData ends at 20, but the pointer after it has
    // to start at 24. The rows written out without a macro reach into the event structs inside
    // Event. They add the struct's place in Event to the field's place in the struct, so
    // noteOn.pitch is 24 + 2 = 26 and polyPressure.noteId is 24 + 8 = 32.
    const Vst3LayoutRow rows[] = {
        KV_SIZE(PFactoryInfo, 452),
        KV_AT(PFactoryInfo, url, 64),
        KV_AT(PFactoryInfo, email, 320),
        KV_AT(PFactoryInfo, flags, 448),
        KV_SIZE(PClassInfo, 116),
        KV_AT(PClassInfo, cardinality, 16),
        KV_AT(PClassInfo, category, 20),
        KV_AT(PClassInfo, name, 52),
        KV_SIZE(PClassInfo2, 440),
        KV_AT(PClassInfo2, classFlags, 116),
        KV_AT(PClassInfo2, subCategories, 120),
        KV_AT(PClassInfo2, vendor, 248),
        KV_AT(PClassInfo2, version, 312),
        KV_AT(PClassInfo2, sdkVersion, 376),
        KV_SIZE(PClassInfoW, 696),
        KV_AT(PClassInfoW, name, 52),
        KV_AT(PClassInfoW, classFlags, 180),
        KV_AT(PClassInfoW, subCategories, 184),
        KV_AT(PClassInfoW, vendor, 312),
        KV_AT(PClassInfoW, version, 440),
        KV_AT(PClassInfoW, sdkVersion, 568),
        KV_SIZE(BusInfo, 276),
        KV_AT(BusInfo, channelCount, 8),
        KV_AT(BusInfo, name, 12),
        KV_AT(BusInfo, busType, 268),
        KV_AT(BusInfo, flags, 272),
        KV_SIZE(RoutingInfo, 12),
        KV_SIZE(ProcessSetup, 24),
        KV_AT(ProcessSetup, maxSamplesPerBlock, 8),
        KV_AT(ProcessSetup, sampleRate, 16),
        KV_SIZE(AudioBusBuffers, 24),
        KV_AT(AudioBusBuffers, silenceFlags, 8),
        KV_AT(AudioBusBuffers, channelBuffers32, 16),
        KV_SIZE(ProcessData, 80),
        KV_AT(ProcessData, numSamples, 8),
        KV_AT(ProcessData, numInputs, 12),
        KV_AT(ProcessData, numOutputs, 16),
        KV_AT(ProcessData, inputs, 24),
        KV_AT(ProcessData, outputs, 32),
        KV_AT(ProcessData, inputParameterChanges, 40),
        KV_AT(ProcessData, outputParameterChanges, 48),
        KV_AT(ProcessData, inputEvents, 56),
        KV_AT(ProcessData, outputEvents, 64),
        KV_AT(ProcessData, processContext, 72),
        KV_SIZE(ProcessContext, 112),
        KV_AT(ProcessContext, sampleRate, 8),
        KV_AT(ProcessContext, projectTimeSamples, 16),
        KV_AT(ProcessContext, systemTime, 24),
        KV_AT(ProcessContext, continousTimeSamples, 32),
        KV_AT(ProcessContext, projectTimeMusic, 40),
        KV_AT(ProcessContext, barPositionMusic, 48),
        KV_AT(ProcessContext, cycleStartMusic, 56),
        KV_AT(ProcessContext, cycleEndMusic, 64),
        KV_AT(ProcessContext, tempo, 72),
        KV_AT(ProcessContext, timeSigNumerator, 80),
        KV_AT(ProcessContext, timeSigDenominator, 84),
        KV_AT(ProcessContext, chord, 88),
        KV_AT(ProcessContext, smpteOffsetSubframes, 92),
        KV_AT(ProcessContext, frameRate, 96),
        KV_AT(ProcessContext, samplesToNextClock, 104),
        KV_SIZE(Event, 48),
        KV_AT(Event, sampleOffset, 4),
        KV_AT(Event, ppqPosition, 8),
        KV_AT(Event, flags, 16),
        KV_AT(Event, type, 18),
        KV_AT(Event, noteOn, 24),
        Vst3LayoutRow{"noteOn.pitch", offsetof(Event, noteOn) + offsetof(NoteOnEvent, pitch), 26},
        Vst3LayoutRow{"noteOn.tuning", offsetof(Event, noteOn) + offsetof(NoteOnEvent, tuning), 28},
        Vst3LayoutRow{"noteOn.velocity", offsetof(Event, noteOn) + offsetof(NoteOnEvent, velocity), 32},
        Vst3LayoutRow{"noteOn.length", offsetof(Event, noteOn) + offsetof(NoteOnEvent, length), 36},
        Vst3LayoutRow{"noteOn.noteId", offsetof(Event, noteOn) + offsetof(NoteOnEvent, noteId), 40},
        Vst3LayoutRow{"noteOff.velocity", offsetof(Event, noteOff) + offsetof(NoteOffEvent, velocity), 28},
        Vst3LayoutRow{"noteOff.noteId", offsetof(Event, noteOff) + offsetof(NoteOffEvent, noteId), 32},
        Vst3LayoutRow{"noteOff.tuning", offsetof(Event, noteOff) + offsetof(NoteOffEvent, tuning), 36},
        Vst3LayoutRow{"data.bytes", offsetof(Event, data) + offsetof(DataEvent, bytes), 32},
        Vst3LayoutRow{"polyPressure.pressure",
                      offsetof(Event, polyPressure) + offsetof(PolyPressureEvent, pressure), 28},
        Vst3LayoutRow{"polyPressure.noteId",
                      offsetof(Event, polyPressure) + offsetof(PolyPressureEvent, noteId), 32},
        KV_SIZE(Vst::ParameterInfo, 792),
        KV_AT(Vst::ParameterInfo, title, 4),
        KV_AT(Vst::ParameterInfo, shortTitle, 260),
        KV_AT(Vst::ParameterInfo, units, 516),
        KV_AT(Vst::ParameterInfo, stepCount, 772),
        KV_AT(Vst::ParameterInfo, defaultNormalizedValue, 776),
        KV_AT(Vst::ParameterInfo, unitId, 784),
        KV_AT(Vst::ParameterInfo, flags, 788),
        KV_SIZE(UnitInfo, 268),
        KV_AT(UnitInfo, parentUnitId, 4),
        KV_AT(UnitInfo, name, 8),
        KV_AT(UnitInfo, programListId, 264),
        KV_SIZE(ProgramListInfo, 264),
        KV_AT(ProgramListInfo, name, 4),
        KV_AT(ProgramListInfo, programCount, 260),
        KV_SIZE(TBool, 1),
        KV_SIZE(char16, 2),
        KV_SIZE(String128, 256),
        KV_SIZE(ParamID, 4),
        KV_SIZE(CtrlNumber, 2),
    };
    // EXPECT lets the loop run on, so one misplaced field can show up as a series of failures. The
    // size row stands first for each record; the first failing offset after it is nearest to the
    // cause.
    for (const Vst3LayoutRow& row : rows)
        EXPECT_EQ(row.actual, row.expected) << row.field;
}

// A derived interface appends its functions to those of its base. FUnknown fills slots 0 to 2, so
// an interface directly on it starts at 3; IPluginBase adds two, so IComponent and IEditController
// start at 5. A virtual destructor would take two entries in this ABI and push every function
// declared after it back by two, which is why the interfaces must not declare one.
TEST(Vst3Layout, InterfaceSlotsFollowThePublishedOrderWithoutDestructors) {
    // Order matters even where the compiler cannot help: beginEdit and endEdit take the same
    // argument, so swapping their declarations would still build, and a host would then call the
    // wrong one. The two IAttributeList rows also fix how many functions stand before them: five
    // between FUnknown's three and getString, and one between getString and getBinary.
    const Vst3LayoutRow rows[] = {
        KV_SLOT(FUnknown, queryInterface, 0),
        KV_SLOT(FUnknown, addRef, 1),
        KV_SLOT(FUnknown, release, 2),
        KV_SLOT(IPluginBase, initialize, 3),
        KV_SLOT(IPluginBase, terminate, 4),
        KV_SLOT(IPluginFactory, getFactoryInfo, 3),
        KV_SLOT(IPluginFactory, countClasses, 4),
        KV_SLOT(IPluginFactory, getClassInfo, 5),
        KV_SLOT(IPluginFactory, createInstance, 6),
        KV_SLOT(IPluginFactory2, getClassInfo2, 7),
        KV_SLOT(IPluginFactory3, getClassInfoUnicode, 8),
        KV_SLOT(IPluginFactory3, setHostContext, 9),
        KV_SLOT(IBStream, read, 3),
        KV_SLOT(IBStream, write, 4),
        KV_SLOT(IBStream, seek, 5),
        KV_SLOT(IBStream, tell, 6),
        KV_SLOT(IComponent, getControllerClassId, 5),
        KV_SLOT(IComponent, setIoMode, 6),
        KV_SLOT(IComponent, getBusCount, 7),
        KV_SLOT(IComponent, getBusInfo, 8),
        KV_SLOT(IComponent, getRoutingInfo, 9),
        KV_SLOT(IComponent, activateBus, 10),
        KV_SLOT(IComponent, setActive, 11),
        KV_SLOT(IComponent, setState, 12),
        KV_SLOT(IComponent, getState, 13),
        KV_SLOT(IAudioProcessor, setBusArrangements, 3),
        KV_SLOT(IAudioProcessor, getBusArrangement, 4),
        KV_SLOT(IAudioProcessor, canProcessSampleSize, 5),
        KV_SLOT(IAudioProcessor, getLatencySamples, 6),
        KV_SLOT(IAudioProcessor, setupProcessing, 7),
        KV_SLOT(IAudioProcessor, setProcessing, 8),
        KV_SLOT(IAudioProcessor, process, 9),
        KV_SLOT(IAudioProcessor, getTailSamples, 10),
        KV_SLOT(IProcessContextRequirements, getProcessContextRequirements, 3),
        KV_SLOT(IEditController, setComponentState, 5),
        KV_SLOT(IEditController, setState, 6),
        KV_SLOT(IEditController, getState, 7),
        KV_SLOT(IEditController, getParameterCount, 8),
        KV_SLOT(IEditController, getParameterInfo, 9),
        KV_SLOT(IEditController, getParamStringByValue, 10),
        KV_SLOT(IEditController, getParamValueByString, 11),
        KV_SLOT(IEditController, normalizedParamToPlain, 12),
        KV_SLOT(IEditController, plainParamToNormalized, 13),
        KV_SLOT(IEditController, getParamNormalized, 14),
        KV_SLOT(IEditController, setParamNormalized, 15),
        KV_SLOT(IEditController, setComponentHandler, 16),
        KV_SLOT(IEditController, createView, 17),
        KV_SLOT(IMidiMapping, getMidiControllerAssignment, 3),
        KV_SLOT(IUnitInfo, getUnitCount, 3),
        KV_SLOT(IUnitInfo, getUnitInfo, 4),
        KV_SLOT(IUnitInfo, getProgramListCount, 5),
        KV_SLOT(IUnitInfo, getProgramListInfo, 6),
        KV_SLOT(IUnitInfo, getProgramName, 7),
        KV_SLOT(IUnitInfo, getProgramInfo, 8),
        KV_SLOT(IUnitInfo, hasProgramPitchNames, 9),
        KV_SLOT(IUnitInfo, getProgramPitchName, 10),
        KV_SLOT(IUnitInfo, getSelectedUnit, 11),
        KV_SLOT(IUnitInfo, selectUnit, 12),
        KV_SLOT(IUnitInfo, getUnitByBus, 13),
        KV_SLOT(IUnitInfo, setUnitProgramData, 14),
        KV_SLOT(IComponentHandler, beginEdit, 3),
        KV_SLOT(IComponentHandler, performEdit, 4),
        KV_SLOT(IComponentHandler, endEdit, 5),
        KV_SLOT(IComponentHandler, restartComponent, 6),
        KV_SLOT(IUnitHandler, notifyUnitSelection, 3),
        KV_SLOT(IUnitHandler, notifyProgramListChange, 4),
        KV_SLOT(IConnectionPoint, connect, 3),
        KV_SLOT(IConnectionPoint, disconnect, 4),
        KV_SLOT(IConnectionPoint, notify, 5),
        KV_SLOT(IMessage, getMessageID, 3),
        KV_SLOT(IMessage, setMessageID, 4),
        KV_SLOT(IMessage, getAttributes, 5),
        KV_SLOT(IAttributeList, getString, 8),
        KV_SLOT(IAttributeList, getBinary, 10),
        KV_SLOT(IStreamAttributes, getFileName, 3),
        KV_SLOT(IStreamAttributes, getAttributes, 4),
        KV_SLOT(IHostApplication, getName, 3),
        KV_SLOT(IHostApplication, createInstance, 4),
        KV_SLOT(IEventList, getEventCount, 3),
        KV_SLOT(IEventList, getEvent, 4),
        KV_SLOT(IEventList, addEvent, 5),
        KV_SLOT(IParameterChanges, getParameterCount, 3),
        KV_SLOT(IParameterChanges, getParameterData, 4),
        KV_SLOT(IParameterChanges, addParameterData, 5),
        KV_SLOT(IParamValueQueue, getParameterId, 3),
        KV_SLOT(IParamValueQueue, getPointCount, 4),
        KV_SLOT(IParamValueQueue, getPoint, 5),
        KV_SLOT(IParamValueQueue, addPoint, 6),
    };
    // An extra function in a base fails the rows of the interfaces derived from it too: one more
    // in IPluginBase would move getControllerClassId from 5 to 6. Start with the base when several
    // interfaces fail together.
    for (const Vst3LayoutRow& row : rows)
        EXPECT_EQ(row.actual, row.expected) << row.field;
    // One vtable pointer per interface, no data.
    EXPECT_EQ(sizeof(IEditController), sizeof(void*));
}

// Linux keeps the sixteen bytes of an id in the order in which the id is written, while the COM
// layout used on Windows reorders the first eight. FUnknown has zeros in those eight and looks the
// same in both, so it is the other rows that tell the two orders apart.
TEST(Vst3Layout, InterfaceIdsUseTheLinuxByteOrder) {
    struct IdRow {
        const char* name;
        IidBytes actual;
        // Too many bytes in a row do not compile, but too few do: the rest of the array is filled
        // with zeros. A new row therefore needs its sixteen values counted.
        unsigned char expected[16];
    };
    // Ids are matched at run time in queryInterface. A wrong byte gives no build error; the other
    // side is simply told that the interface does not exist, so this table is where a typing slip
    // shows.
    const IdRow rows[] = {
        {"FUnknown", FUnknown::iid, {0, 0, 0, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46}},
        {"IPluginBase",
         IPluginBase::iid,
         {0x22, 0x88, 0x8D, 0xDB, 0x15, 0x6E, 0x45, 0xAE, 0x83, 0x58, 0xB3, 0x48, 0x08, 0x19, 0x06, 0x25}},
        {"IPluginFactory",
         IPluginFactory::iid,
         {0x7A, 0x4D, 0x81, 0x1C, 0x52, 0x11, 0x4A, 0x1F, 0xAE, 0xD9, 0xD2, 0xEE, 0x0B, 0x43, 0xBF, 0x9F}},
        {"IPluginFactory2",
         IPluginFactory2::iid,
         {0x00, 0x07, 0xB6, 0x50, 0xF2, 0x4B, 0x4C, 0x0B, 0xA4, 0x64, 0xED, 0xB9, 0xF0, 0x0B, 0x2A, 0xBB}},
        {"IPluginFactory3",
         IPluginFactory3::iid,
         {0x45, 0x55, 0xA2, 0xAB, 0xC1, 0x23, 0x4E, 0x57, 0x9B, 0x12, 0x29, 0x10, 0x36, 0x87, 0x89, 0x31}},
        {"IBStream",
         IBStream::iid,
         {0xC3, 0xBF, 0x6E, 0xA2, 0x30, 0x99, 0x47, 0x52, 0x9B, 0x6B, 0xF9, 0x90, 0x1E, 0xE3, 0x3E, 0x9B}},
        {"IComponent",
         IComponent::iid,
         {0xE8, 0x31, 0xFF, 0x31, 0xF2, 0xD5, 0x43, 0x01, 0x92, 0x8E, 0xBB, 0xEE, 0x25, 0x69, 0x78, 0x02}},
        {"IAudioProcessor",
         IAudioProcessor::iid,
         {0x42, 0x04, 0x3F, 0x99, 0xB7, 0xDA, 0x45, 0x3C, 0xA5, 0x69, 0xE7, 0x9D, 0x9A, 0xAE, 0xC3, 0x3D}},
        {"IProcessContextRequirements",
         IProcessContextRequirements::iid,
         {0x2A, 0x65, 0x43, 0x03, 0xEF, 0x76, 0x4E, 0x3D, 0x95, 0xB5, 0xFE, 0x83, 0x73, 0x0E, 0xF6, 0xD0}},
        {"IEditController",
         IEditController::iid,
         {0xDC, 0xD7, 0xBB, 0xE3, 0x77, 0x42, 0x44, 0x8D, 0xA8, 0x74, 0xAA, 0xCC, 0x97, 0x9C, 0x75, 0x9E}},
        {"IMidiMapping",
         IMidiMapping::iid,
         {0xDF, 0x0F, 0xF9, 0xF7, 0x49, 0xB7, 0x46, 0x69, 0xB6, 0x3A, 0xB7, 0x32, 0x7A, 0xDB, 0xF5, 0xE5}},
        {"IUnitInfo",
         IUnitInfo::iid,
         {0x3D, 0x4B, 0xD6, 0xB5, 0x91, 0x3A, 0x4F, 0xD2, 0xA8, 0x86, 0xE7, 0x68, 0xA5, 0xEB, 0x92, 0xC1}},
        {"IComponentHandler",
         IComponentHandler::iid,
         {0x93, 0xA0, 0xBE, 0xA3, 0x0B, 0xD0, 0x45, 0xDB, 0x8E, 0x89, 0x0B, 0x0C, 0xC1, 0xE4, 0x6A, 0xC6}},
        {"IUnitHandler",
         IUnitHandler::iid,
         {0x4B, 0x51, 0x47, 0xF8, 0x46, 0x54, 0x48, 0x6B, 0x8D, 0xAB, 0x30, 0xBA, 0x16, 0x3A, 0x3C, 0x56}},
        {"IConnectionPoint",
         IConnectionPoint::iid,
         {0x70, 0xA4, 0x15, 0x6F, 0x6E, 0x6E, 0x40, 0x26, 0x98, 0x91, 0x48, 0xBF, 0xAA, 0x60, 0xD8, 0xD1}},
        {"IAttributeList",
         IAttributeList::iid,
         {0x1E, 0x5F, 0x0A, 0xEB, 0xCC, 0x7F, 0x45, 0x33, 0xA2, 0x54, 0x40, 0x11, 0x38, 0xAD, 0x5E, 0xE4}},
        {"IStreamAttributes",
         IStreamAttributes::iid,
         {0xD6, 0xCE, 0x2F, 0xFC, 0xEF, 0xAF, 0x4B, 0x8C, 0x9E, 0x74, 0xF1, 0xBB, 0x12, 0xDA, 0x44, 0xB4}},
        {"IHostApplication",
         IHostApplication::iid,
         {0x58, 0xE5, 0x95, 0xCC, 0xDB, 0x2D, 0x49, 0x69, 0x8B, 0x6A, 0xAF, 0x8C, 0x36, 0xA6, 0x64, 0xE5}},
        {"IEventList",
         IEventList::iid,
         {0x3A, 0x2C, 0x42, 0x14, 0x34, 0x63, 0x49, 0xFE, 0xB2, 0xC4, 0xF3, 0x97, 0xB9, 0x69, 0x5A, 0x44}},
        {"IParameterChanges",
         IParameterChanges::iid,
         {0xA4, 0x77, 0x96, 0x63, 0x0B, 0xB6, 0x4A, 0x56, 0xB4, 0x43, 0x84, 0xA8, 0x46, 0x6F, 0xEB, 0x9D}},
        {"IParamValueQueue",
         IParamValueQueue::iid,
         {0x01, 0x26, 0x3A, 0x18, 0xED, 0x07, 0x4F, 0x6F, 0x98, 0xC9, 0xD3, 0x56, 0x46, 0x86, 0xF9, 0xBA}},
    };
    // All sixteen bytes are compared at once. A failure names the interface, but memcmp's result
    // does not tell which byte differs.
    for (const IdRow& row : rows)
        EXPECT_EQ(std::memcmp(row.actual.bytes, row.expected, 16), 0) << row.name;
}

// The codes cross the plugin boundary as plain integers, and Windows uses different, COM-style
// values for several of them. Success is 0 and kResultFalse is 1, so a result has to be compared
// with kResultOk; tested as a bool, success would read as false.
TEST(Vst3Layout, ResultCodesAreTheLinuxOnes) {
    EXPECT_EQ(kNoInterface, -1);
    EXPECT_EQ(kResultOk, 0);
    EXPECT_EQ(kResultFalse, 1);
    EXPECT_EQ(kInvalidArgument, 2);
    EXPECT_EQ(kNotImplemented, 3);
    EXPECT_EQ(kInternalError, 4);
    EXPECT_EQ(kNotInitialized, 5);
    EXPECT_EQ(kOutOfMemory, 6);
}
