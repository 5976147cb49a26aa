// The engine root's life cycle: construction, engage, the idle timer, owned objects, destruction.
#include "engineroot/AM_AudioMan.h"

#include "engine/AM_CircuitContext.h"
#include "engine/AM_InstanceRecs.h"
#include "engine/AM_MainLoopCircuit.h"
#include "engine/AM_PluginDefinition.h"
#include "engine/AM_StandAloneParams.h"
#include "engineroot/AM_MidiWorkQueue.h"
#include "foundation/AM_AudioThread.h"
#include "foundation/AM_Log.h"
#include "foundation/AM_Memory.h"
#include "foundation/AM_ObjectHost.h"
#include "foundation/AM_PreferenceFile.h"
#include "foundation/AM_PreferencesAudio.h"
#include "params/AM_ParaMan.h"
#include "params/AM_StopWatch.h"
#include "params/CustomParamTable.h"
#include "params/ParameterInfo.h"
#include "presetfile/AM_ParaManPresetText.h"
#include "script/AM_MachineScriptHandOver.h"
#include "script/ParamKeyWords.h"
#include "sdk/win32/Clock.h"
#include "sdk/win32/Timers.h"
#include "voices/AM_MidiAssignMap.h"

#include <cstring>
#include <map>
#include <mutex>
#include <new>

namespace {

// Timer id -> engine, and the lock held while a timer is removed or a tick looks its engine up.
// Recursive: an idle callback may remove another engine's timer.
std::recursive_mutex& timerLock() {
    // A function-local static is built on the first call, so it is ready whatever the order in
    // which static objects are initialised.
    static std::recursive_mutex m;
    return m;
}
std::map<std::uintptr_t, AM_AudioMan*>& timerMap() {
    static std::map<std::uintptr_t, AM_AudioMan*> m;
    return m;
}
// Shared by all engines in the process. The exchange in idleWork clears it, so overruns after the
// first log nothing.
std::atomic<bool> watchdogArmed{true};

// The framework's placeholder product: engines of it load no shared preferences.
bool isPlaceholderProduct(const std::string& product) {
    return product == "AM_Plugin";
}

// Cuts the text to size - 1 characters and always terminates it: size 8 turns "abcdefghij" into
// "abcdefg". size must be at least 1, since size - 1 would wrap for 0. A null text counts as
// empty.
void copyText(char* out, std::size_t size, const char* text) {
    if (!text) text = "";
    const std::size_t n = strnlen(text, size - 1);
    std::memcpy(out, text, n);
    out[n] = '\0';
}

// Adding 15 and clearing the low four bits gives the next multiple of 16: 33 becomes 48, and 32
// stays 32.
std::int64_t roundUp16(std::int64_t n) {
    return (n + 15) & ~std::int64_t(15);
}

// The first line of an engine that starts its own object host: the system this build runs on.
constexpr const char* kPlatformName =
#if defined(_WIN64)
    "Win64";
#elif defined(_WIN32)
    "Win32";
#elif defined(__APPLE__)
    "Mac";
#elif defined(__linux__) && defined(__x86_64__)
    "Linux64";
#elif defined(__linux__)
    "Linux";
#else
    "unknown platform";
#endif

} // namespace

AM_AudioMan::AM_AudioMan(AM_ObjectHost* host, std::int32_t channels) : internalChannels(channels) {
    for (auto& target : midiLearnTargets)
        target.store(-1, std::memory_order_relaxed);
    midiWork = std::make_unique<QueuedMidiWork>();
    messageMask = 0x1; // "AudioMan"
    if (!host) {
        AM_printMessage("%s", kPlatformName);
        // ownHost stays null when a host is passed in; the destructor uses it to decide whether
        // the host is its own to delete.
        ownHost = new AM_ObjectHost(256);
        ownHost->setName("AudioHost");
        setHost(ownHost);
    } else {
        setHost(host);
    }
    lastTickTicks = win32::highResolutionTicks();
    block.midiInput.setHandler(this);
}

