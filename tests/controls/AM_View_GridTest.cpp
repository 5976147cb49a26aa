// The effects-grid editor over grid blocks built in the test: refusing unsound blocks, showing
// and hiding modules, shown names, dragging cells, the cell and placement menus and their
// commands, the selection message, signal lines and curves, and the script coupling.
#include "controls/AM_View_Grid.h"
#include "graphics/AM_AGG_Context.h"
#include "gui/OverlayRig.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace gridtest {

using koverlay::GridBuilder;
// The cells below also carry input bits as plain numbers: 0x100 is the first column, and each
// further column shifts it left by one, so 0x200, 0x400 and 0x800 are the second to fourth.
constexpr std::uint32_t A = AM_View_Grid::kActive;

// Remembers what the grid tells the rack.
class RecordingGrid : public AM_View_Grid {
public:
    using AM_View_Grid::AM_View_Grid;
    // Records the call in place of the base's handling. The name is copied into the map's key, so
    // it stays valid after the caller's buffer is gone.
    void showModuleInRack(const char* moduleName, bool on) override { shown[moduleName] = on; }
    std::map<std::string, bool> shown;
};

// An editor with one grid of 200 by 320 bound to the Grid parameter. Blocks go in through apply,
// and at reads back what the grid holds.
struct Rig : koverlay::OverlayEditor {
    Rig() {
        grid = new RecordingGrid(manager.get(), {0, 0, 200, 320});
        grid->setName("G");
        top->addChild(grid, AM_ViewControl::kAllLayers, false);
        grid->setVisible(true, AM_ViewControl::kAllLayers, false);
        grid->connectParameterPort(0, param("Grid"));
    }
    // The builder is often a temporary that is gone after the statement, so the tests rely on the
    // grid keeping its own copy of the block.
    void apply(const GridBuilder& b) { grid->setPortValue(0, &b.g); }
    const AM_GridCell& at(int row, int column) const { return grid->getStructure().cells[row][column]; }
    // The centre of a cell of a grid with that many columns and rows.
    static AM_Point centre(int row, int column, int columns, int rows) {
        // Four columns and 16 rows make cells of 50 by 20, so centre(2, 0, 4, 16) is (25, 50). The
        // counts must match the applied block, or the point falls into another cell.
        const float w = 200.0f / static_cast<float>(columns), h = 320.0f / static_cast<float>(rows);
        return {(static_cast<float>(column) + 0.5f) * w, (static_cast<float>(row) + 0.5f) * h};
    }
    void drag(AM_Point from, AM_Point to) {
        grid->mouseDown(from.x, from.y, 0);
        grid->mouseDrag(to.x, to.y, 0);
        grid->mouseUp(to.x, to.y, 0);
    }
    RecordingGrid* grid = nullptr;
};

TEST(AM_View_Grid, UnsoundBlocksAreRefused) {
    Rig r;
    // A sound block goes in first, so that each refusal below has a state to leave untouched: 2
    // columns, 4 rows and Delay1 in the first cell.
    r.apply(GridBuilder(2, 4).cell(0, 0, "Delay1", A));
    ASSERT_EQ(r.grid->getColumns(), 2);
    struct Case {
        std::uint32_t tag, channels, rows;
        const char* log;
    };
    // The accepted range is 1 to 4 channels and 1 to 16 rows, so 0, 5 and 17 are the nearest
    // values outside it. The first case has a sound size and fails on its tag alone.
    const Case cases[] = {
        {0x12345678u, 2, 4, "AM_View_Grid::setParameterValue encountered non-Grid parameter structure\n"},
        {AM_GridStructure::kTag, 0, 4, "refused a structure of 0 channels and 4 rows"},
        {AM_GridStructure::kTag, 5, 4, "refused a structure of 5 channels and 4 rows"},
        {AM_GridStructure::kTag, 2, 0, "refused a structure of 2 channels and 0 rows"},
        {AM_GridStructure::kTag, 2, 17, "refused a structure of 2 channels and 17 rows"},
    };
    for (const Case& c : cases) {
        GridBuilder b(c.channels, c.rows);
        b.g.tag = c.tag;
        b.cell(0, 0, "Other", A);
        ktest::LogCapture log;
        r.apply(b);
        EXPECT_TRUE(log.contains(c.log)) << c.log;
        EXPECT_EQ(r.grid->getColumns(), 2);
        EXPECT_EQ(r.grid->getRows(), 4);
        EXPECT_TRUE(r.at(0, 0).nameEquals("Delay1"));
    }
}

