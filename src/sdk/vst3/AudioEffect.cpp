// The component base's default answers (see AudioEffect.h).
#include "sdk/vst3/AudioEffect.h"

#include <bit>

namespace Steinberg::Vst {

// Keeps the bus lists, process setup, host context and peer connection of a component and answers
// the host's queries from them. The add functions append to one of four lists, busList picks the
// list for a media type and direction, and the bus calls work on the entry at the host's index.
// Channel counts of audio buses are derived from the arrangement's set bits, so 0x3 gives 2. The
// context is taken in initialize and the peer in connect; each holds one reference until it is
// given up.
int32 channelCountOf(SpeakerArrangement arrangement) {
    return static_cast<int32>(std::popcount(arrangement));
}

AudioEffect::AudioEffect() {
    processSetup.processMode = kRealtime;
    processSetup.symbolicSampleSize = kSample32;
    processSetup.maxSamplesPerBlock = 1024;
    processSetup.sampleRate = 44100.0;
}

// Releases only what is still held: terminate and disconnect null the pointers they release, so no
// reference is dropped twice.
AudioEffect::~AudioEffect() {
    if (peer != nullptr) peer->release();
    if (hostContext != nullptr) hostContext->release();
}

// Each cast selects a different base sub-object, so the returned address is valid only as the
// interface asked for. FUnknown and IPluginBase resolve through IComponent, which gives one fixed
// address for the object's identity.
void* AudioEffect::queryBaseInterface(const TUID queriedIid) {
    if (FUnknown::iid.equals(queriedIid) || IPluginBase::iid.equals(queriedIid) ||
        IComponent::iid.equals(queriedIid))
        return static_cast<IComponent*>(this);
    if (IAudioProcessor::iid.equals(queriedIid)) return static_cast<IAudioProcessor*>(this);
    if (IConnectionPoint::iid.equals(queriedIid)) return static_cast<IConnectionPoint*>(this);
    if (IProcessContextRequirements::iid.equals(queriedIid))
        return static_cast<IProcessContextRequirements*>(this);
    return nullptr;
}

tresult AudioEffect::initialize(FUnknown* context) {
    // A second call is refused while a context is held, which keeps the first reference from being
    // overwritten and leaked. A null context is accepted and leaves nothing held.
    if (hostContext != nullptr) return kResultFalse;
    hostContext = context;
    if (hostContext != nullptr) hostContext->addRef();
    return kResultOk;
}

tresult AudioEffect::terminate() {
    // Emptying the lists lets buses be added again after a later initialize without duplicates.
    removeAllBusses();
    if (peer != nullptr) peer->release();
    peer = nullptr;
    if (hostContext != nullptr) hostContext->release();
    hostContext = nullptr;
    return kResultOk;
}

tresult AudioEffect::getControllerClassId(TUID classId) {
    // No separate controller: the host uses this object as its controller.
    if (classId != nullptr)
        for (int i = 0; i < 16; ++i)
            classId[i] = 0;
    return kResultFalse;
}

// Returns the member list itself, so changes through the pointer are lasting. An unknown type or
// direction gives nullptr, which callers turn into a count of 0 or kInvalidArgument.
std::vector<AudioEffect::Bus>* AudioEffect::busList(MediaType type, BusDirection dir) {
    if (type == kAudio) return dir == kInput ? &audioInputs : dir == kOutput ? &audioOutputs : nullptr;
    if (type == kEvent) return dir == kInput ? &eventInputs : dir == kOutput ? &eventOutputs : nullptr;
    return nullptr;
}

int32 AudioEffect::getBusCount(MediaType type, BusDirection dir) {
    const std::vector<Bus>* list = busList(type, dir);
    return list != nullptr ? static_cast<int32>(list->size()) : 0;
}

tresult AudioEffect::getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& info) {
    const std::vector<Bus>* list = busList(type, dir);
    if (list == nullptr || index < 0 || index >= static_cast<int32>(list->size())) return kInvalidArgument;
    const Bus& bus = (*list)[static_cast<std::size_t>(index)];
    info = BusInfo{};
    info.mediaType = type;
    info.direction = dir;
    info.channelCount = bus.channelCount;
    // At most 127 characters are copied, leaving room for the terminator: a 200-character name
    // ends with its zero at index 127.
    const std::size_t n = bus.name.size() < 127 ? bus.name.size() : 127;
    for (std::size_t i = 0; i < n; ++i)
        info.name[i] = bus.name[i];
    info.name[n] = 0;
    info.busType = bus.busType;
    info.flags = bus.flags;
    return kResultOk;
}

