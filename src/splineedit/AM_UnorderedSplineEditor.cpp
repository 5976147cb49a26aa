// The curve-set module's curve editor view: the module descriptor and its parameter ports, the edit
// curve and morph target read from them and sent back, navigation between positions, and the grid.
#include "splineedit/AM_UnorderedSplineEditor.h"

#include "foundation/AM_Log.h"
#include "graphics/AM_View_SVG.h"
#include "gui/AM_ViewMan.h"
#include "gui/AM_View_Interface.h"
#include "guibase/AM_CreateControl.h"
#include "guibase/AM_IViewMan.h"
#include "guibase/AM_ViewProperty.h"
#include "params/ParameterInfo.h"
#include "splineedit/CurveNameFormat.h"
#include "splineedit/UNO_CurveClipboard.h"
#include "splineedit/UNO_Curve_EditController.h"
#include "splineedit/UNO_Curve_MorphController.h"
#include "splineedit/UNO_Shapes_EditController.h"
#include "splineedit/UNO_ToolCode.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Port types are handed over as pointer and length, so the count before each list in
// kUnoEditorPorts has to match: 1 for this one, 5 for the numeric one.
const int32_t kUnoEditorBlockTypes[] = {static_cast<int32_t>(AM_ParamKind::kComplex)};
const int32_t kUnoEditorNumericTypes[] = {0, 1, 2, 3, 5};
// The first number of an entry equals its place in the table, and setParameterValue switches on
// that same port number. Moving an entry means changing the SplinePort_ constants with it.
const AM_ViewPortDescriptor kUnoEditorPorts[AM_UnorderedSplineEditor::kPortCount] = {
    {0, "Module Descriptor", 1, kUnoEditorBlockTypes},  {1, "Curve Positions", 1, kUnoEditorBlockTypes},
    {2, "Pre Listen Curve", 1, kUnoEditorBlockTypes},   {3, "Edit Curve", 1, kUnoEditorBlockTypes},
    {4, "Morph Target Curve", 1, kUnoEditorBlockTypes}, {5, "Guide Curve 1", 1, kUnoEditorBlockTypes},
    {6, "Guide Curve 2", 1, kUnoEditorBlockTypes},      {7, "Guide Curve 3", 1, kUnoEditorBlockTypes},
    {8, "Pre Listen Switch", 5, kUnoEditorNumericTypes}};
constexpr char kUnoEditorColourNames[kColourSlotCount][32] = {
    "Background",  "Border",     "Grid",        "Loop",        "Dot",        "DotSelect",    "DotShadow",
    "Line",        "LineSelect", "LineHilite",  "LineShadow",  "Knots",      "MorphVectors", "SelectRect",
    "ToolTipText", "ToolTipBG",  "GuideCurve1", "GuideCurve2", "GuideCurve3"};
constexpr char kUnoEditorGraphicNames[1][32] = {"GSwitchBackground"};

// Builds a default curve straight from corner points and marks its two ends. The list must not be
// empty, because the last point is reached as numPoints - 1.
UnoSpline::Array unoEditorCurve(const std::vector<UnoSpline::Vec2>& points) {
    UnoSpline::Array a;
    for (const UnoSpline::Vec2& v : points) {
        UnoSpline::Point p;
        p.XY = v;
        a.insertPoint(p, -1);
    }
    a.renumber();
    // No sanitize: the default edit curve keeps its vertical rise at x 0.
    a.points[0].flags |= UnoSpline::First;
    a.points[a.numPoints - 1].flags |= UnoSpline::Last;
    return a;
}

} // namespace

// ---------------------------------------------------------------- formats

ModuleDescriptor ModuleDescriptor::makeDefault() {
    // The record is cleared before any field is set, so each text starts as an empty string. A
    // curveCount of 2 lets edit indices 0 and 1 pass the range check in connectCurvePorts.
    ModuleDescriptor d;
    std::memset(&d, 0, sizeof d);
    d.tag = kTag;
    d.version = kVersion;
    d.curveCount = 2;
    d.gridXMaximum = 32;
    d.gridX = 16;
    return d;
}

// The descriptor arrives as raw bytes, and its texts are later used as C strings for lookups and
// in log messages. The last byte of each is overwritten, so a name filling its whole field loses
// its final character. A text field added to the record has to be added here too.
void ModuleDescriptor::terminateTexts() {
    char* fields[] = {listenModule, listenParameter, curveModule,     positionsParameter, preListenParameter,
                      guideModule,  guide1Parameter, guide2Parameter, guide3Parameter};
    for (char* f : fields)
        f[kNameWidth - 1] = '\0';
    // The format has its own width constant, so it cannot share the loop above.
    curveNameFormat[kFormatWidth - 1] = '\0';
}

