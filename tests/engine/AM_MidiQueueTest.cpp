#include "engine/AM_MidiQueue.h"

#include "foundation/AM_AudioThread.h"
#include "params/AM_EventChains.h"
#include "support/AllocationCounter.h"
#include "support/AudioThreadChecker.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace {

using namespace AM_MidiEventType;

struct Recorder : AM_MidiEventChain {
    void receiveMidiEvent(std::int32_t type, std::int32_t id, float f1, float f2, std::int32_t ts) override {
        events.emplace_back(type, id, f1, f2, ts);
    }
    std::vector<AM_MidiEvent> events;
};

struct Listener : AM_MidiDispatchListener {
    void midiDispatched(std::uint32_t s, std::uint32_t e, std::uint32_t d, std::int32_t n) override {
        start = s;
        end = e;
        delay = d;
        count = n;
    }
    std::uint32_t start = 0, end = 0, delay = 0;
    std::int32_t count = -1;
};

// The queue is large (two sides of 3072 events): keep it off the stack.
std::unique_ptr<AM_MidiQueue> makeQueue() {
    return std::make_unique<AM_MidiQueue>();
}

AM_MidiEvent note(std::int32_t key, float velocity, std::int32_t ts, std::int32_t channel = 0) {
    return AM_MidiEvent(kNote, channel, float(key), velocity, ts);
}

} // namespace

TEST(AM_MidiQueue, FullWriteSideRefusesTheNextEventWithBothMessages) {
    ktest::LogCapture log;
    auto q = makeQueue();
    for (int i = 0; i < AM_MidiQueue::kCapacity; ++i)
        ASSERT_TRUE(q->queueMidiEvent(note(60, 100, i)));
    EXPECT_FALSE(q->queueMidiEvent(note(61, 100, 5000)));
    EXPECT_TRUE(log.contains("BAD! difference between write and after-write pointer"));
    EXPECT_TRUE(log.contains("AM_MidiEvent( type"));
    q->swapMidiBuffers();
    EXPECT_EQ(q->readCount(), AM_MidiQueue::kCapacity);
    // The new write side is empty again.
    EXPECT_TRUE(q->queueMidiEvent(note(62, 100, 0)));
    q->swapMidiBuffers();
    ASSERT_EQ(q->readCount(), 1);
    EXPECT_EQ(q->readBegin()->field1, 62.0f);
}

TEST(AM_MidiQueue, SortIsStableByUnsignedTimestamp) {
    struct Case {
        std::vector<std::int32_t> stamps;
    };
    // Small (insertion sort), counted (frames below 1024) and merged (later or negative stamps, or
    // more events than the counting buffer holds) inputs, with ties and a negative (very late) stamp.
    std::mt19937 rng(7);
    std::vector<Case> cases = {{{5, 3, 3}}, {{-1, 0, 2}}, {{}}, {{9}}};
    struct Scramble {
        int count;
        std::uint32_t frames;
    };
    for (const Scramble s : {Scramble{33, 50},
                             {200, 50},
                             {200, 1024},
                             {200, 1100},
                             {AM_MidiQueue::kCapacity, 50},
                             {AM_MidiQueue::kCapacity / 2, 1024}}) {
        Case c;
        for (int i = 0; i < s.count; ++i)
            c.stamps.push_back(static_cast<std::int32_t>(rng() % s.frames));
        cases.push_back(c);
    }
    Case late = cases[5];
    late.stamps[100] = -1;
    cases.push_back(late);
    Case ordered;
    for (int i = 0; i < 200; ++i)
        ordered.stamps.push_back(i / 3);
    cases.push_back(ordered);
    for (const Case& c : cases) {
        auto q = makeQueue();
        for (std::size_t i = 0; i < c.stamps.size(); ++i)
            q->queueMidiEvent(AM_MidiEvent(kController, 0, float(i), 0.0f, c.stamps[i]));
        q->swapMidiBuffers();
        std::int64_t allocations = -1;
        {
            ktest::AllocationCounter scope;
            ktest::AudioThreadChecker check;
            q->sortMidiEvents();
            allocations = scope.count();
        }
        EXPECT_EQ(allocations, 0);
        ASSERT_EQ(q->readCount(), static_cast<std::int32_t>(c.stamps.size()));
        for (const AM_MidiQueue::Event* e = q->readBegin() + 1; e < q->readEnd(); ++e) {
            ASSERT_LE(e[-1].when(), e->when());
            if (e[-1].when() == e->when()) {
                ASSERT_LT(e[-1].field1, e->field1) << "arrival order lost";
            }
        }
    }
    auto q = makeQueue();
    for (std::int32_t t : {5, 3, 3})
        q->queueMidiEvent(AM_MidiEvent(kController, 0, float(t), float(q->pendingCount()), t));
    q->swapMidiBuffers();
    q->sortMidiEvents();
    EXPECT_EQ(q->readBegin()[0].field2, 1.0f);
    EXPECT_EQ(q->readBegin()[1].field2, 2.0f);
    EXPECT_EQ(q->readBegin()[2].field2, 0.0f);
}

