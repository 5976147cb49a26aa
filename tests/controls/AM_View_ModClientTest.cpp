/*
 * Drives a test knob and the modulation assigners through a small editor rig and checks that a
 * routing, its depth and its spot stay in step. An assigner stands for one source. Dropping it on
 * a control writes that source and the control's parameter id into a matrix slot, and the assigner
 * then publishes the slot's depth parameter to the control by message. From then on presses, wheel
 * steps and double clicks on the control's spot edit that depth instead of the control's own
 * value. Each test builds its own rig, so no routing or undo history carries over.
 */
#include "controls/AM_View_ModClient.h"

#include "editors/EditorRig.h"
#include "graphics/AM_AGG_Context.h"

#include <gtest/gtest.h>

namespace {

// Both arrays have static storage, so the pointers handed to setupColoursAndGraphics stay valid
// for as long as a ModKnob exists.
const std::int32_t kKnobTypes[] = {1};
const AM_ViewPortDescriptor kKnobPorts[1] = {{0, "value", 1, kKnobTypes}};

// A knob that follows the client's contract.
class ModKnob : public AM_View_ModClient {
public:
    explicit ModKnob(AM_IViewMan* manager) : AM_View_ModClient(manager, {0, 0, 40, 40}) {
        setupColoursAndGraphics(0, 1, kKnobPorts, 0, nullptr, 0, nullptr, 0, nullptr, false);
        setWheelGesturesFlag(true);
    }
    const char* getTypeName() const override { return "TestModKnob"; }
    // The spot is offered the press first. beginModDepthDrag refuses it when the point is off the
    // spot or no depth parameter is connected, and only then does the press count as the knob's
    // own. ownPresses therefore tells the two outcomes apart, as the return value is true either
    // way.
    bool mouseDown(float x, float y, uint32_t modifiers) override {
        if (beginModDepthDrag(x, y, modifiers)) return true;
        ++ownPresses;
        return true;
    }
    void mouseDrag(float x, float y, uint32_t) override {
        if (!depthDragActive) return;
        // Up is positive: a press at y 8 dragged to y 3 passes 5. dragLast starts at the press
        // point and has to follow the pointer after each step, otherwise the next event would
        // apply the same distance again.
        MC_adjustMatrixParameter(dragLast.y - y);
        dragLast = {x, y};
    }
    void mouseUp(float, float, uint32_t) override { depthDragActive = false; }
    void onDoubleClick(float x, float y, uint32_t) override {
        if (!resetModDepth(x, y)) ++ownDoubleClicks;
    }
    void mouseWheel(float x, float y, uint32_t modifiers, float step) override {
        if (!wheelModDepth(x, y, step, modifiers)) ++ownWheels;
    }
    int ownPresses = 0, ownDoubleClicks = 0, ownWheels = 0;
};

void buildMatrix(ktest::TestEngine& e) {
    e.addModule(
        new keditor::BlockModule(&e, "Flt: Filter", {ktest::floatParam("Cut", "Cutoff", 0, 100, 50)}));
    // The default of 1 differs from the lower bound and from 0, so a reset to the default can be
    // told from a cleared or clamped depth.
    e.addModule(
        new keditor::BlockModule(&e, "MM1: Slot", {ktest::floatParam("Depth1", "Depth 1", -10, 10, 1)}));
}

struct ModClient : ::testing::Test {
    // The rig has to be declared before the knob: members are initialised in declaration order,
    // and the knob's initialiser uses both r.add and r.viewMan.
    keditor::EditorRig r{buildMatrix};
    ModKnob* knob = r.add(new ModKnob(&r.viewMan));
    void SetUp() override { knob->connectParameterPort(0, r.param("Flt", "Cut")); }
    const ParameterInfo* depth() { return r.param("MM1", "Depth1"); }
    // Plays the part of an assigner by sending the message directly: the destination's parameter
    // id says whom it concerns, and the pointer carries the depth parameter. The cast drops const
    // because the message takes a plain void pointer.
    void publish() {
        knob->receiveMessage(r.root, AM_View_ModClient::kMsgModulation, r.id("Flt", "Cut"), (void*)depth());
    }
    float depthValue() { return r.engine.getParameterValue(r.id("MM1", "Depth1"), false); }
    void setDepth(float v) { r.vi.view_setParameter(r.id("MM1", "Depth1"), &v); }
};

TEST_F(ModClient, SpotSitsAtNinetyTenPercentWithTruncatedOffsets) {
    const AM_Point c = knob->spotCentre();
    EXPECT_FLOAT_EQ(c.x, 36.0f);
    EXPECT_FLOAT_EQ(c.y, 4.0f);
    // Offsets are measured from the centre (36, 4). At (36, 14) the offset is 10 and misses, while
    // 13.9 gives 9.9, which truncates to 9 and hits. The same holds to the left, where 26.5 gives
    // -9.5 and hits but 26 gives -10 and misses. (42, 11.9) lies beyond the right edge at 40 and
    // still hits, so the spot is not cut off at the bounds.
    const std::vector<std::pair<AM_Point, bool>> cases = {{{36, 12}, true},    {{36, 14}, false},
                                                          {{36, 13.9f}, true}, {{42, 11.9f}, true},
                                                          {{26.5f, 4}, true},  {{26, 4}, false}};
    for (const auto& [p, over] : cases)
        EXPECT_EQ(knob->isOverMatrixSpot(p.x, p.y), over) << p.x << "," << p.y;
}

TEST_F(ModClient, PublicationConnectsOnlyTheDestinationAndWithdrawalDisconnects) {
    knob->receiveMessage(r.root, AM_View_ModClient::kMsgModulation, r.id("MM1", "Depth1"),
                         (void*)depth()); // another parameter id
    EXPECT_EQ(knob->getModDepthParameter(), nullptr);
    publish();
    EXPECT_EQ(knob->getModDepthParameter(), depth());
    EXPECT_EQ(knob->getModAssigner(), r.root);
    knob->receiveMessage(r.root, AM_View_ModClient::kMsgModulation, 0,
                         nullptr); // a request to assigners: no change
    EXPECT_EQ(knob->getModDepthParameter(), depth());
    // With a null pointer the id decides the meaning: 0 above left the connection alone, -1
    // withdraws it.
    knob->receiveMessage(r.root, AM_View_ModClient::kMsgModulation, -1, nullptr);
    EXPECT_EQ(knob->getModDepthParameter(), nullptr);
}

struct DragCase {
    uint32_t modifiers;
    float start, dy, expected;
};

TEST_F(ModClient, DraggingTheSpotChangesTheDepthClamped) {
    publish();
    // A plain drag adds one unit of depth per unit of travel, so 1 + 5 gives 6. Modifier 1 scales
    // it to a hundredth, 1 + 0.05. The last two would reach 13 and -13 and stop at the range ends
    // 10 and -10.
    const std::vector<DragCase> cases = {{0, 1, 5, 6}, {1, 1, 5, 1.05f}, {0, 8, 5, 10}, {0, -8, -5, -10}};
    for (const auto& c : cases) {
        setDepth(c.start);
        ASSERT_TRUE(knob->mouseDown(36, 8, c.modifiers));
        EXPECT_TRUE(knob->isDepthDragActive());
        // The drag passes no modifiers even in the fine case, so the fine scale has to be the one
        // chosen at the press.
        knob->mouseDrag(36, 8 - c.dy, 0);
        knob->mouseUp(36, 8 - c.dy, 0);
        EXPECT_NEAR(depthValue(), c.expected, 1e-4) << c.modifiers << " " << c.start;
        EXPECT_FALSE(knob->isDepthDragActive());
    }
    // The title is read only after addUndo has closed the pending step.
    r.viewMan.addUndo();
    EXPECT_EQ(r.viewMan.titles().front(), "Change Mod Depth");
    EXPECT_EQ(knob->ownPresses, 0);
    // Away from the spot the press is the knob's own.
    knob->mouseDown(10, 30, 0);
    EXPECT_EQ(knob->ownPresses, 1);
}

TEST_F(ModClient, WithoutADepthParameterNothingIsTaken) {
    ktest::LogCapture log;
    // The point is on the spot, yet the knob keeps the press: without a published depth parameter
    // the spot takes no input. A direct adjustment in that state only logs and does not
    // dereference the null parameter.
    EXPECT_TRUE(knob->mouseDown(36, 8, 0));
    EXPECT_EQ(knob->ownPresses, 1);
    knob->onDoubleClick(36, 8, 0);
    EXPECT_EQ(knob->ownDoubleClicks, 1);
    knob->MC_adjustMatrixParameter(3);
    EXPECT_TRUE(log.contains("AM_View_ModClient::MC_adjustMatrixParameter /w nullptr"));
}

TEST_F(ModClient, DoubleClickResetsWithUndoAndWheelSteps) {
    publish();
    // 7 is neither the default nor a range end, so the reset to 1, the undo back to 7 and the
    // wheel's 7 + 2 = 9 each give a distinct value.
    setDepth(7);
    knob->onDoubleClick(36, 8, 0);
    r.viewMan.addUndo();
    EXPECT_FLOAT_EQ(depthValue(), 1.0f);
    EXPECT_EQ(r.viewMan.titles(), (std::vector<std::string>{"Reset Parameter"}));
    ASSERT_TRUE(r.viewMan.undo());
    EXPECT_FLOAT_EQ(depthValue(), 7.0f);
    knob->mouseWheel(36, 8, 0, 2);
    EXPECT_FLOAT_EQ(depthValue(), 9.0f);
    // Off the spot the wheel falls through to the knob's own handling and is counted there.
    knob->mouseWheel(10, 30, 0, 2);
    EXPECT_EQ(knob->ownWheels, 1);
}

TEST_F(ModClient, GestureOpensOnTheDepthParameter) {
    publish();
    knob->beginParameterGesture();
    // While the spot is connected, a gesture on the knob belongs to the depth parameter and not to
    // Cutoff. The id goes back to -1 once the gesture ends.
    EXPECT_EQ(knob->getGestureParameterId(), r.id("MM1", "Depth1"));
    knob->endParameterGesture();
    EXPECT_EQ(knob->getGestureParameterId(), -1);
}

TEST_F(ModClient, SpotIsAHitUnlessTheControlIsScripted) {
    publish();
    // The move puts the bounds at 100..140 and the spot's centre at (136, 104). The tested point
    // is 8 above that centre, within reach of the spot, but 4 above the top edge.
    knob->moveTo(100, 100, false);
    // (136, 96) is over the spot but above the bounds.
    EXPECT_EQ(knob->getControlInPoint(136, 96, false, nullptr), knob);
    // With the edit flag set the spot no longer widens the hit area, so the point outside the
    // bounds finds something other than the knob.
    knob->setControlFlags(knob->getControlFlags() | AM_ViewControl::kEditFlag);
    EXPECT_NE(knob->getControlInPoint(136, 96, false, nullptr), knob);
}

TEST_F(ModClient, PaintsTheSpotOnlyWhenConnected) {
    r.viewMan.addNamedColour("ModMatrixBeamOver", 0x00ff00ffu);
    AM_AGG_Context context(40, 40);
    context.clear();
    knob->paintMatrixSpot(context);
    // Pixels are stored by row, so this index is column 36 of row 4, the spot's centre. The named
    // colour has its alpha in the lowest byte and the pixel has it in the highest, hence
    // 0x00ff00ff becomes 0xff00ff00.
    EXPECT_EQ(context.getPixels()[4 * context.getRowLength() + 36], 0u);
    publish();
    knob->paintMatrixSpot(context);
    EXPECT_EQ(context.getPixels()[4 * context.getRowLength() + 36], 0xff00ff00u);
}

} // namespace

