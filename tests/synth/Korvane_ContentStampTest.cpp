// Stamps the voice keeps beside copies: every byte of a copy counts, a tail shorter than a word too.
#include "synth/Korvane_OscParams.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

TEST(Korvane_ContentStamp, CopiesThatDifferInAnyOneByteHaveDifferentStamps) {
    for (const std::size_t bytes : {std::size_t{1}, std::size_t{7}, std::size_t{12}, std::size_t{36},
                                    std::size_t{64}, std::size_t{100}}) {
        std::vector<unsigned char> copy(bytes);
        for (std::size_t i = 0; i < bytes; ++i)
            copy[i] = static_cast<unsigned char>(i * 37 + 11);
        const std::uint64_t stamp = Korvane_contentStamp(copy.data(), bytes);
        EXPECT_EQ(stamp, Korvane_contentStamp(std::vector<unsigned char>(copy).data(), bytes)) << bytes;
        for (std::size_t i = 0; i < bytes; ++i) {
            std::vector<unsigned char> other = copy;
            other[i] ^= 0x80;
            EXPECT_NE(stamp, Korvane_contentStamp(other.data(), bytes)) << bytes << " bytes, byte " << i;
        }
    }
}
