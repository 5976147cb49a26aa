// The VST3 object's life cycle, interface query, buses, setup and the engine's notifications.
#include "plugin/vst3/AM_VST3_Processor.h"

#include "engine/AM_CircuitContext.h"
#include "engine/AM_PluginDefinition.h"
#include "engineroot/Korvane_AudioMan.h"
#include "engineroot/Korvane_ProductModules.h"
#include "foundation/AM_AudioThread.h"
#include "foundation/AM_Log.h"
#include "params/AM_ParaMan.h"
#include "params/ParameterInfo.h"
#include "plugin/AM_PluginCommon.h"
#include "plugin/vst3/AM_VST3_Text.h"
#include "plugin/vst3/AM_VST3_ViewInterface.h"
#include "sdk/win32/Timers.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <system_error>

using namespace Steinberg;
using namespace Steinberg::Vst;

AM_VST3_Processor::AM_VST3_Processor(std::int32_t pluginId_)
    : pluginId(pluginId_), creatingThread(std::this_thread::get_id()) {}

AM_VST3_Processor_TpQ4::AM_VST3_Processor_TpQ4() : AM_VST3_Processor(AM_fourCharCode("TpQ4")) {}

AM_VST3_Processor::~AM_VST3_Processor() {
    AM_printMessage("%s", "AM_VST3_Processor::~AM_VST3_Processor");
    restartThread.stop();
    deleteAudioMan();
    restartTimer.detach();
    if (componentHandler != nullptr) componentHandler->release();
    componentHandler = nullptr;
}

// ---------------------------------------------------------------- FUnknown

tresult AM_VST3_Processor::queryInterface(const TUID queriedIid, void** obj) {
    if (obj == nullptr) return kInvalidArgument;
    void* found = nullptr;
    if (IEditController::iid.equals(queriedIid))
        found = static_cast<IEditController*>(this);
    else if (IMidiMapping::iid.equals(queriedIid))
        found = static_cast<IMidiMapping*>(this);
    else if (IUnitInfo::iid.equals(queriedIid))
        found = static_cast<IUnitInfo*>(this);
    else
        found = queryBaseInterface(queriedIid);
    *obj = found;
    if (found == nullptr) return kNoInterface;
    addRef();
    return kResultOk;
}

uint32 AM_VST3_Processor::addRef() {
    return static_cast<uint32>(refCount.fetch_add(1) + 1);
}

uint32 AM_VST3_Processor::release() {
    const std::int32_t left = refCount.fetch_sub(1) - 1;
    if (left == 0) {
        refCount.store(-1000); // a use after the end shows up as a strange count, not a second delete
        delete this;
        return 0;
    }
    return static_cast<uint32>(left);
}

// ---------------------------------------------------------------- checks

AM_VST3_Processor::ControllerCall::ControllerCall(AM_VST3_Processor& p, const char* call, bool needsEngine)
    : processor(p), lock(p.controllerMutex, std::defer_lock) {
    const std::thread::id self = std::this_thread::get_id();
    // The audio thread neither takes nor tries the lock: its calls read and set what is safe
    // without it, and the timer pump and restart flags wait for another thread's call. A host
    // that processes on the thread that created us is served as from the main thread between
    // its blocks.
    const bool audio = AM_AudioThread::isCurrent() ||
                       (self == p.audioThread.load(std::memory_order_relaxed) && self != p.creatingThread);
    if (!audio) {
        lock.lock();
        ++p.controllerDepth;
    }
    if (self != p.creatingThread && !p.otherThreadLogged.exchange(true))
        AM_printMessage("VST3 %s called from a thread other than the creating one; answered as from it",
                        call);
    if (needsEngine && !p.engine) {
        AM_printMessage("VST3 %s called without an engine (initialized %d)", call, p.initialized ? 1 : 0);
        ok = false;
        return;
    }
    if (!lock.owns_lock()) return;
    // No message loop drives the engine's timers: the host's controller calls do.
    if (p.engine) win32::pumpTimers();
}

