// The pane's standard menu and edit-mode menu, and their commands.
#include "EditorInitRig.h"
#include "gui/AM_View_Pane.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace panemenustest {

using kinit::InitEditor;
using kinit::SkinFolder;

struct MenuEditor {
    explicit MenuEditor(bool editing = false) {
        editor.setSkinFolder(skin.path());
        editor.manager->setSkinEditing(editing);
        editor.start();
        // The result is null if no pane has that name. Skin folder and editing flag have to be set
        // before start(), which is what builds the view tree searched here.
        main = dynamic_cast<AM_View_Pane*>(
            AM_GuiObject::findDescendantByName(editor.manager->getTopView(), "MainPane"));
        if (editing) {
            // The skin arrives marked for editing; switching edit mode on goes through off.
            editor.manager->setEditMode(false);
            editor.manager->setEditMode(true);
        }
    }
    // "text|identifier|flags" of every item of the table, separators as "-".
    std::vector<std::string> items() const {
        std::vector<std::string> list;
        const AM_ViewMenuTable& table = editor.manager->getMenuTable();
        for (int i = 1; i <= table.getItemCount(); ++i) { // 0: the menu title
            // The mask 0x460000 keeps three flag bits and drops the rest, so other flags can't
            // upset the comparisons. An ordinary entry gives 0x20000 = 131072, and a checked one
            // adds 0x40000, which makes 393216.
            const AM_ViewMenuItem& item = table.getItem(i);
            if (item.flags & AM_ViewMenuItem::kSeparator)
                list.push_back("-");
            else
                list.push_back(std::string(item.text ? item.text : "") + "|" + std::to_string(item.value) +
                               "|" + std::to_string(item.flags & 0x460000u));
        }
        return list;
    }
    // Declared before the editor, so the folder exists before the editor is built and goes away
    // after it.
    SkinFolder skin;
    InitEditor editor;
    AM_View_Pane* main = nullptr;
};

constexpr int id(int command, int index) {
    // The command sits in the low 16 bits and the index above them, so the command must stay below
    // 65536. For example, id(5, 1) is 5 + 65536 = 65541.
    return command | index << 16;
}

TEST(AM_View_PaneMenus, TheStandardMenuWithoutGuiFilesStartsWithTheSizes) {
    MenuEditor e;
    ASSERT_NE(e.main, nullptr);
    e.main->showStandardMenu(10, 10, 0);
    const auto items = e.items();
    ASSERT_GE(items.size(), 14u);
    // The sizes are percentages of 300 x 200, and their index starts at 1. The checked places fit
    // steps of 10 %: index 1 is 70 %, index 4 is 100 % and index 14 is 200 %.
    EXPECT_EQ(items[0], "70% - 210 x 140|" + std::to_string(id(5, 1)) + "|131072");
    EXPECT_EQ(items[3], "100% - 300 x 200|" + std::to_string(id(5, 4)) + "|393216"); // checked
    EXPECT_EQ(items[13], "200% - 600 x 400|" + std::to_string(id(5, 14)) + "|131072");
    EXPECT_EQ(items[14], "-");
    EXPECT_EQ(items[15], "Text Antialiasing|34|393216");
    // All entries are joined into one text, so the checks below don't depend on where in the menu
    // an entry stands.
    const std::string joined = [&] {
        std::string all;
        for (const auto& i : items)
            all += i + "\n";
        return all;
    }();
    EXPECT_NE(joined.find("neutral|" + std::to_string(id(35, 2)) + "|393216"), std::string::npos);
    EXPECT_NE(joined.find("darker|" + std::to_string(id(35, 4)) + "|131072"), std::string::npos);
    EXPECT_EQ(joined.find("make default"), std::string::npos);
}

