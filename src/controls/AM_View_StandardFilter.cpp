// The standard filter: adjusts its parent's pixels by brightness, contrast, gamma, blur, noise, hue,
// saturation and value, an overlay colour and a fade.
#include "controls/AM_View_StandardFilter.h"

#include "controls/AM_ViewFilterSupport.h"
#include "foundation/AM_Log.h"
#include "graphics/AM_BlendMode.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "gui/AM_View_Pane.h"
#include "guibase/AM_CreateControl.h"

#include <algorithm>
#include <cstdio>

namespace {

// Runs as one step of the parent's paint pass. paintTree finds the context to work on and hands it
// to applyTo, which changes the pixels in a fixed order, each stage working on the result of the
// one before. A stage whose setting is neutral is skipped. listProperties exposes the same members
// that applyTo reads, so an edited value takes effect at the next run.
constexpr char kStandardFilterColours[1][32] = {"Overlay"};

} // namespace

AM_View_StandardFilter::AM_View_StandardFilter(AM_IViewMan* manager, const AM_Rect& rect)
    : AM_ViewControl(manager, rect) {
    setupColoursAndGraphics(AM_View_Pane::kStateFilter, 0, nullptr, 0, nullptr, 1, kStandardFilterColours, 0,
                            nullptr, false);
    setInstanceName(kTypeName);
    setFactory(&AM_createControl<AM_View_StandardFilter>);
}

AM_View_StandardFilter::~AM_View_StandardFilter() = default;

AM_Rect AM_View_StandardFilter::getAreaBounds() const {
    return AM_ViewFilter::parentArea(*this);
}

void AM_View_StandardFilter::paintTree(AM_Context& context, const AM_Rect& dirty, bool drawSelf,
                                       bool drawMarks, bool withSiblings) {
    // The test uses the area bounds, not the control's own small rectangle, because the effect
    // covers the parent. The filter has to run before the base call, or it would also alter what
    // that call paints.
    if (AM_ViewFilter::shouldRun(*this, getAreaBounds(), dirty))
        if (AM_Context* target = AM_ViewFilter::paintOrParentContext(*this, context)) applyTo(*target);
    AM_ViewControl::paintTree(context, dirty, drawSelf, drawMarks, withSiblings);
}

void AM_View_StandardFilter::applyTo(AM_Context& c) {
    if (!c.getPixels()) {
        AM_printMessage("Standard on NULL");
        return;
    }
    AM_printMessage("start standard");
    if (brightness != 0.0f || contrast != 0.0f) c.adjustBrightnessContrast(brightness, contrast);
    if (gamma != 1.0f) c.adjustGamma(gamma);
    if (gauss > 1.0f) c.blurGaussian(gauss);
    // The second argument depends only on the position: a filter at x 10, y 20 passes 20010 on
    // each run.
    if (noise > 0.0f) c.addNoise(noise, bounds.y * 1000.0f + bounds.x);
    // Hue is stored as a fraction of a full turn, so 0.25 becomes 90 degrees.
    if (hue != 0.0f || saturation != 0.0f || value != 0.0f)
        c.adjustHSV(hue * 360.0f, saturation, value); // the context adds shifts: 0 keeps a channel
    if (AM_Colour* overlay = colours[kColourOverlay]) {
        // The blend mode belongs to the context, which later painting may share, so it is put back
        // after the fill.
        const int32_t saved = c.getBlendMode();
        c.setBlendMode(colourBlendMode);
        AM_printMessage("useContext->originX %f", c.getOriginX());
        const AM_Rect a = getAreaBounds();
        const AM_Point corners[4] = {
            {a.x, a.y}, {a.x + a.width, a.y}, {a.x + a.width, a.y + a.height}, {a.x, a.y + a.height}};
        c.fillPolygonWithColour(corners, 4, overlay);
        c.setBlendMode(saved);
    }
    // The fade comes last so that it acts on the overlay too.
    if (alpha < 1.0f) c.fade(alpha);
    AM_printMessage("finish standard");
}

int AM_View_StandardFilter::listProperties(AM_ViewProperty* out, int capacity) {
    const AM_ViewProperty all[kPropertyCount] = {
        AM_ViewProperty::makeFloat("alpha", &alpha, 0.0f, 1.0f, 1.0f, 0.01f),
        AM_ViewProperty::makeFloat("brightness", &brightness, -1.0f, 1.0f, 0.0f, 0.01f),
        AM_ViewProperty::makeFloat("contrast", &contrast, -1.0f, 1.0f, 0.0f, 0.01f),
        AM_ViewProperty::makeFloat("gamma", &gamma, 0.0f, 2.0f, 1.0f, 0.01f),
        AM_ViewProperty::makeFloat("noise", &noise, 0.0f, 1.0f, 0.0f, 0.01f),
        AM_ViewProperty::makeFloat("gauss", &gauss, 1.0f, 10.0f, 1.0f, 0.05f),
        AM_ViewProperty::makeFloat("hue", &hue, -1.0f, 1.0f, 0.0f, 0.01f),
        AM_ViewProperty::makeFloat("saturation", &saturation, -1.0f, 1.0f, 0.0f, 0.01f),
        AM_ViewProperty::makeFloat("value", &value, -1.0f, 1.0f, 0.0f, 0.01f),
        AM_ViewProperty::makeInt("Colour BlendMode", &colourBlendMode, 0.0f, 12.0f, 0.0f, AM_blendModeNames)};
    // A short array gets the first entries only: capacity 4 ends with gamma.
    const int n = std::min(capacity, kPropertyCount);
    for (int i = 0; i < n && out; ++i)
        out[i] = all[i];
    return out ? n : 0;
}
