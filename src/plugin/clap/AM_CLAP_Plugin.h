// One CLAP plug-in instance: it owns the product's engine root and answers the CLAP calls (life
// cycle, processing with the host's events, state, parameters, render mode, latency, ports,
// thread pool, timer, preset loading) on top of the checking base.
//
// Threads. The main thread runs init, activate, the state, parameter queries, the timer and the
// main-side ring; the audio thread runs process, flush, the event queue and the audio-side ring.
// The engine calls audioManHostCallback on any thread: each message is handled at once on its
// own thread, or waits in the ring of that thread (two rings of 1024 messages). GUI edits and
// gestures reach the audio thread through the GUI ring of 256 messages.
//
// Files: AM_CLAP_Plugin.cpp (life cycle, host messages, extensions), AM_CLAP_PluginProcess.cpp
// (process, the event queue, the host's events), AM_CLAP_PluginState.cpp (state, preset load),
// AM_CLAP_PluginParams.cpp (the parameter extension, the GUI ring and gestures).
#pragma once

#include "engine/AM_MidiQueue.h"
#include "graphics/AM_WindowDevice.h"
#include "params/AM_ParaManEngine.h"
#include "plugin/AM_EditorChangeFlags.h"
#include "plugin/AM_HostParameters.h"
#include "plugin/clap/AM_CLAP_OutgoingLists.h"
#include "plugin/clap/AM_CLAP_PluginBase.h"
#include "plugin/clap/AM_CLAP_Ring.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class AM_CLAP_View_Interface;
class AM_HiddenWindow;
class AM_PluginEditor;
class Korvane_AudioMan;
struct ParameterInfo;

class AM_CLAP_Plugin : public AM_CLAP_PluginBase, public AM_ParameterChangeListener {
public:
    static constexpr std::uint32_t kTimerPeriodMs = 33;
    static constexpr std::uint32_t kRingSlots = 1024;
    static constexpr std::uint32_t kGuiRingSlots = 256;

    // A message of the engine for the thread that may handle it.
    struct HostMessage {
        std::int32_t kind = 0;
        std::int32_t index = 0;
        AM_CLAP_Plugin* plugin = nullptr;
    };
    // An edit or gesture of the editor: kind 5 value, 7 gesture begin, 8 gesture end.
    struct GuiMessage {
        std::int32_t index = 0; // internal
        float value = 0.0f;
        bool hasValue = false;
        std::int32_t kind = 5;
    };

    AM_CLAP_Plugin(std::int32_t definitionIndex, const clap_plugin_descriptor_t* descriptor,
                   const clap_host_t* host);
    ~AM_CLAP_Plugin() override;

    Korvane_AudioMan* getEngine() const { return engine.get(); }

    // ---- engine callbacks ----
    static void audioManHostCallback(std::int32_t kind, std::int32_t index, void* user, std::int32_t value2);
    static void idleCallback(void* user);
    void parameterChanged(std::int32_t id, float value) override; // audio thread

    // The editor's side of the GUI ring (main thread); false when the ring is full.
    bool pushGuiMessage(const GuiMessage& message) { return guiRing.push(message); }

protected:
    bool init() override;
    bool activate(double sampleRate, std::uint32_t minFrames, std::uint32_t maxFrames) override;
    void deactivate() override;
    bool startProcessing() override { return true; }
    void stopProcessing() override {}
    void reset() override {}
    clap_process_status process(const clap_process_t* process) override;
    void onMainThread() override;
    const void* extension(const char* id) override;

private:
    class EventQueue;
    friend class EventQueue;
    friend struct AM_CLAP_PluginCalls;

    // ---- host messages ----
    void handleAudioMessage(std::int32_t kind, std::int32_t index);
    void handleMainMessage(std::int32_t kind, std::int32_t index);
    void drainMainRing();
    // Asks the host, once until it answers, for on_main_thread (any thread).
    void requestMainCallback();
    // Whether the calling thread may call the host's main-thread functions.
    bool onMainThreadNow() const;
    bool isProjectRecall() const;

    // ---- processing (AM_CLAP_PluginProcess.cpp) ----
    void handleClapTimingEvent(const clap_event_transport_t& transport);
    void applyDefaultTiming();
    // offset: frames into the chunk (or, after the block, the next block's rendering) it falls in.
    void handleInputEvent(const clap_event_header_t* event, const clap_output_events_t* out,
                          std::int32_t offset);
    void noteOff(std::int32_t channel, std::int32_t key, std::int32_t offset);
    void sendParameterValue(const clap_output_events_t* out, std::uint16_t type, std::uint32_t flags,
                            std::int32_t internalIndex, float value);
    void sendBlockEnd(std::uint32_t frames);

    // ---- parameters (AM_CLAP_PluginParams.cpp) ----
    const ParameterInfo* recordOfId(clap_id id) const;
    void applyHostParameterValue(const clap_event_param_value_t& event);
    void updateGuiGestures(const clap_output_events_t* out);

public:
    // ---- extension operations (also what the CLAP records call) ----
    std::uint32_t latencyGet();
    bool renderSetMode(clap_plugin_render_mode mode);
    void threadPoolExec(std::uint32_t taskIndex);
    void onTimer(clap_id timerId);
    std::uint32_t audioPortsCount(bool isInput);
    bool audioPortsInfo(std::uint32_t index, bool isInput, clap_audio_port_info_t* info);
    std::uint32_t notePortsCount(bool isInput);
    bool notePortsInfo(std::uint32_t index, bool isInput, clap_note_port_info_t* info);
    bool presetLoadFromFile(const char* path);
    bool stateSave(const clap_ostream_t* stream);
    bool stateLoad(const clap_istream_t* stream);
    std::uint32_t paramsCount();
    bool paramsInfo(std::uint32_t index, clap_param_info_t* info);
    bool paramsValue(clap_id id, double* value);
    bool paramsValueToText(clap_id id, double value, char* buffer, std::uint32_t size);
    bool paramsTextToValue(clap_id id, const char* text, double* value);
    void paramsFlush(const clap_input_events_t* in, const clap_output_events_t* out);
    bool isValidParamId(clap_id id) const;