TEST(AM_View_Grid, AParameterClaimingMoreBytesCopiesOnlyTheBlockAndNamesStopAtSeven) {
    Rig r;
    r.grid->connectParameterPort(0, r.param("BigGrid"));
    // The source is longer than the grid's structure, and its tail is filled with 0xAB. The copy
    // has to be bounded by the structure's size and not by what the parameter claims, or it would
    // write past the grid's own block.
    std::vector<std::uint8_t> big(4000, 0xAB);
    GridBuilder b(4, 16);
    b.cell(0, 0, "LongName", A); // eight bytes, no terminating zero
    std::memcpy(big.data(), &b.g, sizeof b.g);
    r.grid->setPortValue(0, big.data());
    EXPECT_EQ(r.grid->getRows(), 16);
    // Eight characters hold seven of the name and the terminating zero, so LongName loses its last
    // letter. The same shortened name is what the rack is told.
    char shown[8];
    AM_View_Grid::shownName(r.at(0, 0), shown);
    EXPECT_STREQ(shown, "LongNam");
    EXPECT_TRUE(r.grid->shown.count("LongNam"));
}

TEST(AM_View_Grid, ApplyingShowsAndHidesModulesByActiveRowAndColumn) {
    Rig r;
    r.apply(GridBuilder(2, 8)
                .cell(0, 0, "Delay1", A)
                .cell(1, 1, "Chorus", 0)
                .cell(2, 3, "Phaser", A)   // column 3 of a 2-column grid
                .cell(9, 0, "Reverb", A)); // row 9 of 8 rows
    EXPECT_EQ(r.grid->getRows(), 8);
    EXPECT_TRUE(r.grid->shown.at("Delay1"));
    EXPECT_FALSE(r.grid->shown.at("Chorus"));
    // Active modules outside the grid's size are reported as hidden and not passed over; at()
    // would throw if the call had not come.
    EXPECT_FALSE(r.grid->shown.at("Phaser"));
    EXPECT_FALSE(r.grid->shown.at("Reverb"));
}

TEST(AM_View_Grid, ATrailingOneIsHiddenOnlyWhenTheCellAsks) {
    AM_GridCell cell{};
    // The six letters are copied without a terminator; the zeroed cell supplies it.
    std::memcpy(cell.name, "Delay1", 6);
    char shown[8];
    cell.flags = AM_View_Grid::kHideTrailingOne;
    AM_View_Grid::shownName(cell, shown);
    EXPECT_STREQ(shown, "Delay");
    cell.flags = 0;
    AM_View_Grid::shownName(cell, shown);
    EXPECT_STREQ(shown, "Delay1");
}

