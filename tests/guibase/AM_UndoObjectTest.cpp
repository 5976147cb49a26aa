// Undo record trees: the order in which groups and members are walked, what the flag limits, and
// the finders on done and undone histories.
#include "guibase/AM_UndoObject.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace undoobjecttest {

class Recording : public AM_UndoObject {
public:
    // The journal is held by reference and shared by the records of a test, so it has to outlive
    // them.
    Recording(const char* title, std::vector<std::string>& journal, bool changes = false)
        : AM_UndoObject(title), journal(journal), changes(changes) {}
    void prepare() override { journal.push_back(std::string("prepare ") + getName()); }
    bool capture() override {
        journal.push_back(std::string("capture ") + getName());
        return changes;
    }
    void undo() override { journal.push_back(std::string("undo ") + getName()); }
    void redo() override { journal.push_back(std::string("redo ") + getName()); }

private:
    std::vector<std::string>& journal;
    bool changes;
};

// history: group (members a, b with b's member b1) -> later
struct History {
    // The records refer to this member. They are deleted in the destructor's body, while the
    // journal still exists.
    std::vector<std::string> journal;
    Recording* group = new Recording("group", journal);
    Recording* a = new Recording("a", journal);
    // The only record that reports a change, which lets the capture test tell a member's answer
    // from the group's own.
    Recording* b = new Recording("b", journal, true);
    Recording* b1 = new Recording("b1", journal);
    Recording* later = new Recording("later", journal);
    History() {
        group->addChild(a);
        group->addChild(b);
        b->addChild(b1);
        // A sibling of the group and not a member, so it shows whether a walk leaves the group.
        group->appendSibling(later);
    }
    // Frees the members and the following sibling as well.
    ~History() { delete group; }
};

TEST(AM_UndoObject, StartsDoneNamedByItsTitleWithoutManager) {
    AM_UndoObject record("Move Knob with a title longer than thirty-one");
    EXPECT_TRUE(record.isDone());
    EXPECT_EQ(std::string(record.getName()),
              std::string("Move Knob with a title longer than thirty-one").substr(0, 31));
    EXPECT_EQ(record.getViewMan(), nullptr);
    EXPECT_EQ(record.getInstanceNumber(), 0);
    // The base record reports no change unless a subclass overrides capture.
    EXPECT_FALSE(record.capture());
}

TEST(AM_UndoObject, WalksVisitTheGroupFirstThenMembersInTheOrderAdded) {
    using Journal = std::vector<std::string>;
    {
        History h;
        // Undo goes parent first and in the order added, the same as redo, not in reverse. Each
        // visited record is also marked as not done.
        h.group->undoTree(true);
        EXPECT_EQ(h.journal, (Journal{"undo group", "undo a", "undo b", "undo b1"}));
        for (AM_UndoObject* r : {static_cast<AM_UndoObject*>(h.group), static_cast<AM_UndoObject*>(h.a),
                                 static_cast<AM_UndoObject*>(h.b), static_cast<AM_UndoObject*>(h.b1)})
            EXPECT_FALSE(r->isDone()) << r->getName();
        EXPECT_TRUE(h.later->isDone()); // the flag kept the walk inside the group
        h.journal.clear();
        h.group->redoTree(true);
        EXPECT_EQ(h.journal, (Journal{"redo group", "redo a", "redo b", "redo b1"}));
        EXPECT_TRUE(h.group->isDone());
        EXPECT_TRUE(h.b1->isDone());
    }
    {
        History h;
        // With the flag false the walk continues to the group's following sibling, so "later" is
        // journalled after the last member.
        h.group->prepareTree(false);
        EXPECT_EQ(h.journal,
                  (Journal{"prepare group", "prepare a", "prepare b", "prepare b1", "prepare later"}));
    }
}

TEST(AM_UndoObject, CaptureIsTrueWhenOnlyAMemberChanged) {
    History h;
    // The result is true if any visited record changed. Here group and a answer false and b
    // answers true, and b1 is still asked.
    EXPECT_TRUE(h.group->captureTree(true));
    // Every record is still asked after one reported a change.
    EXPECT_EQ(h.journal, (std::vector<std::string>{"capture group", "capture a", "capture b", "capture b1"}));
    // a has no members and reports no change itself; only the walk on to its sibling b turns the
    // result true.
    EXPECT_FALSE(h.a->captureTree(true));
    EXPECT_TRUE(h.a->captureTree(false)); // b follows a
}

TEST(AM_UndoObject, LastDoneAndFirstUndoneOnDoneAndMixedHistories) {
    std::vector<std::string> journal;
    auto* first = new Recording("1", journal);
    auto* second = new Recording("2", journal);
    auto* third = new Recording("3", journal);
    first->appendSibling(second);
    first->appendSibling(third);
    // With everything done, the last record is the next to undo and nothing is left to redo.
    EXPECT_EQ(AM_UndoObject::lastDone(first), third);
    EXPECT_EQ(AM_UndoObject::firstUndone(first), nullptr);

    // Undoing from the end keeps the done records in front: 1 and 2 done, 3 undone. The two
    // finders return the records on either side of that border.
    third->undoTree(true);
    EXPECT_EQ(AM_UndoObject::lastDone(first), second);
    EXPECT_EQ(AM_UndoObject::firstUndone(first), third);
    second->undoTree(true);
    EXPECT_EQ(AM_UndoObject::lastDone(first), first);
    EXPECT_EQ(AM_UndoObject::firstUndone(first), second);
    first->undoTree(true);
    // Once all are undone no done record remains, and the first undone one is the head of the
    // list.
    EXPECT_EQ(AM_UndoObject::lastDone(first), nullptr);
    EXPECT_EQ(AM_UndoObject::firstUndone(first), first);
    EXPECT_EQ(AM_UndoObject::lastDone(nullptr), nullptr);
    delete first;
}

} // namespace undoobjecttest
