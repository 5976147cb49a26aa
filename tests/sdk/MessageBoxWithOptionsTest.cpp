/*
 * Checks the message boxes with named options and the file and folder choosers, without a real
 * display. Each call goes to a dialog service: by default one that answers for a missing display,
 * or a ScriptedDialogs object that replays queued answers and records what it was asked to show.
 * LogCapture is needed beside it because the last option is both a regular answer and the
 * fallback, and only the log tells the two apart.
 */
#include "sdk/win32/Dialogs.h"
#include "support/LogCapture.h"
#include "support/ScriptedDialogs.h"

#include <gtest/gtest.h>

namespace {

// The order matters: the last label is the one returned when no usable answer comes back.
const std::vector<std::string> kReplaceSkipStop = {"Replace", "Skip", "Stop"};

} // namespace

// No scripted service is set up, so the default one replies. It gives the last label as a regular
// answer, which is why the fallback message must be absent.
TEST(AM_Dialog, HeadlessServiceAnswersTheLastLabel) {
    ktest::LogCapture out;
    EXPECT_EQ(AM_Dialog::messageBoxWithOptions("Items already exist", "Replaced files", kReplaceSkipStop, 2),
              "Stop");
    EXPECT_TRUE(out.contains("[dialog] no display, answering Stop: Items already exist - Replaced files"));
    EXPECT_FALSE(out.contains("ended unexpectedly"));
}

TEST(AM_Dialog, ScriptedServiceAnswersLabelsAndSeesTheType) {
    ktest::ScriptedDialogs dialogs;
    // Answers are used up in order, one for each box.
    dialogs.labels = {"Skip", "OK"};
    EXPECT_EQ(AM_Dialog::messageBoxWithOptions("Caption", "Text", kReplaceSkipStop, 3), "Skip");
    EXPECT_EQ(AM_Dialog::messageBoxWithOptions("Could not Install", "not compatible", {"OK"}, 4), "OK");
    ASSERT_EQ(dialogs.optionBoxes.size(), 2u);
    EXPECT_EQ(dialogs.optionBoxes[0].caption, "Caption");
    EXPECT_EQ(dialogs.optionBoxes[0].text, "Text");
    EXPECT_EQ(dialogs.optionBoxes[0].labels, kReplaceSkipStop);
    EXPECT_EQ(dialogs.optionBoxes[0].type, 3);
    EXPECT_EQ(dialogs.optionBoxes[1].type, 4);
}

TEST(AM_Dialog, ABoxEndedAnotherWayFallsBackToTheLastLabel) {
    struct Case {
        std::optional<std::string> answer;
    };
    // The first case gives no answer at all, the second a label that was not offered; both have to
    // end in "Stop".
    for (const Case& c : {Case{std::nullopt}, Case{std::string("Cancel")}}) {
        ktest::ScriptedDialogs dialogs;
        dialogs.labels = {c.answer};
        ktest::LogCapture out;
        EXPECT_EQ(AM_Dialog::messageBoxWithOptions("Caption", "Text", kReplaceSkipStop, 2), "Stop");
        // Comparing the whole log also proves that nothing else was written.
        EXPECT_EQ(out.joined(), "AM_Dialog ended unexpectedly, fallback to option \"Stop\"\n");
    }
}

