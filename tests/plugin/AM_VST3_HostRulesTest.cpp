// What real VST3 hosts hold the processor to: process calls of no samples and missing buffers,
// controller and component calls from threads other than the creating one, and every point of
// an incoming parameter queue.
#include "Vst3TestHost.h"
#include "engineroot/Korvane_AudioMan.h"
#include "params/AM_ParaMan.h"
#include "params/ParameterInfo.h"
#include "support/AudioThreadChecker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace vtest;

namespace {

tresult processBuffers(Instance& p, int32 frames, AudioBusBuffers* outputs, int32 outputCount) {
    ProcessData data{};
    data.processMode = kRealtime;
    data.symbolicSampleSize = kSample32;
    data.numSamples = frames;
    data.numOutputs = outputCount;
    data.outputs = outputs;
    data.inputParameterChanges = &p.in;
    data.outputParameterChanges = &p.outChanges;
    data.inputEvents = &p.events;
    const tresult r = p.processor->process(data);
    p.in.clear();
    p.events.events.clear();
    return r;
}

double energyOf(const std::vector<float>& samples, std::size_t from, std::size_t to) {
    double sum = 0.0;
    for (std::size_t i = from; i < to; ++i)
        sum += static_cast<double>(samples[i]) * samples[i];
    return sum;
}

// The published id of an engine parameter.
ParamID publishedId(Instance& p, const char* module, const char* name) {
    Korvane_AudioMan& engine = *p.object().getEngine();
    const std::int32_t index = engine.getParameter(module, name);
    EXPECT_GE(index, 0) << module << ":" << name;
    return static_cast<ParamID>(engine.getPublishedIndex(index));
}

} // namespace

// Hosts send blocks of no samples (often without buffers) to deliver parameter changes while
// stopped: the block applies its changes and events and writes into no buffer, least of all the
// previous block's, which the host may have freed.
TEST(AM_VST3_Process, BlocksOfNoSamplesTouchNoBuffer) {
    Instance p;
    const ParamID attack = publishedId(p, "ENV1", "Atk");
    {
        auto left = std::make_unique<float[]>(512), right = std::make_unique<float[]>(512);
        float* channels[2] = {left.get(), right.get()};
        AudioBusBuffers out{};
        out.numChannels = 2;
        out.channelBuffers32 = channels;
        ASSERT_EQ(processBuffers(p, 512, &out, 1), kResultOk);
    } // freed by the host
    p.in.add(attack, 0.25);
    EXPECT_EQ(processBuffers(p, 0, nullptr, 0), kResultOk);
    EXPECT_NEAR(p.controller->getParamNormalized(attack), 0.25, 1e-4);

    float* nulls[2] = {nullptr, nullptr};
    AudioBusBuffers nullChannels{};
    nullChannels.numChannels = 2;
    nullChannels.channelBuffers32 = nulls;
    AudioBusBuffers noTable{};
    noTable.numChannels = 2;
    for (int32 frames : {0, 64, 300}) {
        EXPECT_EQ(processBuffers(p, frames, nullptr, 0), kResultOk) << frames;
        EXPECT_EQ(processBuffers(p, frames, nullptr, 1), kResultOk) << frames;
        EXPECT_EQ(processBuffers(p, frames, &nullChannels, 1), kResultOk) << frames;
        EXPECT_EQ(processBuffers(p, frames, &noTable, 1), kResultOk) << frames;
    }
    // A note sent in a block of no samples sounds in the next blocks.
    p.events.noteOn(0, 60, 0.9f);
    processBuffers(p, 0, nullptr, 0);
    double sum = 0.0;
    for (int b = 0; b < 8; ++b) {
        p.run(256);
        sum += energyOf(p.left, 0, 256);
    }
    EXPECT_GT(sum, 1e-3);
}

