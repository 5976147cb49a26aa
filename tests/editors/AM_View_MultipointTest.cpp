// The multi-point editor over a real engine: blocks through the real send path, the "Select" and
// "Mode" ports, point dragging and shaping, the rubber band, draw mode and the context menus.
#include "editors/AM_View_Multipoint.h"

#include "MultipointRig.h"
#include "guibase/AM_CreateControl.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace multipointeditortest {

using namespace AM_Multipoint;

// Separate bits, so a press can combine them, as in kContext | kAlt.
constexpr uint32_t kShift = 1, kContext = 2, kControl = 4, kAlt = 8;

class MultipointEditor : public testing::Test {
protected:
    // The copy buffer is static and outlives an editor. Without this, a waveset copied in one test
    // would make "paste waveset" appear in the menus of the next.
    void SetUp() override { AM_View_Multipoint::clearCopyBuffer(); }
    kmp::EditorRig rig;
    AM_View_Multipoint* editor = rig.addEditor();
    // Screen position of point i of the current wave (drawing area 5, 5, 200, 100).
    AM_Point at(int i) { return editor->screenOf(editor->getCurrentWave(), i); }
    // Texts of the top level of the menu last shown, in order, with separators as "-".
    std::vector<std::string> menuTexts() {
        std::vector<std::string> out;
        for (const kvc::MenuItem& item : rig.viewMan.itemsOf(0))
            out.push_back(item.text);
        return out;
    }
    // Passes the item's id and pointer back as a real menu choice would. A failed ASSERT here
    // leaves only this helper, so the calling test goes on.
    void choose(const char* text) {
        const kvc::MenuItem* item = rig.viewMan.item(text);
        ASSERT_NE(item, nullptr) << text;
        editor->handleEditCommand(0, 0, 0, true, item->id, item->pointer);
    }
};

TEST_F(MultipointEditor, TypeNameSizeAndPorts) {
    EXPECT_STREQ(editor->getTypeName(), "MultiPoint");
    EXPECT_EQ(std::string(editor->getName()).rfind("MultiPoint ", 0), 0u);
    // The factory result is not handed to the rig, so the test deletes it itself.
    auto* made = static_cast<AM_View_Multipoint*>(AM_createControl<AM_View_Multipoint>(&rig.viewMan));
    EXPECT_EQ(made->getBounds().width, 200.0f);
    EXPECT_EQ(made->getBounds().height, 100.0f);
    delete made;
    for (int i = 0; i < 4; ++i)
        EXPECT_NE(editor->getParamInfo(i), nullptr) << i;
}

TEST_F(MultipointEditor, BlocksRoundTripByteForByteThroughTheEngine) {
    editor->insertPoint(0.3f, 0.7f);
    editor->sendPoints();
    // 8196 bytes are the 4-byte point count plus four float arrays (x, y, in shape, out shape) of
    // 16 waves by 32 points: 4 + 4 * 16 * 32 * 4.
    EXPECT_EQ(std::memcmp(rig.stored("Curve"), &editor->getPointSet(), 8196), 0);
    editor->editWaveTable().samples[9][100] = 0.75f;
    editor->sendWaves();
    // 16 waves of 128 float samples make 8192 bytes.
    EXPECT_EQ(std::memcmp(rig.stored("Tables"), &editor->getWaveTable(), 8192), 0);

    // A second editor on the same parameters receives the same bytes.
    AM_View_Multipoint* other = rig.addEditor();
    EXPECT_EQ(std::memcmp(&other->getPointSet(), &editor->getPointSet(), 8196), 0);
    EXPECT_EQ(std::memcmp(&other->getWaveTable(), &editor->getWaveTable(), 8192), 0);
    // Editing the set changes only this editor; the other one follows when sendPoints() has gone
    // through the engine.
    editor->editPointSet().yPos[4][2] = -0.25f;
    editor->sendPoints();
    EXPECT_EQ(other->getPointSet().yPos[4][2], -0.25f);
}

