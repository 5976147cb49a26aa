// The label through the control rig over a real view interface: its buffers, shortening and line
// breaking (counted), the preset information over the real "PCore" parameters and its growth,
// the mouse, the text input answered with message 67, script lines and edit commands, menus
// through a real view manager, and the child-label operations of the control base.
#include "layout/AM_View_Label.h"

#include "controls/LabelRig.h"
#include "gui/AM_ViewMan.h"
#include "gui/ViewManRig.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace labeltest {

// The quoted value after key= in a PROPERTY line.
std::string attribute(const std::string& line, const std::string& key) {
    // The blank before the key keeps "name" from matching inside a longer key that ends the same
    // way. The 3 added below covers that blank, the equals sign and the opening quote: for "
    // id='0'" the value starts 2 + 3 = 5 past the blank.
    const std::size_t start = line.find(" " + key + "='");
    // A missing key gives an empty string, the same answer as an empty value. applyLines hands the
    // id to std::stoi, which throws on an empty string, so its lines must carry an id.
    if (start == std::string::npos) return {};
    const std::size_t from = start + key.size() + 3;
    // Without a closing quote the count becomes huge and substr stops at the end of the line. A
    // quote inside the value would end it early.
    return line.substr(from, line.find('\'', from) - from);
}

class AM_View_LabelTest : public testing::Test {
protected:
    // Declared before the label because the label's initializer uses it; members are built in the
    // order they are declared.
    klabel::LabelRig r;
    // The sizes matter to the tests below: the width of 60 gives the 54 units (nine tenths) that a
    // shortened text may fill.
    AM_View_Label* label = r.label(r.root, {10, 10, 60, 12});
};

TEST_F(AM_View_LabelTest, StartsNamedAfterItsTypeWithThatTextAndBlackText) {
    // The expected text takes the number from the label itself, so the test does not depend on how
    // many instances were made before it.
    char expected[32];
    std::snprintf(expected, sizeof expected, "Label %d", static_cast<int>(label->getInstanceNumber()));
    EXPECT_STREQ(label->getName(), expected);
    EXPECT_STREQ(label->getText(), expected);
    EXPECT_EQ(label->getResizeTypeH(), AM_Layout::ResizeSetable::kFixed);
    EXPECT_EQ(label->getColour(1), nullptr) << "the rig has no black; a manager with one fills the Text slot";
    EXPECT_EQ(label->getFontSize(), 9.0f);
    EXPECT_EQ(label->getVerticalOffset(), -2.0f);
}

TEST_F(AM_View_LabelTest, KeepsAtMost254BytesAndNeverHalfACharacter) {
    const std::string longer(300, 'a');
    label->setText(longer.c_str());
    EXPECT_EQ(std::strlen(label->getText()), 254u);
    // 253 letters and a two-byte character make 255 bytes, one over the limit. A plain cut at 254
    // would keep the lead byte C3 alone, so the right result is 253 bytes, not 254.
    std::string accented(253, 'b');
    accented += "\xC3\xA9"; // a two-byte character across the limit is left out whole
    label->setText(accented.c_str());
    EXPECT_EQ(std::string(label->getText()), std::string(253, 'b'));
}

