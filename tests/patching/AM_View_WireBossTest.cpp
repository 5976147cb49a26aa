/*
 * Drives the input and output jacks of a patch editor as a user and an engine would, with presses
 * and drags, delivered port values, menu choices and timer calls, then checks engine values,
 * stored texts, links between jacks and layer order. WireEditor builds the patch and its five
 * jacks; names and ports are set first, then the set-up message registers the jacks with their
 * boss. Gestures go through dragOut and dragIn, which also close the undo step. The cable look is
 * shared by all editors, so the fixtures reset it around each test.
 */
#include "patching/AM_View_WireIn.h"
#include "patching/AM_View_WireOut.h"
#include "patching/AM_WireKey.h"
#include "patching/AM_WireKeyValueMap.h"
#include "patching/AM_WireLook.h"

#include "editors/EditorRig.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace {

// Builds two modules: one with the source selectors, one with the two texts that hold cable order
// and colours. The tests find them again by the short names in front of the colon, "Flt" and
// "Osc". Wide runs from 0 to 30, which makes the 31 values that the menu test needs.
void buildPatch(ktest::TestEngine& e) {
    std::vector<ParameterInfo> table = {
        ktest::intParam("Src", "Source", 0, 3, 0, AM_ParamFlag::kModSource),
        ktest::intParam("Src2", "Source 2", 0, 3, 0, AM_ParamFlag::kModSource),
        ktest::intParam("Src3", "Source 3", 0, 3, 0, AM_ParamFlag::kModSource),
        ktest::intParam("Wide", "Wide Source", 0, 30, 0, AM_ParamFlag::kModSource)};
    e.addModule(new keditor::BlockModule(&e, "Flt: Filter", table));
    std::vector<ParameterInfo> texts = {
        ParameterInfo("WSeq", "WireSequence", AM_ParamKind::kComplexText, 0, 2048, 0, ""),
        ParameterInfo("Cmap", "WireColorMap", AM_ParamKind::kComplexText, 0, 2048, 0, "")};
    e.addModule(new keditor::BlockModule(&e, "Osc: Oscillator", texts));
}

// One editor over the patch: two outputs, three inputs; in1 is bound to both wire texts (the boss).
struct WireEditor {
    // Has to stay the first member. The jacks below are created through it and given its view
    // manager, and members are initialised in the order of their declaration.
    keditor::EditorRig r{buildPatch};
    // All jacks are 24 x 24, so a jack's centre lies 12 units in from its corner. The coordinates
    // in the tests are these centres: out1 (22, 22), out2 (22, 72), in1 (312, 212), in2 (412,
    // 212), in3 (512, 312).
    AM_View_WireOut* out1 = r.add(new AM_View_WireOut(&r.viewMan, {10, 10, 24, 24}));
    AM_View_WireOut* out2 = r.add(new AM_View_WireOut(&r.viewMan, {10, 60, 24, 24}));
    AM_View_WireIn* in1 = r.add(new AM_View_WireIn(&r.viewMan, {300, 200, 24, 24}));
    AM_View_WireIn* in2 = r.add(new AM_View_WireIn(&r.viewMan, {400, 200, 24, 24}));
    AM_View_WireIn* in3 = r.add(new AM_View_WireIn(&r.viewMan, {500, 300, 24, 24}));