AM_AudioMan::~AM_AudioMan() {
    // Skipped when beforeDelete has already done it. The timer must go first, so that no tick
    // enters an engine whose parts are being deleted.
    if (!shuttingDown) {
        shuttingDown = true;
        removeTimer();
    }
    delete stopWatch;
    stopWatch = nullptr;
    presetText.reset(); // before the manager it serves
    if (stateCache) AM_TRACKED_FREE(stateCache);
    stateCache = nullptr;
    delete lastMidiLearnAssignment;
    lastMidiLearnAssignment = nullptr;
    delete mainCircuit; // and with it every module
    mainCircuit = nullptr;
    // These point into the module tree just deleted (interCom was added to paraMan, paraMan to the
    // circuit), so they are cleared and not deleted again.
    paraMan = parameterInterface = nullptr;
    interCom = nullptr;
    if (moduleTable) AM_TRACKED_FREE(moduleTable);
    moduleTable = nullptr;
    // The context was built by placement new inside rawBlock, so its destructor is called by hand
    // and the memory freed separately. The modules had to go earlier, because their shared and
    // voice state lies in the same block.
    if (context) context->~AM_CircuitContext();
    context = nullptr;
    if (rawBlock) AM_TRACKED_FREE(rawBlock);
    rawBlock = nullptr;

    releaseInstanceRec();
    for (AM_Object*& owned : ownedObjects) {
        delete owned;
        owned = nullptr;
    }
    releaseSampleDelays();
    if (ownHost) {
        // Detaches the engine before the host is deleted, so that it holds no pointer to a dead
        // object.
        setHost(nullptr);
        delete ownHost;
        ownHost = nullptr;
    } else {
        setHost(nullptr);
    }
}

// ---------------------------------------------------------------- identity

void AM_AudioMan::releaseInstanceRec() {
    // The flag lets setPluginId and the destructor both call this while the engine is given back
    // once. The record is looked up by pluginId, so the call must come before the id changes.
    if (!countedInRecord) return;
    countedInRecord = false;
    if (AM_InstanceRec* rec = getInstanceRec()) AM_InstanceRecs::releaseInstance(*rec);
}

void AM_AudioMan::setPluginId(std::int32_t id) {
    // An engine counts once, in the record of its current id.
    releaseInstanceRec();
    pluginId = id;
    countedInRecord = AM_InstanceRecs::addInstance(id) != nullptr && getInstanceRec() != nullptr;
    // An id without a definition is still kept; the channel counts and render mode in description
    // then stay as they were.
    if (const PluginDefinition* def = AM_findPluginDefinitionById(id)) {
        description.inputCount = def->inputCount;
        description.outputCount = def->outputCount;
        description.channelRenderMode = def->channelRenderMode;
    } else {
        AM_printMessage("ALERT! No plug-in definition for Plug-In ID %X", static_cast<std::uint32_t>(id));
    }
}

void AM_AudioMan::setHostName(const char* name) {
    if (!name) name = "";
    AM_printMessage("Hostname: '%s'", name);
    copyText(hostName, sizeof hostName, name);
    block.midiInput.setHostName(hostName);
    // Compares just the first four characters, so "Cubase" with any version text behind it
    // matches. The mode is replaced, not extended: a latency change then waits in latencyChanged
    // until a tick finds a pending reset or transport change.
    if (std::strncmp(hostName, "Cuba", 4) == 0 || std::strncmp(hostName, "Nuen", 4) == 0) {
        AM_printMessage("Cubase/Nuendo safe reporting activated");
        latencyReportMode = kAfterReset | kAfterTransport;
    }
    // A full comparison, unlike the prefix test above: a name with anything added leaves
    // keepChannelLayout unchanged.
    if (std::strcmp(hostName, "Bitwig Studio") == 0) keepChannelLayout = false;
}

void AM_AudioMan::setPluginApi(const char* name) {
    if (!name) name = "";
    AM_printMessage("Plugin API: '%s'", name);
    copyText(pluginApi, sizeof pluginApi, name);
}

