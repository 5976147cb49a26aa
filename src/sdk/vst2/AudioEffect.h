// Our VST 2.4 plug-in base in the SDK's names: AudioEffect holds the effect record and turns the
// host's dispatcher opcodes and process calls into virtual operations; AudioEffectX adds the 2.x
// operations and the thin host-call wrappers (getTimeInfo, ioChanged, updateDisplay, canHostDo,
// wantEvents, the arrangement helpers). Unknown opcodes answer 0.
//
// Checks. Every entry checks its state before it reaches the subclass: processing only between
// resume and suspend, nothing after close (the record outlives the object and answers 0), and no
// host null pointer where the call needs one. A refused call is counted and handed to
// reportBadCall with its name and value; the subclass logs it.
//
// Threads: the host calls processReplacing, processDoubleReplacing, process, setParameter,
// getParameter and effProcessEvents on its audio thread, everything else on its main thread.
#pragma once

#include "sdk/vst2/vst2_types.h"

#include <atomic>
#include <cstdint>

class AudioEffect {
public:
    AudioEffect(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams);
    virtual ~AudioEffect();
    AudioEffect(const AudioEffect&) = delete;
    AudioEffect& operator=(const AudioEffect&) = delete;

    AEffect* getAeffect() { return cEffect; }
    // The object behind a record; nullptr once closed or for a record that is not ours.
    static AudioEffect* of(AEffect* effect);

    // ---- what the host reaches through the dispatcher and the process slots ----
    virtual VstIntPtr dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt);
    virtual void open() {}
    virtual void close() {}
    virtual void suspend() {}
    virtual void resume() {}
    virtual void setSampleRate(float rate) { sampleRate = rate; }
    virtual void setBlockSize(VstInt32 size) { blockSize = size; }
    virtual void processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) = 0;
    virtual void processDoubleReplacing(double** /*inputs*/, double** /*outputs*/,
                                        VstInt32 /*sampleFrames*/) {}
    // The deprecated accumulating form: adds into the outputs.
    virtual void process(float** /*inputs*/, float** /*outputs*/, VstInt32 /*sampleFrames*/) {}
    virtual void setParameter(VstInt32 /*index*/, float /*value*/) {}
    virtual float getParameter(VstInt32 /*index*/) { return 0.0f; }
    virtual void setProgram(VstInt32 program) { curProgram = program; }
    virtual VstInt32 getProgram() { return curProgram; }
    virtual void setProgramName(char* /*name*/) {}
    virtual void getProgramName(char* name) { *name = 0; }
    virtual void getParameterLabel(VstInt32 /*index*/, char* label) { *label = 0; }
    virtual void getParameterDisplay(VstInt32 /*index*/, char* text) { *text = 0; }
    virtual void getParameterName(VstInt32 /*index*/, char* text) { *text = 0; }
    virtual VstInt32 getChunk(void** data, bool /*isPreset*/) {
        *data = nullptr;
        return 0;
    }
    virtual VstInt32 setChunk(void* /*data*/, VstInt32 /*byteSize*/, bool /*isPreset*/) { return 0; }

    // ---- the record ----
    void setUniqueID(VstInt32 id) { cEffect->uniqueID = id; }
    void setNumInputs(VstInt32 n) { cEffect->numInputs = n; }
    void setNumOutputs(VstInt32 n) { cEffect->numOutputs = n; }
    void setNumParams(VstInt32 n) { cEffect->numParams = numParams = n; }
    void setNumPrograms(VstInt32 n) { cEffect->numPrograms = numPrograms = n; }
    void setInitialDelay(VstInt32 delay) { cEffect->initialDelay = delay; }
    void setVersion(VstInt32 version) { cEffect->version = version; }
    void canProcessReplacing(bool on) { setFlag(effFlagsCanReplacing, on); }
    void canDoubleReplacing(bool on) { setFlag(effFlagsCanDoubleReplacing, on); }
    void programsAreChunks(bool on) { setFlag(effFlagsProgramChunks, on); }
    void setHasEditor(bool on) { setFlag(effFlagsHasEditor, on); }

    // ---- host ----
    bool hasHost() const { return audioMaster != nullptr; }
    // The host's VST version; 0 without a host.
    VstInt32 getMasterVersion();
    float getSampleRate() const { return sampleRate; }
    VstInt32 getBlockSize() const { return blockSize; }
    bool isResumed() const { return resumed.load(std::memory_order_acquire); }
    // Calls the host refused so far (strict hosts expect none).
    int badCallCount() const { return badCalls.load(std::memory_order_relaxed); }

