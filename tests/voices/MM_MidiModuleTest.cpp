/*
 * Checks how MM_MidiModule handles an event by type and how MM_Null closes a chain of modules.
 * receiveEvent turns notes, controller-like events, sustain and the two key events into calls on
 * the module itself and returns true. Other types go to the next module, whose answer is returned,
 * while all-notes-off does both. The default calls repeat themselves on the next module, so what
 * enters a chain of plain modules comes out at its end. MM_Null is its own next, accepts the calls
 * without passing them on and answers false to events.
 */
#include "voices/MM_MidiModule.h"

#include "engine/AM_MidiEvent.h"
#include "support/AssertionText.h"
#include "support/LogCapture.h"
#include "voices/MM_Null.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace AM_MidiEventType;

namespace {

// Integers and floats all arrive as double, so %g fits each of them, and arguments beyond those
// the format names are ignored. %g keeps six significant digits, which prints 0.3f as 0.3 and
// 60.0f as 60.
std::string callText(const char* format, double a, double b = 0, double c = 0, double d = 0, double e = 0) {
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, format, a, b, c, d, e);
    return buffer;
}

// Records every call it gets. With dispatch on, receiveEvent is the base's (the code under test);
// with it off the module stands for the next one and answers with `answer`.
class ChainRecorder : public MM_MidiModule {
public:
    explicit ChainRecorder(bool dispatch_) : dispatch(dispatch_) {}

    bool receiveEvent(const AM_MidiEvent& e) override {
        // The qualified call runs the base's dispatch, but the calls it makes in turn are virtual
        // and land in the overrides below, where they are recorded.
        if (dispatch) return MM_MidiModule::receiveEvent(e);
        calls.push_back(callText("event %g %g %g %g %g", e.type, e.id, e.field1, e.field2, e.timestamp));
        // Kept for comparing addresses and not for reading, because the event may be gone once the
        // call returns.
        lastEvent = &e;
        return answer;
    }
    // Like the other overrides here, this records without handing on, so a dispatched note leaves
    // no trace at the next module.
    void note(std::int32_t channel, std::int32_t key, float velocity) override {
        calls.push_back(callText("note %g %g %g", channel, key, velocity));
    }
    void control(ControlEvent e) override {
        calls.push_back(callText("control %g %g %g", e.channel, e.control, e.value));
    }
    // As the call stops here, a next module linked behind a dispatching recorder sees the
    // all-notes-off event but not this call.
    void allNotesOff() override { calls.push_back("allNotesOff"); }
    void sustain(float value) override { calls.push_back(callText("sustain %g", value)); }
    void keyValueEvent(float key, float value) override {
        calls.push_back(callText("keyValue %g %g", key, value));
    }
    void keyIntEvent(float key, std::int32_t value) override {
        calls.push_back(callText("keyInt %g %g", key, value));
    }

    bool dispatch;
    bool answer = false;
    // Stays null until an event arrives with dispatch off.
    const AM_MidiEvent* lastEvent = nullptr;
    std::vector<std::string> calls;
};

using ChainCalls = std::vector<std::string>;

// Built while the test program loads: it must already end at the chain's end.
MM_MidiModule builtAtLoad;

} // namespace