void AM_AudioMan::setMetaConfiguration(std::int32_t meta, std::int32_t targets) {
    metaControls = meta;
    targetsPerMeta = targets;
}

AM_InstanceRec* AM_AudioMan::getInstanceRec() {
    return AM_InstanceRecs::find(pluginId);
}

std::int32_t AM_AudioMan::getInstanceCount() {
    const AM_InstanceRec* rec = getInstanceRec();
    return rec ? AM_InstanceRecs::instanceCount(*rec) : 0;
}

AM_ProcessContext* AM_AudioMan::getProcessContext() {
    return context;
}
AM_AudioObject* AM_AudioMan::getMainCircuit() {
    return mainCircuit;
}

AM_AudioObject* AM_AudioMan::getModuleByIndex(std::int32_t moduleIndex) const {
    // Before engage has allocated the table, each index gives nullptr.
    if (!moduleTable || moduleIndex < 0 || moduleIndex >= moduleCount) return nullptr;
    return moduleTable[moduleIndex];
}

void AM_AudioMan::renderModeChanged(std::int32_t mode) {
    if (mode == renderMode) return;
    renderMode = mode;
    AM_printMessage("AM_Message_RenderModeChanged! %d", mode);
    if (AM_ObjectHost* h = getHost()) h->broadcast(this, 0, 110, mode, nullptr);
}

// ---------------------------------------------------------------- owned objects

std::int32_t AM_AudioMan::addOwnedObject(AM_Object* object) {
    if (!object) return -1;
    for (std::int32_t i = 0; i < kOwnedObjects; ++i)
        if (!ownedObjects[i]) {
            ownedObjects[i] = object;
            return i;
        }
    // Refused rather than written past the table; the caller keeps the object.
    AM_printMessage("ALERT! AM_AudioMan::addOwnedObject no free entry of %d for %s", kOwnedObjects,
                    object->getName());
    return -1;
}

AM_Object* AM_AudioMan::findOwnedObject(const char* name) {
    if (!name) return nullptr;
    for (AM_Object* owned : ownedObjects) {
        // addOwnedObject takes the lowest free entry, so the used ones stay together at the front
        // and the first empty one ends the search. Clearing a single entry in the middle would
        // hide those behind it.
        if (!owned) break;
        if (std::strcmp(owned->getName(), name) == 0) return owned;
    }
    return nullptr;
}

// ---------------------------------------------------------------- engage

void AM_AudioMan::addModule(AM_AudioObject* module) {
    if (!module) return;
    // The main circuit is made on the first call. In engage that call passes paraMan, so unless a
    // module was added earlier, the parameter manager is the circuit's first module.
    if (!mainCircuit) {
        mainCircuit = new AM_MainLoopCircuit(this, internalChannels);
        mainCircuit->setBaseChannel(0);
        mainCircuit->getModulatorRegistry().modulators.clear();
        mainCircuit->setHost(getHost());
    }
    mainCircuit->add(module);
    module->setHost(getHost());
}

void AM_AudioMan::createModules() {
    AM_printMessage("void AM_AudioMan::createModules()");
}

