// The multi-point wave editor: ports and the sending of points and waves, point selection, insertion
// and removal, the mouse in point and draw modes, and the paint of both modes.
#include "editors/AM_View_Multipoint.h"

#include "editors/AM_View_MultiOrder.h"
#include "foundation/AM_Log.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"
#include "graphics/AM_Point.h"
#include "guibase/AM_CreateControl.h"
#include "guibase/AM_ViewProperty.h"
#include "params/ParameterInfo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

const int32_t kCurveTypes[] = {516};
const int32_t kWaveTypes[] = {1028};
const int32_t kSelectTypes[] = {1};
const int32_t kModeTypes[] = {0};
// The leading numbers must agree with the Port enum, because setPortValue picks its branch by
// them.
const AM_ViewPortDescriptor kMultipointPorts[4] = {{0, "Curve", 1, kCurveTypes},
                                                   {1, "Wavetables", 1, kWaveTypes},
                                                   {2, "Select", 1, kSelectTypes},
                                                   {3, "Mode", 1, kModeTypes}};
// The order must follow ColourSlot, since useColour indexes the colours by that enum.
const char kMultipointColours[8][32] = {"Background", "Border",    "Dot",        "Line",
                                        "Text",       "SelectDot", "MorphCurve", "Curve Fill"};
const char kMultipointGraphics[1][32] = {"Background"};
// Indexed by dotShape; paintPointMode tests for 1 to draw circles.
const char kDotShapeNames[3][AM_ViewProperty::kChoiceNameSize] = {"square", "circle", ""};

// Compared with squared pixel distances, so a point is hit within about 7.7 pixels.
constexpr float kHitRadiusSquared = 59.0f;
constexpr uint32_t kPointShift = 1, kPointContext = 2, kPointControl = 4, kPointAlt = 8;

} // namespace

AM_View_Multipoint::AM_View_Multipoint(AM_IViewMan* manager, const AM_Rect& rect)
    : AM_ViewControl(manager, rect) {
    setupColoursAndGraphics(0, 4, kMultipointPorts, 0, nullptr, 8, kMultipointColours, 1, kMultipointGraphics,
                            false);
    setFactory(&AM_createControl<AM_View_Multipoint>);
    setInstanceName(kTypeName);
    // The point set starts zeroed, with a count of 0, so it gets its default content before any
    // port value arrives.
    AM_Multipoint::setDefault(points);
    updateInnerRect();
}

AM_View_Multipoint::~AM_View_Multipoint() {
    // Covers the view going first; receiveMessage covers the strip going first.
    if (orderClient) orderClient->forgetClient(this);
}

void AM_View_Multipoint::updateInnerRect() {
    // A margin of 5 pixels on each side: a 200 by 100 view leaves 190 by 90 for the curve. Mouse
    // handling and painting recompute it, so they follow a change of bounds.
    innerRect = {bounds.x + 5.0f, bounds.y + 5.0f, bounds.width - 10.0f, bounds.height - 10.0f};
}

// ---------------------------------------------------------------- ports