#include "controls/AM_View_Knob.h"
#include "controls/AM_View_Slider.h"
#include "patching/AM_View_ModAssigner.h"

namespace {

// One slot holds a single source with two destinations, each with its own depth: Dest1 goes with
// Depth1 and Dest2 with Depth2. A destination stores a parameter id, and -1 marks it as free.
std::vector<ParameterInfo> assignerSlot() {
    return {ktest::intParam("Source", "Source", 0, 3, 0),
            ktest::intParam("Via", "Via", 0, 3, 0),
            ktest::intParam("Dest1", "Destination 1", -1, 5000, -1),
            ktest::intParam("Dest2", "Destination 2", -1, 5000, -1),
            ktest::floatParam("Depth1", "Depth 1", -10, 10, 0),
            ktest::floatParam("Depth2", "Depth 2", -10, 10, 0)};
}

void buildAssignerPatch(ktest::TestEngine& e) {
    e.addModule(new keditor::BlockModule(
        &e, "Flt: Filter",
        {ktest::floatParam("Cut", "Cutoff", 0, 100, 50, AM_ParamFlag::kMidiLearnable),
         ktest::floatParam("Res", "Resonance", 0, 100, 50, AM_ParamFlag::kMidiLearnable),
         ktest::intParam("Sel", "Mod Source", 0, 3, 0, AM_ParamFlag::kModSource)}));
    e.addModule(new keditor::BlockModule(&e, "MM1: Slot", assignerSlot()));
}

// Two knobs, a source selector and two assigners of the engine's sources "ModWhl" (1) and "PitchW" (2).
struct ModAssigner : ::testing::Test {
    // The layout fixes the coordinates used below: cut covers 0..40 and res 100..140 at the top,
    // the selector starts at x 300, and the assigners lie at y 200. So (20, 20) hits cut, (120,
    // 20) hits res, (5, 205) presses wheel and (105, 205) presses pitch.
    keditor::EditorRig r{buildAssignerPatch};
    ModKnob* cut = r.add(new ModKnob(&r.viewMan));
    ModKnob* res = r.add(new ModKnob(&r.viewMan));
    kvc::TestControl* selector = r.add(new kvc::TestControl(&r.viewMan, {300, 0, 40, 20}));
    AM_View_ModAssigner* wheel = r.add(new AM_View_ModAssigner(&r.viewMan, {0, 200, 64, 16}));
    AM_View_ModAssigner* pitch = r.add(new AM_View_ModAssigner(&r.viewMan, {100, 200, 64, 16}));

