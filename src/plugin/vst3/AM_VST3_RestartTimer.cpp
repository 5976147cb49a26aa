// The VST3 processor's timer on the host's run loop, attached to the first object that offers one, which
// passes raised restart flags outside the host's own calls.
#include "plugin/vst3/AM_VST3_RestartTimer.h"

#include "foundation/AM_Log.h"

using namespace Steinberg;

tresult AM_VST3_RestartTimer::queryInterface(const TUID queriedIid, void** obj) {
    if (obj == nullptr) return kInvalidArgument;
    const bool ours = FUnknown::iid.equals(queriedIid) || Linux::ITimerHandler::iid.equals(queriedIid);
    *obj = ours ? static_cast<Linux::ITimerHandler*>(this) : nullptr;
    return ours ? kResultOk : kNoInterface;
}

bool AM_VST3_RestartTimer::attach(FUnknown* first, FUnknown* second) {
    detach();
    return attachTo(first) || attachTo(second);
}

bool AM_VST3_RestartTimer::attachTo(FUnknown* object) {
    if (object == nullptr) return false;
    void* loop = nullptr;
    if (object->queryInterface(Linux::IRunLoop::iid.bytes, &loop) != kResultOk || loop == nullptr)
        return false;
    auto* candidate = static_cast<Linux::IRunLoop*>(loop);
    if (candidate->registerTimer(this, kIntervalMs) != kResultOk) {
        AM_printMessage(
            "VST3: the host's run loop refused a timer; restart requests go at the end of its calls");
        candidate->release();
        return false;
    }
    runLoop = candidate;
    return true;
}

void AM_VST3_RestartTimer::detach() {
    if (runLoop == nullptr) return;
    runLoop->unregisterTimer(this);
    runLoop->release();
    runLoop = nullptr;
}
