/*
 * Runs the background renderer for shaded cables on its real thread and checks the pixels it
 * produces, the order of its queue and its start and stop. Each job points to the cache it fills;
 * waitIdle blocks until the queued work is done, after which the tests read the cache, mostly
 * under its mutex. The updater is one shared instance, so its thread and queue carry over between
 * calls, and tests that depend on a known state stop it first.
 */
#include "patching/AM_WireCacheUpdater.h"
#include "patching/AM_WirePainter.h"
#include "patching/AM_WirePath.h"

#include "graphics/AM_AGG_Context.h"
#include "graphics/AM_Colour.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

// The offset shifts both ends: 5 gives a cable from (25, 20) to (185, 60). The job keeps a bare
// pointer, so the cache must live until its job is rendered or removed.
WirePaintJob cableJob(AM_WireCache& cache, float dx) {
    WirePaintJob job;
    job.cache = &cache;
    job.count = AM_computeWirePath(job.points.data(), {20.0f + dx, 20.0f}, {180.0f + dx, 60.0f});
    // Needs the points and their count, so it must follow the path computation.
    job.rect = AM_cableRect(job.points.data(), job.count);
    job.rgba[0] = 0.3f, job.rgba[1] = 0.5f, job.rgba[2] = 0.9f, job.rgba[3] = 1.0f;
    job.thickness = 3.0f;
    job.look.weight = kWireNatural;
    job.look.transparency = kWireSolid;
    return job;
}

struct WireCacheUpdaterThreads : ::testing::Test {
    AM_WireCacheUpdater& updater = AM_WireCacheUpdater::instance();
    // The instance outlives the test, so its thread is ended here.
    void TearDown() override { updater.stop(); }
};

TEST_F(WireCacheUpdaterThreads, ARenderedCacheEqualsTheDirectShadedCable) {
    AM_WireCache cache;
    const WirePaintJob job = cableJob(cache, 0);
    updater.queue(job);
    EXPECT_TRUE(updater.isRunning());
    updater.waitIdle();
    ASSERT_FALSE(cache.isPending());
    std::lock_guard<std::mutex> lock(cache.mutex);
    ASSERT_TRUE(cache.valid);
    EXPECT_FALSE(cache.painted);
    const int w = static_cast<int>(job.rect.width), h = static_cast<int>(job.rect.height);
    AM_AGG_Context unpacked(w, h), direct(w, h);
    // The runs hold only part of the picture, so pixels outside them must start out cleared.
    unpacked.clear();
    direct.clear();
    for (const auto& run : cache.image->getRuns())
        for (std::size_t i = 0; i < run->pixels.size(); ++i)
            unpacked.getPixels()[run->y * unpacked.getRowLength() + run->x + static_cast<int>(i)] =
                run->pixels[i];
    // Moves the corner of the cable's rectangle to pixel (0, 0), because the positions in the runs
    // are relative to that rectangle.
    direct.setOrigin(-job.rect.x, -job.rect.y);
    AM_Colour colour;
    colour.setRGBAf(0.3f, 0.5f, 0.9f, 1.0f);
    paintWireUsingFillPath(direct, job.points.data(), job.count, &colour, true, 3.0f, job.look);
    int worst = 0, drawn = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t a = unpacked.getPixels()[y * w + x], b = direct.getPixels()[y * w + x];
            if (b >> 24) ++drawn;
            // Compares the four 8-bit channels one by one and keeps the largest difference; 1 is
            // allowed for rounding.
            for (int s = 0; s < 32; s += 8)
                worst = std::max(
                    worst, std::abs(static_cast<int>((a >> s) & 0xff) - static_cast<int>((b >> s) & 0xff)));
        }
    EXPECT_LE(worst, 1);
    // Without this, two empty pictures would count as equal.
    EXPECT_GT(drawn, 100);
}

TEST_F(WireCacheUpdaterThreads, OneJobPerCacheFirstInFirstOutAndStopKeepsThem) {
    updater.stop();
    AM_WireCache a, b, c;
    // With false no thread is started, so the jobs stay in the queue and their order can be read.
    updater.queue(cableJob(a, 0), false);
    updater.queue(cableJob(b, 5), false);
    updater.queue(cableJob(c, 10), false);
    updater.queue(cableJob(a, 15), false); // replaces a's job, now behind the others
    EXPECT_EQ(updater.queuedCaches(), (std::vector<const AM_WireCache*>{&b, &c, &a}));
    EXPECT_TRUE(a.isPending());
    updater.stop();
    EXPECT_EQ(updater.queuedCaches().size(), 3u);
    // A cache that goes away takes its job with it.
    updater.removeJobsOf(&c);
    EXPECT_EQ(updater.queuedCaches(), (std::vector<const AM_WireCache*>{&b, &a}));
    // The next thread renders what was left.
    AM_WireCache d;
    // Starts a thread, which also renders the jobs of b and a that were left over from before.
    updater.queue(cableJob(d, 20));
    updater.waitIdle();
    EXPECT_TRUE(updater.queuedCaches().empty());
    for (AM_WireCache* done : {&a, &b, &d}) {
        EXPECT_FALSE(done->isPending());
        std::lock_guard<std::mutex> lock(done->mutex);
        EXPECT_TRUE(done->valid);
    }
    // The job of c was removed before any thread ran, so c was never filled.
    EXPECT_FALSE(c.valid);
}

TEST_F(WireCacheUpdaterThreads, CountLinesBalanceAcrossStartAndStop) {
    updater.stop();
    // Must exist before the thread starts, or the start message is missed.
    ktest::LogCapture log;
    const int before = WireCacheUpdater::liveCount();
    AM_WireCache cache;
    updater.queue(cableJob(cache, 0));
    updater.waitIdle();
    // The count can match again only after the thread's object is gone, so stop comes before the
    // comparison.
    updater.stop();
    EXPECT_EQ(WireCacheUpdater::liveCount(), before);
    EXPECT_TRUE(log.contains("start new WireCacheUpdater thread"));
    EXPECT_TRUE(log.contains("WireCacheUpdater count: "));
    EXPECT_TRUE(log.contains("~WireCacheUpdater count: "));
    EXPECT_TRUE(log.contains("WireCacheUpdater interrupted"));
    EXPECT_TRUE(log.contains("WirePaintWorker killed"));
}

} // namespace
