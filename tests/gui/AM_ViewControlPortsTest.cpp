// Ports of the control base over a real engine and view interface: the curve conversion, binding
// and its refusals, the value path with its notifications, listener ports and the end of a control.
#include "gui/AM_ViewControl.h"

#include "ViewControlRig.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>

using kvc::ControlRig;
using kvc::TestControl;

namespace {

// Tests a view control's ports against a real engine and view interface. A shared fixture builds
// two modules, a root control and a knob for each test, which then binds the knob's ports to
// parameters or to other ports. A value set on a bound port travels through the view interface to
// the engine and comes back to the ports on the same parameter, while ports linked directly to
// another port hear it from that port. The file-scope pointer keeps the filter module reachable,
// so a test can write its meter from the engine side.
ktest::TestModule* gPortFilter = nullptr;

// The order of the filter's parameters matters: Meter stands third, and the meter test fetches its
// storage with getParameterPointer(2).
void buildPortModules(ktest::TestEngine& e) {
    ParameterInfo meter("Meter", "Filter Meter", AM_ParamKind::kMeter, 0, 1, 0, "");
    e.addModule(gPortFilter = new ktest::TestModule(
                    &e, "Flt: Filter",
                    {ktest::floatParam("Cut", "Cutoff", 0, 100, 50, AM_ParamFlag::kAutomatable),
                     ktest::intParam("Mode", "Filter Mode", 0, 3, 1), meter,
                     ktest::floatParam("Res", "Resonance", 0, 1, 0.25f)}));
    // Shares the short name Cut with the filter but has another long name and default, so the
    // reassignment test can tell a match by short name from one by long name.
    e.addModule(
        new ktest::TestModule(&e, "Osc: Oscillator", {ktest::floatParam("Cut", "Osc Cutoff", 0, 100, 10)}));
}

class ViewControlPorts : public testing::Test {
protected:
    // Members are initialised in the order they are declared, so the rig must stay first: the
    // controls and the parameter pointers below are all taken from it.
    ControlRig rig{buildPortModules};
    TestControl* top = rig.makeRoot();
    TestControl* knob = rig.add(top, {10, 10, 40, 40}, "knob");
    const ParameterInfo* cutoff = rig.param("Flt", "Cut");
    const ParameterInfo* mode = rig.param("Flt", "Mode");
    const ParameterInfo* meter = rig.param("Flt", "Meter");
};

// One row of the conversion table: the parameter's curve and range, an input x given in the
// parameter's own units, the parameter kind, and the result wanted from direction 0.
struct CurveCase {
    float curve, minValue, maxValue, x;
    std::uint32_t type;
    float direction0;
};

} // namespace

