/*
 * Drives a small knob built on AM_View_ModClient inside an editor rig and checks how a control
 * edits the depth parameter of a modulation slot. ModKnob offers its presses, double clicks and
 * wheel steps to the client first and counts the ones the client declines. The fixture connects
 * port 0 to "Cut" and publish() then hands over "Depth1" as the depth for that destination, so
 * tests in which the spot reacts to the pointer call it first. Depths are read back from the
 * engine rather than from the knob, which covers the path from gesture to parameter.
 */
#include "patching/AM_View_ModClient.h"

#include "editors/EditorRig.h"
#include "graphics/AM_AGG_Context.h"

#include <gtest/gtest.h>

namespace {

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
    bool mouseDown(float x, float y, uint32_t modifiers) override {
        // The client has the first claim on the press. When it returns true a depth drag has
        // begun, and counting the press as well would make the knob act on both.
        if (beginModDepthDrag(x, y, modifiers)) return true;
        ++ownPresses;
        return true;
    }
    void mouseDrag(float x, float y, uint32_t) override {
        if (!depthDragActive) return;
        // Moving up lowers y, so the difference is positive and raises the depth. dragLast has to
        // follow after this call, or the next event would add the same distance again.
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
    e.addModule(new keditor::BlockModule(&e, "Flt: Filter", {ktest::floatParam("Cut", "Cutoff", 0, 100, 50)}));
    // The range of -10 to 10 and the default of 1 are what the clamping and reset tests below
    // expect.
    e.addModule(new keditor::BlockModule(&e, "MM1: Slot", {ktest::floatParam("Depth1", "Depth 1", -10, 10, 1)}));
}

struct ModClient : ::testing::Test {
    keditor::EditorRig r{buildMatrix};
    // Members are initialised in order of declaration, so the rig has to stand above the knob that
    // uses its manager.
    ModKnob* knob = r.add(new ModKnob(&r.viewMan));
    void SetUp() override { knob->connectParameterPort(0, r.param("Flt", "Cut")); }
    const ParameterInfo* depth() { return r.param("MM1", "Depth1"); }
    // The message names the destination by its id and carries the depth parameter as its data. The
    // client accepts it because "Cut" is the parameter on its port.
    void publish() { knob->receiveMessage(r.root, AM_View_ModClient::kMsgModulation, r.id("Flt", "Cut"), (void*)depth()); }
    float depthValue() { return r.engine.getParameterValue(r.id("MM1", "Depth1"), false); }
    void setDepth(float v) { r.vi.view_setParameter(r.id("MM1", "Depth1"), &v); }
};

TEST_F(ModClient, SpotSitsAtNinetyTenPercentWithTruncatedOffsets) {
    const AM_Point c = knob->spotCentre();
    EXPECT_FLOAT_EQ(c.x, 36.0f);
    EXPECT_FLOAT_EQ(c.y, 4.0f);
    // The centre is (0.9 * 40, 0.1 * 40). An offset of 10 is already outside, 9.9 and 9.5 are
    // inside, and x = 42 counts although the knob ends at 40.
    const std::vector<std::pair<AM_Point, bool>> cases = {
        {{36, 12}, true}, {{36, 14}, false}, {{36, 13.9f}, true}, {{42, 11.9f}, true}, {{26.5f, 4}, true}, {{26, 4}, false}};
    for (const auto& [p, over] : cases) EXPECT_EQ(knob->isOverMatrixSpot(p.x, p.y), over) << p.x << "," << p.y;
}

TEST_F(ModClient, PublicationConnectsOnlyTheDestinationAndWithdrawalDisconnects) {
    knob->receiveMessage(r.root, 29, r.id("MM1", "Depth1"), (void*)depth()); // another parameter id
    EXPECT_EQ(knob->getModDepthParameter(), nullptr);
    publish();
    EXPECT_EQ(knob->getModDepthParameter(), depth());
    EXPECT_EQ(knob->getModAssigner(), r.root);
    knob->receiveMessage(r.root, 29, 0, nullptr); // a request to assigners: no change
    EXPECT_EQ(knob->getModDepthParameter(), depth());
    // The id decides here, not the null data: 0 with a null pointer left the depth connected, -1
    // removes it.
    knob->receiveMessage(r.root, 29, -1, nullptr);
    EXPECT_EQ(knob->getModDepthParameter(), nullptr);
}

struct DragCase {
    uint32_t modifiers;
    float start, dy, expected;
};

TEST_F(ModClient, DraggingTheSpotChangesTheDepthClamped) {
    publish();
    // Modifier 1 scales the drag by a hundredth, so 5 units add 0.05 to 1. The last two cases
    // would reach 13 and -13 and are held at the range's ends.
    const std::vector<DragCase> cases = {{0, 1, 5, 6}, {1, 1, 5, 1.05f}, {0, 8, 5, 10}, {0, -8, -5, -10}};
    for (const auto& c : cases) {
        setDepth(c.start);
        ASSERT_TRUE(knob->mouseDown(36, 8, c.modifiers));
        EXPECT_TRUE(knob->isDepthDragActive());
        // The drag passes no modifiers even in the fine case, so the scale has to be settled at
        // the press.
        knob->mouseDrag(36, 8 - c.dy, 0);
        knob->mouseUp(36, 8 - c.dy, 0);
        EXPECT_NEAR(depthValue(), c.expected, 1e-4) << c.modifiers << " " << c.start;
        EXPECT_FALSE(knob->isDepthDragActive());
    }
    r.viewMan.addUndo();
    EXPECT_EQ(r.viewMan.titles().front(), "Change Mod Depth");
    EXPECT_EQ(knob->ownPresses, 0);
    // Away from the spot the press is the knob's own.
    knob->mouseDown(10, 30, 0);
    EXPECT_EQ(knob->ownPresses, 1);
}

TEST_F(ModClient, WithoutADepthParameterNothingIsTaken) {
    ktest::LogCapture log;
    EXPECT_TRUE(knob->mouseDown(36, 8, 0));
    EXPECT_EQ(knob->ownPresses, 1);
    knob->onDoubleClick(36, 8, 0);
    EXPECT_EQ(knob->ownDoubleClicks, 1);
    // Called directly without a depth, the method logs the null pointer and returns.
    knob->MC_adjustMatrixParameter(3);
    EXPECT_TRUE(log.contains("AM_View_ModClient::MC_adjustMatrixParameter /w nullptr"));
}

TEST_F(ModClient, DoubleClickResetsWithUndoAndWheelSteps) {
    publish();
    setDepth(7);
    knob->onDoubleClick(36, 8, 0);
    r.viewMan.addUndo();
    EXPECT_FLOAT_EQ(depthValue(), 1.0f);
    // The whole list is compared, so setDepth(7) must not leave an undo title of its own.
    EXPECT_EQ(r.viewMan.titles(), (std::vector<std::string>{"Reset Parameter"}));
    ASSERT_TRUE(r.viewMan.undo());
    EXPECT_FLOAT_EQ(depthValue(), 7.0f);
    knob->mouseWheel(36, 8, 0, 2);
    EXPECT_FLOAT_EQ(depthValue(), 9.0f);
    knob->mouseWheel(10, 30, 0, 2);
    EXPECT_EQ(knob->ownWheels, 1);
}

TEST_F(ModClient, GestureOpensOnTheDepthParameter) {
    publish();
    knob->beginParameterGesture();
    EXPECT_EQ(knob->getGestureParameterId(), r.id("MM1", "Depth1"));
    knob->endParameterGesture();
    EXPECT_EQ(knob->getGestureParameterId(), -1);
}

TEST_F(ModClient, SpotIsAHitUnlessTheControlIsScripted) {
    publish();
    knob->moveTo(100, 100, false);
    // (136, 96) is over the spot but above the bounds.
    EXPECT_EQ(knob->getControlInPoint(136, 96, false, nullptr), knob);
    knob->setControlFlags(knob->getControlFlags() | AM_ViewControl::kEditFlag);
    EXPECT_NE(knob->getControlInPoint(136, 96, false, nullptr), knob);
}

TEST_F(ModClient, PaintsTheSpotOnlyWhenConnected) {
    r.viewMan.addNamedColour("ModMatrixBeamOver", 0x00ff00ffu);
    AM_AGG_Context context(40, 40);
    context.clear();
    knob->paintMatrixSpot(context);
    EXPECT_EQ(context.getPixels()[4 * context.getRowLength() + 36], 0u);
    publish();
    knob->paintMatrixSpot(context);
    // This pixel is the spot's centre, column 36 of row 4. Named colours keep alpha in the lowest
    // byte and pixels in the highest, so opaque green changes from 0x00ff00ff to 0xff00ff00.
    EXPECT_EQ(context.getPixels()[4 * context.getRowLength() + 36], 0xff00ff00u);
}

} // namespace