    // ---- the GUI extension (AM_CLAP_PluginGui.cpp; main thread) ----
    static constexpr std::uint32_t kEditorWidth = 1220, kEditorHeight = 720;
    bool guiIsApiSupported(const char* api, bool floating) const;
    bool guiCreate(const char* api, bool floating);
    bool guiSetParent(const clap_window_t* window);
    void guiDestroy();
    bool guiSetScale(double scale);
    bool guiGetSize(std::uint32_t* width, std::uint32_t* height);
    // The host sizes the editor in the skin's scale steps, its aspect kept.
    bool guiCanResize() const;
    bool guiResizeHints(clap_gui_resize_hints_t* hints) const;
    bool guiAdjustSize(std::uint32_t* width, std::uint32_t* height) const;
    bool guiSetSize(std::uint32_t width, std::uint32_t height);
    // The editor's own size change (its scale): the window only; the host is asked first unless
    // it is the one sizing.
    void resizeEditorWindow(std::int32_t width, std::int32_t height);
    bool guiShow();
    void onFd(int fd, std::uint32_t flags);
    // What the editor's view interface asks of the plug-in and its host.
    AM_EditorChangeFlags& editorChanges() { return guiChanges; }
    AM_WindowHandle editorWindowHandle() const;
    AM_PluginEditor* getEditor() const { return editor.get(); }
    // Main thread: the host's state changed under it (a preset loaded in the editor).
    void markStateDirty();
    // Main thread: after the host loaded a preset or a state, an open editor shows its name.
    void showPresetInEditor();
    AM_CLAP_View_Interface* getViewInterface() const { return viewInterface.get(); }
    bool hasHostParams() const { return hostParams != nullptr; }
    bool hasHostGui() const { return hostGui != nullptr; }
    bool checkGuiThread(const char* call) const { return checkMainThread(call); }
    void requestParamsFlush() const;
    bool requestGuiResize(std::int32_t width, std::int32_t height) const;
    void rescanParamValues() const;
    // The host's own context-menu items for a parameter (its published id): the host fills builder
    // and runs the chosen action. False when the host offers no context menu.
    bool populateHostMenu(clap_id param, const clap_context_menu_builder_t* builder) const;
    bool performHostMenu(clap_id param, clap_id action) const;
    bool isGuiTimerRegistered() const { return guiTimerRegistered; }
    int getRegisteredFd() const { return registeredFd; }

private:
    std::int32_t definitionIndex = 0;
    std::unique_ptr<Korvane_AudioMan> engine;
    std::unique_ptr<EventQueue> eventQueue;

    bool timerRegistered = false;
    clap_id timerId = CLAP_INVALID_ID;
    std::uint32_t currentEventTime = 0;
    const clap_output_events_t* outEvents = nullptr;
    std::uint32_t maxFrames = 0;

    AM_CLAP_ChangeList changes;
    AM_CLAP_EndedNotes endedNotes;
    AM_CLAP_HeldKeys heldKeys;
    std::int32_t voiceCount = 16, lastReportedVoiceCount = -1, voiceCapacity = 16;
    std::int64_t creationTime = 0;   // wall clock, seconds
    std::int64_t initTickMs = 0;     // milliseconds since system start
    std::int32_t fileParameter = -1; // "PCore":"PFile"

    AM_CLAP_Ring<HostMessage, kRingSlots> audioRing;
    AM_CLAP_Ring<HostMessage, kRingSlots> mainRing;
    AM_CLAP_Ring<GuiMessage, kGuiRingSlots> guiRing;
    std::vector<clap_id> guiHeld;   // room for every parameter, reserved in init
    AM_StartupValues startupValues; // the defaults the host is told
    bool hasViewInterface = false;  // the editor comes later
    bool lastPlaying = false;
    std::atomic<bool> callbackRequested{false};
    std::int32_t reportedLatency = 0; // what the host was last told
    bool restartRequested = false;
    std::atomic<bool> threadCheckWarned{false};
    std::pair<const clap_host_t*, const clap_host_thread_pool_t*> poolRequest{nullptr, nullptr};

    // ---- the editor ----
    void startGuiDelivery();
    void stopGuiDelivery();
    AM_EditorChangeFlags guiChanges;
    bool hostSizing = false; // inside guiSetSize
    std::unique_ptr<AM_CLAP_View_Interface> viewInterface;
    std::unique_ptr<AM_PluginEditor> editor;
    std::unique_ptr<AM_HiddenWindow> hiddenWindow;
    const clap_host_gui_t* hostGui = nullptr;
    const clap_host_posix_fd_support_t* hostFd = nullptr;
    const clap_host_context_menu_t* hostMenu = nullptr;
    bool guiTimerRegistered = false;
    clap_id guiTimerId = CLAP_INVALID_ID;
    int registeredFd = -1;
};
