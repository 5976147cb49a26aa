// Loading layout script files into a view manager: the failure table, placeholder injection,
// INCLUDE nesting and confinement, ALTERNATIVE and THEME lines, and the rebuilt root control.
#include "ScriptRig.h"
#include "ViewControlRig.h"
#include "ViewManInputRig.h"
#include "ViewManRig.h"
#include "gui/AM_RootView.h"
#include "gui/AM_ViewControl.h"
#include "gui/AM_ViewMan.h"
#include "gui/AM_ViewScriptReader.h"
#include "gui/AM_View_ControlsRegistrar.h"
#include "guibase/AM_UndoObject.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

namespace viewmansetuptest {

namespace fs = std::filesystem;

using kscript::utf8Text;

// A manager with "TestKnob", the edit root pane "editRootControl" as top view, its root control
// and a Scripts folder in a temporary folder.
struct SetupRig {
    // The order matters: the pane has to exist and be set as edit root pane before
    // createRootControl, which hangs the new "root" under it. The kPathScripts entry names the
    // folder in which the names in INCLUDE and ALTERNATIVE lines are looked up.
    SetupRig() {
        manager = kscript::openManager(&vi);
        pane = kscript::addTopPane(manager, "editRootControl");
        manager->setEditRootPane(pane);
        manager->createRootControl();
        fs::create_directories(scripts());
        manager->setPath(AM_ViewMan::kPathScripts, utf8Text(scripts()).c_str());
    }
    // The body runs before the members are destroyed, so the manager is closed while vi and the
    // temporary folder still exist.
    ~SetupRig() { kviewman::closeEditor(manager); }

    fs::path scripts() const { return dir / "Scripts"; }
    // Returns the full path, so a test can write a script and load it in one expression. The
    // pointer from c_str() on that temporary lasts until the end of the full expression, which
    // covers the load but no later use.
    std::string write(const std::string& name, const std::string& body) const {
        ktest::writeFile(scripts() / name, body);
        return utf8Text(scripts() / name);
    }
    AM_ViewControl* find(const char* name) const {
        return dynamic_cast<AM_ViewControl*>(AM_GuiObject::findDescendantByName(pane, name));
    }
    AM_RootView* root() const { return manager->getRootView(); }

