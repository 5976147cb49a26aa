// The segment envelope editor over a real envelope block: the record's bytes, the curve table and
// the ratchet, the usage profiles, the wheel and listeners with their undo steps, the magnifier
// and the hexagon clip.
#include "editors/AM_View_SegmentEnvelope.h"

#include "EditorRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace segmentenvelopetest {

using keditor::EditorRig;
using Seg = AM_View_SegmentEnvelope;

// The tests act on the editor through mouse, wheel, menu, property and listener calls and then
// look at two copies of the record: the editor's, through record(), and the engine's block,
// through engineRecord(). This builder supplies the module behind them. Env holds the whole
// record, Short is cut off at 300 bytes and Big is longer than the record, so that a length
// mismatch can be tried in both directions. The three 0..1 parameters serve as lights for the
// listener ports, one for each wave type. Curve maths is tested separately, without an editor.
void buildSegments(ktest::TestEngine& e) {
    e.addModule(new keditor::BlockModule(
        &e, "Seg: Segments",
        {ParameterInfo("Env", "Envelope", AM_ParamKind::kComplex, 0, 904, 0, ""),
         ParameterInfo("Short", "Short Envelope", AM_ParamKind::kComplex, 0, 300, 0, ""),
         ParameterInfo("Big", "Big Envelope", AM_ParamKind::kComplex, 0, 1200, 0, ""),
         ktest::intParam("Saw", "Saw Light", 0, 1, 0), ktest::intParam("Sq", "Square Light", 0, 1, 0),
         ktest::intParam("Tri", "Triangle Light", 0, 1, 0)}));
}

// The rig is declared before the editor because members are initialised in declaration order and
// the editor's initialiser uses it. A test starts with the default record in both the engine and
// the editor.
struct SegmentEnvelope : ::testing::Test {
    EditorRig r{buildSegments};
    Seg* se = r.add(new Seg(&r.viewMan, {0, 0, 256, 64}));
    void SetUp() override {
        se->connectParameterPort(0, r.param("Seg", "Env"));
        const SegmentEnvelopeData defaults;
        r.arrive("Seg", "Env", &defaults); // the engine's block starts all zero
    }
    // Reads the engine's block and not the editor's copy, so an expectation on it fails if an edit
    // was never sent. The cast to void* tells the compiler that a raw byte copy over a type with
    // default values is intended.
    SegmentEnvelopeData engineRecord() {
        SegmentEnvelopeData out;
        std::memcpy(static_cast<void*>(&out), r.block("Seg", "Env"), sizeof out);
        return out;
    }
    // The centre of slot i's rectangle.
    AM_Point centre(Seg* c, int i) {
        // Taken from segmentRect() at the time of the call, so the result follows the control's
        // present layout; a magnifier lays its slots out differently from an overview.
        const AM_Rect rect = c->segmentRect(i);
        return {rect.x + rect.width / 2, rect.y + rect.height / 2};
    }
};

TEST_F(SegmentEnvelope, DefaultRecordAndExtents) {
    const SegmentEnvelopeData d;
    for (int i = 0; i < 32; ++i) {
        // Each fourth slot starts a segment, which gives eight segments of four slots.
        EXPECT_EQ(d.active[i], i % 4 == 0 ? 1 : 0) << i;
        // The shapes rise in steps of 1/16, from -1 in slot 0 through 0 in slot 16 to 0.9375 in
        // slot 31.
        EXPECT_EQ(d.shape[i], static_cast<float>(i) * 0.0625f - 1) << i;
        EXPECT_EQ(d.startLevel[i], 1.0f);
        EXPECT_EQ(d.endLevel[i], 0.0f);
        EXPECT_EQ(d.ratchet[i], 1.0f);
    }
    EXPECT_EQ(d.extent(0), 4);
    SegmentEnvelopeData e;
    // Starting a segment at slot 5 cuts the one at 4 down to a single slot. The new one covers
    // slots 5, 6 and 7, because 6 does not count as a start.
    e.active[5] = 1;
    e.active[6] = -3; // not greater than 0: no segment starts
    EXPECT_EQ(e.extent(4), 1);
    EXPECT_EQ(e.extent(5), 3) << "to the group's end";
    EXPECT_EQ(std::string(se->getName()).rfind("SegmentEnvelope ", 0), 0u);
    EXPECT_EQ(se->getBounds().width, 256.0f);
    EXPECT_EQ(se->getBounds().height, 64.0f);
}

