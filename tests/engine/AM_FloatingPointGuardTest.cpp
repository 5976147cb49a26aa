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
        EXPECT_EQ(inside & AM_FloatingPointGuard::kDenormalsAreZero,
                  AM_FloatingPointGuard::kDenormalsAreZero);
        EXPECT_EQ(viaVolatile(1e-30f, 1e-10f), 0.0f); // a denormal result is flushed
    }
    EXPECT_EQ(AM_FloatingPointGuard::controlState(), callers);
    AM_FloatingPointGuard::setControlState(before);
    EXPECT_NE(viaVolatile(1e-30f, 1e-10f), 0.0f);
}

// A caller that flushes already (a host, or an outer guard) keeps its control state inside and
// after; one that does not gets its own back. Only the control bits are compared: the sticky
// exception flags the multiplication raises stay raised where the register is left alone.
TEST(AM_FloatingPointGuard, EveryCallersControlStateComesBackWhetherItFlushesOrNot) {
    constexpr std::uint32_t kFlags = 0x3Fu; // MXCSR's sticky exception flags
    const std::uint32_t before = AM_FloatingPointGuard::controlState();
    const std::uint32_t flush =
        AM_FloatingPointGuard::kFlushToZero | AM_FloatingPointGuard::kDenormalsAreZero;
    const struct {
        const char* label;
        std::uint32_t callers;
    } cases[] = {
        {"plain", before & ~flush},
        {"rounding towards zero", (before & ~flush) | 0x6000u},
        {"flushing", before | flush},
        {"flushing, rounding towards zero", before | flush | 0x6000u},
        {"flush to zero only", (before & ~flush) | AM_FloatingPointGuard::kFlushToZero},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        AM_FloatingPointGuard::setControlState(c.callers);
        {
            AM_FloatingPointGuard outer;
            EXPECT_EQ(AM_FloatingPointGuard::controlState() & ~kFlags, (c.callers | flush) & ~kFlags);
            {
                AM_FloatingPointGuard inner;
                EXPECT_EQ(viaVolatile(1e-30f, 1e-10f), 0.0f);
            }
            EXPECT_EQ(AM_FloatingPointGuard::controlState() & ~kFlags, (c.callers | flush) & ~kFlags);
            EXPECT_EQ(viaVolatile(1e-30f, 1e-10f), 0.0f);
        }
        EXPECT_EQ(AM_FloatingPointGuard::controlState() & ~kFlags, c.callers & ~kFlags);
    }
    AM_FloatingPointGuard::setControlState(before);
}
