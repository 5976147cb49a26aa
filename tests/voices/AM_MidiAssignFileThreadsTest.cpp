// Threads meeting at the assignment file (also run under ThreadSanitizer: ctest -L tsan in a TSan build).
#include "foundation/AM_PreferencesAudio.h"
#include "voices/AM_MidiAssignMap.h"

#include "support/FakeInterCom.h"
#include "support/MidiAssignFixture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

const std::filesystem::path kThreadsGolden =
    std::filesystem::path(KORVANE_FIXTURES_DIR) / "midiassign/full.midiassign.txt";

// Releases all waiting threads at once, so that their writes really overlap.
class ThreadsStartLine {
public:
    // The count must equal the number of threads that call arrive(); with a larger one they would
    // spin forever.
    explicit ThreadsStartLine(int threads) : waiting(threads) {}
    // Works once only: the count stays at 0 after the release, so each round of a test needs a new
    // object.
    void arrive() {
        waiting.fetch_sub(1);
        while (waiting.load() > 0)
            std::this_thread::yield();
    }

private:
    std::atomic<int> waiting;
};

} // namespace

TEST(MidiAssignFileThreads, TwoWritersLeaveOneCompleteFileAndCountTwice) {
    ktest::FakeParameterProvider provider;
    ktest::addFixtureInstrument(provider);
    // The two maps produce different texts, so a file mixed from both writers matches neither
    // expected string.
    MidiAssignMap full, small;
    ktest::fillFixtureMap(full);
    small.appendAssignment(ktest::fixtureRow(1, 7, 3, 1, 0, 2, 0));
    ktest::TempDir dir;
    const std::filesystem::path file = dir / "com.tavr.Korvane.midiassign.txt";
    const std::string fullText = ktest::readFile(kThreadsGolden);
    const std::string smallText =
        "// Global MidiCC Map\n\n\n1:7=FLT1:Reso, normal, 0, Continuous7bit, No //Filter 1:Resonance\n";

    // Whether the writes collide is a matter of timing, hence the repeated rounds.
    for (int round = 0; round < 20; ++round) {
        // The change count is static and other writes raise it too, so only its growth is
        // compared.
        int32_t before = MidiAssignMap::getChangeCount();
        ThreadsStartLine start(2);
        // Each flag is written by one thread and read after the joins, so neither has to be
        // atomic.
        bool okA = false, okB = false;
        std::thread a([&] {
            start.arrive();
            okA = MidiAssignMap::writeFile(file, full, &provider);
        });
        std::thread b([&] {
            start.arrive();
            okB = MidiAssignMap::writeFile(file, small, &provider);
        });
        a.join();
        b.join();
        ASSERT_TRUE(okA && okB);
        EXPECT_EQ(MidiAssignMap::getChangeCount(), before + 2);
        // Either writer may finish last, so both complete texts are accepted.
        std::string text = ktest::readFile(file);
        ASSERT_TRUE(text == fullText || text == smallText) << "round " << round << ":\n" << text;
    }
}

TEST(MidiAssignFileThreads, EditorCommandsWhileTheFileIsReadAndWrittenDoNotDeadlock) {
    ktest::FakeParameterProvider provider;
    ktest::addFixtureInstrument(provider);
    ktest::TempDir dir;
    AM_ProductRecord product;
    product.maker = "tavr";
    product.product = "Korvane";
    AM_PreferencesAudio prefs(product);
    prefs.setSupportFolder(dir.path());
    // This is the map the ADD, CHANGED and DELETED commands below edit through prefs, as the final
    // row count shows.
    MidiAssignMap& engineMap = MidiAssignMap::obtain(prefs);
    ktest::FakeInterCom intercom;
    const std::filesystem::path file = *MidiAssignMap::getFilePath(dir.path(), "tavr", "Korvane");

    ThreadsStartLine start(3);
    std::thread editor([&] {
        start.arrive();
        // Each round adds a row before it changes or deletes row 0, so that row exists for both
        // commands. Only odd rounds delete: 100 additions less 50 deletions leave 50 rows.
        for (int i = 0; i < 100; ++i) {
            prefs.receiveCom("ADD_MIDI_ASSIGN", "1:74=FLT1:Cutoff, normal, 0, Continuous7bit, No", &intercom,
                             &provider);
            prefs.receiveCom("SINGLE_MIDI_ASSIGN_CHANGED", "0->2:75=OSC1:Tune, fine, 0, Encoder64, No",
                             &intercom, &provider);
            if (i % 2) prefs.receiveCom("SINGLE_MIDI_ASSIGN_DELETED", "0", &intercom, &provider);
        }
    });
    std::thread engine([&] {
        start.arrive();
        for (int i = 0; i < 100; ++i) {
            MidiAssignMap::writeFile(file, engineMap, &provider);
            engineMap.removeParameter(-5); // matches nothing; takes the map's lock
            engineMap.lock();
            engineMap.row(0).encoderRemainder = i; // an in-place edit, as MIDI input does
            engineMap.unlock();
        }
    });
    // The view reads into a map of its own, so it meets the other threads at the file and the
    // static change count, not at the engine's rows.
    std::thread view([&] {
        start.arrive();
        MidiAssignMap editorMap;
        for (int i = 0; i < 100; ++i) {
            MidiAssignMap::readFile(file, editorMap, &provider);
            (void)MidiAssignMap::getChangeCount();
        }
    });
    // There is no timeout here: a deadlock shows up as a join that does not return.
    editor.join();
    engine.join();
    view.join();

    EXPECT_EQ(engineMap.getNumberOfMIDIassigns(), 50);
    // The engine thread's last write may have come before the editor's last commands, so the file
    // is written again before its rows are counted.
    MidiAssignMap::writeFile(file, engineMap, &provider);
    MidiAssignMap readBack;
    ASSERT_TRUE(MidiAssignMap::readFile(file, readBack, &provider));
    EXPECT_EQ(readBack.getNumberOfMIDIassigns(), 50);
}
