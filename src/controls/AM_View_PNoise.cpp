// The Perlin noise view: paints Perlin noise (plain or through a gradient colour) into its parent's
// off-screen pixels, over its own or its parent's bounds, with octaves, alpha, beta and zoom properties.
#include "controls/AM_View_PNoise.h"

#include "controls/AM_ViewFilterSupport.h"
#include "foundation/AM_Log.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_PerlinNoise.h"
#include "gui/AM_View_Pane.h"
#include "guibase/AM_CreateControl.h"

#include <cstdio>

namespace {

// Works in the tree paint pass, not in a plain paint call: once the filter check accepts the area
// and dirty rectangle, noise is written into the parent's off-screen context, and then the base
// class paints. The fields that steer the noise are also handed out by address as editable
// properties. An edit through such a property is therefore what the next noise pass reads, with no
// copying step between.
constexpr char kNoiseColours[1][32] = {"NoiseGradient"};

} // namespace

AM_View_PNoise::AM_View_PNoise(AM_IViewMan* manager, const AM_Rect& rect) : AM_ViewControl(manager, rect) {
    setupColoursAndGraphics(AM_View_Pane::kStateFilter, 0, nullptr, 0, nullptr, 1, kNoiseColours, 0, nullptr,
                            false);
    setInstanceName(kTypeName);
    setFactory(&AM_createControl<AM_View_PNoise>);
}

AM_View_PNoise::~AM_View_PNoise() = default;

AM_Rect AM_View_PNoise::getAreaBounds() const {
    if (parentBounds)
        if (const AM_ViewControl* up = getParentControl()) return up->getBounds();
    return bounds;
}

void AM_View_PNoise::paintTree(AM_Context& context, const AM_Rect& dirty, bool drawSelf, bool drawMarks,
                               bool withSiblings) {
    if (AM_ViewFilter::shouldRun(*this, getAreaBounds(), dirty)) {
        if (AM_Context* target = AM_ViewFilter::parentOffscreen(*this)) {
            // A parent context can exist without a pixel buffer; that case is only logged, and
            // painting goes on.
            if (target->getPixels()) {
                AM_printMessage("start perlin");
                if (colours[kColourGradient])
                    AM_paintPerlinNoiseGradient(*target, zoomX, zoomY, alpha, beta, octaves,
                                                colours[kColourGradient]);
                else
                    AM_paintPerlinNoise(*target, zoomX, zoomY, alpha, beta, octaves);
                AM_printMessage("finish perlin");
            } else {
                AM_printMessage("Perlin on NULL");
            }
        }
    }
    // Runs whether or not noise was painted, so a skipped filter never stops the base class's
    // painting. Calling it last also keeps the noise from overwriting what it draws.
    AM_ViewControl::paintTree(context, dirty, drawSelf, drawMarks, withSiblings);
}

int AM_View_PNoise::listProperties(AM_ViewProperty* out, int capacity) {
    // All or nothing: a capacity of 5 gives 0, not a partial list.
    if (!out || capacity < kPropertyCount) return 0;
    // Each entry points into this control, so the list must not outlive it. The defaults 8, 2, 2,
    // 1, 1 and true repeat the header's initialisers; change both together.
    out[0] = AM_ViewProperty::makeInt("Octaves", &octaves, 1.0f, 9.0f, 8.0f);
    out[1] = AM_ViewProperty::makeFloat("Alpha", &alpha, 0.0f, 9.0f, 2.0f, 0.1f);
    out[2] = AM_ViewProperty::makeFloat("Beta", &beta, 0.0f, 9.0f, 2.0f, 0.1f);
    out[3] = AM_ViewProperty::makeFloat("zoomX", &zoomX, 0.0f, 100.0f, 1.0f, 0.1f);
    out[4] = AM_ViewProperty::makeFloat("zoomY", &zoomY, 0.0f, 100.0f, 1.0f, 0.1f);
    out[5] = AM_ViewProperty::makeOnOff("ParentBounds", &parentBounds, true);
    return kPropertyCount;
}
