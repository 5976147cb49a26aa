// The generic EQ view's mouse, context menu and edit-mode commands.
#include "editors/AM_View_GenericEQ_View.h"

#include "foundation/AM_Log.h"
#include "gui/AM_ViewControlUndo.h"
#include "gui/AM_ViewMan.h"
#include "params/ParameterInfo.h"

#include <algorithm>
#include <cmath>

namespace {

// Turns mouse gestures into port values. mouseDown decides what was grabbed and keeps it in
// selectedHandle: a band index, bandCount for the output-gain handle, or -1 for nothing. dragStep
// then converts pointer positions into values and passes them to storeAndSend, and mouseUp applies
// the last position before it drops the selection. The context menu copies, pastes and resets the
// settings and switches the mode.
constexpr uint32_t kGenericContextClick = 2;
constexpr uint32_t kGenericAltKey = 8;
// The largest int id of kind 5.
constexpr uint32_t kGenericLastOwnCommand = (0x7fffu << 16) | 5u;

} // namespace

int AM_View_GenericEQ_View::hitBand(float x, float y) const {
    for (int k = 0; k < bandCount; ++k) {
        const auto band = static_cast<std::size_t>(k);
        // The box is 15 percent larger than the handle: a size of 10 at scale 1 reaches 5.75 to
        // each side. Where handles overlap, the lowest band wins.
        const float w = 1.15f * handleRect[band].width * xS, h = 1.15f * handleRect[band].height * yS;
        const float cx = handleCentreX(k);
        const float cy = bounds.y + bounds.height / 2.0f - 2.0f * gain[band] * yS;
        if (x >= cx - w / 2.0f && x <= cx + w / 2.0f && y >= cy - h / 2.0f && y <= cy + h / 2.0f) return k;
    }
    return -1;
}

bool AM_View_GenericEQ_View::hitGainHandle(float x, float y) const {
    // Clamped to 24 as in the drawing, although dragging can take the gain to 36. The box measures
    // 20 by 20 at any scale; only the offset for the gain is scaled.
    const float top = centreLineY() - 10.0f - 2.0f * std::clamp(outputGain, -24.0f, 24.0f) * yS;
    const float right = bounds.x + bounds.width;
    return x >= right - 20.0f && x <= right && y >= top && y <= top + 20.0f;
}

bool AM_View_GenericEQ_View::mouseDown(float x, float y, uint32_t modifiers) {
    // Sends all 25 settings again with their present values and starts no drag. localField is
    // never null for these ports.
    if (modifiers & kGenericAltKey) {
        for (int port = 0; port <= kOutputGainPort; ++port)
            storeAndSend(port, *localField(port));
        return false;
    }
    rightButtonDrag = (modifiers & kGenericContextClick) ? 1 : 0;
    const int band = hitBand(x, y);
    if (band >= 0) {
        selectedHandle = band;
        // Keeps the distance between pointer and handle centre, so the handle's centre does not
        // snap to the pointer.
        grabOffsetX = x - handleCentreX(band);
        grabOffsetY = y - (centreLineY() - 2.0f * gain[static_cast<std::size_t>(band)] * yS);
        lastPointerY = y;
        return true;
    }
    if (hitGainHandle(x, y)) {
        // One past the last band stands for the output-gain handle; dragStep and paint test
        // against bandCount.
        selectedHandle = bandCount;
        lastPointerY = y;
        return true;
    }
    lastPointerY = y;
    selectedHandle = -1;
    if (!rightButtonDrag) return false;
    // The cast also gives null when viewMan itself is null.
    auto* manager = dynamic_cast<AM_ViewMan*>(viewMan);
    if (!manager) {
        AM_printMessage("AM_View_GenericEQ_View::mouseDown %s: no view manager to show the menu", name);
        return false;
    }
    manager->openMenu(x, y, 0, buildContextMenu());
    return true;
}

