/*
 * Checks the table that menus are built in, first alone and then through the view manager. A menu
 * is opened with begin(), filled with addItem() and addSubMenu(), and closed with end(), which
 * frees the copied texts and empties the table. Items and sub menus are numbered separately, both
 * from 1, while slot 0 describes the menu itself. A chosen item is offered to the menu model first
 * and, if the model declines, to the control or the whole selection. The tests read the results
 * from the table, the log and small recording helpers.
 */
#include "gui/AM_ViewMenuTable.h"

#include "ViewManRig.h"
#include "gui/AM_ViewMan.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace viewmenutabletest {

using kviewman::closeEditor;
using kviewman::TestControl;
using kviewman::TestViewMan;

constexpr uint32_t kSeparator = AM_ViewMenuItem::kSeparator;

TEST(AM_ViewMenuTable, SeparatorsNeverLeadAndNeverRepeat) {
    AM_ViewMenuTable table;
    EXPECT_STREQ(table.begin(nullptr, 5, 6, 77), "MainMenu");
    EXPECT_TRUE(table.isOpen());
    // Slot 0 is filled by begin() and carries its last argument, 77. Real items start at 1, so a
    // return value of 0 can stand for "nothing added".
    EXPECT_EQ(table.getItem(0).value, 77);
    EXPECT_EQ(table.getItem(0).flags, AM_ViewMenuItem::kOpensSubMenu);
    EXPECT_EQ(table.addItem(0, 0, "-", nullptr, kSeparator, nullptr), 0); // leading: dropped
    EXPECT_EQ(table.addItem(0, 1, "Copy", nullptr, 0, nullptr), 1);
    EXPECT_EQ(table.addItem(0, 0, "-", nullptr, kSeparator, nullptr), 2);
    EXPECT_EQ(table.addItem(0, 0, "-", nullptr, kSeparator, nullptr), 0); // second in a row: dropped
    int data = 0;
    // The first argument is the number of the sub menu the item belongs to, and it is kept in the
    // low bits of the flags: 3 combined with the checked bit. The result is item 3 because the two
    // dropped separators used no number.
    EXPECT_EQ(table.addItem(3, 2, "Paste", &data, AM_ViewMenuItem::kChecked, &data), 3);
    EXPECT_EQ(table.getItemCount(), 3);
    const AM_ViewMenuItem& paste = table.getItem(3);
    EXPECT_EQ(paste.flags, 3u | AM_ViewMenuItem::kChecked);
    EXPECT_EQ(paste.value, 2);
    EXPECT_EQ(paste.data, &data);
    EXPECT_EQ(paste.extra, &data);
    // A new menu starts with a pending separator again.
    table.end();
    table.begin(nullptr, 0, 0, 0);
    EXPECT_EQ(table.addItem(0, 0, "-", nullptr, kSeparator, nullptr), 0);
}

TEST(AM_ViewMenuTable, SortingOrdersEachRunBetweenSeparatorsAndKeepsSubMenusAndThePreselection) {
    AM_ViewMenuTable table;
    table.begin(nullptr, 0, 0, 0);
    table.addItem(0, 1, "pear", nullptr, 0, nullptr);                 // 1
    table.addItem(0, 2, "Apple", nullptr, 0, nullptr);                // 2
    // The call returns the number of the sub menu, not of the item. The item that opens it still
    // takes the next place in the table, so the separator after it becomes item 4.
    const int32_t sub = table.addSubMenu(0, "fruit", nullptr, false); // item 3 opens it
    table.addItem(0, 0, "-", nullptr, kSeparator, nullptr);           // 4
    table.addItem(0, 5, "zebra", nullptr, 0, nullptr);                // 5
    table.addItem(0, 6, "ant", nullptr, 0, nullptr);                  // 6
    table.addItem(sub, 7, "plum", nullptr, 0, nullptr);               // 7
    table.addItem(sub, 8, "fig", nullptr, 0, nullptr);                // 8
    table.setPreselected(1);
    table.sortItems();
    const auto texts = [&table] {
        std::vector<std::string> out;
        for (int32_t i = 1; i <= table.getItemCount(); ++i)
            out.push_back(table.getItem(i).text);
        return out;
    };
    // The separator stays at place 4 and each side is sorted by itself. Behind it the sub menu
    // number counts before the text: "ant" and "zebra" of the main menu come first, then "fig" and
    // "plum", although "fig" would sort before "zebra".
    EXPECT_EQ(texts(),
              (std::vector<std::string>{"Apple", "fruit", "pear", "-", "ant", "zebra", "fig", "plum"}));
    EXPECT_EQ(table.getItem(3).value, 1); // "pear" kept its command
    // The preselection follows the item and not the place: "pear" moved from 1 to 3.
    EXPECT_EQ(table.getPreselected(), 3);
    EXPECT_EQ(table.getItem(2).flags & AM_ViewMenuItem::kOpensSubMenu, AM_ViewMenuItem::kOpensSubMenu);
    // The opener moved from place 3 to 2 but still names the same sub menu, so the items inside it
    // need no change.
    EXPECT_EQ(table.getItem(2).value, sub);
    EXPECT_EQ(table.getItem(7).flags & AM_ViewMenuItem::kSubMenuMask, static_cast<uint32_t>(sub));
    // A new menu forgets the preselection.
    table.end();
    table.begin(nullptr, 0, 0, 0);
    EXPECT_EQ(table.getPreselected(), 0);
    table.setPreselected(1); // beyond the items: none
    EXPECT_EQ(table.getPreselected(), 0);
    table.end();
}

