// Restart requests reach a VST3 host on its own run loop's tick, never from inside one of its calls:
// program change, state load and a preset chosen in the editor.
#include "Vst3TestHost.h"
#include "engine/KorvaneRig.h"
#include "engineroot/Korvane_AudioMan.h"
#include "plugin/vst3/AM_VST3_ViewInterface.h"

#include <gtest/gtest.h>

#include <string>

using namespace vtest;

namespace {

// Eight presets in the factory folder: the program parameter has a step for each.
void writeVst3RestartPresets(const ktest::KorvaneDataFolder& folder) {
    Instance maker;
    std::int32_t length = 0;
    const char* text = maker.object().getEngine()->getStateInfo(&length, 0, nullptr);
    for (int i = 0; i < 8; ++i)
        ktest::writeFile(folder.presets() / ("P" + std::to_string(i) + ".vkp"), std::string(text, static_cast<std::size_t>(length)));
}

} // namespace

TEST(AM_VST3_Restart, AProgramChangeFromTheHostRestartsOnItsTickNotInsideItsCall) {
    ktest::KorvaneDataFolder folder;
    writeVst3RestartPresets(folder);
    Instance p;
    LoopHandler host;
    ASSERT_EQ(host.call([&] { return p.controller->setComponentHandler(&host); }), kResultOk);
    ASSERT_EQ(host.timers.size(), 1u);
    EXPECT_EQ(host.call([&] { return p.controller->setParamNormalized(AM_VST3_Processor::kProgramId, 5.0 / 7.0); }), kResultOk);
    host.call([&] { return p.controller->getParamNormalized(AM_VST3_Processor::kProgramId); });
    EXPECT_EQ(host.reentrantRestarts, 0);
    EXPECT_TRUE(host.restarts.empty());
    host.tick();
    ASSERT_EQ(host.restarts.size(), 1u);
    EXPECT_NE(host.restarts[0] & kParamValuesChanged, 0);
    host.tick(); // once
    EXPECT_EQ(host.restarts.size(), 1u);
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
    ASSERT_FALSE(host.restarts.empty());
    EXPECT_NE(host.restarts[0] & kParamValuesChanged, 0);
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
        view->setStringParameter(view->getParameterInfo(p.object().getEngine()->getParameter("PCore", "PFile"), false), "P3.vkp");
        view->presetLoadedInEditor("P3");
        return 0;
    });
    EXPECT_EQ(host.reentrantRestarts, 0);
    host.tick();
    EXPECT_EQ(host.reentrantRestarts, 0);
    ASSERT_FALSE(host.restarts.empty());
    EXPECT_NE(host.restarts[0] & kParamValuesChanged, 0);
    plugView->release();
    host.call([&] { return p.controller->setComponentHandler(nullptr); });
}

TEST(AM_VST3_Restart, AHostWithoutARunLoopGetsTheFlagsAtTheEndOfTheOutermostCall) {
    Instance p;
    Handler handler;
    p.controller->setComponentHandler(&handler);
    // A notification while a controller call of this thread runs waits for that call's end.
    struct Nested : Fixed<IBStream> {
        AM_VST3_Processor* processor = nullptr;
        Handler* handler = nullptr;
        std::size_t seenInside = 99;
        tresult read(void*, int32, int32* got) override {
            AM_VST3_Processor::handleAudioManCallback(2, 0, processor, 0);
            seenInside = handler->restarts.size();
            if (got != nullptr) *got = 0;
            return kResultFalse;
        }
        tresult write(void*, int32, int32*) override { return kResultFalse; }
        tresult seek(int64, int32, int64*) override { return kResultFalse; }
        tresult tell(int64*) override { return kResultFalse; }
    } stream;
    stream.processor = &p.object();
    stream.handler = &handler;
    p.component->setState(&stream);
    EXPECT_EQ(stream.seenInside, 0u);
    ASSERT_EQ(handler.restarts.size(), 1u);
    EXPECT_EQ(handler.restarts[0], kParamValuesChanged);
    p.controller->setComponentHandler(nullptr);
}
