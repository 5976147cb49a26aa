// The CLAP plug-in's life cycle, the engine's host messages and the small extensions (ports,
// latency, render mode, thread pool, timer).
#include "plugin/clap/AM_CLAP_Plugin.h"

#include "engine/AM_CircuitContext.h"
#include "engine/AM_PluginDefinition.h"
#include "engineroot/Korvane_AudioMan.h"
#include "engineroot/Korvane_ProductModules.h"
#include "foundation/AM_AudioThread.h"
#include "foundation/AM_Log.h"
#include "params/AM_ParaMan.h"
#include "platform/AM_HiddenWindow.h"
#include "plugin/AM_PluginCommon.h"
#include "plugin/AM_PluginEditor.h"
#include "plugin/clap/AM_CLAP_PluginEvents.h"
#include "plugin/clap/AM_CLAP_View_Interface.h"
#include "sdk/win32/Timers.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <strings.h>

namespace {

// Carries one plug-in instance from construction to destruction and routes what the engine reports
// to the thread that may act on it. The constructor builds the engine, init wires its callbacks
// and sizes the outgoing lists, and activate sets the sample rate, starts the timer and tells the
// host of a changed latency. Engine messages arrive in audioManHostCallback, which handles them at
// once or queues them in a ring. The main ring is emptied by on_main_thread, the idle callback or
// the timer. The remaining methods answer the host's questions about ports, latency and render
// mode.
std::int64_t millisecondsSinceStart() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// user is the plug-in's poolRequest pair, host first and extension second. A false return means
// that the host didn't run the tasks; otherwise it calls threadPoolExec once per task index.
bool requestHostPool(void* user, std::uint32_t taskCount) {
    auto* request = static_cast<const std::pair<const clap_host_t*, const clap_host_thread_pool_t*>*>(user);
    return request->second->request_exec(request->first, taskCount);
}

// An unknown id yields a shared default record instead of null, so the port queries can read
// fields without a check. The static lives on, so the reference stays valid.
const PluginDefinition& definitionOf(std::int32_t pluginId) {
    static const PluginDefinition none;
    const PluginDefinition* d = AM_findPluginDefinitionById(pluginId);
    return d != nullptr ? *d : none;
}

} // namespace

AM_CLAP_Plugin::AM_CLAP_Plugin(std::int32_t definitionIndex_, const clap_plugin_descriptor_t* descriptor,
                               const clap_host_t* host_)
    : AM_CLAP_PluginBase(descriptor, host_), definitionIndex(definitionIndex_),
      eventQueue(new EventQueue(*this)) {
    // The index is trusted as it comes: AM_CLAP_factoryCreate takes it from the same table, so it
    // lies within it.
    const PluginDefinition& d = AM_pluginDefinitions()[definitionIndex];
    engine.reset(new Korvane_AudioMan(d.pluginId, &Korvane_productModules()));
    engine->setPluginApi("CLAP");
    engine->setHostName(host_ != nullptr && host_->name != nullptr ? host_->name : "unknown");
}

AM_CLAP_Plugin::~AM_CLAP_Plugin() {
    guiDestroy(); // a host may destroy the instance with its editor still open
    if (timerRegistered && hostTimerSupport != nullptr) hostTimerSupport->unregister_timer(host, timerId);
    timerRegistered = false;
    if (engine) {
        // The callbacks carry this object as their user pointer, so they are detached before
        // beforeDelete and the teardown, where the engine could still call back.
        engine->setHostCallback(nullptr, nullptr);
        engine->setIdleCallback(nullptr, nullptr);
        if (AM_ParaMan* manager = engine->getParameterManager()) manager->setChangeListener(nullptr);
        engine->beforeDelete();
        // Released by hand because engine is declared before the rings, the lists and poolRequest:
        // left to the member order, it would be destroyed after them while it still holds the
        // address of poolRequest.
        engine.reset();
    }
}

