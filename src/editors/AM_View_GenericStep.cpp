// The step editor's shared state, geometry, workbench (the steps under edit, the selection that
// protects the unselected ones), ports, step hints, and the strokes: freehand, line, warp and Alt-Draw.
#include "editors/AM_View_GenericStep.h"

#include "editors/AM_EditorFrame.h"
#include "foundation/AM_Log.h"
#include "gui/AM_View_Interface.h"
#include "guibase/AM_CreateControl.h"
#include "guibase/AM_ParameterReadout.h"
#include "guibase/AM_ViewProperty.h"
#include "params/ParameterInfo.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

const std::int32_t kStepsTypes[] = {0x904};
const std::int32_t kMeterTypes[] = {AM_ParamKind::kMeter};
const std::int32_t kIntegerTypes[] = {AM_ParamKind::kInteger};
const AM_ViewPortDescriptor kStepPorts[6] = {
    {0, "Steps", 1, kStepsTypes},      {1, "Meter", 1, kMeterTypes},    {2, "NumSteps", 1, kIntegerTypes},
    {3, "StepMode", 1, kIntegerTypes}, {4, "WaveMode", 1, kMeterTypes}, {5, "WaveVal", 1, kMeterTypes}};
constexpr std::int32_t kStepCountTable[AM_View_GenericStep::kCountTableSize] = {
    2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 16, 24, 32, 48, 64, 96, 128};

float stepFloatAt(const void* p) {
    float v = 0.0f;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// A damaged preset may carry NaN or infinity: such steps read as 0.
float sanitizedStep(float v) {
    return std::isfinite(v) ? std::clamp(v, -1.0f, 1.0f) : 0.0f;
}

// Brings a shifted value back into -1..1 by whole turns of 2, without looping on huge values.
float wrapIntoRange(float x) {
    if (!std::isfinite(x)) return 0.0f;
    if (x > 1.0f) return x - 2.0f * std::ceil((x - 1.0f) * 0.5f);
    if (x < -1.0f) return x + 2.0f * std::ceil((-1.0f - x) * 0.5f);
    return x;
}

} // namespace

int32_t AM_View_GenericStep::altDrawMode = AM_View_GenericStep::kErase;
float AM_View_GenericStep::copyBuffer[AM_View_GenericStep::kMaxSteps] = {};
bool AM_View_GenericStep::copyFilled = false;
uint32_t AM_View_GenericStep::randomState = 0;
uint32_t AM_View_GenericStep::randomAdd = 0;

float AM_View_GenericStep::nextRandom() {
    randomAdd += 0x3336A4C3u;
    randomState = (randomState ^ 0x8C52Fu) + randomAdd;
    const uint32_t bits = 0x3F800000u | (randomState & 0x7FFFFFu);
    float r = 0.0f;
    std::memcpy(&r, &bits, sizeof r);
    return r - 1.0f;
}

void AM_View_GenericStep::resetSharedState() {
    randomState = randomAdd = 0;
    copyFilled = false;
    std::fill(std::begin(copyBuffer), std::end(copyBuffer), 0.0f);
    altDrawMode = kErase;
}

int32_t AM_View_GenericStep::countForIndex(int32_t index) {
    return kStepCountTable[std::clamp<int32_t>(index, 0, kCountTableSize - 1)];
}

AM_View_GenericStep::AM_View_GenericStep(AM_IViewMan* viewMan, const AM_Rect& rect)
    : AM_ViewControl(viewMan, rect) {
    setupColoursAndGraphics(0, 6, kStepPorts, 0, nullptr, kEditorColourCount, AM_editorColourNames, 1,
                            AM_editorGraphicNames, true);
    setFactory(&AM_createControl<AM_View_GenericStep>);
    setInstanceName(kTypeName);
    for (float& s : steps)
        s = 2.0f * nextRandom() - 1.0f;
    altDrawMode = kErase;
    recomputeStepWidth();
}

int AM_View_GenericStep::listProperties(AM_ViewProperty* out, int capacity) {
    return AM_listEditorDotProperties(out, capacity, lineWidth, dotSize, dotShape);
}

// ---------------------------------------------------------------- geometry

AM_Rect AM_View_GenericStep::getInnerRect() const {
    return {bounds.x + 5.0f, bounds.y + 5.0f, bounds.width - 10.0f, bounds.height - 10.0f};
}