TEST(AM_View_PaneMenus, GuiFilesComeFirstAndAMidiLearnPaneHidesTheRest) {
    MenuEditor e;
    e.editor.manager->addAlternative("A.txt", "Alpha", 0, 0);
    e.editor.manager->addAlternative("B.txt", "Beta", 0, 0);
    e.main->showStandardMenu(0, 0, 0);
    auto items = e.items();
    EXPECT_EQ(items[0], "Alpha|" + std::to_string(id(27, 0)) + "|131072");
    EXPECT_EQ(items[1], "Beta|" + std::to_string(id(27, 1)) + "|131072");
    EXPECT_EQ(items[2], "-");
    EXPECT_EQ(items[3], "make default|" + std::to_string(id(27, 999)) + "|0");
    EXPECT_EQ(items[4], "-");
    // The first menu is closed before the tree is changed and a second one is built.
    e.editor.manager->endMenu();

    auto* learn = new AM_View_Pane(e.editor.manager.get(), {0, 0, 10, 10});
    // The name is what counts: an otherwise ordinary pane called this, anywhere below the main
    // pane's first level or on it as here, is what the second menu reacts to.
    learn->setName("MidiLearnPane");
    e.main->addChild(learn, AM_ViewControl::kAllLayers, false);
    e.main->showStandardMenu(0, 0, 0);
    items = e.items();
    EXPECT_EQ(items.size(), 3u + 14u); // two files, a separator, the sizes
    for (const auto& i : items) {
        EXPECT_EQ(i.find("make default"), std::string::npos);
        EXPECT_EQ(i.find("Text Antialiasing"), std::string::npos);
    }
}

TEST(AM_View_PaneMenus, StandardCommandsSetScaleFilesAntialiasingAndGamma) {
    MenuEditor e;
    AM_ViewMan& m = *e.editor.manager;
    auto& vi = e.editor.vi;
    // The instance keeps the size and it is the user's default the Settings page shows.
    const struct {
        int index;
        float gScale, scale;
        const char* shown;
    } sizes[] = {{14, 10.0f, 2.0f, "200%"}, {1, -3.0f, 0.7f, "70%"}, {4, 0.0f, 1.0f, "100%"}};
    // The host parameter is the index minus 4, and the scale is 1 plus a tenth of it: index 14
    // gives 10 and 2.0, index 1 gives -3 and 0.7. The table ends with 100 %, and the out-of-range
    // check after the loop relies on that scale being left in place.
    for (const auto& s : sizes) {
        e.main->handleEditCommand(0, 0, 0, true, static_cast<uint32_t>(id(5, s.index)), nullptr);
        EXPECT_FLOAT_EQ(vi.floats[vi.idOf("GScale")], s.gScale) << s.index;
        EXPECT_FLOAT_EQ(m.getGuiScale(), s.scale) << s.index;
        EXPECT_STREQ(e.editor.pref("AllViews", "DefaultUISize"), s.shown) << s.index;
    }
    e.main->handleEditCommand(0, 0, 0, true, static_cast<uint32_t>(id(5, 20)), nullptr); // outside: nothing
    EXPECT_FLOAT_EQ(m.getGuiScale(), 1.0f);

    // The command toggles. The first call yields NO because antialiasing starts switched on, just
    // as the standard menu shows it checked.
    e.main->handleEditCommand(0, 0, 0, true, 34, nullptr);
    EXPECT_STREQ(e.editor.pref("AllViews", "Text Antialiasing"), "NO");
    e.main->handleEditCommand(0, 0, 0, true, 34, nullptr);
    EXPECT_STREQ(e.editor.pref("AllViews", "Text Antialiasing"), "YES");
    e.main->handleEditCommand(0, 0, 0, true, static_cast<uint32_t>(id(35, 3)), nullptr);
    EXPECT_EQ(m.getGraphicsGamma(), 3);

    m.addAlternative("A.txt", "Alpha", 0, 0);
    e.main->handleEditCommand(0, 0, 0, true, static_cast<uint32_t>(id(27, 0)), nullptr);
    EXPECT_EQ(m.getPendingScript(), 0);
    // The host is given the label "Alpha" and not the file name, while the pending script is the
    // index of the file.
    EXPECT_EQ(vi.texts[vi.idOf("GFile")], "Alpha");
}

