// The image loader: a thread that decodes the PNG files of graphics still to load into the image
// cache, and the hand-over of what it decoded to the graphics on the GUI thread.
//
// The thread touches neither the object host nor any graphic: the GUI thread registers, deletes and
// paints those meanwhile (skin reloads, edit-mode deletes). It works on copies of the file paths and
// holds one cache use of each map it decoded, so a map cannot go before the graphics took it.
#include "gui/AM_ViewMan.h"

#include "foundation/AM_Log.h"
#include "foundation/AM_ObjectHost.h"
#include "foundation/AM_ThreadName.h"
#include "graphics/AM_AGG_Graphic.h"
#include "graphics/AM_PixMapCache.h"
#include "graphics/AM_PixelMap.h"
#include "graphics/AM_PngDecoder.h"

#include <chrono>
#include <fstream>
#include <iterator>
#include <mutex>

namespace {

constexpr int32_t kMsgLoadNow = 127;
constexpr uint32_t kKindGraphic = 0x1000;

void collectJobs(AM_Tree* node, std::vector<AM_ViewMan::ImageJob>& jobs) {
    for (; node; node = node->getNextSibling()) {
        auto* graphic = dynamic_cast<AM_AGG_Graphic*>(node);
        if (graphic && graphic->getUserCount() > 0 && !graphic->isLoaded() && !graphic->hasFailed())
            jobs.push_back({graphic->getFilePath(), graphic->getFileName(), graphic->getScreenGamma()});
        collectJobs(node->getFirstChild(), jobs);
    }
}

// One use of the decoded (or already cached) map of the file; nullptr when it cannot be read.
AM_PixelMap* decodeIntoCache(const AM_ViewMan::ImageJob& job) {
    const std::string path = job.path.string();
    if (!AM_PixMapCache::keyFits(path.c_str(), job.fileName.c_str())) return nullptr;
    {
        std::lock_guard<std::mutex> lock(AM_PixMapCache::mutex());
        if (AM_PixelMap* cached =
                AM_PixMapCache::findCachedPixmap_NoLock(path.c_str(), job.fileName.c_str(), job.gamma))
            return cached;
    }
    std::ifstream in(job.path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) return nullptr;
    std::string error;
    AM_PixelMap* decoded =
        bytes.empty() ? nullptr : AM_PngDecoder::decode(bytes.data(), bytes.size(), job.gamma, error);
    if (!decoded) return nullptr;
    std::lock_guard<std::mutex> lock(AM_PixMapCache::mutex());
    if (AM_PixelMap* cached =
            AM_PixMapCache::findCachedPixmap_NoLock(path.c_str(), job.fileName.c_str(), job.gamma)) {
        delete decoded; // the GUI thread decoded it meanwhile
        return cached;
    }
    if (AM_PixMapCache::insert_NoLock(path.c_str(), job.fileName.c_str(), job.gamma, decoded)) return decoded;
    delete decoded;
    return nullptr;
}

} // namespace

void AM_ViewMan::startImageLoader() {
    if (imageLoader.joinable()) imageLoader.join();
    releaseImageHolds();
    imageJobs.clear();
    collectJobs(registries.firstGraphic(), imageJobs);
    imagesDecoded.store(false);
    ++imageLoaderStarts;
    imageLoader = std::thread([this] { imageLoaderThread(); });
}

void AM_ViewMan::imageLoaderThread() {
    using namespace std::chrono_literals;
    AM_STD::setThreadName("com.tavr.Korvane.image-loader");
    const auto start = std::chrono::steady_clock::now();
    while (imageLoaderRunning.load() && std::chrono::steady_clock::now() - start < 500ms)
        std::this_thread::sleep_for(10ms);
    for (const ImageJob& job : imageJobs) {
        if (!imageLoaderRunning.load()) break;
        if (AM_PixelMap* map = decodeIntoCache(job)) imageHolds.push_back(map);
    }
    const bool finished = imageLoaderRunning.exchange(0) != 0;
    // Only a loader that ran to its end hands over; a stopped one is joined and released.
    imagesDecoded.store(finished);
}

void AM_ViewMan::handOverLoadedImages() {
    if (!imagesDecoded.exchange(false)) return;
    if (imageLoader.joinable()) imageLoader.join();
    // The graphics take the decoded maps from the cache: at most ten per round, as many rounds
    // as the jobs need (a file that fails again must not keep the loop going).
    const std::size_t rounds = imageJobs.size() / AM_AGG_Graphic::kMaxLoadsPerRound + 2;
    int32_t loaded = 0;
    for (std::size_t round = 0; round < rounds && objectHost; ++round) {
        int32_t counter = 0;
        objectHost->broadcast(this, kKindGraphic, kMsgLoadNow, 0, &counter);
        loaded += counter;
        if (counter == 0) break;
    }
    releaseImageHolds();
    if (loaded > 0) redrawAll();
}

void AM_ViewMan::releaseImageHolds() {
    if (imageHolds.empty()) return;
    std::lock_guard<std::mutex> lock(AM_PixMapCache::mutex());
    for (AM_PixelMap* map : imageHolds)
        AM_PixMapCache::release_NoLock(map);
    imageHolds.clear();
}

bool AM_ViewMan::stopImageLoader() {
    const bool was = imageLoaderRunning.exchange(0) != 0;
    if (imageLoader.joinable()) imageLoader.join();
    imagesDecoded.store(false);
    releaseImageHolds();
    return was;
}
