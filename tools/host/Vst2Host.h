// A small VST2 host: it loads a plug-in file with dlopen, calls VSTPluginMain (or main), opens the
// effect and renders a plan the way the other hosts do: main thread the caller, processReplacing
// and effProcessEvents on an audio thread of its own, the transport from the plan's tempo map
// through audioMasterGetTime. It knows the plug-in only through our VST2 declarations
// (src/sdk/vst2/).
#pragma once

#include "ClapHost.h"
#include "sdk/vst2/vst2_types.h"

#include <atomic>
#include <functional>
#include <string>
#include <vector>

namespace khost {

class Vst2Host {
public:
    explicit Vst2Host(std::string productString = "korvane-host");
    ~Vst2Host();
    Vst2Host(const Vst2Host&) = delete;
    Vst2Host& operator=(const Vst2Host&) = delete;

    // dlopen and the entry. False with error set.
    bool load(const std::string& path, std::string& error);
    // An entry linked into the program instead of a loaded file.
    void setEntry(AEffect* (*entry)(audioMasterCallback)) { entry_ = entry; }
    // VSTPluginMain, then effOpen. False with error set (the entry gave no effect).
    bool create(std::string& error);
    void destroy(); // effClose
    void unload();  // destroy, dlclose

    AEffect* effect() const { return effect_; }
    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                       float opt = 0.0f);

    // ---- main thread ----
    bool saveState(std::string& bytes, bool program = false);
    bool loadState(const std::string& bytes, bool program = false);
    // Host index by name ("ENV1: Attack", as effGetParamName shows it) or number; -1 when none.
    VstInt32 findParam(const std::string& nameOrIndex);
    void setParam(VstInt32 index, float normalized);
    float getParam(VstInt32 index);

    // Sets the rate, resumes, renders on the audio thread, suspends. Left and right get frames each.
    bool render(const RenderPlan& plan, std::vector<float>& left, std::vector<float>& right,
                std::string& error);

    // ---- what the host answers and saw ----
    void setVersionAnswer(VstIntPtr version) { version_ = version; }
    void setProcessLevel(VstInt32 level) { processLevel_ = level; }
    void setGiveTime(bool give) { giveTime_ = give; }
    int updateDisplays() const { return updateDisplays_.load(); }
    int ioChanges() const { return ioChanges_.load(); }
    int wantMidi() const { return wantMidi_.load(); }
    int timeRequests() const { return timeRequests_.load(); }
    VstInt32 lastTimeRequest() const { return lastTimeRequest_.load(); }
    // The time answer of the next blocks (tests); the plan's tempo map fills it while rendering.
    VstTimeInfo& timeInfo() { return time_; }
    // Answers calls before the host does (editor tests): true when it answered, in result.
    using AnswerHook = std::function<bool(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                          float opt, VstIntPtr& result)>;
    void setAnswerHook(AnswerHook hook) { hook_ = std::move(hook); }

    static VstIntPtr callback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                              float opt);

private:
    VstIntPtr answer(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt);
    void audioLoop(const RenderPlan& plan, std::vector<float>& left, std::vector<float>& right);

    std::string product_;
    void* library_ = nullptr;
    AEffect* (*entry_)(audioMasterCallback) = nullptr;
    AEffect* effect_ = nullptr;
    VstIntPtr version_ = kVstVersion;
    VstInt32 processLevel_ = kVstProcessLevelUser;
    bool giveTime_ = true;
    VstTimeInfo time_{};
    AnswerHook hook_;
    std::atomic<int> updateDisplays_{0}, ioChanges_{0}, wantMidi_{0}, timeRequests_{0};
    std::atomic<VstInt32> lastTimeRequest_{0};
};

} // namespace khost