    void SetUp() override {
        res->moveTo(100, 0, false);
        cut->connectParameterPort(0, r.param("Flt", "Cut"));
        res->connectParameterPort(0, r.param("Flt", "Res"));
        selector->connectParameterPort(0, r.param("Flt", "Sel"));
        r.vi.createModulatorList(r.param("Flt", "Sel"));
        wheel->readProperty("ModSource", 0, "ModWhl");
        pitch->readProperty("ModSource", 0, "PitchW");
    }
    float get(const char* m, const char* p) { return r.engine.getParameterValue(r.id(m, p), false); }
    void set(const char* m, const char* p, float v) { r.vi.view_setParameter(r.id(m, p), &v); }
    // Runs a whole gesture from inside the assigner to the target point. The drag has to come
    // before the release, since the drop target is found while dragging. addUndo then closes the
    // step, so each drop is an undo step of its own.
    void drop(AM_View_ModAssigner* a, float x, float y) {
        a->mouseDown(a->getBounds().x + 5, a->getBounds().y + 5, 0);
        a->mouseDrag(x, y, 0);
        a->mouseUp(x, y, 0);
        r.viewMan.addUndo();
    }
};

TEST_F(ModAssigner, DropOnAKnobRoutesTheSourceAndShowsItsSpot) {
    EXPECT_EQ(wheel->resolveSourceIndex(), 1);
    drop(wheel, 20, 20);
    EXPECT_EQ(get("MM1", "Source"), 1.0f);
    EXPECT_EQ(get("MM1", "Dest1"), static_cast<float>(r.id("Flt", "Cut")));
    EXPECT_EQ(cut->getModDepthParameter(), r.param("MM1", "Depth1"));
    EXPECT_EQ(cut->getModAssigner(), wheel);
    EXPECT_TRUE(wheel->isPublished());
    EXPECT_EQ(wheel->clientCount(), 1);
    // The second knob takes "Dest2" of the same slot.
    drop(wheel, 120, 20);
    EXPECT_EQ(get("MM1", "Dest2"), static_cast<float>(r.id("Flt", "Res")));
    EXPECT_EQ(res->getModDepthParameter(), r.param("MM1", "Depth2"));
    // The slot is full now: a third drop finds nothing and changes nothing.
    ktest::LogCapture log;
    // Pitch carries source 2, while the only slot holds source 1 and has both destinations taken.
    // The slot must keep its source, or the two existing routings would silently change to another
    // modulator.
    drop(pitch, 20, 20);
    EXPECT_TRUE(log.contains("MatrixTarget is nullptr :-("));
    EXPECT_EQ(get("MM1", "Source"), 1.0f);
}

TEST_F(ModAssigner, ADragHidesTheOpenOverlayPanesUntilTheRelease) {
    auto* tags = r.add(new kvc::TestControl(&r.viewMan, {400, 300, 50, 50}));
    auto* browser = r.add(new kvc::TestControl(&r.viewMan, {450, 300, 50, 50}));
    tags->setName("TagPane");
    browser->setName("PresetBrowserOVL");
    tags->setVisible(true, AM_ViewControl::kAllLayers, false);
    browser->setVisible(false, AM_ViewControl::kAllLayers, false);
    wheel->mouseDown(5, 205, 0);
    wheel->mouseDrag(20, 20, 0);
    EXPECT_FALSE(tags->isVisible(false));
    // The second move arrives when the pane is already hidden. The state remembered from the first
    // move has to survive it, or the release would leave the pane closed.
    wheel->mouseDrag(30, 20, 0);
    wheel->mouseUp(30, 20, 0);
    EXPECT_TRUE(tags->isVisible(false));
    EXPECT_FALSE(browser->isVisible(false)) << "a pane that was closed stays closed";
}

TEST_F(ModAssigner, DropOnASourceSelectorSelectsTheSource) {
    drop(pitch, 310, 10);
    EXPECT_EQ(get("Flt", "Sel"), 2.0f);
    // The selector's own parameter takes the source index, and the matrix slot stays empty.
    EXPECT_EQ(get("MM1", "Source"), 0.0f);
}

TEST_F(ModAssigner, PressingAnotherAssignerWithdrawsTheSpots) {
    drop(wheel, 20, 20);
    ASSERT_NE(cut->getModDepthParameter(), nullptr);
    // A press without a move is enough to switch publication. Nothing is routed from pitch, so cut
    // loses its spot although the routing itself stays in the slot.
    pitch->mouseDown(105, 205, 0);
    pitch->mouseUp(105, 205, 0);
    EXPECT_FALSE(wheel->isPublished());
    EXPECT_TRUE(pitch->isPublished());
    EXPECT_EQ(cut->getModDepthParameter(), nullptr);
}

TEST_F(ModAssigner, TimerRepublishesWhenTheRoutingsChangeElsewhere) {
    drop(wheel, 20, 20);
    wheel->timer();
    ASSERT_EQ(res->getModDepthParameter(), nullptr);
    // The routing to Res appears in the slot without the assigner.
    set("MM1", "Dest2", static_cast<float>(r.id("Flt", "Res")));
    // The slot's source is already 1, so writing Dest2 alone makes a complete routing of wheel. No
    // message announces it; the timer finds it by comparing against what was published.
    wheel->timer();
    EXPECT_EQ(res->getModDepthParameter(), r.param("MM1", "Depth2"));
    // A depth change reaches the client's shown depth.
    set("MM1", "Depth2", 3);
    const uint32_t before = res->getRedrawCount();
    wheel->timer();
    EXPECT_GT(res->getRedrawCount(), before);
}

TEST_F(ModAssigner, RemoveModulationMenusClearTheRoutingWithUndo) {
    drop(wheel, 20, 20);
    r.viewMan.clearHistory();
    wheel->mouseDown(5, 205, 2);
    // Modifier 2 opens the context menu. submenu gives a negative index when there is no such
    // entry, so the index is checked before it is used.
    const std::int32_t remove = r.viewMan.submenu({"remove modulation"});
    ASSERT_GE(remove, 0);
    const auto items = r.viewMan.itemsOf(remove);
    ASSERT_EQ(items.size(), 1u);
    // The assigner names the destination because its source is known; the knob below names the
    // source for the same reason. The bracket gives the slot and the destination number in it.
    EXPECT_EQ(items[0].text, "Flt Cutoff (MM1:1)");
    // The knob offers the same routing by its source.
    r.viewMan.createMainMenu(cut, 0, 0, 0);
    ASSERT_TRUE(cut->buildModulationMenu(r.param("Flt", "Cut"), 0));
    const auto byKnob = r.viewMan.itemsOf(r.viewMan.submenu({"remove modulation"}));
    ASSERT_EQ(byKnob.size(), 1u);
    EXPECT_EQ(byKnob[0].text, "ModWhl (MM1:1)");
    // Res has no routing, so nothing is added to the menu and the call returns false.
    EXPECT_FALSE(res->buildModulationMenu(r.param("Flt", "Res"), 0));
    cut->handleEditCommand(0, 0, 0, true, byKnob[0].id, nullptr);
    r.viewMan.addUndo();
    EXPECT_EQ(get("MM1", "Dest1"), -1.0f);
    EXPECT_EQ(cut->getModDepthParameter(), nullptr);
    // Undo brings back the destination id that the menu command had replaced with -1.
    ASSERT_TRUE(r.viewMan.undo());
    EXPECT_EQ(get("MM1", "Dest1"), static_cast<float>(r.id("Flt", "Cut")));
}

TEST_F(ModAssigner, SlidersAndKnobsOfferTheRoutingsToTheirParameterInTheirContextMenus) {
    auto* slider = r.add(new AM_View_Slider(&r.viewMan, {200, 0, 24, 103}));
    auto* knob = r.add(new AM_View_Knob(&r.viewMan, {200, 120, 48, 48}));
    const std::vector<std::pair<AM_ViewControl*, AM_Point>> controls = {{slider, {210, 50}},
                                                                        {knob, {224, 144}}};
    // Each pass ends with Dest1 back at -1, which lets the next control start from a free
    // destination. The submenu must be missing before the drop and hold exactly one item after it.
    for (const auto& [control, at] : controls) {
        control->connectParameterPort(0, r.param("Flt", "Res"));
        control->mouseDown(at.x, at.y, 2);
        EXPECT_LT(r.viewMan.submenu({"remove modulation"}), 0) << control->getTypeName();
        drop(wheel, at.x, at.y);
        ASSERT_EQ(get("MM1", "Dest1"), static_cast<float>(r.id("Flt", "Res")));
        control->mouseDown(at.x, at.y, 2);
        control->mouseUp(at.x, at.y, 2);
        const auto items = r.viewMan.itemsOf(r.viewMan.submenu({"remove modulation"}));
        ASSERT_EQ(items.size(), 1u) << control->getTypeName();
        EXPECT_EQ(items[0].text, "ModWhl (MM1:1)");
        control->handleEditCommand(0, 0, 0, true, items[0].id, nullptr);
        r.viewMan.addUndo();
        EXPECT_EQ(get("MM1", "Dest1"), -1.0f) << control->getTypeName();
        control->connectParameterPort(0, nullptr);
    }
}

TEST_F(ModAssigner, ModSourcePropertyRoundTripsAndAnUnknownSourceIsCovered) {
    char* text = nullptr;
    std::size_t size = 0;
    // The buffer and its size are settled only once the stream is closed, so fclose comes before
    // the read. The caller owns the buffer and frees it after the text has been copied into a
    // string.
    std::FILE* file = open_memstream(&text, &size);
    wheel->writeProperties(file);
    std::fclose(file);
    EXPECT_NE(std::string(text, size)
                  .find("PROPERTY control='" + std::string(wheel->getName()) +
                        "' name='ModSource' id='0' value='ModWhl'"),
              std::string::npos);
    std::free(text);
    AM_AGG_Context context(200, 240);
    context.clear();
    wheel->paint(context);
    EXPECT_EQ(context.getPixels()[208 * context.getRowLength() + 30], 0u); // a valid source: no cover
    // The unknown source name is kept without an error and shows only when painting. The probe
    // (30, 228) is in the middle of this assigner's height, as (30, 208) was for wheel.
    AM_View_ModAssigner* lost = r.add(new AM_View_ModAssigner(&r.viewMan, {0, 220, 64, 16}));
    lost->readProperty("ModSource", 0, "nothing");
    lost->paint(context);
    const uint32_t cover = context.getPixels()[228 * context.getRowLength() + 30];
    EXPECT_NE(cover, 0u);
    EXPECT_NEAR(static_cast<int>(cover >> 24), 0x80, 1); // half transparent
}

TEST_F(ModAssigner, BeamAndMarkerAreDrawnInTheBeamColours) {
    r.viewMan.addNamedColour("ModMatrixBeamOver", 0x00ff00ffu);
    r.viewMan.addNamedColour("white", 0xffffffffu);
    wheel->mouseDown(5, 205, 0);
    // No control lies at (150, 100), so the release drops nothing. Painting has to happen between
    // the drag and the release, while the beam exists.
    wheel->mouseDrag(150, 100, 0);
    AM_AGG_Context context(300, 300);
    context.clear();
    wheel->paintInZLayer(context);
    wheel->mouseUp(150, 100, 0);
    // Halfway along the beam its highlight line (no highlight slot: the beam colour) is on top.
    const uint32_t mid = context.getPixels()[152 * context.getRowLength() + 91];
    // The mask keeps alpha and green and ignores the other two channels, so a lighter highlight on
    // the green beam still passes.
    EXPECT_EQ(mid & 0xff00ff00u, 0xff00ff00u);
    // The marker's ring around the pointer: radius 10 at full size.
    const uint32_t ring = context.getPixels()[100 * context.getRowLength() + 160];
    EXPECT_NE(ring, 0u);
    EXPECT_EQ(context.getPixels()[10 * context.getRowLength() + 10], 0u);
}

} // namespace

