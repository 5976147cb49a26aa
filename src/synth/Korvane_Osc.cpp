// The product's voice module (its render lives in other files): patch-wide parameters, the shared
// block and the voices, prepare and reset with filter calibration, tap maps, gate lanes and "CV1"/"CV2".
#include "synth/Korvane_Osc.h"

#include "foundation/AM_FastRandom.h"
#include "foundation/AM_STD_Scan.h"
#include "params/AM_AudioObjectOwner.h"
#include "params/AM_ProcessContext.h"
#include "params/ParameterInfo.h"
#include "synth/Korvane_FilterTuning.h"
#include "synth/Korvane_OscTable.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Counts live objects: the constructor adds one and the destructor takes it off again. Relaxed
// order is enough because no other data is published through the count.
std::atomic<std::int32_t> gOscInstances{0};

// Fixed buffers of the voice's modulation sources that the voice circuit fills.
constexpr std::int32_t kModWheelBuffer = 1;
constexpr std::int32_t kPitchWheelBuffer = 2;
constexpr std::int32_t kBreathBuffer = 3;
constexpr std::int32_t kXPressBuffer = 4;
constexpr std::int32_t kGateBuffer = 5;
constexpr std::int32_t kAdsr1Buffer = 13; // the four envelopes' outputs are buffers 13..16

// A lane mask of "GateOn" queries: 1, 2, 4, 8 name lanes 0..3, and so do 0..3 themselves.
std::int32_t laneOfMask(std::int32_t mask) {
    switch (mask) {
    case 1:
        return 0;
    case 2:
        return 1;
    case 4:
        return 2;
    case 8:
        return 3;
    default:
        // The cases above settle the overlap of the two notations: 1 and 2 are taken as masks and
        // give lanes 0 and 1, so the plain numbers that reach this line are 0 and 3. A mask of 5
        // gives -1, which getNamedValue turns into false.
        return mask >= 0 && mask <= 3 ? mask : -1;
    }
}

} // namespace

Korvane_Osc::Korvane_Osc(AM_AudioObjectOwner* owner) : AM_AudioObject(owner, "PhsIV: Korvane") {
    numParameters = kParameterCount;
    numOutputs = kOutputCount;
    numOutputBuffers = kOutputCount;
    numChannels = 2;
    // Or-ed in so that flags set before by the base class stay.
    messageMask |= AM_ModuleFlag::kGateEvents;
    for (auto& phase : catchPhases)
        phase.store(0.0f, std::memory_order_relaxed);
    Korvane_FilterTuning::resetTable(filterTuning);
    gOscInstances.fetch_add(1, std::memory_order_relaxed);
}

Korvane_Osc::~Korvane_Osc() {
    gOscInstances.fetch_sub(1, std::memory_order_relaxed);
}

std::int32_t Korvane_Osc::getInstanceCount() {
    return gOscInstances.load(std::memory_order_relaxed);
}

// ---------------------------------------------------------------- parameters

const ParameterInfo* Korvane_Osc::getParameterInfo(std::int32_t index) {
    return Korvane_OscTable::record(index);
}

std::int32_t Korvane_Osc::getParameterValueNames(std::int32_t index, const AM_NameSlot*& names) {
    return Korvane_OscTable::valueNames(index, names);
}