// Ardour makes controller and component calls from threads of its own: every answer is the one
// the creating thread gets, and a set, save and restore from another thread keeps every value.
TEST(AM_VST3_Threads, CallsFromAnotherThreadAnswerAsFromTheCreatingOne) {
    Instance p;
    const ParamID transpose = publishedId(p, "VCC", "Trsp");
    struct Answers {
        ParamValue toNormalized = -1.0, toPlain = -1.0, normalized = -1.0;
        std::string text;
        tresult active = -1, inactive = -1, arrangement = -1, stateRead = -1;
        uint32 latency = 12345;
        std::string state;
    };
    auto ask = [&](Answers& a) {
        a.toNormalized = p.controller->plainParamToNormalized(transpose, 12.0);
        a.toPlain = p.controller->normalizedParamToPlain(transpose, 0.75);
        a.normalized = p.controller->getParamNormalized(transpose);
        String128 text{};
        p.controller->getParamStringByValue(transpose, 0.75, text);
        a.text = utf8Of(text);
        a.latency = p.processor->getLatencySamples();
        a.inactive = p.component->setActive(0);
        SpeakerArrangement stereo = SpeakerArr::kStereo;
        a.arrangement = p.processor->setBusArrangements(nullptr, 0, &stereo, 1);
        a.active = p.component->setActive(1);
        MemoryStream out;
        a.stateRead = p.component->getState(&out);
        a.state = out.bytes;
    };
    Answers here, there;
    ask(here);
    std::thread([&] { ask(there); }).join();
    EXPECT_DOUBLE_EQ(there.toNormalized, here.toNormalized);
    EXPECT_NE(here.toNormalized, 0.0);
    EXPECT_DOUBLE_EQ(there.toPlain, here.toPlain);
    EXPECT_DOUBLE_EQ(there.normalized, here.normalized);
    EXPECT_EQ(there.text, here.text);
    EXPECT_EQ(there.latency, here.latency);
    EXPECT_EQ(there.inactive, kResultOk);
    EXPECT_EQ(there.active, kResultOk);
    EXPECT_EQ(there.arrangement, here.arrangement);
    EXPECT_EQ(there.stateRead, kResultOk);
    EXPECT_EQ(there.state, here.state);
    EXPECT_EQ(p.run(256), kResultOk); // still active for the audio thread

    // Set every published parameter, save, change them, restore: all from another thread.
    const int32 published = p.controller->getParameterCount() - AM_VST3_Processor::kMidiMapCount - 1;
    ASSERT_GT(published, 100);
    std::vector<ParamValue> set(static_cast<std::size_t>(published));
    int32 restored = 0, compared = 0;
    std::thread([&] {
        for (int32 i = 0; i < published; ++i) {
            p.controller->setParamNormalized(static_cast<ParamID>(i), std::fmod(0.137 * (i + 1), 1.0));
            set[static_cast<std::size_t>(i)] = p.controller->getParamNormalized(static_cast<ParamID>(i));
        }
        MemoryStream saved;
        ASSERT_EQ(p.component->getState(&saved), kResultOk);
        for (int32 i = 0; i < published; ++i)
            p.controller->setParamNormalized(static_cast<ParamID>(i), 1.0 - set[static_cast<std::size_t>(i)]);
        saved.position = 0;
        ASSERT_EQ(p.component->setState(&saved), kResultOk);
        for (int32 i = 0; i < published; ++i) {
            const ParamID id = static_cast<ParamID>(i);
            const double want = p.controller->normalizedParamToPlain(id, set[static_cast<std::size_t>(i)]);
            const double got = p.controller->normalizedParamToPlain(id, p.controller->getParamNormalized(id));
            ++compared;
            // The state keeps two decimals of each value.
            if (std::fabs(got - want) <= 0.0051 + 1e-6 * std::fabs(want))
                ++restored;
            else
                ADD_FAILURE() << "parameter " << i << ": " << got << " instead of " << want;
        }
    }).join();
    EXPECT_EQ(restored, compared);
}

