/*
 * Feeds raw MIDI bytes and decoded events to the input stage and checks where each one ends up.
 * Notes, pressure, pitch bend and other accepted events go to the queue, where they can be read
 * after a buffer swap; raw controller and program messages and parameter changes go straight to
 * the handler. Notes also update a per-channel counter, and an accepted event can light the LED.
 * With a dispatch listener set, events bypass the queue and reach the next link directly.
 */
#include "engine/AM_MidiInput.h"

#include "params/AM_EventChains.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using namespace AM_MidiEventType;

// Stands in for the owner of the input and records its calls. Controller, program and parameter
// keep just the latest call, while callbacks pile up so that a missing or extra one shows in the
// count.
struct Handler : AM_MidiInputHandler {
    void handleMidiController(std::int32_t ch, std::int32_t cc, std::int32_t v, std::int32_t ts) override {
        controller = {ch, cc, v, ts};
    }
    bool setMidiProgram(std::int32_t p) override {
        program = p;
        // Program 0 plays the part of a change that has no effect: the false result has to keep
        // the input from calling the host.
        return p != 0;
    }
    void callHostCallback(std::int32_t kind, std::int32_t) override { callbacks.push_back(kind); }
    void setParameterNow(std::int32_t id, float v) override {
        paramId = id;
        paramValue = v;
    }
    std::vector<std::int32_t> controller;
    std::int32_t program = -1;
    std::vector<std::int32_t> callbacks;
    std::int32_t paramId = -1;
    float paramValue = 0.0f;
};

struct Input {
    Input() {
        input.setHandler(&handler);
        input.setNextLink(&chain);
        input.setNoteCounter(counter.get());
    }
    // The one event queued by the last call.
    AM_MidiEvent only() {
        // Queued events sit on the write side and become readable with the swap.
        queue->swapMidiBuffers();
        EXPECT_EQ(queue->readCount(), 1);
        // On an empty queue a placeholder of type -1 comes back, so the test fails on its values
        // instead of reading past the end.
        return queue->readCount() > 0 ? queue->readBegin()->event() : AM_MidiEvent(-1, 0, 0, 0, 0);
    }
    std::unique_ptr<AM_MidiQueue> queue = std::make_unique<AM_MidiQueue>();
    std::unique_ptr<AM_NoteCounter> counter = std::make_unique<AM_NoteCounter>();
    AM_MidiEventChain chain;
    Handler handler;
    // Built from the queue, which therefore has to be declared above it; members are initialized
    // in order of declaration.
    AM_MidiInput input{*queue};
};

} // namespace

TEST(AM_MidiInput, RawMessagesDecodeToTheirEvents) {
    struct Case {
        std::vector<std::uint8_t> bytes;
        std::int32_t used;
        std::int32_t type, channel;
        float field1, field2;
    };
    // The low four bits of the status byte are the channel, so 0x93 is a note on channel 3. Pitch
    // bend joins two 7-bit values, low one first, and scales around 8192: 0x00 0x40 gives 8192 and
    // so 0, 0x7F 0x7F gives 16383 and so 8191/8192, and two zeros give -1. Channel pressure has no
    // key and reports -1, and its message is two bytes long instead of three. Pressure is scaled
    // to 1, whereas note velocity stays as sent.
    const std::vector<Case> cases = {
        {{0x93, 60, 100}, 3, kNote, 3, 60.0f, 100.0f},
        {{0x80, 60, 64}, 3, kNote, 0, 60.0f, 0.0f}, // the release velocity is dropped
        {{0xA1, 61, 127}, 3, kPressure, 1, 61.0f, 1.0f},
        {{0xDF, 127}, 2, kPressure, 15, -1.0f, 1.0f},
        {{0xE0, 0x00, 0x40}, 3, kPitchBend, 0, 0.0f, 0.0f},
        {{0xE0, 0x7F, 0x7F}, 3, kPitchBend, 0, 0.0f, 8191.0f / 8192.0f},
        {{0xE2, 0x00, 0x00}, 3, kPitchBend, 2, 0.0f, -1.0f},
    };
    for (const Case& c : cases) {
        // A fresh input for each case, since only() expects exactly one event in the queue.
        Input in;
        ASSERT_EQ(in.input.receiveMidiBytes(c.bytes.data(), static_cast<std::int32_t>(c.bytes.size()), 9),
                  c.used);
        const AM_MidiEvent e = in.only();
        EXPECT_EQ(e.type, c.type);
        EXPECT_EQ(e.id, c.channel);
        EXPECT_EQ(e.field1, c.field1);
        EXPECT_FLOAT_EQ(e.field2, c.field2);
        EXPECT_EQ(e.timestamp, 9);
    }
}

