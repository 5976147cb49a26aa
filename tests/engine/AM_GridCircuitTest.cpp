/*
 * Exercises a grid circuit that holds effect modules in named cells and runs the active ones in
 * order. The fixture builds a grid of one column and four rows, and tests change its layout
 * through single-cell calls, whole structure blocks or script methods. They then compare the
 * cells, the run order and the processed signal, which shows by its sum which modules ran. Many
 * cases feed in damaged or foreign layouts, which must be repaired or refused. The last test
 * changes the layout on one thread while another refreshes and processes.
 */
#include "engine/AM_GridCircuit.h"

#include "CircuitRig.h"
#include "engine/AM_AudioObjectMethod.h"
#include "engine/AM_IModuleDirectory.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

using ktest::CircuitRig;
using ktest::SignalModule;
namespace F = AM_GridCellFlag;

namespace {

// A grid with four effects that each add their number to the signal they read.
class Grid : public ::testing::Test {
protected:
    void SetUp() override {
        grid = rig.setRoot(new AM_GridCircuit(&rig.owner));
        // The part before the colon is the name a cell stores and a layout uses to find its
        // module, so "Dly1: Delay" is matched as "Dly1".
        const char* names[] = {"Dly1: Delay", "Rev1: Reverb", "Pha1: Phaser", "Dst1: Dist"};
        for (int i = 0; i < 4; ++i) {
            fx[i] = new SignalModule(&rig.owner, names[i], 2, static_cast<float>(i + 1));
            grid->add(fx[i]);
        }
        rig.engage();
        for (auto* m : fx)
            m->gain() = 1.0f;
    }
    // With an input of 0, the output is the sum of the numbers of the modules that ran: the first
    // two alone give 1 + 2 = 3.
    void run() {
        rig.refresh();
        rig.chunk(0.0f);
    }
    const AM_GridCell& cell(int row, int column) { return grid->parameterCopy().cells[row][column]; }
    // The entries are module indices in running order, not rows, so a module keeps its number here
    // wherever its cell is moved.
    std::vector<int> order() {
        std::vector<int> out;
        for (int i = 0; i < grid->getRunOrderLength(); ++i)
            out.push_back(grid->getRunOrderEntry(i));
        return out;
    }
    // Hands over the layout as a raw block with its byte size, which puts it through the checks
    // and repairs that the tests below look for.
    void apply(const AM_GridStructure& s) {
        std::int32_t index = grid->structureParameterIndex();
        grid->setParameterComplex(index, &s, static_cast<std::int32_t>(sizeof s));
    }

    CircuitRig rig;
    AM_GridCircuit* grid = nullptr;
    SignalModule* fx[4] = {};
};

} // namespace

TEST_F(Grid, ModulesArePlacedInColumnZeroWithOnlyTheFirstOn) {
    // The layout and the bypass switch come first, followed by one state per module, so module 1
    // has parameter index 2 and module 4 has index 5.
    EXPECT_EQ(grid->numParameters, 2 + 4);
    EXPECT_EQ(grid->currentLayout().cells[0][1].nameText(), "Rev1"); // where add put it
    const char* expected[] = {"Dly1", "Rev1", "Pha1", "Dst1"};
    for (int r = 0; r < 4; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(cell(r, 0).nameText(), expected[r]);
        EXPECT_TRUE(cell(r, 0).flags & F::kPlaced);
        EXPECT_TRUE(cell(r, 0).flags & F::kModuleFlag8);
        EXPECT_EQ((cell(r, 0).flags & F::kOn) != 0, r == 0);
    }
    EXPECT_EQ(order(), std::vector<int>({0}));
    run();
    EXPECT_EQ(fx[0]->runs, 1);
    EXPECT_EQ(fx[1]->runs, 0);
    EXPECT_EQ(rig.context.work[0][0], 1.0f);
    EXPECT_EQ(grid->moduleState(0), 1.0f);
    EXPECT_EQ(grid->moduleState(1), 0.0f);
    EXPECT_STREQ(grid->getParameterInfo(2)->shortName, "M1");
    EXPECT_STREQ(grid->getParameterInfo(5)->longName, "Module 4 State");
    EXPECT_EQ(grid->getParameterInfo(5)->revision, 8550u);
}

