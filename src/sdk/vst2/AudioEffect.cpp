// The VST 2.4 plug-in base in the SDK's names: the effect record, the dispatch of the host's opcodes
// and process calls to virtual operations, the 2.x operations and the host-call wrappers.
#include "sdk/vst2/AudioEffect.h"

#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <vector>

namespace {

// Effect records stay allocated for the life of the process: a host that calls a closed plug-in
// reaches a record whose object is gone and gets 0, not freed memory.
struct Vst2RecordStore {
    // Guards both lists, since a host may create and close plug-ins on different threads.
    std::mutex mutex;
    // Owns the records. Holding them by pointer keeps their addresses fixed when the vector grows,
    // which matters because hosts hold on to these addresses.
    std::vector<std::unique_ptr<AEffect>> records;
    // Closed records in the order they were retired, oldest first; they are still owned by the
    // list above.
    std::vector<AEffect*> free;

    AEffect* take() {
        std::lock_guard<std::mutex> lock(mutex);
        // Reuse only after many closes, so that a late call right after a close still finds its record
        // retired.
        if (free.size() > 256) {
            // With 257 records waiting, the one closed longest ago is taken, and resetting it
            // removes what the previous plug-in left. With 256 or fewer a new record is allocated
            // instead.
            AEffect* e = free.front();
            free.erase(free.begin());
            *e = AEffect();
            return e;
        }
        records.push_back(std::make_unique<AEffect>());
        return records.back().get();
    }
    void retire(AEffect* e) {
        std::lock_guard<std::mutex> lock(mutex);
        free.push_back(e);
    }
};

Vst2RecordStore& vst2Records() {
    // Built on first use, which C++ makes thread-safe, so a plug-in created during static
    // initialisation finds it ready.
    static Vst2RecordStore s;
    return s;
}

// Opcodes whose ptr must point somewhere.
bool needsPointer(VstInt32 opcode) {
    // An opcode that tolerates a null ptr, such as effEditGetRect, stays out of this list. Add an
    // opcode here as soon as its handler reads or writes through ptr unchecked, and name it in
    // opcodeName too.
    switch (opcode) {
    case effSetProgramName:
    case effGetProgramName:
    case effGetParamLabel:
    case effGetParamDisplay:
    case effGetParamName:
    case effGetChunk:
    case effSetChunk:
    case effProcessEvents:
    case effString2Parameter:
    case effGetProgramNameIndexed:
    case effGetInputProperties:
    case effGetOutputProperties:
    case effSetSpeakerArrangement:
    case effGetEffectName:
    case effGetVendorString:
    case effGetProductString:
    case effCanDo:
    case effGetSpeakerArrangement:
        return true;
    default:
        return false;
    }
}

const char* opcodeName(VstInt32 opcode) {
    // Covers the same opcodes as needsPointer. One that is missing here would still be refused but
    // reported under the general name.
    switch (opcode) {
    case effSetProgramName:
        return "effSetProgramName";
    case effGetProgramName:
        return "effGetProgramName";
    case effGetParamLabel:
        return "effGetParamLabel";
    case effGetParamDisplay:
        return "effGetParamDisplay";
    case effGetParamName:
        return "effGetParamName";
    case effGetChunk:
        return "effGetChunk";
    case effSetChunk:
        return "effSetChunk";
    case effProcessEvents:
        return "effProcessEvents";
    case effString2Parameter:
        return "effString2Parameter";
    case effGetProgramNameIndexed:
        return "effGetProgramNameIndexed";
    case effGetInputProperties:
        return "effGetInputProperties";
    case effGetOutputProperties:
        return "effGetOutputProperties";
    case effSetSpeakerArrangement:
        return "effSetSpeakerArrangement";
    case effGetEffectName:
        return "effGetEffectName";
    case effGetVendorString:
        return "effGetVendorString";
    case effGetProductString:
        return "effGetProductString";
    case effCanDo:
        return "effCanDo";
    case effGetSpeakerArrangement:
        return "effGetSpeakerArrangement";
    default:
        return "dispatcher";
    }
}

} // namespace