    explicit WireEditor(bool bound = true) {
        // Six greys from 0x202020 to 0xC0C0C0, all opaque: for i = 6 the product is 0xC0C0C000,
        // and adding 0xff fills the alpha byte.
        for (int i = 1; i <= 6; ++i)
            r.viewMan.addNamedColour(("WireC" + std::to_string(i)).c_str(),
                                     0x20202000u * static_cast<uint32_t>(i) + 0xffu);
        // An output jack is tied to a source by the text behind "Wire@". In these tests a selector
        // value of 1 belongs to ModWhl, so to out1, and 2 to PitchW, so to out2.
        out1->setName("Wire@ModWhl");
        out2->setName("Wire@PitchW");
        in1->connectParameterPort(AM_View_WireIn::kPortSource, r.param("Flt", "Src"));
        in2->connectParameterPort(AM_View_WireIn::kPortSource, r.param("Flt", "Src2"));
        in3->connectParameterPort(AM_View_WireIn::kPortSource, r.param("Flt", "Src3"));
        // Left out, no jack is bound to the texts and the editor starts without a boss.
        if (bound) {
            in1->connectParameterPort(AM_View_WireIn::kPortSequence, r.param("Osc", "WSeq"));
            in1->connectParameterPort(AM_View_WireIn::kPortColourMap, r.param("Osc", "Cmap"));
        }
    }
    // Sent from the root to reach the jacks below it. Kept out of the constructor so that a test
    // can add, move or connect jacks first.
    void setUp() {
        r.root->sendToHost(AM_ViewControl::kStateIsControl, AM_View_WireIn::kMsgSetUp, 0, nullptr);
    }
    // Set up with in3's cable sagging across in2's jack (in2 not yet connected).
    void crossCables() {
        // Puts out2 and in3 at the same height, with centres at (112, 222) and (552, 222), and
        // in2's centre at (322, 242), near the middle of the span and 20 units lower, where the
        // cable sags.
        in3->moveTo(540, 210, false);
        out2->moveTo(100, 210, false);
        in2->moveTo(310, 230, false);
        setUp();
        // Value 2 is PitchW, so this draws the cable from out2.
        arrive(in3, 2);
    }
    // Reads the engine's value and not the jack's, so a check with it shows that a gesture reached
    // the parameter.
    float value(const char* name) { return r.engine.getParameterValue(r.id("Flt", name), false); }
    // Tells only the jack, as when a value comes in from outside; the engine's parameter is not
    // written here. Tests that read the engine or undo a change use store instead.
    void arrive(AM_View_WireIn* jack, float v) { jack->setPortValue(AM_View_WireIn::kPortSource, &v); }
    // A selector value stored in the engine and delivered to its jack.
    void store(AM_View_WireIn* jack, const char* name, float v) {
        r.vi.view_setParameter(r.id("Flt", name), &v);
        arrive(jack, v);
    }
    // Returns a copy, so a text saved by a test stays as it was when the parameter changes or the
    // editor is gone.
    std::string text(const char* name) {
        return static_cast<const char*>(r.vi.getParameterValue(r.id("Osc", name)));
    }
    // Presses at x = 22, the centre of both outputs in their first column, moves once to a point
    // short of the target and releases on it. The modifiers belong to the press alone. Closing the
    // undo step here makes one gesture one step.
    void dragOut(AM_View_WireOut* from, float x, float y, uint32_t modifiers = 0) {
        from->mouseDown(22, from->getBounds().y + 12, modifiers);
        from->mouseDrag(x - 20, y - 20, 0);
        from->mouseUp(x, y, 0);
        r.viewMan.addUndo();
    }
    // The same gesture from an input jack, starting at its current centre, so it also works for a
    // jack that was moved.
    void dragIn(AM_View_WireIn* from, float x, float y) {
        from->mouseDown(from->getBounds().x + 12, from->getBounds().y + 12, 0);
        from->mouseDrag(x - 20, y - 20, 0);
        from->mouseUp(x, y, 0);
        r.viewMan.addUndo();
    }
};

// The look is global and the menu test changes it. It is reset before as well as after, so a test
// neither inherits a look nor leaves one behind.
struct WireBoss : ::testing::Test {
    void SetUp() override { AM_wireLook() = AM_WireLook{}; }
    void TearDown() override { AM_wireLook() = AM_WireLook{}; }
};