AM_VST3_Processor::ControllerCall::~ControllerCall() {
    if (!lock.owns_lock()) return;
    if (--processor.controllerDepth == 0 && processor.pendingRestart.load() != 0 &&
        !processor.restartTimer.attached())
        processor.restartThread.wake();
}

void AM_VST3_Processor::requestRestart(std::int32_t flags) {
    pendingRestart.fetch_or(flags);
    // Never from here: this may be inside one of the host's calls. The audio thread's flags wait
    // for the tick or the thread's next round.
    if (!AM_AudioThread::isCurrent() && !restartTimer.attached()) restartThread.wake();
}

void AM_VST3_Processor::deliverPendingRestart(bool pumpEngine) {
    Steinberg::Vst::IComponentHandler* handler = nullptr;
    std::int32_t flags = 0;
    {
        // A busy lock or a tick from inside one of our calls: the next round.
        std::unique_lock<std::recursive_mutex> lock(controllerMutex, std::try_to_lock);
        if (!lock.owns_lock() || controllerDepth > 0) return;
        // The engine's idle work (learned controllers among it) runs here too, not only when the
        // host happens to call.
        if (pumpEngine && engine) win32::pumpTimers();
        // Our own thread, for a host without a run loop: the engine's idle work too (learned
        // controllers drive their parameters with the editor closed), unless an open editor's
        // tick on the host's thread does it.
        if (!pumpEngine && engine && !viewTickedRecently()) engine->idle();
        if (componentHandler == nullptr || (flags = pendingRestart.exchange(0)) == 0) return;
        handler = componentHandler;
        handler->addRef();
    }
    handler->restartComponent(flags);
    handler->release();
}

void AM_VST3_Processor::viewTick() {
    lastViewTick.store(std::chrono::steady_clock::now().time_since_epoch().count(),
                       std::memory_order_relaxed);
    if (!restartTimer.attached()) deliverPendingRestart(true);
}

bool AM_VST3_Processor::viewTickedRecently() const {
    const auto last = std::chrono::steady_clock::duration(lastViewTick.load(std::memory_order_relaxed));
    return last.count() != 0 &&
           std::chrono::steady_clock::now().time_since_epoch() - last < std::chrono::milliseconds(250);
}

// ---------------------------------------------------------------- life cycle

tresult AM_VST3_Processor::initialize(FUnknown* context) {
    const ControllerCall call(*this, "initialize", false);
    if (!call) return kResultFalse;
    if (getHostContext() != nullptr || initialized) return kResultFalse;
    AudioEffect::initialize(context);
    initialized = true;

    std::string hostName = "Unknown";
    if (context != nullptr) {
        IHostApplication* app = nullptr;
        if (context->queryInterface(IHostApplication::iid.bytes, reinterpret_cast<void**>(&app)) ==
                kResultOk &&
            app != nullptr) {
            String128 name{};
            if (app->getName(name) == kResultOk) hostName = AM_VST3_Text::toUtf8(name, 128);
            app->release();
        }
    }
    if (hostName.size() > 255) hostName.resize(255);
    std::string lower = hostName;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // Cubase handles program lists its own way: any part of the word turns ours off.
    programsOff = !lower.empty() && std::string_view("cubase").find(lower) != std::string_view::npos;

    createAudioMan();

    const PluginDefinition* d = AM_findPluginDefinitionById(engine->getPluginId());
    const std::int32_t outputs = d != nullptr ? d->outputCount : 2;
    const SpeakerArrangement a = outputs == 2 ? SpeakerArr::kStereo : SpeakerArrangement{0xFF};
    // An instrument without inputs offers no input bus: setBusArrangements would refuse any host
    // arrangement that gave it one.
    const std::int32_t inputs = d != nullptr ? d->inputCount : 0;
    if (inputs >= 1) addAudioInput(u"Audio Input", a, kMain);
    if (inputs == 2) addAudioInput(u"Audio Sidechain", a, kAux);
    addAudioOutput(u"Audio Output", a, kMain);
    addEventInput(u"Midi In", 16);
    return kResultOk;
}