TEST_F(MultipointEditor, ArrivingBlocksAreChecked) {
    PointSet bad;
    setDefault(bad);
    // The point count is forced into 4..32, so 0 and -7 become 4 and 40 becomes 32. It is used as
    // a loop bound and index, so it has to be corrected on arrival. A coordinate that is not a
    // number becomes 0.
    for (int32_t count : {0, -7, 40}) {
        bad.pointCount = count;
        bad.xPos[0][1] = std::nanf("");
        editor->setPortValue(0, &bad);
        EXPECT_EQ(editor->getPointSet().pointCount, count < 4 ? 4 : 32) << count;
        EXPECT_EQ(editor->getPointSet().xPos[0][1], 0.0f);
        editor->getWavePeaks(0, 20); // renders without reading outside the rows
        editor->hitTestPoint(50, 50);
    }
    WaveTable table{};
    // Infinite samples are replaced by 0 in the same way as bad coordinates.
    table.samples[0][0] = INFINITY;
    editor->setPortValue(1, &table);
    EXPECT_EQ(editor->getWaveTable().samples[0][0], 0.0f);

    ktest::LogCapture log;
    editor->setPortValue(0, nullptr);
    EXPECT_TRUE(
        log.contains("AM_View_Multipoint::setParameterValue ( int inNumPort, void* inValue ) value NULL"));
}

// A plain TEST, because the global size has to be set before the rig is built, and the fixture
// builds its rig as a member.
TEST(MultipointEditorSizes, AWaveTableOfAnotherSizeIsReported) {
    kmp::gWaveTableSize = 4096.0f;
    ktest::LogCapture log;
    {
        kmp::EditorRig rig;
        AM_View_Multipoint* editor = rig.addEditor();
        // 1024 floats are the 4096 bytes announced by the parameter, or 8 rows of 128. Row 7 is
        // therefore the last one replaced and row 8 keeps its zeros.
        std::vector<float> half(1024, 0.5f);
        editor->setPortValue(1, half.data());
        EXPECT_TRUE(log.contains("oops... Wavevalues size is 4096"));
        EXPECT_EQ(editor->getWaveTable().samples[7][127], 0.5f);
        EXPECT_EQ(editor->getWaveTable().samples[8][0], 0.0f) << "only the start is replaced";
    }
    // The global is shared by the whole test program, so it is put back once the rig is gone. The
    // block uses only EXPECT, so a failed check there does not skip this line.
    kmp::gWaveTableSize = 8192.0f;
}

TEST_F(MultipointEditor, SelectPicksTheWaveAndTheMorphFraction) {
    kmp::RecordingStrip* strip = rig.addStrip();
    strip->attachClient(editor);
    // The parameter counts from 1. Position 2.25 rounds to wave 2 and 2.5 to wave 3, while 40 is
    // held at the last wave, 15. The attached strip has to follow each change.
    const float select[] = {1 + 2.25f, 1 + 2.5f, 1 + 15.0f, 1 + 40.0f};
    const int waves[] = {2, 3, 15, 15};
    for (int i = 0; i < 4; ++i) {
        editor->setPortValue(2, &select[i]);
        EXPECT_EQ(editor->getCurrentWave(), waves[i]) << select[i];
        EXPECT_EQ(strip->getSelected(), waves[i]);
    }
    editor->setPortValue(2, &select[0]);
    // The current wave is rounded, but the position keeps its fraction for the morph.
    EXPECT_FLOAT_EQ(editor->getSelectPosition(), 2.25f);
    editor->selectWave(6);
    // Selecting a wave writes its index plus 1 to the parameter.
    EXPECT_FLOAT_EQ(rig.value("Wav", "Select"), 7.0f);
    EXPECT_EQ(editor->getCurrentWave(), 6);
}