namespace {

TEST_F(ModAssigner, TheDragImageMarksTheDropTargetInTheBeamColour) {
    r.viewMan.addNamedColour("ModMatrixBeamOver", 0x00ff00ffu);
    const AM_Rect knob = cut->getBounds();
    struct Case {
        float x, y;
        bool marked;
    };
    // Over the knob, and over empty space; the probe sits up-left of the pointer, off the beam and the
    // marker.
    for (const Case& c :
         {Case{knob.x + knob.width * 0.5f, knob.y + knob.height * 0.5f, true}, Case{250, 150, false}}) {
        // Both cases start from the same state because the release returns to the assigner and
        // routes nothing. Over the knob the pointer is at (20, 20) and the probe at (16, 16).
        wheel->mouseDown(5, 205, 0);
        wheel->mouseDrag(c.x, c.y, 0);
        EXPECT_EQ(wheel->getDropTarget() != nullptr, c.marked);
        AM_AGG_Context context(300, 300);
        context.clear();
        wheel->paintInZLayer(context);
        wheel->mouseUp(5, 205, 0); // back on itself: no drop
        const uint32_t probe =
            context
                .getPixels()[static_cast<int>(c.y - 4) * context.getRowLength() + static_cast<int>(c.x - 4)];
        if (c.marked) {
            EXPECT_EQ(probe & 0xff00ff00u, 0xff00ff00u);
        } else {
            EXPECT_EQ(probe, 0u);
        }
    }
}

TEST_F(ModAssigner, ARequestForItsSourcePublishesTheAssigner) {
    drop(wheel, 20, 20);
    pitch->mouseDown(105, 205, 0);
    pitch->mouseUp(105, 205, 0);
    ASSERT_FALSE(wheel->isPublished());
    // The id here is a source index, 1 for wheel, with a null pointer marking it as a request. The
    // assigner of that source answers by publishing, and pitch withdraws so that one source at a
    // time shows its spots.
    r.root->sendToHost(AM_ViewControl::kStateIsControl, AM_View_ModAssigner::kMsgModulation, 1, nullptr);
    EXPECT_TRUE(wheel->isPublished());
    EXPECT_FALSE(pitch->isPublished());
    EXPECT_EQ(cut->getModDepthParameter(), r.param("MM1", "Depth1"));
    // Message 77 withdraws it.
    wheel->receiveMessage(r.root, AM_View_ModAssigner::kMsgWithdraw, 0, nullptr);
    EXPECT_FALSE(wheel->isPublished());
    EXPECT_EQ(cut->getModDepthParameter(), nullptr);
}

} // namespace
