// The engine's double-buffered MIDI event queue. Host threads append to the write side under a
// spin lock held for a copy of five words; at the start of every block the audio thread swaps
// the sides, sorts the events it now owns by time, removes duplicate note pairs, hands every
// chunk its events and keeps the events beyond what the block rendered for the next one.
//
// Two timelines: hosts time events in frames of their block; chunks are rendered on the engine's
// timeline, which runs the latency behind the host's input. The swap moves the host's events the
// block's delay later onto the rendered timeline, so a note sounds as late as the audio comes out;
// the events kept for the next block are already timed there and are not moved again.
//
// Threads: queueMidiEvent from any thread at any time; everything else on the audio thread, in
// the order swap, sort, removeDuplicateNotes, dispatchMidiEvents per chunk, requeueLateMidiEvents,
// then queueLateMidiEvent for events a host adapter still holds for the block.
// The audio thread never waits for the lock: when a producer holds it, the swap is left to the
// next block (the block works with what it has), and events the audio thread cannot append go to
// a fixed inbox that the next swap adds to the read side, so nothing is lost or reordered in time.
// Producers on other threads spin briefly, then yield. Nothing here allocates: the two sides, the
// inbox and the sort's scratch are fixed arrays. Events are held as their five words alone (20
// bytes, not the 32 of an AM_MidiEvent with its table pointer), and a counted sort writes to one
// fixed array: a block's events take few cache lines, also in a host with many instances.
#pragma once

#include "engine/AM_MidiEvent.h"
#include "foundation/AM_FixedQueue.h"

#include <atomic>
#include <cstdint>

class AM_MidiEventChain;

// Told after every dispatch (audio thread): the rendered frame range [start, end), the block's delay
// (a host event at frame t of the block falls on rendered frame t + delay) and the events on the
// read side. The block entry also tells it, with start = end, where the block's rendering ended.
class AM_MidiDispatchListener {
public:
    virtual ~AM_MidiDispatchListener() = default;
    virtual void midiDispatched(std::uint32_t start, std::uint32_t end, std::uint32_t delay, std::int32_t eventCount) = 0;
};

class AM_MidiQueue {
public:
    // An event as the queue holds it.
    struct Event {
        Event() = default;
        explicit Event(const AM_MidiEvent& e)
            : type(e.type), id(e.id), field1(e.field1), field2(e.field2), timestamp(e.timestamp) {}
        std::uint32_t when() const { return static_cast<std::uint32_t>(timestamp); }
        AM_MidiEvent event() const { return AM_MidiEvent(type, id, field1, field2, timestamp); }
        std::int32_t type = 0;
        std::int32_t id = 0;
        float field1 = 0.0f;
        float field2 = 0.0f;
        std::int32_t timestamp = 0;
    };

    static constexpr std::int32_t kCapacity = 3072;  // events per side and block
    static constexpr std::int32_t kInsertionSortMax = 32;
    // Blocks whose events all fall below this many frames are sorted by counting frames.
    static constexpr std::uint32_t kCountingSortFrames = 1024;
    static constexpr std::uint32_t kDuplicateWindow = 128; // frames
    // Slots in front of each side for the events kept from the last block: they go in front of
    // the read side without moving it.
    static constexpr std::int32_t kKeptRoom = 256;

    AM_MidiQueue();
    AM_MidiQueue(const AM_MidiQueue&) = delete;
    AM_MidiQueue& operator=(const AM_MidiQueue&) = delete;

