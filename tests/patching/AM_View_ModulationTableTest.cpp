// The modulation table over a small engine of two selectors and a depth: candidates, rows that
// follow the selector values, deleting and depth drags, and the watched source in the script.
#include "patching/AM_View_ModulationTable.h"

#include "controls/LabelRig.h"
#include "graphics/AM_AGG_Context.h"
#include "graphics/AM_Colour.h"
#include "graphics/PngWriter.h"
#include "gui/OverlayRig.h"
#include "params/ParameterInfo.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

namespace modtabletest {

// "PCore" parameters with three source selectors (Sel2 reaches only 0..3); the first names its depth "Dep1",
// the third only has it as its unit. Value texts are "Page <n>", so the source names hold a blank.
class SelectorInterface : public koverlay::OverlayInterface {
public:
    SelectorInterface() {
        for (const char* n : {"Sel1", "Sel2", "Sel3"}) {
            // n[3] is the digit in the name, which gives "Sel2" the maximum 3 and the other two 8.
            ParameterInfo* s = add(n, AM_ParamKind::kInteger, 0.0f, n[3] == '2' ? 3.0f : 8.0f);
            s->flags |= AM_ParamFlag::kModSource;
            // The selectors and the depth share module 5, the one number getModuleRecord()
            // answers. Its long name, "LFO 1", is what the rows put before the selector's name.
            s->moduleIndex = 5;
        }
        records["Sel1"]->setDepthName("Dep1");
        // A unit text is no depth name.
        std::snprintf(records["Sel3"]->unit, sizeof records["Sel3"]->unit, "Dep1");
        // Without the kModSource flag the depth stays out of the candidates, which is why a fresh
        // table has three and not four.
        add("Dep1", AM_ParamKind::kFloat, -1.0f, 1.0f)->moduleIndex = 5;
        addModule("PCore", 5);
        std::snprintf(modules[0].longName, sizeof modules[0].longName, "LFO 1");
        modules[0].flags = AM_ViewModuleRecord::kGuiMark;
    }
    std::int32_t getNumParameters(bool) override { return static_cast<std::int32_t>(records.size()) + 1; }
    const AM_ViewModuleRecord* getModuleRecord(std::int32_t number) override {
        return number == 5 ? &modules[0] : nullptr;
    }
    // Stores the value without telling the table, like a change made elsewhere. The rows stay as
    // they are until updateRows() or a timer pass compares the values again.
    void set(const char* n, float v) { floats[idOf(n)] = v; }
    float get(const char* n) { return floats[idOf(n)]; }
};

// The offscreen editor over that interface, with one table.
struct ModTableRig {
    ModTableRig() {
        manager = std::make_unique<kinit::InitViewMan>(&vi);
        AM_ViewPluginDescription d;
        d.product = kviewman::product();
        d.instanceKey = "modtable-tests";
        manager->setPluginDescription(d);
        manager->initialize(AM_Rect{0.0f, 0.0f, 500.0f, 400.0f});
        top = new AM_View_Pane(manager.get(), {0.0f, 0.0f, 500.0f, 400.0f});
        manager->registerControl(top, nullptr);
        top->setVisible(true, AM_ViewControl::kAllLayers, false);
        table = new AM_View_ModulationTable(manager.get());
        // The name matters: script lines carry it as their control, and a second table finds its
        // master by it.
        table->setName("Mods");
        top->addChild(table, AM_ViewControl::kAllLayers, false);
        table->setVisible(true, AM_ViewControl::kAllLayers, false);
    }
    ~ModTableRig() {
        // The manager was given the address of vi, so it is taken down here while vi is still
        // alive. The pane and the table are plain pointers that the rig does not delete itself.
        manager->beforeDelete();
        manager.reset();
    }
    // Source "Page 3" watched and routed through Sel1.
    void watchPage3WithSel1() {
        table->readProperty("watchedModSource", 0, "Page 3");
        vi.set("Sel1", 3.0f);
        // Sel1 now equals the watched index 3 and becomes a row. Sel3 is a candidate too, but its
        // value is not 3, so the table ends up with one row.
        table->updateRows();
    }
    std::string script() {
        char buffer[4096] = {};
        std::FILE* f = fmemopen(buffer, sizeof buffer, "w");
        table->writeProperties(f);
        // Closing the stream flushes it, so the buffer holds the complete text only after this
        // call. The return then copies it into a string before the local buffer goes away.
        std::fclose(f);
        return buffer;
    }
    // The menu items now in the table.
    std::vector<AM_ViewMenuItem> menu() const {
        std::vector<AM_ViewMenuItem> out;
        const AM_ViewMenuTable& t = manager->getMenuTable();
        for (std::int32_t i = 0; i <= t.getItemCount(); ++i)
            out.push_back(t.getItem(i));
        return out;
    }
    std::optional<AM_ViewMenuItem> item(const std::string& text) const {
        // Items without a text are passed over, since a std::string must not be compared with a
        // null pointer. The first match wins and is returned by value, so its data can be used
        // after the search.
        for (const auto& i : menu())
            if (i.text && text == i.text) return i;
        return std::nullopt;
    }
    // Whether the item exists and has (or lacks) the flag.
    bool itemIs(const std::string& text, uint32_t flag, bool set) const {
        // A missing item gives false whatever the flag asked for. A check that an entry is not
        // disabled therefore fails when the entry is absent, instead of passing by accident.
        const auto i = item(text);
        return i && ((i->flags & flag) != 0) == set;
    }
    kviewman::DataFolder data;
    SelectorInterface vi;
    std::unique_ptr<kinit::InitViewMan> manager;
    AM_View_Pane* top = nullptr;
    AM_View_ModulationTable* table = nullptr;
};

} // namespace modtabletest

