// The MIDI-learn overlay over a small editor read from a script: clicks learn, double clicks
// unlearn, control links learn one controller for all their parameters, pass-through layer
// selectors, the overlay panes hidden while it shows, the assignment file written by another
// editor, and the cached overlay picture with its holes.
#include "gui/AM_View_MidiLearnPane.h"
#include "OverlayRig.h"
#include "foundation/AM_IMidiAssignMap.h"
#include "gui/AM_View_LayerSelector.h"
#include "support/LogCapture.h"
#include "voices/AM_MidiAssignMap.h"

#include <gtest/gtest.h>

#include <memory>

namespace midilearnpanetest {

using Pair = std::pair<std::int32_t, std::int32_t>;

// A learnable control with two float ports that is neither a link nor a button.
class TwinControl : public AM_ViewControl {
public:
    // Both tables are static because the descriptors hold pointers to types, and ports is handed
    // on by pointer; as plain locals they would be gone once the constructor returns.
    explicit TwinControl(AM_IViewMan* manager) : AM_ViewControl(manager, {300, 40, 40, 40}) {
        static const std::int32_t types[] = {static_cast<std::int32_t>(AM_ParamKind::kFloat)};
        static const AM_ViewPortDescriptor ports[2] = {{0, "one", 1, types}, {1, "two", 1, types}};
        setupColoursAndGraphics(0, 2, ports, 0, nullptr, 0, nullptr, 0, nullptr, false);
        setName("Twin");
    }
    const char* getTypeName() const override { return "Twin"; }
    bool isMidiLearnable() const override { return true; }
};

// Named controls come before the links and the selector that refer to them: the sliders before
// Inner, Inner before Link. Link reaches S1 directly and S2 and S3 through Inner, which gives the
// parameters A, B and C. Learn comes last and covers the whole 400 by 300 area, so it lies over
// the controls the tests click.
constexpr const char* kGui =
    "COLOUR name='Dim' rgba='00000080'\n"
    "CONTROL type='Slider' name='S1' bounds='10 40 24 100' parent='root'\n"
    "PARAMETER control='S1' port='Slider Value' module='PCore' parameter='A'\n"
    "CONTROL type='Slider' name='S2' bounds='60 180 24 100' parent='root'\n"
    "PARAMETER control='S2' port='Slider Value' module='PCore' parameter='B'\n"
    "CONTROL type='Slider' name='S3' bounds='100 180 24 100' parent='root'\n"
    "PARAMETER control='S3' port='Slider Value' module='PCore' parameter='C'\n"
    "CONTROL type='ControlLink' name='Inner' bounds='60 180 64 100' parent='root'\n"
    "PROPERTY control='Inner' name='linkedControl1' id='0' value='S2'\n"
    "PROPERTY control='Inner' name='linkedControl2' id='0' value='S3'\n"
    "CONTROL type='ControlLink' name='Link' bounds='160 40 28 28' parent='root'\n"
    "PROPERTY control='Link' name='linkedControl1' id='0' value='S1'\n"
    "PROPERTY control='Link' name='linkedControl2' id='0' value='Inner'\n"
    "CONTROL type='Pane' name='Pages' bounds='200 100 100 60' parent='root'\n"
    "PROPERTY control='Pages' name='layer' id='0' value='one'\n"
    "PROPERTY control='Pages' name='layer' id='1' value='two'\n"
    "CONTROL type='LayerSelector' name='Tabs' bounds='200 80 102 20' parent='root'\n"
    "PROPERTY control='Tabs' name='clientpane' id='0' value='Pages'\n"
    "CONTROL type='Pane' name='PresetBrowserOVL' bounds='300 200 50 50' parent='root'\n"
    "CONTROL type='Pane' name='TagPane' bounds='350 200 50 50' parent='root'\n"
    "CONTROL type='MidiLearnPane' name='Learn' bounds='0 0 400 300' parent='root'\n"
    "PROPERTY control='Learn' name='colours' id='0' value='Dim'\n";

struct Rig : koverlay::OverlayEditor {
    Rig() {
        script(kGui);
        pane = find<AM_View_MidiLearnPane>("Learn");
        tabs = find<AM_View_LayerSelector>("Tabs");
        pages = find("Pages");
        // The script showed the overlay at once; start from a browser that is open and a tag pane
        // that is closed.
        pane->setVisible(false, AM_ViewControl::kAllLayers, false);
        find("PresetBrowserOVL")->setVisible(true, AM_ViewControl::kAllLayers, false);
        find("TagPane")->setVisible(false, AM_ViewControl::kAllLayers, false);
        // Showing the overlay again makes it hide the browser and the tag pane and note which was
        // open. The requests sent during this setup are then cleared, so that a test sees just its
        // own.
        pane->setVisible(true, AM_ViewControl::kAllLayers, false);
        vi.midi.clear();
    }
    // The pair of -9 stands for an empty list and equals none of the pairs the tests expect, so a
    // request that was not sent fails the comparison instead of reading from an empty vector.
    Pair lastMidi() const { return vi.midi.empty() ? Pair(-9, -9) : vi.midi.back(); }
    AM_View_MidiLearnPane* pane = nullptr;
    AM_View_LayerSelector* tabs = nullptr;
    AM_ViewControl* pages = nullptr;
};

TEST(AM_View_MidiLearnPane, ClicksLearnDoubleClicksUnlearnAndTheBackgroundCancels) {
    Rig r;
    ASSERT_NE(r.pane, nullptr);
    EXPECT_EQ(r.pane->getZLayer(), 30);
    // The point lies in S1 (x 10 to 34, y 40 to 140), which is bound to A; the pair is the
    // parameter's id followed by 1 for learning.
    r.pane->mouseDown(20.0f, 90.0f, 0);
    EXPECT_EQ(r.lastMidi(), Pair(r.id("A"), 1));
    r.pane->onDoubleClick(20.0f, 90.0f, 0);
    // One request comes from the click and two from the double click: first 0 for the parameter,
    // which unlearns it, then (-1, 1), the pair that cancels learning.
    ASSERT_GE(r.vi.midi.size(), 3u);
    EXPECT_EQ(r.vi.midi[r.vi.midi.size() - 2], Pair(r.id("A"), 0));
    EXPECT_EQ(r.lastMidi(), Pair(-1, 1));
    r.vi.midi.clear();
    r.pane->mouseDown(380.0f, 20.0f, 0);
    EXPECT_EQ(r.lastMidi(), Pair(-1, 1));
}

TEST(AM_View_MidiLearnPane, KnobsButtonsAndDisplaysAreLearnable) {
    Rig r;
    for (const char* type :
         {"Knob", "Rotary Switch", "Button On-Off", "Display", "ValueDisplay", "SnapshotDial"}) {
        std::unique_ptr<AM_ViewControl> c(r.manager->createControl(type, nullptr));
        ASSERT_NE(c, nullptr) << type;
        EXPECT_TRUE(c->isMidiLearnable()) << type;
    }
}

// A knob and a button clicked through the overlay learn their own parameter, and the click
// reaches neither: the button keeps its value.
TEST(AM_View_MidiLearnPane, AKnobAndAButtonClickedThroughTheOverlayLearnTheirParameter) {
    struct LearnCase {
        const char* script;
        float x, y;
        const char* parameter;
    };
    const std::vector<LearnCase> cases = {
        {"CONTROL type='Knob' name='K' bounds='60 40 32 32' parent='root'\n"
         "PARAMETER control='K' port='Knob Value' module='PCore' parameter='B'\n",
         76.0f, 56.0f, "B"},
        {"CONTROL type='Button On-Off' name='Btn' bounds='100 40 40 20' parent='root'\n"
         "PARAMETER control='Btn' port='Button Value' module='PCore' parameter='Tab'\n",
         120.0f, 50.0f, "Tab"},
    };
    for (const LearnCase& c : cases) {
        Rig r;
        // Below the overlay in the tree order, as a skin places its controls.
        r.script(c.script);
        AM_ViewControl* control = r.find(c.parameter[0] == 'B' ? "K" : "Btn");
        ASSERT_NE(control, nullptr) << c.parameter;
        // The script puts the new control after the overlay, so it is moved to just behind
        // TagPane, the last control before the overlay in kGui; the overlay looks for its targets
        // among the controls beneath it.
        control->unlinkFromTree();
        control->relinkAfter(r.top, r.find("TagPane"));
        control->setVisible(true, AM_ViewControl::kAllLayers, false);
        r.vi.midi.clear();
        r.vi.sentValues.clear();
        r.pane->mouseDown(c.x, c.y, 0);
        r.pane->mouseUp(c.x, c.y, 0);
        // Comparing the whole list also shows that the release adds no second request.
        EXPECT_EQ(r.vi.midi, std::vector<Pair>{Pair(r.id(c.parameter), 1)}) << c.parameter;
        EXPECT_TRUE(r.vi.sentValues.empty()) << c.parameter << ": the click reached the control";
    }
}

TEST(AM_View_MidiLearnPane, AControlLinkLearnsOneControllerForAllItsParameters) {
    Rig r;
    ktest::LogCapture log;
    r.pane->mouseDown(170.0f, 50.0f, 0);
    // The nested link is walked too: A comes from S1, then B and C from Inner. The first parameter
    // is sent with 1 and the later ones with 3, so that they share the controller learnt for the
    // first.
    const std::vector<Pair> learnt{{r.id("A"), 1}, {r.id("B"), 3}, {r.id("C"), 3}};
    EXPECT_EQ(r.vi.midi, learnt);
    EXPECT_TRUE(log.contains("weird control with many learnable params is AM_View_ControlLink..."));
    r.vi.midi.clear();
    r.pane->onDoubleClick(170.0f, 50.0f, 0);
    // Each parameter is unlearnt singly, and one cancel follows at the end rather than one per
    // parameter.
    const std::vector<Pair> unlearnt{{r.id("A"), 0}, {r.id("B"), 0}, {r.id("C"), 0}, {-1, 1}};
    EXPECT_EQ(r.vi.midi, unlearnt);
}

TEST(AM_View_MidiLearnPane, SeveralParametersOnAnotherControlOpenItsLearnMenu) {
    Rig r;
    auto* twin = new TwinControl(r.manager.get());
    r.top->addChild(twin, AM_ViewControl::kAllLayers, false);
    twin->setVisible(true, AM_ViewControl::kAllLayers, false);
    twin->connectParameterPort(0, r.param("C"));
    twin->connectParameterPort(1, r.param("D"));
    // The twin lies below the overlay in the tree order.
    twin->unlinkFromTree();
    twin->relinkAfter(r.top, r.find("TagPane"));
    ktest::LogCapture log;
    // Two bound ports leave it open which parameter is meant, and the control is no link, so the
    // click sends nothing and fills the menu instead.
    EXPECT_FALSE(r.pane->mouseDown(320.0f, 60.0f, 0));
    EXPECT_TRUE(log.contains("weird control has many learnable params..."));
    EXPECT_TRUE(r.vi.midi.empty());
    EXPECT_GT(r.manager->getMenuTable().getItemCount(), 1);
    // The double click does not choose between the parameters either: neither is unlearnt, and the
    // one request is the cancel.
    r.pane->onDoubleClick(320.0f, 60.0f, 0);
    EXPECT_TRUE(log.contains("weird control has many learnable params...don't know what to do.."));
    EXPECT_EQ(r.vi.midi, std::vector<Pair>{Pair(-1, 1)});
}

TEST(AM_View_MidiLearnPane, ALayerSelectorSwitchesPagesOnlyWhenItPassesMidiLearn) {
    Rig r;
    // Tabs is 102 wide from x 200, so 280 is position 79 on a bar of 100 and falls in segment 1.
    // Without the pass-through flag the click counts as one on the background: the page stays and
    // learning is cancelled.
    r.pane->mouseDown(280.0f, 90.0f, 0); // the second segment
    EXPECT_EQ(r.pages->getCurrentLayer(), 0);
    EXPECT_EQ(r.lastMidi(), Pair(-1, 1));
    r.vi.midi.clear();
    r.tabs->readProperty("throughMidiLearn", 0, "yes");
    // The same click now reaches the selector, so the page turns and no request is sent. The
    // countdown of 30 has the overlay redrawn over the following timer ticks.
    r.pane->mouseDown(280.0f, 90.0f, 0);
    EXPECT_EQ(r.pages->getCurrentLayer(), 1);
    EXPECT_TRUE(r.vi.midi.empty());
    EXPECT_EQ(r.pane->getRedrawCountdown(), 30);
}

TEST(AM_View_MidiLearnPane, OverlayPanesAreHiddenWhileItShowsAndRestoredAfter) {
    Rig r;
    AM_ViewControl* browser = r.find("PresetBrowserOVL");
    AM_ViewControl* tags = r.find("TagPane");
    EXPECT_FALSE(browser->isVisible(false));
    EXPECT_FALSE(tags->isVisible(false));
    r.pane->setVisible(false, AM_ViewControl::kAllLayers, false);
    EXPECT_TRUE(browser->isVisible(false));
    EXPECT_FALSE(tags->isVisible(false)); // closed before, stays closed
    EXPECT_EQ(r.lastMidi(), Pair(-1, 1));

    // The routine alone: an overlay the user opened meanwhile is left open.
    bool state[AM_View_Pane::kOverlayPaneCount] = {};
    AM_View_Pane::hideOverlayPanes(state, true, r.manager.get());
    EXPECT_FALSE(browser->isVisible(false));
    EXPECT_TRUE(state[0]);
    EXPECT_FALSE(state[1]);
    tags->setVisible(true, AM_ViewControl::kAllLayers, false);
    AM_View_Pane::hideOverlayPanes(state, false, r.manager.get());
    EXPECT_TRUE(browser->isVisible(false));
    EXPECT_TRUE(tags->isVisible(false));
    EXPECT_FALSE(state[0]);
}

TEST(AM_View_MidiLearnPane, AnotherEditorsAssignmentFileIsPickedUpWithin25Ticks) {
    Rig r;
    // The change count is polled once in 25 ticks. Running a full round first brings the pane up
    // to date and starts the next round at zero, so the tick at which the change is seen can be
    // counted exactly.
    r.pane->setPollCounter(0);
    for (int i = 0; i < 25; ++i)
        r.pane->timer(); // settles on the count of this process
    const AM_ProductRecord p = kviewman::product();
    const auto path = MidiAssignMap::getFilePath(p.maker.c_str(), p.component.c_str(), p.product.c_str());
    ASSERT_TRUE(path);
    MidiAssignMap other; // another editor's map
    MidiAssignment row;
    row.channel = 1;
    row.controller = 74;
    row.parameter = -1;
    row.mode = 1;
    other.appendAssignment(row);
    ASSERT_TRUE(MidiAssignMap::writeFile(*path, other, nullptr));
    // Read after the write, because writing the file is what changes the count.
    const int count = AM_IMidiAssignMap::getChangeCount();
    EXPECT_NE(r.pane->getLastMapCount(), count);
    const std::uint32_t redraws = r.pane->getRedrawCount();
    // 24 ticks must not be enough; the 25th, made on its own below, takes the new count, reloads
    // the map and asks for a redraw.
    for (int i = 0; i < 24; ++i)
        r.pane->timer();
    EXPECT_NE(r.pane->getLastMapCount(), count);
    r.pane->timer();
    EXPECT_EQ(r.pane->getLastMapCount(), count);
    ASSERT_NE(r.manager->getMidiAssignMap(), nullptr);
    EXPECT_EQ(r.manager->getMidiAssignMap()->getNumberOfMIDIassigns(), 1);
    EXPECT_GT(r.pane->getRedrawCount(), redraws);
}

TEST(AM_View_MidiLearnPane, TheMapChangedMessageReloadsAndCancels) {
    Rig r;
    ktest::LogCapture log;
    // The argument must be a number. One that differs from the last count is stored and cancels
    // learning; the same number again does nothing, so a repeated message cannot cancel twice.
    // Another message name is logged and otherwise ignored.
    r.pane->receiveCom("MIDI_ASSIGN_MAP_CHANGED", "garbage");
    EXPECT_TRUE(log.contains("format error.. will not do anything"));
    EXPECT_TRUE(r.vi.midi.empty());
    r.pane->receiveCom("MIDI_ASSIGN_MAP_CHANGED", "1234");
    EXPECT_EQ(r.pane->getLastMapCount(), 1234);
    EXPECT_EQ(r.vi.midi, std::vector<Pair>{Pair(-1, 1)});
    r.pane->receiveCom("MIDI_ASSIGN_MAP_CHANGED", "1234");
    EXPECT_EQ(r.vi.midi.size(), 1u);
    r.pane->receiveCom("OTHER", "5");
    EXPECT_EQ(r.vi.midi.size(), 1u);
    EXPECT_TRUE(log.contains("AM_View_MidiLearnPane::receiveCom: OTHER 5"));
}

TEST(AM_View_MidiLearnPane, TheOverlayIsRebuiltOnlyWhenItMust) {
    Rig r;
    r.manager->draw(nullptr);
    const int first = r.pane->getRebuildCount();
    EXPECT_GE(first, 1);
    // Invalidating alone redraws from the cached picture, so the count stays. The alpha set next
    // is part of that picture, and changing it costs one rebuild.
    r.pane->invalidate();
    r.manager->draw(nullptr);
    EXPECT_EQ(r.pane->getRebuildCount(), first);
    r.pane->clickThroughAlpha = 0.3f;
    r.pane->invalidate();
    r.manager->draw(nullptr);
    EXPECT_EQ(r.pane->getRebuildCount(), first + 1);
    ktest::LogCapture log;
    r.pane->receiveMessage(nullptr, AM_View_MidiLearnPane::kMsgMidiAssignChanged, 0, nullptr);
    EXPECT_TRUE(
        log.contains("AM_View_MidiLearnPane::receiveMessage AM_Message_MidiAssignChanged will redraw"));
    // The message starts a countdown of 5, and each tick forces one rebuild: 1 from the alpha and
    // 5 here make first + 6. The sixth tick finds the countdown at 0, so the cached picture is
    // used again.
    for (int i = 0; i < 5; ++i) {
        r.pane->timer();
        r.manager->draw(nullptr);
    }
    EXPECT_EQ(r.pane->getRebuildCount(), first + 6);
    EXPECT_EQ(r.pane->getRedrawCountdown(), 0);
    r.pane->timer();
    r.pane->invalidate();
    r.manager->draw(nullptr);
    EXPECT_EQ(r.pane->getRebuildCount(), first + 6);
}

TEST(AM_View_MidiLearnPane, HolesOverPassThroughSelectorsFollowTheAlpha) {
    Rig r;
    r.tabs->readProperty("throughMidiLearn", 0, "yes");
    r.pane->collectControls();
    // At full alpha a hole would look just like its surroundings, so no mask is built and both
    // sample points must match.
    r.pane->clickThroughAlpha = 1.0f;
    r.manager->draw(nullptr);
    EXPECT_EQ(r.pane->getMaskContext(), nullptr); // no holes
    ASSERT_NE(r.pane->getOverlayContext(), nullptr);
    const AM_Context& plain = *r.pane->getOverlayContext();
    // Pixels are addressed as y * row length + x. Point (250, 90) lies in Tabs, where the hole
    // belongs, and (380, 10) lies on plain background.
    const std::uint32_t dim = plain.getPixels()[90 * plain.getRowLength() + 250];
    EXPECT_EQ(dim, plain.getPixels()[10 * plain.getRowLength() + 380]);

    r.pane->clickThroughAlpha = 0.5f;
    r.pane->invalidate();
    r.manager->draw(nullptr);
    ASSERT_NE(r.pane->getMaskContext(), nullptr);
    const AM_Context& mask = *r.pane->getMaskContext();
    const std::uint32_t hole = mask.getPixels()[90 * mask.getRowLength() + 250];
    // 0.5 of 255 is 127.5, and the tolerance of 3 allows for rounding. The lowest byte holds the
    // grey and the top byte the alpha made from it, while outside a hole the alpha is 255.
    EXPECT_NEAR(static_cast<int>(hole & 0xFFu), 127, 3); // the grey of the alpha
    EXPECT_NEAR(static_cast<int>(hole >> 24), 127, 3);   // blue became the alpha
    const std::uint32_t open = mask.getPixels()[10 * mask.getRowLength() + 380];
    EXPECT_EQ(open >> 24, 0xFFu);
    const AM_Context& over = *r.pane->getOverlayContext();
    const std::uint32_t inHole = over.getPixels()[90 * over.getRowLength() + 250];
    const std::uint32_t outside = over.getPixels()[10 * over.getRowLength() + 380];
    // The mask scales the overlay's own alpha, so the dimming is weaker inside the hole and the
    // selector shows through more clearly.
    EXPECT_LT(inHole >> 24, outside >> 24);
}

TEST(AM_View_MidiLearnPane, ControlsThatGoAwayLeaveTheCollectedList) {
    Rig r;
    AM_ViewControl* s1 = r.find("S1");
    // The list is held by reference, so the second search sees it as it is after the removal.
    // There s1 is just compared as an address and not followed, since the control is gone.
    const auto& list = r.pane->getLearnableControls();
    ASSERT_NE(std::find(list.begin(), list.end(), s1), list.end());
    s1->dispose(true, false);
    s1->unlinkFromTree();
    delete s1;
    EXPECT_EQ(std::find(list.begin(), list.end(), s1), list.end());
    r.manager->draw(nullptr);
}

TEST(AM_View_MidiLearnPane, TheWheelWithoutARackUnderTheCentreDoesNothing) {
    Rig r;
    ktest::LogCapture log;
    // S1 lies under this point, yet the wheel is not passed to it: the log line shows that the
    // handler ran, while no redraw is requested and no wheel target is set.
    r.pane->mouseWheel(20.0f, 90.0f, 0, 1.0f);
    EXPECT_TRUE(log.contains("AM_View_MidiLearnPane::mouseWheel( int amount, UInt32 inModifiers )"));
    EXPECT_EQ(r.pane->getRedrawCountdown(), 0);
    EXPECT_EQ(r.manager->getWheelTarget(), nullptr);
}

} // namespace midilearnpanetest
