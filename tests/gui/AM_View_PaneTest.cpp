// The pane's construction, layers, visibility, messages, mouse and script lines.
#include "gui/AM_View_Pane.h"

#include "PaneRig.h"
#include "graphics/AM_Graphic.h"
#include "graphics/AM_RoundRect.h"
#include "guibase/AM_ViewProperty.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace panetest {

using kpane::PaneEditor;
using kvm::PaintControl;

// Returns the text a control writes for itself. writeControlLine writes to a FILE*, so the text
// goes through a temporary file, and the fclose has to come before the ifstream opens the path:
// until then the lines may still sit in the stdio buffer and the read would come back short or
// empty.
std::string writtenLines(AM_ViewControl* control) {
    ktest::TempDir dir;
    const auto path = dir.path() / "lines.txt";
    std::FILE* f = std::fopen(path.string().c_str(), "w");
    control->writeControlLine(f);
    std::fclose(f);
    std::ifstream in(path);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

TEST(ViewPane, ConstructionNamesLayersSlotsPortAndProperties) {
    PaneEditor e;
    AM_View_Pane* p = e.pane({10, 10, 100, 100});
    // rfind with start position 0 can match only at the very beginning, so this is a prefix check;
    // whatever follows "Pane " in the generated name is left open.
    EXPECT_EQ(std::string(p->getName()).rfind("Pane ", 0), 0u);
    EXPECT_EQ(std::string(p->getTypeName()), "Pane");
    EXPECT_TRUE(p->isContainer());
    EXPECT_EQ(p->getLayerCount(), 1);
    EXPECT_EQ(p->getCurrentLayer(), 0);
    EXPECT_STREQ(p->getLayerName(0), "Layer 1");
    // All 32 names can be read while the pane still has one layer. Index i reads "Layer i+1", so
    // the last valid index, 31, gives "Layer 32".
    EXPECT_STREQ(p->getLayerName(31), "Layer 32");
    ASSERT_EQ(p->getNumColours(), 4);
    EXPECT_STREQ(p->getColourName(2), "BackHighlight");
    ASSERT_EQ(p->getNumPorts(), 1);
    const AM_ViewPortDescriptor* port = p->getPortDescriptor(0);
    EXPECT_STREQ(port->name, "LayerMem");
    ASSERT_EQ(port->acceptedTypeCount, 2);
    EXPECT_EQ(port->acceptedTypes[0], 0);
    EXPECT_EQ(port->acceptedTypes[1], 3);

    AM_ViewProperty props[kMaxListedProperties];
    const int n = p->listProperties(props, kMaxListedProperties);
    const char* names[] = {
        "BlendMode",           "Inset",           "Radius",  "useOffscreen", "keepOffscreenCached",
        "filtersOnBackground", "isAboveOverlays", "Z Layer", "clickThrough", "disableStandardMenu"};
    // A fatal check, because n bounds the loop over names; a larger count would read past the ten
    // expected entries.
    ASSERT_EQ(n, 10);
    for (int i = 0; i < n; ++i)
        EXPECT_STREQ(props[i].name, names[i]);
    EXPECT_EQ(props[0].maximum, 12.0f);
    EXPECT_EQ(props[2].maximum, 30.0f);
    EXPECT_EQ(props[7].maximum, 127.0f);

    // The inspector defaults differ from the construction values, so a fresh pane carries them.
    ktest::TempDir dir;
    // writeProperties also needs a FILE*, so the values are read back from a file that is closed
    // first. Each search covers name, id and value together, so a right value under a wrong id
    // still fails.
    const auto path = dir.path() / "props.txt";
    std::FILE* f = std::fopen(path.string().c_str(), "w");
    p->writeProperties(f);
    std::fclose(f);
    std::ifstream in(path);
    std::stringstream all;
    all << in.rdbuf();
    EXPECT_NE(all.str().find("name='BlendMode' id='0' value='normal'"), std::string::npos) << all.str();
    EXPECT_NE(all.str().find("name='Radius' id='0' value='12.00'"), std::string::npos) << all.str();
    EXPECT_NE(all.str().find("name='isAboveOverlays' id='0' value='NO'"), std::string::npos) << all.str();
}

// One switch: the pane gets `layers` layers, starts on `current`, is asked for `select` and must
// end on `expected`. A request outside 0..layers-1 ends on layer 0 and not on the nearest valid
// layer: with 3 layers, a request for 3 gives 0, not 2.
struct LayerCase {
    const char* what;
    int layers;
    int current;
    int select;
    int expected;
};

class ViewPaneLayers : public ::testing::TestWithParam<LayerCase> {};

// Child i carries the mask 1u << i, so after a switch exactly the child whose bit matches the
// current layer may be visible. The four children exist even where the pane has fewer layers; with
// one layer, children 1 to 3 must simply stay hidden.
TEST_P(ViewPaneLayers, SelectShowsExactlyTheCurrentBit) {
    const LayerCase& c = GetParam();
    PaneEditor e;
    AM_View_Pane* p = e.pane({0, 0, 200, 200});
    // Starts at 1 because a new pane already has its first layer.
    for (int i = 1; i < c.layers; ++i)
        p->createLayer();
    // createLayer leaves the newest layer current, so the starting layer has to be set explicitly
    // before the switch under test.
    p->selectLayer(c.current);
    std::vector<PaintControl*> kids;
    for (int i = 0; i < 4; ++i) {
        char n[8];
        std::snprintf(n, sizeof n, "c%d", i);
        kids.push_back(e.child(n, {0, 0, 10, 10}, 0xffffffffu, p, 1u << i));
    }
    e.show();
    p->selectLayer(c.select);
    EXPECT_EQ(p->getCurrentLayer(), c.expected) << c.what;
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(kids[i]->isVisible(false), i == c.expected) << c.what << " child " << i;
    // Hiding the pane must take the child of the current layer with it, although its layer bit
    // still matches.
    p->setVisible(false, AM_ViewControl::kAllLayers, false);
    for (auto* k : kids)
        EXPECT_FALSE(k->isVisible(false)) << c.what;
}

// In the first case the request falls back to the layer that is already current, so the children
// must also be right when the index does not change.
INSTANTIATE_TEST_SUITE_P(Cases, ViewPaneLayers,
                         ::testing::Values(LayerCase{"one layer, request 5", 1, 0, 5, 0},
                                           LayerCase{"switch up", 4, 0, 2, 2},
                                           LayerCase{"switch down", 4, 3, 1, 1},
                                           LayerCase{"negative", 4, 2, -1, 0},
                                           LayerCase{"at the count", 3, 1, 3, 0}));

// Each createLayer makes the new layer current, so two calls lead from 0 to 2. A child added
// without a mask then gets the bit of that layer, 1u << 2 = 4, and shows; an explicit mask of 1 is
// kept, which leaves the child on layer 0 and hidden.
TEST(ViewPane, ChildrenAddedToLayerTwo) {
    PaneEditor e;
    AM_View_Pane* p = e.pane({0, 0, 200, 200});
    p->createLayer();
    p->createLayer();
    EXPECT_EQ(p->getCurrentLayer(), 2);
    e.show();
    PaintControl* any = e.child("any", {0, 0, 10, 10}, 0xffffffffu, p);
    PaintControl* first = e.child("first", {0, 0, 10, 10}, 0xffffffffu, p, 1u);
    EXPECT_EQ(any->getLayerMask(), 4u);
    EXPECT_TRUE(any->isVisible(false));
    EXPECT_FALSE(first->isVisible(false));
}

TEST(ViewPane, CreateLayerStopsAtThirtyTwoAndNamesAreCut) {
    ktest::LogCapture log;
    PaneEditor e;
    AM_View_Pane* p = e.pane({0, 0, 200, 200});
    // One layer exists at the start, so 31 of the 40 calls succeed and the remaining nine must
    // leave the count at 32 and the current index at 31.
    for (int i = 0; i < 40; ++i)
        p->createLayer();
    EXPECT_EQ(p->getLayerCount(), 32);
    EXPECT_EQ(p->getCurrentLayer(), 31);
    EXPECT_NE(log.joined().find("already has 32 layers"), std::string::npos);
    // 32 and -1 lie directly outside the valid ids 0..31. Both must be refused with a log line, as
    // the id comes from script text and is used as a layer index.
    p->readProperty("layer", 32, "far");
    p->readProperty("layer", -1, "far");
    EXPECT_NE(log.joined().find("layer id 32 out of range"), std::string::npos);
    EXPECT_NE(log.joined().find("layer id -1 out of range"), std::string::npos);
    // A layer name holds at most 31 characters. The check of layer 4 afterwards makes sure that
    // the overlong name for layer 3 did not spill into its neighbour.
    const std::string longName(50, 'x');
    p->setLayerName(3, longName.c_str());
    EXPECT_EQ(std::string(p->getLayerName(3)), std::string(31, 'x'));
    EXPECT_STREQ(p->getLayerName(4), "Layer 5");
}

TEST(ViewPane, LayerChangeIsAnnouncedToAllControls) {
    PaneEditor e;
    AM_View_Pane* p = e.pane({0, 0, 200, 200});
    p->createLayer();
    // Records the index of each message of kind 45, the layer change, and then passes the message
    // on so the base class still sees it.
    struct Listener : PaintControl {
        using PaintControl::PaintControl;
        void receiveMessage(AM_Object* s, int32_t kind, int32_t index, void* data) override {
            if (kind == 45) heard.push_back(index);
            PaintControl::receiveMessage(s, kind, index, data);
        }
        std::vector<int> heard;
    };
    // Added to the top view and not to the pane, which shows that the announcement reaches
    // controls outside the pane. It joins after createLayer, so the switch made there is not in
    // its list.
    auto* l = new Listener(e.manager.get(), "listener", {300, 0, 10, 10}, 0xffffffffu);
    e.top->addChild(l, AM_ViewControl::kAllLayers, false);
    p->selectLayer(0);
    p->selectLayer(1);
    EXPECT_EQ(l->heard, (std::vector<int>{0, 1}));
}

TEST(ViewPane, LayerPortSendsFirstThenApplies) {
    PaneEditor e;
    AM_View_Pane* p = e.pane({0, 0, 200, 200});
    p->createLayer();
    p->createLayer();
    ParameterInfo page("Page", "Page", AM_ParamKind::kInteger, 0, 2, 0, "");
    page.ParamID = 7;
    // Connected after the layers are made, so the switches done by createLayer do not appear among
    // the sent values.
    p->connectParameterPort(0, &page);
    p->selectLayer(2);
    EXPECT_EQ(e.vi.sent, (std::vector<int32_t>{7}));
    EXPECT_EQ(e.vi.sentValues, (std::vector<float>{2.0f}));
    EXPECT_EQ(p->getCurrentLayer(), 2);
    const float fromPlugin = 1.0f;
    // A value coming from the plug-in changes the layer but must not be sent back. The count of
    // sent values therefore stays at 1; an echo here could bounce between plug-in and editor.
    p->setPortValue(0, &fromPlugin);
    EXPECT_EQ(p->getCurrentLayer(), 1);
    EXPECT_EQ(e.vi.sent.size(), 1u);
    // An integer parameter arrives through setPortValue, so no polling is needed, unlike the meter
    // in the next test.
    EXPECT_FALSE(p->wantsTimer());
}

// A meter is polled in timer() and rounded to the nearest layer: 1.6 gives 2, 2.4 gives 2 again
// and 0.2 gives 0. Four ticks therefore cause two announcements, since a tick that rounds to the
// current layer must stay silent. Nothing may be sent, because a meter is read and not set by the
// pane.
TEST(ViewPane, MeterBoundPaneFollowsOnTheTickAndAppliesOnlyOnChange) {
    PaneEditor e;
    AM_View_Pane* p = e.pane({0, 0, 200, 200});
    for (int i = 0; i < 3; ++i)
        p->createLayer();
    p->selectLayer(0);
    ParameterInfo meter("Meter", "Meter", AM_ParamKind::kMeter, 0, 3, 0, "");
    meter.ParamID = 9;
    p->connectParameterPort(0, &meter);
    EXPECT_TRUE(p->wantsTimer());
    struct Listener : PaintControl {
        using PaintControl::PaintControl;
        void receiveMessage(AM_Object* s, int32_t kind, int32_t index, void* data) override {
            if (kind == 45) ++heard;
            PaintControl::receiveMessage(s, kind, index, data);
        }
        int heard = 0;
    };
    auto* l = new Listener(e.manager.get(), "listener", {300, 0, 10, 10}, 0xffffffffu);
    e.top->addChild(l, AM_ViewControl::kAllLayers, false);
    e.vi.values[9] = 1.6f;
    p->timer();
    EXPECT_EQ(p->getCurrentLayer(), 2);
    p->timer();
    e.vi.values[9] = 2.4f;
    p->timer();
    EXPECT_EQ(l->heard, 1);
    e.vi.values[9] = 0.2f;
    p->timer();
    EXPECT_EQ(p->getCurrentLayer(), 0);
    EXPECT_EQ(l->heard, 2);
    EXPECT_TRUE(e.vi.sent.empty());
}

TEST(ViewPane, CollapsiblePaneCollapsesItsParentAndExpandsAgain) {
    PaneEditor e;
    AM_View_Pane* outer = e.pane({0, 0, 200, 200});
    auto* coll = static_cast<AM_View_Pane*>(AM_View_Pane::createCollapsible(e.manager.get()));
    coll->setBounds({0, 150, 200, 50}); // at the parent's bottom, as in a stack
    outer->addChild(coll, AM_ViewControl::kAllLayers, false);
    EXPECT_STREQ(coll->getTypeName(), "CollPane");
    EXPECT_TRUE(coll->wantsTimer());
    // The name "-" on the current layer is what collapses the pane, whether it arrives as a script
    // property or through setLayerName. The parent gives up the pane's height, 200 - 50 = 150, and
    // gets it back when the layer receives another name.
    coll->readProperty("layer", 0, "-");
    EXPECT_TRUE(coll->isCollapsed());
    EXPECT_EQ(outer->getBounds().height, 150.0f);
    coll->setLayerName(0, "open");
    EXPECT_FALSE(coll->isCollapsed());
    EXPECT_EQ(outer->getBounds().height, 200.0f);
}

TEST(ViewPane, EmbedMovesSelectedControlsIntoTheCurrentLayer) {
    ktest::LogCapture log;
    PaneEditor e;
    AM_View_Pane* p = e.pane({0, 0, 200, 200});
    p->createLayer();
    PaintControl* loose = e.child("loose", {250, 0, 10, 10}, 0xffffffffu, e.top);
    // The sender is the control to move. Layer 1 is current after createLayer, so the control
    // becomes a child of the pane with mask 1u << 1 = 2. The log line still shows its position of
    // 250.
    p->receiveMessage(loose, AM_View_Pane::kMsgEmbed, 2, nullptr);
    EXPECT_EQ(loose->getParentControl(), p);
    EXPECT_EQ(loose->getLayerMask(), 2u);
    EXPECT_NE(log.joined().find("loose - 250.0"), std::string::npos) << log.joined();
    // Not the pane itself.
    p->receiveMessage(p, AM_View_Pane::kMsgEmbed, 2, nullptr);
    EXPECT_EQ(p->getParentControl(), e.top);
}

TEST(ViewPane, NameEditOfTheLayerStopsAtThePane) {
    PaneEditor e;
    AM_View_Pane* p = e.pane({0, 0, 200, 200});
    const std::string before = p->getName();
    // The data pointer is the layer name's own buffer, as when that name has been edited in place.
    // The pane has to take the message for itself; handled as an ordinary name edit, it would
    // rename the control.
    p->receiveMessage(nullptr, AM_ViewControl::kMsgTextInputEnded, 0, const_cast<char*>(p->getLayerName(0)));
    EXPECT_EQ(before, p->getName());
}

TEST(ViewPane, HideOnInitStaysHiddenUntilShownDirectly) {
    PaneEditor e;
    AM_View_Pane* outer = e.pane({0, 0, 200, 200});
    outer->createLayer();
    // Mask 2 puts this pane on layer 1, which is the outer pane's current layer, so nothing but
    // hideOnInit can be the reason it is hidden.
    AM_View_Pane* shy = e.pane({0, 0, 50, 50}, outer, 2u);
    shy->readProperty("hideOnInit", 0, "YES");
    e.show();
    // The hiding takes effect with this message, after the editor has been shown. From then on
    // neither showing the parent nor switching its layer away and back may reveal the pane; a
    // direct setVisible on the pane does.
    shy->receiveMessage(nullptr, AM_ViewControl::kMsgGuiInitialised, 0, nullptr);
    EXPECT_FALSE(shy->isVisible(false));
    outer->setVisible(true, AM_ViewControl::kAllLayers, true);
    EXPECT_FALSE(shy->isVisible(false));
    outer->selectLayer(0);
    outer->selectLayer(1);
    EXPECT_FALSE(shy->isVisible(false));
    shy->setVisible(true, AM_ViewControl::kAllLayers, false);
    EXPECT_TRUE(shy->isVisible(false));
}

TEST(ViewPane, SelectByNameWithAndWithoutHighlight) {
    PaneEditor e;
    AM_View_Pane* p = e.pane({0, 0, 200, 200});
    p->createLayer();
    p->createLayer();
    p->setLayerName(1, "Osc");
    p->setLayerName(2, "Osc");
    p->selectLayer(0);
    e.show();
    p->receiveMessage(nullptr, AM_View_Pane::kMsgSelectByName, 1, const_cast<char*>("Osc"));
    EXPECT_EQ(p->getCurrentLayer(), 2); // the last match decides
    // 32 is one past the last layer index and stands for no highlight. Without a highlight colour
    // the match still switches the layer but marks nothing.
    EXPECT_EQ(p->getHighlightLayer(), 32);
    AM_Colour* colour = e.manager->findColour("red");
    ASSERT_NE(colour, nullptr);
    p->setColour(colour, AM_View_Pane::kColourHighlight);
    // Goes back to layer 0 first, so that ending on layer 2 can only come from the message.
    p->selectLayer(0);
    p->receiveMessage(nullptr, AM_View_Pane::kMsgSelectByName, 1, const_cast<char*>("Osc"));
    EXPECT_EQ(p->getHighlightLayer(), 2);
    EXPECT_EQ(p->getCurrentLayer(), 2);
    // Index 0 takes the highlight away, even though the name still matches.
    p->receiveMessage(nullptr, AM_View_Pane::kMsgSelectByName, 0, const_cast<char*>("Osc"));
    EXPECT_EQ(p->getHighlightLayer(), 32);
    p->setLayerName(0, "Env");
    p->receiveMessage(nullptr, AM_View_Pane::kMsgSelectByName, 1, const_cast<char*>("Env"));
    // A match on layer 0 reports highlight layer 1, whereas the match on layer 2 above reported 2,
    // so the value cannot be read as the matching index in all cases.
    EXPECT_EQ(p->getHighlightLayer(), 1);
}

TEST(ViewPane, HiddenPaneMatchingANameAsksItsParentToShowIt) {
    PaneEditor e;
    AM_View_Pane* outer = e.pane({0, 0, 200, 200});
    outer->createLayer();
    outer->selectLayer(0);
    // Sits on the outer pane's layer 1 while layer 0 is current. The inner pane is therefore
    // hidden when the name message reaches it, and the outer pane must switch to make the match
    // visible.
    AM_View_Pane* inner = e.pane({0, 0, 50, 50}, outer, 2u);
    inner->createLayer();
    inner->setLayerName(1, "Filter");
    e.show();
    EXPECT_FALSE(inner->isVisible(false));
    inner->receiveMessage(nullptr, AM_View_Pane::kMsgSelectByName, 1, const_cast<char*>("Filter"));
    EXPECT_EQ(outer->getCurrentLayer(), 1);
    EXPECT_TRUE(inner->isVisible(false));
}

TEST(ViewPane, RevealRefusedWhenTheCurrentControlWouldVanish) {
    ktest::LogCapture log;
    PaneEditor e;
    AM_View_Pane* p = e.pane({0, 0, 200, 200});
    p->createLayer();
    p->selectLayer(0);
    AM_View_Pane* a = e.pane({0, 0, 50, 50}, p, 1u);
    PaintControl* inside = e.child("inside", {0, 0, 10, 10}, 0xffffffffu, a);
    PaintControl* b = e.child("b", {100, 0, 10, 10}, 0xffffffffu, p, 2u);
    e.show();
    e.manager->setActiveControl(inside);
    // The refusal depends on this state. If the control had not become the current one, the switch
    // would be allowed and the test would prove nothing about it.
    ASSERT_EQ(e.manager->getCurrentControl(), inside);
    bool shown = false;
    // Showing b needs layer 1, but `inside` lives under pane `a` on layer 0 and would disappear,
    // so the layer stays and the reason is logged. Once no control is active, the same message
    // goes through.
    p->receiveMessage(b, AM_ViewControl::kMsgIsShown, 0, &shown);
    EXPECT_EQ(p->getCurrentLayer(), 0);
    EXPECT_NE(log.joined().find("Can not switch layer because current control would become invisible"),
              std::string::npos);
    e.manager->setActiveControl(nullptr);
    p->receiveMessage(b, AM_ViewControl::kMsgIsShown, 0, &shown);
    EXPECT_EQ(p->getCurrentLayer(), 1);
}

// Both panes start on layer 0 while the target lies on layer 1 of the inner pane, which itself
// lies on layer 1 of the outer one. A single call on the inner pane must switch both, as switching
// just one would leave the control hidden.
TEST(ViewPane, NotifyAncestorRevealsTheBranchThroughNestedPanes) {
    PaneEditor e;
    AM_View_Pane* outer = e.pane({0, 0, 200, 200});
    outer->createLayer();
    outer->selectLayer(0);
    AM_View_Pane* inner = e.pane({0, 0, 100, 100}, outer, 2u);
    inner->createLayer();
    inner->selectLayer(0);
    PaintControl* deep = e.child("deep", {0, 0, 10, 10}, 0xffffffffu, inner, 2u);
    e.show();
    inner->notifyAncestor(deep, 0, nullptr);
    EXPECT_EQ(inner->getCurrentLayer(), 1);
    EXPECT_EQ(outer->getCurrentLayer(), 1);
    EXPECT_TRUE(deep->isVisible(false));
}

// A click on a pane whose current layer is named "#page" plus a number selects that plug-in page.
// Page 0 is not a valid target: the second click adds nothing, so the list holds just the 3.
TEST(ViewPane, PageLayerNameSelectsThePluginPage) {
    PaneEditor e;
    AM_View_Pane* p = e.pane({0, 0, 200, 200});
    p->setLayerName(0, "#page3");
    p->mouseDown(10, 10, 0);
    p->setLayerName(0, "#page0");
    p->mouseDown(10, 10, 0);
    EXPECT_EQ(e.vi.pages, (std::vector<int32_t>{3}));
}

// dx and dy are the mouse travel from the press point. Only x and y of `expected` are compared, so
// its width and height are left at 0.
struct DragCase {
    const char* what;
    AM_Rect pane;
    float dx, dy;
    AM_Rect expected;
};

class ViewPaneDrag : public ::testing::TestWithParam<DragCase> {};

TEST_P(ViewPaneDrag, MovesRoundedAndClamped) {
    const DragCase& c = GetParam();
    PaneEditor e;
    // Child bounds share the parent's coordinate space. A 20 x 20 pane in this parent can thus lie
    // at x from 100 to 280 and y from 100 to 180.
    AM_View_Pane* parent = e.pane({100, 100, 200, 100});
    AM_View_Pane* p = e.pane(c.pane, parent);
    AM_View_Pane* after = e.pane({100, 100, 10, 10}, parent);
    p->readProperty("movable", 0, "YES");
    e.show();
    EXPECT_TRUE(p->mouseDown(p->getBounds().x + 1, p->getBounds().y + 1, 0));
    // The press alone already moves the pane behind its sibling in the child order, before any
    // drag.
    EXPECT_EQ(after->getNextSiblingControl(), p) << c.what;
    p->mouseDrag(p->getBounds().x + 1 + c.dx, p->getBounds().y + 1 + c.dy, 0);
    EXPECT_EQ(p->getBounds().x, c.expected.x) << c.what;
    EXPECT_EQ(p->getBounds().y, c.expected.y) << c.what;
}

// Rounding is to the nearest whole number: 120 + 10.4 gives 130 and 120 + 4.6 gives 125. In the
// last case x goes to 70, the left clamp raises it to 100, and the right clamp then sets 300 - 250
// = 50; swapping the two clamps would give 100.
INSTANTIATE_TEST_SUITE_P(
    Cases, ViewPaneDrag,
    ::testing::Values(
        DragCase{"rounded", {120, 120, 20, 20}, 10.4f, 4.6f, {130, 125, 0, 0}},
        DragCase{"top-left clamp", {120, 120, 20, 20}, -50, -50, {100, 100, 0, 0}},
        DragCase{"bottom-right clamp", {120, 120, 20, 20}, 500, 500, {280, 180, 0, 0}},
        DragCase{"larger than parent: the second clamp wins", {100, 100, 250, 20}, -30, 0, {50, 100, 0, 0}}));

// A press near the top or bottom edge of a rack member moves it by one visible place, and
// mouseDown returns false for it. The hidden pane lies between a and b: if it counted as a
// neighbour, the first press would put b after a instead of at the front.
TEST(ViewPane, RackMemberReordersAmongVisibleSiblings) {
    PaneEditor e;
    AM_View_Pane* rack = e.pane({0, 0, 200, 300});
    AM_View_Pane* a = e.pane({0, 0, 200, 50}, rack);
    AM_View_Pane* hidden = e.pane({0, 50, 200, 50}, rack);
    AM_View_Pane* b = e.pane({0, 100, 200, 50}, rack);
    AM_View_Pane* c = e.pane({0, 150, 200, 50}, rack);
    b->readProperty("RackMember", 0, "YES");
    e.show();
    hidden->setVisible(false, AM_ViewControl::kAllLayers, false);
    EXPECT_FALSE(b->mouseDown(10, 103, 0)); // near the top: before the previous visible sibling
    EXPECT_EQ(rack->getFirstChildControl(), b);
    EXPECT_EQ(b->getNextSiblingControl(), a);
    EXPECT_FALSE(b->mouseDown(10, 147, 0)); // near the bottom: after the next visible sibling (a)
    EXPECT_EQ(a->getNextSiblingControl(), b);
    b->mouseDown(10, 125, 0); // the middle changes nothing
    EXPECT_EQ(a->getNextSiblingControl(), b);
    (void)c;
}

// A pane without a mouse role of its own hands press, drag and release to its parent with the
// coordinates unchanged. The release ends this, so the drag to 30,30 must not reach the holder.
TEST(ViewPane, PlainClickFollowsTheParent) {
    PaneEditor e;
    kvm::Log log;
    auto* holder = new PaintControl(e.manager.get(), "holder", {0, 0, 300, 300}, 0xffffffffu, &log);
    holder->setContainer(true);
    e.top->addChild(holder, AM_ViewControl::kAllLayers, false);
    AM_View_Pane* p = e.pane({10, 10, 50, 50}, holder);
    EXPECT_TRUE(p->mouseDown(20, 20, 0));
    p->mouseDrag(25, 25, 0);
    p->mouseUp(25, 25, 0);
    p->mouseDrag(30, 30, 0);
    EXPECT_EQ(log, (kvm::Log{"down holder 20,20", "drag holder 25,25", "up holder 25,25"}));
}

// With clickThrough the pane's empty area gives no hit while its children still do. In edit mode
// the pane must be hit again, or it could not be picked there.
TEST(ViewPane, ClickThroughBareAreaIsNotHitOutsideEditMode) {
    PaneEditor e;
    AM_View_Pane* p = e.pane({0, 0, 200, 200});
    PaintControl* inside = e.child("inside", {10, 10, 20, 20}, 0xffffffffu, p);
    p->readProperty("clickThrough", 0, "YES");
    e.show();
    EXPECT_EQ(p->getControlInPoint(100, 100, false, nullptr), nullptr);
    EXPECT_EQ(p->getControlInPoint(15, 15, false, nullptr), inside);
    e.manager->setEditMode(true);
    EXPECT_EQ(p->getControlInPoint(100, 100, false, nullptr), p);
}

TEST(ViewPane, ScriptLinesRoundTripAndFlags) {
    PaneEditor e;
    AM_View_Pane* p = e.pane({0, 0, 200, 200});
    p->createLayer();
    p->setLayerName(0, "Main");
    p->setLayerName(1, "Mod");
    AM_Graphic* g = new kvm::NoGraphic(e.manager.get());
    g->setName("Back2");
    e.manager->addGraphic(g);
    p->setGraphic(g, 0); // the current layer (1)
    for (const char* flag : {"movable", "hideOnInit", "RackMember", "clickThrough", "disableStandardMenu"})
        p->readProperty(flag, 0, "YES");
    const std::string text = writtenLines(p);
    const std::string n = p->getName();
    // Graphics are written under their layer's index, hence id 1 for "Back2". The five flags are
    // searched as one joined string, which fixes their order and allows no other line between
    // them.
    for (const std::string& line :
         {"PROPERTY control='" + n + "' name='layer' id='0' value='Main'",
          "PROPERTY control='" + n + "' name='layer' id='1' value='Mod'",
          "PROPERTY control='" + n + "' name='graphics' id='1' value='Back2'",
          "PROPERTY control='" + n + "' name='movable' id='0' value='YES'\nPROPERTY control='" + n +
              "' name='hideOnInit' id='0' value='YES'\nPROPERTY control='" + n +
              "' name='RackMember' id='0' value='YES'\nPROPERTY control='" + n +
              "' name='clickThrough' id='0' value='YES'\nPROPERTY control='" + n +
              "' name='disableStandardMenu' id='0' value='YES'"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;

    AM_View_Pane* back = e.pane({0, 0, 200, 200});
    back->readProperty("layer", 0, "Main");
    // Naming layer 1 also creates it: this pane never calls createLayer, yet the count below is 2.
    back->readProperty("layer", 1, "Mod");
    back->readProperty("graphics", 1, "Back2");
    back->readProperty("movable", 0, "yes"); // exact and case-sensitive
    EXPECT_FALSE(back->isMovable());
    back->readProperty("movable", 0, "YES");
    // A value that is neither YES nor NO leaves the flag set; "NO" clears it.
    back->readProperty("OScache", 0, "maybe");
    EXPECT_TRUE(back->keepCached);
    back->readProperty("OScache", 0, "NO");
    back->readProperty("FxOnback", 0, "NO");
    EXPECT_FALSE(back->keepCached);
    EXPECT_FALSE(back->filtersOnBackground);
    EXPECT_EQ(back->getLayerCount(), 2);
    EXPECT_STREQ(back->getLayerName(1), "Mod");
    // Writes the restored pane once more, so the graphic is shown to have landed on layer 1 and
    // not on the layer that happened to be current.
    const std::string again = writtenLines(back);
    EXPECT_NE(again.find("name='graphics' id='1' value='Back2'"), std::string::npos) << again;
}

TEST(ViewPane, CloneCopiesLayersRackMemberAndCollapsible) {
    PaneEditor e;
    AM_View_Pane* outer = e.pane({0, 0, 300, 300});
    auto* p = static_cast<AM_View_Pane*>(AM_View_Pane::createCollapsible(e.manager.get()));
    p->setBounds({0, 0, 100, 100});
    outer->addChild(p, AM_ViewControl::kAllLayers, false);
    p->createLayer();
    p->createLayer();
    p->setLayerName(2, "Three");
    p->readProperty("RackMember", 0, "YES");
    // The dynamic_cast gives null if the copy were not a pane, and the fatal check then stops
    // before it is used. The copy must also keep the current layer, 2, and not start again at 0.
    auto* clone = dynamic_cast<AM_View_Pane*>(p->cloneChildren(false, nullptr, 10, 10));
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->getLayerCount(), 3);
    EXPECT_EQ(clone->getCurrentLayer(), 2);
    EXPECT_STREQ(clone->getLayerName(2), "Three");
    EXPECT_TRUE(clone->isRackMember());
    EXPECT_TRUE(clone->isCollapsible());
}

TEST(ViewPane, RoundedPanesShareTheDefaultRoundRect) {
    PaneEditor e;
    auto* a = static_cast<AM_View_Pane*>(AM_View_Pane::createRounded(e.manager.get()));
    auto* b = static_cast<AM_View_Pane*>(AM_View_Pane::createRounded(e.manager.get()));
    e.top->addChild(a, AM_ViewControl::kAllLayers, false);
    e.top->addChild(b, AM_ViewControl::kAllLayers, false);
    // Both panes point to one graphic that the manager holds under this name, so changing its
    // border or radius changes all panes that use it.
    AM_Graphic* shared = e.manager->getGraphic("defaultRoundRect");
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(a->getGraphic(0), shared);
    EXPECT_EQ(b->getGraphic(0), shared);
    auto* rr = dynamic_cast<AM_RoundRect*>(shared);
    ASSERT_NE(rr, nullptr);
    EXPECT_FLOAT_EQ(rr->border, 0.1f);
    EXPECT_FLOAT_EQ(rr->radius, 0.1f);
}

TEST(ViewPane, CreatedByTypeName) {
    PaneEditor e;
    for (const char* type : {"Pane", "CollPane", "RoundedPane", "Surface"}) {
        AM_ViewControl* made = e.manager->createControl(type, nullptr);
        ASSERT_NE(made, nullptr) << type;
        // "RoundedPane" is a name for creation only: the control made from it reports "Pane",
        // while the other three report the name they were made by.
        EXPECT_STREQ(made->getTypeName(), std::string(type) == "RoundedPane" ? "Pane" : type);
        // Made without a parent, so the test deletes the control itself.
        delete made;
    }
}

} // namespace panetest
