// The sticker through the control rig over a real view interface: bounded texts, the text input
// answered with message 67, its picture menu, wheel and choice over a multi-frame graphic of
// PNG frames that load or fail, dragging and placement inside the parent pane, and script lines.
#include "controls/AM_View_Sticker.h"

#include "TextControlsRig.h"
#include "graphics/AM_MultiFrameGraphic.h"
#include "graphics/AM_PngGraphic.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace stickertest {

// A PNG frame that loads or fails as told, and counts its draws.
class FakePng : public AM_PngGraphic {
public:
    // The file name is also the graphic's name, so the tests can expect the same string back as
    // the parameter's text and in the load-failure log line.
    FakePng(AM_IViewMan* owner, const char* fileName, bool loads)
        : AM_PngGraphic(owner, fileName, 0), loads(loads) {
        setName(fileName);
    }
    bool isLoaded() const override { return loads; }
    bool retryLoad() override { return !loads; }
    bool ensureLoaded() override { return loads; }
    void drawFrame(AM_Context&, const AM_Rect&, float, float, float) override {}
    bool loads;
};

// Records its draws.
class Recorder : public AM_Graphic {
public:
    Recorder(AM_IViewMan* owner, const char* graphicName) : AM_Graphic(owner, 0) { setName(graphicName); }
    void drawFrame(AM_Context&, const AM_Rect&, float value, float, float) override {
        values.push_back(value);
    }
    std::vector<float> values;
};

using ktext::attribute;
using ktext::propertyLines;

class AM_View_StickerTest : public testing::Test {
protected:
    // The destructor body runs before the members go, and they go in reverse order, so multi is
    // destroyed before the rig that the sticker was placed in. Clearing both graphic slots here
    // keeps the sticker from holding a pointer to a destroyed graphic.
    ~AM_View_StickerTest() override {
        sticker->setGraphic(nullptr, 0);
        sticker->setGraphic(nullptr, 1);
    }
    // Frames by file name; those in failing fail to load.
    void usePictures(const std::vector<std::pair<const char*, bool>>& frames) {
        multi = std::make_unique<AM_MultiFrameGraphic>(&r.rig.viewMan, 0);
        multi->setName("Stickers");
        for (const auto& [file, loads] : frames)
            multi->addChild(new FakePng(&r.rig.viewMan, file, loads));
        sticker->setGraphic(multi.get(), 0);
    }
    // The parameter value comes back as an untyped pointer. For the text parameter "Pic" it points
    // at characters, hence the cast.
    std::string pictureParameter() {
        return static_cast<const char*>(r.rig.vi.getParameterValue(r.id("Val", "Pic")));
    }
    // The test manager keeps the entries of the menu, so its texts can be compared in order
    // without a real menu on screen.
    std::vector<std::string> menuTexts() {
        std::vector<std::string> out;
        for (const kvc::MenuItem& item : r.rig.viewMan.items)
            out.push_back(item.text);
        return out;
    }

    ktext::Rig r;
    std::unique_ptr<AM_MultiFrameGraphic> multi;
    // The initializer uses r, so this member has to stay declared below it. The bounds start at
    // 300, 100, which is why the tests press at 301, 101 to hit the sticker just inside its
    // corner.
    AM_View_Sticker* sticker = r.place(new AM_View_Sticker(&r.rig.viewMan), {300, 100, 64, 64});
    ktest::LogCapture log;
};

TEST_F(AM_View_StickerTest, EveryTextCopyIsBoundedByItsBufferAndTerminated) {
    // 300 characters are more than the short buffer takes, so the text is cut to kShortSize - 1
    // characters and the last byte is left for the terminator.
    const std::string wide(300, 'w');
    sticker->setText(wide.c_str());
    EXPECT_EQ(std::strlen(sticker->getText()), static_cast<std::size_t>(AM_View_Sticker::kShortSize - 1));
    sticker->connectParameterPort(0, r.rig.param("Val", "Tag"));
    // 19 characters are sent and 16 remain. This is the text a port value shows; a text typed into
    // the same parameter is cut to 15, as the editing test below expects.
    sticker->setPortValue(0, "0123456789abcdefXYZ");
    EXPECT_STREQ(sticker->getText(), "0123456789abcdef") << "the capacity, then the terminator";
    sticker->connectParameterPort(0, r.rig.param("Val", "Note"));
    EXPECT_TRUE(sticker->usesLongText());
    // Connecting "Note" has switched the sticker to its long text, which keeps 200 of these 250
    // characters.
    sticker->setPortValue(0, std::string(250, 'n').c_str());
    EXPECT_EQ(std::strlen(sticker->getLongText()), 200u);
}

