// The tag filter over the tagged library: sections, pairs, category clicks and states, the lines
// rebuilt by the layout pass, restoring a selection, messages, scrolling and a screenshot.
#include "browserviews/AM_View_TagFilter.h"
#include "TagModelFixture.h"
#include "controls/AM_View_Header.h"
#include "graphics/PngWriter.h"
#include "layout/AM_LayoutLineFlow.h"
#include "layout/AM_LayoutStack.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace kbv::TagIds;
using Ids = std::vector<std::int64_t>;

// Measures its buttons' texts on a context of its own (the rig's view manager has none).
class TagFilterUnderTest : public AM_View_TagFilter {
public:
    // The measuring context is a member and is constructed after the base class. While the base
    // constructor runs, a call to drawingContext cannot reach the override, so nothing built there
    // may depend on it.
    TagFilterUnderTest(AM_IViewMan* manager, const AM_Rect& rect) : AM_View_TagFilter(manager, rect) {}
    AM_Context* drawingContext() override { return &measure; }
    // Its size does not matter to the pictures, because painting goes to the context that paint()
    // creates.
    AM_AGG_Context measure{64, 64};
};

// The lists arrive as references and are stored as copies, so an entry keeps the selection as it
// was at that call. The number of entries is what tests use to tell whether the delegate was
// informed.
struct TagFilterDelegateLog final : AM_TagFilterDelegate {
    std::vector<std::pair<Ids, Ids>> calls;
    void tagFilterChanged(const Ids& included, const Ids& all) override { calls.emplace_back(included, all); }
};

struct TagFilterRig {
    kbv::TagModelFixture fx;
    TagFilterDelegateLog log;
    TagFilterUnderTest* filter = nullptr;

    explicit TagFilterRig(const std::string& definition = kbv::kTagModelDefinition,
                          AM_Rect rect = {0, 0, 300, 400}, bool deleteGraphic = false)
        : fx(definition) {
        auto& vm = fx.viewMan();
        // All colours are in place before the filter is added, so they can be found when it builds
        // its buttons. Those the screenshot test samples, such as 0x2060C0 for a tag that is on
        // and 0x304050 for a header, differ from one another so that a pixel identifies its
        // colour.
        const std::pair<const char*, std::uint32_t> colours[] = {
            {"defaultBackground", 0xF0F0F0FFu},
            {"defaultHeader Background", 0x304050FFu},
            {"defaultHeader Text", 0xFFFFFFFFu},
            {"defaultTag Background Off", 0xC8C8C8FFu},
            {"defaultTag Frame Off", 0x909090FFu},
            {"defaultTag Text Off", 0x202020FFu},
            {"defaultTag Background On", 0x2060C0FFu},
            {"defaultTag Frame On", 0x103060FFu},
            {"defaultTag Text On", 0xFFFFFFFFu},
            {"defaultTag Background Off alt", 0xE0C8A0FFu},
            {"defaultTag Background Delete", 0xC03030FFu},
            {"defaultTag Text Delete", 0xFFFFFFFFu},
            {"defaultCategory Background Off VS", 0x80A0E0FFu},
            {"defaultCategory Frame VS", 0x000080FFu},
            {"defaultScrollbar Handle", 0x404040FFu},
            {"defaultTag Separator Line", 0x808080FFu}};
        for (const auto& [name, rgba] : colours)
            vm.addNamedColour(name, rgba);
        // With this graphic the delete buttons carry a picture and no text; without it they show
        // an X.
        if (deleteGraphic) vm.addNamedGraphic("defaultTag Delete", 10, 10);
        filter = fx.views.add<TagFilterUnderTest>(rect);
        // Set last, so the log starts empty whatever happens while the filter is being added.
        filter->setDelegate(&log);
    }
    // Walks the direct children in sibling order and skips those that are not buttons. A null line
    // gives an empty list. The pointers are good only until the line is built again, so tests
    // fetch them anew after a layout pass.
    static std::vector<AM_StateButton::Control*> buttons(AM_ViewControl* line) {
        std::vector<AM_StateButton::Control*> out;
        for (AM_ViewControl* c = line ? line->getFirstChildControl() : nullptr; c;
             c = c->getNextSiblingControl())
            if (auto* b = dynamic_cast<AM_StateButton::Control*>(c)) out.push_back(b);
        return out;
    }
    static std::vector<std::string> texts(AM_ViewControl* line) {
        std::vector<std::string> out;
        for (auto* b : buttons(line))
            out.push_back(b->getText());
        return out;
    }
    // The match is exact and the first one wins. A missing text or a null line gives null, which
    // click() reports as a failure.
    static AM_StateButton::Control* named(AM_ViewControl* line, const std::string& text) {
        for (auto* b : buttons(line))
            if (text == b->getText()) return b;
        return nullptr;
    }
    // A press in the middle of the button, as the view manager hands it on.
    static void click(AM_StateButton::Control* b, std::uint32_t modifiers = 0) {
        // Leaves this function only: the test is marked as failed and carries on with its next
        // line, without the null button being touched.
        ASSERT_NE(b, nullptr);
        const AM_Rect& r = b->getBounds();
        b->mouseDown(r.x + r.width / 2, r.y + r.height / 2, modifiers);
    }
    // One entry per category button in line order, which for the standard definition is Bass, Pad,
    // Lead, Keys.
    std::vector<std::size_t> categoryStates() {
        std::vector<std::size_t> out;
        for (auto* b : buttons(filter->getCategoryLine()))
            out.push_back(b->getCurrentState());
        return out;
    }
    // The context is returned so that pixels can be read from it. The scrolling test throws the
    // picture away and calls this for its effect on the scroll bar and the position of the
    // content.
    std::unique_ptr<AM_AGG_Context> paint(int width = 300, int height = 400) {
        auto context = std::make_unique<AM_AGG_Context>(width, height);
        filter->paintTree(*context, filter->getBounds(), true, false, false);
        return context;
    }
};