void AM_View_GenericStep::recomputeStepWidth() {
    const AM_Rect inner = getInnerRect();
    innerRect[0] = inner.x, innerRect[1] = inner.y, innerRect[2] = inner.width, innerRect[3] = inner.height;
    stepWidth =
        stepCount > 0 ? std::max(0.0f, std::trunc(inner.width / static_cast<float>(stepCount))) : 0.0f;
}

AM_View_GenericStep::StepPoint AM_View_GenericStep::stepToPoint(int i) {
    recomputeStepWidth();
    const float value = i >= 0 && i < kMaxSteps ? steps[i] : 0.0f;
    return {innerRect[0] + static_cast<float>(i) * stepWidth,
            innerRect[1] + innerRect[3] * 0.5f - innerRect[3] * 0.5f * value};
}

AM_View_GenericStep::StepHit AM_View_GenericStep::pointToStep(float x, float y) {
    recomputeStepWidth();
    StepHit hit;
    if (stepWidth > 0.0f) {
        const float s = std::trunc((x - innerRect[0]) / stepWidth);
        hit.step = static_cast<int>(std::clamp(s, -1.0e6f, 1.0e6f));
    }
    const float half = innerRect[3] * 0.5f;
    hit.value = half != 0.0f ? (innerRect[1] + half - y) / half : 0.0f;
    return hit;
}

// ---------------------------------------------------------------- workbench

void AM_View_GenericStep::prepareWorkbench() {
    workbenchCount = 0;
    for (int i = 0; i < stepCount; ++i) {
        if (hasSelection && !selected[i]) continue;
        workbenchIn[workbenchCount] = workbenchOut[workbenchCount] = pressCopy[i];
        ++workbenchCount;
    }
    AM_printMessage("prepareWorkbench - %d samples", workbenchCount);
}

void AM_View_GenericStep::commitWorkbench() {
    int k = 0;
    for (int i = 0; i < stepCount && k < workbenchCount; ++i) {
        if (hasSelection && !selected[i]) continue;
        steps[i] = workbenchOut[k++];
    }
    AM_printMessage("commitWorkbench - %d samples", workbenchCount);
}

void AM_View_GenericStep::restoreUnselected() {
    if (!hasSelection) return;
    for (int i = 0; i < kMaxSteps; ++i)
        if (!selected[i]) steps[i] = pressCopy[i];
}

void AM_View_GenericStep::clampAll() {
    for (float& s : steps)
        s = sanitizedStep(s);
}

// ---------------------------------------------------------------- ports

void AM_View_GenericStep::connectParameterPort(int port, const ParameterInfo* info) {
    if (port == kPortNumSteps) countFromTable = info && info->maxValue > 16.0f && info->maxValue < 32.0f;
    if (port == kPortSteps && info && !countFromTable)
        stepCount = std::clamp(static_cast<int>(std::trunc(info->maxValue)) / 4, 1, kMaxSteps);
    AM_ViewControl::connectParameterPort(port, info);
    recomputeStepWidth();
}

void AM_View_GenericStep::setPortValue(int32_t port, const void* value) {
    if (port == kPortSteps && value && value != steps && portBound(kPortSteps)) {
        const float bytes = std::clamp(ports[kPortSteps].parameter->maxValue, 0.0f, 4.0f * kMaxSteps);
        const int count = static_cast<int>(bytes) / 4;
        std::memcpy(steps, value, static_cast<std::size_t>(count) * sizeof(float));
        for (int i = 0; i < count; ++i)
            steps[i] = sanitizedStep(steps[i]);
    } else if (port == kPortNumSteps && value) {
        const float raw = stepFloatAt(value);
        int count = std::isfinite(raw) ? static_cast<int>(std::clamp(raw, -1.0e6f, 1.0e6f)) : 0;
        if (countFromTable) count = countForIndex(count);
        count = std::clamp(count, 1, kMaxSteps);
        if (count != stepCount) {
            stepCount = count;
            recomputeStepWidth();
            invalidate();
        }
    } else if (port == kPortStepMode && value) {
        const float raw = stepFloatAt(value);
        const int mode = std::isfinite(raw) ? static_cast<int>(std::clamp(raw, -1.0e6f, 1.0e6f)) : 0;
        if (mode != stepMode) {
            stepMode = mode;
            invalidate();
        }
    }
    AM_ViewControl::setPortValue(port, value);
}

