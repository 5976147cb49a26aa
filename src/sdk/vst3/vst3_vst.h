// Our declarations of the VST3 audio interfaces (component, processor, events, parameter changes,
// edit controller, MIDI mapping, units, messages, host application, view) for x86-64 Linux, in the
// SDK's names. Records use natural alignment, as the SDK does on Linux.
#pragma once

#include "sdk/vst3/vst3_types.h"

namespace Steinberg {

// Declared here, outside Vst, because createView needs only a pointer to it. Code that calls the
// view must include its full definition.
class IPlugView;

namespace Vst {

using TChar = char16;
using String128 = TChar[128];
using ParamID = uint32;
using ParamValue = double;
using MediaType = int32;
using BusDirection = int32;
using BusType = int32;
using IoMode = int32;
using UnitID = int32;
using ProgramListID = int32;
using CtrlNumber = int16;
using TQuarterNotes = double;
using TSamples = int64;
using Sample32 = float;
using Sample64 = double;
using SampleRate = double;
using SpeakerArrangement = uint64;
using AttrID = const char*;

// These unscoped enums convert implicitly to the int32 aliases used in the interfaces; going back
// from an int32 to the enum needs a cast.
enum MediaTypes : int32 { kAudio = 0, kEvent = 1 };
enum BusDirections : int32 { kInput = 0, kOutput = 1 };
enum BusTypes : int32 { kMain = 0, kAux = 1 };
enum SymbolicSampleSizes : int32 { kSample32 = 0, kSample64 = 1 };
enum ProcessModes : int32 { kRealtime = 0, kPrefetch = 1, kOffline = 2 };

namespace SpeakerArr {
// An arrangement is a mask with one bit per speaker, not a channel count. kStereo = 3 sets bits 0
// and 1, giving two channels, while kMono sets only bit 19, giving one.
constexpr SpeakerArrangement kEmpty = 0;
constexpr SpeakerArrangement kMono = 1ull << 19;
constexpr SpeakerArrangement kStereo = 3;
} // namespace SpeakerArr

// Bits to be combined for restartComponent: new latency and new titles together are 8 | 16 = 24.
// Test them with &, as an equality check fails once two are set.
enum RestartFlags : int32 {
    kReloadComponent = 1,
    kIoChanged = 2,
    kParamValuesChanged = 4,
    kLatencyChanged = 8,
    kParamTitlesChanged = 16,
    kMidiCCAssignmentChanged = 32,
};

// These continue after the MIDI controllers 0 to 127, so a table indexed directly by controller
// number needs 131 entries to reach kCtrlProgramChange.
enum ControllerNumbers : int16 { kAfterTouch = 128, kPitchBend = 129, kCtrlProgramChange = 130 };

// Zero is a real unit here and -1 stands for none, so an id must not be tested for truth to see
// whether it is present.
constexpr int32 kRootUnitId = 0;
constexpr int32 kNoParentUnitId = -1;
constexpr int32 kNoProgramListId = -1;

struct BusInfo {
    enum BusFlags : uint32 { kDefaultActive = 1, kIsControlVoltage = 2 };
    MediaType mediaType;
    BusDirection direction;
    int32 channelCount;
    String128 name;
    BusType busType;
    uint32 flags;
};

struct RoutingInfo {
    MediaType mediaType;
    int32 busIndex;
    int32 channel;
};

// Three int32 fields fill 12 bytes, so 4 bytes of padding put sampleRate at offset 16 and the size
// at 24. Packing the record would break the match with the host.
struct ProcessSetup {
    int32 processMode;
    int32 symbolicSampleSize;
    // The upper bound for numSamples in later process calls, which makes it the figure for sizing
    // work buffers before processing starts.
    int32 maxSamplesPerBlock;
    SampleRate sampleRate;
};

struct AudioBusBuffers {
    int32 numChannels;
    // One bit per channel, lowest bit for channel 0: a stereo bus with both channels silent has
    // the value 3.
    uint64 silenceFlags;
    // The union does not record which pointer type is in use; symbolicSampleSize in ProcessData
    // decides. Reading through the other member would take pairs of floats for doubles or the
    // reverse.
    union {
        Sample32** channelBuffers32;
        Sample64** channelBuffers64;
    };
};

struct Chord {
    uint8 keyNote;
    uint8 rootNote;
    int16 chordMask;
};

struct FrameRate {
    uint32 framesPerSecond;
    uint32 flags;
};

struct ProcessContext {
    // The Valid bits say which fields of the context may be read. A state of 1538 is 2 + 512 +
    // 1024: playing, with projectTimeMusic and tempo usable, but with barPositionMusic, the cycle
    // and the time signature not to be relied on.
    enum StatesAndFlags : uint32 {
        kPlaying = 2,
        kCycleActive = 4,
        kRecording = 8,
        kSystemTimeValid = 256,
        kProjectTimeMusicValid = 512,
        kTempoValid = 1024,
        kBarPositionValid = 2048,
        kCycleValid = 4096,
        kTimeSigValid = 8192,
    };
    uint32 state;
    double sampleRate;
    TSamples projectTimeSamples;
    int64 systemTime;
    TSamples continousTimeSamples;
    TQuarterNotes projectTimeMusic;
    TQuarterNotes barPositionMusic;
    TQuarterNotes cycleStartMusic;
    TQuarterNotes cycleEndMusic;
    double tempo;
    int32 timeSigNumerator;
    int32 timeSigDenominator;
    Chord chord;
    int32 smpteOffsetSubframes;
    FrameRate frameRate;
    int32 samplesToNextClock;
};

// The field order differs from NoteOffEvent: here tuning is at offset 4 and velocity at 8, while
// there velocity is at 4 and tuning at 12. The two must be filled by name and never cast to one
// another.
struct NoteOnEvent {
    int16 channel;
    int16 pitch;
    float tuning; // cents
    float velocity;
    int32 length;
    int32 noteId;
};

struct NoteOffEvent {
    int16 channel;
    int16 pitch;
    float velocity;
    int32 noteId;
    float tuning;
};

// Copying this event copies only the pointer, not the bytes, so a receiver that keeps the event
// for later must copy size bytes itself.
struct DataEvent {
    uint32 size;
    uint32 type;
    const uint8* bytes;
};

struct PolyPressureEvent {
    int16 channel;
    int16 pitch;
    float pressure;
    int32 noteId;
};

// The largest member of the SDK's union (a note-expression text event) is 24 bytes.
struct EventPayloadSpace {
    uint32 typeId;
    int32 noteId;
    uint32 textLen;
    const TChar* text;
};

// The fields up to type end at offset 20; the pointers in the union need 8-byte alignment, so it
// starts at 24 and the record takes 48 bytes.
struct Event {
    enum EventFlags : uint16 { kIsLive = 1 };
    enum EventTypes : uint16 {
        kNoteOnEvent = 0,
        kNoteOffEvent = 1,
        kDataEvent = 2,
        kPolyPressureEvent = 3,
    };
    int32 busIndex;
    int32 sampleOffset;
    TQuarterNotes ppqPosition;
    uint16 flags;
    uint16 type;
    // type selects the one member that may be read. An event of an unhandled type should be
    // skipped before the union is touched.
    union {
        NoteOnEvent noteOn;
        NoteOffEvent noteOff;
        DataEvent data;
        PolyPressureEvent polyPressure;
        EventPayloadSpace space;
    };
};

// The three titles take 256 bytes each after the 4-byte id, so stepCount lies at 772 and
// defaultNormalizedValue at 776, already aligned. The record is 792 bytes without padding.
struct ParameterInfo {
    enum ParameterFlags : int32 {
        kNoFlags = 0,
        kCanAutomate = 1,
        kIsReadOnly = 2,
        kIsWrapAround = 4,
        kIsList = 8,
        kIsHidden = 16,
        kIsProgramChange = 0x8000,
        kIsBypass = 0x10000,
    };
    ParamID id;
    String128 title;
    String128 shortTitle;
    String128 units;
    // Counts steps, not values: 0 means continuous, 1 a switch, and 3 gives four values at 0, 1/3,
    // 2/3 and 1 on the normalized scale.
    int32 stepCount;
    ParamValue defaultNormalizedValue;
    UnitID unitId;
    int32 flags;
};

// parentUnitId and programListId use kNoParentUnitId and kNoProgramListId when there is nothing to
// refer to; the 0 of a zeroed record would name the root unit as parent.
struct UnitInfo {
    UnitID id;
    UnitID parentUnitId;
    String128 name;
    ProgramListID programListId;
};

struct ProgramListInfo {
    ProgramListID id;
    String128 name;
    int32 programCount;
};

// ---- interfaces ----

class IAttributeList : public FUnknown {
public:
    virtual tresult setInt(AttrID id, int64 value) = 0;
    virtual tresult getInt(AttrID id, int64& value) = 0;
    virtual tresult setFloat(AttrID id, double value) = 0;
    virtual tresult getFloat(AttrID id, double& value) = 0;
    virtual tresult setString(AttrID id, const TChar* string) = 0;
    // The size is in bytes, not characters. For a String128 it is 256; passing 128 would leave
    // room for 63 characters and the terminator.
    virtual tresult getString(AttrID id, TChar* string, uint32 sizeInBytes) = 0;
    virtual tresult setBinary(AttrID id, const void* data, uint32 sizeInBytes) = 0;
    // The caller gives no buffer but receives a pointer to the data, so it should copy what it
    // needs beyond the life of the list or the next change to it.
    virtual tresult getBinary(AttrID id, const void*& data, uint32& sizeInBytes) = 0;
    KORVANE_VST3_IID(0x1E5F0AEB, 0xCC7F4533, 0xA2544011, 0x38AD5EE4)
};

class IStreamAttributes : public FUnknown {
public:
    virtual tresult getFileName(String128 name) = 0;
    virtual IAttributeList* getAttributes() = 0;
    KORVANE_VST3_IID(0xD6CE2FFC, 0xEFAF4B8C, 0x9E74F1BB, 0x12DA44B4)
};

class IMessage : public FUnknown {
public:
    virtual FIDString getMessageID() = 0;
    virtual void setMessageID(FIDString id) = 0;
    virtual IAttributeList* getAttributes() = 0;
    KORVANE_VST3_IID(0x936F033B, 0xC6C047DB, 0xBB0882F8, 0x13C1E613)
};

class IConnectionPoint : public FUnknown {
public:
    virtual tresult connect(IConnectionPoint* other) = 0;
    virtual tresult disconnect(IConnectionPoint* other) = 0;
    virtual tresult notify(IMessage* message) = 0;
    KORVANE_VST3_IID(0x70A4156F, 0x6E6E4026, 0x989148BF, 0xAA60D8D1)
};

class IHostApplication : public FUnknown {
public:
    virtual tresult getName(String128 name) = 0;
    // The ids are not const here, unlike in queryInterface, so the constexpr iid of an interface
    // has to be copied into a writable 16-byte array before the call.
    virtual tresult createInstance(TUID cid, TUID queriedIid, void** obj) = 0;
    KORVANE_VST3_IID(0x58E595CC, 0xDB2D4969, 0x8B6AAF8C, 0x36A664E5)
};

// Through IPluginBase, initialize and terminate hold slots 3 and 4, so the methods declared here
// start at slot 5.
class IComponent : public IPluginBase {
public:
    virtual tresult getControllerClassId(TUID classId) = 0;
    virtual tresult setIoMode(IoMode mode) = 0;
    virtual int32 getBusCount(MediaType type, BusDirection dir) = 0;
    virtual tresult getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& bus) = 0;
    virtual tresult getRoutingInfo(RoutingInfo& inInfo, RoutingInfo& outInfo) = 0;
    virtual tresult activateBus(MediaType type, BusDirection dir, int32 index, TBool state) = 0;
    virtual tresult setActive(TBool state) = 0;
    virtual tresult setState(IBStream* state) = 0;
    virtual tresult getState(IBStream* state) = 0;
    KORVANE_VST3_IID(0xE831FF31, 0xF2D54301, 0x928EBBEE, 0x25697802)
};

class IEventList : public FUnknown {
public:
    virtual int32 getEventCount() = 0;
    virtual tresult getEvent(int32 index, Event& e) = 0;
    virtual tresult addEvent(Event& e) = 0;
    KORVANE_VST3_IID(0x3A2C4214, 0x346349FE, 0xB2C4F397, 0xB9695A44)
};

class IParamValueQueue : public FUnknown {
public:
    virtual ParamID getParameterId() = 0;
    virtual int32 getPointCount() = 0;
    virtual tresult getPoint(int32 index, int32& sampleOffset, ParamValue& value) = 0;
    // index is an output that receives the position of the new point, unlike in getPoint, where it
    // is the input that selects one.
    virtual tresult addPoint(int32 sampleOffset, ParamValue value, int32& index) = 0;
    KORVANE_VST3_IID(0x01263A18, 0xED074F6F, 0x98C9D356, 0x4686F9BA)
};

class IParameterChanges : public FUnknown {
public:
    virtual int32 getParameterCount() = 0;
    virtual IParamValueQueue* getParameterData(int32 index) = 0;
    virtual IParamValueQueue* addParameterData(const ParamID& id, int32& index) = 0;
    KORVANE_VST3_IID(0xA4779663, 0x0BB64A56, 0xB44384A8, 0x466FEB9D)
};

// Five int32 fields and 4 bytes of padding put the pointers at offset 24, for a size of 80.
// Optional pointers, such as the event lists, the parameter changes and processContext, may be
// null and need a check before use.
struct ProcessData {
    int32 processMode;
    int32 symbolicSampleSize;
    int32 numSamples;
    int32 numInputs;
    int32 numOutputs;
    AudioBusBuffers* inputs;
    AudioBusBuffers* outputs;
    IParameterChanges* inputParameterChanges;
    IParameterChanges* outputParameterChanges;
    IEventList* inputEvents;
    IEventList* outputEvents;
    ProcessContext* processContext;
};

class IAudioProcessor : public FUnknown {
public:
    virtual tresult setBusArrangements(SpeakerArrangement* inputs, int32 numIns, SpeakerArrangement* outputs,
                                       int32 numOuts) = 0;
    virtual tresult getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement& arr) = 0;
    virtual tresult canProcessSampleSize(int32 symbolicSampleSize) = 0;
    virtual uint32 getLatencySamples() = 0;
    virtual tresult setupProcessing(ProcessSetup& setup) = 0;
    virtual tresult setProcessing(TBool state) = 0;
    // Runs on the host's audio thread while processing in real time, so an implementation should
    // not block, allocate memory or wait for the user interface.
    virtual tresult process(ProcessData& data) = 0;
    virtual uint32 getTailSamples() = 0;
    KORVANE_VST3_IID(0x42043F99, 0xB7DA453C, 0xA569E79D, 0x9AAEC33D)
};