TEST_F(Grid, StructureBlockRoundTripsByteForByte) {
    std::int32_t size = 0;
    const void* data = grid->getParameterData(grid->structureParameterIndex(), &size);
    // Three 32-bit words of header make 12 bytes, and 16 rows of 4 cells, each with 8 bytes of
    // name and 4 of flags, make 768. The block has this size however small the grid in use is.
    ASSERT_EQ(size, 780);
    // Taken as a copy, so the comparison does not depend on the returned memory staying the same
    // across the call that sets it.
    std::vector<unsigned char> before(static_cast<const unsigned char*>(data),
                                      static_cast<const unsigned char*>(data) + size);
    std::int32_t index = grid->structureParameterIndex();
    grid->setParameterComplex(index, before.data(), size);
    const void* after = grid->getParameterData(grid->structureParameterIndex(), &size);
    EXPECT_EQ(std::memcmp(after, before.data(), before.size()), 0);
}

TEST_F(Grid, ACellNamingNoModuleLeavesItsPlaceToAModuleFromOutside) {
    AM_GridStructure s = grid->currentLayout();
    for (auto& row : s.cells)
        for (auto& c : row)
            c.clear();
    s.cells[0][0].setName("Dly1");
    s.cells[1][0].setName("Pha1");
    s.cells[2][0].setName("Nope"); // a module this grid does not have
    s.cells[3][0].setName("Rev1");
    s.cells[0][1].setName("Dst1"); // outside the one column
    apply(s);
    // The unknown name gives up row 2, the only free place in the column, and Dst1 moves there
    // from column 1.
    EXPECT_EQ(cell(2, 0).nameText(), "Dst1");
    EXPECT_FALSE(cell(0, 1).isNamed());

    // The layout as stored reads back unchanged, as a saved preset would.
    std::int32_t size = 0;
    const auto* data =
        static_cast<const unsigned char*>(grid->getParameterData(grid->structureParameterIndex(), &size));
    const std::vector<unsigned char> held(data, data + size);
    std::int32_t index = grid->structureParameterIndex();
    grid->setParameterComplex(index, held.data(), size);
    data = static_cast<const unsigned char*>(grid->getParameterData(grid->structureParameterIndex(), &size));
    EXPECT_EQ(std::vector<unsigned char>(data, data + size), held);
}

TEST_F(Grid, SerialChainRunsTopToBottomWithInputSelectors) {
    // Each module already sits in its own row, so these calls move nothing and only switch the
    // cells on. The column comes first and the row second.
    for (int m = 0; m < 4; ++m)
        grid->setCell(0, m, fx[m]->moduleIndex, 0, 0, 1);
    EXPECT_EQ(order(), std::vector<int>({0, 1, 2, 3}));
    run();
    EXPECT_EQ(rig.context.work[0][10], 1.0f + 2.0f + 3.0f + 4.0f);
    EXPECT_EQ(fx[1]->resets, 1); // switched on: reset before it first runs
}

// The first call is valid and switches the cell on, so that the refused one has something to undo.
// A bad argument does not leave the cell as it was: the module keeps its place but stops running,
// and a flag records that it was switched off.
TEST_F(Grid, InvalidSetCellSwitchesTheCellOff) {
    grid->setCell(0, 1, fx[1]->moduleIndex, 0, 0, 1);
    ASSERT_TRUE(cell(1, 0).flags & F::kOn);
    grid->setCell(0, 1, fx[1]->moduleIndex, 0, 4, 1); // side-chain column 4
    EXPECT_FALSE(cell(1, 0).flags & F::kOn);
    EXPECT_TRUE(cell(1, 0).flags & F::kSwitchedOff);
    EXPECT_EQ(cell(1, 0).nameText(), "Rev1"); // not moved
    EXPECT_EQ(order(), std::vector<int>({0}));
}

// Dst1, pushed out of the bottom row, takes the cell Dly1 left and stays off. Dly1 stays on, and
// the run order is still {0} because it lists modules, not rows.
TEST_F(Grid, SetCellMovesAModuleAndSwapsCells) {
    grid->setCell(0, 3, fx[0]->moduleIndex, 0, 0, 1); // Dly1 to the bottom row
    EXPECT_EQ(cell(3, 0).nameText(), "Dly1");
    EXPECT_EQ(cell(0, 0).nameText(), "Dst1");
    EXPECT_FALSE(cell(0, 0).flags & F::kOn);
    EXPECT_EQ(order(), std::vector<int>({0}));
}

// Both modules are on beforehand and would add up to 3, so a result of 0 shows that neither ran.
TEST_F(Grid, ClearGridSwitchesEverythingOffAndSilencesTheGrid) {
    grid->setCell(0, 1, fx[1]->moduleIndex, 0, 0, 1);
    grid->clearGrid();
    EXPECT_TRUE(order().empty());
    run();
    EXPECT_EQ(fx[0]->runs + fx[1]->runs, 0);
    EXPECT_EQ(rig.context.work[0][0], 0.0f);
    EXPECT_EQ(grid->moduleState(0), 0.0f);
}

