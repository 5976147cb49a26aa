// The curve list selector view: each curve's box and preview along the morph axis, choosing the curve
// to edit, dragging curves along the axis, and the menu that adds, removes, spreads and reverses them.
#include "splineedit/AM_View_UnoSplineSelect.h"

#include "foundation/AM_Log.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_CurvePath.h"
#include "graphics/AM_Graphic.h"
#include "graphics/AM_StrokeGeometry.h"
#include "gui/AM_Menu.h"
#include "gui/AM_ViewMan.h"
#include "gui/AM_View_Interface.h"
#include "guibase/AM_CreateControl.h"
#include "params/ParameterInfo.h"
#include "splineedit/CurveNameFormat.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// All three ports accept the same parameter kind, a block of bytes, so telling the blocks apart is
// left to the checks in setParameterValue and the functions it calls.
const int32_t kUnoSelectBlockTypes[] = {static_cast<int32_t>(AM_ParamKind::kComplex)};
const AM_ViewPortDescriptor kUnoSelectPorts[3] = {{0, "Module Descriptor", 1, kUnoSelectBlockTypes},
                                                  {1, "Curve Position", 1, kUnoSelectBlockTypes},
                                                  {2, "RenderCurve", 1, kUnoSelectBlockTypes}};
// The position in this list is the colour slot number. The constants below repeat those positions,
// so inserting a name means renumbering them.
constexpr char kUnoSelectColourNames[10][32] = {"Background",  "Border",          "Legend",    "SelectLine",
                                                "SelectDot",   "SelectHighlight", "Connector", "PreviewBack",
                                                "PreviewLine", "PreviewHighlight"};
constexpr char kUnoSelectGraphicNames[7][32] = {"Background",       "Indicator",      "IndicatorHighlight",
                                                "CurveBack",        "CurveHighlight", "CurveBackSml",
                                                "CurveHighlightSml"};
// Slots into kUnoSelectColourNames; for example 6 is "Connector". The first two names have no
// constant because the drawing code here does not ask for them.
enum : int {
    kUnoSelectLegend = 2,
    kUnoSelectSelectLine = 3,
    kUnoSelectSelectDot = 4,
    kUnoSelectSelectHighlight = 5,
    kUnoSelectConnector = 6,
    kUnoSelectPreviewBack = 7,
    kUnoSelectPreviewLine = 8,
    kUnoSelectPreviewHighlight = 9,
};
// Slots into kUnoSelectGraphicNames, limited to the three graphics that are drawn here.
enum : int {
    kUnoSelectGraphicBackground = 0,
    kUnoSelectGraphicCurveBack = 3,
    kUnoSelectGraphicCurveHighlight = 4
};
// Fallback colours for slots where getColour returns null, so the view stays readable without a
// colour set.
constexpr uint32_t kUnoSelectGrey = 0x888888FF, kUnoSelectWhite = 0xFFFFFFFF;
constexpr uint32_t kUnoSelectEditModeCommand = 16;

float unoSelectDistance(const AM_Point& a, const AM_Point& b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

AM_Point unoSelectBoxCentre(const AM_Rect& r) {
    return {r.x + r.width * 0.5f, r.y + r.height * 0.5f};
}

// The left and top edges belong to the box, the right and bottom edges do not. A box at x 10 with
// width 20 contains 10 but not 30, so two boxes that touch never both claim the shared edge.
bool unoSelectContains(const AM_Rect& r, const AM_Point& p) {
    return p.x >= r.x && p.x < r.x + r.width && p.y >= r.y && p.y < r.y + r.height;
}

// Terminates a text field within its width.
template <std::size_t N> void unoSelectTerminate(char (&field)[N]) {
    // The text arrives as raw bytes and may fill its field without a terminator. A text of full
    // width loses its last character here. N comes from the array type, so a plain pointer does
    // not compile.
    field[N - 1] = '\0';
}

} // namespace

AM_View_UnoSplineSelect::AM_View_UnoSplineSelect(AM_IViewMan* manager, const AM_Rect& rect)
    : AM_ViewControl(manager, rect) {
    setupColoursAndGraphics(0, 3, kUnoSelectPorts, 0, nullptr, 10, kUnoSelectColourNames, 7,
                            kUnoSelectGraphicNames, true);
    setFactory(&AM_createControl<AM_View_UnoSplineSelect>);
    setInstanceName(kTypeName);
    // Starts with two curves at the ends of the axis, because the layout needs at least two used
    // slots. These defaults remain in use until a positions block arrives.
    Positions[0] = {0.0f, kSlotUsed};
    Positions[1] = {100.0f, kSlotUsed};
    // Room for all slots up front, so filling the list one preview at a time does not move the
    // ones already stored.
    previews.reserve(kSlotCount);
}

AM_View_UnoSplineSelect::~AM_View_UnoSplineSelect() = default;

// ---------------------------------------------------------------- slots

int AM_View_UnoSplineSelect::slotLimit() const {
    // Never below 2, so the two default slots work even while no positions parameter is connected:
    // a count of 0 still gives 2. The upper bound keeps loops inside the fixed arrays.
    return std::clamp(positionCount, 2, kSlotCount);
}

int AM_View_UnoSplineSelect::usedCount() const {
    int n = 0;
    for (int s = 0; s < slotLimit(); ++s)
        n += (Positions[s].state & kSlotUsed) ? 1 : 0;
    return n;
}

