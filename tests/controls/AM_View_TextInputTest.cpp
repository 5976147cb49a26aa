// The text input through the control rig: the edit box on any press answered with message 67,
// the delegate, placeholder and text colours sampled on a real offscreen context, the shortening
// cache, edit-mode keys and commands, and script lines.
#include "controls/AM_View_TextInput.h"

#include "TextControlsRig.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace textinputtest {

// Drives one text field through pressing, painting, edit-mode keys and script lines, and reads the
// results from the test manager, the painted pixels and the field itself. A press makes the
// manager hold the field and an edit buffer; the end message then carries that buffer back, and
// the field passes the text to its delegate. Entered records each answer as one string, with "+"
// for accepted and "-" for cancelled, so text and outcome are compared together.
struct Entered : AM_TextInputDelegate {
    void textEntered(AM_View_TextInput&, const char* text, bool accepted) override {
        seen.push_back(std::string(text) + (accepted ? "+" : "-"));
    }
    std::vector<std::string> seen;
};

class AM_View_TextInputTest : public testing::Test {
protected:
    // Whether any pixel of the field holds the colour.
    static bool drawsIn(const AM_Context& c, uint32_t rgba) {
        // The ranges are the field's own rectangle, 80 by 14 from 10, 10. The match is exact, so
        // at least one pixel must be fully covered by the text colour; blended edge pixels do not
        // count.
        for (int y = 10; y < 24; ++y)
            for (int x = 10; x < 90; ++x)
                if (ktext::pixel(c, x, y) == ktext::opaque(rgba)) return true;
        return false;
    }
    ktext::Rig r;
    AM_View_TextInput* field = r.place(new AM_View_TextInput(&r.rig.viewMan), {10, 10, 80, 14});
};

TEST_F(AM_View_TextInputTest, APressOpensTheEditBoxAndTheAnswerGoesToTheDelegateCutAtItsNul) {
    Entered delegate;
    field->setDelegate(&delegate);
    // The press returns false although it opens the edit box, so the return value cannot be used
    // to tell whether editing began.
    EXPECT_FALSE(field->mouseDown(20, 15, 0)) << "never taken";
    auto& vm = r.rig.viewMan;
    ASSERT_EQ(vm.textInputControl, field);
    // One less than the buffer size, which leaves room for the terminator.
    EXPECT_EQ(vm.textInputLength, AM_View_TextInput::kTextSize - 1);
    vm.endTextInput("pads");
    // The buffer is filled first so that no zero byte is left over from "pads". The nine bytes
    // copied next hold a zero after "bass", and "junk" behind it must not reach the delegate.
    std::memset(vm.textInputBuffer, 'x', AM_View_TextInput::kTextSize);
    std::memcpy(vm.textInputBuffer, "bass\0junk", 9);
    field->receiveMessage(nullptr, AM_ViewControl::kMsgTextInputEnded, 1, vm.textInputBuffer);
    // Now the buffer has no terminator at all, so the field has to stop by size, at kTextSize - 1
    // characters.
    std::memset(vm.textInputBuffer, 'y', AM_View_TextInput::kTextSize);
    field->receiveMessage(nullptr, AM_ViewControl::kMsgTextInputEnded, 0, vm.textInputBuffer);
    ASSERT_EQ(delegate.seen.size(), 3u);
    EXPECT_EQ(delegate.seen[0], "pads+");
    EXPECT_EQ(delegate.seen[1], "bass-");
    EXPECT_EQ(delegate.seen[2], std::string(AM_View_TextInput::kTextSize - 1, 'y') + "+")
        << "never read past the buffer";
}

TEST_F(AM_View_TextInputTest, ThePlaceholderAndTheTextTakeTheirColoursByState) {
    ASSERT_TRUE(klabel::FallbackFont::available())
        << "DejaVu Sans is missing: scripts/setup installs fonts-dejavu-core";
    auto& vm = r.rig.viewMan;
    field->setColour(vm.addNamedColour("t", 0xFF0000FF), AM_View_TextInput::kText);
    field->setColour(vm.addNamedColour("td", 0x00FF00FF), AM_View_TextInput::kTextDisabled);
    field->setColour(vm.addNamedColour("ns", 0x0000FFFF), AM_View_TextInput::kTextNotSet);
    field->setPlaceholder("Search");
    struct Case {
        const char* text;
        bool enabled, notSetDisabledColour;
        uint32_t expect;
    };
    // An empty text shows the placeholder: blue when enabled, and when disabled its own disabled
    // colour if one is set, else the disabled text colour. A real text ignores both placeholder
    // colours, as the last two rows show with one set.
    const Case cases[] = {{"", true, false, 0x0000FFFF},
                          {"", false, false, 0x00FF00FF},
                          {"", false, true, 0xFFFF00FF},
                          {"Pad", true, true, 0xFF0000FF},
                          {"Pad", false, true, 0x00FF00FF}};
    for (const Case& c : cases) {
        field->setText(c.text);
        field->setEnabled(c.enabled);
        // The null removes a colour set by an earlier case, so the rows do not depend on their
        // order.
        field->setColour(c.notSetDisabledColour ? vm.addNamedColour("nsd", 0xFFFF00FF) : nullptr,
                         AM_View_TextInput::kTextNotSetDisabled);
        // A fresh context for each case, or pixels of the previous colour could satisfy the
        // search.
        AM_AGG_Context context(100, 40);
        field->paint(context);
        EXPECT_TRUE(drawsIn(context, c.expect)) << "'" << c.text << "' enabled " << c.enabled;
    }
}

