// The engine's MIDI event queue. Host threads append to a fixed lock-free queue; at the start of
// every block the audio thread moves what they appended to its read side ("the swap"), sorts the
// events it now owns by time, removes duplicate note pairs, hands every chunk its events and keeps
// the events beyond what the block rendered for the next one.
//
// Two timelines: hosts time events in frames of their block; chunks are rendered on the engine's
// timeline, which runs the latency behind the host's input. The swap moves the host's events the
// block's delay later onto the rendered timeline, so a note sounds as late as the audio comes out;
// the events kept for the next block are already timed there and are not moved again.
//
// Threads: queueMidiEvent from any thread at any time; everything else on the audio thread, in
// the order swap, sort, removeDuplicateNotes, dispatchMidiEvents per chunk, requeueLateMidiEvents,
// then queueLateMidiEvent for events a host adapter still holds for the block.
// Nobody takes or tries a lock: the host threads' events and the audio thread's own go to two
// fixed queues, each in the order queued; the swap takes the host threads' first, then the audio
// thread's. A host event whose producer is still writing it when the swap comes (and everything
// queued behind it) waits for the next block, so nothing is lost or reordered in time.
// Nothing here allocates: the queues, the read side and the sort's scratch are fixed arrays.
// Events are held as their five words alone (20 bytes, not the 32 of an AM_MidiEvent with its
// table pointer), and a counted sort writes to one fixed array: a block's events take few cache
// lines, also in a host with many instances.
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
    virtual void midiDispatched(std::uint32_t start, std::uint32_t end, std::uint32_t delay,
                                std::int32_t eventCount) = 0;
    // Whether the dispatches of the block's frames before end would apply nothing (false: perhaps
    // something), asked after the block's first dispatch.
    virtual bool quietUntil(std::uint32_t /*end*/) const { return false; }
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

    static constexpr std::int32_t kCapacity = 3072; // events per side and block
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

    // Any thread. False (with two log lines) when kCapacity host events (or, from the audio thread,
    // the inbox's capacity) wait for the next swap.
    bool queueMidiEvent(const AM_MidiEvent& event);
    // Audio thread: the read side becomes the host threads' events queued since the last swap,
    // then the audio thread's own. Returns false when a host event was still being written (it
    // and those behind it wait for the next block). The queued events move delay frames later (a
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
        if (readFirst != readLast)
            dispatchReadSide(start, end, next, listener);
        else if (listener != nullptr)
            listener->midiDispatched(start, end, blockDelay, 0);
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
    // Host events queued and not yet taken by a swap (at most kCapacity).
    std::int32_t pendingCount() const { return hostCount.load(std::memory_order_relaxed); }

    // Swaps that left a host event still being written for the next block, since construction.
    std::int32_t deferredSwaps() const { return swapsDeferred.load(std::memory_order_relaxed); }

private:
    static constexpr std::size_t kInboxCapacity = 4096;
    static_assert(kInboxCapacity >= kCapacity, "every admitted host event has its slot");
    void logFull(const Event& event, std::int32_t slot);
    // Moves a queue's events to the end of the read side, delay frames later; returns how many.
    std::int32_t takeQueued(AM_FixedQueue<Event, kInboxCapacity>& from, std::uint32_t delay);
    // Puts the events kept from the last block in front of the read side.
    void takeKeptEvents();
    void mergeSort(Event* events, std::int32_t count);
    // Stable, into out (count free slots); needs every timestamp below frames.
    void countingSort(const Event* events, std::int32_t count, std::uint32_t frames, Event* out);

    Event side[kKeptRoom + kCapacity]; // the read side starts after its kept room
    Event scratch[kCapacity / 2 + 1];  // the left half of a merge
    Event counted[kCapacity];          // the read side after a counting sort
    // Events for the next block on the rendered timeline (audio thread only, no lock).
    Event kept[kCapacity];
    std::int32_t keptCount = 0;
    std::uint32_t blockDelay = 0;
    std::uint16_t frameCounts[kCountingSortFrames + 1] = {};
    Event* readBase = nullptr;
    Event* readFirst = nullptr;
    Event* readLast = nullptr;
    // The host threads' events, and how many of them are admitted (queued or being queued).
    AM_FixedQueue<Event, kInboxCapacity> hostEvents;
    std::atomic<std::int32_t> hostCount{0};
    // The events the audio thread queued (its only producer and consumer).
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
