// The step editor's context menu and the commands behind it. Entries are (command << 16) | 5;
// every command that changes the row records one "Change Parameter" undo step and sends the row.
#include "editors/AM_View_GenericStep.h"

#include "gui/AM_ViewControlUndo.h"
#include "gui/AM_ViewMenuTable.h"
#include "params/ParameterInfo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numbers>

namespace {

constexpr uint32_t kStepEntryKind = 5;
constexpr uint32_t kStepSeparator = AM_ViewMenuItem::kSeparator;
constexpr uint32_t kStepCheckable = AM_ViewMenuItem::kCheckable;
constexpr uint32_t kStepChecked = AM_ViewMenuItem::kCheckable | AM_ViewMenuItem::kChecked;

enum : uint32_t {
    kCmdCopy = 1,
    kCmdPaste = 2,
    kCmdRandomize = 10,
    kCmdSoften = 11,
    kCmdNormalize = 12,
    kCmdStraighten = 13,
    kCmdReset = 14,
    kCmdReverse = 15,
    kCmdInvert = 16,
    kCmdUnipolar = 17,
    kCmdQuantiseFirst = 20,
    kCmdShapeFirst = 50,
    kCmdSpectralize = 56,
    kCmdAltDrawFirst = 60,
    kCmdDeselectAll = 70,
    kCmdInvertSelection = 71,
    kCmdSelectionLeft = 72,
    kCmdSelectionRight = 73,
    kCmdEvery2nd = 74,
    kCmdEvery4th = 76,
    kCmdCountFirst = 100,
    kCmdCountLast = 117,
};

constexpr int kStepQuantiseLevels[6] = {4, 6, 8, 12, 16, 24};
const char* const kStepShapeNames[7] = {"Ramp", "Triangle", "Sine",       "Cosine",
                                        "Root", "Quadric",  "Spectralize"};
const char* const kStepAltDrawNames[5] = {"Erase", "Scale", "Shift", "Warp", "Fine"};
const char* const kStepSelectionNames[7] = {"Deselect",        "Invert",           "Shift Left",
                                            "Shift Right",     "Select every 2nd", "Select every 3rd",
                                            "Select every 4th"};

uint32_t stepEntry(uint32_t command) {
    return (command << 16) | kStepEntryKind;
}

} // namespace

bool AM_View_GenericStep::showStepMenu(float x, float y) {
    if (!viewMan || !stepDisplayActive()) return false;
    const int32_t menu = viewMan->createMainMenu(this, x, y, 0);
    buildMenu(menu);
    viewMan->showPopupMenu();
    return true;
}

void AM_View_GenericStep::buildMenu(int32_t menu) {
    AM_IViewMan& vm = *viewMan;
    auto separator = [&](int32_t into) { vm.addMenuItem(into, 0, "-", nullptr, kStepSeparator); };
    const bool tableCount = portBound(kPortNumSteps) && countFromTable;
    vm.addMenuItem(menu, stepEntry(kCmdCopy), "Copy", nullptr, 0);
    if (copyFilled) vm.addMenuItem(menu, stepEntry(kCmdPaste), "Paste", nullptr, 0);
    separator(menu);
    const int32_t shapes = vm.addSubMenu(menu, "Shapes");
    for (uint32_t k = 0; k < 7; ++k)
        if (k < 6 || tableCount)
            vm.addMenuItem(shapes, stepEntry(kCmdShapeFirst + k), kStepShapeNames[k], nullptr, 0);
    separator(menu);
    const int32_t alt = vm.addSubMenu(menu, "Alt-Draw");
    for (uint32_t k = 0; k < 5; ++k)
        vm.addMenuItem(alt, stepEntry(kCmdAltDrawFirst + k), kStepAltDrawNames[k], nullptr,
                       static_cast<int32_t>(k) == altDrawMode ? kStepChecked : kStepCheckable);
    const int32_t selection = vm.addSubMenu(menu, "Selection");
    for (uint32_t k = hasSelection ? 0 : 4; k < 7; ++k)
        vm.addMenuItem(selection, stepEntry(kCmdDeselectAll + k), kStepSelectionNames[k], nullptr, 0);
    static constexpr struct {
        uint32_t command;
        const char* text;
    } kTransforms[] = {{kCmdReverse, "Reverse"},       {kCmdInvert, "Invert"},
                       {kCmdRandomize, "Randomize"},   {kCmdSoften, "Soften"},
                       {kCmdNormalize, "Normalize"},   {kCmdUnipolar, "Make Unipolar"},
                       {kCmdStraighten, "Straighten"}, {kCmdReset, "Reset"}};
    for (const auto& t : kTransforms)
        vm.addMenuItem(menu, stepEntry(t.command), t.text, nullptr, 0);
    separator(menu);
    for (uint32_t k = 0; k < 6; ++k) {
        char text[32];
        std::snprintf(text, sizeof text, "Quantise %d", kStepQuantiseLevels[k]);
        vm.addMenuItem(menu, stepEntry(kCmdQuantiseFirst + k), text, nullptr, 0);
    }
    if (tableCount) {
        separator(menu);
        for (uint32_t k = 0; k < static_cast<uint32_t>(kCountTableSize); ++k) {
            char text[8];
            std::snprintf(text, sizeof text, "%d", countForIndex(static_cast<int32_t>(k)));
            vm.addMenuItem(menu, stepEntry(kCmdCountFirst + k), text, nullptr, 0);
        }
    }
    separator(menu);
    addMidiLearnMenu(menu);
}