void AM_AudioMan::engage() {
    // callHostCallback passes calls on only in state kEngaged, so anything that would notify the
    // host during the steps below is dropped.
    state.store(kEngaging, std::memory_order_release);

    // 1. Definition flags of the product.
    if (const PluginDefinition* def = AM_findPluginDefinition(description.product.c_str())) {
        description.firstDefinitionFlag = def->kind == 0;
        if (def->kind == 0) description.hasModSources = true;
    }

    // 2.-5. The parameter manager, the InterCom, the standalone parameters, the product's modules.
    paraMan = new AM_ParaMan(this, metaControls, targetsPerMeta, matrixSlots);
    addModule(paraMan);
    parameterInterface = paraMan;
    interCom = new AM_InterComObject(this, this);
    paraMan->add(interCom);
    interCom->setHost(getHost());
    if (standAloneHost) {
        auto* standAlone = new AM_StandAloneParams(this, standAloneHost);
        paraMan->add(standAlone);
        standAlone->setHost(getHost());
    }
    // The product's modules must be in the tree before the numbering, because the counts gathered
    // there size the processing block and the module table.
    createModules();

    // 6. Numbering broadcasts, to everybody.
    std::int32_t counter = 1;
    // The receivers advance counter through the pointer. Starting at 1 leaves number 0 out, which
    // is why carveProcessBlock later passes modulationOutputs - 1 as the source count: if four
    // outputs take a number each, counter ends at 5 and the count is 4.
    sendToHost(0, AM_ModuleMessage::kNumberOutputBuffers, 0, &counter);
    modulationBuffers = counter;
    counter = 1;
    sendToHost(0, AM_ModuleMessage::kNumberOutputs, 0, &counter);
    modulationOutputs = counter;
    counter = 0;
    sendToHost(0, AM_ModuleMessage::kNumberCircuits, 0, &counter);
    circuits = counter;

    // 7. The processing block.
    carveProcessBlock();

    // 8. Module indices and the module table.
    counter = 0;
    sendToHost(0, AM_ModuleMessage::kNumberModules, 0, &counter);
    moduleCount = counter;
    // Asks for at least one entry, so a count of 0 still gives a valid table pointer.
    moduleTable = static_cast<AM_AudioObject**>(AM_TRACKED_ALLOC(
        sizeof(AM_AudioObject*) * static_cast<std::uint64_t>(moduleCount > 0 ? moduleCount : 1)));
    std::memset(moduleTable, 0,
                sizeof(AM_AudioObject*) * static_cast<std::size_t>(moduleCount > 0 ? moduleCount : 1));
    sendToHost(0, AM_ModuleMessage::kFillModuleTable, 0, moduleTable);

    // 9. Event chains behind the engine's own links.
    mainCircuit->linkMidiEventChain(this);
    mainCircuit->linkGateEventChain(this);
    context->gateEventReceiver = this;

    // 10. Module records: the audio objects answer message 33 with 25, then fill their rows.
    moduleRowCount = 0;
    // The answers must arrive before this call returns, since moduleRowCount is read straight
    // after it to size the rows.
    sendToHost(AM_ModuleFlag::kAudioModule, kMsgReplyAsked, 25, nullptr);
    // Rows are written at the module index, so the table covers every index as well as every row.
    const std::int32_t rows = moduleRowCount > moduleCount ? moduleRowCount : moduleCount;
    moduleRows.assign(static_cast<std::size_t>(rows), AM_ModuleRow());
    sendToHost(AM_ModuleFlag::kAudioModule, AM_ModuleMessage::kWriteModuleRow, 0, moduleRows.data());
    moduleInfos.assign(moduleRows.size(), AM_ModuleInfo());
    for (std::size_t i = 0; i < moduleRows.size(); ++i) {
        AM_ModuleInfo& info = moduleInfos[i];
        // Copies as many bytes as the info field holds, so the name fields of a row must be at
        // least that large.
        std::memcpy(info.shortName, moduleRows[i].shortName, sizeof info.shortName);
        std::memcpy(info.longName, moduleRows[i].longName, sizeof info.longName);
        info.moduleIndex = moduleRows[i].moduleIndex;
        info.voiceGroup = moduleRows[i].voiceGroup;
        info.rowMark = moduleRows[i].rowMark;
        info.hasAlternativeNames = moduleRows[i].rowMark == 1 ? 1 : 0;
    }

    // 11. Transport and the circuit map.
    context->songPosition = 0.0;
    context->tempo = 120.0;
    context->quartersPerBar = 4.0f;
    context->hostPosition = 0.0;
    context->barStart = 0.0;
    sendToHost(0, AM_ModuleMessage::kFillCircuitMap, 0, regions.circuitModules);
    // The context's array has a fixed size while the region was carved for the real number of
    // circuits, so the copy stops at whichever is smaller.
    for (std::int32_t c = 0; c < circuits && c < AM_CircuitContext::kMaxCircuits; ++c)
        context->circuitModules[c] = regions.circuitModules[c];

    // 12. The shared audio preferences of this product.
    AM_InstanceRec* rec = getInstanceRec();
    if (rec && !isPlaceholderProduct(description.product)) {
        AM_PreferencesAudio* prefs = nullptr;
        {
            // Test and creation share one lock, so two engines with the same record cannot both
            // obtain preferences for it. The guard ends before the preferences are loaded, so
            // other engines do not wait for that.
            std::lock_guard<std::mutex> guard(AM_InstanceRecs::lock());
            if (!rec->preferences) rec->preferences = AM_PreferencesAudioTable::shared().obtain(description);
            prefs = rec->preferences;
        }
        if (prefs) {
            AudioPreferenceExtractor extractor(*prefs);
            AM_Preferences::loadPreferences(description, extractor);
        }
    }
    if (!getSharedPreferences()) AM_printMessage("AudioMan::engage: No preferences yet?!?");

    // 13. The parameter table, voices and reset.
    paraMan->collectParameters(*context);
    mainCircuit->updateVoicesAll();
    mainCircuit->resetAll();

    // The state text of this manager.
    presetText = std::make_unique<AM_ParaManPresetText>(*paraMan);
    // Scripts in preset text run against this engine's parameters, one machine per reading.
    KeyWordMan* keyWords = paraMan->getKeyWords();
    if (auto* parameterKeyWords = dynamic_cast<ParamKeyWords*>(keyWords))
        parameterKeyWords->setParameterProvider(this);
    // The factory keeps the bare key-word pointer obtained from paraMan. The destructor therefore
    // drops presetText before it deletes the circuit.
    presetText->setScriptFactory([keyWords] { return std::make_unique<AM_MachineScriptHandOver>(keyWords); });

    // 14. Start-up loading.
    loadPreferences();
    paraMan->resetPresetName();

    // 16. The stopwatch (outside the module tree).
    stopWatch = new AM_StopWatch(this, "watch: watch");

    // 17. The idle timer, ticking on the thread that drives the timer service.
    timerId = win32::setTimer(kIdleIntervalMs, &AM_AudioMan::timerProc);
    {
        // The id is known only after the timer has started; a tick that comes before this entry
        // finds no engine and does nothing.
        std::lock_guard<std::recursive_mutex> guard(timerLock());
        timerMap()[timerId] = this;
    }
    // Set again after the loading above, so that the first tick does not report the whole start-up
    // as elapsed time.
    lastTickTicks = win32::highResolutionTicks();

    attachBlockProcessing();

    // 18., 19.
    state.store(kEngaged, std::memory_order_release);
    // The check only logs, so a finding does not stop the engine, which is already engaged here.
    checkModuleTree();
}

