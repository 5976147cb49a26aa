// The checks of every host call and the host's extensions (see AM_CLAP_PluginBase.h).
#include "plugin/clap/AM_CLAP_PluginBase.h"

#include "foundation/AM_Log.h"
#include "plugin/AM_PluginCommon.h"

#include <cmath>
#include <cstdio>
#include <cstring>

// Connects a C host to a C++ plug-in object: the constructor fills a clap_plugin_t with static
// functions and stores this in plugin_data, from which from() recovers the object on each call.
// The static functions then test the flags initialised, active and processing before they run the
// matching virtual operation, and they change a flag from that operation's outcome. initCall looks
// up the host's extensions first, because the thread checks and the host log depend on them.
// Complaints go through report(), which feeds the host's log and the virtual log().
AM_CLAP_PluginBase::AM_CLAP_PluginBase(const clap_plugin_descriptor_t* descriptor, const clap_host_t* host_)
    : host(host_) {
    record.desc = descriptor;
    record.plugin_data = this;
    record.init = &initCall;
    record.destroy = &destroyCall;
    record.activate = &activateCall;
    record.deactivate = &deactivateCall;
    record.start_processing = &startProcessingCall;
    record.stop_processing = &stopProcessingCall;
    record.reset = &resetCall;
    record.process = &processCall;
    record.get_extension = &getExtensionCall;
    record.on_main_thread = &onMainThreadCall;
}

AM_CLAP_PluginBase* AM_CLAP_PluginBase::from(const clap_plugin_t* plugin) {
    // plugin_data is a void pointer that was stored as AM_CLAP_PluginBase*, so it must be cast
    // back to exactly that type; a derived pointer is reached by a second cast from there.
    return plugin != nullptr ? static_cast<AM_CLAP_PluginBase*>(plugin->plugin_data) : nullptr;
}

void AM_CLAP_PluginBase::log(clap_log_severity, const char* message) {
    // The severity is dropped here; an override that needs it still receives it as the first
    // argument.
    AM_printMessage("[CLAP] %s", message);
}

void AM_CLAP_PluginBase::report(clap_log_severity severity, const char* text) const {
    // hostLog is null until init has looked it up, so a line reported earlier reaches log() alone.
    if (hostLog != nullptr) hostLog->log(host, severity, text);
    // log() is not const because an override may store the line, while the checks that report are
    // const; the cast joins the two.
    const_cast<AM_CLAP_PluginBase*>(this)->log(severity, text);
}

void AM_CLAP_PluginBase::hostMisbehaving(const char* text) const {
    report(CLAP_LOG_HOST_MISBEHAVING, text);
}
void AM_CLAP_PluginBase::pluginMisbehaving(const char* text) const {
    report(CLAP_LOG_PLUGIN_MISBEHAVING, text);
}

bool AM_CLAP_PluginBase::onMainThread_() const {
    // Without a usable thread check every thread passes, so a host that lacks the extension is not
    // refused its calls.
    return hostThreadCheck == nullptr || hostThreadCheck->is_main_thread(host);
}

bool AM_CLAP_PluginBase::onAudioThread_() const {
    return hostThreadCheck == nullptr || hostThreadCheck->is_audio_thread(host);
}

bool AM_CLAP_PluginBase::checkMainThread(const char* call) const {
    if (onMainThread_()) return true;
    char text[160];
    std::snprintf(text, sizeof text, "thread-error: this code must be running on the main thread (%s)", call);
    hostMisbehaving(text);
    return false;
}

void AM_CLAP_PluginBase::noteAudioThread(const char* call) {
    // The order matters: the flag is touched only when the host denies the audio thread, so
    // correct calls do not use up the one line. exchange returns the old value, so if two threads
    // arrive together just one of them sees false and logs.
    if (onAudioThread_() || audioThreadHintLogged.exchange(true)) return;
    char text[200];
    std::snprintf(
        text, sizeof text,
        "the host's thread check says %s is not on an audio thread (an offline render?); processed as "
        "one, logged once per activation",
        call);
    report(CLAP_LOG_WARNING, text);
}