TEST(AM_MidiQueue, DuplicateNotePairsWithinTheWindowAreMarkedRemoved) {
    struct Case {
        const char* name;
        std::vector<AM_MidiEvent> events;
        std::vector<std::int32_t> types; // after removal
        bool logged;
    };
    const std::vector<Case> cases = {
        {"on on off off",
         {note(60, 100, 0), note(60, 90, 10), note(60, 0, 20), note(60, 0, 30)},
         {0, 19, 19, 0},
         true},
        {"one pair is left alone", {note(60, 100, 0), note(60, 0, 20)}, {0, 0}, false},
        {"other key or channel",
         {note(60, 100, 0), note(61, 90, 1), note(60, 0, 2, 1), note(60, 0, 3)},
         {0, 0, 0, 0},
         false},
        // The scan stops after the first event beyond 128 frames: the second on lies outside.
        {"outside the window",
         {note(60, 100, 0), note(60, 0, 10), note(60, 0, 200), note(60, 100, 300)},
         {0, 0, 0, 0},
         false},
        // Marking looks at every later event; a note-off with a negative velocity counts but is not marked.
        {"marks beyond the window",
         {note(60, 100, 0), note(60, 90, 5), note(60, -1, 6), note(60, 0, 130), note(60, 0, 900)},
         {0, 19, 0, 19, 0},
         true},
    };
    // Also after the sort (in time order already), which counts the notes the removal looks at.
    for (const bool sorted : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << (sorted ? ", sorted" : ""));
            ktest::LogCapture log;
            auto q = makeQueue();
            for (const AM_MidiEvent& e : c.events)
                q->queueMidiEvent(e);
            q->swapMidiBuffers();
            if (sorted) q->sortMidiEvents();
            q->removeDuplicateNotes();
            std::vector<std::int32_t> types;
            for (const AM_MidiQueue::Event* e = q->readBegin(); e < q->readEnd(); ++e)
                types.push_back(e->type);
            EXPECT_EQ(types, c.types);
            EXPECT_EQ(log.contains("Removing %d duplicate NoteOn/Offs") ||
                          log.contains("Removing 1 duplicate"),
                      c.logged);
        }
}

TEST(AM_MidiQueue, DispatchHandsEachChunkItsEventsAndRequeuesTheLateOnes) {
    auto q = makeQueue();
    Recorder chain;
    Listener listener;
    for (std::int32_t t : {70, 0, 63, 64, 20})
        q->queueMidiEvent(AM_MidiEvent(kController, 0, float(t), 0.0f, t));
    q->swapMidiBuffers();
    q->sortMidiEvents();
    q->dispatchMidiEvents(0, 64, &chain, &listener);
    ASSERT_EQ(chain.events.size(), 3u);
    EXPECT_EQ(chain.events[0].timestamp, 0);
    EXPECT_EQ(chain.events[1].timestamp, 20);
    EXPECT_EQ(chain.events[2].timestamp, 63);
    EXPECT_EQ(listener.count, 5);
    EXPECT_EQ(listener.end, 64u);
    // The block rendered 64 frames: 64 and 70 come back as 0 and 6, after what hosts queued meanwhile.
    q->queueMidiEvent(AM_MidiEvent(kController, 0, 99.0f, 0.0f, 3));
    std::int64_t allocations = -1;
    {
        ktest::AllocationCounter scope;
        ktest::AudioThreadChecker check;
        q->requeueLateMidiEvents(64);
        allocations = scope.count();
    }
    EXPECT_EQ(allocations, 0);
    q->swapMidiBuffers();
    q->sortMidiEvents();
    chain.events.clear();
    q->dispatchMidiEvents(0, 16, &chain, nullptr);
    ASSERT_EQ(chain.events.size(), 3u);
    EXPECT_EQ(chain.events[0].field1, 64.0f);
    EXPECT_EQ(chain.events[0].timestamp, 0);
    EXPECT_EQ(chain.events[1].field1, 99.0f);
    EXPECT_EQ(chain.events[2].field1, 70.0f);
    EXPECT_EQ(chain.events[2].timestamp, 6);
}

