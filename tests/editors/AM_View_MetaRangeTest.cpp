// The meta range editor over the real "PCore" targets: binding by typed text, the target's units
// on both offsets, the shared double-click cycle, handle and scale drags, hovering, the timer,
// the scale graphic's choice and its placement in pixels, and targets without range.
#include "editors/AM_View_MetaRange.h"

#include "MetaPadRig.h"
#include "gui/AM_ViewBuiltInTypes.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Drives a strip editor through typed text, presses, drags, double-clicks and timer ticks, then
// checks the parameters it writes, its state and its drawing. The fixture holds the rig and one
// strip; a test binds the strip's three ports with bind(), chooses a target by writing its id
// through target(), and reads the offsets back with core(). Pixel positions rest on one rule:
// position p from 0 to 1 lies at 3.5 + 100 * p in a strip 107 wide. After the value of the target
// or axis changes, the tests call timer() before they check or paint the result.
class MetaRange : public testing::Test {
protected:
    // The double-click counter is static and outlives a strip, so without the reset a test would
    // begin at the step where the previous one stopped.
    void SetUp() override { AM_View_MetaRange::resetCycle(); }
    // Must stay declared before m: members are initialised in this order, and m's initialiser
    // already uses the rig.
    kmeta::Rig r;
    AM_View_MetaRange* m = r.add(new AM_View_MetaRange(&r.viewMan, {0, 0, 107, 20})); // W = 100

    // Binds axis n, target k by the ports, as typed entry does.
    void bind(AM_View_MetaRange* c, int n, int k) {
        char name[8];
        std::snprintf(name, sizeof name, "ML%d%d", n, k);
        c->connectParameter("Upper", "PCore", name, "generic");
        std::snprintf(name, sizeof name, "MR%d%d", n, k);
        c->connectParameter("Lower", "PCore", name, "generic");
        std::snprintf(name, sizeof name, "MT%d%d", n, k);
        c->connectParameter("Param", "PCore", name, "generic");
    }
    void target(int n, int k, const char* parameter) {
        // The MT parameter holds the id of the chosen parameter as a float. For n = 2 and k = 3
        // the suffix is 2 * 10 + 3, which gives MT23.
        r.set("PCore", ("MT" + std::to_string(n * 10 + k)).c_str(),
              static_cast<float>(r.id("Flt", parameter)));
    }
    float core(const std::string& name) { return r.value("PCore", name.c_str()); }
};

} // namespace

// The first digit picks the axis and the second the target. 10 and 89 miss on the second digit,
// just below 1 and just above 8, while 11 and 88 sit on the accepted ends.
TEST_F(MetaRange, TypedTwoDigitsBindTheAxisAndTargetAndNothingElseBinds) {
    int listed = 0;
    // An entry counts only if its size matches too, so a wrong size leaves 0 and a repeated entry
    // gives 2.
    for (const AM_ViewBuiltInType& type : AM_viewBuiltInTypes())
        if (std::string(type.name) == "MetaRange") listed += type.width == 167.0f && type.height == 167.0f;
    EXPECT_EQ(listed, 1);
    EXPECT_TRUE(m->wantsTimer());

    const struct {
        const char* typed;
        const char* up;
        const char* axis;
    } cases[] = {{"23", "ML23", "Y_1"},     {"10", nullptr, nullptr}, {"89", nullptr, nullptr},
                 {"abc", nullptr, nullptr}, {"", nullptr, nullptr},   {"88", "ML88", "Y_4"},
                 {"11", "ML11", "X_1"}};
    for (const auto& c : cases) {
        auto* e = r.add(new AM_View_MetaRange(&r.viewMan, {0, 30, 107, 20}));
        // With this flag a double-click opens text entry; without it the same gesture runs the
        // cycle of defaults tested further down.
        e->setScriptPersistent(true); // layout editing
        e->onDoubleClick(50, 40, 0);
        ASSERT_EQ(r.viewMan.textInputControl, e) << c.typed;
        EXPECT_EQ(r.viewMan.textInputLength, 32);
        r.viewMan.endTextInput(c.typed);
        if (!c.up) {
            for (int p = 0; p < 3; ++p)
                EXPECT_EQ(e->getParamInfo(p), nullptr) << c.typed;
            continue;
        }
        // Skips the two letters, so ML23 leaves 23 and the names of the other two ports can be
        // built from the same digits.
        std::string digits = c.up + 2;
        EXPECT_EQ(e->getParamInfo(0), r.param("PCore", c.up)) << c.typed;
        EXPECT_EQ(e->getParamInfo(1), r.param("PCore", ("MR" + digits).c_str()));
        EXPECT_EQ(e->getParamInfo(2), r.param("PCore", ("MT" + digits).c_str()));
        EXPECT_STREQ(e->getPort(0)->formatter->getName(), "generic");
        // The axis comes from the first digit: 1 gives X_1, 2 gives Y_1 and 8 gives Y_4.
        EXPECT_EQ(e->getAxisParameter(), r.param("PCore", c.axis));
    }
    // A cancelled entry binds nothing either.
    auto* e = r.add(new AM_View_MetaRange(&r.viewMan, {0, 30, 107, 20}));
    e->setScriptPersistent(true);
    e->onDoubleClick(50, 40, 0);
    // The 33 bytes are 32 characters and the terminator. The text is one that would bind, so the
    // empty port shows that the 1 sent with the message is what rejects it.
    std::snprintf(r.viewMan.textInputBuffer, 33, "23");
    e->receiveMessage(nullptr, AM_ViewControl::kMsgTextInputEnded, 1, r.viewMan.textInputBuffer);
    EXPECT_EQ(e->getParamInfo(0), nullptr);
}