const void* AM_CLAP_PluginBase::hostExtension(const char* id) const {
    if (host == nullptr || host->get_extension == nullptr) return nullptr;
    return host->get_extension(host, id);
}

void AM_CLAP_PluginBase::lookUpHostExtensions() {
    // The log comes first because partial() below reports through it. An incomplete log record is
    // dropped without a complaint, since report() calls its function with no further test.
    hostLog = static_cast<const clap_host_log_t*>(hostExtension(CLAP_EXT_LOG));
    if (hostLog != nullptr && hostLog->log == nullptr) hostLog = nullptr;
    // The rest: a record without all its functions counts as absent.
    auto partial = [this](const char* what) {
        char text[96];
        std::snprintf(text, sizeof text, "%s is partially implemented", what);
        hostMisbehaving(text);
    };
    hostThreadCheck = static_cast<const clap_host_thread_check_t*>(hostExtension(CLAP_EXT_THREAD_CHECK));
    // Both functions are required, because onMainThread_() and onAudioThread_() test just the
    // record pointer before calling through it.
    if (hostThreadCheck && (!hostThreadCheck->is_main_thread || !hostThreadCheck->is_audio_thread)) {
        partial("clap_host_thread_check");
        hostThreadCheck = nullptr;
    }
    hostThreadPool = static_cast<const clap_host_thread_pool_t*>(hostExtension(CLAP_EXT_THREAD_POOL));
    if (hostThreadPool && !hostThreadPool->request_exec) {
        partial("clap_host_thread_pool");
        hostThreadPool = nullptr;
    }
    hostParams = static_cast<const clap_host_params_t*>(hostExtension(CLAP_EXT_PARAMS));
    // One missing function drops the whole record, so code that finds hostParams set can call
    // rescan, clear and request_flush without testing them again.
    if (hostParams && (!hostParams->rescan || !hostParams->clear || !hostParams->request_flush)) {
        partial("clap_host_params");
        hostParams = nullptr;
    }
    hostState = static_cast<const clap_host_state_t*>(hostExtension(CLAP_EXT_STATE));
    if (hostState && !hostState->mark_dirty) {
        partial("clap_host_state");
        hostState = nullptr;
    }
    hostLatency = static_cast<const clap_host_latency_t*>(hostExtension(CLAP_EXT_LATENCY));
    if (hostLatency && !hostLatency->changed) {
        partial("clap_host_latency");
        hostLatency = nullptr;
    }
    hostTimerSupport = static_cast<const clap_host_timer_support_t*>(hostExtension(CLAP_EXT_TIMER_SUPPORT));
    if (hostTimerSupport && (!hostTimerSupport->register_timer || !hostTimerSupport->unregister_timer)) {
        partial("clap_timer_support");
        hostTimerSupport = nullptr;
    }
    hostVoiceInfo = static_cast<const clap_host_voice_info_t*>(hostExtension(CLAP_EXT_VOICE_INFO));
    if (hostVoiceInfo && !hostVoiceInfo->changed) {
        partial("clap_host_voice_info");
        hostVoiceInfo = nullptr;
    }
}

// ---------------------------------------------------------------- trampolines

bool AM_CLAP_PluginBase::initCall(const clap_plugin_t* plugin) {
    AM_CLAP_PluginBase* self = from(plugin);
    if (self == nullptr) return false;
    // The flag is set by a successful init alone, so after a failed one the host may try again,
    // and the extensions are then looked up anew.
    if (self->initialised) {
        self->hostMisbehaving("clap_plugin.init() was called twice");
        return false;
    }
    // This must precede the thread check: until hostThreadCheck is set, checkMainThread accepts
    // any thread.
    self->lookUpHostExtensions();
    if (!self->checkMainThread("clap_plugin.init")) return false;
    self->initialised = self->init();
    return self->initialised;
}