TEST_F(SegmentEnvelope, RecordsArriveAndLeaveByteExactWithReservedBytes) {
    // The reserved bytes get a pattern without repeats inside each array (7 * i + 1 modulo 256),
    // so bytes that were zeroed, shifted or swapped would show.
    SegmentEnvelopeData in;
    for (int i = 0; i < 8; ++i)
        in.reserved0[i] = static_cast<std::uint8_t>(0xA0 + i);
    for (int i = 0; i < 128; ++i)
        in.reserved1[i] = static_cast<std::uint8_t>(i * 7 + 1);
    // These values lie inside the permitted ranges, so the checks on arrival leave them alone and
    // the comparison can be byte for byte.
    in.waveType[4] = 2;
    in.shape[4] = 0.25f;
    in.ratchet[8] = 2.5f;
    r.arrive("Seg", "Env", &in);
    EXPECT_EQ(std::memcmp(&se->record(), &in, sizeof in), 0);
    // The edit touches slot 4 only, yet the record goes back to the engine as a block, so the
    // reserved bytes and slot 8 must survive the trip.
    se->onDoubleClick(centre(se, 4).x, centre(se, 4).y, 0);
    const SegmentEnvelopeData out = engineRecord();
    EXPECT_EQ(out.startLevel[4], 0.0f) << "levels swapped";
    EXPECT_EQ(out.endLevel[4], 1.0f);
    EXPECT_EQ(std::memcmp(out.reserved0, in.reserved0, 8), 0);
    EXPECT_EQ(std::memcmp(out.reserved1, in.reserved1, 128), 0);
    EXPECT_EQ(out.ratchet[8], 2.5f);
}

TEST_F(SegmentEnvelope, DamagedRecordsChangeNothingOutsideTheRecord) {
    const float nan = std::nanf("");
    struct Row {
        const char* what;
        float ratchet, shape, level;
        float wantRatchet, wantShape, wantLevel;
    };
    // Finite ratchets are clamped to 1..4, so 1e9 becomes 4 and -7 becomes 1. Values that are not
    // finite are replaced instead of clamped: the ratchet by 1, shape and level by 0. An infinite
    // ratchet therefore gives 1, not 4.
    const Row rows[] = {{"huge ratchet", 1e9f, 0.5f, 0.5f, 4, 0.5f, 0.5f},
                        {"ratchet below one", -7, 0.5f, 0.5f, 1, 0.5f, 0.5f},
                        {"not a number", nan, nan, nan, 1, 0, 0},
                        {"infinite", INFINITY, -INFINITY, INFINITY, 1, 0, 0}};
    for (const Row& row : rows) {
        SegmentEnvelopeData in;
        in.ratchet[0] = row.ratchet, in.shape[0] = row.shape, in.startLevel[0] = row.level;
        in.waveType[4] = 77; // drawn as a saw
        r.arrive("Seg", "Env", &in);
        EXPECT_EQ(se->record().ratchet[0], row.wantRatchet) << row.what;
        EXPECT_EQ(se->record().shape[0], row.wantShape) << row.what;
        EXPECT_EQ(se->record().startLevel[0], row.wantLevel) << row.what;
        // With the ratchet held to 4, a saw of one Bezier segment yields at most four copies and
        // one flat piece.
        EXPECT_LE(se->record().curve(0).size(), 4u * 1 + 1) << row.what;
        AM_AGG_Context context(256, 64);
        // Painting has no expectation of its own; it runs the drawing code over the repaired
        // values and the unknown wave type.
        se->paint(context);
    }
    // A block shorter than the record fills only its declared bytes; a larger one only the record.
    auto* shortOne = r.add(new Seg(&r.viewMan, {0, 100, 256, 64}));
    shortOne->connectParameterPort(0, r.param("Seg", "Short"));
    std::vector<std::uint8_t> bytes(300, 0);
    // The first 8 bytes are reserved, so byte 8 is the low byte of slot 0's wave type.
    bytes[8] = 2; // slot 0: triangle
    r.arrive("Seg", "Short", bytes.data());
    EXPECT_EQ(shortOne->record().waveType[0], 2);
    // The control began with the default record, and bytes past the end of the block never
    // overwrite it. That is why the level is 1 here although all the delivered bytes but one are
    // 0.
    EXPECT_EQ(shortOne->record().startLevel[0], 1.0f) << "beyond byte 300: the default";
    EXPECT_EQ(shortOne->record().ratchet[31], 1.0f);
    auto* bigOne = r.add(new Seg(&r.viewMan, {0, 200, 256, 64}));
    bigOne->connectParameterPort(0, r.param("Seg", "Big"));
    std::vector<std::uint8_t> big(1200, 0x41);
    r.arrive("Seg", "Big", big.data());
    // The last reserved byte shows that the copy reached the end of the record, and that reserved
    // bytes are taken as they come while the ratchet is checked.
    EXPECT_EQ(bigOne->record().reserved1[127], 0x41);
    EXPECT_EQ(bigOne->record().ratchet[0], 4.0f) << "0x41414141 is about 12: clamped";
}

