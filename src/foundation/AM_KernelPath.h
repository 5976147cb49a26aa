// A kernel family's instruction-set path: the baseline (0) or a wider one (1), the wider taken on
// first ask where it is built and the processor has it; tests and benchmarks may switch. Declared
// constinit, a choice is ready for a first ask from another file's initialiser.
#pragma once

#include <atomic>
#include <cstdint>

template <class Path> class AM_KernelPath {
public:
    // Whether the wider path is built and supported (asked again each time: let it keep its answer).
    using Probe = bool (*)();
    constexpr explicit AM_KernelPath(Probe widerAvailable) : probe(widerAvailable) {}

    bool available(Path path) const { return path == kBaseline || probe(); }
    Path best() const { return probe() ? kWider : kBaseline; }
    // The path taken from now on; the first ask takes the best one.
    Path current() {
        std::int32_t path = chosen.load(std::memory_order_relaxed);
        if (path == kNotChosen) {
            path = static_cast<std::int32_t>(best());
            chosen.store(path, std::memory_order_relaxed);
        }
        return static_cast<Path>(path);
    }
    // An unavailable path is refused (false).
    bool use(Path path) {
        if (!available(path)) return false;
        chosen.store(static_cast<std::int32_t>(path), std::memory_order_relaxed);
        return true;
    }

private:
    static constexpr Path kBaseline = static_cast<Path>(0);
    static constexpr Path kWider = static_cast<Path>(1);
    static constexpr std::int32_t kNotChosen = -1;
    Probe probe;
    std::atomic<std::int32_t> chosen{kNotChosen};
};