void AM_AudioMan::carveProcessBlock() {
    const std::int64_t sources = modulationBuffers;
    const std::int64_t slots = matrixSlots;
    const std::int64_t outputs = description.outputCount;
    const std::int64_t shared = mainCircuit->computeSharedMemory();
    const std::int64_t voice = mainCircuit->computeVoiceMemory();
    // Must cover each region taken below. The 68 bytes per source are 64 for sourceValues and 4
    // for lastSourceValues; 12 per circuit are three integer arrays; 8 per slot and circuit are
    // the two lists. An output takes 768 + 256 + 1024 = 2048 of its 2816 bytes. The final 256
    // absorb the two round-ups, at most 15 bytes each. A new or larger region needs its bytes
    // added here.
    blockSize = static_cast<std::int64_t>(sizeof(AM_CircuitContext)) + 68 * sources + 64 * slots +
                256 * internalChannels + 2816 * outputs + 12 * circuits + 8 * slots * circuits + shared +
                voice + 256;
    rawBlock = AM_TRACKED_ALLOC(static_cast<std::uint64_t>(blockSize));
    // Zeroing comes before the placement new; the other way round it would wipe the values the
    // context's constructor sets. Regions and module state start out as zeros.
    std::memset(rawBlock, 0, static_cast<std::size_t>(blockSize));
    context = new (rawBlock) AM_CircuitContext(); // the tracked block is 16-aligned

    char* cursor = static_cast<char*>(rawBlock) + roundUp16(sizeof(AM_CircuitContext));
    // Hands out the next piece without a bounds check; the assertion below tests the total.
    auto take = [&cursor](std::int64_t bytes) {
        char* at = cursor;
        cursor += bytes;
        return at;
    };
    // The first five regions have sizes that are multiples of 16, so each of them starts
    // 16-aligned. The 4-byte arrays come last because they can break that: three circuits take 12
    // bytes.
    regions.sourceValues = reinterpret_cast<float*>(take(64 * sources));
    regions.carry = reinterpret_cast<float*>(take(4 * 192 * outputs));
    regions.work = reinterpret_cast<float*>(take(4 * 64 * (outputs + internalChannels)));
    regions.work2 = reinterpret_cast<float*>(take(4 * 256 * outputs));
    regions.slotValues = reinterpret_cast<float*>(take(64 * slots));
    regions.circuitModules = reinterpret_cast<std::int32_t*>(take(4 * circuits));
    regions.applyCounts = reinterpret_cast<std::int32_t*>(take(4 * circuits));
    regions.applyLists = reinterpret_cast<std::int32_t*>(take(4 * slots * circuits));
    regions.restoreCounts = reinterpret_cast<std::int32_t*>(take(4 * circuits));
    regions.restoreLists = reinterpret_cast<std::int32_t*>(take(4 * slots * circuits));
    regions.lastSourceValues = reinterpret_cast<float*>(take(4 * sources));
    // Rounds the offset from rawBlock, not the address, so module state is aligned only because
    // the block itself is.
    cursor = static_cast<char*>(rawBlock) + roundUp16(cursor - static_cast<char*>(rawBlock));
    regions.moduleState = cursor;
    AM_ASSERT_TEXT(cursor + shared + voice <= static_cast<char*>(rawBlock) + blockSize,
                   "processing block too small");

    context->smoothingMode = 2;
    context->modSourceCount = modulationOutputs - 1;
    context->slotCount = matrixSlots;
    context->circuitCount = circuits;
    char* sharedCursor = regions.moduleState;
    // The shared state of all modules comes first and the voice state follows it, yet assignMemory
    // takes the voice cursor first.
    char* voiceCursor = regions.moduleState + shared;
    mainCircuit->assignMemory(voiceCursor, sharedCursor, *context);
}

