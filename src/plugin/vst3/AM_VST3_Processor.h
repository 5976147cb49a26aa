// The VST3 instrument: one object that is both the audio processor and the edit controller. It
// owns the engine root (created in initialize, deleted in terminate) and answers the component,
// processor, controller, MIDI-mapping and unit interfaces.
//
// Threads. process runs on the host's audio thread. Every other call may come from any other
// thread (hosts such as Ardour make controller and component calls from threads of their own):
// those calls are answered the same from every thread and run one at a time under the
// controller lock, which process never takes. A controller call that arrives on the audio thread
// only tries the lock and goes on without it rather than wait. Each entry checks the life-cycle
// state and logs a bad call with its name. Restart requests are collected atomically and never
// passed to the host from inside one of its calls, nor while we hold the controller lock (a host
// may hold its own lock there and wait for ours): they go on the tick of the host's run loop (the
// component handler's or the host context's), or, without one, from a thread of our own once no
// controller call runs. The host's calls, that tick and that thread also pump the engine's timer
// service, since no message loop drives it.
//
// Parameter ids: 0..99999 published index, 100000 + internal index, 200000 + controller x 16 +
// channel for the MIDI mapping (controllers 0..129), 400000 bypass, 400001 program.
//
// Files: AM_VST3_Processor.cpp (life cycle, buses, setup, engine messages),
// AM_VST3_ProcessorProcess.cpp (the process call), AM_VST3_ProcessorState.cpp (state),
// AM_VST3_ProcessorParams.cpp (parameters, MIDI mapping, units and the program list).
#pragma once

#include "engine/AM_MidiQueue.h"
#include "params/AM_ParaManEngine.h"
#include "plugin/AM_EditorChangeFlags.h"
#include "plugin/AM_HostParameters.h"
#include "plugin/vst3/AM_VST3_RestartThread.h"
#include "plugin/vst3/AM_VST3_RestartTimer.h"
#include "presetfile/AM_HostStateCheck.h"
#include "sdk/vst3/AudioEffect.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class AM_VST3_ViewInterface;
class Korvane_AudioMan;
struct ParameterInfo;

