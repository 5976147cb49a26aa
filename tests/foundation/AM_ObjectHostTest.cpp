/*
 * Exercises the table in which a host keeps its objects together with a copy of their message
 * masks. An object joins and leaves through setHost, and a broadcast walks the table from the
 * front and delivers to the entries whose mask fits, except the sender. Leaving fills the gap with
 * the last entry, so the order changes and a walk in progress can meet a moved entry. The tests
 * also cover growth in steps up to a limit, the single memory block behind the table, and a host
 * that dies before its objects and must not stay referenced by them.
 */
#include "foundation/AM_ObjectHost.h"

#include "foundation/AM_Memory.h"
#include "foundation/AM_Object.h"
#include "support/LogCapture.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// One delivered message with its receiver, so that a journal shared by several listeners shows who
// got it and in what order.
struct Received {
    AM_Object* receiver;
    AM_Object* sender;
    int32_t kind;
    int32_t index;
    void* data;
};

// Records every message it receives into a shared journal, then lets the base handle it.
class Listener : public AM_Object {
public:
    Listener(std::string n, uint32_t mask, std::vector<Received>* j = nullptr)
        : name(std::move(n)), journal(j) {
        // Set before the object can join a host, because registration copies the mask; a later
        // setMask changes the object's own field alone.
        messageMask = mask;
    }
    void setMask(uint32_t mask) { messageMask = mask; }
    void receiveMessage(AM_Object* sender, int32_t kind, int32_t index, void* data) override {
        if (journal) journal->push_back({this, sender, kind, index, data});
        AM_Object::receiveMessage(sender, kind, index, data);
    }
    const char* getName() const override { return name.c_str(); }

private:
    std::string name;
    // Not owned, and null turns recording off. The vector must outlive the listener.
    std::vector<Received>* journal;
};

std::vector<AM_Object*> entries(const AM_ObjectHost& host) {
    std::vector<AM_Object*> out;
    for (int32_t i = 0; i < host.getCount(); ++i)
        out.push_back(host.getObject(i));
    return out;
}

// Empties the host from the front, where each entry is found at once.
void unregisterAll(AM_ObjectHost& host) {
    // This ends only because setHost(nullptr) lowers the count on each turn. The last entry drops
    // into slot 0, so no index has to advance.
    while (host.getCount() > 0)
        host.getObject(0)->setHost(nullptr);
}

} // namespace

TEST(AM_ObjectHost, RegistersWithMaskAtThatMomentAndUnregistersBySwapRemove) {
    AM_ObjectHost host(16);
    std::vector<std::unique_ptr<Listener>> objects;
    for (int i = 0; i < 5; ++i)
        objects.push_back(std::make_unique<Listener>("o" + std::to_string(i), 1u << i));
    for (auto& o : objects)
        o->setHost(&host);
    objects[0]->setMask(0x80); // too late: the table keeps the mask of the registration
    ASSERT_EQ(host.getCount(), 5);
    EXPECT_EQ(host.getMask(0), 1u);
    EXPECT_EQ(objects[0]->getHost(), &host);

    // The last entry moves into slot 0 and brings its mask along: o0 o1 o2 o3 o4 becomes o4 o1 o2
    // o3, and mask 0 then reads 1 << 4 = 0x10.
    host.unregisterObject(objects[0].get());
    EXPECT_EQ(objects[0]->getHost(), nullptr);
    EXPECT_EQ(entries(host), (std::vector<AM_Object*>{objects[4].get(), objects[1].get(), objects[2].get(),
                                                      objects[3].get()}));
    EXPECT_EQ(host.getMask(0), 0x10u);

    // Not registered: silent, and the object still ends without a host.
    Listener stranger("stranger", 0);
    host.unregisterObject(&stranger);
    EXPECT_EQ(host.getCount(), 4);

    // Registering again with the same host moves the entry to the end.
    objects[1]->setHost(&host);
    // Taking o1 out moves o3 into slot 1, giving o4 o3 o2; adding it again gives o4 o3 o2 o1, so
    // the count stays at 4.
    EXPECT_EQ(host.getObject(host.getCount() - 1), objects[1].get());
    EXPECT_EQ(host.getCount(), 4);

    // Destroying an object leaves the host.
    objects[2].reset();
    EXPECT_EQ(host.getCount(), 3);
    for (auto& o : objects)
        if (o) o->setHost(nullptr);
    EXPECT_EQ(host.getCount(), 0);
}

