// The palette's layout against the test client: the grid placement rule, column counts, group
// flow and heading stretch, empty groups, headings off, spans wider than the grid, the per-tick
// animation, and painting (pixels and palette.png).
#include "PaletteTestRig.h"

#include "controls/LabelRig.h"
#include "graphics/PngWriter.h"
#include "patching/AM_PaletteGrid.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>

using palettetest::PaletteTestRig;

namespace {

// A row of the placement table. The test walks spans and reads places at the same index, so places
// needs at least as many entries as spans.
struct PaletteGridCase {
    const char* what;
    int columns, block;
    std::vector<std::pair<int, int>> spans;  // cx, cy per cell
    std::vector<std::pair<int, int>> places; // column, row per cell
};

// Reads a pixel by row times width plus column, without a bounds check, so the caller must stay
// inside the context. The result is laid out as alpha, red, green, blue, while the AM_Colour
// values in these tests put alpha last: colour 0xff0000ff reads back as 0xffff0000.
uint32_t paletteTestPixel(const AM_AGG_Context& c, int x, int y) {
    return c.getPixels()[y * c.getWidth() + x];
}

} // namespace

// Cells go down a block of rows before moving right. With 3 columns and block 2, six single cells
// fill rows 0 and 1 as three column pairs, and the seventh opens the next block at column 0, row
// 2. In the last case the 1x2 cell fills column 0, the two short ones stack in column 1, and the
// 2x2 cell takes columns 2 and 3.
TEST(PaletteGrid, PlacesCellsByTheBlockRule) {
    const PaletteGridCase cases[] = {
        {"block 1 fills rows left to right",
         3,
         1,
         {{1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}},
         {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}}},
        {"block 2 fills column pairs",
         3,
         2,
         {{1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}},
         {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}, {2, 1}, {0, 2}}},
        {"a span wider than the grid takes the whole row", 3, 1, {{5, 1}, {1, 1}}, {{0, 0}, {0, 1}}},
        {"a tall cell beside short ones",
         4,
         2,
         {{1, 2}, {1, 1}, {1, 1}, {2, 2}},
         {{0, 0}, {1, 0}, {1, 1}, {2, 0}}},
    };
    for (const PaletteGridCase& c : cases) {
        // A fresh grid per case, because place() remembers the cells already taken.
        PaletteGrid grid(c.columns);
        for (std::size_t i = 0; i < c.spans.size(); ++i) {
            // The order of calls matters: each place depends on the spans placed before it.
            const PaletteGrid::Place at = grid.place(c.spans[i].first, c.spans[i].second, c.block);
            EXPECT_EQ(at.column, c.places[i].first) << c.what << ", cell " << i;
            EXPECT_EQ(at.row, c.places[i].second) << c.what << ", cell " << i;
        }
    }
}

TEST(AM_View_Palette, ColumnCountNeverFallsBelowOne) {
    // A column takes 22 units, the 20 of the cell and a gap of 2. A width of 200 holds nine of
    // them (198) and 68 holds three (66); a width of 10 holds none, yet the count stays at 1 so
    // that the cells still have a column to go to.
    const std::pair<float, int> cases[] = {{10.0f, 1}, {22.0f, 1}, {46.0f, 2}, {68.0f, 3}, {200.0f, 9}};
    for (const auto& [width, columns] : cases) {
        PaletteTestRig r(width, 100.0f);
        EXPECT_EQ(r.palette->columnCount(), columns) << "width " << width;
    }
    PaletteTestRig narrow(10.0f, 300.0f);
    narrow.connect();
    // One column: the tools stack.
    EXPECT_FLOAT_EQ(narrow.palette->findItem(2)->targetY - narrow.palette->findItem(1)->targetY, 21.0f);
    EXPECT_FLOAT_EQ(narrow.palette->findItem(2)->targetX, narrow.palette->findItem(1)->targetX);
}