// Lists the used slots from left to right. The stable sort keeps slot order for equal positions,
// so boxes do not swap at random: slots 0, 1 and 2 at 50, 20 and 50 give 1, 0, 2.
std::vector<int> AM_View_UnoSplineSelect::usedSlotsByPosition() const {
    std::vector<int> list;
    list.reserve(kSlotCount);
    for (int s = 0; s < slotLimit(); ++s)
        if (Positions[s].state & kSlotUsed) list.push_back(s);
    std::stable_sort(list.begin(), list.end(),
                     [this](int a, int b) { return Positions[a].position < Positions[b].position; });
    return list;
}

// Clears the flag in all slots before setting one, which keeps at most one slot marked for
// editing. A slot of -1 leaves none marked. The change is local until sendPositions.
void AM_View_UnoSplineSelect::setEditingSlot(int slot) {
    for (Entry& e : Positions)
        e.state &= ~kSlotEditing;
    if (slot >= 0 && slot < kSlotCount) Positions[slot].state |= kSlotEditing;
}

// Null means that no preview has been stored for the slot yet. An empty list means its curve could
// not be shown. drawPreview prints the slot number in both cases.
const std::vector<AM_Point>* AM_View_UnoSplineSelect::getPreview(int slot) const {
    return slot >= 0 && static_cast<std::size_t>(slot) < previews.size()
               ? &previews[static_cast<std::size_t>(slot)]
               : nullptr;
}

// ---------------------------------------------------------------- ports

void AM_View_UnoSplineSelect::connectParameterPort(int port, const ParameterInfo* info) {
    if (port != kPortPositions || !info) {
        AM_ViewControl::connectParameterPort(port, info);
        return;
    }
    const int before = positionCount;
    // The block's maximum value is its size in bytes, so dividing by the entry size gives the
    // count: 80 bytes with entries of 8 bytes would give 10. The division drops an incomplete last
    // entry.
    int count =
        info->maxValue > 0.0f ? static_cast<int>(info->maxValue) / static_cast<int>(sizeof(Entry)) : 0;
    if (count > kSlotCount) {
        AM_printMessage("WARNING: AM_View_UnoSplineSelect::connectParameterPort %s holds %d positions, using "
                        "the first %d",
                        info->longName, count, kSlotCount);
        count = kSlotCount;
    }
    // Set before the base class call, so that if the call delivers the block at once,
    // takePositions already works with the new count.
    positionCount = count;
    AM_ViewControl::connectParameterPort(port, info);
    if (ports[port].parameter != info) positionCount = before; // refused: the old binding stays
}

// A refresh marks all curves as outdated and zeroes the countdown. The next timer call lowers it
// to -1 and starts fetching without waiting for the rest of the interval.
void AM_View_UnoSplineSelect::receiveMessage(AM_Object* sender, int32_t kind, int32_t index, void* data) {
    if (kind == AM_ViewMan::kMsgRefreshParameters) {
        std::fill(std::begin(dirty), std::end(dirty), true);
        fetchCountdown = 0;
    }
    AM_ViewControl::receiveMessage(sender, kind, index, data);
}

void AM_View_UnoSplineSelect::setPortValue(int32_t port, const void* value) {
    setParameterValue(port, value);
}

// Number of bytes that may be read from a block on this port. A connected parameter states its
// size in maxValue; without one the caller's expected size is used. The copies below stay within
// this number.
std::size_t AM_View_UnoSplineSelect::payloadCapacity(int port, std::size_t whole) const {
    const ParameterInfo* info = ports[port].parameter;
    if (!info) return whole;
    return info->maxValue > 0.0f ? static_cast<std::size_t>(info->maxValue) : 0;
}

// Receives the blocks for all three ports. A null block or an unknown port is ignored, and a
// descriptor that fails a check leaves the previous one in place.
void AM_View_UnoSplineSelect::setParameterValue(int port, const void* payload) {
    if (!payload || port < 0 || port >= portCount) return;
    switch (port) {
    case kPortDescriptor: {
        // The tag is copied out rather than read through a cast pointer, as the block's alignment
        // is not known. A block too short to hold a tag leaves this at zero.
        uint32_t tag = 0;
        const std::size_t capacity = payloadCapacity(port, sizeof(Descriptor));
        if (capacity >= sizeof tag) std::memcpy(&tag, payload, sizeof tag);
        if (tag != kDescriptorTag) {
            AM_printMessage("AM_View_UnoSplineSelect::setParameterValue Port %d is not an ModuleDescriptor",
                            port);
            return;
        }
        if (capacity < sizeof(Descriptor)) {
            AM_printMessage("WARNING: AM_View_UnoSplineSelect::setParameterValue Port %d holds %d bytes, a "
                            "ModuleDescriptor %d",
                            port, static_cast<int>(capacity), static_cast<int>(sizeof(Descriptor)));
            return;
        }
        std::memcpy(&descriptor, payload, sizeof descriptor);
        unoSelectTerminate(descriptor.listenModule);
        unoSelectTerminate(descriptor.listenParameter);
        unoSelectTerminate(descriptor.curveModule);
        unoSelectTerminate(descriptor.curveNameFormat);
        unoSelectTerminate(descriptor.positionsParameter);
        unoSelectTerminate(descriptor.preListenParameter);
        unoSelectTerminate(descriptor.guideModule);
        unoSelectTerminate(descriptor.guide1Parameter);
        unoSelectTerminate(descriptor.guide2Parameter);
        unoSelectTerminate(descriptor.guide3Parameter);
        // A bad name format is reported, but the rest of the descriptor stays in use. fetchCurve
        // gives up on a curve when no name can be built from the format.
        if (!CurveNameFormat::isValid(descriptor.curveNameFormat, sizeof descriptor.curveNameFormat))
            AM_printMessage(
                "WARNING: AM_View_UnoSplineSelect curveNameFormat '%s' refused: it needs one %s and no other "
                "percent sign",
                descriptor.curveNameFormat, "%d");
        invalidate();
        return;
    }
    case kPortPositions:
        takePositions(payload);
        return;
    case kPortRenderCurve:
        takeRenderCurve(payload);
        return;
    default:
        return;
    }
}

