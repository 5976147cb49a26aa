// The step editor over the real modulation mappers: the random start row, binding and the count
// table, the row sent whole, freehand, line and Alt-Draw strokes, the selection, hints, the timer
// and one undo step per stroke.
#include "editors/AM_View_GenericStep.h"

#include "StepEditorRig.h"
#include "gui/AM_ViewBuiltInTypes.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using kstep::at;
using kstep::Row;
using Step = AM_View_GenericStep;

namespace {

class GenericStep : public testing::Test {
protected:
    kstep::EditorRig r;
    // Created from r, which must therefore be declared first. The stroke helpers below go through
    // c, so a test can point them at another editor by reassigning it.
    Step* c = r.addStep();

    void press(int i, float v, std::uint32_t flags = 0) {
        const AM_Point p = at(c, i, v);
        c->mouseDown(p.x, p.y, flags);
    }
    // Drags and releases pass no modifier flags. The kind of stroke, such as a line, an Alt-Draw
    // or a selection, is settled by the flags of the press and holds until the release.
    void drag(int i, float v) {
        const AM_Point p = at(c, i, v);
        c->mouseDrag(p.x, p.y, 0);
    }
    void release(int i, float v) {
        const AM_Point p = at(c, i, v);
        c->mouseUp(p.x, p.y, 0);
    }
    // A bound 16-step editor (Num index 11) holding row.
    void bind16(const Row& row) {
        // Selects the count before the row is sent. A failed ASSERT ends just this helper, not the
        // test that called it.
        r.bindMapper(c);
        r.setValue("MMap1", "Num", 11);
        r.setEngineRow(row);
        ASSERT_EQ(c->getStepCount(), 16);
    }
    // Sixteen distinct values from -0.75 to 0.75, so a moved, scaled or restored step can be told
    // from its neighbours; steps 16 to 127 stay zero.
    static Row ramp16() {
        Row row{};
        for (int i = 0; i < 16; ++i)
            row[i] = -0.75f + 0.1f * static_cast<float>(i);
        return row;
    }
    std::vector<float> first(int n) const { return std::vector<float>(c->getSteps(), c->getSteps() + n); }
};

// The size check comes first because the loop indexes both vectors by the length of got. A
// tolerance of 0 asks for equal values, and a NaN fails at any tolerance.
void expectNear(const std::vector<float>& got, const std::vector<float>& want, float tolerance = 1e-5f) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], want[i], tolerance) << "step " << i;
}

} // namespace

TEST_F(GenericStep, AFreshEditorShowsSixteenRandomStepsAndResetsTheAltDrawMode) {
    EXPECT_EQ(std::string(c->getTypeName()), "GenericStep");
    EXPECT_EQ(c->getStepCount(), 16);
    // These numbers depend on where the random sequence stands when c is created: a further editor
    // continues the sequence instead of starting it again.
    EXPECT_NEAR(c->getSteps()[0], -0.0091586f, 1e-6f);
    EXPECT_NEAR(c->getSteps()[1], -0.4224617f, 1e-6f);
    EXPECT_NEAR(c->getSteps()[2], 0.2520497f, 1e-6f);
    for (int i = 0; i < Step::kMaxSteps; ++i)
        EXPECT_LE(std::fabs(c->getSteps()[i]), 1.0f);
    // The mode is shared by all editors, so the value set here would also apply to the second one
    // if its creation did not put the mode back to Erase.
    Step::setAltDrawMode(Step::kWarp);
    Step* second = r.addStep({10, 90, 132, 68});
    EXPECT_EQ(Step::getAltDrawMode(), Step::kErase);
    EXPECT_NE(second->getSteps()[0], c->getSteps()[0]) << "the randomizer runs on across editors";
    bool listed = false;
    for (const AM_ViewBuiltInType& type : AM_viewBuiltInTypes())
        if (std::string(type.name) == "GenericStep") {
            listed = true;
            EXPECT_EQ(type.width, 132.0f);
            EXPECT_EQ(type.height, 68.0f);
        }
    // Without this flag the size checks in the loop would pass unnoticed if the type were missing
    // from the list.
    EXPECT_TRUE(listed);
}

