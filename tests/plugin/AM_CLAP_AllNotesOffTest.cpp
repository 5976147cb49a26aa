// All notes off (MIDI CC 123) through a CLAP host: the notes it silences end for the host too.
#include "ClapTestHost.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

namespace {

using ChannelKey = std::pair<int, int>;

// Blocks of 512 frames until every expected note has ended or ten seconds have passed; the
// NOTE_END events seen, by channel and key.
std::multiset<ChannelKey> endsWithin10s(ctest::TestHost& host, ctest::InputEvents& first,
                                        std::size_t expected) {
    std::multiset<ChannelKey> ends;
    ctest::InputEvents none;
    for (int block = 0; block < 48000 * 10 / 512 && ends.size() < expected; ++block) {
        ctest::OutputEvents out;
        host.process(512, block == 0 ? &first : &none, &out);
        for (const ctest::EventSlot& e : out.events)
            if (e.header.type == CLAP_EVENT_NOTE_END) ends.insert({e.note.channel, e.note.key});
    }
    // A little longer: nothing more may end.
    for (int block = 0; block < 20; ++block) {
        ctest::OutputEvents out;
        host.process(512, &none, &out);
        for (const ctest::EventSlot& e : out.events)
            if (e.header.type == CLAP_EVENT_NOTE_END) ends.insert({e.note.channel, e.note.key});
    }
    return ends;
}

} // namespace

TEST(AM_CLAP_AllNotesOff, EndsEveryNoteOfItsChannelAndNoOther) {
    ctest::TestHost host;
    host.ready();
    ctest::InputEvents on;
    on.note(CLAP_EVENT_NOTE_ON, 0, 0, 60, 0.8);
    on.note(CLAP_EVENT_NOTE_ON, 10, 0, 64, 0.8);
    on.note(CLAP_EVENT_NOTE_ON, 20, 1, 67, 0.8);
    ctest::OutputEvents started;
    host.process(512, &on, &started);
    EXPECT_EQ(started.count(CLAP_EVENT_NOTE_END), 0);

    ctest::InputEvents allOff;
    allOff.midi(5, 0xB0, 123, 0); // channel 1 of MIDI, CLAP channel 0
    EXPECT_EQ(endsWithin10s(host, allOff, 2), (std::multiset<ChannelKey>{{0, 60}, {0, 64}}));

    // The note of the other channel still ends by its own note-off, once.
    ctest::InputEvents off;
    off.note(CLAP_EVENT_NOTE_OFF, 0, 1, 67, 0.0);
    EXPECT_EQ(endsWithin10s(host, off, 1), (std::multiset<ChannelKey>{{1, 67}}));
}
