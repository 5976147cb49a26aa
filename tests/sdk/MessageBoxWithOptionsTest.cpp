#include "sdk/win32/Dialogs.h"
#include "support/LogCapture.h"
#include "support/ScriptedDialogs.h"

#include <gtest/gtest.h>

namespace {

const std::vector<std::string> kReplaceSkipStop = {"Replace", "Skip", "Stop"};

} // namespace

TEST(AM_Dialog, HeadlessServiceAnswersTheLastLabel) {
    ktest::LogCapture out;
    EXPECT_EQ(AM_Dialog::messageBoxWithOptions("Items already exist", "Replaced files", kReplaceSkipStop, 2), "Stop");
    EXPECT_TRUE(out.contains("[dialog] no display, answering Stop: Items already exist - Replaced files"));
    EXPECT_FALSE(out.contains("ended unexpectedly"));
}

TEST(AM_Dialog, ScriptedServiceAnswersLabelsAndSeesTheType) {
    ktest::ScriptedDialogs dialogs;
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
    for (const Case& c : {Case{std::nullopt}, Case{std::string("Cancel")}}) {
        ktest::ScriptedDialogs dialogs;
        dialogs.labels = {c.answer};
        ktest::LogCapture out;
        EXPECT_EQ(AM_Dialog::messageBoxWithOptions("Caption", "Text", kReplaceSkipStop, 2), "Stop");
        EXPECT_EQ(out.joined(), "AM_Dialog ended unexpectedly, fallback to option \"Stop\"\n");
    }
}

TEST(AM_Dialog, ShowsOneToThreeLabels) {
    ktest::ScriptedDialogs dialogs;
    ktest::LogCapture out;
    EXPECT_EQ(AM_Dialog::messageBoxWithOptions("Caption", "Text", {}, 2), "");
    EXPECT_TRUE(dialogs.optionBoxes.empty());

    dialogs.labels = {std::string("D")};
    // A fourth label is never shown, so it cannot be answered either.
    EXPECT_EQ(AM_Dialog::messageBoxWithOptions("Caption", "Text", {"A", "B", "C", "D"}, 2), "C");
    ASSERT_EQ(dialogs.optionBoxes.size(), 1u);
    EXPECT_EQ(dialogs.optionBoxes[0].labels, (std::vector<std::string>{"A", "B", "C"}));
}