bool AM_CLAP_Plugin::init() {
    if (hostThreadPool != nullptr) {
        AM_printMessage("CLAP host supports thread pool: %s", "yes");
        // The engine keeps only the address of this pair, which is why it is a member and not a
        // local.
        poolRequest = {host, hostThreadPool};
        engine->setThreadPoolRequest(&requestHostPool, &poolRequest);
    } else {
        AM_printMessage("CLAP host supports thread pool: %s", "no");
    }
    engine->engage();
    // The change list still has size zero here, so add() drops any change reported before the
    // resize below.
    if (AM_ParaMan* manager = engine->getParameterManager()) manager->setChangeListener(this);
    fileParameter = engine->getParameter("PCore", "PFile");
    AM_PluginCommon::nameInitialPreset(*engine);
    // Taken after the initial preset is named and before the host can change anything: these are
    // the defaults it will be told.
    startupValues.capture(*engine);
    engine->renderModeChanged(0);
    // Set this late so that messages raised by the steps above don't reach the host while the
    // instance is half prepared.
    engine->setHostCallback(&AM_CLAP_Plugin::audioManHostCallback, this);
    engine->setIdleCallback(&AM_CLAP_Plugin::idleCallback, this);
    // Allocates on the main thread, so that adding a change on the audio thread never has to.
    // add() takes indices below this count.
    changes.resize(engine->getNumParameters(false));
    guiChanges.resize(engine->getNumParameters(false));
    guiHeld.reserve(static_cast<std::size_t>(engine->getNumParameters(true)));
    // The baseline for activate, which informs the host only if the latency has moved since.
    reportedLatency = static_cast<std::int32_t>(latencyGet());
    AM_printMessage("AM_CLAP_Plugin::init with latency of %d samples", reportedLatency);
    creationTime = static_cast<std::int64_t>(std::time(nullptr));
    // Steady clock, unlike creationTime above, so a change of the system time can't stretch or
    // shorten the recall window of isProjectRecall.
    initTickMs = millisecondsSinceStart();
    AM_printMessage("%s", "does NOT implementsVoiceInfo()!");
    return true;
}

bool AM_CLAP_Plugin::activate(double sampleRate, std::uint32_t /*minFrames*/, std::uint32_t maxFrames_) {
    AM_CircuitContext* context = engine->getCircuitContext();
    // Checked before anything is changed: a failed activation leaves no timer registered and
    // processing off.
    if (context == nullptr) {
        pluginMisbehaving("AM_CLAP_Plugin::activate failed because globals is NULL");
        return false;
    }
    AM_PluginCommon::setSampleRate(*engine, sampleRate);
    engine->reset();
    maxFrames = maxFrames_;
    if (hostTimerSupport != nullptr) {
        clap_id id = CLAP_INVALID_ID;
        // If the host refuses, activation goes on without a timer and timerId stays invalid, so
        // onTimer ignores calls for it.
        timerRegistered = hostTimerSupport->register_timer(host, kTimerPeriodMs, &id);
        timerId = timerRegistered ? id : CLAP_INVALID_ID;
    }
    // The host hears of a latency change only while the plug-in activates.
    const std::int32_t latency = static_cast<std::int32_t>(latencyGet());
    if (latency != reportedLatency) {
        reportedLatency = latency;
        if (hostLatency != nullptr) hostLatency->changed(host);
    }
    // Lets handleMainMessage ask for a restart again at the next latency change.
    restartRequested = false;
    engine->setProcessingActive(true);
    return true;
}

void AM_CLAP_Plugin::deactivate() {
    if (engine) engine->setProcessingActive(false);
    if (timerRegistered && hostTimerSupport != nullptr) hostTimerSupport->unregister_timer(host, timerId);
    // Cleared so that the destructor doesn't unregister the same timer a second time.
    timerRegistered = false;
    timerId = CLAP_INVALID_ID;
}