// The parameter's maximum length, not the length of the current text, picks the buffer: "Short"
// allows 20 and stays in the text buffer, while "Long" switches the second label to the long one.
// Each label is bound first and given its value afterwards, so the value arrives through the
// binding.
TEST_F(AM_View_LabelTest, ABoundTextOfMaximum20UsesTheTextBufferOf100TheLongBuffer) {
    label->connectParameterPort(0, r.rig.param("Txt", "Short"));
    EXPECT_EQ(label->getCapacity(), 20);
    EXPECT_FALSE(label->usesLongBuffer());
    r.setText("Txt", "Short", "short value");
    EXPECT_STREQ(label->getText(), "short value");

    AM_View_Label* wide = r.label(r.root, {0, 40, 60, 12});
    wide->connectParameterPort(0, r.rig.param("Txt", "Long"));
    EXPECT_TRUE(wide->usesLongBuffer());
    r.setText("Txt", "Long", "a long value that wraps over several lines of the label");
    EXPECT_STREQ(wide->getLongText(), "a long value that wraps over several lines of the label");
    ASSERT_TRUE(klabel::FallbackFont::available())
        << "DejaVu Sans is missing: scripts/setup installs fonts-dejavu-core";
    AM_AGG_Context context(200, 200);
    wide->paint(context);
    // The bound works out as 10 + 2 * 13 = 36, because 1.5 * 9 = 13.5 is cut to 13. Text on a
    // single line would stay below it, so passing shows that several lines were measured.
    EXPECT_GT(wide->getMeasuredHeight(), 10.0f + 2 * static_cast<int>(1.5f * 9.0f)) << "drawn wrapped";
    // A long text whose height differs joins the timer chain; not being an information label, it
    // leaves on the next tick at its own height.
    EXPECT_TRUE(wide->wantsTimer());
    // One call must be enough here. Compare the information label further down, which stays in the
    // chain for several ticks while it grows.
    wide->timer();
    EXPECT_FALSE(wide->wantsTimer());
    EXPECT_FLOAT_EQ(wide->getBounds().height, 12.0f);
}

TEST_F(AM_View_LabelTest, ABoundTextWiderThanNineTenthsEndsInDotsComputedOncePerText) {
    ASSERT_TRUE(klabel::FallbackFont::available())
        << "DejaVu Sans is missing: scripts/setup installs fonts-dejavu-core";
    label->connectParameterPort(0, r.rig.param("Txt", "Short"));
    // Twenty letters use up the parameter's maximum, so the binding itself cuts nothing and the
    // shortening seen below comes from the width.
    r.setText("Txt", "Short", "abcdefghijklmnopqrst");
    // The context is much wider than the label, so the limit checked below can come only from the
    // label's own width: 0.9 * 60 = 54.
    AM_AGG_Context context(200, 40);
    label->paint(context);
    const std::string shown = label->getShownText();
    // Stops the test before size() - 3 could wrap around below zero.
    ASSERT_GE(shown.size(), 3u);
    EXPECT_EQ(shown.substr(shown.size() - 3), "...");
    EXPECT_LE(context.getTextWidth(shown.c_str()), 0.9f * 60.0f);
    // Rebuilds the text with one more letter than was kept. If "abcdef..." is shown, 9 - 3 + 1 = 7
    // letters give "abcdefg...", which has to be too wide. Together with the check above this pins
    // the cut to the longest text that fits.
    const std::string oneMore = std::string("abcdefghijklmnopqrst").substr(0, shown.size() - 3 + 1) + "...";
    EXPECT_GT(context.getTextWidth(oneMore.c_str()), 0.9f * 60.0f) << "moved left only as far as needed";
    // Two more paints with the same text must reuse the stored result, so the count stays at 1
    // after three paints.
    label->paint(context);
    label->paint(context);
    EXPECT_EQ(label->getShortenCount(), 1);
    // The new text also has 20 letters. A check for changes that compared only lengths would miss
    // it and keep showing the old shortened text.
    r.setText("Txt", "Short", "klmnopqrstuvwxyzabcd");
    label->paint(context);
    EXPECT_EQ(label->getShortenCount(), 2) << "a new text is shortened again";
    // A text that fits is shown as it is, without dots, even though the label showed a shortened
    // one just before.
    label->setText("ok");
    label->paint(context);
    EXPECT_EQ(label->getShownText(), "ok");
}