TEST(AM_View_PaneMenus, TheEditMenuItemsInOrder) {
    MenuEditor e(true);
    e.main->buildEditMenu(0, 0, true);
    const auto items = e.items();
    std::vector<std::string> texts;
    bool after = false;
    // Entries before the first one starting with "rename " are ignored, and from there on
    // everything but separators is kept. A separator has no '|', so find() returns npos and
    // substr() yields the whole "-".
    for (const auto& i : items) {
        const std::string text = i.substr(0, i.find('|'));
        if (text.rfind("rename ", 0) == 0) after = true;
        if (after && text != "-") texts.push_back(text);
    }
    const std::vector<std::string> expected = {"rename Layer 1",
                                               "movable",
                                               "hideOnInit",
                                               "RackMember",
                                               "collapsible",
                                               "keepOffscreenCached",
                                               "filtersOnBackground",
                                               "Blendmode",
                                               "selected",
                                               "normal",
                                               "multiply",
                                               "screen",
                                               "overlay",
                                               "darken",
                                               "lighten",
                                               "colourdodge",
                                               "colourburn",
                                               "difference",
                                               "colour",
                                               "alpha",
                                               "erase",
                                               "save to file",
                                               "edit script",
                                               "enumerate children",
                                               "integerize children",
                                               "resize",
                                               "un-cache",
                                               "inject file"};
    // Sub-menu items follow their sub-menu's title in the table or sit elsewhere: compare as a set
    // of the pane's own entries, then check the flat order of the commands.
    for (const auto& t : expected)
        EXPECT_NE(std::find(texts.begin(), texts.end(), t), texts.end()) << t;
    // A missing text gets the position one past the end, so a comparison alone could pass when the
    // second text is absent. The loop above has already checked that both are there.
    const auto pos = [&](const char* t) { return std::find(texts.begin(), texts.end(), t) - texts.begin(); };
    EXPECT_LT(pos("movable"), pos("filtersOnBackground"));
    EXPECT_LT(pos("save to file"), pos("inject file"));
    EXPECT_LT(pos("enumerate children"), pos("integerize children"));
}

TEST(AM_View_PaneMenus, EditCommandsFlipFlagsBlendAndLog) {
    ktest::LogCapture log;
    MenuEditor e(true);
    AM_View_Pane* p = e.main;
    // The context argument selects the command set. With 0, id(5, 1) sets the scale to 70 %; with
    // the edit menu's context the same number makes the pane movable.
    const uint32_t edit = AM_ViewControl::kEditMenuContext;
    p->handleEditCommand(0, 0, edit, true, static_cast<uint32_t>(id(5, 1)), nullptr);
    EXPECT_TRUE(p->isMovable());
    p->handleEditCommand(0, 0, edit, true, static_cast<uint32_t>(id(5, 5)), nullptr);
    EXPECT_TRUE(p->isRackMember());
    // The mode is read first because index 100 must leave it unchanged, whatever it is. Index 102
    // then sets mode 2.
    const int32_t blend = p->getBlendMode();
    p->handleEditCommand(0, 0, edit, true, static_cast<uint32_t>(id(5, 100)), nullptr);
    EXPECT_EQ(p->getBlendMode(), blend);
    p->handleEditCommand(0, 0, edit, true, static_cast<uint32_t>(id(5, 102)), nullptr);
    EXPECT_EQ(p->getBlendMode(), 2);
    p->handleEditCommand(0, 0, edit, true, static_cast<uint32_t>(id(5, 2)), nullptr);
    EXPECT_TRUE(log.contains("wanna send AM_Message_PaneEmbedToLayerReply"));
    EXPECT_FALSE(log.contains("sending!"));
    // This command needs the pane's offscreen context. None has been added, so it logs that
    // instead of using a null pointer.
    p->handleEditCommand(0, 0, edit, true, static_cast<uint32_t>(id(5, 13)), nullptr);
    EXPECT_TRUE(log.contains("getOffScreenContext() == NULL"));
    // "inject file": the skin's Inject.txt, its placeholder parent replaced by the pane.
    ktest::writeFile(e.skin.path() / "Scripts" / "Inject.txt",
                     "CONTROL type='Pane' name='Injected' bounds='1 2 30 20' parent='*placeholder*' "
                     "layerMask='ffffffff'\n");
    // Making sure the control isn't there yet means that finding it later proves the command
    // created it.
    ASSERT_EQ(AM_GuiObject::findDescendantByName(p, "Injected"), nullptr);
    p->handleEditCommand(0, 0, edit, true, static_cast<uint32_t>(id(5, 16)), nullptr);
    auto* injected = dynamic_cast<AM_ViewControl*>(AM_GuiObject::findDescendantByName(p, "Injected"));
    ASSERT_NE(injected, nullptr) << "the injected control";
    EXPECT_EQ(injected->getParentControl(), p);
}

