// The editor start-up from a skin folder: the order of its steps, scale and gamma, the paths, the
// fallback pane without scripts, skin-editing mode, and the drawn editor.
#include "EditorInitRig.h"
#include "controls/AM_View_Button.h"
#include "graphics/AM_AGG_Context.h"
#include "gui/AM_RootView.h"
#include "gui/AM_View_Pane.h"
#include "sdk/win32/FileManager.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace viewmaninittest {

using kinit::InitEditor;
using kinit::SkinFolder;

// Looks a control up by name below the top view. The result is null when the name is not found or
// the object is not an AM_ViewControl, so tests that use it without a check rely on the script
// having created that control.
AM_ViewControl* control(AM_ViewMan& m, const char* name) {
    return dynamic_cast<AM_ViewControl*>(AM_GuiObject::findDescendantByName(m.getTopView(), name));
}

// Follows a complete start-up with scripts present: first the order of the log lines, then the
// state left behind in the control tree, the window size and the derived paths.
TEST(AM_ViewManInit, StepsRunInOrderAndTheEngineIsTold) {
    ktest::LogCapture log;
    SkinFolder skin;
    InitEditor editor;
    editor.setSkinFolder(skin.path());
    AM_Rect window{0, 0, 800, 600};
    editor.manager->initialize(window);

    const std::string all = log.joined();
    const char* steps[] = {"AM_ViewMan::initialize",
                           "numInstances 1",
                           "No instance-specific GUI scale value found.",
                           "AM_ViewMan::initialize before loadSetup ",
                           "LOADING ",
                           "AM_ViewMan::initialize after loadSetup ",
                           "AM_ViewMan::initialize after loadPreferences ",
                           "AM_ViewMan::initialize before collectPreferencesFromControls ",
                           "AM_ViewMan::initialize before AM_Message_ViewInitialized ",
                           "AM_ViewMan::initialize after AM_Message_ViewInitialized ",
                           "AM_ViewMan::initialize after scheduleModulatorActivityUpdate ",
                           "AM_ViewMan::initialize ended "};
    std::size_t at = 0;
    // Each search starts where the previous step was found, so a line that exists but was logged
    // too early counts as missing. Searching from 0 every time would prove presence but not order.
    for (const char* step : steps) {
        const std::size_t found = all.find(step, at);
        ASSERT_NE(found, std::string::npos) << step;
        at = found;
    }
    // The engine must hear of the finished view exactly once; a second message would fail here
    // just as a missing one would.
    EXPECT_EQ(editor.vi.comsWith("AudioMan|COM_VIEW_INITIALIZED|"), 1);
    // Message 74 reached the panes: the one marked hideOnInit hid itself.
    AM_ViewControl* hidden = control(*editor.manager, "Hidden");
    ASSERT_NE(hidden, nullptr);
    EXPECT_FALSE(hidden->isVisible(false));
    EXPECT_TRUE(control(*editor.manager, "Panel")->isVisible(false));
    EXPECT_TRUE(editor.manager->isIndicatorRefreshRequested());
    EXPECT_TRUE(editor.manager->isIndicatorRefreshForced());
    EXPECT_TRUE(editor.manager->isImageReloadRequested());
    EXPECT_EQ(editor.manager->preferenceLoads, 1); // the record's first editor reads the file once

    // The tree: editRootControl > root > MainPane, moved to the origin and sized to the layout.
    AM_ViewControl* top = dynamic_cast<AM_ViewControl*>(editor.manager->getTopView());
    ASSERT_NE(top, nullptr);
    EXPECT_STREQ(top->getName(), "editRootControl");
    EXPECT_EQ(top->getFirstChildControl(), editor.manager->getRootView());
    // The script places MainPane at x 10, as the skin-editing test below shows, and normal
    // start-up moves it to 0. The rectangle passed to initialize is also an output: it goes in as
    // 800 by 600 and comes back as the layout's 300 by 200.
    const AM_Rect main = control(*editor.manager, "MainPane")->getBounds();
    EXPECT_FLOAT_EQ(main.x, 0.0f);
    EXPECT_FLOAT_EQ(main.y, 0.0f);
    EXPECT_FLOAT_EQ(window.width, 300.0f);
    EXPECT_FLOAT_EQ(window.height, 200.0f);
    EXPECT_FLOAT_EQ(editor.manager->getRootView()->getBounds().width, 300.0f);
    EXPECT_EQ(editor.manager->getWindowContext().getWidth(), 300);
    // The paths derived from the Scripts folder.
    const auto scripts = skin.path() / "Scripts";
    EXPECT_EQ(editor.manager->getPathText(6), (scripts / "Korvane.txt").string());
    EXPECT_EQ(editor.manager->getPathText(8), (scripts / "PreferencesMenu.txt").string());
    EXPECT_EQ(editor.manager->getPathText(9), (scripts / "Inject.txt").string());
    EXPECT_FALSE(editor.manager->hasPath(7)); // only in skin editing
    EXPECT_EQ(editor.manager->imageFolders, std::vector<std::string>{"Images:0"});
    EXPECT_FALSE(log.contains("EDITABLE:"));
}