TEST_F(AM_View_LabelTest, LineBreakingSplitsParagraphsAndBreaksAfterBlanksAndPunctuationOnce) {
    ASSERT_TRUE(klabel::FallbackFont::available())
        << "DejaVu Sans is missing: scripts/setup installs fonts-dejavu-core";
    // At a width of 1 no two pieces fit on a line, so every permitted break is taken and the list
    // below shows all the break places. The blank after "one" is dropped, while punctuation stays
    // at the end of its piece. The run "\r\n\n" leaves neither an empty line nor a stray carriage
    // return.
    AM_View_Label* narrow = r.label(r.root, {0, 0, 1, 60});
    narrow->setLineBreaking(true, 10);
    narrow->setText("one two,three-four.five:six;seven\r\n\nlast");
    AM_AGG_Context context(100, 100);
    narrow->paint(context);
    EXPECT_EQ(narrow->getLines(),
              (std::vector<std::string>{"one", "two,", "three-", "four.", "five:", "six;", "seven", "last"}));
    // Painting again with text and width unchanged must not split again.
    narrow->paint(context);
    EXPECT_EQ(narrow->getSplitCount(), 1);

    // With 400 units of width nothing needs wrapping, so the two lines come from the newline
    // alone. The label still has its start text, which is why the result also shows that the long
    // text takes precedence.
    AM_View_Label* roomy = r.label(r.root, {0, 0, 400, 60});
    roomy->setLineBreaking(true, 10);
    roomy->setLongText("first line\nsecond line");
    roomy->paint(context);
    EXPECT_EQ(roomy->getLines(), (std::vector<std::string>{"first line", "second line"}))
        << "the string text wins";
}

TEST_F(AM_View_LabelTest, PresetInformationJoinsThePCoreFieldsInReadingOrder) {
    label->setMetaDisplay(true);
    // Nothing has been filled in yet, so the placeholder sentence stands in for an empty text.
    label->buildMetaText();
    EXPECT_STREQ(label->getLongText(), "- no information available -");
    EXPECT_EQ(label->getCapacity(), AM_View_Label::kMetaCapacity);
    // The fields are set in a different order from the one expected below: MetaD comes out first
    // although it is set second. The order therefore belongs to the label and not to the order of
    // the calls. The 127 letters also have to come through uncut.
    r.setText("PCore", "MetaA", std::string(127, 'A').c_str());
    r.setText("PCore", "MetaD", "described");
    r.setText("PCore", "MetaCat", "Bass");
    // The value holds a backslash and the letter t, two characters. The joined text has to contain
    // one real tab in their place.
    r.setText("PCore", "MetaCha", "dark\\tdeep");
    label->buildMetaText();
    EXPECT_EQ(std::string(label->getLongText()),
              "described\n\n" + std::string(127, 'A') + "\n\nBass\n\ndark\tdeep");
    r.setText("PCore", "MetaH", "used so");
    // No direct call to buildMetaText here: the refresh message has to rebuild the text. The 20
    // characters compared are "described" (9), a blank line (2), "used so" (7) and a blank line
    // (2), which puts MetaH between MetaD and MetaA.
    label->receiveMessage(nullptr, AM_ViewMan::kMsgRefreshParameters, 0, nullptr);
    EXPECT_EQ(std::string(label->getLongText()).substr(0, 20), "described\n\nused so\n\n");
}

// The rig's view interface with one parameter left out, as a product without that field.
class HidingViewInterface : public kvc::TouchingViewInterface {
public:
    using kvc::TouchingViewInterface::TouchingViewInterface;
    // Answers null for the one hidden id and passes the others on, so the label sees an otherwise
    // complete set of parameters.
    ParameterInfo* getParameterInfo(std::int32_t id, bool automatableOnly) override {
        return id == hidden ? nullptr : kvc::TouchingViewInterface::getParameterInfo(id, automatableOnly);
    }
    std::int32_t hidden = -1;
};

TEST_F(AM_View_LabelTest, AMissingInformationFieldIsLoggedAndLeftOut) {
    // This interface lives on the stack, while the rig belongs to the fixture and outlives it. The
    // last two lines of the test therefore have to put the rig's own interface back before this
    // one goes out of scope.
    HidingViewInterface hiding(r.rig.engine);
    hiding.attach(&r.rig.viewMan);
    r.rig.viewMan.vi = &hiding;
    r.setText("PCore", "MetaD", "described");
    // Relies on the ids of these fields being consecutive: the one two places after MetaA is the
    // usage field. The log checks confirm that the usage field was the one missed and not the
    // author's.
    hiding.hidden = static_cast<std::int32_t>(r.rig.param("PCore", "MetaA")->ParamID) + 2;
    ktest::LogCapture log;
    label->buildMetaText();
    EXPECT_TRUE(log.contains("Usage Param is not available"));
    EXPECT_FALSE(log.contains("Author Param is not available"));
    // Neither the missing field nor the empty ones leave blank lines behind; the one filled field
    // stands alone.
    EXPECT_STREQ(label->getLongText(), "described");
    r.rig.viewMan.vi = &r.rig.vi;
    r.rig.vi.attach(&r.rig.viewMan);
}