TEST_F(MultipointEditor, ModeFollowsTheParameter) {
    const float two = 2;
    editor->setPortValueFromNormalized(3, &two);
    EXPECT_EQ(editor->getMode(), 2) << "through the engine";
    EXPECT_FLOAT_EQ(rig.value("Wav", "Mode"), 2.0f);
    // 3.05 lies above the highest mode and is held at 2.
    const float modes[] = {1, 2, 3.05f, 0};
    const int expected[] = {1, 2, 2, 0};
    for (int i = 0; i < 4; ++i) {
        editor->setPortValue(3, &modes[i]);
        EXPECT_EQ(editor->getMode(), expected[i]);
    }
}

TEST_F(MultipointEditor, DraggingAPointPastItsNeighbourReordersTheCurrentWaveOnly) {
    const int before = rig.sends("Curve");
    AM_Point p = at(1); // x 0.1 -> move to 0.6, past point 2 at 0.5
    editor->mouseDown(p.x, p.y, 0);
    // The area is 200 wide, so 50 pixels are 0.25 and both drags together 0.5, which takes x from
    // 0.1 to 0.6. Adding the full distance from the press each time would give 0.85.
    editor->mouseDrag(p.x + 50, p.y, 0);
    editor->mouseDrag(p.x + 100, p.y, 0);
    editor->mouseUp(p.x + 100, p.y, 0);
    const PointSet& set = editor->getPointSet();
    EXPECT_NEAR(set.xPos[0][1], 0.5f, 1e-5f);
    EXPECT_NEAR(set.xPos[0][2], 0.6f, 1e-5f) << "each drag event applies only its own increment";
    EXPECT_FLOAT_EQ(set.yPos[0][2], 0.5f);
    // The dragged point changes its index from 1 to 2 when it passes its neighbour, and the
    // selection flag has to move with it.
    EXPECT_TRUE(editor->isPointSelected(2));
    EXPECT_FALSE(editor->isPointSelected(1));
    EXPECT_FLOAT_EQ(set.xPos[1][1], 0.1f) << "other waves keep their order";
    EXPECT_GT(rig.sends("Curve"), before);
}

TEST_F(MultipointEditor, ASelectionDraggedUpStopsAtTheTopAndKeepsItsShape) {
    editor->setPointSelected(1, true); // y 0.5
    editor->setPointSelected(3, true); // y -0.5, the highest on screen
    AM_Point p = at(1);
    editor->mouseDown(p.x, p.y, 0);
    // Negative y is up in point mode. 60 pixels of 100 would be a move of -1.2, but point 3 has
    // only 0.5 left to the top, so both points move by -0.5 and keep their distance. The second
    // drag then adds nothing.
    editor->mouseDrag(p.x, p.y - 60, 0);
    editor->mouseDrag(p.x, p.y - 300, 0);
    editor->mouseUp(p.x, p.y - 300, 0);
    EXPECT_NEAR(editor->getPointSet().yPos[0][3], -1.0f, 1e-5f);
    EXPECT_NEAR(editor->getPointSet().yPos[0][1], 0.0f, 1e-5f);
}

TEST_F(MultipointEditor, ControlAndAltDragsShapeTheTangents) {
    AM_Point p = at(2);
    editor->mouseDown(p.x, p.y, kControl);
    editor->mouseDrag(p.x, p.y - 25, kControl);
    editor->mouseDrag(p.x, p.y - 50, kControl);
    editor->mouseUp(p.x, p.y - 50, kControl);
    // Control changes the in shape by 0.01 per pixel, so two steps of 25 pixels upwards give -0.5.
    EXPECT_NEAR(editor->getPointSet().inShape[0][2], -0.5f, 1e-5f);
    EXPECT_EQ(editor->getPointSet().outShape[0][2], 0.0f);
    EXPECT_FLOAT_EQ(editor->getPointSet().yPos[0][2], 0.0f) << "shaping leaves the point";
    editor->mouseDown(p.x, p.y, kAlt);
    // Alt changes the out shape instead. 300 pixels down would be 3, so the value stops at the
    // limit of 1.
    editor->mouseDrag(p.x, p.y + 300, kAlt);
    editor->mouseUp(p.x, p.y + 300, kAlt);
    EXPECT_FLOAT_EQ(editor->getPointSet().outShape[0][2], 1.0f);
}