TEST_F(AM_View_StickerTest, ALongTextIsEditedAndDrawnWrappedAShortOneCutAtTheEndAndACancelChangesNothing) {
    auto& vm = r.rig.viewMan;
    sticker->setTextEditable(true);
    sticker->connectParameterPort(0, r.rig.param("Val", "Note"));
    sticker->onDoubleClick(301, 101, 0);
    ASSERT_EQ(vm.textInputControl, sticker);
    EXPECT_EQ(vm.textInputLength, 200);
    vm.endTextInput("a note long enough to need more than one line in a narrow sticker");
    EXPECT_STREQ(static_cast<const char*>(r.rig.vi.getParameterValue(r.id("Val", "Note"))),
                 "a note long enough to need more than one line in a narrow sticker");
    // Wrapping depends on measured glyphs, so the height is checked only when the fallback font
    // can be loaded.
    if (klabel::FallbackFont::available()) {
        AM_AGG_Context context(400, 300);
        sticker->paint(context);
        // The bound works out as 10 + 2 * 13 = 36, since 1.5 * 9 = 13.5 is cut to 13. A text drawn
        // on one line would not reach it.
        EXPECT_GT(sticker->getMeasuredHeight(), 10.0f + 2 * static_cast<int>(1.5f * 9.0f)) << "wrapped";
    }

    sticker->connectParameterPort(0, r.rig.param("Val", "Tag"));
    r.rig.vi.view_setParameter(r.id("Val", "Tag"), "kept");
    sticker->onDoubleClick(301, 101, 0);
    // The text is written straight into the edit buffer, bypassing endTextInput, so that the test
    // can choose the result code of the message itself.
    std::snprintf(vm.textInputBuffer, AM_View_Sticker::kEditSize, "%s", "typed while cancelled");
    // A result code of 1 is a cancel and 0 an accept. The buffer holds new text in both cases, so
    // the code alone decides whether the parameter changes.
    sticker->receiveMessage(nullptr, AM_ViewControl::kMsgTextInputEnded, 1, vm.textInputBuffer);
    EXPECT_STREQ(static_cast<const char*>(r.rig.vi.getParameterValue(r.id("Val", "Tag"))), "kept");

    sticker->onDoubleClick(301, 101, 0);
    std::snprintf(vm.textInputBuffer, AM_View_Sticker::kEditSize, "%s", "0123456789abcdefghij");
    sticker->receiveMessage(nullptr, AM_ViewControl::kMsgTextInputEnded, 0, vm.textInputBuffer);
    // 20 characters were typed and 15 reach the parameter.
    EXPECT_STREQ(static_cast<const char*>(r.rig.vi.getParameterValue(r.id("Val", "Tag"))), "0123456789abcde");
}

TEST_F(AM_View_StickerTest, TheContextMenuListsThePicturesByTitleMarksFailuresAndOffersTheFolder) {
    // The frames cover a number prefix that is dropped, a frame that fails and is still listed
    // with a mark, and a name made only of digits. "2024" has no underscore after it, so it stays
    // as the title.
    usePictures({{"01_Sky.png", true}, {"03_Note.png", true}, {"04_Broken.png", false}, {"2024.png", true}});
    // A Recorder is a graphic but not a PNG one. It is listed as a format error whatever its state
    // and leaves the log line checked at the end.
    multi->addChild(new Recorder(&r.rig.viewMan, "odd.svg"));
    sticker->setImageCustomizable(true);
    sticker->mouseDown(301, 101, 2);
    EXPECT_EQ(menuTexts(), (std::vector<std::string>{"Sky", "Note", "Broken (Format Error)", "2024",
                                                     "odd (Format Error)", "", "Open custom folder.. "}));
    const auto& items = r.rig.viewMan.items;
    // The upper 16 bits of an id carry the command and the lower ones 5. Pictures count up from
    // command 9, so picture 0 is 9 and picture 1 is 10, while command 7 is kept for the folder
    // entry.
    EXPECT_EQ(items[0].id, (9u << 16) | 5u);
    EXPECT_EQ(items[1].id, (10u << 16) | 5u);
    EXPECT_EQ(items[0].flags, AM_FontControl::kItemChecked) << "the current picture";
    EXPECT_EQ(items[1].flags, AM_FontControl::kItemUnchecked);
    // Entry 5 is the one with the empty text, between the five pictures and the folder command.
    EXPECT_EQ(items[5].flags, 0x80000u);
    EXPECT_EQ(items[6].id, (7u << 16) | 5u);
    EXPECT_EQ(r.rig.viewMan.menuContext, AM_ViewControl::kEditMenuContext);
    EXPECT_EQ(log.count("not a png? how did odd.svg get here?"), 1);
}

