// Steps of an LFO cycle's clock taken at once where nothing reads the values between them. While
// the phase stays inside one binade, each step adds the same rounded increment (the sum's grid is
// the binade's, and the increment falls on no half-way point of it), so the phase after j steps
// is exact in one product. While no step wraps the position, crosses into the other half of the
// double cycle or ends the rising part of an unlatched cycle (each a monotone test in j), and the
// increment is large enough that each step's g exceeds the last, no step changes anything but
// the phase and g: the last step free of those is found by bisection.
#pragma once

#include <bit>
#include <cstdint>

struct AM_LfoJump {
    std::int32_t steps = 0; // 0: step on one by one
    double phase = 0.0, g = 0.0;
    double delta = 0.0; // each step's increment: after k <= steps steps the phase is phase0 + k x delta
};

// The position and split as the step computes them (pos within [0, 2)).
inline double AM_lfoCycleAt(double pos, double split) {
    return pos < split ? pos / split : (pos - split) / (2.0 - split);
}

// After a step of this span whose position lay in the first half (firstHalf) or the second (which
// latched the split), at most `most` steps; latched: the cycle's symmetry is latched.
inline AM_LfoJump AM_lfoJump(double phase, double inc, double offset, double split, float symmetry,
                             bool latched, bool firstHalf, std::int32_t most) {
    AM_LfoJump out;
    if (most < 2 || !(phase > 0.0) || !(phase < 2.0) || !(inc > 0.0) || !(split >= 0.5 && split <= 1.75))
        return out;
    const std::uint64_t exponent = std::bit_cast<std::uint64_t>(phase) >> 52;
    if (exponent < 200) return out; // far below any step
    const double unit = std::bit_cast<double>((exponent - 52) << 52);
    const double top = std::bit_cast<double>((exponent + 1) << 52);
    const double steps = inc * std::bit_cast<double>((2046 + 52 - exponent) << 52); // inc / unit
    if (!(steps < 0x1p50)) return out;
    const auto whole = static_cast<std::int64_t>(steps);
    if (steps - static_cast<double>(whole) == 0.5) return out; // a tie: the rounding alternates
    const double delta = static_cast<double>(static_cast<std::int64_t>(steps + 0.5)) * unit;
    if (!(delta >= 0x1p-36)) return out;
    std::int32_t hi = most;
    if (!(phase + hi * delta < top)) {
        hi = static_cast<std::int32_t>((top - phase) / delta);
        while (hi > 0 && !(phase + hi * delta < top))
            --hi;
    }
    const auto quiet = [&](std::int32_t j) {
        const double ph = phase + j * delta;
        if (offset + ph > 2.0) return false;
        const double pos = offset + ph;
        if ((pos < split) != firstHalf) return false;
        return latched || static_cast<float>(AM_lfoCycleAt(pos, split)) < symmetry;
    };
    // The whole run first: most often nothing happens in it.
    std::int32_t lo = 0;
    if (hi > 0 && quiet(hi))
        lo = hi;
    else
        --hi;
    while (lo < hi) {
        const std::int32_t mid = (lo + hi + 1) / 2;
        if (quiet(mid))
            lo = mid;
        else
            hi = mid - 1;
    }
    if (lo == 0) return out;
    out.steps = lo;
    out.delta = delta;
    out.phase = phase + lo * delta;
    out.g = AM_lfoCycleAt(out.phase + offset, split);
    return out;
}
