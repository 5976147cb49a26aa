/*
 * Exercises the messages between the engine and the GUI in both directions. Messages from the
 * engine wait in a ring until pollInterCom() hands them to the view manager, to controls by name,
 * or to whole categories; sendInterComMessage() goes the other way and reaches the engine's module
 * at once. The fixture joins a test engine, a module that records and echoes, and three recording
 * controls, and the tests compare what was recorded on either side.
 */
#include "gui/AM_View_Interface.h"

#include "ViewInterfaceRig.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using kgui::RecordingObject;
using kgui::ViewRig;

namespace {

// An engine module that records commands and answers "ping" through the engine's ring.
class EchoModule : public ktest::TestModule {
public:
    EchoModule(ktest::TestEngine* e, const char* name) : ktest::TestModule(e, name), engine(e) {}
    void receiveCommand(const char* subject, const char* body) override {
        commands.push_back(std::string(subject) + "|" + body);
        // The reply goes into the ring while the sender's call is still running, so it is queued
        // before sendInterComMessage() returns.
        if (std::strcmp(subject, "ping") == 0) engine->messageToInterCom("ViewMan", "pong", body);
    }
    ktest::TestEngine* engine;
    std::vector<std::string> commands;
};

EchoModule* gEcho = nullptr; // the module of the fixture's engine, set while it is built

class ViewInterfaceCom : public testing::Test {
protected:
    ViewInterfaceCom() {
        root = rig.viewMan.add("Root", AM_GuiObject::kInitialState | 0x800);
        knob = rig.viewMan.add("Knob", AM_GuiObject::kInitialState | 0x800);
        plain = rig.viewMan.add("Plain", 0x800); // a control outside category 10
        for (RecordingObject* o : {root, knob, plain})
            o->currentSubject = [this] {
                // Outside a delivery the subject is null, and a std::string can't be built from
                // null.
                const char* s = rig.vi.getCurrentComSubject();
                return std::string(s ? s : "<null>");
            };
    }
    void fromEngine(const char* to, const char* subject, const char* body) {
        rig.engine.messageToInterCom(to, subject, body);
    }
    // rig must stay declared before echo: its construction runs this function, which sets gEcho,
    // and echo then copies it. In the other order echo would hold null or an earlier fixture's
    // module.
    ViewRig rig{[](ktest::TestEngine& e) {
        gEcho = new EchoModule(&e, "Echo: Echo");
        e.addModule(gEcho);
    }};
    EchoModule* echo = gEcho;
    RecordingObject* root = nullptr;
    RecordingObject* knob = nullptr;
    RecordingObject* plain = nullptr;
};

} // namespace

TEST_F(ViewInterfaceCom, SubjectsAndAddresseesOfThirtyTwoCharactersAreSentLongerOnesRefused) {
    const std::string s32(32, 's'), s33(33, 's');
    ktest::LogCapture log;
    rig.vi.sendInterComMessage("Echo", s32.c_str(), "b");
    ASSERT_EQ(echo->commands.size(), 1u);
    EXPECT_EQ(echo->commands[0], std::string(31, 's') + "|b"); // the engine keeps 31 of them
    rig.vi.sendInterComMessage("Echo", s33.c_str(), "b");
    EXPECT_EQ(echo->commands.size(), 1u);
    EXPECT_TRUE(log.contains("this subject string will explode in your face (32 chars max)."));

    // "Echo," is 5 characters, so 27 more make exactly 32. The limit counts the whole list, comma
    // included, not a single name.
    const std::string a32 = "Echo," + std::string(27, 'x'), a33 = a32 + "x";
    rig.vi.sendInterComMessage(a32.c_str(), "hello", "b");
    EXPECT_EQ(echo->commands.size(), 2u);
    rig.vi.sendInterComMessage(a33.c_str(), "hello", "b");
    EXPECT_EQ(echo->commands.size(), 2u);
    EXPECT_TRUE(log.contains("this addressee string will explode in your face (32 chars max)."));
}

