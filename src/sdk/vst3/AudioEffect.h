// Our component base of a single-component VST3 instrument, in the SDK's name: the host context,
// the peer connection, the four bus lists, the process setup and the default answers of
// IComponent, IAudioProcessor, IConnectionPoint and IProcessContextRequirements. The subclass owns
// the reference count and the interface query (it sees every base sub-object).
#pragma once

#include "sdk/vst3/vst3_vst.h"

#include <string>
#include <vector>

namespace Steinberg::Vst {

class AudioEffect : public IComponent,
                    public IAudioProcessor,
                    public IConnectionPoint,
                    public IProcessContextRequirements {
public:
    struct Bus {
        std::u16string name;
        BusType busType = kMain;
        int32 channelCount = 0;
        SpeakerArrangement arrangement = SpeakerArr::kStereo;
        uint32 flags = BusInfo::kDefaultActive;
        bool active = false;
    };

    AudioEffect();
    AudioEffect(const AudioEffect&) = delete;
    AudioEffect& operator=(const AudioEffect&) = delete;

    // ---- IPluginBase ----
    tresult initialize(FUnknown* context) override;
    tresult terminate() override;

    // ---- IComponent ----
    tresult getControllerClassId(TUID classId) override;
    tresult setIoMode(IoMode) override { return kNotImplemented; }
    int32 getBusCount(MediaType type, BusDirection dir) override;
    tresult getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& bus) override;
    tresult getRoutingInfo(RoutingInfo&, RoutingInfo&) override { return kNotImplemented; }
    tresult activateBus(MediaType type, BusDirection dir, int32 index, TBool state) override;
    tresult setActive(TBool) override { return kResultOk; }

    // ---- IAudioProcessor ----
    tresult setBusArrangements(SpeakerArrangement* inputs, int32 numIns, SpeakerArrangement* outputs,
                               int32 numOuts) override;
    tresult getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement& arr) override;
    tresult canProcessSampleSize(int32 size) override {
        return size == kSample32 ? kResultTrue : kResultFalse;
    }
    uint32 getLatencySamples() override { return 0; }
    tresult setupProcessing(ProcessSetup& setup) override;
    tresult setProcessing(TBool) override { return kNotImplemented; }
    uint32 getTailSamples() override { return 0; }

    // ---- IConnectionPoint ----
    tresult connect(IConnectionPoint* other) override;
    tresult disconnect(IConnectionPoint* other) override;
    tresult notify(IMessage*) override { return kResultFalse; }

    // ---- IProcessContextRequirements ----
    uint32 getProcessContextRequirements() override { return 0; }

    FUnknown* getHostContext() const { return hostContext; }
    const ProcessSetup& getProcessSetup() const { return processSetup; }

protected:
    virtual ~AudioEffect();
    // The query of the component's own interfaces (no reference added); nullptr when none.
    void* queryBaseInterface(const TUID queriedIid);

    void addAudioInput(const char16* name, SpeakerArrangement arrangement, BusType type = kMain);
    void addAudioOutput(const char16* name, SpeakerArrangement arrangement, BusType type = kMain);
    void addEventInput(const char16* name, int32 channels);
    void removeAllBusses();
    std::vector<Bus>* busList(MediaType type, BusDirection dir);

    ProcessSetup processSetup{};

private:
    FUnknown* hostContext = nullptr;  // referenced
    IConnectionPoint* peer = nullptr; // referenced
    std::vector<Bus> audioInputs, audioOutputs, eventInputs, eventOutputs;
};

// The channel count of an arrangement: its speaker bits.
int32 channelCountOf(SpeakerArrangement arrangement);

} // namespace Steinberg::Vst