TEST_F(Grid, DuplicateNamesKeepTheCellFurtherLeftOrHigherUp) {
    AM_GridStructure s = grid->parameterCopy();
    s.cells[2][0] = s.cells[0][0]; // Dly1 twice in column 0: the upper survives
    // The copy is on as well, so being off cannot be the reason it loses. It also overwrites Pha1,
    // which is then missing from the layout.
    s.cells[2][0].flags |= F::kOn;
    apply(s);
    EXPECT_EQ(cell(0, 0).nameText(), "Dly1");
    EXPECT_NE(cell(2, 0).nameText(), "Dly1");
    int count = 0;
    for (auto& row : grid->parameterCopy().cells)
        for (auto& c : row)
            count += c.nameText() == "Dly1";
    EXPECT_EQ(count, 1);
}

TEST_F(Grid, ModulesMissingFromALayoutComeBackSwitchedOff) {
    AM_GridStructure s = AM_GridStructure::empty();
    s.cells[0][0].setName("Rev1");
    s.cells[0][0].flags = F::kOn | F::kPlaced | 0x100;
    s.cells[1][0].setName("Nobody"); // names no module: dropped
    s.cells[1][0].flags = F::kOn;
    apply(s);
    // Rev1 is module 1 although it now sits in row 0.
    EXPECT_EQ(order(), std::vector<int>({1}));
    int found = 0;
    for (auto& row : grid->parameterCopy().cells)
        for (auto& c : row) {
            if (c.nameText() == "Nobody") ADD_FAILURE() << "unknown name kept";
            if (c.nameText() == "Dly1" || c.nameText() == "Pha1" || c.nameText() == "Dst1") {
                ++found;
                EXPECT_FALSE(c.flags & F::kOn);
            }
        }
    // These three and Rev1 fill the four cells, so no module is lost through a layout that omits
    // it.
    EXPECT_EQ(found, 3);
    run();
    EXPECT_EQ(fx[0]->runs, 0);
    EXPECT_EQ(fx[1]->runs, 1);
}

TEST_F(Grid, NamesFromPresetDataEndAtTheirFirstZeroByte) {
    // A writer may leave bytes after the name's terminating zero: the name is still "Rev1".
    AM_GridStructure s = grid->parameterCopy();
    // Rev1 goes to the top and Dly1, switched off below, to row 1, so a run order of {1} can only
    // come from the name with stray bytes being recognised.
    std::swap(s.cells[0][0], s.cells[1][0]);
    const char raw[8] = {'R', 'e', 'v', '1', '\0', 0x7f, 0x7f, 0x7f};
    std::memcpy(s.cells[0][0].name, raw, sizeof raw);
    s.cells[0][0].flags |= F::kOn;
    s.cells[1][0].flags &= ~F::kOn;
    s.cells[3][0] = s.cells[0][0]; // a duplicate with other trailing bytes
    // The two names now differ in byte 6, after the zero. A comparison of all eight bytes would
    // take them for different modules and miss the duplicate.
    s.cells[3][0].name[6] = 0x11;
    s.cells[3][0].flags &= ~F::kOn;
    apply(s);
    EXPECT_EQ(order(), std::vector<int>({1}));
    EXPECT_EQ(cell(0, 0).nameText(), "Rev1");
    EXPECT_TRUE(cell(0, 0).flags & F::kOn);
    int copies = 0;
    for (auto& row : grid->parameterCopy().cells)
        for (auto& c : row)
            copies += c.nameText() == "Rev1" ? 1 : 0;
    EXPECT_EQ(copies, 1);
    EXPECT_EQ(cell(3, 0).nameText(), "Dst1"); // put back where the duplicate was
}

TEST_F(Grid, CellsOutsideTheGridAreMovedInAndSwitchedOff) {
    ktest::LogCapture log;
    AM_GridStructure s = grid->parameterCopy();
    // Row 6, column 2 is valid storage because the block holds 16 by 4 cells whatever the grid's
    // size, yet it lies outside the part this grid uses.
    std::swap(s.cells[1][0], s.cells[6][2]); // Rev1 far outside 1 column x 4 rows
    s.cells[6][2].flags |= F::kOn;
    apply(s);
    bool inside = false;
    for (int r = 0; r < 4; ++r)
        if (cell(r, 0).nameText() == "Rev1") {
            inside = true;
            // The module is rescued but not left running, since the layout never gave it a working
            // place inside the grid.
            EXPECT_FALSE(cell(r, 0).flags & F::kOn);
        }
    EXPECT_TRUE(inside);
    EXPECT_FALSE(cell(6, 2).isNamed());
    EXPECT_EQ(order(), std::vector<int>({0})); // Rev1 does not run
    EXPECT_NE(log.joined().find("outside the grid was on"), std::string::npos);
}

