// A button of several states, each with its own colours, text and graphic: clicks go to its click and
// context delegates, and the paint shows the current state with its progress bar.
#include "controls/AM_StateButton.h"

#include "controls/AM_AlignedText.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"
#include "guibase/AM_CreateControl.h"
#include "guibase/AM_IntersectRect.h"
#include "guibase/AM_ViewProperty.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace AM_StateButton {

// Sets up no colours or graphics of its own, since paint takes them from the current State. The
// factory and the instance name use the same type name as getTypeName.
Control::Control(AM_IViewMan* manager, const AM_Rect& rect)
    : AM_FontControl(manager, rect), ResizeSetable(kFixed, kFixed, 100.0f, 100.0f) {
    setupColoursAndGraphics(0, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, false);
    setFactory(&AM_createControl<Control>);
    setInstanceName(kTypeName);
}

// A current index beyond the shortened list falls back to 0: with 5 states and index 4, shrinking
// to 3 selects state 0. The minimum of one state is what lets paint compute size() - 1.
void Control::resizeStates(std::size_t count) {
    states.resize(std::max<std::size_t>(count, 1));
    if (currentState >= states.size()) currentState = 0;
}

void Control::onDoubleClick(float x, float y, uint32_t modifiers) {
    if (clickDelegate) clickDelegate->doubleClick(*this, {x, y}, modifiers);
}

bool Control::mouseDown(float x, float y, uint32_t modifiers) {
    // A context click the context delegate does not handle goes on to the click delegate as an
    // ordinary press. Its second result counts only together with the first, so {false, true} is
    // still passed on.
    if ((modifiers & kContextClick) && contextDelegate) {
        const auto [handled, taken] = contextDelegate->contextClick(*this, {x, y}, modifiers);
        if (handled) return taken;
    }
    return clickDelegate ? clickDelegate->press(*this, {x, y}, modifiers) : false;
}

void Control::mouseDrag(float x, float y, uint32_t modifiers) {
    if (clickDelegate) clickDelegate->drag(*this, {x, y}, modifiers);
}

void Control::mouseUp(float x, float y, uint32_t modifiers) {
    if (clickDelegate) clickDelegate->release(*this, {x, y}, modifiers);
}

void Control::paint(AM_Context& context) {
    const AM_Rect clip = context.getClipRect();
    AM_Rect r = bounds;
    AM_intersectRect(r, clip);
    if (r.width <= 0.0f || r.height <= 0.0f) return;
    const State& s = states[std::min(currentState, states.size() - 1)];
    AM_Graphic* graphic = s.graphics.empty() ? nullptr : s.graphics[0];
    AM_Colour* fill = s.colours[State::kFill];
    AM_Colour* outline = s.colours[State::kOutline];
    AM_Colour* ink = s.colours[State::kText];
    AM_Colour* progressColour = s.colours[State::kProgress];

    if (iconMode == kIconBehind && graphic) graphic->draw(context, r, 1.0f);
    if (progressSource && progressColour) {
        const float p = progressSource->progress(*this);
        // Below 1 the width is split between the two colours. A width of 26 at 0.5 gives 13 units
        // of progress colour on the left and 13 of fill on the right. A negative value counts as
        // 0, and 1 or more covers the whole width.
        if (p < 1.0f) {
            const float a = std::floor(std::max(0.0f, p) * r.width);
            if (fill) {
                context.setColour(fill);
                context.fillRect({r.x + a, r.y, r.width - a, r.height});
            }
            context.setColour(progressColour);
            context.fillRect({r.x, r.y, a, r.height});
        } else {
            context.setColour(progressColour);
            context.fillRect(r);
        }
    } else if (fill) {
        context.setColour(fill);
        context.fillRect(r);
    }
    if (outline) {
        context.setColour(outline);
        context.strokeRect({r.x + 1.0f, r.y + 1.0f, r.width - 2.0f, r.height - 2.0f}, 1.0f);
    }
    // The text is laid out from the full bounds and not from the clipped r, so a partial repaint
    // does not shift it.
    float textX = bounds.x, textW = bounds.width;
    // A square as wide as the button is high is set aside on the left, even when there is no
    // graphic. At 26 by 12 the graphic gets 8 by 8 and the text the remaining 14.
    if (iconMode == kIconLeft) {
        const float h = bounds.height;
        if (graphic) graphic->draw(context, {bounds.x + 2.0f, bounds.y + 2.0f, h - 4.0f, h - 4.0f}, 1.0f);
        textX += h;
        textW -= h;
    }
    if (text.empty()) return;
    if (ink)
        context.setColour(ink);
    else
        context.setColourHex(0x000000FF);
    context.setFont(font);
    context.setFontSize(fontSize);
    const AM_Rect box{textX + insetH, bounds.y + insetV + verticalOffset, textW - 2.0f * insetH,
                      bounds.height - 2.0f * insetV};
    // The text may run below its box by half the box height, but not outside the paint's own clip.
    // The push and the pop must stay paired, so that the narrower clip ends with the text.
    AM_Rect textClip{box.x, box.y, box.width, box.height * 1.5f};
    AM_intersectRect(textClip, clip);
    context.pushClipRect();
    context.setClipRect(textClip);
    AM_drawAlignedText(context, text.c_str(), box, *this);
    context.popClipRect();
}

int Control::listProperties(AM_ViewProperty* out, int capacity) {
    int n = listFontProperties(out, capacity);
    // The button's own records are added as a whole or not at all, which keeps describeProperties
    // from writing past the capacity.
    if (capacity - n >= kPropertyCount) n += describeProperties(out + n);
    return n;
}

} // namespace AM_StateButton