// An offset may carry the target across its whole range either way, so its limits are minus and
// plus (maximum - minimum): 1000 for Cutoff at 0..1000, 100 for Pan at -50..50.
TEST_F(MetaRange, ATargetGivesBothOffsetsItsUnitsAndNoTargetGivesBackTheDefaults) {
    bind(m, 2, 3);
    EXPECT_EQ(m->getTarget(), nullptr);
    EXPECT_FLOAT_EQ(m->upperRange().maximum, 100);
    target(2, 3, "Cutoff"); // 0..1000
    ASSERT_EQ(m->getTarget(), r.param("Flt", "Cutoff"));
    EXPECT_FALSE(m->isBipolar());
    for (const AM_View_MetaRange::Range* range : {&m->upperRange(), &m->lowerRange()}) {
        EXPECT_FLOAT_EQ(range->minimum, -1000);
        EXPECT_FLOAT_EQ(range->maximum, 1000);
        EXPECT_FLOAT_EQ(range->defaultValue, 0);
    }
    // The limits must reach the parameter records as well as the strip's own ranges, so that
    // anything else reading ML23 or MR23 gets the same units.
    for (const char* name : {"ML23", "MR23"}) {
        const ParameterInfo* record = r.param("PCore", name);
        EXPECT_FLOAT_EQ(record->minValue, -1000) << name;
        EXPECT_FLOAT_EQ(record->maxValue, 1000) << name;
        EXPECT_FLOAT_EQ(record->defaultValue, 0) << name;
    }
    EXPECT_FLOAT_EQ(m->getTargetValue(), 250);
    target(2, 3, "Pan");
    EXPECT_TRUE(m->isBipolar());
    EXPECT_FLOAT_EQ(m->upperRange().maximum, 100);
    EXPECT_FLOAT_EQ(m->upperRange().value, 50); // kept within -100..100
    // Here -1 means that no target is chosen. It is handed to the port directly, without writing
    // MT23.
    const float none = -1;
    m->setPortValue(AM_View_MetaRange::kPortTarget, &none);
    EXPECT_EQ(m->getTarget(), nullptr);
    EXPECT_FLOAT_EQ(m->upperRange().minimum, -100);
    EXPECT_FLOAT_EQ(m->lowerRange().maximum, 100);
}