TEST_F(AM_View_TextInputTest, AWideTextIsShortenedOnceUntilItChanges) {
    ASSERT_TRUE(klabel::FallbackFont::available())
        << "DejaVu Sans is missing: scripts/setup installs fonts-dejavu-core";
    field->setText("a text far wider than the eighty units of the field");
    AM_AGG_Context context(100, 40);
    field->paint(context);
    // The second paint finds the shortened text already made, so the count stays at 1. Setting a
    // new text drops it, and the next paint shortens again.
    field->paint(context);
    EXPECT_EQ(field->getShortenCount(), 1);
    // The dots stand in front: the start of the text is cut away and its end stays visible.
    EXPECT_EQ(field->getShownText().substr(0, 3), "...");
    field->setText("another text far wider than the field is wide");
    field->paint(context);
    EXPECT_EQ(field->getShortenCount(), 2);
}

TEST_F(AM_View_TextInputTest, EditModeKeysAndAlignmentCommands) {
    EXPECT_FALSE(field->handleValueKey('+', 0)) << "outside edit mode";
    field->setControlFlags(field->getControlFlags() | AM_ViewControl::kEditFlag);
    field->setFontSize(4.0f);
    // A key changes the size by 1, but not below 3: from 4 it goes to 3, stays at 3, and returns
    // to 4. The key is reported as taken even when the size cannot shrink.
    for (const auto& [key, size] : {std::pair{'-', 3.0f}, {'-', 3.0f}, {'+', 4.0f}}) {
        EXPECT_TRUE(field->handleValueKey(key, 0));
        EXPECT_FLOAT_EQ(field->getFontSize(), size) << key;
    }
    EXPECT_FALSE(field->handleValueKey('x', 0));
    // The alignment is the command minus 3. Running 3, 5, 4 gives 0, 2, 1, so each command has to
    // change what the one before it left.
    for (const auto& [code, alignment] : {std::pair{3u, 0}, {5u, 2}, {4u, 1}}) {
        field->handleEditCommand(0, 0, AM_ViewControl::kEditMenuContext, true, (code << 16) | 5u, nullptr);
        EXPECT_EQ(field->getTextAlignment(), alignment) << code;
    }
}

TEST_F(AM_View_TextInputTest, ScriptLinesKeepTruncationNoneFitTextAndThePlaceholder) {
    auto find = [](const std::vector<std::string>& lines, const std::string& key) {
        for (const std::string& l : lines)
            if (ktext::attribute(l, "name") == key) return ktext::attribute(l, "value");
        // The brackets keep a missing line apart from a written value of "none", which this test
        // also expects.
        return std::string("(none)");
    };
    EXPECT_EQ(find(ktext::propertyLines(*field), "text truncation"), "(none)")
        << "the start value is the default";
    field->readProperty("text truncation", 0, "none");
    field->readProperty("empty string replace", 0, "Find a preset");
    EXPECT_STREQ(field->getPlaceholder(), "Find a preset");
    const std::vector<std::string> lines = ktext::propertyLines(*field);
    EXPECT_EQ(find(lines, "text truncation"), "none");
    auto* copy = r.place(new AM_View_TextInput(&r.rig.viewMan), {0, 0, 64, 12});
    for (const std::string& l : lines)
        copy->readProperty(ktext::attribute(l, "name").c_str(), 0, ktext::attribute(l, "value").c_str());
    EXPECT_EQ(copy->getTextTruncation(), AM_View_TextInput::kTruncateNone);
    EXPECT_STREQ(copy->getPlaceholder(), "Find a preset");

    char* text = nullptr;
    std::size_t size = 0;
    std::FILE* stream = open_memstream(&text, &size);
    field->setFitTextToRect(true);
    field->writeControlLine(stream);
    // The stream must be closed before text and size are read, since open_memstream brings them up
    // to date only on a flush or close. The buffer then belongs to the caller and is freed below.
    std::fclose(stream);
    const std::string all(text, size);
    std::free(text);
    EXPECT_NE(all.find("name='fitTextToRect' id='0' value='yes'"), std::string::npos);
    copy->readProperty("fitTextToRect", 0, "yes");
    EXPECT_TRUE(copy->getFitTextToRect());
}

} // namespace textinputtest
