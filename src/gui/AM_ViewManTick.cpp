// The window-timer tick: engine messages, preset stepping, message boxes, deferred requests, idle
// tasks and the timer chain, then the paint, the deferred rescale and the image loader's restart.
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
#include "platform/AM_ViewModalMessageBox.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

namespace {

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
    if (inTimer) return;
    if (!viewInterface || !viewInterface->isReady()) return;

    if (parameterRefreshRequested) {
        parameterRefreshRequested = false;
        viewInterface->refreshAllParameters();
    }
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

    if (currentMessageBox && currentMessageBox->isDone()) currentMessageBox.reset();
    if (!messageBoxQueue.empty() && !currentMessageBox) {
        std::unique_ptr<AM_View_IModalMessageBox> box = std::move(messageBoxQueue.front());
        messageBoxQueue.pop_front();
        if (box && box->init()) {
            box->show();
            currentMessageBox = std::move(box);
        }
    }

    if (updateComplexParameter > 0 && viewInterface->complexUpdateWaiting()) {
        const int32_t m = readIntegerValue(viewInterface->getParameterValue(updateComplexParameter));
        if (m > 0) viewInterface->extern_setParameter(m, viewInterface->getParameterValue(m), false);
    }

    {
        AM_ScopedValue<bool> scope(inTimer, true, false);
        if (pendingScript >= 0) {
            const int32_t script = pendingScript;
            pendingScript = -1;
            readScriptFile(script);
        }
        if (indicatorRefreshRequested) {
            viewInterface->updateModulationIndicators(indicatorRefreshForce);
            indicatorRefreshRequested = indicatorRefreshForce = false;
        }
        input.countDownWheel();
        if (timerChainRequested) {
            updateTimerChain();
            timerChainRequested = false;
        }

        walkingIdleTasks = true;
        for (std::size_t i = 0; i < idleTasks.size(); ++i) {
            AM_TimerClient* task = idleTasks[i];
            if (task && !task->onTimer()) idleRemovals.push_back(task);
        }
        walkingIdleTasks = false;
        for (AM_TimerClient* task : idleRemovals)
            removeIdleTask(task);
        idleRemovals.clear();
        sessions.destroyRetired();

        if (timerChainHead) {
            runTimerChainFrom(timerChainHead, firstEngineFollower);
            // Value boxes and meters: only when what they show may have moved.
            const bool moved = viewInterface->valuesMovedSince(followerStamp, true);
            if (firstEngineFollower && (moved || followersDue)) {
                followersDue = false;
                runTimerChainFrom(firstEngineFollower, nullptr);
            }
        }
    }

    updateHoverTip();
    draw(nullptr);

