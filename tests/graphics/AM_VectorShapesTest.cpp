// The eight vector shapes as the editor and the script see them: identity, parameters and their
// nudges with the readout, script lines written and read back, and script values held to range.
#include "graphics/AM_CaptionRect.h"
#include "graphics/AM_CellShape.h"
#include "graphics/AM_RoundRect.h"
#include "graphics/AM_ShapeCirc.h"
#include "graphics/AM_ShapeHexaRect.h"
#include "graphics/AM_ShapeRotateTri.h"
#include "graphics/AM_ShapeStar.h"
#include "graphics/AM_ShapeTickRing.h"
#include "graphics/ShapeTestSupport.h"
#include "graphics/SvgTestOwner.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace vectorshapestest {

using ktest::makeShape;
using ktest::scriptOf;

// Drives the eight vector shapes the way the editor and the script do, and compares fields,
// readouts and script text. ShapeOwner supplies colours, the running number and the readout
// records, and RecordingHost counts messages. Circ, star, rounded and captioned rect nudge
// parameters of their own, publish record 1 and send a changed message. The other four go by their
// property list, and the tick ring shows that this way publishes record 0 and sends none. For the
// round trips propertyLines turns script text into name, id and value, which readProperty puts
// into a fresh shape.
TEST(AM_VectorShapes, IdentityOfEachShape) {
    struct Row {
        const char* type;
        const char* namePrefix; // nullptr: the graphic's default "Shape n"
        int colours, params;
    };
    const Row rows[] = {{"circ", "Circ ", 9, 8},
                        {"rotate tri", nullptr, 1, 5},
                        {"tick ring", "Tick Ring ", 1, 10},
                        {"rounded rect", "Rounded Rect ", 2, 2},
                        {"captioned rect", "Captioned Rect ", 4, 3},
                        {"star shape", "Star Shape ", 2, 6},
                        {"hexarect", nullptr, 1, 1},
                        {"Cell Shape", nullptr, 1, 6}};
    ktest::ShapeOwner owner;
    for (const Row& row : rows) {
        // Taken before the shape is made, since the name carries the number that stood at that
        // moment.
        const int32_t number = owner.running;
        auto shape = makeShape(row.type, &owner);
        ASSERT_NE(shape, nullptr) << row.type;
        EXPECT_STREQ(shape->getTypeName(), row.type);
        EXPECT_EQ(shape->getKind(), AM_Graphic::kShape);
        const std::string expected = row.namePrefix ? row.namePrefix + std::to_string(number) : "";
        // Without a prefix the number is not checked, just the start of the name: rfind with
        // position 0 can match nowhere else.
        if (row.namePrefix)
            EXPECT_EQ(std::string(shape->getName()), expected) << row.type;
        else
            EXPECT_EQ(std::string(shape->getName()).rfind("Shape ", 0), 0u) << shape->getName();
        EXPECT_EQ(shape->getColourCount(), row.colours) << row.type;
        EXPECT_EQ(shape->getParamCount(), row.params) << row.type;
        EXPECT_EQ(shape->findParam("no such parameter"), -1) << row.type;
        // Finding each index again by its name also shows that no two parameters share a name.
        for (int i = 0; i < row.params; ++i)
            EXPECT_EQ(shape->findParam(shape->getParamName(i)), i) << row.type;
    }
}