// ---------------------------------------------------------------- construction

AM_UnorderedSplineEditor::AM_UnorderedSplineEditor(AM_IViewMan* manager, const AM_Rect& rect)
    : AM_ViewControl(manager, rect), descriptor(ModuleDescriptor::makeDefault()) {
    setupColoursAndGraphics(0, kPortCount, kUnoEditorPorts, 0, nullptr, kColourSlotCount,
                            kUnoEditorColourNames, 1, kUnoEditorGraphicNames, true);
    setFactory(&AM_createControl<AM_UnorderedSplineEditor>);
    char own[kNameSize];
    std::snprintf(own, sizeof own, "SplineWave %d", static_cast<int>(instanceNumber));
    setName(own);

    // The two starting slots sit at the ends of the range 0 to 1.
    Positions[0] = {0.0f, CurvePosition::kUsed};
    Positions[1] = {1.0f, CurvePosition::kUsed};
    // This shape jumps from 0 to 1 at x 0 and then falls in a straight line to 0 at x 1. The guide
    // curves below start as copies of it.
    editCurve = std::make_unique<UnoSpline::Array>(unoEditorCurve({{0, 0}, {0, 1}, {1, 0}}));
    morphTarget = std::make_unique<UnoSpline::Array>(unoEditorCurve(
        {{0, 0}, {0.13f, 0.26f}, {0.33f, 0.67f}, {0.5f, 1}, {0.64f, 0.73f}, {0.83f, 0.35f}, {1, 0}}));
    standardTools = std::make_unique<UNO_StandardTools>();
    standardTools->pointTool.squeezeMode = 1;
    standardTools->selectionRectangle.bandMode = 1;
    grid.columns = 4, grid.rows = 4;
    editController = std::make_unique<UNO_Curve_EditController>();
    shapesController = std::make_unique<UNO_Shapes_EditController>();
    morphController = std::make_unique<UNO_Curve_MorphController>();
    // A plain pointer to one of the three controllers owned by this view; it must be changed
    // whenever the controller it points to is replaced.
    currentController = editController.get();

    guide1 = std::make_unique<UnoSpline::Array>(*editCurve);
    guide2 = std::make_unique<UnoSpline::Array>(*editCurve);
    guide3 = std::make_unique<UnoSpline::Array>(*editCurve);
    sentGuide1 = std::make_unique<UnoSpline::Array>(*editCurve);
    sentGuide2 = std::make_unique<UnoSpline::Array>(*editCurve);
    sentGuide3 = std::make_unique<UnoSpline::Array>(*editCurve);
    // These arrays hold plain pointers into the unique_ptrs above. New curve data is therefore
    // read into the existing objects; resetting one of the unique_ptrs would leave the arrays and
    // guides dangling.
    guideCurves[0] = guide1.get(), guideCurves[1] = guide2.get(), guideCurves[2] = guide3.get();
    sentGuides[0] = sentGuide1.get(), sentGuides[1] = sentGuide2.get(), sentGuides[2] = sentGuide3.get();
    guides = {guide1.get(), guide2.get(), guide3.get()};

    // Both callbacks look the session up when they are called, not now. They answer null if the
    // view manager is not an AM_ViewMan.
    clipboard = std::make_unique<UNO_SessionClipboard>(
        [this] {
            auto* m = dynamic_cast<AM_ViewMan*>(viewMan);
            return m ? m->getCopySession() : nullptr;
        },
        [this] {
            auto* m = dynamic_cast<AM_ViewMan*>(viewMan);
            return m ? m->getPasteSession() : nullptr;
        });
    editController->clipboard = clipboard.get();
    // The three controllers get the same tools object and the same grid address, so both must
    // outlive them.
    for (UNO_Curve_BaseController* c : std::initializer_list<UNO_Curve_BaseController*>{
             editController.get(), shapesController.get(), morphController.get()}) {
        c->standardTools = standardTools.get();
        c->setGrid(&grid);
    }
    buildPalette();
    // Comes after buildPalette because it refreshes the palette. It also replaces the 4 by 4 grid
    // set above with 16 columns and 4 rows.
    applyGridDivisions(16, 4);
}

