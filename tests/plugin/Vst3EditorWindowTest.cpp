// The VST3 editor through createView("editor"), under the tests' private Xvfb: the shared view,
// the platform type, a plug frame with the Linux run loop, attached in a window of the host's,
// painted from the run loop's timer and fd, a click reaching the component handler as an edit,
// removed leaving nothing (X windows, run-loop registrations, threads); twice.
#include "EditorGestures.h"
#include "FormatEditorRig.h"

#include "engineroot/Korvane_AudioMan.h"
#include "gui/AM_AGG_ViewMan.h"
#include "params/ParameterInfo.h"
#include "plugin/AM_PluginEditor.h"
#include "plugin/vst3/AM_VST3_ViewInterface.h"
#include "sdk/vst3/vst3_contextmenu.h"
#include "sdk/vst3/vst3_gui.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string_view>

namespace {

using keditor::HostWindow;
using namespace Steinberg;
using vtest::TestFrame;

// A host that makes a context menu for a parameter: one item of its own, a separator, a disabled
// one; the item's target records the tags it ran.
class HostTarget : public vtest::Fixed<Vst::IContextMenuTarget> {
public:
    tresult executeMenuItem(int32 tag) override {
        ran.push_back(tag);
        return kResultOk;
    }
    std::vector<int32> ran;
};

class HostMenu : public Vst::IContextMenu {
public:
    tresult queryInterface(const TUID queriedIid, void** obj) override {
        *obj = FUnknown::iid.equals(queriedIid) || IContextMenu::iid.equals(queriedIid) ? this : nullptr;
        if (*obj == nullptr) return kNoInterface;
        ++refs;
        return kResultOk;
    }
    uint32 addRef() override { return static_cast<uint32>(++refs); }
    uint32 release() override { return static_cast<uint32>(--refs); }
    int32 getItemCount() override { return 3; }
    tresult getItem(int32 index, Item& item, Vst::IContextMenuTarget** to) override {
        static const char16_t* const names[3] = {u"Show Automation", u"", u"Write Mode"};
        static const int32 flags[3] = {0, Item::kIsSeparator, Item::kIsDisabled};
        if (index < 0 || index >= 3) return kInvalidArgument;
        item = {};
        std::u16string_view name(names[index]);
        std::copy(name.begin(), name.end(), item.name);
        item.tag = 71 + index;
        item.flags = flags[index];
        *to = target;
        return kResultOk;
    }
    tresult addItem(const Item&, Vst::IContextMenuTarget*) override { return kResultOk; }
    tresult removeItem(const Item&, Vst::IContextMenuTarget*) override { return kResultOk; }
    tresult popup(int32, int32) override { return kResultOk; }
    int refs = 0;
    Vst::IContextMenuTarget* target = nullptr;
};

class MenuHandler : public vtest::Handler, public Vst::IComponentHandler3 {
public:
    MenuHandler() { menu.target = &target; }
    tresult queryInterface(const TUID queriedIid, void** obj) override {
        if (Vst::IComponentHandler3::iid.equals(queriedIid)) {
            *obj = static_cast<Vst::IComponentHandler3*>(this);
            return kResultOk;
        }
        return vtest::Handler::queryInterface(queriedIid, obj);
    }
    uint32 addRef() override { return 1; }
    uint32 release() override { return 1; }
    Vst::IContextMenu* createContextMenu(IPlugView*, const Vst::ParamID* id) override {
        menusMade.push_back(id ? *id : 0xFFFFFFFFu);
        menu.addRef();
        return &menu;
    }
    HostTarget target;
    HostMenu menu;
    std::vector<Vst::ParamID> menusMade;
};

using keditor::vst3EditorWindowOf;

TEST(Vst3EditorWindow, AttachesInTheHostWindowPaintsEditsAClickAndLeavesNothingWhenRemoved) {
    std::string why;
    ASSERT_TRUE(HostWindow::serverRunning(&why)) << why;
    keditor::Scene scene;
    HostWindow& parent = scene.parent;
    vtest::Handler handler;
    TestFrame frame;
    {
        vtest::Instance vst;
        ASSERT_EQ(vst.controller->setComponentHandler(&handler), kResultOk);
        const std::size_t threadsBefore = HostWindow::threadCount();
        IPlugView* view = vst.controller->createView("editor");
        ASSERT_NE(view, nullptr);
        IPlugView* again = vst.controller->createView("editor");
        EXPECT_EQ(again, view); // shared, one more reference
        again->release();
        EXPECT_EQ(vst.controller->createView("other"), nullptr);
        EXPECT_EQ(view->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID), kResultTrue);
        EXPECT_EQ(view->isPlatformTypeSupported(kPlatformTypeHWND), kResultFalse);
        EXPECT_EQ(view->attached(parent.handle(), kPlatformTypeHWND), kResultFalse);
        ASSERT_EQ(view->setFrame(&frame), kResultOk);

        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            frame.resizes.clear();
            ktest::LogCapture log;
            ASSERT_EQ(view->attached(parent.handle(), kPlatformTypeX11EmbedWindowID), kResultOk);
            // Attached again, the view builds its lists anew, and says so once at most.
            EXPECT_FALSE(log.contains("createModulatorList probably called multiple times"));
            EXPECT_LE(log.count("w/o UI Control"), 1);
            const keditor::XWindowId editor = vst3EditorWindowOf(view);
            ASSERT_NE(editor, 0u);
            EXPECT_EQ(parent.parentOf(editor), parent.id());
            ViewRect r;
            ASSERT_EQ(view->getSize(&r), kResultOk);
            EXPECT_EQ(r.getWidth(), keditor::kSkinWidth);
            EXPECT_EQ(r.getHeight(), keditor::kSkinHeight);
            ASSERT_EQ(frame.resizes.size(), 1u); // the host is asked for the skin's size
            EXPECT_EQ(frame.resizes[0].getWidth(), keditor::kSkinWidth);
            EXPECT_EQ(frame.handlers.size(), 1u);
            EXPECT_EQ(frame.timers.size(), 1u);
            ASSERT_TRUE(keditor::pollUntil([&] { frame.run(); }, [&] { return scene.painted(editor); }));
            EXPECT_EQ(parent.pixel(parent.id(), 700, 450), keditor::kHostGrey);

            // The host sizes the view in the skin's steps, its aspect kept: 600 x 380 holds 90 %.
            EXPECT_EQ(view->canResize(), kResultTrue);
            ViewRect smaller{0, 0, 600, 380};
            EXPECT_EQ(view->checkSizeConstraint(&smaller), kResultOk);
            EXPECT_EQ(std::make_pair(smaller.getWidth(), smaller.getHeight()), std::make_pair(576, 360));
            smaller = ViewRect{0, 0, 600, 380};
            const std::size_t resizesBefore = frame.resizes.size();
            EXPECT_EQ(view->onSize(&smaller), kResultOk);
            // A host that sized the frame without asking first gets the size painted at the next
            // tick (not from inside its onSize), so no empty band stays beside the editor.
            EXPECT_EQ(frame.resizes.size(), resizesBefore);
            frame.run();
            ASSERT_EQ(frame.resizes.size(), resizesBefore + 1);
            EXPECT_EQ(std::make_pair(frame.resizes.back().getWidth(), frame.resizes.back().getHeight()),
                      std::make_pair(576, 360));
            // The editor's connection sends the resize; the host's sees it once the server has it.
            EXPECT_TRUE(
                keditor::pollUntil([] {}, [&] { return parent.size(editor) == std::make_pair(576, 360); }));
            ASSERT_EQ(view->getSize(&r), kResultOk);
            EXPECT_EQ(std::make_pair(r.getWidth(), r.getHeight()),
                      std::make_pair(576, 360)); // what it paints
            ASSERT_TRUE(keditor::pollUntil(
                [&] { frame.run(); }, [&] { return parent.pixel(parent.id(), 574, 358) == 0xFF1C2A3Au; }));
            EXPECT_EQ(parent.pixel(parent.id(), 578, 362), keditor::kHostGrey);
            ViewRect whole{0, 0, keditor::kSkinWidth, keditor::kSkinHeight};
            EXPECT_EQ(view->onSize(&whole), kResultOk);
            EXPECT_TRUE(keditor::pollUntil(
                [] {},
                [&] {
                    return parent.size(editor) == std::make_pair(keditor::kSkinWidth, keditor::kSkinHeight);
                }));

            // The editor's own 150 % and back to 100 %: a host whose window does not shrink by itself
            // answers the smaller size with its old one, and the editor stays at 100 %, also when
            // that kept size comes again later; another size from the host sizes the editor again.
            if (round == 0) {
                AM_AGG_ViewMan* manager = static_cast<AM_VST3_ViewInterface*>(view)->getEditor().getViewMan();
                ASSERT_NE(manager, nullptr);
                const ViewRect big{0, 0, keditor::kSkinWidth * 3 / 2, keditor::kSkinHeight * 3 / 2};
                manager->applyUserScale(8);
                ASSERT_FALSE(frame.resizes.empty());
                EXPECT_EQ(frame.resizes.back().getWidth(), big.getWidth());
                ViewRect answer = big;
                EXPECT_EQ(view->onSize(&answer), kResultOk);
                for (int i = 0; i < 8; ++i)
                    frame.run(); // past the editor's own start-up resize too
                manager->applyUserScale(3);
                EXPECT_EQ(frame.resizes.back().getWidth(), keditor::kSkinWidth);
                answer = big;
                EXPECT_EQ(view->onSize(&answer), kResultOk);
                EXPECT_FLOAT_EQ(manager->getGuiScale(), 1.0f) << "the 100 % the user chose";
                ASSERT_EQ(view->getSize(&r), kResultOk);
                EXPECT_EQ(r.getWidth(), keditor::kSkinWidth);
                for (int i = 0; i < AM_VST3_ViewInterface::kAnswerTicks + 2; ++i)
                    frame.run();
                answer = big;
                EXPECT_EQ(view->onSize(&answer), kResultOk);
                EXPECT_FLOAT_EQ(manager->getGuiScale(), 1.0f) << "the host's window laid out again";
                answer = ViewRect{0, 0, keditor::kSkinWidth * 7 / 5, keditor::kSkinHeight * 7 / 5};
                EXPECT_EQ(view->onSize(&answer), kResultOk);
                EXPECT_FLOAT_EQ(manager->getGuiScale(), 1.4f) << "the host's window sized by the user";
                answer = ViewRect{0, 0, keditor::kSkinWidth, keditor::kSkinHeight};
                EXPECT_EQ(view->onSize(&answer), kResultOk);
                EXPECT_FLOAT_EQ(manager->getGuiScale(), 1.0f);
                EXPECT_TRUE(keditor::pollUntil([] {},
                                               [&] {
                                                   return parent.size(editor) ==
                                                          std::make_pair(keditor::kSkinWidth,
                                                                         keditor::kSkinHeight);
                                               }));
            }

            // A host that calls for input on the X connection again and again when there is none:
            // the view stops listening at the next tick, and its timer alone reads the click below.
            if (round == 1) {
                frame.spin(200);
                frame.run();
                EXPECT_TRUE(frame.handlers.empty());
                EXPECT_EQ(frame.timers.size(), 1u);
            }

            // A click on the pad's right (then left) edge: attack goes to its end, the host gets the edit.
            Korvane_AudioMan& engine = *vst.object().getEngine();
            const std::int32_t atk = engine.getParameter("ENV1", "Atk");
            const ::ParameterInfo* info = engine.getParameterInfo(atk, false);
            ASSERT_NE(info, nullptr);
            const bool right = round == 0;
            handler.edits.clear();
            parent.click(editor, right ? keditor::kPadLeft + keditor::kPadSize - 2 : keditor::kPadLeft + 2,
                         keditor::kPadTop + keditor::kPadSize / 2);
            ASSERT_TRUE(keditor::pollUntil([&] { frame.run(); }, [&] { return !handler.edits.empty(); }));
            EXPECT_NEAR(engine.getParameterValue(atk, false), right ? info->maxValue : info->minValue, 1e-3f);
            bool performed = false;
            for (const auto& e : handler.edits)
                if (e.what == 'p' && e.id == static_cast<Vst::ParamID>(info->publishedIndex))
                    performed = std::fabs(e.value - (right ? 1.0 : 0.0)) < 1e-6;
            EXPECT_TRUE(performed);
            EXPECT_NEAR(vst.controller->getParamNormalized(static_cast<Vst::ParamID>(info->publishedIndex)),
                        right ? 1.0 : 0.0, 1e-6);
            if (round == 0) {
                EXPECT_FALSE(parent.screenshot("editor-vst3").empty());
            }

            ASSERT_EQ(view->removed(), kResultOk);
            EXPECT_EQ(static_cast<AM_VST3_ViewInterface*>(view)->getRemovals(), round + 1);
            EXPECT_FALSE(parent.exists(editor));
            EXPECT_TRUE(parent.children().empty());
            EXPECT_TRUE(frame.handlers.empty());
            EXPECT_TRUE(frame.timers.empty());
            EXPECT_EQ(AM_PluginEditor::openCount(), 0);
        }
        view->setFrame(nullptr);
        view->release(); // the host's; the processor's goes with it
        EXPECT_EQ(HostWindow::threadCount(), threadsBefore);
        vst.controller->setComponentHandler(nullptr);
    }
    EXPECT_EQ(frame.refs, 0);
    EXPECT_EQ(parent.windowCount(), scene.windowsBefore);
}

