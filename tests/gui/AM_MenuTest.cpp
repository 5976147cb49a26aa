// The menu model through the view manager's real popup table: identifiers, flags and sub-menus as
// the table holds them, choosing an entry by identifier as the popup would, alternates, sorting,
// and the manager's ownership of the model.
#include "gui/AM_Menu.h"

#include "gui/AM_ViewMan.h"
#include "gui/AM_View_Interface.h"
#include "gui/ViewManRig.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace menutest {

using AM_Menu::Action;
using AM_Menu::Menu;

// Runs a menu through its whole life: a test builds a Menu, moves it into a real view manager with
// openMenu, and reads back the flat table the popup would show. A choice is sent by identifier,
// and callbacks made by note() leave their names in ran, where the test compares them. Pointers to
// actions taken while building still work after the move, but only until the manager drops the
// model at endMenu or at the next openMenu. The two plain tests at the end use the model without a
// manager.
class AM_MenuShowing : public testing::Test {
protected:
    // This body runs before the members are destroyed, so vi and ran still exist while the manager
    // closes.
    ~AM_MenuShowing() override { kviewman::closeEditor(manager); }

    const AM_ViewMenuTable& table() const { return manager->getMenuTable(); }
    // The table entry of that text; nullptr when there is none.
    const AM_ViewMenuItem* entry(const std::string& text) const {
        // The table counts from 1, so the loop includes getItemCount() itself. An entry's text may
        // be null and is tested first, because comparing a std::string with a null pointer is
        // undefined.
        for (int32_t i = 1; i <= table().getItemCount(); ++i)
            if (table().getItem(i).text && text == table().getItem(i).text) return &table().getItem(i);
        return nullptr;
    }
    // As the popup answers: the chosen entry goes to the held model, then the menu ends.
    bool choose(int32_t id) {
        // The answer is stored before endMenu drops the model. Action pointers a test still holds
        // are dangling once choose() returns.
        const bool handled = manager->handleMenuResult(nullptr, id, 0, 0, nullptr);
        manager->endMenu();
        return handled;
    }

    // Must stay above manager: members are initialised in the order of declaration, and the
    // manager is given this address.
    AM_View_Interface vi;
    AM_ViewMan* manager = new AM_ViewMan(&vi, nullptr, nullptr);
    std::vector<std::string> ran;
    // The callback keeps the pointer, not a copy of the text, so pass string literals, which
    // outlive the menu.
    Action::Callback note(const char* what) {
        return [this, what] { ran.push_back(what); };
    }
};

TEST_F(AM_MenuShowing, IdentifiersFollowTheActionsDepthFirstAndOnlyTheChosenOneRuns) {
    Menu menu;
    menu.addAction("first", note("first"));
    menu.addAction("second", note("second"));
    Menu* sub = menu.addSubMenu("more");
    EXPECT_EQ(sub->getKind(), Menu::kSubMenuKind);
    sub->addAction("third", note("third"));
    std::vector<bool> subResults;
    sub->setCompletion([&](bool result) { subResults.push_back(result); });
    manager->openMenu(10, 20, 0, std::move(menu));

    // Three actions and the entry that opens the sub-menu.
    ASSERT_EQ(table().getItemCount(), 4);
    // Each identifier is the action's position times 65536 plus 36: 0 gives 36, 1 gives 65572, 2
    // gives 131108. The sub-menu's own entry takes no position, so "third" follows "second"
    // directly.
    EXPECT_EQ(entry("first")->value, 36);
    EXPECT_EQ(entry("second")->value, 65572);
    EXPECT_EQ(entry("third")->value, 131108);
    const AM_ViewMenuItem* more = entry("more");
    ASSERT_NE(more, nullptr);
    EXPECT_TRUE(more->flags & AM_ViewMenuItem::kOpensSubMenu);
    // Nesting is kept in the flags: an entry carries the value of the sub-menu entry it belongs
    // to, and 0 at the top level.
    EXPECT_EQ(entry("third")->flags & AM_ViewMenuItem::kSubMenuMask, static_cast<uint32_t>(more->value));
    EXPECT_EQ(entry("first")->flags & AM_ViewMenuItem::kSubMenuMask, 0u);
    EXPECT_EQ(table().getX(), 10);

    EXPECT_TRUE(choose(131108));
    EXPECT_EQ(ran, (std::vector<std::string>{"third"}));
    EXPECT_EQ(subResults, (std::vector<bool>{true}));
    EXPECT_EQ(manager->getMenuModel(), nullptr) << "the model is deleted after the dispatch";
}