void AM_View_Multipoint::setPortValue(int32_t n, const void* value) {
    AM_ViewControl::setPortValue(n, value);
    const ParameterInfo* info = n >= 0 && n < portCount ? ports[n].parameter : nullptr;
    if (n == kPortCurve || n == kPortWaves) {
        void* own = n == kPortCurve ? static_cast<void*>(&points) : static_cast<void*>(&table);
        // sendPoints and sendWaves pass the address of the member itself. If that pointer comes
        // back there is nothing to copy, and memcpy onto itself is undefined. This exit also marks
        // no thumbnails, so editing code has to mark them itself.
        if (value == own) return;
        if (!value || !info) {
            AM_printMessage(
                "AM_View_Multipoint::setParameterValue ( int inNumPort, void* inValue ) value NULL\n");
            return;
        }
        const int size = static_cast<int>(info->maxValue);
        if (n == kPortWaves && size != static_cast<int>(sizeof table))
            AM_printMessage("oops... Wavevalues size is %d\n", size);
        // The copy is bounded by the view's own block as well as by the declared size. A shorter
        // declared size leaves the rest of the block as it was.
        const std::size_t limit = n == kPortCurve ? sizeof points : sizeof table;
        const std::size_t bytes = std::min(limit, static_cast<std::size_t>(std::max(0, size)));
        std::memcpy(own, value, bytes);
        if (n == kPortCurve) {
            // Sanitizing comes before the count is used as a loop bound. Points beyond the new
            // count are then deselected, or selectedCount would still include points that no
            // longer exist.
            AM_Multipoint::sanitize(points);
            for (int i = points.pointCount; i < AM_Multipoint::kMaxPoints; ++i)
                setPointSelected(i, false);
        } else {
            AM_Multipoint::sanitize(table);
        }
        markAllDirty();
        invalidate();
        return;
    }
    if (n == kPortSelect && value && info) {
        float v = 0.0f;
        std::memcpy(&v, value, sizeof v);
        // A non-finite value falls back to the minimum, which becomes position 0.
        if (!std::isfinite(v)) v = info->minValue;
        // Kept where the morph source stays a wave: 0..15 plus the fraction toward the next one.
        selectPosition = std::clamp(v - info->minValue, 0.0f, static_cast<float>(AM_Multipoint::kWaves - 1));
        // The edited wave is the nearest one, while painting blends from the truncated one. At
        // position 3.6 wave index 4 is edited, and the morph curve runs from 3 toward 4 at 0.6.
        const int wave =
            std::clamp(static_cast<int>(std::round(selectPosition)), 0, AM_Multipoint::kWaves - 1);
        if (wave != currentWave) {
            currentWave = wave;
            if (orderClient) orderClient->setSelectedWave(wave);
        }
        invalidate();
        return;
    }
    if (n == kPortMode && value) {
        // Numeric port values travel as floats, integer parameters included.
        float v = 0.0f;
        std::memcpy(&v, value, sizeof v);
        // The 0.1 absorbs small float errors before truncation: 1.9999 becomes 2, while 0.8 stays
        // 0. Of the results, 1 is one-shot, 2 and 3 are draw mode, and all others are periodic.
        const int m = std::isfinite(v) ? static_cast<int>(v + 0.1f) : 0;
        const int newMode = m == 1 ? AM_Multipoint::kOneShot
                                   : (m == 2 || m == 3 ? AM_Multipoint::kDraw : AM_Multipoint::kPeriodic);
        if (newMode != mode) {
            mode = newMode;
            markAllDirty();
            invalidate();
        }
    }
}

void AM_View_Multipoint::sendPoints() {
    setPortValueFromNormalized(kPortCurve, &points);
}
void AM_View_Multipoint::sendWaves() {
    setPortValueFromNormalized(kPortWaves, &table);
}

void AM_View_Multipoint::markAllDirty() {
    if (orderClient)
        for (int w = 0; w < AM_Multipoint::kWaves; ++w)
            orderClient->markThumbnailDirty(w);
}

void AM_View_Multipoint::markDirty(int wave) {
    if (orderClient) orderClient->markThumbnailDirty(wave);
}

void AM_View_Multipoint::receiveMessage(AM_Object* sender, int32_t kind, int32_t index, void* data) {
    // Clearing the pointer keeps markDirty and the destructor from calling a strip that has gone.
    if (kind == kMsgGone && sender && sender == static_cast<AM_Object*>(orderClient)) orderClient = nullptr;
    AM_ViewControl::receiveMessage(sender, kind, index, data);
}

int AM_View_Multipoint::listProperties(AM_ViewProperty* out, int capacity) {
    // All three properties or none: a smaller array is left untouched.
    if (capacity < 3) return 0;
    out[0] = AM_ViewProperty::makeFloat("line width", &lineWidth, 1.0f, 10.0f, 1.0f, 0.1f);
    out[1] = AM_ViewProperty::makeFloat("dot size", &dotSize, 3.0f, 10.0f, 5.0f, 0.1f);
    out[2] = AM_ViewProperty::makeInt("dot shape", &dotShape, 0.0f, 1.0f, 0.0f, kDotShapeNames);
    return 3;
}

// ---------------------------------------------------------------- points

void AM_View_Multipoint::setPointSelected(int i, bool on) {
    // Returning when nothing changes keeps selectedCount equal to the number of set flags. An
    // index out of range is ignored, which lets insertPoint pass on a negative result.
    if (i < 0 || i >= AM_Multipoint::kMaxPoints || (selected[i] != 0) == on) return;
    selected[i] = on ? 1 : 0;
    selectedCount += on ? 1 : -1;
}

void AM_View_Multipoint::clearSelection() {
    std::memset(selected, 0, sizeof selected);
    selectedCount = 0;
}

