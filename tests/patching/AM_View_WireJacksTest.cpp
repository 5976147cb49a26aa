/*
 * Drives cable jack views with mouse calls and port values, then reads back the selector
 * parameters, undo titles, z layer and painted pixels. The fixture binds two input jacks to
 * selectors of a small filter module and names two output jacks after the values of those
 * selectors, so a gesture on either end shows up as a number in the engine. Tests that look at
 * undo titles call addUndo after the gesture and first clear any history left by their
 * preparation. The later tests open the source menu of wider selectors, with and without a
 * registered "ModulationMenu" table, and bind selectors whose ranges are huge, infinite or NaN.
 */
#include "patching/AM_View_WireIn.h"
#include "patching/AM_View_WireOut.h"
#include "patching/AM_WireKey.h"

#include "editors/EditorRig.h"
#include "engine/AM_ModulationMenu.h"
#include "graphics/AM_Graphic.h"
#include "gui/AM_ViewHelpers.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// Src and Src2 have four values each. Wide has 29, too many for the rule that lists up to 11
// values in full, and its default of 2 differs from its minimum, so a "default" menu item can be
// told apart from value 0.
void buildFilter(ktest::TestEngine& e) {
    std::vector<ParameterInfo> table = {
        ktest::intParam("Src", "Source", 0, 3, 0, AM_ParamFlag::kModSource),
        ktest::intParam("Src2", "Source 2", 0, 3, 0, AM_ParamFlag::kModSource),
        ktest::intParam("Wide", "Wide source", 0, 28, 2, AM_ParamFlag::kModSource)};
    e.addModule(new keditor::BlockModule(&e, "Flt: Filter", table));
}

// A product's "ModulationMenu" for the length of a test.
struct ModulationMenuEntry {
    // The address of the caller's table is passed on, so declare the table before this object:
    // locals are destroyed in reverse order, and the entry is then withdrawn while the table still
    // exists.
    explicit ModulationMenuEntry(const AM_ModulationMenuTexts& menu) {
        AM_registerNameTableEntry("ModulationMenu", "", &menu);
    }
    // Null under the same name withdraws the table, so later tests start without one.
    ~ModulationMenuEntry() { AM_registerNameTableEntry("ModulationMenu", "", nullptr); }
};

// A menu item's id holds its kind in the low 16 bits and the source value above them: source 3 has
// the id (3 << 16) | 27. The checked flag consists of two bits, so it must be compared with the
// whole mask, not just tested for nonzero.
constexpr std::uint32_t kSourceKind = 27, kSeparatorFlag = 0x80000, kCheckedFlag = 0x60000;

// The jacks' centres are out1 (22, 22), out2 (22, 72), in1 (312, 212) and in2 (412, 212); the
// gestures in the tests aim at these points, so moving a jack means changing the tests too.
struct WireJacks : ::testing::Test {
    // Must stay the first member, because the initialisers of the jacks below use it.
    keditor::EditorRig r{buildFilter};
    AM_View_WireOut* out1 = r.add(new AM_View_WireOut(&r.viewMan, {10, 10, 24, 24}));
    AM_View_WireOut* out2 = r.add(new AM_View_WireOut(&r.viewMan, {10, 60, 24, 24}));
    AM_View_WireIn* in1 = r.add(new AM_View_WireIn(&r.viewMan, {300, 200, 24, 24}));
    AM_View_WireIn* in2 = r.add(new AM_View_WireIn(&r.viewMan, {400, 200, 24, 24}));

    void SetUp() override {
        // These six distinct colours form the cable colour cycle, hence the modulo 6 in the tests.
        // The product carries between bytes: i = 2 gives 0x202021FE.
        for (int i = 1; i <= 6; ++i)
            r.viewMan.addNamedColour(("WireC" + std::to_string(i)).c_str(),
                                     0x101010ffu * static_cast<uint32_t>(i));
        // The text after "Wire@" must equal a value name of the selector. ModWhl is value 1 and
        // PitchW is value 2, so a cable from out1 writes 1 and one from out2 writes 2.
        out1->setName("Wire@ModWhl");
        out2->setName("Wire@PitchW");
        in1->connectParameterPort(AM_View_WireIn::kPortSource, r.param("Flt", "Src"));
        in2->connectParameterPort(AM_View_WireIn::kPortSource, r.param("Flt", "Src2"));
    }
    // Reads from the engine rather than from the jack, so a test sees whether a gesture really
    // reached the parameter.
    float value(const char* name) { return r.engine.getParameterValue(r.id("Flt", name), false); }
    // Presses at the centre of the output jack and makes its last move 20 short of the target on
    // both axes. For a drop at (312, 212) that move ends at (292, 192), outside in1, so the target
    // has to come from the release position.
    void dragOut(AM_View_WireOut* from, float x, float y) {
        from->mouseDown(22, from->getBounds().y + 12, 0);
        from->mouseDrag(x - 20, y - 20, 0);
        from->mouseUp(x, y, 0);
        r.viewMan.addUndo();
    }
};

