// What hosts and validators hold the CLAP plug-in to: blocks of no frames and missing buffers,
// and no main-thread host function called from the audio thread.
#include "ClapTestHost.h"
#include "engineroot/Korvane_AudioMan.h"
#include "params/ParameterInfo.h"
#include "plugin/clap/AM_CLAP_Plugin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using ctest::AsRole;
using ctest::InputEvents;
using ctest::Role;
using ctest::TestHost;

namespace {

Korvane_AudioMan& clapEngineOf(const TestHost& host) {
    return *static_cast<AM_CLAP_Plugin*>(AM_CLAP_PluginBase::from(host.plugin))->getEngine();
}

// One block with the host's own port table (which may hold nulls).
clap_process_status processWith(TestHost& host, std::uint32_t frames, const clap_audio_buffer_t* outputs,
                                std::uint32_t outputCount, const InputEvents* in = nullptr) {
    AsRole audio(Role::kAudio);
    static InputEvents none;
    clap_process_t p{};
    p.steady_time = -1;
    p.frames_count = frames;
    p.audio_outputs = const_cast<clap_audio_buffer_t*>(outputs);
    p.audio_outputs_count = outputCount;
    p.in_events = in != nullptr ? &in->record : &none.record;
    p.out_events = &host.discard.record;
    return host.plugin->process(host.plugin, &p);
}

} // namespace

// A block of no frames after a normal one whose buffers are gone applies its events and touches no
// buffer; null port tables and channels are safe at any length.
TEST(AM_CLAP_Process, BlocksWithoutFramesOrBuffersTouchNoBuffer) {
    TestHost host;
    host.ready();
    Korvane_AudioMan& engine = clapEngineOf(host);
    const std::int32_t index = engine.getParameter("ENV1", "Atk");
    ASSERT_GE(index, 0);
    const clap_id id = static_cast<clap_id>(engine.getPublishedIndex(index));
    const ParameterInfo* info = engine.getParameterInfo(index, false);
    {
        auto left = std::make_unique<float[]>(512), right = std::make_unique<float[]>(512);
        float* channels[2] = {left.get(), right.get()};
        const clap_audio_buffer_t port{channels, nullptr, 2, 0, 0};
        ASSERT_EQ(processWith(host, 512, &port, 1), CLAP_PROCESS_CONTINUE);
    } // the host frees the block's buffers
    const double wanted = info->minValue + 0.25 * (info->maxValue - info->minValue);
    InputEvents change;
    change.param(0, id, wanted);
    EXPECT_EQ(processWith(host, 0, nullptr, 0, &change), CLAP_PROCESS_CONTINUE);
    double now = 0.0;
    ASSERT_TRUE(host.ext<clap_plugin_params_t>(CLAP_EXT_PARAMS)->get_value(host.plugin, id, &now));
    EXPECT_NEAR(now, wanted, 1e-4);

    float* nulls[2] = {nullptr, nullptr};
    const clap_audio_buffer_t nullChannels{nulls, nullptr, 2, 0, 0};
    const clap_audio_buffer_t noTable{nullptr, nullptr, 2, 0, 0};
    for (std::uint32_t frames : {0u, 64u, 300u}) {
        EXPECT_EQ(processWith(host, frames, nullptr, 0), CLAP_PROCESS_CONTINUE) << frames;
        EXPECT_EQ(processWith(host, frames, &nullChannels, 1), CLAP_PROCESS_CONTINUE) << frames;
    }
    // A port without its channel table is the host's fault, answered as such, not read.
    host.expectMisbehaviour = true;
    EXPECT_EQ(processWith(host, 0, &noTable, 1), CLAP_PROCESS_CONTINUE);
    EXPECT_EQ(processWith(host, 300, &noTable, 1), CLAP_PROCESS_ERROR);
    EXPECT_TRUE(host.logged("output port 0 has no 32-bit buffers"));
    // A note sent in a block of no frames sounds in the next block.
    InputEvents note;
    note.note(CLAP_EVENT_NOTE_ON, 0, 0, 60, 0.9);
    processWith(host, 0, nullptr, 0, &note);
    double sum = 0.0;
    for (int b = 0; b < 8; ++b) {
        host.process(256);
        for (std::uint32_t i = 0; i < 256; ++i)
            sum += static_cast<double>(host.left[i]) * host.left[i];
    }
    EXPECT_GT(sum, 1e-3);
}

// A host that notes the role of every main-thread call: with notes, offline and in real time,
// with and without its thread check, none comes from the audio thread, and the voice-info
// extension the plug-in does not offer is never called.
TEST(AM_CLAP_HostThreads, NoMainThreadHostCallFromTheAudioThread) {
    for (const bool offline : {true, false})
        for (const bool threadCheck : {true, false}) {
            SCOPED_TRACE(testing::Message()
                         << (offline ? "offline" : "realtime") << (threadCheck ? "" : ", no thread check"));
            TestHost host;
            host.offerThreadCheck = threadCheck;
            host.offerVoiceInfo = true;
            host.create();
            EXPECT_EQ(host.ext<void>(CLAP_EXT_VOICE_INFO), nullptr);
            const auto* render = host.ext<clap_plugin_render_t>(CLAP_EXT_RENDER);
            ASSERT_NE(render, nullptr);
            EXPECT_TRUE(render->set(host.plugin, offline ? CLAP_RENDER_OFFLINE : CLAP_RENDER_REALTIME));
            host.activate();
            host.startProcessing();
            for (int b = 0; b < 12; ++b) {
                InputEvents events;
                if (b == 1) {
                    events.note(CLAP_EVENT_NOTE_ON, 0, 0, 60, 0.8);
                    events.note(CLAP_EVENT_NOTE_ON, 100, 0, 64, 0.8);
                }
                if (b == 6) {
                    events.note(CLAP_EVENT_NOTE_OFF, 3, 0, 60, 0.0);
                    events.note(CLAP_EVENT_NOTE_OFF, 3, 0, 64, 0.0);
                }
                ASSERT_EQ(host.process(b == 3 ? 0 : 256, &events), CLAP_PROCESS_CONTINUE);
            }
            // The main thread answers what the plug-in asked for.
            if (host.callbacks > 0) host.plugin->on_main_thread(host.plugin);
            EXPECT_EQ(host.voiceInfoChanges, 0);
            // The host reports each call off the main thread as it goes.
        }
}