TEST_F(WireBoss, SetUpRegistersEveryJackWithItsOwnKey) {
    WireEditor e;
    // A second jack on in1's selector hashes to in1's key and counts on.
    AM_View_WireIn* twin = e.r.add(new AM_View_WireIn(&e.r.viewMan, {250, 300, 24, 24}));
    // Bound to the same selector as in1 but added later, so in1 keeps the plain hash and this jack
    // gets the next number.
    twin->connectParameterPort(AM_View_WireIn::kPortSource, e.r.param("Flt", "Src"));
    ktest::LogCapture log;
    e.setUp();
    EXPECT_EQ(e.in1->getKey(), AM_wireKeyText(e.in1->keyHash()));
    EXPECT_EQ(twin->getKey(), AM_wireKeyText(e.in1->keyHash() + 1));
    EXPECT_EQ(e.in1->findWireInByKey(twin->getKey()), twin);
    for (AM_View_WireIn* j : {e.in1, e.in2, e.in3}) {
        EXPECT_EQ(j->getBoss(), e.in1);
        EXPECT_EQ(e.in1->findWireInByKey(j->getKey()), j);
        EXPECT_TRUE(j->isSetUp());
    }
    EXPECT_NE(e.in2->getKey(), e.in3->getKey());
    // A second jack bound to the texts answers the search for the boss as well.
    AM_View_WireIn* rival = e.r.add(new AM_View_WireIn(&e.r.viewMan, {200, 300, 24, 24}));
    // Bound only after the set-up, so the jacks already have in1 as their boss and the search
    // below is the first to meet two candidates.
    rival->connectParameterPort(AM_View_WireIn::kPortSequence, e.r.param("Osc", "WSeq"));
    // The message carries the address of this pointer, and the boss that answers writes itself
    // into it. With two candidates either may end up there, so the check accepts both and relies
    // on the logged alert.
    AM_View_WireIn* slot = nullptr;
    e.r.root->sendToHost(AM_ViewControl::kStateIsControl, AM_View_WireIn::kMsgFindBoss, 0, &slot);
    EXPECT_TRUE(slot == e.in1 || slot == rival);
    EXPECT_TRUE(log.contains("ALERT: Multiple Wirebosses!"));
}

TEST_F(WireBoss, WithoutABossTheFirstColourElectsOne) {
    WireEditor e(false);
    ktest::LogCapture log;
    // No set-up was sent, so reading a colour is the first thing that needs a boss. The search
    // finds none, and the jack that asked takes the part itself, for the other jacks too.
    e.in2->readProperty("WireColor", 0, "2");
    EXPECT_TRUE(log.contains("no wire boss found!!!"));
    EXPECT_TRUE(log.contains("nope, none here"));
    EXPECT_EQ(e.in2->getBoss(), e.in2);
    EXPECT_EQ(e.in2->getColourIndex(), 2);
    EXPECT_EQ(e.in1->getBoss(), e.in2);
    EXPECT_EQ(e.in3->getBoss(), e.in2);
    EXPECT_TRUE(log.contains("You, Wire In"));
}

TEST_F(WireBoss, ChainedCableIsStoredInTheWireOrderAndSurvivesAReload) {
    // Declared outside the block because they carry the saved patch from the first editor,
    // destroyed at its end, into the second.
    std::string sequence, colours;
    int colour1 = -1, colour2 = -1;
    {
        WireEditor e;
        e.setUp();
        e.dragOut(e.out1, 312, 212);
        ASSERT_EQ(e.value("Src"), 1.0f);
        // A new cable out of the empty in2 dropped on the connected in1 continues from it.
        e.dragIn(e.in2, 312, 212);
        EXPECT_EQ(e.value("Src2"), 1.0f);
        // The link goes from jack to jack, while the source is found by following it: in2
        // continues from in1, and in1 comes from out1.
        EXPECT_EQ(e.in2->getUpstreamJack(), e.in1);
        EXPECT_EQ(e.in2->getSourceJack(), e.out1);
        sequence = e.text("WSeq");
        colours = e.text("Cmap");
        // Each link is stored as the continuing jack's key, ">", the key of the jack it continues
        // from, and a closing ":".
        EXPECT_EQ(sequence, e.in2->getKey() + ">" + e.in1->getKey() + ":");
        AM_WireKeyValueMap map(128);
        map.parse(colours);
        EXPECT_EQ(map.get(e.in1->getKey()), std::to_string(e.in1->getColourIndex()));
        colour1 = e.in1->getColourIndex();
        colour2 = e.in2->getColourIndex();
    }
    // The patch again in a new editor: the selectors and both texts arrive, then the set-up.
    WireEditor e;
    // Both selectors hold 1, so by their values alone both cables would come from out1. That in2
    // continues from in1 can only come from the sequence text.
    e.arrive(e.in1, 1);
    e.arrive(e.in2, 1);
    e.in1->setPortValue(AM_View_WireIn::kPortColourMap, colours.c_str());
    e.in1->setPortValue(AM_View_WireIn::kPortSequence, sequence.c_str());
    e.setUp();
    // The texts came in before the set-up, so the links are checked only after the boss has had a
    // timer call.
    e.in1->timer();
    EXPECT_EQ(e.in2->getUpstreamJack(), e.in1);
    EXPECT_EQ(e.in1->getColourIndex(), colour1);
    EXPECT_EQ(e.in2->getColourIndex(), colour2);
}