    AM_ScopedValue<bool> scope(inTimer, true, false);
    if (deferredRescaleCountdown != 0 && --deferredRescaleCountdown == 0) setGuiScale(guiScale);
    if (imageLoaderAllowed && imageReloadRequested) {
        uint8_t idle = 0;
        if (imageLoaderRunning.compare_exchange_strong(idle, 1)) {
            AM_Graphic* graphics = registries.firstGraphic();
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

void AM_ViewMan::runTimerChainFrom(AM_ViewControl* head, AM_ViewControl* stop) {
    // Iterative over the chain; each control's busy byte catches a walk that comes back to it.
    for (AM_ViewControl* c = head; c && c != stop; c = c->getNextInTimerChain()) {
        if (!c->beginTimerVisit()) {
            AM_printMessage("circular timer!");
            // The controls marked so far are cleared by the walks that marked them.
            for (AM_ViewControl* m = head; m != c; m = m->getNextInTimerChain())
                m->endTimerVisit();
            return;
        }
        c->timer();
    }
    for (AM_ViewControl* c = head; c && c != stop; c = c->getNextInTimerChain())
        c->endTimerVisit();
}

void AM_ViewMan::updateTimerChain() {
    AM_ViewControl* head = nullptr;
    AM_ViewControl* tail = nullptr;
    if (AM_ViewControl* top = topControl()) top->collectTimerChain(head, tail);
    timerChainHead = head;
    firstEngineFollower = head;
    while (firstEngineFollower && !firstEngineFollower->timerFollowsEngine())
        firstEngineFollower = firstEngineFollower->getNextInTimerChain();
    followersDue = true; // a new chain is walked whole once
}

void AM_ViewMan::updateDisplayChain() {
    AM_ViewControl* head = nullptr;
    AM_ViewControl* tail = nullptr;
    if (AM_ViewControl* top = topControl()) top->collectDisplayChain(head, tail);
    displayChainHead = head;
}

void AM_ViewMan::queueModal(std::unique_ptr<AM_View_IModalMessageBox> box) {
    if (box) messageBoxQueue.push_back(std::move(box));
}

AM_ViewControl* AM_ViewMan::ensureModalBlocker() {
    return showModalBlocker();
}

void AM_ViewMan::addIdleTask(AM_TimerClient* task) {
    if (task && std::find(idleTasks.begin(), idleTasks.end(), task) == idleTasks.end())
        idleTasks.push_back(task);
}

void AM_ViewMan::removeIdleTask(AM_TimerClient* task) {
    if (walkingIdleTasks) {
        // The walk goes on over the list as it is; the task leaves after it.
        if (std::find(idleRemovals.begin(), idleRemovals.end(), task) == idleRemovals.end())
            idleRemovals.push_back(task);
        auto it = std::find(idleTasks.begin(), idleTasks.end(), task);
        if (it != idleTasks.end()) *it = nullptr;
        return;
    }
    idleTasks.erase(std::remove(idleTasks.begin(), idleTasks.end(), task), idleTasks.end());
    idleTasks.erase(std::remove(idleTasks.begin(), idleTasks.end(), nullptr), idleTasks.end());
}

void AM_ViewMan::publishParameterReadout(int i, int32_t state) {
    AM_ParameterReadout* record = getParameterReadout(i);
    if (!record) return;
    record->state = state;
    if (displayChainHead) displayChainHead->receiveMessage(this, 60, i, record);
}

// ---------------------------------------------------------------- hover tip

double AM_ViewMan::hoverClock() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::string AM_ViewMan::hoverTipText(AM_ViewControl& control) {
    if (!viewInterface || !control.takesTypedValue()) return {};
    const ParameterInfo* info = control.getParamInfo(0);
    const void* value = control.getParameterValuePointer(0);
    if (!info || !value) return {};
    float v = 0.0f;
    std::memcpy(&v, value, sizeof v);
    char text[64] = {};
    const AM_ViewPort* port = control.getPort(0);
    AM_ValueToStringObject* formatter = port ? port->formatter : nullptr;
    if (!formatter && info->kind() == AM_ParamKind::kFloat) formatter = findValueToStringObject("generic");
    if (formatter)
        formatter->format(getFormatContext(), info, v, text, sizeof text);
    else
        viewInterface->formatParameterValue(static_cast<int32_t>(info->ParamID), value, text, sizeof text);
    // The words of the page where it has them: its caption, and the value as its box shows it.
    const AM_PageWords page = AM_pageWords(control);
    return (page.caption.empty() ? std::string(info->longName) : page.caption) + ": " +
           (page.value.empty() ? std::string(text) : page.value);
}

void AM_ViewMan::updateHoverTip() {
    AM_ViewControl* subject =
        input.isTracking() ? activeViewControl() : (input.isPointerInside() ? input.getHovered() : nullptr);
    if (editMode || dialogs.getTextInputMode() != 0 || dialogs.isNativeDialogOpen() || currentMessageBox)
        subject = nullptr;
    // No subject before or now and no tip: nothing to time, measure or hide.
    if (!subject && !hoverTip.getSubject() && !hoverTip.isShown()) return;
    const double now = hoverClock();
    hoverTip.setSubject(subject, now);
    const AM_ViewControl* top = topControl();
    std::string text =
        subject && top && (input.isTracking() || hoverTip.due(now)) ? hoverTipText(*subject) : std::string();
    if (text.empty()) {
        const AM_Rect old = hoverTip.getBox();
        if (hoverTip.hide()) invalidateRect(&old);
        return;
    }
    float width = hoverTip.isShown() && text == hoverTip.getText() ? hoverTip.getBox().width : 0.0f;
    if (width == 0.0f) {
        AM_Context* context = getContext();
        float measured = static_cast<float>(text.size()) * 6.0f;
        if (context) {
            context->setFont(nullptr);
            context->setFontSize(AM_HoverTip::kFontSize);
            // Without a font nothing is measured: the estimate keeps the box around its text.
            if (const float w = context->getTextWidth(text.c_str()); w > 0.0f) measured = w;
        }
        width = std::ceil(measured) + 2.0f * AM_HoverTip::kPadding + 2.0f;
    }
    const AM_Rect old = hoverTip.getBox();
    const bool wasShown = hoverTip.isShown();
    const AM_Rect box = AM_HoverTip::place(subject->getBounds(), width, top->getBounds());
    if (!hoverTip.show(text, box)) return;
    if (wasShown) invalidateRect(&old);
    invalidateRect(&box);
}