TEST_F(AM_View_StickerTest, TheWheelSkipsFailedPicturesAndAFailedChoiceKeepsTheOldOne) {
    sticker->connectParameterPort(1, r.rig.param("Val", "Pic"));
    usePictures({{"a.png", true}, {"b.png", false}, {"c.png", true}, {"d.png", false}});
    // One step from index 0 lands on b, which fails, so the search goes on in the same direction
    // to c at index 2.
    sticker->mouseWheel(301, 101, 0, 1.0f);
    EXPECT_EQ(sticker->getPictureIndex(), 2) << "b skipped";
    EXPECT_EQ(pictureParameter(), "c.png");
    // Three steps from index 2 would give 5, past the last index 3, so the move ends on d. As d
    // fails and nothing follows it, the search turns round.
    sticker->mouseWheel(301, 101, 0, 3.0f);
    EXPECT_EQ(sticker->getPictureIndex(), 2) << "d fails at the last index: turned back to c";
    // One step back from 2 meets b at index 1, which is skipped again, and ends at 0.
    sticker->mouseWheel(301, 101, 0, -1.0f);
    EXPECT_EQ(sticker->getPictureIndex(), 0);

    // Command 10 means picture 10 - 9 = 1, the failing b. Unlike the wheel, a menu choice does not
    // look for a neighbour: the index stays and the failure is logged.
    sticker->handleEditCommand(0, 0, AM_ViewControl::kEditMenuContext, true, (10u << 16) | 5u, nullptr);
    EXPECT_EQ(sticker->getPictureIndex(), 0);
    EXPECT_EQ(log.count("the image b.png has failed to load. we should do something about it."), 1);
    // Command 11 picks picture 2, which loads, so both the index and the parameter follow.
    sticker->handleEditCommand(0, 0, AM_ViewControl::kEditMenuContext, true, (11u << 16) | 5u, nullptr);
    EXPECT_EQ(sticker->getPictureIndex(), 2);
    EXPECT_EQ(pictureParameter(), "c.png");
}

TEST_F(AM_View_StickerTest, WithoutAnyPictureTheFallbackIsDrawn) {
    Recorder fallback(&r.rig.viewMan, "missing");
    // Slot 1 holds the fallback and slot 0 the pictures.
    sticker->setGraphic(&fallback, 1);
    AM_AGG_Context context(400, 300);
    sticker->paint(context);
    // The first paint had no picture graphic at all; this one gives the sticker a graphic without
    // frames. Both must end at the fallback, drawn with value 1.
    usePictures({});
    sticker->paint(context);
    EXPECT_EQ(fallback.values, (std::vector<float>{1.0f, 1.0f}));
}

TEST_F(AM_View_StickerTest, DraggingStopsAtThePaneEdgeAndSendsThePositionRelativeToThePane) {
    auto* pane = r.rig.add(r.root, {20, 10, 360, 280}, "pane");
    // The pane spans x from 20 to 380, so a sticker 64 wide can go no further right than 380 - 64
    // = 316.
    auto* s = r.place(new AM_View_Sticker(&r.rig.viewMan), {300, 100, 64, 64}, pane);
    s->setMovable(true);
    s->connectParameterPort(2, r.rig.param("Val", "PosX"));
    s->connectParameterPort(3, r.rig.param("Val", "PosY"));
    EXPECT_TRUE(s->mouseDown(310, 110, 0));
    // The press was 10 units inside the sticker, and that grip is kept. The pointer asks for x =
    // 390, which is held at 316, and y = 110, which fits. The parameters get these minus the
    // pane's origin: 296 and 100.
    s->mouseDrag(400, 120, 0);
    EXPECT_FLOAT_EQ(s->getBounds().x + s->getBounds().width, 380.0f) << "right edge on the pane's";
    EXPECT_FLOAT_EQ(s->getBounds().y, 110.0f);
    EXPECT_FLOAT_EQ(r.rig.value("Val", "PosX"), 380.0f - 64.0f - 20.0f);
    EXPECT_FLOAT_EQ(r.rig.value("Val", "PosY"), 100.0f);
}