TEST(AM_View_Palette, GroupsFlowIntoLinesAndHeadingsStretch) {
    // The capture has to exist before connect(), since setting up the items writes the lines
    // checked below.
    ktest::LogCapture log;
    PaletteTestRig r;
    r.connect();
    EXPECT_TRUE(log.contains("AM_View_Palette::setupItems() 32 items in 4 groups"));
    EXPECT_TRUE(log.contains("Stray : g < 0 || g >= counts.size() - 7"));
    struct Expected {
        int32_t id;
        AM_Rect rect;
    };
    // Persistent palettes jump: the rectangles are the targets.
    const Expected cells[] = {
        {1, {10, 31, 20, 20}},    {8, {164, 31, 20, 20}},   {11, {10, 73, 20, 20}},
        {16, {120, 73, 20, 20}},  {21, {10, 115, 42, 20}},  {22, {54, 115, 20, 20}},
        {24, {98, 115, 20, 20}},  {31, {120, 115, 20, 20}}, {32, {120, 115, 20, 20}},
        {36, {142, 115, 20, 20}}, {39, {186, 115, 20, 20}},
    };
    for (const Expected& e : cells) {
        const PaletteItem* item = r.palette->findItem(e.id);
        ASSERT_NE(item, nullptr) << e.id;
        EXPECT_FLOAT_EQ(item->x, e.rect.x) << item->label;
        EXPECT_FLOAT_EQ(item->y, e.rect.y) << item->label;
        EXPECT_FLOAT_EQ(item->width, e.rect.width) << item->label;
        EXPECT_FLOAT_EQ(item->height, e.rect.height) << item->label;
    }
    // Headings: the first two lines hold one group each; the third line's first heading reaches
    // the folds, the last the right edge.
    const AM_Rect heads[] = {{10, 10, 200, 20}, {10, 52, 200, 20}, {10, 94, 110, 20}, {120, 94, 90, 20}};
    // The headings come first in getItems(), in group order, so the group number is also the
    // index.
    for (int g = 0; g < 4; ++g) {
        const PaletteItem& head = *r.palette->getItems()[static_cast<std::size_t>(g)];
        ASSERT_EQ(head.kind, PaletteItem::kGroupHead);
        EXPECT_EQ(PaletteTestRig::rectOf(head).x, heads[g].x) << head.label;
        EXPECT_EQ(PaletteTestRig::rectOf(head).y, heads[g].y) << head.label;
        EXPECT_EQ(head.width, heads[g].width) << head.label;
        EXPECT_TRUE(head.visible);
    }
    // Hidden items sink to the bottom row.
    EXPECT_FLOAT_EQ(r.palette->findItem(37)->y, 10.0f + 300.0f - 20.0f);
}

TEST(AM_View_Palette, AnEmptyGroupFadesItsHeadingAndTakesNoRoom) {
    PaletteTestRig r;
    r.connect();
    // The mask has a bit per group, counted from 0; clearing bit 1 switches off the second group
    // and leaves the others on.
    r.palette->setGroupMask(~(1u << 1)); // "Options" off
    // Lays the items out again under the new mask. The rig's palette is persistent, so the
    // positions read below have already jumped to their targets.
    r.palette->setupItems();
    const PaletteItem& optionsHead = *r.palette->getItems()[1];
    EXPECT_FALSE(optionsHead.visible);
    EXPECT_FALSE(optionsHead.enabled);
    EXPECT_FLOAT_EQ(r.palette->findItem(11)->targetY, 290.0f) << "its cells sink";
    // "Values" moves up to the second line, "Folds" beside it.
    EXPECT_FLOAT_EQ(r.palette->findItem(21)->y, 73.0f);
    EXPECT_FLOAT_EQ(r.palette->findItem(31)->x, 120.0f);
    EXPECT_FLOAT_EQ(r.palette->findItem(31)->y, 73.0f);

    // The same when every item of a group is hidden instead.
    PaletteTestRig hidden;
    // The client's items are changed before connect(), so that the first layout already finds the
    // group without a visible item.
    for (int32_t id = 11; id <= 16; ++id)
        hidden.client->find(id)->visible = false;
    hidden.connect();
    EXPECT_FALSE(hidden.palette->getItems()[1]->visible);
    EXPECT_FLOAT_EQ(hidden.palette->findItem(21)->y, 73.0f);
}

TEST(AM_View_Palette, HeadingsOffReserveNoRow) {
    PaletteTestRig r;
    r.palette->readProperty("Show Headings", 0, "NO");
    r.connect();
    EXPECT_FLOAT_EQ(r.palette->findItem(1)->y, 10.0f);
    // Without heading rows a line needs just its cells: 10 + 20 + 1 = 31 for the second group,
    // where headings would have put it at 73.
    EXPECT_FLOAT_EQ(r.palette->findItem(11)->y, 31.0f);
    // The heading of a shown group still sits at the group's top.
    EXPECT_TRUE(r.palette->getItems()[0]->visible);
    EXPECT_FLOAT_EQ(r.palette->getItems()[0]->y, 10.0f);
}