bool AM_View_GenericStep::handleEditCommand(float x, float y, int32_t mode, bool chosen, uint32_t item,
                                            void* pointer) {
    if (!chosen) return true;
    std::memcpy(pressCopy, steps, sizeof steps);
    const uint32_t kind = item & 0xffffu, command = item >> 16;
    if (mode == kEditMenuContext && kind == kStepEntryKind) {
        if (command == 1) invalidate();
        return true;
    }
    if (mode != 0 || kind != kStepEntryKind)
        return AM_ViewControl::handleEditCommand(x, y, mode, chosen, item, pointer);
    runCommand(command);
    return true;
}

// ---------------------------------------------------------------- finishing

void AM_View_GenericStep::recordUndoFor(int port) {
    if (!viewMan || !portBound(port)) return;
    viewMan->addPendingUndo(
        new AM_ViewControl_ParameterUndo(viewMan, "Change Parameter", ports[port].parameter, this));
}

void AM_View_GenericStep::finish() {
    recordUndoFor(kPortSteps);
    sendRow();
    if (viewMan) viewMan->addUndo();
    invalidate();
}

void AM_View_GenericStep::protectAndFinish() {
    restoreUnselected();
    finish();
}

void AM_View_GenericStep::setNumStepsIndex(int32_t index) {
    const float v = static_cast<float>(index);
    setPortValueFromNormalized(kPortNumSteps, &v);
}

// ---------------------------------------------------------------- commands

void AM_View_GenericStep::fillShape(int k) {
    const int n = stepCount;
    const float d = static_cast<float>(k == 0 || k == 4 || k == 5 ? n - 1 : n);
    constexpr float twoPi = 2.0f * std::numbers::pi_v<float>;
    for (int i = 0; i < n; ++i) {
        const float t = d > 0.0f ? static_cast<float>(i) / d : 0.0f;
        float v = 0.0f;
        switch (k) {
        case 0:
            v = 2.0f * t - 1.0f;
            break;
        case 1:
            v = 1.0f - 2.0f * std::fabs(1.0f - 2.0f * t);
            break;
        case 2:
            v = std::sin(twoPi * t);
            break;
        case 3:
            v = -std::cos(twoPi * t);
            break;
        case 4:
            v = 2.0f * std::sqrt(t) - 1.0f;
            break;
        default:
            v = 2.0f * t * t - 1.0f;
            break;
        }
        steps[i] = v;
    }
    for (int i = n; i < kMaxSteps; ++i)
        steps[i] = steps[i % n];
}

void AM_View_GenericStep::spectralize() {
    stepCount = kMaxSteps;
    recomputeStepWidth();
    double sum[kMaxSteps] = {};
    constexpr double twoPi = 2.0 * std::numbers::pi;
    for (int h = 0; h < kMaxSteps / 2; ++h) {
        const double a = steps[h];
        const double p = twoPi * static_cast<double>(std::rand() % kMaxSteps) / kMaxSteps;
        if (a == 0.0) continue;
        for (int i = 0; i < kMaxSteps; ++i)
            sum[i] += std::sin(twoPi * i * (h + 1) / kMaxSteps + p) * a;
    }
    double peak = 0.0;
    for (double v : sum)
        peak = std::max(peak, std::fabs(v));
    for (int i = 0; i < kMaxSteps; ++i)
        steps[i] = static_cast<float>(peak > 0.001 ? sum[i] / peak : sum[i]);
    restoreUnselected();
    recordUndoFor(kPortSteps);
    sendRow();
    recordUndoFor(kPortNumSteps);
    setNumStepsIndex(kCountTableSize - 1);
    if (viewMan) viewMan->addUndo();
    invalidate();
}