TEST_F(GenericStep, BindingTheMapperGivesTheRowAndTheCountTable) {
    c->connectParameterPort(Step::kPortSteps, r.rig.param("MMap1", "Stps"));
    EXPECT_EQ(c->getStepCount(), 128) << "512 bytes, 4 per step";
    // Once the second port is connected, the count is looked up in a table by the value of Num and
    // no longer derived from the block size. Index 0 gives 2 steps and index 11 gives 16.
    c->connectParameterPort(Step::kPortNumSteps, r.rig.param("MMap1", "Num"));
    EXPECT_TRUE(c->isCountFromTable());
    EXPECT_EQ(c->getStepCount(), 128) << "Num defaults to index 17";
    r.setValue("MMap1", "Num", 0);
    EXPECT_EQ(c->getStepCount(), 2);
    r.setValue("MMap1", "Num", 11);
    EXPECT_EQ(c->getStepCount(), 16);

    Row row{};
    // Step 127 lies beyond the 16 steps in use but must still arrive, since the row is taken over
    // whole whatever the count is.
    row[0] = 0.5f, row[1] = -0.25f, row[127] = 1.0f;
    r.setEngineRow(row);
    EXPECT_EQ(c->getSteps()[0], 0.5f);
    EXPECT_EQ(c->getSteps()[1], -0.25f);
    EXPECT_EQ(c->getSteps()[127], 1.0f);
}

TEST_F(GenericStep, ArrivingValuesAreClampedAndNonFiniteOnesBecomeZero) {
    r.bindMapper(c);
    Row row{};
    // Finite values outside the range go to the nearer limit, so 3 becomes 1 and -7 becomes -1.
    // Infinity is not clamped in that way: both signs become 0, like NaN.
    row[0] = 3.0f, row[1] = -7.0f, row[2] = std::numeric_limits<float>::quiet_NaN();
    row[3] = std::numeric_limits<float>::infinity(), row[4] = -std::numeric_limits<float>::infinity(),
    row[5] = 0.3f;
    c->setPortValue(Step::kPortSteps, row.data()); // a damaged block as the view interface would hand it on
    expectNear(first(6), {1.0f, -1.0f, 0.0f, 0.0f, 0.0f, 0.3f}, 0.0f);
}

TEST_F(GenericStep, TheRowSentBackIsTheWhole128ValuesByteEqualToTheEngine) {
    bind16(ramp16());
    press(3, 0.5f);
    const Row held = r.engineRow();
    EXPECT_EQ(std::memcmp(held.data(), c->getSteps(), sizeof held), 0);
    EXPECT_FLOAT_EQ(held[3], 0.5f);
    EXPECT_EQ(r.readout().key, std::string("Step Value"));
    // The readout counts steps from one and shows the value times 100, so step 3 at 0.5 reads
    // "#4=50.00".
    EXPECT_EQ(r.readout().text, std::string("#4=50.00"));
    EXPECT_EQ(r.readout().reference, r.rig.vi.getModuleRecord(r.rig.param("MMap1", "Stps")->moduleIndex));
}

TEST_F(GenericStep, AShortRowParameterGetsOnlyItsOwnSteps) {
    c->connectParameterPort(Step::kPortSteps, r.rig.param("KSc", "Blk"));
    EXPECT_EQ(c->getStepCount(), 16) << "64 bytes";
    // Step 20 still holds a value from the random start row. The source row is 0.25 in all 128
    // places, so copying more than 16 values would show here.
    const float before = c->getSteps()[20];
    Row row{};
    row.fill(0.25f);
    c->setPortValue(Step::kPortSteps, row.data());
    EXPECT_EQ(c->getSteps()[15], 0.25f);
    EXPECT_EQ(c->getSteps()[20], before) << "only the parameter's 64 bytes are copied";
}

