// The kind of run a CLAP validator's fuzzer makes: the host's thread pool offered, activations at
// random rates, blocks of random sizes with random notes and parameter values, and every output
// sample checked. The host's threads run in the floating-point state threads start with. The voice
// circuit's multi-core rendering is on and hands every chunk's voices over, so that the pool's
// threads write voices in every block however fast this machine renders them.
#include "ClapTestHost.h"
#include "engineroot/Korvane_AudioMan.h"
#include "plugin/clap/AM_CLAP_Plugin.h"
#include "voices/AM_VoiceCircuit.h"
#include "voices/AM_VoiceCircuitParameters.h"
#include "voices/AM_VoiceClusters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

using ctest::InputEvents;
using ctest::TestHost;

namespace {

bool isSubnormal(float x) {
    return x != 0.0f && std::fabs(x) < 1.17549435e-38f;
}

} // namespace

TEST(ClapFuzzRun, WithTheHostsPoolEveryOutputSampleIsFiniteAndNormalOrZero) {
    TestHost host;
    host.offerPool = true;
    ASSERT_NE(host.create(), nullptr);
    const auto* params = host.ext<clap_plugin_params_t>(CLAP_EXT_PARAMS);
    ASSERT_NE(params, nullptr);
    std::vector<clap_param_info_t> automatable;
    for (std::uint32_t i = 0; i < params->count(host.plugin); ++i) {
        clap_param_info_t info{};
        if (params->get_info(host.plugin, i, &info) && (info.flags & CLAP_PARAM_IS_AUTOMATABLE) &&
            !(info.flags & CLAP_PARAM_IS_READONLY) && info.max_value > info.min_value)
            automatable.push_back(info);
    }
    ASSERT_FALSE(automatable.empty());
    // Multi-core rendering (a setting of the voice circuit, not a host parameter) on.
    Korvane_AudioMan* engine =
        static_cast<AM_CLAP_Plugin*>(AM_CLAP_PluginBase::from(host.plugin))->getEngine();
    auto* voices = dynamic_cast<AM_VoiceCircuit*>(engine->findModule("VCC"));
    ASSERT_NE(voices, nullptr);
    engine->setParameterValue(
        voices->parameterOffset + voices->firstOwnParameter() + AM_VoiceParam::kMultiCore, 1.0f, false);

    std::mt19937 random(20261217);
    const double rates[] = {44100.0, 48000.0, 1234.5678, 96000.0, 22050.0, 192000.0};
    std::uint64_t checked = 0;
    for (const double rate : rates) {
        SCOPED_TRACE(rate);
        ASSERT_TRUE(host.activate(rate, 2048));
        ASSERT_TRUE(host.startProcessing());
        std::vector<int> held;
        for (int block = 0; block < 24; ++block) {
            const auto frames = static_cast<std::uint32_t>(1 + random() % 2048);
            if (AM_VoiceClusters* clusters = voices->getClusters()) clusters->setMinimumHandOverWork(0);
            InputEvents in;
            for (int e = 0; e < 6; ++e) {
                const auto time = static_cast<std::uint32_t>(random() % frames);
                const int key = static_cast<int>(random() % 128);
                switch (random() % 3) {
                case 0:
                    in.note(CLAP_EVENT_NOTE_ON, time, 0, key, (random() % 1000) / 1000.0);
                    held.push_back(key);
                    break;
                case 1:
                    if (!held.empty()) {
                        in.note(CLAP_EVENT_NOTE_OFF, time, 0, held.back(), 0.5);
                        held.pop_back();
                    }
                    break;
                default: {
                    const clap_param_info_t& p = automatable[random() % automatable.size()];
                    in.param(time, p.id,
                             p.min_value + (random() % 1001) / 1000.0 * (p.max_value - p.min_value));
                }
                }
            }
            std::stable_sort(in.slots.begin(), in.slots.end(),
                             [](const auto& a, const auto& b) { return a.header.time < b.header.time; });
            ASSERT_NE(host.process(frames, &in), CLAP_PROCESS_ERROR);
            for (std::uint32_t i = 0; i < frames; ++i)
                for (const float x : {host.left[i], host.right[i]}) {
                    ASSERT_TRUE(std::isfinite(x)) << "block " << block << " frame " << i;
                    ASSERT_FALSE(isSubnormal(x)) << "block " << block << " frame " << i << ": " << x;
                }
            checked += frames;
        }
        host.stopProcessing();
        host.plugin->deactivate(host.plugin);
        host.active = false;
    }
    EXPECT_GT(checked, 100000u);
    // The voices were rendered on the host's threads too, not only on the audio thread.
    EXPECT_GT(host.poolTasks.load(), 0u);
}
