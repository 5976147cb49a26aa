// Counts the calls of operator new made by the current thread while a scope is alive; the proof
// that a stretch of audio-thread code allocates nothing. The test executable's operator new is
// replaced (AllocationCounter.cpp) to keep the count; other threads are not counted.
#pragma once

#include <cstdint>

namespace ktest {

class AllocationScope {
public:
    AllocationScope();
    ~AllocationScope();
    AllocationScope(const AllocationScope&) = delete;
    AllocationScope& operator=(const AllocationScope&) = delete;
    // operator new calls of this thread since the scope began.
    std::int64_t count() const;

private:
    std::int64_t start = 0;
    bool wasArmed = false;
};

} // namespace ktest
