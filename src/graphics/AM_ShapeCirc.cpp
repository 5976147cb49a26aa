// The ring segment shape: its eight parameters (angles and radii of a minimum and a maximum state),
// their script lines, and the drawing of the segment and its pointer line at a position.
#include "graphics/AM_ShapeCirc.h"

#include "foundation/AM_STD_Print.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_ShapeOutlines.h"
#include "guibase/AM_IViewMan.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace {

// Indexed directly by Param, so the order of both name tables must follow the enum.
constexpr const char* kCircShortNames[AM_ShapeCirc::kParamCount] = {"AS0", "AE0", "RI0", "RO0",
                                                                    "AS1", "AE1", "RI1", "RO1"};
constexpr const char* kCircLongNames[AM_ShapeCirc::kParamCount] = {
    "minAngleStart", "minAngleArc", "minRadiusInner", "minRadiusOuter",
    "maxAngleStart", "maxAngleArc", "maxRadiusInner", "maxRadiusOuter"};
// Script ids of the "angles" and "radius" lines, in Param order of each.
constexpr int kCircAngleParams[4] = {AM_ShapeCirc::kMinAngleStart, AM_ShapeCirc::kMinAngleArc,
                                     AM_ShapeCirc::kMaxAngleStart, AM_ShapeCirc::kMaxAngleArc};
// Example: "radius" id 2 is kMaxRadiusInner, params[6]. Reading and writing share these tables,
// which is what keeps the ids the same in both directions.
constexpr int kCircRadiusParams[4] = {AM_ShapeCirc::kMinRadiusInner, AM_ShapeCirc::kMinRadiusOuter,
                                      AM_ShapeCirc::kMaxRadiusInner, AM_ShapeCirc::kMaxRadiusOuter};

} // namespace

AM_ShapeCirc::AM_ShapeCirc(AM_IViewMan* owner, int32_t theme) : AM_Shape(owner, theme) {
    char text[32];
    AM_STD::sprintv(text, "%s %d", "Circ", instanceNumber);
    setName(text);
    for (int i = 0; i < 9; ++i) {
        // Names count from 1 and slots from 0: slot 3, the pointer line, takes "defaultCirc4".
        // Without an owner the slots stay empty.
        AM_STD::sprintv(text, "defaultCirc%d", i + 1);
        colours[i] = owner ? owner->findColour(text) : nullptr;
    }
}

const char* AM_ShapeCirc::getParamName(int i) {
    return i >= 0 && i < kParamCount ? kCircShortNames[i] : "huh?";
}

const char* AM_ShapeCirc::longParamName(int i) {
    return i >= 0 && i < kParamCount ? kCircLongNames[i] : "huh?";
}

// Angles move one degree per delta step and radii 0.02. An unknown index publishes the key alone
// and changes nothing.
void AM_ShapeCirc::nudgeParam(int i, float delta) {
    if (i < 0 || i >= kParamCount) {
        publishOwnReadout("CircParam", nullptr, 0.0f);
        return;
    }
    float& v = params[i];
    switch (i) {
    case kMinAngleStart:
    case kMaxAngleStart:
        v = std::clamp(v + delta, -360.0f, 360.0f);
        break;
    case kMinAngleArc:
    case kMaxAngleArc:
        // The arc stops one degree short of a full turn in either direction; a negative arc runs
        // anticlockwise.
        v = std::clamp(v + delta, -359.0f, 359.0f);
        break;
    case kMinRadiusInner:
    case kMaxRadiusInner:
        // The inner radius cannot pass the outer one of the same state, which is params[i + 1] by
        // the enum order. With both at 0.4, a step up stays at 0.4. The maximum with 0 keeps
        // clamp's bounds in order if the outer value is negative, as clamp is undefined when they
        // cross.
        v = std::clamp(v + 0.02f * delta, 0.0f, std::max(0.0f, params[i + 1]));
        break;
    default: // the outer radii
        // The mirror case: the outer radius cannot fall below its inner one at params[i - 1]. The
        // minimum with 0.499 keeps the bounds ordered when the inner value is larger than that.
        // Example: 0.49 plus one step stops at 0.499.
        v = std::clamp(v + 0.02f * delta, std::min(params[i - 1], 0.499f), 0.499f);
        break;
    }
    publishOwnReadout("CircParam", kCircLongNames[i], v);
}