// Direction 0 turns a position along the travel into a value, and direction 1 goes back. Both use
// the parameter's own range, so with curve 0.25 on 0..100 the position 50 gives 25 while 0 and 100
// stay put.
TEST_F(ViewControlPorts, CurveConversionFollowsTheShapeTableAndRoundsToTwoDecimals) {
    const CurveCase cases[] = {
        {0.5f, 0, 100, 37, AM_ParamKind::kFloat, 37.0f},  // linear
        {0.25f, 0, 100, 50, AM_ParamKind::kFloat, 25.0f}, // the middle goes to a quarter
        {0.25f, 0, 100, 0, AM_ParamKind::kFloat, 0.0f},   // the ends stay
        {0.25f, 0, 100, 100, AM_ParamKind::kFloat, 100.0f},
        {-0.25f, -10, 10, 0, AM_ParamKind::kFloat, 0.0f},  // an S-curve keeps the middle
        {0.5f, 7, 7, 3, AM_ParamKind::kFloat, 7.0f},       // an empty range gives its minimum
        {0.5f, 0, 10, 2.5f, AM_ParamKind::kInteger, 3.0f}, // whole numbers, 0.5 up
        {0.5f, 0, 10, 2.5f, AM_ParamKind::kReference, 3.0f},
        {0.5f, -1, 1, -0.333f, AM_ParamKind::kFloat, -0.33f}, // two decimals away from the sign
        {0.5f, 0, 1, 0.126f, AM_ParamKind::kFloat, 0.13f},
    };
    // A copy, so the curve, range and type can be changed per case without touching the
    // description the engine and the other controls use.
    ParameterInfo info = *cutoff;
    // Set directly instead of through connectParameterPort: the conversion reads just the port's
    // parameter, and no connection to the engine is wanted for a local copy.
    knob->getPort(0)->parameter = &info;
    for (const CurveCase& c : cases) {
        info.curvation = c.curve, info.minValue = c.minValue, info.maxValue = c.maxValue, info.type = c.type;
        EXPECT_FLOAT_EQ(knob->convertNormalizedValue(0, 0, c.x), c.direction0) << c.curve << " " << c.x;
    }
    // A negative curve is symmetric about the middle.
    info.type = AM_ParamKind::kFloat, info.minValue = 0, info.maxValue = 100, info.curvation = -0.2f;
    // Positions 30 and 70 mirror each other about 50, so their values must add up to 100. Each is
    // rounded to two decimals and may be off by 0.005, together 0.01, which the tolerance just
    // covers.
    EXPECT_NEAR(knob->convertNormalizedValue(0, 0, 30) + knob->convertNormalizedValue(0, 0, 70), 100.0f,
                0.011f);
    // Direction 1 inverts direction 0 up to the rounding.
    for (const float curve : {0.25f, 0.7f, -0.3f})
        for (const float x : {5.0f, 33.0f, 50.0f, 81.0f}) {
            info.curvation = curve;
            // The value is already rounded here. Where the curve is flat, a small rounding error
            // in the value becomes a larger one in the position, hence the wider tolerance on the
            // way back.
            const float there = knob->convertNormalizedValue(0, 0, x);
            EXPECT_NEAR(knob->convertNormalizedValue(0, 1, there), x, 0.05f) << curve << " " << x;
        }
    // The copy ends with this test body but the knob lives on in the fixture, so the pointer must
    // be cleared before the teardown. The unbound port then serves the last check.
    knob->getPort(0)->parameter = nullptr;
    EXPECT_FLOAT_EQ(knob->convertNormalizedValue(0, 0, 12.345f), 12.345f) << "unbound ports keep the value";
}

TEST_F(ViewControlPorts, DegenerateCurvesAreLinearInsteadOfInfiniteOrNaN) {
    ParameterInfo info = *cutoff;
    knob->getPort(0)->parameter = &info;
    // Curves at or beyond the ends of the usable range have no proper bend. On Cutoff's range of 0
    // to 100 the linear fallback returns x itself in both directions.
    for (const float curve : {0.0f, 1.0f, -1.0f, 1.5f})
        for (const int direction : {0, 1})
            for (const float x : {0.0f, 20.0f, 50.0f, 100.0f}) {
                info.curvation = curve;
                const float y = knob->convertNormalizedValue(0, direction, x);
                // Stops at the first infinite or NaN result and names the curve, direction and
                // input that gave it.
                ASSERT_TRUE(std::isfinite(y)) << curve << " " << direction << " " << x;
                EXPECT_FLOAT_EQ(y, x) << curve << " " << direction;
            }
    knob->getPort(0)->parameter = nullptr;
}

