// The checking base of our CLAP plug-ins: it fills the plug-in record with trampolines that
// check each host call's thread (through the host's thread check, when it offers a complete one)
// and the life-cycle order (init first, activate and deactivate alternately, start and stop
// processing only while active, process only while processing), log a refused call with its name
// and the offending value, and forward the accepted ones to the overridable operations below.
// The audio-thread entries are the exception: an offline render may run them on any thread, so
// there the host's check is a hint, logged once per activation, never a reason to drop audio.
//
// Misbehaviour (the host's or our own) is reported through the host's log with the CLAP
// misbehaviour severities, or through the framework's log when the host has none; strict hosts
// (our tests) fail on those lines.
#pragma once

#include "sdk/clap/clap.h"

#include <atomic>
#include <cstdint>

class AM_CLAP_PluginBase {
public:
    AM_CLAP_PluginBase(const clap_plugin_descriptor_t* descriptor, const clap_host_t* host);
    virtual ~AM_CLAP_PluginBase() = default;
    AM_CLAP_PluginBase(const AM_CLAP_PluginBase&) = delete;
    AM_CLAP_PluginBase& operator=(const AM_CLAP_PluginBase&) = delete;

    const clap_plugin_t* clapPlugin() const { return &record; }
    static AM_CLAP_PluginBase* from(const clap_plugin_t* plugin);

    bool isInitialised() const { return initialised; }
    bool isActive() const { return active; }
    bool isProcessing() const { return processing; }
    bool isActivating() const { return activating; }

protected:
    // ---- what a plug-in overrides (called only after the checks passed) ----
    virtual bool init() { return true; }
    virtual bool activate(double /*sampleRate*/, std::uint32_t /*minFrames*/, std::uint32_t /*maxFrames*/) {
        return true;
    }
    virtual void deactivate() {}
    virtual bool startProcessing() { return true; }
    virtual void stopProcessing() {}
    virtual void reset() {}
    virtual clap_process_status process(const clap_process_t* /*process*/) { return CLAP_PROCESS_SLEEP; }
    virtual void onMainThread() {}
    // The extension record for id, or nullptr: the base answers only what the plug-in returns.
    virtual const void* extension(const char* /*id*/) { return nullptr; }
    // Every misbehaviour line also reaches the plug-in's own log.
    virtual void log(clap_log_severity severity, const char* message);

    // ---- host services ----
    // True when the host's thread check says so, or when it has no complete one.
    bool onMainThread_() const;
    bool onAudioThread_() const;
    bool hasThreadCheck() const { return hostThreadCheck != nullptr; }
    // Logs "thread-error: this code must be running on the main thread" when it is not.
    bool checkMainThread(const char* call) const;
    // An audio-thread entry the host's check places elsewhere: one log line per activation.
    void noteAudioThread(const char* call);
    void hostMisbehaving(const char* text) const;
    void pluginMisbehaving(const char* text) const;
    void report(clap_log_severity severity, const char* text) const;
    // A host extension that lacks a function counts as absent; the line names it.
    const void* hostExtension(const char* id) const;

    const clap_host_t* host = nullptr;
    // Looked up in init (host callbacks may not be used earlier).
    const clap_host_log_t* hostLog = nullptr;
    const clap_host_thread_check_t* hostThreadCheck = nullptr;
    const clap_host_thread_pool_t* hostThreadPool = nullptr;
    const clap_host_params_t* hostParams = nullptr;
    const clap_host_state_t* hostState = nullptr;
    const clap_host_latency_t* hostLatency = nullptr;
    const clap_host_timer_support_t* hostTimerSupport = nullptr;
    const clap_host_voice_info_t* hostVoiceInfo = nullptr;

private:
    void lookUpHostExtensions();

    static bool initCall(const clap_plugin_t* plugin);
    static void destroyCall(const clap_plugin_t* plugin);
    static bool activateCall(const clap_plugin_t* plugin, double sampleRate, std::uint32_t minFrames,
                             std::uint32_t maxFrames);
    static void deactivateCall(const clap_plugin_t* plugin);
    static bool startProcessingCall(const clap_plugin_t* plugin);
    static void stopProcessingCall(const clap_plugin_t* plugin);
    static void resetCall(const clap_plugin_t* plugin);
    static clap_process_status processCall(const clap_plugin_t* plugin, const clap_process_t* process);
    static const void* getExtensionCall(const clap_plugin_t* plugin, const char* id);
    static void onMainThreadCall(const clap_plugin_t* plugin);

    clap_plugin_t record{};
    bool initialised = false;
    bool active = false;
    bool activating = false;
    bool processing = false;
    std::atomic<bool> audioThreadHintLogged{false};
};