TEST(AM_MidiInput, ControllersProgramsAndBadMessagesAreNotQueued) {
    Input in;
    const std::uint8_t cc[] = {0xB4, 7, 99};
    EXPECT_EQ(in.input.receiveMidiBytes(cc, 3, 12), 3);
    EXPECT_EQ(in.handler.controller, (std::vector<std::int32_t>{4, 7, 99, 12}));
    const std::uint8_t program[] = {0xC0, 5};
    EXPECT_EQ(in.input.receiveMidiBytes(program, 2, 0), 2);
    EXPECT_EQ(in.handler.program, 5);
    EXPECT_EQ(in.handler.callbacks, std::vector<std::int32_t>{2});
    const std::uint8_t sameProgram[] = {0xC0, 0};
    in.input.receiveMidiBytes(sameProgram, 2, 0);
    EXPECT_EQ(in.handler.callbacks.size(), 1u);
    // Four messages that use up no bytes: a system message, a note without its velocity, a data
    // byte with the top bit set, and data without a status byte, as running status is not
    // supported.
    const std::uint8_t sysex[] = {0xF0, 1, 2};
    const std::uint8_t shortNote[] = {0x90, 60};
    const std::uint8_t badData[] = {0x90, 0x90, 100};
    const std::uint8_t running[] = {60, 100, 0};
    EXPECT_EQ(in.input.receiveMidiBytes(sysex, 3, 0), 0);
    EXPECT_EQ(in.input.receiveMidiBytes(shortNote, 2, 0), 0);
    EXPECT_EQ(in.input.receiveMidiBytes(badData, 3, 0), 0);
    EXPECT_EQ(in.input.receiveMidiBytes(running, 3, 0), 0);
    EXPECT_EQ(in.input.receiveMidiBytes(nullptr, 3, 0), 0);
    // One swap covers the whole test, so an event queued by any message above would show up here.
    in.queue->swapMidiBuffers();
    EXPECT_EQ(in.queue->readCount(), 0);
}

TEST(AM_MidiInput, NoteCounterFollowsOnsAndOffsAndIgnoresUnmatchedOffs) {
    Input in;
    AM_NoteRecord& r = in.counter->channels[2];
    in.input.receiveMidiEvent(kNoteOff, 2, 50.0f, 0.0f, 0); // never switched on
    // An unmatched note-off must not take the count to -1, or a later held note would look
    // released.
    EXPECT_EQ(r.pressedTotal, 0);
    EXPECT_EQ(r.pendingEnd[50], 0);
    in.input.receiveMidiEvent(kNote, 2, 60.0f, 100.0f, 0);
    in.input.receiveMidiEvent(kNote, 2, 62.0f, 100.0f, 0);
    EXPECT_EQ(r.pressedTotal, 2);
    EXPECT_EQ(r.noteOnSeen, 1);
    in.input.receiveMidiEvent(kNote, 2, 60.0f, 0.0f, 0); // velocity 0 = off
    EXPECT_EQ(r.pressedTotal, 1);
    // Key 62 is still held; the channel counts as released when its last key goes up.
    EXPECT_EQ(r.allReleased, 0);
    in.input.receiveMidiEvent(kNoteOff, 2, 62.0f, 40.0f, 0);
    EXPECT_EQ(r.pressedTotal, 0);
    EXPECT_EQ(r.endsPending, 1);
    EXPECT_EQ(r.allReleased, 1);
    // A disabled channel keeps no count, so even a complete on and off pair leaves allReleased at
    // 0.
    in.counter->channels[3].disabled = 1;
    in.input.receiveMidiEvent(kNote, 3, 60.0f, 1.0f, 0);
    in.input.receiveMidiEvent(kNoteOff, 3, 60.0f, 0.0f, 0);
    EXPECT_EQ(in.counter->channels[3].allReleased, 0);
}

