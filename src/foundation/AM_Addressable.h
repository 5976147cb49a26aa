// AddressSanitizer's check of memory that code built without its instrumentation is about to read
// and write: AM_checkAddressable reports (and ends the run) as a bad access of ours would, naming
// the first byte of [data, data + size) that is freed, out of bounds or never allocated. Without
// AddressSanitizer it compiles to nothing. A null pointer is not checked.
#pragma once

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define AM_ADDRESSABLE_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define AM_ADDRESSABLE_CHECKED 1
#endif
#endif

#if defined(AM_ADDRESSABLE_CHECKED)
#undef AM_ADDRESSABLE_CHECKED
#include <sanitizer/asan_interface.h>

inline void AM_checkAddressable(const void* data, std::size_t size) {
    if (data == nullptr) return;
    // A read of the first bad byte from instrumented code: the sanitizer's own report, with the
    // history of that memory.
    if (auto* bad =
            static_cast<const volatile char*>(__asan_region_is_poisoned(const_cast<void*>(data), size)))
        (void)*bad;
}
#else
inline void AM_checkAddressable(const void*, std::size_t) {}
#endif