TEST_F(WireBoss, OrphanedChainsGoInOneUndoStep) {
    WireEditor e;
    e.setUp();
    // Stored in the engine too, because the removal has to change these values and the undo has to
    // bring them back.
    e.store(e.in2, "Src2", 1);
    e.store(e.in3, "Src3", 1);
    // in2 and in3 continue from each other: their chain never reaches an output jack.
    const std::string loop =
        e.in2->getKey() + ">" + e.in3->getKey() + ":" + e.in3->getKey() + ">" + e.in2->getKey() + ":";
    // Delivered outside a gesture, the looped order is taken as it is: the asserts below find both
    // links in place.
    e.in1->setPortValue(AM_View_WireIn::kPortSequence, loop.c_str());
    e.in1->timer();
    ASSERT_EQ(e.in2->getUpstreamJack(), e.in3);
    ASSERT_EQ(e.in3->getUpstreamJack(), e.in2);
    ktest::LogCapture log;
    // The same text again, now as part of a gesture. Only in this state are the cables of a chain
    // without an output removed. The flag is global and is cleared right after.
    AM_wireGesture().active = true;
    e.in1->setPortValue(AM_View_WireIn::kPortSequence, loop.c_str());
    AM_wireGesture().active = false;
    e.r.viewMan.addUndo();
    EXPECT_TRUE(log.contains("will remove orphan wire: " + e.in2->getKey()));
    EXPECT_EQ(e.value("Src2"), 0.0f);
    EXPECT_EQ(e.value("Src3"), 0.0f);
    // Two selectors were set to 0, but one title means one step, so a single undo restores both.
    EXPECT_EQ(e.r.viewMan.titles(), (std::vector<std::string>{"Change Parameter"}));
    ASSERT_TRUE(e.r.viewMan.undo());
    EXPECT_EQ(e.value("Src2"), 1.0f);
    EXPECT_EQ(e.value("Src3"), 1.0f);
}

TEST_F(WireBoss, RightDragMovesEveryCableOfAnOutputOrDropsThem) {
    WireEditor e;
    e.setUp();
    e.dragOut(e.out1, 312, 212);
    e.dragOut(e.out1, 412, 212);
    ktest::LogCapture log;
    // Modifier 2 makes the drag take every cable of the output. It ends on out2's centre at (22,
    // 72), so both selectors change from 1 to 2.
    e.dragOut(e.out1, 22, 72, 2);
    EXPECT_TRUE(log.contains("numWires: 2"));
    EXPECT_EQ(e.value("Src"), 2.0f);
    EXPECT_EQ(e.value("Src2"), 2.0f);
    EXPECT_EQ(e.in1->getSourceJack(), e.out2);
    EXPECT_FALSE(e.out1->isMovingAll());
    // There is no jack at (590, 390), so the cables are dropped and both selectors go to 0. One
    // undo is enough to bring both back.
    e.dragOut(e.out2, 590, 390, 2);
    EXPECT_EQ(e.value("Src"), 0.0f);
    EXPECT_EQ(e.value("Src2"), 0.0f);
    ASSERT_TRUE(e.r.viewMan.undo());
    EXPECT_EQ(e.value("Src"), 2.0f);
    EXPECT_EQ(e.value("Src2"), 2.0f);
}