// The first editor has to stay open throughout, because the second one joins the same instance
// record. The use count of 2 proves the sharing, and the zero preference loads and the absent
// image request follow from it.
TEST(AM_ViewManInit, LaterEditorsNeitherReadThePreferencesNorLoadImages) {
    SkinFolder skin;
    InitEditor first;
    first.setSkinFolder(skin.path());
    AM_Rect window{0, 0, 800, 600};
    first.manager->initialize(window);
    EXPECT_EQ(first.manager->preferenceLoads, 1);

    // Declared before the manager that points to it, so it is destroyed after that manager.
    kinit::CoreInterface vi;
    auto second = std::make_unique<kinit::InitViewMan>(&vi);
    AM_ViewPluginDescription d;
    d.product = kviewman::product();
    d.instanceKey = "Korvane";
    second->setPluginDescription(d);
    second->setPath(3, (skin.path() / "Scripts").string().c_str());
    AM_Rect other{0, 0, 800, 600};
    second->initialize(other);
    EXPECT_EQ(second->preferenceLoads, 0);
    EXPECT_FALSE(second->isImageReloadRequested());
    EXPECT_EQ(second->getInstanceRecordUseCount(), 2);
    // The unique_ptr only runs the destructor, so the step that precedes deletion is called by
    // hand.
    second->beforeDelete();
}

// Each row gives the instance's GScale, the stored preference and the scale that must result. A
// GScale of 0 means no value of its own, so the preference decides. Other values in range override
// it, and the logged index is the value plus 3: -3 gives index 0 and scale 0.7, 10 gives index 13
// and scale 2.0. The out-of-range 25 falls back to the preference, "155%" is not an accepted step
// and gives 1.0, and without GScale the preference is not applied either.
TEST(AM_ViewManInit, ScaleFromTheInstanceOrThePreference) {
    const struct {
        bool hasGScale;
        float gScale;
        const char* preference;
        float scale;
        const char* logged;
    } cases[] = {
        {true, -3.0f, "150%", 0.7f,
         "Ignoring GUI scale value from preferences since this instance has an overwrite value. Applying 0 "
         "-> 0.7"},
        {true, 10.0f, "70%", 2.0f, "Applying 13 -> 2.0"},
        {true, 0.0f, "150%", 1.5f,
         "Using default GUI scale value on init from preferences. Applying 8 -> 1.5"},
        {true, 0.0f, "155%", 1.0f, "No instance-specific GUI scale value found."},
        {true, 25.0f, "150%", 1.5f, "Using default GUI scale value on init"},
        {false, 0.0f, "150%", 1.0f, "NO GUIScale on init"},
    };
    for (const auto& c : cases) {
        ktest::LogCapture log;
        SkinFolder skin;
        InitEditor editor;
        editor.setSkinFolder(skin.path());
        if (c.hasGScale)
            editor.vi.floats[editor.vi.idOf("GScale")] = c.gScale;
        else
            editor.vi.remove("GScale");
        // Stored before initialize, since the scale is chosen during start-up and a later change
        // would not show in this test.
        editor.manager->setPreference("AllViews", "DefaultUISize", c.preference, 0, 1, false);
        AM_Rect window{0, 0, 800, 600};
        editor.manager->initialize(window);
        const std::string label = std::to_string(c.gScale) + " " + c.preference;
        EXPECT_FLOAT_EQ(editor.manager->getGuiScale(), c.scale) << label;
        EXPECT_TRUE(log.contains(c.logged)) << label;
        // A scale of 1.0 here means that neither source supplied one, so the log must not claim
        // that a default was applied.
        if (c.scale == 1.0f) {
            EXPECT_FALSE(log.contains("Using default GUI scale value")) << label;
        }
        // The window holds the layout at that scale.
        EXPECT_FLOAT_EQ(window.width, std::round(300.0f * c.scale)) << label;
        // Rounded because the window holds whole pixels: scale 0.7 gives 210 by 140, and 1.5 gives
        // 450 by 300.
        EXPECT_FLOAT_EQ(window.height, std::round(200.0f * c.scale)) << label;
    }
}

