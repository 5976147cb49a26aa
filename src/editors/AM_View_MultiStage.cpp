// The multi-stage editor's records (the envelopes on their data and phase ports, the current one, the
// copied envelope), publishing, messages, visibility, the playback pointer and the view's time span.
#include "editors/AM_View_MultiStage.h"

#include "foundation/AM_Log.h"
#include "gui/AM_View_Interface.h"
#include "guibase/AM_CreateControl.h"
#include "guibase/AM_MessagePayload.h"
#include "params/ParameterInfo.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace amMultiStage {

const std::int32_t kBlockTypes[] = {1284};
const std::int32_t kPhaseTypes[] = {3};
const AM_ViewPortDescriptor kPorts[AM_View_MultiStage::kPortCount] = {
    {0, "MSEG1", 1, kBlockTypes},   {1, "MSEG2", 1, kBlockTypes},   {2, "MSEG3", 1, kBlockTypes},
    {3, "MSEG4", 1, kBlockTypes},   {4, "Phase1", 1, kPhaseTypes},  {5, "Phase2", 1, kPhaseTypes},
    {6, "Phase3", 1, kPhaseTypes},  {7, "Phase4", 1, kPhaseTypes},  {8, "MSEG5", 1, kBlockTypes},
    {9, "MSEG6", 1, kBlockTypes},   {10, "MSEG7", 1, kBlockTypes},  {11, "MSEG8", 1, kBlockTypes},
    {12, "Phase5", 1, kPhaseTypes}, {13, "Phase6", 1, kPhaseTypes}, {14, "Phase7", 1, kPhaseTypes},
    {15, "Phase8", 1, kPhaseTypes}};
constexpr char kColourNames[AM_View_MultiStage::kColourCount][32] = {
    "Background", "Border",     "Dot",      "Line",      "Text",      "SelectDot", "Grid",
    "SelectLoop", "LoopRegion", "ShadeEnv", "LoopPoint", "PhaseLine", "OffLine",   "Fill"};
constexpr char kGraphicNames[AM_View_MultiStage::kGraphicCount][32] = {"Background", "EnvDrag0", "EnvDrag1",
                                                                       "EnvDrag2", "MultiEnv"};
// Indexed by envelope, with kPhasePorts in step: envelope 3 uses data port 3 and phase port 7,
// envelope 4 uses data port 8 and phase port 12. Both tables must agree with the ids in kPorts.
constexpr int kDataPorts[AM_View_MultiStage::kEnvelopes] = {0, 1, 2, 3, 8, 9, 10, 11};
constexpr int kPhasePorts[AM_View_MultiStage::kEnvelopes] = {4, 5, 6, 7, 12, 13, 14, 15};
constexpr char kDotShapes[][AM_ViewProperty::kChoiceNameSize] = {"square", "circle", ""};

MSEGEnvelope copyBuffer;
// copyBuffer counts as content only while this is true; forgetCopiedEnvelope clears the flag and
// leaves the record's bytes alone.
bool copyFilled = false;

} // namespace amMultiStage

AM_View_MultiStage::AM_View_MultiStage(AM_IViewMan* manager, const AM_Rect& rect)
    : AM_View_MultiStage(manager, rect, kPortCount, amMultiStage::kPorts) {}

AM_View_MultiStage::AM_View_MultiStage(AM_IViewMan* manager, const AM_Rect& rect, int portTotal,
                                       const AM_ViewPortDescriptor* portList)
    : AM_ViewControl(manager, rect) {
    setupColoursAndGraphics(0, portTotal, portList, 0, nullptr, kColourCount, amMultiStage::kColourNames,
                            kGraphicCount, amMultiStage::kGraphicNames, true);
    setFactory(&AM_createControl<AM_View_MultiStage>);
    setInstanceName(kTypeName);
}

// An envelope outside 0..7 gives -1, which portConnected rejects, so callers can pass the result
// on unchecked.
int AM_View_MultiStage::dataPortOf(int e) {
    return e >= 0 && e < kEnvelopes ? amMultiStage::kDataPorts[e] : -1;
}
int AM_View_MultiStage::phasePortOf(int e) {
    return e >= 0 && e < kEnvelopes ? amMultiStage::kPhasePorts[e] : -1;
}
// Phase ports also give -1. That is how setPortValue and connectParameterPort tell the ports that
// carry records from the others.
int AM_View_MultiStage::envelopeOfPort(int port) {
    for (int e = 0; e < kEnvelopes; ++e)
        if (amMultiStage::kDataPorts[e] == port) return e;
    return -1;
}

bool AM_View_MultiStage::hasCopiedEnvelope() {
    return amMultiStage::copyFilled;
}
void AM_View_MultiStage::forgetCopiedEnvelope() {
    amMultiStage::copyFilled = false;
}

