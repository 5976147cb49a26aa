// The engine counts notes on the delivering thread while the audio thread lowers the counts: no
// count may be lost between them.
#include "voices/VoiceCircuitRig.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

TEST(VoiceCircuit_NoteCountOpsThreads, CountsFromTheHostAndEndsOnTheAudioThreadBalance) {
    ktest::VoiceRig rig;
    ktest::LogCapture log;
    AM_NoteCounter& table = rig.vc->getNoteCounter().table();
    // Makes sure the table used below is the one the engine counts in, or the balance would prove
    // nothing about it.
    ASSERT_EQ(rig.engine.getNoteCounter(), &table);
    constexpr int kNotes = 3000;
    std::atomic<bool> done{false};
    std::thread host([&] {
        for (int i = 0; i < kNotes; ++i) {
            // Cycles through keys 60 to 63, so each gets 750 of the 3000 notes and the two threads
            // keep meeting on the same counters.
            const std::int32_t key = 60 + i % 4;
            table.count(2, key, true);
            table.count(2, key, false);
        }
        done.store(true);
    });
    {
        AM_AudioThread::Scope audio;
        while (!done.load())
            rig.vc->reportNoteEnds();
    }
    host.join();
    // Ends counted after the loop's last pass are still pending when done is seen, so one more
    // pass collects them.
    rig.vc->reportNoteEnds();
    const AM_NoteRecord& r = table.channels[2];
    for (std::int32_t key = 60; key < 64; ++key) {
        EXPECT_EQ(r.pressed[key], 0) << key;
        EXPECT_EQ(r.pendingEnd[key], 0) << key;
    }
    EXPECT_EQ(r.pressedTotal, 0);
    EXPECT_EQ(r.endsPending, 0);
}