TEST(AM_View_PaneMenus, EnumerateAndIntegerizeChildren) {
    MenuEditor e(true);
    auto* pane = new AM_View_Pane(e.editor.manager.get(), {0, 0, 100, 100});
    pane->setName("Main");
    e.main->addChild(pane, AM_ViewControl::kAllLayers, false);
    auto* knob = new kvm::PaintControl(e.editor.manager.get(), "K", {0, 0, 10.6f, 11.2f}, 0xFFu);
    knob->typeName = "Knob";
    auto* tall = new kvm::PaintControl(e.editor.manager.get(), "T", {20.7f, 3.9f, 10.6f, 12.2f}, 0xFFu);
    pane->addChild(knob, AM_ViewControl::kAllLayers, false);
    pane->addChild(tall, AM_ViewControl::kAllLayers, false);
    // A new name is the pane's name, two letters of the control's type and a running number:
    // "Main", "Kn" and 0 for the knob. The number goes on across types, so the second child gets
    // 1.
    pane->enumerateChildren();
    EXPECT_STREQ(knob->getName(), "MainKn0");
    EXPECT_STREQ(tall->getName(), "MainPa1");

    // Both controls are 10.6 wide but end up different: the knob becomes a square of 11 x 11,
    // while the other one just loses its fractions in position and size.
    pane->integerizeChildren();
    EXPECT_FLOAT_EQ(knob->getBounds().width, 11.0f);
    EXPECT_FLOAT_EQ(knob->getBounds().height, 11.0f);
    EXPECT_FLOAT_EQ(tall->getBounds().width, 10.0f);
    EXPECT_FLOAT_EQ(tall->getBounds().height, 12.0f);
    EXPECT_FLOAT_EQ(tall->getBounds().x, 20.0f);
    EXPECT_FLOAT_EQ(tall->getBounds().y, 3.0f);

    // With the three characters "Kn0" this would make 32, one more than the 31 that fit. The short
    // part then moves to the front and the pane's name is cut to 28 characters, so the number that
    // tells the children apart survives.
    pane->setName("ABCDEFGHIJKLMNOPQRSTUVWXYZabc"); // 29 characters
    pane->enumerateChildren();
    EXPECT_STREQ(knob->getName(), "Kn0ABCDEFGHIJKLMNOPQRSTUVWXYZab");
}

TEST(AM_View_PaneMenus, EnumerateNamesAWholeSiblingChainBeforeAnyChildren) {
    MenuEditor e(true);
    AM_IViewMan* vm = e.editor.manager.get();
    auto* pane = new AM_View_Pane(vm, {0, 0, 100, 100});
    pane->setName("M");
    e.main->addChild(pane, AM_ViewControl::kAllLayers, false);
    // M: A (a1, a2 (deep)), B (b1)
    auto* a = new AM_View_Pane(vm, {0, 0, 50, 50});
    auto* b = new AM_View_Pane(vm, {50, 0, 50, 50});
    auto* a1 = new kvm::PaintControl(vm, "a1", {0, 0, 5, 5}, 0xFFu);
    auto* a2 = new AM_View_Pane(vm, {10, 0, 20, 20});
    auto* deep = new kvm::PaintControl(vm, "deep", {0, 0, 5, 5}, 0xFFu);
    auto* b1 = new kvm::PaintControl(vm, "b1", {0, 0, 5, 5}, 0xFFu);
    // Panes and plain paint controls both yield "Pa" in a name, so the type "Knob" is what makes
    // the leaves recognisable as "Kn".
    for (kvm::PaintControl* k : {a1, deep, b1})
        k->typeName = "Knob";
    pane->addChild(a, AM_ViewControl::kAllLayers, false);
    pane->addChild(b, AM_ViewControl::kAllLayers, false);
    a->addChild(a1, AM_ViewControl::kAllLayers, false);
    a->addChild(a2, AM_ViewControl::kAllLayers, false);
    a2->addChild(deep, AM_ViewControl::kAllLayers, false);
    b->addChild(b1, AM_ViewControl::kAllLayers, false);
    pane->enumerateChildren();
    // Listed in the order of numbering. A and B get 0 and 1 before any child is named. Then the
    // children of the last sibling come first, so b1 gets 2, followed by a1 and a2 with 3 and 4
    // and finally deep with 5. One counter runs through the whole tree, and the prefix stays the
    // starting pane's "M" at every depth.
    const std::vector<std::string> names = {a->getName(),  b->getName(),  b1->getName(),
                                            a1->getName(), a2->getName(), deep->getName()};
    EXPECT_EQ(names, (std::vector<std::string>{"MPa0", "MPa1", "MKn2", "MKn3", "MPa4", "MKn5"}));
}

} // namespace panemenustest
