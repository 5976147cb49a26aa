// The paint of dirty regions through the control tree and the z-layer overlays into the window
// context (what is dirty is the paint schedule's), and what a destroyed control leaves.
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

// Edges touching count.
bool rectsTouch(const AM_Rect& a, const AM_Rect& b) {
    // A rect from x 0 to 10 touches one that starts at 10, but not one that starts at 11.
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

void AM_ViewMan::invalidateRect(const AM_Rect* given) {
    AM_ViewControl* top = topControl();
    // A null rect means the whole top control, so it needs one. A given rect is taken without a
    // top control too, then with no bounds to limit it.
    if (!paintSchedule.hasSlots() || (!given && !top)) return;
    paintSchedule.invalidate(given ? *given : top->getBounds(), top ? &top->getBounds() : nullptr);
}

bool AM_ViewMan::addDirtyRect(const AM_Rect& area) {
    return paintSchedule.overlaysCover(area);
}

// A given rect is painted at once and takes no dirty slot; null paints what the slots have
// collected. While the first draw is pending, the idle shortcut is not used, so that draw gets to
// the context even with nothing dirty.
void AM_ViewMan::draw(const AM_Rect* rect) {
    // An idle tick: nothing to paint, so nothing to prepare.
    if (!rect && !firstDrawPending && paintSchedule.hasSlots() && !anySlotDirty()) {
        paintSchedule.clearSlots();
        return;
    }
    AM_Context* context = getContext();
    if (context) {
        if (firstDrawPending)
            AM_printMessage("time since ViewMan started %f", steadySeconds() - startSeconds);
        const char* antialiasing = readPreference("AllViews", "Text Antialiasing", 0);
        // A missing preference counts as on; any text other than YES switches it off.
        context->setTextAntialiasing(!antialiasing || std::strcmp(antialiasing, "YES") == 0);
        context->beginPaint();
        if (rect) {
            context->pushClipRect();
            paintRegion(*context, *rect, true);
            context->popClipRect();
        } else {
            // At most one round per slot; a round that finds none has cleared them all.
            AM_Rect slot;
            // The bound also ends the loop when painting makes new areas dirty: what is left over
            // waits for the next draw.
            for (int round = 0; round < kDirtySlots && paintSchedule.takeNextDirty(slot); ++round) {
                context->pushClipRect();
                paintRegion(*context, slot, false);
                context->popClipRect();
            }
        }
    }
    if (context) context->endPaint();
    // Without a context nothing was painted, so the first draw stays pending.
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
    const AM_Rect& x = paintSchedule.getExclusion();
    if (x.width > 0.0f && rectsTouch(r, x)) {
        // Around the native child window: above, below, then left and right of it in the band.
        const float top = r.y, bottom = r.y + r.height;
        // The band is the part of the region level with the child window. For a region of 100 by
        // 100 at 0, 0 and a window of 40 by 50 at 20, 30 it runs from 30 to 80. The strips are
        // then 30 high above, 20 high below, 20 wide on the left and 40 wide on the right.
        const float bandTop = std::max(top, x.y), bandBottom = std::min(bottom, x.y + x.height);
        AM_Rect strips[4];
        int count = 0;
        if (x.y > top) {
            float nh = x.y - top;
            // As the two rects touch, the gap can exceed the region only by float rounding. The
            // clamp keeps the strip inside the region, and the other three strips do the same.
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
        // The band is empty when the window only touches the upper or lower edge of the region;
        // there is then nothing beside it to paint.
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
            // Overlays are painted around the window only for an explicitly given rect, whereas
            // paintPart paints them in both cases.
            if (given) paintSchedule.paintOverlays(context, strips[i], false);
            context.flushRect(strips[i], 1);
            context.popClipRect();
        }
        // The strips are all there is to paint; going on to paintPart would draw over the area of
        // the child window.
        return;
    }
    paintPart(context, r, given);
}

void AM_ViewMan::paintPart(AM_Context& context, const AM_Rect& r, bool given) {
    (void)given;
    AM_ViewControl* top = topControl();
    const float s = guiScale;
    // Without a top control the far edge of the region itself is the limit.
    const AM_Rect t = top ? top->getBounds() : AM_Rect{0.0f, 0.0f, r.x + r.width, r.y + r.height};
    // The region is widened to whole pixels plus one on each side, within the top control, so that
    // no partly covered pixel keeps old content. At scale 1.5, x 10 with width 20 covers pixels 15
    // to 45 and becomes 14 to 46. Dividing by the scale again gives x 9.33 and width 21.33.
    const float x0 = std::max(std::floor(r.x * s) - 1.0f, 0.0f);
    const float y0 = std::max(std::floor(r.y * s) - 1.0f, 0.0f);
    const float x1 = std::min(std::ceil((r.x + r.width) * s) + 1.0f, (t.x + t.width) * s);
    const float y1 = std::min(std::ceil((r.y + r.height) * s) + 1.0f, (t.y + t.height) * s);
    const float inv = inverseGuiScale;
    const AM_Rect p{x0 * inv, y0 * inv, (x1 - x0) * inv, (y1 - y0) * inv};
    context.setClipRect(p);
    context.intersectClipRect(p);
    // The order is the stacking: tree, overlays, then the hover tip on top. The tree is skipped
    // where the overlays cover the whole part, as they would hide it.
    if (!paintSchedule.overlaysCover(p) && top) top->paintTree(context, p, true, true, true);
    paintSchedule.paintOverlays(context, p, true);
    if (hoverTip.isShown() && rectsTouch(hoverTip.getBox(), p)) hoverTip.paint(context);
    context.flushRect(p, 1);
}

void AM_ViewMan::setRedrawHold(bool hold) {
    if (paintSchedule.hold(hold)) redrawAll();
}

// ---------------------------------------------------------------- forgetting controls

void AM_ViewMan::controlDestroyed(AM_ViewControl* control) {
    if (!control) return;
    if (activeControl == control) activeControl = nullptr;
    if (selectionHead == control) selectionHead = nullptr;
    if (fallbackMessagePane == control) fallbackMessagePane = nullptr;
    input.forget(control);
    // A text input still open over the control ends without it.
    dialogs.forget(control);
    if (topView == control) topView = nullptr;
    menuTable.forgetOwner(control);
    paintSchedule.forgetControl(control);
    // The chains are rebuilt before they are walked again.
    if (control->getMessageMask() & AM_ViewControl::kStateWantsTimer) {
        // A rebuild is requested along with the drop; the display chain below is only dropped.
        tick.dropTimerChain();
        timerChainRequested = true;
    }
    if (control->getMessageMask() & AM_ViewControl::kStateDisplayChain) tick.dropDisplayChain();
}
