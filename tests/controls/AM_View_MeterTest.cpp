// The meter: the record poll delay, divisor and level redraws, the multi-meter lines and their
// fallback scale, the value-graphic frame rule, module refreshes, a running-light chain made by
// cloning with its dimming, the surround grid and the script lines.
#include "controls/AM_View_Meter.h"

#include "SliderRig.h"
#include "graphics/AM_AGG_Context.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace metertest {

using kslider::FrameGraphic;

// Counts what the view interface pushes into it.
class CountingControl : public kvc::TestControl {
public:
    using kvc::TestControl::TestControl;
    // Counts first and then forwards to the base class, so the control still behaves like an
    // ordinary one.
    void setPortValue(std::int32_t n, const void* value) override {
        ++pushes;
        kvc::TestControl::setPortValue(n, value);
    }
    int pushes = 0;
};

class Meter : public testing::Test {
protected:
    kslider::Rig r;
    // Declared after the rig because members are built in that order and the meter needs the rig's
    // view manager.
    AM_View_Meter* meter = r.add(new AM_View_Meter(&r.viewMan, {10, 10, 103, 16}));

    // Levels that are not given stay at 255, which stands for a channel that is off, so a short
    // list leaves the remaining channels undrawn.
    void multi(std::initializer_list<int> levels, std::int32_t divisor) {
        AM_MultiMeterRecord record{};
        std::memset(record.levels, 255, sizeof record.levels);
        int i = 0;
        for (int l : levels)
            record.levels[i++] = static_cast<std::uint8_t>(l);
        record.divisor = divisor;
        r.arrive("Sld", "Multi", &record);
    }
    // Counts ticks with at least one redraw, not the redraws themselves. The list is emptied
    // before each tick, so requests made earlier, for instance by binding a port, are not counted.
    std::size_t ticksRedrawing(int ticks) {
        std::size_t redrawn = 0;
        for (int i = 0; i < ticks; ++i) {
            r.viewMan.redraws.clear();
            meter->timer();
            redrawn += r.viewMan.redraws.empty() ? 0 : 1;
        }
        return redrawn;
    }
};

TEST_F(Meter, AnUnchangedRecordIsReadOnlyEveryFifthTick) {
    multi({10, 20}, 100);
    meter->connectParameterPort(1, r.p("Multi"));
    EXPECT_TRUE(meter->wantsTimer());
    EXPECT_EQ(ticksRedrawing(1), 1u) << "the first read";
    EXPECT_EQ(meter->getDivisor(), 100);
    EXPECT_EQ(ticksRedrawing(1), 0u) << "read again, unchanged: four ticks without reading follow";
    multi({11, 20}, 100);
    // The change has already arrived but falls into the four skipped ticks, so nothing is drawn
    // yet.
    EXPECT_EQ(ticksRedrawing(4), 0u);
    EXPECT_EQ(ticksRedrawing(1), 1u) << "the fifth tick reads the change";
    multi({11, 20}, 50);
    // Five ticks are enough wherever the next read falls, since at most four are skipped.
    ticksRedrawing(5);
    EXPECT_EQ(meter->getDivisor(), 50) << "a changed divisor redraws too";
}

TEST_F(Meter, DivisorZeroDrawsAtFullScaleTwoHundredFiftyFourAndLevel255DrawsNothing) {
    ktest::LogCapture log;
    // A width of 255 leaves 254 pixels of travel, so with a full scale of 254 one level step is
    // one pixel.
    meter->setBounds({0, 0, 255, 10});
    meter->connectParameterPort(1, r.p("Multi"));
    // Colour slots 2 and 3 belong to the first and the second channel.
    meter->setColour(r.viewMan.addNamedColour("v1", 0xFF0000FF), 2);
    meter->setColour(r.viewMan.addNamedColour("v2", 0x00FF00FF), 3);
    multi({127, 255}, 0);
    meter->timer();
    AM_AGG_Context context(260, 12);
    meter->paint(context);
    EXPECT_TRUE(log.contains("div not set - 0"));
    EXPECT_EQ(kslider::rgb(context, 127, 5), 0xFF0000u) << "127 of 254 over 254 pixels";
    EXPECT_EQ(kslider::rgb(context, 126, 5), 0u);
    for (int x = 0; x < 255; ++x)
        ASSERT_NE(kslider::rgb(context, x, 5), 0x00FF00u) << "channel 2 is off";
    meter->setVertical(true);
    // The same level now meets a divisor of 127, which makes it full scale, so the upright bar
    // must reach row 0.
    multi({127, 255}, 127);
    // The record has been read once already, so enough ticks are run to get past a pause.
    ticksRedrawing(6);
    AM_AGG_Context upright(260, 12);
    meter->paint(upright);
    EXPECT_EQ(kslider::rgb(upright, 100, 0), 0xFF0000u) << "full scale at the top";
}