void AM_View_GenericEQ_View::dragStep(float x, float y) {
    if (selectedHandle < 0) return;
    if (selectedHandle >= bandCount) {
        const float dy = y - lastPointerY;
        if (dy == 0.0f) return;
        lastPointerY = y;
        // The handle is drawn two scaled units per step of gain, hence the 0.5. At yS = 1, moving
        // up by 10 gives dy = -10 and raises the gain by 5.
        storeAndSend(kOutputGainPort, std::clamp(outputGain - dy * 0.5f / yS, -36.0f, 36.0f));
        return;
    }
    const int k = selectedHandle;
    // A drag begun with the context button changes the band's Q, one step per unit of pointer
    // travel whatever the scale.
    if (rightButtonDrag) {
        const float dy = y - lastPointerY;
        if (dy == 0.0f) return;
        lastPointerY = y;
        const auto* current = static_cast<const float*>(getParameterValuePointer(16 + k));
        storeAndSend(16 + k, std::clamp((current ? *current : 0.0f) - dy, 0.0f, 100.0f));
        return;
    }
    // Reverses handleCentreX: at scale 1, with the bounds at 0 and no grab offset, x = 110 gives
    // (110 - 10) * 0.5 = 50.
    storeAndSend(k, std::clamp((x - (bounds.x + leftMargin * xS) - grabOffsetX) * 0.5f / xS, 0.0f, 100.0f));
    // Under the same conditions y = 11 gives gain 24 and y = 59 gives 24 - 48 * 0.5 = 0.
    storeAndSend(8 + k, std::clamp(24.0f - (y - (bounds.y + 10.0f * yS) - grabOffsetY - 1.0f) * 0.5f / yS,
                                   -24.0f, 24.0f));
}

void AM_View_GenericEQ_View::mouseDrag(float x, float y, uint32_t) {
    dragStep(x, y);
}

void AM_View_GenericEQ_View::mouseUp(float x, float y, uint32_t) {
    dragStep(x, y);
    selectedHandle = -1;
}

void AM_View_GenericEQ_View::onDoubleClick(float x, float y, uint32_t) {
    const int k = hitBand(x, y);
    if (k < 0) return;
    const int port = 8 + k;
    if (const ParameterInfo* info = ports[port].parameter) {
        // The undo entry is created before the value changes and completed by addUndo afterwards,
        // so this order matters.
        if (viewMan) viewMan->addPendingUndo(new AM_ViewControl_ParameterUndoPort(viewMan, port, this));
        storeAndSend(port, info->defaultValue);
        if (viewMan) viewMan->addUndo();
    }
    selectedHandle = -1;
    invalidate();
}

// The actions capture this, so the menu must not be used after the view is gone.
AM_Menu::Menu AM_View_GenericEQ_View::buildContextMenu() {
    AM_Menu::Menu menu;
    menu.addAction("Copy", [this] {
        for (int port = 0; port <= kOutputGainPort; ++port)
            copyTable[static_cast<std::size_t>(port)] = *localField(port);
    });
    menu.addAction("Paste", [this] {
        for (int port = 0; port <= kOutputGainPort; ++port)
            storeAndSend(port, copyTable[static_cast<std::size_t>(port)]);
    });
    menu.addSeparator();
    menu.addAction("Clear", [this] {
        for (int port = 0; port <= kOutputGainPort; ++port)
            if (const ParameterInfo* info = ports[port].parameter)
                if (info->kind() & 1u) storeAndSend(port, info->defaultValue);
    });
    const ParameterInfo* mode = ports[kModePort].parameter;
    if (!mode) return menu;
    menu.addSeparator();
    if (mode->kind() != AM_ParamKind::kInteger || mode->maxValue <= mode->minValue) return menu;
    // The menu can be opened before the first paint has read the names.
    if (modeNames.empty()) readModeNames(*mode, modeNames);
    for (std::size_t i = 0; i < modeNames.size(); ++i) {
        const int32_t value = modeMinimum + static_cast<int32_t>(i);
        menu.addAction(modeNames[i].c_str(), [this, value] {
            AM_printMessage("handled perform menu is called. switching eq mode to %d",
                            static_cast<int>(value));
            const float v = static_cast<float>(value);
            // Sends the choice out, then applies it here, where setPortValue leads on to
            // setEQMode.
            sendPortValue(kModePort, &v);
            setPortValue(kModePort, &v);
        });
    }
    return menu;
}

void AM_View_GenericEQ_View::buildEditMenu(float x, float y, bool open) {
    AM_FontControl::buildEditMenu(x, y, open);
}

bool AM_View_GenericEQ_View::handleEditCommand(float x, float y, int32_t mode, bool chosen, uint32_t item,
                                               void* pointer) {
    // Reports this one command as handled without doing anything; the rest go to the base class.
    if (item == kGenericLastOwnCommand) return true;
    return AM_FontControl::handleEditCommand(x, y, mode, chosen, item, pointer);
}
