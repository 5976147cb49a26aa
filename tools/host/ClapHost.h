// A small CLAP host: it loads a plug-in file with dlopen, finds clap_entry, creates a plug-in and
// runs it the way a real host does, with a main thread (the caller) and an audio thread of its
// own, and with the host extensions log, thread check, params, state, latency, timer support and a
// thread pool of real worker threads. The command-line tool and the end-to-end tests use it.
//
// Every call of the plug-in happens on the thread CLAP names for it. Misbehaviour lines (the CLAP
// log severities for host and plug-in misbehaviour) are counted, so strict callers can fail.
#pragma once

#include "sdk/clap/clap.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace khost {

// One event to send, at a time in seconds from the start of the render.
struct NoteEvent {
    enum Kind { kNoteOn, kNoteOff, kMidi } kind = kNoteOn;
    double seconds = 0.0;
    std::int16_t channel = 0;
    std::int16_t key = 60;
    double velocity = 0.8; // notes: 0..1
    std::uint8_t midi[3] = {0, 0, 0};
};

// A tempo map point: from seconds on, the tempo holds; beats counts quarter notes.
struct TempoPoint {
    double seconds = 0.0;
    double beats = 0.0;
    double bpm = 120.0;
};
// The transport at a time: the last point at or before it, its beats carried on at its tempo.
TempoPoint tempoAt(const std::vector<TempoPoint>& map, double seconds);

struct RenderPlan {
    double sampleRate = 48000.0;
    std::uint64_t frames = 0;
    std::uint32_t blockFrames = 512; // 0: random sizes 1..4096
    std::uint32_t seed = 1;
    std::vector<NoteEvent> events;
    std::vector<TempoPoint> tempoMap; // empty: no transport (a free-running host)
};

struct OutputEvent {
    std::uint64_t frame = 0; // of the render
    std::uint16_t type = 0;
    clap_id paramId = CLAP_INVALID_ID;
    double value = 0.0;
    std::int16_t channel = -1, key = -1;
};

class ClapHost {
public:
    explicit ClapHost(std::string hostName = "korvane-host", clap_version_t version = {1, 1, 1});
    ~ClapHost();
    ClapHost(const ClapHost&) = delete;
    ClapHost& operator=(const ClapHost&) = delete;

    // dlopen, clap_entry, version check, init. False with error set.
    bool load(const std::string& path, std::string& error);
    // The first plug-in of the factory, or the one with this id; created and initialised.
    bool create(const std::string& pluginId, std::string& error);
    void destroy(); // the plug-in (deactivated first)
    void unload();  // destroy, deinit, dlclose

    const clap_plugin_entry_t* entry() const { return entry_; }
    const clap_plugin_factory_t* factory() const { return factory_; }
    const clap_plugin_t* plugin() const { return plugin_; }
    const clap_host_t* hostRecord() const { return &host_; }
    template <typename T> const T* extension(const char* id) const {
        return plugin_ != nullptr ? static_cast<const T*>(plugin_->get_extension(plugin_, id)) : nullptr;
    }

    // ---- main thread ----
    bool activate(double sampleRate, std::uint32_t maxFrames);
    void deactivate();
    bool isActive() const { return active_; }
    bool saveState(std::string& bytes);
    bool loadState(const std::string& bytes);
    // Id by name ("OSC1: Tune") or number; CLAP_INVALID_ID when none.
    clap_id findParam(const std::string& nameOrId);
    bool getParam(clap_id id, double& value);
    // Through params flush while not processing.
    bool setParam(clap_id id, double value);
    std::uint32_t latency();

    // Activates at the plan's rate when needed, renders on the audio thread, deactivates. Pumps
    // timers and main-thread callbacks while the audio thread runs. Left and right get frames each.
    bool render(const RenderPlan& plan, std::vector<float>& left, std::vector<float>& right,
                std::string& error);

    // ---- what the host saw ----
    std::vector<std::string> logLines() const;
    int misbehaviourCount() const { return misbehaviour_.load(); }
    // Unexpected misbehaviour fails strict callers; tests expecting a line call this afterwards.
    void forgetMisbehaviour() { misbehaviour_.store(0); }
    const std::vector<OutputEvent>& outputEvents() const { return outputs_; }
    int rescans() const { return rescans_.load(); }
    int dirtyMarks() const { return dirty_.load(); }
    int restartRequests() const { return restarts_.load(); }
    int latencyChanges() const { return latencyChanges_.load(); }
    int poolRuns() const { return poolRuns_.load(); }
    // The process CPU time (every thread of the process) spent inside the last render's process
    // calls, in seconds: what a host's meter charges the plug-in.
    double processCpuSeconds() const { return processCpuSeconds_; }
    void setOfferThreadPool(bool offer) { offerPool_ = offer; }
    void setOfferTimer(bool offer) { offerTimer_ = offer; }
    // Fires the plug-in's timers and pending main-thread callback now (main thread).
    void pumpMainThread();

    // The host side of the events of the running block (any thread may read it inside process).
    bool pushOutput(const clap_event_header_t* e);

private:
    static const void* getExtension(const clap_host_t* host, const char* id);
    static void requestRestart(const clap_host_t* host);
    static void requestProcess(const clap_host_t* host);
    static void requestCallback(const clap_host_t* host);
    static ClapHost* self(const clap_host_t* host) { return static_cast<ClapHost*>(host->host_data); }
    bool runPool(std::uint32_t tasks);
    void workerLoop();
    void audioLoop(const RenderPlan& plan, std::vector<float>& left, std::vector<float>& right, bool& ok);

    std::string name_;
    clap_host_t host_{};
    void* library_ = nullptr;
    const clap_plugin_entry_t* entry_ = nullptr;
    bool entryInitialised_ = false;
    const clap_plugin_factory_t* factory_ = nullptr;
    const clap_plugin_t* plugin_ = nullptr;
    bool active_ = false;
    double activeRate_ = 0.0;
    bool offerPool_ = true, offerTimer_ = true;

    std::thread::id mainThread_;
    std::atomic<std::thread::id> audioThread_{};
    mutable std::mutex logMutex_;
    std::vector<std::string> log_;
    std::atomic<int> misbehaviour_{0}, rescans_{0}, dirty_{0}, restarts_{0}, latencyChanges_{0}, poolRuns_{0};
    std::atomic<bool> callbackRequested_{false};

    struct Timer {
        clap_id id;
        std::uint32_t periodMs;
        std::int64_t nextMs;
    };
    std::mutex timerMutex_;
    std::vector<Timer> timers_;
    clap_id nextTimerId_ = 1;

    // The pool: workers wait for a batch, take task indices from a counter, count what they did.
    std::vector<std::thread> workers_;
    std::mutex poolMutex_;
    std::condition_variable poolWake_;
    std::uint64_t poolBatch_ = 0;
    std::atomic<std::uint32_t> poolTasks_{0};
    std::atomic<std::uint32_t> poolNext_{0}, poolDone_{0};
    bool poolStop_ = false;

    std::vector<OutputEvent> outputs_;
    std::uint64_t blockStartFrame_ = 0;
    double processCpuSeconds_ = 0.0;

    friend struct ClapHostCalls;
};

} // namespace khost