TEST(AM_View_Palette, ASpanWiderThanTheGridTakesEveryColumnAndIsNotDrawn) {
    klabel::FallbackFont font;
    PaletteTestRig r(100.0f, 200.0f); // 4 columns
    r.palette->readProperty("column", 1, "Eight");
    r.connect();
    const PaletteItem* draw = r.palette->findItem(1);
    EXPECT_EQ(draw->column, PaletteItem::kEight);
    // The item keeps the full width of its eight columns, 174 units, although the palette is 100
    // wide. Only its place in the grid is cut down to the four columns there are.
    EXPECT_FLOAT_EQ(draw->width, 22.0f * 8.0f - 2.0f);
    // The next tool starts the next row.
    EXPECT_FLOAT_EQ(r.palette->findItem(2)->x, 10.0f);
    EXPECT_FLOAT_EQ(r.palette->findItem(2)->y, 52.0f);

    AM_Colour back(nullptr, "back", 0x000000ffu), cell(nullptr, "cell", 0xff0000ffu);
    r.palette->setColour(&back, AM_View_Palette::kBackground);
    r.palette->setColour(&cell, AM_View_Palette::kCellBack);
    // Full opacity, so that the pixels below hold the plain colours and not a blend with the
    // background.
    for (PaletteItem* item : r.palette->getItems())
        item->opacity = 1.0f;
    AM_AGG_Context context(120, 220);
    context.clear();
    r.palette->paint(context);
    // The left-out cell would cover y 31 to 51 and the next one covers 52 to 72, so the two
    // samples at 40 and 60 fall into one each.
    EXPECT_EQ(paletteTestPixel(context, 15, 40), 0xff000000u) << "the too-wide cell is left out";
    EXPECT_EQ(paletteTestPixel(context, 15, 60), 0xffff0000u) << "its neighbour is drawn";
}

TEST(AM_View_Palette, AnimationStepsAndPersistentPalettesJump) {
    PaletteTestRig r;
    // Set before connect(), because a persistent palette would place its items at their targets at
    // once and leave nothing to animate.
    r.palette->setScriptPersistent(false);
    r.connect();
    PaletteItem* draw = r.palette->findItem(1);
    EXPECT_FLOAT_EQ(draw->x, 10.0f) << "clamped into the palette";
    EXPECT_FLOAT_EQ(draw->y, 10.0f);
    EXPECT_FLOAT_EQ(draw->opacity, 0.0f);
    EXPECT_TRUE(r.palette->animate());
    EXPECT_FLOAT_EQ(draw->opacity, 0.05f);
    // The way from 10 to the target at 31 is 21, so the first tick covers 5.25 and ends at 15.25.
    EXPECT_FLOAT_EQ(draw->y, 10.0f + 21.0f * 0.25f) << "a quarter of the way";

    // Icon phase restarts on hover and rises by 0.04.
    for (int i = 0; i < 40; ++i)
        r.palette->animate();
    EXPECT_FLOAT_EQ(draw->y, draw->targetY);
    EXPECT_FLOAT_EQ(draw->opacity, 1.0f);
    // The pointer is placed from the item's current position, so the item must have come to rest
    // before this.
    r.palette->mouseMoved(draw->x + 1.0f, draw->y + 1.0f);
    EXPECT_FLOAT_EQ(draw->iconPhase, 0.0f);
    r.palette->animate();
    EXPECT_FLOAT_EQ(draw->iconPhase, 0.04f);

    // Down by 0.1, up by 0.05, never past the target; disabled items rest at a quarter.
    draw->opacity = 1.0f;
    draw->visible = false;
    r.palette->animate();
    EXPECT_FLOAT_EQ(draw->opacity, 0.9f);
    // Item 38 is disabled. Five steps of 0.05 bring it to 0.25, where it has to stay through all
    // the later ticks.
    PaletteItem* off = r.palette->findItem(38);
    for (int i = 0; i < 20; ++i)
        r.palette->animate();
    EXPECT_FLOAT_EQ(off->opacity, 0.25f);
    // Close enough: the last step lands on the target.
    EXPECT_FLOAT_EQ(off->x, off->targetX);
    EXPECT_FLOAT_EQ(off->y, off->targetY);

    PaletteTestRig persistent;
    persistent.connect();
    EXPECT_FLOAT_EQ(persistent.palette->findItem(1)->y, persistent.palette->findItem(1)->targetY);
}

