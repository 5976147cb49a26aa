// The voice circuit's life cycle, memory layout, parameters, messages and reconfiguration.
#include "voices/AM_VoiceCircuit.h"

#include "engine/AM_CircuitContext.h"
#include "engine/AM_IEngineRoot.h"
#include "engine/AM_MainLoopCircuit.h"
#include "engine/AM_MidiEvent.h"
#include "foundation/AM_AudioThread.h"
#include "foundation/AM_Log.h"
#include "params/AM_AudioObjectOwner.h"
#include "sdk/mts/MTS_Client.h"
#include "voices/AM_VoiceCircuitParameters.h"
#include "voices/AM_VoiceClusters.h"

#include <algorithm>
#include <cstring>

namespace {

// Rounds up to the next multiple of 16, so that whatever follows a block of this size keeps its
// 16-byte offset: 16 stays 16, while 17 + 15 = 32 gives 32.
constexpr std::int32_t vcAlign16(std::int32_t bytes) {
    return (bytes + 15) & ~15;
}

// The per-voice block after the circuit base's own part.
constexpr std::int32_t kVcNoteStateBytes =
    vcAlign16(static_cast<std::int32_t>(sizeof(VoiceCircuitNoteState)));
constexpr std::int32_t kVcRecordBytes = vcAlign16(static_cast<std::int32_t>(sizeof(VoiceCircuitRecord)));
// The order of the three parts (note state, circuit record, voices) is the one prepare() carves
// the block into, so the two must change together. The voice records always number kMaxVoices,
// whatever maxVoices says.
constexpr std::int32_t kVcVoiceBlockBytes =
    kVcNoteStateBytes + kVcRecordBytes +
    AM_VoiceCircuit::kMaxVoices * static_cast<std::int32_t>(sizeof(voiceData));

constexpr float kVcReconfigureGateStep = 1.0f / 127.0f;
constexpr std::int32_t kVcReconfigureFadeUnits = 31;
constexpr float kVcFastReleaseGateStep = 1.0f / 112.0f;
// Counted in units of 16 frames, 28 units make 448 frames.
constexpr std::int32_t kVcFastReleaseUnits = 28;

// Product mode names and the effective modes they select.
struct VcModeName {
    const char* name;
    std::int32_t mode;
};
// Searched by reconfigure() with an exact, case-sensitive comparison, which is why "Poly" and
// "poly" both have an entry. A product name without an entry here leaves the effective mode as it
// was.
constexpr VcModeName kVcModeNameTable[] = {
    {"Poly", kVoiceModePoly},
    {"poly", kVoiceModePoly},
    {"mono", kVoiceModeMono},
    {"legato", kVoiceModeLegato},
    {"arpeggiator", kVoiceModeArpeggiator},
    {"duo", kVoiceModeDuo},
    {"unison", kVoiceModeUnison},
    {"poly2", kVoiceModePoly2},
};

// Returns the text after the first ": ", or the whole name if there is none: "VCC: VoiceCircuit"
// gives "VoiceCircuit". The result points into name and lives only as long as it does.
const char* vcLongPartOf(const char* name) {
    const char* colon = std::strstr(name, ": ");
    return colon ? colon + 2 : name;
}

} // namespace

AM_VoiceCircuit::AM_VoiceCircuit(AM_AudioObjectOwner* owner_)
    : AM_CircuitObject(owner_, "VCC: VoiceCircuit", 2, 0), scheduler(std::make_unique<note_scheduler>()) {
    // Stays null when the owner is no engine root, so every use of engineRoot has to test it
    // first.
    engineRoot = dynamic_cast<AM_IEngineRoot*>(owner_);
    messageMask |= AM_ModuleFlag::kMidiEvents | AM_ModuleFlag::kGateEvents | AM_ModuleFlag::kCircuit;
    voices = kMaxVoices;
    numOutputs = AM_VoiceOutputs::kConstructed;
    ownParameterCount = AM_VoiceParam::kStandardCount;
    // The base's parameters come first and the circuit's own follow, so an own parameter j has the
    // index firstOwnParameter() + j. The access methods below all undo this offset.
    numParameters = firstOwnParameter() + ownParameterCount;
    for (std::int32_t c = 0; c < kChannels; ++c) {
        // -1 means that the channel has no voice to reuse yet; the last pitches start at key 60 so
        // that they hold a valid pitch before any note.
        monoVoice[c] = -1;
        lastPitch[c] = 60.0f;
        lastPitch2[c] = 60.0f;
    }
    // Reserved here so that the assign() in prepare() finds its room already allocated for up to
    // kMaxVoices entries.
    clusterIndices.reserve(kMaxVoices);
    // Each registration needs its MTS_DeregisterClient, which the destructor calls.
    mtsClient = MTS_RegisterClient();
    clusterSet = std::make_unique<AM_VoiceClusters>(*this, engineRoot);
    for (auto& context : groupContexts)
        context = std::make_unique<AM_CircuitContext>();
}