using modtabletest::ModTableRig;

TEST(AM_View_ModulationTable, CandidatesFollowTheWatchedSource) {
    ModTableRig r;
    // With nothing watched the index is -1, every selector is a candidate and there are no rows,
    // because no value can match.
    EXPECT_EQ(r.table->getWatched(), -1);
    EXPECT_EQ(r.table->getCandidates().size(), 3u);
    EXPECT_EQ(r.table->getRowCount(), 0);
    ASSERT_EQ(r.table->getSourceNames().size(), 8u); // the widest selector, 0..8
    EXPECT_EQ(r.table->getSourceNames()[3], "Page 3");

    // The whole name is matched, though it has a blank; Sel2 (maximum 3) cannot select it.
    r.table->readProperty("watchedModSource", 0, "Page 3");
    EXPECT_EQ(r.table->getWatched(), 3);
    // A selector whose maximum is 3 is left out at index 3 but takes part at index 2, as the
    // chooser and paging tests below rely on.
    ASSERT_EQ(r.table->getCandidates().size(), 2u);
    EXPECT_STREQ(r.table->getCandidates()[0].selector->shortName, "Sel1");
    EXPECT_STREQ(r.table->getCandidates()[1].selector->shortName, "Sel3");
    // The depth is the parameter the selector's depth name gives, never its unit text.
    ASSERT_NE(r.table->getCandidates()[0].depth, nullptr);
    EXPECT_STREQ(r.table->getCandidates()[0].depth->shortName, "Dep1");
    EXPECT_EQ(r.table->getCandidates()[1].depth, nullptr);
    {
        ktest::LogCapture log;
        // An unknown name leaves the previous source in place. The message quotes just the first
        // word of the text.
        r.table->readProperty("watchedModSource", 0, "Nothing here");
        EXPECT_TRUE(log.contains("ERROR: mod source 'Nothing' not found.. that's suboptimal.."));
        EXPECT_EQ(r.table->getWatched(), 3);
    }
}

TEST(AM_View_ModulationTable, RowsFollowTheSelectorValues) {
    ModTableRig r;
    r.watchPage3WithSel1();
    ASSERT_EQ(r.table->getRowCount(), 1);
    EXPECT_EQ(r.table->cellText(0), "LFO 1:Sel1");
    // Row 1 lies one past the only row, and its text is the placeholder for a row still to be
    // assigned.
    EXPECT_EQ(r.table->cellText(1), "-click to assign-");

    // Changed elsewhere: the row goes at the 16th timer call.
    r.vi.set("Sel1", 2.0f);
    ktest::LogCapture log;
    // Fifteen calls must change nothing although Sel1 already differs, because the comparison is
    // not made on every tick. The log is opened before the loop so that it catches the removal
    // message.
    for (int i = 0; i < 15; ++i)
        r.table->timer();
    EXPECT_EQ(r.table->getRowCount(), 1);
    r.table->timer();
    EXPECT_EQ(r.table->getRowCount(), 0);
    EXPECT_TRUE(log.contains("removing LFO 1 Sel1"));
}

