// The preset tagger over the tagged library: the group its parameter chooses, the layouts, the
// two-column clicks written into the database and the file, the category limit, message 195, the
// colour fallbacks and a screenshot of both layouts.
#include "browserviews/AM_View_PresetTagger.h"
#include "TagModelFixture.h"
#include "graphics/AM_Colour.h"
#include "graphics/PngWriter.h"
#include "presetdb/AM_TagModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace kbv::TagIds;
using Ids = std::vector<std::int64_t>;

// Each rig owns its own fixture, so presets, tags and queued boxes of one rig never show up in
// another. Views are added through fx.views and handed out as plain pointers that the tests do not
// delete.
struct TaggerRig {
    kbv::TagModelFixture fx;
    explicit TaggerRig(const std::string& definition = kbv::kTagModelDefinition) : fx(definition) {}
    // A null meta leaves port 0 unconnected, which is itself a case under test. The default
    // rectangle gives round numbers: 200 high over 10 rows is 20 per cell, and three columns are
    // 100 wide each.
    AM_View_PresetTagger* tagger(const char* meta, AM_Rect rect = {0, 0, 300, 200}) {
        auto* t = fx.views.add<AM_View_PresetTagger>(rect);
        if (meta) t->connectParameterPort(0, fx.metaParameter(meta));
        return t;
    }
    // A press in the middle of a cell.
    static void click(AM_View_PresetTagger& t, int column, int i) {
        // The rectangle is asked from the view, so a click follows whatever layout is in force. No
        // mouseUp is sent: what a test expects must happen on the press.
        const AM_Rect r = t.cellRect(column, i);
        t.mouseDown(r.x + r.width / 2, r.y + r.height / 2, 0);
    }
    // The current preset's rows in the range.
    Ids rows(const std::string& preset, std::int64_t first, std::int64_t last) {
        // Both ends of the range count, and the order is the one tagRows returns, which matters
        // because the tests compare whole vectors.
        Ids out;
        for (std::int64_t id : fx.lib.tagRows(preset))
            if (first <= id && id <= last) out.push_back(id);
        return out;
    }
};

// n tags in Features and no other group of tags.
std::string taggerManyFeatures(int n) {
    // For n = 2 the text is Favourites: 3, then Features:, then 'F0, F1' in quotes. The separator
    // goes before every name but the first, so the list has no trailing comma.
    std::string text = "Favourites: 3\nFeatures:\n'";
    for (int i = 0; i < n; ++i)
        text += (i ? ", F" : "F") + std::to_string(i);
    return text + "'\n";
}

TEST(AM_View_PresetTagger, TheBoundParameterChoosesTheGroup) {
    TaggerRig r;
    // MetaCat and MetaCha differ only from their sixth character on, so matching on fewer letters
    // would mix up Categories and Character. MetaA and the unbound view both expect Categories,
    // the fallback.
    const std::pair<const char*, const char*> cases[] = {{"MetaCat", "Categories"},
                                                         {"MetaF", "Features"},
                                                         {"MetaCha", "Character"},
                                                         {"MetaA", "Categories"},
                                                         {nullptr, "Categories"}};
    for (const auto& [meta, group] : cases) {
        AM_View_PresetTagger* t = r.tagger(meta);
        // This has to be an ASSERT, because the next line reads the group's name through the
        // pointer.
        ASSERT_NE(t->getGroup(), nullptr) << (meta ? meta : "unbound");
        EXPECT_EQ(t->getGroup()->name, group) << (meta ? meta : "unbound");
    }
    EXPECT_STREQ(r.tagger(nullptr)->getTypeName(), "PresetTagger");
}

