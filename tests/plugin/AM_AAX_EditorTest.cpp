// The AAX editor's logic without a display: the view size before a manager, the host's parameter
// updates (the master bypass refreshes nothing), the modifier map with swapped buttons, a failed
// modifier query, and an editor "out of process": everything through custom data and the host's
// parameter calls, no engine pointer, unregistered when it goes.
#include "AaxTestHost.h"

#include "engineroot/Korvane_AudioMan.h"
#include "gui/AM_AGG_ViewMan.h"
#include "params/ParameterInfo.h"
#include "plugin/aax/AM_AAX_EffectGUI_Win.h"
#include "plugin/aax/AM_AAX_ViewInterface.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <unistd.h>

namespace {

// The effect parameters as a host in another process relays them: every call forwarded to the
// instance and counted, the process id a different one.
class OtherProcessParameters : public AAX_CEffectParameters {
public:
    explicit OtherProcessParameters(AM_AAX_Parameters& p) : real(p) {}
    AAX_Result GetCustomData(AAX_CTypeID block, std::uint32_t size, void* data,
                             std::uint32_t* written) override {
        ++calls;
        if (block == AM_AAX_Parameters::kEngine) ++engineRequests;
        const AAX_Result r = real.GetCustomData(block, size, data, written);
        if (block == AM_AAX_Parameters::kProcessId && data && size >= 8) {
            const std::uint64_t other = static_cast<std::uint64_t>(getpid()) + 1;
            std::memcpy(data, &other, 8);
        }
        return r;
    }
    AAX_Result SetCustomData(AAX_CTypeID block, std::uint32_t size, const void* data) override {
        ++calls;
        if (block == AM_AAX_Parameters::kEditorInterface) {
            const void* link = nullptr;
            std::memcpy(&link, data, sizeof link);
            registered = link != nullptr;
        }
        return real.SetCustomData(block, size, data);
    }
    AAX_Result SetParameterNormalizedValue(AAX_CParamID id, double value) override {
        ++calls;
        return real.SetParameterNormalizedValue(id, value);
    }
    AAX_Result GetParameterNormalizedValue(AAX_CParamID id, double* value) const override {
        return real.GetParameterNormalizedValue(id, value);
    }
    AAX_Result TouchParameter(AAX_CParamID id) override { return real.TouchParameter(id); }
    AAX_Result ReleaseParameter(AAX_CParamID id) override { return real.ReleaseParameter(id); }

