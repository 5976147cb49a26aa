// The VST2 editor through the effect record, under the tests' private Xvfb: the has-editor flag,
// effEditGetRect, effEditOpen in a window of the host's, effEditIdle painting it, a click reaching
// the host as automation, the size asked of the host, effEditClose leaving nothing; twice.
#include "EditorGestures.h"
#include "Vst2Host.h"

#include "engineroot/Korvane_AudioMan.h"
#include "gui/AM_AGG_ViewMan.h"
#include "params/ParameterInfo.h"
#include "plugin/AM_PluginEditor.h"
#include "plugin/vst2/AM_VST2_Main.h"
#include "plugin/vst2/AM_VST_Edit.h"
#include "plugin/vst2/AM_VST_Editor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <vector>

namespace {

using keditor::HostWindow;

// Stands in for the host in both tests: it creates the effect from the entry linked into the test
// binary and records what the plugin asks of its host. The answer hook captures this, so the
// object must stay where it was built.
struct Vst2EditorHost {
    Vst2EditorHost() {
        host.setEntry(&VSTPluginMain);
        // Set before create, so calls made while the effect is being built already reach it.
        // Returning true means result holds the answer; returning false leaves the opcode
        // unanswered here.
        host.setAnswerHook([this](VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt,
                                  VstIntPtr& result) {
            switch (opcode) {
            case audioMasterCanDo:
                // The null test comes first because strcmp needs a string. Of all the abilities a
                // plugin may ask about, only "sizeWindow" is confirmed.
                if (ptr == nullptr || std::strcmp(static_cast<const char*>(ptr), "sizeWindow") != 0)
                    return false;
                result = 1;
                return true;
            case audioMasterSizeWindow:
                // The width travels in index and the height in value. The request is recorded even
                // when sizeAnswer makes the host answer 0.
                sizes.emplace_back(index, static_cast<int>(value));
                result = sizeAnswer;
                return true;
            case audioMasterAutomate:
                automated.emplace_back(index, opt);
                result = 1;
                return true;
            case audioMasterBeginEdit:
                ++begins;
                result = 1;
                return true;
            case audioMasterEndEdit:
                ++ends;
                result = 1;
                return true;
            default:
                return false;
            }
        });
        std::string error;
        // ASSERT_* cannot be used in a constructor, so a failed create is only recorded here. That
        // is why each test asserts plugin before it uses it.
        EXPECT_TRUE(host.create(error)) << error;
        plugin = dynamic_cast<AM_VST_Edit*>(AudioEffect::of(host.effect()));
    }
    // The handle is a pointer that carries an X window id, so it passes through an integer of
    // pointer width first. Needs a created plugin with an editor.
    keditor::XWindowId editorWindow() const {
        return static_cast<keditor::XWindowId>(
            reinterpret_cast<std::uintptr_t>(plugin->getEditor()->getCore().getHandle()));
    }
    // Waits for done while sending effEditIdle as a host would; a plain sleep would give the
    // editor no ticks.
    bool idleUntil(const std::function<bool()>& done) {
        return keditor::pollUntil([&] { host.dispatch(effEditIdle); }, done);
    }
    khost::Vst2Host host{"korvane tests"};
    AM_VST_Edit* plugin = nullptr;
    std::vector<std::pair<int, int>> sizes;
    // Published index and normalized value of each automation call, in order of arrival.
    std::vector<std::pair<VstInt32, float>> automated;
    int begins = 0, ends = 0;
    VstIntPtr sizeAnswer = 1; // what the host answers audioMasterSizeWindow
};

TEST(Vst2EditorWindow, OpensInTheHostWindowPaintsAutomatesAClickAndLeavesNothingWhenClosed) {
    std::string why;
    ASSERT_TRUE(HostWindow::serverRunning(&why)) << why;
    keditor::Scene scene;
    HostWindow& parent = scene.parent;
    Vst2EditorHost vst;
    ASSERT_NE(vst.plugin, nullptr);
    // Counted after the effect exists but before the first open, so a difference at the end comes
    // from opening and closing the editor, not from creating the effect.
    const std::size_t threadsBefore = HostWindow::threadCount();
    EXPECT_EQ(vst.host.effect()->flags & effFlagsHasEditor, effFlagsHasEditor);

    ERect* rect = nullptr;
    // The plugin writes the address of its own record into rect, so the test passes a pointer to
    // the pointer and frees nothing.
    EXPECT_EQ(vst.host.dispatch(effEditGetRect, 0, 0, &rect), 1);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->right - rect->left, 1220); // before open: the default size
    EXPECT_EQ(rect->bottom - rect->top, 720);

