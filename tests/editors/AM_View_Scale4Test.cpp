// The key and velocity scale editor over a 16-byte scale parameter: the default record, point
// bytes kept in 0..127 and the block round-trip, dragging and reordering points, the drag limits,
// the hints with their note names, the "secondary" entry with its PROPERTY line, and pixels.
#include "editors/AM_View_Scale4.h"

#include "StepEditorRig.h"
#include "gui/AM_ViewBuiltInTypes.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using kstep::rgbAt;

namespace {

// Each test drives a real editor connected to a real parameter through mouse, menu and property
// calls, then compares two copies of the record: the editor's own, read through getCurves(), and
// the engine's, read through held(). setRecord() feeds the engine side and thereby the editor.
// point(), inputs() and outputs() follow whichever scale the editor currently shows, so a test
// must choose the scale before asking for positions or values. Mouse positions are taken from
// point(), which keeps the tests independent of hand-computed coordinates.
class Scale4 : public testing::Test {
protected:
    kstep::EditorRig r;
    AM_View_Scale4* c = r.addScale({0, 0, 132, 68}); // area (5, 5, 122, 58)

    void SetUp() override { c->connectParameterPort(0, r.rig.param("KSc", "Scal")); }
    // Copies the bytes out of the engine's parameter value, so a match with getCurves() shows that
    // an edit really reached the engine and did not stay in the editor.
    ScaleCurves held() {
        ScaleCurves out;
        std::memcpy(&out, r.rig.vi.getParameterValue(r.id("KSc", "Scal")), sizeof out);
        return out;
    }
    void setRecord(const ScaleCurves& record) { r.rig.vi.view_setParameter(r.id("KSc", "Scal"), &record); }
    AM_View_Scale4::ScalePoint point(int i) {
        const ScaleCurves& k = c->getCurves();
        return c->showsVelocity() ? c->velocityPoint(k.velX, k.velY, i) : c->keyPoint(k.keyX, k.keyY, i);
    }
    // Unpacks the four x bytes in point order. Point 0 is the most significant byte: 0x30405060
    // gives 48, 64, 80, 96.
    std::vector<int> inputs() {
        const ScaleCurves& k = c->getCurves();
        const std::uint32_t w = c->showsVelocity() ? k.velX : k.keyX;
        return {ScaleCurves::pointOf(w, 0), ScaleCurves::pointOf(w, 1), ScaleCurves::pointOf(w, 2),
                ScaleCurves::pointOf(w, 3)};
    }
    std::vector<int> outputs() {
        const ScaleCurves& k = c->getCurves();
        const std::uint32_t w = c->showsVelocity() ? k.velY : k.keyY;
        return {ScaleCurves::pointOf(w, 0), ScaleCurves::pointOf(w, 1), ScaleCurves::pointOf(w, 2),
                ScaleCurves::pointOf(w, 3)};
    }
    // The mask picks the top bit of each of the four packed bytes, so one test per word tells
    // whether any point exceeds 127.
    static bool inRange(const ScaleCurves& k) {
        for (std::uint32_t w : {k.keyX, k.keyY, k.velX, k.velY})
            if (w & 0x80808080u) return false;
        return true;
    }
};

} // namespace

TEST_F(Scale4, TheDefaultRecordIsFlatAt127WithInputs48To96OnBothScales) {
    EXPECT_EQ(std::string(c->getTypeName()), "Scale4");
    int listed = 0;
    for (const AM_ViewBuiltInType& type : AM_viewBuiltInTypes())
        if (std::string(type.name) == "Scale4") listed += type.width == 132.0f && type.height == 68.0f;
    EXPECT_EQ(listed, 1);
    EXPECT_EQ(c->getCurves().keyX, 0x30405060u);
    EXPECT_EQ(c->getCurves().velY, 0x7f7f7f7fu);
    for (bool velocity : {false, true}) {
        c->setShowVelocity(velocity);
        EXPECT_EQ(inputs(), (std::vector<int>{48, 64, 80, 96}));
        EXPECT_EQ(outputs(), (std::vector<int>{127, 127, 127, 127}));
        // Output 127 is the maximum and lies on the top edge of the area, y = 5.
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(point(i).y, 5.0f);
    }
    // Key 48 is 28 keys above 20, so x is 5 + 28/90 * 122, about 42.96. The velocity scale below
    // starts at 0 and spans 127, which puts the same input at about 51.1.
    EXPECT_FLOAT_EQ(c->keyPoint(0x30405060u, 0x7f7f7f7fu, 0).x, 5.0f + 28.0f / 90.0f * 122.0f)
        << "keys 20..110 span the width";
    EXPECT_FLOAT_EQ(c->velocityPoint(0x30405060u, 0x7f7f7f7fu, 0).x, 5.0f + 48.0f / 127.0f * 122.0f);
}

