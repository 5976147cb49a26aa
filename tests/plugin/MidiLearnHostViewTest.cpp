// A learned controller through the entry a host uses: learn, a CC ramp, and the host's own view of
// the parameter follows the ramp to its end (VST3 through the output parameter changes, VST2
// through audioMasterAutomate), also when the host's idle comes from a thread of its own.
#include "Vst2Host.h"
#include "Vst3TestHost.h"
#include "engineroot/Korvane_AudioMan.h"
#include "params/ParameterInfo.h"
#include "plugin/vst2/AM_VST2_Main.h"
#include "plugin/vst2/AM_VST_base.h"
#include "voices/AM_MidiAssignMap.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace midilearnview {

constexpr int kCC = 7;

// Calls step until done answers true; false after five seconds.
template <typename Step, typename Done> bool settle(Step&& step, Done&& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < end) {
        step();
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

bool learned(Korvane_AudioMan& engine, std::int32_t id) {
    const MidiAssignMap* map = engine.getMidiAssignMap();
    for (std::int32_t i = 0; map && i < map->getNumberOfMIDIassigns(); ++i)
        if (map->row(i).parameter == id && map->row(i).controller == kCC) return true;
    return false;
}

double normalizedValue(Korvane_AudioMan& engine, std::int32_t id) {
    const ParameterInfo& info = *engine.getParameterInfo(id, false);
    return (engine.getParameterValue(id, false) - info.minValue) /
           (static_cast<double>(info.maxValue) - info.minValue);
}

// A VST3 host that keeps the last value each output queue reported.
struct Vst3LearnHost {
    vtest::Instance p;
    vtest::LoopHandler handler;
    std::map<Steinberg::Vst::ParamID, double> view;

    // offerRunLoop false: a host with no run loop of its own and the editor closed (Ardour's).
    explicit Vst3LearnHost(bool offerRunLoop = true) {
        handler.offerRunLoop = offerRunLoop;
        p.controller->setComponentHandler(&handler);
    }
    ~Vst3LearnHost() { p.controller->setComponentHandler(nullptr); }
    void block() {
        p.outChanges.clear();
        p.run(64);
        for (Steinberg::int32 q = 0; q < p.outChanges.getParameterCount(); ++q) {
            vtest::ValueQueue& queue = p.outChanges.queues[static_cast<std::size_t>(q)];
            if (queue.count > 0) view[queue.id] = queue.values[queue.count - 1];
        }
    }
    void controller(int value) {
        p.in.add(AM_VST3_Processor::kMidiMapBase + kCC * 16, value / 127.0);
        block();
    }
    void idle() {
        handler.tick();
        block();
    }
    Korvane_AudioMan& engine() { return *p.object().getEngine(); }
    // Learns the controller onto a parameter through the host's loop: its id and published id.
    std::optional<std::pair<std::int32_t, Steinberg::Vst::ParamID>> learn(const char* module,
                                                                          const char* name) {
        const std::int32_t id = engine().getParameter(module, name);
        if (id < 0) return std::nullopt;
        engine().setMidiLearnParameter(id);
        controller(64);
        if (!settle([&] { idle(); }, [&] { return learned(engine(), id); })) return std::nullopt;
        return std::make_pair(
            id, static_cast<Steinberg::Vst::ParamID>(engine().getParameterInfo(id, false)->publishedIndex));
    }
};

// Learn, a CC ramp: the host's view and the engine follow it to its end.
void expectVst3ViewFollowsRamp(bool offerRunLoop) {
    Vst3LearnHost host(offerRunLoop);
    Korvane_AudioMan& engine = host.engine();
    const auto target = host.learn("Filt1", "Cutoff");
    ASSERT_TRUE(target) << "the host's loop runs the learn";
    const std::int32_t id = target->first;
    const Steinberg::Vst::ParamID published = target->second;
    for (int value = 0; value <= 127; value += 9) {
        const int v = std::min(value, 127);
        host.controller(v);
        EXPECT_TRUE(settle([&] { host.idle(); },
                           [&] {
                               return host.view.count(published) > 0 &&
                                      std::abs(host.view[published] - v / 127.0) < 0.02 &&
                                      std::abs(normalizedValue(engine, id) - host.view[published]) < 1e-6;
                           }))
            << "CC " << v << ": engine " << normalizedValue(engine, id) << ", host " << host.view[published];
    }
    host.controller(127);
    EXPECT_TRUE(settle([&] { host.idle(); }, [&] { return host.view[published] == 1.0; }))
        << host.view[published];
    EXPECT_DOUBLE_EQ(host.p.controller->getParamNormalized(published), 1.0);
}

} // namespace midilearnview

TEST(MidiLearnHostView, Vst3HostsViewFollowsALearnedControllerToTheEndOfTheRamp) {
    midilearnview::expectVst3ViewFollowsRamp(true);
}

TEST(MidiLearnHostView, Vst3ALearnedControllerDrivesItsParameterForAHostWithoutARunLoopAndNoEditor) {
    midilearnview::expectVst3ViewFollowsRamp(false);
}

