// Tracked memory: long-lived framework buffers come from this allocator instead of plain new,
// so that every block carries a tag (source file base name, '-', line) and the live blocks
// and counts can be reported when the module unloads.
//
// Block layout: the tag and its NUL at the start; the user area at the first 16-byte boundary
// at least 24 bytes after the NUL; just before the user area a pointer to the block start,
// the requested size (64 bits) and a 32-bit marker 0. Callers see only the user area.
//
// Every live block stays known (a fixed table of 10000 entries for the report, an overflow set
// for blocks a full table could not hold); a free of an address that is not a live block is
// reported and the address left alone. All calls are thread-safe.
#pragma once

#include <cstdint>

namespace AM_STD {

constexpr int kTrackerTableSize = 10000;

// A 16-aligned user area of at least size bytes, contents undefined; nullptr for size 0 (logged).
// Out of memory fails the assertion "Out of Memory?" (logged and thrown as const char*).
void* trackedAlloc(std::uint64_t size, const char* sourceFile, int line);

// Releases a block of trackedAlloc. File and line name the caller in messages only.
void trackedFree(void* address, const char* sourceFile, int line);

// The tracker's counters, for the unload report and for tests.
struct TrackerCounts {
    int allocations = 0; // since activation
    int freed = 0;       // since activation
    int live = 0;        // over the whole process
    bool active = false;
};
TrackerCounts trackerCounts();

// Whether the fixed table holds the address (blocks of a full table live in the overflow set).
bool trackerTableHolds(const void* address);

} // namespace AM_STD

#define AM_TRACKED_ALLOC(size) AM_STD::trackedAlloc((size), __FILE__, __LINE__)
#define AM_TRACKED_FREE(address) AM_STD::trackedFree((address), __FILE__, __LINE__)

// One process-wide instance reports the counters when the module's static objects are destroyed.
class AM_MemoryRecord {
public:
    AM_MemoryRecord() = default;
    AM_MemoryRecord(const AM_MemoryRecord&) = delete;
    AM_MemoryRecord& operator=(const AM_MemoryRecord&) = delete;
    ~AM_MemoryRecord();

    // The unload step: logs "AM_MemoryRecord closing down with %d allocations vs %d freed" when the
    // tracker is active, then makes it inactive. Blocks freed later take the late-free path.
    static void closeDown();
};
