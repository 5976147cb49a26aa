// The window-timer tick: engine messages, preset stepping, message boxes, deferred requests, idle
// tasks and the timer chain (AM_ViewTick walks them), then the paint, the deferred rescale and the
// image loader's restart; the readouts and the hover tip.
#include "gui/AM_ViewMan.h"

#include "foundation/AM_Log.h"
#include "foundation/AM_ObjectHost.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"
#include "gui/AM_IModulePresetList.h"
#include "gui/AM_PageWords.h"
#include "gui/AM_ScopedValue.h"
#include "gui/AM_ViewControl.h"
#include "gui/AM_View_Interface.h"
#include "params/ParameterInfo.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

namespace {

// The value is a float behind an untyped pointer, copied out byte by byte to avoid aliasing
// trouble. The conversion cuts towards zero, so 2.9 gives 2; null gives 0.
int32_t readIntegerValue(const void* value) {
    if (!value) return 0;
    float f = 0.0f;
    std::memcpy(&f, value, sizeof f);
    return static_cast<int32_t>(f);
}

} // namespace

void AM_ViewMan::onTimer() {
    if (shuttingDown) return;
    if (noDrawing) {
        AM_printMessage("absolutelyNoDrawing");
        return;
    }
    // A message loop run from inside the tick can deliver another timer call; it ends here while
    // inTimer is set.
    if (inTimer) return;
    if (!viewInterface || !viewInterface->isReady()) return;

    if (parameterRefreshRequested) {
        // Cleared before the call, so a request raised during the refresh survives until the next
        // tick.
        parameterRefreshRequested = false;
        viewInterface->refreshAllParameters();
    }
    // The sign is the direction and the size the number of steps left, one per tick: -2 loads the
    // previous preset now, becomes -1, and does so once more on the next tick. A step is used up
    // even when there is no list.
    if (presetStepCount != 0) {
        const bool back = presetStepCount < 0;
        presetStepCount += back ? 1 : -1;
        if (AM_IModulePresetList* list = viewInterface->findPresetList("Presets")) {
            if (back)
                list->loadPreviousPreset();
            else
                list->loadNextPreset();
        }
    }
    viewInterface->pollInterCom();
    // Values that moved outside the editor reach their controls before this tick's paint.
    viewInterface->showMovedValues();

    tick.advanceMessageBoxes();

    // The value of this parameter is itself a parameter number. If it reads 12.0, parameter 12 is
    // set again to the value it already has; 0 or less selects none.
    if (updateComplexParameter > 0 && viewInterface->complexUpdateWaiting()) {
        const int32_t m = readIntegerValue(viewInterface->getParameterValue(updateComplexParameter));
        if (m > 0) viewInterface->extern_setParameter(m, viewInterface->getParameterValue(m), false);
    }

    {
        // Holds inTimer through the script load, the idle tasks and the timer chain, so a nested
        // tick can't start on a half-built tree. The block ends before the paint.
        AM_ScopedValue<bool> scope(inTimer, true, false);
        if (pendingScript >= 0) {
            const int32_t script = pendingScript;
            // Reset before the load, so a script asked for while this one is being read is kept
            // for the next tick. -1 means none, since positions start at 0.
            pendingScript = -1;
            readScriptFile(script);
        }
        if (indicatorRefreshRequested) {
            viewInterface->updateModulationIndicators(indicatorRefreshForce);
            indicatorRefreshRequested = indicatorRefreshForce = false;
        }
        input.countDownWheel();
        // Must come after readScriptFile, which raises this request through createRootControl, and
        // before runTimerChain, which walks the result.
        if (timerChainRequested) {
            updateTimerChain();
            timerChainRequested = false;
        }

        tick.runIdleTasks();
        sessions.destroyRetired();
        tick.runTimerChain();
    }

    // Runs before draw, so the areas the tip invalidates are painted in this same tick.
    updateHoverTip();
    draw(nullptr);

    AM_ScopedValue<bool> scope(inTimer, true, false);
    // Counts ticks: set to 3, it applies the scale on the third. The first test keeps an idle 0
    // from being decremented.
    if (deferredRescaleCountdown != 0 && --deferredRescaleCountdown == 0) setGuiScale(guiScale);
    if (imageLoaderAllowed && imageReloadRequested) {
        uint8_t idle = 0;
        // The switch from 0 to 1 succeeds only if no loader is running. Otherwise
        // imageReloadRequested stays set and the next tick tries again, so two loaders never start
        // together from here.
        if (imageLoaderRunning.compare_exchange_strong(idle, 1)) {
            AM_Graphic* graphics = registries.firstGraphic();
            // The graphics are walked only if the colour profile changed since the last start; a
            // plain reload goes straight to the loader.
            if (colourProfileUpdates > 0 && graphics) {
                AM_printMessage("ColorProfileUpdated %d times: unload graphics", colourProfileUpdates);
                graphics->visitTree(true, nullptr, nullptr);
            }
            colourProfileUpdates = 0;
            imageReloadRequested = false;
            startImageLoader();
        }
    }
    // What the loader decoded reaches the graphics here, on the GUI thread.
    handOverLoadedImages();
    viewInterface->timerDone();
}