    // The second round shows that the same effect can open its editor again after a close. The
    // round also picks the edge to click: 0 the top, 1 the bottom.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // Emptied on each round, so the count of one below belongs to this open alone.
        vst.sizes.clear();
        ASSERT_EQ(vst.host.dispatch(effEditOpen, 0, 0, parent.handle()), 1);
        const keditor::XWindowId editor = vst.editorWindow();
        ASSERT_NE(editor, 0u);
        EXPECT_EQ(parent.parentOf(editor), parent.id());
        ASSERT_EQ(vst.host.dispatch(effEditGetRect, 0, 0, &rect), 1);
        EXPECT_EQ(rect->right - rect->left, keditor::kSkinWidth);
        EXPECT_EQ(rect->bottom - rect->top, keditor::kSkinHeight);
        ASSERT_EQ(vst.sizes.size(), 1u);
        EXPECT_EQ(vst.sizes[0], std::make_pair(keditor::kSkinWidth, keditor::kSkinHeight));
        EXPECT_EQ(parent.size(editor), std::make_pair(keditor::kSkinWidth, keditor::kSkinHeight));
        EXPECT_EQ(parent.size(parent.id()), std::make_pair(800, 500)); // a host that sizes its own frame

        ASSERT_TRUE(vst.idleUntil([&] { return scene.painted(editor); }));
        // The point (700, 450) lies inside the 800 by 500 frame but beyond the editor, so it must
        // keep the host's own grey.
        EXPECT_EQ(parent.pixel(parent.id(), 700, 450), keditor::kHostGrey);

        // A click on the pad's top edge (then its bottom edge): decay goes to its maximum (minimum),
        // and the host hears it.
        Korvane_AudioMan& engine = *vst.plugin->getEngine();
        // The engine is asked by parameter id and holds values between minValue and maxValue; the
        // host knows the same parameter by publishedIndex and sees 0 to 1. The checks below
        // compare both views.
        const std::int32_t dec = engine.getParameter("ENV1", "Dec");
        const ParameterInfo* info = engine.getParameterInfo(dec, false);
        ASSERT_NE(info, nullptr);
        // Cleared right before the click, so earlier automation cannot end the wait.
        vst.automated.clear();
        const bool top = round == 0;
        // Horizontally centred and two pixels inside the edge; the value must still reach the end
        // of its range within 1e-3.
        parent.click(editor, keditor::kPadLeft + keditor::kPadSize / 2,
                     top ? keditor::kPadTop + 2 : keditor::kPadTop + keditor::kPadSize - 2);
        ASSERT_TRUE(vst.idleUntil([&] { return !vst.automated.empty(); }));
        EXPECT_NEAR(engine.getParameterValue(dec, false), top ? info->maxValue : info->minValue, 1e-3f);
        bool sawDecay = false;
        // The wait ends on any automation, so decay is searched for by index. Each match
        // overwrites sawDecay, so the last value sent for decay decides.
        for (const auto& [index, value] : vst.automated)
            if (index == info->publishedIndex) sawDecay = std::fabs(value - (top ? 1.0f : 0.0f)) < 1e-3f;
        EXPECT_TRUE(sawDecay);
        EXPECT_NEAR(vst.host.getParam(info->publishedIndex), top ? 1.0f : 0.0f, 1e-3f);
        if (round == 0) {
            EXPECT_FALSE(parent.screenshot("editor-vst2").empty());
        }

        // No idle is sent between the close and the checks, so the window must already be gone
        // when effEditClose returns.
        EXPECT_EQ(vst.host.dispatch(effEditClose), 0);
        EXPECT_FALSE(parent.exists(editor));
        EXPECT_TRUE(parent.children().empty());
        EXPECT_EQ(AM_PluginEditor::openCount(), 0);
    }

    // Without the skin's script the editor still opens, on the fallback pane.
    std::filesystem::remove(scene.data.dir / "plug" / "Korvane.data" / "Data" / "Scripts" / "Korvane.txt");
    // The same effect opened twice with the script present, so this open reaches the fallback only
    // if the script is looked for again each time.
    ASSERT_EQ(vst.host.dispatch(effEditOpen, 0, 0, parent.handle()), 1);
    AM_AGG_ViewMan* manager = vst.plugin->getEditor()->getCore().getViewMan();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->getFallbackMessage(), "Installation Issue: No GUI resources");
    const keditor::XWindowId fallback = vst.editorWindow();
    EXPECT_TRUE(vst.idleUntil([&] { return parent.viewable(fallback); }));
    EXPECT_EQ(vst.host.dispatch(effEditClose), 0);

    // Both totals cover all three opens, the fallback one included.
    EXPECT_EQ(parent.windowCount(), scene.windowsBefore);
    EXPECT_EQ(HostWindow::threadCount(), threadsBefore);
}