// The host plays automation of attack and sustain into a block: the pad's puck and the knob's arc
// move in the next tick of the run loop; a drag on the knob then starts from the host's value.
TEST(Vst3EditorWindow, HostChangesMoveTheDrawnControlsAndADragStartsFromThem) {
    std::string why;
    ASSERT_TRUE(HostWindow::serverRunning(&why)) << why;
    keditor::Scene scene;
    HostWindow& parent = scene.parent;
    MenuHandler handler;
    TestFrame frame;
    {
        vtest::Instance vst;
        ASSERT_EQ(vst.controller->setComponentHandler(&handler), kResultOk);
        IPlugView* view = vst.controller->createView("editor");
        ASSERT_NE(view, nullptr);
        ASSERT_EQ(view->setFrame(&frame), kResultOk);
        ASSERT_EQ(view->attached(parent.handle(), kPlatformTypeX11EmbedWindowID), kResultOk);
        const keditor::XWindowId editor = vst3EditorWindowOf(view);
        ASSERT_TRUE(
            keditor::pollUntil([&] { frame.run(); },
                               [&] { return scene.painted(editor) && keditor::Drawn::knobArc(parent) > 0; }));
        const int fullArc = keditor::Drawn::knobArc(parent);

        Korvane_AudioMan& engine = *vst.object().getEngine();
        const ::ParameterInfo* atk = engine.getParameterInfo(engine.getParameter("ENV1", "Atk"), false);
        const ::ParameterInfo* sus = engine.getParameterInfo(engine.getParameter("ENV1", "Sus"), false);
        ASSERT_NE(atk, nullptr);
        ASSERT_NE(sus, nullptr);
        vst.in.add(static_cast<Vst::ParamID>(atk->publishedIndex), 0.75);
        vst.in.add(static_cast<Vst::ParamID>(sus->publishedIndex), 0.25);
        ASSERT_EQ(vst.run(64), kResultOk);
        frame.run(); // one editor tick
        keditor::expectHostChangeDrawn(parent, fullArc);

        parent.drag(editor, keditor::kKnobX, keditor::kKnobY, keditor::kKnobX, keditor::kKnobY - 20);
        const std::int32_t susId = static_cast<std::int32_t>(sus->ParamID);
        ASSERT_TRUE(keditor::pollUntil([&] { frame.run(); },
                                       [&] { return engine.getParameterValue(susId, false) > 25.5f; }));
        EXPECT_LT(engine.getParameterValue(susId, false), 60.0f);

        auto* ours = static_cast<AM_VST3_ViewInterface*>(view);
        const keditor::EditorProbe probe{[&] { frame.run(); },
                                         [&] { return engine.getParameterValue(susId, false); },
                                         [&] { return ours->getEditor().getViewMan(); }};
        keditor::runEverydayGestures(parent, editor, probe);

        // The host's own items for the parameter follow ours; the chosen one runs in the host.
        const std::vector<std::string> texts =
            keditor::chooseFromKnobMenu(parent, editor, probe, "Show Automation");
        EXPECT_NE(std::find(texts.begin(), texts.end(), "Reset to Default"), texts.end());
        EXPECT_EQ(handler.menusMade,
                  (std::vector<Vst::ParamID>{static_cast<Vst::ParamID>(sus->publishedIndex),
                                             static_cast<Vst::ParamID>(sus->publishedIndex),
                                             static_cast<Vst::ParamID>(sus->publishedIndex)}));
        EXPECT_EQ(handler.target.ran, (std::vector<int32>{71}));
        EXPECT_EQ(handler.menu.refs, 0) << "every menu the host made is released";

        ASSERT_EQ(view->removed(), kResultOk);
        view->setFrame(nullptr);
        view->release();
        vst.controller->setComponentHandler(nullptr);
    }
    EXPECT_EQ(frame.refs, 0);
}

