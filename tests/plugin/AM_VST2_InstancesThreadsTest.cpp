// VST2 instances made through VSTPluginMain, resumed, run and closed on four threads at once.
#include "InstanceRounds.h"
#include "Vst2Host.h"
#include "plugin/vst2/AM_VST2_Main.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Answers true only if creation succeeds, the event call returns 1 and each left sample of four
// 256-frame blocks is finite. A failed create returns before any dispatch.
bool vst2InstanceLife() {
    khost::Vst2Host host("korvane threads");
    host.setEntry(&VSTPluginMain);
    std::string error;
    if (!host.create(error)) return false;
    host.dispatch(effSetSampleRate, 0, 0, nullptr, 48000.0f);
    // Rate and block size go in before effMainsChanged turns the plug-in on, as a block size sent
    // while it is resumed is refused.
    host.dispatch(effSetBlockSize, 0, 256);
    host.dispatch(effMainsChanged, 0, 1);
    VstMidiEvent on{};
    on.type = kVstMidiType;
    on.byteSize = sizeof on;
    on.midiData[0] = static_cast<char>(0x90);
    on.midiData[1] = 60;
    on.midiData[2] = 100;
    VstEvents events{};
    events.numEvents = 1;
    events.events[0] = reinterpret_cast<VstEvent*>(&on);
    bool ok = host.dispatch(effProcessEvents, 0, 0, &events) == 1;
    std::vector<float> left(256), right(256);
    float* out[2] = {left.data(), right.data()};
    for (int block = 0; block < 4; ++block) {
        host.effect()->processReplacing(host.effect(), nullptr, out, 256);
        for (float s : left)
            ok = ok && std::isfinite(s);
    }
    host.dispatch(effMainsChanged, 0, 0);
    host.destroy();
    return ok;
}

} // namespace

// Each life builds its host as a local, so the threads share nothing through this function.
TEST(AM_PluginInstancesThreads, Vst2EntryServesFourThreadsCreatingAndDestroyingAtOnce) {
    EXPECT_EQ(ktest::failedInstanceLives(4, 20, vst2InstanceLife), 0);
}
