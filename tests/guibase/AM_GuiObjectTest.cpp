/*
 * Checks the base GUI object through its visible results: construction state, bounded names,
 * marks, searches, replies and the tree dump, plus two free helpers that compare texts and
 * intersect rectangles. A small manager hands out running numbers, and one subclass notes the last
 * message before the base handles it. The search and dump tests share a ready-made forest: from a
 * start node, its subtree and then its following siblings are reached, but neither parents nor
 * earlier siblings. Tree nodes live on the heap, and deleting the first one frees its children and
 * following siblings.
 */
#include "guibase/AM_GuiObject.h"

#include "guibase/AM_IViewMan.h"
#include "guibase/AM_IntersectRect.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <cstdint>
#include <cstdio>

#include <gtest/gtest.h>
#include <string>

namespace {

class CountingManager : public AM_IViewMan {
public:
    int32_t nextRunningNumber() override { return next++; }
    AM_Colour* findColour(const char*) override { return nullptr; }
    void addColour(AM_Colour*) override {}
    // Starting at 7 keeps numbers taken from here distinct from the 0 that an object without a
    // manager reports.
    int32_t next = 7;
};

class Answering : public AM_GuiObject {
public:
    using AM_GuiObject::AM_GuiObject;
    // Notes the message first and then forwards it, so the base behaviour under test still runs. A
    // later message overwrites the earlier one.
    void receiveMessage(AM_Object* sender, int32_t kind, int32_t index, void* data) override {
        lastKind = kind, lastIndex = index, lastSender = sender;
        AM_GuiObject::receiveMessage(sender, kind, index, data);
    }
    int32_t lastKind = -1, lastIndex = -1;
    AM_Object* lastSender = nullptr;
};

TEST(AM_GuiObject, StartsWithViewControlCategoryAndMarkAAndTakesTheRunningNumber) {
    CountingManager manager;
    // Declarators are initialised left to right, so first takes 7 and second takes 8; loose has no
    // manager to ask and stays at 0.
    AM_GuiObject first(&manager), second(&manager), loose(nullptr);
    // The whole word is compared, bits 0x100000 and 0x400, so any further flag set during
    // construction fails here.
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

class GuiObjectNamedByInstance : public AM_GuiObject {
public:
    GuiObjectNamedByInstance(AM_IViewMan* manager, const char* typeName) : AM_GuiObject(manager) {
        // Runs after the base constructor has taken the running number, which the composed name
        // needs.
        setInstanceName(typeName);
    }
};

TEST(AM_GuiObject, InstanceNameIsTheTypeAndTheRunningNumberCutAtThirtyOne) {
    CountingManager manager;
    GuiObjectNamedByInstance first(&manager, "Knob"), second(&manager, "Knob"), loose(nullptr, "Knob");
    EXPECT_STREQ(first.getName(), "Knob 7");
    EXPECT_STREQ(second.getName(), "Knob 8");
    EXPECT_STREQ(loose.getName(), "Knob 0");
    const std::string thirty(30, 't');
    // The manager has given out 7 and 8, and loose took none, so this object is number 9. Thirty
    // letters, a space and the digit make 32 characters, one too many: the digit is lost and the
    // space stays.
    GuiObjectNamedByInstance longType(&manager, thirty.c_str());
    EXPECT_EQ(std::string(longType.getName()), thirty + " "); // "<30 t> 9" cut to 31 bytes
}

TEST(AM_GuiObject, SetMarksCoversTheSubtreeAndSiblingsOnlyWhenAsked) {
    auto* node = new AM_GuiObject(nullptr);
    auto* child = new AM_GuiObject(nullptr);
    auto* grandChild = new AM_GuiObject(nullptr);
    auto* childSibling = new AM_GuiObject(nullptr);
    auto* sibling = new AM_GuiObject(nullptr);
    node->addChild(child);
    node->addChild(childSibling);
    child->addChild(grandChild);
    node->appendSibling(sibling);

    // With the last argument false the walk stays below node. childSibling is still reached, being
    // a child of node, while sibling stands beside node and keeps its state.
    node->setMarks(true, true, false);
    for (AM_GuiObject* o : {node, child, grandChild, childSibling}) {
        EXPECT_TRUE(o->hasMarkA());
        EXPECT_FALSE(o->lacksMarkB());
    }
    EXPECT_TRUE(sibling->lacksMarkB());

    // With the last argument true the following sibling is covered too. Bit 0x400 has to survive
    // the change of marks.
    node->setMarks(false, false, true);
    for (AM_GuiObject* o : {node, child, grandChild, childSibling, sibling}) {
        EXPECT_FALSE(o->hasMarkA());
        EXPECT_TRUE(o->lacksMarkB());
        EXPECT_EQ(o->getStateWord() & 0x400u, 0x400u);
    }
    delete node; // and its siblings
}

TEST(AM_GuiObject, AnswersAskedRepliesAndLogsTheMarker) {
    ktest::LogCapture log;
    Answering asker(nullptr), answerer(nullptr);
    answerer.setName("answerer");
    // The index names the kind wanted back: 54 goes in, and the sender receives kind 54 with index
    // 33 and the answerer as its sender.
    answerer.receiveMessage(&asker, AM_Object::kMsgReplyAsked, 54, nullptr);
    EXPECT_EQ(asker.lastKind, 54);
    EXPECT_EQ(asker.lastIndex, 33);
    EXPECT_EQ(asker.lastSender, &answerer);

    answerer.receiveMessage(nullptr, AM_GuiObject::kMsgMarker, 0, nullptr);
    // The capture has been open since the start of the test, so a count of one also shows that the
    // reply exchange logged nothing.
    EXPECT_EQ(log.messages(), 1);
    EXPECT_TRUE(log.contains("answerer"));
}

AM_GuiObject* named(const char* name) {
    auto* o = new AM_GuiObject(nullptr);
    o->setName(name);
    return o;
}

// A GUI object that reports another name than the one in its buffer.
class Aliased : public AM_GuiObject {
public:
    Aliased() : AM_GuiObject(nullptr) { setName("buffer"); }
    const char* getName() const override { return "alias"; }
};

// first -> second -> third, second has children c1 (with grandchild g) and c2.
struct Forest {
    // Shares its name with c1, so a search result tells which of the two nodes the walk met first.
    AM_GuiObject* first = named("same");
    AM_GuiObject* second = named("second");
    AM_GuiObject* third = named("third");
    AM_GuiObject* c1 = named("same");
    AM_GuiObject* c2 = named("c2");
    AM_GuiObject* g = named("g");
    Forest() {
        first->appendSibling(second);
        // Appending to first again puts third at the end of the chain, behind second.
        first->appendSibling(third);
        second->addChild(c1);
        second->addChild(c2);
        c1->addChild(g);
    }
    ~Forest() { delete first; }
};

TEST(AM_GuiObject, NameSearchesWalkTheSubtreeThenFollowingSiblingsOnly) {
    Forest f;
    // The start node itself is compared before anything below it.
    EXPECT_EQ(f.first->findByName("same"), f.first);
    // From the second sibling the first one is never found; its child of the same name is.
    EXPECT_EQ(f.second->findByName("same"), f.c1);
    EXPECT_EQ(f.second->findByName("g"), f.g);     // the child's subtree before the next child
    EXPECT_EQ(f.c2->findByName("g"), nullptr);     // not the preceding sibling's child
    EXPECT_EQ(f.g->findByName("second"), nullptr); // nor the parents
    // The walk from c1 covers g and c2 and ends there; third is a sibling of the parent.
    EXPECT_EQ(f.c1->findByName("third"), nullptr);
    EXPECT_EQ(f.first->findByName("third"), f.third);

    // A count of 0 compares the whole text as the prefix. A count of 2 uses only its first two
    // characters, so "sexxx" acts as "se" and finds "second".
    EXPECT_EQ(f.second->findByNamePrefix("thi", 0), f.third);
    EXPECT_EQ(f.second->findByNamePrefix("sexxx", 2), f.second);
    EXPECT_EQ(f.g->findByNamePrefix("", 0), f.g); // the empty text matches the node itself
    EXPECT_EQ(f.c2->findByNamePrefix("sa", 0), nullptr);

    EXPECT_EQ(AM_GuiObject::findDescendantByName(f.second, "g"), f.g);
    // c2 has no children, and c1, which has this name, comes before it.
    EXPECT_EQ(AM_GuiObject::findDescendantByName(f.c2, "same"), nullptr);
    EXPECT_EQ(AM_GuiObject::findDescendantByName(nullptr, "g"), nullptr);
}

TEST(AM_GuiObject, FindDescendantComparesTheBufferNotTheOverriddenName) {
    auto* root = named("root");
    auto* aliased = new Aliased();
    root->addChild(aliased);
    // The static search reads the stored buffer, whereas findByName below asks the virtual
    // getName, so each finds the node only under its own name.
    EXPECT_EQ(AM_GuiObject::findDescendantByName(root, "buffer"), aliased);
    EXPECT_EQ(AM_GuiObject::findDescendantByName(root, "alias"), nullptr);
    EXPECT_EQ(root->findByName("alias"), aliased);
    EXPECT_EQ(root->findByName("buffer"), nullptr);
    // A 40-character text never matches the 31 characters kept of it.
    const std::string forty(40, 'x');
    aliased->setName(forty);
    EXPECT_EQ(AM_GuiObject::findDescendantByName(root, forty.c_str()), nullptr);
    // The search text is not shortened to fit, so the caller has to pass the 31 characters that
    // were kept.
    EXPECT_EQ(AM_GuiObject::findDescendantByName(root, forty.substr(0, 31).c_str()), aliased);
    delete root;
}

TEST(AM_GuiObject, BothSetNameFormsCutAFortyCharacterNameAtThirtyOne) {
    // Forty different characters, so a shifted cut would show; the kept part ends in "z01234".
    const std::string forty = "abcdefghijklmnopqrstuvwxyz0123456789ABCD";
    AM_GuiObject a(nullptr), b(nullptr);
    a.setName(forty);
    b.setName(forty.c_str());
    for (AM_GuiObject* o : {&a, &b}) {
        const char* buffer = o->getName();
        // Reads a fixed 31 bytes, so a terminator placed too early would fail the comparison. The
        // terminator belongs at index 31.
        EXPECT_EQ(std::string(buffer, 31), forty.substr(0, 31));
        EXPECT_EQ(buffer[31], '\0');
    }
}

TEST(AM_GuiObject, DumpWritesEveryObjectOfTheSubtreeAndFollowingSiblings) {
    Forest f;
    ktest::LogCapture log;
    f.second->dumpTree();
    const std::string text = log.joined();
    // The " @ " after the name ties a short one such as "g" to its own entry instead of a letter
    // elsewhere in the log.
    const auto at = [&](const char* name) { return text.find(std::string(name) + " @ "); };
    ASSERT_NE(at("second"), std::string::npos);
    ASSERT_NE(at("same"), std::string::npos);
    ASSERT_NE(at("g"), std::string::npos);
    ASSERT_NE(at("c2"), std::string::npos);
    ASSERT_NE(at("third"), std::string::npos);
    // Depth first: c1 (named "same") and its child g come before c2, and third follows once the
    // subtree of second is done.
    EXPECT_LT(at("second"), at("same"));
    EXPECT_LT(at("same"), at("g"));
    EXPECT_LT(at("g"), at("c2"));
    EXPECT_LT(at("c2"), at("third"));
    EXPECT_EQ(log.messages(), 5); // not the preceding sibling
    char address[32];
    // The address is narrowed to unsigned before printing, so with 64-bit pointers only the low 32
    // bits appear, in upper-case hex.
    std::snprintf(address, sizeof address, "third @ %X",
                  static_cast<unsigned>(reinterpret_cast<uintptr_t>(f.third)));
    EXPECT_TRUE(log.contains(address)) << text;
}

TEST(AM_GuiObject, HostGoneMessageAndTheEmptyDefaults) {
    AM_GuiObject object(nullptr);
    object.receiveMessage(nullptr, AM_Object::kMsgHostGone, 0, nullptr); // nothing to forget: no crash
    EXPECT_EQ(object.getHost(), nullptr);
    object.receiveCom("MIDI_ASSIGN_MAP_CHANGED", "");
    AM_ViewProperty list[4];
    EXPECT_EQ(object.listProperties(list, 4), 0);
    object.receiveMessage(nullptr, 99, 0, nullptr); // other messages do nothing
}

TEST(AM_View_stringsDiffer, OneWhenTheTextsDiffer) {
    // Zero means equal, as with strcmp, but any difference gives exactly 1. Case counts, and a
    // prefix is not a match.
    EXPECT_EQ(AM_View_stringsDiffer("Knob", "Knob"), 0);
    EXPECT_EQ(AM_View_stringsDiffer("Knob", "knob"), 1);
    EXPECT_EQ(AM_View_stringsDiffer("", ""), 0);
    EXPECT_EQ(AM_View_stringsDiffer("a", "ab"), 1);
}

struct IntersectCase {
    const char* what;
    AM_Rect a, b, expected;
};

TEST(AM_intersectRect, OverlapDisjointAndTouching) {
    // Rectangles are x, y, width, height. In the first case x runs from 5 to min(10, 15) = 10 and
    // y from 2 to min(10, 6) = 6, giving 5 by 4.
    const IntersectCase cases[] = {
        {"overlap", {0, 0, 10, 10}, {5, 2, 10, 4}, {5, 2, 5, 4}},
        {"inside", {0, 0, 10, 10}, {2, 2, 3, 3}, {2, 2, 3, 3}},
        {"disjoint keeps x and y", {20, 30, 10, 10}, {0, 0, 5, 5}, {20, 30, 0, 0}},
        {"touching edges overlap with zero width", {0, 0, 10, 10}, {10, 0, 5, 5}, {10, 0, 0, 5}},
    };
    for (const IntersectCase& c : cases) {
        // The function writes its result into the first argument, so it works on a copy of the
        // table entry.
        AM_Rect r = c.a;
        AM_intersectRect(r, c.b);
        EXPECT_FLOAT_EQ(r.x, c.expected.x) << c.what;
        EXPECT_FLOAT_EQ(r.y, c.expected.y) << c.what;
        EXPECT_FLOAT_EQ(r.width, c.expected.width) << c.what;
        EXPECT_FLOAT_EQ(r.height, c.expected.height) << c.what;
    }
}

} // namespace