// The block entry swaps with the delay between the host's block frames and the rendered frames.
TEST(AM_MidiQueue, TheSwapDelaysHostEventsOnceAndKeptEventsNotAgain) {
    auto q = makeQueue();
    Recorder chain;
    Listener listener;
    q->queueMidiEvent(AM_MidiEvent(kController, 0, 1.0f, 0.0f, 0));
    q->queueMidiEvent(AM_MidiEvent(kController, 0, 2.0f, 0.0f, 50));
    q->queueMidiEvent(AM_MidiEvent(kController, 0, 3.0f, 0.0f, -1));  // very late
    q->queueMidiEvent(AM_MidiEvent(kController, 0, 4.0f, 0.0f, -20)); // just below the largest stamp
    q->swapMidiBuffers(16);
    q->sortMidiEvents();
    q->dispatchMidiEvents(0, 64, &chain, &listener);
    EXPECT_EQ(listener.delay, 16u);
    ASSERT_EQ(chain.events.size(), 1u);
    EXPECT_EQ(chain.events[0].timestamp, 16);
    // 50 + 16 = 66 lies beyond the 64 rendered: kept as 2. The very late ones saturate, never wrap.
    q->requeueLateMidiEvents(64);
    q->queueLateMidiEvent(AM_MidiEvent(kController, 0, 5.0f, 0.0f, 2)); // an adapter's, after the block
    q->queueMidiEvent(AM_MidiEvent(kController, 0, 6.0f, 0.0f, 0)); // the next block's own, at its frame 0
    q->swapMidiBuffers(3);
    q->sortMidiEvents();
    chain.events.clear();
    q->dispatchMidiEvents(0, 64, &chain, &listener);
    ASSERT_EQ(chain.events.size(), 3u);
    EXPECT_EQ(chain.events[0].field1, 2.0f); // kept events first among equal stamps
    EXPECT_EQ(chain.events[0].timestamp, 2);
    EXPECT_EQ(chain.events[1].field1, 5.0f);
    EXPECT_EQ(chain.events[1].timestamp, 2);
    EXPECT_EQ(chain.events[2].field1, 6.0f);
    EXPECT_EQ(chain.events[2].timestamp, 3);
    std::vector<std::uint32_t> late;
    for (const AM_MidiQueue::Event* e = q->readBegin(); e < q->readEnd(); ++e)
        if (e->field1 == 3.0f || e->field1 == 4.0f) late.push_back(e->when());
    EXPECT_EQ(late, (std::vector<std::uint32_t>{UINT32_MAX - 3 - 64, UINT32_MAX - 64}));
    EXPECT_EQ(AM_MidiQueue::delayedTime(UINT32_MAX - 3, 16), UINT32_MAX);
    EXPECT_EQ(AM_MidiQueue::delayedTime(UINT32_MAX - 16, 16), UINT32_MAX);
    EXPECT_EQ(AM_MidiQueue::delayedTime(7, 0), 7u);
}

// However many events a block keeps for the next one (fewer than the room in front of the read
// side, all of it, more), they come first among equal stamps and in their order, then the next
// block's own; and again in the block after, when the last one's events are kept in turn.
TEST(AM_MidiQueue, KeptEventsOfAnyCountGoFirstInTheirOrder) {
    constexpr int kOwn = 50;
    for (const int kept :
         {1, AM_MidiQueue::kKeptRoom - 1, AM_MidiQueue::kKeptRoom, AM_MidiQueue::kKeptRoom + 1, 1000}) {
        SCOPED_TRACE(kept);
        auto q = makeQueue();
        std::vector<AM_MidiEvent> keptEvents, ownEvents;
        for (int i = 0; i < kept; ++i)
            keptEvents.emplace_back(kController, 0, float(i), 0.0f, i % 3);
        for (int i = 0; i < kOwn; ++i)
            ownEvents.emplace_back(kController, 1, float(i), 0.0f, (i * 7) % 3);
        for (int round = 0; round < 2; ++round) {
            for (const AM_MidiEvent& e : keptEvents)
                q->queueLateMidiEvent(e);
            for (const AM_MidiEvent& e : ownEvents)
                q->queueMidiEvent(e);
            q->swapMidiBuffers(0);
            q->sortMidiEvents();
            Recorder chain;
            q->dispatchMidiEvents(0, 64, &chain, nullptr);
            std::vector<AM_MidiEvent> expected;
            for (std::int32_t stamp = 0; stamp < 3; ++stamp)
                for (const auto* list : {&keptEvents, &ownEvents})
                    for (const AM_MidiEvent& e : *list)
                        if (e.timestamp == stamp) expected.push_back(e);
            ASSERT_EQ(chain.events.size(), expected.size()) << "round " << round;
            for (std::size_t i = 0; i < expected.size(); ++i) {
                ASSERT_EQ(chain.events[i].id, expected[i].id) << "round " << round << " event " << i;
                ASSERT_EQ(chain.events[i].field1, expected[i].field1) << "round " << round << " event " << i;
                ASSERT_EQ(chain.events[i].timestamp, expected[i].timestamp)
                    << "round " << round << " event " << i;
            }
        }
    }
}

