// The RGB encoder: an endless detent knob turned by the wheel, with a push button (latched by a
// context click) and a light whose red, green and blue come from meter ports.
#include "controls/AM_View_EncoderRGB.h"

#include "controls/AM_RotaryShared.h"
#include "foundation/AM_Log.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"
#include "guibase/AM_CreateControl.h"
#include "guibase/AM_ViewProperty.h"
#include "params/ParameterInfo.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace amEncoderRGB {

const int32_t kIntegerTypes[] = {static_cast<int32_t>(AM_ParamKind::kInteger)};
const int32_t kMeterTypes[] = {static_cast<int32_t>(AM_ParamKind::kMeter)};
// The order matches the Port enum, since setPortValue, timer and setButton address ports by those
// numbers. The constructor passes the count 5 separately, so a new port changes the table, the
// enum and that count together.
const AM_ViewPortDescriptor kPorts[5] = {{0, "EncoderRGB Position", 1, kIntegerTypes},
                                         {1, "EncoderRGB R", 1, kMeterTypes},
                                         {2, "EncoderRGB G", 1, kMeterTypes},
                                         {3, "EncoderRGB B", 1, kMeterTypes},
                                         {4, "EncoderRGB Button", 1, kIntegerTypes}};
constexpr char kGraphicNames[1][32] = {"EncoderRGBBackground"};

} // namespace amEncoderRGB

AM_View_EncoderRGB::AM_View_EncoderRGB(AM_IViewMan* manager, const AM_Rect& rect)
    : AM_ViewControl(manager, rect) {
    setupColoursAndGraphics(0, 5, amEncoderRGB::kPorts, 0, nullptr, 0, nullptr, 1,
                            amEncoderRGB::kGraphicNames, true);
    setFactory(&AM_createControl<AM_View_EncoderRGB>);
    setInstanceName(kTypeName);
}

AM_View_EncoderRGB::~AM_View_EncoderRGB() = default;

void AM_View_EncoderRGB::setPortValue(int32_t n, const void* given) {
    const float v = AM_readPortFloat(given);
    // Rounds to the nearest detent, so 4.6 becomes 5. No wrapping happens here; a position outside
    // 0 to 23 stays until the next wheel turn.
    if (n == kPosition)
        position = static_cast<int32_t>(std::floor(v + 0.5f));
    else if (n == kRed)
        red = v;
    else if (n == kGreen)
        green = v;
    else if (n == kBlue)
        blue = v;
    AM_ViewControl::setPortValue(n, given);
}

bool AM_View_EncoderRGB::acceptsClick(float, float, uint32_t) {
    AM_printMessage("NO");
    return false;
}

void AM_View_EncoderRGB::mouseWheel(float, float, uint32_t, float notches) {
    // The cast drops the fraction toward zero, so a step of 0.5 leaves the position unchanged.
    position += static_cast<int32_t>(notches);
    // Loops rather than a single correction, because one step may span several turns. From 23, two
    // notches give 25 and wrap to 1; from 0, one notch back gives -1 and wraps to 23.
    while (position < 0)
        position += kDetents;
    while (position >= kDetents)
        position -= kDetents;
    AM_printMessage("AM_View_EncoderRGB::mouseWheel %f", static_cast<float>(position));
    const float v = static_cast<float>(position);
    setPortValueFromNormalized(kPosition, &v);
}

bool AM_View_EncoderRGB::mouseDown(float, float, uint32_t modifiers) {
    // This click only clears the latch. The button stays pressed until the following release(),
    // which the latch no longer blocks.
    if (latched) {
        latched = false;
        return true;
    }
    pressed = true;
    if (modifiers & kContextClick)
        latched = true;
    else
        releaseCountdown = kPressTicks;
    setButton(1.0f);
    invalidate();
    return latched;
}

void AM_View_EncoderRGB::release() {
    // A latch outlasts both mouseUp and a countdown still running from an earlier click.
    if (latched) return;
    pressed = false;
    setButton(0.0f);
    invalidate();
}

void AM_View_EncoderRGB::mouseUp(float, float, uint32_t) {
    release();
}

void AM_View_EncoderRGB::timer() {
    // The countdown rests at 0 when idle. Set to 3, it runs 2, 1, 0 and releases on the third
    // tick.
    if (releaseCountdown > 0 && --releaseCountdown == 0) release();
    float* light[3] = {&red, &green, &blue};
    bool changed = false;
    for (int i = 0; i < 3; ++i) {
        const void* current = getParameterValuePointer(kRed + i);
        // A colour port without a value keeps its last level.
        if (!current) continue;
        const float v = AM_readPortFloat(current);
        if (v != *light[i]) *light[i] = v, changed = true;
    }
    if (changed) invalidate();
}

void AM_View_EncoderRGB::paint(AM_Context& context) {
    const float x = bounds.x, y = bounds.y, w = bounds.width, h = bounds.height;
    if (AM_Graphic* background = getGraphic(0)) background->draw(context, bounds, 1.0f);
    context.setColourRGBA(red, green, blue, 1.0f);
    if (!padMode) {
        const AM_Point centre{x + w / 2.0f, y + h / 2.0f};
        if (pressed)
            context.fillCircle(centre, 0.45f * w);
        else
            context.strokeCircle(centre, 0.45f * w - 3.0f, 6.0f);
        return;
    }
    if (pressed) {
        context.fillRect(bounds);
        return;
    }
    const AM_Rect frame{x + 2.0f, y + 2.0f, w - 4.0f, h - 4.0f};
    context.strokeRect(frame, 4.0f);
    context.setColourRGBA(red, green, blue, 0.3f);
    context.fillRect(frame);
    // The second translucent fill overlaps the first, so the middle of an idle pad looks denser
    // than its rim.
    context.fillRect({x + 4.0f, y + 4.0f, w - 8.0f, h - 8.0f});
}

int AM_View_EncoderRGB::listProperties(AM_ViewProperty* out, int capacity) {
    if (capacity < 1) return 0;
    // The entry holds the address of padMode, so it must not be used after the control is gone.
    out[0] = AM_ViewProperty::makeOnOff("Pad Mode", &padMode, false);
    return 1;
}
