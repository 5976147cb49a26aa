// The MIDI assignment table over a real engine: its edits travel as InterCom messages to the
// engine's "Preferences", which rewrites the assignment file in the test's Support folder; the
// table reloads its copy once the file's change counter moves. Names, menus, deleting, the
// control A/B defaults, the overlay panes and a picture of the table.
#include "patching/AM_View_MidiAssignMenu.h"

#include "controls/LabelRig.h"
#include "foundation/AM_IMidiAssignMap.h"
#include "foundation/AM_NameTables.h"
#include "foundation/AM_PreferencesAudio.h"
#include "graphics/AM_AGG_Context.h"
#include "graphics/AM_Colour.h"
#include "graphics/PngWriter.h"
#include "gui/EditorInitRig.h"
#include "gui/OverlayRig.h"
#include "gui/ViewInterfaceRig.h"
#include "params/ParameterInfo.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace midimenutest {

// The format side over the engine; records what the table sends before it goes to the engine.
class SendingInterface : public kgui::EngineViewInterface {
public:
    using kgui::EngineViewInterface::EngineViewInterface;
    // Stores the message as "to|subject|body" and then forwards it, so a test can count and
    // compare what the table sent while the engine still acts on it.
    void sendInterComMessage(const char* to, const char* subject, const char* body) override {
        sent.push_back(std::string(to) + "|" + subject + "|" + body);
        kgui::EngineViewInterface::sendInterComMessage(to, subject, body);
    }
    // Counts the messages whose text holds the subject between two bars. The bars make it a
    // whole-subject match: asking for "ADD_MIDI_ASSIGN" does not count a longer subject that
    // merely begins with those letters.
    int count(const std::string& subject) const {
        int n = 0;
        for (const auto& s : sent)
            n += s.find("|" + subject + "|") != std::string::npos;
        return n;
    }
    std::vector<std::string> sent;
};

// Ten rows over the modules "Osc2", "Osc10" and "Flt"; rows 5 and 6 follow the last clicked control.
const char* const kMidiMenuFileText = "// Global MidiCC Map\n\n\n"
                                      "1:74=Flt:Cut, normal, 0, Continuous7bit, No\n"
                                      "2:7=Osc2:Tune, normal, 0, Continuous14bit, No\n"
                                      "3:40=Osc2:Fine, fine, 0, Continuous14bit, No\n"
                                      "4:21=Osc10:Tune, integer, 0, Continuous7bit, No\n"
                                      "5:22=Osc10:Fine, normal, 0, Encoder64, No\n"
                                      "1:20=none, selected, 0, Continuous7bit, No\n"
                                      "1:23=none, fineSelected, 0, Encoder127, No\n"
                                      "6:30=Flt:Res, normal, 0, Continuous7bit, No\n"
                                      "7:31=Osc2:Tune, normal, 0, Continuous7bit, No\n"
                                      "8:32=Osc10:Tune, normal, 0, Continuous7bit, No\n";

// Osc10 is added before Osc2 on purpose for the sort checks: a table that kept the engine's order
// would list "Osc 10" first. The part before the colon is the short name used in the assignment
// file, the part after it the long name shown in the table.
void buildMidiMenuModules(ktest::TestEngine& e) {
    e.addModule(new ktest::TestModule(
        &e, "Osc10: Osc 10",
        {ktest::floatParam("Tune", "Tune", 0, 1, 0), ktest::floatParam("Fine", "Fine", 0, 1, 0)}));
    e.addModule(new ktest::TestModule(
        &e, "Osc2: Osc 2",
        {ktest::floatParam("Tune", "Tune", 0, 1, 0), ktest::floatParam("Fine", "Fine", 0, 1, 0)}));
    e.addModule(new ktest::TestModule(
        &e, "Flt: Filter",
        {ktest::floatParam("Cut", "Cutoff", 0, 1, 0), ktest::floatParam("Res", "Resonance", 0, 1, 0)}));
}

