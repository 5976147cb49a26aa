// The button under a real view manager: the menu a module leaves in the "Context Menu" parameter,
// and the soundset install of the help menu.
#include "controls/ButtonRig.h"
#include "gui/AM_MenuParameterData.h"
#include "gui/AM_ViewMan.h"
#include "gui/ViewManRig.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The capacity has to match the blocks the tests deliver, since arrive gets a bare pointer without
// a size.
ParameterInfo buttonMenuParameter(const char* name, float capacity) {
    ParameterInfo p(name, name, AM_ParamKind::kComplex, 0, capacity, 0, "");
    p.type = 0x804;
    return p;
}

void buildButtonMenuModules(ktest::TestEngine& e) {
    e.addModule(new keditor::BlockModule(&e, "Men: Menus",
                                         {kbutton::whole("Two", 0, 1), buttonMenuParameter("Menu", 48)}));
}

// Lays out a menu block: byte 0 says a menu waits, byte 1 takes the chosen entry and the titles
// follow from byte 2, separated by zeros. Titles that do not fit are cut at the end of the block.
// Callers build strings with embedded zeros from an explicit length, because a plain literal would
// end at its first zero.
std::vector<std::uint8_t> buttonMenuBlock(std::uint8_t ready, const std::string& titles,
                                          std::size_t size = 48) {
    std::vector<std::uint8_t> block(size, 0);
    block[0] = ready;
    for (std::size_t i = 0; i < titles.size() && 2 + i < size; ++i)
        block[2 + i] = static_cast<std::uint8_t>(titles[i]);
    return block;
}

// Counts the soundset installs the help menu asks for.
class ButtonMenuViewMan : public AM_ViewMan {
public:
    using AM_ViewMan::AM_ViewMan;
    void installSoundsetWithFileChooser() override { ++installs; }
    int installs = 0;
};

// Gives the button a real manager, so menus go through its item table. The members build in order:
// owner's initialiser already uses manager, and manager uses the rig.
class AM_View_ButtonWithManager : public testing::Test {
protected:
    ~AM_View_ButtonWithManager() override { kviewman::closeEditor(manager); }
    // Port 0 carries the toggled value and port 2 the menu block. A null name leaves port 2
    // unconnected, which the help menu test uses.
    AM_View_Button* button(const char* menuParameter) {
        auto* b = new AM_View_Button(manager, {0, 0, 26, 12});
        owner->addChild(b, AM_ViewControl::kAllLayers, false);
        b->setScriptPersistent(false);
        b->connectParameterPort(0, r.param("Men", "Two"));
        if (menuParameter) b->connectParameterPort(2, r.param("Men", menuParameter));
        return b;
    }
    std::vector<std::string> shownTexts() {
        std::vector<std::string> texts;
        const AM_ViewMenuTable& table = manager->getMenuTable();
        // Table items count from 1, so the last index is the count itself.
        for (std::int32_t i = 1; i <= table.getItemCount(); ++i)
            texts.push_back(table.getItem(i).text);
        return texts;
    }
    keditor::EditorRig r{buildButtonMenuModules};
    ButtonMenuViewMan* manager = new ButtonMenuViewMan(&r.vi, nullptr, nullptr);
    kvc::TestControl* owner = [this] {
        auto* top = new kvc::TestControl(manager, {0, 0, 200, 100}, true);
        manager->registerControl(top, nullptr);
        top->setScriptPersistent(false);
        return top;
    }();
};

