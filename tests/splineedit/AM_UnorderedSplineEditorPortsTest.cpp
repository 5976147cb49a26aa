// The curve editor's ports over a real curve module: construction, the payloads of each port (as
// byte tables), binding by the module's descriptor, and the checks on what the descriptor says.
#include "AM_UnorderedSplineEditorRig.h"
#include "splineedit/CurveNameFormat.h"

#include <gtest/gtest.h>

#include <cstring>

// Drives the curve editor by writing byte blocks into a curve module, then checking what the
// editor took, which parameters its ports hold and what it logged. Port 0 has to be bound first,
// because the names in the module's descriptor decide which parameters the other ports get. One
// tick then binds those ports and brings in the positions table, and a second moves to the edited
// slot; setUp runs these steps in that order. From then on a write to a bound parameter reaches
// the editor without another tick. A refused record leaves the earlier state standing, so several
// tests check the kept value as well as the log text.
TEST(AM_UnorderedSplineEditor, ConstructionGivesPortsColoursAndDefaultCurves) {
    kunoed::EditorRig r;
    AM_UnorderedSplineEditor& e = *r.editor;
    EXPECT_STREQ(e.getTypeName(), "UnoSplineWave");
    EXPECT_EQ(std::string(e.getName()).rfind("SplineWave ", 0), 0u);
    const char* portNames[] = {"Module Descriptor", "Curve Positions",    "Pre Listen Curve",
                               "Edit Curve",        "Morph Target Curve", "Guide Curve 1",
                               "Guide Curve 2",     "Guide Curve 3",      "Pre Listen Switch"};
    ASSERT_EQ(e.getNumPorts(), 9);
    for (int i = 0; i < 9; ++i)
        EXPECT_STREQ(e.getPortDescriptor(i)->name, portNames[i]);
    ASSERT_EQ(e.getNumColours(), 19);
    EXPECT_STREQ(e.getColourName(0), "Background");
    EXPECT_STREQ(e.getColourName(12), "MorphVectors");
    EXPECT_STREQ(e.getColourName(18), "GuideCurve3");
    EXPECT_STREQ(e.getGraphicName(0), "GSwitchBackground");
    EXPECT_TRUE(e.wantsTimer());

    // Until parameters arrive: a falling ramp with a rise at 0, a seven-point hump, two slots.
    const UnoSpline::Array& edit = e.getEditCurve();
    ASSERT_EQ(edit.numPoints, 3);
    EXPECT_EQ(edit.points[0].XY.y, 0.0f);
    EXPECT_EQ(edit.points[1].XY.x, 0.0f);
    EXPECT_EQ(edit.points[1].XY.y, 1.0f);
    EXPECT_EQ(edit.points[2].XY.x, 1.0f);
    const UnoSpline::Array& morph = e.getMorphTarget();
    ASSERT_EQ(morph.numPoints, 7);
    EXPECT_EQ(morph.points[3].XY.y, 1.0f);
    EXPECT_TRUE(morph.points[0].has(UnoSpline::First));
    EXPECT_TRUE(morph.points[6].has(UnoSpline::Last));
    EXPECT_FALSE(e.getGuide(1).differsFrom(edit));
    EXPECT_EQ(e.getPositionCount(), 2);
    EXPECT_EQ(e.getPositions()[1].state, 1u);
    EXPECT_EQ(e.getDescriptor().curveCount, 2);
    EXPECT_EQ(e.getDescriptor().gridXMaximum, 32u);
    EXPECT_EQ(e.getGrid().columns, 16);
    EXPECT_EQ(e.getGrid().rows, 4);
    EXPECT_EQ(e.getCurrentController(), &e.getEditController());

    AM_ViewProperty props[8];
    ASSERT_EQ(e.listProperties(props, 8), 3);
    EXPECT_STREQ(props[2].name, "Mouse Travel");
}

