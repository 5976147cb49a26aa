// The window's text input with scripted dialogs and without a window: the "Enter Text" dialogs
// (placeholder, line ends, refusal of a second input, OK and Cancel, the length bounds) and the
// inline field's bookkeeping.
#include "ScriptedNativeDialogs.h"
#include "TextInputControl.h"
#include "gui/AM_AGG_ViewMan.h"
#include "gui/AM_View_Interface.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// A view manager with scripted dialogs and one control that records how each text input ended. The
// buffers belong to the tests and must stay alive until the input is committed or cancelled.
class TextInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        manager.setNativeDialogs(&dialogs);
        // The position (30, 40) and size 100 by 20 return in the expectations about the dialog's
        // place and the inline field.
        control = new ktest::TextInputControl(&manager, {30, 40, 100, 20});
        manager.registerControl(control, nullptr);
    }

    AM_View_Interface vi;
    ktest::ScriptedNativeDialogs dialogs;
    // Comes after the interface and the dialogs, so it is destroyed before what it points to.
    AM_AGG_ViewMan manager{&vi, nullptr, nullptr};
    ktest::TextInputControl* control = nullptr;
};

TEST_F(TextInputTest, EnterTextShowsDotsForAnEmptyBufferAndOkPutsTheTextBack) {
    char buffer[32] = "";
    manager.requestTextInput(control, 32, buffer, nullptr);
    ASSERT_NE(dialogs.open, nullptr);
    EXPECT_EQ(dialogs.open->resource, 103);
    // The dots are a placeholder in the dialog; the caller's buffer itself stays empty until OK.
    EXPECT_EQ(dialogs.open->items[1003], "...");
    EXPECT_EQ(dialogs.open->focused, 1003);
    ASSERT_TRUE(dialogs.made.back().place.has_value());
    EXPECT_EQ(*dialogs.made.back().place, std::make_pair(30, 40)) << "at the control";
    EXPECT_TRUE(manager.isNativeDialogOpen());
    // The nesting count stays at 1 while the input is open and is what a second request runs into.
    EXPECT_EQ(manager.getTextInputNesting(), 1);

    dialogs.open->items[1003] = "hello";
    dialogs.open->press(1);
    EXPECT_STREQ(buffer, "hello");
    ASSERT_EQ(control->ends.size(), 1u);
    EXPECT_FALSE(control->ends[0].cancelled);
    EXPECT_EQ(control->ends[0].text, "hello");
    // It must return to 0, or every later request would be refused.
    EXPECT_EQ(manager.getTextInputNesting(), 0);
    EXPECT_FALSE(manager.isNativeDialogOpen());
    EXPECT_EQ(dialogs.open, nullptr);
}

TEST_F(TextInputTest, ATwoLineTextShowsTwoLinesAndComesBackWithABareLineFeed) {
    char buffer[64] = "first\nsecond";
    // The last argument asks for the two-line dialog, resource 104 instead of 103.
    manager.requestTextInput(control, 64, buffer, nullptr, true);
    ASSERT_NE(dialogs.open, nullptr);
    EXPECT_EQ(dialogs.open->resource, 104);
    // The dialog's text field works with carriage return and line feed, so a bare line feed is
    // widened on the way in and narrowed again on OK.
    EXPECT_EQ(dialogs.open->items[1003], "first\r\nsecond");
    dialogs.open->items[1003] += "\r\nthird";
    dialogs.open->press(1);
    EXPECT_STREQ(buffer, "first\nsecond\nthird");
}