AM_VoiceCircuit::~AM_VoiceCircuit() {
    clusterSet.reset(); // the workers end before anything they render with
    MTS_DeregisterClient(mtsClient);
    // The engine root holds a pointer into this object's noteCounter. It is cleared only if it is
    // still this circuit's table, so a counter installed by another circuit stays in place.
    if (engineRoot != nullptr && engineRoot->getNoteCounter() == &noteCounter.table())
        engineRoot->setNoteCounter(nullptr);
}

// ---------------------------------------------------------------- tree and memory

void AM_VoiceCircuit::addChild(AM_Tree* node) {
    // A null node, a node that is no audio object and a child with more channels than the circuit
    // all take the refusing path, and none of them moves the child counts.
    auto* child = dynamic_cast<AM_AudioObject*>(node);
    if (child == nullptr || child->getNumChannels() > channelCount) {
        AM_CircuitObject::addChild(node); // refuses it with its message
        return;
    }
    AM_CircuitObject::addChild(node);
    // Either flag is enough to count as a side child; a child with both is still counted once.
    if (child->getMessageMask() & (AM_ModuleFlag::kGroupReplicated | AM_ModuleFlag::kSideChainInput))
        ++sideChildren;
    else
        ++otherChildren;
    // Taken afresh after the base has added the child, because the base's share of the parameters
    // precedes the circuit's own.
    numParameters = firstOwnParameter() + ownParameterCount;
}

// Must cover everything prepare() places behind the base's per-voice part; a new part there needs
// its bytes added to kVcVoiceBlockBytes.
std::int32_t AM_VoiceCircuit::getVoiceDataSize() {
    return circuitVoiceBytes() + kVcVoiceBlockBytes;
}

// The settings follow the base's shared data. The sum is rounded as a whole, so the settings
// themselves start wherever circuitSharedBytes() ends.
std::int32_t AM_VoiceCircuit::getSharedDataSize() {
    return vcAlign16(circuitSharedBytes() + static_cast<std::int32_t>(sizeof(VoiceCircuitSettings)));
}

// Null before setup and for an index outside 0..15, so callers can pass an unchecked voice number
// and test only the result.
voiceData* AM_VoiceCircuit::getVoice(std::int32_t voice) {
    if (myVoiceData == nullptr || voice < 0 || voice >= kMaxVoices) return nullptr;
    return &myVoiceData[voice];
}