TEST(AM_ObjectHost, BroadcastReachesMatchingMasksAndSkipsTheSender) {
    std::vector<Received> journal;
    AM_ObjectHost host(16);
    // One shared bit is enough for a match: 0x402 meets both 0x400 and 0x2, while 0x100400 meets
    // only the first of them.
    Listener audio("audio", 0x2, &journal), editor("editor", 0x100400, &journal),
        both("both", 0x402, &journal), deaf("deaf", 0, &journal);
    for (Listener* o : {&audio, &editor, &both, &deaf})
        o->setHost(&host);
    int payload = 0;

    struct Case {
        uint32_t mask;
        std::vector<AM_Object*> reached;
    };
    const Case cases[] = {
        {0, {&editor, &both, &deaf}}, // everyone but the sender, even with mask 0
        {0x400, {&editor, &both}},
        {0x2, {&both}},
        {0x8, {}},
    };
    for (const Case& c : cases) {
        journal.clear();
        audio.sendToHost(c.mask, 42, 7, &payload);
        // The journal follows table order, here the order of registration, so comparing the
        // vectors checks the order as well as who was reached.
        std::vector<AM_Object*> reached;
        for (const Received& r : journal) {
            reached.push_back(r.receiver);
            EXPECT_EQ(r.sender, &audio);
            EXPECT_EQ(r.kind, 42);
            EXPECT_EQ(r.index, 7);
            EXPECT_EQ(r.data, &payload);
        }
        EXPECT_EQ(reached, c.reached) << "mask " << c.mask;
    }

    // Without a host nothing is sent.
    journal.clear();
    Listener loner("loner", 0, &journal);
    loner.sendToHost(0, 42, 0, nullptr);
    EXPECT_TRUE(journal.empty());
    for (Listener* o : {&audio, &editor, &both, &deaf})
        o->setHost(nullptr);
}

TEST(AM_ObjectHost, BroadcastSurvivesReceiversThatUnregister) {
    // A receiver that leaves the host during a broadcast shrinks the table under the loop.
    class Leaver : public AM_Object {
    public:
        int got = 0;
        void receiveMessage(AM_Object*, int32_t, int32_t, void*) override {
            ++got;
            setHost(nullptr);
        }
    };
    AM_ObjectHost host(4);
    Leaver a, b, c;
    for (Leaver* o : {&a, &b, &c})
        o->setHost(&host);
    // A null sender leaves nobody out. From a b c, a leaves and c fills slot 0; the loop goes on
    // to b in slot 1, and b leaving brings the count down to 1, which ends the loop.
    host.broadcast(nullptr, 0, 5, 0, nullptr);
    // a's place is taken by c, which the loop has passed: c misses this one message.
    EXPECT_EQ(a.got, 1);
    EXPECT_EQ(b.got, 1);
    EXPECT_EQ(c.got, 0);
    EXPECT_EQ(host.getCount(), 1);
    for (Leaver* o : {&a, &b, &c})
        o->setHost(nullptr);
    EXPECT_EQ(host.getCount(), 0);
}