void AM_VST3_Processor::createAudioMan() {
    AM_printMessage("INIT AudioProcessor %d", pluginId);
    engine.reset(new Korvane_AudioMan(pluginId, &Korvane_productModules()));
    tellHostName();
    engine->engage();
    if (AM_ParaMan* manager = engine->getParameterManager()) manager->setChangeListener(this);
    AM_PluginCommon::nameInitialPreset(*engine);
    startupValues.capture(*engine);
    creationTime = static_cast<std::int64_t>(std::time(nullptr));
    changedForEditor.resize(engine->getNumParameters(false));
    changedForHost.resize(engine->getNumParameters(false));
    ownChangeCount = engine->getNumParameters(false);
    ownChangeAt = std::make_unique<std::atomic<std::int64_t>[]>(static_cast<std::size_t>(ownChangeCount));
    engine->setHostCallback(&AM_VST3_Processor::handleAudioManCallback, this);
    AM_printMessage("Created AudioMan at %d", static_cast<int>(creationTime));
    AM_printMessage("/ INIT AudioProcessor %d", pluginId);
}

void AM_VST3_Processor::tellHostName() {
    std::string name = AM_PluginCommon::hostExecutableName();
    if (!name.empty()) {
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        const std::size_t dotExe = name.find(".exe");
        if (dotExe != std::string::npos) name.resize(dotExe);
        if (name.size() > 255) name.resize(255);
        engine->setHostName(name.c_str());
    }
    engine->setPluginApi("VST3");
}

void AM_VST3_Processor::deleteAudioMan() {
    // A host may still hold the view: it lets go of the editor and of us.
    if (view != nullptr) {
        view->processorGone();
        view->release();
        view = nullptr;
    }
    if (!engine) return;
    engine->setHostCallback(nullptr, nullptr);
    if (AM_ParaMan* manager = engine->getParameterManager()) manager->setChangeListener(nullptr);
    engine->beforeDelete();
    engine.reset();
}

tresult AM_VST3_Processor::terminate() {
    // Before the lock: the thread may be inside the host, which may call us back.
    restartThread.stop();
    const ControllerCall call(*this, "terminate", false);
    if (!call) return kResultFalse;
    AM_printMessage("%s", "AM_VST3_Processor::terminate");
    restartTimer.detach();
    deleteAudioMan();
    initialized = false;
    active = false;
    setUp = false;
    return AudioEffect::terminate();
}

tresult AM_VST3_Processor::setActive(TBool state) {
    const ControllerCall call(*this, "setActive", true);
    if (!call) return kNotInitialized;
    active = state != 0;
    secondAudioThreadLogged.store(false);
    if (engine) engine->setProcessingActive(active);
    return kResultOk;
}

// ---------------------------------------------------------------- buses and setup

tresult AM_VST3_Processor::setBusArrangements(SpeakerArrangement* inputs, int32 numIns,
                                              SpeakerArrangement* outputs, int32 numOuts) {
    const ControllerCall call(*this, "setBusArrangements", false);
    if (!call) return kResultFalse;
    if (!engine) {
        AM_printMessage("%s", "AudioMan == NULL in AM_VST3_Processor::setBusArrangements");
        return kResultFalse;
    }
    if (inputs != nullptr && numIns >= 1) mainInputArrangement = inputs[0];
    if (inputs != nullptr && numIns >= 2) sideChainArrangement = inputs[1];
    if (outputs != nullptr && numOuts >= 1) outputArrangement = outputs[0];
    const ProcessDescription& info = engine->getPluginInfo();
    const std::int32_t engineIns = info.inputCount, engineOuts = info.channelRenderMode;
    AM_printMessage("AM_VST3_Processor::setBusArrangements %d %d vs %d %d", numIns, numOuts, engineIns,
                    engineOuts);
    const bool equal = numIns == engineIns && numOuts == engineOuts;
    const bool outputsFit = engineOuts == 0 || numOuts == 1 || numOuts == 2;
    const bool inputsFit = engineIns == 0 ? numIns == 0 : (numIns >= 0 && numIns <= 2);
    return equal || (outputsFit && inputsFit) ? kResultOk : kResultFalse;
}

