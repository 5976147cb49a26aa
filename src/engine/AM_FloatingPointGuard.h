// Flush-to-zero and denormals-are-zero for the lifetime of a guard, with the caller's
// floating-point control state restored on every way out. Every processing entry on the audio
// thread holds one; the control state is per thread.
#pragma once

#include <cstdint>

#if defined(__x86_64__) || defined(__i386__) || defined(_M_X64)
#include <xmmintrin.h>
#endif

class AM_FloatingPointGuard {
public:
#if defined(__x86_64__) || defined(__i386__) || defined(_M_X64)
    static constexpr std::uint32_t kFlushToZero = 0x8000;      // MXCSR bit 15
    static constexpr std::uint32_t kDenormalsAreZero = 0x0040; // MXCSR bit 6
    static std::uint32_t controlState() {
        return _mm_getcsr();
    }
    static void setControlState(std::uint32_t state) {
        _mm_setcsr(state);
    }
#elif defined(__aarch64__)
    static constexpr std::uint32_t kFlushToZero = 1u << 24; // FPCR.FZ covers both directions
    static constexpr std::uint32_t kDenormalsAreZero = 0;
    static std::uint32_t controlState() {
        std::uint64_t v;
        __asm__ volatile("mrs %0, fpcr" : "=r"(v));
        return static_cast<std::uint32_t>(v);
    }
    static void setControlState(std::uint32_t state) {
        std::uint64_t v = state;
        __asm__ volatile("msr fpcr, %0" : : "r"(v));
    }
#else
    static constexpr std::uint32_t kFlushToZero = 0;
    static constexpr std::uint32_t kDenormalsAreZero = 0;
    static std::uint32_t controlState() {
        return 0;
    }
    static void setControlState(std::uint32_t) {}
#endif

    // Writing the control register is slow and stalls: a state that already flushes (a nested
    // guard, or a host that flushes) is left alone on the way in and out.
    AM_FloatingPointGuard() : saved(controlState()), flushing(saved | kFlushToZero | kDenormalsAreZero) {
        if (flushing != saved) setControlState(flushing);
    }
    ~AM_FloatingPointGuard() {
        if (flushing != saved) setControlState(saved);
    }
    AM_FloatingPointGuard(const AM_FloatingPointGuard&) = delete;
    AM_FloatingPointGuard& operator=(const AM_FloatingPointGuard&) = delete;

private:
    std::uint32_t saved = 0;
    std::uint32_t flushing = 0;
};