TEST(AM_Dialog, ShowsOneToThreeLabelsOnTheirButtons) {
    using win32::DialogAnswer;
    using win32::MessageButtons;
    ktest::ScriptedDialogs dialogs;
    ktest::LogCapture out;
    // Without options there is nothing to choose, so the result is empty and no box is opened.
    EXPECT_EQ(AM_Dialog::messageBoxWithOptions("Caption", "Text", {}, 2), "");
    EXPECT_TRUE(dialogs.labelledBoxes.empty());

    struct Case {
        std::vector<std::string> options;
        DialogAnswer pressed;
        MessageButtons buttons;
        std::vector<DialogAnswer> ids;
        std::string answer;
    };
    // The number of options picks the button set, and the button ids map to the options by
    // position. Pressing No on Replace, Skip, Stop is the second button and gives "Skip".
    const Case cases[] = {
        {{"Continue"}, DialogAnswer::Ok, MessageButtons::Ok, {DialogAnswer::Ok}, "Continue"},
        {{"Apply", "Keep"},
         DialogAnswer::Ok,
         MessageButtons::OkCancel,
         {DialogAnswer::Ok, DialogAnswer::Cancel},
         "Apply"},
        {{"Apply", "Keep"},
         DialogAnswer::Cancel,
         MessageButtons::OkCancel,
         {DialogAnswer::Ok, DialogAnswer::Cancel},
         "Keep"},
        {kReplaceSkipStop,
         DialogAnswer::Yes,
         MessageButtons::YesNoCancel,
         {DialogAnswer::Yes, DialogAnswer::No, DialogAnswer::Cancel},
         "Replace"},
        {kReplaceSkipStop,
         DialogAnswer::No,
         MessageButtons::YesNoCancel,
         {DialogAnswer::Yes, DialogAnswer::No, DialogAnswer::Cancel},
         "Skip"},
        // Escape and the window's close answer the Cancel id.
        {{"Save", "Discard", "Cancel"},
         DialogAnswer::Cancel,
         MessageButtons::YesNoCancel,
         {DialogAnswer::Yes, DialogAnswer::No, DialogAnswer::Cancel},
         "Cancel"},
    };
    for (const Case& c : cases) {
        // The service is shared by all rows, so the record is cleared to let the size check below
        // count only this row's box.
        dialogs.labelledBoxes.clear();
        dialogs.buttonIds = {c.pressed};
        EXPECT_EQ(AM_Dialog::messageBoxWithOptions("Caption", "Text", c.options, 3), c.answer) << c.answer;
        ASSERT_EQ(dialogs.labelledBoxes.size(), 1u);
        const auto& box = dialogs.labelledBoxes[0];
        EXPECT_EQ(box.buttons, c.buttons) << c.answer;
        EXPECT_EQ(box.icon, win32::MessageIcon::Warning);
        // Stops the test on a mismatch, as the loop indexes labels and ids by the number of
        // options.
        ASSERT_EQ(box.labels.size(), c.options.size());
        for (std::size_t i = 0; i < c.options.size(); ++i) {
            EXPECT_EQ(box.labels[i].button, c.ids[i]);
            EXPECT_EQ(box.labels[i].label, c.options[i]);
        }
    }
    // Rows such as "Keep" expect the last option, which the fallback would return as well; the
    // silent log proves that the button was really matched.
    EXPECT_FALSE(out.contains("ended unexpectedly"));
}

TEST(AM_Dialog, UnknownAnswersAndFourOptionsFallBackToTheLastOption) {
    using win32::DialogAnswer;
    struct Case {
        std::vector<std::string> options;
        std::optional<DialogAnswer> pressed;
        std::string answer;
    };
    // Each row gives an answer that has no place in the box's button set, and the last option must
    // come back together with the log line.
    const Case cases[] = {
        {{"A", "B"}, DialogAnswer::Yes, "B"}, // no Yes button on an OK-Cancel box
        {{"Continue"}, DialogAnswer::Cancel, "Continue"},
        {{"A", "B", "C"}, std::nullopt, "C"}, // the box failed
        // One OK button of the platform's and no answer table: pressing it falls back.
        {{"A", "B", "C", "D"}, DialogAnswer::Ok, "D"},
    };
    for (const Case& c : cases) {
        ktest::ScriptedDialogs dialogs;
        dialogs.buttonIds = {c.pressed};
        ktest::LogCapture out;
        EXPECT_EQ(AM_Dialog::messageBoxWithOptions("Caption", "Text", c.options, 2), c.answer);
        EXPECT_EQ(out.joined(), "AM_Dialog ended unexpectedly, fallback to option \"" + c.answer + "\"\n");
        ASSERT_EQ(dialogs.labelledBoxes.size(), 1u);
        // Four options exceed the largest button set, so the box is shown with a single OK and no
        // labels of its own.
        if (c.options.size() == 4) {
            EXPECT_EQ(dialogs.labelledBoxes[0].buttons, win32::MessageButtons::Ok);
            EXPECT_TRUE(dialogs.labelledBoxes[0].labels.empty());
        }
    }
}

TEST(AM_Dialog, TypeChoosesTheIcon) {
    // Of the types tried, 3 and 4 give an icon; their neighbours 2 and 5 show that the match is
    // exact.
    const std::pair<int, win32::MessageIcon> cases[] = {{3, win32::MessageIcon::Warning},
                                                        {4, win32::MessageIcon::Error},
                                                        {0, win32::MessageIcon::None},
                                                        {2, win32::MessageIcon::None},
                                                        {5, win32::MessageIcon::None}};
    for (const auto& [type, icon] : cases)
        EXPECT_EQ(AM_Dialog::iconForType(type), icon) << type;
}

