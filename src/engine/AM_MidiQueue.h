// The engine's double-buffered MIDI event queue. Host threads append to the write side under a
// spin lock held for a copy of five words; at the start of every block the audio thread swaps
// the sides, sorts the events it now owns by time, removes duplicate note pairs, hands every
// chunk its events and queues the events beyond the block again for the next one.
//
// Threads: queueMidiEvent from any thread at any time; everything else on the audio thread, in
// the order swap, sort, removeDuplicateNotes, dispatchMidiEvents per chunk, requeueLateMidiEvents.
// The audio thread never waits for the lock: when a producer holds it, the swap is left to the
// next block (the block works with what it has), and events the audio thread cannot append go to
// a fixed inbox that the next swap adds to the read side, so nothing is lost or reordered in time.
// Producers on other threads spin briefly, then yield. Nothing here allocates: the two sides, the
// inbox and the sort's scratch are fixed arrays.
#pragma once

#include "engine/AM_MidiEvent.h"
#include "foundation/AM_FixedQueue.h"

#include <atomic>
#include <cstdint>

class AM_MidiEventChain;

// Told after every dispatch (audio thread): the frame range and the events on the read side.
class AM_MidiDispatchListener {
public:
    virtual ~AM_MidiDispatchListener() = default;
    virtual void midiDispatched(std::uint32_t start, std::uint32_t end, std::int32_t eventCount) = 0;
};

class AM_MidiQueue {
public:
    static constexpr std::int32_t kCapacity = 3072;  // events per side and block
    static constexpr std::int32_t kInsertionSortMax = 32;
    // Blocks whose events all fall below this many frames are sorted by counting frames.
    static constexpr std::uint32_t kCountingSortFrames = 1024;
    static constexpr std::uint32_t kDuplicateWindow = 128; // frames

    AM_MidiQueue();
    AM_MidiQueue(const AM_MidiQueue&) = delete;
    AM_MidiQueue& operator=(const AM_MidiQueue&) = delete;

    // Any thread. False (with two log lines) when the write side is full.
    bool queueMidiEvent(const AM_MidiEvent& event);
    // Audio thread: the written side becomes the read side; the new write side is empty. When a
    // producer holds the lock, the written side waits for the next block and the read side holds
    // only the inbox's events. Returns false then.
    bool swapMidiBuffers();
    // Stable ascending sort of the read side by unsigned timestamp, within the side (readBegin may
    // move up).
    void sortMidiEvents();
    // Marks duplicate note-on/off pairs of the read side as removed; returns the events marked.
    std::int32_t removeDuplicateNotes();
    // Hands the read side's events with start <= timestamp < end to next (offset timestamp - start).
    void dispatchMidiEvents(std::uint32_t start, std::uint32_t end, AM_MidiEventChain* next,
                            AM_MidiDispatchListener* listener);
    // Queues again every read-side event at or beyond frames, its timestamp reduced by frames.
    void requeueLateMidiEvents(std::uint32_t frames);

    AM_MidiEvent* readBegin() { return readFirst; }
    AM_MidiEvent* readEnd() { return readLast; }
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
    void logFull(const AM_MidiEvent& event, std::int32_t slot);
    // Moves the inbox's events to the end of the read side.
    void takeInbox();
    void mergeSort(AM_MidiEvent* events, std::int32_t count);
    // Stable, into out (count free slots); needs every timestamp below frames.
    void countingSort(const AM_MidiEvent* events, std::int32_t count, std::uint32_t frames, AM_MidiEvent* out);

    AM_MidiEvent sides[2][kCapacity];
    AM_MidiEvent scratch[kCapacity / 2 + 1]; // the left half of a merge
    std::uint16_t frameCounts[kCountingSortFrames + 1] = {};
    AM_MidiEvent* readBase = nullptr;
    AM_MidiEvent* writeBase = nullptr;
    AM_MidiEvent* readFirst = nullptr;
    AM_MidiEvent* readLast = nullptr;
    std::atomic<std::int32_t> writeCursor{0}; // slots handed out on the write side, also past its end
    std::atomic<std::int32_t> lockWord{0};    // 0 free, 1 taken
    // Events the audio thread could not append because a producer held the lock.
    AM_FixedQueue<AM_MidiEvent, kInboxCapacity> inbox;
    std::atomic<std::int32_t> swapsDeferred{0};
    // Dispatch of a sorted read side in consecutive ranges resumes where the last range ended.
    bool readSorted = false;
    const AM_MidiEvent* dispatchCursor = nullptr;
    std::uint32_t dispatchEnd = 0;
};