TEST_F(WireJacks, SelectorValuesNameTheOutputJacks) {
    EXPECT_EQ(in1->getSourceNames(), (std::vector<std::string>{"none", "ModWhl", "PitchW", "CtrlA"}));
    // Value 2 is named "PitchW", which leads to the jack called "Wire@PitchW".
    const float two = 2.0f;
    in1->setPortValue(AM_View_WireIn::kPortSource, &two);
    EXPECT_EQ(in1->getSourceJack(), out2);
    // Value 0 is "none": the input loses its source and also its place in the z layer.
    const float zero = 0.0f;
    in1->setPortValue(AM_View_WireIn::kPortSource, &zero);
    EXPECT_EQ(in1->getSourceJack(), nullptr);
    EXPECT_EQ(r.viewMan.getZLayerIndex(in1), -1);
    const float three = 3.0f; // no "Wire@CtrlA": no cable
    in1->setPortValue(AM_View_WireIn::kPortSource, &three);
    EXPECT_EQ(in1->getSourceJack(), nullptr);
}

TEST_F(WireJacks, DropOnAnInputWritesItsSelectorWithOneUndoStep) {
    dragOut(out2, 312, 212);
    EXPECT_EQ(value("Src"), 2.0f);
    EXPECT_EQ(in1->getSourceJack(), out2);
    EXPECT_EQ(in1->getColourIndex(), out2->getColourIndex());
    EXPECT_EQ(in1->getColour(AM_View_WireIn::kColourWire), out2->getWireColour());
    EXPECT_GE(r.viewMan.getZLayerIndex(in1), 0);
    // One title, although the gesture took a press, a move and a release.
    EXPECT_EQ(r.viewMan.titles(), (std::vector<std::string>{"Change Parameter"}));
    // The next cable takes the next colour of the cycle.
    dragOut(out1, 412, 212);
    EXPECT_EQ(value("Src2"), 1.0f);
    // The modulo covers the wrap from index 5 back to 0.
    EXPECT_EQ(in2->getColourIndex(), (in1->getColourIndex() + 1) % 6);
    // Takes back only the second cable: Src2 returns from 1 to 0 while Src keeps 2.
    ASSERT_TRUE(r.viewMan.undo());
    EXPECT_EQ(value("Src2"), 0.0f);
    EXPECT_EQ(value("Src"), 2.0f);
}

TEST_F(WireJacks, DropElsewhereChangesNothing) {
    // This point lies outside both inputs, which end at x = 324 and x = 424.
    dragOut(out1, 580, 380);
    EXPECT_EQ(value("Src"), 0.0f);
    EXPECT_EQ(value("Src2"), 0.0f);
    EXPECT_TRUE(r.viewMan.titles().empty());
    EXPECT_EQ(r.viewMan.getZLayerIndex(out1), -1);
}

TEST_F(WireJacks, DoubleClickDisconnectsWithoutUndo) {
    dragOut(out1, 312, 212);
    ASSERT_EQ(value("Src"), 1.0f);
    // The drag above left a title of its own, which would spoil the check for an empty history at
    // the end.
    r.viewMan.clearHistory();
    in1->onDoubleClick(312, 212, 0);
    // Called so that a change still waiting to be recorded would turn up in the titles.
    r.viewMan.addUndo();
    EXPECT_EQ(value("Src"), 0.0f);
    EXPECT_EQ(in1->getSourceJack(), nullptr);
    EXPECT_TRUE(r.viewMan.titles().empty());
}