    ktest::TempDir dir;
    AM_View_Interface vi;
    AM_ViewMan* manager = nullptr;
    AM_ViewControl* pane = nullptr;
};

constexpr const char* kOneKnob = "CONTROL type='TestKnob' name='knob' bounds='1 2 40 20' parent='root'\n";

TEST(AM_ViewManSetup, FailedLoadsLogAndShowTheFallback) {
    struct FailCase {
        const char* what;
        // nullptr and "" differ: nullptr makes the test pass a null path to loadSetup, "" makes it
        // pass an empty string. A name with a null body gives the path of a file that does not
        // exist.
        const char* file; // written into Scripts when body is set
        const char* body;
        int32_t mode;
        bool setGuiScript;
        const char* placeholder;
        const char* log;
        const char* fallback; // "" when no fallback is built
        // True when loadSetup has taken over the path it was given although the load failed; false
        // when the path set before the call must survive.
        bool scriptPathIsFile;
    };
    const FailCase cases[] = {
        {"no path, no GUI script", nullptr, nullptr, -1, false, nullptr,
         "ERROR(AM_ViewMan::loadSetup): view setup path invalid.", "Installation Issue: No GUI resources",
         false},
        {"missing file", "Missing.txt", nullptr, 1, false, nullptr,
         "ALERT Installation Issue: No GUI resources", "Installation Issue: No GUI resources", true},
        {"empty file", "Empty.txt", "", 1, false, nullptr, "ALERT Installation Issue: No GUI resources",
         "Installation Issue: No GUI resources", true},
        {"empty path with mode 0 ignores the GUI script", "", nullptr, 0, true, nullptr,
         "ALERT Installation Issue: No GUI resources", "Installation Issue: No GUI resources", true},
        {"placeholder parent without placeholder", "Inject.txt", kOneKnob, 1, false, "pane",
         "'*placeholder*' not found but parent set in loadSetup!", "", false},
    };
    for (const FailCase& c : cases) {
        SCOPED_TRACE(c.what);
        SetupRig rig;
        std::string gui;
        // The GUI script is valid and would create "knob", so in the mode 0 row the absence of
        // "knob" shows that the empty path was used as given.
        if (c.setGuiScript) gui = rig.write("Skin.txt", kOneKnob);
        if (!gui.empty()) rig.manager->setPath(AM_ViewMan::kPathGuiScript, gui.c_str());
        std::string path;
        if (c.file && c.file[0]) path = utf8Text(rig.scripts() / c.file);
        if (c.body) rig.write(c.file, c.body);
        // A marker: if it is still there after the load, loadSetup left the script path alone.
        rig.manager->setScriptPath("before.txt");
        ktest::LogCapture log;
        rig.manager->loadSetup(c.file ? path.c_str() : nullptr, c.mode, c.placeholder);
        EXPECT_TRUE(log.contains(c.log)) << log.joined();
        EXPECT_EQ(rig.manager->getFallbackMessage(), c.fallback);
        EXPECT_EQ(rig.manager->getScriptPath(), c.scriptPathIsFile ? path : std::string("before.txt"));
        // Holds for the placeholder row too: the line in Inject.txt could run as it is, but the
        // script is dropped when a parent is given and there is nothing to replace.
        EXPECT_EQ(rig.find("knob"), nullptr);
    }
    SetupRig rig;
    ktest::LogCapture log;
    rig.manager->injectSetup(true, "root");
    EXPECT_TRUE(log.contains("ERROR(AM_ViewMan::injectSetup): could not load inject file."));
}

// A null path with mode -1 makes loadSetup turn to the kPathGuiScript entry; the first row of the
// failure table is the same call without that entry.
TEST(AM_ViewManSetup, ASkinScriptLoadsEditableAndShowsTheRoot) {
    SetupRig rig;
    const std::string skin = rig.write("Skin.txt", kOneKnob);
    rig.manager->setPath(AM_ViewMan::kPathGuiScript, skin.c_str());
    // Hidden first, so that the visibility check below can pass only if the load shows the root.
    rig.root()->setVisible(false, AM_ViewControl::kAllLayers, false);
    ktest::LogCapture log;
    rig.manager->loadSetup(nullptr, -1, nullptr);
    EXPECT_TRUE(log.contains("LOADING " + skin));
    AM_ViewControl* knob = rig.find("knob");
    ASSERT_NE(knob, nullptr);
    EXPECT_EQ(knob->getParent(), rig.root());
    EXPECT_TRUE(knob->hasEditFlag());
    EXPECT_TRUE(rig.root()->isVisible(false));
    EXPECT_EQ(rig.manager->getScriptPath(), skin);
    EXPECT_EQ(rig.manager->getLoadedScriptPath(), skin);
    EXPECT_TRUE(rig.manager->getFallbackMessage().empty());
}

// The placeholder has 13 characters and the parent name 20, so each replacement makes the text 7
// longer, 21 over the three lines. Code that assumed equal lengths or stopped after the first hit
// would leave "b" or "c" without the right parent.
TEST(AM_ViewManSetup, APlaceholderParentOfAnyLengthReplacesEveryOccurrence) {
    SetupRig rig;
    rig.manager->setScriptPath("Skin.txt");
    const std::string parent = "ParentNameOf20Chars_";
    ASSERT_EQ(parent.size(), 20u);
    const std::string hostLine = "CONTROL type='Pane' name='host' parent='root'\n";
    rig.manager->interpretScriptLine(hostLine.c_str(), static_cast<int32_t>(hostLine.size()), true);
    AM_ViewControl* host = rig.find("host");
    ASSERT_NE(host, nullptr);
    host->setName(parent.c_str());
    rig.manager->setPath(AM_ViewMan::kPathInject, utf8Text(rig.scripts() / "Inject.txt").c_str());
    rig.write("Inject.txt", "CONTROL type='TestKnob' name='a' parent='*placeholder*'\n"
                            "CONTROL type='TestKnob' name='b' parent='*placeholder*'\n"
                            "CONTROL type='TestKnob' name='c' parent='*placeholder*'\n");
    ktest::LogCapture log;
    rig.manager->injectSetup(false, parent.c_str());
    for (const char* name : {"a", "b", "c"}) {
        ASSERT_NE(rig.find(name), nullptr) << name;
        EXPECT_EQ(rig.find(name)->getParent(), host) << name;
        EXPECT_FALSE(rig.find(name)->hasEditFlag());
    }
    EXPECT_FALSE(log.contains("CONSISTENCY ERROR"));
    // A later save still writes the skin's own script.
    EXPECT_EQ(rig.manager->getScriptPath(), "Skin.txt");

    // The in-memory form does the same.
    rig.manager->resolvePlaceholder("CONTROL type='TestKnob' name='d' parent='*placeholder*'\n", 0, true,
                                    parent.c_str());
    ASSERT_NE(rig.find("d"), nullptr);
    EXPECT_EQ(rig.find("d")->getParent(), host);
    log.clear();
    // The line is valid and "root" exists, yet "e" is not created, because a parent was given and
    // the text has no place for it. The failure table checks the same rule for files.
    rig.manager->resolvePlaceholder("CONTROL type='TestKnob' name='e' parent='root'\n", 0, true,
                                    parent.c_str());
    EXPECT_TRUE(log.contains("'*placeholder*' not found but parent set in loadSetup!"));
    EXPECT_EQ(rig.find("e"), nullptr);
}

// Runs twice because skin editing changes how included controls are marked: "inner" gets the edit
// flag just when skin editing is on, while "after", from the outer script loaded with mode 0, has
// none in either run.
TEST(AM_ViewManSetup, IncludeLoadsNestedAndLeavesTheCurrentControlWhereTheIncludedTextEnded) {
    for (const bool skinEditing : {false, true}) {
        SCOPED_TRACE(skinEditing);
        SetupRig rig;
        rig.manager->setSkinEditing(skinEditing);
        // "panel" comes from the included file and the outer script then uses it as a parent, so
        // the include has to be finished before the next outer line is read.
        rig.write("Part.txt", "CONTROL type='Pane' name='panel' parent='root'\n"
                              "CONTROL type='TestKnob' name='inner' parent='panel'\n");
        // The PROPERTY line names the current control, which the INCLUDE left at "inner".
        rig.manager->loadSetup(rig.write("Skin.txt", "INCLUDE filename='Part.txt'\n"
                                                     "CONTROL type='TestKnob' name='after' parent='panel'\n")
                                   .c_str(),
                               0, nullptr);
        AM_ViewControl* inner = rig.find("inner");
        ASSERT_NE(inner, nullptr);
        EXPECT_EQ(inner->hasEditFlag(), skinEditing);
        EXPECT_EQ(inner->lacksMarkB(), skinEditing);
        ASSERT_NE(rig.find("after"), nullptr);
        EXPECT_EQ(rig.find("after")->getParent(), rig.find("panel"));
        EXPECT_FALSE(rig.find("after")->hasEditFlag());
        EXPECT_EQ(rig.manager->getScriptReader().getCurrentControl(), rig.find("after"));
        // What a nested load adds to the depth has to be taken off again; a leftover count would
        // use up levels of later loads.
        EXPECT_EQ(rig.manager->getLoadDepth(), 0);
        // Saving writes the skin that holds the INCLUDE, not the included part.
        EXPECT_EQ(rig.manager->getScriptPath(), utf8Text(rig.scripts() / "Skin.txt"));
        EXPECT_EQ(rig.manager->getLoadedScriptPath(), utf8Text(rig.scripts() / "Skin.txt"));
    }
}

TEST(AM_ViewManSetup, IncludeCyclesAndDeepNestingAreRefused) {
    SetupRig rig;
    ktest::LogCapture log;
    // Self.txt includes itself: the inner load is refused with one message and reading goes on
    // with the next line, so "self" is still created. A refused INCLUDE does not end the script
    // that holds it.
    rig.manager->loadSetup(rig.write("Self.txt", "INCLUDE filename='Self.txt'\n"
                                                 "CONTROL type='TestKnob' name='self' parent='root'\n")
                               .c_str(),
                           0, nullptr);
    EXPECT_EQ(log.count("is already being loaded, not loaded again."), 1);
    EXPECT_NE(rig.find("self"), nullptr);

    rig.write("A.txt", "INCLUDE filename='B.txt'\nCONTROL type='TestKnob' name='fromA' parent='root'\n");
    // B names its partner "./A.txt" while A was opened by its full path, so the check must compare
    // the file meant, not the spelling. A loads B, B's INCLUDE is refused, then "fromB" and
    // finally "fromA" are created.
    rig.write("B.txt", "INCLUDE filename='./A.txt'\nCONTROL type='TestKnob' name='fromB' parent='root'\n");
    log.clear();
    rig.manager->loadSetup(utf8Text(rig.scripts() / "A.txt").c_str(), 0, nullptr);
    EXPECT_EQ(log.count("is already being loaded, not loaded again."), 1);
    EXPECT_NE(rig.find("fromA"), nullptr);
    EXPECT_NE(rig.find("fromB"), nullptr);

    // A chain of twelve files: eight are loaded, the ninth is refused.
    for (int i = 0; i < 12; ++i)
        rig.write("N" + std::to_string(i) + ".txt", "INCLUDE filename='N" + std::to_string(i + 1) +
                                                        ".txt'\nCONTROL type='TestKnob' name='n" +
                                                        std::to_string(i) + "' parent='root'\n");
    log.clear();
    // N0 to N7 fill the eight levels. The INCLUDE of N8 in N7 is refused, but N7's own CONTROL
    // line still runs, which is why "n7" exists and "n8" does not. N9 to N11 are not reached, so
    // the message appears once.
    rig.manager->loadSetup(utf8Text(rig.scripts() / "N0.txt").c_str(), 0, nullptr);
    EXPECT_EQ(log.count("scripts nested more than 8 deep"), 1);
    EXPECT_NE(rig.find("n7"), nullptr);
    EXPECT_EQ(rig.find("n8"), nullptr);
    EXPECT_EQ(rig.manager->getLoadDepth(), 0);
}

TEST(AM_ViewManSetup, NamesFromScriptsStayInsideTheScriptsFolder) {
    SetupRig rig;
    ktest::writeFile(rig.dir / "Outside.txt", "CONTROL type='TestKnob' name='escaped' parent='root'\n");
    const std::string absolute = utf8Text(rig.dir / "Outside.txt");
    // "sub" has to exist so that "sub/../../Outside.txt" really resolves to the file next to the
    // Scripts folder. "sub/Fine.txt" shows that subfolders remain allowed.
    fs::create_directories(rig.scripts() / "sub");
    std::error_code ec;
    // The platform or file system may refuse to create a link; ec takes the error instead of an
    // exception, and the expected count below depends on it.
    fs::create_symlink(rig.dir / "Outside.txt", rig.scripts() / "Link.txt", ec);
    rig.write("sub/Fine.txt", "CONTROL type='TestKnob' name='fine' parent='root'\n");
    ktest::LogCapture log;
    rig.manager->loadSetup(rig.write("Skin.txt", "INCLUDE filename='../Outside.txt'\n"
                                                 "INCLUDE filename='sub/../../Outside.txt'\n"
                                                 "INCLUDE filename='" +
                                                     absolute +
                                                     "'\n"
                                                     "INCLUDE filename='Link.txt'\n"
                                                     "INCLUDE filename='sub/Fine.txt'\n"
                                                     "ALTERNATIVE filename='../Outside.txt' name='Evil'\n"
                                                     "ALTERNATIVE filename='Skin.txt' name='Good'\n")
                               .c_str(),
                           0, nullptr);
    EXPECT_EQ(rig.find("escaped"), nullptr);
    EXPECT_NE(rig.find("fine"), nullptr);
    // Four INCLUDE lines reach outside: a leading "..", a ".." behind a subfolder, the absolute
    // path and the link. Without the link it is three. The ALTERNATIVE line has its own message
    // and is not counted here.
    EXPECT_EQ(log.count("is outside the Scripts folder, not loaded."), ec ? 3 : 4);
    EXPECT_EQ(rig.manager->findAlternative("Evil"), nullptr);
    EXPECT_NE(rig.manager->findAlternative("Good"), nullptr);
    EXPECT_TRUE(log.contains("ALTERNATIVE '../Outside.txt' is outside the Scripts folder"));
}

// Of the four ALTERNATIVE lines two become entries: "Second" repeats the file Dark.txt, and
// Light.txt comes without a name. THEME looks an entry up by name, so it has to follow the
// ALTERNATIVE line it refers to.
TEST(AM_ViewManSetup, AlternativesAndThemeLines) {
    SetupRig rig;
    rig.write("Dark.txt", "CONTROL type='TestKnob' name='dark' parent='root'\n");
    ktest::LogCapture log;
    rig.manager->loadSetup(rig.write("Skin.txt", "ALTERNATIVE filename='Dark.txt' name='Dark'\n"
                                                 "ALTERNATIVE filename='Dark.txt' name='Second'\n"
                                                 "ALTERNATIVE filename='Light.txt'\n"
                                                 "ALTERNATIVE filename='Skin.txt' name='Main'\n"
                                                 "THEME name='Nobody'\n"
                                                 "THEME name='Dark'\n")
                               .c_str(),
                           0, nullptr);
    EXPECT_TRUE(log.contains("Script doesn't exist, can't load Theme"));
    ASSERT_NE(rig.manager->getAlternative(0), nullptr);
    EXPECT_EQ(rig.manager->getAlternative(0)->name, "Dark");
    ASSERT_NE(rig.manager->getAlternative(1), nullptr);
    EXPECT_EQ(rig.manager->getAlternative(1)->name, "Main");
    // The lines that were not taken leave no gap: "Dark" is 0, "Main" is 1, and nullptr marks the
    // end.
    EXPECT_EQ(rig.manager->getAlternative(2), nullptr);
    EXPECT_EQ(rig.manager->findAlternative("Second"), nullptr);
    EXPECT_NE(rig.find("dark"), nullptr);
    EXPECT_TRUE(log.contains("filename Dark.txt"));
    // Theme 0 entries match the loaded script by file name, others by the whole path.
    const AM_ViewAlternative* loaded = rig.manager->findAlternativeByPath();
    // Although THEME name='Dark' ran inside it, the loaded script still counts as Skin.txt, so the
    // entry found is "Main" and not "Dark".
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->name, "Main");
    AM_ViewAlternatives list;
    EXPECT_TRUE(list.add("/themes/a/Skin.txt", "A", 1, 0));
    EXPECT_TRUE(list.add("Skin.txt", "Plain", 0, 0));
    EXPECT_FALSE(list.add("Skin.txt", "Again", 0, 0));
    ASSERT_NE(list.findByPath("/elsewhere/Skin.txt"), nullptr);
    EXPECT_EQ(list.findByPath("/elsewhere/Skin.txt")->name, "Plain");
    // Both entries could match here, "A" by its whole path and "Plain" by the file name; "A" is
    // expected.
    EXPECT_EQ(list.findByPath("/themes/a/Skin.txt")->name, "A");
    EXPECT_EQ(list.findByPath("/themes/a/Other.txt"), nullptr);
}