TEST(AM_View_Grid, DraggingSwapsInFourColumnsAndShiftsInOne) {
    Rig r;
    r.apply(GridBuilder(4, 16).cell(2, 0, "Delay", A | 0x100u).cell(5, 3, "Reverb", A | 0x800u));
    // With four columns the two cells trade places, and the cells between them stay where they
    // are.
    r.drag(Rig::centre(2, 0, 4, 16), Rig::centre(5, 3, 4, 16));
    EXPECT_TRUE(r.at(5, 3).nameEquals("Delay"));
    EXPECT_TRUE(r.at(2, 0).nameEquals("Reverb"));
    EXPECT_GE(r.vi.gridSends, 1);

    Rig one;
    GridBuilder b(1, 8);
    for (int i = 0; i < 8; ++i)
        b.cell(i, 0, ("Fx" + std::to_string(i)).c_str(), A | 0x100u);
    one.apply(b);
    // In a single column the dragged cell is taken out and put in at the target: Fx2 goes to row
    // 5, and Fx3 to Fx5 each move up one row.
    one.drag(Rig::centre(2, 0, 1, 8), Rig::centre(5, 0, 1, 8));
    const char* expected[8] = {"Fx0", "Fx1", "Fx3", "Fx4", "Fx5", "Fx2", "Fx6", "Fx7"};
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(one.at(i, 0).nameEquals(expected[i])) << i;
    // The block reached the plug-in as sent.
    AM_GridStructure sent;
    // The sent bytes are copied into a structure of the right type, because the buffer holds them
    // as raw data.
    std::memcpy(&sent, one.vi.block.data(), sizeof sent);
    EXPECT_TRUE(sent.cells[5][0].nameEquals("Fx2"));
}

TEST(AM_View_Grid, ASameCellTakesItsInputFromItsNewColumn) {
    Rig r;
    r.apply(GridBuilder(4, 4).cell(0, 1, "Delay", A | AM_View_Grid::kSame | 0x200u));
    r.drag(Rig::centre(0, 1, 4, 4), Rig::centre(0, 3, 4, 4));
    // The cell follows its own column, so moving from column 1 to column 3 changes its input from
    // 0x200 to 0x100 << 3 = 0x800. The flag itself must survive the move, so that the next one
    // works the same way.
    EXPECT_EQ(r.at(0, 3).flags & AM_View_Grid::kInputMask, 0x800u);
    EXPECT_TRUE(r.at(0, 3).flags & AM_View_Grid::kSame);
}

TEST(AM_View_Grid, TheCellMenuAndItsCommands) {
    Rig r;
    r.apply(GridBuilder(3, 4)
                .cell(1, 1, "Comp", A | AM_View_Grid::kHasSideChain | 0x200u)
                .cell(0, 0, "Amp", A | AM_View_Grid::kFixed));
    const AM_Point comp = Rig::centre(1, 1, 3, 4);
    r.grid->mouseDown(comp.x, comp.y, 2u);
    const std::vector<std::string> texts = r.menuTexts();
    const std::vector<std::string> wanted{"Input 1", "Input 2",     "Input 3",     "same",
                                          "-",       "SideChain 1", "SideChain 2", "SideChain 3",
                                          "-",       "active",      "-",           "remove"};
    // Other entries may stand before the cell's own, so the wanted texts are compared with the end
    // of the menu. The length check has to come first, since a shorter menu would put the start of
    // the comparison before its beginning.
    ASSERT_GE(texts.size(), wanted.size());
    EXPECT_TRUE(
        std::equal(wanted.begin(), wanted.end(), texts.end() - static_cast<std::ptrdiff_t>(wanted.size())));
    // The block has three columns, so a fourth input must not be offered.
    EXPECT_FALSE(texts.size() > 4 && std::find(texts.begin(), texts.end(), "Input 4") != texts.end());
    const AM_ViewMenuItem* input2 = r.menuItem("Input 2");
    ASSERT_NE(input2, nullptr);
    EXPECT_TRUE(input2->flags & AM_ViewMenuItem::kChecked);
    // Menu items carry a pointer to their cell, and the command hands it back to the grid.
    void* cell = input2->data;

    struct Command {
        int index;
        std::uint32_t set, clear;
    };
    // The commands build on each other, so their order matters. Inputs count from 0, so index 2 is
    // the third input, 0x400, and replaces 0x200. Side chains count from 50: 50 sets 0x4000 and 52
    // sets 0x4000 << 2 = 0x10000. Index 11 toggles active, so it appears twice. Index 10 removes
    // the cell and comes last.
    const Command commands[] = {
        {2, 0x400u, 0x200u | AM_View_Grid::kSame},
        {3, 0x200u | AM_View_Grid::kSame, 0x400u}, // "same": the pressed cell's column
        {50, 0x4000u, 0x10000u},
        {52, 0x10000u, 0x4000u},
        {11, 0, A},
        {11, A, 0},
        {10, AM_View_Grid::kUnplaced, A},
    };
    for (const Command& c : commands) {
        // Each command gets its own press first, because "same" depends on the pressed cell.
        r.grid->mouseDown(comp.x, comp.y, 2u);
        // The index sits in the upper 16 bits above the kind 5, so index 2 becomes 2 << 16 | 5 =
        // 131077.
        r.grid->handleEditCommand(0, 0, 0, true, (static_cast<std::uint32_t>(c.index) << 16) | 5u, cell);
        const std::uint32_t flags = r.at(1, 1).flags;
        EXPECT_EQ(flags & c.set, c.set) << c.index;
        EXPECT_EQ(flags & c.clear, 0u) << c.index;
    }

    // A fixed cell offers no "remove".
    const AM_Point amp = Rig::centre(0, 0, 3, 4);
    r.grid->mouseDown(amp.x, amp.y, 2u);
    const std::vector<std::string> fixed = r.menuTexts();
    EXPECT_EQ(std::find(fixed.begin(), fixed.end(), "remove"), fixed.end());
    EXPECT_EQ(std::find(fixed.begin(), fixed.end(), "SideChain 1"), fixed.end());
}