void AM_VoiceCircuit::prepare(AM_ProcessContext& context_) {
    // The stand compares memory that this setup lays out and fills anew, so it must not survive
    // into the next chunk. Setting the next unit to -1 also drops the continuation from the last
    // stood chunk.
    standReady.store(false, std::memory_order_relaxed);
    standNextUnit = -1;
    standWatch = dynamic_cast<AM_MainLoopCircuit*>(parentModule());
    // The base has to run first: it provides the shared and per-voice states whose subclass parts
    // are taken up below.
    AM_CircuitObject::prepare(context_);
    SharedState* s = getCircuitState();
    auto* v = static_cast<VoiceState*>(voiceState);
    if (s == nullptr || v == nullptr) return;
    settings = static_cast<VoiceCircuitSettings*>(s->subclassData);
    // One block holds three parts: the note state at 0, the circuit record at kVcNoteStateBytes,
    // and the voices at kVcNoteStateBytes + kVcRecordBytes. These offsets match the size that
    // getVoiceDataSize() asks for.
    auto* block = static_cast<char*>(v->subclassVoice);
    noteState = reinterpret_cast<VoiceCircuitNoteState*>(block);
    noteState->circuitRecord = block + kVcNoteStateBytes;
    myVoiceData = reinterpret_cast<voiceData*>(block + kVcNoteStateBytes + kVcRecordBytes);
    noteState->voices = myVoiceData;

    // All 16 records are set, not just the first maxVoices, since other loops here walk the whole
    // array.
    for (std::int32_t i = 0; i < kMaxVoices; ++i) {
        voiceData& d = myVoiceData[i];
        d.playing = AM_VoicePlaying::kSilent;
        d.chunksTillNextEvent = AM_VoiceMarker::kNone;
        // Key and pitch agree (69 and 69.0) so that a voice holds a consistent note before its
        // first event.
        d.key = d.key2 = 69;
        d.pitch = d.pitch2 = 69.0f;
        d.velocity = 0.0f;
        d.releaseUnits = 0;
        d.glideProgress = d.glideProgress2 = 0.0f;
        d.glideStart = d.glideStart2 = 0.0f;
        d.event.keyIndex = d.event.keyIndex2 = 0;
        d.event.key = d.event.key2 = 0.0f;
        d.event.velocity = 0;
    }
    for (std::int32_t k = 0; k < kKeys; ++k) {
        // The identity table: key k sounds at pitch k, in semitones, until a tuning replaces
        // entries.
        settings->tuningTable[k] = static_cast<float>(k);
        noteState->pressurePerKey[k] = 0.0f;
    }
    // Only limits from 1 to 24 are passed on; 0 or 25, for example, falls back to the scheduler's
    // own default.
    scheduler->setMaxVoices(maxVoices >= 1 && maxVoices <= 24 ? maxVoices
                                                              : note_scheduler::kDefaultMaxVoices);
    scheduler->setMode(0);
    scheduler->reset();
    settings->firstOutput = firstOutput;
    settings->scheduler = scheduler.get();
    settings->maxVoices = maxVoices;
    // Without children there is no first module to ask, and the stride is 0.
    settings->childStride = firstChild ? firstChildModule()->voiceStride : 0;
    clusterIndices.assign(static_cast<std::size_t>(maxVoices), 0);
    noteCounter.setup(engineRoot);
    // The run records were filled anew: the marks made from them are found again.
    sourceReaderCount = -1;
    // With the marks unset, markChildRoutes() asks the children again in the next chunk even if
    // the plan and connection counts happen to match the old ones.
    routesMarked = false;
    apartKept = false;
}

void AM_VoiceCircuit::reset() {
    // After the children's (resetAll), and ending a reconfiguration: the voice states start again.
    standReady.store(false, std::memory_order_relaxed);
    // A reset before the first successful prepare() has no records to work on and does nothing.
    if (myVoiceData == nullptr) return;
    // The flag is raised only while the engine itself is resetting; a reset that ends a
    // reconfiguration leaves resetPending as it is.
    if (engineRoot != nullptr && engineRoot->isResetting())
        for (std::int32_t i = 0; i < kMaxVoices; ++i)
            myVoiceData[i].resetPending = 1;
    scheduler->reset();
    noteState->alternateSign = 1.0f;
    for (std::int32_t i = 0; i < kMaxVoices; ++i) {
        voiceData& d = myVoiceData[i];
        d.playing = AM_VoicePlaying::kSilent;
        d.event.velocity = 0;
        d.index = i;
        d.chunksTillNextEvent = AM_VoiceMarker::kAfterReset;
        d.noteStarted = 0;
        d.state = AM_VoiceState::kIdle;
        d.stamp = 0;
        d.legato = 0;
        d.wasFading = 0;
    }
    // Emptying the history together with the write position keeps the two consistent: no old entry
    // can be found as a note still held.
    historyWrite = 0;
    for (NoteHistoryEntry& e : history)
        e = NoteHistoryEntry();
    // This is where a table given to setGlideTimeFactors() reaches the settings, so a table set
    // later takes effect at the next reset.
    settings->glideFactors = glideTimeFactors;
    settings->glideFactorCount = glideTimeFactorCount;
    sendToHost(0, kMessageReset, 0, nullptr);
    // Cleared so that the next voice to start is reported as the first one again; see
    // updateActivity().
    noteState->activityReported = 0;
    // The source is looked up by name only once in the circuit's life. With no engine root, or
    // when the lookup gives 0, source 1 is used.
    if (!modWheelLooked) {
        modWheelLooked = true;
        const std::int32_t source = engineRoot != nullptr ? engineRoot->findModSource("ModWheel") : 0;
        settings->modWheelSource = source != 0 ? source : 1;
    }
}

