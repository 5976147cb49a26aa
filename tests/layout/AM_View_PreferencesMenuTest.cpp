// The preferences page over a real preference store: grouping and ignores, value texts, choosing
// values, the wheel, overlay panes and the page's script lines.
#include "layout/AM_View_PreferencesMenu.h"

#include "controls/LabelRig.h"
#include "foundation/AM_PreferencesView.h"
#include "graphics/AM_AGG_Context.h"
#include "graphics/AM_Colour.h"
#include "graphics/PngWriter.h"
#include "gui/EditorInitRig.h"
#include "guibase/AM_ViewProperty.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <regex>
#include <string>
#include <vector>

namespace prefspagetest {

// Puts a preferences page into an editor with a real preference store and offers the steps a user
// takes: painting, opening the pop-up of a value and choosing an item. The page sits at the
// editor's corner, so its own coordinates equal the editor's unless a test moves it.
struct PageRig {
    explicit PageRig(float height = 300.0f) {
        editor.addTop(600, 400);
        page = new AM_View_PreferencesMenu(editor.manager.get(), {0, 0, 430, height});
        editor.top->addChild(page, AM_ViewControl::kAllLayers, false);
    }
    // Stores the value first, since that creates the record which is then looked up and given its
    // permitted values. The value itself need not be among them; some tests use that on purpose.
    AM_PreferenceRecord* add(const char* group, const char* name, const char* value,
                             std::vector<const char*> values) {
        editor.manager->setPreference(group, name, value, 0, 1, false);
        AM_PreferencesView* store = editor.manager->getPreferencesView();
        AM_PreferenceRecord* record = store->getSetupPreferences(group, name, 0);
        // An empty list leaves the record without value names, which is the case the page logs and
        // does not show.
        if (!values.empty()) {
            std::vector<AM_NameSlot> slots(values.size());
            for (std::size_t i = 0; i < values.size(); ++i)
                AM_fillNameSlot(slots[i], values[i]);
            store->attachValueNames(record, slots.data(), static_cast<int32_t>(values.size()));
        }
        return record;
    }
    // Points into the page's own list, so fetch it again after rebuildGroups. Null means that no
    // group has this name.
    const AM_View_PreferencesMenu::PreferencesMenuGroup* group(const std::string& name) const {
        for (const auto& g : page->getGroups())
            if (g.name == name) return &g;
        return nullptr;
    }
    void paint() {
        AM_AGG_Context context(440, 400);
        page->paint(context);
    }
    // Opens the pop-up of the record's value box; the items of the value command.
    std::vector<AM_ViewMenuItem> open(const AM_PreferenceRecord* record) {
        // Painted first so that the value boxes match the current groups. A record without a box
        // presses nothing, and no pop-up is opened for it.
        paint();
        for (const auto& box : page->getValueBoxes())
            if (box.record == record) page->mouseDown(box.rect.x + 2, box.rect.y + 2, 0);
        // The pop-up can hold other entries as well, so only items with the value command are
        // kept. The result counts from 0, while the table counts from 1.
        std::vector<AM_ViewMenuItem> items;
        const AM_ViewMenuTable& table = editor.manager->getMenuTable();
        for (int32_t i = 1; i <= table.getItemCount(); ++i) // items count from 1
            if (table.getItem(i).value ==
                static_cast<int32_t>((1u << 16) | AM_View_PreferencesMenu::kValueCommand))
                items.push_back(table.getItem(i));
        return items;
    }
    // Repeats what the menu would send for a picked item: its value as the command, and its data
    // pointer or, if that is null, its extra field.
    void choose(const AM_ViewMenuItem& item) {
        page->handleEditCommand(0, 0, 0, true, static_cast<uint32_t>(item.value),
                                item.data ? item.data : item.extra);
    }
    // Stands before the page because the page is made with this editor's manager.
    kinit::InitEditor editor;
    AM_View_PreferencesMenu* page = nullptr;
};

// A pixel of the context as 0xRRGGBB.
std::uint32_t prefsRgb(const AM_Context& c, int x, int y) {
    // Rows are stepped by the row length, which may differ from the visible width. The mask drops
    // the top byte, so a colour given as 0x205080FF is compared as 0x205080.
    return c.getPixels()[y * c.getRowLength() + x] & 0xFFFFFFu;
}

// Uses the shown names, so a renamed preference appears under its display name. The order of the
// rows is kept, which lets tests check the sorting.
std::vector<std::string> rowNames(const AM_View_PreferencesMenu& page,
                                  const AM_View_PreferencesMenu::PreferencesMenuGroup& group) {
    std::vector<std::string> names;
    for (const AM_PreferenceRecord* r : group.rows)
        names.push_back(page.shownName(*r));
    return names;
}

std::string written(AM_View_PreferencesMenu& page) {
    std::FILE* file = std::tmpfile();
    page.writeProperties(file);
    // A stream has to be repositioned between writing and reading; this also takes it back to the
    // beginning.
    std::rewind(file);
    std::string text;
    // The character is held in an int so that EOF stays distinct from a byte of value 0xFF.
    for (int c; (c = std::fgetc(file)) != EOF;)
        text.push_back(static_cast<char>(c));
    std::fclose(file);
    return text;
}

TEST(AM_View_PreferencesMenu, GroupsGatherListedControlsSortedAndLeaveIgnoredOnesOut) {
    ktest::LogCapture log;
    PageRig rig;
    // Three controls are gathered under one heading. Slider 3 is also put on the ignore list next,
    // and being ignored has to win.
    for (const char* line : {"Knob 1->Controls", "Slider 2->Controls", "Slider 3->Controls"})
        rig.page->readProperty("AddToGroup", 0, line);
    rig.page->readProperty("AddToGroupIgnoreList", 0, "Slider 3");
    // Sorting goes by the shown name: as "Zoom" this row would come last, as "Aardvark" it comes
    // first.
    rig.page->readProperty("PreferenceDisplayName", 0, "Zoom->Aardvark");
    rig.add("Knob 1", "Wheel", "A", {"A", "B"});
    rig.add("Slider 2", "Bright", "A", {"A", "B"});
    rig.add("Knob 1", "Zoom", "A", {"A", "B"});
    rig.add("Slider 3", "Hidden", "A", {"A", "B"});
    // No line assigns this control to a group, so it gets one under its own name.
    rig.add("Other", "Lonely", "A", {"A", "B"});
    rig.add("Other", "Empty", "A", {});
    rig.add("AllViews", "KeyControl", "NO", {"NO", "YES"});
    rig.page->rebuildGroups();
    // Rebuilding twice must neither double the rows nor repeat the log message or the built-in
    // entries of the ignore list, each of which is counted as 1 below.
    rig.page->rebuildGroups();

    const auto* controls = rig.group("Controls");
    ASSERT_NE(controls, nullptr);
    EXPECT_EQ(rowNames(*rig.page, *controls), (std::vector<std::string>{"Aardvark", "Bright", "Wheel"}));
    ASSERT_NE(rig.group("Other"), nullptr);
    EXPECT_EQ(rowNames(*rig.page, *rig.group("Other")), std::vector<std::string>{"Lonely"});
    EXPECT_EQ(rig.group("Slider 3"), nullptr);
    EXPECT_EQ(rig.group("AllViews"), nullptr) << "KeyControl is ignored by itself";
    EXPECT_EQ(log.count("preference Empty for control Other will not be shown in menu because there are no "
                        "values defined"),
              1)
        << "named once, however often the groups are rebuilt";

    // Held by reference: the last check reads the same list again after the thread pool setting
    // has added an entry to it.
    const auto& ignored = rig.page->getIgnoredPreferences();
    for (const char* name : {"LayerSelector", "KeyControl", "NKS Colour Fit", "NKS Auto Map",
                             "Auto Tag Features", "Iterative Mode"})
        EXPECT_EQ(std::count(ignored.begin(), ignored.end(), name), 1) << name;
    EXPECT_EQ(std::count(ignored.begin(), ignored.end(), "Number Of Threads"), 0);
    // With a thread pool from the host the number of threads joins the ignored preferences. The
    // flag is set first and the rebuild follows before the list is checked.
    rig.page->setHostThreadPool(true);
    rig.page->rebuildGroups();
    EXPECT_EQ(std::count(ignored.begin(), ignored.end(), "Number Of Threads"), 1);
}

TEST(AM_View_PreferencesMenu, ValueTextsPreferTheirOwnEntryOverAll) {
    PageRig rig;
    // The form is preference, colon, value, arrow, shown text; "All" in the first place covers
    // each preference without an entry of its own.
    rig.page->readProperty("ValueDisplayName", 0, "All:YES->On");
    rig.page->readProperty("ValueDisplayName", 0, "Fancy:YES->Sure");
    // The four cases follow the search: the preference's own entry, then the one for "All", and
    // last the value itself. "NO" has no entry in either place and comes back unchanged.
    const struct {
        const char *preference, *value, *shown;
    } cases[] = {
        {"Fancy", "YES", "Sure"}, {"Plain", "YES", "On"}, {"Plain", "NO", "NO"}, {"Fancy", "NO", "NO"}};
    for (const auto& c : cases)
        EXPECT_STREQ(rig.page->findValueDisplayName(c.preference, c.value), c.shown)
            << c.preference << " " << c.value;

    // "MAYBE" is not among the permitted values. The page shows a prompt in place of it, and the
    // pop-up checks its first item, though nothing has been chosen yet.
    AM_PreferenceRecord* odd = rig.add("Box", "Fancy", "MAYBE", {"NO", "YES"});
    rig.page->rebuildGroups();
    EXPECT_STREQ(rig.page->shownValue(*odd), "-select-");
    const std::vector<AM_ViewMenuItem> items = rig.open(odd);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_STREQ(items[0].text, "NO");
    EXPECT_STREQ(items[1].text, "Sure");
    EXPECT_TRUE(items[0].flags & AM_ViewMenuItem::kChecked) << "the first stands in for a value not allowed";
    EXPECT_FALSE(items[1].flags & AM_ViewMenuItem::kChecked);
}

TEST(AM_View_PreferencesMenu, ChoosingAValueStoresItAndASizeRescalesAtOnce) {
    PageRig rig;
    std::vector<const char*> sizes;
    // Fourteen sizes from 70% in steps of 10, so index i stands for 70 + 10 * i: index 3 is the
    // current 100% and index 8 is 150%.
    static const char* const kSizes[] = {"70%",  "80%",  "90%",  "100%", "110%", "120%", "130%",
                                         "140%", "150%", "160%", "170%", "180%", "190%", "200%"};
    sizes.assign(std::begin(kSizes), std::end(kSizes));
    AM_PreferenceRecord* size = rig.add("AllViews", "DefaultUISize", "100%", sizes);
    AM_PreferenceRecord* wheel = rig.add("Knob 1", "Wheel", "A", {"A", "B"});
    rig.page->rebuildGroups();

    std::vector<AM_ViewMenuItem> items = rig.open(size);
    ASSERT_EQ(items.size(), 14u);
    EXPECT_TRUE(items[3].flags & AM_ViewMenuItem::kChecked);
    // A single choice has three effects, checked one after another: the scale of the open editor,
    // the stored preference and the parameter of this instance.
    rig.choose(items[8]);
    EXPECT_FLOAT_EQ(rig.editor.manager->getGuiScale(), 1.5f);
    EXPECT_STREQ(rig.editor.pref("AllViews", "DefaultUISize"), "150%");
    EXPECT_FLOAT_EQ(rig.editor.vi.floats[rig.editor.vi.idOf("GScale")], 5.0f)
        << "this instance keeps 150 % too";

    // An ordinary preference next, to show that the path without a special effect stores its value
    // too.
    items = rig.open(wheel);
    ASSERT_EQ(items.size(), 2u);
    rig.choose(items[1]);
    EXPECT_STREQ(rig.editor.pref("Knob 1", "Wheel"), "B");

    ktest::LogCapture log;
    // The choice before this one used up the remembered preference. The same command now has
    // nothing to apply to, so it is logged and dropped.
    rig.page->handleEditCommand(0, 0, 0, true, (1u << 16) | 5u, const_cast<char*>("B")); // nothing open now
    EXPECT_EQ(log.count("ERROR!! Well, currentEditPref should not be null at this point.."), 1);
}

// Counts the wire-look messages that reach it.
class PrefsWireListener : public kvm::PaintControl {
public:
    explicit PrefsWireListener(AM_IViewMan* manager)
        : kvm::PaintControl(manager, "wire", {0, 0, 10, 10}, 0xFFFFFFFFu) {}
    // Counts the message and then passes it on, so the control still reacts as its base does.
    void receiveMessage(AM_Object* sender, int32_t kind, int32_t index, void* data) override {
        if (kind == AM_View_PreferencesMenu::kMsgWireLookChanged) ++heard;
        kvm::PaintControl::receiveMessage(sender, kind, index, data);
    }
    int heard = 0;
};

TEST(AM_View_PreferencesMenu, WireLookChoicesAreAnnouncedToEveryControl) {
    PageRig rig;
    // Added beside the page and not below it, so the message has to go out to the whole editor to
    // be heard here.
    auto* wire = new PrefsWireListener(rig.editor.manager.get());
    rig.editor.top->addChild(wire, AM_ViewControl::kAllLayers, false);
    AM_PreferenceRecord* transparency = rig.add("Wires", "WireTransparency", "50", {"25", "50", "75"});
    AM_PreferenceRecord* weight = rig.add("Wires", "WireWeight", "1", {"1", "2"});
    AM_PreferenceRecord* other = rig.add("Wires", "WireColourMode", "A", {"A", "B"});
    rig.page->rebuildGroups();
    // The last number is a running total: transparency raises it to 1, weight to 2, and the colour
    // mode leaves it at 2 because it is not announced.
    const struct {
        AM_PreferenceRecord* record;
        std::size_t item;
        int heard;
    } cases[] = {{transparency, 2, 1}, {weight, 1, 2}, {other, 1, 2}};
    for (const auto& c : cases) {
        std::vector<AM_ViewMenuItem> items = rig.open(c.record);
        ASSERT_GT(items.size(), c.item) << c.record->name;
        rig.choose(items[c.item]);
        EXPECT_EQ(wire->heard, c.heard) << c.record->name;
    }
    EXPECT_STREQ(rig.editor.pref("Wires", "WireTransparency"), "75");
    EXPECT_STREQ(rig.editor.pref("Wires", "WireWeight"), "2");
}

TEST(AM_View_PreferencesMenu, WheelMovesByScrollSpeedAndNothingAtOne) {
    // A height of 60 is far too little for twelve rows, which the check below confirms before any
    // scrolling is tried.
    PageRig rig(60);
    for (int i = 0; i < 12; ++i)
        rig.add("Many", ("Row " + std::to_string(i)).c_str(), "A", {"A", "B"});
    rig.page->rebuildGroups();
    rig.page->layout();
    ASSERT_GT(rig.page->contentHeight(), rig.page->getContentRect().height);
    // The offset is zero at the top and negative further down. One notch up therefore goes from
    // -50 to -40.
    rig.page->setScrollOffset(-50);
    rig.page->mouseWheel(0, 0, 0, 1);
    EXPECT_FLOAT_EQ(rig.page->getScrollOffset(), -40.0f) << "speed 10: ten units up";
    rig.page->readProperty("scrollSpeed", 0, "1");
    // One notch each way: if speed 1 still moved the page, a single direction would show it,
    // whereas a pair could cancel out unless the limits interfere.
    rig.page->mouseWheel(0, 0, 0, 1);
    rig.page->mouseWheel(0, 0, 0, -1);
    EXPECT_FLOAT_EQ(rig.page->getScrollOffset(), -40.0f) << "speed 1 does nothing";

    // The sum is 207: past the header column of 200 and the two paddings of 1, then 5 units into
    // the bar.
    const float barX = 200 + 2 + 5; // header width, padding twice, into the bar
    // The bar is 60 high, so y 2 hits the up button at its top end and y 58 the down button at its
    // bottom end.
    rig.page->mouseDown(barX, 2, 0);
    EXPECT_FLOAT_EQ(rig.page->getScrollOffset(), -30.0f) << "the up button steps by at least 10";
    rig.page->mouseDown(barX, 58, 0);
    EXPECT_FLOAT_EQ(rig.page->getScrollOffset(), -40.0f) << "the down button";
    // Back to the top first, so that the place of the thumb is known: 1.2 * 15 + 2.25 = 20.25. The
    // press at 25 is therefore on it.
    rig.page->setScrollOffset(0);
    rig.page->mouseDown(barX, 25, 0); // on the thumb, which starts at 1.2 x 15 + 2.25
    // The pointer moves down by 5 and the offset goes from 0 to -5. The distance is not scaled by
    // the ratio of content to thumb.
    rig.page->mouseDrag(barX, 30, 0);
    EXPECT_FLOAT_EQ(rig.page->getScrollOffset(), -5.0f) << "the content follows the pointer unit for unit";
    rig.page->mouseUp(barX, 30, 0);
    rig.page->mouseDrag(barX, 40, 0);
    EXPECT_FLOAT_EQ(rig.page->getScrollOffset(), -5.0f) << "no drag after the release";
}

TEST(AM_View_PreferencesMenu, ShowingHidesAnOpenTagPaneAndHidingShowsItAgain) {
    PageRig rig;
    auto* tags = new kvm::PaintControl(rig.editor.manager.get(), "TagPane", {0, 0, 50, 50}, 0x808080FFu,
                                       &rig.editor.log);
    rig.editor.top->addChild(tags, AM_ViewControl::kAllLayers, false);
    tags->setVisible(true, AM_ViewControl::kAllLayers, false);
    rig.editor.top->setVisible(true, AM_ViewControl::kAllLayers, false);
    // Only the page is shown and hidden here; the state of the other pane has to follow by itself.
    // Hiding the page again gives back a pane that was open before.
    rig.page->setVisible(true, AM_ViewControl::kAllLayers, false);
    EXPECT_FALSE(tags->isVisible(false));
    rig.page->setVisible(false, AM_ViewControl::kAllLayers, false);
    EXPECT_TRUE(tags->isVisible(false));
}

TEST(AM_View_PreferencesMenu, MalformedLinesAreLoggedAndWrittenLinesReadBackTheSame) {
    ktest::LogCapture log;
    PageRig rig;
    // This line has the arrow but lacks the colon that separates preference and value. The next
    // one lacks the arrow. Each has its own message, and both are ignored without stopping the
    // reading.
    rig.page->readProperty("ValueDisplayName", 0, "NoColon->x");
    rig.page->readProperty("AddToGroup", 0, "NoArrow");
    EXPECT_EQ(
        log.count("AM_View_PreferencesMenu::setProperty no delimiter ':' found, will ignore: NoColon->x"), 1);
    EXPECT_EQ(log.count("AM_View_PreferencesMenu::setProperty no delimiter '->' found, will ignore: NoArrow"),
              1);

    // Covers each list the script can fill and a choice of numbers and switches, so that both
    // kinds of line pass through writing and reading.
    const char* lines[][2] = {{"AddToGroup", "Knob 1->Controls"},
                              {"PreferenceDisplayName", "Zoom->Aardvark"},
                              {"ValueDisplayName", "All:YES->On"},
                              {"AddToGroupIgnoreList", "Slider 3"},
                              {"AddToPreferenceIgnoreList", "Secret"},
                              {"headerWidth", "250"},
                              {"scrollSpeed", "1"},
                              {"gapYRow", "10"},
                              {"valueTextAlignment", "2"},
                              {"padding", "3"},
                              {"showExpandButtons", "YES"}};
    for (const auto& l : lines)
        rig.page->readProperty(l[0], 0, l[1]);
    rig.page->rebuildGroups();
    const std::string first = written(*rig.page);
    EXPECT_NE(first.find("name='valueTextAlignment' id='0' value='2'"), std::string::npos) << first;

    PageRig copy;
    // Picks out the name and the value of each line. The control's name is matched but not used,
    // since the lines are applied to another page.
    const std::regex line("PROPERTY control='[^']*' name='([^']*)' id='0' value='([^']*)'");
    for (std::sregex_iterator it(first.begin(), first.end(), line), end; it != end; ++it)
        copy.page->readProperty((*it)[1].str().c_str(), 0, (*it)[2].str().c_str());
    std::string second = written(*copy.page);
    // The two pages have different names and each line carries its own, so the copy's name is
    // replaced before the texts are compared. Matching the whole control='...' part leaves equal
    // words inside values alone.
    const std::string from = std::string("control='") + copy.page->getName() + "'";
    const std::string to = std::string("control='") + rig.page->getName() + "'";
    // Each search goes on after the text just put in, so a replacement cannot be matched again.
    for (std::size_t at = 0; from != to && (at = second.find(from, at)) != std::string::npos; at += to.size())
        second.replace(at, from.size(), to);
    EXPECT_EQ(second, first);
    // This gap is shared by all pages and the script line above set it to 10. Without putting 5
    // back, later tests in the same process would be laid out differently.
    AM_View_PreferencesMenu::gapYRow = 5.0f; // process-wide
}

TEST(AM_View_PreferencesMenu, AClonedPageCarriesTheLookAndTheScriptLists) {
    PageRig rig;
    for (const char* line : {"Knob 1->Controls", "Slider 2->Controls"})
        rig.page->readProperty("AddToGroup", 0, line);
    rig.page->readProperty("PreferenceDisplayName", 0, "Wheel->Wheel Speed");
    rig.page->readProperty("ValueDisplayName", 0, "All:YES->On");
    rig.page->readProperty("AddToGroupIgnoreList", 0, "Hidden");
    rig.page->readProperty("AddToPreferenceIgnoreList", 0, "Secret");
    rig.page->readProperty("nameTextAlignment", 0, "2");
    rig.page->readProperty("padding", 0, "4");
    rig.page->readProperty("headerTextVOffset", 0, "3");
    rig.page->readProperty("showExpandButtons", 0, "1");
    rig.page->readProperty("scrollSpeed", 0, "3");
    rig.add("Knob 1", "Wheel", "A", {"A", "B"});
    // This control is on the ignore list but has a showable preference. If the clone lost that
    // list, a group "Hidden" would turn up in the check further down.
    rig.add("Hidden", "Other", "A", {"A", "B"});
    rig.page->rebuildGroups();
    // The cast makes sure that the clone is a preferences page itself and not only a plain
    // control.
    auto* clone =
        dynamic_cast<AM_View_PreferencesMenu*>(rig.page->cloneChildren(false, rig.editor.top, 0, 0));
    ASSERT_NE(clone, nullptr);
    std::string original = written(*rig.page), copied = written(*clone);
    const std::string from = std::string("control='") + rig.page->getName() + "'";
    const std::string to = std::string("control='") + clone->getName() + "'";
    // Here the clone's name is turned into the original's, so the expected text below can be built
    // with the original's name alone.
    for (std::size_t at = 0; (at = copied.find(to, at)) != std::string::npos; at += from.size())
        copied.replace(at, to.size(), from);
    // The clone writes one line more than the original, and writes it first: the link to its
    // prototype. What follows that line has to equal the original's text exactly.
    const std::string link =
        "\nPROPERTY " + from + " name='prototype' id='0' value='" + rig.page->getName() + "'";
    ASSERT_EQ(copied.rfind(link, 0), 0u) << "a clone names the page it came from";
    EXPECT_EQ(copied.substr(link.size()), original);
    EXPECT_NE(original.find("value='Knob 1->Controls'"), std::string::npos);
    // Equal script lines show only that the lists were copied. Building the groups shows that the
    // clone also works with them.
    clone->rebuildGroups();
    ASSERT_NE(clone->getGroups().size(), 0u);
    EXPECT_EQ(clone->getGroups()[0].name, "Controls");
    ASSERT_EQ(clone->getGroups()[0].rows.size(), 1u);
    EXPECT_STREQ(clone->shownName(*clone->getGroups()[0].rows[0]), "Wheel Speed");
    for (const auto& group : clone->getGroups())
        EXPECT_NE(group.name, "Hidden");
    EXPECT_EQ(clone->getBounds().width, rig.page->getBounds().width) << "laid out with the copied padding";
}

TEST(AM_View_PreferencesMenu, ListedDefaultsAreTheStartValues) {
    PageRig rig;
    AM_ViewProperty list[64];
    const int count = rig.page->listProperties(list, 64);
    int floats = 0;
    for (int i = 0; i < count; ++i) {
        // Leaves out what cannot be read as a plain float: other kinds, properties with named
        // choices, and entries without storage.
        if (list[i].kind != AM_ViewProperty::kFloat || list[i].choiceNames || !list[i].value) continue;
        // These entries are listed as floats but point to integers. Reading them through a float
        // pointer below would give a meaningless number.
        if (list[i].step == 0.0f) continue; // integers
        ++floats;
        EXPECT_FLOAT_EQ(*static_cast<float*>(list[i].value), list[i].defaultValue) << list[i].name;
        EXPECT_GE(list[i].defaultValue, list[i].minimum) << list[i].name;
    }
    // Keeps the loop from passing without having checked anything, should the filters above one
    // day skip too much.
    EXPECT_GE(floats, 17);
}

TEST(AM_View_PreferencesMenu, PaintsGroupsRowsValueBoxesAndTheScrollBar) {
    klabel::FallbackFont font;
    PageRig rig(160);
    rig.page->readProperty("AddToGroup", 0, "AllViews->Display");
    rig.page->readProperty("ValueDisplayName", 0, "All:YES->On");
    rig.add("AllViews", "DefaultUISize", "100%", {"70%", "100%", "150%"});
    rig.add("AllViews", "Text Antialiasing", "YES", {"NO", "YES"});
    // "ODD" is not one of the permitted values, so this row paints the prompt where the others
    // paint a value.
    rig.add("AudioPrefs", "SmoothMidiCtrls", "ODD", {"LIGHT", "HEAVY"});
    const struct {
        int slot;
        const char* name;
        uint32_t rgba;
    } colours[] = {{AM_View_PreferencesMenu::kBackground, "prefsBack", 0x202428FFu},
                   {AM_View_PreferencesMenu::kBorder, "prefsBorder", 0x707880FFu},
                   {AM_View_PreferencesMenu::kText, "prefsText", 0xF0D060FFu},
                   {AM_View_PreferencesMenu::kBackgroundScrollPane, "prefsPane", 0x101214FFu},
                   {AM_View_PreferencesMenu::kScrollbarBG, "prefsTrack", 0x303438FFu},
                   {AM_View_PreferencesMenu::kScrollbarHandle, "prefsThumb", 0x90A0B0FFu},
                   {AM_View_PreferencesMenu::kHeaderTextColour, "prefsHeadText", 0x101010FFu},
                   {AM_View_PreferencesMenu::kHeaderColour, "prefsHead", 0xC0C8D0FFu},
                   {AM_View_PreferencesMenu::kPropertyNameColour, "prefsName", 0xE0E0E0FFu}};
    for (const auto& c : colours) {
        // The colour has to be known to the manager before the next line refers to it by its name.
        rig.editor.manager->addColour(new AM_Colour(rig.editor.manager.get(), c.name, c.rgba));
        rig.page->readProperty("colours", c.slot, c.name);
    }
    rig.page->rebuildGroups();
    AM_AGG_Context context(440, 160);
    context.setColourHex(0x303030FFu);
    // Gives the whole context a known colour before the page is painted over it.
    context.fillRect({0, 0, 440, 160});
    rig.page->paint(context);
    ASSERT_EQ(rig.page->getValueBoxes().size(), 3u);
    // The parts of the expected left edge add up to 10 + 100 + 10 + 1 - 1 = 120.
    const AM_Rect& box = rig.page->getValueBoxes()[0].rect;
    EXPECT_FLOAT_EQ(box.x, 10 + 100 + 10 + 1 - 1) << "offset, name width, column gap, padding, widened by 1";
    EXPECT_GT(rig.page->getValueBoxes()[2].rect.y, box.y);
    // Leaves a picture to look at; nothing is compared with it.
    ktest::writePng("editor-panes", context);
}

// The page where a skin puts it, away from the editor's corner: a press in the editor's points at
// the middle of each drawn row (and on its box) opens that row's values; with nothing to scroll no
// scroll bar is drawn or pressed.
TEST(AM_View_PreferencesMenu, APressWhereARowIsDrawnOpensItsValues) {
    klabel::FallbackFont font;
    PageRig rig;
    // Away from (0, 0), a mix-up between the page's own coordinates and the editor's shows at
    // once: at the corner both would give the same numbers.
    rig.page->setBounds({40, 100, 430, 300});
    rig.editor.manager->addColour(new AM_Colour(rig.editor.manager.get(), "rowBack", 0x205080FFu));
    rig.editor.manager->addColour(new AM_Colour(rig.editor.manager.get(), "rowTrack", 0x30A030FFu));
    rig.page->readProperty("colours", AM_View_PreferencesMenu::kBackground, "rowBack");
    rig.page->readProperty("colours", AM_View_PreferencesMenu::kScrollbarBG, "rowTrack");
    AM_PreferenceRecord* records[] = {
        rig.add("AllViews", "DefaultUISize", "100%", {"70%", "100%", "150%"}),
        rig.add("AllViews", "Text Antialiasing", "YES", {"NO", "YES"}),
        rig.add("AudioPrefs", "SmoothMidiCtrls", "OFF", {"OFF", "LIGHT", "SMOOTH"})};
    rig.page->rebuildGroups();
    AM_AGG_Context context(600, 420);
    rig.page->paint(context);
    ASSERT_EQ(rig.page->getValueBoxes().size(), 3u);
    const AM_Rect& page = rig.page->getBounds();
    for (const auto& box : rig.page->getValueBoxes()) {
        SCOPED_TRACE(box.record->name);
        // The boxes are kept relative to the page, while painting and the mouse use the editor's
        // points, so the page's position is added for both.
        const int x = static_cast<int>(page.x + box.rect.x + 4),
                  y = static_cast<int>(page.y + box.rect.y + box.rect.height / 2);
        EXPECT_EQ(prefsRgb(context, x, y), 0x205080u) << "the box is drawn in the editor's points";
        // Two presses for each box: the middle of the whole row and a point on the box itself.
        // Both have to open the same values.
        for (const AM_Point at :
             {AM_Point{page.x + box.row.x + box.row.width / 2, page.y + box.row.y + box.row.height / 2},
              AM_Point{static_cast<float>(x), static_cast<float>(y)}}) {
            // Clears the table left by the previous press; its items would otherwise be taken for
            // the result of this one.
            rig.editor.manager->endMenu();
            rig.page->mouseDown(at.x, at.y, 0);
            std::vector<std::string> offered;
            const AM_ViewMenuTable& table = rig.editor.manager->getMenuTable();
            for (int32_t i = 1; i <= table.getItemCount(); ++i)
                if (table.getItem(i).value ==
                    static_cast<int32_t>((1u << 16) | AM_View_PreferencesMenu::kValueCommand))
                    offered.push_back(table.getItem(i).text ? table.getItem(i).text : "");
            // Ends the test on a wrong count, because the loop below indexes the offered items by
            // the record's own count.
            ASSERT_EQ(offered.size(), static_cast<std::size_t>(box.record->valueNameCount));
            for (int32_t i = 0; i < box.record->valueNameCount; ++i)
                EXPECT_EQ(offered[i], box.record->valueNames[i]);
        }
    }
    // Each record has to own exactly one box. Three boxes alone would also be found if one record
    // appeared twice and another not at all.
    for (const AM_PreferenceRecord* record : records)
        EXPECT_EQ(std::count_if(rig.page->getValueBoxes().begin(), rig.page->getValueBoxes().end(),
                                [&](const auto& box) { return box.record == record; }),
                  1)
            << record->name;
    // Nothing to scroll: no track is drawn, and a press on the bar's place (its down button) moves nothing.
    const float barX = page.x + 200 + 2 + 7;
    EXPECT_NE(prefsRgb(context, static_cast<int>(barX), static_cast<int>(page.y + 150)), 0x30A030u);
    rig.editor.manager->endMenu();
    rig.page->mouseDown(barX, page.y + page.height - 5, 0);
    EXPECT_EQ(rig.page->getScrollOffset(), 0.0f);
    EXPECT_EQ(rig.editor.manager->getMenuTable().getItemCount(), 0) << "no pop-up";
}

TEST(AM_View_PreferencesMenu, ChoosingASkinWritesItsNameSelectsItAndStoresQuietly) {
    // Counts only the changes of the skin preference. It is created before the rig, so it is still
    // alive while the rig is taken down.
    struct Listener : AM_View_IPreferenceListener {
        void notifyPreferenceChanged(const char* name, const char*) override {
            heard += std::string(name) == "DefaultSkin";
        }
        int heard = 0;
    } listener;
    PageRig rig;
    AM_ViewMan& m = *rig.editor.manager;
    m.addAlternative("A.txt", "Alpha", 0, 0);
    m.addAlternative("B.txt", "Beta", 0, 0);
    // "Gone" is a permitted value without a matching skin among the two added above, which
    // prepares the second half of the test.
    AM_PreferenceRecord* skin = rig.add("AllViews", "DefaultSkin", "Alpha", {"Alpha", "Beta", "Gone"});
    AM_PreferencesView* store = m.getPreferencesView();
    store->registerListenerToPreference(skin, &listener);
    rig.page->rebuildGroups();
    std::vector<AM_ViewMenuItem> items = rig.open(skin);
    ASSERT_EQ(items.size(), 3u);
    rig.choose(items[1]);
    auto& vi = rig.editor.vi;
    EXPECT_EQ(vi.texts[vi.idOf("GFile")], "Beta") << "the skin's name, not its path";
    // Beta was added second, so its index is 1. The choice only marks the script as pending here.
    EXPECT_EQ(m.getPendingScript(), 1);
    EXPECT_STREQ(rig.editor.pref("AllViews", "DefaultSkin"), "Beta");
    EXPECT_EQ(listener.heard, 0) << "stored quietly";
    // A name that no skin has is stored as any other value, and its listeners hear of it.
    items = rig.open(skin);
    ASSERT_EQ(items.size(), 3u);
    rig.choose(items[2]);
    EXPECT_STREQ(rig.editor.pref("AllViews", "DefaultSkin"), "Gone");
    // The single call comes from storing "Gone"; the skin chosen before it was stored without
    // telling the listener. The two checks below show that the selected skin stays Beta.
    EXPECT_EQ(listener.heard, 1);
    EXPECT_EQ(vi.texts[vi.idOf("GFile")], "Beta");
    EXPECT_EQ(m.getPendingScript(), 1);
    // Undoes the registration while the store and the listener both still exist.
    store->unregisterListenerToPreference(skin, &listener);
}

} // namespace prefspagetest