TEST(AM_View_ModulationTable, DeleteClearsTheSelectorAndDepthDragsSetTheDepth) {
    ModTableRig r;
    r.watchPage3WithSel1();
    ASSERT_EQ(r.table->getRowCount(), 1);

    AbstractTableColumnInteraction* depth = r.table->getColumns()[1]->getInteraction();
    // The last argument is the row the press falls on, here the only one.
    depth->beginPress({0, 0}, 0, 0);
    // Ten units to the right add 0.05, that is 0.005 for each unit on a depth that runs from -1 to
    // 1.
    EXPECT_TRUE(depth->onMouseDrag({10, 0}, {10, 0})); // right raises
    depth->endPress();
    EXPECT_NEAR(r.vi.get("Dep1"), 0.05f, 1e-5f);
    depth->doubleClick({0, 0}, 0); // back to the default, 0
    EXPECT_FLOAT_EQ(r.vi.get("Dep1"), 0.0f);

    AbstractTableColumnInteraction* del = r.table->getColumns()[3]->getInteraction();
    del->beginPress({0, 0}, 0, 0);
    del->endPress();
    // Deleting a row means writing 0 to its selector. The row is gone right after the release,
    // with no updateRows() or timer call in between.
    EXPECT_FLOAT_EQ(r.vi.get("Sel1"), 0.0f);
    EXPECT_EQ(r.table->getRowCount(), 0);
}

TEST(AM_View_ModulationTable, TheWatchedSourceIsWrittenByItsWholeName) {
    ModTableRig r;
    EXPECT_EQ(r.script().find("watchedModSource"), std::string::npos);
    r.table->readProperty("watchedModSource", 0, "Page 0");
    EXPECT_EQ(r.table->getWatched(), 0);
    // Source 0 is watched, yet no line is written for it, just as with -1 before. Page 5 below
    // does produce one, and the newline in the searched text pins it to the start of a line.
    EXPECT_EQ(r.script().find("watchedModSource"), std::string::npos);
    r.table->readProperty("watchedModSource", 0, "Page 5");
    EXPECT_NE(r.script().find("\nPROPERTY control='Mods' name='watchedModSource' id='1' value='Page 5'"),
              std::string::npos);
}

TEST(AM_View_ModulationTable, TheChooserOffersFreeSelectorsOnly) {
    ModTableRig r;
    r.table->readProperty("watchedModSource", 0, "Page 2");
    r.vi.set("Sel2", 1.0f); // taken by another source
    // The button belongs to no row, hence -1. Pressing it adds the placeholder row, and a press in
    // the first column of that row then opens the chooser.
    r.table->getButtons()[0]->getInteraction()->beginPress({0, 0}, 0, -1);
    ASSERT_TRUE(r.table->isAddingRow());
    EXPECT_EQ(r.table->cellText(0), "-click to assign-");
    r.table->getColumns()[0]->getInteraction()->beginPress({20, 20}, 0, 0);

    ASSERT_TRUE(r.item("LFO 1"));
    EXPECT_TRUE(r.itemIs("Sel1", AM_ViewMenuItem::kDisabled, false));
    // A selector in use is still listed, disabled and with its present source in brackets, so it
    // cannot be taken over from here.
    EXPECT_TRUE(r.itemIs("Sel2 (Page 1)", AM_ViewMenuItem::kDisabled, true));
    const auto free = r.item("Sel1");

    // The item's data identifies the selector. Choosing it writes the watched index, 2, into Sel1,
    // which turns the placeholder into a real row and ends the adding state.
    r.table->handleEditCommand(0, 0, 0, true, AM_View_ModulationTable::kSelectorItem, free->data);
    EXPECT_FLOAT_EQ(r.vi.get("Sel1"), 2.0f);
    EXPECT_EQ(r.table->getRowCount(), 1);
    EXPECT_FALSE(r.table->isAddingRow());
}

TEST(AM_View_ModulationTable, ModSourceMenuChecksAndChoosesTheWatchedSource) {
    ModTableRig r;
    r.table->readProperty("watchedModSource", 0, "Page 2");
    r.table->buildEditMenu(0, 0, true);
    ASSERT_TRUE(r.item("Mod Source"));
    EXPECT_TRUE(r.itemIs("Page 2", AM_ViewMenuItem::kChecked, true));
    EXPECT_TRUE(r.itemIs("Page 6", AM_ViewMenuItem::kChecked, false));
    const auto six = r.item("Page 6");
    // The context separates this menu from the chooser, whose command above came with context 0.
    r.table->handleEditCommand(0, 0, AM_View_ModulationTable::kEditMenuContext, true,
                               AM_View_ModulationTable::kSourceItem, six->data);
    EXPECT_EQ(r.table->getWatched(), 6);
}

