// The background painter of shaded cables: a process-wide job queue and one thread that renders jobs
// into the jacks' compressed cable caches, and the unpacking of a cache for painting.
#include "patching/AM_WireCacheUpdater.h"

#include "foundation/AM_Log.h"
#include "graphics/AM_AGG_Context.h"
#include "graphics/AM_Colour.h"
#include "patching/AM_WirePainter.h"

#include <algorithm>
#include <atomic>
#include <chrono>

#include <pthread.h>

namespace {

// Atomic because the counted objects are created on the caller's thread while a copy can end with
// the updater thread.
std::atomic<int> gWireUpdaterCount{0};

} // namespace

WireCacheUpdater::WireCacheUpdater() {
    AM_printMessage("WireCacheUpdater count: %d", ++gWireUpdaterCount);
}
// Copies are counted too, since each copy also runs the destructor that counts down.
WireCacheUpdater::WireCacheUpdater(const WireCacheUpdater&) {
    AM_printMessage("copy constructor WireCacheUpdater count: %d", ++gWireUpdaterCount);
}
WireCacheUpdater::~WireCacheUpdater() {
    AM_printMessage("~WireCacheUpdater count: %d", --gWireUpdaterCount);
}
int WireCacheUpdater::liveCount() {
    return gWireUpdaterCount.load();
}

AM_WireCacheUpdater& AM_WireCacheUpdater::instance() {
    // Built on first use; the language makes this initialisation happen once even if several
    // threads arrive together.
    static AM_WireCacheUpdater updater;
    return updater;
}

AM_WireCacheUpdater::~AM_WireCacheUpdater() {
    // The thread uses the mutex, the conditions and the list, so it must be joined before these
    // members are destroyed.
    stop();
}

// The caller must hold listMutex, which guards the thread member.
void AM_WireCacheUpdater::startLocked() {
    if (thread.joinable()) return;
    AM_printMessage("start new WireCacheUpdater thread");
    // The lambda keeps a copy, so the live count shows whether a thread's function object still
    // exists.
    WireCacheUpdater counted;
    thread = std::jthread([this, counted](std::stop_token token) {
        (void)counted;
        run(token);
    });
}

void AM_WireCacheUpdater::queue(const WirePaintJob& job, bool start) {
    if (!job.cache) return;
    {
        std::lock_guard<std::mutex> lock(job.cache->mutex);
        // Set before the job is listed. Set afterwards, it could follow the thread's own clearing
        // and stay true, and paintCachedCable would keep refusing the image.
        job.cache->pending = true;
    }
    std::lock_guard<std::mutex> lock(listMutex);
    if (start) startLocked();
    auto old =
        std::find_if(jobs.rbegin(), jobs.rend(), [&](const WirePaintJob& j) { return j.cache == job.cache; });
    // Turns the reverse iterator into a forward one to the same element: in A, B, C a match on B
    // has base C, and one step further has base B.
    if (old != jobs.rend()) jobs.erase(std::next(old).base());
    // The newer job goes to the back: A, B, C with a new B becomes A, C, B.
    jobs.push_back(job);
    wake.notify_all();
}

void AM_WireCacheUpdater::stop() {
    std::jthread ending;
    {
        std::lock_guard<std::mutex> lock(listMutex);
        if (!thread.joinable()) return;
        AM_printMessage("killing wirePaintWorker thread");
        // Moved out so that the join runs without listMutex, which the thread needs to finish its
        // round. From here isRunning reports false.
        ending = std::move(thread);
    }
    ending.request_stop();
    wake.notify_all();
    // A job being rendered is completed first, since the stop request is only checked between
    // jobs.
    ending.join();
    AM_printMessage("WirePaintWorker killed");
    // Wakes waitIdle callers, who may also return when no thread is left.
    idle.notify_all();
}

void AM_WireCacheUpdater::removeJobsOf(const AM_WireCache* cache) {
    std::unique_lock<std::mutex> lock(listMutex);
    std::erase_if(jobs, [&](const WirePaintJob& j) { return j.cache == cache; });
    // A job leaves the list and becomes the rendering one under a single hold, so it is found in
    // one place or the other. After the wait the cache can be destroyed, provided nobody queues it
    // again.
    idle.wait(lock, [&] { return rendering != cache; });
}