// The host moves attack and sustain (its generic controls): the pad's puck and the knob's arc
// move in the next idle; a drag on the knob then starts from the host's value, not the old one.
TEST(Vst2EditorWindow, HostChangesMoveTheDrawnControlsAndADragStartsFromThem) {
    std::string why;
    ASSERT_TRUE(HostWindow::serverRunning(&why)) << why;
    keditor::Scene scene;
    HostWindow& parent = scene.parent;
    Vst2EditorHost vst;
    ASSERT_NE(vst.plugin, nullptr);
    ASSERT_EQ(vst.host.dispatch(effEditOpen, 0, 0, parent.handle()), 1);
    const keditor::XWindowId editor = vst.editorWindow();
    // The painted test alone does not prove that the knob is drawn, so the wait also needs a
    // non-empty arc to measure.
    ASSERT_TRUE(vst.idleUntil([&] { return scene.painted(editor) && keditor::Drawn::knobArc(parent) > 0; }));
    // Taken before the host touches sustain, as the length the shortened arc is compared with.
    const int fullArc = keditor::Drawn::knobArc(parent);

    Korvane_AudioMan& engine = *vst.plugin->getEngine();
    const ParameterInfo* atk = engine.getParameterInfo(engine.getParameter("ENV1", "Atk"), false);
    const ParameterInfo* sus = engine.getParameterInfo(engine.getParameter("ENV1", "Sus"), false);
    ASSERT_NE(atk, nullptr);
    ASSERT_NE(sus, nullptr);
    vst.host.setParam(atk->publishedIndex, 0.75f);
    vst.host.setParam(sus->publishedIndex, 0.25f);
    // Sent once instead of polled: the change has to be drawn within a single tick.
    vst.host.dispatch(effEditIdle); // one editor tick
    keditor::expectHostChangeDrawn(parent, fullArc);

    // Twenty pixels straight up from the knob's position. The lower bound below shows that the
    // drag raised the value; the upper one rules out a start from the much higher value the knob
    // had before the host's change.
    parent.drag(editor, keditor::kKnobX, keditor::kKnobY, keditor::kKnobX, keditor::kKnobY - 20);
    const std::int32_t susId = static_cast<std::int32_t>(sus->ParamID);
    ASSERT_TRUE(vst.idleUntil([&] { return engine.getParameterValue(susId, false) > 25.5f; }));
    EXPECT_LT(engine.getParameterValue(susId, false), 60.0f);

    // The pump, the sustain reading and the view manager are passed as callables, so each gesture
    // works with the state of that moment.
    keditor::runEverydayGestures(parent, editor,
                                 {[&] { vst.host.dispatch(effEditIdle); },
                                  [&] { return engine.getParameterValue(susId, false); },
                                  [&] { return vst.plugin->getEditor()->getCore().getViewMan(); }});

    // A scale change in a host that sizes its frame but answers 0: effEditGetRect, the window
    // and the painted area agree, to the last row.
    vst.sizeAnswer = 0;
    // Drops the requests of the open and the gestures, so only the scale change is counted.
    vst.sizes.clear();
    // The request is checked with no idle in between, so it must go out during this call. At 0.9
    // the 640 by 400 skin becomes 576 by 360.
    vst.plugin->getEditor()->getCore().getViewMan()->setGuiScale(0.9f);
    ASSERT_EQ(vst.sizes.size(), 1u);
    EXPECT_EQ(vst.sizes[0], std::make_pair(576, 360));
    ERect* rect = nullptr;
    ASSERT_EQ(vst.host.dispatch(effEditGetRect, 0, 0, &rect), 1);
    EXPECT_EQ(std::make_pair(rect->right - rect->left, rect->bottom - rect->top), std::make_pair(576, 360));
    // The pump is empty on purpose: the window must take its new size without an idle from the
    // host.
    EXPECT_TRUE(keditor::pollUntil([] {}, [&] { return parent.size(editor) == std::make_pair(576, 360); }));
    // Row 359 is the last of 360, so a painted area shorter than the window would fail here.
    EXPECT_TRUE(vst.idleUntil([&] { return parent.pixel(parent.id(), 300, 359) == 0xFF1C2A3Au; }));
    EXPECT_EQ(vst.host.dispatch(effEditClose), 0);
}

} // namespace