// Has no Features group at all, to show that a missing group leaves out its section instead of
// giving an empty one.
const char* const kTagFilterNoFeatures = "Favourites: 3\n"
                                         "Categories:\n"
                                         "'Bass: Sub, Reese'\n"
                                         "\n"
                                         "Character:\n"
                                         "'Bright, Dark'\n";
// The group name ends in Hidden, so Bass and Pad are not shown and their four tags end up in one
// plain line.
const char* const kTagFilterHiddenCategories = "Favourites: 3\n"
                                               "CategoriesHidden:\n"
                                               "'Bass: Sub, Reese,\n"
                                               "Pad: Warm, Glass'\n"
                                               "\n"
                                               "Features:\n"
                                               "'Arp'\n";

TEST(AM_View_TagFilter, SectionsFollowTheModelInTheirFixedOrderWithUpperCaseHeaders) {
    struct Case {
        const char* definition;
        std::vector<std::string> headers;
    };
    // Favourites is the first entry of both definitions and yet the last header: the order comes
    // from the filter, not from the text.
    const Case cases[] = {{kbv::kTagModelDefinition, {"CATEGORIES", "FEATURES", "CHARACTER", "FAVOURITES"}},
                          {kTagFilterNoFeatures, {"CATEGORIES", "CHARACTER", "FAVOURITES"}}};
    for (const Case& c : cases) {
        TagFilterRig r(c.definition);
        std::vector<std::string> got;
        for (AM_View_Header* h : r.filter->headers())
            got.push_back(h->getText());
        EXPECT_EQ(got, c.headers);
    }
}