TEST(AM_VectorShapes, DefaultsAndParameterNames) {
    ktest::ShapeOwner owner;
    AM_ShapeCirc circ(&owner, 0);
    // Two groups of four, minimum then maximum: start angle, arc, inner radius, outer radius. The
    // second value is the length of the arc and not an end angle, as the readout label minAngleArc
    // in the nudge test shows.
    const float circDefaults[] = {-135, 1, 0.4f, 0.4f, -135, 270, 0.45f, 0.45f};
    const char* circNames[] = {"AS0", "AE0", "RI0", "RO0", "AS1", "AE1", "RI1", "RO1"};
    for (int i = 0; i < 8; ++i) {
        EXPECT_FLOAT_EQ(circ.params[i], circDefaults[i]);
        EXPECT_STREQ(circ.getParamName(i), circNames[i]);
    }
    // Indices just past either end of the names give a fixed text.
    EXPECT_STREQ(circ.getParamName(8), "huh?");
    EXPECT_STREQ(circ.getParamName(-1), "huh?");
    EXPECT_FLOAT_EQ(circ.centreX, 0.5f);

    AM_ShapeTickRing ring(&owner, 0);
    const char* ringNames[] = {"minAngle",    "maxAngle",  "numTicks", "numDivs", "innerRadius",
                               "outerRadius", "tickWidth", "divWidth", "divLen",  "shape"};
    for (int i = 0; i < 10; ++i)
        EXPECT_STREQ(ring.getParamName(i), ringNames[i]);
    EXPECT_FLOAT_EQ(ring.maxAngle, 150.0f);
    AM_ShapeStar star(&owner, 0);
    AM_ViewProperty list[8];
    // The star keeps its values in its params array and lists no properties, so tests that read
    // fields through the list have to treat it apart.
    EXPECT_EQ(star.listProperties(list, 8), 0); // not even the graphic adjustments
    EXPECT_STREQ(star.getParamName(5), "outline");
    EXPECT_FLOAT_EQ(star.params[AM_ShapeStar::kNumEdges], 5.0f);
    AM_CaptionRect caption(&owner, 0);
    EXPECT_STREQ(caption.getParamName(2), "caption");
    EXPECT_FLOAT_EQ(caption.caption, 12.0f);
    AM_CellShape cells(&owner, 0);
    EXPECT_STREQ(cells.getParamName(5), "restart");
    // A fresh shape has restart at 1 and its reference at 0. This difference is why the line for
    // restart is written even when nothing was changed.
    EXPECT_FLOAT_EQ(cells.restart, 1.0f);
    EXPECT_FLOAT_EQ(cells.restartReference, 0.0f);
}

TEST(AM_VectorShapes, CircTakesTheDefaultCircColours) {
    ktest::ShapeOwner owner;
    // The colours are put into the owner first, because the shape looks them up by name while it
    // is constructed. Names count from 1 and slots from 0, so defaultCirc9 lands in slot 8, and a
    // name without a colour leaves its slot null.
    AM_Colour* first = owner.colour("defaultCirc1", 0xff0000ff);
    AM_Colour* ninth = owner.colour("defaultCirc9", 0x0000ffff);
    AM_ShapeCirc circ(&owner, 0);
    EXPECT_EQ(circ.getColour(0), first);
    for (int i = 1; i < 8; ++i)
        EXPECT_EQ(circ.getColour(i), nullptr) << i;
    EXPECT_EQ(circ.getColour(8), ninth);
}

// One nudge of a shape with its own parameters: the value, the readout record 1 and one changed
// notification.
struct NudgeCase {
    const char* type;
    int param;
    // start is stored directly, delta goes to nudgeParam, and expected is the value after it has
    // been held to its range.
    float start, delta, expected;
    const char* key;
    const char* text; // nullptr: not checked
};

