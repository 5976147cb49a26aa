// The VST3 processor's delivery thread for hosts without a run loop: start, stop, wake, and the loop
// that passes raised restart flags to the host outside the host's own calls.
#include "plugin/vst3/AM_VST3_RestartThread.h"

#include "foundation/AM_ThreadName.h"

void AM_VST3_RestartThread::start() {
    if (worker.joinable()) return;
    {
        const std::lock_guard<std::mutex> lock(mutex);
        stopping = false;
        woken = false;
    }
    worker = std::thread([this] { run(); });
}

void AM_VST3_RestartThread::stop() {
    if (!worker.joinable()) return;
    {
        const std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
    }
    wakeUp.notify_all();
    if (worker.get_id() == std::this_thread::get_id())
        worker.detach();
    else
        worker.join();
}

void AM_VST3_RestartThread::wake() {
    {
        const std::lock_guard<std::mutex> lock(mutex);
        woken = true;
    }
    wakeUp.notify_all();
}

void AM_VST3_RestartThread::run() {
    AM_STD::setThreadName("tavr vst3 restart");
    std::unique_lock<std::mutex> lock(mutex);
    while (!stopping) {
        wakeUp.wait_for(lock, kInterval, [this] { return woken || stopping; });
        if (stopping) break;
        woken = false;
        lock.unlock();
        deliverFunction(deliverUser);
        lock.lock();
    }
}