TEST_F(AM_View_ButtonWithManager, AWaitingMenuIsShownOnceAndTheChoiceGoesBackIntoTheBlock) {
    AM_View_Button* b = button("Menu");
    const std::vector<std::uint8_t> block = buttonMenuBlock(1, std::string("Sine\0-\0Saw\0Noise\0", 17));
    r.arrive("Men", "Menu", block.data());
    b->mouseDown(5, 5, 0);
    EXPECT_EQ(r.block("Men", "Menu")[0], 0) << "the ready byte is cleared when the menu shows";
    EXPECT_EQ(shownTexts(), (std::vector<std::string>{"Sine", "-", "Saw", "Noise"}));
    const AM_ViewMenuTable& table = manager->getMenuTable();
    // Item 3 of the table is Saw, because the separator takes item 2. The block still receives 2,
    // since it numbers the real entries.
    EXPECT_TRUE(manager->handleMenuResult(nullptr, table.getItem(3).value, 0, 0, nullptr));
    manager->endMenu();
    EXPECT_EQ(r.block("Men", "Menu")[1], 2) << "the second entry; separators do not count";
    EXPECT_STREQ(reinterpret_cast<const char*>(r.block("Men", "Menu") + 2), "Sine") << "titles kept";

    // Nothing waits now: the next press only toggles.
    b->mouseDown(5, 5, 0);
    // endMenu emptied the table, so a count of 0 shows that no second menu was built.
    EXPECT_EQ(manager->getMenuTable().getItemCount(), 0);
}

TEST_F(AM_View_ButtonWithManager, MenuBlocksThatShowNothingOrLessThanTheyClaim) {
    struct Case {
        const char* what;
        const char* parameter;
        std::vector<std::uint8_t> block;
        bool editMode;
        std::vector<std::string> shown; // empty: no menu
    };
    // Byte 2 will hold the single closed title; the x bytes after it reach byte 47 with no zero,
    // so reading has to stop at the block's size.
    std::vector<std::uint8_t> unterminated(48, 'x');
    unterminated[0] = 1;
    unterminated[2] = 'A', unterminated[3] = 0; // then 'x' up to the end, never closed
    const Case cases[] = {
        {"not ready", "Menu", buttonMenuBlock(0, std::string("Sine\0", 5)), false, {}},
        {"edit mode", "Menu", buttonMenuBlock(1, std::string("Sine\0", 5)), true, {}},
        {"cut-off title dropped", "Menu", unterminated, false, {"A"}},
        {"empty title ends the list", "Menu", buttonMenuBlock(1, std::string("A\0\0B\0", 5)), false, {"A"}},
        {"no entries", "Menu", buttonMenuBlock(1, ""), false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the previous case's items, which would otherwise be taken for this one's.
        manager->endMenu();
        AM_View_Button* b = button(c.parameter);
        r.arrive("Men", c.parameter, c.block.data());
        // Switched after the button is connected; with it on, the press shows no menu even though
        // the block is ready.
        b->setScriptPersistent(c.editMode);
        b->mouseDown(5, 5, 0);
        if (c.shown.empty())
            EXPECT_EQ(manager->getMenuTable().getItemCount(), 0);
        else
            EXPECT_EQ(shownTexts(), c.shown);
        b->setScriptPersistent(false);
    }
}

TEST_F(AM_View_ButtonWithManager, InstallSoundsetFromTheHelpMenuAsksTheManager) {
    AM_View_Button* b = button(nullptr);
    b->setCommand(AM_ViewMan::commandCode("_web"), "?", false);
    EXPECT_TRUE(b->mouseDown(5, 5, 0));
    const AM_ViewMenuTable& table = manager->getMenuTable();
    // 0 can mean not found because the table's items start at 1.
    std::int32_t install = 0;
    for (std::int32_t i = 1; i <= table.getItemCount(); ++i)
        if (std::string(table.getItem(i).text) == "Install Soundset...") install = i;
    ASSERT_NE(install, 0);
    const AM_ViewMenuItem& item = table.getItem(install);
    // The entry number sits in the high 16 bits and 5 in the low ones; the same value goes
    // straight to the button below.
    EXPECT_EQ(static_cast<std::uint32_t>(item.value), 623u << 16 | 5u);
    b->handleEditCommand(0, 0, 0, true, static_cast<std::uint32_t>(item.value), nullptr);
    EXPECT_EQ(manager->installs, 1);
    manager->endMenu();
}

} // namespace