void AM_View_GenericStep::sendRow() {
    setPortValueFromNormalized(kPortSteps, steps);
}

void AM_View_GenericStep::sendPortValue(int port, const void* value) {
    if (port != kPortSteps) {
        AM_ViewControl::sendPortValue(port, value);
        return;
    }
    if (!portBound(kPortSteps)) return;
    if (AM_View_Interface* vi = getViewInterface())
        vi->view_setParameter(static_cast<int32_t>(ports[kPortSteps].parameter->ParamID), value);
    postStepInfo(dragStep);
}

void AM_View_GenericStep::postStepInfo(int step) {
    if (!viewMan || !portBound(kPortSteps)) return;
    AM_ParameterReadout* info = viewMan->getParameterReadout(0);
    if (!info) return;
    const int shown = std::clamp(step, 0, std::max(0, stepCount - 1));
    AM_View_Interface* vi = getViewInterface();
    info->reference = vi ? vi->getModuleRecord(ports[kPortSteps].parameter->moduleIndex) : nullptr;
    std::snprintf(info->key, sizeof info->key, "%s", "Step Value");
    std::snprintf(info->text, sizeof info->text, "#%d=%.2f", shown + 1,
                  static_cast<double>(steps[shown] * 100.0f));
    viewMan->publishParameterReadout(0, 1);
}

// ---------------------------------------------------------------- timer

void AM_View_GenericStep::timer() {
    if (!isVisible(false)) return;
    int mode = 1;
    if (portBound(kPortWaveMode)) {
        const float raw = getValue(kPortWaveMode);
        mode = std::isfinite(raw) ? static_cast<int>(std::clamp(raw, -1.0e6f, 1.0e6f)) : 0;
    }
    if (mode != waveMode) {
        waveMode = mode;
        invalidate();
    }
    const bool meterBound = portBound(kPortMeter);
    float v = 0.0f;
    if (meterBound) {
        v = getValue(kPortMeter);
        if (!std::isfinite(v) || v > getMaxValue(kPortMeter)) v = getMinValue(kPortMeter);
    }
    if (waveMode != 0 && meterBound) {
        meterValue = v;
        const int step = static_cast<int>(std::clamp(v, -1.0e6f, 1.0e6f));
        if (step != currentStep) {
            currentStep = step;
            invalidate();
        }
    }
    if (stepDisplayActive()) return;
    if (meterBound) {
        meterValue = v;
        ++tickCounter;
        if (std::fabs(v - previousMeter) > 0.002f) {
            previousMeter = v;
            tickCounter = 0;
            invalidate();
        } else if (tickCounter < fadeTicks) {
            invalidate();
        }
    }
    if (portBound(kPortWaveValue)) waveValue = getValue(kPortWaveValue);
}

// ---------------------------------------------------------------- hover

bool AM_View_GenericStep::handleMouseMoved(float x, float y) {
    const int step = std::clamp(pointToStep(x, y).step, 0, std::max(0, stepCount - 1));
    if (!portBound(kPortSteps)) return true;
    postStepInfo(step);
    if (step != hoverStep) {
        hoverStep = step;
        invalidate();
    }
    return true;
}

void AM_View_GenericStep::handleMouseExited() {
    if (hoverStep == -1) return;
    hoverStep = -1;
    invalidate();
}

bool AM_View_GenericStep::mouseEntered(float x, float y) {
    return handleMouseMoved(x, y);
}
void AM_View_GenericStep::mouseMoved(float x, float y) {
    handleMouseMoved(x, y);
}
void AM_View_GenericStep::mouseExited() {
    handleMouseExited();
}

// ---------------------------------------------------------------- press, drag, release

