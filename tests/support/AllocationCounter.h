// Counts operator new calls made on the calling thread while a counter is alive, to prove that a
// stretch of audio processing allocates nothing. The replacement operators live in
// AllocationCounter.cpp, linked into every test executable through the support library.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ktest {

class AllocationCounter {
public:
    // largeBlock: the size from which a block counts in largeCount().
    explicit AllocationCounter(std::size_t largeBlock = SIZE_MAX);
    ~AllocationCounter();
    AllocationCounter(const AllocationCounter&) = delete;
    AllocationCounter& operator=(const AllocationCounter&) = delete;

    // operator new calls on this thread since construction.
    std::int64_t count() const;
    // The largest block one of them asked for, in bytes.
    std::size_t largest() const;
    // Those that asked for largeBlock bytes or more.
    std::int64_t largeCount() const;

private:
    std::int64_t startCount = 0;
    std::size_t outerLargest = 0;
    std::size_t outerThreshold = SIZE_MAX;
    std::int64_t startLarge = 0;
    bool wasCounting = false;
};

} // namespace ktest
