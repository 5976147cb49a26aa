/*
 * Checks what an object does by itself, with a host and without one. The base handler reacts to
 * two kinds of message here: kind 0 makes the object drop its host pointer, and kind 33 makes it
 * send a message straight back to the sender. setHost keeps both sides in step, so that an object
 * is registered with one host at a time, whereas kind 0 changes the object's side alone.
 */
#include "foundation/AM_Object.h"

#include "foundation/AM_ObjectHost.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

struct Answer {
    AM_Object* sender;
    int32_t kind;
    int32_t index;
    void* data;
};

class Asker : public AM_Object {
public:
    std::vector<Answer> answers;
    void receiveMessage(AM_Object* sender, int32_t kind, int32_t index, void* data) override {
        // Recorded before the base handler runs, so the journal has the message before any reply
        // goes out.
        answers.push_back({sender, kind, index, data});
        AM_Object::receiveMessage(sender, kind, index, data);
    }
};

} // namespace

TEST(AM_Object, StartsWithoutHostAndNamesItselfObject) {
    AM_Object object;
    EXPECT_EQ(object.getHost(), nullptr);
    EXPECT_EQ(object.getMessageMask(), 0u);
    EXPECT_STREQ(object.getName(), "Object");
}

TEST(AM_Object, AnswersKind33WithTheIndexAsKind) {
    Asker asker;
    AM_Object answerer;
    int payload = 0;
    answerer.receiveMessage(&asker, AM_Object::kMsgReplyAsked, 7, &payload);
    ASSERT_EQ(asker.answers.size(), 1u);
    // The reply turns the fields round: the index 7 comes back as the kind, 33 takes the place of
    // the index, and data is passed through.
    EXPECT_EQ(asker.answers[0].sender, &answerer);
    EXPECT_EQ(asker.answers[0].kind, 7);
    EXPECT_EQ(asker.answers[0].index, 33);
    EXPECT_EQ(asker.answers[0].data, &payload);

    // Nobody to answer, or an answer that would itself be a request: no answer, no crash.
    answerer.receiveMessage(nullptr, AM_Object::kMsgReplyAsked, 7, &payload);
    Asker other;
    // An answer here would reach asker as kind 33 again and be answered in turn, back and forth
    // without end.
    other.receiveMessage(&asker, AM_Object::kMsgReplyAsked, AM_Object::kMsgReplyAsked, nullptr);
    EXPECT_EQ(asker.answers.size(), 1u);
}

TEST(AM_Object, AnswersKind33ThroughABroadcast) {
    AM_ObjectHost host(8);
    Asker asker;
    AM_Object a, b;
    for (AM_Object* o : {static_cast<AM_Object*>(&asker), &a, &b})
        o->setHost(&host);
    asker.sendToHost(0, 33, 25, nullptr);
    // The asker is the sender and is skipped, so two of the three registered objects reply.
    ASSERT_EQ(asker.answers.size(), 2u);
    EXPECT_EQ(asker.answers[0].sender, &a);
    EXPECT_EQ(asker.answers[1].sender, &b);
    EXPECT_EQ(asker.answers[0].kind, 25);
    for (AM_Object* o : {static_cast<AM_Object*>(&asker), &a, &b})
        o->setHost(nullptr);
}

TEST(AM_Object, Kind0ForgetsTheHostWithoutCallingIt) {
    AM_ObjectHost host(8);
    AM_Object object;
    object.setHost(&host);
    object.receiveMessage(nullptr, AM_Object::kMsgHostGone, 0, &host);
    EXPECT_EQ(object.getHost(), nullptr);
    EXPECT_EQ(host.getCount(), 1); // the host was not told; its entry stays
    // The object is destroyed before the host and, with its pointer cleared, would not sign off by
    // itself; the host would keep a dangling entry.
    host.unregisterObject(&object);
}

TEST(AM_Object, SetHostMovesBetweenHosts) {
    AM_ObjectHost first(8), second(8);
    AM_Object object;
    object.setHost(&first);
    object.setHost(&second);
    EXPECT_EQ(first.getCount(), 0);
    EXPECT_EQ(second.getCount(), 1);
    EXPECT_EQ(object.getHost(), &second);
    object.setHost(nullptr);
    EXPECT_EQ(second.getCount(), 0);
}
