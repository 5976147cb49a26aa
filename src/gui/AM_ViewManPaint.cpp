// The dirty-rectangle accumulator (eight slots, merged by least added area), the paint of dirty
// regions through the control tree into the window context, and the z-layer table of overlays.
#include "gui/AM_ViewMan.h"

#include "foundation/AM_Log.h"
#include "graphics/AM_Context.h"
#include "gui/AM_ViewControl.h"
#include "guibase/AM_IntersectRect.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

namespace {

float areaOf(const AM_Rect& r) {
    return r.width * r.height;
}
bool slotEmpty(const AM_Rect& r) {
    return areaOf(r) < 1.0f;
}

AM_Rect unionOf(const AM_Rect& a, const AM_Rect& b) {
    const float left = std::min(a.x, b.x), top = std::min(a.y, b.y);
    const float right = std::max(a.x + a.width, b.x + b.width),
                bottom = std::max(a.y + a.height, b.y + b.height);
    return {left, top, right - left, bottom - top};
}

// Edges touching count.
bool rectsTouch(const AM_Rect& a, const AM_Rect& b) {
    return a.x <= b.x + b.width && b.x <= a.x + a.width && a.y <= b.y + b.height && b.y <= a.y + a.height;
}

double steadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

} // namespace

AM_ViewControl* AM_ViewMan::topControl() const {
    return dynamic_cast<AM_ViewControl*>(topView);
}

void AM_ViewMan::drawNow() {
    draw(nullptr);
}

AM_Rect AM_ViewMan::getDirtySlot(int i) const {
    return dirtySlots && i >= 0 && i < kDirtySlots ? dirtySlots[i] : AM_Rect{};
}

void AM_ViewMan::invalidateRect(const AM_Rect* given) {
    AM_ViewControl* top = topControl();
    if (!dirtySlots || (!given && !top)) return;
    AM_Rect r = given ? *given : top->getBounds();
    for (;;) {
        if (top) {
            const AM_Rect& t = top->getBounds();
            const float left = std::max(r.x, t.x), upper = std::max(r.y, t.y);
            const float right = std::min(r.x + r.width, t.x + t.width);
            const float bottom = std::min(r.y + r.height, t.y + t.height);
            r = {left, upper, right - left, bottom - upper};
        }
        if (r.width < 1.0f || r.height < 1.0f) return;
        if (paintClipRect.width > 0.0f) {
            AM_intersectRect(r, paintClipRect);
            if (r.width <= 0.0f || r.height <= 0.0f) return;
        }
        if (!dirtyRegion) {
            dirtySlots[0] = r;
            dirtyRegion = true;
            return;
        }
        const float a = areaOf(r);
        int freeSlot = -1, bestSlot = -1;
        float bestGrowth = 0.0f;
        bool again = false;
        for (int i = 0; i < kDirtySlots && !again; ++i) {
            AM_Rect& slot = dirtySlots[i];
            if (slotEmpty(slot)) {
                if (freeSlot < 0) freeSlot = i;
                continue;
            }
            const AM_Rect u = unionOf(slot, r);
            const float ua = areaOf(u), f = areaOf(slot);
            if (ua == f) return; // r lies inside the slot
            if (ua == a) {       // the slot lies inside r
                slot = {};
                again = true;
            } else if (ua < f + a + 500.0f) {
                slot = {};
                r = u;
                again = true;
            } else if (bestSlot < 0 || ua - f < bestGrowth) {
                bestGrowth = ua - f;
                bestSlot = i;
            }
        }
        if (again) continue;
        if (bestSlot >= 0 && a >= bestGrowth) {
            r = unionOf(dirtySlots[bestSlot], r);
            dirtySlots[bestSlot] = {};
            continue;
        }
        if (freeSlot < 0)
            dirtySlots[bestSlot] = unionOf(dirtySlots[bestSlot], r);
        else
            dirtySlots[freeSlot] = r;
        return;
    }
}

bool AM_ViewMan::zEntryTouches(const AM_ViewControl* entry, const AM_Rect& rect) const {
    AM_Rect area;
    entry->copyBounds(&area);
    return rectsTouch(area, rect) || entry->hasEditFlag();
}

bool AM_ViewMan::addDirtyRect(const AM_Rect& area) {
    if (!zLayers || redrawHold > 0) return false;
    bool taken = false;
    for (int i = 0; i < kZLayerEntries && zLayers[i]; ++i)
        if (zEntryTouches(zLayers[i], area) && zLayers[i]->coversRect(area)) taken = true;
    return taken;
}

bool AM_ViewMan::anySlotDirty() const {
    if (!dirtySlots) return false;
    for (int i = 0; i < kDirtySlots; ++i)
        if (areaOf(dirtySlots[i]) > 1.0f) return true;
    return false;
}