void AM_CLAP_Plugin::onMainThread() {
    // The flag has to fall before the ring is emptied. In the other order, a message pushed after
    // the last pop but before the store would find the flag still set, request no callback and
    // stay in the ring.
    callbackRequested.store(false);
    drainMainRing();
}

// ---------------------------------------------------------------- host messages

void AM_CLAP_Plugin::audioManHostCallback(std::int32_t kind, std::int32_t index, void* user, std::int32_t) {
    auto* self = static_cast<AM_CLAP_Plugin*>(user);
    if (self == nullptr || !self->engine || kind == 7) return;
    // known says whether audio and main can be relied on. It stays false if the host has no thread
    // check and the call doesn't come from inside process; the message is then handled right where
    // it arrives.
    bool audio = false, main = false, known = false;
    if (self->hostThreadCheck != nullptr) {
        audio = self->hostThreadCheck->is_audio_thread(self->host);
        main = self->hostThreadCheck->is_main_thread(self->host);
        known = true;
    } else if (!self->threadCheckWarned) {
        // Once per instance: the engine calls back for every parameter change.
        self->threadCheckWarned = true;
        AM_printMessage("%s", "AM_CLAP_Plugin::audioManHostCallback: Cannot use thread checks!");
    }
    // Inside process the thread is the audio thread whatever the host's check says (or when it
    // has none): main-thread work waits for on_main_thread.
    if (AM_AudioThread::isCurrent()) {
        audio = true;
        main = false;
        known = true;
    }
    const HostMessage message{kind, index, self};
    // An open editor shows the change on its next tick, whichever thread this is.
    if (kind == 1) self->guiChanges.mark(index);
    switch (kind) {
    case 1:
    case 8:
    case 9:
    case 10:
        // A message from any other thread waits in the audio ring. A full ring drops it with a log
        // line, as waiting for room could stall the caller.
        if (!known || audio)
            self->handleAudioMessage(kind, index);
        else if (!self->audioRing.push(message))
            AM_printMessage("%s", "CLAP: Host Callback couldn't be enqueued and will be dropped!");
        break;
    case 2:
    case 3:
        // Queued main messages also need a nudge: requestMainCallback makes the host call
        // on_main_thread, where the ring is emptied.
        if (!known || main) {
            self->handleMainMessage(kind, index);
        } else if (!self->mainRing.push(message)) {
            AM_printMessage("%s", "CLAP: Host Callback couldn't be enqueued and will be dropped!");
        } else {
            self->requestMainCallback();
        }
        break;
    default:
        AM_printMessage("%s", "Detecting thread for hostcallback message failed!");
        break;
    }
}

void AM_CLAP_Plugin::handleAudioMessage(std::int32_t kind, std::int32_t index) {
    switch (kind) {
    case 1: {
        // index counts internal parameters, hence the false passed here and in the value query.
        const ParameterInfo* info = engine->getParameterInfo(index, false);
        if (info == nullptr || info->kind() == AM_ParamKind::kComplex)
            return; // complex values go to the editor
        // The message carries no value, so one that waited in the ring sends the value current
        // when it is handled, not the one that raised it.
        const float value = engine->getParameterValue(index, false);
        // outEvents is null when there is no host list to write to; nothing is sent then.
        // CLAP_EVENT_DONT_RECORD keeps the host from recording the engine's own change as
        // automation.
        if (!isProjectRecall() && (info->flags & AM_ParamFlag::kAutomatable) && outEvents != nullptr)
            sendParameterValue(outEvents, CLAP_EVENT_PARAM_VALUE, CLAP_EVENT_DONT_RECORD, index, value);
        break;
    }
    case 9:
        // Clears bits 7 to 15 and keeps the channel above and the key below: 0x000300BC becomes
        // 0x0003003C, channel 3 and key 60.
        endedNotes.add(static_cast<std::uint32_t>(index) & ~0xFF80u);
        break;
    case 10:
        // Two numbers packed in one: 0x00100005 gives a capacity of 16 and a count of 5.
        voiceCapacity = index / 65536;
        voiceCount = index & 0x7F;
        break;
    default:
        break;
    }
}

