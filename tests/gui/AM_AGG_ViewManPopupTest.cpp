// The window's popup menu without a window: which items of the menu table it shows in each mode,
// their numbers, labels, states and icons, and the dispatch when no menu can be shown.
#include "MenuRecorder.h"
#include "graphics/AM_AGG_Context.h"
#include "graphics/AM_Graphic.h"
#include "gui/AM_AGG_ViewMan.h"
#include "gui/AM_View_Interface.h"
#include "platform/AM_NativeText.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Each bit hides an item in the mode it names, so an item with neither bit appears in both.
constexpr uint32_t kHiddenNormal = 0x800000, kHiddenAlternative = 0x1000000;

// Fills its rectangle half transparent.
class HalfGraphic : public AM_Graphic {
public:
    explicit HalfGraphic(AM_IViewMan* owner) : AM_Graphic(owner, 0) { setName("half"); }
    void drawFrame(AM_Context& context, const AM_Rect& rect, float, float, float) override {
        // A half transparent fill matters here: with an opaque one, multiplying by alpha would
        // hardly change the pixels and the icon test would prove little.
        context.setColourHex(0xFF804080u);
        context.fillRect(rect);
        context.setColourHex(0x00000000u);
    }
};

using Recorder = ktest::MenuRecorder;

// Two parallel lists, one element per menu entry, so a whole menu can be compared in one
// expectation.
struct Names {
    std::vector<std::string> labels;
    std::vector<int32_t> ids;
};
Names namesOf(const std::vector<AM_PopupEntry>& menu) {
    Names n;
    for (const auto& e : menu) {
        // Separators get a fixed "-" whatever label they carry.
        n.labels.push_back(e.separator ? "-" : e.label);
        n.ids.push_back(e.id);
    }
    return n;
}

TEST(AGG_ViewManPopup, HiddenItemsKeepTheirNumbersAndEachModeHidesItsOwn) {
    AM_View_Interface vi;
    Recorder m(&vi);
    m.createMainMenu(nullptr, 0, 0, 7);
    m.addMenuItem(0, 0x10005, "Copy & Paste", nullptr, 0, nullptr);                    // 1
    m.addMenuItem(0, 0x20005, "Normal only", nullptr, kHiddenAlternative, nullptr);    // 2
    m.addMenuItem(0, 0x30005, "Alternative only", nullptr, kHiddenNormal, nullptr);    // 3
    // The returned number names the new menu and is the parent for the items put into it. The
    // entry itself uses up number 4.
    const int32_t sub = m.addMenuSubMenu(0, "More", nullptr, false);                   // 4
    m.addMenuItem(sub, 0x40005, "Inner", nullptr, AM_ViewMenuItem::kChecked, nullptr); // 5
    m.addMenuItem(0, 0, "-", nullptr, AM_ViewMenuItem::kSeparator, nullptr);           // 6
    m.addMenuItem(0, 0x50005, "Off", nullptr, AM_ViewMenuItem::kDisabled, nullptr);    // 7

    const AM_PopupMenuDescription normal = m.describePopupMenu(false);
    ASSERT_EQ(normal.menus.size(), 2u);
    const Names main = namesOf(normal.menus[0]);
    // One ampersand in a label comes back as three.
    EXPECT_EQ(main.labels, (std::vector<std::string>{"Copy &&& Paste", "Normal only", "More", "-", "Off"}));
    // Number 3 is hidden and leaves a gap instead of moving the later items up. The entry "More"
    // reports 0 because it opens a menu, and 5 belongs to the item inside it.
    EXPECT_EQ(main.ids, (std::vector<int32_t>{1, 2, 0, 6, 7}));
    EXPECT_EQ(normal.menus[0][2].subMenu, sub);
    EXPECT_TRUE(normal.menus[0][4].disabled);
    ASSERT_EQ(normal.menus[1].size(), 1u);
    EXPECT_EQ(normal.menus[1][0].id, 5);
    EXPECT_TRUE(normal.menus[1][0].checked);

    // The same table described for the other mode: 2 drops out, 3 appears, and the remaining
    // numbers are unchanged.
    const Names alternative = namesOf(m.describePopupMenu(true).menus[0]);
    EXPECT_EQ(alternative.ids, (std::vector<int32_t>{1, 3, 0, 6, 7}));

    // No window connection: nothing is chosen, the main menu's record is reported, the menu ends.
    EXPECT_FALSE(m.showPopupMenu(0, 0));
    // Exactly one result arrives even though nothing was chosen, so a caller waiting for an answer
    // gets one.
    ASSERT_EQ(m.results.size(), 1u);
    EXPECT_EQ(m.results[0].number, 0);
    // This is the 7 given to createMainMenu, not the number of the "Off" item.
    EXPECT_EQ(m.results[0].command, 7);
    EXPECT_EQ(m.results[0].text, "MainMenu");
    EXPECT_EQ(m.ends, 1);
    EXPECT_FALSE(m.isMenuOpen());
}

TEST(AGG_ViewManPopup, OnlyOurOwnGraphicsBecomeIconsAndTheyArePremultipliedAgain) {
    AM_View_Interface vi;
    Recorder m(&vi);
    auto* graphic = new HalfGraphic(&m);
    // Being in the manager's list is what makes the graphic usable as an icon. The stranger below
    // has the same owner but is not added.
    m.addGraphic(graphic);
    HalfGraphic stranger(&m);
    // Reading this int as a graphic would go past its memory, so the pointer has to be checked
    // against the list before it is used.
    int notAGraphic = 0;
    m.createMainMenu(nullptr, 0, 0, 0);
    m.addMenuItem(0, 0x10005, "icon", graphic, 0, nullptr);
    m.addMenuItem(0, 0x20005, "foreign", &stranger, 0, nullptr);
    m.addMenuItem(0, 0x30005, "data", &notAGraphic, 0, nullptr);
    const auto menu = m.describePopupMenu(false).menus[0];
    ASSERT_EQ(menu.size(), 3u);
    EXPECT_TRUE(menu[1].icon.empty()) << "a graphic the manager does not hold is not drawn";
    EXPECT_TRUE(menu[2].icon.empty()) << "an item's data pointer is not taken for a graphic";
    // An icon is 16 by 16 pixels, 256 in all, stored row by row.
    ASSERT_EQ(menu[0].icon.size(), 256u);

    // Draws the same graphic directly, so the expected pixel comes from the real renderer and not
    // from a fixed number.
    AM_AGG_Context reference(16, 16);
    HalfGraphic(&m).draw(reference, {0, 0, 16, 16}, 1.0f);
    const uint32_t drawn = reference.getPixels()[5 * 16 + 5];
    const uint32_t a = drawn >> 24;
    // Makes sure the pixel is about half transparent. At alpha 0 or 255 the check below could
    // hardly tell a second multiplication from none.
    ASSERT_GT(a, 0x70u);
    ASSERT_LT(a, 0x90u);
    // Alpha is kept and each colour channel is multiplied by it and divided by 256. With alpha
    // 128, a drawn channel of 128 becomes 128 * 128 >> 8 = 64.
    const uint32_t expected = a << 24 | (((drawn >> 16 & 255) * a) >> 8) << 16 |
                              (((drawn >> 8 & 255) * a) >> 8) << 8 | (((drawn & 255) * a) >> 8);
    EXPECT_EQ(menu[0].icon[5 * 16 + 5], expected);
    // This menu was described but not shown, so the test has to end it itself.
    m.endMenu();
}

} // namespace