void AM_View_UnoSplineSelect::takePositions(const void* payload) {
    const std::size_t capacity = payloadCapacity(kPortPositions, sizeof Positions);
    // The number of entries to take is the smallest of the connected count, the slots available
    // here and the whole entries the block can hold.
    const int n =
        std::min<int>(std::min(positionCount, kSlotCount), static_cast<int>(capacity / sizeof(Entry)));
    // memmove, because the block may be the Positions array itself: sendPositions passes that
    // array on when no parameter is connected.
    if (n > 0) std::memmove(Positions, payload, static_cast<std::size_t>(n) * sizeof(Entry));
    int used = 0;
    for (int s = 0; s < n; ++s)
        used += (Positions[s].state & kSlotUsed) ? 1 : 0;
    // At least two curves must be in use. If just slot 5 is used, slots 0 and 1 are switched on as
    // well, giving three; their positions stay as received.
    if (positionCount < 1 || used < 2) {
        Positions[0].state |= kSlotUsed;
        Positions[1].state |= kSlotUsed;
    }
    // The selection follows the editing flags in the block. If several slots carry one, the
    // highest slot wins and setEditingSlot clears the others; if none does, selected becomes -1.
    int numSelected = 0, last = -1;
    for (int s = 0; s < slotLimit(); ++s)
        if (Positions[s].state & kSlotEditing) ++numSelected, last = s;
    if (numSelected > 1) AM_printMessage("AM_View_UnoSplineSelect::setParameterValue numSelected > 1");
    if (last != selected) selected = last;
    setEditingSlot(selected);
    invalidate();
}

// Stores the curve that fetchCurve asked for. The block does not say which slot it belongs to, so
// renderIndex, set before the request, decides.
void AM_View_UnoSplineSelect::takeRenderCurve(const void* payload) {
    if (renderIndex < 0 || renderIndex >= kSlotCount) return;
    // Cleared before the checks, so a curve that is refused does not count as outdated and get
    // requested again in each dirty round.
    dirty[renderIndex] = false;
    const std::size_t capacity = payloadCapacity(kPortRenderCurve, sizeof(UnoSpline::Array));
    uint32_t tag = 0;
    if (capacity >= sizeof tag) std::memcpy(&tag, payload, sizeof tag);
    if (tag != UnoSpline::Array::kTag) {
        AM_printMessage("AM_UnorderedSplineEditor::setParameterValue Port %d is not an Unordered Spline",
                        kPortRenderCurve);
        keepFillingPastRefusedCurve();
        return;
    }
    // A larger block holds the record at its start; a smaller one is refused by the check.
    const std::size_t size = capacity >= sizeof(UnoSpline::Array) ? sizeof(UnoSpline::Array) : capacity;
    if (!UnoSpline::Array::readFromBytes(payload, size, received)) {
        keepFillingPastRefusedCurve();
        return;
    }
    for (int i = 0; i < received.numPoints; ++i)
        received.points[i].flags &= UnoSpline::kClearSelectionMask;
    std::vector<AM_Point> line = buildPreviewPolyline(received);
    // A preview's index must equal its slot. An existing one is replaced; appending hits the right
    // index because the timer fills the list by requesting the slot equal to its current size.
    if (previews.size() > static_cast<std::size_t>(renderIndex))
        previews[static_cast<std::size_t>(renderIndex)] = std::move(line);
    else
        previews.push_back(std::move(line));
    invalidate();
}

// Turns the curve's segments into a polyline in curve coordinates; drawPreview scales it to the
// box later. An empty curve gives an empty list, which is drawn as a number.
std::vector<AM_Point> AM_View_UnoSplineSelect::buildPreviewPolyline(const UnoSpline::Array& curve) {
    std::vector<AM_Point> out;
    const int count = std::clamp(curve.numPoints, 0, UnoSpline::Array::kMaxPoints);
    if (count == 0) return out;
    out.push_back({curve.points[0].XY.x, curve.points[0].XY.y});
    for (int i = 0; i + 1 < count; ++i) {
        const UnoSpline::Point& a = curve.points[i];
        const UnoSpline::Point& b = curve.points[i + 1];
        const float w = b.XY.x - a.XY.x, h = b.XY.y - a.XY.y;
        // A handle whose x and y fractions are equal lies on the straight line between the two
        // points. If that holds for both handles the segment is straight, so its end point is
        // enough.
        const bool curved = a.OV.x != a.OV.y || b.IV.x != b.IV.y;
        if (w != 0.0f && h != 0.0f && curved) {
            const AM_Point p0{a.XY.x, a.XY.y};
            // Handles are fractions of the segment's width and height, both measured from its
            // first point. From (0.2, 0.1) to (0.6, 0.9), an OV of (0.5, 0) gives (0.4, 0.1) and
            // an IV of (0.5, 1) gives (0.4, 0.9).
            const AM_Point c1{a.XY.x + a.OV.x * w, a.XY.y + a.OV.y * h};
            const AM_Point c2{a.XY.x + b.IV.x * w, a.XY.y + b.IV.y * h};
            const AM_Point p3{b.XY.x, b.XY.y};
            // More steps for wider segments, within limits: width 0.4 gives 12, width 0.1 gives 3
            // and is raised to 6, width 1 gives 32 and is cut to 16.
            const int n = std::clamp(static_cast<int>(w * 32.0f), 6, 16);
            // Runs from 1 to n - 1, since the start point is already in the list and the end point
            // is added after the loop.
            for (int k = 1; k < n; ++k) {
                const float t = static_cast<float>(k) / static_cast<float>(n), u = 1.0f - t;
                const float f0 = u * u * u, f1 = 3.0f * u * u * t, f2 = 3.0f * u * t * t, f3 = t * t * t;
                out.push_back({f0 * p0.x + f1 * c1.x + f2 * c2.x + f3 * p3.x,
                               f0 * p0.y + f1 * c1.y + f2 * c2.y + f3 * p3.y});
            }
        }
        out.push_back({b.XY.x, b.XY.y});
    }
    AM_reducePoints(out, 0.002f, 0);
    return out;
}

