// MIDI learn on its own, without a view manager: each editor keeps its own targets while the
// engine hears every command, and without the command parameter nothing changes at all.
#include "gui/AM_ViewMidiLearn.h"

#include "EditorInitRig.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace viewmidilearntest {

using Record = std::pair<std::int32_t, std::int32_t>;

TEST(AM_ViewMidiLearn, TargetsAreEachEditorsOwnAndTheEngineHearsBoth) {
    kinit::CoreInterface engine;
    AM_ViewMidiLearn first, second;
    first.attach(&engine);
    second.attach(&engine);
    first.learn(3);
    second.learn(4);
    second.add(5);
    EXPECT_TRUE(first.isTarget(3));
    EXPECT_FALSE(first.isTarget(4));
    EXPECT_EQ(second.getTargetCount(), 2);
    EXPECT_FALSE(second.isTarget(3));
    EXPECT_EQ(engine.midi, (std::vector<Record>{{3, 1}, {4, 1}, {5, 3}}));
}

TEST(AM_ViewMidiLearn, WithoutTheCommandParameterTargetsStayAsTheyWere) {
    AM_ViewMidiLearn unattached;
    unattached.learn(5);
    EXPECT_EQ(unattached.getTargetCount(), 0);

    kinit::CoreInterface engine;
    AM_ViewMidiLearn learn;
    learn.attach(&engine);
    learn.learn(3);
    engine.remove("MidiC");
    learn.cancel();
    learn.remove(3);
    learn.clearAll();
    learn.add(4);
    EXPECT_TRUE(learn.isTarget(3));
    EXPECT_EQ(learn.getTargetCount(), 1);
    EXPECT_EQ(engine.midi, (std::vector<Record>{{3, 1}}));
    learn.clearTargets(); // local only
    EXPECT_FALSE(learn.isTarget(3));
}

} // namespace viewmidilearntest