TEST(AM_ObjectHost, GrowsBeforeTheLastEntryWithStepsBySizeAndSaysSoOnStandardOutput) {
    struct Case {
        int32_t initial;
        int registrations;
        std::vector<int32_t> capacities; // after each growth, in order
    };
    // The table grows with the registration that would fill it, so 10 registrations grow a table
    // of 10 and 9 do not. The steps rise with the size: 10 adds 10, 100 and 256 add 100, 9500 adds
    // 1000 and 10500 adds 10000. The fifth row also fills the table of 10500, hence its two steps.
    const Case cases[] = {
        {10, 10, {20}},
        {10, 9, {}},
        {100, 100, {200}},
        {256, 257, {356}},
        {9500, 9500 + 1000, {10500, 20500}},
        {0, 1, {10}},
    };
    for (const Case& c : cases) {
        AM_ObjectHost host(c.initial);
        std::vector<std::unique_ptr<Listener>> objects;
        // Capture has to start before the first setHost, since the growth notice is written during
        // registration.
        testing::internal::CaptureStdout();
        for (int i = 0; i < c.registrations; ++i) {
            objects.push_back(std::make_unique<Listener>("o", 0));
            objects.back()->setHost(&host);
        }
        const std::string out = testing::internal::GetCapturedStdout();
        std::string expected;
        int32_t before = c.initial;
        for (int32_t after : c.capacities) {
            // The notice names the capacity before the step, so 9500 comes first and 10500 second.
            // After the loop, before holds the final capacity that is checked below.
            expected += "Number of Objects exceeded " + std::to_string(before) +
                        ". Please increase initial size in AM_Host!\n";
            before = after;
        }
        EXPECT_EQ(out, expected) << "initial " << c.initial;
        EXPECT_EQ(host.getCapacity(), before);
        EXPECT_EQ(host.getCount(), c.registrations);
        // Growing must carry the entries over in their old order.
        for (int i = 0; i < c.registrations; ++i)
            EXPECT_EQ(host.getObject(i), objects[i].get());
        unregisterAll(host);
    }
}

TEST(AM_ObjectHost, TableIsOneTrackedBlockAndAnEmptyHostHasNone) {
    ktest::LogCapture log;
    const int liveBefore = AM_STD::trackerCounts().live;
    {
        AM_ObjectHost host(16);
        EXPECT_EQ(AM_STD::trackerCounts().live, liveBefore + 1);
        // Growing replaces the block: still one.
        std::vector<std::unique_ptr<Listener>> objects;
        // Captured to keep the growth notice out of the test output. The 16th registration
        // triggers it, and 16 + 10 gives the 26 checked below.
        testing::internal::CaptureStdout();
        for (int i = 0; i < 16; ++i) {
            objects.push_back(std::make_unique<Listener>("o", 0));
            objects.back()->setHost(&host);
        }
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(host.getCapacity(), 26);
        EXPECT_EQ(AM_STD::trackerCounts().live, liveBefore + 1);
        unregisterAll(host);
    }
    EXPECT_EQ(AM_STD::trackerCounts().live, liveBefore);
    {
        AM_ObjectHost empty(0);
        EXPECT_EQ(AM_STD::trackerCounts().live, liveBefore);
    }
    EXPECT_EQ(AM_STD::trackerCounts().live, liveBefore);
    // A host of size 0 must skip the allocation altogether instead of asking for zero bytes.
    EXPECT_FALSE(log.contains("Allocating 0 bytes")) << log.joined();
}

TEST(AM_ObjectHost, StopsGrowingAtItsLimitAndRefusesRatherThanOverrun) {
    // A table one below kMaxGrownCapacity may still grow, and one that has reached it may not; the
    // two hosts in this test stand on either side of that rule.
    AM_ObjectHost host(AM_ObjectHost::kMaxGrownCapacity - 1);
    std::vector<std::unique_ptr<Listener>> objects;
    ktest::LogCapture debug;
    testing::internal::CaptureStdout();
    for (int i = 0; i < AM_ObjectHost::kMaxGrownCapacity + 2; ++i) {
        objects.push_back(std::make_unique<Listener>("o", 0));
        objects.back()->setHost(&host);
    }
    const std::string out = testing::internal::GetCapturedStdout();
    // 99999 grows once to 109999 and is then full for good: 109999 entries, the rest refused.
    EXPECT_EQ(out, "Number of Objects exceeded 99999. Please increase initial size in AM_Host!\n");
    const int32_t limit = AM_ObjectHost::kMaxGrownCapacity - 1 + 10000;
    EXPECT_EQ(host.getCapacity(), limit);
    // kMaxGrownCapacity is 100000, so 100002 objects were offered to 109999 slots, and min gives
    // 100002.
    EXPECT_EQ(host.getCount(), std::min(limit, AM_ObjectHost::kMaxGrownCapacity + 2));
    unregisterAll(host);

    AM_ObjectHost tiny(AM_ObjectHost::kMaxGrownCapacity);
    testing::internal::CaptureStdout();
    // A table that may not grow uses its last slot too: 100000 entries in 100000 slots, without a
    // growth notice.
    for (int i = 0; i < AM_ObjectHost::kMaxGrownCapacity; ++i)
        objects[i]->setHost(&tiny);
    Listener refused("refused", 0);
    refused.setHost(&tiny);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(tiny.getCount(), AM_ObjectHost::kMaxGrownCapacity);
    // A refused object ends without a host, so it does not believe itself registered.
    EXPECT_EQ(refused.getHost(), nullptr);
    EXPECT_TRUE(debug.contains("ERROR [AM_ObjectHost::registerObject] table full at " +
                               std::to_string(AM_ObjectHost::kMaxGrownCapacity) +
                               " entries, refused not registered\n"))
        << debug.joined();
    // tiny is declared after objects and is destroyed first; emptied here, it has no live objects
    // to report.
    unregisterAll(tiny);
}