int AM_View_MultiStage::listProperties(AM_ViewProperty* out, int capacity) {
    const AM_ViewProperty all[] = {
        AM_ViewProperty::makeInt("layerOffset", &layerOffset, 0, 30, 0),
        AM_ViewProperty::makeFloat("alpha icon off", &alphaIconOff, 0, 100, 100, 1),
        AM_ViewProperty::makeFloat("line width", &lineWidth, 1, 10, 1, 0.1f),
        AM_ViewProperty::makeFloat("dot size", &dotSize, 3, 10, 5, 0.1f),
        AM_ViewProperty::makeInt("dot shape", &dotShape, 0, 1, 0, amMultiStage::kDotShapes)};
    // The 5 has to match the length of the list above. A smaller capacity cuts the list at its
    // end.
    const int n = std::min<int>(capacity, 5);
    for (int i = 0; i < n; ++i)
        out[i] = all[i];
    return n;
}

// ---------------------------------------------------------------- records

void AM_View_MultiStage::decodeCurrent() {
    // The mode word belongs to the record, so the edit mode and both snaps change with the current
    // envelope. It has to be decoded again whenever another envelope becomes current or the
    // current record is overwritten.
    MSEGEnvelope::decodeMode(current().modeWord, editMode, timeSnap, levelSnap);
}

void AM_View_MultiStage::makeCurrent(int e) {
    currentEnvelope = e;
    decodeCurrent();
}

// Takes a record arriving on a data port. Values for phase ports are dropped before the base class
// sees them; timer() polls the playback position instead.
void AM_View_MultiStage::setPortValue(int32_t port, const void* value) {
    const int e = envelopeOfPort(port);
    if (e < 0) return;
    AM_ViewControl::setPortValue(port, value);
    // publish() hands out the address of the record itself. When that address comes back there is
    // nothing to copy, and memcpy must not be given overlapping memory.
    if (value == &envelopes[e]) return;
    const ParameterInfo* info = ports[port].parameter;
    if (!info || !value) {
        AM_printMessage(
            "AM_View_MultiStage::setParameterValue ( int inNumPort, void* inValue ) value NULL\n");
        return;
    }
    // The declared size bounds the copy; whatever is shorter keeps the rest of the record.
    const float declared = std::isfinite(info->maxValue) ? info->maxValue : 0.0f;
    // A maxValue of 100 copies 100 bytes, a negative or non-finite one copies none, and one above
    // the record's size is cut to sizeof(MSEGEnvelope), so the copy can't run past the record.
    const std::size_t n =
        static_cast<std::size_t>(std::clamp(declared, 0.0f, static_cast<float>(sizeof(MSEGEnvelope))));
    std::memcpy(static_cast<void*>(&envelopes[e]), value, n);
    // The bytes come from outside and may replace just part of the record, so it is sanitized as a
    // whole before the mode word is decoded or a point is used.
    envelopes[e].sanitize();
    if (e == currentEnvelope) decodeCurrent();
}

// Makes the lowest connected envelope current, whatever order the ports are connected in.
// Connecting envelope 3 first selects 3, connecting 1 next selects 1, and connecting 2 after that
// changes nothing because 1 is already taken.
void AM_View_MultiStage::connectParameterPort(int port, const ParameterInfo* info) {
    const int e = envelopeOfPort(port);
    if (e >= 0 && info) {
        bool lowerFree = true;
        // The range includes e itself, so this has to look at the ports before the base class
        // connects this one. Connecting a port again therefore keeps the current envelope.
        for (int k = 0; k <= e; ++k)
            lowerFree = lowerFree && !portConnected(dataPortOf(k));
        if (lowerFree) currentEnvelope = e;
    }
    AM_ViewControl::connectParameterPort(port, info);
    if (e >= 0 && e == currentEnvelope) decodeCurrent();
}

// Sends the whole current record, not just the edited point. Without a connected data port the
// edit stays local, but the view is still repainted.
void AM_View_MultiStage::publish() {
    const int port = dataPortOf(currentEnvelope);
    if (portConnected(port)) setPortValueFromNormalized(port, &current());
    invalidate();
}

void AM_View_MultiStage::storeEnvelope() {
    // The mode word must be encoded before publishing, or the record would go out with the
    // previous mode and snaps. Edits of points call publish() directly because they leave the word
    // unchanged.
    current().modeWord = MSEGEnvelope::encodeMode(editMode, timeSnap, levelSnap);
    publish();
}

// ---------------------------------------------------------------- messages, visibility, timer