TEST(AM_UnorderedSplineEditor, DescriptorPortTakesOnlyTaggedRecordsAndReadsTheWireOffsets) {
    ktest::LogCapture log;
    kunoed::EditorRig r;
    kcurvemod::DescriptorFields f;
    f.tag = 0x12345678;
    r.module.writeDescriptor(f);
    // The record is already in the module when the port is bound, so the refusal checked next
    // comes from the value that binding delivers.
    r.bindDescriptor();
    EXPECT_TRUE(
        log.contains("AM_UnorderedSplineEditor::setParameterValue Port 0 is not an ModuleDescriptor"));
    EXPECT_EQ(r.editor->getDescriptor().curveCount, 2); // the default stays

    // Resetting the fields brings back the valid tag; without this the second record would be
    // refused like the first. Port 0 is still bound, so writing it below is enough and no second
    // bind is needed.
    f = {};
    f.curveCount = 7;
    f.curveNameFormat = "Crv%d";
    f.guideModule = "Gde";
    f.gridXMaximum = 24;
    f.gridX = 8;
    r.module.writeDescriptor(f);
    const ModuleDescriptor& d = r.editor->getDescriptor();
    EXPECT_EQ(d.curveCount, 7);
    EXPECT_STREQ(d.curveNameFormat, "Crv%d");
    EXPECT_STREQ(d.guideModule, "Gde");
    EXPECT_STREQ(d.guide3Parameter, "Guide3");
    EXPECT_EQ(d.gridXMaximum, 24u);
    EXPECT_EQ(d.gridX, 8u);
    // gridX goes to the "Grid X" item; its maximum follows from the next state refresh.
    EXPECT_EQ(r.editor->getGrid().columns, 8);
    EXPECT_EQ(r.editor->findItem(ToolCode::GX)->value, 8);
    r.editor->updateItems();
    EXPECT_EQ(r.editor->findItem(ToolCode::GX)->maximum, 24);
}

TEST(AM_UnorderedSplineEditor, CurvePortsTakeOnlyCurveRecords) {
    ktest::LogCapture log;
    kunoed::EditorRig r;
    // Editing slot 0 puts Crv1 on port 3 and the next slot's Crv2 on port 4. The writes below
    // depend on those bindings. writeCurve counts from 0 while the parameter names count from 1,
    // so curve 0 is Crv1.
    r.setUp({0.0f, 0.5f}, 0);
    const UnoSpline::Array three = kcurvemod::makeCurve({{0, 0.1f}, {0.5f, 0.8f}, {1, 0.3f}}, "Three");
    r.module.writeCurve(0, three);
    EXPECT_EQ(r.editor->getEditCurve().numPoints, 3);
    EXPECT_STREQ(r.editor->getEditCurve().name, "Three");

    kcurvemod::Bytes bad = kcurvemod::curveBytes(three);
    // Offset 0 holds the record's tag. The rest of the bytes remain a valid curve, so the tag
    // alone can cause the refusals that follow.
    kcurvemod::putU32(bad, 0, 0x11223344);
    r.module.write("Crv", "Crv1", bad);
    EXPECT_TRUE(log.contains("AM_UnorderedSplineEditor::setParameterValue Port 3 is not an Unordered Spline "
                             "11223344 vs 553A3A41"));
    EXPECT_STREQ(r.editor->getEditCurve().name, "Three");
    r.module.write("Crv", "Crv2", bad);
    EXPECT_TRUE(
        log.contains("AM_UnorderedSplineEditor::setParameterValue Port 4 is not an Unordered Spline"));
    r.module.write("Gde", "Guide2", bad);
    EXPECT_TRUE(log.contains("Port 6 is not an Unordered Spline"));
    r.module.write("Crv", "PreCrv", bad);
    EXPECT_TRUE(log.contains("Port 2 is not an Unordered Spline"));

    // A tagged record with an impossible point count is refused by the checked copy.
    kcurvemod::Bytes wild = kcurvemod::curveBytes(three);
    // The count sits at offset 28 and the tag is left intact, so this record gets past the tag
    // check and has to be stopped by its count of 5000. The editor keeps the earlier three points.
    kcurvemod::putU32(wild, 28, 5000);
    r.module.write("Crv", "Crv1", wild);
    EXPECT_EQ(r.editor->getEditCurve().numPoints, 3);

    // Guides arrive in their own curves.
    r.module.writeGuide(3, three);
    // The module numbers guides from 1 and the editor from 0, so guide 3 is read back as index 2.
    EXPECT_STREQ(r.editor->getGuide(2).name, "Three");
}

