// How a pane draws: background and highlight, the offscreen buffer kept as a cache, the subtree's
// blend mode, surface children, and the Z-layer pass.
#include "gui/AM_View_Pane.h"

#include "foundation/AM_Log.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_ContextParticipants.h"
#include "graphics/AM_Graphic.h"
#include "graphics/AM_Shape.h"
#include "graphics/AM_ShapeOutlines.h"
#include "gui/AM_View_Surface.h"
#include "guibase/AM_IViewMan.h"

#include <cstdio>
#include <cstring>

namespace {

// Draws a pane and its children, either directly on the given context or through an offscreen
// buffer that can be reused. paintTree is the entry: it brings the Z-layer registration up to
// date, leaves lifted panes to paintInZLayer, sets the blend mode and picks the route.
// drawComposited fills the buffer and lets PaneWalk track where the next child goes, until the
// buffer is put on the screen. While cacheValid is set, the buffer is kept and the children in
// front of that point are not painted again.
bool paneRectsMeet(const AM_Rect& a, const AM_Rect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// One composited drawing of a pane's children: where they go and what is still to be finished.
struct PaneWalk {
    AM_Context* screen = nullptr;
    AM_Context* buffer = nullptr;
    // Where finished results go: the buffer, and after the flush the screen. Null as long as a
    // valid cache makes painting unnecessary.
    AM_Context* target = nullptr;
    // Where the next child paints: normally target, but a surface's own buffer while that surface
    // is open. Null means the child is skipped.
    AM_Context* drawing = nullptr;
    AM_View_Surface* pending = nullptr;
    AM_Rect area;
    // The screen's mode at the start of the walk, kept because surfaces may change it before the
    // flush.
    int32_t flushMode = 0;
    // The mode a "switch blendmode" surface set; it carries over to the screen on the flush.
    int32_t governed = 0;
    bool flushed = false;

    // Puts the buffer on the screen, at most once per walk. From then on children paint straight
    // on the screen, above the buffer. The governed mode is set after the copy, so it affects only
    // what follows.
    void flush() {
        if (flushed) return;
        flushed = true;
        buffer->drawContext(*screen, area, flushMode);
        target = drawing = screen;
        if (governed) screen->setBlendMode(governed);
    }
    // Closes the open surface by laying its buffer over the target, in the surface's own blend
    // mode. The target's mode is put back so that later children are not affected.
    void finishPending() {
        if (!pending) return;
        AM_View_Surface* surface = pending;
        pending = nullptr;
        AM_Context* own = surface->getOffScreenContext();
        // While the pane's cache is valid and not yet flushed, its buffer already holds this result.
        AM_Context* onto = target ? target : (flushed ? screen : nullptr);
        if (own && onto) {
            const int32_t saved = onto->getBlendMode();
            own->drawContext(*onto, area, surface->blendMode);
            onto->setBlendMode(saved);
            if (surface->keepCached) surface->cacheValid = true;
        }
        // The children that follow no longer belong to the surface.
        drawing = target;
    }
};

} // namespace

// ---------------------------------------------------------------- background

void AM_View_Pane::paint(AM_Context& context) {
    if (collapsed) return;
    AM_Rect rect = bounds;
    // The inset is taken off each side: 5 on a 200 by 100 pane leaves 190 by 90.
    if (inset > 0.0f)
        rect = {rect.x + inset, rect.y + inset, rect.width - 2.0f * inset, rect.height - 2.0f * inset};
    AM_Graphic* graphic =
        currentLayer > 0 && layerGraphics[currentLayer] ? layerGraphics[currentLayer] : graphics[0];
    AM_Colour* background = colours[kColourBackground];
    AM_Colour* border = colours[kColourBorder];
    AM_Colour* highlight = colours[kColourHighlight];
    // Any value below 32 turns the highlight on; which layer it names makes no difference here.
    const bool highlighted = highlight && highlightLayer < kNoHighlight;
    // The highlight has two forms. With radius 0 it fills the area in place of the background;
    // with a larger radius it is an outline drawn last, so that neither graphic nor border covers
    // it.
    if (highlighted && radius == 0.0f) {
        context.setColour(highlight);
        context.fillRect(rect);
    } else if (background && !graphic) {
        context.setColour(background);
        context.fillRect(rect);
    }
    if (graphic) {
        // A shape is given the pane's two colours; another graphic is drawn without them. The
        // plain border below is used only when there is no graphic.
        if (auto* shape = dynamic_cast<AM_Shape*>(graphic))
            shape->drawFrame(context, rect, 0.0f, 0.0f, 1.0f, background, border);
        else
            graphic->drawFrame(context, rect, 0.0f, 0.0f, 1.0f);
    } else if (border) {
        context.setColour(border);
        context.strokeRect(rect, 1.0f);
    }
    if (highlighted && radius > 0.0f) {
        AM_Point points[kAM_RoundRectOutlineMax];
        const int n = AM_makeRoundRectOutline(points, rect, radius);
        context.setColour(highlight);
        context.strokePolyline(points, n, 1.0f, true);
    }
}

void AM_View_Pane::paintEditMarks(AM_Context& context) {
    AM_ViewControl::paintEditMarks(context);
    if (!viewMan || !viewMan->isEditMode()) return;
    char text[64];
    std::snprintf(text, sizeof text, "%s - Layer %d", name, currentLayer + 1);
    context.setFontSize(12.0f);
    context.setColourRGBA(0.0f, 0.0f, 0.4f, 0.2f);
    context.drawText(text, bounds, 1, true);
}

// Answers yes only for a visible pane in a Z layer whose bounds contain the whole rectangle and
// whose background lets nothing through. If there is a graphic, it alone decides, and the
// background colour is not asked.
bool AM_View_Pane::coversRect(const AM_Rect& rect) const {
    if (zLayer <= 0 || !visible) return false;
    if (rect.x < bounds.x || rect.y < bounds.y || rect.x + rect.width > bounds.x + bounds.width ||
        rect.y + rect.height > bounds.y + bounds.height)
        return false;
    const AM_Graphic* graphic =
        currentLayer > 0 && layerGraphics[currentLayer] ? layerGraphics[currentLayer] : graphics[0];
    if (graphic) return !graphic->hasAlpha();
    return colours[kColourBackground] && !colours[kColourBackground]->hasTransparency(false);
}

// ---------------------------------------------------------------- offscreen buffer

void AM_View_Pane::boundsChanged() {
    if (!useOffscreen) return;
    // Sizes are cut to whole units, so a width of 100.7 gives 100.
    const int w = static_cast<int>(bounds.width), h = static_cast<int>(bounds.height);
    if (!offscreen) offscreen = viewMan ? viewMan->createContext(w, h) : nullptr;
    if (!offscreen) return;
    if (offscreen->getWidth() != w || offscreen->getHeight() != h) offscreen->resize(w, h);
    // Shifts the buffer so that children keep their usual coordinates: for a pane at 300, 40 the
    // point 310, 50 lands at 10, 10. It is set even when the size is unchanged, since the pane may
    // only have moved.
    offscreen->setOrigin(-bounds.x, -bounds.y);
}

void AM_View_Pane::addOffScreenContext() {
    AM_printMessage("%s adding OffscreenContext", name);
    if (offscreen) AM_printMessage("ALERT! - There's a context already");
    AM_Context* made =
        viewMan ? viewMan->createContext(static_cast<int>(bounds.width), static_cast<int>(bounds.height))
                : nullptr;
    // The old buffer is deleted only once the new one exists, so a failed creation leaves the pane
    // with what it had.
    if (!made) return;
    delete offscreen;
    offscreen = made;
    offscreen->setOrigin(-bounds.x, -bounds.y);
    boundsChanged();
}

// ---------------------------------------------------------------- tree drawing

void AM_View_Pane::paintTree(AM_Context& context, const AM_Rect& dirty, bool drawSelf, bool drawMarks,
                             bool withSiblings) {
    // zLayer is a plain field that the property list can change directly, so the difference is
    // noticed here, at the next drawing.
    if (zLayer != registeredZLayer) {
        if (viewMan) {
            if (zLayer <= 0) {
                viewMan->removeFromZLayers(this);
                invalidate();
            } else {
                viewMan->setZLayer(this, true);
            }
        }
        registeredZLayer = static_cast<uint8_t>(zLayer > 0 ? zLayer : 0);
    }
    // A lifted pane is passed over in the normal walk together with its children; forcedPaint
    // marks the pass in which it is drawn.
    if (zLayer == 0 || forcedPaint) {
        const int32_t saved = context.getBlendMode();
        // Modes outside 1 to 12 leave the mode of the surrounding context in force. The saved mode
        // comes back below, before the siblings are drawn.
        if (blendMode >= 1 && blendMode <= 12) context.setBlendMode(blendMode);
        if (!offscreen && useOffscreen) {
            addOffScreenContext();
            boundsChanged();
            // A new buffer is empty, so nothing cached may be taken from it.
            cacheValid = false;
        }
        if (!offscreen || (viewMan && viewMan->isEditMode())) {
            // Drawing past the buffer makes its content stale, for example through changes in edit
            // mode, so it is rebuilt when next used.
            cacheValid = false;
            // Siblings are left out here and walked at the end, once the blend mode is restored.
            AM_ViewControl::paintTree(context, dirty, drawSelf, drawMarks, false);
        } else if (visible && paneRectsMeet(bounds, dirty)) {
            drawComposited(context, dirty, drawMarks);
        }
        context.setBlendMode(saved);
    }
    // The siblings get their turn even if this pane was hidden, lifted or outside the dirty area.
    if (withSiblings)
        if (AM_ViewControl* next = getNextSiblingControl())
            next->paintTree(context, dirty, drawSelf, drawMarks, true);
}

void AM_View_Pane::drawComposited(AM_Context& context, const AM_Rect& dirty, bool drawMarks) {
    (void)dirty;
    const int w = static_cast<int>(bounds.width), h = static_cast<int>(bounds.height);
    offscreen->resize(w, h);
    offscreen->setOrigin(-bounds.x, -bounds.y);
    offscreen->setBlendMode(1);
    // Lights and primitives are collected afresh for each drawing; otherwise they would pile up in
    // the buffer. The surrounding context's lights go in first, then the pane's own.
    offscreen->clearLights();
    offscreen->clearPrimitives();
    for (int i = 0; i < context.getLightCount(); ++i)
        offscreen->addLight(context.getLight(i), nullptr, nullptr);
    registerShadingChildren();

    // Counts the filter and shading children, so that the walk knows when the last one is done.
    int effects = 0;
    for (AM_ViewControl* c = getFirstChildControl(); c; c = c->getNextSiblingControl())
        if (c->getMessageMask() & (kStateFilter | kStateShading)) ++effects;

    // With this flag off, the background goes straight to the screen, below the buffer and out of
    // reach of the filters. It is then painted on every drawing, valid cache or not.
    if (!filtersOnBackground) paint(context);
    if (!cacheValid) {
        offscreen->clear();
        if (filtersOnBackground) paint(*offscreen);
    }

    PaneWalk walk;
    walk.screen = &context;
    walk.buffer = offscreen;
    walk.target = walk.drawing = cacheValid ? nullptr : offscreen;
    walk.area = bounds;
    walk.flushMode = context.getBlendMode();
    int handled = 0;
    for (AM_ViewControl* c = getFirstChildControl(); c; c = c->getNextSiblingControl()) {
        const uint32_t kind = c->getMessageMask();
        if (kind & kStateSurface) {
            // Any surface ends the one before it, so at most one is open at a time.
            walk.finishPending();
            if (auto* surface = dynamic_cast<AM_View_Surface*>(c)) {
                if (surface->compositing == AM_View_Surface::kSwitchBlendMode) {
                    if (walk.target) walk.target->setBlendMode(surface->blendMode);
                    // Cached and not flushed yet: the mode still governs what is drawn on the screen.
                    if (!walk.flushed && surface->blendMode != 0) walk.governed = surface->blendMode;
                } else if (surface->compositing == AM_View_Surface::kOffscreenBuffer) {
                    // From here on the surface and the siblings after it paint into the surface's
                    // own buffer, until the next surface or the end.
                    walk.pending = surface;
                    if (!surface->getOffScreenContext()) {
                        surface->addOffScreenContext();
                        surface->cacheValid = false;
                    }
                    AM_Context* own = surface->getOffScreenContext();
                    // The surface's buffer is reused only if the pane's cache is valid too. When
                    // the pane is rebuilt, these children have to be painted again. It gets the
                    // pane's size and origin so that the two line up.
                    if (own && !(surface->keepCached && surface->cacheValid && cacheValid)) {
                        own->resize(w, h);
                        own->setOrigin(-bounds.x, -bounds.y);
                        own->clear();
                        own->setBlendMode(1);
                        walk.drawing = own;
                    } else {
                        walk.drawing = nullptr;
                    }
                } else if (surface->compositing == AM_View_Surface::kLiveDrawing) {
                    // The flush must come before the new mode: the buffer goes out first, and the
                    // following children are blended over it on the screen.
                    walk.flush();
                    context.setBlendMode(surface->blendMode);
                }
            }
        }
        // Passes the full bounds and not the dirty part, because a buffer that is to be reused
        // must be complete. Siblings are off, as this loop visits them itself.
        if (walk.drawing) c->paintTree(*walk.drawing, bounds, true, false, false);
        if (kind & (kStateFilter | kStateShading)) {
            ++handled;
            // After the last effect nothing more needs the buffer. With the children knob, filter,
            // label, effects is 1 and the flush follows the filter. On the next drawing with a
            // valid cache, knob and filter are skipped, the buffer is copied, and the label is
            // painted live. Without effects the flush waits for the end, unless a live-drawing
            // surface asks for it. An open surface holds it back while its children are being
            // painted.
            if (handled == effects && walk.drawing == walk.target && !walk.flushed) walk.flush();
        }
    }
    // In this order, so that a surface still open gets into the pane's buffer before that is
    // copied to the screen.
    walk.finishPending();
    walk.flush();
    if (keepCached) cacheValid = true;
    if (drawMarks) paintOverlays(context);
}

// Lights first, so that every primitive finds all of them when it paints.
void AM_View_Pane::registerShadingChildren() {
    for (int pass = 0; pass < 2; ++pass)
        for (AM_ViewControl* c = getFirstChildControl(); c; c = c->getNextSiblingControl()) {
            // Only direct children are looked at. The type name picks the pass, and the cast then
            // confirms that the child has the matching interface.
            if (!(c->getMessageMask() & kStateShading)) continue;
            if (pass == 0 && std::strcmp(c->getTypeName(), "ViewLight") == 0) {
                AM_printMessage("%s adds Light %s", getName(), c->getName());
                if (auto* light = dynamic_cast<AM_IViewLight*>(c))
                    offscreen->addLight(light, nullptr, nullptr);
            } else if (pass == 1 && std::strcmp(c->getTypeName(), "ViewPrimitive") == 0) {
                AM_printMessage("%s adds Primitive %s", getName(), c->getName());
                if (auto* primitive = dynamic_cast<AM_IViewPrimitive*>(c))
                    offscreen->addPrimitive(primitive, nullptr, nullptr);
            }
        }
}

void AM_View_Pane::paintInZLayer(AM_Context& context) {
    // Lets paintTree past its Z-layer test for this one call; it is cleared afterwards so that the
    // normal walk skips the pane again. Siblings are left out, as they belong to that walk.
    forcedPaint = true;
    if (viewMan && viewMan->isEditMode()) {
        paintTree(context, bounds, true, true, false);
    } else {
        paintTree(context, context.getClipRect(), true, false, false);
    }
    forcedPaint = false;
}
