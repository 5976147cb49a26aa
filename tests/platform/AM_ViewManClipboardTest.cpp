// The window-level manager's clipboard with another X client: pastes read the selection only after
// its owner changed, the kinds come from the targets offered, and the engine's clipboard messages
// go through the selection both ways.
#include <gtest/gtest.h>

#include "BackendTest.h"
#include "gui/AM_AGG_ViewMan.h"
#include "gui/AM_View_Interface.h"
#include "platform/AM_ClipboardSessions.h"
#include "platform/x11/AM_X11Backend.h"
#include "platform/x11/AM_X11Selection.h"
#include "support/LogCapture.h"

#include <future>
#include <string>
#include <vector>

namespace {

class MessageInterface : public AM_View_Interface {
public:
    void sendInterComMessage(const char* to, const char* subject, const char* body) override {
        sent.push_back({to, subject, body});
    }
    struct Sent {
        std::string to, subject, body;
    };
    std::vector<Sent> sent;
};

class ViewManClipboardTest : public ktest::BackendTest {
protected:
    std::string firstText(const std::shared_ptr<AM::Paste::Session>& s) {
        for (const auto& item : s->content.items)
            if (auto t = item->getText(23)) return *t;
        return {};
    }
};

TEST_F(ViewManClipboardTest, PastesReadTheSelectionOnlyAfterAnotherClientCopied) {
    MessageInterface vi;
    AM_AGG_ViewMan m(&vi, nullptr, nullptr);
    ktest::XPeer peer;
    // The owner change reaches the editor as an event some time after the copy: wait for it, so
    // that a late event does not look like another copy between the two pastes.
    const uint32_t changes = backend->clipboardOwnerChanges();
    peer.serve({{"UTF8_STRING", "first"}});
    backend->waitUntil([&] { return backend->clipboardOwnerChanges() != changes; }, 4000);
    EXPECT_EQ(m.getClipboardKinds(), (std::set<int32_t>{23}));
    const int before = peer.requests();
    EXPECT_EQ(firstText(m.getPasteSession()), "first");
    int afterFirst = peer.requests();
    EXPECT_GT(afterFirst, before);
    // On a loaded machine the owner change can arrive after the wait, even while a paste reads the
    // selection (the paste then reads once more next time): a pair of pastes only shows the rule
    // when no owner change came between them, so each attempt first takes in what came so far and
    // a pair with a change between is taken again.
    bool quiet = false;
    for (int attempt = 0; attempt < 5 && !quiet; ++attempt) {
        EXPECT_EQ(firstText(m.getPasteSession()), "first");
        const uint32_t seen = backend->clipboardOwnerChanges();
        afterFirst = peer.requests();
        EXPECT_EQ(firstText(m.getPasteSession()), "first");
        if (backend->clipboardOwnerChanges() != seen) continue;
        quiet = true;
        EXPECT_EQ(peer.requests(), afterFirst) << "no owner change, no second read";
    }
    EXPECT_TRUE(quiet);
    peer.stopServing();

    const uint32_t changesBeforeSecond = backend->clipboardOwnerChanges();
    peer.serve({{"UTF8_STRING", "second"}}); // another copy: the owner changes again
    backend->waitUntil([&] { return backend->clipboardOwnerChanges() != changesBeforeSecond; }, 4000);
    EXPECT_EQ(firstText(m.getPasteSession()), "second");
    EXPECT_GT(peer.requests(), afterFirst);
    peer.stopServing();
}

TEST_F(ViewManClipboardTest, TheEngineReadsAtMost959CharactersAndCopiesTextForOtherClients) {
    MessageInterface vi;
    AM_AGG_ViewMan m(&vi, nullptr, nullptr);
    ktest::XPeer peer;
    peer.serve({{"UTF8_STRING", std::string(1000, 'q')}});
    {
        ktest::LogCapture log;
        m.receiveCom("REQUEST_STRING_FROM_CLIPBOARD", "Engine");
        EXPECT_TRUE(log.contains(
            "Error: got more text from clipboard than i can handle (1000 chars). Will cut after 959 chars."));
    }
    peer.stopServing();
    ASSERT_EQ(vi.sent.size(), 1u);
    EXPECT_EQ(vi.sent[0].to, "Engine");
    EXPECT_EQ(vi.sent[0].subject, "STRING_FROM_CLIPBOARD_PASTED");
    EXPECT_EQ(vi.sent[0].body, std::string(959, 'q'));

    m.receiveCom("COPY_STRING_TO_CLIPBOARD", "Bass \xE2\x82\xAC");
    EXPECT_EQ(peerRead(peer, "UTF8_STRING"), "Bass \xE2\x82\xAC");
    EXPECT_EQ(m.getClipboardKinds(), (std::set<int32_t>{23}));
}

} // namespace