class IProcessContextRequirements : public FUnknown {
public:
    // The returned bits have a numbering of their own; values from ProcessContext::StatesAndFlags
    // must not be returned here.
    virtual uint32 getProcessContextRequirements() = 0;
    KORVANE_VST3_IID(0x2A654303, 0xEF764E3D, 0x95B5FE83, 0x730EF6D0)
};

class IComponentHandler : public FUnknown {
public:
    // A user's gesture is one beginEdit, any number of performEdit calls and one endEdit for the
    // same id, which lets the host record it as a single change.
    virtual tresult beginEdit(ParamID id) = 0;
    virtual tresult performEdit(ParamID id, ParamValue valueNormalized) = 0;
    virtual tresult endEdit(ParamID id) = 0;
    virtual tresult restartComponent(int32 flags) = 0;
    KORVANE_VST3_IID(0x93A0BEA3, 0x0BD045DB, 0x8E890B0C, 0xC1E46AC6)
};

// The host's side of the units, asked of its component handler: a program list's current program
// changed (the host reads the program parameter again).
class IUnitHandler : public FUnknown {
public:
    virtual tresult notifyUnitSelection(UnitID unitId) = 0;
    virtual tresult notifyProgramListChange(ProgramListID listId, int32 programIndex) = 0;
    KORVANE_VST3_IID(0x4B5147F8, 0x4654486B, 0x8DAB30BA, 0x163A3C56)
};

