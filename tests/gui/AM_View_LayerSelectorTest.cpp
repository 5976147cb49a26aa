// The layer selector over real panes read from a script: the page parameter in stored-default
// mode, skipping the current layer, the segment maths, the wheel, the default view kept in the
// preferences, attaching panes, its script lines, panes that go away, and its drawing.
#include "gui/AM_View_LayerSelector.h"
#include "OverlayRig.h"
#include "controls/SliderRig.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <deque>
#include <limits>
#include <string>

namespace layerselectortest {

using koverlay::OverlayEditor;

// Pages and Side have four layers each, ids 0 to 3, so a selector over both can be checked for
// moving them together. Single has no layer line and ends up with one layer, which keeps it out of
// the attach menu. The preferences store the layer names of Pages, so renaming Env or Filter
// breaks the tests that look for them.
constexpr const char* kPanes = "CONTROL type='Pane' name='Pages' bounds='0 20 200 100' parent='root'\n"
                               "PROPERTY control='Pages' name='layer' id='0' value='Osc'\n"
                               "PROPERTY control='Pages' name='layer' id='1' value='Filter'\n"
                               "PROPERTY control='Pages' name='layer' id='2' value='Env'\n"
                               "PROPERTY control='Pages' name='layer' id='3' value='Fx'\n"
                               "CONTROL type='Pane' name='Side' bounds='200 20 100 100' parent='root'\n"
                               "PROPERTY control='Side' name='layer' id='0' value='a'\n"
                               "PROPERTY control='Side' name='layer' id='1' value='b'\n"
                               "PROPERTY control='Side' name='layer' id='2' value='c'\n"
                               "PROPERTY control='Side' name='layer' id='3' value='d'\n"
                               "CONTROL type='Pane' name='Single' bounds='0 150 100 50' parent='root'\n";

// A selector at (0, 0) of width 202 (a length of 200 for the clicks) over "Pages" and "Side".
constexpr const char* kSelector =
    "CONTROL type='LayerSelector' name='Tabs' bounds='0 0 202 20' parent='root'\n"
    "PROPERTY control='Tabs' name='clientpane' id='0' value='Pages'\n"
    "PROPERTY control='Tabs' name='clientpane' id='1' value='Side'\n";

// The panes are read before the selector because a clientpane line looks its pane up while it is
// read; in the other order the lookup would find nothing. The three pointers own nothing, so a
// test that deletes a pane must not use its pointer again.
struct Rig : OverlayEditor {
    Rig() {
        script(kPanes);
        script(kSelector);
        sel = find<AM_View_LayerSelector>("Tabs");
        pages = find("Pages");
        side = find("Side");
    }
    AM_View_LayerSelector* sel = nullptr;
    AM_ViewControl* pages = nullptr;
    AM_ViewControl* side = nullptr;
};

// Follows one binding in both directions: a port value of -1 falls back to the stored view, a
// click sends its segment index as the parameter value, and a value such as 3 from the port picks
// that layer. Side is checked along with Pages, since it must follow.
TEST(AM_View_LayerSelector, StoredDefaultModeShowsThePreferredViewAndClicksSendTheSegment) {
    Rig r;
    ASSERT_NE(r.sel, nullptr);
    ASSERT_EQ(r.sel->getClientPane(0), r.pages);
    ASSERT_EQ(r.sel->getClientPane(1), r.side);
    r.script("PARAMETER control='Tabs' port='integer' module='PCore' parameter='Page'\n");
    EXPECT_TRUE(r.sel->isStoredDefaultMode());
    EXPECT_EQ(r.sel->getMinimum(), 0.0f);
    ASSERT_EQ(r.sel->getValueNameCount(), 4);
    EXPECT_STREQ(r.sel->getValueName(0), "Page 0");
    EXPECT_STREQ(r.sel->getValueName(3), "Page 3");

    // The preference holds the layer's name, not its index, and has to be stored before the port
    // value arrives, because that is when it is looked up: Env is layer 2 of Pages, so both panes
    // go to 2.
    r.manager->storePreference("Tabs", "default", "Env", 1, 0, false);
    ktest::LogCapture log;
    const float none = -1.0f;
    r.sel->setPortValue(0, &none);
    EXPECT_TRUE(log.contains("AM_View_LayerSelector Tabs set to Env"));
    EXPECT_EQ(r.pages->getCurrentLayer(), 2);
    EXPECT_EQ(r.side->getCurrentLayer(), 2);

    r.vi.sentValues.clear();
    // x is 126; less the one unit of inset that is 125 along a bar of 200, and with segments 50
    // wide 125 / 50 gives 2.
    r.sel->mouseDown(1.0f + 2.5f * 50.0f, 10.0f, 0); // segment 2 of 4
    ASSERT_FALSE(r.vi.sentValues.empty());
    EXPECT_EQ(r.vi.sentValues.back(), std::make_pair(r.id("Page"), 2.0f));
    r.sel->mouseDown(1.0f + 0.5f * 50.0f, 10.0f, 0);
    EXPECT_EQ(r.vi.sentValues.back(), std::make_pair(r.id("Page"), 0.0f));
    EXPECT_EQ(r.side->getCurrentLayer(), 0);
    const float three = 3.0f; // a value from the plug-in
    r.sel->setPortValue(0, &three);
    EXPECT_TRUE(log.contains("Tabs sets pane to layer 3"));
    EXPECT_EQ(r.side->getCurrentLayer(), 3);
}

TEST(AM_View_LayerSelector, ValueTextsLongerThanARowAreCut) {
    Rig r;
    r.script("PARAMETER control='Tabs' port='integer' module='PCore' parameter='Tab'\n");
    EXPECT_FALSE(r.sel->isStoredDefaultMode());
    // This has to stop the test on failure: an index past the last name gives null, and building a
    // std::string from null is undefined.
    ASSERT_EQ(r.sel->getValueNameCount(), 3);
    EXPECT_EQ(std::string(r.sel->getValueName(2)), std::string("A very long page title number 2"));
    EXPECT_EQ(std::strlen(r.sel->getValueName(2)), 31u);
}

// Tabs that switch pages show the pages' names: hovering them gives no "Page: 2" tip, and they
// take no typed value; a plain selector bound to a value does.
TEST(AM_View_LayerSelector, PageTabsGiveNoHoverTipButAPlainSelectorDoes) {
    Rig r;
    r.script("PARAMETER control='Tabs' port='integer' module='PCore' parameter='Page'\n"
             "CONTROL type='LayerSelector' name='Plain' bounds='0 210 202 20' parent='root'\n"
             "PARAMETER control='Plain' port='integer' module='PCore' parameter='Tab'\n");
    auto* plain = r.find<AM_View_LayerSelector>("Plain");
    ASSERT_TRUE(r.sel && plain);
    EXPECT_FALSE(r.sel->takesTypedValue());
    EXPECT_EQ(r.manager->hoverTipText(*r.sel), "");
    EXPECT_TRUE(plain->takesTypedValue());
    // rfind with start position 0 can match at the very beginning and nowhere else, so a result of
    // 0 means that the tip starts with the parameter's long name and a colon; the value text after
    // it is left open.
    EXPECT_EQ(r.manager->hoverTipText(*plain).rfind(std::string(plain->getParamInfo(0)->longName) + ": ", 0),
              0u)
        << r.manager->hoverTipText(*plain);
}

TEST(AM_View_LayerSelector, ValueNamesOnlyForARangeOfAtMost4096Values) {
    // A deque keeps its elements in place when it grows at the end, which a vector would not, so
    // the pointer held by the selector stays valid as each case adds one. It is declared before
    // the rig because locals are destroyed in reverse order: the infos must outlive the selector.
    std::deque<ParameterInfo> infos; // the selector keeps pointing at the last one bound
    Rig r;
    struct Case {
        float minimum, maximum;
        int names;
    };
    const float inf = std::numeric_limits<float>::infinity();
    // The number of values is maximum - minimum + 1: 0 to 4095 and -10 to 4085 both give 4096 and
    // are accepted, while 0 to 4096 gives 4097 and gets no names at all. The remaining rows are
    // far too wide, infinite, reversed or NaN and must yield 0 as well.
    const Case cases[] = {
        {0.0f, 4095.0f, 4096}, {-10.0f, 4085.0f, 4096}, {0.0f, 4096.0f, 0},
        {0.0f, 1e9f, 0},       {-1e30f, 1e30f, 0},      {0.0f, inf, 0},
        {-inf, 0.0f, 0},       {5.0f, 4.0f, 0},         {0.0f, std::numeric_limits<float>::quiet_NaN(), 0}};
    for (const Case& c : cases) {
        const ParameterInfo& info =
            infos.emplace_back("Range", "Range", AM_ParamKind::kInteger, c.minimum, c.maximum, c.minimum, "");
        r.sel->connectParameterPort(0, &info);
        EXPECT_EQ(r.sel->getValueNameCount(), c.names) << c.minimum << ".." << c.maximum;
        EXPECT_EQ(r.sel->getValueName(c.names), nullptr);
        if (c.names) {
            // The text is made from the value, not from the index: for -10 to 4085 the last index
            // is 4095 but the name is Page 4085.
            EXPECT_EQ(std::string(r.sel->getValueName(c.names - 1)),
                      "Page " + std::to_string(static_cast<int>(c.maximum)));
        }
    }
}

TEST(AM_View_LayerSelector, SegmentMathsAlongTheBar) {
    struct Case {
        int layers, current;
        bool skip;
        float position; // from the start of the bar of length 200
        int segment;
    };
    // Without skipping, four layers make segments of 200 / 4 = 50, and a boundary belongs to the
    // segment after it: 49.9 gives 0, 50.0 gives 1. Position 200 is past the end and gives -1,
    // while position -1 still counts as segment 0. With skipping there is one segment fewer, and
    // indices from the current layer on move up by one: three layers give segments of 100, so 150
    // is raw index 1, which becomes 2 when layer 1 is current and stays 1 when layer 2 is.
    const Case cases[] = {
        {4, 0, false, 0.0f, 0},   {4, 0, false, 49.9f, 0},   {4, 0, false, 50.0f, 1},
        {4, 0, false, 199.9f, 3}, {4, 0, false, 200.0f, -1}, {4, 0, false, -1.0f, 0},
        {3, 1, true, 10.0f, 0},   {3, 1, true, 150.0f, 2},   {3, 2, true, 150.0f, 1},
        {1, 0, false, 150.0f, 0}, {1, 0, true, 150.0f, -1},
    };
    for (bool vertical : {false, true})
        for (const Case& c : cases) {
            OverlayEditor e;
            e.script("CONTROL type='Pane' name='P' bounds='0 0 100 100' parent='root'\n");
            auto* p = e.find("P");
            for (int i = 1; i < c.layers; ++i)
                p->createLayer();
            p->selectLayer(c.current);
            e.script(vertical
                         ? "CONTROL type='LayerSelector' name='S' bounds='10 10 20 202' parent='root'\n"
                         : "CONTROL type='LayerSelector' name='S' bounds='10 10 202 20' parent='root'\n");
            auto* s = e.find<AM_View_LayerSelector>("S");
            s->setClientPane(p, -1);
            s->skipSelected = c.skip;
            s->vertical = vertical;
            ASSERT_EQ(p->getLayerCount(), c.layers);
            EXPECT_EQ(s->segmentAt(c.position, 200.0f), c.segment)
                << c.layers << " " << c.position << " " << c.skip;
            // The click measures from one unit inside the start.
            const float along = 10.0f + 1.0f + c.position;
            // A click that hits no segment must leave the pane on its current layer, so -1 turns
            // into the layer selected above.
            const int expected = c.segment >= 0 ? c.segment : c.current;
            if (c.position >= 0.0f) {
                s->mouseDown(vertical ? 15.0f : along, vertical ? along : 15.0f, 0);
                EXPECT_EQ(p->getCurrentLayer(), expected) << c.layers << " " << c.position << " " << c.skip;
            }
        }
}

// Reaches the skipping rule through the script and clicks: with the middle layer of three current,
// the bar is split into two halves standing for layers 0 and 2.
TEST(AM_View_LayerSelector, SkipSelectedWithThreeLayers) {
    OverlayEditor e;
    e.script("CONTROL type='Pane' name='P' bounds='0 0 100 100' parent='root'\n"
             "PROPERTY control='P' name='layer' id='0' value='a'\n"
             "PROPERTY control='P' name='layer' id='1' value='b'\n"
             "PROPERTY control='P' name='layer' id='2' value='c'\n"
             "CONTROL type='LayerSelector' name='S' bounds='0 0 202 20' parent='root'\n"
             "PROPERTY control='S' name='clientpane' id='0' value='P'\n"
             "PROPERTY control='S' name='skipselected' id='1' value='yes'\n");
    auto* s = e.find<AM_View_LayerSelector>("S");
    auto* p = e.find("P");
    ASSERT_TRUE(s->skipSelected);
    p->selectLayer(1);
    s->mouseDown(20.0f, 10.0f, 0);
    EXPECT_EQ(p->getCurrentLayer(), 0);
    p->selectLayer(1);
    // 179 of 200 lies in the second half: raw index 1 is not below the current layer 1, so it
    // moves up to 2.
    s->mouseDown(180.0f, 10.0f, 0);
    EXPECT_EQ(p->getCurrentLayer(), 2);
}

TEST(AM_View_LayerSelector, TheWheelWrapsOnlyWithScrolling) {
    Rig r;
    r.pages->selectLayer(3);
    r.sel->mouseWheel(10, 10, 0, 1.0f);
    EXPECT_EQ(r.pages->getCurrentLayer(), 3);
    // With the flag set, a step past either end comes round: one up from layer 3 gives 0, and one
    // down from 0 gives 3. Without it the same step from 3 stays at 3.
    r.sel->scrolling = true;
    r.sel->mouseWheel(10, 10, 0, 1.0f);
    EXPECT_EQ(r.pages->getCurrentLayer(), 0);
    EXPECT_EQ(r.side->getCurrentLayer(), 0);
    r.sel->mouseWheel(10, 10, 0, -1.0f);
    EXPECT_EQ(r.pages->getCurrentLayer(), 3);
}

TEST(AM_View_LayerSelector, SetAsDefaultViewIsStoredAndShownAfterTheNextStart) {
    Rig r;
    r.pages->selectLayer(1);
    // At x 50 the position is 49, inside segment 0, so a click that selected would leave layer 1;
    // staying there shows that this button value does not switch pages.
    r.sel->mouseDown(50.0f, 10.0f, 2u);
    EXPECT_EQ(r.pages->getCurrentLayer(), 1); // the right click only opens the menu
    const AM_ViewMenuItem* item = r.menuItem("Set as Default View");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(static_cast<std::uint32_t>(item->value), (1u << 16) | 5u);
    r.sel->handleEditCommand(0, 0, 0, true, static_cast<std::uint32_t>(item->value), nullptr);
    ASSERT_NE(r.manager->readPreference("Tabs", "default", 1), nullptr);
    EXPECT_STREQ(r.manager->readPreference("Tabs", "default", 1), "Filter");

    r.pages->selectLayer(3);
    int restored = 0;
    r.sel->receiveMessage(nullptr, AM_ViewControl::kMsgGuiInitialised, 0, &restored);
    EXPECT_EQ(r.pages->getCurrentLayer(), 1);
    EXPECT_EQ(r.side->getCurrentLayer(), 1);

    // Bound to a real parameter, the page is the plug-in's and the menu is not offered.
    r.script("PARAMETER control='Tabs' port='integer' module='PCore' parameter='Tab'\n");
    // The stored name Filter still stands for layer 1, so staying at 0 shows that the preference
    // is ignored under this binding.
    r.pages->selectLayer(0);
    r.sel->receiveMessage(nullptr, AM_ViewControl::kMsgGuiInitialised, 0, &restored);
    EXPECT_EQ(r.pages->getCurrentLayer(), 0);
}

TEST(AM_View_LayerSelector, ASingleLayerPane) {
    OverlayEditor e;
    e.script(kPanes);
    e.script("CONTROL type='LayerSelector' name='S' bounds='0 0 202 20' parent='root'\n"
             "PROPERTY control='S' name='clientpane' id='0' value='Single'\n");
    auto* s = e.find<AM_View_LayerSelector>("S");
    auto* single = e.find("Single");
    ASSERT_EQ(single->getLayerCount(), 1);
    // One layer means one segment over the whole length, so the start, middle and end of the bar
    // give 0. The click subtracts one unit itself, which is why segmentAt gets x - 1.
    for (float x : {5.0f, 100.0f, 195.0f}) {
        s->mouseDown(x, 10.0f, 0);
        EXPECT_EQ(single->getCurrentLayer(), 0);
        EXPECT_EQ(s->segmentAt(x - 1.0f, 200.0f), 0);
    }
    s->skipSelected = true;
    // The one layer is also the current one, so with skipping no segment remains, and -1 stands
    // for none.
    EXPECT_EQ(s->segmentAt(100.0f, 200.0f), -1);
}

TEST(AM_View_LayerSelector, AttachPaneTwiceDetachesAndDirectPlacesAreSet) {
    OverlayEditor e;
    e.script(kPanes);
    e.script("CONTROL type='LayerSelector' name='S' bounds='0 0 202 20' parent='root'\n");
    auto* s = e.find<AM_View_LayerSelector>("S");
    auto* pages = e.find("Pages");
    auto* side = e.find("Side");
    s->buildEditMenu(0, 0, true);
    const std::vector<std::string> texts = e.menuTexts();
    for (const char* t : {"Attach Pane", "Pages", "Side", "scrolling", "vertical", "skip selected"})
        EXPECT_NE(std::find(texts.begin(), texts.end(), t), texts.end()) << t;
    EXPECT_EQ(std::find(texts.begin(), texts.end(), "Single"), texts.end()); // one layer only
    const AM_ViewMenuItem* item = e.menuItem("Pages");
    ASSERT_NE(item, nullptr);
    const auto command = static_cast<std::uint32_t>(item->value);
    // The command toggles: the pane travels in the data pointer, the first call attaches it at
    // place 0, and the same call again detaches it, leaving that place null.
    s->handleEditCommand(0, 0, AM_ViewControl::kEditMenuContext, true, command, item->data);
    EXPECT_EQ(s->getClientPane(0), pages);
    s->handleEditCommand(0, 0, AM_ViewControl::kEditMenuContext, true, command, pages);
    EXPECT_EQ(s->getClientPane(0), nullptr);

    s->setClientPane(pages, -1);
    s->setClientPane(side, 5);
    EXPECT_EQ(s->getClientPane(5), side);
    s->handleEditCommand(0, 0, AM_ViewControl::kEditMenuContext, true, (2u << 16) | 5u, nullptr);
    EXPECT_TRUE(s->vertical);
}

TEST(AM_View_LayerSelector, ScriptLinesAndAMissingPane) {
    Rig r;
    r.sel->scrolling = true;
    r.sel->throughMidiLearn = true;
    const std::string text = kslider::scriptText(*r.sel);
    for (const char* line : {"PROPERTY control='Tabs' name='clientpane' id='0' value='Pages'",
                             "PROPERTY control='Tabs' name='clientpane' id='1' value='Side'",
                             "PROPERTY control='Tabs' name='scrolling' id='1' value='yes'",
                             "PROPERTY control='Tabs' name='throughMidiLearn' id='0' value='yes'"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    EXPECT_EQ(text.find("skipselected"), std::string::npos);
    r.sel->alwaysSyncToPrefs = true;
    EXPECT_NE(kslider::scriptText(*r.sel).find("name='alwaysSyncToPrefs'"), std::string::npos);

    ktest::LogCapture log;
    r.script("CONTROL type='LayerSelector' name='Early' bounds='0 0 100 20' parent='root'\n"
             "PROPERTY control='Early' name='clientpane' id='0' value='Later'\n"
             "PROPERTY control='Early' name='vertical' id='1' value='YES'\n");
    EXPECT_TRUE(log.contains("WOOOPS... Early wants clientpane Later, but it doesn't exist...\n"));
    EXPECT_FALSE(r.find<AM_View_LayerSelector>("Early")->vertical); // exactly "yes"
}

TEST(AM_View_LayerSelector, ADeletedPaneLeavesTheTable) {
    Rig r;
    // Taken down in the order dispose, unlink, delete, so that the pane is out of the tree before
    // its memory goes.
    r.side->dispose(true, false);
    r.side->unlinkFromTree();
    delete r.side;
    EXPECT_EQ(r.sel->getClientPane(1), nullptr);
    EXPECT_EQ(r.sel->getClientPane(0), r.pages);
    // 179 along segments of 50 gives 3, so the click still works for the pane that is left.
    r.sel->mouseDown(180.0f, 10.0f, 0); // must not reach the deleted pane
    EXPECT_EQ(r.pages->getCurrentLayer(), 3);
}

TEST(AM_View_LayerSelector, DrawsSegmentsWithTheCurrentOneHighlighted) {
    Rig r;
    // The rgba text puts alpha last and the pixels put it first: ff0000ff is read back as
    // 0xFFFF0000 and 0000ffff as 0xFF0000FF. Of the selector's colours, id 0 fills the background,
    // 1 draws the lines and 3 marks the current segment.
    r.script("COLOUR name='TabBorder' rgba='ffffffff'\n"
             "COLOUR name='TabHi' rgba='ff0000ff'\n"
             "COLOUR name='TabBack' rgba='0000ffff'\n"
             "PROPERTY control='Tabs' name='colours' id='0' value='TabBack'\n"
             "PROPERTY control='Tabs' name='colours' id='1' value='TabBorder'\n"
             "PROPERTY control='Tabs' name='colours' id='3' value='TabHi'\n");
    r.pages->selectLayer(1);
    r.manager->draw(nullptr);
    // Segment 1 (x 51.5 .. 101) is red, the others keep the background; lines at the leading edges.
    const std::uint32_t hi = r.pixel(75, 10), other = r.pixel(25, 10);
    EXPECT_EQ(hi, 0xFFFF0000u) << "the highlight colour, exactly";
    EXPECT_EQ(other, 0xFF0000FFu) << "the background colour, exactly";
    EXPECT_EQ(r.pixel(125, 10), other);
    EXPECT_NE(r.pixel(51, 10), other); // the leading-edge line of segment 1
}

TEST(AM_View_LayerSelector, TheForegroundGraphicFollowsTheLayer) {
    Rig r;
    auto* front = new kslider::FrameGraphic(r.manager.get(), 10, 10);
    r.manager->addGraphic(front);
    r.sel->setGraphic(front, AM_View_LayerSelector::kGraphicForeground);
    struct Case {
        int layer;
        float position;
    };
    // The position is layer / (count - 1), so four layers run from 0 to 1 in thirds: layer 2 gives
    // 2/3.
    for (const Case& c : {Case{0, 0.0f}, Case{2, 2.0f / 3.0f}, Case{3, 1.0f}}) {
        r.pages->selectLayer(c.layer);
        AM_AGG_Context context(400, 300);
        r.sel->paint(context);
        ASSERT_FALSE(front->positions.empty());
        EXPECT_FLOAT_EQ(front->positions.back(), c.position) << c.layer;
    }
    // Unbound and without panes: the middle.
    r.sel->setClientPane(nullptr, -1);
    // A null pane with index -1 empties the table. With no layers there is nothing to divide by,
    // so the fixed middle 0.5 is expected.
    AM_AGG_Context context(400, 300);
    r.sel->paint(context);
    EXPECT_FLOAT_EQ(front->positions.back(), 0.5f);
}

} // namespace layerselectortest
