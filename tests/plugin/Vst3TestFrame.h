// The host's plug frame of the VST3 editor tests, with the Linux run loop: resize requests
// recorded, the registered event handlers and timers run on demand.
#pragma once

#include "sdk/vst3/vst3_gui.h"

#include <poll.h>

#include <map>
#include <vector>

namespace vtest {

using namespace Steinberg;

// The host's frame: it records resize requests and runs what was registered with its loop.
class TestFrame : public IPlugFrame, public Linux::IRunLoop {
public:
    tresult queryInterface(const TUID queriedIid, void** obj) override {
        *obj = nullptr;
        if (FUnknown::iid.equals(queriedIid) || IPlugFrame::iid.equals(queriedIid))
            *obj = static_cast<IPlugFrame*>(this);
        else if (offerRunLoop && Linux::IRunLoop::iid.equals(queriedIid))
            *obj = static_cast<Linux::IRunLoop*>(this);
        if (*obj == nullptr) return kNoInterface;
        ++refs;
        return kResultOk;
    }
    uint32 addRef() override { return static_cast<uint32>(++refs); }
    uint32 release() override { return static_cast<uint32>(--refs); }
    tresult resizeView(IPlugView*, ViewRect* r) override {
        resizes.push_back(*r);
        return kResultOk;
    }
    tresult registerEventHandler(Linux::IEventHandler* h, Linux::FileDescriptor fd) override {
        handlers[h] = fd;
        return kResultOk;
    }
    tresult unregisterEventHandler(Linux::IEventHandler* h) override {
        return handlers.erase(h) ? kResultOk : kResultFalse;
    }
    tresult registerTimer(Linux::ITimerHandler* t, Linux::TimerInterval ms) override {
        timers[t] = ms;
        return kResultOk;
    }
    tresult unregisterTimer(Linux::ITimerHandler* t) override {
        return timers.erase(t) ? kResultOk : kResultFalse;
    }
    // A handler is called when its descriptor has input, or always while spinning (a host that
    // waits for writing too).
    void run() {
        for (const auto& [h, fd] : std::map<Linux::IEventHandler*, int>(handlers)) {
            pollfd p{fd, POLLIN, 0};
            if (spinning || poll(&p, 1, 0) > 0) h->onFDIsSet(fd);
        }
        for (const auto& [t, ms] : std::map<Linux::ITimerHandler*, Linux::TimerInterval>(timers))
            t->onTimer();
    }
    void spin(int calls) {
        for (int i = 0; i < calls; ++i)
            for (const auto& [h, fd] : std::map<Linux::IEventHandler*, int>(handlers))
                h->onFDIsSet(fd);
    }
    bool offerRunLoop = true, spinning = false;
    int refs = 0;
    std::vector<ViewRect> resizes;
    std::map<Linux::IEventHandler*, int> handlers;
    std::map<Linux::ITimerHandler*, Linux::TimerInterval> timers;
};

} // namespace vtest