// Stores without a range check, so a case can begin right at a limit. The order of the casts
// matters: AM_CaptionRect is also an AM_RoundRect, so index 2 has to be caught first or it would
// be written to radius, while indices 0 and 1 go on to the fields of the round rect.
void setOwnParam(AM_Shape& shape, int i, float v) {
    if (auto* c = dynamic_cast<AM_ShapeCirc*>(&shape))
        c->params[i] = v;
    else if (auto* s = dynamic_cast<AM_ShapeStar*>(&shape))
        s->params[i] = v;
    else if (auto* cr = dynamic_cast<AM_CaptionRect*>(&shape); cr && i == 2)
        cr->caption = v;
    else if (auto* r = dynamic_cast<AM_RoundRect*>(&shape))
        (i == 0 ? r->border : r->radius) = v;
}
// Keeps the cast order of setOwnParam, so both reach the same field; a shape of another type reads
// as 0.
float ownParam(AM_Shape& shape, int i) {
    if (auto* c = dynamic_cast<AM_ShapeCirc*>(&shape)) return c->params[i];
    if (auto* s = dynamic_cast<AM_ShapeStar*>(&shape)) return s->params[i];
    if (auto* cr = dynamic_cast<AM_CaptionRect*>(&shape); cr && i == 2) return cr->caption;
    if (auto* r = dynamic_cast<AM_RoundRect*>(&shape)) return i == 0 ? r->border : r->radius;
    return 0.0f;
}

TEST(AM_VectorShapes, OwnParametersNudgeWithinTheirRanges) {
    // A start angle is held at 360 (355 + 10 stops there) and an arc at 359 (350 + 20). The radii
    // hold each other: the inner cannot pass the outer, nor the outer go below the inner. The
    // outer one also stops at 0.499, which two decimals show as 0.50.
    const NudgeCase cases[] = {
        {"circ", 0, -135, 10, -125, "CircParam", "minAngleStart: -125.00"},
        {"circ", 0, 355, 10, 360, "CircParam", "minAngleStart: 360.00"},
        {"circ", 4, -355, -10, -360, "CircParam", "maxAngleStart: -360.00"},
        {"circ", 1, 350, 20, 359, "CircParam", "minAngleArc: 359.00"},
        {"circ", 5, -350, -20, -359, "CircParam", "maxAngleArc: -359.00"},
        {"circ", 2, 0.4f, 10, 0.4f, "CircParam", "minRadiusInner: 0.40"}, // held by the outer 0.4
        {"circ", 2, 0.4f, -30, 0.0f, "CircParam", nullptr},
        {"circ", 3, 0.4f, 10, 0.499f, "CircParam", "minRadiusOuter: 0.50"},
        {"circ", 3, 0.4f, -10, 0.4f, "CircParam", nullptr}, // held by the inner 0.4
        {"circ", 6, 0.45f, 5, 0.45f, "CircParam", "maxRadiusInner: 0.45"},
        {"rounded rect", 0, 0.1f, 30, 0.4f, "RRParam", "border: 0.40"},
        {"rounded rect", 1, 0.9f, 30, 1.0f, "RRParam", "radius: 1.00"},
        {"rounded rect", 1, 0.1f, -30, 0.0f, "RRParam", "radius: 0.00"},
        {"captioned rect", 2, 12, -20, 5, "RRParam", "caption: 5.00"},
        {"captioned rect", 2, 12, 200, 100, "RRParam", "caption: 100.00"},
        {"captioned rect", 0, 0.1f, 30, 0.4f, "RRParam", "border: 0.40"},
        {"star shape", 2, 5, 100, 23, "RRParam", "numEdges: 23.00"},
        {"star shape", 2, 5, -100, 3, "RRParam", "numEdges: 3.00"},
        {"star shape", 4, 0, 150, 100, "RRParam", "edgeBow: 100.00"},
        {"star shape", 3, 0, 60, 50, "RRParam", "cornerRadius: 50.00"},
    };
    for (const NudgeCase& c : cases) {
        // A fresh owner and host for each case, so that one published record and one message can
        // be counted exactly.
        ktest::ShapeOwner owner;
        ktest::RecordingHost host;
        auto shape = makeShape(c.type, &owner);
        shape->setHost(&host);
        setOwnParam(*shape, c.param, c.start);
        shape->nudgeParam(c.param, c.delta);
        const std::string what = std::string(c.type) + " #" + std::to_string(c.param);
        EXPECT_NEAR(ownParam(*shape, c.param), c.expected, 1e-5f) << what;
        EXPECT_EQ(owner.readouts[1].reference, shape.get()) << what;
        EXPECT_STREQ(owner.readouts[1].key, c.key) << what;
        if (c.text) {
            EXPECT_STREQ(owner.readouts[1].text, c.text) << what;
        }
        // One entry also in the cases where the value was already held and did not move.
        EXPECT_EQ(owner.published, std::vector<int>{1}) << what;
        EXPECT_EQ(host.count(AM_Graphic::kKindControls, AM_Graphic::kMsgGraphicChanged), 1) << what;
    }
}