TEST_F(AM_View_LabelTest, AMetaDisplayLabelGrowsItselfAndItsPanelBy16PerTickThenLeavesTheTimerChain) {
    ASSERT_TRUE(klabel::FallbackFont::available())
        << "DejaVu Sans is missing: scripts/setup installs fonts-dejavu-core";
    // The panel is 20 high and the label 12. Both start at the same y, and the label's growth has
    // to be added to the panel as well.
    auto* panel = r.rig.add(r.root, {0, 100, 120, 20}, "panel");
    AM_View_Label* info = r.label(panel, {0, 100, 120, 12});
    r.setText("PCore", "MetaD", "a description long enough to need several lines in a label this narrow");
    info->readProperty("metaDisplay", 0, "yes");
    AM_AGG_Context context(200, 400);
    // Painting comes first because it measures the wrapped text. The target height and the place
    // in the timer chain both follow from that.
    info->paint(context);
    const float target = info->getMeasuredHeight();
    // More than 32 units to grow means at least three ticks: two full steps of 16 and a last one.
    // With less, the loop below would check hardly any full step.
    ASSERT_GT(target - 12.0f, 32.0f);
    EXPECT_TRUE(info->wantsTimer());
    std::vector<float> heights;
    // The limit of 20 ticks ends the loop if the label fails to leave the chain, so the test fails
    // instead of hanging.
    while (info->wantsTimer() && heights.size() < 20) {
        info->timer();
        heights.push_back(info->getBounds().height);
    }
    // The last height is left out because its step may be shorter than 16. With a target of 50 the
    // heights would be 28, 44 and 50: the first two match 12 + 16 * (i + 1), and the last is
    // compared with the target below.
    for (std::size_t i = 0; i + 1 < heights.size(); ++i)
        EXPECT_FLOAT_EQ(heights[i], 12.0f + 16.0f * (i + 1));
    EXPECT_FLOAT_EQ(heights.back(), target);
    // The panel gains exactly what the label gained. With a target of 50 that is 20 + 50 - 12 =
    // 58.
    EXPECT_FLOAT_EQ(panel->getBounds().height, 20.0f + target - 12.0f);
    EXPECT_FALSE(info->wantsTimer());
}

// A parent that counts the drags and releases its caption passes on.
class PressTaker : public kvc::TestControl {
public:
    using kvc::TestControl::TestControl;
    // Counts without calling the base, so the numbers show nothing but what the caption forwarded.
    void mouseDrag(float, float, std::uint32_t) override { ++drags; }
    void mouseUp(float, float, std::uint32_t) override { ++ups; }
    int drags = 0, ups = 0;
};

TEST_F(AM_View_LabelTest, APressGoesToTheParentWhoseAnswerForwardsDragAndRelease) {
    auto* owner = new PressTaker(&r.rig.viewMan, {100, 100, 50, 50});
    r.root->addChild(owner, AM_ViewControl::kAllLayers, false);
    AM_View_Label* caption = r.label(owner, {100, 100, 50, 12});
    // The caption answers with the parent's answer. True also turns forwarding on, which the drag
    // and the release below depend on.
    EXPECT_TRUE(caption->mouseDown(101, 101, 0));
    EXPECT_TRUE(caption->isParentForwarding());
    EXPECT_EQ(owner->downs.size(), 1u);
    // The pointer is now at y 90, above the caption, which begins at 100. Forwarding depends on
    // the accepted press and not on where the pointer is.
    caption->mouseDrag(101, 90, 0);
    caption->mouseUp(101, 90, 0);
    EXPECT_EQ(owner->drags, 1);
    EXPECT_EQ(owner->ups, 1);
    EXPECT_FALSE(caption->isParentForwarding());
    // Now the parent refuses the press. The caption has to answer false and leave forwarding off,
    // so the drag count stays at 1.
    owner->takesMouse = false;
    EXPECT_FALSE(caption->mouseDown(101, 101, 0));
    caption->mouseDrag(101, 90, 0);
    caption->mouseUp(101, 90, 0);
    EXPECT_EQ(owner->drags, 1) << "the parent did not take the press: nothing more forwarded";
}

