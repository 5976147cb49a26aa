// The PNG graphic of the window context: loading through the shared image cache (decoding outside
// its lock), reloads, the pre-scaled copies and the drawing, plain or turned and faded.
#include "graphics/AM_AGG_Graphic.h"

#include "foundation/AM_Log.h"
#include "graphics/AM_AGG_Context.h"
#include "graphics/AM_PixMapCache.h"
#include "graphics/AM_PixelMap.h"
#include "graphics/AM_PngDecoder.h"
#include "guibase/AM_IViewMan.h"
#include "guibase/AM_MessagePayload.h"
#include "sdk/win32/Dialogs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Takes a PNG from disk to the screen. A size query, a drawing call or the loader message leads to
// loadPng, which finds the pixel map in the cache or decodes the file, then publishes it in
// pixelMap; a non-null pointer there means loaded. draw works from that map and keeps copies
// scaled to the widths asked for, so the copies must go whenever the pixels change. Cache calls
// ending in _NoLock are made with the cache mutex held. loadPng answers true for failure, and its
// callers store that in loadFailed.
std::atomic<int> gLoadsRunning{0}; // only detects overlapping loads for the log

// Counts a load for as long as the object lives, so every return from loadPng is covered.
// fetch_add answers the old count: a second load at the same time gets 1, and 1 + 1 > 1 logs the
// alert. Copying is ruled out because each copy would subtract once more.
struct LoadCount {
    explicit LoadCount(const char* caller) {
        if (gLoadsRunning.fetch_add(1) + 1 > 1)
            AM_printMessage("ALERT! countMyselfs > 1 at %s", caller ? caller : "");
    }
    ~LoadCount() { gLoadsRunning.fetch_sub(1); }
    LoadCount(const LoadCount&) = delete;
    LoadCount& operator=(const LoadCount&) = delete;
};

// The whole file, or false when it cannot be opened or read.
bool readWholeFile(const std::filesystem::path& path, std::vector<uint8_t>& out) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    // The size comes from seeking to the end. A failed ftell gives -1, which the next check turns
    // into a failure before the buffer is resized.
    bool ok = std::fseek(f, 0, SEEK_END) == 0;
    const long size = ok ? std::ftell(f) : -1;
    ok = ok && size >= 0 && std::fseek(f, 0, SEEK_SET) == 0;
    if (ok) {
        out.resize(static_cast<std::size_t>(size));
        // An empty file counts as read and leaves an empty buffer; a short read is a failure.
        ok = size == 0 || std::fread(out.data(), 1, out.size(), f) == out.size();
    }
    std::fclose(f);
    return ok;
}

} // namespace

AM_AGG_Graphic::AM_AGG_Graphic(AM_IViewMan* owner, const std::filesystem::path& path, const char* name,
                               int32_t theme)
    : AM_PngGraphic(owner, name, theme), filePath(path) {
    kind = kPng;
    frameCount = 1;
    const std::size_t length = std::strlen(fileName);
    char shortName[32] = {};
    // "button.png" becomes "button", and a name under four characters becomes empty. Past 30
    // characters the first 30 are taken as they are. The zeroed 32-byte buffer supplies the
    // terminator in each case.
    if (length <= 30)
        std::memcpy(shortName, fileName, length >= 4 ? length - 4 : 0);
    else
        std::memcpy(shortName, fileName, 30);
    setName(shortName);
}

// The map is released to the cache, not deleted, because the cache entry owns it.
AM_AGG_Graphic::~AM_AGG_Graphic() {
    releasePixmap();
    dropCopies();
}

void AM_AGG_Graphic::receiveMessage(AM_Object* sender, int32_t selector, int32_t index, void* data) {
    switch (selector) {
    case kMsgDropCopies:
        dropCopies();
        break;
    case kMsgWriteLines:
        // Returns before the base class sees the message; the other cases go on to it.
        if (userCount == 0) return;
        break;
    case kMsgLoadNow:
        if (auto* counter = AM_messagePayload<int32_t>(selector, data);
            counter && userCount > 0 && !isLoaded() && *counter < kMaxLoadsPerRound) {
            // Counted before the attempt, so a failed load uses up a place too. A counter of 9
            // still allows this load; at 10 the graphic is passed over.
            ++*counter;
            loadFailed.store(loadPng("image loader", getScreenGamma()));
        }
        break;
    default:
        break;
    }
    AM_PngGraphic::receiveMessage(sender, selector, index, data);
}