// A right-click on the editor's background, as a host passes it to the view's window, opens the
// window-size menu; a size chosen there reaches the host as the frame's new size.
TEST(Vst3EditorWindow, ABackgroundRightClickOpensTheSizeMenuAndASizeResizesTheFrame) {
    std::string why;
    ASSERT_TRUE(HostWindow::serverRunning(&why)) << why;
    keditor::Scene scene;
    HostWindow& parent = scene.parent;
    vtest::Handler handler;
    TestFrame frame;
    vtest::Instance vst;
    ASSERT_EQ(vst.controller->setComponentHandler(&handler), kResultOk);
    IPlugView* view = vst.controller->createView("editor");
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->setFrame(&frame), kResultOk);
    ASSERT_EQ(view->attached(parent.handle(), kPlatformTypeX11EmbedWindowID), kResultOk);
    const keditor::XWindowId editor = vst3EditorWindowOf(view);
    ASSERT_TRUE(keditor::pollUntil([&] { frame.run(); }, [&] { return scene.painted(editor); }));
    const std::string bigger = "110% - " + std::to_string(keditor::kSkinWidth * 11 / 10) + " x " +
                               std::to_string(keditor::kSkinHeight * 11 / 10);
    frame.resizes.clear();
    const std::vector<std::string> offered = keditor::chooseFromMenuAt(
        parent, editor, [&] { frame.run(); }, 5, keditor::kSkinHeight - 5, bigger);
    EXPECT_NE(std::find(offered.begin(), offered.end(), bigger), offered.end()) << "the size menu";
    ASSERT_TRUE(keditor::pollUntil([&] { frame.run(); }, [&] { return !frame.resizes.empty(); }));
    EXPECT_EQ(std::make_pair(frame.resizes.back().getWidth(), frame.resizes.back().getHeight()),
              std::make_pair(keditor::kSkinWidth * 11 / 10, keditor::kSkinHeight * 11 / 10));
    ASSERT_EQ(view->removed(), kResultOk);
    view->setFrame(nullptr);
    view->release();
    vst.controller->setComponentHandler(nullptr);
}

} // namespace