void AM_ViewMan::draw(const AM_Rect* rect) {
    // An idle tick: nothing to paint, so nothing to prepare.
    if (!rect && !firstDrawPending && dirtySlots && !anySlotDirty()) {
        std::fill(dirtySlots.get(), dirtySlots.get() + kDirtySlots, AM_Rect{});
        return;
    }
    AM_Context* context = getContext();
    if (context) {
        if (firstDrawPending)
            AM_printMessage("time since ViewMan started %f", steadySeconds() - startSeconds);
        const char* antialiasing = readPreference("AllViews", "Text Antialiasing", 0);
        context->setTextAntialiasing(!antialiasing || std::strcmp(antialiasing, "YES") == 0);
        context->beginPaint();
        if (rect) {
            context->pushClipRect();
            paintRegion(*context, *rect, true);
            context->popClipRect();
        } else if (dirtySlots) {
            for (int round = 0; round < kDirtySlots; ++round) {
                for (int k = 0; k < kDirtySlots; ++k) {
                    const int i = (nextDirtySlot + k) % kDirtySlots;
                    const AM_Rect slot = dirtySlots[i];
                    dirtySlots[i] = {};
                    if (areaOf(slot) > 1.0f) {
                        context->pushClipRect();
                        paintRegion(*context, slot, false);
                        context->popClipRect();
                        nextDirtySlot = i;
                        break;
                    }
                }
            }
        }
    }
    if (context) context->endPaint();
    if (context && firstDrawPending) {
        AM_printMessage("first draw time since ViewMan started %f", steadySeconds() - startSeconds);
        firstDrawPending = false;
    }
}

void AM_ViewMan::redrawAll() {
    if (AM_ViewControl* top = topControl()) {
        const AM_Rect bounds = top->getBounds();
        draw(&bounds);
    }
}

void AM_ViewMan::paintRegion(AM_Context& context, const AM_Rect& r, bool given) {
    const AM_Rect& x = exclusionRect;
    if (x.width > 0.0f && rectsTouch(r, x)) {
        // Around the native child window: above, below, then left and right of it in the band.
        const float top = r.y, bottom = r.y + r.height;
        const float bandTop = std::max(top, x.y), bandBottom = std::min(bottom, x.y + x.height);
        AM_Rect strips[4];
        int count = 0;
        if (x.y > top) {
            float nh = x.y - top;
            if (nh > r.height) {
                AM_printMessage("nh > partial.h");
                nh = r.height;
            }
            strips[count++] = {r.x, top, r.width, nh};
        }
        if (x.y + x.height < bottom) {
            float nh = bottom - (x.y + x.height);
            if (nh > r.height) {
                AM_printMessage("nh > partial.h 2");
                nh = r.height;
            }
            strips[count++] = {r.x, bottom - nh, r.width, nh};
        }
        if (x.x > r.x && bandBottom > bandTop) {
            float nw = x.x - r.x;
            if (nw > r.width) {
                AM_printMessage("nw > partial.w");
                nw = r.width;
            }
            strips[count++] = {r.x, bandTop, nw, bandBottom - bandTop};
        }
        if (x.x + x.width < r.x + r.width && bandBottom > bandTop) {
            float nw = r.x + r.width - (x.x + x.width);
            if (nw > r.width) {
                AM_printMessage("nw > partial.h 2");
                nw = r.width;
            }
            strips[count++] = {r.x + r.width - nw, bandTop, nw, bandBottom - bandTop};
        }
        for (int i = 0; i < count; ++i) {
            context.pushClipRect();
            context.setClipRect(strips[i]);
            context.intersectClipRect(strips[i]);
            if (AM_ViewControl* topView = topControl())
                topView->paintTree(context, strips[i], true, true, true);
            if (given && redrawHold <= 0 && zLayers)
                for (int z = 0; z < kZLayerEntries && zLayers[z]; ++z)
                    if (zEntryTouches(zLayers[z], strips[i])) zLayers[z]->paintInZLayer(context);
            context.flushRect(strips[i], 1);
            context.popClipRect();
        }
        return;
    }
    paintPart(context, r, given);
}

void AM_ViewMan::paintPart(AM_Context& context, const AM_Rect& r, bool given) {
    (void)given;
    AM_ViewControl* top = topControl();
    const float s = guiScale;
    const AM_Rect t = top ? top->getBounds() : AM_Rect{0.0f, 0.0f, r.x + r.width, r.y + r.height};
    const float x0 = std::max(std::floor(r.x * s) - 1.0f, 0.0f);
    const float y0 = std::max(std::floor(r.y * s) - 1.0f, 0.0f);
    const float x1 = std::min(std::ceil((r.x + r.width) * s) + 1.0f, (t.x + t.width) * s);
    const float y1 = std::min(std::ceil((r.y + r.height) * s) + 1.0f, (t.y + t.height) * s);
    const float inv = inverseGuiScale;
    const AM_Rect p{x0 * inv, y0 * inv, (x1 - x0) * inv, (y1 - y0) * inv};
    context.setClipRect(p);
    context.intersectClipRect(p);
    bool covered = false;
    if (redrawHold <= 0 && zLayers)
        for (int z = 0; z < kZLayerEntries && zLayers[z] && !covered; ++z)
            covered = zEntryTouches(zLayers[z], p) && zLayers[z]->coversRect(p);
    if (!covered && top) top->paintTree(context, p, true, true, true);
    if (redrawHold <= 0 && zLayers)
        for (int z = 0; z < kZLayerEntries && zLayers[z]; ++z)
            if (zEntryTouches(zLayers[z], p)) {
                context.pushClipRect();
                context.intersectClipRect(p);
                zLayers[z]->paintInZLayer(context);
                context.popClipRect();
            }
    if (hoverTip.isShown() && rectsTouch(hoverTip.getBox(), p)) hoverTip.paint(context);
    context.flushRect(p, 1);
}

