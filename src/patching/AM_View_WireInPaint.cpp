// The input jack's painting: the cable path and bounds, direct and shaded painting, and the cached
// cable images drawn by the background cache updater.
#include "patching/AM_View_WireIn.h"

#include "foundation/AM_Log.h"
#include "graphics/AM_AGG_Context.h"
#include "graphics/AM_Colour.h"
#include "patching/AM_View_WireOut.h"
#include "patching/AM_WireLook.h"
#include "patching/AM_WirePainter.h"
#include "patching/AM_WirePath.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// The context a cached cable is unpacked into before it is composited (GUI thread only).
std::unique_ptr<AM_Context>& wireScratchContext() {
    // One context serves all input jacks; paintCachedCable drops it whenever the cable to be drawn
    // has another size.
    static std::unique_ptr<AM_Context> scratch;
    return scratch;
}

} // namespace

// While no source is set, or the cable is being pulled off its source, the end points are whatever
// the caller stored, and each call requests a redraw. Once connected, both ends come from the jack
// centres and nothing is redrawn here.
void AM_View_WireIn::updateCablePath(bool recompute) {
    if (!sourceJack || dragFromSource) {
        if (recompute) pointCount = AM_computeWirePath(points, cableStart, cableEnd);
        if (viewMan && pointCount > 0) viewMan->redrawArea(AM_cableRect(points, pointCount));
        return;
    }
    if (!recompute) return;
    cableStart = AM_wireJackCentre(upstreamJack ? static_cast<const AM_ViewControl&>(*upstreamJack)
                                                : static_cast<const AM_ViewControl&>(*sourceJack));
    cableEnd = AM_wireJackCentre(*this);
    pointCount = AM_computeWirePath(points, cableStart, cableEnd);
}

void AM_View_WireIn::setVisible(bool on, uint32_t mask, bool withSiblings) {
    // Compared before and after the base call, so the cable area is redrawn only when the jack's
    // visibility really changed.
    const bool was = isVisible(false);
    AM_ViewControl::setVisible(on, mask, withSiblings);
    if (isVisible(false) != was) invalidateCable();
}

void AM_View_WireIn::invalidateCable() {
    if (sourceJack && viewMan && pointCount > 0) viewMan->redrawArea(cableBounds());
}

AM_Rect AM_View_WireIn::cableBounds() const {
    // Without a path the jack's own bounds stand in, so callers get a usable rectangle.
    return pointCount > 0 ? AM_cableRect(points, pointCount) : bounds;
}

void AM_View_WireIn::copyBounds(AM_Rect* out) const {
    if (!out) {
        AM_printMessage("Not funny! Do not pass NULL please!");
        return;
    }
    *out = cableBounds();
}

void AM_View_WireIn::paint(AM_Context& context) {
    AM_paintWireJack(*this, context);
}

void AM_View_WireIn::paintCableShaded(AM_Context& context) {
    paintWireUsingFillPath(context, points, pointCount, getColour(kColourWire), true,
                           AM_wireLook().thickness(), AM_wireLook());
}

void AM_View_WireIn::setCacheJobPending(bool on) {
    // The updater thread clears this flag when a job ends, hence the lock.
    std::lock_guard<std::mutex> lock(cache.mutex);
    cache.pending = on;
}

bool AM_View_WireIn::isCacheJobPending() {
    return cache.isPending();
}

void AM_View_WireIn::startCacheUpdater() {
    AM_Colour* colour = getColour(kColourWire);
    if (!colour || !sourceJack || pointCount < 2) return;
    WirePaintJob job;
    job.cache = &cache;
    // The job has room for 256 points; a longer path is cut to that.
    job.count = std::min(pointCount, static_cast<int>(job.points.size()));
    std::copy(points, points + job.count, job.points.begin());
    // Points, colour and look are copied, so the thread never reads the control. Only the cache is
    // shared by pointer, and it must outlive the job.
    colour->getRGBAf(job.rgba);
    job.look = AM_wireLook();
    job.thickness = job.look.thickness();
    const AM_Rect r = cableBounds();
    // Whole-pixel origin and size: {10.4, 20.7, 99.2, 30.1} becomes {10, 20, 100, 31}, which
    // paintJob can convert to integers without losing anything.
    job.rect = {std::floor(r.x), std::floor(r.y), std::ceil(r.width), std::ceil(r.height)};
    AM_WireCacheUpdater::instance().queue(job);
}

void AM_View_WireIn::stopCacheUpdater() {
    // Ends the one thread that serves all jacks; jobs still queued wait until a later queue()
    // starts another.
    AM_WireCacheUpdater::instance().stop();
}

bool AM_View_WireIn::paintCachedCable(AM_Context& context) {
    const AM_Rect rect = cableBounds();
    const int w = static_cast<int>(std::ceil(rect.width)), h = static_cast<int>(std::ceil(rect.height));
    auto& scratch = wireScratchContext();
    if (scratch && (scratch->getWidth() != w || scratch->getHeight() != h)) scratch.reset();
    {
        std::lock_guard<std::mutex> lock(cache.mutex);
        // False sends paintInZLayer to direct painting.
        if (!cache.valid || cache.pending || !cache.image) return false;
    }
    if (w <= 0 || h <= 0) return false;
    if (!scratch) scratch = std::make_unique<AM_AGG_Context>(w, h);
    // Held while unpacking, because the updater replaces the image under the same mutex.
    std::lock_guard<std::mutex> lock(cache.mutex);
    AM_unpackWireCache(*cache.image, *scratch);
    cache.painted = true;
    // The floored origin matches the one startCacheUpdater gave the job, so the image lands where
    // it was rendered.
    scratch->drawContext(
        context, {std::floor(rect.x), std::floor(rect.y), static_cast<float>(w), static_cast<float>(h)}, 0);
    return true;
}

void AM_View_WireIn::paintInZLayer(AM_Context& context) {
    const AM_Rect dirty = context.getClipRect();
    int first = 0, last = 0;
    // Nothing is painted or queued when the cable misses the clip rectangle.
    if (pointCount < 2 || !AM_pathRangeInRect(dirty, points, pointCount, &first, &last)) return;
    bool drawn = false;
    if (sourceJack) {
        if (!isVisible(true) || !sourceJack->isVisible(true)) return;
        // Only a settled cable in this look uses the cache. On a miss it is painted directly now
        // and a job is queued, whose image serves a later paint.
        if (AM_wireLook().weight == kWireNatural && setUpDone && !pressed) {
            if (!paintCachedCable(context)) {
                AM_paintWire(context, dirty, points, pointCount, getColour(kColourWire), AM_wireLook());
                startCacheUpdater();
            }
        } else {
            AM_paintWire(context, dirty, points, pointCount, getColour(kColourWire), AM_wireLook());
        }
        drawn = true;
    } else if (newFromInput && isVisible(true)) {
        AM_paintWire(context, dirty, points, pointCount, getColour(kColourWire), AM_wireLook());
        drawn = true;
    }
    if (drawn) {
        // Records the ends of the cable last put on screen; skipped paints leave them alone.
        lastPaintedStart = cableStart;
        lastPaintedEnd = cableEnd;
    }
}