TEST(AM_ViewMenuTable, TheTableKeepsItsLastSlotsWhenFull) {
    ktest::LogCapture log;
    AM_ViewMenuTable table;
    table.begin(nullptr, 0, 0, 0);
    // With slot 0 taken by the menu, 8191 is the highest item number. One more item raises a
    // warning, overwrites the last slot and gets that slot's number back, so the caller still
    // receives a valid index.
    for (int i = 1; i <= 8191; ++i)
        ASSERT_EQ(table.addItem(0, i, "item", nullptr, 0, nullptr), i);
    EXPECT_FALSE(log.contains("WARNING: more than max MenuItems!"));
    EXPECT_EQ(table.addItem(0, 8192, "copied last", nullptr, AM_ViewMenuItem::kCopiedText, nullptr), 8191);
    EXPECT_EQ(log.count("WARNING: more than max MenuItems!\n"), 1);
    EXPECT_EQ(table.getItem(8191).value, 8192);
    // Overwriting a copied text frees it (the sanitizer build would report the leak).
    EXPECT_EQ(table.addItem(0, 8193, "plain last", nullptr, 0, nullptr), 8191);
    EXPECT_STREQ(table.getItem(8191).text, "plain last");
    EXPECT_EQ(table.getItemCount(), 8191);
    table.end();

    log.clear();
    table.begin(nullptr, 0, 0, 0);
    // Sub menus run out at 255, long before the items do. The extra one still gets an item of its
    // own, number 256, but that item points to sub menu 255.
    for (int i = 1; i <= 255; ++i)
        ASSERT_EQ(table.addSubMenu(0, "sub", nullptr, false), i);
    EXPECT_FALSE(log.contains("WARNING: more than max SubMenus!"));
    EXPECT_EQ(table.addSubMenu(0, "one too many", nullptr, true), 255);
    EXPECT_EQ(log.count("WARNING: more than max SubMenus!\n"), 1);
    EXPECT_EQ(table.getItem(256).value, 255);
    // The last argument of addSubMenu() asks for a copied title, which shows up here as the copied
    // text flag.
    EXPECT_EQ(table.getItem(256).flags, AM_ViewMenuItem::kOpensSubMenu | AM_ViewMenuItem::kCopiedText);
    table.end();
}

TEST(AM_ViewMenuTable, CopiedTextsAreCutAndFreedAtTheEnd) {
    ktest::LogCapture log;
    AM_ViewMenuTable table;
    table.begin(nullptr, 0, 0, 0);
    // A text of 100 characters is longer than a copy can hold, so the copy ends after 63. The
    // caller's buffer of 128 has room for the full text and its end mark.
    std::string longText(100, 'a');
    char caller[128];
    std::strcpy(caller, longText.c_str());
    const int32_t copied = table.addItem(0, 1, caller, nullptr, AM_ViewMenuItem::kCopiedText, nullptr);
    const int32_t referenced = table.addItem(0, 2, caller, nullptr, 0, nullptr);
    const int32_t sub = table.addSubMenu(0, "Sub", nullptr, true);
    caller[0] = 'b'; // the copy does not follow the caller's buffer
    EXPECT_EQ(std::strlen(table.getItem(copied).text), 63u);
    EXPECT_EQ(table.getItem(copied).text[0], 'a');
    // Without the copy flag the table keeps the caller's pointer, so that buffer must live until
    // the menu is closed.
    EXPECT_EQ(table.getItem(referenced).text, caller);
    EXPECT_EQ(sub, 1);
    table.end();
    EXPECT_EQ(log.count("AM_ViewMan::endMenu() freeing " + std::string(63, 'a')), 1);
    EXPECT_EQ(log.count("AM_ViewMan::endMenu() freeing Sub"), 1);
    // Two lines in total: the copied item and the copied sub menu title. The referenced text
    // belongs to the caller and must not be freed.
    EXPECT_EQ(log.count("AM_ViewMan::endMenu() freeing"), 2);
    EXPECT_FALSE(table.isOpen());
    EXPECT_EQ(table.getItemCount(), 0);
    // The slot is cleared as well, so reading it after the end gives null and not a pointer to
    // freed text.
    EXPECT_EQ(table.getItem(copied).text, nullptr);
}

