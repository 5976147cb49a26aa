// The appearance switch over a started editor: its menu, sizes, antialiasing, gamma and skins.
#include "controls/AM_View_GSwitch.h"
#include "gui/EditorInitRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

namespace {

struct SwitchEditor {
    SwitchEditor() {
        // The skin folder is set before the editor starts, so that starting already works with the
        // test's own folder.
        editor.setSkinFolder(skin.path());
        editor.start();
        gswitch = new AM_View_GSwitch(editor.manager.get());
        editor.manager->registerControl(gswitch, nullptr);
        gswitch->setScriptPersistent(false);
    }
    // Flattens the menu to "text|value" strings, with "-" for a separator. The table counts from 1
    // and the list from 0, so items()[0] is table item 1.
    std::vector<std::string> items() const {
        std::vector<std::string> list;
        const AM_ViewMenuTable& table = editor.manager->getMenuTable();
        for (int i = 1; i <= table.getItemCount(); ++i) {
            const AM_ViewMenuItem& item = table.getItem(i);
            if (item.flags & AM_ViewMenuItem::kSeparator)
                list.push_back("-");
            else
                list.push_back(std::string(item.text ? item.text : "") + "|" + std::to_string(item.value));
        }
        return list;
    }
    // A command value carries the index in its upper 16 bits and the kind in the lower ones:
    // choose(5, 9) sends 9 << 16 | 5 = 589829.
    void choose(uint32_t kind, uint32_t index) {
        gswitch->handleEditCommand(0, 0, 0, true, index << 16 | kind, nullptr);
    }
    // The skin folder is declared before the editor, so it is destroyed after it and outlives its
    // user.
    kinit::SkinFolder skin;
    kinit::InitEditor editor;
    AM_View_GSwitch* gswitch = nullptr;
};

} // namespace

TEST(AM_View_GSwitch, ItsMenuStartsWithTheSizesWithoutSkins) {
    SwitchEditor e;

    e.gswitch->mouseDown(2, 2, 0);
    const std::vector<std::string> items = e.items();
    auto* root = dynamic_cast<AM_ViewControl*>(e.editor.manager->getRootControl());
    ASSERT_NE(root, nullptr);
    // The cast cuts off the fraction, so the menu text shows sizes rounded down.
    const int w = static_cast<int>(root->getBounds().width * 0.7f),
              h = static_cast<int>(root->getBounds().height * 0.7f);
    // Fourteen entries come before the separator at 14, and the antialiasing entry at 15 has the
    // value 34, which is the 0x22 the next test sends.
    ASSERT_GE(items.size(), 16u);
    EXPECT_EQ(items[0],
              "70% - " + std::to_string(w) + " x " + std::to_string(h) + "|" + std::to_string(1 << 16 | 5));
    EXPECT_EQ(items[14], "-");
    EXPECT_EQ(items[15], "Text Antialiasing|34");
    for (const std::string& i : items)
        EXPECT_EQ(i.find("make default"), std::string::npos);
    e.editor.manager->endMenu();
}

TEST(AM_View_GSwitch, CommandsStoreScaleAntialiasingGammaAndSkin) {
    SwitchEditor e;
    AM_ViewMan& m = *e.editor.manager;
    auto& vi = e.editor.vi;
    auto* root = dynamic_cast<AM_ViewControl*>(m.getRootControl());
    const AM_Rect before = root->getBounds();
    // Sizes recorded while the editor started are dropped, so the last one checked below must come
    // from the scale command.
    vi.windowSizes.clear();
    e.choose(5, 9); // 150%
    // The parameter does not hold the factor itself: 150% is stored as 5 while the manager reports
    // 1.5.
    EXPECT_FLOAT_EQ(vi.floats[vi.idOf("GScale")], 5.0f);
    EXPECT_FLOAT_EQ(m.getGuiScale(), 1.5f);
    // The host window takes the layout at 1.5 times; the layout itself keeps its size.
    ASSERT_FALSE(vi.windowSizes.empty());
    EXPECT_EQ(vi.windowSizes.back(),
              std::make_pair(static_cast<std::int32_t>(std::floor(1.5f * before.width)),
                             static_cast<std::int32_t>(std::floor(1.5f * before.height))));
    EXPECT_EQ(root->getBounds().width, before.width);

    // The same command toggles: the first call turns antialiasing off and the second turns it on
    // again.
    e.choose(0x22, 0);
    EXPECT_STREQ(e.editor.pref("AllViews", "Text Antialiasing"), "NO");
    e.choose(0x22, 0);
    EXPECT_STREQ(e.editor.pref("AllViews", "Text Antialiasing"), "YES");
    // Gamma is not a toggle; the index is taken as the new value.
    e.choose(0x23, 4);
    EXPECT_EQ(m.getGraphicsGamma(), 4);

    // With an alternative registered, the skin entries move to the front of the menu. "make
    // default" shares kind 27 with them and is told apart by the index 999.
    m.addAlternative("A.txt", "Alpha", 0, 0);
    e.gswitch->mouseDown(2, 2, 0);
    const std::vector<std::string> items = e.items();
    ASSERT_GE(items.size(), 4u);
    EXPECT_EQ(items[0], "Alpha|" + std::to_string(27));
    EXPECT_EQ(items[2], "make default|" + std::to_string(999 << 16 | 27));
    m.endMenu();
    e.choose(27, 0);
    // The stored text is the alternative's display name, not its file name.
    EXPECT_EQ(vi.texts[vi.idOf("GFile")], "Alpha");
}

namespace {

// A container that counts the wheel steps its children pass up.
class WheelCounter : public AM_ViewControl {
public:
    explicit WheelCounter(AM_IViewMan* manager) : AM_ViewControl(manager, AM_Rect{0, 0, 100, 100}) {
        setContainer(true);
    }
    const char* getTypeName() const override { return "Pane"; }
    void mouseWheel(float, float, uint32_t, float) override { ++steps; }
    int steps = 0;
};

// A control with the base's wheel.
class PlainControl : public AM_ViewControl {
public:
    explicit PlainControl(AM_IViewMan* manager) : AM_ViewControl(manager, AM_Rect{0, 0, 10, 10}) {}
    const char* getTypeName() const override { return "Plain"; }
};

} // namespace

// The switch ignores the wheel: nothing is passed up to its container (the base control's way).
TEST(AM_View_GSwitch, TheWheelIsIgnoredAndNotPassedUp) {
    SwitchEditor e;
    auto* counter = new WheelCounter(e.editor.manager.get());
    e.editor.manager->registerControl(counter, nullptr);
    // The switch already has a place in the tree from SwitchEditor, so it is taken out before it
    // gets a new parent.
    e.gswitch->unlinkFromTree();
    counter->addChild(e.gswitch, AM_ViewControl::kAllLayers, false);
    e.gswitch->mouseWheel(5, 5, 0, 1.0f);
    EXPECT_EQ(counter->steps, 0);
    // The plain control is the counter-check: without it, a counter that never received anything
    // would pass as well.
    auto* plain = new PlainControl(e.editor.manager.get());
    counter->addChild(plain, AM_ViewControl::kAllLayers, false);
    plain->mouseWheel(5, 5, 0, 1.0f);
    EXPECT_EQ(counter->steps, 1) << "a plain control passes the wheel up";
}