// ---------------------------------------------------------------- consistency check

void AM_AudioMan::checkModuleTree() {
    // Depth first, pre-order: each module, then its children's subtree, then its next sibling.
    auto walk = [this](auto&& self, AM_AudioObject* m) -> void {
        // Siblings are handled by the loop and children by recursion; the lambda receives itself
        // as an argument because it cannot name itself. A null module ends the loop at once.
        for (; m; m = m->nextModule()) {
            checkModule(m);
            self(self, m->firstChildModule());
        }
    };
    walk(walk, mainCircuit);
}

void AM_AudioMan::checkModule(AM_AudioObject* module) {
    const std::int32_t n = module->numParameters;
    for (std::int32_t i = 0; i < n; ++i) {
        // A module may build its records in one scratch record (the core parameters do): keep a
        // copy, since asking for the next record overwrites the last one.
        const ParameterInfo* record = module->getParameterInfo(i);
        if (!record) continue;
        const ParameterInfo a = *record;
        // Compares with earlier parameters only, so a pair is not reported twice. With the names
        // A, B, A, A there is one line for the third and one for the fourth.
        for (std::int32_t j = 0; j < i; ++j) {
            const ParameterInfo* b = module->getParameterInfo(j);
            if (b && std::strcmp(a.longName, b->longName) == 0) {
                AM_printMessage("ERROR! parameter name %s in module %s is not unique ", a.longName,
                                module->getName());
                break;
            }
        }
        for (std::int32_t j = 0; j < i; ++j) {
            const ParameterInfo* b = module->getParameterInfo(j);
            if (b && std::strcmp(a.shortName, b->shortName) == 0) {
                AM_printMessage("ERROR! parameter short name %s in module %s is not unique", a.shortName,
                                module->getName());
                break;
            }
        }
    }
    // A circuit gets the name checks only; the parent and pointer checks below are for ordinary
    // modules.
    if (module->isCircuit()) return;
    AM_AudioObject* parent = module->parentModule();
    if (!parent) {
        AM_printMessage("ALERT! Object %s is not a circuit and has no parent", module->getName());
        return;
    }
    // The module whose shared state holds the parameters: the first one, from the module up,
    // whose parent is a circuit.
    AM_AudioObject* blockOwner = module;
    // For a module P inside M, with M directly in a circuit, the walk stops at M. A module
    // directly in a circuit is its own block owner.
    while (blockOwner->parentModule() && !blockOwner->parentModule()->isCircuit())
        blockOwner = blockOwner->parentModule();
    if (blockOwner != module && !(module->getMessageMask() & AM_ModuleFlag::kAudioProxy))
        AM_printMessage("ALERT! Object %s has parameter struct in %s but isn't a AM_TYPE_AudioProxy",
                        module->getName(), blockOwner->getName());
    const char* start = static_cast<const char*>(blockOwner->getSharedState());
    const std::int64_t size = blockOwner->getSharedDataSize();
    for (std::int32_t i = 0; i < n; ++i) {
        const ParameterInfo* info = module->getParameterInfo(i);
        if (!info || info->kind() != AM_ParamKind::kFloat || !(info->flags & AM_ParamFlag::kMidiLearnable))
            continue;
        const char* variable = static_cast<const char*>(module->getParameterPointer(i));
        if (!variable) continue;
        // A parameter pointer without any shared block is reported here as well.
        if (!start || variable < start)
            AM_printMessage("ALERT! Parameter %s:%s points below Param Struct", module->getName(),
                            info->shortName);
        else if (variable - start > size - 4)
            AM_printMessage("ALERT! Parameter %s:%s points beyond Param Struct", module->getName(),
                            info->shortName);
    }
}