TEST_F(Scale4, ArrivingBytesKeepToSevenBitsAndTheBlockRoundTrips) {
    ScaleCurves damaged;
    // The top bit is dropped byte by byte, not clamped: FF becomes 7F, 80 becomes 00, 10 stays and
    // A0 becomes 20.
    damaged.keyX = 0xFF8010A0u, damaged.keyY = 0x80808080u;
    setRecord(damaged);
    EXPECT_TRUE(inRange(c->getCurves()));
    EXPECT_EQ(c->getCurves().keyX, 0x7F001020u);

    setRecord(ScaleCurves{});
    const AM_View_Scale4::ScalePoint p = point(1);
    c->mouseDown(p.x, p.y, 0);
    // Ten units right are about 7 keys, which leaves the point short of its neighbour at 80, so it
    // keeps index 1. Twenty units down lower the output by roughly 44.
    c->mouseDrag(p.x + 10, p.y + 20, 0);
    c->mouseUp(p.x + 10, p.y + 20, 0);
    const ScaleCurves engine = held();
    EXPECT_EQ(std::memcmp(&engine, &c->getCurves(), sizeof engine), 0);
    EXPECT_TRUE(inRange(engine));
    EXPECT_LT(ScaleCurves::pointOf(engine.keyY, 1), 127);
}

TEST_F(Scale4, DraggingTheSecondKeyPointPastTheThirdExchangesThem) {
    // The four key outputs differ (16, 32, 48, 64), so the output tells which point ended up at
    // which index.
    setRecord(ScaleCurves{0x30405060u, 0x10203040u, 0x30405060u, 0x7f7f7f7fu});
    const AM_View_Scale4::ScalePoint second = point(1), third = point(2);
    c->mouseDown(second.x, second.y, 0);
    // Twelve units beyond the third point are about 9 keys, so the target lies near key 89,
    // between 80 and the last point at 96. The unchanged y keeps the output at 0x20.
    c->mouseDrag(third.x + 12, second.y, 0);
    EXPECT_EQ(c->getDragPoint(), 2) << "the dragged values continue as the third point";
    EXPECT_EQ(inputs()[1], 80);
    EXPECT_EQ(outputs()[1], 0x30) << "the previous third point became the second";
    EXPECT_GT(inputs()[2], 80);
    EXPECT_EQ(outputs()[2], 0x20);
    // Index 1 now holds the former third point at key 80. Going 30 units left of it, about 22
    // keys, lands near 58, still above the first point at 48, so exactly one exchange is undone.
    const AM_View_Scale4::ScalePoint back = point(1);
    c->mouseDrag(back.x - 30, second.y, 0);
    EXPECT_EQ(c->getDragPoint(), 1) << "and back";
    EXPECT_EQ(inputs()[2], 80);
}

TEST_F(Scale4, AKeyPointDraggedToTheFarRightGets109AndIsDrawnLeftOfTheEdge) {
    const AM_View_Scale4::ScalePoint last = point(3);
    c->mouseDown(last.x, last.y, 0);
    // The drag goes far outside the control on both axes, so both values stop at their limits.
    c->mouseDrag(last.x + 400, last.y + 400, 0);
    EXPECT_EQ(inputs()[3], 109);
    EXPECT_EQ(outputs()[3], 0);
    // Key 109 is drawn at 5 + 89/90 * 122, about 125.6, just inside the right edge at 127.
    EXPECT_LT(point(3).x, 5.0f + 122.0f);
    EXPECT_GT(point(3).x, 5.0f + 122.0f - 2.0f);
    c->setShowVelocity(true);
    c->mouseDown(point(0).x, point(0).y, 0);
    c->mouseDrag(point(0).x - 400, point(0).y, 0);
    EXPECT_EQ(inputs()[0], 0) << "velocities reach 0";
}

TEST_F(Scale4, APressFartherThanSevenUnitsStartsNoDrag) {
    const AM_View_Scale4::ScalePoint p = point(0);
    // The points are 16 keys, about 21.7 units, apart, so no neighbour is close enough to catch
    // this press instead.
    c->mouseDown(p.x, p.y + 7.5f, 0);
    EXPECT_EQ(c->getDragPoint(), -1);
    c->mouseDrag(p.x + 40, p.y + 40, 0);
    EXPECT_EQ(c->getCurves().keyY, 0x7f7f7f7fu);
    c->mouseDown(p.x, p.y + 6.9f, 0);
    EXPECT_EQ(c->getDragPoint(), 0);
}