TEST(AM_View_ModulationTable, PaintsItsRows) {
    // Declared before the rig so that the font is still there while the rig is torn down.
    klabel::FallbackFont font;
    ModTableRig r;
    r.watchPage3WithSel1();
    r.vi.set("Dep1", -0.5f);
    r.table->updateRows();
    r.table->setAddingRow(true);
    AM_Colour bg(nullptr, "bg", 0x202830ffu), text(nullptr, "text", 0xe0e0e0ffu),
        border(nullptr, "b", 0x8090a0ffu);
    AM_Colour meter(nullptr, "meter", 0x40c060ffu), inactive(nullptr, "in", 0x404040ffu);
    r.table->setColour(&bg, 0);
    r.table->setColour(&border, 1);
    r.table->setColour(&text, 2);
    r.table->setColour(&inactive, 3);
    r.table->setColourByName(&meter, "ValueMeter");
    r.table->readProperty("maxDisplayedRows", 0, "4");
    r.table->readProperty("offsetXRowIndex", 0, "45");
    r.table->readProperty("headerOffsetY", 0, "16");
    r.table->readProperty("widthParameter", 0, "150");
    r.table->readProperty("valueBarHeightShrink", 0, "2");
    // The bounds are read after the properties above are set, so the context has the size of the
    // table as configured.
    const AM_Rect b = r.table->getBounds();
    AM_AGG_Context context(static_cast<int>(b.width), static_cast<int>(b.height));
    context.clear();
    r.table->paint(context);
    ktest::writePng("modulation-table", context);
    // The depth bar of -0.5 runs from a quarter of the cell to its middle.
    const AbstractTableColumn* depth = r.table->getColumns()[1];
    // The header takes 16 units, so this is the middle of the first row. Masking with 0xffffff
    // drops the alpha byte before the colours are compared.
    const int y = static_cast<int>(16 + r.table->getRowHeight() * 0.5f);
    auto px = [&](float x) {
        return context.getPixels()[y * context.getRowLength() + static_cast<int>(x)] & 0xffffffu;
    };
    // The cell spans -1 to 1, which puts -0.5 at 0.25 of its width and 0 at 0.5. The sample at 0.4
    // falls inside the bar and the one at 0.6 beyond it.
    EXPECT_EQ(px(depth->getX() + depth->getWidth() * 0.4f), 0x40c060u);
    EXPECT_NE(px(depth->getX() + depth->getWidth() * 0.6f), 0x40c060u);
}

TEST(AM_View_ModulationTable, DeletingTheOnlyRowOfTheLastPageGoesBackAPage) {
    ModTableRig r;
    auto* slave = new AM_View_ModulationTable(r.manager.get());
    slave->setName("Mods2");
    r.top->addChild(slave, AM_ViewControl::kAllLayers, false);
    r.table->readProperty("maxDisplayedRows", 0, "1");
    slave->readProperty("maxDisplayedRows", 0, "1");
    slave->readProperty("masterTable", 1, "Mods");
    r.table->readProperty("watchedModSource", 0, "Page 2");
    // All three selectors can hold 2, including Sel2 with its maximum of 3, so there are three
    // rows for two tables that show one each.
    for (const char* n : {"Sel1", "Sel2", "Sel3"})
        r.vi.set(n, 2.0f);
    r.table->updateRows();
    slave->updateRows();
    // The source was set on the master alone; the slave takes it over. The page works the same
    // way: after setPage(1) on the master, the slave's single line shows absolute row 2.
    ASSERT_EQ(slave->getWatched(), 2);
    ASSERT_EQ(r.table->pageCount(), 1);
    r.table->setPage(1);
    ASSERT_EQ(slave->absoluteRow(0), 2);

    AbstractTableColumnInteraction* del = slave->getColumns()[3]->getInteraction();
    del->beginPress({0, 0}, 0, 2);
    del->endPress();
    EXPECT_FLOAT_EQ(r.vi.get("Sel3"), 0.0f);
    EXPECT_EQ(r.table->getPage(), 0);
}