TEST(AM_VectorShapes, AnIndexOutOfRangeChangesNothingButStillPublishes) {
    for (const char* type : {"circ", "rounded rect", "captioned rect", "star shape"}) {
        ktest::ShapeOwner owner;
        ktest::RecordingHost host;
        auto shape = makeShape(type, &owner);
        shape->setHost(&host);
        const std::string before = scriptOf(*shape);
        // Index 9 is past the longest list here, the eight of the circ, and -1 is before the
        // first. No value changes, but the readout and the message still follow, so an early
        // return for a bad index would fail this test.
        shape->nudgeParam(9, 5.0f);
        shape->nudgeParam(-1, 5.0f);
        EXPECT_EQ(scriptOf(*shape), before) << type;
        EXPECT_EQ(owner.published, (std::vector<int>{1, 1})) << type;
        EXPECT_EQ(host.count(AM_Graphic::kKindControls, AM_Graphic::kMsgGraphicChanged), 2) << type;
    }
}

TEST(AM_VectorShapes, InspectorShapesNudgeThroughTheBase) {
    ktest::ShapeOwner owner;
    ktest::RecordingHost host;
    AM_ShapeTickRing ring(&owner, 0);
    ring.setHost(&host);
    // The nudge of 200 is held at the maximum of 100. This way fills record 0, leaves its
    // reference null and sends no changed message, unlike the four shapes above.
    ring.nudgeParam(ring.findParam("numTicks"), 200.0f);
    EXPECT_FLOAT_EQ(ring.numTicks, 100.0f);
    EXPECT_STREQ(owner.readouts[0].key, "numTicks");
    EXPECT_EQ(owner.readouts[0].reference, nullptr);
    EXPECT_EQ(owner.published, std::vector<int>{0});
    EXPECT_EQ(host.count(AM_Graphic::kKindControls, AM_Graphic::kMsgGraphicChanged), 0);
    // No setHost comes before the nudges of these three shapes. hexOut stops at 50 and arrowAngle
    // at 1, while a nudge of 3 takes offset to 0.3.
    AM_ShapeHexaRect hexa(&owner, 0);
    hexa.nudgeParam(0, 70.0f);
    EXPECT_FLOAT_EQ(hexa.hexOut, 50.0f);
    AM_ShapeRotateTri tri(&owner, 0);
    tri.nudgeParam(tri.findParam("arrowAngle"), -100.0f);
    EXPECT_FLOAT_EQ(tri.arrowAngle, 1.0f);
    AM_CellShape cells(&owner, 0);
    cells.nudgeParam(cells.findParam("offset"), 3.0f);
    EXPECT_NEAR(cells.offset, 0.3f, 1e-6f);
}

// The id tells entries apart where one name stands for several, as with angles 0 to 3 or colour 0
// and 1.
struct Line {
    std::string name;
    int id = 0;
    std::string value;
};

