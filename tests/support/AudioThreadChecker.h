// Proves that a stretch of code run as the audio thread allocates nothing, waits for none of our
// locks and writes no log file: while a checker is alive, its thread has the audio-thread marker
// open, and operator new/delete (every form, aligned ones too), the tracked allocator, the log
// sink's file path and our blocking locks are recorded by name. finish() (or the destructor)
// closes the marker and fails the test once per recorded call, naming it. The locks the stretch
// only tried are recorded apart, without failing it: tries() names them.
//
// Keep gtest assertions outside the checked stretch: a failing one allocates.
#pragma once

#include "foundation/AM_AudioThread.h"

#include <optional>
#include <string>
#include <vector>

namespace ktest {

class AudioThreadChecker {
public:
    AudioThreadChecker();
    ~AudioThreadChecker();
    AudioThreadChecker(const AudioThreadChecker&) = delete;
    AudioThreadChecker& operator=(const AudioThreadChecker&) = delete;

    // Ends the check and reports; the recorded calls stay readable.
    void finish();
    // The forbidden calls made so far (read after finish()).
    const std::vector<std::string>& calls() const { return calls_; }
    // The locks tried, one name per try, the first 64 (read after finish()).
    const std::vector<std::string>& tries() const { return tries_; }
    // How many tries there were in all (read after finish()).
    int tryCount() const { return tryCount_; }

    // Called by the test executable's operators new and delete.
    static void noteAllocation(const char* call) { AM_AudioThread::forbid(call); }

private:
    std::optional<AM_AudioThread::Scope> scope_;
    std::vector<std::string> calls_;
    std::vector<std::string> tries_;
    int tryCount_ = 0;
    bool finished_ = false;
};

} // namespace ktest