void AM_View_Multipoint::swapPoints(int i, int j, int wave) {
    AM_Multipoint::swapPoints(points, wave, i, j);
    // The flags describe points of the current wave, so a swap in another wave must leave them
    // alone.
    if (wave == currentWave) std::swap(selected[i], selected[j]);
}

float AM_View_Multipoint::evaluateSegment(int wave, int k, float x) const {
    return AM_Multipoint::evaluateSegment(points, mode, wave, k, x);
}

bool AM_View_Multipoint::insertPoint(float x, float y) {
    if (points.pointCount >= AM_Multipoint::kMaxPoints) return false;
    clearSelection();
    // The callback moves the selection flags along with the points as they change places. The
    // caller has to send the points and repaint; removePoint does both itself.
    const int at = AM_Multipoint::insertPoint(points, mode, currentWave, x, y,
                                              [this](int i, int j) { std::swap(selected[i], selected[j]); });
    setPointSelected(at, true);
    return at >= 0;
}

bool AM_View_Multipoint::removePoint(int k) {
    if (points.pointCount <= AM_Multipoint::kMinPoints) return false;
    // The closing handle has index pointCount, one past the last point, and is mapped to the last
    // point here. With 5 points, hit 5 removes point 4.
    if (k >= points.pointCount - 1) k = points.pointCount - 1;
    // Deselecting first corrects selectedCount while the flag is still at index k; the removal
    // then moves flags about.
    setPointSelected(k, false);
    AM_Multipoint::removePoint(points, currentWave, k,
                               [this](int i, int j) { std::swap(selected[i], selected[j]); });
    // The point count is shared by all waves, so a removal affects every thumbnail.
    markAllDirty();
    sendPoints();
    invalidate();
    return true;
}

AM_Point AM_View_Multipoint::screenOf(int wave, int point) const {
    const int n = points.pointCount;
    // Index pointCount stands for the closing handle at the right edge, which takes its height
    // from point 0.
    const bool wrap = point >= n;
    const float x = wrap ? 1.0f : points.xPos[wave][point];
    const float y = points.yPos[wave][wrap ? 0 : point];
    // Point values grow downward: with the inner rectangle at y 5 and 90 high, -1 lies at 5, 0 at
    // 50 and 1 at 95. Draw mode samples grow upward instead.
    return {innerRect.x + x * innerRect.width, innerRect.y + (y + 1.0f) * innerRect.height * 0.5f};
}

int AM_View_Multipoint::hitTestPoint(float px, float py) const {
    int best = -1;
    float bestDistance = kHitRadiusSquared;
    // The loop includes the closing handle, so the result may equal pointCount, and callers must
    // map it before indexing the arrays. The nearest point wins, the lower index on a tie, and -1
    // means no hit.
    for (int i = 0; i <= points.pointCount; ++i) {
        const AM_Point p = screenOf(currentWave, i);
        const float d = (p.x - px) * (p.x - px) + (p.y - py) * (p.y - py);
        if (d < bestDistance) bestDistance = d, best = i;
    }
    return best;
}

// ---------------------------------------------------------------- mouse