void AM_ShapeCirc::readProperty(const char* propertyName, int32_t id, const char* value) {
    AM_Shape::readProperty(propertyName, id, value);
    // The id check protects the four-entry tables. It follows the base call because "colour" lines
    // use ids up to 15.
    if (!propertyName || id < 0 || id > 3) return;
    if (std::strcmp(propertyName, "angles") == 0)
        scanValue(value, params[kCircAngleParams[id]]);
    else if (std::strcmp(propertyName, "radius") == 0)
        scanValue(value, params[kCircRadiusParams[id]]);
}

void AM_ShapeCirc::writeGraphicLines(std::FILE* stream) {
    if (!stream) return;
    AM_Shape::writeGraphicLines(stream);
    for (int id = 0; id < 4; ++id)
        writeValueLine(stream, "angles", id, params[kCircAngleParams[id]]);
    for (int id = 0; id < 4; ++id)
        writeValueLine(stream, "radius", id, params[kCircRadiusParams[id]]);
}

void AM_ShapeCirc::drawFrame(AM_Context& context, const AM_Rect& rect, float x, float, float opacity,
                             AM_Colour* first, AM_Colour* second) {
    if (opacity == 0.0f) return;
    const AM_Point centre = {rect.x + rect.width * centreX, rect.y + rect.height * centreY};
    // Radii are fractions of the smaller side, so the ring stays round in an oblong rectangle.
    const float e = std::min(rect.width, rect.height);
    AM_Colour* slot0 = first ? first : colours[0];
    AM_Colour* slot1 = second ? second : colours[1];
    // The colour mix has two legs, slot 0 to 1 and slot 1 to 2, and m runs from 0 to 1 on each.
    // Example: x = 0.75 mixes slots 1 and 2 with m = 0.5. Overrides reach slots 0 and 1 only.
    AM_Colour* from = x < 0.5f ? slot0 : slot1;
    AM_Colour* to = x < 0.5f ? slot1 : colours[2];
    const float m = x < 0.5f ? 2.0f * x : (x - 0.5f) * 2.0f;
    // A missing start colour is replaced by the end colour, and a missing end colour leaves the
    // start unmixed, so one colour is enough to draw a leg.
    if (!from) from = to;
    if (!from) {
        context.setColourRGBA(0.0f, 0.0f, 0.0f, 1.0f);
    } else {
        float r = from->getRed(), g = from->getGreen(), b = from->getBlue(), a = from->getAlpha() * opacity;
        if (to) {
            r += (to->getRed() - r) * m;
            g += (to->getGreen() - g) * m;
            b += (to->getBlue() - b) * m;
            a += (to->getAlpha() * opacity - a) * m;
        }
        context.setColourRGBA(r, g, b, a);
    }
    const float inner =
        (params[kMinRadiusInner] + (params[kMaxRadiusInner] - params[kMinRadiusInner]) * x) * e;
    const float outer =
        (params[kMinRadiusOuter] + (params[kMaxRadiusOuter] - params[kMinRadiusOuter]) * x) * e;
    const float start = params[kMinAngleStart] + (params[kMaxAngleStart] - params[kMinAngleStart]) * x;
    // The arc is interpolated by itself and added to the start. With the default parameters at x =
    // 0.5, start is -135, the arc 135.5 and end 0.5.
    const float end = start + params[kMinAngleArc] + (params[kMaxAngleArc] - params[kMinAngleArc]) * x;
    // A negative arc puts end before start, so the pair is sorted for the fill. The pointer below
    // uses the unsorted end and so stays on the moving side.
    context.fillArc(centre, inner, outer, std::min(start, end), std::max(start, end));
    if (AM_Colour* pointer = colours[3]) {
        context.setColourRGBA(pointer->getRed(), pointer->getGreen(), pointer->getBlue(),
                              pointer->getAlpha() * opacity);
        context.drawLine(AM_pointAtClockAngle(centre, end, inner), AM_pointAtClockAngle(centre, end, outer),
                         1.0f);
    }
}