TEST_F(WireBoss, RunModeMenuOffersSourcesWeightsAndTransparencies) {
    WireEditor e;
    e.setUp();
    e.arrive(e.in1, 2);
    ASSERT_TRUE(e.in1->mouseDown(312, 212, 2));
    EXPECT_EQ(e.r.viewMan.menusShown, 1);
    const kvc::MenuItem* pitch = e.r.viewMan.item("PitchW");
    ASSERT_NE(pitch, nullptr);
    // The upper 16 bits of an id hold the entry's index, the lower 16 the command. Under command
    // 27 the index is the source value, 2 for PitchW; under command 5 it picks a weight or a
    // transparency.
    EXPECT_EQ(pitch->id, (2u << 16) | 27u);
    EXPECT_EQ(pitch->flags, 0x60000u);
    ASSERT_NE(e.r.viewMan.item("natural"), nullptr);
    EXPECT_EQ(e.r.viewMan.item("natural")->id, (54u << 16) | 5u);
    EXPECT_EQ(e.r.viewMan.item("ghosted")->id, (63u << 16) | 5u);
    // The choices.
    e.in1->handleEditCommand(0, 0, 0, true, (2u << 16) | 5u, nullptr);
    EXPECT_EQ(e.r.viewMan.stores.size(), 0u); // index 2 is no look entry
    // Index 52 selects the line weight and 62 the x-ray transparency. Both change the shared look
    // and are stored as text under the name "Wire In", in the order chosen.
    e.in1->handleEditCommand(0, 0, 0, true, (52u << 16) | 5u, nullptr);
    e.in1->handleEditCommand(0, 0, 0, true, (62u << 16) | 5u, nullptr);
    EXPECT_EQ(AM_wireLook().weight, kWireLine);
    EXPECT_EQ(AM_wireLook().transparency, kWireXRay);
    EXPECT_EQ(e.r.viewMan.stores, (std::vector<std::string>{"Wire In|WireWeight=line saved",
                                                            "Wire In|WireTransparency=x-ray saved"}));
    // Choosing a source from the menu has to set the engine's parameter and leave an undo step,
    // just as a dragged cable does.
    e.in1->handleEditCommand(0, 0, 0, true, (1u << 16) | 27u, nullptr);
    e.r.viewMan.addUndo();
    EXPECT_EQ(e.value("Src"), 1.0f);
    EXPECT_EQ(e.r.viewMan.titles().back(), "Change Parameter");
    // A selector of 31 values without the menu table offers no sources.
    e.in2->connectParameterPort(AM_View_WireIn::kPortSource, e.r.param("Flt", "Wide"));
    e.in2->mouseDown(412, 212, 2);
    EXPECT_EQ(e.r.viewMan.item("none"), nullptr);
    // The weights do not depend on the selector, so they are offered even when the sources are
    // not.
    EXPECT_NE(e.r.viewMan.item("slim"), nullptr);
}