TEST(MM_MidiModule, ReceiveEventDispatchesByType) {
    struct Case {
        AM_MidiEvent event;
        // Matters for events that are passed on, where it must come back as the result. Dispatched
        // ones return true even though it is false.
        bool nextAnswer;
        ChainCalls here;
        ChainCalls atNext;
        bool result;
    };
    // Keys are truncated before the range check: 127.9 becomes 127 and is played, -0.5 becomes 0,
    // and 128.0 is dropped but still reported as handled. Key events keep the fraction of their
    // key, while keyInt truncates its value, 99.9 to 99. All-notes-off appears with both answers
    // to show that its result is the next module's and not a fixed true.
    const Case cases[] = {
        {AM_MidiEvent(kNote, 3, 60.7f, 100.0f, 5), false, {"note 3 60 100"}, {}, true},
        {AM_MidiEvent(kNote, 0, 127.9f, 0.0f, 0), false, {"note 0 127 0"}, {}, true},
        {AM_MidiEvent(kNote, 0, -0.5f, 10.0f, 0), false, {"note 0 0 10"}, {}, true}, // truncates towards 0
        {AM_MidiEvent(kNote, 0, 128.0f, 100.0f, 0), false, {}, {}, true},
        {AM_MidiEvent(kController, 2, 7.9f, 0.5f, 0), false, {"control 2 7 0.5"}, {}, true},
        {AM_MidiEvent(kPitchBend, 1, 0.0f, -0.25f, 0), false, {"control 1 -1 -0.25"}, {}, true},
        {AM_MidiEvent(kModWheel, 4, 0.0f, 0.75f, 0), false, {"control 4 1 0.75"}, {}, true},
        {AM_MidiEvent(kPressure, 1, 64.0f, 0.3f, 0), false, {"control 1 1164 0.3"}, {}, true},
        {AM_MidiEvent(kAllNotesOff, 6, 0.0f, 0.0f, 9), false, {"allNotesOff"}, {"event 7 6 0 0 9"}, false},
        {AM_MidiEvent(kAllNotesOff, 6, 0.0f, 0.0f, 9), true, {"allNotesOff"}, {"event 7 6 0 0 9"}, true},
        {AM_MidiEvent(kSustain, 0, 0.0f, 64.0f, 0), false, {"sustain 64"}, {}, true},
        {AM_MidiEvent(kKeyValue, 0, 60.5f, 0.3f, 0), false, {"keyValue 60.5 0.3"}, {}, true},
        {AM_MidiEvent(kKeyInt, 0, 61.5f, 99.9f, 0), false, {"keyInt 61.5 99"}, {}, true},
        {AM_MidiEvent(kNoteOff, 2, 60.0f, 64.0f, 12), false, {}, {"event 1 2 60 64 12"}, false},
        {AM_MidiEvent(kParameter, 300, 0.5f, 0.0f, 3), true, {}, {"event 8 300 0.5 0 3"}, true},
        {AM_MidiEvent(kControlA, 1, 2.0f, 0.4f, 7), false, {}, {"event 17 1 2 0.4 7"}, false},
        {AM_MidiEvent(kRemovedDuplicate, 0, 60.0f, 0.0f, 1), true, {}, {"event 19 0 60 0 1"}, true},
        {AM_MidiEvent(-5, 0, 1.0f, 2.0f, 3), true, {}, {"event -5 0 1 2 3"}, true},
    };
    for (const Case& c : cases) {
        ChainRecorder module(true), next(false);
        next.answer = c.nextAnswer;
        module.setNext(&next);
        ktest::LogCapture log;
        EXPECT_EQ(module.receiveEvent(c.event), c.result) << c.event.type << " " << c.event.field1;
        EXPECT_EQ(module.calls, c.here) << c.event.type << " " << c.event.field1;
        EXPECT_EQ(next.calls, c.atNext) << c.event.type << " " << c.event.field1;
        // Null here means that nothing was passed on, so there is no address to compare.
        if (next.lastEvent != nullptr) {
            EXPECT_NE(next.lastEvent, &c.event); // a copy goes on
        }
        EXPECT_EQ(log.messages(), 0) << c.event.type << " " << c.event.field1 << " " << log.joined();
    }
}

TEST(MM_MidiModule, KeyBelowZeroIsLoggedAndDroppedKeyAboveRangeIsDroppedSilently) {
    ChainRecorder module(true), next(false);
    // Linked so that the empty list at the end also proves that a dropped note isn't offered to
    // the next module.
    module.setNext(&next);
    {
        // Each block has its own capture, so the message for -3 can't be counted against the
        // silent case of 200.
        ktest::LogCapture log;
        EXPECT_TRUE(module.receiveEvent(AM_MidiEvent(kNote, 0, -3.0f, 100.0f, 0)));
        EXPECT_EQ(log.messages(), 1);
        EXPECT_TRUE(log.contains("key -3 not in range 0-127")) << log.joined();
    }
    {
        ktest::LogCapture log;
        EXPECT_TRUE(module.receiveEvent(AM_MidiEvent(kNote, 0, 200.0f, 100.0f, 0)));
        EXPECT_EQ(log.messages(), 0);
    }
    EXPECT_TRUE(module.calls.empty());
    EXPECT_TRUE(next.calls.empty());
}

TEST(MM_MidiModule, DefaultOperationsHandTheirArgumentsUnchangedToNext) {
    // A plain module, not a recorder, so that the base's own versions of the calls are what runs.
    MM_MidiModule plain;
    ChainRecorder end(false);
    plain.setNext(&end);
    plain.note(9, 61, 0.5f);
    plain.control(ControlEvent(3, 1164, 0.25f));
    plain.allNotesOff();
    plain.sustain(127.0f);
    plain.keyValueEvent(60.25f, -0.5f);
    // Neither the negative value nor the fractional key is adjusted on the way, and the 1164 above
    // passes although it is beyond 127.
    plain.keyIntEvent(59.5f, -7);
    EXPECT_EQ(end.calls, (ChainCalls{"note 9 61 0.5", "control 3 1164 0.25", "allNotesOff", "sustain 127",
                                     "keyValue 60.25 -0.5", "keyInt 59.5 -7"}));
}