protected:
    // A refused call: its name and the offending value. Any thread; the default only counts.
    virtual void reportBadCall(const char* call, long long value);
    void badCall(const char* call, long long value);
    VstIntPtr callHost(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt);
    void setFlag(VstInt32 flag, bool on) {
        cEffect->flags = on ? (cEffect->flags | flag) : (cEffect->flags & ~flag);
    }

    audioMasterCallback audioMaster = nullptr;
    AEffect* cEffect = nullptr; // outlives this object (see of)
    float sampleRate = 44100.0f;
    VstInt32 blockSize = 1024;
    VstInt32 numPrograms = 0;
    VstInt32 numParams = 0;
    VstInt32 curProgram = 0;

private:
    static VstIntPtr dispatchEffectClass(AEffect* e, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                                         void* ptr, float opt);
    static void processClass(AEffect* e, float** inputs, float** outputs, VstInt32 frames);
    static void processReplacingClass(AEffect* e, float** inputs, float** outputs, VstInt32 frames);
    static void processDoubleReplacingClass(AEffect* e, double** inputs, double** outputs, VstInt32 frames);
    static void setParameterClass(AEffect* e, VstInt32 index, float value);
    static float getParameterClass(AEffect* e, VstInt32 index);
    // False (reported) when the block must not run: suspended, or host null pointers.
    template <typename T> bool mayProcess(const char* call, T** outputs, VstInt32 frames);

    std::atomic<bool> resumed{false};
    std::atomic<int> badCalls{0};
};

class AudioEffectX : public AudioEffect {
public:
    AudioEffectX(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams)
        : AudioEffect(audioMaster, numPrograms, numParams) {}

    VstIntPtr dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) override;

    // ---- 2.x operations ----
    virtual VstInt32 processEvents(VstEvents* /*events*/) { return 0; }
    virtual bool canParameterBeAutomated(VstInt32 index) { return index >= 0 && index < numParams; }
    virtual bool getProgramNameIndexed(VstInt32 /*category*/, VstInt32 /*index*/, char* /*text*/) {
        return false;
    }
    virtual bool getInputProperties(VstInt32 /*index*/, VstPinProperties* /*properties*/) { return false; }
    virtual bool getOutputProperties(VstInt32 /*index*/, VstPinProperties* /*properties*/) { return false; }
    virtual bool setSpeakerArrangement(VstSpeakerArrangement* /*input*/, VstSpeakerArrangement* /*output*/) {
        return false;
    }
    virtual bool getSpeakerArrangement(VstSpeakerArrangement** input, VstSpeakerArrangement** output) {
        *input = *output = nullptr;
        return false;
    }
    virtual VstInt32 getPlugCategory() { return kPlugCategUnknown; }
    virtual bool getEffectName(char* /*name*/) { return false; }
    virtual bool getVendorString(char* /*text*/) { return false; }
    virtual bool getProductString(char* /*text*/) { return false; }
    virtual VstInt32 getVendorVersion() { return 0; }
    virtual VstInt32 canDo(char* /*text*/) { return 0; }
    virtual VstInt32 startProcess() { return 0; }
    virtual VstInt32 stopProcess() { return 0; }
    virtual void inputConnected(VstInt32 /*index*/, bool /*state*/) {}
    virtual void outputConnected(VstInt32 /*index*/, bool /*state*/) {}
    virtual VstInt32 getVstVersion() { return kVstVersion; }

    // ---- the record ----
    void isSynth(bool on) { setFlag(effFlagsIsSynth, on); }
    void noTail(bool on) { setFlag(effFlagsNoSoundInStop, on); }

    // ---- host calls ----
    // The host's time information for the requested fields, or nullptr.
    VstTimeInfo* getTimeInfo(VstInt32 filter);
    bool ioChanged();
    bool updateDisplay();
    VstInt32 canHostDo(char* text);
    bool wantEvents(VstInt32 filter = 1);
    VstInt32 getCurrentProcessLevel();
    // Into a buffer of at least kVstMaxProductStrLen bytes; false when the host has none.
    bool getHostProductString(char* text);
    // Tells the host of an edit the plug-in made itself (the value is already applied).
    void setParameterAutomated(VstInt32 index, float value);
    bool beginEdit(VstInt32 index);
    bool endEdit(VstInt32 index);
    // Asks the host to resize the editor's frame; true when it did.
    bool sizeWindow(VstInt32 width, VstInt32 height);

    // ---- speaker arrangements (memory helpers, no host call) ----
    static constexpr VstInt32 kMaxArrangementChannels = 64;
    // A fresh zeroed arrangement of channels speakers (at most kMaxArrangementChannels); an old one is freed.
    bool allocateArrangement(VstSpeakerArrangement** arrangement, VstInt32 channels);
    bool deallocateArrangement(VstSpeakerArrangement** arrangement);
    // A copy of from in *to; false for a count outside 0..kMaxArrangementChannels.
    bool matchArrangement(VstSpeakerArrangement** to, const VstSpeakerArrangement* from);
};