// Compares all eight coordinates with a tolerance of 1e-5, since the curve points come out of
// float arithmetic.
bool same(const AM_BezierSegment& a, const AM_BezierSegment& b) {
    const float pa[8] = {a.x0, a.y0, a.x1, a.y1, a.x2, a.y2, a.x3, a.y3};
    const float pb[8] = {b.x0, b.y0, b.x1, b.y1, b.x2, b.y2, b.x3, b.y3};
    for (int i = 0; i < 8; ++i)
        if (std::fabs(pa[i] - pb[i]) > 1e-5f) return false;
    return true;
}

// Each row gives wave type, start level, end level and shape, then the expected segments as x0, y0
// to x3, y3 over a unit width. For the saw the shape moves both inner points: 0 sets them on the
// straight line, 1 puts them at (1, 1) and -1 at (0, 0). For the square it sets the width of the
// first level, (shape + 1) / 2, so 0 gives one half. The triangle rises from the end level to the
// start level at x = 0.5 and falls back; there the shape only bends the flanks.
TEST(SegmentEnvelopeCurves, TheShapeTable) {
    struct Row {
        const char* what;
        int type;
        float s, e, c;
        std::vector<AM_BezierSegment> want;
    };
    const std::vector<Row> rows = {
        {"saw straight", 0, 1, 0, 0, {{0, 1, 0.25f, 0.75f, 0.75f, 0.25f, 1, 0}}},
        {"saw held late", 0, 1, 0, 1, {{0, 1, 1, 1, 1, 1, 1, 0}}},
        {"saw early", 0, 1, 0, -1, {{0, 1, 0, 0, 0, 0, 1, 0}}},
        {"unknown type is a saw", 9, 1, 0, 0, {{0, 1, 0.25f, 0.75f, 0.75f, 0.25f, 1, 0}}},
        {"square half",
         1,
         1,
         0.2f,
         0,
         {{0, 1, 0.25f, 1, 0.25f, 1, 0.5f, 1}, {0.5f, 0.2f, 0.75f, 0.2f, 0.75f, 0.2f, 1, 0.2f}}},
        {"square full", 1, 1, 0, 1, {{0, 1, 0.5f, 1, 0.5f, 1, 1, 1}}},
        {"square empty", 1, 1, 0, -1, {{0, 0, 0.5f, 0, 0.5f, 0, 1, 0}}},
        {"triangle skewed",
         2,
         1,
         0,
         0.5f,
         {{0, 0, 0.25f, 0, 0.25f, 1, 0.5f, 1}, {0.5f, 1, 0.75f, 1, 0.75f, 0, 1, 0}}},
        {"triangle bent",
         2,
         1,
         0,
         -0.5f,
         {{0, 0, 0.25f, 0, 0.5f, 0.5f, 0.5f, 1}, {0.5f, 1, 0.5f, 0.5f, 0.75f, 0, 1, 0}}}};
    for (const Row& row : rows) {
        const auto got = AM_segmentShapeCurve(row.type, row.s, row.e, row.c);
        // The sizes must agree before the loop, which indexes the expected list by the size of the
        // result.
        ASSERT_EQ(got.size(), row.want.size()) << row.what;
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_TRUE(same(got[i], row.want[i])) << row.what << " " << i;
    }
}