class IEditController : public IPluginBase {
public:
    // Receives the state written by the component's getState, so that the controller can follow
    // it. The setState and getState pair below is for the controller's own data, and the two
    // formats must not be confused.
    virtual tresult setComponentState(IBStream* state) = 0;
    virtual tresult setState(IBStream* state) = 0;
    virtual tresult getState(IBStream* state) = 0;
    virtual int32 getParameterCount() = 0;
    virtual tresult getParameterInfo(int32 paramIndex, ParameterInfo& info) = 0;
    // The String128 parameter is only a pointer, so the compiler does not check its length: the
    // caller must supply 128 units and the implementation must stay within them, terminator
    // included.
    virtual tresult getParamStringByValue(ParamID id, ParamValue valueNormalized, String128 string) = 0;
    virtual tresult getParamValueByString(ParamID id, TChar* string, ParamValue& valueNormalized) = 0;
    virtual ParamValue normalizedParamToPlain(ParamID id, ParamValue valueNormalized) = 0;
    virtual ParamValue plainParamToNormalized(ParamID id, ParamValue plainValue) = 0;
    virtual ParamValue getParamNormalized(ParamID id) = 0;
    virtual tresult setParamNormalized(ParamID id, ParamValue value) = 0;
    virtual tresult setComponentHandler(IComponentHandler* handler) = 0;
    virtual IPlugView* createView(FIDString name) = 0;
    KORVANE_VST3_IID(0xDCD7BBE3, 0x7742448D, 0xA874AACC, 0x979C759E)
};