// Requests a curve by connecting the render port to that curve's parameter; its block then comes
// in through setParameterValue. True means that the request was made, not that a usable curve
// arrived.
bool AM_View_UnoSplineSelect::fetchCurve(int slot) {
    if (slot < 0 || slot >= positionCount || slot >= kSlotCount) return false;
    char parameterName[sizeof descriptor.curveNameFormat];
    // Slots count from 0 and parameter names from 1, so a format of "Curve%d" gives "Curve3" for
    // slot 2.
    if (!CurveNameFormat::build(descriptor.curveNameFormat, sizeof descriptor.curveNameFormat, slot + 1,
                                parameterName, sizeof parameterName))
        return false;
    AM_View_Interface* vi = getViewInterface();
    const ParameterInfo* info = vi ? vi->findParameterByName(descriptor.curveModule, parameterName) : nullptr;
    if (!info) return false;
    // Must be set before the port is connected, because takeRenderCurve reads it as soon as the
    // block arrives.
    renderIndex = slot;
    AM_ViewControl::connectParameterPort(kPortRenderCurve, info);
    return true;
}

// Appends just for the slot that is next to be filled. A slot that already has a preview keeps its
// older line.
void AM_View_UnoSplineSelect::keepFillingPastRefusedCurve() {
    // An empty preview stands in for a curve that cannot be shown, so the slots after it still fill.
    if (renderIndex >= 0 && previews.size() == static_cast<std::size_t>(renderIndex)) previews.emplace_back();
}

// Publishes the local positions and flags. Functions that change Positions for good have to call
// this, or the next incoming block overwrites their change.
void AM_View_UnoSplineSelect::sendPositions() {
    const ParameterInfo* info = ports[kPortPositions].parameter;
    if (!info) {
        setPortValueFromNormalized(kPortPositions, Positions);
        return;
    }
    // The whole block goes out: entries past the ones shown keep what the parameter holds.
    const std::size_t capacity = payloadCapacity(kPortPositions, 0);
    // Built in three layers: zeros, then the parameter's present content if it can be read, then
    // the entries shown here on top. The zeros matter when no present content is available.
    sendBuffer.assign(capacity, 0);
    if (const void* current = getParameterValuePointer(kPortPositions))
        std::memcpy(sendBuffer.data(), current, capacity);
    const std::size_t shown =
        std::min(capacity / sizeof(Entry), static_cast<std::size_t>(std::min(positionCount, kSlotCount)));
    if (shown > 0) std::memcpy(sendBuffer.data(), Positions, shown * sizeof(Entry));
    setPortValueFromNormalized(kPortPositions, sendBuffer.data());
}

// ---------------------------------------------------------------- timer

void AM_View_UnoSplineSelect::timer() {
    // Each call moves boxes towards their targets and, at longer intervals, fetches curves for the
    // previews.
    bool moved = false;
    auto approach = [&moved](float& value, float target) {
        if (value == target) return;
        // Covers half the remaining distance and snaps to the target once less than 0.5 is left.
        // From 0 to 10 it passes 5, 7.5, 8.75 and 9.375, then lands on 10. Without the snap the
        // view would keep repainting for tiny moves.
        const float next = value + (target - value) * 0.5f;
        value = std::fabs(target - next) < 0.5f ? target : next;
        moved = true;
    };
    for (int s = 0; s < slotLimit(); ++s) {
        if (!(Positions[s].state & kSlotUsed)) continue;
        approach(boxes[s].x, targetX[s]);
        approach(boxes[s].width, targetWidth[s]);
    }
    if (moved) invalidate();

    // With the countdown at 60, the next 60 calls return here and the 61st goes on to fetch.
    if (--fetchCountdown >= 0) return;
    fetchCountdown = 60;
    // While previews are missing they are filled in slot order, one per round and at the shorter
    // interval, which keeps each index equal to its slot.
    const int cached = static_cast<int>(previews.size());
    if (cached < positionCount) {
        if (!fetchCurve(cached)) previews.emplace_back(); // its box shows the slot number
        fetchCountdown = 5;
    } else if (positionCount <= 0) {
        fetchCurve(selected);
    } else {
        bool any = false;
        // A slot stays dirty until its block reaches takeRenderCurve, so a request that got no
        // answer is repeated in the next round.
        for (int s = 0; s < std::min(positionCount, kSlotCount); ++s)
            if (dirty[s]) {
                fetchCurve(s);
                any = true;
            }
        // With nothing outdated, the selected curve is fetched again at the long interval, so its
        // preview follows edits made elsewhere.
        if (any)
            fetchCountdown = 10;
        else
            fetchCurve(selected);
    }
}