TEST_F(Meter, AValueGraphicRedrawsOnlyWhenItsFrameChangesElseOnlyForAHundredth) {
    // The cases below build on one another: each value is judged against the state left by the
    // ones before it, so their order matters.
    meter->connectParameterPort(0, r.p("Feed"));
    const struct {
        float d;
        bool redraw;
    } plain[] = {{0.005f, false},
                 {0.02f, true},
                 {0.025f, false},
                 {0.5f, true},
                 // off the scale the bar is drawn as at its end: silence jittering under it draws nothing
                 {-0.5f, true},
                 {-0.7f, false},
                 {-0.3f, false},
                 {1.5f, true},
                 {1.8f, false},
                 {0.5f, true}};
    // Moving to 0.005 or from 0.02 to 0.025 stays under a hundredth. From -0.5 to -0.7 nothing is
    // drawn either, because both show as the empty bar.
    for (const auto& c : plain) {
        r.meter("Feed", c.d);
        EXPECT_EQ(ticksRedrawing(1), c.redraw ? 1u : 0u) << c.d;
    }
    FrameGraphic strip(&r.viewMan, 10, 10);
    for (int i = 0; i < 5; ++i)
        strip.AM_Tree::addChild(new FrameGraphic(&r.viewMan, 10, 10));
    meter->setGraphic(&strip, 1);
    const struct {
        float d;
        bool redraw;
    } framed[] = {{0.6f, false}, {0.62f, false}, {0.63f, true}, {0.87f, false}, {0.88f, true}};
    // The last value drawn, 0.5, is frame 2 (4 x 0.5 + 0.5 = 2.5). 0.62 gives 2.98 and stays
    // there, 0.63 gives 3.02 and moves on to 3. Likewise 0.87 gives 3.98 and 0.88 gives 4.02.
    for (const auto& c : framed) {
        r.meter("Feed", c.d);
        EXPECT_EQ(ticksRedrawing(1), c.redraw ? 1u : 0u) << c.d << ": frame of 4 x d + 0.5";
    }
    // The strip is a local and goes before the fixture's meter does, so it is detached here.
    meter->setGraphic(nullptr, 1);
}

TEST_F(Meter, ModuleUpdateResendsTheModulesOtherParametersWithoutRedrawing) {
    auto* level = r.add(new CountingControl(&r.viewMan));
    auto* hidden = r.add(new CountingControl(&r.viewMan));
    level->connectParameterPort(0, r.p("Level"));
    hidden->connectParameterPort(0, r.p("Hid"));
    // Cleared after binding, so that a push made while connecting does not count.
    level->pushes = hidden->pushes = 0;
    meter->connectParameterPort(0, r.p("Feed"));
    meter->setModuleUpdate(true);
    r.meter("Feed", 0.5f);
    // Taken after the setup calls, so only the tick is measured.
    const std::uint32_t drawn = meter->getRedrawCount();
    meter->timer();
    EXPECT_EQ(meter->getRedrawCount(), drawn) << "the meter itself is not redrawn";
    EXPECT_EQ(level->pushes, 1);
    EXPECT_EQ(hidden->pushes, 0) << "flags 0x100 are left alone";
    meter->timer();
    EXPECT_EQ(level->pushes, 1) << "only on a change";
}