TEST_F(AM_View_LabelTest, ClickThroughLetsTheClickReachTheControlBelowOutsideEditMode) {
    auto* below = r.rig.add(r.root, {200, 200, 40, 40}, "below");
    // Added after the control below and at the same corner, so the point (205, 205) lies in both
    // and the later one is hit first.
    AM_View_Label* over = r.label(r.root, {200, 200, 40, 12});
    EXPECT_EQ(r.root->getControlInPoint(205, 205, false, nullptr), over);
    over->setClickThrough(true);
    EXPECT_EQ(r.root->getControlInPoint(205, 205, false, nullptr), below);
    // Script persistence is what puts the label into edit mode here. It outranks click-through;
    // otherwise such a label could not be picked with the mouse for editing.
    over->setScriptPersistent(true);
    EXPECT_EQ(r.root->getControlInPoint(205, 205, false, nullptr), over) << "edit mode hits the label";
}

TEST_F(AM_View_LabelTest, TheTextInputSendsAnAcceptedTextAndACancelledOneChangesNothing) {
    label->connectParameterPort(0, r.rig.param("Txt", "Short"));
    r.setText("Txt", "Short", "before");
    label->onDoubleClick(11, 11, 0);
    ASSERT_EQ(r.rig.viewMan.textInputControl, label);
    EXPECT_EQ(r.rig.viewMan.textInputLength, AM_View_Label::kShortCapacity);
    EXPECT_STREQ(r.rig.viewMan.textInputBuffer, "before");
    // Writes into the buffer that was handed out, as typing would, and then reports the end with
    // index 1, which means cancelled. Neither the parameter nor the label may pick up "typed".
    std::snprintf(r.rig.viewMan.textInputBuffer, 8, "typed");
    label->receiveMessage(nullptr, AM_ViewControl::kMsgTextInputEnded, 1, r.rig.viewMan.textInputBuffer);
    EXPECT_EQ(r.textOf("Txt", "Short"), "before") << "cancelled";
    EXPECT_STREQ(label->getText(), "before");

    label->onDoubleClick(11, 11, 0);
    // The accepted path: the text has to reach the parameter, and the label then shows it too.
    r.rig.viewMan.endTextInput("after");
    EXPECT_EQ(r.textOf("Txt", "Short"), "after");
    EXPECT_STREQ(label->getText(), "after");

    label->setUserEdit(false);
    // Cleared first because it still holds the label from the earlier inputs. Only then does null
    // after the double click prove that no input was opened.
    r.rig.viewMan.textInputControl = nullptr;
    label->onDoubleClick(11, 11, 0);
    EXPECT_EQ(r.rig.viewMan.textInputControl, nullptr) << "user edit off";

    AM_View_Label* wide = r.label(r.root, {0, 40, 60, 12});
    wide->connectParameterPort(0, r.rig.param("Txt", "Long"));
    wide->onDoubleClick(1, 41, 0);
    EXPECT_EQ(r.rig.viewMan.textInputLength, 100) << "the long buffer with its capacity";
}

// Returns the PROPERTY lines a control writes, without their line breaks, in the order they were
// written. Other output is skipped.
std::vector<std::string> propertyLines(AM_ViewControl& control) {
    char* text = nullptr;
    std::size_t size = 0;
    // The stream grows its own buffer. Pointer and size are reliable only after a flush or close,
    // so fclose has to come before they are read, and the caller frees the buffer.
    std::FILE* stream = open_memstream(&text, &size);
    control.writeProperties(stream);
    std::fclose(stream);
    const std::string all(text, size);
    std::free(text);
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Each line is found by the newline in front of it, so the text is taken from start + 1.
    while ((start = all.find("\nPROPERTY", start)) != std::string::npos) {
        const std::size_t end = all.find('\n', start + 1);
        lines.push_back(
            all.substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1));
        // Moves just past the newline that was found. Jumping to the end of the line and beyond
        // would skip the newline that introduces the next property.
        start += 1;
    }
    return lines;
}

