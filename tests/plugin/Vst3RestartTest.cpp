// Restart requests reach a VST3 host on its own run loop's tick, never from inside one of its calls:
// program change, state load and a preset chosen in the editor.
#include "Vst3TestHost.h"
#include "engine/KorvaneRig.h"
#include "engineroot/Korvane_AudioMan.h"
#include "plugin/vst3/AM_VST3_ViewInterface.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

using namespace vtest;

namespace {

// Eight presets in the factory folder: the program parameter has a step for each.
void writeVst3RestartPresets(const ktest::KorvaneDataFolder& folder) {
    Instance maker;
    std::int32_t length = 0;
    const char* text = maker.object().getEngine()->getStateInfo(&length, 0, nullptr);
    for (int i = 0; i < 8; ++i)
        ktest::writeFile(folder.presets() / ("P" + std::to_string(i) + ".vkp"),
                         std::string(text, static_cast<std::size_t>(length)));
}

} // namespace

TEST(AM_VST3_Restart, AProgramChangeFromTheHostRestartsOnItsTickNotInsideItsCall) {
    ktest::KorvaneDataFolder folder;
    writeVst3RestartPresets(folder);
    Instance p;
    LoopHandler host;
    ASSERT_EQ(host.call([&] { return p.controller->setComponentHandler(&host); }), kResultOk);
    ASSERT_EQ(host.timers.size(), 1u);
    EXPECT_EQ(
        host.call([&] { return p.controller->setParamNormalized(AM_VST3_Processor::kProgramId, 5.0 / 7.0); }),
        kResultOk);
    host.call([&] { return p.controller->getParamNormalized(AM_VST3_Processor::kProgramId); });
    EXPECT_EQ(host.reentrantRestarts, 0);
    EXPECT_TRUE(host.restartsNow().empty());
    host.tick();
    ASSERT_EQ(host.restartsNow().size(), 1u);
    EXPECT_NE(host.restartsNow()[0] & kParamValuesChanged, 0);
    host.tick(); // once
    EXPECT_EQ(host.restartsNow().size(), 1u);
    host.call([&] { return p.controller->setComponentHandler(nullptr); });
    EXPECT_TRUE(host.timers.empty());
}

TEST(AM_VST3_Restart, AStateLoadRestartsOnTheHostsTick) {
    MemoryStream saved;
    {
        Instance source;
        ASSERT_EQ(source.component->getState(&saved), kResultOk);
    }
    Instance p;
    LoopHandler host;
    host.call([&] { return p.controller->setComponentHandler(&host); });
    saved.position = 0;
    saved.offerAttributes = true;
    saved.filePath = u"/presets/Warm Pad.vstpreset";
    EXPECT_EQ(host.call([&] { return p.component->setState(&saved); }), kResultOk);
    EXPECT_EQ(host.reentrantRestarts, 0);
    host.tick();
    EXPECT_EQ(host.reentrantRestarts, 0);
    ASSERT_FALSE(host.restartsNow().empty());
    EXPECT_NE(host.restartsNow()[0] & kParamValuesChanged, 0);
    host.call([&] { return p.controller->setComponentHandler(nullptr); });
}

TEST(AM_VST3_Restart, APresetChosenInTheEditorRestartsOnTheHostsTick) {
    ktest::KorvaneDataFolder folder;
    writeVst3RestartPresets(folder);
    Instance p;
    LoopHandler host;
    host.call([&] { return p.controller->setComponentHandler(&host); });
    IPlugView* plugView = host.call([&] { return p.controller->createView("editor"); });
    ASSERT_NE(plugView, nullptr);
    AM_VST3_ViewInterface* view = p.object().getView();
    // What the editor's preset list does on a double-click, from inside the host's timer call.
    host.call([&] {
        view->setStringParameter(
            view->getParameterInfo(p.object().getEngine()->getParameter("PCore", "PFile"), false), "P3.vkp");
        view->presetLoadedInEditor("P3");
        return 0;
    });
    EXPECT_EQ(host.reentrantRestarts, 0);
    host.tick();
    EXPECT_EQ(host.reentrantRestarts, 0);
    ASSERT_FALSE(host.restartsNow().empty());
    EXPECT_NE(host.restartsNow()[0] & kParamValuesChanged, 0);
    plugView->release();
    host.call([&] { return p.controller->setComponentHandler(nullptr); });
}

// A host without a run loop (Ardour's luasession): the flags go from the plug-in's own thread,
// after the host's call returned, never from inside it.
TEST(AM_VST3_Restart, AHostWithoutARunLoopGetsTheFlagsAfterItsCallReturned) {
    ktest::KorvaneDataFolder folder;
    writeVst3RestartPresets(folder);
    Instance p;
    LoopHandler host;
    host.offerRunLoop = false;
    host.call([&] { return p.controller->setComponentHandler(&host); });
    EXPECT_TRUE(host.timers.empty());
    // The host's call runs a while after ours returned, as a host's set_program does.
    host.call([&] {
        const tresult r = p.controller->setParamNormalized(AM_VST3_Processor::kProgramId, 5.0 / 7.0);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return r;
    });
    ASSERT_TRUE(host.waitForRestarts(1));
    EXPECT_EQ(host.reentrantRestarts.load(), 0);
    EXPECT_NE(host.restartsNow()[0] & kParamValuesChanged, 0);
    // Flags raised on the audio thread go the same way, without any call of the host.
    host.clearRestarts();
    std::thread audio([&] {
        p.in.add(AM_VST3_Processor::kProgramId, 2.0 / 7.0);
        p.run(64);
    });
    audio.join();
    ASSERT_TRUE(host.waitForRestarts(1));
    EXPECT_EQ(host.reentrantRestarts.load(), 0);
    host.call([&] { return p.controller->setComponentHandler(nullptr); });
}