TEST_F(TextInputTest, ASecondRequestIsRefusedAndCancelLeavesTheBuffer) {
    ktest::LogCapture log;
    char buffer[16] = "keep";
    manager.requestTextInput(control, 16, buffer, nullptr);
    char other[16] = "other";
    manager.requestTextInput(control, 16, other, nullptr);
    EXPECT_TRUE(
        log.contains("not starting new text input, because there seems to be one other open input window"));
    // Still the first dialog alone; the second request did not even build one.
    EXPECT_EQ(dialogs.made.size(), 1u);
    // The inline field obeys the same limit as the dialogs. An empty exclusion rectangle shows
    // that it was not opened.
    manager.beginTextInput(control, 16, other, nullptr, 0);
    EXPECT_EQ(manager.getInputExclusionRect().width, 0.0f) << "no inline field either";

    dialogs.open->items[1003] = "changed";
    dialogs.open->press(2);
    EXPECT_STREQ(buffer, "keep");
    // One end for the one accepted input; the refused requests reported nothing to the control.
    ASSERT_EQ(control->ends.size(), 1u);
    EXPECT_TRUE(control->ends[0].cancelled);
    EXPECT_EQ(manager.getTextInputNesting(), 0);
}

TEST_F(TextInputTest, TheTextIsCutToMaxLengthAndNoLengthWritesPastEitherBuffer) {
    const struct {
        int32_t maxLength;
        std::size_t kept;
    } cases[] = {{5, 4}, {1, 0}, {0, 0}, {-3, 0}, {1024, 1022}, {5000, 1022}};
    for (const auto& c : cases) {
        // The filling of 'S' shows what was overwritten. 1100 bytes leave 76 of them behind the
        // 1024 limit as a guard zone.
        std::string buffer(1100, 'S');
        // The input reads this buffer first, so it must begin as an empty text.
        buffer[0] = '\0';
        manager.requestTextInput(control, c.maxLength, buffer.data(), nullptr);
        ASSERT_NE(dialogs.open, nullptr) << c.maxLength;
        dialogs.open->items[1003] = std::string(2000, 'x');
        dialogs.open->press(1);
        EXPECT_EQ(std::strlen(buffer.c_str()), c.kept) << c.maxLength;
        EXPECT_EQ(buffer.find_first_not_of('S', 1024), std::string::npos) << "nothing past 1024 bytes";
    }
    // A multi-byte character is never cut in half.
    char buffer[6] = "";
    manager.requestTextInput(control, 5, buffer, nullptr);
    dialogs.open->items[1003] = "ab\xE2\x82\xAC\xE2\x82\xAC";
    dialogs.open->press(1);
    // A length of 5 leaves 4 bytes. "ab" and one euro sign need 5, so the sign is dropped whole.
    EXPECT_STREQ(buffer, "ab");
}

TEST_F(TextInputTest, TheInlineFieldCoversTheControlAndCommitsOrCancelsWithoutAWindow) {
    char buffer[16] = "12";
    manager.beginTextInput(control, 16, buffer, nullptr, 0);
    const AM_Rect r = manager.getInputExclusionRect();
    EXPECT_EQ(r.x, 30.0f);
    // The field is inset vertically: it begins 1 below the control's top and is 3 lower in height,
    // so it covers 41 to 58 of the control's 40 to 60.
    EXPECT_EQ(r.y, 41.0f);
    EXPECT_EQ(r.width, 100.0f);
    EXPECT_EQ(r.height, 17.0f);
    EXPECT_TRUE(manager.isTextInputActive());
    EXPECT_TRUE(manager.isNativeDialogOpen());
    EXPECT_EQ(manager.getTextInputMode(), 1);
    manager.commitTextInputIfOpen();
    // Without a window nothing could be typed, so the commit leaves the text as it was yet still
    // reports a regular end.
    EXPECT_STREQ(buffer, "12");
    ASSERT_EQ(control->ends.size(), 1u);
    EXPECT_FALSE(control->ends[0].cancelled);
    EXPECT_EQ(manager.getInputExclusionRect().width, 0.0f);
    EXPECT_FALSE(manager.isNativeDialogOpen());

    // Opening again works only if the commit has released the nesting count.
    manager.beginTextInput(control, 16, buffer, nullptr, 0);
    manager.cancelTextInputIfOpen(0);
    ASSERT_EQ(control->ends.size(), 2u);
    EXPECT_TRUE(control->ends[1].cancelled);
    // A cancel with nothing open must be harmless, so callers need not check first.
    manager.cancelTextInputIfOpen(0);
    EXPECT_EQ(control->ends.size(), 2u) << "nothing open, nothing ends";
}

} // namespace
