// VST3 instances made by the factory, initialised, activated, run and destroyed on four threads
// at once, as a host that scans in parallel calls them.
#include "InstanceRounds.h"
#include "Vst3TestHost.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// One whole life of an instance. The result is true only when creation, set-up and all four blocks
// succeed and the left channel stays finite.
bool vst3InstanceLife() {
    using namespace Steinberg;
    using namespace Steinberg::Vst;
    // The factory reference is released right after the creation call, and the instance is used on
    // after that, held by its own reference.
    IPluginFactory* factory = GetPluginFactory();
    void* obj = nullptr;
    const tresult made = factory->createInstance(AM_VST3_Factory::kClassId, IComponent::iid.bytes, &obj);
    factory->release();
    if (made != kResultOk || obj == nullptr) return false;
    auto* component = static_cast<IComponent*>(obj);
    IAudioProcessor* processor = nullptr;
    // A successful query adds a second reference, so processor and component are released
    // separately at the end. On failure the pointer stays null and the whole run is skipped.
    component->queryInterface(IAudioProcessor::iid.bytes, reinterpret_cast<void**>(&processor));
    vtest::HostApp app(u"Korvane Threads Host");
    bool ok = processor != nullptr && component->initialize(&app) == kResultOk;
    if (ok) {
        ProcessSetup setup{kRealtime, kSample32, 256, 48000.0};
        // The set-up comes before activation, as VST3 demands, and a refusal here leaves the loop
        // below without a block.
        ok = processor->setupProcessing(setup) == kResultOk && component->setActive(1) == kResultOk;
        processor->setProcessing(1);
        std::vector<float> left(256), right(256);
        float* channels[2] = {left.data(), right.data()};
        vtest::ParamChanges in, outChanges;
        vtest::Events events;
        events.noteOn(0, 60, 0.8f);
        for (int block = 0; ok && block < 4; ++block) {
            AudioBusBuffers out{};
            out.numChannels = 2;
            out.channelBuffers32 = channels;
            ProcessData data{};
            data.processMode = kRealtime;
            data.symbolicSampleSize = kSample32;
            data.numSamples = 256;
            data.numOutputs = 1;
            data.outputs = &out;
            data.inputParameterChanges = &in;
            data.outputParameterChanges = &outChanges;
            data.inputEvents = &events;
            ok = processor->process(data) == kResultOk;
            // The note goes out with the first block only; the other three let it sound on.
            events.events.clear();
            for (float s : left)
                ok = ok && std::isfinite(s);
        }
        // Reached after a failed block too, so an initialised component is terminated before its
        // release.
        processor->setProcessing(0);
        component->setActive(0);
        component->terminate();
    }
    if (processor != nullptr) processor->release();
    component->release();
    return ok;
}

} // namespace

TEST(AM_PluginInstancesThreads, Vst3FactoryServesFourThreadsCreatingAndDestroyingAtOnce) {
    EXPECT_EQ(ktest::failedInstanceLives(4, 20, vst3InstanceLife), 0);
}
