// The question hand-over, the GUI tick and the count of running job threads.
#include "soundsets/AM_ArchiveThreadContext.h"

#include "soundsets/AM_ArchiveLog.h"

#include <cstdint>
#include <map>

namespace AM_FileArchive {

ThreadContext::~ThreadContext() {
    if (!thread || !thread->joinable()) return;
    // The last reference may drop on the job thread itself (its GUI side went away first).
    if (thread->get_id() == std::this_thread::get_id())
        thread->detach();
    else
        thread->join();
}

void ThreadContext::askOnGuiThread(std::function<void()> ask) {
    std::unique_lock<std::mutex> lock(mutex);
    if (abandoned_) {
        answerWithoutGui();
        return;
    }
    question = std::move(ask);
    state.store(Asking, std::memory_order_release);
    answered.wait(lock, [this] { return state.load(std::memory_order_acquire) == Answered; });
}

bool ThreadContext::pollOnGuiThread() {
    // A question or finish may make the caller drop its reference; this call keeps the context alive.
    const std::shared_ptr<ThreadContext> keep = weak_from_this().lock();
    switch (state.load(std::memory_order_acquire)) {
    case Asking:
        serveQuestion();
        return false;
    case Done:
        return complete();
    default:
        return false;
    }
}

void ThreadContext::serveQuestion() {
    std::function<void()> ask;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // A tick from inside the modal box of the question being served finds nothing to do.
        if (serving_ || state.load(std::memory_order_relaxed) != Asking) return;
        ask = std::move(question);
        question = nullptr;
        serving_ = true;
    }
    // Run unlocked: the question may show a modal box whose message loop ticks the timer again.
    bool ran = false;
    try {
        if (ask) {
            ask();
            ran = true;
        } else {
            archiveLog("ERROR: soundset job asked an empty question.");
        }
    } catch (const std::exception& e) {
        archiveLog("ERROR: soundset job question failed - {}", e.what());
    } catch (...) {
        archiveLog("ERROR: soundset job question failed.");
    }
    ask = nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex);
        serving_ = false;
        if (!ran) answerWithoutGui();
        state.store(Answered, std::memory_order_release);
    }
    answered.notify_all();
}

bool ThreadContext::complete() {
    if (completing_) return false; // a tick from inside finish's own boxes
    completing_ = true;
    join();
    finish();
    return true;
}

void ThreadContext::join() {
    if (thread && thread->joinable()) thread->join();
}

void ThreadContext::abandon() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        abandoned_ = true;
        if (state.load(std::memory_order_relaxed) == Asking && !serving_) {
            question = nullptr;
            answerWithoutGui();
            state.store(Answered, std::memory_order_release);
        }
    }
    answered.notify_all();
}

bool ThreadContext::isAbandoned() {
    std::lock_guard<std::mutex> lock(mutex);
    return abandoned_;
}

namespace {

std::thread launchStdThread(std::function<void()> body) {
    return std::thread(std::move(body));
}

std::atomic<ThreadLauncher> jobThreadLauncher{&launchStdThread};

class JobThreads {
public:
    ~JobThreads() { waitForAll(); }

    std::uint64_t enter(const std::shared_ptr<ThreadContext>& context) {
        std::lock_guard<std::mutex> lock(mutex_);
        const std::uint64_t id = nextId_++;
        running_.emplace(id, context);
        return id;
    }
    void leave(std::uint64_t id) {
        // Notified under the lock: the last job's thread is detached, and a waiter woken by the
        // empty map may go on to destroy this object (library teardown) as soon as it holds the lock.
        std::lock_guard<std::mutex> lock(mutex_);
        running_.erase(id);
        ended_.notify_all();
    }
    int count() {
        std::lock_guard<std::mutex> lock(mutex_);
        return static_cast<int>(running_.size());
    }
    void waitForAll() {
        std::vector<std::shared_ptr<ThreadContext>> contexts;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            for (auto& [id, weak] : running_)
                if (auto c = weak.lock()) contexts.push_back(std::move(c));
        }
        for (auto& c : contexts)
            c->abandon();
        contexts.clear(); // a context may be the job's last reference: let the job drop it
        std::unique_lock<std::mutex> lock(mutex_);
        ended_.wait(lock, [this] { return running_.empty(); });
    }

private:
    std::mutex mutex_;
    std::condition_variable ended_;
    std::map<std::uint64_t, std::weak_ptr<ThreadContext>> running_;
    std::uint64_t nextId_ = 1;
};

JobThreads& jobThreads() {
    static JobThreads threads;
    return threads;
}

} // namespace

std::thread launchJobThread(const std::shared_ptr<ThreadContext>& context, std::function<void()> body) {
    JobThreads& threads = jobThreads();
    const std::uint64_t id = threads.enter(context);
    try {
        return jobThreadLauncher.load()([id, body = std::move(body)]() mutable {
            {
                std::function<void()> run = std::move(body);
                try {
                    run();
                } catch (const std::exception& e) {
                    archiveLog("ERROR: soundset job ended with an exception - {}", e.what());
                } catch (...) {
                    archiveLog("ERROR: soundset job ended with an exception.");
                }
            } // the job's references (context, progress) are released here
            jobThreads().leave(id);
        });
    } catch (...) {
        threads.leave(id);
        throw;
    }
}

int runningJobThreads() {
    return jobThreads().count();
}

void waitForJobThreads() {
    jobThreads().waitForAll();
}

void setThreadLauncher(ThreadLauncher l) {
    jobThreadLauncher.store(l ? l : &launchStdThread);
}

} // namespace AM_FileArchive