// Falls back to the stored width when the load fails. The map is read once into a local, with
// acquire to match the release store in loadPng.
float AM_AGG_Graphic::getWidth() const {
    const_cast<AM_AGG_Graphic*>(this)->ensureLoaded(); // loads on first use
    if (const AM_PixelMap* map = pixelMap.load(std::memory_order_acquire))
        return static_cast<float>(map->getWidth());
    return width;
}

float AM_AGG_Graphic::getHeight() const {
    const_cast<AM_AGG_Graphic*>(this)->ensureLoaded();
    if (const AM_PixelMap* map = pixelMap.load(std::memory_order_acquire))
        return static_cast<float>(map->getHeight());
    return height;
}

// Does not load by itself, so draw calls ensureLoaded first. The result borrows the map's pixels
// and must not be used after releasePixmap.
AM_PixelMapRef AM_AGG_Graphic::getPixelMapRef() {
    const AM_PixelMap* map = pixelMap.load(std::memory_order_acquire);
    if (!map) return {};
    return {map->bits(), map->getWidth(), map->getHeight(), map->getWidth(), hasAlpha()};
}

// Answers whether loading failed, the opposite sense of ensureLoaded. If the failed flag is set
// although a map is present, loadPng returns false at once and the flag is cleared.
bool AM_AGG_Graphic::retryLoad() {
    if (loadFailed.load() || !isLoaded()) loadFailed.store(loadPng("", getScreenGamma()));
    return loadFailed.load();
}

// An earlier failure does not hold it back: without a map, each call tries the file again.
bool AM_AGG_Graphic::ensureLoaded() {
    if (!isLoaded()) loadFailed.store(loadPng("", getScreenGamma()));
    return isLoaded();
}

// The exchange empties pixelMap before the release, so the graphic already reads as not loaded
// when its map is given back.
void AM_AGG_Graphic::releasePixmap() {
    std::lock_guard<std::mutex> lock(AM_PixMapCache::mutex());
    AM_PixMapCache::release_NoLock(pixelMap.exchange(nullptr));
}

// The value goes to the decoder and is also part of the cache lookup, along with path and file
// name.
float AM_AGG_Graphic::getScreenGamma() const {
    static constexpr float kGammas[] = {2.6f, 2.4f, 2.2f, 2.05f, 1.9f};
    if (!viewMan) return 2.2f;
    const int32_t index = viewMan->getGraphicsGamma();
    return index >= 0 && index < 5 ? kGammas[index] : 2.2f;
}

// Answers true on failure; false means the map is there, including when it already was. The lock
// is held for lookup and publishing and dropped for reading and decoding, so what was checked
// before decoding is checked again afterwards.
bool AM_AGG_Graphic::loadPng(const char* caller, float screenGamma) {
    LoadCount running(caller);
    const std::string path = filePath.string();
    std::unique_lock<std::mutex> lock(AM_PixMapCache::mutex());
    if (pixelMap.load()) return false;
    if (!AM_PixMapCache::keyFits(path.c_str(), fileName)) {
        AM_printMessage("ERROR AM_AGG_Graphic: path (%d bytes, at most %d) or file name (%d bytes, at most "
                        "%d) too long: '%s'",
                        static_cast<int>(path.size()), static_cast<int>(AM_PixMapCache::kPathSize - 1),
                        static_cast<int>(std::strlen(fileName)),
                        static_cast<int>(AM_PixMapCache::kNameSize - 1), path.c_str());
        return true;
    }
    AM_PixelMap* map = AM_PixMapCache::findCachedPixmap_NoLock(path.c_str(), fileName, screenGamma);
    if (!map) {
        // Decode without the lock: painting and other loads go on meanwhile.
        lock.unlock();
        std::vector<uint8_t> bytes;
        if (!readWholeFile(filePath, bytes)) {
            AM_printMessage("Can't open '%s'", path.c_str());
            return true;
        }
        std::string error;
        AM_PixelMap* decoded = AM_PngDecoder::decode(bytes.data(), bytes.size(), screenGamma, error);
        if (!decoded) {
            if (error == "png_ptr == NULL" || error == "info_ptr == NULL")
                win32::dialogService().messageBox("PNG loading", error, win32::MessageButtons::Ok,
                                                  win32::MessageIcon::Error);
            AM_printMessage("problem reading '%s'", path.c_str());
            AM_printMessage("PNG error: %s", error.c_str());
            return true;
        }
        // Reverse order from the file's: another thread may have published the same file meanwhile.
        lock.lock();
        map = AM_PixMapCache::findCachedPixmap_NoLock(path.c_str(), fileName, screenGamma);
        // A map found now replaces our own decoding, which is deleted. Otherwise a successful
        // insert hands decoded to the cache, and a refused one leaves it to us to delete.
        if (map)
            delete decoded;
        else if (AM_PixMapCache::insert_NoLock(path.c_str(), fileName, screenGamma, decoded))
            map = decoded;
        else {
            delete decoded;
            return true;
        }
        if (pixelMap.load()) {
            // This graphic was loaded by the other thread while we decoded.
            AM_PixMapCache::release_NoLock(map);
            return false;
        }
    }
    bool transparent = map->anyTransparent();
    // In edit mode an opaque image is published as having alpha too.
    if (!transparent && viewMan && viewMan->isEditMode()) {
        transparent = true;
        AM_printMessage("overriding Alpha - %s\n", fileName);
    }
    // has-alpha before the map: a reader that sees the map sees its has-alpha.
    alphaPublished.store(transparent, std::memory_order_release);
    pixelMap.store(map, std::memory_order_release);
    return false;
}