TEST_F(WireJacks, WireUpWithAnUnknownNameWritesNothing) {
    // The first name has the right prefix but no matching jack; the second is shorter than the
    // prefix itself.
    in1->readProperty("WireUp!", 0, "Wire@nothing");
    in1->readProperty("WireUp!", 0, "Wir");
    r.viewMan.addUndo();
    EXPECT_EQ(value("Src"), 0.0f);
    EXPECT_TRUE(r.viewMan.titles().empty());
}

TEST_F(WireJacks, KeyHashesTheSelectorShortNameAndModuleName) {
    // The fixed number pins both the hash and the names that go into it, so a change to either
    // shows up here.
    EXPECT_EQ(in1->keyHash(), 1679350078u);
    EXPECT_EQ(AM_wireKeyText(in1->keyHash()), "AFn");
    // Both selectors belong to the same module, so only the short names Src and Src2 make the keys
    // differ.
    EXPECT_NE(in1->keyHash(), in2->keyHash());
    // With no parameter connected there is nothing to hash, and the key is 0.
    AM_View_WireIn unbound(&r.viewMan);
    EXPECT_EQ(unbound.keyHash(), 0u);
}

// A plug graphic of one flat colour over the whole rectangle.
class FlatPlug : public AM_Graphic {
public:
    explicit FlatPlug(AM_IViewMan* manager) : AM_Graphic(manager, 0) {}
    void drawFrame(AM_Context& context, const AM_Rect& rect, float, float, float) override {
        // Colours are written as RGBA with alpha in the lowest byte, so this is opaque green.
        context.setColourHex(0x00FF00FFu);
        context.fillRect(rect);
    }
};

// No skin colours and no plug graphic: each jack draws the default socket (hole, ring, rim) and
// leaves its corners; a skin's plug graphic or ring colour is drawn instead, as before.
TEST_F(WireJacks, WithoutASkinAJackDrawsTheDefaultSocket) {
    FlatPlug plug(&r.viewMan);
    out2->setGraphic(&plug, 0);
    in2->setColour(r.viewMan.addNamedColour("skinRing", 0xFF0000FFu), AM_View_WireIn::kColourRing);
    // The shift drops the alpha byte and leaves RGB, which is compared with the low 24 bits of a
    // pixel.
    constexpr std::uint32_t kBackground = 0xFFFFFFu, kHole = kAM_WireJackInner >> 8,
                            kRing = kAM_WireJackRing >> 8, kRim = kAM_WireJackOuter >> 8, kPlug = 0x00FF00u,
                            kSkinRing = 0xFF0000u;
    struct PaintCase {
        AM_ViewControl* jack;
        int dx, dy; // from the jack's centre
        std::uint32_t expected;
    };
    // Along an axis the samples hit the hole at 0, the ring at 7 and the rim at 10. The corner
    // samples are about 15.6 from the centre, beyond a circle that fits the 24 wide square, so the
    // default socket leaves them white. The plug graphic and the skin's ring colour must fill
    // centre and corner alike.
    const PaintCase cases[] = {
        {out1, 0, 0, kHole}, {out1, 7, 0, kRing},     {out1, 0, -10, kRim},   {out1, -11, -11, kBackground},
        {in1, 0, 0, kHole},  {in1, -7, 0, kRing},     {in1, 10, 0, kRim},     {in1, 11, 11, kBackground},
        {out2, 0, 0, kPlug}, {out2, -11, -11, kPlug}, {in2, 0, 0, kSkinRing}, {in2, 11, -11, kSkinRing}};
    for (const PaintCase& c : cases) {
        // A fresh white surface for each case, so a pixel the jack leaves alone reads as
        // kBackground and no earlier jack shows through.
        AM_AGG_Context context(440, 240);
        context.setColourHex(0xFFFFFFFFu);
        context.fillRect({0, 0, 440, 240});
        c.jack->paint(context);
        const AM_Rect& b = c.jack->getBounds();
        // For in2 with the offset (11, -11) this gives (423, 201), just inside its top right
        // corner.
        const int x = static_cast<int>(b.x + b.width / 2) + c.dx,
                  y = static_cast<int>(b.y + b.height / 2) + c.dy;
        const std::uint32_t pixel =
            context.getPixels()[static_cast<std::size_t>(y) * context.getRowLength() + x];
        EXPECT_EQ(pixel & 0xFFFFFFu, c.expected) << c.jack->getName() << " " << c.dx << "," << c.dy;
    }
    // The jack outlives the local plug, so its pointer must be cleared before the plug is
    // destroyed.
    out2->setGraphic(nullptr, 0);
}