TEST_F(GenericStep, AFastFreehandStrokeLeavesNoStepBetweenEventsUnchanged) {
    r.bindMapper(c);
    r.setValue("MMap1", "Num", 11);
    Row zero{};
    r.setEngineRow(zero);
    press(1, 0.8f);
    drag(13, -0.4f);
    for (int i = 1; i <= 13; ++i) {
        // Steps skipped between two events lie on the straight line joining them: step 7 is
        // halfway, 0.8 - 1.2 * 6/12 = 0.2. No release follows, so the comparison with the engine
        // also shows that the row is sent during the stroke.
        const float want = 0.8f + (-0.4f - 0.8f) * static_cast<float>(i - 1) / 12.0f;
        EXPECT_NEAR(c->getSteps()[i], want, 0.03f) << "step " << i;
    }
    EXPECT_EQ(c->getSteps()[0], 0.0f);
    EXPECT_EQ(c->getSteps()[14], 0.0f);
    EXPECT_EQ(std::memcmp(r.engineRow().data(), c->getSteps(), sizeof(Row)), 0);
}

TEST_F(GenericStep, InBarsModeAPressNearThePlayingStepLatchesOntoIt) {
    // 16 steps of 7 pixels: the press must be on the playing step itself.
    bind16(Row{});
    c->connectParameterPort(Step::kPortMeter, r.rig.param("MMap1", "Run"));
    r.setMeter("MMap1", "Run", 6.0f);
    // The meter value is taken up in timer(), so the call has to come before the current step is
    // read or a press can latch onto it.
    c->timer();
    ASSERT_EQ(c->getCurrentStep(), 6);
    ASSERT_GE(c->getStepWidth(), 6.0f);
    press(6, 0.5f);
    drag(9, 0.9f);
    release(10, 0.7f);
    EXPECT_NEAR(c->getSteps()[6], 0.7f, 0.03f) << "the whole stroke edits the playing step";
    EXPECT_EQ(c->getSteps()[9], 0.0f);
    press(5, 0.5f);
    release(5, 0.5f);
    EXPECT_NEAR(c->getSteps()[5], 0.5f, 0.03f) << "a neighbour is not the playing step";

    // 128 steps of 2 pixels: within 5 steps and 0.5 in value.
    c = r.addStep({10, 90, 266, 68});
    // From here on press and release act on the new, wider editor. Its narrow steps widen the
    // catch: a press at step 43 is 3 steps from the playing step 40, and 0.5 is 0.3 from its value
    // 0.2, so the stroke edits step 40.
    r.bindMapper(c);
    c->connectParameterPort(Step::kPortMeter, r.rig.param("MMap1", "Run"));
    r.setValue("MMap1", "Num", 17);
    Row row{};
    row[40] = 0.2f;
    r.setEngineRow(row);
    r.setMeter("MMap1", "Run", 40.0f);
    c->timer();
    ASSERT_LT(c->getStepWidth(), 6.0f);
    press(43, 0.5f);
    release(44, 0.6f);
    EXPECT_NEAR(c->getSteps()[40], 0.6f, 0.05f);
    EXPECT_EQ(c->getSteps()[43], 0.0f);
    press(43, -0.5f); // 0.7 away in value: no latch
    release(43, -0.5f);
    EXPECT_NEAR(c->getSteps()[43], -0.5f, 0.05f);
}