AM_ProcessRoutine AM_VoiceCircuit::getProcessRoutine(AM_ProcessContext& /*context*/) {
    return &AM_VoiceCircuit::processChunk;
}

// ---------------------------------------------------------------- parameter sets

void AM_VoiceCircuit::setParameterSet(std::int32_t count, std::int32_t outputs) {
    ownParameterCount = count;
    numOutputs = outputs;
    messageMask |= AM_ModuleFlag::kMidiEvents | AM_ModuleFlag::kCircuit;
    numParameters = firstOwnParameter() + count;
}

std::int32_t AM_VoiceCircuit::useStandardParameters() {
    setParameterSet(AM_VoiceParam::kStandardCount, AM_VoiceOutputs::kStandard);
    return numParameters;
}

// The reduced output naming is switched on in either case, while the parameter and output counts
// change only when reduce is true.
void AM_VoiceCircuit::useReducedParameters(bool reduce) {
    reducedSet = true;
    if (reduce) setParameterSet(AM_VoiceParam::kReducedCount, AM_VoiceOutputs::kReduced);
}

// Takes the reduced parameter count but its own output count; minimalSet also selects another Mode
// record and other value names.
std::int32_t AM_VoiceCircuit::useMinimalParameters() {
    minimalSet = true;
    setParameterSet(AM_VoiceParam::kReducedCount, AM_VoiceOutputs::kMinimal);
    return numParameters;
}

// Chooses only which record getParameterInfo() returns; the value in the settings is not touched
// here.
void AM_VoiceCircuit::setContinuousEnvelopes(bool on) {
    continuousEnvDefault = on ? 1 : 0;
}
void AM_VoiceCircuit::useVoiceCountTable(bool on) {
    voiceCountTable = on;
}

// Names and count are kept only as a pair: a null table gives count 0, and a count of 0 or less
// gives a null table. Code that finds modeNames set can therefore rely on a count of at least 1.
void AM_VoiceCircuit::setVoiceModeNames(const AM_NameSlot* names, std::int32_t count) {
    modeNames = count > 0 ? names : nullptr;
    modeNameCount = names != nullptr ? std::max(0, count) : 0;
}

void AM_VoiceCircuit::setGlideTimeFactors(const float* const* table, std::int32_t count) {
    glideTimeFactors = table;
    glideTimeFactorCount = count;
}

// ---------------------------------------------------------------- parameter access

const ParameterInfo* AM_VoiceCircuit::getParameterInfo(std::int32_t index) {
    const std::int32_t first = firstOwnParameter();
    if (index < first) return AM_CircuitObject::getParameterInfo(index);
    const std::int32_t j = index - first;
    // An index past the own parameters gives null, which callers have to expect.
    if (j >= ownParameterCount) return nullptr;
    if (j == AM_VoiceParam::kVoices && voiceCountTable) return &AM_VoiceCircuitParameters::voiceCountRecord();
    if (j == AM_VoiceParam::kContinuousEnv && continuousEnvDefault == 1)
        return &AM_VoiceCircuitParameters::continuousEnvOnRecord();
    if (j == AM_VoiceParam::kMode) {
        // The record is copied into a member because its maximum may be changed below. The
        // returned pointer stays valid with the circuit, but each query of Mode rewrites what it
        // points to.
        modeRecord = minimalSet ? AM_VoiceCircuitParameters::minimalModeRecord()
                                : *AM_VoiceCircuitParameters::record(j);
        // Values count from 0, so five names give the range 0 to 4.
        if (modeNames != nullptr) modeRecord.maxValue = static_cast<float>(modeNameCount - 1);
        return &modeRecord;
    }
    return AM_VoiceCircuitParameters::record(j);
}

std::int32_t AM_VoiceCircuit::getParameterValueNames(std::int32_t index, const AM_NameSlot*& names) {
    const std::int32_t first = firstOwnParameter();
    if (index < first) return AM_CircuitObject::getParameterValueNames(index, names);
    const std::int32_t j = index - first;
    // Set first so that the caller never sees a stale table when the index is out of range.
    names = nullptr;
    if (j >= ownParameterCount) return 0;
    return AM_VoiceCircuitParameters::valueNames(j, voiceCountTable, minimalSet, offersDuo, modeNames,
                                                 modeNameCount, names);
}