TEST_F(WireJacks, JacksStartAsTheirTypeWithTheirSlots) {
    EXPECT_STREQ(in1->getTypeName(), "Wire In");
    EXPECT_STREQ(out1->getTypeName(), "Wire Out");
    EXPECT_EQ(in1->getNumPorts(), 3);
    EXPECT_STREQ(in1->getPortDescriptor(0)->name, "Wire Param");
    // The "Wire" colour is slot 3 of an input but slot 2 of an output, so a colour index of one
    // type must not be used on the other.
    EXPECT_STREQ(in1->getColourName(3), "Wire");
    EXPECT_STREQ(out1->getColourName(2), "Wire");
    EXPECT_STREQ(out1->getGraphicName(0), "WirePlug");
}

} // namespace

namespace {

TEST_F(WireJacks, PickingUpTheInputEndMovesOrDropsTheCableInOneUndoStep) {
    dragOut(out1, 312, 212);
    // Removes the title of the preparing drag, so the count below covers the move alone.
    r.viewMan.clearHistory();
    // Onto another input: the cable moves there.
    ASSERT_TRUE(in1->mouseDown(312, 212, 0));
    in1->mouseDrag(380, 230, 0);
    in1->mouseUp(412, 212, 0);
    r.viewMan.addUndo();
    EXPECT_EQ(value("Src"), 0.0f);
    EXPECT_EQ(value("Src2"), 1.0f);
    EXPECT_EQ(in2->getSourceJack(), out1);
    // The move writes two parameters, Src from 1 to 0 and Src2 from 0 to 1, yet makes one undo
    // step that restores both.
    EXPECT_EQ(r.viewMan.titles().size(), 1u);
    ASSERT_TRUE(r.viewMan.undo());
    EXPECT_EQ(value("Src"), 1.0f);
    EXPECT_EQ(value("Src2"), 0.0f);
    // Over empty space: disconnected.
    const float one = 1.0f;
    // The undo was checked on the engine's values only. Setting the port makes sure the jack holds
    // source 1, so the press picks up a cable instead of starting a new one.
    in1->setPortValue(AM_View_WireIn::kPortSource, &one);
    ASSERT_TRUE(in1->mouseDown(312, 212, 0));
    // No move comes in between; a release this far from the press still counts as a drop.
    in1->mouseUp(560, 390, 0);
    EXPECT_EQ(value("Src"), 0.0f);
    EXPECT_EQ(in1->getSourceJack(), nullptr);
}

TEST_F(WireJacks, QuickClickCyclesTheColourAndUnconnectedPressStartsANewCable) {
    // A press on an empty input drags a new cable out of it; dropped on an output it connects.
    ASSERT_TRUE(in1->mouseDown(312, 212, 0));
    in1->mouseDrag(100, 100, 0);
    // The centre of out2, so Src becomes 2 although the cable was drawn from the input end.
    in1->mouseUp(22, 72, 0);
    EXPECT_EQ(value("Src"), 2.0f);
    const float zero = 0.0f;
    in1->setPortValue(AM_View_WireIn::kPortSource, &zero);
    dragOut(out1, 312, 212);
    // Read after the drop, because connecting a cable also sets its colour.
    const int before = in1->getColourIndex();
    ASSERT_TRUE(in1->mouseDown(312, 212, 0));
    // Released one pixel from the press, this counts as a click: the colour moves on, the
    // connection stays, and the output jack takes the same colour.
    in1->mouseUp(313, 213, 0);
    EXPECT_NE(in1->getColourIndex(), before);
    EXPECT_EQ(out1->getWireColour(), in1->getColour(AM_View_WireIn::kColourWire));
    EXPECT_EQ(value("Src"), 1.0f);
}

TEST_F(WireJacks, ModifierClonesASecondCableFromTheSameOutput) {
    dragOut(out1, 312, 212);
    // Only the press carries the modifier 1, so cloning is decided there. The same gesture with 0
    // would move the cable and reset Src to 0.
    ASSERT_TRUE(in1->mouseDown(312, 212, 1));
    in1->mouseDrag(400, 230, 0);
    in1->mouseUp(412, 212, 0);
    EXPECT_EQ(value("Src"), 1.0f);
    EXPECT_EQ(value("Src2"), 1.0f);
    EXPECT_EQ(in2->getSourceJack(), out1);
}

} // namespace