TEST_F(ViewControlPorts, BindingChecksTypesGivesFloatsTheGenericFormatterAndLoadsTheValue) {
    const std::int32_t kInts[] = {0};
    // A port descriptor whose list of accepted types has a single entry, the integer kind, so the
    // float Cutoff must be refused and the integer Mode accepted.
    const AM_ViewPortDescriptor intOnly[1] = {{0, "int", 1, kInts}};
    struct IntControl : TestControl {
        explicit IntControl(AM_IViewMan* m, const AM_ViewPortDescriptor* d) : TestControl(m) {
            setupColoursAndGraphics(0, 1, d, 0, nullptr, 0, nullptr, 0, nullptr, false);
        }
    };
    auto* picky = new IntControl(&rig.viewMan, intOnly);
    picky->setName("picky");
    top->addChild(picky, AM_ViewControl::kAllLayers, true);
    // The refusal is printed to standard output, not logged, so it is captured there. The text
    // carries the control's name, the port number and the parameter's long name.
    testing::internal::CaptureStdout();
    picky->connectParameterPort(0, cutoff);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "trying to connect wrong parameter type! picky 0 Cutoff\n");
    EXPECT_EQ(picky->getParamInfo(0), nullptr);

    picky->connectParameterPort(0, mode);
    EXPECT_EQ(picky->getPort(0)->formatter, nullptr) << "integers get no formatter";
    EXPECT_FLOAT_EQ(picky->getValue(0), 1.0f);
    // Emptied first, so that the check below sees what updateValueString publishes and nothing
    // left over from the binding.
    rig.viewMan.published.clear();
    picky->updateValueString(0, &picky->getPort(0)->value);
    EXPECT_TRUE(rig.viewMan.published.empty()) << "no formatter, no value hint";

    knob->connectParameterPort(0, cutoff);
    ASSERT_NE(knob->getPort(0)->formatter, nullptr);
    EXPECT_STREQ(knob->getPort(0)->formatter->getName(), "generic");
    EXPECT_FLOAT_EQ(knob->getValue(0), 50.0f);
    // The view interface holds the port itself in the parameter's first slot, which is how later
    // changes find their way to this control.
    EXPECT_EQ(rig.vi.getConnection(static_cast<std::int32_t>(cutoff->ParamID), 0), knob->getPort(0));
}

TEST_F(ViewControlPorts, AMeterTakesNoSlotAndIsReadLiveByGetValue) {
    knob->connectParameterPort(0, meter);
    ASSERT_EQ(knob->getParamInfo(0), meter);
    // The port knows its parameter, yet the view interface has no connection for it, so no change
    // notification can bring the meter's level to the control.
    EXPECT_FALSE(rig.vi.isParameterConnected(static_cast<std::int32_t>(meter->ParamID)));
    // The engine writes meters itself.
    auto* level = static_cast<float*>(gPortFilter->getParameterPointer(2));
    *level = 0.75f;
    EXPECT_FLOAT_EQ(knob->getValue(0), 0.75f);
    *level = 0.125f;
    // The second write is seen without any call in between: getValue reads the engine's memory
    // each time and does not return a value stored at binding.
    EXPECT_FLOAT_EQ(knob->getValue(0), 0.125f);
}

TEST_F(ViewControlPorts, OnlyTheFirstBoundPortNamesTheLabelChild) {
    auto* label = rig.viewMan.createControl("Label", nullptr);
    knob->addChild(label, AM_ViewControl::kAllLayers, true);
    // Port 1 may name the label here because port 0 is still unbound. The rule looks at
    // lower-numbered ports, not at which port was bound first.
    knob->connectParameterPort(1, rig.param("Flt", "Res"));
    EXPECT_EQ(knob->getChildLabelText(), std::string("Resonance"));
    knob->connectParameterPort(0, cutoff);
    EXPECT_EQ(knob->getChildLabelText(), std::string("Cutoff")) << "port 0 has no bound port before it";
    knob->connectParameterPort(1, mode);
    EXPECT_EQ(knob->getChildLabelText(), std::string("Cutoff")) << "a later port leaves the label";
}