// ---------------------------------------------------------------- layout

void AM_View_UnoSplineSelect::updateAxis() {
    // The axis runs through the middle of the band below the legend, inset by the margin on both
    // sides.
    const float y = bounds.y + legendHeight + axisBand * 0.5f;
    axisStart = {bounds.x + axisMargin, y};
    axisEnd = {bounds.x + bounds.width - axisMargin, y};
    const float length = axisEnd.x - axisStart.x;
    // Positions are percentages of the axis: with a start of 10 and a length of 200, position 25
    // lands at 60. Unused slots get a marker as well, so callers must check the used flag.
    for (int s = 0; s < kSlotCount; ++s)
        markers[s] = {axisStart.x + length * Positions[s].position / 100.0f, y};
}

// Chooses where the boxes should go. Height and vertical place apply at once, while x and width
// are stored as targets for the timer to approach. The markers must be current, so updateAxis has
// to run first.
void AM_View_UnoSplineSelect::layoutPreviews(float x, float y, float w, float h) {
    const std::vector<int> list = usedSlotsByPosition();
    const int n = static_cast<int>(list.size());
    // With fewer than two curves the old targets stay, and the division by n - 1 below cannot be
    // by zero.
    if (n < 2) return;
    float boxWidth = maxPreviewWidth;
    float step = w / static_cast<float>(n);
    // Take a width of 300 and box limits of 60 and 100. Four curves give a step of 75, and the
    // boxes become 75 wide. Six give a step of 50, below 60, so the boxes stay at 60 and the step
    // becomes 240 / 5 = 48.
    if (boxWidth > step) {
        boxWidth = minPreviewWidth;
        if (step < boxWidth)
            step = (w - boxWidth) / static_cast<float>(n - 1);
        else
            boxWidth = step;
    }
    // Boxes that cannot fit side by side are spread at equal, overlapping steps and ignore their
    // markers. Otherwise each is centred under its marker and then pushed clear of its neighbours.
    if (step < boxWidth) {
        for (int k = 0; k < n; ++k)
            targetX[list[static_cast<std::size_t>(k)]] = x + static_cast<float>(k) * step;
    } else {
        const float low = bounds.x, high = bounds.x + bounds.width - boxWidth;
        // The outer max lets the left edge win if the limits ever cross, a case in which
        // std::clamp would be undefined.
        auto clampX = [low, high](float v) { return std::max(low, std::min(v, high)); };
        float xs[kSlotCount];
        for (int k = 0; k < n; ++k)
            xs[k] = clampX(markers[list[static_cast<std::size_t>(k)]].x - boxWidth * 0.5f);
        auto separate = [&](int k) {
            // Each box gives way by half the overlap, at most 50 per call. With width 40, boxes at
            // 100 and 120 overlap by 20 and move to 90 and 130. The left edge may stop the first
            // box, leaving a rest for the next round.
            const float overlap = xs[k] + boxWidth - xs[k + 1];
            if (overlap <= 0.0f) return;
            const float shift = std::min(std::fabs(overlap) * 0.5f, 50.0f);
            xs[k] = std::max(xs[k] - shift, low);
            xs[k + 1] += shift;
        };
        // Sweeping forwards and then backwards carries a push in both directions through a
        // cluster. The final clamp can create new overlaps, hence the repetition; 50 rounds bound
        // the work if they do not settle.
        for (int round = 0; round < 50; ++round) {
            bool overlapping = false;
            for (int k = 0; k + 1 < n && !overlapping; ++k)
                overlapping = xs[k + 1] < xs[k] + boxWidth;
            if (!overlapping) break;
            for (int k = 0; k + 1 < n; ++k)
                separate(k);
            for (int k = n - 2; k >= 0; --k)
                separate(k);
            for (int k = 0; k < n; ++k)
                xs[k] = clampX(xs[k]);
        }
        for (int k = 0; k < n; ++k)
            targetX[list[static_cast<std::size_t>(k)]] = xs[k];
    }
    for (const int s : list) {
        targetWidth[s] = boxWidth;
        boxes[s].y = y;
        boxes[s].height = h;
        // Brings a box that has just come into use within the allowed range, so it glides in from
        // a sensible place and size.
        boxes[s].width = std::clamp(boxes[s].width, minPreviewWidth, maxPreviewWidth);
        boxes[s].x = std::clamp(boxes[s].x, x, x + w);
    }
}

// ---------------------------------------------------------------- painting

