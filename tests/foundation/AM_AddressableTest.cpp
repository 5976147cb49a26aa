// AM_checkAddressable: under AddressSanitizer, memory that is freed or too short is reported as a
// bad access of instrumented code would be; live memory and a null pointer pass. Without the
// sanitizer it does nothing, and there is nothing to test.
#include "foundation/AM_Addressable.h"

#include <gtest/gtest.h>

#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)

TEST(AM_Addressable, LiveMemoryAndNullPass) {
    void* block = std::calloc(48, 1);
    AM_checkAddressable(block, 48);
    AM_checkAddressable(nullptr, 48);
    std::free(block);
}

TEST(AM_Addressable, FreedOrTooShortMemoryIsReported) {
    const struct {
        const char* name;
        bool freeFirst;
        std::size_t checked;
        const char* report;
    } cases[] = {
        {"freed", true, 48, "heap-use-after-free"},
        {"one byte past the end", false, 49, "heap-buffer-overflow"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        void* block = std::calloc(48, 1);
        // Read back through a volatile: the compiler's use-after-free warning cannot follow it.
        void* volatile checked = block;
        if (c.freeFirst) std::free(block);
        EXPECT_DEATH(AM_checkAddressable(checked, c.checked), c.report);
        if (!c.freeFirst) std::free(block);
    }
}

#endif