bool AM_View_Multipoint::mouseDown(float x, float y, uint32_t modifiers) {
    updateInnerRect();
    if (mode == AM_Multipoint::kDraw) {
        // Starts a new stroke, so the first sample is not joined to the end of the previous one.
        lastSample = -1;
        if (modifiers & kPointContext) {
            buildDrawMenu(x, y);
            return true;
        }
        // Alt wins over Control here. In drawSample 2 paints zeros and 1 keeps the line anchored
        // at the start of the stroke.
        dragModifiers = (modifiers & kPointAlt) ? 2 : ((modifiers & kPointControl) ? 1 : 0);
        pressPointX = lastPointX = x, pressPointY = lastPointY = y;
        // A press in the margin paints nothing but is still accepted, so a drag that enters the
        // rectangle can begin the stroke.
        if (x >= innerRect.x && x <= innerRect.x + innerRect.width && y >= innerRect.y &&
            y <= innerRect.y + innerRect.height)
            drawSample(x, y, true);
        return true;
    }
    pressPointX = lastPointX = x, pressPointY = lastPointY = y;
    const int h = hitTestPoint(x, y);
    dragModifiers = 0;
    if (modifiers & kPointContext) {
        if ((modifiers & kPointAlt) && h < 0 && points.pointCount < AM_Multipoint::kMaxPoints) {
            // The inverse of screenOf: pixels become x from 0 to 1 and y from -1 at the top to 1
            // at the bottom.
            insertPoint((x - innerRect.x) / innerRect.width,
                        2.0f * (y - innerRect.y) / innerRect.height - 1.0f);
            sendPoints();
            markAllDirty();
            invalidate();
        } else if ((modifiers & kPointAlt) && h >= 1 && points.pointCount >= AM_Multipoint::kMinPoints + 1) {
            // Point 0 cannot be removed this way, and the count must be above the minimum;
            // otherwise the click opens the menu.
            removePoint(h);
        } else {
            buildPointMenu(x, y, h);
        }
        return true;
    }
    if (h < 0) {
        // With Shift the old selection stays and the rubber band adds to it.
        if (!(modifiers & kPointShift)) clearSelection();
        rubberBand = true;
        band = {x, y, 0.0f, 0.0f};
        invalidate();
        return true;
    }
    // The closing handle stands for point 0, so pressing it selects and drags that point.
    const int p = h >= points.pointCount ? 0 : h;
    if (modifiers & kPointShift) {
        setPointSelected(p, !selected[p]);
        invalidate();
        return true;
    }
    // Pressing a point that is already selected keeps the whole group, so several points can be
    // dragged together.
    if (!selected[p]) {
        clearSelection();
        setPointSelected(p, true);
    }
    // Used as bits: 1 bends the in shape, 2 the out shape, and both keys together give 3.
    if (modifiers & kPointControl) dragModifiers += 1;
    if (modifiers & kPointAlt) dragModifiers += 2;
    // The widest possible travel, narrowed by each selected point until none can leave the curve's
    // range. Points at x 0.2 and 0.7 allow a shift from -0.2 to 0.3. Point 0 does not limit x
    // because it moves only vertically.
    float dxMin = -1.0f, dxMax = 1.0f, dyMin = -2.0f, dyMax = 2.0f;
    for (int i = 0; i < points.pointCount; ++i) {
        if (!selected[i]) continue;
        const float px = points.xPos[currentWave][i], py = points.yPos[currentWave][i];
        if (i != 0) dxMin = std::max(dxMin, -px), dxMax = std::min(dxMax, 1.0f - px);
        dyMin = std::max(dyMin, -(py + 1.0f)), dyMax = std::min(dyMax, 1.0f - py);
    }
    // Here band holds the pixels the pointer may reach, not a selection rectangle; dragPoints
    // clamps to it. With a width of 190, a press at x 100 and shifts from -0.2 to 0.3, it starts
    // at 62 and is 95 wide.
    band = {x + dxMin * innerRect.width, y + dyMin * innerRect.height * 0.5f,
            (dxMax - dxMin) * innerRect.width, (dyMax - dyMin) * innerRect.height * 0.5f};
    invalidate();
    return true;
}

void AM_View_Multipoint::mouseDrag(float x, float y, uint32_t modifiers) {
    (void)modifiers;
    // mouseUp comes through here too, so a release without movement sends nothing again. A rubber
    // band goes on, because its rectangle must be set even for a plain click.
    if (x == lastPointX && y == lastPointY && !rubberBand) return;
    lastPointX = x, lastPointY = y;
    dragTo(x, y, true);
}

void AM_View_Multipoint::mouseUp(float x, float y, uint32_t modifiers) {
    mouseDrag(x, y, modifiers);
    // A band selection changes no curve, so it needs no thumbnail. After other gestures the
    // current wave is marked once here, as dragTo marks none.
    if (mode != AM_Multipoint::kDraw && rubberBand)
        selectInBand();
    else
        markDirty(currentWave);
    rubberBand = false;
    dragModifiers = 0;
    invalidate();
}

void AM_View_Multipoint::selectInBand() {
    // This only adds to the selection. Catching both point 0 and the closing handle counts once,
    // because setPointSelected ignores a repeat.
    for (int i = 0; i <= points.pointCount; ++i) {
        const AM_Point p = screenOf(currentWave, i);
        if (p.x >= band.x && p.x <= band.x + band.width && p.y >= band.y && p.y <= band.y + band.height)
            setPointSelected(i >= points.pointCount ? 0 : i, true);
    }
}