TEST_F(ViewControlPorts, ANinthControlOnOneParameterStaysUnbound) {
    std::vector<TestControl*> controls;
    for (int i = 0; i < 9; ++i)
        controls.push_back(rig.add(top, {0, 0, 10, 10}, ("c" + std::to_string(i)).c_str()));
    // Eight connections fill the slots the view interface has for one parameter, so the ninth
    // control has nowhere to go.
    for (int i = 0; i < 8; ++i)
        controls[static_cast<std::size_t>(i)]->connectParameterPort(0, cutoff);
    ktest::LogCapture log;
    controls[8]->connectParameterPort(0, cutoff);
    EXPECT_TRUE(log.contains(
        "Error: AM_ViewControl::connectParameterPort failed to connect the parameter, will simply "
        "return. param: Cutoff"));
    EXPECT_EQ(controls[8]->getParamInfo(0), nullptr);

    // A bound port that fails to move stays where it was.
    controls[8]->connectParameterPort(0, mode);
    // The old connection may be given up only once the new one has succeeded. Otherwise a refused
    // move would leave the control bound to nothing, or bound on one side only, which is why both
    // the port and the view interface are checked.
    controls[8]->connectParameterPort(0, cutoff);
    EXPECT_EQ(controls[8]->getParamInfo(0), mode);
    EXPECT_EQ(rig.vi.getConnection(static_cast<std::int32_t>(mode->ParamID), 0), controls[8]->getPort(0));
}

TEST_F(ViewControlPorts, UnbindingKeepsValueAndFormatterAndUnboundPortsStillNotify) {
    knob->connectParameterPort(0, cutoff);
    AM_ValueToStringObject* formatter = knob->getPort(0)->formatter;
    knob->connectParameterPort(0, nullptr);
    EXPECT_EQ(knob->getParamInfo(0), nullptr);
    EXPECT_FLOAT_EQ(knob->getPort(0)->value, 50.0f);
    EXPECT_EQ(knob->getPort(0)->formatter, formatter);
    EXPECT_FALSE(rig.vi.isParameterConnected(static_cast<std::int32_t>(cutoff->ParamID)));

    TestControl* follower = rig.add(top, {100, 100, 20, 20}, "follower");
    // Links the follower to the knob's port directly, without a parameter, so it hears what that
    // port announces even when nothing is bound.
    follower->setExtPortConnection(0, knob->getPort(0));
    // Read after the follower is set up, so that the comparison below counts just the redraw
    // caused by setPortValue.
    const std::uint32_t redraws = knob->getRedrawCount();
    const float v = 80.0f;
    knob->setPortValue(0, &v);
    EXPECT_FLOAT_EQ(knob->getPort(0)->value, 50.0f) << "an unbound port stores nothing";
    // The port keeps its 50, but the new 80 is still passed to the listener, so unbound controls
    // can drive one another.
    ASSERT_EQ(follower->heard.size(), 1u);
    EXPECT_FLOAT_EQ(follower->heard[0].second, 80.0f);
    EXPECT_GT(knob->getRedrawCount(), redraws);
}

TEST_F(ViewControlPorts, AChangeFromTheControlReachesEngineEveryPortAndTheValueHint) {
    knob->connectParameterPort(0, cutoff);
    TestControl* twin = rig.add(top, {100, 10, 20, 20}, "twin");
    twin->connectParameterPort(0, cutoff);
    TestControl* follower = rig.add(top, {200, 10, 20, 20}, "follower");
    follower->setExtPortConnection(0, knob->getPort(0));
    rig.viewMan.published.clear();
    const float v = 62.5f;
    // The value goes to the engine first. The view interface then informs the ports on Cutoff, the
    // knob's own and the twin's, and afterwards the knob informs its listeners itself.
    knob->setPortValueFromNormalized(0, &v);
    EXPECT_FLOAT_EQ(rig.value("Flt", "Cut"), 62.5f);
    EXPECT_FLOAT_EQ(twin->getValue(0), 62.5f);
    EXPECT_FLOAT_EQ(knob->getValue(0), 62.5f);
    // Not a duplicate to be filtered out: the follower must cope with hearing the same value twice
    // for one change.
    EXPECT_EQ(follower->heard.size(), 2u) << "once from the view interface, once from the control itself";
    ASSERT_FALSE(rig.viewMan.published.empty());
    EXPECT_STREQ(rig.viewMan.readouts[0].key, "Cutoff");
    EXPECT_EQ(rig.viewMan.readouts[0].reference, rig.vi.getModuleRecord(cutoff->moduleIndex));

    // Outside changes reach the same ports.
    const float outside = 12.0f;
    // Comes in from outside any control, so the knob and its follower can learn of it just through
    // the view interface.
    rig.vi.extern_setParameter(static_cast<std::int32_t>(cutoff->ParamID), &outside, false);
    EXPECT_FLOAT_EQ(knob->getValue(0), 12.0f);
    EXPECT_EQ(follower->heard.back().second, 12.0f);
}