TEST(AM_UnorderedSplineEditor, PositionTableLogsExtraEditedSlotsAndSwitchTurnsOnAtOneHalf) {
    ktest::LogCapture log;
    kunoed::EditorRig r;
    r.setUp({0.0f, 0.5f, 1.0f}, 1);
    EXPECT_EQ(log.count("case SplinePort_Positions: EditSelected != -1"), 0);
    // State 3 marks a slot as edited, while state 1 is merely in use. With three edited slots the
    // first is accepted and the other two are logged, which gives the count of 2.
    r.module.writePositions(kcurvemod::positionBytes({{0.0f, 3}, {0.5f, 3}, {1.0f, 3}}));
    EXPECT_EQ(log.count("case SplinePort_Positions: EditSelected != -1"), 2);
    EXPECT_EQ(r.editor->getPositionCount(), 32); // 256 bytes / 8
    // The edited slot is taken up on a tick, so the index is read after one. It moves from slot 1,
    // chosen in setUp, to slot 0.
    r.editor->timer();
    EXPECT_EQ(r.editor->getEditCurveIndex(), 0); // the first edited slot wins

    ASSERT_EQ(r.boundName(8), "PreSw");
    struct Case {
        float value;
        bool on;
    } cases[] = {{0.49f, false}, {0.5f, true}, {1.0f, true}, {0.0f, false}};
    // The order matters: 0.49 must leave the switch off, 0.5 must turn it on, and the closing 0.0
    // comes after two on values, so it shows that the switch also turns off again.
    for (const Case& c : cases) {
        r.module.writeValue("Lsn", "PreSw", c.value);
        EXPECT_EQ(r.editor->isPreListening(), c.on) << c.value;
    }
}

TEST(AM_UnorderedSplineEditor, ConnectBindsThePortsTheDescriptorNames) {
    ktest::LogCapture log;
    kunoed::EditorRig r;
    r.setUp({0.0f, 0.2f, 0.6f, 0.4f}, 2);
    // Along the axis the slots run 0, 1, 3, 2: the edited slot 2 is the last one.
    EXPECT_EQ(r.editor->getEditCurveIndex(), 2);
    EXPECT_EQ(r.boundName(1), "CrvPos");
    EXPECT_EQ(r.boundName(2), "PreCrv");
    EXPECT_EQ(r.boundName(3), "Crv3"); // index + 1
    EXPECT_EQ(r.boundName(5), "Guide1");
    EXPECT_EQ(r.boundName(6), "Guide2");
    EXPECT_EQ(r.boundName(7), "Guide3");
    EXPECT_EQ(r.boundName(8), "PreSw");
    EXPECT_EQ(r.boundName(4), "Crv2"); // kept from slot 0, whose next was slot 1

    // Slot 3 lies at 0.4 and the next position along the axis is 0.6, which is slot 2. Adding 1 to
    // the indices gives Crv4 to edit and Crv3 as the morph target.
    r.editor->navigate(3, false);
    EXPECT_EQ(r.boundName(3), "Crv4");
    EXPECT_EQ(r.boundName(4), "Crv3"); // slot 2 follows slot 3
    EXPECT_EQ(r.editor->getMorphIndex(), 2);
    EXPECT_FALSE(log.contains("ParamInfo == nullptr"));
}