// Before the rebuild the test fills the places where the manager points into the tree: timer
// chain, active control, selection, wheel target and z-layer list. createRootControl has to empty
// them, or the manager would go on using controls that no longer exist.
TEST(AM_ViewManSetup, ANewRootControlForgetsEverythingOfTheOldTree) {
    SetupRig rig;
    rig.manager->loadSetup(rig.write("Skin.txt",
                                     "CONTROL type='Pane' name='panel' bounds='0 0 100 100' parent='root'\n"
                                     "CONTROL type='TestKnob' name='knob' parent='panel'\n")
                               .c_str(),
                           0, nullptr);
    // A control of the old tree that wants timer calls, outside edit mode.
    auto* ticking = new kvm::PaintControl(rig.manager, "ticking", {0, 0, 10, 10}, 0xFF0000FFu);
    // From here the tree holds the control and the test does not delete it. Neither "ticking" nor
    // "knob" may be read through its pointer after the createRootControl call below.
    rig.find("panel")->addChild(ticking, AM_ViewControl::kAllLayers, true);
    ticking->setControlFlags(ticking->getControlFlags() & ~AM_ViewControl::kEditFlag);
    ticking->setWantsTimer(true);
    rig.manager->updateTimerChain();
    ASSERT_EQ(rig.manager->getTimerChainHead(), ticking);
    AM_ViewControl* knob = rig.find("knob");
    rig.manager->setActiveControl(knob);
    rig.manager->setSelectionHead(knob);
    rig.manager->setWheelTarget(knob);
    knob->setZLayer(5);
    ASSERT_GE(rig.manager->getZLayerIndex(knob), 0);
    // The running number names the object: the freed old root's address may be the new one's.
    ASSERT_NE(rig.root(), nullptr);
    const int32_t oldRoot = rig.root()->getInstanceNumber();

    rig.manager->createRootControl();
    AM_RootView* root = rig.root();
    ASSERT_NE(root, nullptr);
    EXPECT_NE(root->getInstanceNumber(), oldRoot);
    EXPECT_STREQ(root->getName(), "root");
    EXPECT_EQ(rig.pane->getFirstChild(), root);
    EXPECT_EQ(root->getFirstChild(), nullptr);
    EXPECT_EQ(root->getControlFlags(), 0x4B0000u);
    EXPECT_FLOAT_EQ(root->getBounds().width, 400.0f);
    EXPECT_EQ(rig.find("panel"), nullptr);
    EXPECT_EQ(rig.manager->getTimerChainHead(), nullptr);
    EXPECT_EQ(rig.manager->getActiveControl(), nullptr);
    EXPECT_EQ(rig.manager->getSelectionHead(), nullptr);
    EXPECT_EQ(rig.manager->getWheelTarget(), nullptr);
    EXPECT_EQ(rig.manager->getUndoHistory(), nullptr);
    EXPECT_EQ(rig.manager->getPendingUndo(), nullptr);
    EXPECT_EQ(rig.manager->getZLayerEntry(0), nullptr);
    // The next tick touches no freed control (the address sanitizer watches).
    rig.manager->onTimer();
    // A z-layer request after it starts with fresh arrays.
    auto* later = new kvm::PaintControl(rig.manager, "later", {0, 0, 10, 10}, 0xFF0000FFu);
    root->addChild(later, AM_ViewControl::kAllLayers, true);
    later->setZLayer(3);
    // Entry 0 for a control put on layer 3: the index counts listed controls and is not the layer
    // number. The empty entry 1 shows that nothing came along from the old list, where "knob" had
    // layer 5.
    EXPECT_EQ(rig.manager->getZLayerEntry(0), later);
    EXPECT_EQ(rig.manager->getZLayerEntry(1), nullptr);
}