class IMidiMapping : public FUnknown {
public:
    virtual tresult getMidiControllerAssignment(int32 busIndex, int16 channel,
                                                CtrlNumber midiControllerNumber, ParamID& id) = 0;
    KORVANE_VST3_IID(0xDF0FF9F7, 0x49B74669, 0xB63AB732, 0x7ADBF5E5)
};

class IUnitInfo : public FUnknown {
public:
    virtual int32 getUnitCount() = 0;
    virtual tresult getUnitInfo(int32 unitIndex, UnitInfo& info) = 0;
    virtual int32 getProgramListCount() = 0;
    // Takes a position from 0 to getProgramListCount() - 1. The id found in the record is what
    // getProgramName and the other per-list calls expect, and it need not equal the position.
    virtual tresult getProgramListInfo(int32 listIndex, ProgramListInfo& info) = 0;
    virtual tresult getProgramName(ProgramListID listId, int32 programIndex, String128 name) = 0;
    virtual tresult getProgramInfo(ProgramListID listId, int32 programIndex, CString attributeId,
                                   String128 attributeValue) = 0;
    virtual tresult hasProgramPitchNames(ProgramListID listId, int32 programIndex) = 0;
    virtual tresult getProgramPitchName(ProgramListID listId, int32 programIndex, int16 midiPitch,
                                        String128 name) = 0;
    virtual UnitID getSelectedUnit() = 0;
    virtual tresult selectUnit(UnitID unitId) = 0;
    virtual tresult getUnitByBus(MediaType type, BusDirection dir, int32 busIndex, int32 channel,
                                 UnitID& unitId) = 0;
    virtual tresult setUnitProgramData(int32 listOrUnitId, int32 programIndex, IBStream* data) = 0;
    KORVANE_VST3_IID(0x3D4BD6B5, 0x913A4FD2, 0xA886E768, 0xA5EB92C1)
};

} // namespace Vst

} // namespace Steinberg