TEST_F(MultipointEditor, TheRubberBandSelectsPointsInsideOrOnItsEdgeAndTheWrapCopy) {
    // Points 2 (x 0.5, y 0) and the wrap copy (x 1, y 0) lie on the middle line.
    const AM_Point two = at(2), wrap = at(4);
    editor->mouseDown(two.x, two.y - 10, 0); // empty space just above point 2
    editor->mouseDrag(wrap.x - 1, two.y - 1, 0);
    editor->mouseUp(wrap.x - 1, two.y - 1, 0); // widened by 1: the edges reach the points
    EXPECT_TRUE(editor->isPointSelected(2));
    EXPECT_TRUE(editor->isPointSelected(0)) << "through the wrap copy";
    // Point 3 has y -0.5, which is 25 pixels above the middle line, while the band starts only 10
    // pixels above it.
    EXPECT_FALSE(editor->isPointSelected(3));
    EXPECT_EQ(editor->getSelectedCount(), 2);
}

TEST_F(MultipointEditor, AltClicksInsertAndRemoveWithinTheirLimits) {
    // 60 of 200 pixels is x 0.3, between the points at 0.1 and 0.5, so the new point gets index 2.
    // 80 of 100 pixels is y 0.8 * 2 - 1 = 0.6.
    editor->mouseDown(5 + 60, 5 + 80, kContext | kAlt);
    EXPECT_EQ(editor->getPointSet().pointCount, 5);
    EXPECT_TRUE(editor->isPointSelected(2));
    EXPECT_NEAR(editor->getPointSet().yPos[0][2], 0.6f, 1e-5f);
    // With Alt held, a context press edits at once instead of opening the menu.
    EXPECT_EQ(rig.viewMan.menusShown, 0);
    AM_Point p = at(2);
    editor->mouseDown(p.x, p.y, kContext | kAlt);
    EXPECT_EQ(editor->getPointSet().pointCount, 4);
    p = at(1);
    editor->mouseDown(p.x, p.y, kContext | kAlt);
    EXPECT_EQ(editor->getPointSet().pointCount, 4) << "never below 4";
}

TEST_F(MultipointEditor, PointModeMenuByCondition) {
    editor->mouseDown(5 + 60, 5 + 80, kContext);
    const std::vector<std::string> empty = menuTexts();
    // ASSERT rather than EXPECT, since the entries are indexed directly below.
    ASSERT_GE(empty.size(), 9u);
    EXPECT_EQ(empty[0], "insert point");
    EXPECT_EQ(empty[2], "all smooth");
    EXPECT_EQ(std::count(empty.begin(), empty.end(), "clear"), 1);
    EXPECT_EQ(std::count(empty.begin(), empty.end(), "paste waveset"), 0);
    EXPECT_EQ(std::count(empty.begin(), empty.end(), "remove point"), 0);
    // The copy is taken before the insertion, so it holds 4 points and makes "paste waveset"
    // appear in the next menu.
    choose("copy waveset");
    choose("insert point");
    EXPECT_EQ(editor->getPointSet().pointCount, 5);

    // Three selected points, because "line up selected" needs more than two. The press that
    // follows lands on one of them and keeps the selection.
    for (int i = 1; i <= 3; ++i)
        editor->setPointSelected(i, true);
    AM_Point p = at(1);
    editor->mouseDown(p.x, p.y, kContext);
    const std::vector<std::string> onPoint = menuTexts();
    EXPECT_EQ(onPoint[0], "remove point");
    EXPECT_EQ(std::count(onPoint.begin(), onPoint.end(), "smooth selected"), 1);
    EXPECT_EQ(std::count(onPoint.begin(), onPoint.end(), "line up selected"), 1);
    EXPECT_EQ(std::count(onPoint.begin(), onPoint.end(), "paste waveset"), 1);
    choose("remove point");
    // Removing the point brings the count back from 5 to the minimum of 4.
    EXPECT_EQ(editor->getPointSet().pointCount, 4);
    choose("paste waveset");
    EXPECT_EQ(editor->getPointSet().pointCount, 4) << "the copy was taken with 4 points";
    EXPECT_EQ(editor->getSelectedCount(), 0);

    // At 4 points a press on a point offers no removal.
    p = at(1);
    editor->mouseDown(p.x, p.y, kContext);
    EXPECT_EQ(menuTexts()[0], "all smooth");
}