// Takes a record and connects its C entry points to the static functions below, which find this
// object again through the object field. The counts and ids set here are defaults that a derived
// class can overwrite before the host receives the record.
AudioEffect::AudioEffect(audioMasterCallback audioMaster_, VstInt32 numPrograms_, VstInt32 numParams_)
    : audioMaster(audioMaster_), cEffect(vst2Records().take()), numPrograms(numPrograms_),
      numParams(numParams_) {
    cEffect->magic = kEffectMagic;
    cEffect->dispatcher = &dispatchEffectClass;
    cEffect->process = &processClass;
    cEffect->setParameter = &setParameterClass;
    cEffect->getParameter = &getParameterClass;
    cEffect->numPrograms = numPrograms_;
    cEffect->numParams = numParams_;
    cEffect->numInputs = 1;
    cEffect->numOutputs = 2;
    cEffect->ioRatio = 1.0f;
    cEffect->object = this;
    cEffect->uniqueID = 0x4E6F4964; // "NoId" until the plug-in sets its own
    cEffect->version = 1;
    cEffect->processReplacing = &processReplacingClass;
    cEffect->processDoubleReplacing = &processDoubleReplacingClass;
}

AudioEffect::~AudioEffect() {
    // Cleared before the record goes to the store, so that a waiting record never points to a
    // destroyed object and of() returns null for it.
    cEffect->object = nullptr;
    vst2Records().retire(cEffect);
}

// Null covers three cases: no record, a record without our magic number, and a record whose
// plug-in is closed. The entry points below test for it before they touch the object.
AudioEffect* AudioEffect::of(AEffect* effect) {
    if (effect == nullptr || effect->magic != kEffectMagic) return nullptr;
    return static_cast<AudioEffect*>(effect->object);
}

void AudioEffect::reportBadCall(const char*, long long) {}

void AudioEffect::badCall(const char* call, long long value) {
    // Relaxed order is enough because the counter publishes no other data; it only has to lose no
    // increments when several threads report at once.
    badCalls.fetch_add(1, std::memory_order_relaxed);
    reportBadCall(call, value);
}

VstIntPtr AudioEffect::callHost(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
    // Without a host callback the answer is 0, which the wrappers further down turn into false,
    // null or 0.
    return audioMaster != nullptr ? audioMaster(cEffect, opcode, index, value, ptr, opt) : 0;
}

VstInt32 AudioEffect::getMasterVersion() {
    return audioMaster != nullptr
               ? static_cast<VstInt32>(audioMaster(cEffect, audioMasterVersion, 0, 0, nullptr, 0.0f))
               : 0;
}

VstIntPtr AudioEffect::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
    switch (opcode) {
    case effOpen:
        open();
        return 0;
    case effClose:
        close();
        return 0;
    case effSetProgram:
        // Program numbers run from 0 to numPrograms - 1; with no programs any value is refused.
        if (value >= 0 && value < numPrograms)
            setProgram(static_cast<VstInt32>(value));
        else
            badCall("effSetProgram", value);
        return 0;
    case effGetProgram:
        return getProgram();
    case effSetProgramName:
        setProgramName(static_cast<char*>(ptr));
        return 0;
    case effGetProgramName:
        getProgramName(static_cast<char*>(ptr));
        return 0;
    case effGetParamLabel:
        getParameterLabel(index, static_cast<char*>(ptr));
        return 0;
    case effGetParamDisplay:
        getParameterDisplay(index, static_cast<char*>(ptr));
        return 0;
    case effGetParamName:
        getParameterName(index, static_cast<char*>(ptr));
        return 0;
    case effSetSampleRate:
        // The negated test also catches NaN, which compares false with everything. Rates above 10
        // million are refused too.
        if (!(opt > 0.0f) || opt > 1.0e7f) {
            badCall("effSetSampleRate", static_cast<long long>(opt));
            return 0;
        }
        setSampleRate(opt);
        return 0;
    case effSetBlockSize:
        // Accepts 1 to 1048576 frames, which also makes the narrowing to 32 bits below lossless.
        if (value < 1 || value > (1 << 20)) {
            badCall("effSetBlockSize", value);
            return 0;
        }
        setBlockSize(static_cast<VstInt32>(value));
        return 0;
    case effMainsChanged:
        if (value == 0) {
            // The flag goes down before suspend runs, so process calls that start from then on get
            // silence while the plug-in is being stopped.
            resumed.store(false, std::memory_order_release);
            suspend();
        } else {
            resume();
            // Set only after resume has returned. The release store makes what resume prepared
            // visible to a thread that reads the flag with acquire order.
            resumed.store(true, std::memory_order_release);
        }
        return 0;
    case effEditGetRect:
        // No editor: no rectangle.
        if (ptr != nullptr) *static_cast<ERect**>(ptr) = nullptr;
        return 0;
    case effGetChunk:
        // The plug-in stores the address of its data through ptr and returns the size in bytes. A
        // nonzero index asks for the current program alone, zero for the whole bank.
        return getChunk(static_cast<void**>(ptr), index != 0);
    case effSetChunk:
        // The value is the length in bytes and arrives in pointer width; the limit is the largest
        // 32-bit signed number, so the cast below cannot change it.
        if (value < 0 || value > 0x7FFFFFFF) {
            badCall("effSetChunk", value);
            return 0;
        }
        return setChunk(ptr, static_cast<VstInt32>(value), index != 0);
    default:
        return 0;
    }
}