TEST_F(Meter, ARunningLightChainMadeByCloningLightsOneLampAtATime) {
    meter->setColour(r.viewMan.addNamedColour("lamp", 0xFF0000FF), 2);
    meter->connectParameterPort(0, r.p("Pos"));
    // The first lamp has step 0 and range 1, and is lit while the value is from 0 up to 1. Each
    // clone moves its step on by the range, giving 1 and 2, and keeps the parameter and the
    // dimming.
    meter->setRunningLight(0, 1, true);
    auto* second = dynamic_cast<AM_View_Meter*>(meter->cloneChildren(false, r.root, 0, 20));
    ASSERT_NE(second, nullptr);
    auto* third = dynamic_cast<AM_View_Meter*>(second->cloneChildren(false, r.root, 0, 20));
    ASSERT_NE(third, nullptr);
    EXPECT_FLOAT_EQ(second->getRunningStep(), 1);
    EXPECT_FLOAT_EQ(third->getRunningStep(), 2);
    EXPECT_TRUE(third->isDimming());
    EXPECT_EQ(third->getPort(0)->parameter, r.p("Pos"));
    AM_View_Meter* lamps[3] = {meter, second, third};
    // Each value lights the lamp of its whole part: 0 the first, 1.5 the second, 2.75 the third.
    for (float v : {0.0f, 1.5f, 2.75f}) {
        r.meter("Pos", v);
        for (AM_View_Meter* lamp : lamps)
            lamp->timer();
        for (int i = 0; i < 3; ++i) {
            AM_AGG_Context context(140, 90);
            lamps[i]->paint(context);
            const AM_Rect& b = lamps[i]->getBounds();
            const std::uint32_t pixel =
                context.getPixels()[static_cast<int>(b.y + 5) * context.getRowLength() +
                                    static_cast<int>(b.x + 50)];
            const bool lit = static_cast<int>(v) == i;
            EXPECT_EQ(pixel != 0, lit) << "lamp " << i << " at " << v;
            if (lit) {
                // The lamp fades as the value crosses its window: 1.5 is halfway and gives about
                // 127.5, and 2.75 leaves a quarter, about 63.8. The tolerance of 2 absorbs
                // rounding.
                EXPECT_NEAR(static_cast<double>(pixel >> 24), 255.0 * (1.0 - (v - static_cast<float>(i))),
                            2.0)
                    << "dimming";
            }
        }
    }
    // The move from 2.75 to 2.8 stays outside the second lamp's window of 1 to 2, so only the
    // third has something new to show.
    const std::uint32_t secondDrawn = second->getRedrawCount(), thirdDrawn = third->getRedrawCount();
    r.meter("Pos", 2.8f);
    second->timer();
    third->timer();
    EXPECT_EQ(second->getRedrawCount(), secondDrawn) << "outside its window before and after";
    EXPECT_GT(third->getRedrawCount(), thirdDrawn) << "dimming inside the window";
}

TEST_F(Meter, TheSurroundGridShowsBothNibblesOfEachByte) {
    FrameGraphic strip(&r.viewMan, 10, 10);
    meter->setGraphic(&strip, 1);
    meter->setBounds({0, 0, 81, 20});
    meter->connectParameterPort(2, r.p("Surr"));
    // A byte fills one column, the high nibble above the low one, each divided by 15. 0xF0 gives 1
    // and 0, 0x0F gives 0 and 1, and 0x35 gives 3/15 and 5/15.
    const std::uint8_t levels[8] = {0xF0, 0x0F, 0x35, 0, 0, 0, 0, 0x77};
    r.arrive("Sld", "Surr", levels);
    meter->timer();
    AM_AGG_Context context(90, 24);
    meter->paint(context);
    ASSERT_EQ(strip.positions.size(), 16u);
    EXPECT_FLOAT_EQ(strip.positions[0], 1);
    EXPECT_FLOAT_EQ(strip.positions[1], 0);
    EXPECT_FLOAT_EQ(strip.positions[2], 0);
    EXPECT_FLOAT_EQ(strip.positions[3], 1);
    EXPECT_FLOAT_EQ(strip.positions[4], 3.0f / 15);
    EXPECT_FLOAT_EQ(strip.positions[5], 5.0f / 15);
    // Entries run column by column, so index 2 is the upper cell of the second byte at x = 88 / 8
    // = 11. Index 1 is the lower cell of the first, half of the height 20 down.
    EXPECT_FLOAT_EQ(strip.rects[2].x, 11) << "columns of (int)((81 + 7) / 8)";
    EXPECT_FLOAT_EQ(strip.rects[1].y, 10);
    EXPECT_FLOAT_EQ(strip.rects[1].height, 10);
    meter->setGraphic(nullptr, 1);
}

TEST_F(Meter, ScriptLinesOfTheSwitchesAndTheRunningLight) {
    // A fixed name lets the script lines be compared as whole strings.
    meter->setName("Lamp");
    meter->readProperty("direction", 0, "vertical");
    // The text is not looked at: naming the property is enough to switch it on, and it is written
    // back as "Yes".
    meter->readProperty("ModuleUpdate", 0, "anything");
    meter->readProperty("Dimming", 0, "Yes");
    meter->readProperty("RunningLight", 0, "Yes");
    meter->readProperty("runningStep", 0, "2.5");
    meter->readProperty("runningRange", 0, "0.25");
    // Written only after all properties are read, so one text has to hold all six lines, with the
    // two floats in two decimals.
    const std::string all = kslider::scriptText(*meter);
    for (const char* line : {"\nPROPERTY control='Lamp' name='direction' id='0' value='vertical'",
                             "\nPROPERTY control='Lamp' name='ModuleUpdate' id='0' value='Yes'",
                             "\nPROPERTY control='Lamp' name='Dimming' id='0' value='Yes'",
                             "\nPROPERTY control='Lamp' name='RunningLight' id='0' value='Yes'",
                             "\nPROPERTY control='Lamp' name='runningStep' id='0' value='2.50'",
                             "\nPROPERTY control='Lamp' name='runningRange' id='0' value='0.25'"})
        EXPECT_NE(all.find(line), std::string::npos) << line;
}

} // namespace metertest