TEST_F(AM_MenuShowing, ASubMenusCompletionHearsFalseWhenTheChoiceLayElsewhere) {
    Menu menu;
    std::vector<bool> top, inner;
    menu.setCompletion([&](bool result) { top.push_back(result); });
    Menu* sub = menu.addSubMenu("sub");
    sub->addAction("inside", note("inside"));
    sub->setCompletion([&](bool result) { inner.push_back(result); });
    menu.addAction("outside", note("outside"));
    manager->openMenu(0, 0, 0, std::move(menu));
    EXPECT_TRUE(choose(entry("outside")->value));
    // Both completions run exactly once for one choice; the top menu hears true because the chosen
    // action is its own.
    EXPECT_EQ(inner, (std::vector<bool>{false}));
    EXPECT_EQ(top, (std::vector<bool>{true}));
}

TEST_F(AM_MenuShowing, CheckableDisabledAndCallbackFreeEntries) {
    Menu menu;
    Action* check = menu.addAction("check", note("check"));
    check->flags = AM_Menu::kCheckable;
    Action* off = menu.addAction("off", note("off"));
    off->setEnabled(false);
    EXPECT_EQ(off->flags, AM_Menu::kDisabled);
    Action* bare = menu.addAction("bare", nullptr);
    bare->flags = AM_Menu::kCheckable;
    manager->openMenu(0, 0, 0, std::move(menu));
    EXPECT_EQ(entry("check")->flags & ~AM_ViewMenuItem::kSubMenuMask, AM_Menu::kCheckable)
        << "flags travel unchanged";
    EXPECT_EQ(entry("off")->flags, AM_Menu::kDisabled);
    // Goes to the model directly instead of through choose(), which would end the menu and delete
    // the actions that are picked again below.
    AM_ViewMenuModel* held = manager->getMenuModel();
    auto pick = [&](const Action* a) { return held->invoke(a->getCommandId(), 0, 0); };

    EXPECT_TRUE(pick(check));
    // A pick flips bit 0x40000: 0x20000 becomes 0x60000, and the second pick brings 0x20000 back.
    // The callback runs both times.
    EXPECT_EQ(check->flags, 0x60000u);
    EXPECT_TRUE(pick(check));
    EXPECT_EQ(check->flags, 0x20000u);
    EXPECT_FALSE(pick(off));
    EXPECT_TRUE(pick(bare));
    EXPECT_EQ(bare->flags, 0x60000u) << "no callback still toggles";
    EXPECT_EQ(ran, (std::vector<std::string>{"check", "check"}));
    EXPECT_FALSE(held->invoke(0, 0, 0)) << "identifier 0 is never an action's";
    EXPECT_EQ(static_cast<Menu*>(held)->findById(bare->getCommandId()), bare);
    off->setEnabled(true);
    EXPECT_EQ(off->flags, 0u);
}

TEST_F(AM_MenuShowing, AnAlternateFollowsItsActionAndOnlyOneOfThemIsListedPerMode) {
    Menu menu;
    Action* plain = menu.addAction("plain", note("plain"));
    // The menu side takes ownership through the unique_ptr; the raw pointer that comes back is
    // kept only to look at the flags.
    auto* alternate = static_cast<Action*>(
        plain->attachItem(std::make_unique<Action>("plain (alt)", nullptr, note("alternate"))));
    EXPECT_EQ(plain->flags, AM_Menu::kHasAlternate);
    EXPECT_EQ(alternate->flags, AM_Menu::kIsAlternate);
    menu.addAction("after", note("after"));
    manager->openMenu(0, 0, AM_Menu::kShowAlternates, std::move(menu));

    // An alternate uses up a position of its own, so "after" has position 2: 2 * 65536 + 36 =
    // 131108.
    EXPECT_EQ(entry("plain")->value, 36);
    EXPECT_EQ(entry("plain (alt)")->value, 65572);
    EXPECT_EQ(entry("after")->value, 131108);
    std::vector<std::string> normal, alternates;
    // The table holds both variants whatever the mode; isListed picks between them from the flags.
    // "after" carries neither alternate flag and so appears in both lists.
    for (int32_t i = 1; i <= table().getItemCount(); ++i) {
        const AM_ViewMenuItem& item = table().getItem(i);
        if (AM_Menu::isListed(item.flags, 0)) normal.push_back(item.text);
        if (AM_Menu::isListed(item.flags, AM_Menu::kShowAlternates)) alternates.push_back(item.text);
    }
    EXPECT_EQ(normal, (std::vector<std::string>{"plain", "after"}));
    EXPECT_EQ(alternates, (std::vector<std::string>{"plain (alt)", "after"}));
    EXPECT_TRUE(choose(65572));
    EXPECT_EQ(ran, (std::vector<std::string>{"alternate"}));
}