// An engaged engine that read the file above, and an offscreen editor with one table.
struct MidiMenuRig {
    // Builds engine, editor and table in an order that matters. The file must be on disk before
    // engage(), where the engine reads it, and the editor starts only after that, so both sides
    // begin with the same ten rows. The instrument flag goes into the product record and decides
    // which modes the mode menu offers.
    explicit MidiMenuRig(bool instrument = true) {
        const AM_ProductRecord p = kviewman::product();
        path = *AM_IMidiAssignMap::getFilePath(p.maker.c_str(), p.component.c_str(), p.product.c_str());
        ktest::writeFile(path, kMidiMenuFileText);
        // The same three names built the file path above. If they differed here, the engine would
        // look for its assignments in another place and would not find the ten rows.
        engine.description.maker = p.maker;
        engine.description.component = p.component;
        engine.description.product = p.product;
        engine.description.hasModSources = true;
        engine.build = &buildMidiMenuModules;
        engine.setPluginId(0x4d494441); // "MIDA": an id gives the engine its instance record and preferences
        engine.engage();
        vi.attach(&recording);
        manager = std::make_unique<kinit::InitViewMan>(&vi);
        AM_ViewPluginDescription d;
        d.product = p;
        d.product.firstDefinitionFlag = instrument;
        d.instanceKey = "overlay-tests"; // a key the editor tests already use
        manager->setPluginDescription(d);
        manager->initialize(AM_Rect{0.0f, 0.0f, 700.0f, 400.0f});
        top = new AM_View_Pane(manager.get(), {0.0f, 0.0f, 700.0f, 400.0f});
        top->setName("root");
        manager->registerControl(top, nullptr);
        top->setScriptPersistent(false);
        top->setVisible(true, AM_ViewControl::kAllLayers, false);
        table = new AM_View_MidiAssignMenu(manager.get());
        top->addChild(table, AM_ViewControl::kAllLayers, false);
        table->setVisible(true, AM_ViewControl::kAllLayers, false);
        // Fills the editor's own copy of the map from the file; gui() returns that copy.
        manager->loadMidiAssignFile();
        // Drops whatever setting up the editor has sent, so the counts in a test start at zero and
        // cover its own actions.
        vi.sent.clear();
    }
    ~MidiMenuRig() {
        // The manager gets its beforeDelete() call while its controls still exist, and is then
        // destroyed. Afterwards the interface is pointed back at the recording object, which
        // outlives it, so it does not keep a pointer to the destroyed manager.
        manager->beforeDelete();
        manager.reset();
        vi.setViewMan(&recording);
    }
    // The interface is bound to this rig's engine and the manager to this rig's interface, so a
    // copy would refer to the members of another rig.
    MidiMenuRig(const MidiMenuRig&) = delete;
    MidiMenuRig& operator=(const MidiMenuRig&) = delete;

    // The two copies of the map that the tests compare: gui() is the editor's, which changes at
    // once on an edit, and audio() is the engine's, which changes when the message has been
    // handled.
    MidiAssignMap& gui() { return *manager->getMidiAssignMap(); }
    MidiAssignMap& audio() { return *MidiAssignMap::find(*engine.getSharedPreferences()); }
    // Ticks the editor until the table has seen the file's current counter; false when 200 ticks
    // were not enough.
    bool waitForReload() {
        // The table's timer looks at the file's counter on every 25th call, so 200 ticks leave
        // room for about eight looks. Each round polls the messages first and then runs the timer,
        // so a change delivered in that round can already be noticed.
        for (int i = 0; i < 200; ++i) {
            if (table->getLastCounter() == AM_IMidiAssignMap::getChangeCount()) return true;
            vi.pollInterCom();
            table->timer();
        }
        // Looks once more because the loop tests before each tick; without this a reload on the
        // last tick would be reported as a failure.
        return table->getLastCounter() == AM_IMidiAssignMap::getChangeCount();
    }
    // The centre of a cell: column index, visible row.
    AM_Point cell(int column, int row) const {
        // The row counts from the first visible one, not from the start of the map. For row 3 the
        // y is the table's top plus 10, plus three row pitches, plus half a row height. A scrolled
        // table needs getFirstRow() subtracted by the caller.
        const AbstractTableColumn* c = table->getColumns()[static_cast<std::size_t>(column)];
        const AM_Rect& b = table->getBounds();
        return {b.x + c->getX() + c->getWidth() / 2.0f,
                b.y + 10.0f + row * table->getRowPitch() + table->getRowHeight() / 2.0f};
    }
    // A click without movement: down and up at the same point, so no drag changes the value. On
    // the parameter, mode and type columns it fills the manager's menu table, which item() and
    // menuTexts() then read.
    void press(int column, int row) {
        const AM_Point p = cell(column, row);
        table->mouseDown(p.x, p.y, 0);
        table->mouseUp(p.x, p.y, 0);
    }
    // Returns the first entry with this text, or null. Entries of sub-menus are in the same table,
    // so "Tune", which two modules have, would give whichever comes first; the tests choose texts
    // that occur once. The pointer leads into the manager's table, so use it before another menu
    // is opened.
    const AM_ViewMenuItem* item(const char* text) const {
        const AM_ViewMenuTable& t = manager->getMenuTable();
        for (std::int32_t i = 0; i <= t.getItemCount(); ++i)
            if (t.getItem(i).text && std::string(t.getItem(i).text) == text) return &t.getItem(i);
        return nullptr;
    }
    // Lists the entries from index 1 up to and including the item count. An entry without text
    // becomes an empty string, which keeps the positions and the number of entries intact.
    std::vector<std::string> menuTexts() const {
        std::vector<std::string> out;
        const AM_ViewMenuTable& t = manager->getMenuTable();
        for (std::int32_t i = 1; i <= t.getItemCount(); ++i)
            out.emplace_back(t.getItem(i).text ? t.getItem(i).text : "");
        return out;
    }
    // Hands the entry's value and data straight to the table, as if the user had picked it,
    // without going through a menu on screen. A missing text fails the test and leaves this
    // function before the null pointer is used, but the calling test carries on.
    void choose(const char* text) {
        const AM_ViewMenuItem* i = item(text);
        ASSERT_NE(i, nullptr) << text;
        table->handleEditCommand(0, 0, 0, true, static_cast<uint32_t>(i->value), i->data);
    }
    // Reads the file from disk again at each call, so it shows what the engine has written and not
    // what either copy holds in memory.
    std::string fileText() { return ktest::readFile(path); }

