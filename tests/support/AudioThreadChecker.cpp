// The checker's record: a fixed table the violation hook fills without allocating or locking.
#include "support/AudioThreadChecker.h"

#include <atomic>
#include <gtest/gtest.h>

namespace {

constexpr int kMaxRecorded = 64;
const char* recorded[kMaxRecorded];
std::atomic<int> recordedCount{0};

// Runs inside operator new and delete, so it stores just the pointer; the text must live until
// finish(). fetch_add gives concurrent callers different slots, and calls beyond the table are
// only counted.
void record(const char* call) {
    const int n = recordedCount.fetch_add(1, std::memory_order_relaxed);
    if (n < kMaxRecorded) recorded[n] = call;
}

// Tries are kept apart because finish() reports them without failing the test.
const char* triedCalls[kMaxRecorded];
std::atomic<int> triedCount{0};

void recordTry(const char* call) {
    const int n = triedCount.fetch_add(1, std::memory_order_relaxed);
    if (n < kMaxRecorded) triedCalls[n] = call;
}

} // namespace

namespace ktest {

// Counts are cleared and hooks set before the scope opens, so its first call is already recorded.
// The tables are shared, so checkers must not overlap.
AudioThreadChecker::AudioThreadChecker() {
    recordedCount.store(0);
    triedCount.store(0);
    AM_AudioThread::setViolationHook(&record);
    AM_AudioThread::setTryHook(&recordTry);
    scope_.emplace();
}

AudioThreadChecker::~AudioThreadChecker() {
    finish();
}

// Closes the scope first, since filling the vectors allocates. The destructor's repeat call
// returns at once.
void AudioThreadChecker::finish() {
    if (finished_) return;
    finished_ = true;
    scope_.reset();
    AM_AudioThread::setViolationHook(nullptr);
    AM_AudioThread::setTryHook(nullptr);
    const int tried = triedCount.load();
    tryCount_ = tried;
    for (int i = 0; i < tried && i < kMaxRecorded; ++i)
        tries_.emplace_back(triedCalls[i]);
    const int n = recordedCount.load();
    for (int i = 0; i < n && i < kMaxRecorded; ++i)
        calls_.emplace_back(recorded[i]);
    for (const std::string& call : calls_)
        ADD_FAILURE() << "audio thread called " << call;
    // With 70 calls, 64 are named and 6 summed up.
    if (n > kMaxRecorded) ADD_FAILURE() << "and " << (n - kMaxRecorded) << " further forbidden calls";
}

} // namespace ktest