// Ardour passes each value the processor reported on to the controller (setParamNormalized), later
// and rounded to its control's steps: such an echo of an older value must not undo a newer one.
TEST(MidiLearnHostView, Vst3LateEchoesOfReportedValuesLeaveTheRampsLastValue) {
    using namespace midilearnview;
    Vst3LearnHost host;
    Korvane_AudioMan& engine = host.engine();
    const auto target = host.learn("main", "CcOp");
    ASSERT_TRUE(target);
    const std::int32_t id = target->first;
    const Steinberg::Vst::ParamID published = target->second;
    double echo = -1.0;
    for (int value = 100; value <= 127; ++value) {
        host.controller(value);
        ASSERT_TRUE(settle([&] { host.idle(); },
                           [&] { return std::abs(normalizedValue(engine, id) - value / 127.0) < 0.02; }));
        if (echo >= 0.0) host.p.controller->setParamNormalized(published, echo);
        echo = std::round(host.view[published] * 200.0) / 200.0 - 0.005;
    }
    host.p.controller->setParamNormalized(published, echo);
    EXPECT_TRUE(settle([&] { host.idle(); },
                       [&] { return normalizedValue(engine, id) == 1.0 && host.view[published] == 1.0; }))
        << "engine " << normalizedValue(engine, id) << ", host " << host.view[published];
    for (int i = 0; i < 20; ++i) // the echo is not applied later either
        host.idle();
    EXPECT_EQ(normalizedValue(engine, id), 1.0);
    EXPECT_DOUBLE_EQ(host.p.controller->getParamNormalized(published), 1.0);
}

TEST(MidiLearnHostView, Vst2HostsViewFollowsALearnedControllerWithItsIdleOnAThreadOfItsOwn) {
    using namespace midilearnview;
    khost::Vst2Host host("korvane tests");
    std::mutex seenMutex;
    std::map<VstInt32, float> view;
    host.setAnswerHook([&](VstInt32 opcode, VstInt32 index, VstIntPtr, void*, float opt, VstIntPtr& result) {
        if (opcode != audioMasterAutomate) return false;
        const std::lock_guard<std::mutex> guard(seenMutex);
        view[index] = opt;
        result = 0;
        return true;
    });
    host.setEntry(&VSTPluginMain);
    std::string error;
    ASSERT_TRUE(host.create(error)) << error;
    auto* plugin = dynamic_cast<AM_VST_base*>(AudioEffect::of(host.effect()));
    ASSERT_NE(plugin, nullptr);
    Korvane_AudioMan& engine = *plugin->getEngine();
    host.dispatch(effSetSampleRate, 0, 0, nullptr, 48000.0f);
    host.dispatch(effSetBlockSize, 0, 512);
    host.dispatch(effMainsChanged, 0, 1);
    const std::int32_t id = engine.getParameter("Filt1", "Cutoff");
    ASSERT_GE(id, 0);
    const auto hostIndex = static_cast<VstInt32>(engine.getParameterInfo(id, false)->publishedIndex);
    std::vector<float> left(512), right(512);
    const auto controller = [&](int value) {
        VstMidiEvent m{};
        m.type = kVstMidiType;
        m.byteSize = sizeof m;
        m.midiData[0] = static_cast<char>(0xB0);
        m.midiData[1] = static_cast<char>(kCC);
        m.midiData[2] = static_cast<char>(value);
        VstEvents events{};
        events.numEvents = 1;
        events.events[0] = reinterpret_cast<VstEvent*>(&m);
        host.dispatch(effProcessEvents, 0, 0, &events);
        float* out[2] = {left.data(), right.data()};
        host.effect()->processReplacing(host.effect(), nullptr, out, 64);
    };
    // The editor's idle from a thread other than the one that made the plug-in (Ardour's).
    const auto idle = [&] { std::thread([&] { host.dispatch(effEditIdle); }).join(); };
    const auto viewOf = [&] {
        const std::lock_guard<std::mutex> guard(seenMutex);
        return view.count(hostIndex) > 0 ? static_cast<double>(view[hostIndex]) : -1.0;
    };
    engine.setMidiLearnParameter(id);
    controller(64);
    ASSERT_TRUE(settle(idle, [&] { return learned(engine, id); })) << "the host's idle runs the learn";
    for (int value = 0; value <= 127; value += 9) {
        controller(value);
        EXPECT_TRUE(settle(idle,
                           [&] {
                               return std::abs(viewOf() - value / 127.0) < 0.02 &&
                                      std::abs(normalizedValue(engine, id) - viewOf()) < 1e-6;
                           }))
            << "CC " << value << ": engine " << normalizedValue(engine, id) << ", host " << viewOf();
    }
    controller(127);
    EXPECT_TRUE(settle(idle, [&] { return viewOf() == 1.0; })) << viewOf();
    host.dispatch(effMainsChanged, 0, 0);
}