void AM_View_Multipoint::dragTo(float x, float y, bool send) {
    updateInnerRect();
    if (mode == AM_Multipoint::kDraw) {
        // The send flag has no effect in draw mode: drawSample sends the table itself.
        drawSample(x, y, false);
        return;
    }
    if (rubberBand) {
        // Taking the minimum lets the band be drawn in any direction, and one extra pixel on each
        // side gives a plain click some area. From 40 back to 30 the band starts at 29 and is 12
        // wide.
        const float left = std::min(pressPointX, x), top = std::min(pressPointY, y);
        band = {left - 1.0f, top - 1.0f, std::fabs(x - pressPointX) + 2.0f,
                std::fabs(y - pressPointY) + 2.0f};
        invalidate();
        return;
    }
    if (selectedCount <= 0) return;
    if (dragModifiers == 0) {
        dragPoints(x, y);
    } else {
        // Positive when the pointer moved up. Each pixel changes the shape by 0.01, so 50 pixels
        // up lower it by 0.5, within -1 to 1.
        const float dy = pressPointY - y;
        for (int i = 0; i < points.pointCount; ++i) {
            if (!selected[i]) continue;
            float& in = points.inShape[currentWave][i];
            float& out = points.outShape[currentWave][i];
            if (dragModifiers & 1) in = std::clamp(in - 0.01f * dy, -1.0f, 1.0f);
            if (dragModifiers & 2) out = std::clamp(out - 0.01f * dy, -1.0f, 1.0f);
        }
        // The reference moves along, so the next event adds only its own distance.
        pressPointX = x, pressPointY = y;
    }
    if (send) sendPoints();
    invalidate();
}

void AM_View_Multipoint::dragPoints(float x, float y) {
    // The pointer is held inside the limits taken at the press, so the selection keeps its shape.
    x = std::clamp(x, band.x, band.x + band.width);
    y = std::clamp(y, band.y, band.y + band.height);
    // The distance since the last step, with the sign reversed: moving right or down gives
    // negative values, which the subtractions below turn into increases.
    const float dx = pressPointX - x, dy = pressPointY - y;
    const int n = points.pointCount;
    float* xs = points.xPos[currentWave];
    float* ys = points.yPos[currentWave];
    for (int i = 0; i < n; ++i) {
        if (!selected[i]) continue;
        // Point 0 keeps its x. For the others, 19 pixels to the right in a width of 190 add 0.1.
        if (i != 0) xs[i] = std::clamp(xs[i] - dx / innerRect.width, 0.0f, 1.0f);
        ys[i] = std::clamp(ys[i] - 2.0f * dy / innerRect.height, -1.0f, 1.0f);
    }
    // Points that passed a neighbour change places with it (stable, point 0 stays first).
    for (int i = 2; i < n; ++i)
        for (int j = i; j > 1 && xs[j - 1] > xs[j]; --j)
            swapPoints(j - 1, j, currentWave);
    // The clamped position is stored, not the raw one. A pointer that ran past the limit must come
    // back inside before the points move again, so they stay under it.
    pressPointX = x, pressPointY = y;
}

void AM_View_Multipoint::drawSample(float x, float y, bool atPress) {
    // Guards the divisions below; a view less than 10 pixels wide or high has a negative inner
    // size.
    if (innerRect.width <= 0.0f || innerRect.height <= 0.0f) return;
    const float offset = x - innerRect.x;
    // Drag positions outside are skipped but lastSample is kept, so on re-entry the gap is bridged
    // by a line.
    if (!atPress && (offset < 0.0f || offset > innerRect.width)) return;
    // One mapping for press and drag, so both address the same sample under the pointer.
    const int k = std::clamp(static_cast<int>(offset * AM_Multipoint::kSamples / innerRect.width), 0,
                             AM_Multipoint::kSamples - 1);
    const float mid = innerRect.y + innerRect.height * 0.5f;
    // Samples grow upward: the top edge gives 1, the middle 0 and the bottom -1. With Alt the
    // stroke writes 0 whatever the height.
    const float value =
        dragModifiers == 2 ? 0.0f : std::clamp((mid - y) / (innerRect.height * 0.5f), -1.0f, 1.0f);
    float* row = table.samples[currentWave];
    row[k] = value;
    if (!atPress) {
        // A fast drag skips samples, which are filled on a straight line between the two ends.
        // Going from 10 to 14 fills 11, 12 and 13.
        if (lastSample >= 0 && std::abs(lastSample - k) > 1) {
            const int a = std::min(lastSample, k), b = std::max(lastSample, k);
            for (int i = a + 1; i < b; ++i)
                row[i] = row[a] + (row[b] - row[a]) * static_cast<float>(i - a) / static_cast<float>(b - a);
        }
        // Reached when the press was outside: the first sample inside becomes the start of the
        // stroke.
        if (lastSample < 0) lastSample = k;
        // With Control the start stays fixed, so each move draws a new straight line from it;
        // otherwise the stroke continues from the latest sample.
        if (dragModifiers != 1) lastSample = k;
    } else {
        lastSample = k;
    }
    sendWaves();
    invalidate();
}