TEST_F(AM_View_StickerTest, AnUnplacedMovableStickerStaysHiddenUntilTheTimerPlacesIt) {
    auto* pane = r.rig.add(r.root, {20, 10, 360, 280}, "pane");
    struct Case {
        float x, y;
        float expectX, expectY;
    };
    // -1, -1 counts as no stored position and leaves the sticker where its bounds put it. 40, 30
    // is relative to the pane at 20, 10 and gives 60, 40. 900 would give x = 920 and is held at
    // 316.
    for (const Case& c : {Case{-1, -1, 300, 100}, Case{40, 30, 60, 40}, Case{900, 30, 316, 40}}) {
        auto* s = r.place(new AM_View_Sticker(&r.rig.viewMan), {300, 100, 64, 64}, pane);
        s->setMovable(true);
        s->connectParameterPort(2, r.rig.param("Val", "PosX"));
        s->connectParameterPort(3, r.rig.param("Val", "PosY"));
        r.setFloat("Val", "PosX", c.x);
        r.setFloat("Val", "PosY", c.y);
        // The bounds are set again after the parameters are written, so each case starts from 300,
        // 100, the place the first case expects to keep.
        s->setBounds({300, 100, 64, 64});
        s->setVisible(true, AM_ViewControl::kAllLayers, false);
        EXPECT_FALSE(s->isVisible(false)) << "refused before placing";
        // The timer does the placing, which lets the earlier request to show the sticker take
        // effect; after that the sticker no longer asks for ticks.
        s->timer();
        EXPECT_TRUE(s->isPlaced());
        EXPECT_TRUE(s->isVisible(false));
        EXPECT_FALSE(s->wantsTimer());
        EXPECT_EQ(std::vector<float>({s->getBounds().x, s->getBounds().y}),
                  std::vector<float>({c.expectX, c.expectY}))
            << c.x << "," << c.y;
    }
}

TEST_F(AM_View_StickerTest, ScriptLinesAreWrittenAndReadBackEqual) {
    sticker->readProperty("movable", 0, "YES");
    sticker->readProperty("textEditable", 0, "YES");
    sticker->readProperty("imageCustomizable", 0, "yes");
    sticker->readProperty("textOffsetX", 0, "4");
    EXPECT_TRUE(sticker->isMovable() && sticker->isTextEditable());
    EXPECT_FALSE(sticker->isImageCustomizable()) << "only YES switches on";
    sticker->setImageCustomizable(true);
    const std::vector<std::string> lines = propertyLines(*sticker);
    std::vector<std::string> own;
    for (const std::string& l : lines)
        own.push_back(attribute(l, "name") + "=" + attribute(l, "value"));
    // Only the first four lines are compared, in their written order, because further properties
    // may follow them.
    EXPECT_EQ(std::vector<std::string>(own.begin(), own.begin() + 4),
              (std::vector<std::string>{"movable=YES", "textEditable=YES", "imageCustomizable=YES",
                                        "textOffsetX=4.000000"}));
    for (const std::string& l : own)
        EXPECT_EQ(l.find("textOffsetY"), std::string::npos) << "0 is not written";

    auto* copy = r.place(new AM_View_Sticker(&r.rig.viewMan), {0, 0, 64, 64});
    // The copy takes the same name first, so a line that depends on the name cannot make the two
    // lists differ.
    copy->setName(sticker->getName());
    for (const std::string& l : lines)
        copy->readProperty(attribute(l, "name").c_str(), 0, attribute(l, "value").c_str());
    EXPECT_EQ(propertyLines(*copy), lines);
}

TEST(AM_View_StickerTitles, APictureIsListedWithoutItsNumberAndExtension) {
    // A leading number goes only together with its underscore and only if something is left: "12_"
    // stays whole, "7_a_b.png" loses just "7_", and "2024.png" loses just its extension. A
    // directory in front is dropped as well.
    for (const auto& [file, title] : {std::pair{"03_Note.png", "Note"},
                                      {"Note.png", "Note"},
                                      {"12_", "12_"},
                                      {"7_a_b.png", "a_b"},
                                      {"dir/05_Pin.png", "Pin"},
                                      {"2024.png", "2024"}})
        EXPECT_EQ(AM_View_Sticker::pictureTitle(file), title) << file;
}

} // namespace stickertest