void AM_ViewMan::setPaintClipRect(const AM_Rect* rect) {
    paintClipRect = rect ? *rect : AM_Rect{};
}

void AM_ViewMan::setInputExclusionRect(const AM_Rect* rect) {
    exclusionRect = rect ? *rect : AM_Rect{};
}

// ---------------------------------------------------------------- z-layers

void AM_ViewMan::setZLayer(AM_ViewControl* control, bool sorted, void* extra) {
    if (!control) return;
    if (!zLayers) {
        zLayers = std::make_unique<AM_ViewControl*[]>(kZLayerEntries);
        zLayerCompanions = std::make_unique<AM_ViewControl*[]>(kZLayerEntries);
    }
    removeFromZLayerTable(control);
    const auto join = [&] { control->joinZLayer(zLayers.get(), zLayerCompanions.get(), sorted, extra); };
    if (!sorted) {
        for (int i = 0; i < kZLayerEntries; ++i)
            if (!zLayers[i]) {
                zLayers[i] = control;
                join();
                return;
            }
        return;
    }
    const int32_t level = control->getZLayer();
    for (int i = 0; i < kZLayerEntries; ++i) {
        AM_printMessage("%s zLayer %d", control->getName(), level);
        if (!zLayers[i]) {
            zLayers[i] = control;
            join();
            return;
        }
        if (zLayers[i]->getZLayer() > level) {
            for (int k = kZLayerEntries - 1; k > i; --k)
                zLayers[k] = zLayers[k - 1];
            zLayers[i] = control;
            join();
            return;
        }
    }
}

bool AM_ViewMan::removeFromZLayerTable(const AM_ViewControl* control) {
    if (!zLayers || !control) return false;
    for (int i = 0; i < kZLayerEntries && zLayers[i]; ++i) {
        if (zLayers[i] != control) continue;
        for (int k = i; k < kZLayerEntries - 1 && zLayers[k]; ++k)
            zLayers[k] = zLayers[k + 1];
        zLayers[kZLayerEntries - 1] = nullptr;
        return true;
    }
    return false;
}

int32_t AM_ViewMan::getZLayerIndex(const AM_ViewControl* control) const {
    if (!zLayers || !control) return -1;
    for (int i = 0; i < kZLayerEntries && zLayers[i]; ++i)
        if (zLayers[i] == control) return i;
    return -1;
}

AM_ViewControl* AM_ViewMan::getZLayerEntry(int i) const {
    return zLayers && i >= 0 && i < kZLayerEntries ? zLayers[i] : nullptr;
}

void AM_ViewMan::setRedrawHold(bool hold) {
    const int32_t before = redrawHold;
    redrawHold = std::max(0, redrawHold + (hold ? 1 : -1));
    if ((before == 0) != (redrawHold == 0)) redrawAll();
}

// ---------------------------------------------------------------- forgetting controls

void AM_ViewMan::controlDestroyed(AM_ViewControl* control) {
    if (!control) return;
    if (activeControl == control) activeControl = nullptr;
    if (selectionHead == control) selectionHead = nullptr;
    if (fallbackMessagePane == control) fallbackMessagePane = nullptr;
    if (hoveredControl == control) hoveredControl = nullptr, hoverWantsMoves = false;
    if (wheelTarget == control) wheelTarget = nullptr, wheelTicks = 0;
    if (keyReceiver == control) keyReceiver = nullptr;
    if (navigationAnchor == control) navigationAnchor = nullptr;
    // A text input still open over the control ends without it.
    if (textInputControl == control) textInputControl = nullptr, textInputBuffer = nullptr;
    if (topView == control) topView = nullptr;
    menuTable.forgetOwner(control);
    removeFromZLayerTable(control);
    if (zLayerCompanions) {
        AM_ViewControl** companions = zLayerCompanions.get();
        AM_ViewControl** end = std::remove(companions, companions + kZLayerEntries, control);
        std::fill(end, companions + kZLayerEntries, nullptr);
    }
    // The chains are rebuilt before they are walked again.
    if (control->getMessageMask() & AM_ViewControl::kStateWantsTimer) {
        timerChainHead = firstEngineFollower = nullptr;
        timerChainRequested = true;
    }
    if (control->getMessageMask() & AM_ViewControl::kStateDisplayChain) displayChainHead = nullptr;
}
