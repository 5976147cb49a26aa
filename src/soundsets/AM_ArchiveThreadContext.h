// The job context shared by the GUI thread and the thread of one soundset job.
//
// The context carries the job's settings and results and the hand-over through which the job asks
// the user a question on the GUI thread. Its state goes 0 (created) -> (2 question waiting ->
// 1 question answered)* -> 3 (done). The job thread writes 2 and 3, the GUI thread 1. The GUI side
// never waits: on every timer tick it calls pollOnGuiThread, which serves a waiting question or,
// once the job is done, joins the thread and runs finish. A modal box shown by a question or by
// finish may tick the timer again; such a nested tick does nothing.
//
// A context whose GUI side goes away (the editor closes) is abandoned: every question, waiting
// or later, gets at once the answer that writes nothing, so the job ends by itself.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

namespace AM_FileArchive {

// What a job does with a destination file that already exists.
namespace OverwriteMode {
enum Value : int { Stop = 0, Skip = 1, Delete = 2, Replace = 3, Ask = 4 };
}

inline constexpr const char* kInstallThreadName = "com.tavr.install-soundarchive";
inline constexpr const char* kUnpackThreadName = "com.tavr.unpack-soundarchive";
inline constexpr const char* kVerifyThreadName = "com.tavr.verify-soundarchive";
inline constexpr const char* kPackThreadName = "com.tavr.pack-archive";

class ThreadContext : public std::enable_shared_from_this<ThreadContext> {
public:
    enum State : std::int32_t { Created = 0, Answered = 1, Asking = 2, Done = 3 };

    ThreadContext() = default;
    // Joins a thread still running, or detaches it when the last reference drops on that thread.
    virtual ~ThreadContext();
    ThreadContext(const ThreadContext&) = delete;
    ThreadContext& operator=(const ThreadContext&) = delete;

    // GUI thread, after the job is done and its thread joined.
    virtual void finish() {}

    // Job thread: runs the question on the GUI thread and returns when it has run (or at once,
    // with the answer that writes nothing, when the context is abandoned).
    void askOnGuiThread(std::function<void()> question);

    // GUI thread, on every timer tick: state 2 serves the question, state 3 joins the thread and
    // runs finish (once). True when this call completed the job: the caller drops its reference.
    bool pollOnGuiThread();

    // Joins the job thread when it is set and joinable.
    void join();

    // Any thread: nobody will serve questions any more.
    void abandon();
    bool isAbandoned();

    std::atomic<std::int32_t> state{Created};
    std::mutex mutex;                 // guards question and the hand-over
    std::condition_variable answered; // signalled when a question has been run
    std::function<void()> question;   // empty when none is pending
    std::unique_ptr<std::thread> thread;
    std::int32_t overwriteMode = OverwriteMode::Stop;

protected:
    // The answer given to a question that no GUI serves: the one that writes nothing.
    virtual void answerWithoutGui() { overwriteMode = OverwriteMode::Stop; }

private:
    void serveQuestion();
    bool complete();

    bool serving_ = false;    // under mutex: the GUI thread runs the question taken out
    bool abandoned_ = false;  // under mutex
    bool completing_ = false; // GUI thread only: join and finish have begun
};

// Unpack and pack jobs. Without a GUI they skip what exists.
class PackThreadContext : public ThreadContext {
protected:
    void answerWithoutGui() override { overwriteMode = OverwriteMode::Skip; }
};

// The install job: the running product's names in, the results out. The job writes the results
// without a lock; the GUI side reads them only once the state is 3.
class InstallThreadContext : public ThreadContext {
public:
    // Runs onFinished; std::bad_function_call when it is not set.
    void finish() override { onFinished(); }

    std::vector<std::filesystem::path> replacedPresets; // replaced or deleted files below "Presets"
    std::vector<std::filesystem::path> newPresets;      // new files below "Presets"
    std::unordered_set<std::string> moduleNames;        // module folders the archives fill
    std::vector<std::string> installedTitles;           // every archive of the job, in order
    std::function<void()> onFinished;
    std::string maker, product, subProduct;
    std::int32_t errorCount = 0; // failed folder creations and copies
    std::string firstError;
    bool modifiedFilesFound = false;
};

// Launches the thread of one job. The job is counted as running until the body has returned and
// released what it holds; a launch that fails throws std::system_error and counts nothing.
std::thread launchJobThread(const std::shared_ptr<ThreadContext>& context, std::function<void()> body);

// The number of job threads whose body has not yet ended.
int runningJobThreads();

// Library teardown: abandons the context of every running job and waits until their threads have
// ended. Also runs when the library's static objects are destroyed.
void waitForJobThreads();

// Replaces how job threads are created (tests make a launch fail); nullptr restores std::thread.
using ThreadLauncher = std::thread (*)(std::function<void()> body);
void setThreadLauncher(ThreadLauncher launcher);

} // namespace AM_FileArchive