// ---------------------------------------------------------------- painting

bool AM_View_Multipoint::useColour(AM_Context& context, int slot) const {
    // Both the colour list and a single slot may be null. The context then keeps its previous
    // colour, and the false result lets callers skip the item or choose another colour.
    AM_Colour* colour = colours ? colours[slot] : nullptr;
    if (colour) context.setColour(colour);
    return colour != nullptr;
}

int AM_View_Multipoint::buildSegmentPolyline(const AM_Multipoint::Wave& wave, int k, float endValue,
                                             AM_Point* out, int room, AM_Context& context) const {
    const AM_Multipoint::Segment s = AM_Multipoint::segmentOf(wave, points.pointCount, mode, k, endValue);
    AM_Point line[32];
    for (int i = 0; i < 32; ++i) {
        const float t = static_cast<float>(i) / 31.0f;
        const float x = s.x0 + t * (s.x1 - s.x0);
        line[i] = {innerRect.x + x * innerRect.width,
                   innerRect.y + (s.at(t) + 1.0f) * innerRect.height * 0.5f};
    }
    // The 32 evenly spaced positions, both ends included, are thinned in place, and only the
    // returned count is valid afterwards.
    const int count = context.optimizePath(line, 32, 0.5f, 0.2f);
    // A segment that does not fit is left out whole, so the caller's buffer cannot overflow.
    if (count > room) return 0;
    std::copy(line, line + count, out);
    return count;
}

void AM_View_Multipoint::paint(AM_Context& context) {
    // Paired with popClipRect at the end; an early return in between would leave the clip
    // rectangle on the stack.
    context.pushClipRect();
    context.intersectClipRect(bounds);
    updateInnerRect();
    if (useColour(context, kBackground)) context.fillRect(bounds);
    if (useColour(context, kBorder))
        context.strokeRect({bounds.x + 0.5f, bounds.y + 0.5f, bounds.width - 1.0f, bounds.height - 1.0f},
                           0.8f);
    if (AM_Graphic* graphic = getGraphic(0)) graphic->drawFrame(context, bounds, 0.0f, 0.0f, 0.0f);
    if (useColour(context, kText)) {
        char text[24]; // "Wave " and any int
        std::snprintf(text, sizeof text, "Wave %d", currentWave + 1);
        // The context's font size is saved and put back, so the large label does not affect later
        // drawing.
        const float size = context.getFontSize();
        context.setFontSize(32.0f);
        context.drawText(text, innerRect, 1, true);
        context.setFontSize(size);
    }
    if (mode == AM_Multipoint::kDraw)
        paintDrawMode(context);
    else
        paintPointMode(context);
    // The flag matters because band also holds the pointer limits of a point drag, which must not
    // be drawn.
    if (rubberBand && useColour(context, kSelectDot)) context.strokeRect(band, 1.0f);
    context.popClipRect();
}