// The preference is never set here, yet after start-up it can be read: initialize writes "neutral"
// back and does not merely assume it, so the stored text and the gamma in use agree.
TEST(AM_ViewManInit, AnAbsentGammaIsStoredAsNeutral) {
    SkinFolder skin;
    InitEditor editor;
    editor.setSkinFolder(skin.path());
    AM_Rect window{0, 0, 800, 600};
    editor.manager->initialize(window);
    EXPECT_STREQ(editor.pref("AllViews", "Graphics Gamma"), "neutral");
    EXPECT_EQ(editor.manager->getGraphicsGamma(), 2);
}

// No skin folder is set, so none of the script paths can be derived. Start-up must still finish,
// with the built-in message pane in place of the layout and the window sized to that pane's 600 by
// 400.
TEST(AM_ViewManInit, WithoutScriptsTheFallbackPaneShows) {
    ktest::LogCapture log;
    InitEditor editor;
    AM_Rect window{0, 0, 800, 600};
    editor.manager->initialize(window);
    for (int kind = 6; kind <= 9; ++kind)
        EXPECT_FALSE(editor.manager->hasPath(kind)) << kind;
    EXPECT_TRUE(log.contains("ERROR(AM_ViewMan::initialize): image path not set."));
    EXPECT_EQ(editor.manager->getFallbackMessage(), "Installation Issue: No GUI resources");
    EXPECT_TRUE(editor.manager->isFallbackMessageShown());
    AM_ViewControl* message = control(*editor.manager, "Message");
    ASSERT_NE(message, nullptr);
    EXPECT_STREQ(message->getText(), "Installation Issue: No GUI resources");
    EXPECT_STREQ(control(*editor.manager, "Message3")->getText(), "Korvane");
    // The window fits the message pane.
    EXPECT_FLOAT_EQ(window.width, 600.0f);
    EXPECT_FLOAT_EQ(window.height, 400.0f);
}

// A script that yields nothing to show gives the fallback page naming the file, and the lines the
// reader could not use are counted in one log line per kind.
TEST(AM_ViewManInit, ADamagedScriptShowsTheFallbackPaneWithItsPathAndCountsWhatItLeftOut) {
    SkinFolder skin;
    // FOO, FOO and BAR make the three unknown keywords, with the first one quoted in the log. The
    // PROPERTY line has a known keyword but names a control that was never created, so it is
    // counted separately. The line of control bytes appears in neither count. The escape \x02 ends
    // before the "g", which is not a hex digit.
    ktest::writeFile(
        skin.path() / "Scripts" / "Korvane.txt",
        "FOO one\nFOO two\nPROPERTY control='Nowhere' name='x' id='0' value='1'\n\x01\x02garbage\nBAR\n");
    ktest::LogCapture log;
    InitEditor editor;
    editor.setSkinFolder(skin.path());
    AM_Rect window{0, 0, 800, 600};
    editor.manager->initialize(window);
    EXPECT_TRUE(editor.manager->isFallbackMessageShown());
    const std::string message = editor.manager->getFallbackMessage();
    // Searching backwards from position 0 can only match at the very start, so this tests a
    // prefix. The open bracket sets this message apart from the plain one shown when no scripts
    // are set.
    EXPECT_EQ(message.rfind("Installation Issue: No GUI resources (", 0), 0u) << message;
    EXPECT_NE(message.find("Korvane.txt"), std::string::npos) << message;
    // Three bad lines yield a single log entry, so a badly damaged script cannot flood the log.
    EXPECT_EQ(log.count("lines with a keyword it does not know"), 1);
    EXPECT_TRUE(log.contains("has lines with a keyword it does not know (3, the first: 'FOO')"));
    EXPECT_TRUE(log.contains("has lines for a control that does not exist (1, the first: 'Nowhere')"));
    EXPECT_FLOAT_EQ(window.width, 600.0f);
}