TEST(AM_View_TagFilter, CategoriesShowAsSubGroupsWithHiddenLinesOrAsOnePlainLine) {
    TagFilterRig r;
    AM_View_TagFilter& f = *r.filter;
    EXPECT_EQ(TagFilterRig::texts(f.getCategoryLine()),
              (std::vector<std::string>{"Bass", "Pad", "Lead", "Keys"}));
    EXPECT_EQ(std::string(f.getSubCategoryLine()->getName()), "SubCategories-LineFlow");
    // The two lines exist from the start and are merely hidden, so tests may ask for them before a
    // category has been clicked.
    EXPECT_FALSE(f.getSubCategoryLine()->isVisible(false));
    EXPECT_FALSE(f.getSelectedCategoryLine()->isVisible(false));
    // The category line and the plain line exclude each other: this rig has only the first, the
    // next one only the second.
    EXPECT_EQ(f.getPlainCategoryLine(), nullptr);
    EXPECT_EQ(TagFilterRig::texts(f.getFavouritesLine()).front(), "1")
        << "marks by their short form, no Junk";
    EXPECT_EQ(TagFilterRig::texts(f.getFeaturesLine()),
              (std::vector<std::string>{"Arp", "Sequence", "Chord", "Mod Wheel"}));

    TagFilterRig plain(kTagFilterHiddenCategories);
    EXPECT_EQ(plain.filter->getCategoryLine(), nullptr);
    EXPECT_EQ(TagFilterRig::texts(plain.filter->getPlainCategoryLine()),
              (std::vector<std::string>{"Sub", "Reese", "Warm", "Glass"}));
    // The plain tags have states 0 to 4, the same range that the category buttons use in the click
    // sequences.
    EXPECT_EQ(TagFilterRig::buttons(plain.filter->getPlainCategoryLine()).front()->getStateCount(), 5u);

    // The theme cannot name the state-4 background (its default name is too long), so a focused
    // category needs a fill of its own or its light text vanishes.
    for (auto* b : TagFilterRig::buttons(f.getCategoryLine()))
        for (std::size_t i = 0; i < b->getStateCount(); ++i)
            EXPECT_NE(b->getState(i).colours[AM_StateButton::State::kFill], nullptr)
                << b->getText() << " state " << i;
}

TEST(AM_View_TagFilter, APairSwitchesItsPartnerOffAndOddTagsUseTheAltBackground) {
    TagFilterRig r;
    AM_View_TagFilter& f = *r.filter;
    AM_ViewControl* line = f.getCharacterLine();
    AM_StateButton::Control* bright = TagFilterRig::named(line, "Bright");
    AM_StateButton::Control* dark = TagFilterRig::named(line, "Dark");
    ASSERT_TRUE(bright && dark);
    // The alternative background goes by position in the line: Bright is at 0 and has the normal
    // one, Dark at 1 has the other.
    EXPECT_EQ(std::string(dark->getState(0).colours[AM_StateButton::State::kFill]->getName()),
              "defaultTag Background Off alt");
    EXPECT_EQ(std::string(bright->getState(0).colours[AM_StateButton::State::kFill]->getName()),
              "defaultTag Background Off");

    // Dark goes on first, so that the click on Bright has a partner to switch off. The list goes
    // from Dark to Bright to empty.
    TagFilterRig::click(dark);
    EXPECT_EQ(f.includedTags, (Ids{kDark}));
    TagFilterRig::click(bright);
    EXPECT_EQ(f.includedTags, (Ids{kBright}));
    EXPECT_EQ(dark->getCurrentState(), 0u);
    EXPECT_EQ(bright->getCurrentState(), 1u);
    TagFilterRig::click(bright);
    EXPECT_TRUE(f.includedTags.empty());
    EXPECT_EQ(dark->getCurrentState(), 0u) << "switching off leaves the partner off";
    // Three clicks make three calls: switching the partner off is not reported separately. The
    // second call already holds Bright alone, so the partner is gone before the delegate hears of
    // the change.
    ASSERT_EQ(r.log.calls.size(), 3u);
    EXPECT_EQ(r.log.calls[1].first, (Ids{kBright}));
}

TEST(AM_View_TagFilter, PlainClicksKeepTheListSortedButSubCategoryClicksAppend) {
    TagFilterRig r;
    AM_View_TagFilter& f = *r.filter;
    // Chord is clicked before Arp, but the list has Arp first, so the order of clicks is not what
    // counts here.
    TagFilterRig::click(TagFilterRig::named(f.getFeaturesLine(), "Chord"));
    TagFilterRig::click(TagFilterRig::named(f.getFeaturesLine(), "Arp"));
    EXPECT_EQ(f.includedTags, (Ids{kArp, kChord}));
    TagFilterRig::click(TagFilterRig::named(f.getCategoryLine(), "Bass"));
    // The click on Bass sets the focus, and the layout pass then fills the sub-category line.
    // Without it there would be no Reese button to find below.
    f.layoutTick();
    // The first button repeats the category's own name, ahead of its other tags.
    EXPECT_EQ(TagFilterRig::texts(f.getSubCategoryLine()),
              (std::vector<std::string>{"Bass", "Sub", "Reese"}));
    TagFilterRig::click(TagFilterRig::named(f.getSubCategoryLine(), "Reese"));
    TagFilterRig::click(TagFilterRig::named(f.getSubCategoryLine(), "Sub"));
    // Reese comes before Sub because it was clicked first, although Sub stands before it in the
    // line. Clicks here append behind the sorted part.
    EXPECT_EQ(f.includedTags, (Ids{kArp, kChord, kReese, kSub}));
}