// A menu model that takes one value.
class OneValueModel : public AM_ViewMenuModel {
public:
    OneValueModel(int32_t taken, std::vector<std::string>* log) : taken(taken), log(log) {}
    // The destructor writes to the log, so the vector must outlive the model. A test has to
    // declare it before handing the model over.
    ~OneValueModel() override { log->push_back("deleted"); }
    void prepareItems(AM_Object* sender) override {
        log->push_back(std::string("prepare from ") + sender->getName());
    }
    // Returning true means the command is dealt with and no control is asked. The call is logged
    // in either case.
    bool invoke(int32_t value, int32_t command, int32_t) override {
        log->push_back("invoke " + std::to_string(value) + " " + std::to_string(command));
        return value == taken;
    }
    int32_t taken;
    std::vector<std::string>* log;
};

class AM_ViewManMenu : public ::testing::Test {
protected:
    void SetUp() override { manager = new TestViewMan(&vi, "Menus"); }
    void TearDown() override { closeEditor(manager); }
    AM_View_Interface vi;
    TestViewMan* manager = nullptr;
};

TEST_F(AM_ViewManMenu, AModelIsPreparedShownAndAskedFirst) {
    std::vector<std::string> events;
    // The manager takes the model over and keeps it until endMenu(), where the "deleted" entry
    // comes from. The 3 is passed through and turns up as the argument of the shown menu.
    manager->showMenu(10, 20, 3, std::make_unique<OneValueModel>(7, &events));
    EXPECT_TRUE(manager->isMenuOpen());
    EXPECT_EQ(manager->getMenuTable().getX(), 10);
    EXPECT_EQ(events, std::vector<std::string>{"prepare from ViewMan"});
    ASSERT_EQ(manager->shown.size(), 1u);
    EXPECT_EQ(manager->shown[0].kind, 0);
    EXPECT_EQ(manager->shown[0].argument, 3);

    TestControl control(manager, "control");
    AM_ViewMenuItem taken{"x", 0, 7, nullptr, nullptr};
    // The item's value 7 is the one the model takes, so the result is true and the control has
    // heard nothing.
    EXPECT_TRUE(manager->handleMenuResult(&control, 0x70005, 0, 0, &taken));
    EXPECT_TRUE(control.commands.empty());
    AM_ViewMenuItem other{"y", 0, 8, nullptr, nullptr};
    // The model declines value 8 and the command goes on to the control. As the control refuses
    // too, the result is false.
    control.acceptsCommands = false;
    EXPECT_FALSE(manager->handleMenuResult(&control, 0x80005, 0, 0, &other));
    EXPECT_EQ(control.commands, std::vector<int32_t>{0x80005});
    EXPECT_TRUE(manager->handleMenuResult(nullptr, 0x80005, 0, 0, &other)); // no control: done
    manager->endMenu();
    EXPECT_FALSE(manager->isMenuOpen());
    EXPECT_EQ(manager->getMenuModel(), nullptr);
    EXPECT_EQ(events.back(), "deleted");
}

TEST_F(AM_ViewManMenu, ASelectionCommandReachesEverySelectedControl) {
    TestControl a(manager, "a"), b(manager, "b"), c(manager, "c"), loose(manager, "loose");
    a.selected = b.selected = c.selected = true;
    // The selection is a linked list from a over b to c, and the manager is given only its head.
    a.nextSelected = &b;
    b.nextSelected = &c;
    manager->setSelection(&a);
    manager->createMainMenu(&b, 0, 0, 0);
    AM_ViewMenuItem toAll{"Align", AM_ViewMenuItem::kToSelection, 12, nullptr, nullptr};
    // With a and b refusing, the result can be true only because of c. A refusal must therefore
    // not end the round early.
    b.acceptsCommands = false;
    a.acceptsCommands = false;
    EXPECT_TRUE(manager->handleMenuResult(&b, 0x120005, 0, 0, &toAll)); // c took it
    for (TestControl* t : {&a, &b, &c})
        EXPECT_EQ(t->commands, std::vector<int32_t>{0x120005}) << t->getName();
    // Without the flag, or from an unselected control, only that control hears it.
    AM_ViewMenuItem single{"Lock", 0, 13, nullptr, nullptr};
    manager->handleMenuResult(&b, 0x130005, 0, 0, &single);
    // The item asks for the whole selection, but loose is not part of it, so it alone gets the
    // command. The count of a stays at 1, and the second command of b comes from "Lock".
    manager->handleMenuResult(&loose, 0x140005, 0, 0, &toAll);
    EXPECT_EQ(a.commands.size(), 1u);
    EXPECT_EQ(b.commands.size(), 2u);
    EXPECT_EQ(loose.commands, std::vector<int32_t>{0x140005});
    manager->endMenu();
    // The selected controls live on this function's stack. The manager has to let go of them
    // before they vanish, as it is closed only later in TearDown().
    manager->setSelection(nullptr);
}

// Sorting through the manager answers with a log line, while the table's own sortItems() is tested
// further up.
TEST_F(AM_ViewManMenu, SortingIsNotOffered) {
    ktest::LogCapture log;
    manager->sortMenus();
    EXPECT_TRUE(log.contains("AM_ViewMan::sortMenus() is not yet ready to go (Cocoa menu Index bug)"));
}

} // namespace viewmenutabletest