void* Korvane_Osc::getParameterPointer(std::int32_t index) {
    // The two editor arrays live in the module itself, so they are answered ahead of the block's
    // null check and have an address even before memory is assigned.
    if (index == kParamWireSequence) return wireSequence;
    if (index == kParamWireColorMap) return wireColorMap;
    Korvane_OscParams* p = getParams();
    if (!p) return nullptr;
    namespace S = Korvane_OscSelector;
    switch (index) {
    case 0:
        return &p->keySource;
    case 1:
        return &p->vibratoSource;
    case 2:
        return &p->vibrato;
    case 3:
        return &p->velocitySource;
    case 4:
        return &p->quantiser1;
    case 5:
        return &p->selectors[S::kQuantiser1Src];
    case 6:
        return &p->selectors[S::kOutputSource1];
    case 7:
        return &p->selectors[S::kOutputSource2];
    case 8:
        return &p->selectors[S::kCVSource1];
    case 9:
        return &p->selectors[S::kCVSource2];
    case 10:
        return &p->filterLink;
    case 11:
        return &p->filterSat;
    case 12:
        return &p->quality;
    case 13:
        return &p->selectors[S::kInverterSource1];
    case 14:
        return &p->selectors[S::kInverterSource2];
    case 15:
        return &p->selectors[S::kRectifierSource1];
    case 16:
        return &p->selectors[S::kRectifierSource2];
    case 17:
        return &p->filterHP;
    case 18:
        return &p->filterPreShape;
    case 19:
        return &p->tempFilterTune;
    case 20:
        return &p->selectors[S::kSampleHoldSrc1];
    case 21:
        return &p->selectors[S::kSampleHoldTrg1];
    case 23:
    case 24:
    case 25:
    case 26:
        // Indices 23..26 follow the lanes in order, so 25 gives lane 2.
        return &p->tapTheMap[index - 23];
    case 27:
        return &p->modMap1Source;
    case 28:
        return &p->modMap2Source;
    case 29:
        return &p->ramp1Source;
    case 30:
        return &p->ramp2Source;
    case 31:
        return &p->selectors[S::kOutputSource1B];
    case 32:
        return &p->selectors[S::kOutputSource2B];
    case 33:
        return &p->randomSource;
    case 34:
        return &p->alternateSource;
    case 35:
        return &p->stackSource;
    default:
        return nullptr;
    }
}

void Korvane_Osc::parameterChanged(std::int32_t& index, float&, float&) {
    if (index == kParamFilterPreShape) Korvane_FilterTuning::applyTuningAid(filterTuning);
}

// ---------------------------------------------------------------- life cycle

Korvane_OscVoice* Korvane_Osc::getVoice(std::int32_t voice) {
    // Null stands both for a module without memory and for a voice it does not run, so callers
    // given an index from outside test the result. Loops bounded by getVoiceCount need no test, as
    // that count is 0 without memory.
    if (!voiceState || voice < 0 || voice >= voiceCopies) return nullptr;
    // The stride the circuit replicated the voices with (whole words).
    const std::ptrdiff_t step = voiceCopies > 1 ? (voiceStride & ~3) : 0;
    // The mask drops the low two bits of the stride, so 1030 would step 1028 bytes. With a single
    // copy the step is 0 and the stride is not used.
    return reinterpret_cast<Korvane_OscVoice*>(static_cast<char*>(voiceState) + step * voice);
}

void Korvane_Osc::prepare(AM_ProcessContext&) {
    if (Korvane_OscParams* p = getParams()) {
        p->outputBuffer = firstOutputBuffer;
        p->adsr1Buffer = kAdsr1Buffer;
        p->modWheelBuffer = kModWheelBuffer;
        p->pitchWheelBuffer = kPitchWheelBuffer;
        p->breathBuffer = kBreathBuffer;
        p->xpressBuffer = kXPressBuffer;
        p->gateBuffer = kGateBuffer;
        // Takes the buffer right after the velocity source as that selector stands now: a
        // velocitySource of 6 gives 7.
        p->pressureBuffer = p->velocitySource + 1;
    }
    if (Korvane_OscParams* p = getParams()) publishCutoffTable(*p);
    // Before the circuit replicates voice 0 only voice 0 exists; the copies inherit the mark.
    for (std::int32_t v = 0; v < getVoiceCount(); ++v)
        getVoice(v)->needsInit = 1;
}

