// The arpeggiator's note store: note lengths, pool exhaustion and time stamps.
#include "voices/note_scheduler.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace {

// Event nodes with a note, as "key/velocity@time".
std::vector<std::string> schedulerEvents(const note_scheduler& s) {
    // Nodes with key -1 carry no note and are skipped. The result follows the list's order, so the
    // tests search it instead of relying on positions.
    std::vector<std::string> out;
    for (const note_scheduler::Node* n = s.events().head; n != nullptr; n = n->next)
        if (n->key != -1)
            out.push_back(std::to_string(n->key) + "/" + std::to_string(n->velocity) + "@" +
                          std::to_string(n->time));
    return out;
}

} // namespace

TEST(note_scheduler, ANoteLastsAtLeast128TimeUnits) {
    note_scheduler s;
    s.putEvent(60, 100, 5);
    s.putEvent(60, 0, 15);
    s.putEvent(62, 90, 20);
    s.putEvent(62, 0, 400); // long enough already
    const std::vector<std::string> got = schedulerEvents(s);
    ASSERT_EQ(got.size(), 4u);
    // The release came only 10 units after the press at 5, so it is moved to 5 + 128 = 133. Key 62
    // lasted 380 units and keeps its release at 400.
    EXPECT_NE(std::find(got.begin(), got.end(), "60/0@133"), got.end());
    EXPECT_NE(std::find(got.begin(), got.end(), "62/0@400"), got.end());
    EXPECT_EQ(s.pressCountOf(60), 0);
}

TEST(note_scheduler, TheSixtyFifthHeldNoteFindsNoNodeAndIsDropped) {
    note_scheduler s;
    // Keys 1 to 65 are pressed at times 0 to 64 without a release, so the first 64 take every node
    // and key 65 is left without one.
    for (int k = 0; k < 65; ++k)
        s.putEvent(k + 1, 100, static_cast<std::uint32_t>(k));
    EXPECT_EQ(s.countEvents(), 64);
    const std::vector<std::string> got = schedulerEvents(s);
    EXPECT_EQ(std::find(got.begin(), got.end(), "65/100@64"), got.end());
    EXPECT_EQ(s.pressCountOf(65), 1); // counted, though not stored
    // A note-off with every node taken replaces its own note-on.
    s.putEvent(3, 0, 70);
    EXPECT_EQ(s.countEvents(), 63);
    s.reset();
    EXPECT_EQ(s.countEvents(), 0);
    // reset() must clear the press counts too, including that of key 65, which had a count but no
    // node.
    EXPECT_EQ(s.pressCountOf(65), 0);
    EXPECT_EQ(s.getPedal(), 0);
}

TEST(note_scheduler, TimeGoingBackwardsIsLoggedAndAccepted) {
    ktest::LogCapture log;
    note_scheduler s;
    s.putEvent(60, 100, 300);
    s.putEvent(61, 100, 12);
    EXPECT_TRUE(log.contains("note_scheduler::putEvent lastTimeSlice 300 > inTimeStamp 12")) << log.joined();
    // The earlier stamp becomes the new last time, so the next event at 13 counts as going
    // forward.
    EXPECT_EQ(s.getLastTimeSlice(), 12u);
    EXPECT_EQ(s.countEvents(), 2);
    s.putEvent(200, 100, 13); // outside the key tables: ignored
    s.putEvent(-1, 0, 14);
    EXPECT_EQ(s.countEvents(), 2);
}

TEST(note_scheduler, ANoteOffWithoutItsNoteOnIsNotStored) {
    note_scheduler s;
    // The store is fresh, so key 60 has no press that this release could end.
    s.putEvent(60, 0, 10);
    EXPECT_EQ(s.countEvents(), 0);
}
