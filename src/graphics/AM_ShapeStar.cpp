// The polygon and star shape: its parameters with their ranges and script names, its outline at a
// position, and the fill and outline stroke.
#include "graphics/AM_ShapeStar.h"

#include "foundation/AM_STD_Print.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_ShapeOutlines.h"
#include "graphics/AM_ShapePaint.h"

#include <algorithm>
#include <cstring>
#include <numbers>

namespace {

// Keeps the star's parameters in one array indexed by Param and draws the form built from them.
// The tables here run in the same order, so a new parameter needs its entry at the same place in
// the enum, in each table and in the defaults. Nudges and script values are clamped to the same
// ranges. buildOutline turns the parameters into points for both makeOutline and drawFrame, which
// keeps the outline handed out equal to the one painted.
constexpr const char* kStarParamNames[AM_ShapeStar::kParamCount] = {"minAngle",     "maxAngle", "numEdges",
                                                                    "cornerRadius", "edgeBow",  "outline"};
// The script names: the outline width has its own.
constexpr const char* kStarScriptNames[AM_ShapeStar::kParamCount] = {
    "minAngle", "maxAngle", "numEdges", "cornerRadius", "edgeBow", "outlineWidth"};
constexpr float kStarRanges[AM_ShapeStar::kParamCount][2] = {
    {-360.0f, 360.0f}, {-360.0f, 360.0f}, {3.0f, 23.0f}, {0.0f, 50.0f}, {0.0f, 100.0f}, {0.0f, 100.0f}};

} // namespace

AM_ShapeStar::AM_ShapeStar(AM_IViewMan* owner, int32_t theme) : AM_Shape(owner, theme) {
    char text[40];
    AM_STD::sprintv(text, "%s %d", "Star Shape", instanceNumber);
    setName(text);
}

int AM_ShapeStar::listProperties(AM_ViewProperty*, int) {
    return 0;
}

const char* AM_ShapeStar::getParamName(int i) {
    return i >= 0 && i < kParamCount ? kStarParamNames[i] : "none";
}

void AM_ShapeStar::paramRange(int i, float& low, float& high) {
    low = high = 0.0f;
    if (i < 0 || i >= kParamCount) return;
    low = kStarRanges[i][0];
    high = kStarRanges[i][1];
}

void AM_ShapeStar::nudgeParam(int i, float delta) {
    if (i < 0 || i >= kParamCount) {
        // A bad index changes no parameter but still publishes a readout, with no name and 0.
        publishOwnReadout("RRParam", nullptr, 0.0f);
        return;
    }
    // The sum is not rounded: numEdges may rest at 5.5 and is cut to 5 only for the corner count.
    // At the top end 23 + 1 stays 23.
    params[i] = std::clamp(params[i] + delta, kStarRanges[i][0], kStarRanges[i][1]);
    publishOwnReadout("RRParam", kStarParamNames[i], params[i]);
}

void AM_ShapeStar::readProperty(const char* propertyName, int32_t id, const char* value) {
    AM_Shape::readProperty(propertyName, id, value);
    if (!propertyName) return;
    for (int i = 0; i < kParamCount; ++i)
        if (std::strcmp(propertyName, kStarScriptNames[i]) == 0) {
            // A script value reaches the point buffer's sizing: keep it to what the editor allows.
            scanValue(value, params[i]);
            params[i] = std::clamp(params[i], kStarRanges[i][0], kStarRanges[i][1]);
        }
}

void AM_ShapeStar::writeGraphicLines(std::FILE* stream) {
    if (!stream) return;
    AM_Shape::writeGraphicLines(stream);
    // Writes the names that readProperty compares with, so each line finds its parameter again.
    for (int i = 0; i < kParamCount; ++i)
        writeValueLine(stream, kStarScriptNames[i], 0, params[i]);
}

int AM_ShapeStar::buildOutline(AM_Point* points, int capacity, const AM_Rect& rect, float x) const {
    const float R = rect.width / 2.0f;
    const AM_Point centre = {rect.x + rect.width / 2.0f, rect.y + rect.height / 2.0f};
    const float d = R * params[kCornerRadius] / 100.0f;
    // A factor of 1 leaves the edges straight, as edgeBow 0 does; edgeBow 50 with 5 edges gives 50
    // x 0.002 x 5 + 1 = 1.5.
    const float e = params[kEdgeBow] * 0.002f * params[kNumEdges] + 1.0f;
    const float f = (params[kMinAngle] + (params[kMaxAngle] - params[kMinAngle]) * x) *
                    std::numbers::pi_v<float> / 180.0f;
    const int N = AM_truncClamped(params[kNumEdges], 0, 1000);
    return AM_makeStarOutline(points, capacity, centre, R, d, e, f, N);
}

int AM_ShapeStar::makeOutline(AM_Point* points, const AM_Rect& rect, float x, int, int capacity) {
    if (!points || params[kNumEdges] > static_cast<float>(capacity)) return 0;
    // The count is known only after building, so a local buffer keeps the caller's points
    // untouched on failure. The count must stay below capacity: an outline of 5 points needs room
    // for 6.
    AM_Point all[kMaxPoints];
    const int n = buildOutline(all, kMaxPoints, rect, x);
    if (n >= capacity) return 0;
    std::copy(all, all + n, points);
    return n;
}

void AM_ShapeStar::drawFrame(AM_Context& context, const AM_Rect& rect, float x, float, float opacity,
                             AM_Colour* first, AM_Colour*) {
    if (opacity == 0.0f) return;
    AM_Point points[kMaxPoints];
    const int n = buildOutline(points, kMaxPoints, rect, x);
    if (n <= 0) return;
    // The temporary ends with this statement, so its destructor has reset the context's colour, if
    // it made a copy, before the outline sets its own. first stands in for the fill only.
    AM_ShapePaint(context, first ? first : colours[0], opacity).fill(points, n);
    if (colours[1] && params[kOutline] > 0.0f) {
        context.setColour(colours[1]);
        context.strokePolyline(points, n, params[kOutline], true);
    }
}