// Each double-click performs the current step and advances the counter, wrapping after the third.
// The first step puts both offsets at 0, the second sends the upper one to the target's minimum
// and the lower one to its maximum, and the third does the reverse. In those two an offset is the
// limit minus the target's present value.
TEST_F(MetaRange, DoubleClicksCycleDefaultsInvertedAndFullRangeAcrossEditors) {
    auto* other = r.add(new AM_View_MetaRange(&r.viewMan, {0, 30, 107, 20}));
    bind(m, 1, 1);
    bind(other, 1, 2);
    target(1, 1, "Cutoff"); // 0..1000 at 250
    target(1, 2, "Pan");    // -50..50 at 0
    r.set("PCore", "ML11", 300);
    r.set("PCore", "MR11", -100);
    m->onDoubleClick(50, 10, 0);
    EXPECT_FLOAT_EQ(core("ML11"), 0);
    EXPECT_FLOAT_EQ(core("MR11"), 0);
    other->onDoubleClick(50, 40, 0); // the counter is shared: inverted
    // Pan stands at 0, so the offsets are -50 - 0 and 50 - 0.
    EXPECT_FLOAT_EQ(core("ML12"), -50);
    EXPECT_FLOAT_EQ(core("MR12"), 50);
    m->onDoubleClick(50, 10, 0); // full range
    // Cutoff stands at 250, so 1000 - 250 = 750 and 0 - 250 = -250 reach exactly the two ends of
    // its range.
    EXPECT_FLOAT_EQ(core("ML11"), 750);
    EXPECT_FLOAT_EQ(core("MR11"), -250);
    EXPECT_FLOAT_EQ(m->upperRange().value, 750);
    m->onDoubleClick(50, 10, 0);
    EXPECT_FLOAT_EQ(core("ML11"), 0);
    EXPECT_EQ(AM_View_MetaRange::getCycle(), 1);
    // Without a target the cycle starts over at the defaults.
    auto* free = r.add(new AM_View_MetaRange(&r.viewMan, {0, 60, 107, 20}));
    bind(free, 3, 1);
    r.set("PCore", "ML31", 20);
    // The counter stands at 1, which would mean inverted, but there is no target to measure that
    // against. The click performs the first step instead and leaves the counter at 1 again.
    free->onDoubleClick(50, 70, 0);
    EXPECT_FLOAT_EQ(core("ML31"), 50); // its own default
    EXPECT_EQ(AM_View_MetaRange::getCycle(), 1);
}

// With modifier 1 a drag is fine: 0.01 units per pixel, counted from the press. A plain handle
// drag ignores where it was pressed and sets the offset from the pointer's own position, p = (x -
// 3) / 100.
TEST_F(MetaRange, HandleDragsFineAndNormalAndTheScaleFollowsThePointer) {
    bind(m, 1, 1);
    target(1, 1, "Pan"); // -50..50, offsets -100..100
    r.set("PCore", "ML11", 20);
    // Upper handle tip: x = 3.5 + 100 * (20 + 100) / 200 = 63.5 at the top.
    ASSERT_EQ(m->hitTest(63, 2), AM_View_MetaRange::kUpperHandle);
    ASSERT_TRUE(m->mouseDown(63, 2, 1));
    m->mouseDrag(73, 2, 1);
    EXPECT_NEAR(core("ML11"), 20.1f, 1e-4);
    // The pointer is 563 pixels left of the press, and 563 * 0.01 = 5.63. The 0.1 from the move
    // before is not added, because each move starts again from the 20 held at the press.
    m->mouseDrag(-500, 2, 1);
    EXPECT_NEAR(core("ML11"), 14.37f, 1e-4); // 20 - 5.63
    ASSERT_TRUE(m->mouseDown(63, 2, 0));
    // (28 - 3) / 100 = 0.25, and -100 + 0.25 * 200 = -50.
    m->mouseDrag(28, 2, 0); // p = 0.25
    EXPECT_FLOAT_EQ(core("ML11"), -50);
    m->mouseDrag(500, 2, 0);
    EXPECT_FLOAT_EQ(core("ML11"), 100);
    // Lower handle at the bottom: MR11 -50 at x = 28.5.
    r.set("PCore", "MR11", -50);
    ASSERT_EQ(m->hitTest(29, 19), AM_View_MetaRange::kLowerHandle);
    m->mouseDown(29, 19, 0);
    m->mouseDrag(103, 19, 0);
    EXPECT_FLOAT_EQ(core("MR11"), 100);

    // The scale: right lowers the target by range / W per unit.
    kmeta::FlatGraphic scale(&r.viewMan, 60, 10, 0x808080);
    m->setGraphic(&scale, AM_View_MetaRange::kBiPolar);
    r.set("Flt", "Pan", 10);
    // Pan at 10 is position 0.6, so the graphic, 60 wide, runs from 53.5 - 36 = 17.5 to 77.5 and
    // the press at 53 lands on it.
    m->timer();
    EXPECT_EQ(m->hitTest(53, 10), AM_View_MetaRange::kScale);
    EXPECT_FALSE(m->mouseDown(53, 40, 0)); // nothing there
    ASSERT_TRUE(m->mouseDown(53, 10, 0));
    // One pixel is 100 / 100 = 1 unit, so ten to the right take Pan from 10 to 0.
    m->mouseDrag(63, 10, 0);
    EXPECT_FLOAT_EQ(r.value("Flt", "Pan"), 0);
    // 353 pixels to the left would give 363; the target stops at its maximum.
    m->mouseDrag(-300, 10, 0);
    EXPECT_FLOAT_EQ(r.value("Flt", "Pan"), 50);
    ASSERT_TRUE(m->mouseDown(40, 10, 1)); // the scale now ends at the centre line
    m->mouseDrag(50, 10, 1);
    EXPECT_NEAR(r.value("Flt", "Pan"), 49.9f, 1e-4);
}