TEST_F(WireBoss, EditMenuClonesTheMissingOutputJacks) {
    WireEditor e;
    e.setUp();
    // Gives in1 the source ModWhl, for which an output jack already exists.
    e.arrive(e.in1, 1);
    e.r.viewMan.editMode = true;
    e.in1->buildEditMenu(0, 0, true);
    const kvc::MenuItem* create = e.r.viewMan.item("Create WireSource clones");
    ASSERT_NE(create, nullptr);
    EXPECT_EQ(create->id, 65541u);
    // The id is (1 << 16) | 5. The edit context tells it apart from a run mode choice, which comes
    // with 0 in that place.
    e.in1->handleEditCommand(0, 0, AM_ViewControl::kEditMenuContext, true, 65541u, nullptr);
    auto* made = dynamic_cast<AM_View_WireOut*>(AM_GuiObject::findDescendantByName(e.r.root, "Wire@CtrlA"));
    ASSERT_NE(made, nullptr);
    // "none" is the entry for no cable, so no output jack may be made for it.
    EXPECT_EQ(AM_GuiObject::findDescendantByName(e.r.root, "Wire@none"), nullptr);
    // Value 3 is CtrlA. The new jack has to be found as a source like the ones that were there
    // from the start.
    e.arrive(e.in3, 3);
    EXPECT_EQ(e.in3->getSourceJack(), made);
}

TEST_F(WireBoss, ACableThatCrossesANewCablesEndIsRaisedAboveIt) {
    WireEditor e;
    // in2 connects after the cable that sags across its jack.
    e.crossCables();
    const AM_Point* path = nullptr;
    // More than two points means a curve and not a straight line; only a sagging cable reaches
    // in2's jack.
    ASSERT_GT(e.in3->getCablePath(&path), 2);
    // A new cable would normally lie on top. Since in3's cable crosses its end, in3 has to be
    // raised once more, and a higher index means further in front.
    e.arrive(e.in2, 1);
    EXPECT_GT(e.r.viewMan.getZLayerIndex(e.in3), e.r.viewMan.getZLayerIndex(e.in2));
    // A cable far from every other is not raised: the order stays as it is.
    e.arrive(e.in1, 1);
    EXPECT_GT(e.r.viewMan.getZLayerIndex(e.in1), e.r.viewMan.getZLayerIndex(e.in3));
}

// Both jacks hand out the area their cable covers; a null rectangle is refused, not written.
TEST_F(WireBoss, CopyBoundsGivesTheCableAreaAndRefusesNull) {
    WireEditor e;
    e.setUp();
    e.arrive(e.in2, 1);
    AM_Rect area{};
    e.in2->copyBounds(&area);
    // The 12 units lead from a jack's corner to its centre, where the cable ends, so the area has
    // to span both centres.
    EXPECT_LE(area.x, e.out1->getBounds().x + 12) << "reaches back to the output jack";
    EXPECT_GE(area.x + area.width, e.in2->getBounds().x + 12);
    // Neither added to the editor nor set up, so it has no cable path to measure.
    AM_View_WireIn lone(&e.r.viewMan, {500, 300, 24, 24});
    AM_Rect jack{};
    lone.copyBounds(&jack);
    EXPECT_EQ(jack.x, 500.0f) << "without a path: the jack's own bounds";
    EXPECT_EQ(jack.width, 24.0f);
    ktest::LogCapture log;
    e.in2->copyBounds(nullptr);
    e.out1->copyBounds(nullptr);
    // One message from the input jack and one from the output jack: each refuses the null pointer
    // itself.
    EXPECT_EQ(log.count("Not funny! Do not pass NULL please!"), 2);
}

// Leaving the z-layer list empties the list of raised jacks, so a later cascade starts afresh.
TEST_F(WireBoss, LeavingTheZLayerListClearsTheRaisedJacks) {
    WireEditor e;
    e.crossCables();
    e.arrive(e.in2, 1);
    // The list belongs to the view manager and ends at the first null entry. Writing in3 into it
    // by hand stands for a cascade that has already raised in3.
    AM_ViewControl** raised = e.r.viewMan.getZLayerCompanions();
    ASSERT_NE(raised, nullptr);
    raised[0] = e.in3;
    e.in2->zLayerChanged(e.r.viewMan.getZLayerList(), raised, true, false);
    EXPECT_EQ(raised[0], e.in3) << "a jack raised before is not raised again";
    // Value 0 means no source, so in1 leaves the layer list, and that empties the list of raised
    // jacks.
    e.arrive(e.in1, 0);
    EXPECT_EQ(raised[0], nullptr);
}

