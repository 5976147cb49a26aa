// The step editor's context menu and commands: the entries read back from the recorded menu
// table, rows in and rows out for the shapes and transforms, the selection commands, copy and
// paste between editors, the shared Alt-Draw mode, the count entries and Spectralize, each with
// its one undo step and the row sent to the engine.
#include "editors/AM_View_GenericStep.h"

#include "StepEditorRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using kstep::Row;
using Step = AM_View_GenericStep;

namespace {

// Packs a command into a menu entry id, with the command above the low 16 bits and the kind, 5, in
// them: entry(14) is 14 * 65536 + 5 = 917509. Ids read back from the menu and ids handed to
// handleEditCommand both use this packing.
std::uint32_t entry(std::uint32_t command) {
    return (command << 16) | 5u;
}

class GenericStepCommands : public testing::Test {
protected:
    kstep::EditorRig r;
    // Members are initialised in the order they are declared, so r has to stay above c, which it
    // creates.
    Step* c = r.addStep();

    // Puts c into a known state: mapper bound, step count chosen by its table index (2 gives 4
    // steps, 6 gives 8, 11 gives 16, 17 gives 128), row in the engine. The history is cleared
    // last, so that later checks on it see just what the command under test records. Selection
    // flags are not set here; tests that need them set them after binding.
    void bind(int numIndex, const Row& row) {
        r.bindMapper(c);
        r.setValue("MMap1", "Num", static_cast<float>(numIndex));
        r.setEngineRow(row);
        r.rig.viewMan.clearHistory();
    }
    // Sends the command straight to the handler without opening a menu, so a command can be run
    // whether or not the menu would offer it. Without an editor argument it goes to c.
    void run(std::uint32_t command, Step* editor = nullptr) {
        (editor ? editor : c)->handleEditCommand(0, 0, 0, true, entry(command), nullptr);
    }
    // The point is taken 20 pixels inside the editor's own bounds, so it also hits editors placed
    // elsewhere in the view. A failed ASSERT leaves just this helper, and the calling test runs
    // on.
    void openMenu(Step* editor = nullptr) {
        Step* e = editor ? editor : c;
        const AM_Rect b = e->getBounds();
        ASSERT_TRUE(e->mouseDown(b.x + 20, b.y + 20, Step::kContextFlag));
    }
    // An empty path reads the top level of the recorded menu; a name such as "Shapes" reads that
    // submenu.
    std::vector<std::string> textsOf(const std::vector<std::string>& path) const {
        std::vector<std::string> out;
        for (const kvc::MenuItem& i : r.rig.viewMan.itemsOf(r.rig.viewMan.submenu(path)))
            out.push_back(i.text);
        return out;
    }
    std::vector<float> first(int n) const { return std::vector<float>(c->getSteps(), c->getSteps() + n); }
};

// Values that are not listed stay zero. The index is not checked, so the list must not be longer
// than a Row.
Row rowOf(std::initializer_list<float> values) {
    Row row{};
    std::size_t i = 0;
    for (float v : values)
        row[i++] = v;
    return row;
}

} // namespace