TEST_F(GenericStep, AControlDragDrawsALineAndMovingBackRestoresTheSteps) {
    Row row = ramp16();
    bind16(row);
    press(2, 0.5f, Step::kControlFlag);
    drag(6, -0.5f);
    // The line falls from 0.5 to -0.5 over four steps, 0.25 for each.
    expectNear(std::vector<float>(c->getSteps() + 2, c->getSteps() + 7), {0.5f, 0.25f, 0.0f, -0.25f, -0.5f},
               0.02f);
    // Each drag draws the line anew from the press point over the row as it was at the press. With
    // the end at step 4, step 3 becomes the midpoint 0, and steps 5 and 6 get back their old
    // values.
    drag(4, -0.5f);
    EXPECT_NEAR(c->getSteps()[5], row[5], 1e-6f);
    EXPECT_NEAR(c->getSteps()[6], row[6], 1e-6f);
    EXPECT_NEAR(c->getSteps()[3], 0.0f, 0.02f);
    release(4, -0.5f);
    EXPECT_NEAR(c->getSteps()[1], row[1], 1e-6f);
}

TEST_F(GenericStep, AltDrawModesOnAKnownRow) {
    const Row row = ramp16(); // -0.75, -0.65, ... 0.75
    // One Alt-Draw stroke: the mode, the step and value at the press and at the end, and the steps
    // to check with their tolerance.
    struct Case {
        std::int32_t mode;
        int from, to;
        float fromValue, toValue;
        std::vector<std::pair<int, float>> expected; // step, value
        float tolerance = 0.02f;
    };
    // Half a unit of upward travel scales by 1.5, so step 0 would reach -1.125 and is clamped to
    // -1. Shift instead wraps: step 14 holds 0.65, and 0.65 + 0.5 = 1.15 comes out as -0.85 on
    // step 0. Fine on step 0 gives -0.75 + 0.005 = -0.745, cut to -0.74.
    const Case cases[] = {
        {Step::kErase, 3, 5, 0.0f, 0.0f, {{2, row[2]}, {3, 0.0f}, {4, 0.0f}, {5, 0.0f}, {6, row[6]}}},
        {Step::kScale,
         4,
         4,
         0.0f,
         0.5f,
         {{0, -1.0f},
          {3, row[3] * 1.5f},
          {10, row[10] * 1.5f},
          {15, std::clamp(row[15] * 1.5f, -1.0f, 1.0f)}}},
        // Two steps right, lifted by 0.5, wrapping into -1..1.
        {Step::kShift,
         4,
         6,
         0.0f,
         0.5f,
         {{2, row[0] + 0.5f}, {3, row[1] + 0.5f}, {0, row[14] + 0.5f - 2.0f}, {1, row[15] + 0.5f - 2.0f}}},
        // Fine: 0.5 of travel adds half a hundredth, truncated toward zero: the negative steps
        // move up by a hundredth, the positive ones stay (a tolerance well below that hundredth).
        {Step::kFine, 4, 4, 0.0f, 0.5f, {{0, -0.74f}, {1, -0.64f}, {12, 0.45f}}, 0.002f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.mode);
        // The row is set again for every case, because the stroke before it has changed the steps.
        bind16(row);
        Step::setAltDrawMode(k.mode);
        press(k.from, k.fromValue, Step::kAltFlag);
        drag(k.to, k.toValue);
        release(k.to, k.toValue);
        for (const auto& [i, v] : k.expected)
            EXPECT_NEAR(c->getSteps()[i], v, k.tolerance) << "step " << i;
    }
}

TEST_F(GenericStep, AltDrawWarpMovesThePressColumnToThePointerAndLogs) {
    Row row{};
    for (int i = 0; i < 16; ++i)
        row[i] = i == 4 ? 0.8f : 0.0f;
    bind16(row);
    Step::setAltDrawMode(Step::kWarp);
    // The capture has to exist before the press, since the messages are written while the stroke
    // runs.
    ktest::LogCapture log;
    press(4, 0.0f, Step::kAltFlag);
    drag(8, 0.0f);
    EXPECT_TRUE(log.contains("warpPhase")) << log.joined();
    // The spelling belongs to the logged text being matched; changing it here alone would make the
    // check fail.
    EXPECT_TRUE(log.contains("- 16 sampels")) << log.joined();
    int peak = 0;
    for (int i = 0; i < 16; ++i)
        if (c->getSteps()[i] > c->getSteps()[peak]) peak = i;
    EXPECT_NEAR(peak, 8, 1) << "the peak follows the pointer";
}

