// Frame strips: which frame a value shows, the turned blend of "_rot" strips, the cross-fading
// "_LED" graphic (in real pixels), frame order by name and the name markers.
#include "graphics/AM_MultiFrameGraphic.h"

#include "graphics/AM_AGG_Graphic.h"
#include "graphics/AM_Colour.h"
#include "graphics/GraphicOwner.h"
#include "support/LogCapture.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace multiframetest {

// Checks which frames a strip draws by giving it recording frames in place of images. strip.draw()
// chooses one or two frames and calls draw() or drawFrame() on them, and each call appends a Drawn
// entry to a vector shared by all frames of the test. That vector is held by reference, so it is
// declared before the strip and outlives it, and it must be cleared between draws that are checked
// separately. The LED test uses real PNG frames instead and reads the blended pixels.
struct Drawn {
    std::string frame;
    float value, degrees, opacity;
    // True when the frame was reached through draw(). Degrees and opacity are then the fixed
    // values 0 and 1, since draw() receives neither.
    bool plain;
};

class RecordingFrame : public AM_Graphic {
public:
    RecordingFrame(AM_IViewMan* owner, const std::string& name, std::vector<Drawn>& log)
        : AM_Graphic(owner, 0), log(log) {
        setName(name);
    }
    void draw(AM_Context&, const AM_Rect&, float value) override {
        log.push_back({getName(), value, 0.0f, 1.0f, true});
    }
    void drawFrame(AM_Context&, const AM_Rect&, float value, float degrees, float opacity) override {
        log.push_back({getName(), value, degrees, opacity, false});
    }
    std::vector<Drawn>& log;
};

// The zero keeps byte order equal to number order: without it "f10" would sort before "f2". This
// holds up to 99, as "f100" would sort before "f11".
std::string frameName(int i) {
    return (i < 10 ? "f0" : "f") + std::to_string(i);
}

void addFrames(ktest::GraphicOwner& owner, AM_MultiFrameGraphic& strip, int count, std::vector<Drawn>& log) {
    // Added in reverse: the strip sorts them.
    for (int i = count - 1; i >= 0; --i)
        strip.addChild(new RecordingFrame(&owner, frameName(i), log));
}

TEST(AM_MultiFrameGraphic, ValuePicksTheNearestFrame) {
    ktest::GraphicOwner owner;
    std::vector<Drawn> log;
    AM_MultiFrameGraphic strip(&owner);
    strip.setName("film");
    addFrames(owner, strip, 61, log);
    ASSERT_EQ(strip.getFrameCount(), 61);
    AM_AGG_Context c(4, 4);
    // With 61 frames the position is value * 60, rounded to the nearest frame: 0.508 gives 30.48
    // and frame 30, 0.509 gives 30.54 and frame 31.
    const std::vector<std::pair<float, std::string>> cases = {
        {0.5f, "f30"}, {0.508f, "f30"}, {0.509f, "f31"}, {0.0f, "f00"}, {1.0f, "f60"}};
    for (const auto& [value, frame] : cases) {
        log.clear();
        strip.draw(c, {0, 0, 4, 4}, value);
        ASSERT_EQ(log.size(), 1u) << value;
        EXPECT_EQ(log[0].frame, frame) << value;
        EXPECT_TRUE(log[0].plain);
        // The chosen frame receives the strip's value unchanged, not a remainder within the frame.
        EXPECT_FLOAT_EQ(log[0].value, value);
    }
}

TEST(AM_MultiFrameGraphic, RotStripBlendsTwoFramesTurnedBetweenThem) {
    ktest::GraphicOwner owner;
    std::vector<Drawn> log;
    AM_MultiFrameGraphic strip(&owner);
    strip.setName("knob_rot300");
    EXPECT_FLOAT_EQ(strip.getRotationSpan(), 300.0f);
    addFrames(owner, strip, 31, log);
    AM_AGG_Context c(4, 4);
    // 31 frames over 300 degrees are 10 degrees apart. 0.25 * 30 = 7.5 lies half way between
    // frames 7 and 8, so each is turned by 5 degrees towards the middle. Frame 7 goes first at
    // full opacity and frame 8 covers it at the fraction, 0.5.
    strip.draw(c, {0, 0, 4, 4}, 0.25f);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].frame, "f07");
    EXPECT_FLOAT_EQ(log[0].degrees, -5.0f);
    EXPECT_FLOAT_EQ(log[0].opacity, 1.0f);
    EXPECT_EQ(log[1].frame, "f08");
    EXPECT_FLOAT_EQ(log[1].degrees, 5.0f);
    EXPECT_FLOAT_EQ(log[1].opacity, 0.5f);

    log.clear();
    // The value falls exactly on the last frame, which has no successor to blend with, so a single
    // plain draw is expected.
    strip.draw(c, {0, 0, 4, 4}, 1.0f);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].frame, "f30");
    EXPECT_TRUE(log[0].plain);
}