void* AM_VoiceCircuit::getParameterPointer(std::int32_t index) {
    const std::int32_t first = firstOwnParameter();
    if (index < first) return AM_CircuitObject::getParameterPointer(index);
    const std::int32_t j = index - first;
    if (j >= ownParameterCount) return nullptr;
    // These four values are members and have an address from construction on. The others live in
    // the shared settings, so their pointer is null before prepare().
    switch (j) {
    case AM_VoiceParam::kInternalModWheel:
        return &internalModWheel;
    case AM_VoiceParam::kModWheelMeter:
        return &modWheelMeter;
    case AM_VoiceParam::kInternalPitchWheel:
        return &internalPitchWheel;
    case AM_VoiceParam::kPitchWheelMeter:
        return &pitchWheelMeter;
    default:
        return settings != nullptr ? AM_VoiceCircuitParameters::field(*settings, j) : nullptr;
    }
}

void AM_VoiceCircuit::getOutputInfo(std::int32_t output, ModulationSourceName& out) {
    AM_VoiceCircuitParameters::outputInfo(output, reducedSet, vcLongPartOf(name), out);
}

// Runs after the new value is stored: the cases read it back from the settings or members and do
// not use the value argument.
void AM_VoiceCircuit::parameterChanged(std::int32_t& index, float& value, float& extra) {
    const std::int32_t first = firstOwnParameter();
    if (index < first) {
        AM_CircuitObject::parameterChanged(index, value, extra);
        return;
    }
    using namespace AM_VoiceParam;
    switch (index - first) {
    case kVoices:
    case kVoiceStack:
    case kMode:
    case kNotePriority:
        // Voices are assigned on the audio thread: change their layout only there.
        if (AM_AudioThread::isCurrent())
            reconfigure();
        else
            reconfigurePending.store(true, std::memory_order_release);
        break;
    // The internal keyboard plays through the engine root like any other MIDI input, as a note on
    // channel 0 at frame 0, so it takes the same path to the voices.
    case kInternalVel:
        if (engineRoot != nullptr && settings != nullptr)
            engineRoot->receiveMidiEvent(AM_MidiEventType::kNote, 0,
                                         static_cast<float>(settings->internalNote),
                                         static_cast<float>(settings->internalVel), 0);
        break;
    // The parameter is a percentage and the event wants a fraction: 50 is sent as 0.5.
    case kInternalModWheel:
        if (engineRoot != nullptr)
            engineRoot->receiveMidiEvent(AM_MidiEventType::kModWheel, 0, 1.0f, internalModWheel / 100.0f, 0);
        break;
    case kInternalPitchWheel:
        if (engineRoot != nullptr)
            engineRoot->receiveMidiEvent(AM_MidiEventType::kPitchBend, 0, 0.0f, internalPitchWheel / 100.0f,
                                         0);
        break;
    default:
        break;
    }
}

// The flag is cleared before reconfigure() reads the settings. A change recorded while it runs
// therefore sets the flag again and is carried out at the next call, not lost.
void AM_VoiceCircuit::applyPendingChanges() {
    // A plain load first: the exchange is a locked write to a line the other thread owns.
    if (reconfigurePending.load(std::memory_order_acquire) &&
        reconfigurePending.exchange(false, std::memory_order_acq_rel))
        reconfigure();
}

// ---------------------------------------------------------------- counts and modes

AM_VoiceCounts AM_VoiceCircuit::counts() {
    if (settings == nullptr) return AM_computeVoiceCounts(voiceCountTable, 0, 1, false, maxVoices);
    return AM_computeVoiceCounts(voiceCountTable, settings->voices, settings->voiceStack,
                                 settings->continuousEnv != 0, maxVoices);
}

std::int32_t AM_VoiceCircuit::getVoiceCount() {
    return counts().voices;
}
std::int32_t AM_VoiceCircuit::getStackSize() {
    return counts().stack;
}
std::int32_t AM_VoiceCircuit::getClusterCount() {
    return counts().clusters;
}
std::int32_t AM_VoiceCircuit::getMaxVoiceClusters() {
    return counts().maxClusters;
}