void AM_View_MultiStage::receiveMessage(AM_Object* sender, int32_t kind, int32_t index, void* data) {
    if (const char* bit = kind == kMsgModulatorUsage ? AM_messagePayload<const char>(kind, data) : nullptr) {
        // Accepts exactly "MSEG1" to "MSEG8". The checks run left to right, so a shorter text
        // fails before a character past its end is read, and "MSEG12" fails at the final test.
        if (std::strncmp(bit, "MSEG", 4) == 0 && bit[4] >= '1' && bit[4] <= '8' && bit[5] == '\0') {
            const int e = bit[4] - '1';
            // Usage reported for an unconnected envelope is ignored, and a repeated report causes
            // no repaint.
            if (portConnected(dataPortOf(e)) && envelopeVisible[e] != index) {
                envelopeVisible[e] = index;
                invalidate();
            }
        }
    }
    AM_ViewControl::receiveMessage(sender, kind, index, data);
}

void AM_View_MultiStage::setVisible(bool on, uint32_t mask, bool withSiblings) {
    AM_ViewControl::setVisible(on, mask, withSiblings);
    // Besides skipping the hide case, this protects the loop below, which would never find a set
    // bit in an empty mask.
    if (!on || mask == 0) return;
    int lowest = 0;
    while (!(mask >> lowest & 1u))
        ++lowest;
    // The lowest visible layer selects the envelope. Mask 12 has bit 2 as its lowest, so
    // layerOffset 0 gives envelope 2 and layerOffset 2 gives envelope 0. A result out of range or
    // unconnected keeps the current envelope.
    const int e = lowest - layerOffset;
    if (e >= 0 && e < kEnvelopes && portConnected(dataPortOf(e))) makeCurrent(e);
}

void AM_View_MultiStage::timer() {
    if (!visible || pointerMode == 0) return;
    const int port = phasePortOf(currentEnvelope);
    if (!portConnected(port)) return;
    AM_View_Interface* vi = getViewInterface();
    const void* value =
        vi ? vi->getParameterValue(static_cast<int32_t>(ports[port].parameter->ParamID)) : nullptr;
    if (!value) return;
    float phase = 0.0f;
    std::memcpy(&phase, value, sizeof phase);
    const float threshold = pointerMode == 1 ? 0.1f : 0.02f;
    // The comparison is with the last accepted position, not the last one read, so slow movement
    // adds up until it passes the threshold. Pointer mode 1 repaints in coarser steps than the
    // other modes.
    if (std::fabs(phase - pointerPosition) > threshold) {
        pointerPosition = phase;
        invalidate();
    }
}

// ---------------------------------------------------------------- view and coordinates

AM_Rect AM_View_MultiStage::envelopeArea() const {
    // Leaves 5 units at each side, 12 above for the loop markers and 16 below for the icons.
    // Bounds of 200 x 100 give 190 x 72. Tiny bounds can give a negative size, so users of the
    // area test it before dividing.
    return {bounds.x + 5.0f, bounds.y + 12.0f, bounds.width - 10.0f, bounds.height - 28.0f};
}

AM_Point AM_View_MultiStage::toScreen(float t, float v) const {
    const AM_Rect a = envelopeArea();
    // Level 0 lies on the bottom edge and 1 on the top. With bounds of 200 x 100 at the origin,
    // span 16 and offset 0, time 8 at level 0.5 lands on (100, 48). Times outside the view give
    // positions outside the area.
    return {(t - viewOffset) / viewSpan * a.width + a.x, a.y + a.height - a.height * v};
}

float AM_View_MultiStage::timeAt(float sx) const {
    const AM_Rect a = envelopeArea();
    return a.width != 0.0f ? (sx - a.x) / a.width * viewSpan + viewOffset : viewOffset;
}

void AM_View_MultiStage::setView(float span, float offset) {
    const AM_Rect a = envelopeArea();
    // Written as negated comparisons so that NaN is refused too; the previous view then stays.
    if (!(a.width > 0.0f) || !(span > 0.0f)) return;
    // At least one layout unit per time unit: narrow areas would otherwise divide by zero.
    const float k = std::max(1.0f, std::round(a.width / span));
    // The scale is a whole number of layout units per time unit, so the span shown can differ from
    // the one asked for: width 190 and span 16 give 11.875, rounded to 12, and a span of about
    // 15.83.
    viewSpan = a.width / k;
    viewOffset = offset + (std::trunc(a.x) - a.x) / a.width * viewSpan;
}

void AM_View_MultiStage::showFromStart(float span) {
    // The targets are set along with the view because the zoom gesture continues from them, not
    // from the rounded viewSpan.
    targetSpan = std::clamp(span, 1.0f, MSEGEnvelope::kMaxTime);
    targetOffset = 0.0f;
    setView(targetSpan, targetOffset);
    invalidate();
}

void AM_View_MultiStage::onDoubleClick(float, float, uint32_t) {
    // An envelope has numSegments + 1 points, so this index is the last one. A last point at 5.2
    // shows 6 time units; short envelopes still show 4.
    const float lastX = current().points[current().numSegments].x;
    showFromStart(std::max(4.0f, std::ceil(lastX)));
}
