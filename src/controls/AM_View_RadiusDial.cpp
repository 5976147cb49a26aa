// The radius dial: a ball placed by an angle and a radius parameter, dragged around and out from the
// centre, with meter ports shown on the timer.
#include "controls/AM_View_RadiusDial.h"

#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"
#include "guibase/AM_CreateControl.h"
#include "params/ParameterInfo.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>

namespace {

// Maps an angle and a radius to a ball position and back. Incoming port values are copied into
// fields, and one function turns an angle and radius into a rectangle for painting the ball,
// painting the meter and hit testing. A press decides whether the following drag moves the ball
// freely or only turns the angle, so dragging relies on state the press left behind. Both
// directions scale by the maxima cached when ports 0 and 1 are connected. The two meter ports are
// polled on the timer.
const int32_t kRadiusFloatTypes[] = {static_cast<int32_t>(AM_ParamKind::kFloat)};
const int32_t kRadiusMeterTypes[] = {static_cast<int32_t>(AM_ParamKind::kMeter)};
const AM_ViewPortDescriptor kRadiusPorts[4] = {{0, "RadiusDial Angle", 1, kRadiusFloatTypes},
                                               {1, "RadiusDial Radius", 1, kRadiusFloatTypes},
                                               {2, "RadiusDial AngleMeter", 1, kRadiusMeterTypes},
                                               {3, "RadiusDial RadiusMeter", 1, kRadiusMeterTypes}};
constexpr char kRadiusGraphicNames[3][32] = {"RadiusDialBackground", "RadiusDialBall", "RadiusDialMeter"};
constexpr float kRadiusTwoPi = 2.0f * std::numbers::pi_v<float>;

// The right and bottom edges are excluded, so an empty rectangle contains nothing.
bool radiusContains(const AM_Rect& r, float x, float y) {
    return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
}

} // namespace

// Picks drag speed from the angle's span. The tests depend on their order: 8 must come before 16
// and 16 before 75, or the finer steps would never be reached. Spans from 75 to 130 give 1.
float AM_radiusDialDragFactor(float s) {
    if (s > 320.0f) return 4.0f;
    if (s > 190.0f) return 3.0f;
    if (s > 130.0f) return 2.0f;
    if (s < 8.0f) return 0.04f;
    if (s < 16.0f) return 0.2f;
    if (s < 75.0f) return 0.4f;
    return 1.0f;
}

AM_View_RadiusDial::AM_View_RadiusDial(AM_IViewMan* manager, const AM_Rect& rect)
    : AM_ViewControl(manager, rect) {
    setupColoursAndGraphics(0, 4, kRadiusPorts, 0, nullptr, 0, nullptr, 3, kRadiusGraphicNames, true);
    setFactory(&AM_createControl<AM_View_RadiusDial>);
    setInstanceName(kTypeName);
}

void AM_View_RadiusDial::connectParameterPort(int port, const ParameterInfo* info) {
    // A null info leaves the cached range as it was; the base class is still told.
    if (info && port == 0) {
        angleMin = info->minValue, angleMax = info->maxValue, angleDefault = info->defaultValue;
        dragFactor = AM_radiusDialDragFactor(angleMax - angleMin);
    } else if (info && port == 1) {
        radiusMin = info->minValue, radiusMax = info->maxValue, radiusDefault = info->defaultValue;
    }
    AM_ViewControl::connectParameterPort(port, info);
}

void AM_View_RadiusDial::setPortValue(int32_t n, const void* value) {
    // The value must point to a float, as its bytes are copied unconverted. The port number picks
    // the field.
    if (value && n >= 0 && n <= 3) {
        float* fields[4] = {&angle, &radius, &angleMeter, &radiusMeter};
        std::memcpy(fields[n], value, sizeof(float));
    }
    AM_ViewControl::setPortValue(n, value);
}

// Angles run clockwise, with 0 at the upper left and angleMax / 8 straight up. For bounds of 100
// by 100 at the origin, a 20 by 20 ball at full radius and that angle has r = 40 and lands at x
// 40, y 0. Zero maxima are caught before dividing.
AM_Rect AM_View_RadiusDial::ballRect(float w, float h, float angleValue, float radiusValue) const {
    const float r = radiusMax != 0.0f ? (bounds.width - w) / 2.0f * radiusValue / radiusMax : 0.0f;
    const float a =
        (angleMax != 0.0f ? angleValue / angleMax : 0.0f) * kRadiusTwoPi - std::numbers::pi_v<float> / 4.0f;
    return {(bounds.width - w) / 2.0f + bounds.x + std::sin(a) * r,
            (bounds.height - h) / 2.0f + bounds.y - std::cos(a) * r, w, h};
}