    // The order of these members is part of the design. They are destroyed from the bottom up, so
    // the manager goes before the interface it uses, the interface before the engine it is bound
    // to, and the data folder last.
    kviewman::DataFolder data;
    std::filesystem::path path;
    ktest::TestEngine engine;
    kgui::RecordingViewMan recording;
    SendingInterface vi{engine};
    std::unique_ptr<kinit::InitViewMan> manager;
    // Created in the constructor and handed to the manager and the pane tree. The rig does not
    // delete them itself, and they must not be used once the manager is gone.
    AM_View_Pane* top = nullptr;
    AM_View_MidiAssignMenu* table = nullptr;
};

// "PCore" parameters that all belong to one module record, plus one that cannot move.
class FlatInterface : public koverlay::OverlayInterface {
public:
    FlatInterface() {
        // Lower and upper limit are both 0.5, so this parameter has no range to control. The table
        // is expected to leave it out of its list.
        add("Fixed", AM_ParamKind::kFloat, 0.5f, 0.5f);
        std::snprintf(module.shortName, sizeof module.shortName, "PCore");
        std::snprintf(module.longName, sizeof module.longName, "Core");
    }
    std::int32_t getNumParameters(bool) override { return static_cast<std::int32_t>(records.size()) + 1; }
    // Each index gets the same record, so the table finds a single module, "Core", whatever the
    // parameter. That is the condition for listing parameters without sub-menus.
    const AM_ViewModuleRecord* getModuleRecord(std::int32_t) override { return &module; }
    AM_ViewModuleRecord module;
};

// A smaller rig without an engine or an assignment file, enough for tests that look at parameter
// lists and menus. As in the other rig, the interface is declared before the manager so that it
// outlives it.
struct FlatEditor {
    FlatEditor() {
        manager = std::make_unique<kinit::InitViewMan>(&vi);
        AM_ViewPluginDescription d;
        d.product = kviewman::product();
        d.instanceKey = "overlay-tests";
        manager->setPluginDescription(d);
        manager->initialize(AM_Rect{0.0f, 0.0f, 500.0f, 400.0f});
        top = new AM_View_Pane(manager.get(), {0.0f, 0.0f, 500.0f, 400.0f});
        manager->registerControl(top, nullptr);
        table = new AM_View_MidiAssignMenu(manager.get());
        top->addChild(table, AM_ViewControl::kAllLayers, false);
    }
    ~FlatEditor() {
        manager->beforeDelete();
        manager.reset();
    }
    kviewman::DataFolder data;
    FlatInterface vi;
    std::unique_ptr<kinit::InitViewMan> manager;
    AM_View_Pane* top = nullptr;
    AM_View_MidiAssignMenu* table = nullptr;
};

// Finds a column by its name, so the caller does not depend on its position. Returns -1 when there
// is none; check that before passing it to press(), which uses the number as an index.
int midiMenuColumnOf(AM_View_MidiAssignMenu& t, const char* name) {
    for (std::size_t i = 0; i < t.getColumns().size(); ++i)
        if (t.getColumns()[i]->getName() == name) return static_cast<int>(i);
    return -1;
}

} // namespace midimenutest

using midimenutest::MidiMenuRig;