TEST_F(GenericStep, WarpAndShiftWithTooFewWorkbenchValuesChangeNothing) {
    const Row row = ramp16();
    for (std::int32_t mode : {Step::kWarp, Step::kShift}) {
        // -1 flags no step, so the selection is on but empty; 7 leaves a single step to work on.
        for (int selectedStep : {-1, 7}) {
            SCOPED_TRACE(mode * 100 + selectedStep);
            bind16(row);
            Step::setAltDrawMode(mode);
            c->setHasSelection(true);
            for (int i = 0; i < Step::kMaxSteps; ++i)
                c->setSelectedFlag(i, i == selectedStep);
            press(3, 0.0f, Step::kAltFlag);
            drag(10, 0.6f);
            release(10, 0.6f);
            for (int i = 0; i < 16; ++i) {
                // A single selected step shifted by 7 places wraps onto itself, so just the lift
                // remains: step 7 goes from -0.05 to 0.55. The stroke starts on step 3, outside
                // the selection, and still works on the selected step.
                const float want = mode == Step::kShift && i == selectedStep ? row[i] + 0.6f : row[i];
                EXPECT_NEAR(c->getSteps()[i], want, 0.02f) << "step " << i;
                EXPECT_TRUE(std::isfinite(c->getSteps()[i]));
            }
            // Switched off so that the next pass binds its row with no selection in force.
            c->setHasSelection(false);
        }
    }
}

TEST_F(GenericStep, TheSelectionRestrictsStrokesAndAClickOnAnUnselectedStepDropsIt) {
    const Row row = ramp16();
    bind16(row);
    // A Shift stroke marks steps and leaves their values as they are, which the comparison with
    // the starting row confirms.
    press(2, 0.0f, Step::kShiftFlag);
    drag(5, 0.0f);
    release(5, 0.0f);
    ASSERT_TRUE(c->hasStepSelection());
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(c->getSelectedFlags()[i] != 0, i >= 2 && i <= 5) << i;
    EXPECT_EQ(std::vector<float>(c->getSteps(), c->getSteps() + 16),
              std::vector<float>(row.begin(), row.begin() + 16));

    // The press lands on an unselected step, but because the pointer then moves, the selection is
    // kept and limits the stroke to steps 2 to 5. Pressing and releasing in place, as on step 8
    // further down, drops it.
    press(0, 0.9f);
    drag(15, 0.9f);
    release(15, 0.9f);
    for (int i = 0; i < 16; ++i) {
        if (i >= 2 && i <= 5) {
            EXPECT_NEAR(c->getSteps()[i], 0.9f, 0.03f) << i;
        } else {
            EXPECT_EQ(c->getSteps()[i], row[i]) << i;
        }
    }

    const Row before = r.engineRow();
    press(8, -0.9f);
    release(8, -0.9f);
    EXPECT_FALSE(c->hasStepSelection());
    EXPECT_EQ(std::memcmp(r.engineRow().data(), before.data(), sizeof before), 0)
        << "the click changes nothing";
}

TEST_F(GenericStep, ADeselectGestureThatLeavesNothingSelectedEndsTheSelection) {
    bind16(ramp16());
    press(3, 0.0f, Step::kShiftFlag);
    drag(4, 0.0f);
    release(4, 0.0f);
    ASSERT_TRUE(c->hasStepSelection());
    // The state of the pressed step decides whether the gesture selects or deselects. After steps
    // 3 and 4 are cleared no flag is left, and the selection has to end too: one that is on but
    // empty would keep strokes from changing a step.
    press(3, 0.0f, Step::kShiftFlag); // on a selected step: deselects
    drag(4, 0.0f);
    release(4, 0.0f);
    EXPECT_FALSE(c->hasStepSelection());
}