// A host that asks for and sets values on its audio thread: the controller calls take no lock,
// not even a try, and a burst of sets ends at its last value.
TEST(AM_AudioThreadEntries, Vst3ControllerCallsOnTheAudioThreadTryNoLockAndTheLastSetWins) {
    Instance p;
    const ParamID attack = publishedId(p, "ENV1", "Atk");
    ASSERT_EQ(p.run(64), kResultOk);
    std::vector<std::string> tries;
    int32 count = 0;
    std::thread audio([&] {
        ktest::AudioThreadChecker check;
        for (int i = 0; i <= 20; ++i)
            p.controller->setParamNormalized(attack, 0.5 * i / 20.0);
        count = p.controller->getParameterCount();
        p.controller->getParamNormalized(attack);
        check.finish();
        tries = check.tries();
    });
    audio.join();
    for (const std::string& tried : tries)
        ADD_FAILURE() << "tried " << tried;
    EXPECT_GT(count, 100);
    ASSERT_EQ(p.run(64), kResultOk);
    EXPECT_NEAR(p.controller->getParamNormalized(attack), 0.5, 1e-4);
}

// The blocks of an active processor, while a smoothed value ramps after the controller set it
// from the host's main thread: none of them tries the parameter table's lock, and the ramp ends
// at the value set.
TEST(AM_AudioThreadEntries, Vst3BlocksOfAnActiveProcessorTryNoLockWhileARampRuns) {
    Instance p;
    ASSERT_EQ(p.run(64), kResultOk);
    Korvane_AudioMan& engine = *p.object().getEngine();
    AM_ParaMan& manager = *engine.getParameterManager();
    std::int32_t smoothed = -1;
    for (std::int32_t id = 0; id < manager.getParameterCount() && smoothed < 0; ++id) {
        const ::ParameterInfo* info = manager.getInfo(id);
        if ((info->flags & AM_ParamFlag::kSmoothed) && info->publishedIndex >= 0 &&
            info->kind() == AM_ParamKind::kFloat)
            smoothed = id;
    }
    ASSERT_GE(smoothed, 0);
    const auto published = static_cast<ParamID>(engine.getPublishedIndex(smoothed));
    const double target = p.controller->getParamNormalized(published) < 0.5 ? 0.9 : 0.1;
    p.controller->setParamNormalized(published, target);
    static std::atomic<int> tries{0};
    tries.store(0);
    AM_AudioThread::setTryHook([](const char*) { tries.fetch_add(1); });
    for (int b = 0; b < 60; ++b)
        ASSERT_EQ(p.run(64), kResultOk); // past the 50 chunks of the ramp
    AM_AudioThread::setTryHook(nullptr);
    EXPECT_EQ(tries.load(), 0);
    EXPECT_NEAR(p.controller->getParamNormalized(published), target, 1e-4);
    EXPECT_EQ(manager.getTable()->activeRampCount, 0);
}

// Every point of a queue counts, in the chunk it falls in: a level that rises at frame 512 of a
// block of 1024 is silent before and sounds after, where only the last point would make the whole
// block sound.
TEST(AM_VST3_Process, EveryPointOfAQueueAppliesInTheChunkItFallsIn) {
    Instance p(u"Korvane Test Host", 48000.0, 1024);
    const ParamID volume = publishedId(p, "VCA1", "Vol");
    p.in.add(volume, 0.0);
    p.events.noteOn(0, 57, 1.0f);
    for (int b = 0; b < 6; ++b)
        p.run(1024); // the note sustains, silent
    EXPECT_LT(energyOf(p.left, 0, 1024), 1e-9);
    int32 queue = 0, point = 0;
    IParamValueQueue* q = p.in.addParameterData(volume, queue);
    q->addPoint(0, 0.0, point);
    q->addPoint(512, 1.0, point);
    p.run(1024);
    // The engine runs 16 frames behind the host: the rise reaches the output by frame 528 + a chunk.
    EXPECT_LT(energyOf(p.left, 0, 500), 1e-9);
    EXPECT_GT(energyOf(p.left, 640, 1024), 1e-4);
    EXPECT_NEAR(p.controller->getParamNormalized(volume), 1.0, 1e-6);
}
