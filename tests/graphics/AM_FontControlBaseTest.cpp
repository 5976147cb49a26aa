// The control half of the font control base: defaults from the "Font" preferences, inspector
// entries, the "font" script property against a real scanned font list, copying settings, and the
// edit menu's font and size items chosen as the popup would.
#include "gui/AM_FontControl.h"

#include "graphics/AM_AGG_Context.h"
#include "graphics/AM_Font.h"
#include "gui/ViewControlRig.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace fontcontrolbasetest {

void noModules(ktest::TestEngine&) {}

// A concrete control with a type name and a counter on the virtual setFont, which forwards to the
// base so the font still changes. The counter shows whether copying settings goes through setFont
// or bypasses it.
class TextBox : public AM_FontControl {
public:
    TextBox(AM_IViewMan* manager) : AM_FontControl(manager, {0, 0, 60, 12}) {
        setupColoursAndGraphics(0, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, false);
        // This name heads the log message and appears in the PROPERTY line that the tests compare.
        setName("box");
    }
    const char* getTypeName() const override { return "TextBox"; }
    void setFont(AM_Font* chosen) override {
        ++fontSets;
        AM_FontControl::setFont(chosen);
    }
    int fontSets = 0;
};

class AM_FontControlBase : public testing::Test {
protected:
    AM_FontControlBase() {
        // The files hold one letter and no font data, so the names Alpha and Beta can come from
        // the file names alone.
        ktest::writeFile(fonts / "Alpha.ttf", "x");
        ktest::writeFile(fonts / "Beta.ttf", "x");
        AM_AGG_Context::setFontFolder(fonts.path());
    }
    // The folder setting is static and would outlive the test, so it is cleared here: this body
    // runs before the members are destroyed, while the temporary folder object still exists.
    ~AM_FontControlBase() override { AM_AGG_Context::setFontFolder({}); }

    ktest::TempDir fonts;
    kvc::ControlRig rig{noModules};
};

TEST_F(AM_FontControlBase, DefaultsComeFromTheFontPreferencesAndMissingOnesAreStored) {
    rig.viewMan.prefs["Font|FontSize"] = "12";
    rig.viewMan.prefs["Font|FontAlignment"] = "0";
    // Built after the preferences are set because the constructor reads them. Size 12 and
    // alignment 0 come from there; vertical alignment 1 and offset -2 are built-in values that are
    // also written back, as the checks below show.
    TextBox box(&rig.viewMan);
    EXPECT_FLOAT_EQ(box.getFontSize(), 12.0f);
    EXPECT_EQ(box.getTextAlignment(), AM_FontControl::kAlignLeft);
    EXPECT_EQ(box.getVerticalAlignment(), AM_FontControl::kAlignMiddle);
    EXPECT_FLOAT_EQ(box.getVerticalOffset(), -2.0f);
    EXPECT_EQ(box.getFont(), nullptr);
    EXPECT_EQ(rig.viewMan.prefs["Font|FontVAlignment"], "1");
    EXPECT_FLOAT_EQ(std::stof(rig.viewMan.prefs["Font|FontVOffset"]), -2.0f);

    AM_ViewProperty list[kMaxListedProperties];
    ASSERT_EQ(box.listProperties(list, kMaxListedProperties), 4);
    EXPECT_STREQ(list[0].name, "FontSize");
    EXPECT_EQ(list[0].minimum, 7.0f);
    EXPECT_EQ(list[0].maximum, 100.0f);
    // The listed default stays 9 although the preference made the current size 12.
    EXPECT_EQ(list[0].defaultValue, 9.0f);
    EXPECT_STREQ(list[1].name, "FontVOffset");
    EXPECT_EQ(list[1].minimum, -20.0f);
    EXPECT_STREQ(list[2].choiceNames[2], "right");
    EXPECT_STREQ(list[3].choiceNames[0], "top");
}

TEST_F(AM_FontControlBase, TheFontPropertySelectsAListedFontOrLogsAndKeepsNone) {
    TextBox box(&rig.viewMan);
    ASSERT_NE(AM_FontControl::findFont("Beta"), nullptr);
    box.readProperty("font", 0, "Beta");
    ASSERT_NE(box.getFont(), nullptr);
    EXPECT_STREQ(box.getFont()->getName(), "Beta");
    box.readProperty("font", 0, "");
    EXPECT_EQ(box.getFont(), AM_FontControl::getFontList()) << "no value selects the first font";
    ktest::LogCapture log;
    // An unknown name does not leave the earlier font in place: the first font was set, and the
    // result is none.
    box.readProperty("font", 0, "Gamma");
    EXPECT_EQ(box.getFont(), nullptr);
    EXPECT_TRUE(log.contains("box - Font unavailable: Gamma"));

    box.readProperty("font", 0, "Alpha");
    char* text = nullptr;
    std::size_t size = 0;
    // open_memstream lets a writer that expects a stdio stream fill memory. The buffer and size
    // are settled by fclose, and the buffer must be released with free, so the text is copied into
    // a string in between.
    std::FILE* stream = open_memstream(&text, &size);
    box.writeProperties(stream);
    std::fclose(stream);
    const std::string lines(text, size);
    std::free(text);
    // rfind from position 0 can match just at the start, so this is a prefix check; other
    // properties may follow the font line.
    EXPECT_EQ(lines.rfind("\nPROPERTY control='box' name='font' id='0' value='Alpha'", 0), 0u) << lines;
}