// Sequences of clicks with the sets and the category states [Bass, Pad, Lead, Keys] after each.
TEST(AM_View_TagFilter, CategoryClickSequences) {
    // Delete presses the button that follows the named tag in the chosen-tags line. Tick does
    // nothing itself, so it shows that a further layout pass changes neither sets, states nor the
    // call count.
    enum Kind { Category, SubTag, Delete, Tick, Focus };
    struct Step {
        Kind kind;
        std::string target; // button text; the sub-group id for Focus
        // Alt has to be the only modifier to keep the other groups: with kAlt | 1u the click on
        // Keys replaces Pad and Lead like a plain one.
        std::uint32_t modifiers;
        Ids included, all;
        std::vector<std::size_t> states;
        // A running total since the start of the sequence, not the calls of this step. A step that
        // repeats the previous number must not have told the delegate.
        std::size_t delegateCalls;
    };
    // The states as they appear in these tables: 0 is untouched, 1 the whole group without focus,
    // 2 either focus alone or chosen tags without focus, 3 focus with the whole group, 4 focus
    // with chosen tags. In the step with Alt, for example, Pad drops from 3 to 1 because the focus
    // moves to Lead while its group stays chosen. In the last step the click on Pad takes the
    // focus away and keeps Warm, so 4 becomes 2 and no call is made.
    const std::vector<std::vector<Step>> sequences = {
        // Focus and whole group; the second click takes both back.
        {{Category, "Bass", 0, {}, {kBassGroup}, {3, 0, 0, 0}, 1},
         {Category, "Bass", 0, {}, {}, {0, 0, 0, 0}, 2}},
        // Another category replaces the whole-group choices; with Alt they stay.
        {{Category, "Bass", 0, {}, {kBassGroup}, {3, 0, 0, 0}, 1},
         {Category, "Pad", 0, {}, {kPadGroup}, {0, 3, 0, 0}, 2},
         {Category, "Lead", AM_View_TagFilter::kAlt, {}, {kPadGroup, kLeadGroup}, {0, 1, 3, 0}, 3},
         {Category, "Keys", AM_View_TagFilter::kAlt | 1u, {}, {kKeysGroup}, {0, 0, 0, 3}, 4}},
        // A chosen tag replaces the whole group; removing the last one chooses it again.
        {{Category, "Bass", 0, {}, {kBassGroup}, {3, 0, 0, 0}, 1},
         {Tick, "", 0, {}, {kBassGroup}, {3, 0, 0, 0}, 1},
         {SubTag, "Sub", 0, {kSub}, {}, {4, 0, 0, 0}, 2},
         {SubTag, "Reese", 0, {kSub, kReese}, {}, {4, 0, 0, 0}, 3},
         {SubTag, "Sub", 0, {kReese}, {}, {4, 0, 0, 0}, 4},
         {Tick, "", 0, {kReese}, {}, {4, 0, 0, 0}, 4},
         {Delete, "Bass:Reese", 0, {}, {kBassGroup}, {3, 0, 0, 0}, 5},
         {Tick, "", 0, {}, {kBassGroup}, {3, 0, 0, 0}, 5}},
        // Focused only (message 196) shows state 2, like some chosen tags without focus.
        {{Focus, "3", 0, {}, {}, {0, 2, 0, 0}, 0},
         {SubTag, "Warm", 0, {kWarm}, {}, {0, 4, 0, 0}, 1},
         {Category, "Pad", 0, {kWarm}, {}, {0, 2, 0, 0}, 1}},
    };
    for (std::size_t s = 0; s < sequences.size(); ++s) {
        // A new rig per sequence, so that sets, focus and call count all start from nothing.
        TagFilterRig r;
        AM_View_TagFilter& f = *r.filter;
        for (std::size_t i = 0; i < sequences[s].size(); ++i) {
            const Step& step = sequences[s][i];
            SCOPED_TRACE("sequence " + std::to_string(s) + " step " + std::to_string(i));
            switch (step.kind) {
            case Category:
                TagFilterRig::click(TagFilterRig::named(f.getCategoryLine(), step.target), step.modifiers);
                break;
            case SubTag:
                TagFilterRig::click(TagFilterRig::named(f.getSubCategoryLine(), step.target));
                break;
            case Delete: {
                // The line alternates between a tag and its delete button, so the one to press is
                // at k + 1; the loop bound keeps that index inside the list. The loop goes on
                // reading the buttons after the click, so they must stay alive until the layout
                // pass.
                const auto chosen = TagFilterRig::buttons(f.getSelectedCategoryLine());
                for (std::size_t k = 0; k + 1 < chosen.size(); ++k)
                    if (step.target == chosen[k]->getText()) TagFilterRig::click(chosen[k + 1]);
                break;
            }
            case Tick:
                break;
            case Focus:
                // The text is the sub-group's id, not its position: id 3 is Pad, the second
                // button, as the expected states show.
                f.receiveMessage(nullptr, AM_View_TagFilter::kMsgFocusSubGroup, std::stoi(step.target),
                                 nullptr);
                break;
            }
            // Runs after every kind of step, because the next one may need a button that the pass
            // has yet to create, such as Warm after the focus moved to Pad.
            f.layoutTick();
            EXPECT_EQ(f.includedTags, step.included);
            EXPECT_EQ(f.allInGroup, step.all);
            EXPECT_EQ(r.categoryStates(), step.states);
            EXPECT_EQ(r.log.calls.size(), step.delegateCalls);
        }
    }
}