// Clamped on reading, so callers can compare against the mode constants without checking the
// range; before setup it is 0.
std::int32_t AM_VoiceCircuit::effectiveMode() const {
    return settings != nullptr
               ? std::clamp(settings->effectiveMode, 0, static_cast<std::int32_t>(kVoiceModePoly2))
               : 0;
}

// Duo counts as mono because it too reuses a channel's voice. The arpeggiator is neither mono nor
// poly, so one test is not the opposite of the other.
bool AM_VoiceCircuit::isMonoMode() {
    const std::int32_t m = effectiveMode();
    return m == kVoiceModeMono || m == kVoiceModeLegato || m == kVoiceModeDuo;
}

bool AM_VoiceCircuit::isPolyMode() {
    const std::int32_t m = effectiveMode();
    return m == kVoiceModePoly || m == kVoiceModeUnison || m == kVoiceModePoly2;
}

std::int32_t AM_VoiceCircuit::countVoicesPlaying(std::int32_t channel, std::int32_t key) {
    if (myVoiceData == nullptr) return 0;
    std::int32_t n = 0;
    if (key == -1) {
        for (std::int32_t i = 0; i < kMaxVoices; ++i) {
            const voiceData& v = myVoiceData[i];
            if (v.playing != 0 && v.state >= AM_VoiceState::kScheduleRelease &&
                (channel == -1 || v.channel == channel))
                ++n;
        }
        return n;
    }
    if (channel < 0 || channel >= kChannels || key < 0 || key >= kKeys) return 0;
    const AM_VoiceCounts c = counts();
    const bool mono = isMonoMode();
    // In mono modes several held keys share one voice, so the held count is the base. A voice is
    // added only once its release is scheduled, or a held key would count twice.
    if (mono) n = heldCount[channel][key];
    for (std::int32_t cluster = 0; cluster < c.maxClusters; ++cluster) {
        // Only the first voice of each cluster is looked at, so a stacked note counts once: with a
        // stack of 3 these are voices 0, 3, 6 and so on.
        const voiceData& v = myVoiceData[cluster * c.stack];
        if (v.channel != channel || v.key != key || v.playing == 0) continue;
        if (!mono || v.state >= AM_VoiceState::kScheduleRelease) ++n;
    }
    return std::max(0, n);
}

void AM_VoiceCircuit::reportNoteEnds() {
    noteCounter.processEnds(engineRoot);
}

bool AM_VoiceCircuit::getVoiceNote(std::int32_t voice, std::int32_t& channel, std::int32_t& key) {
    const voiceData* v = getVoice(voice);
    if (v == nullptr) {
        channel = key = -1;
        return false;
    }
    channel = v->channel;
    key = v->key;
    return true;
}

bool AM_VoiceCircuit::isNotePlaying(std::int32_t channel, std::int32_t key) {
    return countVoicesPlaying(channel, key) > 0;
}

// ---------------------------------------------------------------- activity and messages

void AM_VoiceCircuit::updateActivity(bool starting) {
    // Quiet while another sender's voices are reported as running (receiveMessage sets the flag),
    // and before setup.
    if (suppressActivity != 0 || noteState == nullptr) return;
    if (starting) {
        // activityReported lets only the first start of a busy stretch through; later starts are
        // silent until the end has been reported.
        if (noteState->activityReported == 0) {
            sendToHost(0, AM_VoiceMessage::kFirstVoiceStarted, 0, nullptr);
            noteState->activityReported = 1;
        }
        return;
    }
    // One voice that plays with a non-zero event velocity is enough to keep the circuit active.
    // advanceVoice() zeroes that velocity when a voice goes idle, so finished voices do not hold
    // the report back.
    for (std::int32_t i = 0; i < kMaxVoices; ++i)
        if (myVoiceData[i].playing != 0 && myVoiceData[i].event.velocity != 0) return;
    if (noteState->activityReported == 1) {
        sendToHost(0, AM_VoiceMessage::kAllVoicesEnded, 0, nullptr);
        noteState->activityReported = 0;
    }
}

