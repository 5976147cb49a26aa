// The background painter of shaded cables: a process-wide list of jobs (at most one per cache, run
// first in, first out) and at most one thread that renders them into the jacks' compressed caches.
#pragma once

#include "foundation/AM_DropEffect.h"
#include "graphics/AM_Point.h"
#include "graphics/AM_ViewCompressedImageData.h"
#include "patching/AM_WireLook.h"

#include <array>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

// A jack's cached cable image; every field under the mutex.
struct AM_WireCache {
    std::mutex mutex;
    std::unique_ptr<AM_ViewCompressedImageData> image; // null until the first render
    bool valid = false;
    bool painted = false;
    bool pending = false;

    bool isPending() {
        std::lock_guard<std::mutex> lock(mutex);
        return pending;
    }
    bool isPainted() {
        std::lock_guard<std::mutex> lock(mutex);
        return painted;
    }
};

struct WirePaintJob {
    AM_WireCache* cache = nullptr;
    int count = 0;
    std::array<AM_Point, 256> points{};
    float rgba[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    AM_Rect rect;
    float thickness = 3.0f;
    AM_WireLook look;
};

class AM_WireCacheUpdater {
public:
    static AM_WireCacheUpdater& instance();
    ~AM_WireCacheUpdater();

    // Marks the cache pending, replaces its queued job by this one at the end of the list and,
    // with start, starts the thread when none runs.
    void queue(const WirePaintJob& job, bool start = true);
    // Interrupts and joins the thread; queued jobs stay for the next one.
    void stop();
    // Drops the queued jobs of a cache that goes away (waits while one of them renders).
    void removeJobsOf(const AM_WireCache* cache);
    // Drops the queued jobs of a cache without waiting for one that renders.
    void removeQueuedJobsOf(AM_WireCache* cache);
    bool isRunning();
    std::vector<const AM_WireCache*> queuedCaches();
    // Blocks until the list is empty and nothing renders (or no thread runs).
    void waitIdle();

    static void paintJob(const WirePaintJob& job);

private:
    AM_WireCacheUpdater() = default;
    void run(std::stop_token token);
    void startLocked();

    std::mutex listMutex;
    std::condition_variable_any wake;
    std::condition_variable_any idle;
    std::deque<WirePaintJob> jobs;
    const AM_WireCache* rendering = nullptr;
    std::jthread thread;
};

// Clears the context and writes the cache's runs into its pixels (those outside are skipped).
void AM_unpackWireCache(const AM_ViewCompressedImageData& image, AM_Context& context);

// Counts its constructions, copies and destructions in the log; the thread's function object.
struct WireCacheUpdater {
    WireCacheUpdater();
    WireCacheUpdater(const WireCacheUpdater&);
    WireCacheUpdater& operator=(const WireCacheUpdater&) = default;
    ~WireCacheUpdater();
    static int liveCount();
};