TEST(AM_View_TagFilter, TheChosenTagsLineListsThemCategoryByCategoryWithDeleteButtons) {
    for (const bool withGraphic : {false, true}) {
        TagFilterRig r(kbv::kTagModelDefinition, {0, 0, 300, 400}, withGraphic);
        AM_View_TagFilter& f = *r.filter;
        // Deliberately out of order and mixed with a feature. The line must still put Bass before
        // Pad and must leave out Arp, which shows as on in its own line instead.
        f.includedTags = {kWarm, kArp, kSub};
        f.applySelection();
        f.layoutTick();
        AM_ViewControl* line = f.getSelectedCategoryLine();
        EXPECT_TRUE(line->isVisible(false));
        const std::string x = withGraphic ? "" : "X";
        EXPECT_EQ(TagFilterRig::texts(line), (std::vector<std::string>{"Bass:Sub", x, "Pad:Warm", x}));
        const auto chosen = TagFilterRig::buttons(line);
        // Four buttons for two tags. Stopping here on another count keeps the indices below valid.
        ASSERT_EQ(chosen.size(), 4u);
        EXPECT_EQ(chosen[0]->getCurrentState(), 1u);
        // The comparison covers both rounds: a picture must be there with the graphic and must be
        // absent without it.
        EXPECT_EQ(chosen[1]->getState(0).graphics[0] != nullptr, withGraphic);
        EXPECT_EQ(TagFilterRig::named(f.getFeaturesLine(), "Arp")->getCurrentState(), 1u);
    }
}