TEST(AM_View_Grid, ThePlacementMenuListsUnplacedModulesByNumberAndPlacingSwaps) {
    Rig r;
    // Chorus has the lower number but is added second, so the expected order is not the order of
    // adding.
    r.vi.addModule("Reverb", 7);
    r.vi.addModule("Chorus", 3);
    r.apply(GridBuilder(2, 4)
                .cell(3, 1, "Reverb", AM_View_Grid::kUnplaced)
                .cell(3, 0, "Chorus", AM_View_Grid::kUnplaced)
                .cell(2, 0, "Ghost", AM_View_Grid::kUnplaced)); // unknown to the plug-in
    const AM_Point empty = Rig::centre(1, 1, 2, 4);
    // A press with button value 0 on an unnamed cell opens the placement menu, where the cell menu
    // above needed 2.
    r.grid->mouseDown(empty.x, empty.y, 0);
    const std::vector<std::string> texts = r.menuTexts();
    const auto chorus = std::find(texts.begin(), texts.end(), "Chorus");
    const auto reverb = std::find(texts.begin(), texts.end(), "Reverb");
    ASSERT_NE(chorus, texts.end());
    ASSERT_NE(reverb, texts.end());
    EXPECT_LT(chorus, reverb);
    EXPECT_EQ(std::find(texts.begin(), texts.end(), "Ghost"), texts.end());
    const AM_ViewMenuItem* item = r.menuItem("Reverb");
    // Placement indices start at 100 and count cells row by row: row 1, column 1 of a 2-column
    // grid is 100 + 1 * 2 + 1 = 103. The item's value names the target cell.
    EXPECT_EQ(static_cast<std::uint32_t>(item->value), ((100u + 1u * 2u + 1u) << 16) | 5u);
    r.grid->handleEditCommand(0, 0, 0, true, static_cast<std::uint32_t>(item->value), item->data);
    EXPECT_TRUE(r.at(1, 1).nameEquals("Reverb"));
    // Placing clears the unplaced flag, turns the module on and gives it the input of its new
    // column, 0x200 for column 1.
    EXPECT_EQ(r.at(1, 1).flags & (A | AM_View_Grid::kUnplaced | AM_View_Grid::kInputMask), A | 0x200u);
    // The module leaves its old cell, so it cannot appear in the grid twice.
    EXPECT_FALSE(r.at(3, 1).isNamed());
    EXPECT_STREQ(r.grid->getSelectedName(), "Reverb");
    EXPECT_TRUE(r.grid->shown.at("Reverb"));
}