// The palette and range slider parts disconnect themselves.
AM_UnorderedSplineEditor::~AM_UnorderedSplineEditor() = default;

int AM_UnorderedSplineEditor::listProperties(AM_ViewProperty* out, int capacity) {
    const AM_ViewProperty all[] = {
        AM_ViewProperty::makeFloat("Line Width", &lineWidth, 1, 5, 3, 0.1f),
        AM_ViewProperty::makeFloat("Dot Radius", &dotRadius, 2, 6, 4, 0.1f),
        AM_ViewProperty::makeFloat("Mouse Travel", &mouseTravel, 50, 500, 200, 10)};
    // Writes no more entries than the caller has room for and answers the number written: a
    // capacity of 2 gives the first two, a capacity of 10 gives three.
    const int n = std::min(capacity, 3);
    for (int i = 0; i < n; ++i)
        out[i] = all[i];
    return n;
}

void AM_UnorderedSplineEditor::applyGridDivisions(int x, int y) {
    grid.columns = x;
    invalidate();
    refreshPalette();
    grid.rows = y;
    invalidate();
    refreshPalette();
}

// ---------------------------------------------------------------- ports

std::size_t AM_UnorderedSplineEditor::boundSize(int port, std::size_t fallback) const {
    // For a bound block parameter, maxValue is read as the size of the block in bytes. The other
    // methods check this size before they copy from a payload.
    const ParameterInfo* info = ports[port].parameter;
    if (!info) return fallback; // a value the control sends itself, before any binding
    const float size = info->maxValue;
    // A NaN, infinite, zero or negative size becomes 0, so the size checks of the callers refuse
    // the block.
    return std::isfinite(size) && size > 0.0f ? static_cast<std::size_t>(size) : 0;
}

void AM_UnorderedSplineEditor::connectParameterPort(int port, const ParameterInfo* info) {
    // Which curves these two ports show depends on the edited slot. connectCurvePorts gets past
    // this return by calling the base class method directly.
    if (port == SplinePort_EditCurve || port == SplinePort_MorphTarget) return; // bound by connectCurvePorts
    // One table entry takes 8 bytes, so a block of 256 bytes gives 32 entries, while one of 400
    // gives 50 and is cut to 32. The divisor must stay equal to sizeof(CurvePosition), which
    // setParameterValue uses for the same sum.
    if (port == SplinePort_Positions && info) {
        const float entries =
            std::isfinite(info->maxValue) && info->maxValue > 0 ? info->maxValue / 8.0f : 0.0f;
        // The upper limit is applied while the value is still a float, since converting a float
        // beyond the int range is undefined.
        int count = static_cast<int>(std::min(entries, 1.0e6f));
        if (count > kMaxCurvePositions) {
            // The table holds 32 slots; further entries of a larger block are not read.
            AM_printMessage("AM_UnorderedSplineEditor: positions parameter %s holds %d entries, using %d",
                            info->longName, count, kMaxCurvePositions);
            count = kMaxCurvePositions;
        }
        positionCount = count;
    }
    // A null info also reaches the base class; positionCount then keeps its last value.
    AM_ViewControl::connectParameterPort(port, info);
}

// The editor updates its own copy first. The base class gets the value even when setParameterValue
// has refused it.
void AM_UnorderedSplineEditor::setPortValue(int32_t port, const void* value) {
    setParameterValue(port, value);
    AM_ViewControl::setPortValue(port, value);
}

// A block too small to hold the tag is refused without a log line. Only the tag is tested here;
// whether the whole curve fits is checked by the caller.
bool AM_UnorderedSplineEditor::payloadIsCurve(int port, const void* payload) const {
    if (boundSize(port, sizeof(UnoSpline::Array)) < sizeof(std::uint32_t)) return false;
    std::uint32_t tag = 0;
    // Copied instead of read through a cast pointer, because the payload comes without any promise
    // about alignment.
    std::memcpy(&tag, payload, sizeof tag);
    if (tag == UnoSpline::Array::kTag) return true;
    if (port == SplinePort_EditCurve)
        AM_printMessage(
            "AM_UnorderedSplineEditor::setParameterValue Port %d is not an Unordered Spline %X vs %X", port,
            tag, UnoSpline::Array::kTag);
    else
        AM_printMessage("AM_UnorderedSplineEditor::setParameterValue Port %d is not an Unordered Spline",
                        port);
    return false;
}