tresult AudioEffect::activateBus(MediaType type, BusDirection dir, int32 index, TBool state) {
    std::vector<Bus>* list = busList(type, dir);
    if (list == nullptr || index < 0 || index >= static_cast<int32>(list->size())) return kInvalidArgument;
    (*list)[static_cast<std::size_t>(index)].active = state != 0;
    return kResultOk;
}

tresult AudioEffect::setBusArrangements(SpeakerArrangement* inputs, int32 numIns, SpeakerArrangement* outputs,
                                        int32 numOuts) {
    // All checks come before the first write, so a refused call leaves every bus as it was. Fewer
    // arrangements than buses are accepted, and the remaining buses keep theirs.
    if (numIns < 0 || numOuts < 0 || numIns > static_cast<int32>(audioInputs.size()) ||
        numOuts > static_cast<int32>(audioOutputs.size()) || (numIns > 0 && inputs == nullptr) ||
        (numOuts > 0 && outputs == nullptr))
        return kResultFalse;
    for (int32 i = 0; i < numIns; ++i) {
        audioInputs[static_cast<std::size_t>(i)].arrangement = inputs[i];
        // Updated together with the arrangement so that getBusInfo and getBusArrangement agree.
        audioInputs[static_cast<std::size_t>(i)].channelCount = channelCountOf(inputs[i]);
    }
    for (int32 i = 0; i < numOuts; ++i) {
        audioOutputs[static_cast<std::size_t>(i)].arrangement = outputs[i];
        audioOutputs[static_cast<std::size_t>(i)].channelCount = channelCountOf(outputs[i]);
    }
    return kResultOk;
}

tresult AudioEffect::getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement& arr) {
    const std::vector<Bus>* list = busList(kAudio, dir);
    if (list == nullptr || index < 0 || index >= static_cast<int32>(list->size())) return kInvalidArgument;
    arr = (*list)[static_cast<std::size_t>(index)].arrangement;
    return kResultOk;
}

tresult AudioEffect::setupProcessing(ProcessSetup& setup) {
    processSetup = setup;
    return kResultOk;
}

tresult AudioEffect::connect(IConnectionPoint* other) {
    if (other == nullptr) return kInvalidArgument;
    // One peer at a time: even the same peer is refused until disconnect.
    if (peer != nullptr) return kResultFalse;
    peer = other;
    peer->addRef();
    return kResultOk;
}

tresult AudioEffect::disconnect(IConnectionPoint* other) {
    if (peer == nullptr || other != peer) return kResultFalse;
    peer->release();
    peer = nullptr;
    return kResultOk;
}

void AudioEffect::addAudioInput(const char16* name, SpeakerArrangement arrangement, BusType type) {
    // The values follow the field order of Bus. A bus's index is its position in the order of
    // these calls.
    audioInputs.push_back(
        Bus{name, type, channelCountOf(arrangement), arrangement, BusInfo::kDefaultActive, false});
}

void AudioEffect::addAudioOutput(const char16* name, SpeakerArrangement arrangement, BusType type) {
    audioOutputs.push_back(
        Bus{name, type, channelCountOf(arrangement), arrangement, BusInfo::kDefaultActive, false});
}

void AudioEffect::addEventInput(const char16* name, int32 channels) {
    // An event bus has no speakers, so its channel count is given directly and its arrangement is
    // 0.
    eventInputs.push_back(Bus{name, kMain, channels, 0, BusInfo::kDefaultActive, false});
}

void AudioEffect::removeAllBusses() {
    audioInputs.clear();
    audioOutputs.clear();
    eventInputs.clear();
    eventOutputs.clear();
}

} // namespace Steinberg::Vst