// Two editors open at once raise their cables each in its own z-layer list, and the list of
// raised jacks is the editor's own: what one editor raised is no part of the other's.
TEST_F(WireBoss, TwoEditorsOpenAtOnceRaiseTheirOwnCables) {
    WireEditor a, b;
    // Both editors are made ready before either raises a cable, so state shared between them would
    // show in the checks below.
    for (WireEditor* e : {&a, &b})
        e->crossCables();
    a.arrive(a.in2, 1);
    EXPECT_GT(a.r.viewMan.getZLayerIndex(a.in3), a.r.viewMan.getZLayerIndex(a.in2));
    EXPECT_NE(a.r.viewMan.getZLayerCompanions(), b.r.viewMan.getZLayerCompanions());
    for (AM_ViewControl** raised : {a.r.viewMan.getZLayerCompanions(), b.r.viewMan.getZLayerCompanions()})
        EXPECT_EQ(raised[0], nullptr) << "a cascade leaves its list empty";
    b.arrive(b.in2, 1);
    EXPECT_GT(b.r.viewMan.getZLayerIndex(b.in3), b.r.viewMan.getZLayerIndex(b.in2));
    // in3 of a lies in b's list nowhere, and the order of a is as it was.
    EXPECT_GT(a.r.viewMan.getZLayerIndex(a.in3), a.r.viewMan.getZLayerIndex(a.in2));
}

} // namespace

namespace {

struct WireJackCacheThreads : ::testing::Test {
    void SetUp() override { AM_wireLook() = AM_WireLook{}; }
    void TearDown() override {
        // The updater works in the background, so it is stopped before the look is put back and no
        // job runs on into the next test.
        AM_View_WireIn::stopCacheUpdater();
        AM_wireLook() = AM_WireLook{};
    }
};

TEST_F(WireJackCacheThreads, NaturalCablePaintsDirectlyFirstThenFromItsCache) {
    WireEditor e;
    e.setUp();
    e.dragOut(e.out1, 312, 212);
    // Chooses the natural weight through the menu command, as a user would; this is the look
    // painted through a cache.
    e.in1->handleEditCommand(0, 0, 0, true, (54u << 16) | 5u, nullptr);
    ASSERT_EQ(AM_wireLook().weight, kWireNatural);
    AM_AGG_Context first(600, 400), cached(600, 400), direct(600, 400);
    for (AM_AGG_Context* c : {&first, &cached, &direct})
        c->clear();
    // The first paint finds no finished cache, so it draws the cable directly and leaves the cache
    // to the background job.
    e.in1->paintInZLayer(first);
    EXPECT_FALSE(e.in1->getCache().isPainted());
    // Waits for the job instead of for a length of time, so the result does not depend on the
    // machine's speed.
    AM_WireCacheUpdater::instance().waitIdle();
    EXPECT_FALSE(e.in1->isCacheJobPending());
    // The boss's timer asks for the cable's rectangle once the cache is ready.
    e.r.viewMan.redraws.clear();
    e.in1->timer();
    const AM_Rect box = e.in1->cableBounds();
    ASSERT_FALSE(e.r.viewMan.redraws.empty());
    EXPECT_EQ(e.r.viewMan.redraws.back().x, box.x);
    e.in1->paintInZLayer(cached);
    EXPECT_TRUE(e.in1->getCache().isPainted());
    // Draws the same cable without the cache, as the picture to compare with.
    e.in1->paintCableShaded(direct);
    int differing = 0, covered = 0;
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 600; ++x) {
            const uint32_t a = cached.getPixels()[y * cached.getRowLength() + x];
            const uint32_t b = direct.getPixels()[y * direct.getRowLength() + x];
            if (b) ++covered;
            // Compares the four 8-bit channels one by one. A difference of 1 is allowed for
            // rounding, since the cached picture is blended in a second pass.
            for (int s = 0; s < 32; s += 8)
                if (std::abs(static_cast<int>((a >> s) & 0xff) - static_cast<int>((b >> s) & 0xff)) > 1)
                    ++differing;
        }
    // Two empty pictures would also be equal, so a fair number of pixels must have been drawn.
    EXPECT_GT(covered, 500);
    EXPECT_EQ(differing, 0);
    // Painted once, the timer leaves it alone.
    e.r.viewMan.redraws.clear();
    e.in1->timer();
    EXPECT_TRUE(e.r.viewMan.redraws.empty());
}

} // namespace