TEST_F(AM_FontControlBase, CopyFontSettingsCopiesTheFourValuesAndSetsTheFont) {
    TextBox from(&rig.viewMan), to(&rig.viewMan);
    from.setFontSize(20);
    from.setTextAlignment(2);
    from.setVerticalAlignment(0);
    from.setVerticalOffset(4);
    from.setFont(AM_FontControl::findFont("Alpha"));
    from.copyFontSettingsTo(&to);
    EXPECT_FLOAT_EQ(to.getFontSize(), 20);
    EXPECT_EQ(to.getTextAlignment(), 2);
    EXPECT_EQ(to.getVerticalAlignment(), 0);
    EXPECT_FLOAT_EQ(to.getVerticalOffset(), 4);
    EXPECT_EQ(to.getFont(), from.getFont());
    EXPECT_EQ(to.fontSets, 1) << "through the other's setFont";
}

TEST_F(AM_FontControlBase, Choosing36pxSetsTheSizeAndChecksThatItemNextTime) {
    rig.viewMan.editMode = true;
    TextBox box(&rig.viewMan);
    box.buildEditMenu(5, 5, true);
    const std::int32_t fontsMenu = rig.viewMan.submenu({"Font"}),
                       sizesMenu = rig.viewMan.submenu({"Font Size"});
    ASSERT_GE(fontsMenu, 0);
    ASSERT_GE(sizesMenu, 0);
    EXPECT_EQ(rig.viewMan.itemsOf(fontsMenu).size(), 2u);
    const std::vector<kvc::MenuItem> sizes = rig.viewMan.itemsOf(sizesMenu);
    ASSERT_EQ(sizes.size(), 15u);
    EXPECT_EQ(sizes.front().text, "6px");
    EXPECT_EQ(sizes.back().text, "72px");
    // The test plays the popup: it takes the built item's id and pointer and passes both back to
    // handleEditCommand.
    const kvc::MenuItem* item = rig.viewMan.item("36px");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->id, AM_FontControl::kFontSizeItem);
    EXPECT_EQ(item->flags, AM_FontControl::kItemUnchecked);
    EXPECT_EQ(rig.viewMan.item("9px")->flags, AM_FontControl::kItemChecked);

    EXPECT_TRUE(box.handleEditCommand(5, 5, AM_ViewControl::kEditMenuContext, true, item->id, item->pointer));
    EXPECT_FLOAT_EQ(box.getFontSize(), 36.0f);
    const kvc::MenuItem* beta = rig.viewMan.item("Beta");
    ASSERT_NE(beta, nullptr);
    EXPECT_EQ(beta->id, AM_FontControl::kFontCommand);
    box.handleEditCommand(5, 5, AM_ViewControl::kEditMenuContext, true, beta->id, beta->pointer);
    EXPECT_STREQ(box.getFont()->getName(), "Beta");

    // The check marks are set while the menu is built, so it must be built again, and the items
    // looked up afresh, before the new state shows.
    box.buildEditMenu(5, 5, true);
    EXPECT_EQ(rig.viewMan.item("36px")->flags, AM_FontControl::kItemChecked);
    EXPECT_EQ(rig.viewMan.item("9px")->flags, AM_FontControl::kItemUnchecked);
    EXPECT_EQ(rig.viewMan.item("Beta")->flags, AM_FontControl::kItemChecked);
    // A menu closed without a choice still counts as handled.
    EXPECT_TRUE(box.handleEditCommand(5, 5, AM_ViewControl::kEditMenuContext, false, 0, nullptr))
        << "no choice";
}

TEST_F(AM_FontControlBase, TwoControlsScanOnceAndTheLastOneDeletesTheList) {
    // Controls alive elsewhere would count too, so the checks compare with the number at the
    // start; the list is expected to be gone at the end if that number was zero.
    const int before = AM_FontControl::getInstanceCount();
    {
        TextBox first(&rig.viewMan);
        AM_Font* list = AM_FontControl::getFontList();
        ASSERT_NE(list, nullptr);
        {
            TextBox second(&rig.viewMan);
            EXPECT_EQ(AM_FontControl::getFontList(), list) << "not scanned again";
            EXPECT_EQ(AM_FontControl::getInstanceCount(), before + 2);
        }
        EXPECT_EQ(AM_FontControl::getFontList(), list);
    }
    EXPECT_EQ(AM_FontControl::getInstanceCount(), before);
    if (before == 0) {
        EXPECT_EQ(AM_FontControl::getFontList(), nullptr);
    }
}

} // namespace fontcontrolbasetest
