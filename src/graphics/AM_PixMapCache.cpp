// The process-wide cache of decoded images, keyed by path, file name and screen gamma, with use
// counts; callers hold its mutex (the _NoLock calls).
#include "graphics/AM_PixMapCache.h"

#include "foundation/AM_Log.h"
#include "graphics/AM_PixelMap.h"

#include <cstring>

namespace {

// Entries form a singly linked list, and each holds copies of its key strings, so the caller's
// strings need not outlive the call. A successful find or insert gives the caller one use, to be
// returned through release_NoLock; a miss changes nothing, and the caller can then decode and
// insert under the same lock. entryCount and useCount lock the mutex themselves, so a thread that
// already holds it must not call them.
struct CacheEntry {
    char path[AM_PixMapCache::kPathSize] = {};
    char fileName[AM_PixMapCache::kNameSize] = {};
    float gamma = 0.0f;
    AM_PixelMap* map = nullptr; // owned
    int uses = 0;
    CacheEntry* next = nullptr;
};

CacheEntry* gHead = nullptr; // newest first; guarded by the cache mutex
int gInserting = 0;          // only detects overlapping insertions for the log

// Gamma is compared exactly, so a slightly different value is another key. With equal keys the
// newest entry is found.
CacheEntry* findEntry(const char* path, const char* fileName, float gamma) {
    for (CacheEntry* e = gHead; e; e = e->next)
        if (e->gamma == gamma && std::strcmp(e->path, path) == 0 && std::strcmp(e->fileName, fileName) == 0)
            return e;
    return nullptr;
}

} // namespace

std::mutex& AM_PixMapCache::mutex() {
    static std::mutex m;
    return m;
}

// The strict comparison leaves room for the terminating zero, which the copies in insert_NoLock
// rely on.
bool AM_PixMapCache::keyFits(const char* path, const char* fileName) {
    return path && fileName && std::strlen(path) < kPathSize && std::strlen(fileName) < kNameSize;
}

AM_PixelMap* AM_PixMapCache::findCachedPixmap_NoLock(const char* path, const char* fileName, float gamma) {
    if (!keyFits(path, fileName)) return nullptr;
    CacheEntry* e = findEntry(path, fileName, gamma);
    if (!e) return nullptr;
    ++e->uses;
    return e->map;
}

bool AM_PixMapCache::insert_NoLock(const char* path, const char* fileName, float gamma, AM_PixelMap* map) {
    if (!map || !keyFits(path, fileName)) return false;
    if (++gInserting > 1) AM_printMessage("ALERT! addToPixMapCache pixMapsing > 1 %s %s", path, fileName);
    // A duplicate key is only logged: the new entry goes in front and answers later lookups, while
    // the older one stays until its own map is released.
    if (findEntry(path, fileName, gamma))
        AM_printMessage("ALERT! addToPixMapCache already has %s %s", path, fileName);
    auto* e = new CacheEntry;
    std::memcpy(e->path, path, std::strlen(path) + 1);
    std::memcpy(e->fileName, fileName, std::strlen(fileName) + 1);
    e->gamma = gamma;
    e->map = map;
    e->uses = 1;
    e->next = gHead;
    gHead = e;
    --gInserting;
    return true;
}

void AM_PixMapCache::release_NoLock(AM_PixelMap* map) {
    if (!map) return;
    // Walking the links rather than the entries lets the head and a middle entry be unlinked in
    // the same way. The match is by map pointer, not key; a map that no entry holds is left alone.
    for (CacheEntry** link = &gHead; *link; link = &(*link)->next) {
        CacheEntry* e = *link;
        if (e->map != map) continue;
        if (--e->uses <= 0) {
            *link = e->next;
            delete e->map;
            delete e;
        }
        // Leaving here also keeps the loop from stepping through an entry that was just deleted.
        return;
    }
}

int AM_PixMapCache::entryCount() {
    std::lock_guard<std::mutex> lock(mutex());
    int n = 0;
    for (CacheEntry* e = gHead; e; e = e->next)
        ++n;
    return n;
}

int AM_PixMapCache::useCount(const AM_PixelMap* map) {
    std::lock_guard<std::mutex> lock(mutex());
    for (CacheEntry* e = gHead; e; e = e->next)
        if (e->map == map) return e->uses;
    return 0;
}
