/*
 * Checks the memory layout of AM_AudioBuffer, where one block holds a table of channel pointers
 * followed by the samples, and what moves and refused allocations leave behind.
 */
#include "engine/AM_AudioBuffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

TEST(AM_AudioBuffer, PointerTableComesFirstAndEveryChannelStartsOn16Bytes) {
    struct Case {
        std::uint64_t frames;
        std::int32_t channels;
        std::vector<std::uint64_t> offsets;
        std::uint64_t bytes;
    };
    // With 10 frames and 3 channels, the table takes 24 bytes, padded to 32. Each channel needs
    // 40, padded to 48, giving 32, 80 and 128. The last channel is not padded, so the total is 128
    // + 40 = 168.
    for (const Case& c :
         {Case{10, 2, {16, 64}, 104}, Case{10, 3, {32, 80, 128}, 168}, Case{4, 1, {16}, 32}}) {
        AM_AudioBuffer b;
        ASSERT_TRUE(b.allocate(c.frames, c.channels, 44100));
        for (std::int32_t ch = 0; ch < c.channels; ++ch) {
            EXPECT_EQ(b.channelOffset(ch), c.offsets[static_cast<std::size_t>(ch)])
                << c.channels << " " << ch;
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b.channel(ch)) % 16, 0u);
            EXPECT_EQ(b.channels[ch], b.channel(ch));
            for (std::uint64_t k = 0; k < c.frames; ++k)
                EXPECT_EQ(b.channel(ch)[k], 0.0f);
        }
        EXPECT_EQ(static_cast<void*>(b.channels), b.storage);
        EXPECT_EQ(b.storageBytes(), c.bytes);
    }
}

TEST(AM_AudioBuffer, MoveTakesTheStorageAndRefusesEmptyOrHugeSizes) {
    AM_AudioBuffer a, b;
    ASSERT_TRUE(a.allocate(8, 2, 48000));
    a.channel(1)[7] = 0.25f;
    ASSERT_TRUE(b.allocate(3, 1, 44100));
    b = std::move(a);
    EXPECT_EQ(b.frameCount, 8u);
    EXPECT_EQ(b.channelCount, 2);
    EXPECT_EQ(b.sampleRate, 48000);
    EXPECT_EQ(b.channel(1)[7], 0.25f);
    // The source must end up empty, so that the block has a single owner.
    EXPECT_EQ(a.storage, nullptr);
    EXPECT_EQ(a.channelCount, 0);
    EXPECT_EQ(a.channel(0), nullptr);
    EXPECT_FALSE(a.allocate(0, 2, 44100));
    EXPECT_FALSE(a.allocate(16, 0, 44100));
    // This many frames would need 8 TiB of samples.
    EXPECT_FALSE(a.allocate(std::uint64_t(1) << 40, 2, 44100));
    EXPECT_EQ(a.storage, nullptr);
}
