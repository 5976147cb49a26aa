#include "engine/AM_FloatingPointGuard.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {
float viaVolatile(float a, float b) {
    volatile float x = a, y = b;
    return x * y;
}
} // namespace

TEST(AM_FloatingPointGuard, FlushesDenormalsInsideAndRestoresTheCallersState) {
    const std::uint32_t before = AM_FloatingPointGuard::controlState();
    // A caller with its own unusual state (rounding towards zero) gets exactly that state back.
    const std::uint32_t callers = before | 0x6000u;
    AM_FloatingPointGuard::setControlState(callers);
    {
        AM_FloatingPointGuard guard;
        const std::uint32_t inside = AM_FloatingPointGuard::controlState();
        EXPECT_EQ(inside & AM_FloatingPointGuard::kFlushToZero, AM_FloatingPointGuard::kFlushToZero);
        EXPECT_EQ(inside & AM_FloatingPointGuard::kDenormalsAreZero, AM_FloatingPointGuard::kDenormalsAreZero);
        EXPECT_EQ(viaVolatile(1e-30f, 1e-10f), 0.0f); // a denormal result is flushed
    }
    EXPECT_EQ(AM_FloatingPointGuard::controlState(), callers);
    AM_FloatingPointGuard::setControlState(before);
    EXPECT_NE(viaVolatile(1e-30f, 1e-10f), 0.0f);
}