void AM_View_Multipoint::paintPointMode(AM_Context& context) {
    const int n = points.pointCount;
    const float end = mode == AM_Multipoint::kOneShot ? 1.0f : 0.0f;
    const AM_Multipoint::Wave wave = AM_Multipoint::waveOf(points, currentWave);
    const float mid = innerRect.y + innerRect.height * 0.5f;
    if (useColour(context, kCurveFill)) {
        // Segments may use 1000 entries; the other two are for the corners that close the shape.
        // Being static, it is shared by all views of this type, which relies on painting from one
        // thread.
        static AM_Point fill[1002];
        int count = 0;
        for (int k = 0; k < n; ++k)
            count += buildSegmentPolyline(wave, k, end, fill + count, 1000 - count, context);
        if (count > 1) {
            // Two corners on the middle line, below or above the curve's last and first points,
            // close the area to be filled.
            fill[count] = {fill[count - 1].x, mid};
            fill[count + 1] = {fill[0].x, mid};
            context.fillPolygonPlain(fill, count + 2);
        }
    }
    useColour(context, kMorphCurve);
    {
        // Truncation gives the lower wave and the remainder the blend: 3.6 mixes wave index 3
        // toward the next at 0.6. At the top position 15 the remainder is 0.
        const int source = std::clamp(static_cast<int>(selectPosition), 0, AM_Multipoint::kWaves - 1);
        const AM_Multipoint::Wave morph =
            AM_Multipoint::blendedWave(points, source, selectPosition - static_cast<float>(source));
        for (int k = 0; k < n; ++k) {
            const AM_Multipoint::Segment s = AM_Multipoint::segmentOf(morph, n, mode, k, end);
            AM_Point a{innerRect.x + s.x0 * innerRect.width,
                       innerRect.y + (s.y0 + 1.0f) * innerRect.height * 0.5f};
            // Ten straight pieces per segment; each begins where the previous one ended.
            for (int i = 1; i <= 10; ++i) {
                const float t = static_cast<float>(i) * 0.1f;
                const float x = s.x0 + t * (s.x1 - s.x0);
                const AM_Point b{innerRect.x + x * innerRect.width,
                                 innerRect.y + (s.at(t) + 1.0f) * innerRect.height * 0.5f};
                context.drawLine(a, b, 1.0f);
                a = b;
            }
        }
    }
    useColour(context, kLine);
    for (int k = 0; k < n; ++k) {
        AM_Point line[32];
        int count = buildSegmentPolyline(wave, k, end, line, 32, context);
        count = context.optimizePath(line, count, 0.5f, 0.2f);
        if (count > 1) context.strokePolyline(line, count, lineWidth, false);
    }
    // One dot more than there are points: the last is the closing handle, which shows the
    // selection of point 0.
    for (int i = 0; i <= n; ++i) {
        AM_Point p = screenOf(currentWave, i);
        // In one-shot mode the curve ends at value 1, the bottom edge, not at the height of point
        // 0.
        if (i == n && mode == AM_Multipoint::kOneShot) p.y = innerRect.y + innerRect.height;
        const bool on = selected[i == n ? 0 : i] != 0;
        // Without a SelectDot colour a selected point falls back to the ordinary dot colour.
        if (!useColour(context, on ? kSelectDot : kDot) && on) useColour(context, kDot);
        if (dotShape == 1)
            context.fillCircle(p, dotSize * 0.5f);
        else
            context.fillRect({p.x - dotSize * 0.5f, p.y - dotSize * 0.5f, dotSize, dotSize});
    }
}

void AM_View_Multipoint::paintDrawMode(AM_Context& context) {
    const float mid = innerRect.y + innerRect.height * 0.5f;
    // Dividing by one less than the sample count puts the first and last samples at the two ends
    // of the rectangle.
    const float step = innerRect.width / static_cast<float>(AM_Multipoint::kSamples - 1);
    useColour(context, kMorphCurve);
    {
        const int source = std::clamp(static_cast<int>(selectPosition), 0, AM_Multipoint::kWaves - 1);
        // The last wave has no successor, so it is blended with itself and stays unchanged.
        const int next = std::min(source + 1, AM_Multipoint::kWaves - 1);
        const float a = selectPosition - static_cast<float>(source);
        auto value = [&](int k) {
            return table.samples[source][k] + (table.samples[next][k] - table.samples[source][k]) * a;
        };
        for (int k = 0; k + 1 < AM_Multipoint::kSamples; ++k) {
            const AM_Point p{innerRect.x + 0.5f + static_cast<float>(k) * step,
                             mid + 0.5f - value(k) * innerRect.height * 0.5f};
            const AM_Point q{innerRect.x + 0.5f + static_cast<float>(k + 1) * step,
                             mid + 0.5f - value(k + 1) * innerRect.height * 0.5f};
            context.drawLine(p, q, 1.0f);
        }
    }
    useColour(context, kLine);
    for (int k = 0; k < AM_Multipoint::kSamples; ++k) {
        const float x = innerRect.x + 0.5f + static_cast<float>(k) * step;
        // One bar per sample from the middle line, upward for positive values: with a height of
        // 90, a sample of 0.5 reaches 22.5 pixels up.
        context.drawLine({x, mid}, {x, mid - table.samples[currentWave][k] * innerRect.height * 0.5f}, 1.0f);
    }
}