AM_ViewControl* AM_ViewMan::ensureModalBlocker() {
    return showModalBlocker();
}

// The record is updated before the message goes out, so a control that reads it sees the new
// state. Only the head of the display chain is called from here.
void AM_ViewMan::publishParameterReadout(int i, int32_t state) {
    AM_ParameterReadout* record = getParameterReadout(i);
    if (!record) return;
    record->state = state;
    if (AM_ViewControl* head = tick.getDisplayChainHead()) head->receiveMessage(this, 60, i, record);
}

// ---------------------------------------------------------------- hover tip

double AM_ViewMan::hoverClock() const {
    // Seconds from an arbitrary start, of use only for differences. The steady clock keeps a
    // change of the system time from upsetting the tip's delay.
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// An empty result means no tip: updateHoverTip hides the one on show when it gets it.
std::string AM_ViewMan::hoverTipText(AM_ViewControl& control) {
    if (!viewInterface || !control.takesTypedValue()) return {};
    const ParameterInfo* info = control.getParamInfo(0);
    const void* value = control.getParameterValuePointer(0);
    if (!info || !value) return {};
    float v = 0.0f;
    std::memcpy(&v, value, sizeof v);
    // Zeroed, so a formatter that writes nothing leaves an empty text rather than leftover bytes.
    char text[64] = {};
    const AM_ViewPort* port = control.getPort(0);
    AM_ValueToStringObject* formatter = port ? port->formatter : nullptr;
    // The port's own formatter comes first, then the "generic" one for floats. If neither is
    // there, the interface formats the value.
    if (!formatter && info->kind() == AM_ParamKind::kFloat) formatter = findValueToStringObject("generic");
    if (formatter)
        formatter->format(getFormatContext(), info, v, text, sizeof text);
    else
        viewInterface->formatParameterValue(static_cast<int32_t>(info->ParamID), value, text, sizeof text);
    // The words of the page where it has them: its caption, and the value as its box shows it.
    const AM_PageWords page = AM_pageWords(control);
    // Caption and value are replaced independently: with a page caption "Cutoff" and no page
    // value, a formatted "440" gives "Cutoff: 440".
    return (page.caption.empty() ? std::string(info->longName) : page.caption) + ": " +
           (page.value.empty() ? std::string(text) : page.value);
}

void AM_ViewMan::updateHoverTip() {
    // During a drag the subject is the active control, even when the pointer has left it.
    // Otherwise it is the hovered control, and only while the pointer is inside the window.
    AM_ViewControl* subject =
        input.isTracking() ? activeViewControl() : (input.isPointerInside() ? input.getHovered() : nullptr);
    // Editing, text input, a native dialog or a message box takes the subject away, which hides a
    // tip already on show further down.
    if (editMode || dialogs.getTextInputMode() != 0 || dialogs.isNativeDialogOpen() ||
        tick.getCurrentMessageBox())
        subject = nullptr;
    // No subject before or now and no tip: nothing to time, measure or hide.
    if (!subject && !hoverTip.getSubject() && !hoverTip.isShown()) return;
    const double now = hoverClock();
    hoverTip.setSubject(subject, now);
    const AM_ViewControl* top = topControl();
    // While a control is being dragged the text is made at once; for mere hovering it waits until
    // the tip is due. Without a top control there is nothing to place the tip in, so the text
    // stays empty.
    std::string text =
        subject && top && (input.isTracking() || hoverTip.due(now)) ? hoverTipText(*subject) : std::string();
    if (text.empty()) {
        // Copied before hide, because this is the area that has to be repainted if a tip really
        // was on show.
        const AM_Rect old = hoverTip.getBox();
        if (hoverTip.hide()) invalidateRect(&old);
        return;
    }
    // An unchanged text keeps the width of the box on show, which saves measuring it on each tick.
    // 0 means that it has to be measured.
    float width = hoverTip.isShown() && text == hoverTip.getText() ? hoverTip.getBox().width : 0.0f;
    if (width == 0.0f) {
        AM_Context* context = getContext();
        // A rough 6 units per byte, used when there is no context or no font: 10 bytes give 60.
        float measured = static_cast<float>(text.size()) * 6.0f;
        if (context) {
            context->setFont(nullptr);
            context->setFontSize(AM_HoverTip::kFontSize);
            // Without a font nothing is measured: the estimate keeps the box around its text.
            if (const float w = context->getTextWidth(text.c_str()); w > 0.0f) measured = w;
        }
        // Rounded up so that the text is not cut: a measured 61.3 becomes 62, then the padding on
        // both sides and 2 more are added.
        width = std::ceil(measured) + 2.0f * AM_HoverTip::kPadding + 2.0f;
    }
    // Taken before show stores the new box. When the tip moves or shrinks, the old area must be
    // repainted too, or parts of it would stay on the screen.
    const AM_Rect old = hoverTip.getBox();
    const bool wasShown = hoverTip.isShown();
    const AM_Rect box = AM_HoverTip::place(subject->getBounds(), width, top->getBounds());
    // False means there is nothing to repaint, so a resting tip causes no drawing.
    if (!hoverTip.show(text, box)) return;
    if (wasShown) invalidateRect(&old);
    invalidateRect(&box);
}