TEST_F(MultipointEditor, ShapeCommandsActOnTheSelectionOrTheWholeWave) {
    editor->mouseDown(5 + 60, 5 + 80, kContext);
    choose("all smooth");
    // "all smooth" also sets the slots beyond the 4 points in use, up to the last one, 31.
    EXPECT_FLOAT_EQ(editor->getPointSet().inShape[0][31], kSmooth);
    editor->setPointSelected(2, true);
    editor->mouseDown(5 + 60, 5 + 80, kContext | kShift);
    choose("peaks selected");
    // Only point 2 of the current wave changes: point 1 keeps the smooth shape set before, and
    // wave 1 keeps its 0.
    EXPECT_FLOAT_EQ(editor->getPointSet().outShape[0][2], -1.0f);
    EXPECT_FLOAT_EQ(editor->getPointSet().outShape[0][1], kSmooth);
    EXPECT_FLOAT_EQ(editor->getPointSet().outShape[1][2], 0.0f);
}

TEST_F(MultipointEditor, LineUpWithoutAStartLogsAndChangesNothing) {
    // Flags left beyond the point count: more than 2 selected, none of them a point in use.
    for (int i = 10; i <= 12; ++i)
        editor->setPointSelected(i, true);
    const PointSet before = editor->getPointSet();
    editor->mouseDown(5 + 60, 5 + 80, kContext | kShift);
    ktest::LogCapture log;
    // The menu offers this command because it counts selection flags, and three are set. The
    // command looks for a selected point among the 4 in use and finds none.
    choose("line up selected");
    EXPECT_TRUE(log.contains("damn, havn't found selected start..."));
    EXPECT_EQ(std::memcmp(&editor->getPointSet(), &before, sizeof before), 0);
}

TEST_F(MultipointEditor, DrawModeStrokesFillLinesAndZero) {
    const float draw = 2;
    editor->setPortValue(3, &draw);
    // Sample k lies at x = 5 + (k + 0.5) * 200 / 128; y 5 + 50 is 0, y 5 is 1.
    auto x = [](int k) { return 5.0f + (static_cast<float>(k) + 0.5f) * 200.0f / 128.0f; };
    // In draw mode positive values are up, the opposite of point mode: y 30 is a quarter of the
    // way down, so 1 - 2 * 0.25 = 0.5.
    editor->mouseDown(x(10), 30, 0);
    EXPECT_FLOAT_EQ(editor->getWaveTable().samples[0][10], 0.5f) << "press and drag address one sample";
    editor->mouseDrag(x(20), 5, 0);
    editor->mouseUp(x(20), 5, 0);
    // Points into the editor's own table, so the checks further down see the later strokes too.
    const float* row = editor->getWaveTable().samples[0];
    EXPECT_FLOAT_EQ(row[20], 1.0f);
    // A fast drag skips samples, and the gap is filled by a straight line: from 0.5 at 10 to 1 at
    // 20, so sample 15 is 0.75.
    for (int k = 11; k < 20; ++k)
        EXPECT_NEAR(row[k], 0.5f + 0.05f * static_cast<float>(k - 10), 1e-5f) << k;

    editor->mouseDown(x(40), 55, kControl);  // anchor 0 at sample 40
    editor->mouseDrag(x(50), 5, kControl);   // 40..50 toward 1
    editor->mouseDrag(x(44), 105, kControl); // 40..44 toward -1, from the anchor again
    editor->mouseUp(x(44), 105, kControl);
    EXPECT_FLOAT_EQ(row[50], 1.0f);
    // Sample 42 lies halfway on the second line, from 0 to -1. Sample 47 is beyond its end at 44
    // and keeps the first line's 7/10.
    EXPECT_NEAR(row[42], -0.5f, 1e-5f);
    EXPECT_NEAR(row[47], 0.7f, 1e-5f);

    editor->mouseDown(x(20), 5, kAlt);
    EXPECT_EQ(row[20], 0.0f);
    // The Alt press sends the table without waiting for the mouse to be released.
    EXPECT_EQ(std::memcmp(rig.stored("Tables"), &editor->getWaveTable(), 8192), 0);
}

