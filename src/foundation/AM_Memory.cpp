// Tracked memory: an allocator that tags each block with its source file and line and keeps a table
// of live blocks, so leaks and counts can be reported when the module unloads.
#include "foundation/AM_Memory.h"

#include "foundation/AM_AudioThread.h"
#include "foundation/AM_Log.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_set>

namespace {

// What the 24 bytes before a user area hold.
struct BlockHeader {
    char* blockStart;
    std::uint64_t size;
    std::uint32_t marker;
    std::uint32_t unused;
};
static_assert(sizeof(BlockHeader) == 24);

constexpr std::uint64_t kOverhead = 60; // header, NUL and the worst alignment gap
constexpr std::size_t kTagBytes = 64;   // a base name and a line number; longer names are cut

// The tracker state. Constant-initialised so that allocations during static construction work.
struct Tracker {
    std::mutex mutex;
    void* table[AM_STD::kTrackerTableSize] = {};
    int index = 0;
    int allocations = 0;
    int freed = 0;
    int live = 0;
    bool active = false;
    // Live blocks that a full table could not record. Created on first need, never destroyed,
    // so that frees during static destruction still find it.
    std::unordered_set<const void*>* overflow = nullptr;
};
constinit Tracker tracker;

BlockHeader* headerOf(void* user) {
    return reinterpret_cast<BlockHeader*>(static_cast<char*>(user) - 24);
}

// "AM_Object.cpp-1989": the file's base name, '-', the line.
std::size_t formTag(char (&tag)[kTagBytes], const char* sourceFile, int line) {
    const char* base = sourceFile ? sourceFile : "";
    for (const char* p = base; *p; ++p)
        if (*p == '/' || *p == '\\') base = p + 1;
    char number[16];
    int n = 0;
    long long v = line;
    bool negative = v < 0;
    if (negative) v = -v;
    do {
        number[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v && n < 15);
    std::size_t room = kTagBytes - 1 - static_cast<std::size_t>(n) - 1 - (negative ? 1 : 0);
    std::size_t len = std::min(std::strlen(base), room);
    std::memcpy(tag, base, len);
    tag[len++] = '-';
    if (negative) tag[len++] = '-';
    while (n)
        tag[len++] = number[--n];
    tag[len] = 0;
    return len;
}

// Finds and forgets a live block. Caller holds the mutex.
bool forgetBlock_NoLock(void* address) {
    int i = tracker.index;
    for (int tries = 0; tries < AM_STD::kTrackerTableSize; ++tries) {
        if (tracker.table[i] == address) {
            tracker.table[i] = nullptr;
            tracker.index = i;
            return true;
        }
        i = i == 0 ? AM_STD::kTrackerTableSize - 1 : i - 1;
    }
    tracker.index = i;
    return tracker.overflow && tracker.overflow->erase(address) > 0;
}

} // namespace

namespace AM_STD {

void* trackedAlloc(std::uint64_t size, const char* sourceFile, int line) {
    AM_AudioThread::forbid("AM_STD::trackedAlloc");
    if (size == 0) {
        AM_printMessage("Allocating 0 bytes in %s - %d", sourceFile ? sourceFile : "", line);
        return nullptr;
    }
    char tag[kTagBytes];
    const std::size_t tagLen = formTag(tag, sourceFile, line);
    char* block = nullptr;
    if (size <= UINT64_MAX - kOverhead - kTagBytes - 16) {
        std::uint64_t total = (size + kOverhead + tagLen + 15) & ~std::uint64_t(15);
        block = static_cast<char*>(std::aligned_alloc(16, static_cast<std::size_t>(total)));
    }
    AM_ASSERT_TEXT(block != nullptr, "Out of Memory?");

    std::memcpy(block, tag, tagLen + 1);
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(block);
    const std::uintptr_t user = (start + tagLen + 1 + 24 + 15) & ~std::uintptr_t(15);
    void* address = reinterpret_cast<void*>(user);
    *headerOf(address) = BlockHeader{block, size, 0, 0};

    std::lock_guard<std::mutex> lock(tracker.mutex);
    ++tracker.live;
    if (!tracker.active) {
        // A new activation starts the counts afresh. The table keeps the blocks that are still
        // live from before, since it only ever holds live blocks.
        tracker.index = 0;
        tracker.allocations = 0;
        tracker.freed = 0;
        tracker.active = true;
    }
    ++tracker.allocations;
    int i = tracker.index;
    for (int tries = 0; tries < kTrackerTableSize; ++tries) {
        i = i == kTrackerTableSize - 1 ? 0 : i + 1;
        if (!tracker.table[i]) {
            tracker.table[i] = address;
            tracker.index = i;
            return address;
        }
    }
    if (!tracker.overflow) tracker.overflow = new std::unordered_set<const void*>();
    tracker.overflow->insert(address);
    return address;
}

void trackedFree(void* address, const char* sourceFile, int line) {
    AM_AudioThread::forbid("AM_STD::trackedFree");
    if (!address) {
        AM_printMessage("freeing NULL in %s %d", sourceFile ? sourceFile : "", line);
        return;
    }
    bool known = false, active = false;
    int remaining = 0;
    {
        std::lock_guard<std::mutex> lock(tracker.mutex);
        known = forgetBlock_NoLock(address);
        if (known) {
            active = tracker.active;
            remaining = --tracker.live;
            if (active) ++tracker.freed;
        }
    }
    if (!known) {
        // Never release what is not a live block: a double free or a foreign address would corrupt the heap.
        AM_printMessage("free on non-existant memory block %s", sourceFile ? sourceFile : "");
        return;
    }
    BlockHeader* header = headerOf(address);
    char* blockStart = header->blockStart;
    if (!active) {
        const int r = remaining;
        if (r == 0) {
            AM_printMessage("0 allocations left, all memory purged.");
        } else if (r < 5 || r % 100 == 0 || (r < 100 && r % 10 == 0)) {
            if (header->marker != 0)
                AM_printMessage("%d allocations left", r);
            else
                AM_printMessage(
                    "%d late free %X - %s", r,
                    static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(address) & 0xFFFFFFFFu),
                    static_cast<const char*>(blockStart));
        }
    }
    std::free(blockStart);
}

TrackerCounts trackerCounts() {
    std::lock_guard<std::mutex> lock(tracker.mutex);
    return TrackerCounts{tracker.allocations, tracker.freed, tracker.live, tracker.active};
}

bool trackerTableHolds(const void* address) {
    if (!address) return false;
    std::lock_guard<std::mutex> lock(tracker.mutex);
    for (const void* entry : tracker.table)
        if (entry == address) return true;
    return false;
}

} // namespace AM_STD

void AM_MemoryRecord::closeDown() {
    bool report = false;
    int allocations = 0, freed = 0;
    {
        std::lock_guard<std::mutex> lock(tracker.mutex);
        report = tracker.active;
        allocations = tracker.allocations;
        freed = tracker.freed;
        tracker.active = false;
    }
    if (report)
        AM_printMessage("AM_MemoryRecord closing down with %d allocations vs %d freed", allocations, freed);
}

AM_MemoryRecord::~AM_MemoryRecord() {
    closeDown();
}

namespace {
AM_MemoryRecord memoryRecord;
} // namespace