TEST_F(MetaRange, HoveringAHandleSendsItsValueAndTheTimerRedrawsOnlyOnChange) {
    bind(m, 2, 1);
    target(2, 1, "Cutoff");
    r.set("PCore", "ML21", 0); // tip at 53.5
    // Binding and setting may publish texts too, so the list is emptied to leave just what
    // hovering adds.
    r.viewMan.published.clear();
    m->mouseMoved(53, 3);
    EXPECT_EQ(m->getHovered(), AM_View_MetaRange::kUpperHandle);
    ASSERT_FALSE(r.viewMan.published.empty()); // value displays show the offset
    EXPECT_STREQ(r.viewMan.readouts[0].key, r.param("PCore", "ML21")->longName);
    const std::size_t after = r.viewMan.published.size();
    m->mouseMoved(54, 3); // same part: nothing more
    EXPECT_EQ(r.viewMan.published.size(), after);
    m->mouseExited();
    EXPECT_EQ(m->getHovered(), AM_View_MetaRange::kNone);

    // This tick takes in whatever the set-up changed, so the next one has nothing new and must
    // leave the count alone.
    m->timer();
    const std::uint32_t before = m->getRedrawCount();
    m->timer();
    EXPECT_EQ(m->getRedrawCount(), before);
    // The value is set on the engine and not through the strip, so the tick has to notice the
    // change.
    r.engine.setParameterValue(r.id("Flt", "Cutoff"), 400, false);
    m->timer();
    EXPECT_GT(m->getRedrawCount(), before);
    EXPECT_FLOAT_EQ(m->getTargetValue(), 400);
    const std::uint32_t moved = m->getRedrawCount();
    r.engine.setParameterValue(r.id("PCore", "Y_1"), 30, false);
    m->timer();
    EXPECT_FLOAT_EQ(m->getAxisValue(), 30);
    EXPECT_GT(m->getRedrawCount(), moved);
}