void AM_UnorderedSplineEditor::setParameterValue(int port, const void* payload) {
    // The port number indexes the ports array in boundSize, so it has to be in range before
    // anything else happens.
    if (!payload || port < 0 || port >= kPortCount) return;
    switch (port) {
    case SplinePort_Descriptor: {
        std::uint32_t tag = 0;
        const std::size_t size = boundSize(port, sizeof(ModuleDescriptor));
        if (size >= sizeof tag) std::memcpy(&tag, payload, sizeof tag);
        if (tag != ModuleDescriptor::kTag || size < sizeof(ModuleDescriptor)) {
            AM_printMessage("AM_UnorderedSplineEditor::setParameterValue Port %d is not an ModuleDescriptor",
                            port);
            return;
        }
        // Terminating the texts has to follow the copy at once, before any of them is used as a
        // string.
        std::memcpy(&descriptor, payload, sizeof descriptor);
        descriptor.terminateTexts();
        // The grid width goes through itemClicked like a choice of the GX tool. Capping it at 2 to
        // the power of 30 keeps the unsigned value from turning negative in the int32_t.
        itemClicked(ToolCode::GX, static_cast<int32_t>(std::min<std::uint32_t>(descriptor.gridX, 1u << 30)));
        return;
    }
    case SplinePort_Positions: {
        // Takes the smaller of the known entry count and what fits in the block. Slots from n
        // upwards keep their earlier contents.
        const int n = std::min<int>(
            positionCount, static_cast<int>(boundSize(port, sizeof Positions) / sizeof(CurvePosition)));
        // A negative count would become a huge size once converted to size_t, hence the lower
        // limit of 0.
        std::memcpy(Positions, payload, static_cast<std::size_t>(std::max(n, 0)) * sizeof(CurvePosition));
        bool editing = false;
        for (int i = 0; i < n; ++i) {
            if (!(Positions[i].state & CurvePosition::kEditing)) continue;
            // More than one slot marked as edited is only logged; timer then picks the lowest of
            // them.
            if (editing) AM_printMessage("case SplinePort_Positions: EditSelected != -1");
            editing = true;
        }
        // Navigation waits for the next timer call, so several tables arriving in between lead to
        // a single navigate with the latest one.
        positionsChanged = true;
        return;
    }
    case SplinePort_PreListen:
        // The curve is only checked, with a log line on a wrong tag; its contents are not stored.
        payloadIsCurve(port, payload);
        return;
    case SplinePort_EditCurve:
    case SplinePort_MorphTarget:
    case SplinePort_Guide1:
    case SplinePort_Guide2:
    case SplinePort_Guide3: {
        if (!payloadIsCurve(port, payload)) return;
        // The three guide ports must stay consecutive, as their offset from SplinePort_Guide1 is
        // the index into guideCurves: SplinePort_Guide2 gives 1.
        UnoSpline::Array* target = port == SplinePort_EditCurve     ? editCurve.get()
                                   : port == SplinePort_MorphTarget ? morphTarget.get()
                                                                    : guideCurves[port - SplinePort_Guide1];
        // A block smaller than the record, or one with bad counts, is refused whole.
        if (boundSize(port, sizeof(UnoSpline::Array)) < sizeof(UnoSpline::Array)) {
            AM_printMessage("AM_UnorderedSplineEditor::setParameterValue Port %d is too small for a curve",
                            port);
            return;
        }
        // sendCurves passes out the addresses of editCurve and morphTarget themselves, so a
        // payload may be the target, and then there is nothing to copy.
        if (target != payload) UnoSpline::Array::readFromBytes(payload, sizeof(UnoSpline::Array), *target);
        invalidate();
        return;
    }
    case SplinePort_PreListenSwitch: {
        float v = 0.0f;
        std::memcpy(&v, payload, sizeof v);
        // Rounds to the nearest whole number before testing: 0.4 gives 0 and is off, 0.5 gives 1
        // and is on.
        preListen = std::floor(v + 0.5f) > 0.0f;
        invalidate();
        return;
    }
    default:
        return;
    }
}

void AM_UnorderedSplineEditor::sendBlock(int port, const void* data) {
    setPortValueFromNormalized(port, data);
}

void AM_UnorderedSplineEditor::sendCurves() {
    // Without an audible curve only the pre-listen port is left out; the edit and morph curves are
    // still sent.
    if (UnoSpline::Array* audible = currentController ? currentController->getCurrentAudibleCurve() : nullptr)
        sendBlock(SplinePort_PreListen, audible);
    else
        AM_printMessage("currentController->getCurrentAudibleCurve() == nullptr");
    sendBlock(SplinePort_EditCurve, editCurve.get());
    sendBlock(SplinePort_MorphTarget, morphTarget.get());
}