// The GR_PROPERTY lines of the graphic: name, id and value of each.
std::vector<Line> propertyLines(const std::string& text, const std::string& graphic) {
    std::vector<Line> out;
    // Has to match the order and the single quotes of the written line exactly. A graphic with
    // another name gives no lines, so the tests name the shape before they write it.
    const std::string head = "GR_PROPERTY graphic='" + graphic + "' name='";
    // Returns the quoted text after key and moves at to its closing quote, so that the next search
    // goes on from there. Without the key at becomes npos and the text is empty.
    auto quoted = [&](std::size_t& at, const char* key) {
        at = text.find(key, at);
        if (at == std::string::npos) return std::string();
        at += std::strlen(key);
        const std::size_t end = text.find('\'', at);
        std::string v = text.substr(at, end - at);
        at = end;
        return v;
    };
    for (std::size_t at = text.find(head); at != std::string::npos; at = text.find(head, at)) {
        at += head.size();
        Line l;
        const std::size_t end = text.find('\'', at);
        l.name = text.substr(at, end - at);
        at = end;
        // The id is read before the value because the search only moves forwards. Text that is not
        // a number makes stoi throw.
        l.id = std::stoi(quoted(at, "id='"));
        l.value = quoted(at, "value='");
        out.push_back(l);
    }
    return out;
}

TEST(AM_VectorShapes, ScriptWrittenReadBackAndWrittenAgainIsTheSame) {
    for (const char* type : ktest::kShapeTypes) {
        // Both shapes share one owner, so the colour names resolve to the same objects and the
        // pointers can be compared at the end.
        ktest::ShapeOwner owner;
        owner.colour("Fill", 0x112233ff);
        owner.colour("Edge", 0x445566ff);
        auto shape = makeShape(type, &owner);
        // Both shapes get the same name, as default names carry a running number and would make
        // the two texts differ.
        shape->setName("original");
        shape->readProperty("colour", 0, "Fill");
        if (shape->getColourCount() > 1) shape->readProperty("colour", 1, "Edge");
        // Every parameter away from its default by a few nudges.
        for (int i = 0; i < shape->getParamCount(); ++i)
            shape->nudgeParam(i, i % 2 ? -3.0f : 2.0f);
        const std::string text = scriptOf(*shape);
        auto copy = makeShape(type, &owner);
        copy->setName("original");
        // Each GR_PROPERTY line into the fresh shape, as the script reader hands them over.
        int lines = 0;
        for (const Line& l : propertyLines(text, "original")) {
            copy->readProperty(l.name.c_str(), l.id, l.value.c_str());
            ++lines;
        }
        EXPECT_GT(lines, 3) << type;
        EXPECT_EQ(scriptOf(*copy), text) << type;
        EXPECT_EQ(copy->getColour(0), shape->getColour(0)) << type;
    }
}

TEST(AM_VectorShapes, WhichLinesEachShapeWrites) {
    ktest::ShapeOwner owner;
    AM_ShapeCirc circ(&owner, 0);
    circ.setName("c");
    const std::string c = scriptOf(circ);
    // Eight values share two names, so the id is needed to tell the four angles and the four radii
    // apart.
    for (int id = 0; id < 4; ++id) {
        EXPECT_NE(c.find("name='angles' id='" + std::to_string(id) + "'"), std::string::npos);
        EXPECT_NE(c.find("name='radius' id='" + std::to_string(id) + "'"), std::string::npos);
    }
    EXPECT_NE(c.find("\nGR_PROPERTY graphic='c' name='angles' id='0' value='-135.00'"), std::string::npos);
    EXPECT_NE(c.find("\nGR_PROPERTY graphic='c' name='radius' id='3' value='0.45'"), std::string::npos);
    AM_ShapeStar star(&owner, 0);
    star.setName("s");
    const std::string s = scriptOf(star);
    // In script the last parameter is called outlineWidth, while getParamName gives outline.
    for (const char* n : {"minAngle", "maxAngle", "numEdges", "cornerRadius", "edgeBow", "outlineWidth"})
        EXPECT_NE(s.find(std::string("name='") + n + "' id='0'"), std::string::npos) << n;
    EXPECT_EQ(s.find("Exposure"), std::string::npos);
    AM_CaptionRect caption(&owner, 0);
    caption.setName("r");
    const std::string r = scriptOf(caption);
    EXPECT_NE(r.find("\nGR_PROPERTY graphic='r' name='border' id='0' value='0.10'"), std::string::npos);
    EXPECT_NE(r.find("\nGR_PROPERTY graphic='r' name='caption' id='0' value='12.00'"), std::string::npos);
    // The inspector shapes write nothing of their own at their defaults.
    for (const char* type : {"rotate tri", "tick ring", "hexarect", "Cell Shape"}) {
        auto shape = makeShape(type, &owner);
        shape->setName("x");
        std::string text = scriptOf(*shape);
        // Lines before scalable belong to the graphic itself. After the cut, a further GR_PROPERTY
        // is a line that the shape added.
        const std::size_t graphicEnd = text.find("name='scalable'");
        ASSERT_NE(graphicEnd, std::string::npos);
        text = text.substr(graphicEnd);
        const bool writesOwn = text.find("GR_PROPERTY", 1) != std::string::npos;
        if (std::string(type) == "Cell Shape")
            EXPECT_NE(text.find("name='restart'"), std::string::npos) << "restart 1 differs from its rest, 0";
        else
            EXPECT_FALSE(writesOwn) << type << text;
    }
}