TEST(AM_View_PresetTagger, LayoutsFollowTheGroupsShape) {
    // The last field is the expected length of the flat tag list. 0 means the layout uses none,
    // and it also switches off the label check in the loop.
    struct Case {
        std::string definition;
        const char* meta;
        bool twoColumn;
        int cells, columns;
        std::size_t flat;
    };
    // With 10 rows, 25 features need three columns. 20 features would fit in two, yet three are
    // expected as well, which agrees with cells / 10 + 1 in whole numbers: 25 / 10 + 1 and 20 / 10
    // + 1 are both 3, while 2 or 4 cells give 1. The two-column case counts its sub-groups as
    // cells, not their tags.
    const Case cases[] = {
        // Sub-groups of one tag each (hidden names): one column, rows unchanged.
        {"Favourites: 3\nCategoriesHidden:\n'Bass: Sub,\nPad: Warm'\n", "MetaCat", false, 2, 1, 0},
        {taggerManyFeatures(25), "MetaF", false, 25, 3, 0},
        {taggerManyFeatures(20), "MetaF", false, 20, 3, 0},
        {kbv::kTagModelDefinition, "MetaCat", true, 4, 2, 0},
        // Hidden sub-group names with several tags: one flat list of them all.
        {"Favourites: 3\nCategoriesHidden:\n'Bass: Sub/SB, Reese,\nPad: Warm, Glass'\n", "MetaCat", false, 4,
         1, 4},
    };
    for (const Case& c : cases) {
        // The definition is taken at construction, so every case needs a rig of its own.
        TaggerRig r(c.definition);
        AM_View_PresetTagger* t = r.tagger(c.meta);
        SCOPED_TRACE(c.definition);
        EXPECT_EQ(t->isTwoColumn(), c.twoColumn);
        EXPECT_EQ(t->cellCount(), c.cells);
        EXPECT_EQ(t->columnCount(), c.columns);
        EXPECT_EQ(t->getRows(), 10);
        EXPECT_EQ(t->getFlatTagIDs().size(), c.flat);
        if (c.flat) {
            EXPECT_EQ(t->cellLabel(0), "SB") << "flat cells show the first alternative name";
        }
    }
    // 20 tags in 10 rows: the third column stays empty.
    TaggerRig twenty(taggerManyFeatures(20));
    AM_View_PresetTagger* t = twenty.tagger("MetaF");
    // Cell 19 is the last of the 20: 19 / 10 puts it in column 1, so x is 1 * 100. The width is
    // 300 / 3, because the empty column still takes its share. In the single-list layouts the
    // first argument of cellRect stays 0 and the index alone runs over all columns.
    EXPECT_FLOAT_EQ(t->cellRect(0, 19).x, 100.0f);
    EXPECT_FLOAT_EQ(t->cellRect(0, 19).width, 100.0f);
}

TEST(AM_View_PresetTagger, PairsSitSideBySideAndCellsAreRoundedToTwentieths) {
    TaggerRig r;
    // The odd rectangle puts the raw values off the grid: an x of 0.33 is 6.6 twentieths, which is
    // not a whole number. With a rectangle at 0, 0 the rounding could be missing and nothing would
    // fail.
    AM_View_PresetTagger* t = r.tagger("MetaCha", {0.33f, 1.0f, 301.0f, 203.0f});
    for (int i = 0; i < t->cellCount(); ++i) {
        const AM_Rect c = t->cellRect(0, i);
        // Times 20, a rounded value must be whole. The added 0.001 stops a product that float
        // arithmetic leaves a hair below a whole number from being floored to the one before it.
        for (float v : {c.x, c.y, c.width, c.height})
            EXPECT_FLOAT_EQ(v * 20.0f, std::floor(v * 20.0f + 0.001f));
    }
    EXPECT_FLOAT_EQ(t->cellRect(0, 0).y, t->cellRect(0, 1).y) << "Bright and Dark in one row";
    EXPECT_LT(t->cellRect(0, 0).x, t->cellRect(0, 1).x);
    EXPECT_GT(t->cellRect(0, 2).y, t->cellRect(0, 0).y);
    // The raw height is 203 / 10 = 20.3. That has no exact float form, so the expectation goes
    // through the same multiply, floor and divide instead of naming the result.
    EXPECT_FLOAT_EQ(t->cellRect(0, 0).height, std::floor(20.3f * 20.0f) / 20.0f);

    // Setting one of a pair clears the other, in the cells and in the database.
    r.fx.makeCurrent("Sub Bass"); // Dark
    EXPECT_EQ(t->getTagIDs(), (Ids{kDark}));
    // Cell 0 is Bright. Dark is never clicked, so its disappearance from both lists is the work of
    // the pair rule.
    TaggerRig::click(*t, 0, 0);
    EXPECT_EQ(t->getTagIDs(), (Ids{kBright}));
    EXPECT_EQ(r.rows("Sub Bass", 70000, 79999), (Ids{kBright}));
}