void AM_CLAP_PluginBase::destroyCall(const clap_plugin_t* plugin) {
    AM_CLAP_PluginBase* self = from(plugin);
    if (self == nullptr) return;
    // The result is ignored on purpose: destroy returns nothing, so a wrong thread is reported and
    // the object is still deleted.
    self->checkMainThread("clap_plugin.destroy");
    if (self->active) {
        self->hostMisbehaving("clap_plugin.destroy() was called while the plugin is still active");
        // A plug-in destroyed while active is wound down in the normal order, stop before
        // deactivate, so its overrides can release what they took. The flags are not cleared, as
        // the object goes away next.
        if (self->processing) self->stopProcessing();
        self->deactivate();
    }
    // The object must have been made with new. The record is a member, so the host's clap_plugin_t
    // pointer becomes invalid here too.
    delete self;
}

bool AM_CLAP_PluginBase::activateCall(const clap_plugin_t* plugin, double sampleRate, std::uint32_t minFrames,
                                      std::uint32_t maxFrames) {
    AM_CLAP_PluginBase* self = from(plugin);
    if (self == nullptr) return false;
    char text[160];
    // Tested before the thread, because the host's thread check is unknown until init has run.
    if (!self->initialised) {
        self->hostMisbehaving("clap_plugin.activate() was called before clap_plugin.init()");
        return false;
    }
    if (!self->checkMainThread("clap_plugin.activate")) return false;
    if (self->active) {
        self->hostMisbehaving("clap_plugin.activate() was called while the plugin is already active");
        return false;
    }
    if (!AM_PluginCommon::isSupportedSampleRate(sampleRate)) {
        std::snprintf(text, sizeof text, "clap_plugin.activate() called with an invalid sample rate: %f",
                      sampleRate);
        self->hostMisbehaving(text);
        return false;
    }
    // With the first test passed, the second also makes maxFrames at least 1. So 1 and 1 is
    // accepted, while 0 and 512 or 64 and 32 are refused.
    if (minFrames < 1 || maxFrames < minFrames) {
        std::snprintf(text, sizeof text,
                      "clap_plugin.activate() called with invalid frame counts: min %u max %u", minFrames,
                      maxFrames);
        self->hostMisbehaving(text);
        return false;
    }
    // Lets code called from inside activate() see through isActivating() that activation is under
    // way; isActive() is still false at that point.
    self->activating = true;
    const bool ok = self->activate(sampleRate, minFrames, maxFrames);
    self->activating = false;
    // A failed activation leaves the plug-in inactive, so the host may call activate again but not
    // process.
    self->active = ok;
    // Allows one new audio-thread hint for this activation.
    self->audioThreadHintLogged.store(false);
    return ok;
}

void AM_CLAP_PluginBase::deactivateCall(const clap_plugin_t* plugin) {
    AM_CLAP_PluginBase* self = from(plugin);
    if (self == nullptr || !self->checkMainThread("clap_plugin.deactivate")) return;
    if (!self->active) {
        self->hostMisbehaving("clap_plugin.deactivate() was called while the plugin is not active");
        return;
    }
    // Refused with the flags unchanged: the plug-in stays active and processing until the host
    // calls stop_processing. This keeps the rule that processing implies active.
    if (self->processing) {
        self->hostMisbehaving("clap_plugin.deactivate() was called while the plugin is processing");
        return;
    }
    self->deactivate();
    self->active = false;
}

bool AM_CLAP_PluginBase::startProcessingCall(const clap_plugin_t* plugin) {
    AM_CLAP_PluginBase* self = from(plugin);
    if (self == nullptr) return false;
    self->noteAudioThread("clap_plugin.start_processing");
    if (!self->active) {
        self->hostMisbehaving("clap_plugin.start_processing() was called while the plugin is not active");
        return false;
    }
    if (self->processing) {
        self->hostMisbehaving(
            "clap_plugin.start_processing() was called while the plugin is already processing");
        // Answers true because the plug-in is in the state the host asked for; startProcessing()
        // is not run a second time.
        return true;
    }
    // If the plug-in declines, processing stays false and later process calls return an error.
    self->processing = self->startProcessing();
    return self->processing;
}