// ---------------------------------------------------------------- neighbours and navigation

namespace {

// Answers the slot numbers in use, ordered by position and not by slot. With positions 0, 1 and
// 0.5 in slots 0, 1 and 2 the result is 0, 2, 1.
std::vector<int> unoEditorActiveSlots(const CurvePosition* positions, int count) {
    std::vector<int> active;
    for (int i = 0; i < count; ++i)
        if (positions[i].state & CurvePosition::kUsed) active.push_back(i);
    // A stable sort keeps slots with equal positions in slot order, so the neighbours of a slot do
    // not change from one call to the next.
    std::stable_sort(active.begin(), active.end(),
                     [&](int a, int b) { return positions[a].position < positions[b].position; });
    return active;
}

} // namespace

int AM_UnorderedSplineEditor::previousPosition(int index) const {
    const std::vector<int> active = unoEditorActiveSlots(Positions, positionCount);
    const auto it = std::find(active.begin(), active.end(), index);
    // Answers -1 both for the first slot in order and for a slot that is not in use.
    return it == active.end() || it == active.begin() ? -1 : *(it - 1);
}

int AM_UnorderedSplineEditor::nextPosition(int index) const {
    const std::vector<int> active = unoEditorActiveSlots(Positions, positionCount);
    const auto it = std::find(active.begin(), active.end(), index);
    // Answers -1 for the last slot in order or an unused one. navigate takes that as "no morph
    // target".
    return it == active.end() || it + 1 == active.end() ? -1 : *(it + 1);
}

void AM_UnorderedSplineEditor::connectCurvePorts() {
    // An edit index outside the descriptor's curve count leaves all bindings as they are.
    if (editCurveIndex < 0 || editCurveIndex >= descriptor.curveCount) return;
    AM_View_Interface* vi = getViewInterface();
    if (!vi) return;
    auto find = [&](const char* module, const char* parameter) {
        return vi->findParameterByName(module, parameter);
    };
    auto bind = [&](int port, const ParameterInfo* info, bool own) {
        // A failed lookup does not unbind: the port keeps its former parameter. One that is
        // already bound is not connected again.
        if (!info || info == ports[port].parameter) return;
        // With own set, the override of this class runs, which the positions port needs to update
        // positionCount. The edit and morph ports must pass false, since the override ignores
        // them.
        if (own)
            connectParameterPort(port, info);
        else
            AM_ViewControl::connectParameterPort(port, info);
    };
    auto curveParameter = [&](int slot) -> const ParameterInfo* {
        char curveName[ModuleDescriptor::kFormatWidth];
        // Parameter names count curves from 1 while slots count from 0, so slot 2 asks for number
        // 3. The format comes from the received descriptor, so it is built by CurveNameFormat and
        // not given to printf directly.
        if (!CurveNameFormat::build(descriptor.curveNameFormat, sizeof descriptor.curveNameFormat, slot + 1,
                                    curveName, sizeof curveName)) {
            AM_printMessage(
                "AM_UnorderedSplineEditor: curve name format refused (one %%d and no other %%): %s",
                descriptor.curveNameFormat);
            return nullptr;
        }
        return find(descriptor.curveModule, curveName);
    };
    // Bound first because it can change positionCount, on which the nextPosition call below
    // depends.
    bind(SplinePort_Positions, find(descriptor.curveModule, descriptor.positionsParameter), true);
    bind(SplinePort_EditCurve, curveParameter(editCurveIndex), false);
    // For the last slot in order there is no next curve, and the morph port keeps its former
    // binding.
    if (const int n = nextPosition(editCurveIndex); n >= 0)
        bind(SplinePort_MorphTarget, curveParameter(n), false);
    bind(SplinePort_PreListen, find(descriptor.curveModule, descriptor.preListenParameter), true);
    // The listen names belong to the on/off switch port; the curve heard while pre-listening is
    // bound by the line before.
    const ParameterInfo* listen = find(descriptor.listenModule, descriptor.listenParameter);
    if (!listen)
        AM_printMessage("ParamInfo == nullptr %s %s", descriptor.listenModule, descriptor.listenParameter);
    bind(SplinePort_PreListenSwitch, listen, true);
    // Only a missing first guide is logged; the second and third may be absent without a message.
    const ParameterInfo* g1 = find(descriptor.guideModule, descriptor.guide1Parameter);
    if (!g1)
        AM_printMessage("ParamInfo == nullptr %s %s", descriptor.guideModule, descriptor.guide1Parameter);
    bind(SplinePort_Guide1, g1, true);
    bind(SplinePort_Guide2, find(descriptor.guideModule, descriptor.guide2Parameter), true);
    bind(SplinePort_Guide3, find(descriptor.guideModule, descriptor.guide3Parameter), true);
}