TEST(AM_MidiEvent, SerializesToSixWordsAndRefusesDataWithoutTheMarker) {
    const AM_MidiEvent e(kPitchBend, 3, 0.0f, -0.5f, 17);
    std::string bytes;
    e.serialize(bytes);
    ASSERT_EQ(bytes.size(), 24u);
    EXPECT_EQ(e.getSerializedSize(), 24);
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xE7); // 999 little-endian
    EXPECT_EQ(static_cast<unsigned char>(bytes[1]), 0x03);
    AM_MidiEvent back;
    std::size_t used = 0;
    ASSERT_TRUE(back.deserialize(bytes.data(), bytes.size(), used));
    EXPECT_EQ(used, 24u);
    EXPECT_EQ(back.type, kPitchBend);
    EXPECT_EQ(back.id, 3);
    EXPECT_EQ(back.field2, -0.5f);
    EXPECT_EQ(back.timestamp, 17);
    AM_MidiEvent untouched(kNote, 1, 60.0f, 100.0f, 4);
    std::string bad = bytes;
    bad[0] = 0;
    EXPECT_FALSE(untouched.deserialize(bad.data(), bad.size(), used));
    EXPECT_FALSE(untouched.deserialize(bytes.data(), 20, used)); // short
    EXPECT_EQ(untouched.type, kNote);
    EXPECT_EQ(untouched.field1, 60.0f);
}

// Events of a host thread and of the audio thread reach the block without any lock tried on
// either side: the host's first, then the audio thread's, each in the order queued.
TEST(AM_MidiQueue, HostAndAudioThreadEventsReachTheBlockWithoutALockTried) {
    auto q = makeQueue();
    std::thread host([&] {
        for (int i = 0; i < 100; ++i)
            ASSERT_TRUE(q->queueMidiEvent(AM_MidiEvent(kController, 0, float(i), 0.0f, 0)));
    });
    host.join();
    Recorder chain;
    chain.events.reserve(300);
    int tries = -1;
    bool complete = false;
    {
        ktest::AudioThreadChecker check;
        for (int i = 0; i < 100; ++i)
            q->queueMidiEvent(AM_MidiEvent(kController, 1, float(i), 0.0f, 0));
        complete = q->swapMidiBuffers(16);
        q->sortMidiEvents();
        q->dispatchMidiEvents(0, 64, &chain, nullptr);
        check.finish();
        tries = check.tryCount();
    }
    EXPECT_EQ(tries, 0);
    EXPECT_TRUE(complete);
    ASSERT_EQ(chain.events.size(), 200u);
    for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(chain.events[i].id, i / 100) << i;
        EXPECT_EQ(chain.events[i].field1, float(i % 100)) << i;
        EXPECT_EQ(chain.events[i].timestamp, 16) << i; // both moved by the block's delay
    }
    EXPECT_EQ(q->pendingCount(), 0);
}