// ---------------------------------------------------------------- idle

void AM_AudioMan::setHostCallback(HostCallback function, void* userData) {
    hostCallback = function;
    hostCallbackData = userData;
}

void AM_AudioMan::setIdleCallback(IdleCallback function, void* userData) {
    idleCallback = function;
    idleCallbackData = userData;
}

void AM_AudioMan::callHostCallback(std::int32_t kind, std::int32_t value) {
    // The value goes out twice, as second and as last argument. Without a callback, or outside
    // kEngaged, the call is dropped.
    if (hostCallback && state.load(std::memory_order_acquire) == kEngaged)
        hostCallback(kind, value, hostCallbackData, value);
}

void AM_AudioMan::timerProc(void*, std::uint32_t, std::uintptr_t id, std::uint32_t) {
    // Held for the whole idle call, so a removeTimer on another thread waits until the tick is
    // over and the engine cannot be destroyed under it. The lookup drops a late tick whose id was
    // already erased.
    std::lock_guard<std::recursive_mutex> guard(timerLock());
    auto it = timerMap().find(id);
    if (it != timerMap().end()) it->second->idle();
}

void AM_AudioMan::removeTimer() {
    std::lock_guard<std::recursive_mutex> guard(timerLock());
    // An id of 0 means no timer, so a repeated call does nothing. Killing and erasing happen under
    // one lock.
    if (timerId) {
        win32::killTimer(timerId);
        timerMap().erase(timerId);
        timerId = 0;
    }
}