// The graphic hangs from the centre line, its left edge at 53.5 minus its width times the target's
// position. Both edges are then rounded down to a device pixel, each on its own, which can change
// the drawn width.
TEST_F(MetaRange, TheScaleIsChosenByPolarityAndPlacedOnWholeDevicePixels) {
    m->setBounds({0, 0, 107, 21});
    kmeta::FlatGraphic uni(&r.viewMan, 40.3f, 9, 0x30A050), bi(&r.viewMan, 60, 9, 0xA05030);
    m->setGraphic(&uni, AM_View_MetaRange::kUniPolar);
    m->setGraphic(&bi, AM_View_MetaRange::kBiPolar);
    bind(m, 1, 1);
    AM_AGG_Context context(107, 21);
    m->paint(context);
    EXPECT_TRUE(uni.draws.empty() && bi.draws.empty()); // no target, no scale

    const struct {
        const char* target;
        float value, scale;
        AM_Rect expected;
        bool bipolar;
    } cases[] = {
        // left = 53.5 - 60 * 0.6 = 17.5, top = (21 - 9) / 2 = 6
        {"Pan", 10, 1, {17, 6, 60, 9}, true},
        {"Pan", 10, 2, {17.5f, 6, 60, 9}, true},
        // left = 53.5 - 40.3 * 0.25 = 43.425, right 83.725
        {"Mix", 0.25f, 1, {43, 6, 40, 9}, false},
        {"Mix", 0.25f, 2, {43, 6, 40.5f, 9}, false},
    };
    // For Mix at scale 2 the edges are 43.425 * 2 = 86.85 and 83.725 * 2 = 167.45, cut to pixels
    // 86 and 167. In units that is 43 and 83.5, hence a width of 40.5.
    for (const auto& c : cases) {
        target(1, 1, c.target);
        r.set("Flt", c.target, c.value);
        m->timer();
        uni.draws.clear(), bi.draws.clear();
        context.setScale(c.scale);
        m->paint(context);
        const auto& drawn = c.bipolar ? bi.draws : uni.draws;
        ASSERT_EQ(drawn.size(), 1u) << c.target;
        EXPECT_TRUE((c.bipolar ? uni.draws : bi.draws).empty());
        EXPECT_FLOAT_EQ(drawn[0].rect.x, c.expected.x) << c.target << " " << c.scale;
        EXPECT_FLOAT_EQ(drawn[0].rect.y, c.expected.y);
        EXPECT_FLOAT_EQ(drawn[0].rect.width, c.expected.width) << c.target << " " << c.scale;
        EXPECT_FLOAT_EQ(drawn[0].rect.height, c.expected.height);
        EXPECT_FLOAT_EQ(drawn[0].opacity, 1);
        // In pixels: the edges are sharp, with no half-covered column.
        const int s = static_cast<int>(c.scale);
        AM_AGG_Context device(107 * s, 21 * s);
        device.setScale(c.scale);
        device.setColourHex(0x000000FF);
        device.fillRect({0, 0, 107, 21});
        m->paint(device);
        // The first pixel of the graphic and the first one after it: 35 and 155 for Pan at scale
        // 2.
        const int left = static_cast<int>(c.expected.x * c.scale),
                  right = static_cast<int>((c.expected.x + c.expected.width) * c.scale);
        const int row = 10 * s;
        const std::uint32_t colour = c.bipolar ? 0xA05030u : 0x30A050u;
        EXPECT_EQ(kmeta::rgbAt(device, left, row), colour) << c.target << " " << c.scale;
        EXPECT_EQ(kmeta::rgbAt(device, left - 1, row), 0u) << c.target << " " << c.scale;
        EXPECT_EQ(kmeta::rgbAt(device, right - 1, row), colour) << c.target << " " << c.scale;
        EXPECT_EQ(kmeta::rgbAt(device, right, row), 0u) << c.target << " " << c.scale;
    }
}

TEST_F(MetaRange, HandlesAndTheAxisLineInPixels) {
    m->setBounds({0, 0, 107, 21});
    m->setColour(r.colour("handles", 0xFFFFFFFF), AM_View_MetaRange::kValue);
    m->setColour(r.colour("axis", 0xFF0000FF), AM_View_MetaRange::kMetaLine);
    bind(m, 1, 1);
    target(1, 1, "Pan");
    r.set("PCore", "ML11", 100); // upper tip at 103.5
    r.set("PCore", "MR11", -50); // lower tip at 28.5
    r.set("PCore", "X_1", 50);
    m->timer();
    AM_AGG_Context context(107, 21);
    context.setColourHex(0x000000FF);
    context.fillRect({0, 0, 107, 21});
    m->paint(context);
    EXPECT_EQ(kmeta::rgbAt(context, 103, 1), 0xFFFFFFu);
    EXPECT_EQ(kmeta::rgbAt(context, 28, 19), 0xFFFFFFu);
    EXPECT_EQ(kmeta::rgbAt(context, 60, 1), 0u);
    // The axis at 50 with the upper offset at its maximum: a line of 50 * 0.005 * 100 = 25 units
    // from the centre (53.5), 0.8 wide.
    for (int x : {60, 77}) {
        EXPECT_GE(kmeta::rgbAt(context, x, 10) >> 16, 0xC0u) << x;
        EXPECT_EQ(kmeta::rgbAt(context, x, 10) & 0xFFFFu, 0u) << x;
    }
    // The line ends at 78.5, so 81 is past it, and 45 shows that a positive axis value draws
    // nothing to the left.
    EXPECT_EQ(kmeta::rgbAt(context, 81, 10), 0u);
    EXPECT_EQ(kmeta::rgbAt(context, 45, 10), 0u);
}