TEST(SegmentEnvelopeCurves, RatchetsRepeatAndMorph) {
    SegmentEnvelopeData d;
    d.waveType[0] = 0, d.shape[0] = 0, d.startLevel[0] = 1, d.endLevel[0] = 0;
    // The fraction 0.25 opens a gap: the only copy shrinks to 0..0.75 and a flat piece fills the
    // rest. Its inner points stand at one and two thirds of the gap, 0.75 + 0.25/3 and 0.75 +
    // 0.5/3.
    d.ratchet[0] = 1.25f;
    auto c = d.curve(0);
    ASSERT_EQ(c.size(), 2u);
    EXPECT_FLOAT_EQ(c[0].x3, 0.75f);
    EXPECT_TRUE(same(c[1], {0.75f, 0, 0.75f + 0.25f / 3, 0, 0.75f + 0.5f / 3, 0, 1, 0}))
        << "flat at the end level";
    // A whole number leaves no gap, so two copies of half width meet at 0.5, and the inner point
    // at 0.25 moves to 0.125.
    d.ratchet[0] = 2;
    c = d.curve(0);
    ASSERT_EQ(c.size(), 2u);
    EXPECT_TRUE(same(c[0], {0, 1, 0.125f, 0.75f, 0.375f, 0.25f, 0.5f, 0}));
    EXPECT_TRUE(same(c[1], {0.5f, 1, 0.625f, 0.75f, 0.875f, 0.25f, 1, 0}));
    // With a fraction of 0.75 there is no flat piece; a third copy has appeared. The middle one is
    // still growing and starts at 0.5, while the last has its full height.
    d.ratchet[0] = 2.75f;
    c = d.curve(0);
    ASSERT_EQ(c.size(), 3u);
    EXPECT_FLOAT_EQ(c[1].y0, 0.5f) << "the middle copy at half height";
    EXPECT_FLOAT_EQ(c[2].y0, 1.0f);
    EXPECT_NEAR(c[2].x3, 1.0f, 1e-6);
    // Three copies fill 0..0.875 and the fourth entry is the flat piece after them.
    d.ratchet[0] = 3.25f;
    c = d.curve(0);
    ASSERT_EQ(c.size(), 4u);
    EXPECT_NEAR(c[3].x0, 0.875f, 1e-6) << "gap after the third copy";
    // Even a huge count straight from the maths stays bounded once the record has been checked.
    std::vector<AM_BezierSegment> many = AM_segmentShapeCurve(0, 1, 0, 0);
    AM_applyRatchet(many, 6.4f, 0);
    EXPECT_EQ(many.size(), 6u);
}

TEST_F(SegmentEnvelope, UsageProfilesSetTheirSwitches) {
    struct Row {
        const char* name;
        Seg::Switches want;
    };
    const Row rows[] = {{"select only", {true, false, false, false, false, false, false, false, false}},
                        {"level+select", {true, true, false, true, false, false, false, false, false}},
                        {"hover tools", {false, true, true, true, false, false, false, false, false}},
                        {"mouse all", {false, true, false, false, true, false, false, true, true}},
                        {"mouse+menu", {false, true, false, false, true, true, true, false, false}}};
    for (const Row& row : rows) {
        // Reading the property selects the profile by name; the switches are compared after the
        // pointer has entered. The other tests that assign usageProfile also call mouseEntered()
        // before they use the mouse.
        se->readProperty("usage profile", 0, row.name);
        se->mouseEntered(0, 0);
        EXPECT_TRUE(se->getSwitches() == row.want) << row.name;
    }
}

TEST_F(SegmentEnvelope, RightPressesDragTheRatchetOrOpenTheTypeMenu) {
    se->usageProfile = Seg::kMouseAll;
    se->mouseEntered(0, 0);
    ktest::LogCapture log;
    const AM_Point p = centre(se, 4);
    // Button 2 does different things per profile: under kMouseAll it starts a ratchet drag, under
    // kMouseMenu it opens the type menu.
    se->mouseDown(p.x, p.y, 2);
    EXPECT_EQ(se->getDragTool(), Seg::kRatchetTool);
    // y grows downwards, so moving up by 32 units raises the ratchet, here from 1 to 1.5.
    se->mouseDrag(p.x, p.y - 32, 2);
    se->mouseUp(p.x, p.y - 32, 2);
    EXPECT_FLOAT_EQ(engineRecord().ratchet[4], 1.5f);
    EXPECT_TRUE(log.contains("ratchet: 1.5"));
    se->usageProfile = Seg::kMouseMenu;
    se->mouseEntered(0, 0);
    se->mouseDown(p.x, p.y, 2);
    ASSERT_EQ(r.viewMan.items.size(), 3u);
    EXPECT_EQ(r.viewMan.items[0].text, "Saw");
    EXPECT_EQ(r.viewMan.items[0].flags, 0x60000u) << "the current type ticked";
    EXPECT_EQ(r.viewMan.items[2].text, "Triangle");
    // The command carries only the item's id, so the slot it changes is the one pressed when the
    // menu was opened. Entry 1 stands for type 1, the square.
    se->handleEditCommand(0, 0, 0, true, r.viewMan.items[1].id, nullptr);
    EXPECT_EQ(engineRecord().waveType[4], 1);
}

