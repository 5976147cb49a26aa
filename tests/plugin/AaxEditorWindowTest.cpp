// The AAX editor as the harness's host makes it, under the tests' private Xvfb: the effect-GUI
// factory, a view container holding the host's window, the editor painted in it through custom
// data only (the harness plays a host whose editor runs "out of process" too), a click reaching
// the host's parameter with touch and release, and the container taken away leaving nothing.
#include "AaxTestHost.h"
#include "EditorTestRig.h"

#include "engineroot/Korvane_AudioMan.h"
#include "gui/AM_ViewPort.h"
#include "params/ParameterInfo.h"
#include "plugin/AM_PluginEditor.h"
#include "plugin/aax/AM_AAX_EffectGUI_Win.h"
#include "plugin/aax/AM_AAX_ViewInterface.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// A port owner that records what the view interface hands it.
class RecordingOwner : public AM_IPortOwner {
public:
    void setPortValue(std::int32_t, const void* value) override {
        values.push_back(*static_cast<const float*>(value));
    }
    void updateValueString(std::int32_t, const void*) override {}
    std::vector<float> values;
};

using keditor::HostWindow;

keditor::XWindowId aaxEditorWindow(AM_AAX_EffectGUI_Win& gui) {
    return static_cast<keditor::XWindowId>(reinterpret_cast<std::uintptr_t>(gui.getEditor().getHandle()));
}

TEST(AaxEditorWindow, OpensInTheViewContainerPaintsEditsThroughTheHostAndLeavesNothing) {
    std::string why;
    ASSERT_TRUE(HostWindow::serverRunning(&why)) << why;
    keditor::Scene scene;
    HostWindow& parent = scene.parent;
    atest::Instance aax;
    const std::size_t threadsBefore = HostWindow::threadCount();
    auto create = atest::scannedLibrary().effects.at(0).second->createGui();
    ASSERT_NE(create, nullptr);
    std::unique_ptr<AM_AAX_EffectGUI_Win> gui(static_cast<AM_AAX_EffectGUI_Win*>(create()));
    ktest::LogCapture log;
    gui->Initialize(aax.params.get());
    EXPECT_TRUE(log.contains("Hello CreateViewContents"));
    AAX_Point size;
    ASSERT_EQ(gui->GetViewSize(&size), AAX_SUCCESS);
    EXPECT_EQ(size.vert, 300.0f); // no manager yet
    EXPECT_EQ(size.horz, 300.0f);

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        atest::ViewContainer container(parent.handle());
        gui->SetViewContainer(&container);
        const keditor::XWindowId editor = aaxEditorWindow(*gui);
        ASSERT_NE(editor, 0u);
        EXPECT_EQ(parent.parentOf(editor), parent.id());
        ASSERT_EQ(container.sizes.size(), 1u);
        EXPECT_EQ(container.sizes[0].horz, static_cast<float>(keditor::kSkinWidth));
        EXPECT_EQ(container.sizes[0].vert, static_cast<float>(keditor::kSkinHeight));
        ASSERT_EQ(gui->GetViewSize(&size), AAX_SUCCESS);
        EXPECT_EQ(size.horz, static_cast<float>(keditor::kSkinWidth)); // the same order as the container's
        EXPECT_EQ(size.vert, static_cast<float>(keditor::kSkinHeight));
        EXPECT_TRUE(gui->getViewInterface()->isRegistered());
        ASSERT_TRUE(keditor::pollUntil([&] { gui->tick(); }, [&] { return scene.painted(editor); }));
        EXPECT_EQ(parent.pixel(parent.id(), 700, 450), keditor::kHostGrey);

        // A click on the pad's right (then left) edge: attack reaches the engine through the host's
        // parameter.
        Korvane_AudioMan& engine = *aax.params->getEngine();
        const std::int32_t atk = engine.getParameter("ENV1", "Atk");
        const ParameterInfo* info = engine.getParameterInfo(atk, false);
        ASSERT_NE(info, nullptr);
        const bool right = round == 0;
        const float wanted = right ? info->maxValue : info->minValue;
        parent.click(editor, right ? keditor::kPadLeft + keditor::kPadSize - 2 : keditor::kPadLeft + 2,
                     keditor::kPadTop + keditor::kPadSize / 2);
        ASSERT_TRUE(keditor::pollUntil(
            [&] { gui->tick(); },
            [&] { return std::abs(engine.getParameterValue(atk, false) - wanted) < 1e-3f; }));
        double normalized = -1.0;
        const std::string hex = AM_AAX_ViewInterface::hexId(info->publishedIndex);
        ASSERT_EQ(aax.params->GetParameterNormalizedValue(hex.c_str(), &normalized), AAX_SUCCESS);
        EXPECT_NEAR(normalized, right ? 1.0 : 0.0, 1e-6);
        EXPECT_EQ(aax.params->TouchedParameters(), 0); // touched and released
        ASSERT_FALSE(container.clicks.empty());        // the host was offered the click first
        EXPECT_EQ(container.clicks[0].first, hex);
        if (round == 0) {
            EXPECT_FALSE(parent.screenshot("editor-aax").empty());
            // The host changes a parameter and reports it: its ports show the effect's value at once,
            // no tick between; the master bypass names no parameter and reaches no port.
            AM_AAX_ViewInterface& vi = *gui->getViewInterface();
            AM_ViewPortDescriptor descriptor;
            RecordingOwner owner;
            AM_ViewPort port;
            port.descriptor = &descriptor;
            port.owner = &owner;
            ASSERT_TRUE(vi.connect(&port, atk, true));
            port.parameter = info;
            const float middle = 0.5f * (info->minValue + info->maxValue);
            ASSERT_EQ(aax.params->SetParameterNormalizedValue(hex.c_str(), 0.5), AAX_SUCCESS);
            ASSERT_TRUE(owner.values.empty()); // the host's change alone reaches no control
            EXPECT_EQ(gui->ParameterUpdated(hex.c_str()), AAX_SUCCESS);
            ASSERT_EQ(owner.values.size(), 1u);
            EXPECT_NEAR(owner.values[0], middle, 1e-4f * (info->maxValue - info->minValue));
            EXPECT_EQ(gui->ParameterUpdated("MasterBypassID"), AAX_SUCCESS);
            EXPECT_EQ(owner.values.size(), 1u);
            vi.connect(&port, atk, false);
        }

        gui->SetViewContainer(nullptr);
        EXPECT_FALSE(parent.exists(editor));
        EXPECT_TRUE(parent.children().empty());
        EXPECT_EQ(AM_PluginEditor::openCount(), 0);
        EXPECT_EQ(gui->getViewInterface(), nullptr);
    }
    gui.reset();
    EXPECT_EQ(HostWindow::threadCount(), threadsBefore);
    EXPECT_EQ(parent.windowCount(), scene.windowsBefore);
}

} // namespace