TEST(AM_View_Palette, PaintsCellsIconsAndHeadings) {
    klabel::FallbackFont font;
    PaletteTestRig r(220.0f, 170.0f);
    r.loadIcons();
    AM_Colour back(nullptr, "back", 0x1d2127ffu), border(nullptr, "border", 0x56606cffu),
        headBack(nullptr, "hb", 0x33566effu), cell(nullptr, "cell", 0x2a3039ffu),
        select(nullptr, "sel", 0xe3a33fffu), text(nullptr, "text", 0xe6e9edffu);
    r.palette->setColour(&back, AM_View_Palette::kBackground);
    r.palette->setColour(&border, AM_View_Palette::kBorder);
    r.palette->setColour(&headBack, AM_View_Palette::kHeaderBack);
    r.palette->setColour(&cell, AM_View_Palette::kCellBack);
    r.palette->setColour(&select, AM_View_Palette::kCellBackSelect);
    r.palette->setColour(&text, AM_View_Palette::kCellText);
    r.palette->readProperty("Cell Width", 0, "24");
    r.palette->readProperty("Cell Height", 0, "24");
    // These changes go to the client's items, not the palette's, and so must come before
    // connect().
    r.client->find(6)->selected = true; // "Snap", a toggle
    r.client->find(21)->row = PaletteItem::kTwo;
    r.client->find(21)->showLabel = PaletteItem::kLabelTop;
    r.connect();
    // Sets the opacities that the animation would settle at, so the picture shows the resting
    // state without running any ticks.
    for (PaletteItem* item : r.palette->getItems())
        item->opacity = item->visible ? (item->enabled ? 1.0f : 0.25f) : 0.0f;
    AM_AGG_Context context(240, 190);
    context.clear();
    r.palette->paint(context);
    ktest::writePng("palette", context);

    ASSERT_NE(r.palette->findItem(1)->icon, nullptr) << "Draw found its icon";
    EXPECT_STREQ(r.palette->findItem(1)->icon->getName(), "Palette_Draw.svg");
    EXPECT_EQ(r.palette->findItem(4)->icon, nullptr) << "Move has none and shows its label";
    const PaletteItem* head = r.palette->getItems()[0];
    // The samples lie close to the corners, where the fill shows and neither icon nor label covers
    // it. The selected toggle must show the select colour and the unselected item the plain cell
    // colour.
    EXPECT_EQ(
        paletteTestPixel(context, static_cast<int>(head->x + head->width - 3), static_cast<int>(head->y + 2)),
        0xff33566eu);
    const PaletteItem* snap = r.palette->findItem(6);
    EXPECT_EQ(paletteTestPixel(context, static_cast<int>(snap->x + 1), static_cast<int>(snap->y + 1)),
              0xffe3a33fu);
    const PaletteItem* move = r.palette->findItem(4);
    EXPECT_EQ(paletteTestPixel(context, static_cast<int>(move->x + 1), static_cast<int>(move->y + 1)),
              0xff2a3039u);
    EXPECT_EQ(paletteTestPixel(context, 215, 170), 0xff1d2127u) << "the background";
}

// The frame is the value's share of its range. For a range of no width that share would be 0 / 0,
// which is not a number, so the icon must fall back to frame 0.
TEST(AM_View_Palette, AChoiceIconWithAnEmptyRangeShowsFrameZero) {
    PaletteTestRig r;
    auto* recorder = new palettetest::FrameRecorder(r.manager.get(), "Palette_Flat.svg");
    // One recorder is registered with the .svg ending and the other without it, to cover both ways
    // of finding an icon by name.
    ASSERT_TRUE(r.manager->addGraphic(recorder));
    auto* shapes = new palettetest::FrameRecorder(r.manager.get(), "Palette_Shape");
    ASSERT_TRUE(r.manager->addGraphic(shapes));
    r.client->find(21)->value = 3;
    r.connect();
    for (PaletteItem* item : r.palette->getItems())
        item->opacity = 1.0f;
    AM_AGG_Context context(220, 320);
    r.palette->paint(context);
    // Asserted, not just expected, since the next lines index into the vector.
    ASSERT_EQ(recorder->frames.size(), 1u);
    EXPECT_FALSE(std::isnan(recorder->frames[0]));
    EXPECT_FLOAT_EQ(recorder->frames[0], 0.0f);
    ASSERT_EQ(shapes->frames.size(), 1u) << "found without the .svg ending";
    EXPECT_FLOAT_EQ(shapes->frames[0], 1.0f) << "value 3 of 0..3";
}
