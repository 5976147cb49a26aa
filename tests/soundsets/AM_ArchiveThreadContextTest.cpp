/*
 * Tests the handshake between a job thread and the GUI thread that polls it, with the test thread
 * in the GUI role. A question blocks the job in state Asking until a poll runs it and sets
 * Answered, or until the context is abandoned. Once the job has set Done, the next poll joins the
 * thread and calls finish. The tests wait with eventually for the state they need before polling,
 * because a poll in state Created or Answered does nothing.
 */
#include "soundsets/AM_ArchiveThreadContext.h"

#include "soundsets/SharedProgress.h"

#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <semaphore>
#include <system_error>

using namespace AM_FileArchive;
using namespace std::chrono_literals;

namespace {

// Waits (briefly sleeping) until the condition holds; false after five seconds.
template <typename F> bool eventually(F condition) {
    const auto end = std::chrono::steady_clock::now() + 5s;
    // The condition is tested before the deadline, so one that already holds succeeds without
    // sleeping.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// Counts finish calls, and lets a test run code from inside finish, such as a nested poll. The
// counter needs no lock because finish runs on the polling thread.
class CountingContext : public ThreadContext {
public:
    void finish() override {
        ++finishes;
        if (duringFinish) duringFinish();
    }
    int finishes = 0;
    std::function<void()> duringFinish;
};

// Ends a job the way every job ends: progress finished, then state 3.
void endJob(Progress& progress, ThreadContext& context) {
    // Done must come last: it allows the next poll to join and finish, and by then the progress
    // has to be complete.
    progress.setFinished();
    context.state.store(ThreadContext::Done);
}

} // namespace

TEST(ArchiveJobThreads, TwoQuestionsAreAnsweredOnTwoLaterTicks) {
    auto context = std::make_shared<CountingContext>();
    auto progress = std::make_shared<SharedProgress>();
    std::binary_semaphore afterFirst{0}, afterSecond{0};
    int firstRanOnTick = -1, secondRanOnTick = -1, tick = 0;
    // The job holds its own copies of the two shared pointers, while the semaphores and counters
    // are the test's own and used by reference.
    context->thread = std::make_unique<std::thread>(launchJobThread(context, [&, context, progress] {
        context->askOnGuiThread([&] { firstRanOnTick = tick; });
        // Holds the job between its questions. Without this it could go from Answered back to
        // Asking before the test has polled in state Answered.
        afterFirst.acquire();
        context->askOnGuiThread([&] { secondRanOnTick = tick; });
        afterSecond.acquire();
        endJob(*progress, *context);
    }));

    std::vector<int> seen;
    auto tickOnce = [&] {
        ++tick;
        const int s = context->state.load();
        // The state is read before the poll, which may change it, and is recorded only when it
        // differs from the last one.
        if (seen.empty() || seen.back() != s) seen.push_back(s);
        return context->pollOnGuiThread();
    };
    ASSERT_TRUE(eventually([&] { return context->state.load() == ThreadContext::Asking; }));
    EXPECT_FALSE(tickOnce());
    EXPECT_EQ(firstRanOnTick, 1);
    EXPECT_EQ(context->state.load(), ThreadContext::Answered);
    EXPECT_FALSE(tickOnce()); // state 1: nothing happens
    EXPECT_EQ(secondRanOnTick, -1);

    afterFirst.release();
    ASSERT_TRUE(eventually([&] { return context->state.load() == ThreadContext::Asking; }));
    EXPECT_FALSE(tickOnce());
    EXPECT_GT(secondRanOnTick, firstRanOnTick);
    EXPECT_FALSE(tickOnce());

    afterSecond.release();
    ASSERT_TRUE(eventually([&] { return context->state.load() == ThreadContext::Done; }));
    EXPECT_TRUE(tickOnce());
    EXPECT_EQ(context->finishes, 1);
    // Five ticks saw Asking, Answered, Asking, Answered and Done. The questions therefore ran on
    // ticks 1 and 3, and the fifth tick answered true.
    EXPECT_EQ(seen, (std::vector<int>{2, 1, 2, 1, 3}));
    EXPECT_TRUE(progress->isFinished());
    // The poll has joined the thread. This matters because destroying a std::thread that is still
    // joinable ends the program.
    EXPECT_FALSE(context->thread->joinable());
}

TEST(ArchiveJobThreads, AJobDoneBetweenTicksIsJoinedAndFinishedOnce) {
    auto context = std::make_shared<CountingContext>();
    EXPECT_FALSE(context->pollOnGuiThread()); // state 0: nothing happens
    auto progress = std::make_shared<SharedProgress>();
    context->thread = std::make_unique<std::thread>(
        launchJobThread(context, [context, progress] { endJob(*progress, *context); }));
    ASSERT_TRUE(eventually([&] { return context->state.load() == ThreadContext::Done; }));
    EXPECT_TRUE(context->pollOnGuiThread());
    EXPECT_FALSE(context->thread->joinable());
    EXPECT_EQ(context->finishes, 1);
    // The state is still Done, but a further poll answers false and does not finish again, so a
    // late timer tick does no harm.
    EXPECT_FALSE(context->pollOnGuiThread());
    EXPECT_EQ(context->finishes, 1);
}

TEST(ArchiveJobThreads, ATickFromInsideAQuestionOrFinishDoesNothing) {
    auto context = std::make_shared<CountingContext>();
    auto progress = std::make_shared<SharedProgress>();
    int questions = 0;
    // Both start as true, so the test also fails if a nested poll never ran.
    bool nestedDuringQuestion = true, nestedDuringFinish = true;
    context->duringFinish = [&] { nestedDuringFinish = context->pollOnGuiThread(); };
    context->thread = std::make_unique<std::thread>(launchJobThread(context, [&, context, progress] {
        context->askOnGuiThread([&] {
            ++questions;
            // The modal box's message loop ticks the timer while the question is shown.
            nestedDuringQuestion = context->pollOnGuiThread();
            // The || keeps a true from the first nested poll, so either poll answering true fails
            // the test.
            nestedDuringQuestion = nestedDuringQuestion || context->pollOnGuiThread();
        });
        endJob(*progress, *context);
    }));
    ASSERT_TRUE(eventually([&] { return context->state.load() == ThreadContext::Asking; }));
    EXPECT_FALSE(context->pollOnGuiThread());
    EXPECT_EQ(questions, 1);
    EXPECT_FALSE(nestedDuringQuestion);
    ASSERT_TRUE(eventually([&] { return context->state.load() == ThreadContext::Done; }));
    EXPECT_TRUE(context->pollOnGuiThread());
    EXPECT_FALSE(nestedDuringFinish);
    EXPECT_EQ(context->finishes, 1);
}

TEST(ArchiveJobThreads, AFailingQuestionStillReleasesTheJobWithTheAnswerThatWritesNothing) {
    auto context = std::make_shared<InstallThreadContext>();
    // Starts from Ask, so that Stop at the end must come from the failed question.
    context->overwriteMode = OverwriteMode::Ask;
    // finish calls this function on the last poll, and an empty one would throw
    // std::bad_function_call.
    context->onFinished = [] {};
    auto progress = std::make_shared<SharedProgress>();
    context->thread = std::make_unique<std::thread>(launchJobThread(context, [context, progress] {
        context->askOnGuiThread([] { throw std::runtime_error("no window"); });
        endJob(*progress, *context);
    }));
    ASSERT_TRUE(eventually([&] { return context->state.load() == ThreadContext::Asking; }));
    // The question throws on the polling thread. The poll must absorb that, answer false and still
    // release the job; otherwise the job would stay blocked and the wait for Done would time out.
    EXPECT_FALSE(context->pollOnGuiThread());
    ASSERT_TRUE(eventually([&] { return context->state.load() == ThreadContext::Done; }));
    EXPECT_TRUE(context->pollOnGuiThread());
    EXPECT_EQ(context->overwriteMode, OverwriteMode::Stop);
}

TEST(ArchiveJobThreads, AnAbandonedContextAnswersEveryQuestionAtOnce) {
    struct Case {
        std::shared_ptr<ThreadContext> context;
        int answer;
    };
    // The answer given on abandonment depends on the type of context: Stop for an install, Skip
    // for a pack.
    for (const Case& c : {Case{std::make_shared<InstallThreadContext>(), OverwriteMode::Stop},
                          Case{std::make_shared<PackThreadContext>(), OverwriteMode::Skip}}) {
        auto context = c.context;
        context->overwriteMode = OverwriteMode::Ask;
        auto progress = std::make_shared<SharedProgress>();
        std::promise<std::pair<int, int>> answers;
        bool questionRan = false;
        context->thread = std::make_unique<std::thread>(launchJobThread(context, [&, context, progress] {
            context->askOnGuiThread([&] { questionRan = true; }); // waits: nobody ticks
            const int first = context->overwriteMode;
            // Back to Ask, so that the second answer has to come from the second call and is not
            // left over from the first.
            context->overwriteMode = OverwriteMode::Ask;
            context->askOnGuiThread([&] { questionRan = true; }); // returns at once
            answers.set_value({first, context->overwriteMode});
            endJob(*progress, *context);
        }));
        ASSERT_TRUE(eventually([&] { return context->state.load() == ThreadContext::Asking; }));
        // Releases the job from its first question without running it; the mode is set to the
        // context's default answer instead.
        context->abandon(); // the editor closed
        auto future = answers.get_future();
        ASSERT_EQ(future.wait_for(5s), std::future_status::ready);
        EXPECT_EQ(future.get(), std::make_pair(c.answer, c.answer));
        EXPECT_FALSE(questionRan);
        EXPECT_TRUE(context->isAbandoned());
        // The count covers jobs of every context, so it has to fall to zero before the next case
        // starts its own.
        ASSERT_TRUE(eventually([&] { return runningJobThreads() == 0; }));
        // Nobody polls this context, so no poll will join its thread and the test does it.
        context->join();
    }
}

TEST(ArchiveJobThreads, TheLastReferenceDroppedOnTheJobThreadDetachesIt) {
    // Reports which thread ran the destructor.
    struct Watched : ThreadContext {
        ~Watched() override { destroyedOn.set_value(std::this_thread::get_id()); }
        std::promise<std::thread::id> destroyedOn;
    };
    auto context = std::make_shared<Watched>();
    // Taken now because the promise is a member of the context and the test gives up its pointer
    // below.
    std::future<std::thread::id> destroyedOn = context->destroyedOn.get_future();
    std::binary_semaphore release{0};
    auto progress = std::make_shared<SharedProgress>();
    std::promise<std::thread::id> jobId;
    context->thread = std::make_unique<std::thread>(launchJobThread(context, [&, context, progress] {
        jobId.set_value(std::this_thread::get_id());
        release.acquire();
        endJob(*progress, *context);
    }));
    // From here only the job's side keeps the context alive. The context owns the std::thread and
    // is destroyed on that same thread, which cannot join itself, so it has to be detached;
    // destroying it while joinable would end the program.
    context.reset(); // the GUI side goes away while the job runs
    release.release();
    ASSERT_EQ(destroyedOn.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(destroyedOn.get(), jobId.get_future().get());
    ASSERT_TRUE(eventually([] { return runningJobThreads() == 0; }));
    EXPECT_TRUE(progress->isFinished());
}

TEST(ArchiveJobThreads, TeardownAbandonsWaitingJobsAndWaitsForTheirThreads) {
    auto context = std::make_shared<InstallThreadContext>();
    context->overwriteMode = OverwriteMode::Ask;
    auto progress = std::make_shared<SharedProgress>();
    std::atomic<bool> ended{false};
    context->thread = std::make_unique<std::thread>(launchJobThread(context, [&, context, progress] {
        context->askOnGuiThread([] {});
        std::this_thread::sleep_for(20ms); // still working when teardown begins waiting
        endJob(*progress, *context);
        // Set after Done, so a true value shows that teardown waited for the job's function to run
        // on to its end and not just for the state.
        ended = true;
    }));
    ASSERT_TRUE(eventually([&] { return context->state.load() == ThreadContext::Asking; }));
    // An exact count, so it also relies on earlier tests leaving no job running.
    EXPECT_EQ(runningJobThreads(), 1);
    waitForJobThreads();
    EXPECT_TRUE(ended);
    EXPECT_EQ(runningJobThreads(), 0);
    // Teardown abandoned the context, which replaced Ask with Stop and released the question that
    // nobody had polled.
    EXPECT_EQ(context->overwriteMode, OverwriteMode::Stop);
    context->join();
}

TEST(ArchiveJobThreads, AFailedStartLeavesTheContextInStateZero) {
    // Fails in the way std::thread does when the system cannot start another thread.
    setThreadLauncher([](std::function<void()>) -> std::thread {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    });
    auto context = std::make_shared<InstallThreadContext>();
    bool ran = false;
    EXPECT_THROW(launchJobThread(context, [&] { ran = true; }), std::system_error);
    // The launcher is shared by all jobs, so the default has to be back before another test starts
    // one. EXPECT_THROW does not leave the test on failure, so this line is still reached.
    setThreadLauncher(nullptr);
    EXPECT_EQ(context->state.load(), ThreadContext::Created);
    EXPECT_FALSE(ran);
    // A launch that throws must not remain in the count of running jobs.
    EXPECT_EQ(runningJobThreads(), 0);
    EXPECT_FALSE(context->pollOnGuiThread());
}

TEST(ArchiveJobThreads, FinishOfAnInstallWithoutCompletionIsAnError) {
    InstallThreadContext context;
    // Calling an empty std::function throws this exception, so a forgotten completion shows up as
    // an error and is not passed over in silence.
    EXPECT_THROW(context.finish(), std::bad_function_call);
    int calls = 0;
    context.onFinished = [&] { ++calls; };
    context.finish();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(context.overwriteMode, OverwriteMode::Stop);
}