void AM_View_GenericStep::normalize(bool unipolar) {
    float lo = 1.0f, hi = -1.0f;
    for (int i = 0; i < stepCount; ++i) {
        if (hasSelection && !selected[i]) continue;
        lo = std::min(lo, steps[i]), hi = std::max(hi, steps[i]);
    }
    if (lo != hi && lo < hi) {
        const float centre = (hi + lo) * 0.5f, span = hi - lo;
        for (int i = 0; i < stepCount; ++i)
            steps[i] = unipolar ? (steps[i] - centre) / span + 0.5f : (steps[i] - centre) * 2.0f / span;
    }
    protectAndFinish();
}

void AM_View_GenericStep::runCommand(uint32_t command) {
    const int n = stepCount;
    switch (command) {
    case kCmdCopy:
        for (int i = 0; i < kMaxSteps; ++i)
            copyBuffer[i] = i < n ? steps[i] : 0.0f;
        copyFilled = true;
        return;
    case kCmdPaste:
        if (!copyFilled) return;
        std::memcpy(steps, copyBuffer, sizeof steps);
        finish();
        return;
    case kCmdRandomize:
        for (float& s : steps)
            s = std::clamp(s + nextRandom() - 0.5f, -1.0f, 1.0f);
        protectAndFinish();
        return;
    case kCmdSoften: {
        float old[kMaxSteps];
        std::memcpy(old, steps, sizeof old);
        for (int i = 1; i < kMaxSteps - 1; ++i)
            steps[i] = 0.2f * (old[i - 1] + old[i + 1]) + 0.6f * old[i];
        protectAndFinish();
        return;
    }
    case kCmdNormalize:
        normalize(false);
        return;
    case kCmdUnipolar:
        normalize(true);
        return;
    case kCmdStraighten: {
        if (n <= 1) return;
        prepareWorkbench();
        const int m = workbenchCount;
        // A selection with fewer than two selected steps has no line to straighten.
        if (m < 2) return;
        const float stepSize = (workbenchIn[m - 1] - workbenchIn[0]) / static_cast<float>(m - 1);
        float v = workbenchIn[0];
        for (int i = 0; i < m; ++i, v += stepSize)
            workbenchOut[i] = v;
        commitWorkbench();
        finish();
        return;
    }
    case kCmdReset:
        std::fill(std::begin(steps), std::end(steps), 0.0f);
        protectAndFinish();
        return;
    case kCmdReverse: {
        prepareWorkbench();
        const int m = workbenchCount;
        for (int i = 0; i < m; ++i)
            workbenchOut[i] = workbenchIn[m - 1 - i];
        commitWorkbench();
        finish();
        return;
    }
    case kCmdInvert:
        for (float& s : steps)
            s = -s;
        protectAndFinish();
        return;
    default:
        break;
    }
    if (command >= kCmdQuantiseFirst && command < kCmdQuantiseFirst + 6) {
        const float levels = static_cast<float>(kStepQuantiseLevels[command - kCmdQuantiseFirst]);
        for (float& s : steps)
            s = std::trunc((s + 1.0f) * levels + 0.5f) / levels - 1.0f;
        finish();
    } else if (command >= kCmdShapeFirst && command < kCmdSpectralize) {
        fillShape(static_cast<int>(command - kCmdShapeFirst));
        protectAndFinish();
    } else if (command == kCmdSpectralize) {
        spectralize();
    } else if (command >= kCmdAltDrawFirst && command < kCmdAltDrawFirst + 5) {
        altDrawMode = static_cast<int32_t>(command - kCmdAltDrawFirst);
    } else if (command >= kCmdDeselectAll && command <= kCmdEvery4th) {
        switch (command) {
        case kCmdDeselectAll:
            std::fill(selected, selected + n, 0);
            hasSelection = false;
            break;
        case kCmdInvertSelection:
            for (int i = 0; i < n; ++i)
                selected[i] = selected[i] ? 0 : 1;
            break;
        case kCmdSelectionLeft:
            std::rotate(selected, selected + 1, selected + n);
            break;
        case kCmdSelectionRight:
            std::rotate(selected, selected + n - 1, selected + n);
            break;
        default: {
            const int every = static_cast<int>(command - kCmdEvery2nd) + 2;
            for (int i = 0; i < n; ++i)
                selected[i] = i % every == 0 ? 1 : 0;
            hasSelection = true;
            break;
        }
        }
        invalidate();
    } else if (command >= kCmdCountFirst && command <= kCmdCountLast) {
        if (!portBound(kPortNumSteps)) return;
        recordUndoFor(kPortNumSteps);
        setNumStepsIndex(static_cast<int32_t>(command - kCmdCountFirst));
        if (viewMan) viewMan->addUndo();
    }
}