TEST_F(GenericStepCommands, TheMenuListsItsEntriesAndOffersPasteOnlyAfterACopy) {
    bind(11, Row{});
    openMenu();
    EXPECT_EQ(r.rig.viewMan.menusShown, 1);
    const std::vector<std::string> top = textsOf({});
    // The two separators directly after "Copy" show the place where "Paste" is left out while the
    // buffer is empty.
    EXPECT_EQ(std::vector<std::string>(top.begin(), top.begin() + 3),
              (std::vector<std::string>{"Copy", "-", "-"}));
    EXPECT_EQ(std::count(top.begin(), top.end(), "Paste"), 0);
    EXPECT_EQ(textsOf({"Shapes"}), (std::vector<std::string>{"Ramp", "Triangle", "Sine", "Cosine", "Root",
                                                             "Quadric", "Spectralize"}));
    EXPECT_EQ(textsOf({"Alt-Draw"}), (std::vector<std::string>{"Erase", "Scale", "Shift", "Warp", "Fine"}));
    EXPECT_EQ(textsOf({"Selection"}),
              (std::vector<std::string>{"Select every 2nd", "Select every 3rd", "Select every 4th"}));
    ASSERT_NE(r.rig.viewMan.item("Quantise 24"), nullptr);
    EXPECT_EQ(r.rig.viewMan.item("Quantise 24")->id, entry(25));
    ASSERT_NE(r.rig.viewMan.item("128"), nullptr);
    // Count entries are numbered 100 plus the index into the count table: 100 is index 0 with 2
    // steps, 117 is index 17 with 128 steps.
    EXPECT_EQ(r.rig.viewMan.item("2")->id, entry(100));
    EXPECT_EQ(r.rig.viewMan.item("128")->id, entry(117));
    EXPECT_EQ(r.rig.viewMan.item("Make Unipolar")->id, entry(17));
    EXPECT_NE(r.rig.viewMan.item("MidiLearn"), nullptr) << "the learn entries close the menu";

    run(1);
    Step* other = r.addStep({10, 90, 132, 68});
    r.bindMapper(other, "MMap2");
    openMenu(other);
    EXPECT_NE(r.rig.viewMan.item("Paste"), nullptr) << "a copy in any step editor fills the shared buffer";
    // Command 74 starts a selection in the other editor, so its submenu grows from the three
    // "Select every" entries to 3 + 4 = 7.
    run(74, other);
    openMenu(other);
    EXPECT_EQ(textsOf({"Selection"}).size(), 7u) << "the first four only while a selection is active";
}

TEST_F(GenericStepCommands, ASixteenStepCopyPastedIntoOneHundredTwentyEightStepsZeroesTheRest) {
    Row row{};
    // All 128 values are 0.5 although 16 steps are in use. Zeros from step 16 on in the target
    // therefore show that the copy took the step count into account, not the whole row.
    row.fill(0.5f);
    bind(11, row);
    run(1);
    EXPECT_TRUE(r.rig.viewMan.history.empty()) << "copy records no undo";
    Step* other = r.addStep({10, 90, 132, 68});
    r.bindMapper(other, "MMap2");
    Row full{};
    // The target starts at -0.5 so that a step the paste failed to write could not be mistaken for
    // a zeroed one.
    full.fill(-0.5f);
    r.setEngineRow(full, "MMap2");
    ASSERT_EQ(other->getStepCount(), 128);
    run(2, other);
    const Row held = r.engineRow("MMap2");
    for (int i = 0; i < 128; ++i)
        EXPECT_EQ(held[i], i < 16 ? 0.5f : 0.0f) << i;
}