TEST_F(Scale4, HintsNameTheKeyOrTheVelocity) {
    struct Case {
        bool velocity;
        int input, output;
        const char *title, *text;
    };
    const Case cases[] = {{false, 37, 100, "Key Scale", "C#2 -> 100"},
                          {false, 21, 5, "Key Scale", "A0 -> 5"},
                          {false, 60, 127, "Key Scale", "C4 -> 127"},
                          {true, 64, 127, "Velocity Scale", "Vel64 -> 127"}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        ScaleCurves record;
        // The first input is 16 here, not 48, so that replacing the second with 21 or 37 still
        // leaves the inputs in ascending order.
        const std::uint32_t xs = ScaleCurves::withPoint(0x10405060u, 1, k.input);
        const std::uint32_t ys = ScaleCurves::withPoint(0x7f7f7f7fu, 1, k.output);
        if (k.velocity)
            record.velX = xs, record.velY = ys;
        else
            record.keyX = xs, record.keyY = ys;
        setRecord(record);
        c->setShowVelocity(k.velocity);
        // Leaving and moving elsewhere first makes the move onto point 1 a fresh one in each case,
        // so a hint left by the previous case cannot satisfy the checks.
        c->mouseExited();
        c->mouseMoved(0, 0);
        c->mouseMoved(point(1).x + 1, point(1).y + 1);
        EXPECT_EQ(c->getHoverPoint(), 1);
        EXPECT_EQ(r.readout().key, std::string(k.title));
        EXPECT_EQ(r.readout().text, std::string(k.text));
        EXPECT_EQ(r.readout().reference, r.rig.vi.getModuleRecord(r.rig.param("KSc", "Scal")->moduleIndex));
    }
    c->setShowVelocity(false);
    // The last case changed only the velocity words, so the key scale is back at its defaults and
    // the third point is key 80 with output 127.
    const AM_View_Scale4::ScalePoint p = point(2);
    c->mouseDown(p.x, p.y, 0);
    EXPECT_EQ(r.readout().text, std::string("G#5 -> 127")) << "the press shows the dragged point (key 80)";
}

TEST_F(Scale4, SecondaryFlipsToTheVelocityScaleAndIsWrittenAndReadBack) {
    r.rig.viewMan.editMode = true;
    c->buildEditMenu(10, 10, true);
    const kvc::MenuItem* secondary = r.rig.viewMan.item("secondary");
    ASSERT_NE(secondary, nullptr);
    EXPECT_EQ(secondary->id, (1u << 16) | 5u);
    EXPECT_EQ(secondary->flags, 0x20000u);
    EXPECT_EQ(r.rig.viewMan.menusShown, 1);
    EXPECT_TRUE(c->handleEditCommand(0, 0, AM_ViewControl::kEditMenuContext, true, secondary->id, nullptr));
    EXPECT_TRUE(c->showsVelocity());
    // The flags are read from a newly built menu; the added bit 0x40000 marks the entry as ticked.
    c->buildEditMenu(10, 10, true);
    EXPECT_EQ(r.rig.viewMan.item("secondary")->flags, 0x60000u);

    ktest::TempDir dir;
    const auto path = dir.path() / "line.txt";
    std::FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    c->writeControlLine(f);
    // The file must be closed before it is read back, because buffered output may not have reached
    // it yet.
    std::fclose(f);
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("\nPROPERTY control='" + std::string(c->getName()) +
                              "' name='scaleVal' id='0' value='YES'"),
              std::string::npos)
        << text.str();

    // A second control that starts on the key scale shows that the property alone makes the
    // switch.
    AM_View_Scale4* fresh = r.addScale();
    EXPECT_FALSE(fresh->showsVelocity());
    fresh->readProperty("scaleVal", 0, "YES");
    EXPECT_TRUE(fresh->showsVelocity());
}

TEST_F(Scale4, PaintsTheFilledCurveFlatBeyondItsEndPoints) {
    r.colourAll(c);
    ScaleCurves record;
    record.keyY = 0x40404040u; // flat at 64: y = 5 + 58 * 63 / 127
    setRecord(record);
    AM_AGG_Context context(132, 68);
    context.clear();
    c->paint(context);
    // The first point is at x of about 43 and the last, key 96, at about 108. Both probes lie
    // outside that span and below the curve at y of about 33.8.
    EXPECT_EQ(rgbAt(context, 8, 50), kstep::kFillRGB) << "left of the first point";
    EXPECT_EQ(rgbAt(context, 124, 50), kstep::kFillRGB) << "right of the last point";
    EXPECT_EQ(rgbAt(context, 60, 15), kstep::kBackgroundRGB) << "above the curve";
}