// The mode must be set before initialize, which then also derives path 7 and reads
// EditorSetup.txt. The window gets the full 2048 by 1024 canvas whatever the layout's size, and
// MainPane keeps its scripted x of 10 where normal start-up would move it to 0.
TEST(AM_ViewManInit, SkinEditingOpensTheWholeCanvasUnfitted) {
    SkinFolder skin;
    ktest::writeFile(skin.path() / "Scripts" / "EditorSetup.txt",
                     "CONTROL type='Pane' name='Tools' bounds='0 0 100 100' parent='editRootControl'\n");
    InitEditor editor;
    editor.setSkinFolder(skin.path());
    editor.manager->setSkinEditing(true);
    AM_Rect window{0, 0, 800, 600};
    editor.manager->initialize(window);
    EXPECT_FLOAT_EQ(window.width, 2048.0f);
    EXPECT_FLOAT_EQ(window.height, 1024.0f);
    EXPECT_EQ(editor.manager->getPathText(7), (skin.path() / "Scripts" / "EditorSetup.txt").string());
    ASSERT_NE(control(*editor.manager, "Tools"), nullptr);
    // The layout stays where the script put it, and editable.
    AM_ViewControl* main = control(*editor.manager, "MainPane");
    ASSERT_NE(main, nullptr);
    EXPECT_FLOAT_EQ(main->getBounds().x, 10.0f);
    EXPECT_TRUE(main->hasEditFlag());
}

// The pane is 600 by 400, so in a root of 1000 by 600 it lands at (1000 - 600) / 2 = 200 and (600
// - 400) / 2 = 100.
TEST(AM_ViewManInit, TheFallbackPaneCentresInTheRoot) {
    InitEditor editor;
    AM_Rect window{0, 0, 1000, 600};
    editor.manager->initialize(window);
    editor.manager->createRootControl();
    // Start-up has already shrunk the window to the message pane, so the root is made anew and
    // widened before the script is written; centring uses the root's size at that moment.
    editor.manager->getRootView()->setBounds({0, 0, 1000, 600});
    editor.manager->writeFallbackScript("Something else", 1);
    AM_ViewControl* pane = control(*editor.manager, "MsgPane");
    ASSERT_NE(pane, nullptr);
    EXPECT_FLOAT_EQ(pane->getBounds().x, 200.0f);
    EXPECT_FLOAT_EQ(pane->getBounds().y, 100.0f);
    EXPECT_STREQ(control(*editor.manager, "Message")->getText(), "Something else");
    // A null message is allowed and is replaced by a fixed text, so the page is not left blank.
    editor.manager->writeFallbackScript(nullptr, 0);
    EXPECT_STREQ(control(*editor.manager, "Message")->getText(), "unspecified error");
}

// Kept at namespace scope because the recorder is a plain function handed over by address and
// cannot capture a local. It outlives a test, so it is cleared before use.
std::vector<std::vector<std::string>> fallbackLinkLaunches;
// Stands in for the real launcher: it notes the arguments, starts no program and reports 0.
int recordFallbackLinkLaunch(const std::vector<std::string>& argv, void*) {
    fallbackLinkLaunches.push_back(argv);
    return 0;
}