// With a range of 0 the offsets are limited to 0..0 and a position cannot be had by division. It
// is taken as 0, which puts the tip at 3.5.
TEST_F(MetaRange, ATargetWithoutRangeShowsHandlesAtTheStartAndTakesNoDrag) {
    bind(m, 1, 1);
    target(1, 1, "Flat"); // 5..5
    ASSERT_EQ(m->getTarget(), r.param("Flt", "Flat"));
    EXPECT_FLOAT_EQ(m->upperRange().position(), 0);
    EXPECT_EQ(m->hitTest(3, 1), AM_View_MetaRange::kUpperHandle);
    const float before = core("ML11");
    // Plain and fine drags use different formulas, so both are tried.
    m->mouseDown(3, 1, 0);
    m->mouseDrag(80, 1, 0);
    m->mouseDown(3, 1, 1);
    m->mouseDrag(90, 1, 1);
    EXPECT_FLOAT_EQ(core("ML11"), before);
    EXPECT_FLOAT_EQ(m->upperRange().value, 0);
    kmeta::FlatGraphic scale(&r.viewMan, 30, 10, 0x808080);
    m->setGraphic(&scale, AM_View_MetaRange::kUniPolar);
    AM_AGG_Context context(107, 20);
    m->paint(context);
    ASSERT_EQ(scale.draws.size(), 1u);
    EXPECT_FLOAT_EQ(scale.draws[0].rect.x, 53);
    // The press is still accepted and grabs the scale, but range / W is 0, so 30 pixels move
    // nothing.
    ASSERT_TRUE(m->mouseDown(60, 10, 0));
    EXPECT_EQ(m->getGrabbed(), AM_View_MetaRange::kScale);
    m->mouseDrag(90, 10, 0);
    EXPECT_FLOAT_EQ(r.value("Flt", "Flat"), 5);
    // A strip too narrow to move in takes no drag either.
    auto* thin = r.add(new AM_View_MetaRange(&r.viewMan, {0, 40, 6, 20}));
    bind(thin, 1, 2);
    thin->mouseDown(3, 40, 0);
    thin->mouseDrag(5, 40, 0);
    EXPECT_FLOAT_EQ(core("ML12"), 50);
}

// The strip runs from 10 to 117 with its centre at 63.5. At position 0.6 a graphic 300 wide would
// span -116.5 to 183.5, past both ends, so the drawing has to be clipped; the context is wider
// than the strip to make any spill visible.
TEST_F(MetaRange, TheSlidingScaleStaysInsideTheStrip) {
    m->setBounds({10, 0, 107, 21});
    kmeta::FlatGraphic wide(&r.viewMan, 300, 9, 0x30A050);
    m->setGraphic(&wide, AM_View_MetaRange::kBiPolar);
    bind(m, 1, 1);
    target(1, 1, "Pan");
    r.set("Flt", "Pan", 10);
    m->timer();
    AM_AGG_Context context(140, 21);
    context.setColourHex(0x000000FF);
    context.fillRect({0, 0, 140, 21});
    m->paint(context);
    EXPECT_EQ(kmeta::rgbAt(context, 15, 10), 0x30A050u);
    EXPECT_EQ(kmeta::rgbAt(context, 110, 10), 0x30A050u);
    EXPECT_EQ(kmeta::rgbAt(context, 5, 10), 0u);
    EXPECT_EQ(kmeta::rgbAt(context, 125, 10), 0u);
}