TEST_F(SegmentEnvelope, WheelStepsTypesAndRatchetsWithOneUndoStepPerGesture) {
    se->usageProfile = Seg::kMouseAll;
    se->mouseEntered(0, 0);
    SegmentEnvelopeData in;
    in.waveType[8] = 2;
    r.arrive("Seg", "Env", &in);
    const AM_Point p = centre(se, 8);
    // One notch adds 1 to the type and wraps after 2: from 2 to 0, then from 0 to 1.
    se->mouseWheel(p.x, p.y, 0, 1);
    EXPECT_EQ(engineRecord().waveType[8], 0) << "triangle upwards wraps to saw";
    se->mouseWheel(p.x, p.y, 0, 1);
    EXPECT_EQ(engineRecord().waveType[8], 1);
    // Ending the gesture closes the undo step, so the two notches leave a single entry in the
    // history.
    se->endParameterGesture();
    EXPECT_EQ(r.viewMan.titles(), (std::vector<std::string>{"Change Parameter"}));
    // The same wheel now steps the ratchet: 0.1 per notch, or 0.01 when the third argument is 1.
    se->usageProfile = Seg::kMouseMenu;
    se->mouseEntered(0, 0);
    se->mouseWheel(p.x, p.y, 0, 1);
    EXPECT_FLOAT_EQ(engineRecord().ratchet[8], 1.1f);
    se->mouseWheel(p.x, p.y, 1, 1);
    EXPECT_FLOAT_EQ(engineRecord().ratchet[8], 1.11f);
    // Forty notches would lead from 1.11 to 5.11; the value stops at the upper limit of 4.
    for (int i = 0; i < 40; ++i)
        se->mouseWheel(p.x, p.y, 0, 1);
    EXPECT_FLOAT_EQ(engineRecord().ratchet[8], 4.0f);
    se->endParameterGesture();
    EXPECT_EQ(r.viewMan.titles().size(), 2u);
    // The step covers all 42 notches since the last closed gesture, so one undo goes back to 1 and
    // not to 3.9. The editor's copy has to follow the engine's.
    ASSERT_TRUE(r.viewMan.undo());
    EXPECT_FLOAT_EQ(engineRecord().ratchet[8], 1.0f) << "the whole block comes back";
    EXPECT_FLOAT_EQ(se->record().ratchet[8], 1.0f);
}

TEST_F(SegmentEnvelope, ListenerPortsShowAndSetTheSelectedType) {
    kvc::TestControl* lights[3];
    const char* names[3] = {"Saw", "Sq", "Tri"};
    for (int k = 0; k < 3; ++k) {
        lights[k] = r.add(new kvc::TestControl(&r.viewMan, {300, 20.0f * k, 20, 20}));
        lights[k]->connectParameterPort(0, r.param("Seg", names[k]));
        // Port k belongs to wave type k, so the order of the names in the array matters.
        se->setExtPortConnection(k, lights[k]->getPort(0));
    }
    ktest::LogCapture log;
    const float one = 1.0f;
    // Nothing has been selected yet, so the call has no slot to change and reports that in the
    // log.
    se->listenerValueChanged(2, &one);
    EXPECT_TRUE(log.contains("AM_View_SegmentEnvelope::listenerValueChanged but selectedSegment is -1"));
    // A magnifier's press selects the segment.
    auto* mag = r.add(new Seg(&r.viewMan, {0, 100, 256, 64}));
    se->setMagnifier(mag);
    const AM_Rect slot = se->segmentRect(12); // away from the tools
    se->mouseDown(slot.x + slot.width * 0.75f, 32, 0);
    se->mouseUp(slot.x + slot.width * 0.75f, 32, 0);
    ASSERT_EQ(se->getSelectedSegment(), 12);
    // Selecting a segment already updates the lights: slot 12 is a saw, so only the first is on.
    EXPECT_EQ(lights[0]->getValue(0), 1.0f);
    EXPECT_EQ(lights[2]->getValue(0), 0.0f);
    // Empties the history so that the titles below come from the type change alone.
    r.viewMan.clearHistory();
    // Switching port 2 on sets type 2 in the selected slot and turns the former light off, so the
    // lights act like radio buttons.
    se->listenerValueChanged(2, &one);
    EXPECT_EQ(engineRecord().waveType[12], 2);
    EXPECT_EQ(lights[2]->getValue(0), 1.0f);
    EXPECT_EQ(lights[0]->getValue(0), 0.0f);
    EXPECT_EQ(r.viewMan.titles(), (std::vector<std::string>{"Change Parameter"}));
}

