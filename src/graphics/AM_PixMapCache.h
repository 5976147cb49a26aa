// The process-wide cache of decoded images, so that a PNG file is decoded once however many
// graphics, editors and plug-in instances show it. Entries are keyed by the file's UTF-8 path and
// name and the screen gamma it was decoded for (so a gamma change never hands out old pixels), own
// their pixel map and count their users; the last user's release frees the map.
//
// One mutex guards the list; the _NoLock operations expect the caller to hold it.
#pragma once

#include <cstddef>
#include <mutex>

class AM_PixelMap;

class AM_PixMapCache {
public:
    static constexpr std::size_t kPathSize = 512; // at most 511 bytes of path
    static constexpr std::size_t kNameSize = 128; // at most 127 bytes of file name

    static std::mutex& mutex();
    // Whether the key fits an entry's fields.
    static bool keyFits(const char* path, const char* fileName);
    // The first entry of that key, its use count grown by 1; nullptr when there is none.
    static AM_PixelMap* findCachedPixmap_NoLock(const char* path, const char* fileName, float gamma);
    // A new entry at the head with use count 1; the cache owns the map from then on. Refused
    // (false, the map untouched) when the key does not fit.
    static bool insert_NoLock(const char* path, const char* fileName, float gamma, AM_PixelMap* map);
    // One use less of the entry holding the map; at zero the entry goes and the map is freed.
    static void release_NoLock(AM_PixelMap* map);
    static int entryCount();
    // The use count of the entry holding the map; 0 when none does.
    static int useCount(const AM_PixelMap* map);
};