void AM_CLAP_PluginBase::stopProcessingCall(const clap_plugin_t* plugin) {
    AM_CLAP_PluginBase* self = from(plugin);
    if (self == nullptr) return;
    self->noteAudioThread("clap_plugin.stop_processing");
    // No test of active is needed, since processing can only be true while the plug-in is active.
    if (!self->processing) {
        self->hostMisbehaving("clap_plugin.stop_processing() was called while the plugin is not processing");
        return;
    }
    self->stopProcessing();
    self->processing = false;
}

void AM_CLAP_PluginBase::resetCall(const clap_plugin_t* plugin) {
    AM_CLAP_PluginBase* self = from(plugin);
    if (self == nullptr) return;
    self->noteAudioThread("clap_plugin.reset");
    // Being active is enough here; reset is accepted whether or not processing has started.
    if (!self->active) {
        self->hostMisbehaving("clap_plugin.reset() was called while the plugin is not active");
        return;
    }
    self->reset();
}

clap_process_status AM_CLAP_PluginBase::processCall(const clap_plugin_t* plugin,
                                                    const clap_process_t* process) {
    AM_CLAP_PluginBase* self = from(plugin);
    if (self == nullptr) return CLAP_PROCESS_ERROR;
    self->noteAudioThread("clap_plugin.process");
    if (!self->active) {
        self->hostMisbehaving("clap_plugin.process() was called while the plugin is not active");
        return CLAP_PROCESS_ERROR;
    }
    if (!self->processing) {
        self->hostMisbehaving("clap_plugin.process() was called while the plugin is not processing");
        return CLAP_PROCESS_ERROR;
    }
    if (process == nullptr) {
        self->hostMisbehaving("clap_plugin.process() was called without a process record");
        return CLAP_PROCESS_ERROR;
    }
    char text[160];
    for (std::uint32_t i = 0; i < process->audio_outputs_count; ++i) {
        const clap_audio_buffer_t& b = process->audio_outputs[i];
        // A port with no channels, or a block of 0 frames, may come without buffers. With 64
        // frames and 2 channels, a port that offers no data32 ends the call before any rendering,
        // even if it has 64-bit data.
        if (process->frames_count > 0 && b.channel_count > 0 && b.data32 == nullptr) {
            std::snprintf(text, sizeof text, "clap_plugin.process(): output port %u has no 32-bit buffers",
                          i);
            self->hostMisbehaving(text);
            return CLAP_PROCESS_ERROR;
        }
    }
    for (std::uint32_t i = 0; i < process->audio_inputs_count; ++i) {
        const clap_audio_buffer_t& b = process->audio_inputs[i];
        if (process->frames_count > 0 && b.channel_count > 0 && b.data32 == nullptr) {
            std::snprintf(text, sizeof text, "clap_plugin.process(): input port %u has no 32-bit buffers", i);
            self->hostMisbehaving(text);
            return CLAP_PROCESS_ERROR;
        }
    }
    return self->process(process);
}

const void* AM_CLAP_PluginBase::getExtensionCall(const clap_plugin_t* plugin, const char* id) {
    AM_CLAP_PluginBase* self = from(plugin);
    // No thread or init test here, so a host can fetch records before init; the functions in those
    // records do their own checks.
    if (self == nullptr || id == nullptr) return nullptr;
    return self->extension(id);
}

void AM_CLAP_PluginBase::onMainThreadCall(const clap_plugin_t* plugin) {
    AM_CLAP_PluginBase* self = from(plugin);
    if (self == nullptr || !self->checkMainThread("clap_plugin.on_main_thread")) return;
    // An early callback is ignored without a log line, unlike the other calls made out of order.
    if (!self->initialised) return;
    self->onMainThread();
}