// Several producers append while the audio thread swaps, sorts, dispatches and re-queues.
TEST(AM_MidiQueueThreads, ManyProducersLoseNothingWhileTheAudioThreadRuns) {
    auto q = makeQueue();
    constexpr int kProducers = 4;
    constexpr int kPerProducer = 2000;
    std::atomic<bool> go{false};
    std::atomic<bool> stop{false}; // lets producers give up if the consumer ever does
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p)
        producers.emplace_back([&, p] {
            while (!go.load())
                std::this_thread::yield();
            for (int i = 0; i < kPerProducer && !stop.load(); ++i) {
                while (!stop.load() &&
                       !q->queueMidiEvent(AM_MidiEvent(kController, p, float(i), 0.0f, i % 32)))
                    std::this_thread::yield();
                if (i % 64 == 0) std::this_thread::yield();
            }
        });
    struct Counter : AM_MidiEventChain {
        void receiveMidiEvent(std::int32_t, std::int32_t id, float, float, std::int32_t) override {
            ++seen;
            ++perProducer[id];
        }
        int seen = 0;
        int perProducer[kProducers] = {};
    } chain;
    go = true;
    // The consumer keeps swapping until everything arrived: a loaded machine may starve the producers for
    // a long while, and a consumer that stopped early would leave them spinning on a full side forever.
    // The deadline only turns a hang into a failure.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (chain.seen < kProducers * kPerProducer && std::chrono::steady_clock::now() < deadline) {
        q->swapMidiBuffers();
        q->sortMidiEvents();
        q->dispatchMidiEvents(0, 64, &chain, nullptr);
        q->requeueLateMidiEvents(64);
    }
    stop = true;
    for (auto& t : producers)
        t.join();
    EXPECT_EQ(chain.seen, kProducers * kPerProducer);
    for (int p = 0; p < kProducers; ++p)
        EXPECT_EQ(chain.perProducer[p], kPerProducer);
}

// Host threads append while the audio thread runs blocks, which take what is ready and leave an
// event still being written for the next block. Run under ThreadSanitizer too.
TEST(AM_MidiQueueThreads, BlocksThatCannotSwapLoseAndReorderNothing) {
    auto q = makeQueue();
    constexpr int kProducers = 3, kPerProducer = 20000;
    std::atomic<int> done{0};
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p)
        producers.emplace_back([&, p] {
            for (int i = 0; i < kPerProducer;) {
                // A full write side refuses; the producer waits for the next block like a host would.
                if (q->queueMidiEvent(AM_MidiEvent(kController, p, float(i), 0.0f, 0)))
                    ++i;
                else
                    std::this_thread::yield();
            }
            done.fetch_add(1);
        });
    Recorder chain;
    chain.events.reserve(kProducers * kPerProducer);
    {
        AM_AudioThread::Scope audio;
        while (done.load() < kProducers || q->pendingCount() > 0) {
            q->swapMidiBuffers();
            q->sortMidiEvents();
            for (std::uint32_t start = 0; start < 1024; start += 64)
                q->dispatchMidiEvents(start, start + 64, &chain, nullptr);
            q->requeueLateMidiEvents(1024); // nothing is late: every stamp is 0
        }
    }
    for (auto& t : producers)
        t.join();
    ASSERT_EQ(chain.events.size(), static_cast<std::size_t>(kProducers * kPerProducer));
    // Per producer, events arrive in the order they were queued.
    std::vector<float> last(kProducers, -1.0f);
    for (const AM_MidiEvent& e : chain.events) {
        ASSERT_GT(e.field1, last[e.id]);
        ASSERT_EQ(e.field1, last[e.id] + 1.0f);
        last[e.id] = e.field1;
    }
}

// Blocks without host events swap nothing: the events kept from the block before still come, and
// host events queued after such a block arrive in the next one, as after any swap.
TEST(AM_MidiQueue, BlocksWithoutHostEventsStillGetTheKeptOnes) {
    struct Block {
        std::vector<std::int32_t> queued; // host stamps (field1 = stamp)
        std::vector<float> dispatched;    // field1 of the events handed out over [0, 64)
    };
    const std::vector<Block> blocks = {
        {{10, 100}, {10.0f}},   // 100 is kept as 36
        {{}, {100.0f}},         // nothing written: the kept event alone
        {{}, {}},               // nothing at all
        {{5, 70, 130}, {5.0f}}, // 70 and 130 kept as 6 and 66
        {{}, {70.0f}},          // 66 is kept again, as 2
        {{20}, {130.0f, 20.0f}},
    };
    auto q = makeQueue();
    Recorder chain;
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        SCOPED_TRACE(testing::Message() << "block " << b);
        for (const std::int32_t t : blocks[b].queued)
            q->queueMidiEvent(AM_MidiEvent(kController, 0, float(t), 0.0f, t));
        q->swapMidiBuffers();
        q->sortMidiEvents();
        chain.events.clear();
        q->dispatchMidiEvents(0, 64, &chain, nullptr);
        std::vector<float> got;
        for (const AM_MidiEvent& e : chain.events)
            got.push_back(e.field1);
        EXPECT_EQ(got, blocks[b].dispatched);
        q->requeueLateMidiEvents(64);
    }
}