void AM_VoiceCircuit::receiveGateEvent(std::int32_t& source, std::int32_t& kind, float& /*velocity*/,
                                       float& /*pitch*/, AM_ProcessContext& /*context*/) {
    if (effectiveMode() == kVoiceModeArpeggiator && !offersDuo) return;
    // The source number is taken modulo 32, so source 33 uses bit 1, the same as source 1.
    const std::uint32_t bit = 1u << (static_cast<std::uint32_t>(source) & 31u);
    const bool on = kind == AM_GateKind::kGateOn || kind == AM_GateKind::kGateOnNoRestart;
    if (on)
        gateBits = static_cast<std::int32_t>(static_cast<std::uint32_t>(gateBits) | bit);
    else
        gateBits = static_cast<std::int32_t>(static_cast<std::uint32_t>(gateBits) & ~bit);
    updateActivity(on);
}

void AM_VoiceCircuit::receiveMessage(AM_Object* sender, std::int32_t kind, std::int32_t index, void* data) {
    AM_CircuitObject::receiveMessage(sender, kind, index, data);
    // Without this, the circuit's own report of a first voice would set suppressActivity and block
    // its later reports.
    if (sender == this) return;
    if (kind == AM_VoiceMessage::kFirstVoiceStarted) {
        suppressActivity = 1;
    } else if (kind == AM_VoiceMessage::kAllVoicesEnded) {
        suppressActivity = 0;
    } else if (kind == kMessagePresetRead && index > 0 && settings != nullptr) {
        const std::int32_t first = firstOwnParameter();
        if (index <= 2405) {
            // Older presets stored FineTuneCents at half its scale; a locked "FTun" keeps its value.
            const ParameterInfo* ftun =
                engineRoot != nullptr ? engineRoot->findParameterByName("FTun") : nullptr;
            if (ftun == nullptr || (ftun->flags & AM_ParamFlag::kLocked) == 0)
                setParameterViaOwner(first + AM_VoiceParam::kFineTuneCents,
                                     2.0f * getParameterViaOwner(first + AM_VoiceParam::kFineTuneCents),
                                     true);
        }
        // Finds the smallest Voices index that gives at least as many voices as one stack needs.
        // getVoiceCount() reads the settings, so each candidate is written there for the test.
        const std::int32_t original = settings->voices;
        // The last index tried: 7 with the voice count table, 2 without it.
        const std::int32_t top = voiceCountTable ? 7 : 2;
        std::int32_t voicesIndex = original;
        while (getVoiceCount() < getStackSize() && voicesIndex < top)
            settings->voices = ++voicesIndex;
        // The old value is put back before the owner is told, so that the change goes through the
        // normal parameter path as a real change.
        settings->voices = original;
        if (voicesIndex != original)
            setParameterViaOwner(first + AM_VoiceParam::kVoices, static_cast<float>(voicesIndex), true);
    }
}

// ---------------------------------------------------------------- reconfiguration