TEST(AM_MultiFrameGraphic, LedCrossFadesItsFramesInThePixels) {
    ktest::GraphicOwner owner;
    AM_MultiFrameGraphic led(&owner);
    led.setName("lamp_LED");
    ASSERT_TRUE(led.isLED());
    // The names decide the order: "a-red.png" sorts first and becomes frame 0, the one shown at
    // LED value 0.
    led.addChild(new AM_AGG_Graphic(&owner, ktest::pngFixture("frame-red.png"), "a-red.png", 0));
    led.addChild(new AM_AGG_Graphic(&owner, ktest::pngFixture("frame-blue.png"), "b-blue.png", 0));
    led.addUser();
    EXPECT_EQ(led.getWidth(), 4.0f);

    struct Case {
        float ledValue, drawValue;
        int red, blue, alpha;
    };
    // Frame 0 at opacity 0.8 (red 204), then frame 1 at 0.2 over it: red 204 * 0.8, blue 255 * 0.2.
    for (const Case& k :
         {Case{0.25f, 0.8f, 163, 51, 214}, Case{0.0f, 0.8f, 204, 0, 204}, Case{1.0f, 1.0f, 0, 255, 255}}) {
        // setValue() sets the mix between the two frames, while the value passed to draw() acts as
        // brightness. For 0.25 and 0.8 the second frame's opacity is 0.25 * 0.8 = 0.2.
        led.setValue(k.ledValue);
        EXPECT_FLOAT_EQ(led.getLEDValue(), k.ledValue);
        AM_AGG_Context c(4, 4);
        led.draw(c, {0, 0, 4, 4}, k.drawValue);
        // The pixel at column 1, row 1 of a context 4 wide. Alpha is in the top byte, then red,
        // green and blue.
        const uint32_t p = c.getPixels()[1 * 4 + 1];
        EXPECT_NEAR(static_cast<int>((p >> 16) & 0xFF), k.red, 4) << k.ledValue;
        EXPECT_NEAR(static_cast<int>(p & 0xFF), k.blue, 4) << k.ledValue;
        EXPECT_NEAR(static_cast<int>(p >> 24), k.alpha, 4) << k.ledValue;
    }
}

TEST(AM_MultiFrameGraphic, FramesAreKeptInByteOrderOfTheirNames) {
    ktest::LogCapture log;
    ktest::GraphicOwner owner;
    std::vector<Drawn> drawn;
    AM_MultiFrameGraphic strip(&owner);
    // The second "f2" is kept as a frame of its own, so names need not be unique within a strip.
    for (const char* name : {"f10", "f2", "f1", "f2"})
        strip.addChild(new RecordingFrame(&owner, name, drawn));
    AM_Colour notAFrame(&owner, "c", 0xFFFFFFFF);
    // A child that is not a frame is refused with a log message, and the count below stays at 4.
    strip.addChild(&notAFrame);
    EXPECT_TRUE(log.contains("TROUBLE in AM_Graphic::add!"));
    ASSERT_EQ(strip.getFrameCount(), 4);
    char name[32];
    std::vector<std::string> order;
    for (int i = 0; i < 4; ++i) {
        strip.getFrameName(i, name, sizeof name);
        order.push_back(name);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"f1", "f10", "f2", "f2"}));
    EXPECT_EQ(strip.indexOfFrame("f10"), 1);
    EXPECT_EQ(strip.indexOfFrame("f3"), -1);
    EXPECT_EQ(strip.findFrame("f1"), strip.getFrame(0));
    // An index past the end is held to the last frame, so 99 gives "f2".
    strip.getFrameName(99, name, sizeof name);
    EXPECT_STREQ(name, "f2");
    AM_MultiFrameGraphic empty(&owner);
    // The buffer still holds "f2" from the call above, so the empty result shows that a strip
    // without frames overwrites it.
    empty.getFrameName(0, name, sizeof name);
    EXPECT_STREQ(name, "");
    EXPECT_STREQ(strip.getTypeName(), "multi");
}

TEST(AM_MultiFrameGraphic, NameMarkersSetTheSpanAndTheLed) {
    struct Case {
        const char* name;
        float span;
        bool led;
    };
    // The digits after "_rot" are the span, and none means 0. "_LED" counts only at the end of the
    // name: "x_rot90_LED" has both markers, while "x_LED_rot90" has just the span.
    const std::vector<Case> cases = {
        {"knob_rot300", 300, false}, {"knob_rot", 0, false},    {"knob_rot0", 0, false},
        {"lamp_LED", 0, true},       {"x_rot90_LED", 90, true}, {"x_LED_rot90", 90, false},
        {"plain", 0, false},
    };
    ktest::GraphicOwner owner;
    for (const Case& c : cases) {
        AM_MultiFrameGraphic g(&owner);
        g.setName(c.name);
        EXPECT_FLOAT_EQ(g.getRotationSpan(), c.span) << c.name;
        EXPECT_EQ(g.isLED(), c.led) << c.name;
        EXPECT_STREQ(g.getName(), c.name);
    }
}

TEST(AM_MultiFrameGraphic, FirstUserReachesEveryFrameOnce) {
    ktest::GraphicOwner owner;
    std::vector<Drawn> log;
    AM_MultiFrameGraphic strip(&owner);
    addFrames(owner, strip, 3, log);
    strip.addUser();
    strip.addUser();
    // The strip counts both users, but only its first one is passed on to the frames, which stay
    // at 1.
    EXPECT_EQ(strip.getUserCount(), 2);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(strip.getFrame(i)->getUserCount(), 1);
}

} // namespace multiframetest