// Feeds written lines back through the reader, in their order. Together with propertyLines this
// makes the round trip.
void applyLines(AM_ViewControl& control, const std::vector<std::string>& lines) {
    for (const std::string& line : lines)
        control.readProperty(attribute(line, "name").c_str(), std::stoi(attribute(line, "id")),
                             attribute(line, "value").c_str());
}

// A skin's text size is held where it is read: painting turns it into whole pixels.
TEST_F(AM_View_LabelTest, ATextSizeOutOfRangeIsHeldToItsRange) {
    // "1e39" is a valid number but larger than a float can hold, so it has to be held at the
    // maximum just like "inf". The two not-a-number cases have no nearest limit and keep the size
    // set before, 12.
    const struct {
        const char* value;
        float size;
    } cases[] = {{"12", 12.0f},   {"1e39", AM_FontControl::kMaxFontSize}, {"-5", 0.0f},
                 {"nan", 12.0f},  {"inf", AM_FontControl::kMaxFontSize},  {"-inf", 0.0f},
                 {"-nan", 12.0f}, {"3000", AM_FontControl::kMaxFontSize}};
    label->readProperty("displayTextSize", 0, "12");
    for (const auto& c : cases) {
        label->readProperty("displayTextSize", 0, c.value);
        EXPECT_FLOAT_EQ(label->getFontSize(), c.size) << c.value;
        // Back to 12 after each case. Otherwise "nan" would keep the 0 left by "-5" and the
        // expected 12 would not hold.
        label->readProperty("displayTextSize", 0, "12");
    }
}

TEST_F(AM_View_LabelTest, ScriptLinesAreReadAndWrittenAndRoundTrip) {
    label->readProperty("labeltext", 0, "Cutoff");
    label->readProperty("labelTextAlignment", 0, "2");
    label->readProperty("labelTextVAlignment", 0, "0");
    label->readProperty("displayTextSize", 0, "14.5");
    label->readProperty("displayTextVOffset", 0, "3");
    for (const char* key : {"parentLabel", "hasShadow", "clickThrough", "fitTextToRect"})
        label->readProperty(key, 0, "yes");
    EXPECT_STREQ(label->getText(), "Cutoff");
    EXPECT_EQ(label->getTextAlignment(), 2);
    EXPECT_EQ(label->getVerticalAlignment(), 0);
    EXPECT_FLOAT_EQ(label->getFontSize(), 14.5f);
    EXPECT_TRUE(label->isParentLabel() && label->getHasShadow() && label->isClickThrough() &&
                label->getFitTextToRect());
    label->setTextLocked(true);
    label->readProperty("labeltext", 0, "ignored");
    EXPECT_STREQ(label->getText(), "Cutoff") << "the text lock keeps the text";

    const std::vector<std::string> lines = propertyLines(*label);
    // Picks out the switches that are on and the text, and leaves the other lines aside. The
    // comparison covers their order as well, and it fails if some further switch is written as on.
    std::vector<std::string> own;
    for (const std::string& l : lines)
        if (l.find("value='yes'") != std::string::npos || l.find("name='labeltext'") != std::string::npos)
            own.push_back(attribute(l, "name"));
    EXPECT_EQ(own, (std::vector<std::string>{"labeltext", "parentLabel", "hasShadow", "clickThrough",
                                             "fitTextToRect"}));

    AM_View_Label* copy = r.label(r.root, {0, 0, 60, 12});
    // The name is copied because whole lines are compared below, and a line names its control.
    copy->setName(label->getName());
    applyLines(*copy, lines);
    EXPECT_EQ(propertyLines(*copy), lines);

    // Once bound, the label gets its text from the parameter, so writing the current one into the
    // script would store a passing value.
    label->connectParameterPort(0, r.rig.param("Txt", "Short"));
    for (const std::string& l : propertyLines(*label))
        EXPECT_EQ(l.find("name='labeltext'"), std::string::npos) << "a bound label writes no text";
}