namespace {

TEST_F(WireJacks, AnOutputJackThatGoesAwayLeavesNoCableBehind) {
    dragOut(out1, 312, 212);
    ASSERT_EQ(in1->getSourceJack(), out1);
    // From here on the fixture's out1 dangles and must not be used. The input has to forget the
    // jack by itself, as nothing else tells it to.
    out1->unlinkFromTree();
    delete out1;
    EXPECT_EQ(in1->getSourceJack(), nullptr);
    EXPECT_EQ(r.viewMan.getZLayerIndex(in1), -1);
    AM_AGG_Context context(600, 400);
    // Painting directly, although the input has left the z layer, would go through a stale source
    // pointer if one were still held.
    in1->paintInZLayer(context);
    // A jack of the same name made later takes the cable again at the next set-up.
    auto* again = r.add(new AM_View_WireOut(&r.viewMan, {10, 10, 24, 24}));
    again->setName("Wire@ModWhl");
    // The selector still holds value 1, so the set-up message finds the new jack by its name,
    // which therefore has to be set first.
    in1->receiveMessage(r.root, AM_View_WireIn::kMsgSetUp, 0, nullptr);
    EXPECT_EQ(in1->getSourceJack(), again);
}

} // namespace

TEST_F(WireJacks, TheRunModeSourceMenuFollowsTheProductsModulationMenu) {
    // Numbers are source values and "-" is a separator. For the range 0 to 28 the list yields 2,
    // separator, 3, 1, separator, 2, separator; the item "40" is left out without leaving a gap.
    static const char* const items[] = {"default", "-", "3", "1", "-", "40", "2", "-", "-"};
    const AM_ModulationMenuTexts table{items, 9};
    struct Case {
        AM_View_WireIn* jack;
        float value;
        std::vector<std::uint32_t>
            entries;            // source values, or ~0 for a separator, up to the weights' separator
        std::int32_t checkedAt; // the 1-based item of the checked source
    };
    AM_View_WireIn* wide = r.add(new AM_View_WireIn(&r.viewMan, {500, 300, 24, 24}));
    const std::uint32_t sep = ~0u;
    // Registered before the jack is bound; further down the jack is bound again once the table is
    // withdrawn.
    ModulationMenuEntry entry(table);
    wide->connectParameterPort(AM_View_WireIn::kPortSource, r.param("Flt", "Wide"));
    const Case cases[] = {
        // "default" is the selector's default (2); 40 lies beyond its range; separators keep their places.
        {wide, 1.0f, {2, sep, 3, 1, sep, 2, sep}, 4},
        {wide, 2.0f, {2, sep, 3, 1, sep, 2, sep}, 1},
        // A selector of up to 11 values lists them all, the table or not.
        {in1, 3.0f, {0, 1, 2, 3, sep}, 4},
    };
    for (const Case& c : cases) {
        c.jack->setPortValue(AM_View_WireIn::kPortSource, &c.value);
        const AM_Rect b = c.jack->getBounds();
        // A press with the modifier 2 opens the source menu instead of starting a cable.
        c.jack->mouseDown(b.x + 5, b.y + 5, 2);
        std::vector<std::uint32_t> got;
        for (const kvc::MenuItem& i : r.viewMan.itemsOf(0)) {
            if (i.flags & kSeparatorFlag) {
                got.push_back(sep);
                // Stops at the separator that completes the expected list, so the items behind it
                // are not collected.
                if (got.size() >= c.entries.size()) break;
                continue;
            }
            if ((i.id & 0xffffu) != kSourceKind) continue;
            got.push_back(i.id >> 16);
            // Holds for each source item. With value 2 the table offers that source twice, as item
            // 1 and item 6, and both must be checked, while the preselected item is the first of
            // them.
            EXPECT_EQ((i.flags & kCheckedFlag) == kCheckedFlag,
                      (i.id >> 16) == static_cast<std::uint32_t>(c.value))
                << i.text;
        }
        EXPECT_EQ(got, c.entries) << c.jack->getName() << " at " << c.value;
        EXPECT_EQ(r.viewMan.preselected, c.checkedAt) << c.jack->getName() << " at " << c.value;
    }
    // Without the table the wide selector offers each of its 29 values.
    AM_registerNameTableEntry("ModulationMenu", "", nullptr);
    // Binds the jack anew so that its menu is built without the table.
    wide->connectParameterPort(AM_View_WireIn::kPortSource, r.param("Flt", "Wide"));
    wide->mouseDown(505, 305, 2);
    int sources = 0;
    for (const kvc::MenuItem& i : r.viewMan.itemsOf(0))
        sources += (i.id & 0xffffu) == kSourceKind;
    EXPECT_EQ(sources, 29);
}