void AM_AudioMan::beforeDelete() {
    if (shuttingDown) return;
    shuttingDown = true;
    removeTimer();
}

void AM_AudioMan::idle() {
    // One thread in the idle work at a time. The audio thread (an offline render's first block)
    // claims it with one exchange and never waits: when a host thread is in it, that one covers
    // this tick. Host threads hold the mutex among themselves (a nested call runs on) and leave
    // the tick to the audio thread when it has the claim.
    struct Claim {
        std::atomic<bool>& claimed;
        // exchange returns the previous value, so mine is true only for the caller that changed
        // false to true. The destructor frees the claim for that caller alone; a loser must not
        // clear it.
        const bool mine = !claimed.exchange(true, std::memory_order_acquire);
        ~Claim() {
            if (mine) claimed.store(false, std::memory_order_release);
        }
    };
    if (AM_AudioThread::isCurrent()) {
        const Claim claim{idleClaimed};
        if (claim.mine) idleWork();
        return;
    }
    std::lock_guard<std::recursive_mutex> exclusive(idleMutex);
    // idleDepth is guarded by idleMutex, so a value above 0 is visible only to the thread already
    // inside. Without this branch the nested call would find its own claim taken and do nothing.
    if (idleDepth > 0) { // a nested call of the host thread that has the claim
        idleWork();
        return;
    }
    const Claim claim{idleClaimed};
    if (!claim.mine) return;
    ++idleDepth;
    idleWork();
    --idleDepth;
}

void AM_AudioMan::idleWork() {
    if (latencyReportMode & kEveryTick) idleHook();
    if (--tickCountdown <= 0) {
        tickCountdown = kTicksPerSecond;
        if (latencyReportMode & kEverySecond) idleHook();
    }
    // The exchange stands first so that the flag is cleared even when the mode ignores it;
    // otherwise an old reset could trigger a report after the mode changes. The transport line
    // does the same.
    if (resetPending.exchange(false) && (latencyReportMode & kAfterReset)) idleHook();
    if (transportPending.exchange(false) && (latencyReportMode & kAfterTransport)) idleHook();

    if (stopWatch && stopWatch->running.load(std::memory_order_relaxed) &&
        stopWatch->getElapsedNanoseconds() > kWatchdogNanoseconds && watchdogArmed.exchange(false))
        AM_printMessage("ALERT: Render longer than 2 sec. Crash?");

    const std::int64_t now = win32::highResolutionTicks();
    idleTick(static_cast<double>(now - lastTickTicks) / 1.0e6);
    // now was read before idleTick, so the time spent in that call counts towards the next
    // interval and none is lost.
    lastTickTicks = now;

    if (mainCircuit) {
        const std::int32_t latency = mainCircuit->getActiveLatency();
        // Compares the modules' own latency, without the base latency that setLatency may add. The
        // hooks ran earlier in this tick, so a change found here is reported on a later one.
        if (latency != lastModuleLatency) setLatency(latency);
        lastModuleLatency = latency;
    }
    if (idleCallback) idleCallback(idleCallbackData);
    runQueuedMidiWork();
    // The lines the audio thread logged since the last tick, in order (nothing on the audio thread).
    AM_flushAudioThreadLog();
}

void AM_AudioMan::idleHook() {
    // With mode 0 the exchange is not reached and the change stays pending. Several changes
    // between two hooks merge into one call with the newest latency.
    if (latencyReportMode != 0 && latencyChanged.exchange(false)) callHostCallback(3, description.latency);
}

void AM_AudioMan::setLatency(std::int32_t samples) {
    modulesLatency = samples;
    // modulesLatency keeps the plain value while the host gets the sum: 64 samples are reported as
    // 64 + kBaseLatency when the preference is on.
    const std::int32_t reported = getAudioPreference(1) != 0 ? samples + kBaseLatency : samples;
    if (reported != description.latency) {
        // Stored before the flag is raised, so whoever takes the flag reads the new latency.
        description.latency = reported;
        latencyChanged.store(true);
    }
}