TEST_F(AM_View_LabelTest, EditCommandsFlipTheirSwitchesAndSetTheAlignment) {
    // The item index sits in the upper 16 bits and the command 5 in the lower ones: item 6 becomes
    // 0x60005.
    auto command = [&](uint32_t index, void* pointer = nullptr) {
        return label->handleEditCommand(0, 0, AM_ViewControl::kEditMenuContext, true, (index << 16) | 5u,
                                        pointer);
    };
    EXPECT_TRUE(command(1));
    EXPECT_TRUE(label->isParentForwarding());
    EXPECT_TRUE(command(2));
    EXPECT_TRUE(label->isMetaDisplay());
    // Items 3, 4 and 5 stand for the alignments 0, 1 and 2, hence i - 3.
    for (uint32_t i = 3; i <= 5; ++i) {
        EXPECT_TRUE(command(i));
        EXPECT_EQ(label->getTextAlignment(), static_cast<int32_t>(i - 3));
    }
    EXPECT_TRUE(command(6));
    EXPECT_TRUE(label->getHasShadow());
    // The same item 6 as above, but with the flag for a made choice false. If it counted, it would
    // flip the shadow off again.
    EXPECT_TRUE(
        label->handleEditCommand(0, 0, AM_ViewControl::kEditMenuContext, false, (6u << 16) | 5u, nullptr));
    EXPECT_TRUE(label->getHasShadow()) << "a menu closed without a choice does nothing";

    ktest::LogCapture log;
    // The size travels as a pointer to this float, so the variable has to stay alive during the
    // call.
    float size = 22.0f;
    label->handleEditCommand(0, 0, AM_ViewControl::kEditMenuContext, true, AM_FontControl::kFontSizeItem,
                             &size);
    EXPECT_FLOAT_EQ(label->getFontSize(), 22.0f);
    EXPECT_EQ(log.count(std::string("oi, ") + label->getName() + " FontSize 22"), 1) << log.joined();

    // The checks below depend on positions: a property added before index 7 shifts the names, and
    // any added one changes the count of 11.
    AM_ViewProperty list[kMaxListedProperties];
    EXPECT_EQ(label->listProperties(list, kMaxListedProperties), 11);
    EXPECT_STREQ(list[4].name, "clickThrough");
    EXPECT_STREQ(list[5].name, "text truncation");
    EXPECT_STREQ(list[6].name, "user edit");
    EXPECT_STREQ(list[7].name, "Resize Type H");
}

TEST_F(AM_View_LabelTest, TheEditMenuListsTheLabelItemsAfterTheFontItems) {
    r.rig.viewMan.editMode = true;
    // Set before the menu is built, since the check marks show the alignment at that moment. Right
    // alignment is item 5, so its id is (5 << 16) | 5.
    label->setTextAlignment(AM_FontControl::kAlignRight);
    label->buildEditMenu(0, 0, true);
    EXPECT_EQ(r.rig.viewMan.menuContext, AM_ViewControl::kEditMenuContext);
    EXPECT_GE(r.rig.viewMan.submenu({"Font Size"}), 0);
    const kvc::MenuItem* right = r.rig.viewMan.item("align right");
    ASSERT_NE(right, nullptr);
    EXPECT_EQ(right->id, (5u << 16) | 5u);
    EXPECT_EQ(right->flags, AM_FontControl::kItemChecked);
    EXPECT_EQ(r.rig.viewMan.item("align left")->flags, AM_FontControl::kItemUnchecked);
    EXPECT_NE(r.rig.viewMan.item("parentClickThrough"), nullptr);
    EXPECT_EQ(r.rig.viewMan.menusShown, 1);
}

// Menus and created labels need the real manager: a view manager over the rig's view interface.
class AM_View_LabelWithManager : public testing::Test {
protected:
    // The body of the destructor runs before the members are destroyed, so the manager is closed
    // while the rig's view interface it was built on still exists.
    ~AM_View_LabelWithManager() override { kviewman::closeEditor(manager); }
    klabel::LabelRig r;
    AM_ViewMan* manager = new AM_ViewMan(&r.rig.vi, nullptr, nullptr);
};