TEST(AM_ObjectHost, DyingHostReportsLiveObjectsAndLeavesThemWithoutHost) {
    std::vector<Received> journal;
    auto host = std::make_unique<AM_ObjectHost>(8);
    Listener a("alpha", 0x2, &journal), b("beta", 0, &journal);
    a.setHost(host.get());
    b.setHost(host.get());
    // An object that ignores kind 0 must not keep a pointer to the freed host.
    class Stubborn : public AM_Object {
    public:
        void receiveMessage(AM_Object*, int32_t, int32_t, void*) override {}
    } stubborn;
    stubborn.setHost(host.get());

    ktest::LogCapture debug;
    // Kept only to compare with the data pointer of the messages; it must not be dereferenced
    // after the reset.
    AM_ObjectHost* dying = host.get();
    host.reset();
    // Two entries for three objects, as stubborn's handler records nothing.
    ASSERT_EQ(journal.size(), 2u);
    EXPECT_EQ(journal[0].receiver, &a);
    EXPECT_EQ(journal[1].receiver, &b);
    for (const Received& r : journal) {
        EXPECT_EQ(r.sender, nullptr);
        EXPECT_EQ(r.kind, 0);
        EXPECT_EQ(r.index, 0);
        EXPECT_EQ(r.data, dying);
    }
    EXPECT_EQ(a.getHost(), nullptr);
    EXPECT_EQ(b.getHost(), nullptr);
    // stubborn ignored the message, so its own handler cannot have cleared the pointer; the dying
    // host has to see to that.
    EXPECT_EQ(stubborn.getHost(), nullptr);
    // One report per live object.
    EXPECT_EQ(debug.count("Object still alive while shutting down: "), 3) << debug.joined();
    EXPECT_TRUE(debug.contains("Object still alive while shutting down: alpha\n"));
    EXPECT_TRUE(debug.contains("Object still alive while shutting down: beta\n"));
    // The objects outlive their host; their destructors must not touch it (ASan would object).
}

TEST(AM_ObjectHost, DyingHostReachesEveryObjectWhenOneLeavesItOnKind0) {
    // Leaves the host through setHost on kind 0, which moves the last entry into its place.
    class Leaver : public AM_Object {
    public:
        void receiveMessage(AM_Object* sender, int32_t kind, int32_t index, void* data) override {
            if (kind == kMsgHostGone)
                setHost(nullptr);
            else
                AM_Object::receiveMessage(sender, kind, index, data);
        }
    } leaver;
    auto host = std::make_unique<AM_ObjectHost>(8);
    Listener first("first", 0), last("last", 0);
    first.setHost(host.get());
    leaver.setHost(host.get());
    last.setHost(host.get());

    ktest::LogCapture debug;
    // The table holds first, leaver, last. When leaver goes, last drops into slot 1, the slot just
    // handled, so a loop that simply counts up would pass it by and leave it with a pointer to
    // freed memory.
    host.reset();
    EXPECT_EQ(first.getHost(), nullptr);
    EXPECT_EQ(leaver.getHost(), nullptr);
    EXPECT_EQ(last.getHost(), nullptr) << "the entry moved into the leaver's place was skipped";
    // Three reports for three objects: the move must neither lose one nor report one twice.
    EXPECT_EQ(debug.count("Object still alive while shutting down: "), 3) << debug.joined();
}