TEST(AM_View_Grid, SelectingAModuleSwitchesAPaneWithThatLayer) {
    Rig r;
    // The pane's layers 1 and 2 carry the names of the two modules. The grid is not coupled to the
    // pane here, so the match is by layer name.
    r.script("COLOUR name='Hi' rgba='ff0000ff'\n"
             "CONTROL type='Pane' name='Pages' bounds='200 0 100 100' parent='root'\n"
             "PROPERTY control='Pages' name='colours' id='2' value='Hi'\n"
             "PROPERTY control='Pages' name='layer' id='0' value='Main'\n"
             "PROPERTY control='Pages' name='layer' id='1' value='Delay'\n"
             "PROPERTY control='Pages' name='layer' id='2' value='Reverb'\n");
    AM_ViewControl* pages = r.find("Pages");
    r.apply(GridBuilder(2, 4).cell(0, 0, "Delay", A | 0x100u).cell(0, 1, "Reverb", A | 0x200u));
    const AM_Point delay = Rig::centre(0, 0, 2, 4), reverb = Rig::centre(0, 1, 2, 4);
    // A press and release on the same spot selects the module without moving it.
    r.grid->mouseDown(delay.x, delay.y, 0);
    r.grid->mouseUp(delay.x, delay.y, 0);
    EXPECT_EQ(pages->getCurrentLayer(), 1);
    r.grid->mouseDown(reverb.x, reverb.y, 0);
    r.grid->mouseUp(reverb.x, reverb.y, 0);
    EXPECT_EQ(pages->getCurrentLayer(), 2);
    EXPECT_STREQ(r.grid->getSelectedName(), "Reverb");
}

// A grid drawn alone into its own context with white lines on black.
struct Drawn {
    explicit Drawn(Rig& r) : context(200, 320) {
        r.script("COLOUR name='GridBack' rgba='000000ff'\n"
                 "COLOUR name='GridLine' rgba='ffffffff'\n");
        r.grid->setColour(r.manager->findColour("GridBack"), AM_View_Grid::kBackground);
        r.grid->setColour(r.manager->findColour("GridLine"), AM_View_Grid::kLine);
        r.grid->paint(context);
    }
    // The lines are white on black, so the lowest byte alone tells how strongly a line covers the
    // pixel.
    int brightness(int x, int y) const {
        return static_cast<int>(context.getPixels()[y * context.getRowLength() + x] & 0xFFu);
    }
    AM_AGG_Context context;
};

TEST(AM_View_Grid, SignalLinesAreStraightInAColumnAndCurvedAcrossColumns) {
    Rig r;
    // Cells are 50 by 20, so column 1 is centred on x 75. The lines leave 3 above a cell's lower
    // edge, 20 - 3 = 17, and end 3 inside the next one, 60 + 3 = 63.
    r.apply(GridBuilder(4, 16)
                .cell(0, 1, "Src", A | 0x200u)
                .cell(3, 1, "Dst", A | 0x200u) // straight from (75, 17) to (75, 63)
                .cell(0, 0, "Left", A | 0x100u)
                .cell(3, 2, "Cross", A | 0x100u)); // from (25, 17) to (125, 63)
    Drawn d(r);
    // A line centred on x 75 spreads over pixels 74 and 75, so the brighter of the two is taken.
    EXPECT_GT(std::max(d.brightness(74, 40), d.brightness(75, 40)), 0x60);
    EXPECT_EQ(d.brightness(65, 40), 0);
    // A quarter along, the straight path would pass (55, 31); the curve runs near x 41.
    EXPECT_LT(d.brightness(55, 31), 0x20);
    int lit = 0;
    // The brightest pixel of a span is used, so the test does not depend on the exact place where
    // the curve crosses this row.
    for (int x = 34; x <= 48; ++x)
        lit = std::max(lit, d.brightness(x, 31));
    EXPECT_GT(lit, 0x40);
    // Every column's output runs from its lowest active cell to the bottom edge.
    EXPECT_GT(std::max(d.brightness(124, 300), d.brightness(125, 300)), 0x60);
    ktest::writePng("grid-signals", d.context);
}