void AM_View_UnoSplineSelect::paint(AM_Context& context) {
    // Selects a colour slot, or the plain fallback if that slot has no colour.
    auto colourOr = [&](int slot, uint32_t fallback) {
        if (AM_Colour* c = getColour(slot))
            context.setColour(c);
        else
            context.setColourHex(fallback);
    };
    if (AM_Graphic* background = getGraphic(kUnoSelectGraphicBackground))
        background->draw(context, bounds, 0.0f);
    colourOr(kUnoSelectLegend, kUnoSelectGrey);
    context.setFontSize(fontSize);
    const AM_Rect legend{bounds.x, bounds.y, bounds.width, legendHeight};
    context.drawText("0", legend, 0, true);
    context.drawText("50", legend, 1, true);
    context.drawText("100", legend, 2, true);

    // The order matters: the layout reads the markers that updateAxis computes, and the drawing
    // below needs both. The layout runs at each paint, so moved curves get new targets without a
    // separate call.
    updateAxis();
    layoutPreviews(bounds.x, bounds.y + legendHeight + axisBand + previewGap, bounds.width, previewHeight);
    const std::vector<int> list = usedSlotsByPosition();

    colourOr(kUnoSelectConnector, kUnoSelectGrey);
    // Connectors are drawn first, so that the axis, the dots and the boxes cover their ends.
    for (const int s : list)
        context.drawLine(markers[s], unoSelectBoxCentre(boxes[s]), connectorWidth);
    colourOr(kUnoSelectSelectLine, kUnoSelectGrey);
    context.drawLine(axisStart, axisEnd, axisLineWidth);
    for (const int s : list) {
        if (s == selected)
            colourOr(kUnoSelectSelectHighlight, kUnoSelectWhite);
        else
            colourOr(kUnoSelectSelectDot, kUnoSelectGrey);
        context.fillCircle(markers[s], dotRadius);
    }

    // The hovered slot may have been removed since the last mouse event; hover then falls back to
    // the selection. If that is -1 or unused too, the search below fails and the boxes are drawn
    // from left to right.
    if (hover < 0 || hover >= kSlotCount || !(Positions[hover].state & kSlotUsed)) hover = selected;
    const auto at = std::find(list.begin(), list.end(), hover);
    if (at == list.end()) {
        for (const int s : list)
            drawPreview(context, s);
        return;
    }
    // The hovered box last, on top; the others overlap towards it.
    for (auto it = list.end(); it != at + 1;)
        drawPreview(context, *--it);
    // With the boxes 0, 1, 2, 3 and hover on 2, the drawing order is 3, then 0 and 1, then 2.
    for (auto it = list.begin(); it != at; ++it)
        drawPreview(context, *it);
    drawPreview(context, hover);
}

void AM_View_UnoSplineSelect::drawPreview(AM_Context& context, int slot) {
    if (slot < 0 || slot >= kSlotCount) return;
    AM_Rect r = boxes[slot];
    if (slot == hover && hoveringBox) {
        // The growth is added on both sides: a zoom of 1.25 on a width of 80 adds 20 left and
        // right, giving 120. The box is then moved back inside the view, left edge last, so that
        // edge wins if it is too wide.
        const float gx = (hoverZoom - 1.0f) * r.width, gy = (hoverZoom - 1.0f) * r.height;
        r = {r.x - gx, r.y - gy, r.width + 2.0f * gx, r.height + 2.0f * gy};
        if (r.x + r.width > bounds.x + bounds.width) r.x = bounds.x + bounds.width - r.width;
        if (r.x < bounds.x) r.x = bounds.x;
    }
    const bool isSelected = slot == selected;
    if (AM_Graphic* back = getGraphic(kUnoSelectGraphicCurveBack)) {
        AM_Graphic* highlight = isSelected ? getGraphic(kUnoSelectGraphicCurveHighlight) : nullptr;
        if (highlight)
            highlight->draw(context, r, 0.0f);
        else
            back->draw(context, r, 1.0f);
    } else {
        if (AM_Colour* fill = getColour(kUnoSelectPreviewBack)) {
            context.setColour(fill);
            context.fillRect(r);
        }
        if (AM_Colour* c = getColour(kUnoSelectPreviewLine))
            context.setColour(c);
        else
            context.setColourHex(kUnoSelectGrey);
        context.strokeRect({r.x + 1.0f, r.y + 1.0f, r.width - 2.0f, r.height - 2.0f}, 1.0f);
    }
    // Chosen after the frame because drawing the frame may have set another colour. It serves both
    // the curve line and the number.
    const int lineSlot = isSelected ? kUnoSelectPreviewHighlight : kUnoSelectPreviewLine;
    if (AM_Colour* c = getColour(lineSlot))
        context.setColour(c);
    else
        context.setColourHex(isSelected ? kUnoSelectWhite : kUnoSelectGrey);

    const std::vector<AM_Point>* line = getPreview(slot);
    if (!line || line->empty()) {
        char number[16];
        std::snprintf(number, sizeof number, "%d", slot);
        context.setFontSize(12.0f);
        context.drawText(number, r, 1, true);
        return;
    }
    // A single point makes no line, so just the empty frame is shown.
    if (line->size() < 2) return;
    // A vector borrowed from the context to save an allocation per box. It may hold points from
    // earlier drawing, so it is cleared first.
    std::vector<AM_Point>& mapped = context.getPointVector();
    mapped.clear();
    // Curve y grows upwards and screen y downwards, so y is subtracted from the bottom. For a box
    // at y 100 with height 60 and a margin of 5, y 0 maps to 155 and y 1 to 105.
    const float innerW = r.width - 2.0f * previewMarginX, innerH = r.height - 2.0f * previewMarginY;
    for (const AM_Point& p : *line)
        mapped.push_back(
            {r.x + previewMarginX + p.x * innerW, r.y + r.height - previewMarginY - p.y * innerH});
    context.strokePolyline(mapped.data(), static_cast<int>(mapped.size()), 1.0f, false);
}