    AM_AAX_Parameters& real;
    int calls = 0, engineRequests = 0;
    bool registered = false;
};

TEST(AM_AAX_EffectGUI_Win, AnEditorInAnotherProcessWorksThroughCustomDataAlone) {
    ktest::LogCapture log;
    atest::Instance aax;
    OtherProcessParameters relay(*aax.params);
    AM_AAX_EffectGUI_Win gui;
    {
        AM_AAX_ViewInterface vi(relay, gui, nullptr);
        AM_AGG_ViewMan manager(&vi, nullptr, nullptr); // offscreen: the records arrive at set-up
        EXPECT_TRUE(log.contains("Failed to fetch AM_AudioMan"));
        EXPECT_EQ(vi.getAudioMan(), nullptr);
        EXPECT_EQ(relay.engineRequests, 0);
        EXPECT_TRUE(relay.registered);
        Korvane_AudioMan& engine = *aax.params->getEngine();
        EXPECT_EQ(vi.getNumParametersDefault(), engine.getNumParameters(false));
        EXPECT_EQ(vi.getNumParameters(true), engine.getNumParameters(true));
        const ParameterInfo* atk = vi.findParameterByName("ENV1", "Atk");
        ASSERT_NE(atk, nullptr);
        const auto id = static_cast<std::int32_t>(atk->ParamID);
        const float v = 25.0f;
        vi.touchParameter(id, true);
        vi.view_setParameter(id, &v);
        vi.touchParameter(id, false);
        EXPECT_NEAR(engine.getParameterValue(id, false), 25.0f, 1e-3f);
        EXPECT_NEAR(vi.getParameterFloat(id), 25.0f, 1e-3f);
        EXPECT_EQ(aax.params->TouchedParameters(), 0);
        // A value text of an integer parameter comes from the effect (block 1000003).
        const ParameterInfo* trsp = vi.findParameterByName("VCC", "Trsp");
        ASSERT_NE(trsp, nullptr);
        char text[64] = {};
        const float seven = 7.0f;
        vi.formatParameterValue(static_cast<std::int32_t>(trsp->ParamID), &seven, text, sizeof text);
        EXPECT_STREQ(text, "7");
        manager.beforeDelete();
    }
    EXPECT_FALSE(relay.registered); // unregistered when it went
}

// The editor's preset lists save and load the sound through the state block 1000005 alone, as an
// editor in another process must: the saved text holds the value, loading it brings it back, and
// the page stays.
TEST(AM_AAX_EffectGUI_Win, TheEditorsPresetsSaveAndLoadThroughTheStateBlock) {
    atest::Instance aax;
    OtherProcessParameters relay(*aax.params);
    AM_AAX_EffectGUI_Win gui;
    AM_AAX_ViewInterface vi(relay, gui, nullptr);
    AM_AGG_ViewMan manager(&vi, nullptr, nullptr);
    Korvane_AudioMan& engine = *aax.params->getEngine();
    const std::int32_t attack = engine.getParameter("ENV1", "Atk");
    const ParameterInfo& info = *engine.getParameterInfo(attack, false);
    const struct {
        float saved, meanwhile;
    } cases[] = {{info.minValue + 0.25f * (info.maxValue - info.minValue), info.maxValue},
                 {info.minValue + 0.75f * (info.maxValue - info.minValue), info.minValue}};
    for (const auto& c : cases) {
        engine.setParameterValue(attack, c.saved, false);
        const std::vector<char> state = vi.getStateInfo("Presets");
        ASSERT_FALSE(state.empty());
        EXPECT_NE(std::string(state.data(), state.size()).find("#AM="), std::string::npos);
        engine.setParameterValue(attack, c.meanwhile, false);
        const int before = relay.calls;
        vi.setStateInfo(state.data(), static_cast<std::uint32_t>(state.size()), "Presets");
        EXPECT_GT(relay.calls, before);
        EXPECT_NEAR(engine.getParameterValue(attack, false), c.saved,
                    1e-4f * (info.maxValue - info.minValue));
    }
    // A loaded sound leaves the page the user is on: the refresh after it selects no page.
    engine.setParameterValue(engine.getParameter("PCore", "PagesOn"), 1.0f, false);
    {
        const std::vector<char> state = vi.getStateInfo("Presets");
        ktest::LogCapture log;
        vi.setStateInfo(state.data(), static_cast<std::uint32_t>(state.size()), "Presets");
        EXPECT_FALSE(log.contains("touch selecting page"));
    }
    // Nothing to load changes nothing.
    engine.setParameterValue(attack, info.maxValue, false);
    vi.setStateInfo(nullptr, 0, "Presets");
    EXPECT_FLOAT_EQ(engine.getParameterValue(attack, false), info.maxValue);
    manager.beforeDelete();
}

TEST(AM_AAX_EffectGUI_Win, ViewSizeParameterUpdatesAndModifiers) {
    ktest::LogCapture log;
    atest::Instance aax;
    AM_AAX_EffectGUI_Win gui;
    gui.Initialize(aax.params.get());
    AAX_Point size;
    ASSERT_EQ(gui.GetViewSize(&size), AAX_SUCCESS);
    EXPECT_EQ(size.vert, 300.0f);
    EXPECT_EQ(size.horz, 300.0f);
    EXPECT_EQ(gui.ParameterUpdated("MasterBypassID"), AAX_SUCCESS); // no view yet, and no published id
    // 1 and 2 as they are, 4 and 8 swapped; bit 2 for the button acting as the right one.
    struct Row {
        std::uint32_t container;
        int button;
        bool swapped;
        std::uint32_t gui;
    };
    for (const Row r : {Row{1, 0, false, 1}, Row{4, 0, false, 8}, Row{8, 0, false, 4}, Row{12, 0, false, 12},
                        Row{0, 1, true, 2}, Row{0, 1, false, 0}, Row{0, 2, false, 2}, Row{0, 2, true, 0}})
        EXPECT_EQ(AM_AAX_EffectGUI_Win::mapModifiers(r.container, r.button, r.swapped), r.gui)
            << r.container << " " << r.button << " " << r.swapped;
    // Without a container the query fails: no modifiers.
    EXPECT_EQ(gui.getKeyModifiers(), 0u);
    EXPECT_TRUE(log.contains("AAX: Unable to get key modifiers!"));
}

} // namespace