TEST(AM_UnorderedSplineEditor, MissingSwitchOrGuideIsLoggedAndOtherPortsStillBind) {
    ktest::LogCapture log;
    // The module is built without these two parameters, so looking them up by the descriptor's
    // names fails. Designated initialisers must follow the member order of CurveModuleOptions, and
    // members left out keep their defaults.
    kunoed::EditorRig r({.withSwitch = false, .withGuide1 = false});
    r.setUp({0.0f, 1.0f}, 0);
    EXPECT_TRUE(log.contains("ParamInfo == nullptr Lsn PreSw"));
    EXPECT_TRUE(log.contains("ParamInfo == nullptr Gde Guide1"));
    EXPECT_EQ(r.bound(8), nullptr);
    EXPECT_EQ(r.bound(5), nullptr);
    // Guide2 and Crv1 are bound although two other look-ups failed, so one missing parameter must
    // not end the binding early.
    EXPECT_EQ(r.boundName(6), "Guide2");
    EXPECT_EQ(r.boundName(3), "Crv1");
}

TEST(AM_UnorderedSplineEditor, EditIndexOutsideTheCurveCountBindsNothing) {
    kunoed::EditorRig r;
    kcurvemod::DescriptorFields f;
    f.curveCount = 3;
    // The fields in f are not passed here: ports 3 and 4 are first bound under the default
    // descriptor, and the count of 3 arrives with the write that follows. That leaves earlier
    // bindings in place for the later checks to compare with.
    r.setUp({0.0f, 0.1f, 0.2f, 0.3f, 0.4f}, 0);
    r.module.writeDescriptor(f);
    r.editor->navigate(4, false); // slot 4 of 3 curves
    // The index itself is not clamped. It reads 4 although three curves allow only 0 to 2; it is
    // the binding of ports 3 and 4 that is held back.
    EXPECT_EQ(r.editor->getEditCurveIndex(), 4);
    EXPECT_EQ(r.boundName(3), "Crv1"); // unchanged
    EXPECT_EQ(r.boundName(4), "Crv2");
}

// The name format comes from the module's block: it is never used as a printf format.
TEST(AM_UnorderedSplineEditor, CurveNameFormatTakesExactlyOnePercentD) {
    struct Case {
        const char* format;
        int number;
        const char* expected; // nullptr: refused
    } cases[] = {
        {"Crv%d", 3, "Crv3"}, {"%dC", 12, "12C"},    {"C%dv", 32, "C32v"}, {"%d", 1, "1"},
        {"Crv", 1, nullptr},  {"Crv%s", 1, nullptr}, {"%d%d", 1, nullptr}, {"Crv%d%%", 1, nullptr},
        {"%n%d", 1, nullptr}, {"Crv%", 1, nullptr},  {"%x", 1, nullptr},   {"", 1, nullptr},
    };
    for (const Case& c : cases) {
        // The buffer starts uninitialised, so comparing it with an empty string after a refusal
        // relies on build ending the output even when it returns false.
        char out[32];
        // The field width of 32 is larger than these literals, so build has to stop at the
        // terminator when one comes before the width runs out.
        const bool ok = CurveNameFormat::build(c.format, 32, c.number, out, sizeof out);
        EXPECT_EQ(ok, c.expected != nullptr) << c.format;
        EXPECT_STREQ(out, c.expected ? c.expected : "") << c.format;
    }
    // Bounded by the field width and the output size, never read past either.
    const char field[8] = {'A', 'B', 'C', '%', 'd', 'X', 'Y', 'Z'}; // no terminator
    char out[32];
    // Here the width of 8 is the only end of the text. The two characters of %d at index 3 become
    // the single digit 7, so the result has seven characters.
    EXPECT_TRUE(CurveNameFormat::build(field, sizeof field, 7, out, sizeof out));
    EXPECT_STREQ(out, "ABC7XYZ");
    char tiny[4];
    // The name would be Crv10, five characters and a terminator, which does not fit in 4 bytes. It
    // is refused whole, because a cut name such as Crv could stand for a different parameter.
    EXPECT_FALSE(CurveNameFormat::build("Crv%d", 32, 10, tiny, sizeof tiny));
    EXPECT_STREQ(tiny, "");
}