// The callback runs while the outer box is open and calls into the dialog code again. The inner
// call must return its last label without taking the one queued answer, or the outer box could not
// receive No and return "Skip".
TEST(AM_Dialog, ABoxAskedForFromInsideAnOpenBoxAnswersAtOnce) {
    ktest::ScriptedDialogs dialogs;
    dialogs.buttonIds = {win32::DialogAnswer::No};
    std::string nested;
    dialogs.whileShown = [&] {
        // The modal loop of the open box asks for another one on the same thread.
        nested = AM_Dialog::messageBoxWithOptions("Nested", "Text", {"Yes", "Later"}, 0);
    };
    ktest::LogCapture out;
    EXPECT_EQ(AM_Dialog::messageBoxWithOptions("Outer", "Text", kReplaceSkipStop, 0), "Skip");
    EXPECT_EQ(nested, "Later");
    EXPECT_EQ(out.count("fallback to option \"Later\""), 1);
    EXPECT_EQ(dialogs.labelledBoxes.size(), 1u); // the nested box was never shown
    // The outer box closed: the next box is shown again.
    dialogs.whileShown = nullptr;
    // The callback is cleared first so that this box opens no nested one, and a new answer is
    // queued because the earlier one was spent.
    dialogs.buttonIds = {win32::DialogAnswer::Yes};
    EXPECT_EQ(AM_Dialog::messageBoxWithOptions("Again", "Text", kReplaceSkipStop, 0), "Replace");
}

TEST(AM_Dialog, FileChooserBuildsThePatternFromTheExtensions) {
    // Each extension gets a star in front and the parts are joined by a semicolon and a blank.
    EXPECT_EQ(AM_Dialog::filterPattern({".vkp", ".zip"}), "*.vkp; *.zip");
    EXPECT_EQ(AM_Dialog::filterPattern({".wav"}), "*.wav");
    EXPECT_EQ(AM_Dialog::filterPattern({}), "");

    ktest::ScriptedDialogs dialogs;
    dialogs.files = {std::filesystem::path("/tmp/a.vkp")};
    const auto chosen = AM_Dialog::chooseFile("Import", AM_Dialog::FileFilter{"Presets", {".vkp", ".zip"}},
                                              std::filesystem::path("/start"));
    ASSERT_TRUE(chosen);
    EXPECT_EQ(*chosen, std::filesystem::path("/tmp/a.vkp"));
    // The only queued path went to the first call, so this one comes back empty; the picker is
    // still opened, as the record of two shows.
    EXPECT_FALSE(AM_Dialog::chooseFile("Import", AM_Dialog::FileFilter{"Nothing", {}}));
    ASSERT_EQ(dialogs.filePickers.size(), 2u);
    ASSERT_TRUE(dialogs.filePickers[0].filter);
    EXPECT_EQ(dialogs.filePickers[0].filter->name, "Presets");
    EXPECT_EQ(dialogs.filePickers[0].filter->pattern, "*.vkp; *.zip");
    EXPECT_EQ(dialogs.filePickers[0].start, std::filesystem::path("/start"));
    EXPECT_EQ(dialogs.filePickers[0].title, "Import");
    EXPECT_FALSE(dialogs.filePickers[1].filter); // a filter without extensions is none

    dialogs.folders = {std::filesystem::path("/tmp/folder")};
    EXPECT_EQ(AM_Dialog::chooseFolder("Pick"), std::filesystem::path("/tmp/folder"));
}

// Without a display the chooser returns no path, the same result as a user's cancel, and logs the
// title.
TEST(AM_Dialog, HeadlessFileChooserCancels) {
    ktest::LogCapture out;
    EXPECT_FALSE(AM_Dialog::chooseFile("Import", AM_Dialog::FileFilter{"Presets", {".vkp"}}));
    EXPECT_TRUE(out.contains("[dialog] no display, cancelling file picker: Import"));
}

TEST(AM_Dialog, PlatformSeesCleanTextsAndTheCallerGetsItsOwnLabel) {
    ktest::ScriptedDialogs dialogs;
    dialogs.labels = {"Skip"};
    // 0xFF can't occur in UTF-8, and the 0xC3 in the caption lacks its second byte, so both are
    // removed for display. The complete three-byte and four-byte characters stay.
    const std::vector<std::string> labels = {"Replace", "Sk\xFFip", "Stop \xF0\x9F\x8E\xB9"};
    // The service answers with the cleaned "Skip", yet the result is the label as the caller wrote
    // it, so a caller can compare it with its own list.
    EXPECT_EQ(AM_Dialog::messageBoxWithOptions("Cap\xC3tion", "Text \xE2\x82\xAC", labels, 2), "Sk\xFFip");
    ASSERT_EQ(dialogs.optionBoxes.size(), 1u);
    EXPECT_EQ(dialogs.optionBoxes[0].caption, "Caption");
    EXPECT_EQ(dialogs.optionBoxes[0].text, "Text \xE2\x82\xAC");
    EXPECT_EQ(dialogs.optionBoxes[0].labels,
              (std::vector<std::string>{"Replace", "Skip", "Stop \xF0\x9F\x8E\xB9"}));
}
