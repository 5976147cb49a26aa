// The VST2 instrument: one AudioEffectX that owns the product's engine root and translates every
// VST2 call into engine calls: start-up, block processing, MIDI input, parameters, the one
// program and its name, state chunks, speaker arrangements, suspend and resume, sample rate and
// latency. AM_VST_Edit (AM_VST_Edit.h, the object VSTPluginMain makes) adds the editor.
//
// Host parameter indexes: below 10000 a published parameter number, from 10000 on an internal
// parameter index plus 10000.
//
// Threads. processReplacing, processEvents, setParameter and getParameter run on the host's
// audio thread, the rest on its main thread (the thread that created the plug-in); main-thread
// dispatcher calls pump the engine's timer service, since no message loop drives it. The block
// counter and the render-mode check flag cross between the two and are atomics.
//
// Files: AM_VST_base.cpp (construction, life cycle, host texts, engine notifications),
// AM_VST_baseProcess.cpp (blocks, MIDI), AM_VST_baseParams.cpp (parameters and the program),
// AM_VST_baseState.cpp (chunks, pins and speaker arrangements), AM_VST2_Main.cpp (the entry).
#pragma once

#include "plugin/AM_EditorChangeFlags.h"
#include "presetfile/AM_HostStateCheck.h"
#include "sdk/vst2/AudioEffect.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

class Korvane_AudioMan;
struct ParameterInfo;

class AM_VST_base : public AudioEffectX {
public:
    static constexpr VstInt32 kInternalBase = 10000;
    static constexpr std::int32_t kBuildNumber = 13510;
    // The largest chunk we accept (the reasons are the bound's).
    static constexpr VstInt32 kMaxChunkBytes = static_cast<VstInt32>(AM_HostStateCheck::kMaxStateBytes);

    explicit AM_VST_base(audioMasterCallback audioMaster);
    ~AM_VST_base() override;

    // ---- AudioEffect(X) ----
    VstIntPtr dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) override;
    void suspend() override;
    void resume() override;
    void setSampleRate(float rate) override;
    void setBlockSize(VstInt32 size) override;
    void processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) override;
    void processDoubleReplacing(double** inputs, double** outputs, VstInt32 sampleFrames) override;
    void setParameter(VstInt32 index, float value) override;
    float getParameter(VstInt32 index) override;
    void setProgram(VstInt32 program) override;
    void setProgramName(char* name) override;
    void getProgramName(char* name) override;
    void showProgramName(const char* stored, char* name);
    void getParameterLabel(VstInt32 index, char* label) override;
    void getParameterDisplay(VstInt32 index, char* text) override;
    void getParameterName(VstInt32 index, char* text) override;
    VstInt32 getChunk(void** data, bool isPreset) override;
    VstInt32 setChunk(void* data, VstInt32 byteSize, bool isPreset) override;
    bool getProgramNameIndexed(VstInt32 category, VstInt32 index, char* text) override;
    bool getInputProperties(VstInt32 index, VstPinProperties* properties) override;
    bool getOutputProperties(VstInt32 index, VstPinProperties* properties) override;
    bool setSpeakerArrangement(VstSpeakerArrangement* input, VstSpeakerArrangement* output) override;
    bool getSpeakerArrangement(VstSpeakerArrangement** input, VstSpeakerArrangement** output) override;
    VstInt32 processEvents(VstEvents* events) override;
    VstInt32 startProcess() override;
    VstInt32 stopProcess() override;
    bool getEffectName(char* name) override;
    bool getVendorString(char* text) override;
    bool getProductString(char* text) override;
    VstInt32 getVendorVersion() override;
    VstInt32 canDo(char* text) override;
    VstInt32 getPlugCategory() override;

    // ---- its own ----
    static void audioManHostCallback(std::int32_t kind, std::int32_t index, void* user, std::int32_t value2);
    // The deprecated accumulating entry: renders like processReplacing and adds into the outputs.
    void process(float** inputs, float** outputs, VstInt32 sampleFrames) override;
    // Stores the name (cut to 63 characters) and asks the host to show it.
    virtual void applyProgramName(const char* name);
    void inputConnected(VstInt32 index, bool state) override;
    void outputConnected(VstInt32 index, bool state) override;
    // The library's folder text into buffer (at least 512 bytes); returns the position after its zero.
    virtual char* copyDllFolder(char* buffer);
    // The folder computed afresh into a caller's 512-byte buffer.
    virtual void getDllFolder(char* buffer);
    // The library's file name (the second half of the path buffer).
    virtual const char* getDllFolderTail();

    // The block entry the library exports by name.
    __attribute__((visibility("default"))) void processReplacing13510(float** inputs, float** outputs,
                                                                      VstInt32 sampleFrames);

    // Parameters the engine changed, for the editor's next tick (marked on any thread).
    AM_EditorChangeFlags& editorChanges() { return changedForEditor; }
    // For tests.
    Korvane_AudioMan* getEngine() const { return engine.get(); }
    std::int64_t getBlockCounter() const { return blockCounter.load(std::memory_order_relaxed); }
    bool isRenderModeCheckPending() const { return renderModeCheck.load(std::memory_order_relaxed); }
    std::int32_t getKeyStateParameter() const { return keyStateParameter; }
    bool isForcedStereo() const { return forceStereo; }
    const char* storedProgramName() const { return programName; }
    // Moves the creation time ms milliseconds into the past (tests of the recall window).
    void ageForTests(std::int64_t ms) { creationTimeMs -= ms; }

protected:
    void reportBadCall(const char* call, long long value) override;
    // After the base handling of every engine notification (any thread): the subclass's kinds.
    virtual void onEngineNotification(std::int32_t kind, std::int32_t index) { (void)kind, (void)index; }
    // The host chose a program or restored a state (main thread): an open editor shows it.
    virtual void onProgramLoaded() {}

private:
    const ParameterInfo* recordOfHostIndex(VstInt32 index);
    // The current value's text as every format shows it, split into number and unit (each
    // kParameterText bytes).
    void unitText(const ParameterInfo& info, char* number, char* unit);
    void setupChannels();
    void renderFloat(float** inputs, float** outputs, VstInt32 frames);
    void applyTime();
    // The thread that drives the engine's timers: the creating one until the host's editor idle
    // arrives, then the idle's (hosts such as Ardour run the editor on a thread of its own).
    bool onTimerThread() const {
        return std::this_thread::get_id() == timerThread.load(std::memory_order_relaxed);
    }
    void allocateScratch(VstInt32 frames);

    std::unique_ptr<Korvane_AudioMan> engine;
    char programName[64] = {};
    char dllPath[512] = {};
    std::int64_t creationTimeMs = 0; // steady clock
    std::atomic<std::int64_t> blockCounter{0};
    bool synth = true;
    std::atomic<bool> surroundAware{false};
    std::atomic<bool> renderModeCheck{false};
    bool forceStereo = false;
    VstSpeakerArrangement* inputArrangement = nullptr;
    VstSpeakerArrangement* outputArrangement = nullptr;
    std::array<std::uint8_t, 16> inputPins{};
    std::array<std::uint8_t, 16> outputPins{};
    std::int32_t keyStateParameter = -1;
    std::uint8_t previousKeyState[16] = {};
    const std::thread::id creatorThread;
    std::atomic<std::thread::id> timerThread;
    std::atomic<int> notifyDepth{0};
    bool surroundLogged = false;

    // Float buffers for the double and the accumulating entries, sized on the main thread.
    VstInt32 scratchFrames = 0;
    std::vector<float> scratch; // 4 channels x scratchFrames: two outputs, two inputs
    AM_EditorChangeFlags changedForEditor;
};