TEST(AM_View_TagFilter, ApplySelectionRestoresStatesAndLinesAfterTheNextLayoutPass) {
    TagFilterRig r;
    AM_View_TagFilter& f = *r.filter;
    // The sets are written directly, as a caller restoring a saved selection would do. Nothing on
    // screen has to follow until applySelection is called.
    f.includedTags = {kReese, kSequence, kHard};
    f.allInGroup = {kPadGroup};
    f.focusedGroup = kBassGroup;
    f.applySelection();
    // Feature and character buttons already exist, so their states are right before any layout
    // pass. The sub-category and chosen-tags lines are checked after the tick because it fills
    // them.
    EXPECT_EQ(TagFilterRig::named(f.getFeaturesLine(), "Sequence")->getCurrentState(), 1u);
    EXPECT_EQ(TagFilterRig::named(f.getCharacterLine(), "Hard")->getCurrentState(), 1u);
    f.layoutTick();
    EXPECT_TRUE(f.getSubCategoryLine()->isVisible(false));
    EXPECT_EQ(TagFilterRig::named(f.getSubCategoryLine(), "Reese")->getCurrentState(), 1u);
    EXPECT_EQ(TagFilterRig::named(f.getSubCategoryLine(), "Sub")->getCurrentState(), 0u);
    EXPECT_EQ(TagFilterRig::texts(f.getSelectedCategoryLine()).front(), "Bass:Reese");
    // Bass is 4, focused with Reese chosen, and Pad is 1, its whole group chosen without the
    // focus.
    EXPECT_EQ(r.categoryStates(), (std::vector<std::size_t>{4, 1, 0, 0}));
    EXPECT_TRUE(r.log.calls.empty()) << "restoring tells nobody";

    // A rebuild keeps the selection.
    f.rebuild();
    f.layoutTick();
    EXPECT_EQ(TagFilterRig::named(f.getFeaturesLine(), "Sequence")->getCurrentState(), 1u);
    EXPECT_EQ(TagFilterRig::named(f.getSubCategoryLine(), "Reese")->getCurrentState(), 1u);
}

TEST(AM_View_TagFilter, MessageAndEditCommandsChangeTheSetsWithoutTheDelegate) {
    TagFilterRig r;
    AM_View_TagFilter& f = *r.filter;
    f.receiveMessage(nullptr, AM_View_TagFilter::kMsgFocusSubGroup, static_cast<std::int32_t>(kKeysGroup),
                     nullptr);
    EXPECT_EQ(f.focusedGroup, kKeysGroup) << "the index is the sub-group's id";
    f.layoutTick();
    EXPECT_EQ(TagFilterRig::texts(f.getSubCategoryLine()).front(), "Keys");
    for (const std::uint32_t command : {1u, 5u, 0x20005u}) {
        // Filled again for each command; otherwise the second and third would find an empty list
        // and pass without doing anything.
        f.includedTags = {kArp, kBright};
        EXPECT_TRUE(f.handleEditCommand(0, 0, 0, true, command, nullptr));
        EXPECT_TRUE(f.includedTags.empty()) << command;
    }
    f.includedTags = {kArp};
    // The same command 1 that cleared the list above, now with the fourth argument false: it still
    // returns true, but the list stays.
    EXPECT_TRUE(f.handleEditCommand(0, 0, 0, false, 1, nullptr)) << "a cancelled menu is handled";
    EXPECT_EQ(f.includedTags, (Ids{kArp}));
    EXPECT_TRUE(r.log.calls.empty());
}

TEST(AM_View_TagFilter, TallContentScrollsByWheelAndDragAndTheOffsetShrinksWithIt) {
    // Small enough that the sections cannot fit, so there is something to scroll.
    TagFilterRig r(kbv::kTagModelDefinition, {0, 0, 120, 90});
    AM_View_TagFilter& f = *r.filter;
    // The scroll bar's sizes are read after a paint, here and further down, so that they belong to
    // the current content.
    r.paint(120, 90);
    const AM_ScrollBar& bar = f.getScrollBar();
    ASSERT_GT(bar.contentSize, 90.0f) << "the content is taller than the view";
    EXPECT_EQ(bar.offset, 0.0f);
    // A negative wheel value moves towards the end of the content, so the offset grows.
    f.mouseWheel(0, 0, 0, -3.0f);
    const float wheeled = bar.offset;
    EXPECT_GT(wheeled, 0.0f);
    r.paint(120, 90);
    // The content stack is shifted up by exactly the offset once the view has been painted again.
    EXPECT_FLOAT_EQ(f.contentStack()->getBounds().y, -wheeled);

    // Drag the handle down.
    const AM_Rect handle = bar.handleRect;
    EXPECT_TRUE(f.mouseDown(handle.x + 2, handle.y + 2, 0));
    // 20 pixels further down than the press, with x unchanged.
    f.mouseDrag(handle.x + 2, handle.y + 22, 0);
    f.mouseUp(handle.x + 2, handle.y + 22, 0);
    EXPECT_GT(bar.offset, wheeled);
    EXPECT_EQ(bar.dragging, 0);

    // Closing every section leaves four header bars: the offset comes back within the content.
    for (AM_View_Header* h : f.headers())
        h->setOpen(true);
    r.paint(120, 90);
    // The furthest allowed offset is the content height less the track height, or 0 when all of it
    // fits. An offset left over from the taller content would exceed this.
    EXPECT_LE(bar.offset, std::max(0.0f, bar.contentSize - bar.trackRect.height));
    // The argument of setOpen works against its name here: after true the section's line is
    // hidden, and after false it is visible again.
    EXPECT_FALSE(f.getFeaturesLine()->isVisible(false));
    for (AM_View_Header* h : f.headers())
        h->setOpen(false);
    r.paint(120, 90);
    EXPECT_TRUE(f.getFeaturesLine()->isVisible(false));
    EXPECT_FALSE(f.getSubCategoryLine()->isVisible(false)) << "reopening keeps the unused lines hidden";
}