void AM_CLAP_Plugin::handleMainMessage(std::int32_t kind, std::int32_t) {
    if (kind == 2) {
        if (hostParams != nullptr) hostParams->rescan(host, CLAP_PARAM_RESCAN_VALUES);
        if (hostState != nullptr) hostState->mark_dirty(host);
    } else if (kind == 3) {
        const std::int32_t latency = static_cast<std::int32_t>(latencyGet());
        AM_printMessage("AM_CLAP_Plugin::audioManHostCallback latency changed to %d samples", latency);
        // Three cases. While activating, the host may be told directly. While active, it is asked
        // once to restart the plug-in, and reportedLatency keeps its old value so that activate
        // sees the difference: 64 reported and 128 now leads to one restart, then to changed().
        // While inactive nothing is done, as the next activate compares anyway.
        if (isActivating()) {
            reportedLatency = latency;
            if (hostLatency != nullptr) hostLatency->changed(host);
        } else if (isActive() && latency != reportedLatency && !restartRequested) {
            // The host accepts a new latency only while the plug-in activates: ask it to restart us.
            restartRequested = true;
            if (host->request_restart != nullptr) host->request_restart(host);
        }
    }
}

void AM_CLAP_Plugin::drainMainRing() {
    // Runs until the ring is empty, so messages pushed during the loop are handled too. Belongs on
    // the main thread, because the handlers call the host's main-thread functions.
    HostMessage message;
    while (mainRing.pop(message))
        handleMainMessage(message.kind, message.index);
}

void AM_CLAP_Plugin::requestMainCallback() {
    // request_callback may be called from any thread; one request stands until it is served.
    if (host->request_callback != nullptr && !callbackRequested.exchange(true)) host->request_callback(host);
}

bool AM_CLAP_Plugin::onMainThreadNow() const {
    // Asked before the host's check, which may be missing or may disagree inside process. Without
    // a check, any thread outside process counts as the main one.
    if (AM_AudioThread::isCurrent()) return false;
    return hostThreadCheck == nullptr || hostThreadCheck->is_main_thread(host);
}

void AM_CLAP_Plugin::idleCallback(void* user) {
    auto* self = static_cast<AM_CLAP_Plugin*>(user);
    if (self == nullptr) return;
    // The engine also runs its idle work on the audio thread (offline, before the first block):
    // what belongs to the main thread is asked for and done in on_main_thread.
    if (!self->onMainThreadNow()) {
        // The host is bothered only when something waits; the idle call itself comes often.
        if (!self->mainRing.empty()) self->requestMainCallback();
        return;
    }
    self->drainMainRing();
    // The voice count stays with us: this product offers no voice-info extension, so the host's
    // voice-info "changed" is never called.
    self->lastReportedVoiceCount = self->voiceCount;
}

void AM_CLAP_Plugin::parameterChanged(std::int32_t id, float value) {
    changes.add(id, value);
}

// While true, handleAudioMessage sends no parameter values to the host. The division drops the
// fraction: 1999 ms after init gives 1 and still counts as recall, 2000 ms gives 2 and doesn't.
// For the host named below it holds for the whole session.
bool AM_CLAP_Plugin::isProjectRecall() const {
    if (strcasecmp(engine->getHostName(), "Cakewalk") == 0) return true;
    return (millisecondsSinceStart() - initTickMs) / 1000 < 2;
}

// ---------------------------------------------------------------- small extensions

std::uint32_t AM_CLAP_Plugin::latencyGet() {
    // A missing engine or a negative latency reads as 0, since CLAP's latency is unsigned.
    if (!engine) return 0;
    const std::int32_t latency = engine->getPluginInfo().latency;
    return latency > 0 ? static_cast<std::uint32_t>(latency) : 0;
}

