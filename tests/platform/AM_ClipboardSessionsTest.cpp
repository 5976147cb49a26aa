// Copy and paste through the CLIPBOARD selection, with another X client on a thread of its own.
#include <gtest/gtest.h>

#include "BackendTest.h"
#include "platform/AM_ClipboardSessions.h"
#include "platform/x11/AM_X11Backend.h"
#include "platform/x11/AM_X11Selection.h"
#include "support/LogCapture.h"

#include <future>

namespace {

using AM_GuiClipboard::Clipboard;
using AM_GuiClipboard::Item;

struct Manager : AM_Win::IClipboardSequence {
    uint32_t getRememberedSequence() const override { return remembered; }
    void rememberSequence(uint32_t s) override { remembered = s; }
    uint32_t remembered = 0xFFFFFFFFu;
};

using ClipboardSessionTest = ktest::BackendTest;

TEST_F(ClipboardSessionTest, ACopiedTextReachesAnotherClientAsUtf8Only) {
    Manager manager;
    Clipboard shared;
    AM_Win::CopySession copy(shared, &manager);
    auto item = std::make_shared<Item>();
    item->addText(23, "Bass \xE2\x82\xAC");
    copy.content.items.push_back(item);
    copy.writeToSystemClipboard();
    EXPECT_EQ(manager.remembered, AM_Win::clipboardSequence());

    ktest::XPeer peer;
    // TARGETS lists itself and the one text target. The request for text/plain below is refused,
    // not answered by a conversion.
    EXPECT_EQ(peerRead(peer, "TARGETS"), "TARGETS\nUTF8_STRING\n");
    EXPECT_EQ(peerRead(peer, "UTF8_STRING"), "Bass \xE2\x82\xAC");
    EXPECT_EQ(peerRead(peer, "text/plain"), std::nullopt);
}

TEST_F(ClipboardSessionTest, PlainTextFromAnotherClientGivesAnEntryPerTextTarget) {
    ktest::XPeer peer;
    // The STRING value is Latin-1, where é is the single byte E9. It comes out byte for byte as
    // served, and TEXT gives no entry because the format table has no row for it.
    peer.serve(
        {{"UTF8_STRING", "caf\xC3\xA9"}, {"TEXT", "cafe"}, {"text/plain", "cafe"}, {"STRING", "caf\xE9"}});
    Manager manager;
    Clipboard content;
    auto session = AM_Win::createPasteSession(content, manager);
    peer.stopServing();
    ASSERT_EQ(content.items.size(), 1u);
    const auto& entries = content.items[0]->getEntries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].value, "caf\xC3\xA9");
    EXPECT_EQ(entries[1].value, "cafe");
    EXPECT_EQ(entries[2].value, "caf\xE9");
    for (const auto& e : entries)
        EXPECT_EQ(e.kind, 23);
    EXPECT_EQ(manager.remembered, AM_Win::clipboardSequence());

    // The owner has not changed since: a new paste session reads nothing.
    content.items.clear();
    // The counter is taken before the second session and compared after it, so the test sees a
    // skipped transfer as well as the empty result.
    const int served = backend->service<AM_X11::Selection>().served();
    AM_Win::createPasteSession(content, manager);
    EXPECT_TRUE(content.items.empty());
    EXPECT_EQ(backend->service<AM_X11::Selection>().served(), served);
}

TEST_F(ClipboardSessionTest, OurOwnCopyPastesFromMemory) {
    Manager manager;
    {
        // The copy session and its clipboard end with this block. The paste below therefore cannot
        // depend on either of them still being alive.
        Clipboard shared;
        AM_Win::CopySession copy(shared, &manager);
        auto item = std::make_shared<Item>();
        item->addText(9, "#pgm=Keys\n");
        copy.content.items.push_back(item);
        copy.writeToSystemClipboard();
    }
    Clipboard content;
    AM_Win::PasteSession paste(content);
    paste.readFromSystemClipboard();
    ASSERT_EQ(content.items.size(), 1u);
    EXPECT_EQ(content.items[0]->getText(9), "#pgm=Keys\n");
}

TEST(ClipboardSessionNoDisplay, CopyWithoutAConnectionIsLogged) {
    // Another test in the same process may have opened the connection, and then the failure
    // expected here would not occur.
    if (AM_X11::Backend::instance()) GTEST_SKIP() << "a connection is open";
    ktest::LogCapture log;
    Clipboard shared;
    AM_Win::CopySession copy(shared, nullptr);
    copy.writeToSystemClipboard();
    EXPECT_TRUE(log.contains("ERROR[CopySession::writeToSystemClipboard]: Create Data Object failed."));
}

} // namespace