TEST_F(GenericStepCommands, ShapesAndTransformsTurnRowsInIntoRowsOut) {
    Row alternating{};
    for (int i = 0; i < 128; ++i)
        alternating[i] = i % 2 ? -1.0f : 1.0f;
    // One command with the row it starts from and the steps to check afterwards, as pairs of step
    // index and value. Steps not listed are not compared with a fixed value.
    struct Case {
        const char* name;
        std::uint32_t command;
        int numIndex; // 11: 16 steps, 17: 128
        Row in;
        std::vector<std::pair<int, float>> out;
    };
    // Shapes repeat with the step count as their period: Ramp is -1 + 2i/15 for 16 steps, so step
    // 7 gives -1/15 and step 16 starts again at -1. Quantise 4 rounds to quarters: -0.9 * 4 = -3.6
    // becomes -4, hence -1. Soften leaves both end steps alone; -0.2 is what 0.6 of the step plus
    // 0.2 of each neighbour gives, -0.6 + 0.4. Straighten joins first and last step: -1 + 1.5 *
    // 5/15 = -0.5.
    const Case cases[] = {
        {"Ramp",
         50,
         11,
         Row{},
         {{0, -1.0f}, {1, -0.8667f}, {7, -1.0f / 15.0f}, {15, 1.0f}, {16, -1.0f}, {127, 1.0f}}},
        {"Triangle", 51, 11, Row{}, {{0, -1.0f}, {4, 0.0f}, {8, 1.0f}, {12, 0.0f}}},
        {"Sine", 52, 11, Row{}, {{0, 0.0f}, {4, 1.0f}, {8, 0.0f}, {12, -1.0f}, {20, 1.0f}}},
        {"Cosine", 53, 11, Row{}, {{0, -1.0f}, {8, 1.0f}}},
        {"Root", 54, 11, Row{}, {{0, -1.0f}, {15, 1.0f}}},
        {"Quadric", 55, 11, Row{}, {{0, -1.0f}, {15, 1.0f}}},
        {"Quantise 4", 20, 11, rowOf({0.3f, -0.9f, 0.1f}), {{0, 0.25f}, {1, -1.0f}, {2, 0.0f}}},
        {"Quantise 24", 25, 11, rowOf({0.3f}), {{0, 7.0f / 24.0f}}},
        {"Soften", 11, 17, alternating, {{0, 1.0f}, {1, -0.2f}, {2, 0.2f}, {126, 0.2f}, {127, -1.0f}}},
        {"Make Unipolar", 17, 11, rowOf({-0.5f, 0.5f, 0.0f}), {{0, 0.0f}, {1, 1.0f}, {2, 0.5f}}},
        {"Normalize", 12, 11, rowOf({-0.25f, 0.25f, 0.0f}), {{0, -1.0f}, {1, 1.0f}, {2, 0.0f}}},
        {"Straighten",
         13,
         11,
         rowOf({-1.0f, 0.7f, -0.2f, 0.9f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                0.5f}),
         {{0, -1.0f}, {5, -0.5f}, {15, 0.5f}}},
        {"Reverse", 15, 11, rowOf({0.1f, 0.2f, 0.3f}), {{15, 0.1f}, {14, 0.2f}, {13, 0.3f}, {0, 0.0f}}},
        {"Invert", 16, 11, rowOf({0.1f, -0.2f}), {{0, -0.1f}, {1, 0.2f}}},
        {"Reset", 14, 11, rowOf({0.1f, -0.2f}), {{0, 0.0f}, {1, 0.0f}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        bind(k.numIndex, k.in);
        run(k.command);
        for (const auto& [i, v] : k.out)
            EXPECT_NEAR(c->getSteps()[i], v, 1e-4f) << "step " << i;
        // The comparison covers all 128 values byte for byte, so steps beyond the current count
        // must reach the engine as well.
        EXPECT_EQ(std::memcmp(r.engineRow().data(), c->getSteps(), sizeof(Row)), 0) << "the row is sent";
        EXPECT_EQ(r.rig.viewMan.titles(), (std::vector<std::string>{"Change Parameter"}));
        ASSERT_TRUE(r.rig.viewMan.undo());
        EXPECT_EQ(std::memcmp(r.engineRow().data(), k.in.data(), sizeof(Row)), 0)
            << "one undo step restores the row";
    }
}

TEST_F(GenericStepCommands, TransformsKeepToTheSelection) {
    // Steps 2 and 5 selected, holding 0.1 and 0.3.
    const Row in = rowOf({0.9f, -0.9f, 0.1f, 0.5f, -0.5f, 0.3f});
    struct Case {
        const char* name;
        std::uint32_t command;
        float at2, at5;
    };
    // Range and order come from the selected steps alone: Normalize maps 0.1 and 0.3 to -1 and 1,
    // and Reverse swaps them. Ramp still uses the position in the whole row, so step 2 gets -1 +
    // 4/15. Straighten keeps its two end points, and steps 3 and 4 between them are not selected.
    const Case cases[] = {{"Normalize", 12, -1.0f, 1.0f},
                          {"Make Unipolar", 17, 0.0f, 1.0f},
                          {"Reverse", 15, 0.3f, 0.1f},
                          {"Invert", 16, -0.1f, -0.3f},
                          {"Reset", 14, 0.0f, 0.0f},
                          {"Straighten", 13, 0.1f, 0.3f},
                          {"Ramp", 50, -1.0f + 4.0f / 15.0f, -1.0f + 10.0f / 15.0f}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        bind(11, in);
        // A selection has two parts, the switch and the flag per step. Both are set on every pass,
        // after the row has been bound again.
        c->setHasSelection(true);
        for (int i = 0; i < 128; ++i)
            c->setSelectedFlag(i, i == 2 || i == 5);
        run(k.command);
        EXPECT_NEAR(c->getSteps()[2], k.at2, 1e-5f);
        EXPECT_NEAR(c->getSteps()[5], k.at5, 1e-5f);
        for (int i : {0, 1, 3, 4, 6})
            EXPECT_EQ(c->getSteps()[i], in[i]) << "unselected step " << i;
    }
}

TEST_F(GenericStepCommands, RandomizeAddsRandomAmountsWithinRangeAndProtectsUnselectedSteps) {
    Row in{};
    // Starting at 0.9, close to the limit, makes random amounts likely to pass 1 if the result
    // were not kept in range.
    in.fill(0.9f);
    bind(11, in);
    c->setHasSelection(true);
    for (int i = 0; i < 128; ++i)
        c->setSelectedFlag(i, i < 8);
    run(10);
    int changed = 0;
    for (int i = 0; i < 128; ++i) {
        EXPECT_LE(std::fabs(c->getSteps()[i]), 1.0f);
        if (i >= 8) {
            EXPECT_EQ(c->getSteps()[i], 0.9f) << i;
        }
        changed += c->getSteps()[i] != 0.9f;
    }
    // Six of the eight selected steps are enough, which leaves room for a random amount that
    // happens to leave a step at 0.9.
    EXPECT_GE(changed, 6);
}

TEST_F(GenericStepCommands, StraightenAndNormalizeWithNothingToWorkOnChangeNothing) {
    const Row in = rowOf({0.9f, -0.9f, 0.1f, 0.5f});
    // With -1 no step matches, so the selection is on but empty; with 3 it holds a single step. In
    // both cases there is no value range to stretch and no line to draw between two steps.
    for (int only : {-1, 3}) {
        for (std::uint32_t command : {13u, 12u, 17u}) {
            // The added 1 keeps the -1 case from wrapping when cast to unsigned: command 13 shows
            // as 130 for the empty selection and as 134 for step 3.
            SCOPED_TRACE(command * 10 + static_cast<std::uint32_t>(only + 1));
            bind(11, in);
            c->setHasSelection(true);
            for (int i = 0; i < 128; ++i)
                c->setSelectedFlag(i, i == only);
            run(command);
            EXPECT_EQ(std::memcmp(c->getSteps(), in.data(), sizeof in), 0);
        }
    }
}

TEST_F(GenericStepCommands, SelectionCommandsSetAndRotateTheFlags) {
    bind(6, Row{}); // 8 steps
    ASSERT_EQ(c->getStepCount(), 8);
    // Command 75 flags steps 0, 3 and 6, and command 71 then inverts every flag.
    run(75);
    EXPECT_TRUE(c->hasStepSelection());
    EXPECT_EQ(std::vector<int>(c->getSelectedFlags(), c->getSelectedFlags() + 8),
              (std::vector<int>{1, 0, 0, 1, 0, 0, 1, 0}));
    run(71);
    EXPECT_EQ(std::vector<int>(c->getSelectedFlags(), c->getSelectedFlags() + 8),
              (std::vector<int>{0, 1, 1, 0, 1, 1, 0, 1}));

    bind(2, Row{}); // 4 steps
    for (int i = 0; i < 128; ++i)
        c->setSelectedFlag(i, i == 0);
    run(73);
    EXPECT_EQ(std::vector<int>(c->getSelectedFlags(), c->getSelectedFlags() + 4),
              (std::vector<int>{0, 1, 0, 0}));
    // Two runs carry the flag from step 1 to step 3.
    run(72);
    run(72);
    EXPECT_EQ(std::vector<int>(c->getSelectedFlags(), c->getSelectedFlags() + 4),
              (std::vector<int>{0, 0, 0, 1}));
    run(70);
    EXPECT_FALSE(c->hasStepSelection());
    EXPECT_TRUE(r.rig.viewMan.history.empty()) << "selection commands record no undo";
}

TEST_F(GenericStepCommands, SpectralizeMakesOneSinePeriodAndSetsTheCountInTheSameUndoStep) {
    bind(11, rowOf({1.0f}));
    openMenu();
    ASSERT_NE(r.rig.viewMan.item("Spectralize"), nullptr);
    run(56);
    EXPECT_EQ(c->getStepCount(), 128);
    EXPECT_EQ(r.rig.engine.getParameterValue(r.id("MMap1", "Num"), false), 17.0f);
    float peak = 0.0f;
    for (int i = 0; i < 128; ++i) {
        peak = std::max(peak, std::fabs(c->getSteps()[i]));
        // A single period: a quarter period further on is the cosine of the same phase.
        const float s = c->getSteps()[i], q = c->getSteps()[(i + 32) % 128];
        EXPECT_NEAR(s * s + q * q, 1.0f, 1e-4f) << i;
    }
    EXPECT_NEAR(peak, 1.0f, 1e-5f);
    // Row and count are two parameters, yet they share one history entry, so the single undo below
    // has to bring back both index 11 and the impulse at step 0.
    EXPECT_EQ(r.rig.viewMan.history.size(), 1u);
    ASSERT_TRUE(r.rig.viewMan.undo());
    EXPECT_EQ(r.rig.engine.getParameterValue(r.id("MMap1", "Num"), false), 11.0f);
    EXPECT_EQ(r.engineRow()[0], 1.0f);
    EXPECT_EQ(r.engineRow()[1], 0.0f);
}

TEST_F(GenericStepCommands, SpectralizeIsOfferedOnlyWithATableCount) {
    // With just the steps port connected the count comes from the size of the parameter's block,
    // and there is no table index that Spectralize or a count entry could set.
    c->connectParameterPort(Step::kPortSteps, r.rig.param("MMap1", "Stps"));
    openMenu();
    EXPECT_EQ(r.rig.viewMan.item("Spectralize"), nullptr);
    EXPECT_EQ(r.rig.viewMan.item("128"), nullptr) << "nor the count entries";
}

TEST_F(GenericStepCommands, TheAltDrawChoiceIsCheckableAndSharedByEveryEditor) {
    bind(11, Row{});
    Step* other = r.addStep({10, 90, 132, 68});
    r.bindMapper(other, "MMap2");
    run(63);
    EXPECT_EQ(Step::getAltDrawMode(), Step::kWarp);
    openMenu(other);
    // The chosen entry carries 0x40000 on top of the 0x20000 that the unchosen one has too. The
    // choice was made in c but is read from the other editor's menu.
    EXPECT_EQ(r.rig.viewMan.item("Warp")->flags, 0x60000u);
    EXPECT_EQ(r.rig.viewMan.item("Erase")->flags, 0x20000u);
    EXPECT_TRUE(r.rig.viewMan.history.empty());
}

TEST_F(GenericStepCommands, CountEntriesSetNumStepsWithAnUndoRecord) {
    bind(11, Row{});
    run(117);
    EXPECT_EQ(c->getStepCount(), 128);
    run(100);
    EXPECT_EQ(c->getStepCount(), 2);
    EXPECT_EQ(r.rig.viewMan.titles(), (std::vector<std::string>{"Change Parameter", "Change Parameter"}));
    // Each count change has its own record, so one undo goes from 2 back to 128 and not to the 16
    // steps set by bind.
    ASSERT_TRUE(r.rig.viewMan.undo());
    EXPECT_EQ(c->getStepCount(), 128);
}

TEST_F(GenericStepCommands, UnboundEditorsChangeTheRowWithoutUndoAndCountEntriesDoNothing) {
    // Without a binding the editor still holds its random start row, so Reset has something to
    // clear; the count has no parameter behind it and stays at 16.
    run(14);
    EXPECT_EQ(c->getSteps()[3], 0.0f);
    run(117);
    EXPECT_EQ(c->getStepCount(), 16);
    EXPECT_TRUE(r.rig.viewMan.history.empty());
    EXPECT_FALSE(c->mouseDown(20, 20, Step::kContextFlag)) << "no menu without bound steps";
}

TEST_F(GenericStepCommands, EntriesOfOtherMenusGoElsewhere) {
    bind(11, rowOf({0.5f}));
    // The id is that of Reset, which would clear step 0. The menu context in the third argument
    // decides that it is not treated as a step command, although the call still returns true.
    EXPECT_TRUE(c->handleEditCommand(0, 0, AM_ViewControl::kEditMenuContext, true, entry(14), nullptr));
    EXPECT_EQ(c->getSteps()[0], 0.5f) << "an edit-mode entry of kind 5 only redraws";
    EXPECT_TRUE(c->handleEditCommand(0, 0, 0, false, entry(14), nullptr));
    EXPECT_EQ(c->getSteps()[0], 0.5f) << "nothing chosen";
}