// A control whose written-back flag cannot be cleared.
class StubbornControl : public kvc::TestControl {
public:
    using kvc::TestControl::TestControl;
    // Puts the flag back into whatever value is set, so clearing it through this method has no
    // effect and clearScriptFlags finds it still there.
    void setControlFlags(uint32_t flags) override { kvc::TestControl::setControlFlags(flags | kEditFlag); }
};

// The walk starts at "p" and has to reach "k" and "stubborn" below it and "s" beside it. Only the
// control that keeps its flag is logged, so the count is 1.
TEST(AM_ViewManSetup, ClearScriptFlagsWalksSubtreeAndSiblingsAndLogsAControlThatKeepsTheFlag) {
    SetupRig rig;
    const std::string lines =
        "CONTROL type='Pane' name='p' parent='root'\nCONTROL type='TestKnob' name='k' parent='p'\n"
        "CONTROL type='TestKnob' name='s' parent='root'\n";
    rig.manager->interpretScriptLine(lines.c_str(), static_cast<int32_t>(lines.size()), true);
    auto* stubborn = new StubbornControl(rig.manager);
    stubborn->setName("stubborn");
    rig.find("p")->addChild(stubborn, AM_ViewControl::kAllLayers, true);
    ktest::LogCapture log;
    rig.manager->clearScriptFlags(rig.find("p"));
    EXPECT_FALSE(rig.find("p")->hasEditFlag());
    EXPECT_FALSE(rig.find("k")->hasEditFlag());
    EXPECT_FALSE(rig.find("s")->hasEditFlag());
    EXPECT_TRUE(log.contains("EDITABLE: stubborn"));
    EXPECT_EQ(log.count("EDITABLE: "), 1);
}

} // namespace viewmansetuptest