// The two-column clicks on a preset without tags, each step with the cells' tags afterwards and
// the rows of "Pad" in the database.
TEST(AM_View_PresetTagger, TwoColumnClicksKeepEitherTheFirstTagOrTheOthers) {
    TaggerRig r;
    AM_View_PresetTagger* t = r.tagger("MetaCat");
    r.fx.makeCurrent("Plain Pad");
    // Column and cell say where to click, the other two fields what must hold afterwards. Each
    // step starts from the state the one before it left, so steps cannot be reordered or dropped
    // singly.
    struct Step {
        int column, cell;
        int selected;
        Ids tags;
    };
    // In column 0 the cell is the sub-group's row, and Pad is row 1. In column 1 it counts the
    // selected sub-group's tags without the first one, so for Pad cell 0 is Warm and cell 1 is
    // Glass.
    const Step steps[] = {
        {0, 1, 1, {}},      // the first click only moves the arrow to Pad
        {0, 1, 1, {kPad}},  // the second sets its first tag
        {1, 0, 1, {kWarm}}, // another of its tags replaces the first
        {1, 0, 1, {kPad}},  // clearing the last of them sets the first again
        {1, 0, 1, {kWarm}}, {1, 1, 1, {kWarm, kGlass}},
        {0, 1, 1, {}}, // the first, while others are set: all off
    };
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE("step " + std::to_string(i));
        TaggerRig::click(*t, steps[i].column, steps[i].cell);
        // The cells are compared after the change has gone out and come back, so a parameter text
        // that did not match the click would show up here.
        r.fx.follow();
        EXPECT_EQ(t->getSelectedSubGroup(), steps[i].selected);
        EXPECT_EQ(t->getTagIDs(), steps[i].tags) << "the parameter text came back";
        EXPECT_EQ(r.rows("Plain Pad", 30000, 39999), steps[i].tags);
    }
    // The last step switched everything off, so the text must be empty too. The next click sets
    // Glass alone, and the text then names sub-group and tag.
    EXPECT_EQ(r.fx.editorMeta("MetaCat"), "");
    TaggerRig::click(*t, 1, 1);
    r.fx.follow();
    EXPECT_EQ(r.fx.editorMeta("MetaCat"), "Pad:Glass");
    EXPECT_NE(r.fx.lib.fileText("Plain Pad").find("Glass"), std::string::npos)
        << "the meta block was written back";
}

TEST(AM_View_PresetTagger, TheCategoryLimitKeepsTheCellOffAndQueuesTheBox) {
    TaggerRig r;
    AM_View_PresetTagger* t = r.tagger("MetaCat");
    r.fx.makeCurrent("Full Keys");
    // All rows are kept, not just a range, so that a refused click that removed or replaced
    // another tag would be noticed.
    const Ids before = r.fx.lib.tagRows("Full Keys");
    // The arrow has to stand on Keys first, because the right column lists the tags of the
    // selected sub-group and Bell is its cell 2.
    TaggerRig::click(*t, 0, 3); // Keys row
    TaggerRig::click(*t, 1, 2); // Bell
    EXPECT_FALSE(std::count(t->getTagIDs().begin(), t->getTagIDs().end(), kBell));
    EXPECT_EQ(r.fx.lib.tagRows("Full Keys"), before);
    // An ASSERT again, since the first box is read right after it.
    ASSERT_EQ(r.fx.lib.model().boxes.size(), 1u);
    EXPECT_EQ(r.fx.lib.model().boxes[0],
              (std::pair<std::string, std::string>{"Tag could not be set.",
                                                   "Preset exceeded maximum number of category tags."}));

    // Without a current preset a click changes the cells only.
    TaggerRig other;
    // A new rig without makeCurrent: there is no preset to write to, and its list of boxes starts
    // empty.
    AM_View_PresetTagger* f = other.tagger("MetaF");
    TaggerRig::click(*f, 0, 0);
    EXPECT_EQ(f->getTagIDs(), (Ids{kArp}));
    EXPECT_TRUE(other.fx.lib.model().boxes.empty());
}

TEST(AM_View_PresetTagger, VisibilityIsAnnouncedOnlyInTheTwoColumnLayout) {
    TaggerRig r;
    ktest::MessageRecorder recorder;
    recorder.setHost(&r.fx.viewMan().host);
    AM_View_PresetTagger* two = r.tagger("MetaCat");
    AM_View_PresetTagger* one = r.tagger("MetaF");
    // Drops whatever was recorded while the two views were being added.
    recorder.seen.clear();
    // The one-column view goes first, so a message from it would stand at the head of the list and
    // break the comparison. In the expected entries the second number is 0 for hiding and 1 for
    // showing.
    one->setVisible(false, AM_ViewControl::kAllLayers, false);
    two->setVisible(false, AM_ViewControl::kAllLayers, false);
    two->setVisible(true, AM_ViewControl::kAllLayers, false);
    EXPECT_EQ(recorder.seen, (std::vector<ktest::BrowserMessage>{{195, 0, two}, {195, 1, two}}));
    // The recorder is declared after the rig and so is destroyed before it. It is taken off the
    // host while both still exist.
    recorder.setHost(nullptr);
}