TEST(AM_ViewManInit, TheFallbackLinkButtonShowsAndOpensTheHelpPage) {
    ktest::LogCapture log;
    InitEditor editor;
    AM_Rect window{0, 0, 800, 600};
    editor.manager->initialize(window); // no scripts: the fallback pane
    auto* link = dynamic_cast<AM_View_Button*>(control(*editor.manager, "link"));
    ASSERT_NE(link, nullptr) << "the on-off button of the fallback script";
    EXPECT_TRUE(log.contains("BUTTON!"));
    EXPECT_FLOAT_EQ(link->getFontSize(), 15.0f);
    // Both states carry the same text, so the address stays readable whichever way the on-off
    // button is switched.
    EXPECT_STREQ(link->getOnText(), AM_ViewMan::kFallbackLinkAddress);
    EXPECT_STREQ(link->getOffText(), AM_ViewMan::kFallbackLinkAddress);
    EXPECT_EQ(link->getCommand(), AM_ViewMan::commandCode("_lnk"));
    EXPECT_FALSE(link->isPushOnly());

    fallbackLinkLaunches.clear();
    // The recorder is installed only around the click and taken out before the assertions, so an
    // early exit from a failed ASSERT cannot leave it active for later tests.
    win32::setProgramLauncher(&recordFallbackLinkLaunch, nullptr);
    // Pressing is enough to launch; no mouse release is sent.
    link->mouseDown(10, 10, 0);
    win32::setProgramLauncher(nullptr, nullptr);
    ASSERT_EQ(fallbackLinkLaunches.size(), 1u);
    EXPECT_EQ(fallbackLinkLaunches[0],
              (std::vector<std::string>{"xdg-open", AM_ViewMan::kFallbackLinkAddress}));
}

// Draws the same skin at two scales and probes the same layout points in both. GScale 0 leaves the
// scale at 1.0, and 5 gives 1.5.
TEST(AM_ViewManInit, TheWholeEditorDrawsFromTheSkinFolder) {
    const struct {
        float gScale;
        float scale;
        const char* picture;
    } cases[] = {{0.0f, 1.0f, "editor-init-100"}, {5.0f, 1.5f, "editor-init-150"}};
    for (const auto& c : cases) {
        SkinFolder skin;
        InitEditor editor;
        editor.setSkinFolder(skin.path());
        editor.vi.floats[editor.vi.idOf("GScale")] = c.gScale;
        AM_Rect window{0, 0, 800, 600};
        editor.manager->initialize(window);
        ASSERT_FLOAT_EQ(editor.manager->getGuiScale(), c.scale);
        ASSERT_NE(editor.manager->getGraphic("knob"), nullptr);
        editor.manager->draw(nullptr);
        AM_AGG_Context& context = editor.manager->getWindowContext();
        ASSERT_EQ(context.getWidth(), static_cast<int>(300 * c.scale));
        // The picture is written before the pixel checks, so it is there to look at when one of
        // them fails.
        EXPECT_FALSE(ktest::writePng(c.picture, context).empty());
        // Takes layout coordinates and scales them to window pixels: (60, 60) is read at (90, 90)
        // when the scale is 1.5. The index steps by the row length, which need not equal the
        // width, and the mask drops the top byte so that only colour is compared.
        auto pixel = [&](float x, float y) {
            const int px = static_cast<int>(x * c.scale), py = static_cast<int>(y * c.scale);
            return context.getPixels()[static_cast<std::size_t>(py) * context.getRowLength() + px] &
                   0xFFFFFFu;
        };
        EXPECT_EQ(pixel(5, 5), 0x203040u) << c.picture;   // MainPane
        EXPECT_EQ(pixel(60, 60), 0xc08030u) << c.picture; // Panel
        // The point (192, 52) becomes (288, 78) at scale 1.5. The gamma step shifts the values
        // slightly, so two colour bytes are compared with a tolerance of 2, whereas the flat panes
        // above must match exactly.
        const std::uint32_t knob = pixel(192, 52);        // the knob's centre, through the screen gamma
        EXPECT_NEAR(static_cast<int>(knob >> 8 & 0xFF), 0xC0, 2) << c.picture;
        EXPECT_NEAR(static_cast<int>(knob >> 16), 0x20, 2) << c.picture;
        EXPECT_EQ(pixel(40, 140), 0x203040u) << c.picture; // Hidden is hidden
        EXPECT_EQ(pixel(162, 22), 0x203040u) << c.picture; // the knob's transparent corner shows the pane
    }
}

} // namespace viewmaninittest