TEST_F(AM_View_LabelWithManager, AMenuPutIntoTheSlotShowsOnTheNextPressOnceWithTheEditEntry) {
    auto* owner = new kvc::TestControl(manager, {0, 0, 80, 40});
    manager->registerControl(owner, nullptr);
    // Edit mode has to be off for both controls; the end of the test shows that an edit-mode label
    // keeps its menu back.
    owner->setScriptPersistent(false);
    auto* caption = new AM_View_Label(manager, {0, 0, 80, 12});
    owner->addChild(caption, AM_ViewControl::kAllLayers, false);
    caption->setScriptPersistent(false);
    caption->connectParameterPort(0, r.rig.param("Txt", "Short"));

    int chosen = 0;
    auto menu = std::make_unique<AM_Menu::Menu>();
    menu->addAction("Reset", [&] { ++chosen; });
    // The caption takes over the menu. It is held for one press only, after which hasMenu answers
    // false.
    caption->putMenu(std::move(menu));
    EXPECT_TRUE(caption->mouseDown(5, 5, 0));
    EXPECT_FALSE(caption->hasMenu()) << "taken out: shown once";
    const AM_ViewMenuTable& table = manager->getMenuTable();
    // The one action of the menu is followed by a separator and the edit entry, which makes three.
    // The table counts its items from 1.
    ASSERT_EQ(table.getItemCount(), 3);
    EXPECT_STREQ(table.getItem(1).text, "Reset");
    EXPECT_STREQ(table.getItem(2).text, "-");
    EXPECT_STREQ(table.getItem(3).text, "Edit Label...");
    // Sends the value of the first item back as if it had been picked. Only this runs the action;
    // showing the menu left the counter at 0.
    EXPECT_TRUE(manager->handleMenuResult(nullptr, table.getItem(1).value, 0, 0, nullptr));
    manager->endMenu();
    EXPECT_EQ(chosen, 1);
    EXPECT_TRUE(owner->downs.empty());
    caption->mouseDown(5, 5, 0);
    EXPECT_EQ(owner->downs.size(), 1u) << "the press after that goes to the parent again";

    caption->putMenu(std::make_unique<AM_Menu::Menu>());
    // Calls showMenu directly, so the refusal is seen apart from the handling of a press.
    caption->setScriptPersistent(true);
    EXPECT_FALSE(caption->showMenu(5, 5, 0)) << "edit mode shows nothing";
    EXPECT_TRUE(caption->hasMenu()) << "and leaves the menu in place";
    owner->dispose(true, false);
}

TEST_F(AM_View_LabelWithManager, ChildLabelsCarryTheControlsNameAndContainersSkipTheirText) {
    manager->registerBuiltIns();
    auto* knob = new kvc::TestControl(manager, {20, 20, 40, 40});
    knob->setName("Cutoff Knob");
    manager->registerControl(knob, nullptr);
    AM_ViewControl* made = knob->createChildLabel(0x1100);
    auto* caption = dynamic_cast<AM_View_Label*>(knob->getFirstChildControl());
    // The cast gives null both for a missing child and for one of another type, so this one check
    // covers the two and guards the uses below.
    ASSERT_NE(caption, nullptr) << "a real Label";
    EXPECT_EQ(made, caption) << "the new label is answered";
    EXPECT_STREQ(caption->getText(), "Cutoff Knob");
    EXPECT_TRUE(caption->isParentLabel());
    EXPECT_EQ(caption->getColour(1), manager->findColour("black")) << "no default Text colour: black";
    EXPECT_TRUE(caption->isVisible(false));
    EXPECT_TRUE(caption->hasEditFlag());
    knob->setChildLabelText("Resonance");
    EXPECT_STREQ(knob->getChildLabelText(), "Resonance");
    // Turning the knob into a container cuts off access through the knob, yet the label made
    // earlier stays and keeps "Resonance".
    knob->setContainer(true);
    knob->setChildLabelText("ignored");
    EXPECT_STREQ(caption->getText(), "Resonance");
    EXPECT_EQ(knob->getChildLabelText(), nullptr) << "a container has no child label";
    EXPECT_STREQ(caption->getChildLabelText(), "Resonance") << "a label answers its own text";
}

} // namespace labeltest