void Korvane_Osc::reset() {
    for (std::int32_t v = 0; v < getVoiceCount(); ++v) {
        Korvane_OscVoice* voice = getVoice(v);
        voice->needsInit = 1;
        voice->sourceValues[Korvane_ModSource::kCurrent] = 1.0f;
    }
    Korvane_OscParams* p = getParams();
    if (p) {
        // setTapMaps stores the pointers in the module; this copy hands them to the block, where
        // the oscillator set-up picks its tables.
        p->tapMap1 = tapMap1;
        p->tapMap2 = tapMap2;
    }
    for (auto& phase : catchPhases) {
        float x = AM_STD::fastRandom(0.0f, 1.0f);
        if (!(x >= 0.0f && x < 1.0f)) x = 0.0f; // NaN, or a rounding up to 1
        phase.store(x, std::memory_order_relaxed);
    }
    // A new table makes the circuit fetch the process routine again, so the calibrated one runs.
    const AM_ProcessContext* context = owner ? owner->getProcessContext() : nullptr;
    // The tests run from left to right, so calibrate is called with a block present and a rate
    // above the limit. It answers true for a newly published table, so a reset with unchanged rate
    // and Quality sends no message.
    if (p && context && context->sampleRate > Korvane_FilterCalibration::kLowestRate &&
        calibrate(context->sampleRate))
        sendToHost(0, kAnnounceMessage, 0, p);
}

// Keeps the pointers without copying the tables, so both maps must stay alive as long as the
// module or its block refers to them.
void Korvane_Osc::setTapMaps(const float* map1, const float* map2) {
    tapMap1 = map1;
    tapMap2 = map2;
}

void Korvane_Osc::getOutputInfo(std::int32_t output, ModulationSourceName& out) {
    // The base class fills the record first and the lines below overwrite the fields this module
    // sets, so the order matters.
    AM_AudioObject::getOutputInfo(output, out);
    // Output 0 becomes "CV1"; the size limit cuts a longer text and keeps the terminator.
    std::snprintf(out.name, sizeof out.name, "CV%d", static_cast<int>(output + 1));
    out.flags = 3;
    out.valueCount = 1;
}

// ---------------------------------------------------------------- gates

void Korvane_Osc::setGate(bool on, std::int32_t voice, std::int32_t lane) {
    if (lane < 0 || lane >= kLanes) return;
    Korvane_OscVoice* state = getVoice(voice);
    if (!state) return;
    const std::uint8_t wanted = on ? 1 : 0;
    // A message goes out on a change only, so opening a closed lane twice sends one 80.
    if (state->gateLanes[lane] == wanted) return;
    std::int32_t mask = 1 << lane; // the envelopes read the lane mask as the first int32 of the data
    // The data pointer is the address of a local variable, so the receiver can use it only during
    // this call; lane 2 arrives as 4.
    sendToHost(0, on ? kGateOnMessage : kGateOffMessage, voice, &mask);
    state->gateLanes[lane] = wanted;
}

void Korvane_Osc::receiveGateEvent(std::int32_t& voice, std::int32_t& kind, float&, float&,
                                   AM_ProcessContext&) {
    if (kind != AM_GateKind::kGateOn) return;
    Korvane_OscVoice* state = getVoice(voice);
    if (!state) return;
    // Closing goes through setGate so that lanes still open send their message 81 and closed ones
    // stay silent; clearing the array directly would send nothing to the envelopes.
    for (std::int32_t lane = 0; lane < kLanes; ++lane)
        setGate(false, voice, lane);
    state->needsInit = 1;
}

bool Korvane_Osc::getNamedValue(const char* query, float* value) {
    if (!query || !value || std::strncmp(query, "GateOn", 6) != 0) return false;
    std::int32_t voice = -1, mask = -1;
    // Both numbers must be read, so "GateOn V:3" fails, while "GateOn V:3|M:4" answers the row
    // value of lane 2 in voice 3. On failure *value is left as it was.
    if (AM_STD::SScanf(query, "GateOn V:%d|M:%d", &voice, &mask) < 2) return false;
    const std::int32_t lane = laneOfMask(mask);
    Korvane_OscVoice* state = getVoice(voice);
    if (lane < 0 || !state) return false;
    *value = state->rowValue[lane];
    return true;
}