// Reads each column's text for rows taken from kMidiMenuFileText. Row numbers count from 0 in the
// order of the file's lines, not by channel: row 5 is the line "1:20=none, selected".
TEST(AM_View_MidiAssignMenu, RowsShowTheFileThroughTheirNames) {
    MidiMenuRig r;
    ASSERT_EQ(r.audio().getNumberOfMIDIassigns(), 10);
    ASSERT_EQ(r.table->getRowCount(), 10);
    // The casts are not checked at run time, so they rely on the column order: 0 parameter, 1
    // channel, 2 controller, 3 mode, 4 type. Reordering the columns means changing these indexes
    // and those given to press().
    auto* controller = static_cast<GenericTableColumn_Enum*>(r.table->getColumns()[2]);
    auto* channel = static_cast<GenericTableColumn_Enum*>(r.table->getColumns()[1]);
    auto* type = static_cast<GenericTableColumn_Enum*>(r.table->getColumns()[4]);
    struct Case {
        int row;
        const char *parameter, *channel, *controller, *type;
    };
    // Row 1 has controller 7 and shows "07+39", since the second half of a 14-bit pair lies 32
    // higher. Row 2 is 14-bit too, but its controller 40 is above 31 and so stands alone.
    const Case cases[] = {
        {0, "Filter:Cutoff", "1", "74", "Continuous7bit"},
        {1, "Osc 2:Tune", "2", "07+39", "Continuous14bit"}, // a 14-bit row on 0..31 shows its pair
        {2, "Osc 2:Fine", "3", "40", "Continuous14bit"},
        {5, "Last Clicked Control", "1", "20", "Continuous7bit"},
        {6, "Last Clicked Control Fine", "1", "23", "Encoder127"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        EXPECT_EQ(r.table->parameterText(c.row), c.parameter);
        EXPECT_STREQ(channel->cellText(c.row), c.channel);
        EXPECT_STREQ(controller->cellText(c.row), c.controller);
        EXPECT_STREQ(type->cellText(c.row), c.type);
    }
    // The pending row of a new assignment.
    EXPECT_STREQ(channel->cellText(10), "1");
    // Index 10 is one past the ten rows of the file and addresses the assignment still being
    // prepared. Its mode 1 is "normal".
    EXPECT_STREQ(type->cellText(10), "Continuous7bit");
    EXPECT_EQ(r.table->getPending().mode, 1);
    // Module names sort "...2" before "...10".
    const auto& modules = r.table->getModuleNames();
    // Gives the position of a name in the list, or the list's size when the name is absent.
    const auto at = [&](const char* n) {
        return std::find(modules.begin(), modules.end(), n) - modules.begin();
    };
    EXPECT_LT(at("Osc 2"), at("Osc 10"));
    // With three modules the menu uses sub-menus, so no module is listed flat.
    // ParametersOfASingleModuleAreListedFlat covers the opposite case.
    EXPECT_TRUE(r.table->getFlatModules().empty());
}

TEST(AM_View_MidiAssignMenu, ModuleNamesSortShortNumbersFirst) {
    struct Case {
        const char *a, *b;
        bool less;
    };
    // A plain text comparison would put "Osc 10" before "Osc 2", because '1' sorts before '2'. The
    // pair "Osc" and "Filter" shows that the shorter name does not simply win, and "Env2" and
    // "Env10" that the number needs no space before it.
    const Case cases[] = {{"Osc 2", "Osc 10", true}, {"Osc 10", "Osc 2", false}, {"LFO 1", "LFO 2", true},
                          {"Osc", "Filter", false},  {"Env", "Envelope", true},  {"Env2", "Env10", true}};
    for (const Case& c : cases)
        EXPECT_EQ(AM_View_MidiAssignMenu::lessParameterName(c.a, c.b), c.less) << c.a << " < " << c.b;
}

// Row 3 starts on channel 4. Three moves take the mouse 9 pixels up in total, which raises the
// channel by one step to 5. Sending at mouse up means the engine rewrites its file once for the
// whole gesture and not for each move.
TEST(AM_View_MidiAssignMenu, ADragOfTheChannelUpSendsOnceAtMouseUpAndTheTableReloads) {
    MidiMenuRig r;
    const AM_Point p = r.cell(1, 3);
    r.table->mouseDown(p.x, p.y, 0);
    for (float dy : {3.0f, 6.0f, 9.0f})
        r.table->mouseDrag(p.x, p.y - dy, 0);
    EXPECT_EQ(r.gui().row(3).channel, 5); // the copy changes at once
    EXPECT_EQ(r.vi.count("SINGLE_MIDI_ASSIGN_CHANGED"), 0);
    r.table->mouseUp(p.x, p.y - 9.0f, 0);
    ASSERT_EQ(r.vi.count("SINGLE_MIDI_ASSIGN_CHANGED"), 1);
    // The body is the row index, an arrow and the row's complete new line in the file's format:
    // "3->5:21=..." puts channel 5, controller 21 into row 3. The text after the slashes is the
    // readable name.
    EXPECT_EQ(r.vi.sent.back(), "Preferences|SINGLE_MIDI_ASSIGN_CHANGED|3->5:21=Osc10:Tune, integer, 0, "
                                "Continuous7bit, No //Osc 10:Tune\n");

    ASSERT_TRUE(r.waitForReload());
    // After the reload the engine's map, the file on disk and the editor's copy must agree. The
    // message count must still be 1: taking over the new file must not send the edit out again.
    EXPECT_EQ(r.audio().row(3).channel, 5);
    EXPECT_NE(r.fileText().find("5:21=Osc10:Tune, integer, 0, Continuous7bit, No"), std::string::npos);
    EXPECT_EQ(r.gui().row(3).channel, 5);
    EXPECT_EQ(r.vi.count("SINGLE_MIDI_ASSIGN_CHANGED"), 1);
}

TEST(AM_View_MidiAssignMenu, LastClickedControlInTheAddingRowAddsModeSelectedWithParameterZero) {
    MidiMenuRig r;
    const TableToolbarButton* add = r.table->getButtons()[0];
    const AM_Rect& b = r.table->getBounds();
    // Presses slightly inside the first toolbar button. The button's position is relative to the
    // table, with the same 10 pixels added to y that cell() uses.
    r.table->mouseDown(b.x + add->getX() + 5.0f, b.y + 10.0f + add->getY() + 2.0f, 0);
    ASSERT_TRUE(r.table->isAddingRow());
    // The adding row has index 10, after the ten existing ones. Showing it may have scrolled the
    // table, so the index is turned into a visible row for press().
    const int visible = 10 - r.table->getFirstRow();
    r.press(0, visible);
    ASSERT_NE(r.item("Last Clicked Control"), nullptr);
    r.choose("Last Clicked Control");
    ASSERT_EQ(r.vi.count("ADD_MIDI_ASSIGN"), 1);
    EXPECT_NE(r.vi.sent.back().find(", selected, 0, Continuous7bit"), std::string::npos);
    EXPECT_FALSE(r.table->isAddingRow());
    // Sending the new assignment also resets the pending one to "normal" with parameter 0, so the
    // next new row does not start with the last choice.
    EXPECT_EQ(r.table->getPending().mode, 1);
    EXPECT_EQ(r.table->getPending().parameter, 0);

    ASSERT_TRUE(r.waitForReload());
    ASSERT_EQ(r.audio().getNumberOfMIDIassigns(), 11);
    // The engine stores "selected" as mode 6, while "normal" is mode 1.
    EXPECT_EQ(r.audio().row(10).mode, 6);
    EXPECT_EQ(r.table->getRowCount(), 11);
    EXPECT_EQ(r.table->parameterText(10), "Last Clicked Control");
}

TEST(AM_View_MidiAssignMenu, ChoosingAParameterForAFineSelectedRowMakesItNormal) {
    MidiMenuRig r;
    // Row 6 is "1:23=none, fineSelected", which names no parameter of its own. Choosing one has to
    // replace both the name and the mode, while channel 1, controller 23 and Encoder127 stay as
    // they were.
    r.press(0, 6);
    // The parameter menu: one sub-menu per module, then the two "Last Clicked Control" items.
    const auto texts = r.menuTexts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Osc 2"), texts.end());
    EXPECT_EQ(texts.back(), "Last Clicked Control Fine");
    ASSERT_NE(r.item("Last Clicked Control Fine"), nullptr);
    EXPECT_TRUE(r.item("Last Clicked Control Fine")->flags & AM_ViewMenuItem::kChecked);
    ASSERT_NE(r.item("Resonance"), nullptr);
    r.choose("Resonance");
    ASSERT_EQ(r.vi.count("SINGLE_MIDI_ASSIGN_CHANGED"), 1);
    EXPECT_EQ(r.vi.sent.back(),
              "Preferences|SINGLE_MIDI_ASSIGN_CHANGED|6->1:23=Flt:Res, normal, 0, Encoder127, No "
              "//Filter:Resonance\n");
    ASSERT_TRUE(r.waitForReload());
    EXPECT_EQ(r.audio().row(6).mode, 1);
    EXPECT_EQ(r.table->parameterText(6), "Filter:Resonance");
}

TEST(AM_View_MidiAssignMenu, ModeAndTypeMenusOfferTheirRanges) {
    struct Case {
        bool instrument;
        std::vector<std::string> modes;
    };
    // The flag stands for an instrument product, which gets "octaves" and "semitone" on top of the
    // three modes common to both.
    const Case cases[] = {{false, {"normal", "integer", "fine"}},
                          {true, {"normal", "integer", "fine", "octaves", "semitone"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.instrument);
        MidiMenuRig r(c.instrument);
        r.press(3, 0);
        EXPECT_EQ(r.menuTexts(), c.modes);
        EXPECT_TRUE(r.item("normal")->flags & AM_ViewMenuItem::kChecked);
        r.press(3, 5); // a "Last Clicked Control" row keeps its own mode only
        EXPECT_EQ(r.menuTexts(), std::vector<std::string>{"selected"});
        // Each press replaces the entries of the menu before it, so these comparisons can ask for
        // the exact list.
        r.press(4, 0);
        EXPECT_EQ(r.menuTexts(),
                  (std::vector<std::string>{"Encoder127", "Encoder64", "Continuous7bit", "Continuous14bit"}));
        r.choose("Continuous14bit");
        // Opening menus sends nothing; the choice of the type is the one edit. The message still
        // carries the whole line of row 0, with the type as its only changed field.
        ASSERT_EQ(r.vi.count("SINGLE_MIDI_ASSIGN_CHANGED"), 1);
        EXPECT_NE(r.vi.sent.back().find("0->1:74=Flt:Cut, normal, 0, Continuous14bit"), std::string::npos);
    }
}

TEST(AM_View_MidiAssignMenu, DeletingRowThreeOfTenShowsNineRowsUntilTheReload) {
    MidiMenuRig r;
    const int del = midimenutest::midiMenuColumnOf(*r.table, "Delete");
    ASSERT_GE(del, 0);
    // The message names the row by its index alone. Until the engine has answered, the table only
    // lowers its row count from 10 to 9 and leaves the entries where they are, so row 3 still
    // holds controller 21. After the reload the later rows have moved up and row 3 holds
    // controller 22.
    r.press(del, 3);
    ASSERT_EQ(r.vi.count("SINGLE_MIDI_ASSIGN_DELETED"), 1);
    EXPECT_EQ(r.vi.sent.back(), "Preferences|SINGLE_MIDI_ASSIGN_DELETED|3");
    EXPECT_EQ(r.table->getRowCount(), 9);
    EXPECT_EQ(r.table->getSelectedRow(), -1);
    EXPECT_EQ(r.gui().row(3).controller, 21); // the first nine, until the copy is read again
    ASSERT_TRUE(r.waitForReload());
    EXPECT_EQ(r.audio().getNumberOfMIDIassigns(), 9);
    EXPECT_EQ(r.table->getRowCount(), 9);
    EXPECT_EQ(r.gui().row(3).controller, 22);
    EXPECT_EQ(r.fileText().find("4:21="), std::string::npos);
}

TEST(AM_View_MidiAssignMenu, ChangeNoticesReloadOnlyForANewCounter) {
    MidiMenuRig r;
    ktest::LogCapture log;
    r.table->receiveCom("MIDI_ASSIGN_MAP_CHANGED", "not a number");
    EXPECT_TRUE(log.contains("format error.. will not do anything"));
    r.table->receiveCom("MIDI_ASSIGN_MAP_CHANGED", "1000077");
    EXPECT_EQ(r.table->getLastCounter(), 1000077);
    // Cutting the editor's copy to two rows makes a reload visible: the file still has ten, so a
    // count of 10 afterwards proves that it was read again and a count of 2 that it was not. The
    // map is changed under its lock.
    r.gui().lock();
    r.gui().setNumberOfMIDIassigns(2);
    r.gui().unlock();
    r.table->receiveCom("MIDI_ASSIGN_MAP_CHANGED", "1000077"); // already seen: no reload
    EXPECT_EQ(r.table->getRowCount(), 2);
    r.table->receiveCom("MIDI_ASSIGN_MAP_CHANGED", "1000078");
    EXPECT_EQ(r.table->getRowCount(), 10);
    EXPECT_TRUE(log.contains("AM_View_MidiAssignMenu::receiveCom: MIDI_ASSIGN_MAP_CHANGED 1000078"));
    // The timer finds a counter it has not seen on its 25th call.
    r.table->setTimerCount(0);
    r.gui().lock();
    r.gui().setNumberOfMIDIassigns(1);
    r.gui().unlock();
    for (int i = 0; i < 24; ++i)
        r.table->timer();
    EXPECT_EQ(r.table->getRowCount(), 1);
    r.table->timer();
    EXPECT_EQ(r.table->getRowCount(), 10);
    EXPECT_EQ(r.table->getLastCounter(), AM_IMidiAssignMap::getChangeCount());
}

TEST(AM_View_MidiAssignMenu, DeleteAllNeedsAHiddenPaneAndRows) {
    MidiMenuRig r;
    ktest::LogCapture log;
    TableToolbarButton* all = r.table->getButtons()[1];
    EXPECT_TRUE(all->isInactive());
    // Without a pane to ask for confirmation the call logs and returns, and the button is drawn
    // inactive for the same reason.
    r.table->deleteAllMidiAssigns();
    EXPECT_TRUE(log.contains("AM_View_MidiAssignMenu::deleteAllMidiAssigns -> no pane attached!"));
    auto* pane = new AM_View_Pane(r.manager.get(), {100, 100, 100, 50});
    pane->setName("Sure");
    r.top->addChild(pane, AM_ViewControl::kAllLayers, false);
    pane->setVisible(false, AM_ViewControl::kAllLayers, false);
    // The pane is looked up by name, so it has to be named and added to the tree before this
    // property is read. It starts hidden, so that its being visible later can be put down to
    // deleteAllMidiAssigns().
    r.table->readProperty("deleteAllPane", 1, "Sure");
    EXPECT_FALSE(all->isInactive());
    // The first call left "no pane attached" in the log, which would make the check below fail.
    log.clear();
    r.table->deleteAllMidiAssigns();
    EXPECT_TRUE(pane->isVisible(false));
    EXPECT_FALSE(log.contains("no pane attached"));
    // Painting while the pane shows arms the timer, which redraws once the pane is gone.
    AM_AGG_Context context(700, 400);
    r.table->paint(context);
    pane->setVisible(false, AM_ViewControl::kAllLayers, false);
    r.table->timer();
    EXPECT_TRUE(log.contains("resetting button state because client pane is null / not visible"));
}

TEST(AM_View_MidiAssignMenu, ControlABMakeDefaultStoresTheControllerNames) {
    MidiMenuRig r;
    // These values are positions in the list of controller choices. With 7 and 11 the action has
    // to store the texts choices[7] and choices[11], not the numbers.
    const float a = 7.0f, b = 11.0f;
    r.vi.view_setParameter(r.vi.idOf("PCore", "CtrlA"), &a);
    r.vi.view_setParameter(r.vi.idOf("PCore", "CtrlB"), &b);
    std::vector<View_ButtonAction*> actions;
    r.table->collectActions(actions);
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(actions[0]->getName(), "Control A/B make default");
    actions[0]->perform();
    const AM_NameSlotArray& choices = AM_MidiControllerChoices();
    EXPECT_STREQ(r.manager->readPreference("AudioPrefs", "Control A Default", 3), choices[7]);
    EXPECT_STREQ(r.manager->readPreference("AudioPrefs", "Control B Default", 3), choices[11]);
}

TEST(AM_View_MidiAssignMenu, WithoutControlAItLogsAndStops) {
    koverlay::OverlayEditor editor;
    ktest::LogCapture log;
    auto* table = new AM_View_MidiAssignMenu(editor.manager.get());
    editor.top->addChild(table, AM_ViewControl::kAllLayers, false);
    // The text is copied because the pointer may not stay valid across later calls. A preference
    // that was not set becomes "(none)" on both sides, so the comparison also works when there is
    // nothing stored.
    const char* before = editor.manager->readPreference("AudioPrefs", "Control A Default", 3);
    const std::string kept = before ? before : "(none)";
    table->saveCurrentControlAB_asDefault();
    EXPECT_TRUE(
        log.contains("AM_View_MidiAssignMenu_Control_AB_MakeDefaultAction::executeAction, !controlA"));
    const char* after = editor.manager->readPreference("AudioPrefs", "Control A Default", 3);
    EXPECT_EQ(after ? after : "(none)", kept);
}

TEST(AM_View_MidiAssignMenu, ParametersOfASingleModuleAreListedFlat) {
    midimenutest::FlatEditor editor;
    AM_View_MidiAssignMenu* table = editor.table;
    ASSERT_EQ(table->getModuleNames(), std::vector<std::string>{"Core"});
    EXPECT_EQ(table->getFlatModules(), table->getModuleNames());
    // Blocks, texts and fixed values are never offered.
    for (const ParameterInfo* p : table->getParameters()) {
        EXPECT_STRNE(p->shortName, "Grid");
        EXPECT_STRNE(p->shortName, "GFile");
        EXPECT_STRNE(p->shortName, "Fixed");
    }
    // Opens the menu directly at a point, since this editor does not show its table. "Core" must
    // be missing from the entries because its parameters stand at the top level instead of in a
    // sub-menu.
    table->openParameterMenu(10, 10, 0);
    std::vector<std::string> texts;
    const AM_ViewMenuTable& t = editor.manager->getMenuTable();
    for (std::int32_t i = 1; i <= t.getItemCount(); ++i)
        texts.emplace_back(t.getItem(i).text ? t.getItem(i).text : "");
    EXPECT_EQ(std::find(texts.begin(), texts.end(), "Core"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "A"), texts.end());
    // Sorted by long name, then the two "Last Clicked Control" items.
    EXPECT_EQ(std::vector<std::string>(texts.end() - 2, texts.end()),
              (std::vector<std::string>{"Last Clicked Control", "Last Clicked Control Fine"}));
    // The two fixed entries at the end are left out of the check; they follow the sorted
    // parameters whatever their own spelling.
    EXPECT_TRUE(std::is_sorted(texts.begin(), texts.end() - 2));
}

TEST(AM_View_MidiAssignMenu, ShowingHidesTheOverlayPanesAndHidingRestoresThem) {
    MidiMenuRig r;
    auto* browser = new AM_View_Pane(r.manager.get(), {0, 0, 50, 50});
    browser->setName("PresetBrowserOVL");
    auto* tags = new AM_View_Pane(r.manager.get(), {0, 0, 50, 50});
    tags->setName("TagPane");
    for (AM_View_Pane* p : {browser, tags})
        r.top->addChild(p, AM_ViewControl::kAllLayers, false);
    // The rig has already shown the table, before these panes existed. Hiding it first makes the
    // later setVisible(true) a real change, at which the table finds one pane open and one closed
    // and has to remember which was which.
    r.table->setVisible(false, AM_ViewControl::kAllLayers, false);
    browser->setVisible(true, AM_ViewControl::kAllLayers, false);
    tags->setVisible(false, AM_ViewControl::kAllLayers, false);
    r.table->setVisible(true, AM_ViewControl::kAllLayers, false);
    EXPECT_FALSE(browser->isVisible(false));
    EXPECT_FALSE(tags->isVisible(false));
    r.table->setVisible(false, AM_ViewControl::kAllLayers, false);
    EXPECT_TRUE(browser->isVisible(false));
    EXPECT_FALSE(tags->isVisible(false)); // it was closed before
}

TEST(AM_View_MidiAssignMenu, PictureOfTheTable) {
    klabel::FallbackFont font;
    MidiMenuRig r;
    AM_Colour bg(nullptr, "bg", 0x202830ffu), text(nullptr, "text", 0xe0e0e0ffu),
        border(nullptr, "b", 0x8090a0ffu);
    AM_Colour inactive(nullptr, "in", 0x404040ffu), current(nullptr, "cur", 0x305080ffu);
    r.table->setColour(&bg, 0);
    r.table->setColour(&border, 1);
    r.table->setColour(&text, 2);
    r.table->setColour(&inactive, 3);
    r.table->setColour(&current, 10);
    r.table->setColour(&text, 9); // the header, readable in the picture
    // Properties arrive as text. Twelve displayed rows leave room for the ten rows and the adding
    // row without scrolling, and the header offset of 20 is the same 20 from which rowMid is
    // worked out below.
    r.table->readProperty("offsetXRowIndex", 0, "30");
    r.table->readProperty("headerOffsetY", 0, "20");
    r.table->readProperty("widthParamName", 0, "150");
    r.table->readProperty("maxDisplayedRows", 0, "12");
    r.table->setAddingRow(true);
    r.table->selectRow(2, true, true);
    const AM_Rect b = r.table->getBounds();
    AM_AGG_Context context(static_cast<int>(b.width), static_cast<int>(b.height));
    context.clear();
    // Gives the painting one clip level to start from. A header that pushed a clip without popping
    // it would leave the depth at 2, and one that popped too many would leave it at 0.
    context.pushClipRect();
    const AM_Rect clip = context.getClipRect();
    r.table->paint(context);
    // The header keeps the clip it found.
    EXPECT_EQ(context.getClipDepth(), 1);
    EXPECT_EQ(context.getClipRect().width, clip.width);
    ktest::writePng("midi-assign-table", context);
    // Reads one pixel, truncating the coordinates, and masks off the top byte. The colours above
    // carry their alpha in the lowest byte, so 0x202830ff is expected here as 0x202830.
    const auto px = [&](float x, float y) {
        return context.getPixels()[static_cast<int>(y) * context.getRowLength() + static_cast<int>(x)] &
               0xffffffu;
    };
    const AbstractTableColumn* channel = r.table->getColumns()[1];
    const float rowMid = 20.0f + r.table->getRowHeight() * 0.5f;
    // A plain row's cell has the background at its left edge, the selected row the current-row colour.
    EXPECT_EQ(px(channel->getX() + 2.0f, rowMid), 0x202830u);
    EXPECT_EQ(px(channel->getX() + 2.0f, rowMid + 2 * r.table->getRowPitch()), 0x305080u);
    // The adding row (after the ten) is drawn inactive.
    EXPECT_EQ(px(channel->getX() + 2.0f, rowMid + 10 * r.table->getRowPitch()), 0x404040u);
}
