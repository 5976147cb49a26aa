// The editor's sessions on their own, without a view manager: one clipboard per editor, what a
// new copy does to a paste still held, and the sequence before any was seen.
#include "gui/AM_ViewSessions.h"

#include "platform/AM_ClipboardSessions.h"

#include <gtest/gtest.h>

#include <memory>

namespace viewsessionstest {

std::shared_ptr<AM_GuiClipboard::Item> itemOfKind(int32_t kind) {
    auto item = std::make_shared<AM_GuiClipboard::Item>();
    item->addText(kind, "text");
    return item;
}

TEST(AM_ViewSessions, EachEditorHasAClipboardOfItsOwn) {
    AM_ViewSessions first, second;
    first.getCopySession()->content.items.push_back(itemOfKind(23));
    EXPECT_NE(&first.getClipboard(), &second.getClipboard());
    EXPECT_EQ(first.getClipboardKinds(), (std::set<int32_t>{23}));
    EXPECT_TRUE(second.getClipboardKinds().empty());
    EXPECT_TRUE(second.getPasteSession()->content.items.empty());
}

TEST(AM_ViewSessions, ANewCopyEmptiesTheClipboardAHeldPasteReads) {
    AM_ViewSessions sessions;
    std::shared_ptr<AM::Paste::Session> paste = sessions.getPasteSession();
    {
        auto copy = sessions.getCopySession();
        copy->content.items.push_back(itemOfKind(5));
        // While held, asking again neither makes a new one nor clears what it copied.
        EXPECT_EQ(sessions.getCopySession(), copy);
        EXPECT_EQ(paste->content.items.size(), 1u);
    }
    auto next = sessions.getCopySession();
    EXPECT_TRUE(paste->content.items.empty()) << "the held paste reads the same clipboard";
    next->content.items.push_back(itemOfKind(7));
    next->content.items.push_back(nullptr); // an empty slot adds no kind
    EXPECT_EQ(sessions.getClipboardKinds(), (std::set<int32_t>{7}));
    EXPECT_EQ(sessions.getPasteSession(), paste);
}

// Sequence 0 is what the system answers without a connection: it must differ from "none seen".
TEST(AM_ViewSessions, NoSequenceIsSeenAtFirst) {
    AM_ViewSessions sessions;
    EXPECT_NE(sessions.getClipboardSequence(), 0u);
    EXPECT_EQ(sessions.getClipboardSequence(), ~uint64_t{0});
}

} // namespace viewsessionstest