// ---------------------------------------------------------------- hit testing

int AM_View_UnoSplineSelect::hitTest(const AM_Point& point, bool boxesOnly) const {
    int best = -1;
    // A hit normally has to be within twice the dot radius. When the point lies inside a box, the
    // limit is raised just above the distance to that box, so the whole box counts.
    float bestDistance = 0.0f, limit = 2.0f * dotRadius;
    for (int s = 0; s < slotLimit(); ++s) {
        if (!(Positions[s].state & kSlotUsed)) continue;
        const AM_Point centre = unoSelectBoxCentre(boxes[s]);
        float d = 0.0f;
        if (boxesOnly) {
            d = unoSelectDistance(point, centre);
        } else {
            float v[2] = {0.0f, 0.0f};
            // In this mode the distance is to the line from the marker to the box centre, so the
            // dot and its connector can both be grabbed.
            AM_vectorToSegment(point, markers[s], centre, v);
            d = std::hypot(v[0], v[1]);
        }
        if (unoSelectContains(boxes[s], point)) limit = d + 1.0f;
        // The nearest candidate wins, which settles overlapping boxes by their centres. On equal
        // distances the lower slot stays.
        if (best < 0 || d < bestDistance) best = s, bestDistance = d;
    }
    return best >= 0 && bestDistance < limit ? best : -1;
}

// ---------------------------------------------------------------- mouse

int AM_View_UnoSplineSelect::axisValueAt(float x) const {
    const float length = axisEnd.x - axisStart.x;
    // Written as a negation so that a length that is not a number is caught along with zero and
    // negative ones.
    if (!(length > 0.0f)) return 0;
    const float t = std::clamp((x - axisStart.x) / length, 0.0f, 1.0f);
    // Truncates to a whole percent, so 0.559 along the axis gives 55. Points beyond the ends give
    // 0 or 100.
    return static_cast<int>(t * 100.0f);
}

bool AM_View_UnoSplineSelect::mouseDown(float x, float y, uint32_t modifiers) {
    // The hit test reads the markers, so they are brought up to date with the present bounds and
    // positions first.
    updateAxis();
    // The positions at the time of the press. mouseDrag returns to them at each step.
    for (int s = 0; s < kSlotCount; ++s)
        savedPositions[s] = Positions[s].position;
    const AM_Point p{x, y};
    // Boxes are tried first because connectors run beneath them. Whether the press was on a box
    // also decides what a drag does: select across boxes, or move the curve along the axis.
    int slot = hitTest(p, true);
    const bool onBox = slot >= 0;
    if (!onBox) slot = hitTest(p, false);
    pressedOnBox = hoveringBox = onBox;
    // The right button opens the menu for the slot under the pointer without changing the
    // selection.
    if (modifiers & kRightButton) return showSelectorMenu(p, modifiers, slot);
    if (slot >= 0) {
        selected = slot;
        setEditingSlot(slot);
        sendPositions();
        hover = slot;
    }
    pressX = x, pressY = y;
    return true;
}

void AM_View_UnoSplineSelect::mouseDrag(float x, float y, uint32_t modifiers) {
    (void)modifiers;
    if (pressedOnBox) {
        const int slot = hitTest({x, y}, true);
        if (slot >= 0) {
            selected = slot;
            // A drag across boxes changes the selection locally; mouseUp sends it.
            setEditingSlot(slot);
        }
        hover = slot;
        invalidate();
        return;
    }
    hoveringBox = false;
    if (selected < 0) return;
    // Starts from the positions at the press, so the result depends on the pointer's present place
    // and not on its path. Neighbours pushed aside go back when the pointer does.
    for (int s = 0; s < kSlotCount; ++s)
        Positions[s].position = savedPositions[s];
    // Neighbours are pushed against the direction of the drag, so the dragged curve passes them:
    // moved left onto 40, it sends a curve at 40 to 41.
    if (x != pressX) place(selected, axisValueAt(x), x < pressX ? 1 : -1);
    invalidate();
}

void AM_View_UnoSplineSelect::place(int slot, int value, int direction) {
    // The flags start fresh for each placement, so one drag step does not limit the next.
    bool moved[kSlotCount] = {};
    placeOnce(slot, value, direction, moved);
}

// Each slot moves at most once per step: a pushed slot never pushes back the one that pushed it,
// which would otherwise chase both to an end of the axis.
void AM_View_UnoSplineSelect::placeOnce(int slot, int value, int direction, bool* moved) {
    if (slot < 0 || slot >= kSlotCount) return;
    moved[slot] = true;
    // A push beyond either end stops at that end and goes no further, so several curves may share
    // position 0 or 100.
    if (value < 0) {
        Positions[slot].position = 0.0f;
        return;
    }
    Positions[slot].position = static_cast<float>(std::min(value, 100));
    if (value > 100) return;
    for (int s = 0; s < slotLimit(); ++s) {
        if (moved[s] || !(Positions[s].state & kSlotUsed)) continue;
        // Curves within 1 of the new value are pushed on in turn. Placing a slot at 40 with
        // direction 1 moves a curve at 40.5 to 41, which then moves one at 41.8 to 42. The moved
        // flags also bound the recursion by the number of slots.
        if (std::fabs(Positions[s].position - static_cast<float>(value)) <= 1.0f)
            placeOnce(s, value + direction, direction, moved);
    }
}

