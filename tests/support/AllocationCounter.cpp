// Replacement operators new and delete that count allocations per thread while an
// AllocationCounter asks for it. They allocate with malloc and free with free, so the sanitizers
// still see every block. They also tell the audio-thread checker (AudioThreadChecker.h).
#include "support/AllocationCounter.h"
#include "support/AudioThreadChecker.h"

#include <cstddef>
#include <cstdlib>
#include <new>

namespace {

// Per thread, so allocations made by other threads never enter a counter's figures. The constant
// initialisers let operator new read these variables without any set-up code running first.
thread_local bool counting = false;
// Never reset: a counter remembers the value at its start and subtracts it, which lets counters
// nest.
thread_local std::int64_t allocations = 0;
thread_local std::size_t largestBlock = 0;
// SIZE_MAX keeps ordinary requests from counting as large until a counter sets a lower limit.
thread_local std::size_t largeThreshold = SIZE_MAX;
thread_local std::int64_t largeBlocks = 0;

// Common path of the operator new forms below. The tally precedes the attempt and uses the size as
// requested, so a failed request counts too and a zero-byte one counts as 0 bytes.
void* allocate(std::size_t size, std::size_t alignment, bool nothrow) {
    if (counting) {
        ++allocations;
        if (size > largestBlock) largestBlock = size;
        if (size >= largeThreshold) ++largeBlocks;
    }
    // malloc(0) may return null, which would be mistaken for exhausted memory below.
    if (size == 0) size = 1;
    void* p = nullptr;
    // An alignment of 0 marks the plain forms, and malloc already satisfies anything up to
    // max_align_t. Above that the size is rounded up: 100 bytes at alignment 64 become (100 + 63)
    // / 64 * 64 = 128.
    if (alignment <= alignof(std::max_align_t)) {
        p = std::malloc(size);
    } else {
        // aligned_alloc wants a size that is a multiple of the alignment.
        p = std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
    }
    if (!p && !nothrow) throw std::bad_alloc();
    return p;
}

} // namespace

namespace ktest {

// The initialisers save the enclosing counter's state before the body overwrites it. Nested
// counters must therefore end in reverse order, and on the thread that made them.
AllocationCounter::AllocationCounter(std::size_t largeBlock)
    : startCount(allocations), outerLargest(largestBlock), outerThreshold(largeThreshold),
      startLarge(largeBlocks), wasCounting(counting) {
    counting = true;
    largestBlock = 0;
    largeThreshold = largeBlock;
}
// Hands the state back to an enclosing counter. The larger of the two maxima survives: if the
// outer one had seen 100 bytes and this one 40, the outer reads 100 again; had this one seen 200,
// it reads 200.
AllocationCounter::~AllocationCounter() {
    counting = wasCounting;
    largeThreshold = outerThreshold;
    if (outerLargest > largestBlock) largestBlock = outerLargest;
}
std::int64_t AllocationCounter::count() const {
    // Both values belong to the calling thread, so the difference has meaning only on the thread
    // that built the counter.
    return allocations - startCount;
}
std::size_t AllocationCounter::largest() const {
    return largestBlock;
}
std::int64_t AllocationCounter::largeCount() const {
    return largeBlocks - startLarge;
}

} // namespace ktest

// The checker is told first, before memory is requested. Nothing on that path may use operator new
// itself, or it would call itself without end.
void* operator new(std::size_t size) {
    ktest::AudioThreadChecker::noteAllocation("operator new");
    return allocate(size, 0, false);
}
void* operator new[](std::size_t size) {
    ktest::AudioThreadChecker::noteAllocation("operator new[]");
    return allocate(size, 0, false);
}
// The true passed on is essential: an exception leaving a noexcept function would terminate the
// program, so failure has to come back as null.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    ktest::AudioThreadChecker::noteAllocation("operator new (nothrow)");
    return allocate(size, 0, true);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    ktest::AudioThreadChecker::noteAllocation("operator new[] (nothrow)");
    return allocate(size, 0, true);
}
// The compiler picks the align_val_t forms for types aligned more strictly than plain new
// guarantees.
void* operator new(std::size_t size, std::align_val_t a) {
    ktest::AudioThreadChecker::noteAllocation("operator new (aligned)");
    return allocate(size, static_cast<std::size_t>(a), false);
}
void* operator new[](std::size_t size, std::align_val_t a) {
    ktest::AudioThreadChecker::noteAllocation("operator new[] (aligned)");
    return allocate(size, static_cast<std::size_t>(a), false);
}
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    ktest::AudioThreadChecker::noteAllocation("operator new (aligned) (nothrow)");
    return allocate(size, static_cast<std::size_t>(a), true);
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    ktest::AudioThreadChecker::noteAllocation("operator new[] (aligned) (nothrow)");
    return allocate(size, static_cast<std::size_t>(a), true);
}

// Deleting null releases nothing and is not reported. The delete forms can all end in free because
// it accepts blocks from malloc and aligned_alloc alike.
void operator delete(void* p) noexcept {
    if (p) ktest::AudioThreadChecker::noteAllocation("operator delete");
    std::free(p);
}
void operator delete[](void* p) noexcept {
    if (p) ktest::AudioThreadChecker::noteAllocation("operator delete[]");
    std::free(p);
}
// The size is not needed, as free finds the extent of the block itself.
void operator delete(void* p, std::size_t) noexcept {
    if (p) ktest::AudioThreadChecker::noteAllocation("operator delete (sized)");
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    if (p) ktest::AudioThreadChecker::noteAllocation("operator delete[] (sized)");
    std::free(p);
}
// The nothrow deletes run when a constructor throws inside a nothrow new expression.
void operator delete(void* p, const std::nothrow_t&) noexcept {
    if (p) ktest::AudioThreadChecker::noteAllocation("operator delete (nothrow)");
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    if (p) ktest::AudioThreadChecker::noteAllocation("operator delete[] (nothrow)");
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    if (p) ktest::AudioThreadChecker::noteAllocation("operator delete (aligned)");
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    if (p) ktest::AudioThreadChecker::noteAllocation("operator delete[] (aligned)");
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    if (p) ktest::AudioThreadChecker::noteAllocation("operator delete (aligned) (sized)");
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    if (p) ktest::AudioThreadChecker::noteAllocation("operator delete[] (aligned) (sized)");
    std::free(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    if (p) ktest::AudioThreadChecker::noteAllocation("operator delete (aligned) (nothrow)");
    std::free(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    if (p) ktest::AudioThreadChecker::noteAllocation("operator delete[] (aligned) (nothrow)");
    std::free(p);
}