TEST_F(SegmentEnvelope, MagnifierCouplingPressesAndDoubleClicks) {
    auto* mag = r.add(new Seg(&r.viewMan, {0, 100, 256, 64}));
    mag->setName("Zoom");
    {
        ktest::LogCapture log;
        // No control bears this name; the lookup has to cope with that before the real one is
        // made.
        mag->readProperty("magnifier", 0, "nothing");
        // Naming the magnifier on the overview links both directions: the overview knows its
        // magnifier, and the magnifier its source.
        se->readProperty("magnifier", 0, "Zoom");
        EXPECT_EQ(se->getMagnifier(), mag);
        EXPECT_EQ(mag->getMagnifySource(), se);
        AM_AGG_Context context(256, 200);
        // Painting without a chosen segment makes the magnifier fall back to step 0, and the
        // overview's selection follows.
        mag->paint(context);
        EXPECT_TRUE(log.contains("magnifier opened and drawing without selection"));
        EXPECT_EQ(mag->getMagnifyStep(), 0);
        EXPECT_EQ(se->getSelectedSegment(), 0);
    }
    char* text = nullptr;
    std::size_t size = 0;
    std::FILE* file = open_memstream(&text, &size);
    se->writeProperties(file);
    // The text pointer and size are dependable only after the stream is closed or flushed, and the
    // buffer must be released with free().
    std::fclose(file);
    EXPECT_NE(std::string(text).find("PROPERTY control='" + std::string(se->getName()) +
                                     "' name='magnifier' id='0' value='Zoom'"),
              std::string::npos);
    std::free(text);
    // Pressing another segment in the magnifier moves both.
    const AM_Rect neighbour = mag->segmentRect(4);
    mag->mouseDown(neighbour.x + 2, neighbour.y + 30, 0);
    EXPECT_EQ(mag->getMagnifyStep(), 4);
    EXPECT_EQ(se->getSelectedSegment(), 4);
    // The magnified segment straightens on a double-click; the overview swaps the levels.
    const AM_Point c = centre(mag, 4);
    // Slot 4 starts with shape -0.75, so a result of 0 proves the change, and the start level
    // still at 1 proves that no swap took place.
    mag->onDoubleClick(c.x, c.y, 0);
    EXPECT_EQ(engineRecord().shape[4], 0.0f);
    EXPECT_EQ(engineRecord().startLevel[4], 1.0f);
    se->onDoubleClick(centre(se, 4).x, centre(se, 4).y, 0);
    EXPECT_EQ(engineRecord().startLevel[4], 0.0f);
    // The edit menu offers the other SegmentEnvelopes under "Magnified View".
    r.viewMan.editMode = true;
    se->buildEditMenu(0, 0, true);
    // A negative result means there is no such submenu, so the test stops before using it. The
    // list leaves out the control itself, and the entry in use is ticked.
    const std::int32_t sub = r.viewMan.submenu({"Magnified View"});
    ASSERT_GE(sub, 0);
    const auto offered = r.viewMan.itemsOf(sub);
    ASSERT_EQ(offered.size(), 1u);
    EXPECT_EQ(offered[0].text, "Zoom");
    EXPECT_EQ(offered[0].flags, 0x60000u);
    // A magnifier going away leaves no pointer behind.
    delete mag;
    EXPECT_EQ(se->getMagnifier(), nullptr);
}

// A container that records who asks to be brought into view (message 100).
class RevealingPane : public kvc::TestControl {
public:
    explicit RevealingPane(AM_IViewMan* manager) : kvc::TestControl(manager, {0, 100, 256, 64}, true) {}
    // Notes the sender, then passes the message on so that the base class still handles it as
    // usual.
    void receiveMessage(AM_Object* sender, int32_t kind, int32_t index, void* data) override {
        if (kind == AM_ViewControl::kMsgIsShown) asked.push_back(sender);
        kvc::TestControl::receiveMessage(sender, kind, index, data);
    }
    std::vector<AM_Object*> asked;
};