TEST(AM_VectorShapes, ValuesEqualToTheListedDefaultSurviveSaveAndLoad) {
    // A value equal to its listed default is not written; a fresh shape reading the lines back must
    // then hold that same value, so its construction value must be the listed default.
    for (const char* type : {"rotate tri", "tick ring", "Cell Shape"}) {
        ktest::ShapeOwner owner;
        auto shape = makeShape(type, &owner);
        shape->setName("original");
        AM_ViewProperty list[16];
        // The entries point into the shape, so writing through value below changes the shape
        // itself. The count is asserted because an empty list would let the loops pass without
        // checking anything.
        const int n = shape->listProperties(list, 16);
        ASSERT_GT(n, 0) << type;
        // restart is left out here and below: it is constructed as 1 but listed with 0, so it does
        // not follow the rule under test.
        for (int i = 0; i < n; ++i)
            if (std::string(list[i].name) != "restart")
                *static_cast<float*>(list[i].value) = list[i].defaultValue;
        const std::string text = scriptOf(*shape);
        auto copy = makeShape(type, &owner);
        copy->setName("original");
        for (const Line& l : propertyLines(text, "original"))
            copy->readProperty(l.name.c_str(), l.id, l.value.c_str());
        AM_ViewProperty read[16];
        // An equal count keeps read and list in step, since their entries are compared by index.
        ASSERT_EQ(copy->listProperties(read, 16), n) << type;
        for (int i = 0; i < n; ++i) {
            if (std::string(read[i].name) == "restart") continue;
            EXPECT_FLOAT_EQ(*static_cast<float*>(read[i].value), list[i].defaultValue)
                << type << " " << read[i].name;
        }
        EXPECT_EQ(scriptOf(*copy), text) << type;
        // The defaults were left out of the lines; a value off its default is written and read back.
        for (const Line& l : propertyLines(text, "original"))
            for (int i = 0; i < n; ++i) {
                if (std::string(list[i].name) == "restart") continue;
                EXPECT_NE(l.name, list[i].name) << type << ": a default was written";
            }
        // Another value inside the property's range: its maximum, or its minimum at a default maximum.
        const auto other = [](const AM_ViewProperty& p) {
            // For a property whose range is wider than one value the result differs from the
            // default, so its line has to be written.
            return p.defaultValue != p.maximum ? p.maximum : p.minimum;
        };
        for (int i = 0; i < n; ++i)
            if (std::string(list[i].name) != "restart") *static_cast<float*>(list[i].value) = other(list[i]);
        // A third shape, again at its construction values, so that a moved value can only have
        // come from the lines.
        auto moved = makeShape(type, &owner);
        moved->setName("original");
        const std::string movedText = scriptOf(*shape);
        for (const Line& l : propertyLines(movedText, "original"))
            moved->readProperty(l.name.c_str(), l.id, l.value.c_str());
        AM_ViewProperty back[16];
        ASSERT_EQ(moved->listProperties(back, 16), n) << type;
        for (int i = 0; i < n; ++i) {
            if (std::string(back[i].name) == "restart") continue;
            EXPECT_FLOAT_EQ(*static_cast<float*>(back[i].value), other(list[i]))
                << type << " " << back[i].name;
        }
    }
}