bool AM_AGG_Graphic::reload(bool withSiblings) {
    bool failed = false;
    if (isLoaded()) {
        // Must precede loadPng, which returns at once while a map is set. The host is told last,
        // when the new pixels or the failure are in place.
        releasePixmap();
        dropCopies(); // they show the old pixels
        failed = loadPng("", getScreenGamma());
        loadFailed.store(failed);
        sendToHost(kKindControls, kMsgGraphicChanged, 0, this);
    }
    // The base call stands left of the || so that it runs even when this load has failed.
    return AM_Graphic::reload(withSiblings) || failed;
}

void AM_AGG_Graphic::drawFrame(AM_Context& context, const AM_Rect& rect, float value, float degrees,
                               float opacity) {
    ensureLoaded();
    if (opacity != 1.0f || degrees != 0.0f) {
        if (auto* agg = dynamic_cast<AM_AGG_Context*>(&context))
            agg->drawGraphicRotated(*this, rect, degrees, opacity);
        return;
    }
    draw(context, rect, value);
}

void AM_AGG_Graphic::draw(AM_Context& context, const AM_Rect& rect, float /*value*/) {
    ensureLoaded();
    auto* agg = dynamic_cast<AM_AGG_Context*>(&context);
    if (!agg) return;
    const AM_PixelMapRef ref = getPixelMapRef();
    const double target = std::ceil(static_cast<double>(context.getScale()) * rect.width);
    // The negated test also catches NaN, and the upper bound keeps the cast to int in range. A
    // target equal to the image's own width needs no copy.
    if (!ref.pixels || !(target >= 1.0) || target > AM_PixelMap::kMaxSide ||
        static_cast<int>(target) == ref.width) {
        agg->drawGraphic(*this, rect);
        return;
    }
    const int f = static_cast<int>(target);
    AM_Context* copy = nullptr;
    // Slots fill from the front and are emptied together, so the first empty one ends the search.
    // Only widths are compared, as the height follows from the image's proportions: a 200 by 80
    // image at f = 50 gives a copy 20 high.
    for (auto& slot : copies) {
        if (!slot) {
            const int h =
                std::max(1, static_cast<int>(std::ceil(static_cast<double>(ref.height) * f / ref.width)));
            AM_Context* made = viewMan ? viewMan->createContext(f, h) : nullptr;
            // Ensures the static_cast below is valid: a null or different kind of context is
            // replaced by an AM_AGG_Context.
            if (!dynamic_cast<AM_AGG_Context*>(made)) {
                delete made;
                made = new AM_AGG_Context(f, h);
            }
            slot.reset(made);
            static_cast<AM_AGG_Context*>(made)->drawGraphic(
                *this, {0.0f, 0.0f, static_cast<float>(f), static_cast<float>(h)});
            copy = made;
            break;
        }
        if (slot->getWidth() == f) {
            copy = slot.get();
            break;
        }
    }
    // All slots hold other widths. None is evicted; the image is drawn directly until dropCopies
    // empties them.
    if (!copy) {
        AM_printMessage("no cache for %s", fileName);
        agg->drawGraphic(*this, rect);
        return;
    }
    copy->drawContext(context, rect, 0);
}

int AM_AGG_Graphic::getCopyCount() const {
    int n = 0;
    for (const auto& slot : copies)
        n += slot ? 1 : 0;
    return n;
}

void AM_AGG_Graphic::dropCopies() {
    for (auto& slot : copies)
        slot.reset();
}