bool AM_CLAP_Plugin::renderSetMode(clap_plugin_render_mode mode) {
    // An unknown mode is refused before the engine hears of it, so the current mode stays.
    if (mode != CLAP_RENDER_REALTIME && mode != CLAP_RENDER_OFFLINE) return false;
    engine->renderModeChanged(mode == CLAP_RENDER_OFFLINE ? 1 : 0);
    return true;
}

void AM_CLAP_Plugin::threadPoolExec(std::uint32_t taskIndex) {
    engine->runClusterTask(taskIndex);
}

void AM_CLAP_Plugin::onTimer(clap_id id) {
    // The editor has a timer of its own, told apart by its id. Its tick ends here, so the engine's
    // timers are not pumped twice as often while an editor is open.
    if (guiTimerRegistered && id == guiTimerId) {
        if (editor) editor->tick();
        return;
    }
    // Ignores a late call for a timer that deactivate has already removed.
    if (!timerRegistered || id != timerId) return;
    // No message loop drives the engine's timers here: the host's timer does, editor or not.
    win32::pumpTimers();
    drainMainRing();
}

std::uint32_t AM_CLAP_Plugin::audioPortsCount(bool isInput) {
    const PluginDefinition& d = definitionOf(engine->getPluginId());
    // Outputs are counted by channelRenderMode, not by outputCount, which gives the channels of
    // the main port instead.
    const std::int32_t n = isInput ? d.inputCount : d.channelRenderMode;
    return n > 0 ? static_cast<std::uint32_t>(n) : 0;
}

bool AM_CLAP_Plugin::audioPortsInfo(std::uint32_t index, bool isInput, clap_audio_port_info_t* info) {
    if (info == nullptr || index >= audioPortsCount(isInput)) return false;
    const PluginDefinition& d = definitionOf(engine->getPluginId());
    // Zeroes the fields that aren't set below. The pair id then needs its own value, because 0 is
    // a valid port id and would announce in-place processing with port 0.
    std::memset(info, 0, sizeof *info);
    info->in_place_pair = CLAP_INVALID_ID;
    if (index == 0) {
        info->id = 0;
        std::snprintf(info->name, sizeof info->name, "%s", isInput ? "Main Input" : "Main Output");
        info->flags = CLAP_AUDIO_PORT_IS_MAIN;
        info->channel_count = d.outputCount > 0 ? static_cast<std::uint32_t>(d.outputCount) : 0;
        // One channel is mono, two are stereo, more are surround; with none the type stays null,
        // which CLAP reads as unspecified.
        info->port_type = info->channel_count == 1   ? CLAP_PORT_MONO
                          : info->channel_count == 2 ? CLAP_PORT_STEREO
                          : info->channel_count > 0  ? CLAP_PORT_SURROUND
                                                     : nullptr;
        return true;
    }
    if (index == 1) {
        info->id = 1;
        std::snprintf(info->name, sizeof info->name, "%s", "Auxiliary");
        info->flags = 0;
        info->channel_count = 2;
        info->port_type = CLAP_PORT_STEREO;
        return true;
    }
    return false;
}

// One input and no output: the plug-in takes notes but offers no port to send them from.
std::uint32_t AM_CLAP_Plugin::notePortsCount(bool isInput) {
    return isInput ? 1 : 0;
}

bool AM_CLAP_Plugin::notePortsInfo(std::uint32_t index, bool isInput, clap_note_port_info_t* info) {
    if (info == nullptr || !isInput || index != 0) return false;
    std::memset(info, 0, sizeof *info);
    info->id = 0;
    // Both dialects are accepted, so a host that only speaks MIDI can still play it; CLAP's own
    // note events are preferred.
    info->supported_dialects = CLAP_NOTE_DIALECT_CLAP | CLAP_NOTE_DIALECT_MIDI;
    info->preferred_dialect = CLAP_NOTE_DIALECT_CLAP;
    std::snprintf(info->name, sizeof info->name, "%s", "MIDI Input");
    return true;
}