TEST_F(MultipointEditor, DrawModeMenuAndFilters) {
    const float draw = 2;
    editor->setPortValue(3, &draw);
    editor->editWaveTable().samples[0][0] = -0.2f;
    editor->editWaveTable().samples[0][1] = 0.4f;
    editor->mouseDown(50, 50, kContext);
    // The exact list has no "paste waveset", since the copy buffer is empty at the start of the
    // test.
    EXPECT_EQ(menuTexts(), (std::vector<std::string>{"blur", "sharpen", "maximize", "-", "copy waveset"}));
    // Counted after the menu has opened, so only the command's own send is measured.
    const int before = rig.sends("Tables");
    choose("maximize");
    EXPECT_FLOAT_EQ(editor->getWaveTable().samples[0][1], 1.0f);
    // Maximize stretches the range -0.2..0.4 to the full -1..1. Scaling by the peak alone, a
    // factor of 2.5, would leave this sample at -0.5.
    EXPECT_FLOAT_EQ(editor->getWaveTable().samples[0][0], -1.0f);
    EXPECT_EQ(rig.sends("Tables"), before + 1);
}

TEST_F(MultipointEditor, WaveOperationsSendTheChangedPayloadOnce) {
    PointSet set;
    setDefault(set);
    // Gives each wave its own value, w / 16, so a moved wave can be recognised at its new place.
    for (int w = 0; w < kWaves; ++w)
        set.yPos[w][0] = static_cast<float>(w) / 16.0f;
    editor->setPortValue(0, &set);
    int sends = rig.sends("Curve");
    editor->moveWave(2, 5);
    // The increment raises the expected count along with the check, so each operation is measured
    // against the one before.
    EXPECT_EQ(rig.sends("Curve"), ++sends);
    EXPECT_FLOAT_EQ(editor->getPointSet().yPos[5][0], 2.0f / 16.0f);
    editor->morphWaves(3, 7);
    EXPECT_EQ(rig.sends("Curve"), ++sends);
    // There is no wave between 3 and 4 to morph, and copying a wave onto itself changes nothing,
    // so neither call sends.
    editor->morphWaves(3, 4);
    editor->copyWave(6, 6);
    EXPECT_EQ(rig.sends("Curve"), sends);
    const float draw = 2;
    editor->setPortValue(3, &draw);
    editor->editWaveTable().samples[5][3] = 0.5f;
    // In draw mode the wave operations work on the sample table, so the "Tables" block is sent,
    // here for the first time in this rig.
    editor->copyWave(5, 2);
    EXPECT_FLOAT_EQ(editor->getWaveTable().samples[2][3], 0.5f);
    EXPECT_EQ(rig.sends("Tables"), 1);
    EXPECT_EQ(std::memcmp(rig.stored("Tables"), &editor->getWaveTable(), 8192), 0);
}

} // namespace multipointeditortest