// A hidden magnifier given a segment asks its container to show it; one given no segment, or
// already visible, does not.
TEST_F(SegmentEnvelope, AMagnifierOnAHiddenPaneLayerIsBroughtIntoViewOnlyForASegment) {
    auto* pane = r.add(new RevealingPane(&r.viewMan));
    auto* mag = new Seg(&r.viewMan, {0, 100, 256, 64});
    pane->addChild(mag, AM_ViewControl::kAllLayers, false);
    mag->setScriptPersistent(false);
    mag->setVisible(false, AM_ViewControl::kAllLayers, false);
    // Step -1 stands for no segment, so even the hidden magnifier makes no request.
    mag->setMagnifyStep(se, -1);
    EXPECT_TRUE(pane->asked.empty());
    mag->setMagnifyStep(se, 3);
    EXPECT_EQ(pane->asked, (std::vector<AM_Object*>{mag}));
    mag->setVisible(true, AM_ViewControl::kAllLayers, false);
    // The count stays at 1 from the earlier request, because the magnifier is visible by now.
    mag->setMagnifyStep(se, 4);
    EXPECT_EQ(pane->asked.size(), 1u);
    // Takes the source away from the magnifier before the controls are torn down.
    mag->setMagnifyStep(nullptr, -1);
}

TEST_F(SegmentEnvelope, ToolSizeDefaultIsWhatTheControlStartsWith) {
    // Writes the properties into memory and returns them as a string; the guard covers a buffer
    // that was never allocated.
    auto written = [&] {
        char* text = nullptr;
        std::size_t size = 0;
        std::FILE* file = open_memstream(&text, &size);
        se->writeProperties(file);
        std::fclose(file);
        std::string out(text ? text : "");
        std::free(text);
        return out;
    };
    // A property at its default is left out of the output. If the writer's default differed from
    // the value the control starts with, the name would appear here without any edit.
    EXPECT_EQ(written().find("tool size"), std::string::npos);
    se->readProperty("tool size", 0, "80");
    EXPECT_NE(written().find("name='tool size' id='0' value='80.00'"), std::string::npos);
}

TEST_F(SegmentEnvelope, HexagonClipKeepsDrawingInsideTheOutline) {
    // Colours are RGBA with alpha in the lowest byte, so both are opaque and a painted pixel
    // cannot be 0.
    AM_Colour* paper = r.viewMan.addNamedColour("paper", 0x202020FF);
    AM_Colour* ink = r.viewMan.addNamedColour("ink", 0xFFFFFFFF);
    se->setColour(paper, Seg::kBackground);
    se->setColour(ink, Seg::kLine);
    se->hexagonClip = 10;
    SegmentEnvelopeData in;
    for (int i = 0; i < 32; ++i)
        in.shape[i] = 1; // held at the top until the end
    r.arrive("Seg", "Env", &in);
    AM_AGG_Context context(256, 64);
    context.clear();
    se->paint(context);
    // Rows are addressed by the context's row length, which need not equal the visible width.
    auto pixel = [&](int x, int y) { return context.getPixels()[y * context.getRowLength() + x]; };
    EXPECT_EQ(pixel(1, 1), 0u) << "outside the hexagon: background of the context";
    EXPECT_EQ(pixel(254, 62), 0u);
    EXPECT_NE(pixel(128, 32), 0u);
    EXPECT_NE(pixel(128, 1), pixel(128, 32)) << "the held curve runs along the top inside";
    // The pixels are copied because the second paint reuses the same context and would overwrite
    // them.
    const std::vector<std::uint32_t> normal(context.getPixels(),
                                            context.getPixels() + 64 * context.getRowLength());
    r.viewMan.editMode = true;
    context.clear();
    se->paint(context);
    int outlined = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 256; ++x)
            outlined += pixel(x, y) != normal[static_cast<std::size_t>(y * context.getRowLength() + x)];
    EXPECT_GT(outlined, 200) << "edit mode strokes the outline";
    // Even the outline stroked in edit mode leaves the cut-off corner untouched.
    EXPECT_EQ(pixel(1, 1), 0u);
}

} // namespace segmentenvelopetest