void AM_VoiceCircuit::reconfigure() {
    if (settings == nullptr || myVoiceData == nullptr) return;
    VoiceCircuitSettings& s = *settings;
    // Several parameter changes may ask for the same reconfiguration; only a difference in one of
    // these four values does the work. The stored values start at -1000, outside the settings'
    // usual range, so the first call goes through.
    if (s.voices == lastVoices && s.voiceStack == lastVoiceStack && s.mode == lastMode &&
        s.notePriority == lastPriority)
        return;
    lastVoices = s.voices;
    lastVoiceStack = s.voiceStack;
    lastMode = s.mode;
    lastPriority = s.notePriority;

    if (modeNames != nullptr) {
        if (s.mode >= 0 && s.mode < modeNameCount)
            for (const VcModeName& m : kVcModeNameTable)
                if (std::strcmp(modeNames[s.mode], m.name) == 0) {
                    s.effectiveMode = m.mode;
                    break;
                }
    } else {
        // Without product names the setting is the mode itself, limited to 0..6 (9 becomes 6),
        // except that 3 means duo where duo is offered.
        s.effectiveMode = s.mode == 3 && offersDuo ? kVoiceModeDuo : std::clamp(s.mode, 0, 6);
    }
    // The stack size divides the voice index below, so it must not be 0.
    if (s.voiceStack < 1) s.voiceStack = 1;

    // Asked only now, because the count depends on the stack size just corrected.
    const std::int32_t clusters = getClusterCount();
    // Two numbers in one: the limit in the upper half, the clusters in the lower 16 bits. With 16
    // voices and 4 clusters that is 16 * 65536 + 4 = 1048580.
    if (owner != nullptr) owner->callHostCallback(kHostVoicesChanged, maxVoices * 65536 + clusters);
    if (s.effectiveMode == kVoiceModeArpeggiator && offersDuo) {
        scheduler->setMaxVoices(maxVoices >= 1 && maxVoices <= 24 ? maxVoices
                                                                  : note_scheduler::kDefaultMaxVoices);
        scheduler->setMode(1);
        scheduler->reset();
    }
    scheduler->reset();
    // The listener is optional: there is none before a context exists, and the context may hold a
    // null one.
    AM_NoteListener* listener =
        context != nullptr ? static_cast<AM_CircuitContext*>(context)->noteListener : nullptr;
    for (std::int32_t i = 0; i < kMaxVoices; ++i) {
        voiceData& v = myVoiceData[i];
        v.noteStarted = 0;
        // The position within its cluster: with a stack of 3, voices 0 to 5 get 0, 1, 2, 0, 1, 2.
        v.stackIndex = i % s.voiceStack;
        v.legato = 0;
        if (v.playing == AM_VoicePlaying::kSounding) {
            v.playing = AM_VoicePlaying::kFading;
            v.gateStep = kVcReconfigureGateStep;
            v.releaseUnits = kVcReconfigureFadeUnits;
            if (listener != nullptr) listener->voiceEvent(i, AM_GateKind::kFadeOut);
        }
    }
    std::memset(noteState->heldPerKey, 0, sizeof noteState->heldPerKey);
    reset();
}

// ---------------------------------------------------------------- event time

void AM_VoiceCircuit::advanceVoice(std::int32_t voice) {
    voiceData* v = getVoice(voice);
    if (v == nullptr) return;
    // Each state change gets the next number, so stamps tell which voice changed last. The
    // increment is atomic because cluster workers end voices too; only the number matters, not any
    // order with other memory, so relaxed is enough.
    v->stamp = std::atomic_ref<std::uint32_t>(actionCounter).fetch_add(1, std::memory_order_relaxed);
    switch (v->state) {
    case AM_VoiceState::kScheduleStart:
        v->state = AM_VoiceState::kActive;
        // The waiting event becomes the voice's note only now. Until its start is due, the voice
        // keeps the channel, keys and velocity it was playing with.
        v->channel = v->event.channel;
        v->stackIndex = v->event.stackIndex;
        v->key = v->event.keyIndex;
        v->key2 = v->event.keyIndex2;
        // MIDI velocity 0..127 becomes 0..1: 127 gives 1.0, 64 about 0.504.
        v->velocity = static_cast<float>(v->event.velocity) / 127.0f;
        v->playing = AM_VoicePlaying::kSounding;
        v->noteStarted = 1;
        v->chunksTillNextEvent = AM_VoiceMarker::kAfterStart;
        break;
    case AM_VoiceState::kScheduleRelease:
        // playing is left alone: a released voice goes on sounding through its release until the
        // next step makes it idle.
        v->state = AM_VoiceState::kReleasing;
        v->noteStarted = 0;
        v->chunksTillNextEvent = AM_VoiceMarker::kAfterRelease;
        break;
    case AM_VoiceState::kScheduleFastRelease:
        v->state = AM_VoiceState::kFastReleasing;
        // Unlike a normal release, this one marks the voice as fading and gives it a fixed
        // countdown, so its length does not depend on the release setting.
        v->playing = AM_VoicePlaying::kFading;
        v->gateStep = kVcFastReleaseGateStep;
        v->releaseUnits = kVcFastReleaseUnits;
        v->noteStarted = 0;
        v->chunksTillNextEvent = AM_VoiceMarker::kAfterFadeOut;
        break;
    case AM_VoiceState::kReleasing:
    case AM_VoiceState::kFastReleasing:
        v->state = AM_VoiceState::kIdle;
        v->playing = AM_VoicePlaying::kSilent;
        // The zero velocity tells updateActivity() that this voice no longer counts.
        v->event.velocity = 0;
        break;
    // An active or idle voice has no step to take; it only receives the new stamp.
    default:
        break;
    }
}