namespace {

TEST_F(WireBoss, OutputEditMenuOffersTheSourceNamesWithoutAJack) {
    WireEditor e;
    e.setUp();
    // Has to come first: the output's edit menu takes its names from this source menu.
    e.in1->mouseDown(312, 212, 2); // builds the source menu
    e.r.viewMan.editMode = true;
    ktest::LogCapture log;
    e.out2->buildEditMenu(0, 0, true);
    // The name is taken by out1, so it is logged and left out of the menu.
    EXPECT_TRUE(log.contains("Wire@ModWhl already exists"));
    EXPECT_EQ(e.r.viewMan.item("ModWhl"), nullptr);
    const kvc::MenuItem* free = e.r.viewMan.item("CtrlA");
    ASSERT_NE(free, nullptr);
    EXPECT_EQ(free->id, 65541u);
    // The choice is made by the entry's pointer, which leads to the source name; the jack is then
    // renamed to "Wire@" and that name.
    e.out2->handleEditCommand(0, 0, AM_ViewControl::kEditMenuContext, true, free->id, free->pointer);
    EXPECT_STREQ(e.out2->getName(), "Wire@CtrlA");
    // A pointer that is none of the names renames nothing.
    char stray[] = "PitchW";
    // The text equals a valid source name but lies at another address, so this shows that the
    // pointer is compared and not the characters.
    e.out2->handleEditCommand(0, 0, AM_ViewControl::kEditMenuContext, true, 65541u, stray);
    EXPECT_STREQ(e.out2->getName(), "Wire@CtrlA");
}

} // namespace

namespace {

TEST_F(WireBoss, MovingAnUpstreamCableTakesItsChainedCablesAlong) {
    WireEditor e;
    e.setUp();
    e.dragOut(e.out1, 312, 212);
    e.dragIn(e.in2, 312, 212);
    ASSERT_EQ(e.in2->getUpstreamJack(), e.in1);
    // in1's input end picked up and dropped on in3.
    ASSERT_TRUE(e.in1->mouseDown(312, 212, 0));
    // The press on a connected input picks up its cable, and the release at (512, 312) is in3's
    // centre, so in3 takes over the value 1 from in1.
    e.in1->mouseDrag(450, 280, 0);
    e.in1->mouseUp(512, 312, 0);
    e.r.viewMan.addUndo();
    EXPECT_EQ(e.value("Src"), 0.0f);
    EXPECT_EQ(e.value("Src3"), 1.0f);
    // Here in2 continued from in1, which is now empty. It has to follow the moved cable to in3 and
    // keep its own value, and the stored order is rewritten with in3's key.
    EXPECT_EQ(e.in2->getUpstreamJack(), e.in3);
    EXPECT_EQ(e.value("Src2"), 1.0f);
    EXPECT_EQ(e.text("WSeq"), e.in2->getKey() + ">" + e.in3->getKey() + ":");
    // Dropping in3's cable over empty space drops the chained one too.
    ASSERT_TRUE(e.in3->mouseDown(512, 312, 0));
    // Released over empty space without any movement in between. With in3 at 0 the chained in2 has
    // nothing to continue from, so it goes to 0 as well and the stored order becomes empty.
    e.in3->mouseUp(590, 390, 0);
    EXPECT_EQ(e.value("Src3"), 0.0f);
    EXPECT_EQ(e.value("Src2"), 0.0f);
    EXPECT_EQ(e.in2->getUpstreamJack(), nullptr);
    EXPECT_EQ(e.text("WSeq"), "");
}

} // namespace