TEST_F(ViewControlPorts, ListenerCountsFollowConnectionsAndAGoneControlReleasesItsFollowers) {
    TestControl* other = rig.add(top, {100, 10, 20, 20}, "other");
    TestControl* follower = rig.add(top, {200, 10, 20, 20}, "follower");
    follower->setExtPortConnection(0, knob->getPort(1));
    EXPECT_EQ(knob->getPort(1)->listenerCount, 1);
    // Moving a listener must lower the count on its old source as well as raise it on the new one,
    // or the old port would go on counting a listener it no longer has.
    follower->setExtPortConnection(0, other->getPort(0));
    EXPECT_EQ(knob->getPort(1)->listenerCount, 0);
    EXPECT_EQ(other->getPort(0)->listenerCount, 1);

    // The prototype chain skips a gone control: follower -> other -> knob.
    other->setPrototype(knob);
    follower->setPrototype(other);
    // The control leaves the tree before it is disposed and deleted, so its parent keeps no
    // pointer to it.
    other->unlinkFromTree();
    other->dispose(true, false);
    testing::internal::CaptureStdout();
    delete other;
    // Deleting a control prints to standard output. The text is taken and dropped to keep it out
    // of the test's own output.
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(follower->getExtPortConnection(0), nullptr);
    // The follower inherits the gone control's prototype, so the chain closes over the gap and
    // keeps no pointer to freed memory.
    EXPECT_EQ(follower->getPrototype(), knob);
}

TEST_F(ViewControlPorts, PortRangeErrorsAreLoggedAndAnswerNeutralValues) {
    ktest::LogCapture log;
    // The knob has two ports, 0 and 1, so 2 is the first number past the end. Negative numbers are
    // refused as well, and each refusal names the method, the number and the control.
    EXPECT_FLOAT_EQ(knob->getValue(2), 0.0f);
    EXPECT_FLOAT_EQ(knob->getMaxValue(-1), 0.0f);
    EXPECT_EQ(knob->getParamInfo(7), nullptr);
    EXPECT_TRUE(log.contains("AM_ViewControl::getValue( 2 ) exceeds port in knob"));
    EXPECT_TRUE(log.contains("AM_ViewControl::getMaxValue( -1 ) exceeds port in knob"));
    EXPECT_TRUE(log.contains("AM_ViewControl::getParamInfo( 7 ) exceeds port in knob"));
    EXPECT_FLOAT_EQ(knob->getMinValue(0), 0.0f);
    EXPECT_FLOAT_EQ(knob->getMaxValue(0), 1.0f) << "an unbound port spans 0..1";
}

TEST_F(ViewControlPorts, ReassigningRebindsToTheSameNamedParameterOfAnotherModule) {
    knob->connectParameterPort(0, cutoff);
    testing::internal::CaptureStdout();
    // The knob is the root's first child. The target is given as a module index, and the parameter
    // there is found by the short name Cut.
    top->getFirstChildControl()->reassignPortsToModule(rig.param("Osc", "Cut")->moduleIndex, true);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(knob->getParamInfo(0), rig.param("Osc", "Cut"));
    EXPECT_NE(out.find("knob port 0 reassigned to Osc:Osc Cutoff"), std::string::npos);
    // Rebinding must also free the slot on the old parameter, or the filter's Cutoff would go on
    // notifying a port that now shows the oscillator.
    EXPECT_FALSE(rig.vi.isParameterConnected(static_cast<std::int32_t>(cutoff->ParamID)));
}
