/*
 * Checks a curve clipboard that works through copy and paste sessions obtained from two factory
 * functions. A copy must put one text item in the copy session and publish it once. A paste must
 * expose the text and data entries of the system clipboard's items, in the order they were added.
 * When no session is available, copying does nothing and pasting yields null.
 */
#include "splineedit/UNO_CurveClipboard.h"

#include "platform/AM_ClipboardSessions.h"
#include "presetfile/AM_FileKind.h"

#include <gtest/gtest.h>

namespace unocurveclipboardtest {

class PublishingSession : public AM::Copy::Session {
public:
    PublishingSession() : AM::Copy::Session(own) {}
    void writeToSystemClipboard() override { ++published; }
    int published = 0;
    AM_GuiClipboard::Clipboard own;
};

TEST(UNO_SessionClipboard, CopiesOneTextItemAndPastesFromTheSessionsContent) {
    auto copySession = std::make_shared<PublishingSession>();
    AM_GuiClipboard::Clipboard system;
    auto item = std::make_shared<AM_GuiClipboard::Item>(std::filesystem::path("/tmp/curve.svg"),
                                                        AM_FileKind::SvgImage);
    item->addText(AM_FileKind::Text, "plain");
    item->addData(AM_FileKind::TqmScript, "Curve = 1\n");
    system.items.push_back(item);
    // The copy factory hands out the session the test also holds, so its content and publish count
    // can be inspected afterwards.
    UNO_SessionClipboard clipboard([&] { return copySession; },
                                   [&] { return std::make_shared<AM::Paste::Session>(system); });
    clipboard.copy(AM_FileKind::TqmScript, "text");
    ASSERT_EQ(copySession->content.items.size(), 1u);
    EXPECT_EQ(copySession->content.items[0]->getText(AM_FileKind::TqmScript).value_or(""), "text");
    EXPECT_EQ(copySession->published, 1);

    const UnoSpline::ClipboardEntries* entries = clipboard.pasteContent();
    ASSERT_NE(entries, nullptr);
    ASSERT_EQ(entries->entryCount(), 2); // the path entry is not a curve's bytes
    EXPECT_EQ(entries->entryKind(0), AM_FileKind::Text);
    EXPECT_EQ(entries->entryBytes(1), "Curve = 1\n");
    EXPECT_EQ(UnoSpline::countPasteableEntries(*entries), 2);

    // Covers both ways of having no session: an empty factory function for copying and a factory
    // that returns a null pointer for pasting.
    UNO_SessionClipboard none(nullptr, [] { return std::shared_ptr<AM::Paste::Session>(); });
    none.copy(AM_FileKind::TqmScript, "x");
    EXPECT_EQ(none.pasteContent(), nullptr);
}

} // namespace unocurveclipboardtest