    // Any thread. False (with two log lines) when the write side is full.
    bool queueMidiEvent(const AM_MidiEvent& event);
    // Audio thread: the written side becomes the read side; the new write side is empty. When a
    // producer holds the lock, the written side waits for the next block and the read side holds
    // only the inbox's events. Returns false then. The host's events move delay frames later (a
    // stamp saturates rather than wrap: a very late event stays late); the events kept from the
    // last block come first, as they are.
    bool swapMidiBuffers(std::uint32_t delay = 0);
    // Stable ascending sort of the read side by unsigned timestamp (readBegin may move to the
    // counted array).
    void sortMidiEvents();
    // Marks duplicate note-on/off pairs of the read side as removed; returns the events marked.
    std::int32_t removeDuplicateNotes();
    // Hands the read side's events with start <= timestamp < end to next (offset timestamp - start).
    // Most chunks of most blocks have no event at all: then only the listener is told, and no call.
    void dispatchMidiEvents(std::uint32_t start, std::uint32_t end, AM_MidiEventChain* next,
                            AM_MidiDispatchListener* listener) {
        if (readFirst != readLast) dispatchReadSide(start, end, next, listener);
        else if (listener != nullptr) listener->midiDispatched(start, end, blockDelay, 0);
    }
    // Keeps every read-side event at or beyond frames for the next block, its timestamp reduced by
    // frames (frames: what the block rendered).
    void requeueLateMidiEvents(std::uint32_t frames);
    // Audio thread, after a block: an event for the next block timed on the rendered timeline
    // (frames from where the next block's rendering starts). False (with the log lines) when full.
    bool queueLateMidiEvent(const AM_MidiEvent& event);
    // The delay of the block being rendered (set by the swap).
    std::uint32_t eventDelay() const { return blockDelay; }
    // t moved delay frames later, held at the largest stamp instead of wrapping.
    static std::uint32_t delayedTime(std::uint32_t t, std::uint32_t delay) {
        return t > UINT32_MAX - delay ? UINT32_MAX : t + delay;
    }

    Event* readBegin() { return readFirst; }
    Event* readEnd() { return readLast; }
    std::int32_t readCount() const { return static_cast<std::int32_t>(readLast - readFirst); }
    // Events appended since the last swap (may exceed kCapacity after failed appends).
    std::int32_t pendingCount() const { return writeCursor.load(std::memory_order_relaxed); }

    // Swaps that found the lock taken since construction.
    std::int32_t deferredSwaps() const { return swapsDeferred.load(std::memory_order_relaxed); }

private:
    static constexpr std::size_t kInboxCapacity = 4096;
    void lock();
    bool tryLock(int spins);
    void unlock() { lockWord.store(0, std::memory_order_release); }
    bool append_NoLock(const AM_MidiEvent& event, std::int32_t& slot);
    void logFull(const Event& event, std::int32_t slot);
    // Moves the inbox's events to the end of the read side, delay frames later.
    void takeInbox(std::uint32_t delay);
    // Puts the events kept from the last block in front of the read side.
    void takeKeptEvents();
    void mergeSort(Event* events, std::int32_t count);
    // Stable, into out (count free slots); needs every timestamp below frames.
    void countingSort(const Event* events, std::int32_t count, std::uint32_t frames, Event* out);

    Event sides[2][kKeptRoom + kCapacity]; // each side starts after its kept room
    Event scratch[kCapacity / 2 + 1]; // the left half of a merge
    Event counted[kCapacity];         // the read side after a counting sort
    // Events for the next block on the rendered timeline (audio thread only, no lock).
    Event kept[kCapacity];
    std::int32_t keptCount = 0;
    std::uint32_t blockDelay = 0;
    std::uint16_t frameCounts[kCountingSortFrames + 1] = {};
    Event* readBase = nullptr;
    Event* writeBase = nullptr;
    Event* readFirst = nullptr;
    Event* readLast = nullptr;
    std::atomic<std::int32_t> writeCursor{0}; // slots handed out on the write side, also past its end
    std::atomic<std::int32_t> lockWord{0};    // 0 free, 1 taken
    // Events the audio thread could not append because a producer held the lock.
    AM_FixedQueue<Event, kInboxCapacity> inbox;
    std::atomic<std::int32_t> swapsDeferred{0};
    // dispatchMidiEvents over a read side that holds events.
    void dispatchReadSide(std::uint32_t start, std::uint32_t end, AM_MidiEventChain* next,
                          AM_MidiDispatchListener* listener);
    // Dispatch of a sorted read side in consecutive ranges resumes where the last range ended.
    bool readSorted = false;
    std::int32_t sortedNotes = 0; // notes on the read side the last sort left
    const Event* dispatchCursor = nullptr;
    std::uint32_t dispatchEnd = 0;
};
