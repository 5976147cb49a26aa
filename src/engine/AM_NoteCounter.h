// Per channel and key counts of note-ons and note-offs as they reach the engine, kept so that the
// host can be told when a note has really ended. The voice circuit owns the table and registers
// it with the engine root; the engine's MIDI input counts on the thread that delivers the event,
// the circuit lowers the counts on the audio thread. Every change is an atomic read-modify-write,
// so neither side loses a count.
#pragma once

#include <atomic>
#include <cstdint>

// The side that knows which voices still sound a key and tells the host about an ended note.
class iNoteCountOperator {
public:
    virtual ~iNoteCountOperator() = default;
    virtual std::int32_t countSounding(std::int32_t channel, std::int32_t key) = 0;
    virtual void reportEnd(std::int32_t channel, std::int32_t key) = 0;
};

struct AM_NoteRecord {
    std::int16_t pressed[128] = {};    // note-ons not yet ended
    std::int16_t pendingEnd[128] = {}; // note-offs not yet reported
    std::int32_t pressedTotal = 0;
    std::uint8_t endsPending = 0;
    std::uint8_t noteOnSeen = 0;
    std::uint8_t allReleased = 0;
    std::uint8_t disabled = 0; // 1: allReleased is never set
    iNoteCountOperator* noteOperator = nullptr;
    std::uint16_t channel = 0;
};

struct AM_NoteCounter {
    static constexpr int kChannels = 16;
    AM_NoteRecord channels[kChannels];
    // 1 once a channel's endsPending may have been set since the lowering side last took this
    // flag: most chunks end no note, and one flag is read instead of sixteen.
    std::uint8_t anyEndsPending = 0;

    template <typename T> static T load(T& field) {
        return std::atomic_ref<T>(field).load(std::memory_order_acquire);
    }
    template <typename T> static void store(T& field, T value) {
        std::atomic_ref<T>(field).store(value, std::memory_order_release);
    }
    template <typename T> static T add(T& field, T delta) {
        return static_cast<T>(std::atomic_ref<T>(field).fetch_add(delta, std::memory_order_acq_rel) + delta);
    }

    // A note-on (velocity not 0) or a note-off. The caller has checked 0 <= channel < 16 and
    // 0 <= key < 128. A note-off for a key with no unmatched note-on changes nothing.
    void count(std::int32_t channel, std::int32_t key, bool noteOn) {
        AM_NoteRecord& r = channels[channel];
        if (noteOn) {
            add<std::int16_t>(r.pressed[key], 1);
            add<std::int32_t>(r.pressedTotal, 1);
            store<std::uint8_t>(r.noteOnSeen, 1);
            return;
        }
        // Claim one unmatched note-on. The lowering side takes pendingEnd down before pressed, so
        // reading pressed first never sees fewer unmatched note-ons than there are.
        std::atomic_ref<std::int16_t> ends(r.pendingEnd[key]);
        for (;;) {
            const std::int16_t on = load(r.pressed[key]);
            std::int16_t seen = ends.load(std::memory_order_acquire);
            if (seen >= on) return;
            if (ends.compare_exchange_weak(seen, static_cast<std::int16_t>(seen + 1),
                                           std::memory_order_acq_rel))
                break;
        }
        const std::int32_t left = add<std::int32_t>(r.pressedTotal, -1);
        store<std::uint8_t>(r.endsPending, 1);
        store<std::uint8_t>(anyEndsPending, 1);
        if (left == 0 && load(r.disabled) == 0) store<std::uint8_t>(r.allReleased, 1);
    }

    // All notes off (CC 123) on a channel (0 <= channel < 16): each of its note-ons not yet
    // matched counts as ended by a note-off, so the host hears of every note it silences.
    void countAllOff(std::int32_t channel) {
        AM_NoteRecord& r = channels[channel];
        for (std::int32_t key = 0; key < 128; ++key)
            while (load(r.pendingEnd[key]) < load(r.pressed[key]))
                count(channel, key, false);
    }
};