TEST(AM_View_TagFilter, PropertiesAndTheDeferredBuildWithoutAContext) {
    TagFilterRig r;
    AM_ViewProperty props[32];
    const int n = r.filter->listProperties(props, 32);
    // The filter's own fourteen properties come first, at 0 to 13, followed by those of the
    // resizing layout. The array must have room for both.
    EXPECT_EQ(n, 14 + AM_Layout::ResizeSetable::kPropertyCount);
    EXPECT_STREQ(props[0].name, "layout line height");
    EXPECT_STREQ(props[13].name, "header line size");

    // A plain filter on a manager without a drawing context waits for the layout pass.
    auto* plain = r.fx.views.add<AM_View_TagFilter>({0, 0, 200, 200});
    EXPECT_TRUE(plain->isRebuildPending());
    EXPECT_EQ(plain->contentStack(), nullptr);
    EXPECT_STREQ(plain->getTypeName(), "TagFilter");
}

TEST(AM_View_TagFilter, ScreenshotShowsTheSectionsAndTheChosenTags) {
    TagFilterRig r;
    AM_View_TagFilter& f = *r.filter;
    TagFilterRig::click(TagFilterRig::named(f.getCategoryLine(), "Pad"));
    // Needed between the clicks, because the Glass button comes into being when the layout pass
    // fills Pad's line.
    f.layoutTick();
    TagFilterRig::click(TagFilterRig::named(f.getSubCategoryLine(), "Glass"));
    TagFilterRig::click(TagFilterRig::named(f.getFeaturesLine(), "Arp"));
    // The second pass brings the chosen-tags line and the category states up to date before the
    // picture is taken.
    f.layoutTick();
    auto context = r.paint();
    // Despite the name this is a point 3 pixels in from the top left corner, where the button's
    // fill shows.
    const auto centre = [](AM_ViewControl* c) {
        const AM_Rect& b = c->getBounds();
        return std::pair<int, int>(static_cast<int>(b.x + 3), static_cast<int>(b.y + 3));
    };
    const auto [ax, ay] = centre(TagFilterRig::named(f.getFeaturesLine(), "Arp"));
    EXPECT_EQ(kbv::pixel(*context, ax, ay), kbv::argbOf(0x2060C0FFu)) << "on";
    EXPECT_EQ(TagFilterRig::named(f.getFeaturesLine(), "Sequence")->getCurrentState(), 0u);
    EXPECT_EQ(TagFilterRig::named(f.getCategoryLine(), "Pad")->getCurrentState(), 4u)
        << "focused with chosen tags";
    // Index 1 is Features in the fixed order of the headers. The sample is taken at x = 250 of
    // 300, well to the right in the bar.
    const AM_Rect features = f.headers()[1]->getBounds();
    EXPECT_EQ(kbv::pixel(*context, 250, static_cast<int>(features.y + 3)), kbv::argbOf(0x304050FFu))
        << "header bar";
    // Four pixels above the bottom of the 400 high view, so the content has to end before that
    // line.
    EXPECT_EQ(kbv::pixel(*context, 150, 396), kbv::argbOf(0xF0F0F0FFu)) << "the background below the content";
    EXPECT_FALSE(ktest::writePng("tag-filter", *context).empty());
}

} // namespace
