// Double-buffered MIDI queue: appends, swap, in-place stable sort, duplicate removal, dispatch.
#include "engine/AM_MidiQueue.h"

#include "foundation/AM_AudioThread.h"
#include "foundation/AM_Log.h"
#include "params/AM_EventChains.h"

#include <algorithm>
#include <iterator>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

AM_MidiQueue::AM_MidiQueue() : readBase(side + kKeptRoom), readFirst(readBase), readLast(readBase) {}

void AM_MidiQueue::logFull(const Event& event, std::int32_t slot) {
    const int distance = (kCapacity - std::min(slot, kCapacity)) * static_cast<int>(sizeof(AM_MidiEvent));
    AM_printMessage("BAD! difference between write and after-write pointer %d", distance);
    AM_printMessage("AM_MidiEvent( type %d, id %d, field1 %f, field2 %f, timestamp %d ) ", event.type,
                    event.id, event.field1, event.field2, event.timestamp);
}

bool AM_MidiQueue::queueMidiEvent(const AM_MidiEvent& event) {
    if (AM_AudioThread::isCurrent()) {
        // The audio thread's events go to the inbox alone, in the order queued.
        if (inbox.tryPush(Event(event))) return true;
        logFull(Event(event), kCapacity);
        return false;
    }
    // A slot is admitted first, so that no more than a read side's worth waits.
    const std::int32_t slot = hostCount.fetch_add(1, std::memory_order_relaxed);
    if (slot >= kCapacity || !hostEvents.tryPush(Event(event))) {
        hostCount.fetch_sub(1, std::memory_order_relaxed);
        logFull(Event(event), slot);
        return false;
    }
    return true;
}

bool AM_MidiQueue::swapMidiBuffers(std::uint32_t delay) {
    blockDelay = delay;
    readSorted = false; // the new read side is sorted again before it is dispatched
    readFirst = readLast = readBase;
    bool complete = true;
    // Nothing queued since the last swap (most blocks): no queue is touched.
    if (hostCount.load(std::memory_order_relaxed) != 0) {
        const std::int32_t taken = takeQueued(hostEvents, delay);
        // Admitted events still being written stay, with those behind them, for the next block.
        complete = hostCount.fetch_sub(taken, std::memory_order_relaxed) == taken;
        if (!complete && hostEvents.size() != 0) swapsDeferred.fetch_add(1, std::memory_order_relaxed);
    }
    // An empty inbox yields nothing: a push not yet begun, as one still being written, waits for
    // the next swap either way.
    if (!inbox.empty()) takeQueued(inbox, delay);
    if (keptCount != 0) takeKeptEvents();
    return complete;
}

std::int32_t AM_MidiQueue::takeQueued(AM_FixedQueue<Event, kInboxCapacity>& from, std::uint32_t delay) {
    Event* limit = readBase + kCapacity;
    Event* const first = readLast;
    Event event;
    while (readLast < limit && from.tryPop(event)) {
        event.timestamp = static_cast<std::int32_t>(delayedTime(event.when(), delay));
        *readLast++ = event;
    }
    return static_cast<std::int32_t>(readLast - first);
}

void AM_MidiQueue::takeKeptEvents() {
    // They were queued before anything of this block, so they go first among equal stamps.
    const std::int32_t room = kCapacity - readCount();
    const std::int32_t taken = std::min(keptCount, room);
    if (taken > 0 && readFirst - (readBase - kKeptRoom) >= taken) {
        readFirst -= taken;
        std::copy(kept, kept + taken, readFirst);
    } else if (taken > 0) {
        std::move_backward(readFirst, readLast, readLast + taken);
        std::copy(kept, kept + taken, readFirst);
        readLast += taken;
    }
    for (std::int32_t i = taken; i < keptCount; ++i)
        logFull(kept[i], kCapacity);
    keptCount = 0;
}

