// The shape base: kind and slots, colour lines by name, the colour-changed message, the inspector
// parameters (names, nudges, the readout) and the cached property list outliving no shape.
#include "graphics/AM_Shape.h"

#include "graphics/SvgTestOwner.h"
#include "support/TempDir.h"

#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <new>
#include <sstream>
#include <string>

namespace shapetest {

// The smallest concrete shape with parameters to inspect. Each listed property carries the address
// of a member, so a nudge through the list writes straight into width or count, and a list is
// usable only while its shape lives.
class TwoParamShape : public AM_Shape {
public:
    explicit TwoParamShape(AM_IViewMan* owner, float first = 5.0f) : AM_Shape(owner, 0), width(first) {}
    int getColourCount() const override { return 3; }
    void drawFrame(AM_Context&, const AM_Rect&, float, float, float, AM_Colour*, AM_Colour*) override {}
    int listProperties(AM_ViewProperty* out, int capacity) override {
        // The position in this array is the parameter index the tests use: width is 0, count is 1.
        // For width the numbers give the range 1 to 10, a default of 5 and a step of 0.5.
        const AM_ViewProperty own[] = {AM_ViewProperty::makeFloat("width", &width, 1, 10, 5, 0.5f),
                                       AM_ViewProperty::makeInt("count", &count, 0, 9, 2)};
        int n = 0;
        // Entries past the capacity are dropped, and the result counts what was written, not what
        // exists: a capacity of 1 yields width alone and returns 1.
        for (const AM_ViewProperty& p : own)
            if (n < capacity) out[n++] = p;
        return n;
    }
    float width;
    int32_t count = 2;
};

// Another layout: its float sits at a different offset from the shape's start.
class OtherShape : public AM_Shape {
public:
    explicit OtherShape(AM_IViewMan* owner) : AM_Shape(owner, 0) {}
    int getColourCount() const override { return 1; }
    void drawFrame(AM_Context&, const AM_Rect&, float, float, float, AM_Colour*, AM_Colour*) override {}
    int listProperties(AM_ViewProperty* out, int capacity) override {
        if (capacity < 1) return 0;
        out[0] = AM_ViewProperty::makeFloat("depth", &depth, 0, 100, 0, 1);
        return 1;
    }
    // Pushes depth well past the place where TwoParamShape keeps width. A nudge through a list
    // left over from that class would land in these bytes and leave depth at 0.
    char padding[40] = {};
    float depth = 0.0f;
};

TEST(AM_Shape, StartsAsAShapeWithEmptySlots) {
    ktest::ShapeOwner owner;
    TwoParamShape shape(&owner);
    EXPECT_NE(shape.getStateWord() & AM_Shape::kKindShape, 0u);
    EXPECT_EQ(shape.getKind(), AM_Graphic::kShape);
    for (int i = 0; i < AM_Shape::kColourSlots; ++i)
        EXPECT_EQ(shape.getColour(i), nullptr);
    EXPECT_EQ(shape.getColour(16), nullptr);
    char name[AM_Shape::kColourNameSize];
    shape.getColourName(2, name, sizeof name);
    EXPECT_STREQ(name, "Colour 2");
    // TwoParamShape does not override makeOutline, so this reaches the inherited one, which must
    // report no points and cope with a null buffer of capacity 0.
    EXPECT_EQ(shape.makeOutline(nullptr, {0, 0, 10, 10}, 0.5f, 0, 0), 0);
}

TEST(AM_Shape, ParametersComeFromTheInspectorList) {
    ktest::ShapeOwner owner;
    TwoParamShape shape(&owner);
    EXPECT_EQ(shape.getParamCount(), 2);
    EXPECT_STREQ(shape.getParamName(0), "width");
    // Index 2 is one past count. A bad index yields the text "none" rather than null, so callers
    // can use the name unchecked.
    EXPECT_STREQ(shape.getParamName(2), "none");
    EXPECT_STREQ(shape.getParamName(-1), "none");
    EXPECT_EQ(shape.findParam("count"), 1);
    EXPECT_EQ(shape.findParam("nothing"), -1);
    // The amount counts steps, not units: 5 + 3 * 0.5 = 6.5.
    shape.nudgeParam(0, 3.0f);
    EXPECT_FLOAT_EQ(shape.width, 6.5f);
    EXPECT_STREQ(owner.readouts[0].key, "width");
    EXPECT_STREQ(owner.readouts[0].text, "6.50"); // the framework's "%f"
    EXPECT_EQ(owner.published, std::vector<int>{0});
    // Unclamped this would be 6.5 + 100 * 0.5 = 56.5; the maximum of 10 holds it, and the nudge is
    // still published.
    shape.nudgeParam(0, 100.0f);
    EXPECT_FLOAT_EQ(shape.width, 10.0f);
    shape.nudgeParam(1, 1.0f); // not a float: left alone
    shape.nudgeParam(5, 1.0f);
    EXPECT_EQ(shape.count, 2);
    // Two entries for the two width nudges: the refused ones on the integer and on the missing
    // index publish nothing.
    EXPECT_EQ(owner.published.size(), 2u);
}

TEST(AM_Shape, ColourLinesSetSlotsByName) {
    ktest::ShapeOwner owner;
    AM_Colour* red = owner.colour("Signal Red", 0xff0000ff);
    TwoParamShape shape(&owner);
    shape.setName("dial");
    const std::vector<std::tuple<int, const char*, bool>> cases = {{0, "Signal Red", true},
                                                                   {2, "Signal Red", true},
                                                                   {1, "Unknown", false},
                                                                   {16, "Signal Red", false},
                                                                   {-1, "Signal Red", false}};
    for (const auto& [id, value, set] : cases) {
        shape.readProperty("colour", id, value);
        // Ids outside the slots only have to be survived, so nothing is read back for them.
        if (id >= 0 && id < AM_Shape::kColourSlots) {
            EXPECT_EQ(shape.getColour(id), set ? red : nullptr) << id;
        }
    }
    shape.readProperty("width", 0, "40"); // the graphic base still reads its own
    EXPECT_FLOAT_EQ(shape.getWidth(), 40.0f);
    ktest::TempDir dir;
    const auto path = dir.path() / "shape.txt";
    std::FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    shape.writeGraphicLines(f);
    // Closing flushes the buffered text; the stream below could otherwise read an incomplete file.
    std::fclose(f);
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    const std::string text = s.str();
    EXPECT_NE(text.find("\nGR_PROPERTY graphic='dial' name='colour' id='0' value='Signal Red'"),
              std::string::npos);
    EXPECT_NE(text.find("\nGR_PROPERTY graphic='dial' name='colour' id='2' value='Signal Red'"),
              std::string::npos);
    // Slot 1 stayed empty because its colour name was not found, and an empty slot writes no line.
    EXPECT_EQ(text.find("id='1' value="), std::string::npos);
    TwoParamShape back(&owner);
    back.readProperty("colour", 2, "Signal Red");
    EXPECT_EQ(back.getColour(2), red);
}

TEST(AM_Shape, ChangedColourInASlotNotifiesOnce) {
    ktest::ShapeOwner owner;
    AM_Colour* red = owner.colour("red", 0xff0000ff);
    AM_Colour* other = owner.colour("other", 0x00ff00ff);
    ktest::RecordingHost host;
    TwoParamShape shape(&owner);
    shape.setHost(&host);
    shape.setColour(0, red);
    // The same colour sits in two slots, so one message matches twice and must still notify the
    // host just once.
    shape.setColour(1, red);
    shape.setColour(5, other); // beyond the three slots in use
    shape.receiveMessage(nullptr, AM_Shape::kMsgColourChanged, 0, red);
    EXPECT_EQ(host.count(AM_Graphic::kKindControls, AM_Graphic::kMsgGraphicChanged), 1);
    shape.receiveMessage(nullptr, AM_Shape::kMsgColourChanged, 0, other);
    // Slot 2 is in use but empty, so it holds null; a bare pointer comparison would take this null
    // for a match.
    shape.receiveMessage(nullptr, AM_Shape::kMsgColourChanged, 0, nullptr);
    EXPECT_EQ(host.count(AM_Graphic::kKindControls, AM_Graphic::kMsgGraphicChanged), 1);
}

TEST(AM_Shape, CachedParametersNeverOutliveTheirShape) {
    ktest::ShapeOwner owner;
    // Both shapes in one place, so the second has the first's address.
    alignas(std::max_align_t) unsigned char storage[sizeof(OtherShape) + sizeof(TwoParamShape)];
    auto* first = new (storage) TwoParamShape(&owner, 5.0f);
    EXPECT_EQ(first->getParamCount(), 2);
    // Placement new needs the destructor called by hand, and it must run before the storage is
    // reused.
    first->~TwoParamShape();
    auto* second = new (storage) OtherShape(&owner);
    // A list kept for this address from the first shape would give 2 here, and "width" as the
    // first name.
    EXPECT_EQ(second->getParamCount(), 1);
    EXPECT_STREQ(second->getParamName(0), "depth");
    second->nudgeParam(0, 7.0f);
    EXPECT_FLOAT_EQ(second->depth, 7.0f);
    second->~OtherShape();
}

} // namespace shapetest
