// A VST3 host that offers its run loop only through the editor's plug frame (Ardour): the editor's
// tick on that loop runs the engine's idle work, so a controller is learned and then drives its
// parameter, the host's view following to the end of the ramp.
#include "EditorTestRig.h"
#include "Vst3TestFrame.h"
#include "Vst3TestHost.h"

#include "engineroot/Korvane_AudioMan.h"
#include "params/ParameterInfo.h"
#include "plugin/vst3/AM_VST3_Processor.h"
#include "voices/AM_MidiAssignMap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace vst3ticklearn {

using namespace Steinberg;

constexpr int kVolumeCC = 7;

// Scans the engine's controller assignments for a row that ties CC 7 to this parameter. A null map
// counts as not learned yet, so the caller can poll this.
bool learnedOnto(Korvane_AudioMan& engine, std::int32_t id) {
    const MidiAssignMap* map = engine.getMidiAssignMap();
    for (std::int32_t i = 0; map && i < map->getNumberOfMIDIassigns(); ++i)
        if (map->row(i).parameter == id && map->row(i).controller == kVolumeCC) return true;
    return false;
}

} // namespace vst3ticklearn

TEST(Vst3EditorTickLearn, TheEditorsTickOnTheFramesLoopRunsALearnedControllerForAHostWithoutALoopOfItsOwn) {
    using namespace vst3ticklearn;
    std::string why;
    ASSERT_TRUE(keditor::HostWindow::serverRunning(&why)) << why;
    keditor::Scene scene;
    vtest::Handler handler; // answers no run loop, as Ardour's component handler
    vtest::TestFrame frame;
    {
        vtest::Instance vst;
        ASSERT_EQ(vst.controller->setComponentHandler(&handler), kResultOk);
        IPlugView* view = vst.controller->createView("editor");
        ASSERT_NE(view, nullptr);
        ASSERT_EQ(view->setFrame(&frame), kResultOk);
        ASSERT_EQ(view->attached(scene.parent.handle(), kPlatformTypeX11EmbedWindowID), kResultOk);

        Korvane_AudioMan& engine = *vst.object().getEngine();
        const std::int32_t id = engine.getParameter("main", "CcOp");
        ASSERT_GE(id, 0);
        const ::ParameterInfo& info = *engine.getParameterInfo(id, false);
        const auto published = static_cast<Vst::ParamID>(info.publishedIndex);
        // Starts outside the normalized range 0 to 1, so it cannot match the engine's value before
        // the host has received one.
        double hostView = -1.0;
        // Runs one block of 64 samples. The output changes are cleared first, so only this block's
        // are read; the last point of the parameter's queue wins, and a block that reports nothing
        // leaves hostView as it was.
        const auto block = [&] {
            vst.outChanges.clear();
            ASSERT_EQ(vst.run(64), kResultOk);
            for (int32 q = 0; q < vst.outChanges.getParameterCount(); ++q) {
                const vtest::ValueQueue& queue = vst.outChanges.queues[static_cast<std::size_t>(q)];
                if (queue.id == published && queue.count > 0) hostView = queue.values[queue.count - 1];
            }
        };
        const auto controller = [&](int value) {
            // The controller arrives as a parameter change: CC 7 sits at the base plus 112, and a
            // value of 64 is sent as 64 / 127, about 0.504.
            vst.in.add(AM_VST3_Processor::kMidiMapBase + kVolumeCC * 16, value / 127.0);
            block();
        };
        // Maps the engine's plain value linearly onto 0 to 1, the scale of the controller and of
        // hostView.
        const auto engineView = [&] {
            return (engine.getParameterValue(id, false) - info.minValue) /
                   (static_cast<double>(info.maxValue) - info.minValue);
        };
        // The host's loop and its blocks; the host calls nothing else on the controller.
        const auto hostLoop = [&] {
            frame.run();
            block();
        };

        // Learning is armed before the controller moves, so that this first move is the one to be
        // learned.
        engine.setMidiLearnParameter(id);
        controller(64);
        ASSERT_TRUE(keditor::pollUntil(hostLoop, [&] { return learnedOnto(engine, id); }))
            << "the editor's tick runs the learn";
        std::vector<int> ramp;
        // Steps of 9 give 0, 9 and so on up to 126, so the end value 127 is added separately.
        for (int value = 0; value < 127; value += 9)
            ramp.push_back(value);
        ramp.push_back(127);
        for (const int value : ramp) {
            controller(value);
            EXPECT_TRUE(keditor::pollUntil(hostLoop,
                                           [&] {
                                               // A step of 9 is about 0.071, well over the 0.02
                                               // tolerance, so the preceding step's value cannot
                                               // pass for the new one.
                                               return std::abs(engineView() - value / 127.0) < 0.02 &&
                                                      std::abs(hostView - engineView()) < 1e-6;
                                           }))
                << "CC " << value << ": engine " << engineView() << ", host " << hostView;
        }

        // 126 / 127 is about 0.992 and would pass the tolerance above; exact equality shows that
        // the ramp reached its end.
        EXPECT_EQ(engineView(), 1.0);
        EXPECT_EQ(hostView, 1.0);

        ASSERT_EQ(view->removed(), kResultOk);
        view->setFrame(nullptr);
        view->release();
        vst.controller->setComponentHandler(nullptr);
    }
    // Counted after the inner scope has destroyed the instance, while the frame, declared outside
    // it, still exists.
    EXPECT_EQ(frame.refs, 0);
}
