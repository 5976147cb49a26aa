// The processor's own delivery thread for hosts that offer no run loop: restart flags raised
// inside one of the host's calls must not go back to the host from inside that call (a host may
// hold its own lock there), so this thread passes them once the call has returned. It wakes when
// asked and every kIntervalMs (flags the audio thread raised wait for it).
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

class AM_VST3_RestartThread {
public:
    // Called on this thread at each wake; what it cannot pass yet waits for the next round.
    using Deliver = void (*)(void* user);
    static constexpr std::chrono::milliseconds kInterval{30};

    AM_VST3_RestartThread(Deliver deliver, void* user) : deliverFunction(deliver), deliverUser(user) {}
    ~AM_VST3_RestartThread() { stop(); }
    AM_VST3_RestartThread(const AM_VST3_RestartThread&) = delete;
    AM_VST3_RestartThread& operator=(const AM_VST3_RestartThread&) = delete;

    // Starts the thread when it is not running. Not from the thread itself.
    void start();
    // Ends and joins the thread (detaches when called from it).
    void stop();
    bool running() const { return worker.joinable(); }
    // Any thread but the audio thread: deliver soon.
    void wake();

private:
    void run();

    Deliver deliverFunction;
    void* deliverUser;
    std::mutex mutex;
    std::condition_variable wakeUp;
    bool woken = false, stopping = false;
    std::thread worker;
};