TEST_F(Grid, RefusedLayoutsChangeNothing) {
    // Switching on a second module makes the layout differ from the one set up at the start, so a
    // refusal that fell back to that one would be noticed.
    grid->setCell(0, 1, fx[1]->moduleIndex, 0, 0, 1);
    const AM_GridStructure good = grid->parameterCopy();
    struct Case {
        const char* what;
        std::uint32_t tag, columns, rows;
        const char* message;
    };
    // Each case has a single wrong field, which ties each message to its own check. 17 and 5 are
    // one past the limits of 16 rows and 4 columns.
    const Case cases[] = {
        {"too many rows", AM_GridStructure::kTag, 1, 17, "wtf myStructure.GridRows > 16!"},
        {"too many columns", AM_GridStructure::kTag, 5, 4, "wtf myStructure.GridChannels > 4!"},
        {"unknown tag", 0x58585858, 1, 4, "ERROR: Grid Structure with unknown tag"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new capture for each case keeps a message from an earlier one from satisfying the
        // search.
        ktest::LogCapture log;
        AM_GridStructure bad = AM_GridStructure::empty();
        bad.tag = c.tag;
        bad.gridChannels = c.columns;
        bad.gridRows = c.rows;
        apply(bad);
        EXPECT_NE(log.joined().find(c.message), std::string::npos);
        EXPECT_EQ(order(), std::vector<int>({0, 1}));
        // The whole block is compared, so a refused layout may not alter even a flag or a header
        // word.
        EXPECT_EQ(std::memcmp(&grid->parameterCopy(), &good, sizeof good), 0);
        run();
        EXPECT_EQ(rig.context.work[0][0], 3.0f);
    }
    ktest::LogCapture log;
    std::int32_t index = grid->structureParameterIndex();
    grid->setParameterComplex(index, &good, 100); // short block
    EXPECT_NE(log.joined().find("refusing a Grid Structure of 100 bytes"), std::string::npos);
}

TEST_F(Grid, BlockInTheOtherByteOrderIsConverted) {
    AM_GridStructure s = grid->parameterCopy();
    s.cells[1][0].flags |= F::kOn;
    // Only the 32-bit words are swapped; names are plain bytes and read the same in either order.
    // Left unconverted, a row count of 4 would read as 67108864 and break the row limit.
    s.tag = AM_GridStructure::kSwappedTag;
    s.gridChannels = __builtin_bswap32(s.gridChannels);
    s.gridRows = __builtin_bswap32(s.gridRows);
    for (auto& row : s.cells)
        for (auto& c : row)
            c.flags = __builtin_bswap32(c.flags);
    apply(s);
    EXPECT_EQ(grid->parameterCopy().tag, AM_GridStructure::kTag);
    EXPECT_EQ(grid->parameterCopy().gridRows, 4u);
    EXPECT_EQ(order(), std::vector<int>({0, 1}));
}

TEST_F(Grid, BypassLeavesTheChannelsUntouched) {
    grid->setCell(0, 1, fx[1]->moduleIndex, 0, 0, 1);
    rig.set(grid, grid->structureParameterIndex() + 1, 1.0f);
    rig.refresh();
    // If the two active modules ran, they would turn 0.25 into 3.25. Unlike a cleared grid, a
    // bypassed one keeps its layout and passes its input through.
    rig.chunk(0.25f);
    EXPECT_EQ(fx[0]->runs + fx[1]->runs, 0);
    for (auto& row : rig.context.work)
        EXPECT_EQ(row[17], 0.25f);
    const AM_NameSlot* names = nullptr;
    ASSERT_EQ(grid->getParameterValueNames(grid->structureParameterIndex() + 1, names), 2);
    EXPECT_STREQ(names[1], "Bypass");
}

TEST_F(Grid, ResetToDefaultRestoresThePreparedLayoutWithTheFirstCellOff) {
    // Moves Dst1 into row 2, so finding Pha1 there again shows that the places were restored and
    // not just the flags.
    grid->setCell(0, 2, fx[3]->moduleIndex, 0, 0, 1);
    // The bypass parameter is not handled by this reset, which reports so by returning false.
    EXPECT_FALSE(grid->resetParameterToDefault(grid->structureParameterIndex() + 1));
    ASSERT_TRUE(grid->resetParameterToDefault(grid->structureParameterIndex()));
    EXPECT_EQ(cell(2, 0).nameText(), "Pha1");
    EXPECT_FALSE(cell(0, 0).flags & F::kOn);
    EXPECT_TRUE(order().empty());
}

TEST_F(Grid, ScriptMethodsSetCellsAndClearTheGrid) {
    ktest::LogCapture log;
    EXPECT_EQ(grid->getMethod("nothing"), nullptr);
    // The test takes ownership of each method object it asks for, while an unknown name yields
    // null.
    std::unique_ptr<AM_ScriptMethod> set(grid->getMethod("setCell"));
    std::unique_ptr<AM_ScriptMethod> clear(grid->getMethod("clear"));
    ASSERT_TRUE(set && clear);
    auto* method = static_cast<AM_AudioObjectMethod*>(set.get());
    EXPECT_STREQ(method->argumentTypes, "IIIIII");
    EXPECT_EQ(method->argumentCount, 6);
    EXPECT_EQ(method->targetCount, 1);
    // After the first value come column 0, row 2 and the module index, in the order setCell takes
    // them. No value says on or off, yet the cell ends up on.
    const std::int32_t args[] = {99, 0, 2, fx[2]->moduleIndex, 0, 0};
    std::memcpy(method->arguments, args, sizeof args);
    method->targetNumber = 5; // clamped to the one target
    EXPECT_EQ(set->call(), 1);
    EXPECT_TRUE(cell(2, 0).flags & F::kOn);
    EXPECT_EQ(order(), std::vector<int>({0, 2}));
    EXPECT_EQ(clear->call(), 1);
    EXPECT_TRUE(order().empty());
    EXPECT_EQ(set->callFloat(), 0.0f);
    EXPECT_EQ(static_cast<AM_AudioObjectMethod*>(clear.get())->argumentCount, 1);
    const std::string text = log.joined();
    EXPECT_NE(text.find("okay, let's do GridSetCell()"), std::string::npos);
    EXPECT_NE(text.find("okay, let's do GridClearCells()"), std::string::npos);
    EXPECT_NE(text.find("GridSetCell::callFloat"), std::string::npos);
}

TEST_F(Grid, MarkSinglesFlagsNamesEndingInOneWithoutATwin) {
    // All four names end in 1 and no other module shares their stem, so every cell must be
    // flagged.
    grid->markSingles();
    for (int r = 0; r < 4; ++r)
        EXPECT_TRUE(cell(r, 0).flags & F::kSingle) << r;
}

// Layout changes from another thread while the audio thread refreshes and runs: every run order
// it sees is one of the two layouts, never a mixture.
// Named for the "tsan" label, which runs the *Threads suites under ThreadSanitizer.
using GridThreads = Grid;

TEST_F(GridThreads, AudioThreadNeverSeesAHalfBuiltRunOrder) {
    // Starts with all four modules on, so that the first change made by the editor thread is a
    // real one.
    for (int m = 0; m < 4; ++m)
        grid->setCell(0, m, fx[m]->moduleIndex, 0, 0, 1);
    std::atomic<bool> stop{false};
    std::thread editor([&] {
        for (int i = 0; i < 300; ++i) {
            // The row comes first here, unlike in setCell. Each call is a change of its own: from
            // {0, 1, 2, 3}, switching off row 1 gives {0, 2, 3} and row 3 then {0, 2}; switching
            // them on again passes through {0, 1, 2}. Those four orders are the valid ones below.
            grid->setCellActive(1, 0, i & 1);
            grid->setCellActive(3, 0, i & 1);
        }
        stop = true;
    });
    int bad = 0, chunks = 0;
    // Runs at least 10 chunks even if the editor thread finishes before this loop gets going.
    while (!stop.load() || chunks < 10) {
        rig.refresh();
        AM_CircuitObject::SharedState* s = grid->getCircuitState();
        std::vector<int> seen(s->runOrder, s->runOrder + s->runOrderLength);
        const bool valid = seen == std::vector<int>({0, 1, 2, 3}) || seen == std::vector<int>({0, 2}) ||
                           seen == std::vector<int>({0, 1, 2}) || seen == std::vector<int>({0, 2, 3});
        // Counted and checked after the join: a fatal assertion here would leave the function with
        // the thread still joinable, and its destructor would end the program.
        bad += valid ? 0 : 1;
        rig.chunk(0.0f);
        ++chunks;
    }
    editor.join();
    EXPECT_EQ(bad, 0);
}