TEST(AM_VectorShapes, AnglesAndRadiusIdsOutsideZeroToThreeAreIgnored) {
    ktest::ShapeOwner owner;
    AM_ShapeCirc circ(&owner, 0);
    const std::string before = scriptOf(circ);
    circ.readProperty("angles", 4, "10");
    circ.readProperty("radius", -1, "0.2");
    circ.readProperty("angles", 7, "10");
    EXPECT_EQ(scriptOf(circ), before);
    // The minimum pair has the lower ids: angles 3 is the maximum arc and radius 2 the maximum
    // inner radius.
    circ.readProperty("angles", 3, "90");
    circ.readProperty("radius", 2, "0.25");
    EXPECT_FLOAT_EQ(circ.params[AM_ShapeCirc::kMaxAngleArc], 90.0f);
    EXPECT_FLOAT_EQ(circ.params[AM_ShapeCirc::kMaxRadiusInner], 0.25f);
}

TEST(AM_VectorShapes, ScriptValuesAreHeldToTheirRanges) {
    struct Case {
        const char* type;
        const char* property;
        const char* value;
        const char* param; // findParam name
        float expected;
    };
    // 1 with 400 zeros is past the largest double, about 1.8e308. Such a value is dropped and not
    // held to the limit: numEdges stays at 5, where clamping would give 23. Both strings have to
    // outlive cases, whose entries keep pointers into them.
    const std::string huge = "1" + std::string(400, '0');
    const std::string minusHuge = "-" + huge;
    const Case cases[] = {
        {"star shape", "numEdges", "1000", "numEdges", 23},
        {"star shape", "numEdges", "-4", "numEdges", 3},
        {"star shape", "cornerRadius", "80", "cornerRadius", 50},
        {"star shape", "edgeBow", "1000000000", "edgeBow", 100},
        {"star shape", "outlineWidth", "-2", "outline", 0},
        {"star shape", "numEdges", huge.c_str(), "numEdges", 5}, // overflows to infinity: the default stays
        {"star shape", "edgeBow", minusHuge.c_str(), "edgeBow", 0},
        {"tick ring", "numTicks", "100000", "numTicks", 100},
        {"tick ring", "numTicks", "1", "numTicks", 2},
        {"tick ring", "numDivs", "50", "numDivs", 10},
        {"tick ring", "numDivs", huge.c_str(), "numDivs", 0},
        {"Cell Shape", "radius1", "500", "radius1", 50},
        {"Cell Shape", "radius2", "0", "radius2", 1},
        {"Cell Shape", "radius2", minusHuge.c_str(), "radius2", 20},
        {"hexarect", "hexOut", "90", "hexOut", 50},
    };
    for (const Case& c : cases) {
        ktest::ShapeOwner owner;
        auto shape = makeShape(c.type, &owner);
        shape->readProperty(c.property, 0, c.value);
        const int i = shape->findParam(c.param);
        ASSERT_GE(i, 0) << c.param;
        float v = 0.0f;
        // The star lists no properties, so its value comes from params. For the others the index
        // from findParam is used in the property list, which needs both to have the same order.
        if (auto* star = dynamic_cast<AM_ShapeStar*>(shape.get())) {
            v = star->params[i];
        } else {
            AM_ViewProperty list[16];
            shape->listProperties(list, 16);
            v = *static_cast<float*>(list[i].value);
        }
        EXPECT_FLOAT_EQ(v, c.expected) << c.type << " " << c.property << "=" << c.value;
    }
}

} // namespace vectorshapestest