TEST(AM_View_Grid, TheClientPaneComesFromTheScriptAndLeavesWhenDeleted) {
    Rig r;
    // The pane is created before the grid's property is read, because the name is looked up at
    // that moment; an unknown name is logged, as the NoRack case below shows.
    r.script("CONTROL type='Pane' name='Fx' bounds='200 0 100 100' parent='root'\n"
             "CONTROL type='Grid' name='Grid2' bounds='0 0 200 320' parent='root'\n"
             "PROPERTY control='Grid2' name='clientPane' id='1' value='Fx'\n");
    auto* grid = r.find<AM_View_Grid>("Grid2");
    AM_ViewControl* fx = r.find("Fx");
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->getClientPane(), fx);
    char* text = nullptr;
    std::size_t size = 0;
    std::FILE* stream = open_memstream(&text, &size);
    grid->writeProperties(stream);
    // The stream has to be closed before text and size are read, since open_memstream settles them
    // on a flush or close. The buffer then belongs to the caller, hence the free below.
    std::fclose(stream);
    EXPECT_NE(std::string(text, size).find("PROPERTY control='Grid2' name='clientPane' id='1' value='Fx'"),
              std::string::npos);
    std::free(text);
    ktest::LogCapture log;
    grid->readProperty("clientRack", 1, "NoRack");
    EXPECT_TRUE(log.contains("WOOOPS... Grid2 wants clientpane NoRack, but it doesn't exist...\n"));
    fx->dispose(true, false);
    fx->unlinkFromTree();
    delete fx;
    // The grid holds a plain pointer to the pane, so it has to drop it when the pane goes;
    // otherwise it would point at freed memory.
    EXPECT_EQ(grid->getClientPane(), nullptr);
}

TEST(AM_View_Grid, TheEditMenuCouplesAPaneAndAnEmptyItemUncouples) {
    Rig r;
    r.script("CONTROL type='Pane' name='Fx' bounds='200 0 100 100' parent='root'\n"
             "PROPERTY control='Fx' name='layer' id='0' value='a'\n"
             "PROPERTY control='Fx' name='layer' id='1' value='b'\n");
    AM_ViewControl* fx = r.find("Fx");
    r.grid->buildEditMenu(0, 0, true);
    const std::vector<std::string> texts = r.menuTexts();
    for (const char* t : {"Attach Rack", "Attach Pane", "Fx"})
        EXPECT_NE(std::find(texts.begin(), texts.end(), t), texts.end()) << t;
    const AM_ViewMenuItem* item = r.menuItem("Fx");
    ASSERT_NE(item, nullptr);
    // The item's own value and data are sent back unchanged, just as a choice from the menu would
    // deliver them.
    r.grid->handleEditCommand(0, 0, AM_ViewControl::kEditMenuContext, true,
                              static_cast<std::uint32_t>(item->value), item->data);
    EXPECT_EQ(r.grid->getClientPane(), fx);
    // The same kind of command with no control attached clears the coupling.
    r.grid->handleEditCommand(0, 0, AM_ViewControl::kEditMenuContext, true, 16u, nullptr);
    EXPECT_EQ(r.grid->getClientPane(), nullptr);
    // Commands the grid does not know only clear the pressed cell.
    r.apply(GridBuilder(2, 4).cell(0, 0, "Amp", A));
    r.grid->handleEditCommand(0, 0, 0, true, (7u << 16) | 5u, const_cast<AM_GridCell*>(&r.at(0, 0)));
    EXPECT_EQ(r.at(0, 0).flags, A);
    // The data pointer is not a cell here, so the grid has to check it against its own cells
    // before it writes any flags through it.
    r.grid->handleEditCommand(0, 0, 0, true, (0u << 16) | 5u, &r); // not a cell of the grid
    EXPECT_EQ(r.at(0, 0).flags, A);
}

} // namespace gridtest