TEST(AM_MidiInput, OutOfRangeNotesAreDroppedAtEntry) {
    Input in;
    struct Case {
        std::int32_t channel;
        float key;
    };
    // Each limit is passed by one step: channels run from 0 to 15, keys from 0 to 127. NaN
    // compares false with everything, so a check that merely looks for too small or too large keys
    // would let it through.
    for (const Case c : {Case{-1, 60.0f}, Case{16, 60.0f}, Case{0, -1.0f}, Case{0, 128.0f}, Case{0, 1000.0f},
                         Case{0, std::numeric_limits<float>::quiet_NaN()}}) {
        EXPECT_FALSE(in.input.receiveMidiEvent(kNote, c.channel, c.key, 100.0f, 0))
            << c.channel << " " << c.key;
        EXPECT_FALSE(in.input.receiveMidiEvent(kNoteOff, c.channel, c.key, 0.0f, 0));
    }
    in.queue->swapMidiBuffers();
    EXPECT_EQ(in.queue->readCount(), 0);
    for (const AM_NoteRecord& r : in.counter->channels)
        EXPECT_EQ(r.pressedTotal, 0);
    // The highest channel and key together are still accepted, so both upper limits are inclusive.
    EXPECT_TRUE(in.input.receiveMidiEvent(kNote, 15, 127.0f, 1.0f, 0));
}

TEST(AM_MidiInput, ParameterChangesApplyAtOnceAndIgnoredTypesStop) {
    Input in;
    float led = 0.0f;
    in.input.setMidiLed(&led);
    // For this type the id names the parameter and the first field is its value; the handler has
    // it on return, without any swap.
    in.input.receiveMidiEvent(kParameter, 42, 0.25f, 0.0f, 0);
    EXPECT_EQ(in.handler.paramId, 42);
    EXPECT_EQ(in.handler.paramValue, 0.25f);
    for (std::int32_t t : {6, 10, 16, 19, 40})
        EXPECT_FALSE(in.input.receiveMidiEvent(t, 0, 1.0f, 1.0f, 0));
    in.queue->swapMidiBuffers();
    EXPECT_EQ(in.queue->readCount(), 0);
    // Neither the parameter change nor the ignored types light the LED, whereas the sustain event
    // below does.
    EXPECT_EQ(led, 0.0f);
    in.input.receiveMidiEvent(kSustain, 0, 0.0f, 127.0f, 5);
    EXPECT_EQ(led, 1.0f);
    EXPECT_EQ(in.only().type, kSustain);
}

TEST(AM_MidiInput, AULabGetsZeroTimestampsAndAListenerTakesEventsStraight) {
    Input in;
    in.input.setHostName("AULab");
    in.input.receiveMidiEvent(kController, 0, 1.0f, 0.5f, 300);
    EXPECT_EQ(in.only().timestamp, 0);
    // Another host name ends the zeroing, so the timestamp of 300 can arrive unchanged below.
    in.input.setHostName("Other");
    struct Chain : AM_MidiEventChain {
        void receiveMidiEvent(std::int32_t, std::int32_t, float, float, std::int32_t ts) override {
            stamps.push_back(ts);
        }
        std::vector<std::int32_t> stamps;
    } direct;
    // Does nothing when called; having a listener set is what switches the route.
    struct Listener : AM_MidiDispatchListener {
        void midiDispatched(std::uint32_t, std::uint32_t, std::uint32_t, std::int32_t) override {}
    } listener;
    in.input.setNextLink(&direct);
    in.input.setDispatchListener(&listener);
    in.input.receiveMidiEvent(kController, 0, 1.0f, 0.5f, 300);
    // The event has arrived before any swap, and the queue checked below holds no second copy.
    EXPECT_EQ(direct.stamps, std::vector<std::int32_t>{300});
    in.queue->swapMidiBuffers();
    EXPECT_EQ(in.queue->readCount(), 0);
}