bool AM_View_GenericStep::mouseDown(float x, float y, uint32_t modifiers) {
    if (!stepDisplayActive()) return false;
    if (modifiers & kContextFlag) return showStepMenu(x, y);
    grabbedStep = -1;
    recomputeStepWidth();
    lastPointer[0] = x + (stepMode == kLineMode ? stepWidth * 0.5f : 0.0f);
    lastPointer[1] = y;
    const StepHit hit = pointToStep(lastPointer[0], lastPointer[1]);
    dragStep = hit.step, dragValue = hit.value;
    pressStep = hoverStep = dragStep;
    const bool inRange = dragStep >= 0 && dragStep < stepCount;
    if (modifiers & kShiftFlag) {
        dragMode = kSelect;
        if (!hasSelection) {
            std::fill(std::begin(selected), std::end(selected), 0);
            if (inRange) selected[dragStep] = 1;
            hasSelection = true;
        } else if (inRange && selected[dragStep]) {
            selected[dragStep] = 0;
            dragMode = kDeselect;
        }
        invalidate();
        return true;
    }
    std::memcpy(pressCopy, steps, sizeof steps);
    if (modifiers & kControlFlag) {
        dragMode = kLine;
        return true;
    }
    if (modifiers & kAltFlag) {
        dragMode = kAltDraw;
        return true;
    }
    dragMode = kFreehand;
    if (stepMode == kBars && currentStep >= 0 && currentStep < stepCount) {
        const bool latch = stepWidth >= 6.0f ? dragStep == currentStep
                                             : std::abs(dragStep - currentStep) < 5 &&
                                                   std::fabs(dragValue - steps[currentStep]) < 0.5f;
        if (latch) dragStep = grabbedStep = currentStep;
    }
    if (hasSelection && !(dragStep >= 0 && dragStep < kMaxSteps && selected[dragStep])) {
        pendingClick = true;
        return true;
    }
    if (dragStep >= 0 && dragStep < stepCount) {
        const float v = sanitizedStep(dragValue);
        if (v != steps[dragStep]) {
            steps[dragStep] = v;
            sendRow();
        }
    }
    return true;
}

void AM_View_GenericStep::drawFreehandTo(int target, float v) {
    if (target == dragStep) {
        if (target >= 0 && target < stepCount) steps[target] = v;
        return;
    }
    const int lo = std::min(dragStep, target), hi = std::max(dragStep, target);
    const float span = static_cast<float>(target - dragStep);
    for (int i = std::max(lo, 0); i <= std::min(hi, stepCount - 1); ++i) {
        const float t = static_cast<float>(i - dragStep) / span;
        steps[i] = sanitizedStep(dragValue + (v - dragValue) * t);
    }
}

void AM_View_GenericStep::drawLineRange(int cur, float v) {
    for (int i = 0; i < kMaxSteps; ++i)
        if (i < rangeLow || i > rangeHigh) steps[i] = pressCopy[i];
    // The press may lie outside the row: only steps of the row are written.
    auto put = [this](int i, float value) {
        if (i >= 0 && i < stepCount) steps[i] = value;
    };
    if (rangeLow == rangeHigh) {
        put(rangeLow, v);
        return;
    }
    const int n = rangeHigh - rangeLow;
    for (int k = 0; k <= n; ++k) {
        const float f = static_cast<float>(k) / static_cast<float>(n);
        const float t = cur >= dragStep ? f : 1.0f - f;
        put(rangeLow + k, dragValue + (v - dragValue) * t);
    }
}

void AM_View_GenericStep::warpWorkbench(int cur, float v) {
    prepareWorkbench();
    const int m = workbenchCount;
    // One value has no shape to warp (and t = i / (m - 1) would divide 0 by 0).
    if (m < 2) return;
    const float a = std::clamp(v * 0.5f + 0.5f, 0.0001f, 0.9999f);
    const float b = std::clamp(dragValue * 0.5f + 0.5f, 0.0001f, 0.9999f);
    const float valueExp = std::log(a) / std::log(b);
    const float count = static_cast<float>(std::max(stepCount, 1));
    const float p = std::clamp(static_cast<float>(dragStep) / count, 0.0001f, 0.9999f);
    const float q = std::clamp(static_cast<float>(cur) / count, 0.0001f, 0.9999f);
    const float phaseExp = std::log(p) / std::log(q);
    AM_printMessage("warpPhase %f - %d sampels", static_cast<double>(phaseExp), m);
    const float last = static_cast<float>(m - 1);
    for (int i = 0; i < m; ++i) {
        const float t = static_cast<float>(i) / last;
        float pos = last * std::pow(t, phaseExp);
        if (!std::isfinite(pos)) pos = 0.0f;
        pos = std::clamp(pos, 0.0f, last);
        const int j = static_cast<int>(pos);
        const float x = workbenchIn[j] + (workbenchIn[std::min(j + 1, m - 1)] - workbenchIn[j]) *
                                             (pos - static_cast<float>(j));
        workbenchOut[i] = 2.0f * std::pow((x + 1.0f) * 0.5f, valueExp) - 1.0f;
    }
    commitWorkbench();
}

