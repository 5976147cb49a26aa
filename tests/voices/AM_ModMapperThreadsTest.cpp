// The mapper's routine on two voice threads while the steps change: the rebuild waits for nothing,
// the live tap maps change only by complete copies, and a rebuild that found the build claimed
// happens at a later call. Run under ThreadSanitizer with the "tsan" label.
#include "engine/AM_CircuitContext.h"
#include "params/AM_RelaxedAccess.h"
#include "support/VoiceModuleRig.h"
#include "voices/AM_ModMapper.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

struct ThreadedMapper {
    ThreadedMapper() {
        mapper = &rig.add<AM_ModMapper>("MMap1: MMap1");
        mapper->setAlwaysActive(true);
        mapper->allocateTapMaps();
        rig.engage();
        rig.setParam(*mapper, AM_ModMapper::kNumber, 0); // 2 steps
        setSquare(1.0f);
    }
    // Steps +s, -s: a square whose first half has the sign of s. Both steps change under the
    // build claim, so no rebuild can read one new step beside one old one.
    void setSquare(float s) {
        AM_ModMapper::TapMapHold hold(*mapper);
        AM_ModMapperParams* p = mapper->params();
        AM_Relaxed::store(p->steps[0], s);
        AM_Relaxed::store(p->steps[1], -s);
        std::int32_t index = AM_ModMapper::kSteps;
        float value = 0.0f, extra = 0.0f;
        mapper->parameterChanged(index, value, extra);
    }
    void runOn(AM_CircuitContext& context, std::int32_t voice) {
        AM_RunRecord record = rig.recordFor(*mapper, voice);
        std::int32_t start = 0, length = 4;
        record.routine(start, length, record, context);
    }
    // Whether the live maps hold one whole square (table 0) and its sine (table 9) of one sign.
    bool liveIsWhole() const {
        const float* t0 = mapper->getTapMap();
        const float* t9 = t0 + 9 * AM_ModMapper::kTableLength;
        const float s = t0[0];
        if (s != 1.0f && s != -1.0f) return false;
        for (int k = 0; k < 2048; ++k)
            if (t0[k] != (k < 1024 ? s : -s)) return false;
        return std::fabs(t9[512] - s) < 1e-3f && std::fabs(t9[1536] + s) < 1e-3f;
    }

    ktest::VoiceModuleRig rig{48000.0f, 4};
    AM_ModMapper* mapper = nullptr;
};

} // namespace

TEST(AM_ModMapperThreads, VoicesOnTwoThreadsSeeOnlyWholeTapMapsWhileTheStepsChange) {
    ThreadedMapper m;
    // The engine's reset built the default steps; the first square is built before the threads
    // start, so every map the reader sees afterwards must be one whole square.
    m.runOn(m.rig.ctx(), 0);
    ASSERT_TRUE(m.liveIsWhole());
    // Each voice thread renders with its own context, as voice clusters do.
    std::vector<std::unique_ptr<AM_CircuitContext>> contexts;
    for (int i = 0; i < 2; ++i)
        contexts.push_back(std::make_unique<AM_CircuitContext>(m.rig.ctx()));
    std::atomic<bool> stop{false};
    std::atomic<int> calls{0};
    std::vector<std::thread> voices;
    for (int i = 0; i < 2; ++i)
        voices.emplace_back([&, i] {
            while (!stop.load(std::memory_order_acquire)) {
                m.runOn(*contexts[static_cast<std::size_t>(i)], i);
                calls.fetch_add(1, std::memory_order_relaxed);
            }
        });
    // A reader that holds the build claim sees only complete blocks.
    std::atomic<int> checked{0}, torn{0};
    // The claim is not fair: the reader rests between its checks, or on two busy cores it can keep
    // the claim from the thread that changes the steps for minutes.
    std::thread reader([&] {
        while (!stop.load(std::memory_order_acquire)) {
            {
                AM_ModMapper::TapMapHold hold(*m.mapper);
                if (m.mapper->getBuiltCount() != 0) {
                    if (!m.liveIsWhole()) torn.fetch_add(1);
                    checked.fetch_add(1);
                }
            }
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
    });
    for (int change = 0; change < 400; ++change) {
        m.setSquare(change % 2 == 0 ? -1.0f : 1.0f);
        std::this_thread::yield();
    }
    while (calls.load() < 200 || checked.load() < 20)
        std::this_thread::yield();
    stop.store(true, std::memory_order_release);
    for (std::thread& t : voices)
        t.join();
    reader.join();
    EXPECT_EQ(torn.load(), 0);

    // The last change reaches the maps at the next call.
    m.runOn(m.rig.ctx(), 0);
    EXPECT_EQ(m.mapper->getBuiltCount(), m.mapper->getChangeCount());
    EXPECT_TRUE(m.liveIsWhole());
    EXPECT_EQ(m.mapper->getTapMap()[0], 1.0f); // the 400th change: +1 first
}

TEST(AM_ModMapperThreads, ARebuildThatFindsTheBuildClaimedIsLeftToALaterCall) {
    ThreadedMapper m;
    m.runOn(m.rig.ctx(), 0);
    ASSERT_EQ(m.mapper->getTapMap()[0], 1.0f);
    m.setSquare(-1.0f);
    const std::int32_t built = m.mapper->getBuiltCount();

    std::mutex gate;
    std::condition_variable cv;
    bool held = false, release = false;
    std::thread holder([&] {
        AM_ModMapper::TapMapHold hold(*m.mapper);
        std::unique_lock<std::mutex> g(gate);
        held = true;
        cv.notify_all();
        cv.wait(g, [&] { return release; });
    });
    {
        std::unique_lock<std::mutex> g(gate);
        cv.wait(g, [&] { return held; });
    }
    // The call does not wait for the claim: it renders and leaves the rebuild.
    m.runOn(m.rig.ctx(), 1);
    EXPECT_EQ(m.mapper->getBuiltCount(), built);
    {
        std::lock_guard<std::mutex> g(gate);
        release = true;
    }
    cv.notify_all();
    holder.join();
    EXPECT_EQ(m.mapper->getTapMap()[0], 1.0f);
    m.runOn(m.rig.ctx(), 1);
    EXPECT_EQ(m.mapper->getBuiltCount(), m.mapper->getChangeCount());
    EXPECT_EQ(m.mapper->getTapMap()[0], -1.0f);
}