TEST_F(ViewInterfaceCom, PolledMessagesReachTheirAddresseesByCategoryAndName) {
    struct Case {
        const char* to;
        std::vector<std::string> viewMan, rootNamed, knobNamed, rootCast, knobCast, plainCast;
    };
    // A message by name is recorded with subject and body, one to a category with the subject
    // alone. ViewControl reaches Root and Knob, which have kInitialState; ViewGraphic reaches
    // Plain too.
    const Case cases[] = {
        {"ViewMan", {"S|B"}, {}, {}, {}, {}, {}},
        {"ViewMan,Knob", {"S|B"}, {}, {"S|B"}, {}, {}, {}},
        {"Knob", {}, {}, {"S|B"}, {}, {}, {}},
        {"Root", {}, {"S|B"}, {}, {}, {}, {}},
        {"ViewControl", {}, {}, {}, {"S"}, {"S"}, {}},
        {"ViewGraphic", {}, {}, {}, {"S"}, {"S"}, {"S"}},
        {"Nobody", {}, {}, {}, {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        for (RecordingObject* o : {root, knob, plain})
            o->named.clear(), o->broadcasts.clear();
        rig.viewMan.coms.clear();
        fromEngine(c.to, "S", "B");
        rig.vi.pollInterCom();
        EXPECT_EQ(rig.viewMan.coms, c.viewMan);
        EXPECT_EQ(root->named, c.rootNamed);
        EXPECT_EQ(knob->named, c.knobNamed);
        EXPECT_EQ(root->broadcasts, c.rootCast);
        EXPECT_EQ(knob->broadcasts, c.knobCast);
        EXPECT_EQ(plain->broadcasts, c.plainCast);
        // This holds for "Nobody" as well: a message without a taker is removed and doesn't stay
        // in the ring.
        EXPECT_EQ(rig.engine.getInterCom()->getQueuedCount(), 0);
    }
}

TEST_F(ViewInterfaceCom, SubjectAndBodyAreCurrentOnlyWhileAMessageIsDelivered) {
    std::string seen;
    rig.viewMan.onCom = [&](const char*, const char*) {
        seen = std::string(rig.vi.getCurrentComSubject()) + "/" + rig.vi.getCurrentComBody();
    };
    fromEngine("ViewMan", "Subject", "Body");
    // Queued but not delivered, so nothing is current yet.
    EXPECT_EQ(rig.vi.getCurrentComSubject(), nullptr);
    rig.vi.pollInterCom();
    EXPECT_EQ(seen, "Subject/Body");
    EXPECT_EQ(rig.vi.getCurrentComSubject(), nullptr);
    EXPECT_EQ(rig.vi.getCurrentComBody(), nullptr);
}

TEST_F(ViewInterfaceCom, TextsAreSplitIntoFieldsCutAtTheirSizes) {
    struct Case {
        std::string text;
        std::string expectedCom; // what the view manager receives, "" for nothing
    };
    const std::string longSubject(45, 'q');
    const std::string longBody(1500, 'b');
    // \@ opens the addressees, \# the subject and \+ the body. A subject of 45 is cut to 39. The
    // whole text is cut to 1024: the part before the body is 14 long (2 + 7 + 2 + 1 + 2), which
    // leaves 1010 of the 1500 b's. Other backslash pairs, \n and \\, pass through unchanged.
    const Case cases[] = {
        {"\\@ViewMan\\#" + longSubject + "\\+x", std::string(39, 'q') + "|x"},
        {"\\@ViewMan\\#s\\+" + longBody, "s|" + std::string(1024 - 14, 'b')},
        {"\\@ViewMan\\#s\\+a\\nb\\\\c", "s|a\\nb\\\\c"},
        {"\\@Nobody,ViewMan\\#s\\+b", "s|b"},
        {"\\@A,B,C,D,E,F,G,H,ViewMan\\#s\\+b", ""}, // the ninth addressee is dropped
        {"\\@" + std::string(40, 'V') + "\\#s\\+b", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        rig.viewMan.coms.clear();
        // Hands the text over directly, without the ring, so the cuts seen here are not the
        // ring's.
        rig.vi.deliver(c.text.c_str());
        if (c.expectedCom.empty())
            EXPECT_TRUE(rig.viewMan.coms.empty());
        else
            EXPECT_EQ(rig.viewMan.coms, std::vector<std::string>{c.expectedCom});
    }
}

TEST_F(ViewInterfaceCom, AReceiverThatSendsDuringThePollGetsItsReplyOnTheNextPoll) {
    // The knob answers by asking the engine module, which replies into the ring at once: this would
    // wait for itself if the ring's mutex were held during delivery.
    knob->onCom = [&](const char* subject, const char*) {
        if (std::strcmp(subject, "ask") == 0) rig.vi.sendInterComMessage("Echo", "ping", "42");
    };
    fromEngine("Knob", "ask", "");
    rig.vi.pollInterCom();
    EXPECT_EQ(echo->commands, std::vector<std::string>{"ping|42"});
    EXPECT_TRUE(rig.viewMan.coms.empty());
    // The pong was queued during delivery and is still there: the poll didn't go on to messages
    // added while it ran, so receivers that answer each other don't prolong it.
    EXPECT_EQ(rig.engine.getInterCom()->getQueuedCount(), 1);
    rig.vi.pollInterCom();
    EXPECT_EQ(rig.viewMan.coms, std::vector<std::string>{"pong|42"});
}

TEST_F(ViewInterfaceCom, AFullRingIsDeliveredInOrderInOnePoll) {
    for (int i = 0; i < 70; ++i)
        fromEngine("ViewMan", "N", std::to_string(i).c_str());
    rig.vi.pollInterCom();
    // Of the 70 sent, numbers 0 to 62 arrive: once 63 wait, further ones are dropped and the older
    // ones stay.
    ASSERT_EQ(rig.viewMan.coms.size(), 63u);
    for (int i = 0; i < 63; ++i)
        EXPECT_EQ(rig.viewMan.coms[static_cast<std::size_t>(i)], "N|" + std::to_string(i));
    EXPECT_EQ(rig.engine.getInterCom()->getQueuedCount(), 0);
}

// Every tick polls the ring: its count is found by name once, and read from its storage, not
// through the parameter reads (a lookup of the parameter and of the engine's tables each time).
TEST_F(ViewInterfaceCom, AnEmptyRingIsPolledWithoutLookingUpItsCountByNameOrReadingAParameter) {
    // This first poll may look the count up by name; the counters are reset after it, so they show
    // just the later polls.
    rig.vi.pollInterCom();
    rig.vi.nameLookups = 0;
    rig.vi.reads = 0;
    for (int tick = 0; tick < 3; ++tick)
        rig.vi.pollInterCom();
    EXPECT_EQ(rig.vi.nameLookups, 0);
    EXPECT_EQ(rig.vi.reads, 0);
    // Two rounds after the idle polls show that the count is read anew each time: a remembered 0
    // would leave these messages in the ring.
    for (const char* body : {"quiet", "again"}) {
        fromEngine("ViewMan", "after", body);
        rig.vi.pollInterCom();
    }
    EXPECT_EQ(rig.viewMan.coms, (std::vector<std::string>{"after|quiet", "after|again"}));
    EXPECT_EQ(rig.engine.getInterCom()->getQueuedCount(), 0);
}

TEST(ViewInterfaceComMissing, WithoutAnEngineNothingIsSentOrPolled) {
    // A view manager is set, so the engine is what is lacking; both calls log that and return.
    kgui::RecordingViewMan manager;
    AM_View_Interface bare;
    bare.setViewMan(&manager);
    ktest::LogCapture log;
    bare.sendInterComMessage("Echo", "s", "b");
    EXPECT_TRUE(log.contains("CAN'T FIND iCom:iMSG"));
    bare.pollInterCom();
    EXPECT_TRUE(log.contains("can't find InterCom message queue parameter"));
}