class AM_VST3_Processor : public Steinberg::Vst::AudioEffect,
                          public Steinberg::Vst::IEditController,
                          public Steinberg::Vst::IMidiMapping,
                          public Steinberg::Vst::IUnitInfo,
                          public AM_ParameterChangeListener {
public:
    using tresult = Steinberg::tresult;
    using int32 = Steinberg::int32;
    using uint32 = Steinberg::uint32;
    using ParamID = Steinberg::Vst::ParamID;
    using ParamValue = Steinberg::Vst::ParamValue;

    static constexpr ParamID kInternalBase = 100000;
    static constexpr ParamID kMidiMapBase = 200000;
    static constexpr int32 kMidiControllers = 130, kMidiChannels = 16;
    static constexpr int32 kMidiMapCount = kMidiControllers * kMidiChannels; // 2080
    static constexpr ParamID kBypassId = 400000;
    static constexpr ParamID kProgramId = 400001;
    // The name of the program list's entry for a sound that is none of the programs.
    static constexpr const char* kNoProgramName = "(none)";
    static constexpr int32 kChangeSlots = 1024;
    // Host parameter points one block may hold for the chunks they fall in; beyond, points apply
    // at the block's start.
    static constexpr int32 kPointSlots = 2048;
    // The largest state we accept, checked before anything is allocated (the reasons are the bound's).
    static constexpr std::int64_t kMaxStateBytes =
        static_cast<std::int64_t>(AM_HostStateCheck::kMaxStateBytes);

    explicit AM_VST3_Processor(std::int32_t pluginId);

    // ---- FUnknown (one count for every interface part) ----
    tresult queryInterface(const Steinberg::TUID queriedIid, void** obj) override;
    uint32 addRef() override;
    uint32 release() override;

    // ---- IPluginBase (also reached as IEditController's) ----
    tresult initialize(Steinberg::FUnknown* context) override;
    tresult terminate() override;

    // ---- IComponent ----
    tresult setActive(Steinberg::TBool state) override;
    tresult setState(Steinberg::IBStream* state) override;
    tresult getState(Steinberg::IBStream* state) override;

    // ---- IAudioProcessor ----
    tresult setBusArrangements(Steinberg::Vst::SpeakerArrangement* inputs, int32 numIns,
                               Steinberg::Vst::SpeakerArrangement* outputs, int32 numOuts) override;
    uint32 getLatencySamples() override;
    tresult setupProcessing(Steinberg::Vst::ProcessSetup& setup) override;
    tresult process(Steinberg::Vst::ProcessData& data) override;
    // The process call itself, exported by name.
    __attribute__((visibility("default"))) tresult VST3Process(Steinberg::Vst::ProcessData& data);

    // ---- IEditController ----
    tresult setComponentState(Steinberg::IBStream*) override;
    int32 getParameterCount() override;
    tresult getParameterInfo(int32 paramIndex, Steinberg::Vst::ParameterInfo& info) override;
    tresult getParamStringByValue(ParamID id, ParamValue valueNormalized,
                                  Steinberg::Vst::String128 string) override;
    tresult getParamValueByString(ParamID id, Steinberg::Vst::TChar* string,
                                  ParamValue& valueNormalized) override;
    ParamValue normalizedParamToPlain(ParamID id, ParamValue valueNormalized) override;
    ParamValue plainParamToNormalized(ParamID id, ParamValue plainValue) override;
    ParamValue getParamNormalized(ParamID id) override;
    tresult setParamNormalized(ParamID id, ParamValue value) override;
    tresult setComponentHandler(Steinberg::Vst::IComponentHandler* handler) override;
    Steinberg::IPlugView* createView(Steinberg::FIDString name) override;

    // ---- IMidiMapping ----
    tresult getMidiControllerAssignment(int32 busIndex, Steinberg::int16 channel,
                                        Steinberg::Vst::CtrlNumber controller, ParamID& id) override;

    // ---- IUnitInfo ----
    int32 getUnitCount() override;
    tresult getUnitInfo(int32 unitIndex, Steinberg::Vst::UnitInfo& info) override;
    int32 getProgramListCount() override;
    tresult getProgramListInfo(int32 listIndex, Steinberg::Vst::ProgramListInfo& info) override;
    tresult getProgramName(Steinberg::Vst::ProgramListID listId, int32 programIndex,
                           Steinberg::Vst::String128 name) override;
    tresult getProgramInfo(Steinberg::Vst::ProgramListID, int32, Steinberg::CString,
                           Steinberg::Vst::String128) override {
        return Steinberg::kNotImplemented;
    }
    tresult hasProgramPitchNames(Steinberg::Vst::ProgramListID, int32) override {
        return Steinberg::kNotImplemented;
    }
    tresult getProgramPitchName(Steinberg::Vst::ProgramListID, int32, Steinberg::int16,
                                Steinberg::Vst::String128) override {
        return Steinberg::kNotImplemented;
    }
    Steinberg::Vst::UnitID getSelectedUnit() override { return 0; }
    tresult selectUnit(Steinberg::Vst::UnitID unitId) override;
    tresult getUnitByBus(Steinberg::Vst::MediaType, Steinberg::Vst::BusDirection, int32, int32,
                         Steinberg::Vst::UnitID& unitId) override;
    tresult setUnitProgramData(int32, int32, Steinberg::IBStream*) override {
        return Steinberg::kNotImplemented;
    }

    // ---- AM_ParameterChangeListener (audio thread, during process) ----
    void parameterChanged(std::int32_t index, float value) override;

    // ---- the engine's notifications (any thread) ----
    static void handleAudioManCallback(std::int32_t kind, std::int32_t index, void* user,
                                       std::int32_t value2);

    // The editor's view asks for these (main thread); the flags are marked on any thread.
    Steinberg::Vst::IComponentHandler* getComponentHandler() const { return componentHandler; }
    AM_EditorChangeFlags& editorChanges() { return changedForEditor; }
    AM_VST3_ViewInterface* getView() const { return view; }
    // The editor loaded or saved a preset (GUI thread): the program of that name, or the entry for no
    // program, becomes the current one, and the host is told (an edit of the program parameter, and
    // the program list's notice when its component handler takes one).
    void presetLoadedInEditor(const char* name);
    // The editor's tick on the host's run loop (its main thread): for a host that offered no run loop
    // to the processor, the engine's idle work (learned controllers) and pending restarts go from here.
    void viewTick();
    // For tests and the bundle's own checks.
    Korvane_AudioMan* getEngine() const { return engine.get(); }
    bool areProgramsOff() const { return programsOff; }
    std::int32_t getCurrentProgram() const { return currentProgram.load(std::memory_order_relaxed); }
    std::uint8_t getMidiMapValue(int32 offset) const {
        return midiMap[static_cast<std::size_t>(offset)].load(std::memory_order_relaxed);
    }
    std::int32_t pendingRestartFlags() const { return pendingRestart.load(); }

protected:
    ~AM_VST3_Processor() override;

private:
    // ---- life cycle ----
    void createAudioMan();
    void deleteAudioMan();
    void tellHostName();
    // A call other than process, held for its whole run: the controller lock (none on the audio
    // thread), the timer pump and pending restart flags; false (logged with the call's
    // name) when the call must not run because the engine it needs is missing.
    class ControllerCall {
    public:
        ControllerCall(AM_VST3_Processor& processor, const char* call, bool needsEngine);
        // The outermost call of a host without a run loop wakes the restart thread.
        ~ControllerCall();
        ControllerCall(const ControllerCall&) = delete;
        ControllerCall& operator=(const ControllerCall&) = delete;
        explicit operator bool() const { return ok; }

    private:
        AM_VST3_Processor& processor;
        std::unique_lock<std::recursive_mutex> lock;
        bool ok = true;
    };
    void requestRestart(std::int32_t flags);
    // When no controller call runs: the engine's timers (pumpEngine, the host's main thread only),
    // then the pending flags to the host, called without the controller lock. From the host's
    // run-loop tick or the restart thread.
    void deliverPendingRestart(bool pumpEngine);
    static void restartTick(void* self) {
        static_cast<AM_VST3_Processor*>(self)->deliverPendingRestart(true);
    }
    static void restartRound(void* self) {
        static_cast<AM_VST3_Processor*>(self)->deliverPendingRestart(false);
    }

    // ---- processing (AM_VST3_ProcessorProcess.cpp) ----
    void applyParameterChanges(Steinberg::Vst::ProcessData& data);
    void applyParameterChange(ParamID id, ParamValue value, int32 sampleOffset);
    // The waiting points whose host frame falls before end on the rendered timeline (a host frame
    // t falls on t + delay), in order; all of them when end is the largest value.
    void applyPointsBefore(std::uint32_t end, std::uint32_t delay);
    void applyEvents(Steinberg::Vst::ProcessData& data);
    void applyTransport(Steinberg::Vst::ProcessData& data);
    void renderAudio(Steinberg::Vst::ProcessData& data);

    // ---- parameters (AM_VST3_ProcessorParams.cpp) ----
    bool isProgramId(ParamID id) const { return !programsOff && id == kProgramId; }
    // The program list is the current bank's programs and, last, the entry for a sound that is none
    // of them (a preset of the user's loaded or saved in the editor); without programs its one entry
    // is the current sound. The program parameter has one step per entry.
    std::int32_t programCount() const;
    // The index of the entry for no program; -1 without programs.
    std::int32_t noProgram() const;
    std::int32_t programOfNormalized(double normalized) const;
    double normalizedOfProgram(std::int32_t program) const;
    // The name the program list gives the program ("Program n" when it has none).
    std::string programName(std::int32_t program) const;
    static bool isMidiMapId(ParamID id) { return id >= kMidiMapBase && id < kMidiMapBase + kMidiMapCount; }
    const ParameterInfo* publishedRecord(ParamID id) const;
    void applyMidiMapping(ParamID id, ParamValue normalized, int32 sampleOffset, bool fromProcess);

    std::atomic<std::int32_t> refCount{1};
    std::unique_ptr<Korvane_AudioMan> engine;
    AM_StartupValues startupValues; // the defaults the host is told
    std::int32_t pluginId = 0;
    std::int32_t renderMode = -1;
    std::atomic<bool> logLatency{false};
    std::int64_t creationTime = 0; // wall clock, whole seconds
    bool initialized = false;
    // Set by controller calls of any thread, read by process.
    std::atomic<bool> active{false};
    std::atomic<bool> setUp{false};
    std::recursive_mutex controllerMutex;
    std::int32_t controllerDepth = 0; // controller calls running (under the controller lock)
    AM_VST3_RestartTimer restartTimer{&AM_VST3_Processor::restartTick, this};
    AM_VST3_RestartThread restartThread{&AM_VST3_Processor::restartRound, this};
    std::thread::id creatingThread;
    std::atomic<bool> otherThreadLogged{false};
    // A host may process on a thread of a pool (Ardour): said once per activation.
    std::atomic<bool> secondAudioThreadLogged{false};
    // The editor's last tick (steady clock): while it ticks, the engine's idle work goes with it.
    std::atomic<std::chrono::steady_clock::rep> lastViewTick{0};
    bool viewTickedRecently() const;
    std::atomic<std::thread::id> audioThread{}; // the last thread in process

    struct Change {
        std::int32_t index = 0;
        float value = 0.0f;
    };
    std::array<Change, kChangeSlots> changes{};
    std::int32_t changeCount = 0;

    // The host's parameter points of the running block, sorted by offset (stable: the host's order
    // within one offset), applied chunk by chunk as the engine renders (audio thread).
    struct ParameterPoint {
        ParamID id = 0;
        int32 offset = 0;
        ParamValue value = 0.0;
    };
    class PointDispatch : public AM_MidiDispatchListener {
    public:
        explicit PointDispatch(AM_VST3_Processor& p) : processor(p) {}
        void midiDispatched(std::uint32_t, std::uint32_t end, std::uint32_t delay, std::int32_t) override {
            processor.applyPointsBefore(end, delay);
        }

    private:
        AM_VST3_Processor& processor;
    };
    std::array<ParameterPoint, kPointSlots> points{};
    std::int32_t pointCount = 0, pointsApplied = 0;
    PointDispatch pointDispatch{*this};

    Steinberg::Vst::IComponentHandler* componentHandler = nullptr;
    bool lastPlaying = false;
    std::atomic<std::int32_t> currentProgram{0};
    std::array<std::atomic<std::uint8_t>, kMidiMapCount> midiMap{};
    std::atomic<std::int32_t> pendingRestart{0};
    Steinberg::Vst::SpeakerArrangement mainInputArrangement = Steinberg::Vst::SpeakerArr::kStereo;
    Steinberg::Vst::SpeakerArrangement sideChainArrangement = Steinberg::Vst::SpeakerArr::kStereo;
    Steinberg::Vst::SpeakerArrangement outputArrangement = Steinberg::Vst::SpeakerArr::kStereo;
    bool programsOff = false;
    bool bypassed = false;
    AM_EditorChangeFlags changedForEditor;
    // Automatable values the engine set on its own (a learned controller): the next block reports
    // them in its output parameter changes, so the host's view follows.
    AM_EditorChangeFlags changedForHost;
    // When the engine last set each of them on its own (steady clock, ns): a host passes the values
    // a processor reported on to its controller (Ardour does, later and rounded), and such an echo
    // of an older value must not undo the newer one a learned controller set since.
    std::unique_ptr<std::atomic<std::int64_t>[]> ownChangeAt;
    std::int32_t ownChangeCount = 0;
    static constexpr std::int64_t kEchoWindowNs = 500'000'000;
    void noteOwnChange(std::int32_t index);
    bool isEchoOfOwnChange(std::int32_t index, double normalized) const;
    AM_VST3_ViewInterface* view = nullptr; // one reference is ours
};

// The class the factory makes: the plug-in id in its name, nothing else changed.
class AM_VST3_Processor_TpQ4 : public AM_VST3_Processor {
public:
    AM_VST3_Processor_TpQ4();

protected:
    ~AM_VST3_Processor_TpQ4() override = default;
};