void AM_WireCacheUpdater::removeQueuedJobsOf(AM_WireCache* cache) {
    std::size_t dropped = 0;
    {
        std::lock_guard<std::mutex> lock(listMutex);
        dropped = std::erase_if(jobs, [&](const WirePaintJob& j) { return j.cache == cache; });
    }
    // A dropped job is not pending any more, so the next paint may queue a new one.
    if (dropped == 0) return;
    std::lock_guard<std::mutex> lock(cache->mutex);
    cache->pending = false;
}

bool AM_WireCacheUpdater::isRunning() {
    std::lock_guard<std::mutex> lock(listMutex);
    return thread.joinable();
}

std::vector<const AM_WireCache*> AM_WireCacheUpdater::queuedCaches() {
    std::lock_guard<std::mutex> lock(listMutex);
    std::vector<const AM_WireCache*> out;
    for (const auto& j : jobs)
        out.push_back(j.cache);
    return out;
}

void AM_WireCacheUpdater::waitIdle() {
    std::unique_lock<std::mutex> lock(listMutex);
    // The last condition prevents an endless wait when the thread was stopped with jobs still
    // queued.
    idle.wait(lock, [&] { return (jobs.empty() && !rendering) || !thread.joinable(); });
}

void AM_WireCacheUpdater::run(std::stop_token token) {
    // Linux accepts at most 15 characters here, which this text uses up.
    pthread_setname_np(pthread_self(), "Korvane WireCac");
    while (true) {
        WirePaintJob job;
        {
            std::unique_lock<std::mutex> lock(listMutex);
            // Counting and taking happen under one hold, so an empty list is never taken from.
            if (jobs.empty()) {
                idle.notify_all();
                // Returns on a new job, on a stop request or after 100 ms.
                wake.wait_for(lock, token, std::chrono::milliseconds(100), [&] { return !jobs.empty(); });
            }
            // Checked before a job is taken, so a stop leaves the list untouched.
            if (token.stop_requested()) break;
            if (jobs.empty()) continue;
            job = jobs.front();
            jobs.pop_front();
            rendering = job.cache;
        }
        // Rendered without listMutex, so jacks can queue and remove jobs meanwhile.
        paintJob(job);
        {
            std::lock_guard<std::mutex> lock(listMutex);
            rendering = nullptr;
        }
        idle.notify_all();
    }
    AM_printMessage("WireCacheUpdater interrupted");
}

void AM_WireCacheUpdater::paintJob(const WirePaintJob& job) {
    const int w = static_cast<int>(job.rect.width), h = static_cast<int>(job.rect.height);
    if (w > 0 && h > 0) {
        AM_AGG_Context context(w, h);
        context.clear();
        // Moves the cable's corner to the image's corner: with the rectangle at (10, 20), the
        // point (12, 25) lands on (2, 5).
        context.setOrigin(-job.rect.x, -job.rect.y);
        AM_Colour colour;
        colour.setRGBAf(job.rgba[0], job.rgba[1], job.rgba[2], job.rgba[3]);
        paintWireUsingFillPath(context, job.points.data(), job.count, &colour, true, job.thickness, job.look);
        // Taken only after the slow drawing, so a painting jack waits for the compression at most.
        std::lock_guard<std::mutex> lock(job.cache->mutex);
        job.cache->image = std::make_unique<AM_ViewCompressedImageData>();
        job.cache->valid = false;
        job.cache->painted = false;
        job.cache->image->compress(context);
        // An image that failed to compress stays invalid and the cable is painted directly.
        job.cache->valid = job.cache->image->isCompressed();
    }
    // The earlier lock has ended with its block. Pending is cleared even for an empty rectangle,
    // which would otherwise stay pending.
    std::lock_guard<std::mutex> lock(job.cache->mutex);
    job.cache->pending = false;
}

void AM_unpackWireCache(const AM_ViewCompressedImageData& image, AM_Context& context) {
    context.clear();
    uint32_t* pixels = context.getPixels();
    // Rows are stepped by the row length, which need not equal the width.
    const int w = context.getWidth(), h = context.getHeight(), row = context.getRowLength();
    if (!pixels) return;
    for (const auto& run : image.getRuns()) {
        if (run->y < 0 || run->y >= h) continue;
        for (std::size_t i = 0; i < run->pixels.size(); ++i) {
            const int x = run->x + static_cast<int>(i);
            // A run at x -2 with 5 pixels loses its first two and fills columns 0 to 2.
            if (x >= 0 && x < w) pixels[run->y * row + x] = run->pixels[i];
        }
    }
}