// Shared gate of the three process entries, for float and double buffers. It returns true only
// when the outputs are usable and the plug-in is resumed; otherwise the call is counted as bad and
// the caller must not process.
template <typename T> bool AudioEffect::mayProcess(const char* call, T** outputs, VstInt32 frames) {
    if (outputs == nullptr || frames < 0) {
        badCall(call, frames);
        return false;
    }
    // Checked before the resumed test because the silence written there goes through these same
    // pointers. The report carries the channel number here, and the frame count in the other
    // cases.
    for (VstInt32 c = 0; c < cEffect->numOutputs; ++c)
        if (outputs[c] == nullptr) {
            badCall(call, c);
            return false;
        }
    if (!isResumed()) {
        // The host's buffers still get silence: they are ours to replace.
        for (VstInt32 c = 0; c < cEffect->numOutputs; ++c)
            std::memset(outputs[c], 0, sizeof(T) * static_cast<std::size_t>(frames));
        badCall(call, frames);
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- the record's entries

VstIntPtr AudioEffect::dispatchEffectClass(AEffect* e, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                                           void* ptr, float opt) {
    AudioEffect* self = of(e);
    if (self == nullptr) return 0; // closed, or not our record
    // Refusing null at this point spares the virtual handlers, including overrides in derived
    // classes, a check of their own.
    if (needsPointer(opcode) && ptr == nullptr) {
        self->badCall(opcodeName(opcode), index);
        return 0;
    }
    // These two opcodes pass a second pointer in value, which the test above does not see.
    if ((opcode == effSetSpeakerArrangement || opcode == effGetSpeakerArrangement) && value == 0) {
        self->badCall(opcodeName(opcode), value);
        return 0;
    }
    // The host calls through a C function pointer and cannot be expected to handle C++ exceptions,
    // so they end here as a counted bad call with the result 0.
    try {
        const VstIntPtr result = self->dispatcher(opcode, index, value, ptr, opt);
        // Deleting waits until the dispatcher has returned, since the object's own code was still
        // running before. Nothing after this line may use self.
        if (opcode == effClose) delete self; // the record stays, answering 0
        return result;
    } catch (const std::exception& error) {
        self->badCall(error.what(), opcode);
    } catch (...) {
        self->badCall("dispatcher exception", opcode);
    }
    return 0;
}

void AudioEffect::processClass(AEffect* e, float** inputs, float** outputs, VstInt32 frames) {
    AudioEffect* self = of(e);
    if (self == nullptr || !self->mayProcess("process", outputs, frames)) return;
    self->process(inputs, outputs, frames);
}

void AudioEffect::processReplacingClass(AEffect* e, float** inputs, float** outputs, VstInt32 frames) {
    AudioEffect* self = of(e);
    if (self == nullptr || !self->mayProcess("processReplacing", outputs, frames)) return;
    self->processReplacing(inputs, outputs, frames);
}

void AudioEffect::processDoubleReplacingClass(AEffect* e, double** inputs, double** outputs,
                                              VstInt32 frames) {
    AudioEffect* self = of(e);
    if (self == nullptr || !self->mayProcess("processDoubleReplacing", outputs, frames)) return;
    self->processDoubleReplacing(inputs, outputs, frames);
}

void AudioEffect::setParameterClass(AEffect* e, VstInt32 index, float value) {
    AudioEffect* self = of(e);
    if (self == nullptr) return;
    // Written as a negated range so that NaN is refused as well; both ends, 0 and 1, are valid.
    if (index < 0 || !(value >= 0.0f && value <= 1.0f)) {
        self->badCall("setParameter", index);
        return;
    }
    self->setParameter(index, value);
}

float AudioEffect::getParameterClass(AEffect* e, VstInt32 index) {
    AudioEffect* self = of(e);
    if (self == nullptr) return 0.0f;
    if (index < 0) {
        self->badCall("getParameter", index);
        return 0.0f;
    }
    return self->getParameter(index);
}

// ---------------------------------------------------------------- AudioEffectX

VstIntPtr AudioEffectX::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
    // Handles the 2.x opcodes and passes the rest to the base class. Calls come through
    // dispatchEffectClass, so the pointers that needsPointer lists are not null here.
    switch (opcode) {
    case effProcessEvents:
        return processEvents(static_cast<VstEvents*>(ptr));
    case effCanBeAutomated:
        return canParameterBeAutomated(index) ? 1 : 0;
    case effGetProgramNameIndexed:
        // The two numbers swap places: the host sends the category in value and the program number
        // in index.
        return getProgramNameIndexed(static_cast<VstInt32>(value), index, static_cast<char*>(ptr)) ? 1 : 0;
    case effConnectInput:
        inputConnected(index, value != 0);
        return 1;
    case effConnectOutput:
        outputConnected(index, value != 0);
        return 1;
    case effGetInputProperties:
        return getInputProperties(index, static_cast<VstPinProperties*>(ptr)) ? 1 : 0;
    case effGetOutputProperties:
        return getOutputProperties(index, static_cast<VstPinProperties*>(ptr)) ? 1 : 0;
    case effGetPlugCategory:
        return getPlugCategory();
    case effSetSpeakerArrangement:
        // The input arrangement travels in value and the output arrangement in ptr, and both were
        // tested for null before this point.
        return setSpeakerArrangement(reinterpret_cast<VstSpeakerArrangement*>(value),
                                     static_cast<VstSpeakerArrangement*>(ptr))
                   ? 1
                   : 0;
    case effGetEffectName:
        return getEffectName(static_cast<char*>(ptr)) ? 1 : 0;
    case effGetVendorString:
        return getVendorString(static_cast<char*>(ptr)) ? 1 : 0;
    case effGetProductString:
        return getProductString(static_cast<char*>(ptr)) ? 1 : 0;
    case effGetVendorVersion:
        return getVendorVersion();
    case effCanDo:
        // Passed on as a number and not reduced to 0 or 1, because a negative answer means a
        // definite no while 0 means unknown.
        return canDo(static_cast<char*>(ptr));
    case effGetVstVersion:
        return getVstVersion();
    case effGetSpeakerArrangement:
        return getSpeakerArrangement(reinterpret_cast<VstSpeakerArrangement**>(value),
                                     static_cast<VstSpeakerArrangement**>(ptr))
                   ? 1
                   : 0;
    case effStartProcess:
        return startProcess();
    case effStopProcess:
        return stopProcess();
    default:
        return AudioEffect::dispatcher(opcode, index, value, ptr, opt);
    }
}

VstTimeInfo* AudioEffectX::getTimeInfo(VstInt32 filter) {
    // The filter names the time fields wanted. The result belongs to the host and may be null, so
    // check it, and then its flags, before reading a field.
    return reinterpret_cast<VstTimeInfo*>(callHost(audioMasterGetTime, 0, filter, nullptr, 0.0f));
}

bool AudioEffectX::ioChanged() {
    return callHost(audioMasterIOChanged, 0, 0, nullptr, 0.0f) != 0;
}

bool AudioEffectX::updateDisplay() {
    return callHost(audioMasterUpdateDisplay, 0, 0, nullptr, 0.0f) != 0;
}

VstInt32 AudioEffectX::canHostDo(char* text) {
    return static_cast<VstInt32>(callHost(audioMasterCanDo, 0, 0, text, 0.0f));
}

bool AudioEffectX::wantEvents(VstInt32 filter) {
    return callHost(audioMasterWantMidi, 0, filter, nullptr, 0.0f) != 0;
}

VstInt32 AudioEffectX::getCurrentProcessLevel() {
    return static_cast<VstInt32>(callHost(audioMasterGetCurrentProcessLevel, 0, 0, nullptr, 0.0f));
}

void AudioEffectX::setParameterAutomated(VstInt32 index, float value) {
    // The new value travels in opt and the parameter number in index. Surround a user gesture with
    // beginEdit and endEdit so that the host can record it as one edit.
    callHost(audioMasterAutomate, index, 0, nullptr, value);
}

bool AudioEffectX::beginEdit(VstInt32 index) {
    return callHost(audioMasterBeginEdit, index, 0, nullptr, 0.0f) != 0;
}
bool AudioEffectX::endEdit(VstInt32 index) {
    return callHost(audioMasterEndEdit, index, 0, nullptr, 0.0f) != 0;
}

bool AudioEffectX::sizeWindow(VstInt32 width, VstInt32 height) {
    // There is no separate slot for a size, so the width goes in index and the height in value.
    return callHost(audioMasterSizeWindow, width, height, nullptr, 0.0f) != 0;
}

bool AudioEffectX::getHostProductString(char* text) {
    // Emptied first so that the caller reads an empty string when the host does not answer. The
    // buffer must have at least kVstMaxProductStrLen bytes, because the last of them is
    // overwritten below to end an overlong name.
    text[0] = 0;
    const bool ok = callHost(audioMasterGetProductString, 0, 0, text, 0.0f) != 0;
    text[kVstMaxProductStrLen - 1] = 0;
    return ok;
}

bool AudioEffectX::allocateArrangement(VstSpeakerArrangement** arrangement, VstInt32 channels) {
    if (arrangement == nullptr || channels < 0 || channels > kMaxArrangementChannels) return false;
    // Frees what the pointer held before, so it must be null or come from an earlier call of this
    // function. This also leaves it null if the allocation below fails.
    deallocateArrangement(arrangement);
    // The record already has room for 8 speakers. For 12 channels 4 more are added behind it, and
    // for 2 channels none.
    const std::size_t extra = channels > 8 ? static_cast<std::size_t>(channels - 8) : 0;
    const std::size_t bytes = sizeof(VstSpeakerArrangement) + extra * sizeof(VstSpeakerProperties);
    // calloc zeroes the speaker entries, so the caller starts from blank properties, and the
    // memory matches the free in deallocateArrangement.
    void* memory = std::calloc(1, bytes);
    if (memory == nullptr) return false;
    auto* a = static_cast<VstSpeakerArrangement*>(memory);
    a->type = kSpeakerArrUserDefined;
    a->numChannels = channels;
    *arrangement = a;
    return true;
}

bool AudioEffectX::deallocateArrangement(VstSpeakerArrangement** arrangement) {
    if (arrangement == nullptr) return false;
    // free ignores null, and the pointer is set to null afterwards, so a second call on the same
    // pointer does nothing.
    std::free(*arrangement);
    *arrangement = nullptr;
    return true;
}

bool AudioEffectX::matchArrangement(VstSpeakerArrangement** to, const VstSpeakerArrangement* from) {
    // The channel count is checked before it sizes the allocation and the copy, and before the old
    // arrangement in to is given up.
    if (from == nullptr || from->numChannels < 0 || from->numChannels > kMaxArrangementChannels) return false;
    if (!allocateArrangement(to, from->numChannels)) return false;
    (*to)->type = from->type;
    // Copies exactly numChannels entries. Beyond 8 they run on into the extra space that
    // allocateArrangement added for the same count, so both must use the same number.
    std::memcpy((*to)->speakers, from->speakers,
                sizeof(VstSpeakerProperties) * static_cast<std::size_t>(from->numChannels));
    return true;
}