namespace {

// A jack's source menu entries (values) up to the separator before the cable weights.
std::vector<std::uint32_t> sourceMenuOf(keditor::EditorRig& r, AM_View_WireIn* jack) {
    const AM_Rect b = jack->getBounds();
    jack->mouseDown(b.x + 5, b.y + 5, 2);
    std::vector<std::uint32_t> got;
    bool seenSource = false;
    for (const kvc::MenuItem& i : r.viewMan.itemsOf(0)) {
        // A separator ends the list only after a source was seen, so leading separators do no harm
        // and a menu without sources gives an empty result. Not suited to a table with separators
        // between its sources.
        if ((i.flags & kSeparatorFlag) && seenSource) break;
        if ((i.id & 0xffffu) != kSourceKind) continue;
        seenSource = true;
        got.push_back(i.id >> 16);
    }
    return got;
}

// Src has 25 named values; the other three have ranges for which no name list can sensibly be
// built. NaN needs its own case because every ordered comparison with it is false, so a check such
// as "count > limit" lets it through.
void buildOscillator(ktest::TestEngine& e) {
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<ParameterInfo> table = {
        ktest::intParam("Src", "Source", 0, 24, 0, AM_ParamFlag::kModSource),
        ktest::intParam("Huge", "Huge", 0, 1.0e9f, 0, AM_ParamFlag::kModSource),
        ktest::intParam("Inf", "Endless", -inf, inf, 0, AM_ParamFlag::kModSource),
        ktest::intParam("NaN", "Unset", nan, nan, nan, AM_ParamFlag::kModSource)};
    auto* m = new ktest::NamedModule(&e, "Osc: Oscillator", table);
    std::vector<std::string> names = {"none"};
    // The index in the list is the selector value, so the hidden name takes up position 5 and "S6"
    // stays at 6.
    for (int v = 1; v <= 24; ++v)
        names.push_back(v == 5 ? "#hidden" : "S" + std::to_string(v));
    m->setNames(0, names);
    e.addModule(m);
}

} // namespace

// An oscillator's own source list of 25 values and no product table: every named value but the
// hidden one is offered, in value order.
TEST(WireJacksWide, AWideSelectorWithoutTheProductsTableOffersEveryNamedValueButTheHidden) {
    keditor::EditorRig r{buildOscillator};
    auto* jack = r.add(new AM_View_WireIn(&r.viewMan, {300, 200, 24, 24}));
    jack->connectParameterPort(AM_View_WireIn::kPortSource, r.param("Osc", "Src"));
    // The hidden name still counts here, which keeps index and value equal; only the menu drops it
    // and shows 24 items.
    ASSERT_EQ(jack->getSourceNames().size(), 25u);
    std::vector<std::uint32_t> want;
    for (std::uint32_t v = 0; v <= 24; ++v)
        if (v != 5) want.push_back(v);
    EXPECT_EQ(sourceMenuOf(r, jack), want);
}

// Ranges beyond the value-name bound (a billion values, infinite, NaN) build no names, offer no
// sources and take values without harm.
TEST(WireJacksWide, ASelectorBeyondTheValueNameBoundGetsNoNamesAndNoSourceMenu) {
    keditor::EditorRig r{buildOscillator};
    for (const char* name : {"Huge", "Inf", "NaN"}) {
        // The three jacks lie on top of each other, which does not matter as the mouse calls go
        // straight to the jack.
        auto* jack = r.add(new AM_View_WireIn(&r.viewMan, {300, 200, 24, 24}));
        jack->connectParameterPort(AM_View_WireIn::kPortSource, r.param("Osc", name));
        EXPECT_TRUE(jack->getSourceNames().empty()) << name;
        EXPECT_TRUE(sourceMenuOf(r, jack).empty()) << name;
        // Within the range of Huge and Inf, but with no names there is nothing to match an output
        // jack with.
        const float three = 3.0f;
        jack->setPortValue(AM_View_WireIn::kPortSource, &three);
        EXPECT_EQ(jack->getSourceJack(), nullptr) << name;
    }
}