void AM_View_UnoSplineSelect::mouseUp(float x, float y, uint32_t modifiers) {
    (void)x, (void)y, (void)modifiers;
    hover = selected;
    hoveringBox = false;
    // A drag changes only the local array; this is where its result reaches the parameter.
    sendPositions();
    invalidate();
}

void AM_View_UnoSplineSelect::mouseMoved(float x, float y) {
    int slot = hitTest({x, y}, true);
    const bool onBox = slot >= 0;
    // Away from the boxes the hover returns to the selection, and a repaint is skipped if it is
    // already there without zoom.
    if (!onBox) {
        slot = selected;
        if (slot == hover && !hoveringBox) return;
    }
    hoveringBox = onBox;
    hover = slot;
    invalidate();
}

void AM_View_UnoSplineSelect::mouseExited() {
    // Nothing to redraw if the selection is already the hovered slot and no box is enlarged.
    if (hover == selected && !hoveringBox) return;
    hover = selected;
    hoveringBox = false;
    invalidate();
}

bool AM_View_UnoSplineSelect::handleEditCommand(float x, float y, int32_t mode, bool chosen, uint32_t item,
                                                void* pointer) {
    // The low 16 bits hold the command, so 0x10010 matches 16 as well. Other commands go to the
    // base class.
    if ((item & 0xffffu) == kUnoSelectEditModeCommand) {
        invalidate();
        return true;
    }
    return AM_ViewControl::handleEditCommand(x, y, mode, chosen, item, pointer);
}

// ---------------------------------------------------------------- menu

bool AM_View_UnoSplineSelect::showSelectorMenu(const AM_Point& point, uint32_t flags, int slot) {
    return openMenu(point, flags, buildSelectorMenu(point, slot));
}

bool AM_View_UnoSplineSelect::openMenu(const AM_Point& point, uint32_t flags, AM_Menu::Menu&& menu) {
    (void)flags;
    // Menus need the concrete view manager. With another kind, or with none, the result is false
    // and no menu opens.
    auto* manager = dynamic_cast<AM_ViewMan*>(viewMan);
    return manager && manager->openMenu(point.x, point.y, 0, std::move(menu));
}

AM_Menu::Menu AM_View_UnoSplineSelect::buildSelectorMenu(const AM_Point& point, int slot) {
    updateAxis();
    AM_Menu::Menu menu;
    // Adding is offered close to the axis line, where the pointer's x has a meaning as a position,
    // and not on top of the marker of the slot that was hit.
    const bool nearAxis = std::fabs(point.y - axisStart.y) <= 2.0f * dotRadius;
    const bool hit = slot >= 0 && slot < kSlotCount;
    const bool awayFromHit = !hit || unoSelectDistance(point, markers[slot]) > dotRadius;
    const int used = usedCount();
    // One slot is kept back: with 8 positions, adding is offered while up to 6 are used, so this
    // menu leads to 7 at most.
    if (awayFromHit && used < positionCount - 1 && nearAxis) {
        const float x = point.x;
        // x is captured by value because the action runs after this function has returned.
        menu.addAction("add Curve here", [this, x] { addCurveAt(x); });
    }
    // Offered with more than two curves, so that two remain. removeCurve does not check this
    // itself, so other callers have to.
    if (hit && used > 2) menu.addAction("remove Curve", [this, slot] { removeCurve(slot); });
    menu.addAction("distribute evenly", [this] { distributeEvenly(); });
    menu.addAction("reverse order", [this] { reverseOrder(); });
    return menu;
}

// Puts the first unused slot into use at the clicked position and selects it. It shows whatever
// curve that slot's parameter holds. Without a free slot nothing happens.
void AM_View_UnoSplineSelect::addCurveAt(float x) {
    const int value = axisValueAt(x);
    for (int s = 0; s < std::min(positionCount, kSlotCount); ++s) {
        if (Positions[s].state & kSlotUsed) continue;
        Positions[s].position = static_cast<float>(value);
        Positions[s].state |= kSlotUsed;
        selected = s;
        setEditingSlot(s);
        sendPositions();
        invalidate();
        return;
    }
}

// Clears just the used flag; the slot's position and its curve parameter stay untouched. If the
// selected curve is removed, no curve is selected afterwards.
void AM_View_UnoSplineSelect::removeCurve(int slot) {
    if (slot < 0 || slot >= kSlotCount) return;
    Positions[slot].state &= ~kSlotUsed;
    if (slot == selected) {
        selected = -1;
        setEditingSlot(-1);
    }
    sendPositions();
    invalidate();
}

// Spaces the used curves from 0 to 100 in their present order: five curves go to 0, 25, 50, 75 and
// 100. The check for two or more avoids dividing by zero.
void AM_View_UnoSplineSelect::distributeEvenly() {
    const std::vector<int> list = usedSlotsByPosition();
    const int m = static_cast<int>(list.size());
    if (m >= 2)
        for (int k = 0; k < m; ++k)
            Positions[list[static_cast<std::size_t>(k)]].position =
                static_cast<float>(k) * 100.0f / static_cast<float>(m - 1);
    sendPositions();
    invalidate();
}

// Mirrors each used position about the middle, so 30 becomes 70. The curves stay in their slots
// and the selection stays on the same curve; a second call restores the order.
void AM_View_UnoSplineSelect::reverseOrder() {
    for (int s = 0; s < slotLimit(); ++s)
        if (Positions[s].state & kSlotUsed) Positions[s].position = 100.0f - Positions[s].position;
    sendPositions();
    invalidate();
}