void AM_UnorderedSplineEditor::navigate(int index, bool broadcast) {
    // Nothing is left to do when both the slot and its right-hand neighbour are unchanged. If the
    // neighbour has changed, the same slot is navigated again so that the morph port follows.
    if (index == editCurveIndex && nextPosition(index) == morphIndex) {
        AM_printMessage("AM_UnorderedSplineEditor::navigate double navigate %d", editCurveIndex);
        // Catches up on the binding if the positions parameter was connected only after the
        // earlier navigate to this slot.
        if (!ports[SplinePort_EditCurve].parameter && ports[SplinePort_Positions].parameter)
            connectCurvePorts();
        return;
    }
    editCurveIndex = index;
    morphIndex = nextPosition(index);
    // A slot outside the table or not in use is logged, yet navigation goes on with it.
    const bool inTable = index >= 0 && index < kMaxCurvePositions;
    if (!inTable || !(Positions[index].state & CurvePosition::kUsed))
        AM_printMessage("Positions[ editCurveIndex ].state == 0");
    // Leaves the edit mark on at most one slot and does not touch the other state bits.
    for (int i = 0; i < kMaxCurvePositions; ++i) {
        if (i == index)
            Positions[i].state |= CurvePosition::kEditing;
        else
            Positions[i].state &= ~CurvePosition::kEditing;
    }
    connectCurvePorts();
    // timer passes false, because there the change came in with the table and need not be sent
    // back.
    if (broadcast && ports[SplinePort_Positions].parameter) {
        // The whole block goes out: a bound table may be shorter or longer than the 32 slots.
        std::vector<unsigned char> block(boundSize(SplinePort_Positions, sizeof Positions), 0);
        std::memcpy(block.data(), Positions, std::min(block.size(), sizeof Positions));
        // Keeps the entries beyond the editor's own table: with 8-byte entries, a block of 400
        // bytes takes 256 from Positions and the last 144 from the current value. Without this
        // copy they would go out as zeros.
        if (const void* current = getParameterValuePointer(SplinePort_Positions);
            current && block.size() > sizeof Positions)
            std::memcpy(block.data() + sizeof Positions,
                        static_cast<const unsigned char*>(current) + sizeof Positions,
                        block.size() - sizeof Positions);
        sendBlock(SplinePort_Positions, block.data());
    }
    // With no next curve there is nothing to morph towards, so the morph controller gives way to
    // the Edit tool.
    if (morphIndex == -1 && currentController == morphController.get()) itemClicked(ToolCode::Edit, 1);
    invalidate();
}

// ---------------------------------------------------------------- timer

void AM_UnorderedSplineEditor::timer() {
    if (positionsChanged) {
        // Cleared before the work starts, so a table that arrives during navigate or sendCurves is
        // handled on the next call.
        positionsChanged = false;
        // Slot 0 is edited if no entry carries the edit mark.
        int slot = 0;
        for (int i = 0; i < positionCount; ++i)
            if (Positions[i].state & CurvePosition::kEditing) {
                slot = i;
                break;
            }
        navigate(slot, false);
        refreshPalette();
        invalidate();
        // Has to follow navigate, which binds the curve ports for the new slot; sent earlier, the
        // curves would go to the parameters of the slot just left.
        sendCurves();
    }
    // After a reset to 10 the counter passes below zero on the eleventh call, so guides and shapes
    // are synchronised on every eleventh timer call.
    if (--syncCountdown < 0) {
        syncGuidesAndShapes();
        syncCountdown = 10;
    }
    // The ring is repainted on each timer call while the pointer hovers, even if no data has
    // changed.
    if (hovering && showRing) invalidate();
}

void AM_UnorderedSplineEditor::rangeChanged(float low, float high) {
    // The limits are kept exactly as given, without clamping or swapping.
    rangeLow = low;
    rangeHigh = high;
    invalidate();
}