TEST(MM_MidiModule, EventsTravelThroughPlainModulesToTheChainsEnd) {
    MM_MidiModule first, second;
    ChainRecorder end(false);
    first.setNext(&second);
    second.setNext(&end);
    // The first module turns the event into a note call with key 64, and from there it travels as
    // that call. The end still answers false at this point, so the true comes from the dispatch.
    EXPECT_TRUE(first.receiveEvent(AM_MidiEvent(kNote, 1, 64.2f, 90.0f, 0)));
    EXPECT_TRUE(first.receiveEvent(AM_MidiEvent(kController, 1, 74.0f, 0.5f, 0)));
    end.answer = true;
    // The first module's own allNotesOff call runs through the second to the end, which makes one.
    // The event then reaches the second module, whose call makes two, and at last the end itself,
    // whose true travels back through both.
    EXPECT_TRUE(first.receiveEvent(AM_MidiEvent(kAllNotesOff, 1, 0.0f, 0.0f, 4)));
    EXPECT_TRUE(first.receiveEvent(AM_MidiEvent(kControlB, 1, 0.0f, 0.5f, 8)));
    // Each plain module both hands allNotesOff on and passes the event on, so behind two of them the
    // end hears allNotesOff twice before the event itself.
    EXPECT_EQ(end.calls, (ChainCalls{"note 1 64 90", "control 1 74 0.5", "allNotesOff", "allNotesOff",
                                     "event 7 1 0 0 4", "event 18 1 0 0.5 8"}));
}

TEST(MM_MidiModule, UnlinkedModuleEndsAtTheNullModule) {
    // C++ fixes no order between globals of different source files, so a module built before main
    // needs a null module that is ready whenever it is first asked for.
    EXPECT_EQ(builtAtLoad.getNext(), &MM_Null::instance());
    MM_MidiModule lone;
    EXPECT_EQ(lone.getNext(), &MM_Null::instance());
    // Every kind of event and call reaches the null module and is swallowed.
    EXPECT_FALSE(lone.receiveEvent(AM_MidiEvent(kNoteOff, 0, 60.0f, 0.0f, 0)));
    EXPECT_FALSE(lone.receiveEvent(AM_MidiEvent(kAllNotesOff, 0, 0.0f, 0.0f, 0)));
    // True although nobody plays the note: the result says that the module dispatched the event,
    // not that anything acted on it.
    EXPECT_TRUE(lone.receiveEvent(AM_MidiEvent(kNote, 0, 60.0f, 100.0f, 0)));
    EXPECT_TRUE(lone.receiveEvent(AM_MidiEvent(kPitchBend, 0, 0.0f, 1.0f, 0)));
    lone.sustain(64.0f);
    lone.keyIntEvent(1.0f, 2);

    // Unlinking goes back to the chain's end rather than to nothing.
    ChainRecorder end(false);
    lone.setNext(&end);
    EXPECT_EQ(lone.getNext(), &end);
    lone.setNext(nullptr);
    EXPECT_EQ(lone.getNext(), &MM_Null::instance());
    // Sent after unlinking, so it must get the null module's false and leave the former next
    // module's list empty.
    EXPECT_FALSE(lone.receiveEvent(AM_MidiEvent(kControlA, 0, 0.0f, 0.0f, 0)));
    EXPECT_TRUE(end.calls.empty());
}

TEST(MM_Null, SwallowsEverythingAndIsItsOwnNext) {
    MM_Null& null = MM_Null::instance();
    EXPECT_EQ(&null, &MM_Null::instance());
    EXPECT_EQ(null.getNext(), &null);
    ktest::LogCapture log;
    // Even a note gets false here, where a plain module would dispatch it and return true. The
    // unknown type 99 is treated no differently and causes no log message.
    for (std::int32_t type : {kNote, kNoteOff, kController, kPitchBend, kModWheel, kPressure, kAllNotesOff,
                              kParameter, kSustain, kKeyValue, kKeyInt, kControlA, kControlB, 99})
        EXPECT_FALSE(null.receiveEvent(AM_MidiEvent(type, 0, 60.0f, 1.0f, 0))) << type;
    // A null module that handed these on would call itself without end.
    null.note(0, 60, 100.0f);
    null.control(ControlEvent(0, 1, 0.5f));
    null.allNotesOff();
    null.sustain(127.0f);
    null.keyValueEvent(60.0f, 1.0f);
    null.keyIntEvent(60.0f, 1);
    EXPECT_EQ(log.messages(), 0);
}

TEST(MM_Null, SetNextFailsTheAssertionAndKeepsTheChainsEnd) {
    // This one instance ends every unlinked chain in the program, so a next module that stuck to
    // it would redirect them all and outlive this test.
    MM_Null& null = MM_Null::instance();
    MM_MidiModule other;
    ktest::LogCapture log;
    const std::string thrown = ktest::assertionText([&] { null.setNext(&other); });
    // rfind with position 0 can match at the very start and nowhere else, which makes it a prefix
    // test.
    EXPECT_EQ(thrown.rfind("Assert failed at ", 0), 0u) << thrown;
    EXPECT_NE(thrown.find("\"Can't setNext on null object!\""), std::string::npos) << thrown;
    EXPECT_TRUE(log.contains("Can't setNext on null object!"));
    EXPECT_EQ(null.getNext(), &null);
    // Null is refused as well, though on an ordinary module it means unlinking. An empty text
    // would mean that no assertion had failed.
    EXPECT_NE(ktest::assertionText([&] { null.setNext(nullptr); }), "");
    EXPECT_EQ(null.getNext(), &null);
}