TEST_F(GenericStep, HoverPostsTheStepValue) {
    Row row{};
    row[3] = 0.25f;
    bind16(row);
    // The pointer is at the height of value 0, while the readout gives 25.00: hovering reports
    // what the step holds, not where the pointer is.
    const AM_Point p = at(c, 3, 0.0f);
    c->mouseMoved(p.x, p.y);
    EXPECT_EQ(c->getHoverStep(), 3);
    EXPECT_EQ(r.readout().key, std::string("Step Value"));
    EXPECT_EQ(r.readout().text, std::string("#4=25.00"));
    EXPECT_EQ(r.readout().state, 1);
    c->mouseExited();
    EXPECT_EQ(c->getHoverStep(), -1);
}

TEST_F(GenericStep, WithoutBoundStepsOrInTheWaveDisplayAPressIsNotTaken) {
    EXPECT_FALSE(c->mouseDown(50, 40, 0));
    // The steps are bound now, so the refusal below can come just from the wave display, which a
    // value of 0 at the wave port turns on.
    r.bindMapper(c);
    c->connectParameterPort(Step::kPortWaveMode, r.rig.param("KSc", "Wave"));
    r.setMeter("KSc", "Wave", 0.0f);
    c->timer();
    EXPECT_EQ(c->getWaveMode(), 0);
    EXPECT_FALSE(c->mouseDown(50, 40, 0));
}

TEST_F(GenericStep, TheWaveDisplayRedrawsItsTrailForSixtyTicksAfterTheMeterStops) {
    c->connectParameterPort(Step::kPortMeter, r.rig.param("KSc", "Pos"));
    c->connectParameterPort(Step::kPortWaveValue, r.rig.param("KSc", "WVal"));
    r.setMeter("KSc", "Pos", 0.5f);
    c->timer();
    const std::size_t afterMove = r.rig.viewMan.redraws.size();
    EXPECT_GT(afterMove, 0u);
    // The loop runs past the end of the trail. The redraws of the moving tick are already in
    // afterMove, so 59 more make up the sixty ticks, and the remaining 21 must add none.
    for (int tick = 0; tick < 80; ++tick)
        c->timer();
    EXPECT_EQ(r.rig.viewMan.redraws.size() - afterMove, 59u) << "ticks 1..59 after the last move";
}

TEST_F(GenericStep, OneStrokeIsOneUndoStepThatRestoresTheWholeStroke) {
    const Row row = ramp16();
    bind16(row);
    // Clears what binding and setting up the row may have recorded, so that the stroke's own entry
    // is the only one counted.
    r.rig.viewMan.clearHistory();
    const AM_Point a = at(c, 1, 0.9f), b = at(c, 12, -0.9f);
    c->editModeMouseDown(a.x, a.y, 0, 0);
    // Ten drag events go along the line from step 1 to step 12, each changing the row, yet they
    // must end up in a single history entry.
    for (int k = 1; k <= 10; ++k)
        c->editModeMouseDrag(a.x + (b.x - a.x) * k / 10.0f, a.y + (b.y - a.y) * k / 10.0f, 0);
    c->editModeMouseUp(b.x, b.y, 0);
    ASSERT_EQ(r.rig.viewMan.history.size(), 1u);
    EXPECT_NE(r.engineRow()[6], row[6]);
    ASSERT_TRUE(r.rig.viewMan.undo());
    const Row back = r.engineRow();
    // Undo has to bring back the row from before the press, byte for byte, and not the state after
    // the last drag but one.
    EXPECT_EQ(std::memcmp(back.data(), row.data(), sizeof row), 0);
    EXPECT_EQ(c->getSteps()[6], row[6]) << "the editor follows the undone parameter";
    ASSERT_TRUE(r.rig.viewMan.redo());
    EXPECT_NEAR(r.engineRow()[12], -0.9f, 0.03f);
}