void AM_MidiQueue::mergeSort(Event* events, std::int32_t count) {
    if (count <= kInsertionSortMax) {
        for (std::int32_t i = 1; i < count; ++i) {
            const Event moving = events[i];
            std::int32_t j = i;
            for (; j > 0 && events[j - 1].when() > moving.when(); --j)
                events[j] = events[j - 1];
            events[j] = moving;
        }
        return;
    }
    const std::int32_t left = count / 2;
    mergeSort(events, left);
    mergeSort(events + left, count - left);
    if (events[left - 1].when() <= events[left].when()) return; // already in order
    std::copy(events, events + left, scratch);
    // Merge scratch[0..left) with events[left..count) into events; ties take the left (earlier) one.
    std::int32_t a = 0, b = left, out = 0;
    while (a < left && b < count) {
        if (events[b].when() < scratch[a].when())
            events[out++] = events[b++];
        else
            events[out++] = scratch[a++];
    }
    while (a < left)
        events[out++] = scratch[a++];
}

void AM_MidiQueue::countingSort(const Event* events, std::int32_t count, std::uint32_t frames, Event* out) {
    std::fill(frameCounts, frameCounts + frames + 1, std::uint16_t(0));
    for (std::int32_t i = 0; i < count; ++i)
        ++frameCounts[events[i].when() + 1];
    // The running sum stays in a register: reading back the entry just written would put a store
    // and a load into every step of the chain. Eight counts at a time where the vector unit has
    // them (sums modulo 2^16 either way).
    std::uint16_t sum = 0;
    std::uint32_t f = 1;
#if defined(__SSE2__)
    __m128i carry = _mm_setzero_si128(); // the sum so far, in every lane
    for (; f + 8 <= frames + 1; f += 8) {
        auto* at = reinterpret_cast<__m128i*>(frameCounts + f);
        __m128i x = _mm_loadu_si128(at);
        x = _mm_add_epi16(x, _mm_slli_si128(x, 2));
        x = _mm_add_epi16(x, _mm_slli_si128(x, 4));
        x = _mm_add_epi16(x, _mm_slli_si128(x, 8));
        x = _mm_add_epi16(x, carry);
        _mm_storeu_si128(at, x);
        const __m128i last = _mm_shufflehi_epi16(x, _MM_SHUFFLE(3, 3, 3, 3));
        carry = _mm_unpackhi_epi64(last, last);
    }
    if (f > 1) sum = frameCounts[f - 1];
#endif
    for (; f <= frames; ++f) {
        sum = static_cast<std::uint16_t>(sum + frameCounts[f]);
        frameCounts[f] = sum;
    }
    for (std::int32_t i = 0; i < count; ++i)
        out[frameCounts[events[i].when()]++] = events[i];
}

void AM_MidiQueue::sortMidiEvents() {
    const std::int32_t count = readCount();
    // Hosts mostly deliver events in order; a scrambled block of events within a few hundred
    // frames is counted into place, which costs far less than moving events through a merge.
    std::uint32_t latest = 0;
    bool ordered = true;
    std::int32_t notes = 0; // for removeDuplicateNotes, which looks at notes only
    for (std::int32_t i = 0; i < count; ++i) {
        const std::uint32_t w = readFirst[i].when();
        ordered = ordered && w >= latest;
        latest = std::max(latest, w);
        notes += readFirst[i].type == AM_MidiEventType::kNote;
    }
    sortedNotes = notes;
    // The counted order goes to one fixed array, which then holds the read side: the same lines
    // every block, not fresh ones behind the events of either side.
    const bool countable = count > kInsertionSortMax && latest < kCountingSortFrames;
    if (!ordered && countable) {
        countingSort(readFirst, count, latest + 1, counted);
        readFirst = counted;
        readLast = counted + count;
    } else if (!ordered)
        mergeSort(readFirst, count);
    readSorted = true;
    dispatchCursor = readFirst;
    dispatchEnd = 0;
}