uint32 AM_VST3_Processor::getLatencySamples() {
    const ControllerCall call(*this, "getLatencySamples", true);
    if (!call) return 0;
    const std::int32_t latency = engine->getPluginInfo().latency;
    if (logLatency.exchange(false)) AM_printMessage("AM_VST3_Processor::getLatencySamples (%d)", latency);
    return latency > 0 ? static_cast<uint32>(latency) : 0;
}

tresult AM_VST3_Processor::setupProcessing(ProcessSetup& setup) {
    const ControllerCall call(*this, "setupProcessing", true);
    if (!call) return kNotInitialized;
    if (setup.symbolicSampleSize != kSample32) {
        AM_printMessage("VST3 setupProcessing refused sample size %d", setup.symbolicSampleSize);
        return kResultFalse;
    }
    if (!AM_PluginCommon::isSupportedSampleRate(setup.sampleRate) || setup.maxSamplesPerBlock < 0) {
        AM_printMessage("VST3 setupProcessing refused rate %f", setup.sampleRate);
        return kInvalidArgument;
    }
    renderMode = setup.processMode;
    engine->renderModeChanged(setup.processMode != kRealtime ? 1 : 0);
    AM_PluginCommon::setSampleRate(*engine, setup.sampleRate);
    engine->reset();
    setUp = true;
    return AudioEffect::setupProcessing(setup);
}

// ---------------------------------------------------------------- controller odds and ends

tresult AM_VST3_Processor::setComponentState(IBStream*) {
    const ControllerCall call(*this, "setComponentState", false);
    return kResultOk;
}

tresult AM_VST3_Processor::setComponentHandler(IComponentHandler* handler) {
    const ControllerCall call(*this, "setComponentHandler", false);
    if (!call) return kResultFalse;
    if (handler == componentHandler) return kResultOk;
    if (componentHandler != nullptr) componentHandler->release();
    componentHandler = handler;
    if (componentHandler != nullptr) componentHandler->addRef();
    // Pending flags go on the host's tick, or from our own thread when the host has no run loop.
    if (componentHandler == nullptr)
        restartTimer.detach();
    else if (!restartTimer.attach(componentHandler, getHostContext()) && !restartThread.running()) {
        AM_printMessage("VST3: the host offers no run loop; restart requests go from a thread of their own");
        restartThread.start();
    }
    return kResultOk;
}

IPlugView* AM_VST3_Processor::createView(FIDString name) {
    const ControllerCall call(*this, "createView", true);
    if (!call || name == nullptr || std::strcmp(name, "editor") != 0) return nullptr;
    // One view, shared: the processor keeps its reference, every host request adds one.
    if (view == nullptr) view = new AM_VST3_ViewInterface(*this);
    view->addRef();
    return view;
}

// ---------------------------------------------------------------- engine notifications

void AM_VST3_Processor::parameterChanged(std::int32_t index, float value) {
    if (changeCount >= kChangeSlots) return;
    changes[static_cast<std::size_t>(changeCount++)] = Change{index, value};
}

void AM_VST3_Processor::handleAudioManCallback(std::int32_t kind, std::int32_t index, void* user,
                                               std::int32_t) {
    auto* self = static_cast<AM_VST3_Processor*>(user);
    if (self == nullptr || !self->engine) return;
    switch (kind) {
    case 1: {
        // An open editor shows it at its next tick; the host learns of it through the next
        // block's parameter output.
        self->changedForEditor.mark(index);
        const ::ParameterInfo* info = self->engine->getParameterInfo(index, false);
        if (info == nullptr || info->kind() == AM_ParamKind::kComplex) return;
        if (!(info->flags & AM_ParamFlag::kAutomatable)) return;
        self->changedForHost.mark(index);
        self->noteOwnChange(index);
        break;
    }
    case 2:
        self->requestRestart(kParamValuesChanged);
        break;
    case 3:
        AM_printMessage("%s VST3 telling %s host about latency change, host should request number of latency "
                        "samples next",
                        self->engine->getPluginInfo().pluginName, self->engine->getHostName());
        self->logLatency.store(true);
        self->requestRestart(kLatencyChanged);
        break;
    case 8:
        self->requestRestart(kMidiCCAssignmentChanged);
        break;
    default:
        break;
    }
}