TEST_F(AM_MenuShowing, SeparatorsOpeningAMenuOrFollowingAnotherAreDropped) {
    Menu menu;
    menu.addSeparator();
    menu.addAction("a", nullptr);
    menu.addSeparator();
    menu.addSeparator();
    menu.addAction("b", nullptr);
    manager->openMenu(0, 0, 0, std::move(menu));
    std::vector<std::string> texts;
    for (int32_t i = 1; i <= table().getItemCount(); ++i)
        texts.push_back(table().getItem(i).text);
    // Of the three separators added, the one before "a" and the second of the pair go, which
    // leaves one.
    EXPECT_EQ(texts, (std::vector<std::string>{"a", "-", "b"}));
    EXPECT_EQ(entry("-")->flags, AM_Menu::kSeparatorFlag);
}

TEST_F(AM_MenuShowing, ALongSubMenuTitleIsCutBetweenCharactersBelowSixtyFourBytes) {
    // 62 + 4 = 66 bytes. A plain cut at 63 would keep the first byte of a two-byte character, so
    // the text goes back to 62.
    std::string title(62, 'x');
    title += "\xC3\xA9\xC3\xA9"; // two two-byte characters across the 63-byte limit
    Menu menu;
    menu.addSubMenu(title.c_str())->addAction("inside", nullptr);
    manager->openMenu(0, 0, 0, std::move(menu));
    const AM_ViewMenuItem& shown = table().getItem(1);
    ASSERT_TRUE(shown.flags & AM_ViewMenuItem::kCopiedText);
    EXPECT_EQ(std::string(shown.text), std::string(62, 'x')) << "the cut character is left out whole";
    EXPECT_EQ(AM_Menu::cutBetweenCharacters("abc", 64), "abc");
    // 63 bytes and the closing NUL fill 64 exactly, so nothing is cut.
    EXPECT_EQ(AM_Menu::cutBetweenCharacters(std::string(63, 'y'), 64), std::string(63, 'y'));
}

TEST_F(AM_MenuShowing, TheManagerKeepsOneModelAndDeletesItWithItsCallbacks) {
    // The callback becomes the sole owner of this value, so the weak pointer expires at the moment
    // the callback is destroyed.
    auto sentinel = std::make_shared<int>(1);
    std::weak_ptr<int> watch = sentinel;
    Menu first;
    first.addAction("keep", [held = std::move(sentinel)] { (void)held; });
    manager->openMenu(0, 0, 0, std::move(first));
    EXPECT_EQ(first.getCount(), 0u) << "the model moved into the manager";
    ASSERT_NE(manager->getMenuModel(), nullptr);
    EXPECT_FALSE(watch.expired());
    Menu second;
    second.addAction("next", nullptr);
    manager->openMenu(0, 0, 0, std::move(second));
    EXPECT_TRUE(watch.expired()) << "a new showing deletes the model still held";
    manager->endMenu();
    EXPECT_EQ(manager->getMenuModel(), nullptr);
}

TEST(AM_Menu, SortIsCaseInsensitiveStableSeparatorsFirstAndRecursive) {
    Menu menu;
    menu.addAction("beta", nullptr);
    menu.addAction("Alpha", nullptr);
    menu.addSeparator();
    menu.addAction("alpha", nullptr);
    Menu* sub = menu.addSubMenu("gamma");
    sub->addAction("z", nullptr);
    sub->addAction("Y", nullptr);
    menu.sort(true);
    std::vector<std::string> titles;
    for (std::size_t i = 0; i < menu.getCount(); ++i)
        titles.push_back(menu.getItem(i)->getTitle());
    // "Alpha" and "alpha" compare equal and keep the order in which they were added; the separator
    // sorts first with its empty title.
    EXPECT_EQ(titles, (std::vector<std::string>{"", "Alpha", "alpha", "beta", "gamma"}));
    EXPECT_EQ(sub->getItem(0)->getTitle(), "Y");
    Menu flat;
    // "d" goes in before "c" on purpose: a recursive sort would swap them.
    flat.addSubMenu("b")->addAction("d", nullptr);
    static_cast<Menu*>(flat.getItem(0))->addAction("c", nullptr);
    flat.sort(false);
    EXPECT_EQ(static_cast<Menu*>(flat.getItem(0))->getItem(0)->getTitle(), "d")
        << "not recursive: sub-menus keep order";
}

TEST(AM_Menu, AddActionToAndFreeStandingActions) {
    Menu menu;
    int runs = 0;
    Action* a = AM_Menu::addActionTo(menu, "to", [&] { ++runs; });
    EXPECT_EQ(menu.getItem(0), a);
    EXPECT_EQ(menu.addActionWithoutData("plain", nullptr)->getTitle(), "plain");
    Menu moved(std::move(menu));
    // Moving takes the items along and leaves the source empty, which openMenu's callers also rely
    // on.
    EXPECT_EQ(moved.getCount(), 2u);
    EXPECT_EQ(menu.getCount(), 0u);
}

} // namespace menutest