TEST(AM_UnorderedSplineEditor, HostileDescriptorTextsBindNoCurve) {
    ktest::LogCapture log;
    kunoed::EditorRig r;
    r.setUp({0.0f, 1.0f}, 0);
    ASSERT_EQ(r.boundName(3), "Crv1");
    // A refused name leaves an existing binding alone, so Crv1 would still be on the port after
    // navigating. Emptying the port first makes the null check below meaningful. The qualified
    // call goes to the base class without virtual dispatch.
    r.editor->AM_ViewControl::connectParameterPort(3, nullptr); // the editor's own override ignores port 3

    kcurvemod::DescriptorFields f;
    f.curveNameFormat = "%s%s%s%n%d";
    r.module.writeDescriptor(f);
    r.editor->navigate(1, false);
    EXPECT_EQ(r.bound(3), nullptr);
    EXPECT_TRUE(log.contains("curve name format refused"));

    // Every text field is ended inside its width: a field filled to the brim is cut, not overread.
    kcurvemod::Bytes d = kcurvemod::descriptorBytes();
    // The format occupies bytes 36 to 67 and the module name bytes 28 to 35, directly before it,
    // so an unended module name would run on into the format. Texts of 32 and 8 characters come
    // back as 31 and 7, the last byte of each field going to the terminator.
    kcurvemod::putText(d, 36, 32, std::string(32, 'W'));
    kcurvemod::putText(d, 28, 8, "CrvCrvCr");
    r.module.write("Crv", "CurveMD", d);
    EXPECT_EQ(std::strlen(r.editor->getDescriptor().curveNameFormat), 31u);
    EXPECT_EQ(std::strlen(r.editor->getDescriptor().curveModule), 7u);
}

TEST(AM_UnorderedSplineEditor, APositionsBlockLargerThanTheTableIsClampedToThirtyTwoEntries) {
    ktest::LogCapture log;
    kunoed::EditorRig r;
    // A descriptor that names a curve block (9328 bytes) as the positions parameter.
    kcurvemod::DescriptorFields f;
    f.positionsParameter = "Crv9";
    r.module.writeDescriptor(f);
    r.bindDescriptor();
    // Binding port 0 supplies the names; this tick binds port 1 to the named block and brings its
    // contents in.
    r.editor->timer();
    ASSERT_EQ(r.boundName(1), "Crv9");
    EXPECT_EQ(r.editor->getPositionCount(), 32);
    // An entry takes 8 bytes, so 9328 / 8 gives the 1166 entries in the message, while the table
    // has room for 32.
    EXPECT_TRUE(log.contains("holds 1166 entries, using 32"));
    // Navigating broadcasts the whole bound block, the 32 entries first.
    r.editor->navigate(1, true);
    const kcurvemod::Bytes block = r.module.read("Crv", "Crv9");
    // The block must still have the full size of a curve record, not the 256 bytes that 32 entries
    // fill.
    EXPECT_EQ(block.size(), sizeof(UnoSpline::Array));
}

TEST(AM_UnorderedSplineEditor, ATaggedBlockSmallerThanACurveRecordIsNotReadAsOne) {
    ktest::LogCapture log;
    kunoed::EditorRig r;
    kcurvemod::DescriptorFields f;
    f.guideModule = "Crv";
    // The guide module is set to Crv as well, so this name is found there and ports 1 and 5 share
    // one parameter. A positions write therefore reaches the guide port too.
    f.guide1 = "CrvPos"; // a 256-byte block where a 9328-byte curve belongs
    r.setUp({0.0f, 1.0f}, 0, f);
    ASSERT_EQ(r.boundName(5), "CrvPos");
    // The name is copied into a string because the guide's own storage is what the write might
    // change; a kept pointer would be compared with itself.
    const std::string before = r.editor->getGuide(0).name;
    kcurvemod::Bytes block = kcurvemod::usedPositions({0.0f, 1.0f}, 0);
    // Putting the curve tag over the first four bytes of slot 0 lets the block pass as a curve by
    // its tag, so only its size of 256 against 9328 bytes can get it refused.
    kcurvemod::putU32(block, 0, kcurvemod::kCurveTag);
    r.module.writePositions(block);
    EXPECT_TRUE(log.contains("Port 5 is too small for a curve"));
    EXPECT_EQ(r.editor->getGuide(0).name, before);
}
