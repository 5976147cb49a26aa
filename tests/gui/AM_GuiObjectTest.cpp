/*
 * Checks the base object of the controls: its starting state and running number, the 31-byte limit
 * on names, marks spread over a tree, and how it answers messages; the clipping of rectangles is
 * tested along with it. A small manager that only hands out numbers stands behind the objects that
 * need one, while the others are built with a null manager. A recording subclass notes what it
 * receives and passes it on, so the tests see the base class reply through the same
 * receiveMessage() path.
 */
#include "gui/AM_GuiObject.h"

#include "gui/AM_IViewMan.h"
#include "gui/AM_IntersectRect.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>
#include <string>

namespace {

class CountingManager : public AM_IViewMan {
public:
    // Counts from 7 and not from 0, so a number taken from the manager cannot be confused with the
    // 0 of an object that has none.
    int32_t nextRunningNumber() override { return next++; }
    AM_Colour* findColour(const char*) override { return nullptr; }
    void addColour(AM_Colour*) override {}
    int32_t next = 7;
};

class Answering : public AM_GuiObject {
public:
    using AM_GuiObject::AM_GuiObject;
    void receiveMessage(AM_Object* sender, int32_t kind, int32_t index, void* data) override {
        lastKind = kind, lastIndex = index, lastSender = sender;
        // The base class writes the reply, so without this call the answerer would note the
        // question and send nothing back.
        AM_GuiObject::receiveMessage(sender, kind, index, data);
    }
    int32_t lastKind = -1, lastIndex = -1;
    AM_Object* lastSender = nullptr;
};

TEST(AM_GuiObject, StartsWithViewControlCategoryAndMarkAAndTakesTheRunningNumber) {
    CountingManager manager;
    AM_GuiObject first(&manager), second(&manager), loose(nullptr);
    EXPECT_EQ(first.getStateWord(), 0x100400u);
    EXPECT_TRUE(first.hasMarkA());
    EXPECT_TRUE(first.lacksMarkB());
    EXPECT_STREQ(first.getName(), "");
    EXPECT_EQ(first.getInstanceNumber(), 7);
    EXPECT_EQ(second.getInstanceNumber(), 8);
    EXPECT_EQ(loose.getInstanceNumber(), 0);
    EXPECT_EQ(loose.getViewMan(), nullptr);
}

TEST(AM_GuiObject, NamesKeepThirtyOneBytes) {
    AM_GuiObject object(nullptr);
    const std::string forty(40, 'n');
    object.setName(forty);
    EXPECT_EQ(std::string(object.getName()), forty.substr(0, 31));
    object.setName("short");
    EXPECT_STREQ(object.getName(), "short");
    object.setName(static_cast<const char*>(nullptr));
    EXPECT_STREQ(object.getName(), "");
}

TEST(AM_GuiObject, SetMarksCoversTheSubtreeAndSiblingsOnlyWhenAsked) {
    // On the heap, since the delete at the end of the test takes the whole family with it.
    auto* node = new AM_GuiObject(nullptr);
    auto* child = new AM_GuiObject(nullptr);
    auto* grandChild = new AM_GuiObject(nullptr);
    auto* childSibling = new AM_GuiObject(nullptr);
    auto* sibling = new AM_GuiObject(nullptr);
    node->addChild(child);
    node->addChild(childSibling);
    child->addChild(grandChild);
    node->appendSibling(sibling);

    // The last argument concerns only the siblings of node itself. childSibling is reached in
    // either case because it belongs to the subtree.
    node->setMarks(true, true, false);
    for (AM_GuiObject* o : {node, child, grandChild, childSibling}) {
        EXPECT_TRUE(o->hasMarkA());
        EXPECT_FALSE(o->lacksMarkB());
    }
    EXPECT_TRUE(sibling->lacksMarkB());

    node->setMarks(false, false, true);
    for (AM_GuiObject* o : {node, child, grandChild, childSibling, sibling}) {
        EXPECT_FALSE(o->hasMarkA());
        EXPECT_TRUE(o->lacksMarkB());
        // Clearing both marks must leave the other bits of the state word alone; 0x400 was set
        // from the start.
        EXPECT_EQ(o->getStateWord() & 0x400u, 0x400u);
    }
    delete node; // and its siblings
}

TEST(AM_GuiObject, AnswersAskedRepliesAndLogsTheMarker) {
    ktest::LogCapture log;
    Answering asker(nullptr), answerer(nullptr);
    answerer.setName("answerer");
    // Kind and index change places in the reply: a message of kind 33 with index 54 comes back as
    // kind 54 with index 33, and the answerer is its sender.
    answerer.receiveMessage(&asker, 33, 54, nullptr);
    EXPECT_EQ(asker.lastKind, 54);
    EXPECT_EQ(asker.lastIndex, 33);
    EXPECT_EQ(asker.lastSender, &answerer);

    answerer.receiveMessage(nullptr, 12, 0, nullptr);
    // Exactly one line, so the exchange above logged nothing. The marker needs no sender and is
    // logged under the receiver's name.
    EXPECT_EQ(log.messages(), 1);
    EXPECT_TRUE(log.contains("answerer"));
}

struct IntersectCase {
    const char* what;
    AM_Rect a, b, expected;
};

TEST(AM_intersectRect, OverlapDisjointAndTouching) {
    // For "overlap" the left edge is max(0, 5) = 5 and the right edge min(10, 15) = 10, so the
    // width is 5; touching edges give 10 - 10 = 0 but keep the height of 5. Disjoint rectangles
    // keep the first one's corner and lose both sizes.
    const IntersectCase cases[] = {
        {"overlap", {0, 0, 10, 10}, {5, 2, 10, 4}, {5, 2, 5, 4}},
        {"inside", {0, 0, 10, 10}, {2, 2, 3, 3}, {2, 2, 3, 3}},
        {"disjoint keeps x and y", {20, 30, 10, 10}, {0, 0, 5, 5}, {20, 30, 0, 0}},
        {"touching edges overlap with zero width", {0, 0, 10, 10}, {10, 0, 5, 5}, {10, 0, 0, 5}},
    };
    for (const IntersectCase& c : cases) {
        // A copy, because the result is written into the first rectangle.
        AM_Rect r = c.a;
        AM_intersectRect(r, c.b);
        EXPECT_FLOAT_EQ(r.x, c.expected.x) << c.what;
        EXPECT_FLOAT_EQ(r.y, c.expected.y) << c.what;
        EXPECT_FLOAT_EQ(r.width, c.expected.width) << c.what;
        EXPECT_FLOAT_EQ(r.height, c.expected.height) << c.what;
    }
}

} // namespace
