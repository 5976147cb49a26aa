// The process-wide image cache: one pixel map per file shared by every graphic that shows it,
// freed with its last user, and one entry however many threads load the file at once.
#include "graphics/AM_PixMapCache.h"

#include "foundation/AM_Memory.h"
#include "graphics/AM_AGG_Graphic.h"
#include "graphics/GraphicOwner.h"

#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <vector>

namespace pixmapcachetest {

// Follows the cache through its entry count and through the addresses of the pixels it hands out.
// Graphics take a share in ensureLoaded() and give it up in releasePixmap() or when they are
// destroyed. The cache belongs to the whole process, so each test reads the count first and checks
// only the difference. Equal pixel pointers show that two graphics share one map.
TEST(AM_PixMapCache, GraphicsOfOneFileShareOnePixelMapUntilTheLastGoes) {
    ktest::GraphicOwner owner;
    const int entries = AM_PixMapCache::entryCount();
    // Read before the graphics are made, so returning to this number shows that the graphics and
    // their pixel memory are both gone.
    const int live = AM_STD::trackerCounts().live;
    auto first = std::make_unique<AM_AGG_Graphic>(&owner, ktest::pngFixture("rgba.png"), "rgba.png", 0);
    auto second = std::make_unique<AM_AGG_Graphic>(&owner, ktest::pngFixture("rgba.png"), "rgba.png", 1);
    ASSERT_TRUE(first->ensureLoaded());
    ASSERT_TRUE(second->ensureLoaded());
    // A bare pointer that does not count as a user. It may be read only while one of the two
    // graphics still holds the map.
    const uint32_t* shared = first->getPixelMapRef().pixels;
    EXPECT_EQ(second->getPixelMapRef().pixels, shared);
    EXPECT_EQ(AM_PixMapCache::entryCount(), entries + 1);

    first.reset();
    EXPECT_EQ(AM_PixMapCache::entryCount(), entries + 1);
    ASSERT_EQ(second->getPixelMapRef().pixels, shared);
    EXPECT_EQ(shared[0], 0xFFFF0000u); // still the red pixel
    EXPECT_EQ(shared[7], 0xFFC86432u);

    second.reset();
    EXPECT_EQ(AM_PixMapCache::entryCount(), entries);
    EXPECT_EQ(AM_STD::trackerCounts().live, live);
}

TEST(AM_PixMapCache, AnotherFileOrFolderIsAnotherEntry) {
    ktest::GraphicOwner owner;
    const int entries = AM_PixMapCache::entryCount();
    AM_AGG_Graphic a(&owner, ktest::pngFixture("rgb.png"), "rgb.png", 0);
    AM_AGG_Graphic b(&owner, ktest::pngFixture("rgba.png"), "rgba.png", 0);
    ASSERT_TRUE(a.ensureLoaded() && b.ensureLoaded());
    EXPECT_NE(a.getPixelMapRef().pixels, b.getPixelMapRef().pixels);
    EXPECT_EQ(AM_PixMapCache::entryCount(), entries + 2);
    // Gives up only the share of a. The entry of b stays, hence one more than at the start.
    a.releasePixmap();
    EXPECT_FALSE(a.isLoaded());
    EXPECT_EQ(AM_PixMapCache::entryCount(), entries + 1);
}

TEST(AM_PixMapCacheThreads, TwoThreadsLoadingOneFileMakeOneEntry) {
    for (int round = 0; round < 40; ++round) {
        ktest::GraphicOwner owner;
        const int entries = AM_PixMapCache::entryCount();
        AM_AGG_Graphic a(&owner, ktest::pngFixture("interlaced.png"), "interlaced.png", 0);
        AM_AGG_Graphic b(&owner, ktest::pngFixture("interlaced.png"), "interlaced.png", 0);
        // One graphic loaded by two threads at once as well (the image loader and the GUI thread).
        AM_AGG_Graphic both(&owner, ktest::pngFixture("interlaced.png"), "interlaced.png", 0);
        // A starting gate: each thread adds itself and spins until both have arrived, so that the
        // loads overlap as closely as possible. Repeating this for 40 rounds gives a race more
        // chances to show.
        std::atomic<int> ready{0};
        auto load = [&](AM_AGG_Graphic* own) {
            ready.fetch_add(1);
            while (ready.load() < 2)
                std::this_thread::yield();
            own->ensureLoaded();
            // Both threads load this graphic, yet it must take a single share: one releasePixmap()
            // below has to be enough for the count to return to its start.
            both.ensureLoaded();
        };
        std::thread t1(load, &a), t2(load, &b);
        t1.join();
        t2.join();
        ASSERT_TRUE(a.isLoaded() && b.isLoaded() && both.isLoaded());
        EXPECT_EQ(AM_PixMapCache::entryCount(), entries + 1) << "round " << round;
        EXPECT_EQ(a.getPixelMapRef().pixels, b.getPixelMapRef().pixels);
        EXPECT_EQ(both.getPixelMapRef().pixels, a.getPixelMapRef().pixels);
        both.releasePixmap();
        a.releasePixmap();
        b.releasePixmap();
        ASSERT_EQ(AM_PixMapCache::entryCount(), entries) << "round " << round;
    }
}

} // namespace pixmapcachetest
