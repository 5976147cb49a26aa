// Two checks every voice's render makes each chunk, built for AVX2 + FMA as the render builds
// them, against what they promise: a voice's right-channel blocker and decimator states all +0,
// and two runs of bytes equal.
#include "synth/Korvane_OscRenderPath.h"

#include "synth/Korvane_OscRenderAvx2Target.h"

#if KORVANE_RENDER_AVX2_FMA
#include "synth/Korvane_OscRenderBody.h"

namespace {
bool rightStatesAreZeroAvx2(const Korvane_OscVoice& voice, const float dc[4]) {
    return Korvane_OscRenderBody::rightStatesAreZero(voice, dc);
}
// The sizes the render compares: the selectors and the fractal types (whole vectors, a tail of eight).
bool sameSelectorsAvx2(const void* a, const void* b) {
    return Korvane_OscRenderBody::sameBytes<sizeof(Korvane_OscParams::selectors)>(a, b);
}
bool sameFractalTypesAvx2(const void* a, const void* b) {
    return Korvane_OscRenderBody::sameBytes<sizeof(Korvane_OscParams::fractalType)>(a, b);
}
} // namespace
#pragma GCC pop_options
#endif

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <vector>

#if KORVANE_RENDER_AVX2_FMA
namespace {

bool avx2() {
    return Korvane_OscRenderPath::available(Korvane_RenderPath::kAvx2Fma);
}

// Anything but +0 in one lane: -0, the least subnormal, one.
constexpr float kNotPlusZero[] = {-0.0f, std::numeric_limits<float>::denorm_min(), 1.0f};

} // namespace

TEST(Korvane_OscRenderChecks, RightStatesAreZeroOnlyWithEveryRightLaneAtPlusZero) {
    if (!avx2()) GTEST_SKIP() << "no AVX2 + FMA";
    auto voice = std::make_unique<Korvane_OscVoice>();
    voice->decimatorHigh.reset();
    voice->decimatorLow.reset();
    float dc[4] = {};
    ASSERT_TRUE(rightStatesAreZeroAvx2(*voice, dc));
    // Every lane of every state, one at a time: lanes 1 and 3 are the right channel's.
    std::vector<float*> lanes;
    for (float& x : dc)
        lanes.push_back(&x);
    for (AM_Polyphase::DownState* st : {&voice->decimatorHigh, &voice->decimatorLow})
        for (auto& row : st->v)
            for (float& x : row)
                lanes.push_back(&x);
    for (std::size_t i = 0; i < lanes.size(); ++i) {
        const bool right = i % 2 == 1;
        for (const float x : kNotPlusZero) {
            *lanes[i] = x;
            EXPECT_EQ(rightStatesAreZeroAvx2(*voice, dc), !right) << "lane " << i << " at " << x;
            *lanes[i] = 0.0f;
        }
    }
}

TEST(Korvane_OscRenderChecks, SameBytesFindsEveryBitThatDiffers) {
    if (!avx2()) GTEST_SKIP() << "no AVX2 + FMA";
    Korvane_OscParams a{}, b{};
    for (std::size_t i = 0; i < std::size(a.selectors); ++i)
        a.selectors[i] = static_cast<std::int32_t>(3 * i + 1);
    for (std::size_t i = 0; i < std::size(a.fractalType); ++i)
        a.fractalType[i] = static_cast<std::int32_t>(i);
    std::memcpy(b.selectors, a.selectors, sizeof a.selectors);
    std::memcpy(b.fractalType, a.fractalType, sizeof a.fractalType);
    struct Run {
        const char* name;
        bool (*same)(const void*, const void*);
        const void* kept;
        unsigned char* bytes;
        std::size_t size;
    };
    for (const Run& run : {Run{"selectors", sameSelectorsAvx2, a.selectors,
                               reinterpret_cast<unsigned char*>(b.selectors), sizeof b.selectors},
                           Run{"fractal types", sameFractalTypesAvx2, a.fractalType,
                               reinterpret_cast<unsigned char*>(b.fractalType), sizeof b.fractalType}}) {
        SCOPED_TRACE(run.name);
        const void* kept = run.kept;
        ASSERT_TRUE(run.same(kept, run.bytes));
        for (std::size_t i = 0; i < run.size; ++i)
            for (int bit = 0; bit < 8; ++bit) {
                run.bytes[i] ^= static_cast<unsigned char>(1u << bit);
                EXPECT_FALSE(run.same(kept, run.bytes)) << "byte " << i << " bit " << bit;
                run.bytes[i] ^= static_cast<unsigned char>(1u << bit);
            }
        EXPECT_TRUE(run.same(kept, run.bytes));
    }
}
#endif