std::int32_t AM_MidiQueue::removeDuplicateNotes() {
    using namespace AM_MidiEventType;
    // The sort counted the notes of the read side it left: none, nothing to remove.
    if (readSorted && sortedNotes == 0) return 0;
    std::int32_t totalOns = 0, totalOffs = 0, marked = 0;
    for (Event* e = readFirst; e != readLast; ++e) {
        if (e->type != kNote) continue;
        if (e->field2 <= 0.0f) {
            ++totalOffs;
            continue;
        }
        ++totalOns;
        std::int32_t ons = 0, offs = 0;
        const std::uint32_t windowEnd = e->when() + kDuplicateWindow;
        for (Event* f = e + 1; f != readLast; ++f) {
            if (f->type == kNote && f->id == e->id && f->field1 == e->field1) {
                if (f->field2 > 0.0f)
                    ++ons;
                else
                    ++offs;
            }
            if (f->when() > windowEnd) break;
        }
        if (ons < 1 || offs < 2) continue;
        const std::int32_t n = std::min(ons, offs);
        AM_printMessage("Removing %d duplicate NoteOn/Offs", n);
        std::int32_t onsLeft = n, offsLeft = n;
        for (Event* f = e + 1; f != readLast && (onsLeft > 0 || offsLeft > 0); ++f) {
            if (f->type != kNote || f->id != e->id || f->field1 != e->field1) continue;
            if (f->field2 > 0.0f && onsLeft > 0) {
                f->type = kRemovedDuplicate;
                --onsLeft;
                ++marked;
            } else if (f->field2 == 0.0f && offsLeft > 0) {
                f->type = kRemovedDuplicate;
                --offsLeft;
                ++marked;
            }
        }
    }
    if (totalOns > 16) AM_printMessage("totalNoteOns %d - totalNoteOffs %d", totalOns, totalOffs);
    return marked;
}

namespace {
// The chain's own walk (every link receives the event, none stops it), without the two virtual
// hand-offs per link that handleAndForward takes.
inline void handToChain(AM_MidiEventChain* first, const AM_MidiQueue::Event& e, std::int32_t offset) {
    for (AM_MidiEventChain* link = first; link != nullptr; link = link->nextMidiLink)
        link->receiveMidiEvent(e.type, e.id, e.field1, e.field2, offset);
}
} // namespace

void AM_MidiQueue::dispatchReadSide(std::uint32_t start, std::uint32_t end, AM_MidiEventChain* next,
                                    AM_MidiDispatchListener* listener) {
    if (next != nullptr) {
        if (readSorted && start >= dispatchEnd) {
            // Sorted and consecutive: the events before start were handed out by earlier ranges.
            const Event* e = dispatchCursor;
            while (e != readLast && e->when() < start)
                ++e;
            for (; e != readLast && e->when() < end; ++e)
                handToChain(next, *e, static_cast<std::int32_t>(e->when() - start));
            dispatchCursor = e;
            dispatchEnd = end;
        } else {
            for (const Event* e = readFirst; e != readLast; ++e) {
                const std::uint32_t t = e->when();
                if (t >= start && t < end) handToChain(next, *e, static_cast<std::int32_t>(t - start));
            }
        }
    }
    if (listener != nullptr) listener->midiDispatched(start, end, blockDelay, readCount());
}

void AM_MidiQueue::requeueLateMidiEvents(std::uint32_t frames) {
    if (readFirst == readLast) return; // most blocks: no event at all
    // A sorted read side has its late events at the end.
    const Event* first = readFirst;
    if (readSorted)
        first =
            std::partition_point(readFirst, readLast, [frames](const Event& e) { return e.when() < frames; });
    for (const Event* e = first; e != readLast; ++e) {
        if (e->when() < frames || e->type > AM_MidiEventType::kControlB) continue;
        if (keptCount >= kCapacity) {
            logFull(*e, kCapacity);
            continue;
        }
        Event& late = kept[keptCount++];
        late = *e;
        late.timestamp = static_cast<std::int32_t>(e->when() - frames);
    }
}

bool AM_MidiQueue::queueLateMidiEvent(const AM_MidiEvent& event) {
    if (keptCount >= kCapacity) {
        logFull(Event(event), kCapacity);
        return false;
    }
    kept[keptCount++] = Event(event);
    return true;
}