void AM_View_GenericStep::altDraw(int cur, float v) {
    const float delta = v - dragValue;
    switch (altDrawMode) {
    case kErase:
        for (int i = std::max(rangeLow, 0); i <= std::min(rangeHigh, kMaxSteps - 1); ++i)
            steps[i] = 0.0f;
        break;
    case kScale:
        for (int i = 0; i < stepCount; ++i)
            steps[i] = pressCopy[i] * (1.0f + delta);
        break;
    case kShift: {
        prepareWorkbench();
        const int m = workbenchCount;
        if (m == 0) break;
        const int d = (((dragStep - cur) % m) + m) % m;
        for (int i = 0; i < m; ++i)
            workbenchOut[i] = wrapIntoRange(workbenchIn[(i + d) % m] + delta);
        commitWorkbench();
        break;
    }
    case kWarp:
        warpWorkbench(cur, v);
        break;
    case kFine:
        for (int i = 0; i < stepCount; ++i)
            steps[i] = std::trunc(pressCopy[i] * 100.0f + delta) * 0.01f;
        break;
    default:
        break;
    }
}

void AM_View_GenericStep::dragStepOnce(float x, float y, bool selectionAtStart) {
    const int last = std::max(0, stepCount - 1);
    switch (dragMode) {
    case kLine:
    case kAltDraw: {
        const StepHit hit = pointToStep(x, y);
        const int cur = std::clamp(hit.step, 0, last);
        rangeLow = std::min(dragStep, cur), rangeHigh = std::max(dragStep, cur);
        hoverStep = cur;
        if (dragMode == kLine)
            drawLineRange(cur, hit.value);
        else {
            for (int i = 0; i < kMaxSteps; ++i)
                if (i < rangeLow || i > rangeHigh) steps[i] = pressCopy[i];
            altDraw(cur, hit.value);
        }
        break;
    }
    case kSelect:
    case kDeselect: {
        const int cur = std::clamp(pointToStep(x, y).step, 0, last);
        const int from = std::clamp(dragStep, 0, last);
        hoverStep = cur;
        for (int i = std::min(from, cur); i <= std::max(from, cur); ++i)
            selected[i] = dragMode == kSelect ? 1 : 0;
        break;
    }
    default: {
        recomputeStepWidth();
        lastPointer[0] = x + (stepMode == kLineMode ? stepWidth * 0.5f : 0.0f);
        lastPointer[1] = y;
        const StepHit hit = pointToStep(lastPointer[0], lastPointer[1]);
        hoverStep = hit.step;
        const int target = grabbedStep >= 0 ? grabbedStep : hit.step;
        drawFreehandTo(target, hit.value);
        dragStep = target, dragValue = hit.value;
        break;
    }
    }
    clampAll();
    if (selectionAtStart && dragMode != kSelect && dragMode != kDeselect) restoreUnselected();
    sendRow();
}

void AM_View_GenericStep::mouseDrag(float x, float y, uint32_t modifiers) {
    (void)modifiers;
    if (!stepDisplayActive()) return;
    if (pendingClick && std::clamp(pointToStep(x, y).step, 0, std::max(0, stepCount - 1)) != pressStep)
        pendingClick = false;
    dragStepOnce(x, y, hasSelection);
}

void AM_View_GenericStep::mouseUp(float x, float y, uint32_t modifiers) {
    if (!stepDisplayActive()) return;
    const bool deselecting = dragMode == kDeselect;
    mouseDrag(x, y, modifiers);
    // Checked after the last drag, so that the step it cleared counts too.
    if (deselecting)
        hasSelection =
            std::any_of(std::begin(selected), std::end(selected), [](int32_t f) { return f != 0; });
    dragMode = kFreehand;
    if (pendingClick && std::clamp(pointToStep(x, y).step, 0, std::max(0, stepCount - 1)) == pressStep)
        hasSelection = false;
    pendingClick = false;
    invalidate();
}
