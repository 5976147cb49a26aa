// The base text input: request, nesting, the end with message 67; and the path table with its
// file opener.
#include "ViewManInputRig.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

namespace viewmantextinputtest {

// Records message 67 as (cancelled, text of the data).
class InputControl : public kvm::PaintControl {
public:
    using PaintControl::PaintControl;
    void receiveMessage(AM_Object* sender, std::int32_t kind, std::int32_t index, void* data) override {
        // index is the cancelled flag and becomes the number before the colon, as in "1:typed" for
        // a cancelled input. The text is copied at once, so the record stays the same if the
        // buffer changes later; null data is kept as "-". Other kinds go on to the base class.
        if (kind == 67)
            ended.push_back(std::to_string(index) + ":" + (data ? static_cast<const char*>(data) : "-"));
        else
            PaintControl::receiveMessage(sender, kind, index, data);
    }
    std::vector<std::string> ended;
};

TEST(AM_ViewManTextInput, AbortSendsTheCancelledFlagAndTheBufferAndBalancesTheNesting) {
    ktest::LogCapture log;
    kvm::Editor editor;
    auto* c = editor.add<InputControl>("Field", {10, 10, 50, 20}, 0xFFFFFFFFu);
    char buffer[32] = "typed";
    AM_ViewMan& m = *editor.manager;

    int tag = 0;
    // The fourth argument comes back as the return value; only the address of tag is compared, its
    // value is not used.
    EXPECT_EQ(m.requestTextInput(c, 32, buffer, &tag), &tag);
    EXPECT_EQ(m.getTextInputNesting(), 1);
    EXPECT_EQ(m.getTextInputControl(), c);
    EXPECT_EQ(m.getTextInputMaxLength(), 32);

    m.abortTextInput(true);
    ASSERT_EQ(c->ended.size(), 1u);
    EXPECT_EQ(c->ended[0], "1:typed");
    EXPECT_EQ(m.getTextInputNesting(), 0);
    EXPECT_EQ(m.getTextInputControl(), nullptr);
    EXPECT_EQ(m.getTextInputBuffer(), nullptr);
    EXPECT_EQ(m.getTextInputMode(), 0);
    EXPECT_TRUE(log.contains("AM_ViewMan::abortTextInput()"));
    EXPECT_TRUE(log.contains("AM_ViewMan::abortTextInput called"));

    // A second abort finds nothing open: no message, and the count does not go below 0.
    m.abortTextInput(false);
    EXPECT_EQ(c->ended.size(), 1u);
    EXPECT_EQ(m.getTextInputNesting(), 0);
}

// The first input stays in place when a second begins: control and nesting count are unchanged and
// "B" gets no message. Once the first has ended, the same call for "B" succeeds.
TEST(AM_ViewManTextInput, BeginOpensOneSingleLineInputAtATime) {
    kvm::Editor editor;
    auto* a = editor.add<InputControl>("A", {0, 0, 10, 10}, 0xFFFFFFFFu);
    auto* b = editor.add<InputControl>("B", {20, 0, 10, 10}, 0xFFFFFFFFu);
    char first[8] = "one", second[8] = "two";
    AM_ViewMan& m = *editor.manager;

    m.beginTextInput(a, 8, first, first, 0);
    EXPECT_EQ(m.getTextInputMode(), 1);
    m.beginTextInput(b, 8, second, second, 0); // refused while the first is open
    EXPECT_EQ(m.getTextInputControl(), a);
    EXPECT_EQ(m.getTextInputNesting(), 1);

    m.abortTextInput(false);
    EXPECT_EQ(a->ended, std::vector<std::string>{"0:one"});
    EXPECT_TRUE(b->ended.empty());
    m.beginTextInput(b, 8, second, second, 0);
    EXPECT_EQ(m.getTextInputControl(), b);
    m.abortTextInput(false);
    EXPECT_EQ(b->ended, std::vector<std::string>{"0:two"});
}

TEST(AM_ViewManTextInput, LengthsAreKeptWithinOneAndTheLimit) {
    kvm::Editor editor;
    char buffer[4] = {};
    // Lengths below 1 become 1 and those above 1024 become 1024, so -5 is kept as 1 and 5000 as
    // 1024, while both limits pass unchanged. Four bytes of buffer are enough because no text is
    // typed.
    const struct {
        std::int32_t asked, kept;
    } cases[] = {{0, 1}, {-5, 1}, {1, 1}, {1024, 1024}, {5000, 1024}};
    for (const auto& c : cases) {
        editor.manager->requestTextInput(nullptr, c.asked, buffer, nullptr);
        EXPECT_EQ(editor.manager->getTextInputMaxLength(), c.kept) << c.asked;
        // Ends the input before the next round, so that each request starts with none open.
        editor.manager->abortTextInput(true);
    }
}

TEST(AM_ViewManTextInput, ADeletedTargetIsForgotten) {
    kvm::Editor editor;
    auto* c = editor.add<InputControl>("Gone", {0, 0, 10, 10}, 0xFFFFFFFFu);
    char buffer[8] = "x";
    editor.manager->requestTextInput(c, 8, buffer, nullptr);
    // The manager must have dropped its pointer once the control is deleted. The nesting count
    // still stands at 1 then, and the abort brings it to 0 although no control is left to tell.
    c->unlinkFromTree();
    delete c;
    EXPECT_EQ(editor.manager->getTextInputControl(), nullptr);
    editor.manager->abortTextInput(true); // would reach the freed control otherwise
    EXPECT_EQ(editor.manager->getTextInputNesting(), 0);
}

TEST(AM_ViewManPaths, SetClearGetAndOpen) {
    ktest::LogCapture log;
    ktest::TempDir dir;
    kvm::Editor editor;
    AM_ViewMan& m = *editor.manager;

    EXPECT_EQ(m.getPathText(6), "");
    EXPECT_FALSE(m.hasPath(6));
    EXPECT_EQ(m.openFile(6, false), nullptr);
    EXPECT_TRUE(log.contains("ERROR(AM_ViewMan::openFile): path(6) not defined."));

    const std::string file = (dir.path() / "Skin.txt").string();
    m.setPath(6, file.c_str());
    EXPECT_EQ(m.getPathText(6), file);
    EXPECT_TRUE(m.hasPath(6));
    std::FILE* out = m.openFile(6, true);
    ASSERT_NE(out, nullptr);
    std::fputs("CONTROL", out);
    // Closing writes the buffered text out; without it the read below might find an empty file.
    // The FILE from openFile is the caller's to close.
    std::fclose(out);
    EXPECT_TRUE(log.contains("(AM_ViewMan::openFile) path is '" + file + "'."));
    std::FILE* in = m.openFile(6, false);
    ASSERT_NE(in, nullptr);
    char text[16] = {};
    // Reads at most 15 of the 16 bytes, so the last one stays zero and ends the text for the
    // comparison.
    EXPECT_EQ(std::fread(text, 1, sizeof text - 1, in), 7u);
    std::fclose(in);
    EXPECT_STREQ(text, "CONTROL");

    m.clearPath(6);
    EXPECT_FALSE(m.hasPath(6));
    // Kinds outside the table are never set.
    m.setPath(10, "x");
    m.setPath(-1, "x");
    EXPECT_FALSE(m.hasPath(10));
    EXPECT_EQ(m.getPathText(-1), "");

    // Entry 4 of the path table feeds getImagesPath, which has no value until that entry is set.
    EXPECT_FALSE(m.getImagesPath().has_value());
    m.setPath(4, dir.path().string().c_str());
    EXPECT_EQ(m.getImagesPath(), dir.path());
}

} // namespace viewmantextinputtest
