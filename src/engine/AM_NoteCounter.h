// Per channel and key counts of note-ons and note-offs as they reach the engine. The voice
// circuit owns the table and registers it with the engine root; the engine's MIDI input keeps
// the counts on the thread that delivers the event, without a lock.
#pragma once

#include <cstdint>

struct AM_NoteRecord {
    std::int16_t noteOns[128] = {};
    std::int16_t noteOffs[128] = {};
    std::int32_t heldNotes = 0;
    std::uint8_t noteOffSeen = 0;
    std::uint8_t noteOnSeen = 0;
    std::uint8_t allReleased = 0;
    std::uint8_t suppressAllReleased = 0;
};

struct AM_NoteCounter {
    static constexpr int kChannels = 16;
    AM_NoteRecord channels[kChannels];

    // A note-on (velocity not 0) or a note-off. The caller has checked 0 <= channel < 16 and
    // 0 <= key < 128. A note-off for a key with no unmatched note-on changes nothing.
    void count(std::int32_t channel, std::int32_t key, bool noteOn) {
        AM_NoteRecord& r = channels[channel];
        if (noteOn) {
            ++r.noteOns[key];
            ++r.heldNotes;
            r.noteOnSeen = 1;
            return;
        }
        if (r.noteOffs[key] >= r.noteOns[key]) return;
        ++r.noteOffs[key];
        --r.heldNotes;
        r.noteOffSeen = 1;
        if (r.heldNotes == 0 && r.suppressAllReleased == 0) r.allReleased = 1;
    }
};