TEST(AM_View_PresetTagger, MissingColoursFallBackToGreyBlackAndWhite) {
    TaggerRig r;
    // Background and selected background share grey. Black is expected for the border although
    // this test does not add it, and the selected text takes the ordinary text colour that the rig
    // has.
    r.fx.viewMan().addNamedColour("grey", 0x808080FFu);
    r.fx.viewMan().addNamedColour("white", 0xFFFFFFFFu);
    AM_View_PresetTagger* t = r.tagger("MetaF");
    EXPECT_STREQ(t->getColour(AM_View_PresetTagger::kBackground)->getName(), "grey");
    EXPECT_STREQ(t->getColour(AM_View_PresetTagger::kBorder)->getName(), "black");
    EXPECT_STREQ(t->getColour(AM_View_PresetTagger::kText)->getName(), "defaultText")
        << "the rig has this one";
    EXPECT_STREQ(t->getColour(AM_View_PresetTagger::kBackSelect)->getName(), "grey");
    EXPECT_STREQ(t->getColour(AM_View_PresetTagger::kTextSelect)->getName(), "defaultText");

    AM_ViewProperty props[64];
    const int n = t->listProperties(props, 64);
    // Guards the index n - 2. The two names are checked from the end, so the number of properties
    // ahead of them may change.
    ASSERT_GE(n, 2);
    EXPECT_STREQ(props[n - 2].name, "ArrowWidth");
    EXPECT_STREQ(props[n - 1].name, "Rows");
}

TEST(AM_View_PresetTagger, ScreenshotOfTheOneAndTwoColumnLayouts) {
    TaggerRig r;
    auto& vm = r.fx.viewMan();
    // Five different values, so that one pixel tells which colour was used.
    vm.addNamedColour("defaultBackground", 0x404850FFu);
    vm.addNamedColour("defaultBorder", 0x101010FFu);
    vm.addNamedColour("defaultText", 0xE0E0E0FFu);
    vm.addNamedColour("defaultBackSelect", 0xE08020FFu);
    vm.addNamedColour("defaultTextSelect", 0x000000FFu);
    AM_View_PresetTagger* one = r.tagger("MetaF", {0, 0, 200, 200});
    // The views lie side by side, 0 to 200 and 210 to 510, and both fit the 520 wide context.
    AM_View_PresetTagger* two = r.tagger("MetaCat", {210, 0, 300, 200});
    r.fx.makeCurrent("Warm Pad"); // Pad:Warm, Chord
    AM_AGG_Context context(520, 200);
    one->paint(context);
    two->paint(context);
    EXPECT_EQ(two->getSelectedSubGroup(), 1) << "painting selects the first row that is on";
    // The pixels below are read after this second pass, which starts with row 1 already selected.
    two->paint(context);
    // Three pixels in from the corner is past the cell's edge but still far from its middle, so
    // the sample hits the fill.
    const auto inside = [](const AM_Rect& c) {
        return std::pair<int, int>(static_cast<int>(c.x + 3), static_cast<int>(c.y + 3));
    };
    const auto [cx, cy] = inside(one->cellRect(0, 2)); // Chord
    EXPECT_EQ(kbv::pixel(context, cx, cy), kbv::argbOf(0xE08020FFu));
    const auto [ax, ay] = inside(one->cellRect(0, 0)); // Arp
    EXPECT_EQ(kbv::pixel(context, ax, ay), kbv::argbOf(0x404850FFu));
    const auto [wx, wy] = inside(two->cellRect(1, 0)); // Warm, right column
    EXPECT_EQ(kbv::pixel(context, wx, wy), kbv::argbOf(0xE08020FFu));
    // The sample lies 3 pixels right of the Pad cell at half its height, in the gap before the
    // right column. The arrow there has the border colour.
    const AM_Rect pad = two->cellRect(0, 1);
    EXPECT_EQ(kbv::pixel(context, static_cast<int>(pad.x + pad.width + 3),
                         static_cast<int>(pad.y + pad.height / 2)),
              kbv::argbOf(0x101010FFu))
        << "the arrow";
    EXPECT_FALSE(ktest::writePng("preset-tagger", context).empty());
}

} // namespace