// Keeps the result within 0 to angleMax, with angleMax itself left as is: for 360, 370 becomes 10
// and -45 becomes 315. An infinite input would never leave the loops, hence the test first.
float AM_View_RadiusDial::wrapAngle(float a) const {
    if (!(angleMax > 0.0f) || !std::isfinite(a)) return 0.0f;
    while (a > angleMax)
        a -= angleMax;
    while (a < 0.0f)
        a += angleMax;
    return a;
}

bool AM_View_RadiusDial::mouseDown(float x, float y, uint32_t modifiers) {
    lastX = x, lastY = y;
    if (modifiers & kRightButton) {
        if (viewMan) {
            viewMan->createMainMenu(this, x, y, 0);
            addMidiLearnMenu(0);
            buildAssignMenu(0);
            viewMan->showPopupMenu();
        }
        return false;
    }
    AM_Graphic* ball = getGraphic(1);
    const AM_Rect r = ball ? ballRect(ball->getWidth(), ball->getHeight(), angle, radius) : AM_Rect{};
    if (ball && radiusContains(r, x, y)) {
        sendPortValue(1, &radius);
        draggingBall = true;
        // Tracks the ball's centre, not the pointer, so grabbing it off-centre doesn't make it
        // jump.
        ballX = r.x + r.width / 2.0f, ballY = r.y + r.height / 2.0f;
    } else {
        draggingBall = false;
        dragStartAngle = angle;
        sendPortValue(0, &angle);
    }
    return true;
}

void AM_View_RadiusDial::mouseDrag(float x, float y, uint32_t modifiers) {
    (void)modifiers;
    AM_Graphic* ball = getGraphic(1);
    if (draggingBall && ball) {
        // The tracked centre may run past the rim; only the radius sent is clamped, so the pointer
        // has to come back as far before the ball moves inwards.
        ballX += x - lastX, ballY += y - lastY;
        lastX = x, lastY = y;
        const float dx = bounds.x + bounds.width / 2.0f - ballX, dy = bounds.y + bounds.height / 2.0f - ballY;
        const float travel = (bounds.width - ball->getWidth()) / 2.0f;
        // Inverse of the radius step in ballRect; with no room to travel it yields the maximum.
        float r = travel > 0.0f ? radiusMax * std::sqrt(dx * dx + dy * dy) / travel : radiusMax;
        if (r > radiusMax) r = radiusMax;
        // Inverse of the angle in ballRect: a ball straight above the centre has dx 0 and dy
        // positive, so atan2 is 0 and the result is angleMax / 8. Negative results are wrapped.
        float a = wrapAngle((std::atan2(dx, dy) / kRadiusTwoPi - 0.125f) * -angleMax);
        setPortValueFromNormalized(0, &a);
        setPortValueFromNormalized(1, &r);
        return;
    }
    // Here lastY stays at the press point, so each move is measured from the start. Dragging up 10
    // with factor 4 adds 20.
    const float a = wrapAngle(dragStartAngle + (lastY - y) * 0.5f * dragFactor);
    if (a != angle) {
        float v = a;
        setPortValueFromNormalized(0, &v);
    }
}

void AM_View_RadiusDial::timer() {
    for (int n = 2; n <= 3; ++n) {
        if (!ports[n].parameter) continue;
        const void* current = AM_ViewControl::getParameterValuePointer(n);
        if (!current) continue;
        float v = 0.0f;
        std::memcpy(&v, current, sizeof v);
        const float stored = n == 2 ? angleMeter : radiusMeter;
        // Compares with the last value taken over, so slow drift still adds up until it passes the
        // threshold.
        if (std::fabs(v - stored) > (n == 2 ? 0.01f : 1.0f)) setPortValue(n, &v);
    }
}

void AM_View_RadiusDial::paint(AM_Context& context) {
    if (AM_Graphic* background = getGraphic(0)) background->draw(context, bounds, 1.0f);
    // Drawn before the ball, which therefore covers it where they overlap.
    if (AM_Graphic* meter = getGraphic(2))
        meter->draw(context, ballRect(meter->getWidth(), meter->getHeight(), angleMeter, radiusMeter), 1.0f);
    if (AM_Graphic* ball = getGraphic(1))
        ball->draw(context, ballRect(ball->getWidth(), ball->getHeight(), angle, radius), 1.0f);
}
