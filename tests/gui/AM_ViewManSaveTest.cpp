// Writing the edited skin back: banners and section order byte for byte, what is left out, the
// round trip through the reader, the subtree script and failed saves.
#include "ScriptRig.h"
#include "ViewControlRig.h"
#include "ViewManRig.h"
#include "gui/AM_Cursor.h"
#include "gui/AM_CursorProtocol.h"
#include "gui/AM_RootView.h"
#include "gui/AM_ViewControl.h"
#include "gui/AM_ViewMan.h"
#include "gui/AM_View_ControlsRegistrar.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace viewmansavetest {

namespace fs = std::filesystem;

using kscript::utf8Text;

// An edited skin: the edit root pane, its root control and a Scripts folder with "Skin.txt".
struct SaveRig {
    // The folder is held by reference, so the TempDir must outlive the rig; the tests here declare
    // it first.
    explicit SaveRig(const ktest::TempDir& dir) : dir(dir) {
        manager = kscript::openManager(&vi);
        pane = kscript::addTopPane(manager, "editRootControl");
        // The editor's own pane is not part of the skin.
        pane->setScriptPersistent(false);
        manager->setEditRootPane(pane);
        manager->createRootControl();
        manager->setPath(AM_ViewMan::kPathScripts, utf8Text(dir.path()).c_str());
    }
    // Members are destroyed after this body has run, so vi, whose address openManager was given,
    // still exists while the editor closes.
    ~SaveRig() { kviewman::closeEditor(manager); }
    std::string write(const std::string& name, const std::string& body) const {
        ktest::writeFile(dir / name, body);
        return utf8Text(dir / name);
    }
    void load(const std::string& name, int32_t mode = 1) {
        manager->loadSetup(utf8Text(dir / name).c_str(), mode, nullptr);
    }
    std::string saved() const { return ktest::readFile(dir / "Skin.txt"); }
    // Gives null both when no descendant of the pane has the name and when the object found is not
    // an AM_ViewControl, so tests that need the control assert on the result or use it knowing the
    // skin declares it.
    AM_ViewControl* find(const char* name) const {
        return dynamic_cast<AM_ViewControl*>(AM_GuiObject::findDescendantByName(pane, name));
    }

    const ktest::TempDir& dir;
    AM_View_Interface vi;
    AM_ViewMan* manager = nullptr;
    AM_ViewControl* pane = nullptr;
};

// Independent spellings of the banners: rule, empty line, title, empty line, rule.
std::string banner(const std::string& title, bool cursors = false) {
    // A star, 55 blanks and a star make 57 columns, the same width as the rules, which are a slash
    // and 56 stars.
    const std::string empty = "\n*" + std::string(55, ' ') + "*";
    // The title brings its own leading newline and its border stars. The cursor banner ends with
    // two extra newlines because a CURSOR line ends with a newline, while entries of the other
    // sections start with theirs.
    return "\n\n/" + std::string(56, '*') + empty + title + empty + "\n" + std::string(56, '*') + "/" +
           (cursors ? "\n\n" : "");
}
// Builds a title row indented by five tabs. For example, tabbed(1, "Graphics", 28) gives a
// newline, a star, five tabs, one blank, the word, 28 blanks and the closing star. The blanks
// differ from title to title, so each banner passes its own counts.
std::string tabbed(int blanksBefore, const std::string& word, int blanksAfter) {
    return "\n*" + std::string(5, '\t') + std::string(blanksBefore, ' ') + word +
           std::string(blanksAfter, ' ') + "*";
}
const std::string kPreferences = banner(tabbed(3, "Default/Pref Properties", 11));
const std::string kColours = banner(tabbed(3, "Colours", 27));
const std::string kGraphics = banner(tabbed(1, "Graphics", 28));
// This title is padded with blanks instead of tabs: 23 + 7 + 25 = 55 between the stars, as in the
// empty rows.
const std::string kCursors =
    banner("\n*" + std::string(23, ' ') + "Cursors" + std::string(25, ' ') + "*", true);
const std::string kControls = banner(tabbed(1, "Controls", 28));
// The subtree script has one blank less after the word than the full skin, 27 instead of 28, so
// the two Controls banners cannot stand in for each other in a byte comparison.
const std::string kSubtreeControls = banner(tabbed(1, "Controls", 27));
const std::string kProperties = banner(tabbed(0, "Properties", 27));

// A knob that shows cursors of its own.
class CursorKnob : public kvc::TestControl, public AM_CursorProtocol {
public:
    using kvc::TestControl::TestControl;
    // Matches the factory pointer set in registerCursorKnob; the new object is handed over raw, so
    // whoever calls the factory has to take care of it.
    static AM_GuiObject* create(AM_IViewMan* manager) { return new CursorKnob(manager); }
    // Has to stay the same word as the registered scriptName: the skin is loaded with
    // type='CursorKnob' and the saved CONTROL line is expected to show it again.
    const char* getTypeName() const override { return "CursorKnob"; }
    // Naming Grab is what makes that cursor count as used. A cursor that no control names is
    // dropped on saving, as the test with the Unused cursor shows.
    std::vector<std::string> getCursorNames() const override { return {"Grab"}; }
};

// The registrar is reached through instance(), not through a manager, so this can run before a
// skin is loaded; a skin with a CursorKnob line needs the type by then. The round trip test calls
// it twice, so registering the same type again has to be harmless.
void registerCursorKnob() {
    AM_View_ControlType type;
    std::strncpy(type.scriptName, "CursorKnob", sizeof type.scriptName - 1);
    type.factory = &CursorKnob::create;
    type.defaultWidth = 40.0f;
    type.defaultHeight = 20.0f;
    AM_View_ControlsRegistrar::instance()->registerControlType(type, 100, 0);
}

TEST(AM_ViewManSave, TheWholeScriptHasItsBannersAndSectionsByteForByte) {
    kviewman::DataFolder data;
    ktest::TempDir dir;
    SaveRig rig(dir);
    rig.manager->setPluginDescription({kviewman::product(), "SaveTest", false, 0, "", ""});
    registerCursorKnob();
    // The input is deliberately sparse: no graphic properties, no ids on the PROPERTY line, whole
    // numbers without decimals. The expected text below therefore also pins down the defaults and
    // the number format, such as hotspot '3, 4' coming back as '3.00, 4.00'.
    rig.write("Skin.txt", "DEFAULT type='Look' property='Shade' id='3' value='dark'\n"
                          "COLOUR name='Red' rgba='ff0000ff'\n"
                          "GRAPHIC type='rounded rect' name='Frame'\n"
                          "CURSOR name='Grab' graphic='Frame' hotspot='3, 4' size='16, 18'\n"
                          "CONTROL type='CursorKnob' name='knob' bounds='1 2 40 20' parent='root'\n"
                          "PROPERTY control='knob' name='Amount' value='0.25'\n"
                          "V_PROPERTY name='ObjectInstance' id='0' value='17'\n");
    rig.load("Skin.txt");
    ktest::LogCapture log;
    rig.manager->saveScript();
    EXPECT_TRUE(log.contains("saving to " + utf8Text(dir / "Skin.txt")));
    EXPECT_TRUE(log.contains("1 preferences written"));
    const std::string saved = rig.saved();
    // The file must start with this text exactly, so nothing may come before the preferences
    // banner or between the DEFAULT line and the colours banner.
    const std::string head =
        kPreferences + "\n\nDEFAULT type='Look' property='Shade' id='3' value='dark'" + kColours;
    ASSERT_EQ(saved.substr(0, head.size()), head);
    // Colours is the one section that is not compared whole: between its banner and the graphics
    // banner the test just looks for the Red line.
    const std::size_t graphics = saved.find(kGraphics);
    ASSERT_NE(graphics, std::string::npos);
    EXPECT_NE(saved.substr(head.size(), graphics - head.size()).find("\n\nCOLOUR name='Red' rgba='ff0000ff'"),
              std::string::npos);
    // Colour and graphic slots follow their CONTROL line directly, with 'none' for an empty slot,
    // while named properties wait for the Properties section. Caption was never set and is still
    // written, with an empty value.
    const std::string tail = kGraphics +
                             "\n\nGRAPHIC name='Frame' path='0' type='rounded rect'"
                             "\nGR_PROPERTY graphic='Frame' name='width' id='0' value='256.00'"
                             "\nGR_PROPERTY graphic='Frame' name='height' id='0' value='256.00'"
                             "\nGR_PROPERTY graphic='Frame' name='scalable' id='0' value='yes'"
                             "\nGR_PROPERTY graphic='Frame' name='Exposure' id='0' value='0.00'"
                             "\nGR_PROPERTY graphic='Frame' name='Offset' id='0' value='0.00'"
                             "\nGR_PROPERTY graphic='Frame' name='Gamma' id='0' value='0.00'"
                             "\nGR_PROPERTY graphic='Frame' name='Hue' id='0' value='0.00'"
                             "\nGR_PROPERTY graphic='Frame' name='border' id='0' value='0.10'"
                             "\nGR_PROPERTY graphic='Frame' name='radius' id='0' value='0.10'" +
                             kCursors +
                             "CURSOR name='Grab' graphic='Frame' hotspot='3.00, 4.00' size='16.00, 18.00'\n" +
                             kControls +
                             "\n\nCONTROL type='CursorKnob' name='knob' bounds='1.00 2.00 40.00 20.00' "
                             "parent='root' layerMask='ffffffff'"
                             "\nPROPERTY control='knob' name='colours' id='0' value='none'"
                             "\nPROPERTY control='knob' name='colours' id='1' value='none'"
                             "\nPROPERTY control='knob' name='graphics' id='0' value='none'" +
                             kProperties +
                             "\nPROPERTY control='knob' name='Amount' id='0' value='0.25'"
                             "\nPROPERTY control='knob' name='Caption' id='0' value=''"
                             "\n\nV_PROPERTY name='ObjectInstance' id='0' value='17'";
    // Taking the rest of the file makes its end part of the check: not even a newline may follow
    // the V_PROPERTY line.
    EXPECT_EQ(saved.substr(graphics), tail);
}

TEST(AM_ViewManSave, IncludedDisposedAndUnusedObjectsAreLeftOut) {
    ktest::TempDir dir;
    SaveRig rig(dir);
    rig.write("Shared.txt", "COLOUR name='SharedColour' rgba='00ff00ff'\n"
                            "GRAPHIC type='circ' name='SharedShape'\n"
                            "CONTROL type='TestKnob' name='sharedKnob' parent='root'\n");
    rig.write("Skin.txt", "INCLUDE filename='Shared.txt'\n"
                          "COLOUR name='Own' rgba='0000ffff'\n"
                          "GRAPHIC type='rounded rect' name='Frame'\n"
                          "CURSOR name='Unused' graphic='Frame' hotspot='1, 1'\n"
                          "CONTROL type='TestKnob' name='gone' parent='root'\n"
                          "PROPERTY control='gone' name='Amount' value='0.75'\n"
                          "CONTROL type='TestKnob' name='follower' parent='root'\n"
                          "LISTENER control='follower' port='follow' listento='gone' extport='value'\n");
    rig.load("Skin.txt");
    // Proves that the include was read. Without this, a failed include would also keep the shared
    // names out of the saved file and the test would pass for the wrong reason.
    ASSERT_NE(rig.find("sharedKnob"), nullptr);
    auto* follower = dynamic_cast<kvc::TestControl*>(rig.find("follower"));
    ASSERT_NE(follower, nullptr);
    // The port has to be connected before the dispose, otherwise the missing LISTENER line and the
    // null connection at the end would prove nothing.
    ASSERT_NE(follower->getExtPortConnection(0), nullptr);
    rig.find("gone")->dispose(true, false);
    rig.manager->saveScript();
    const std::string saved = rig.saved();
    for (const char* absent : {"SharedColour", "SharedShape", "sharedKnob", "Unused", "System.",
                               "control='gone' name='Amount'", "LISTENER"})
        EXPECT_EQ(saved.find(absent), std::string::npos) << absent;
    // An empty file would pass the search for absent names, so some objects that belong to the
    // skin itself must be found as well.
    for (const char* present : {"COLOUR name='Own'", "GRAPHIC name='Frame'", "name='follower'"})
        EXPECT_NE(saved.find(present), std::string::npos) << present;
    EXPECT_EQ(follower->getExtPortConnection(0), nullptr);
}

TEST(AM_ViewManSave, LoadSaveLoadSaveGivesTheSameFile) {
    ktest::TempDir first, second;
    // The skin gathers cases that are easy to lose on the way: a colour with a stop, a colour of
    // plain '0', nested panes, a layer mask, a value with a blank in it and a listener whose
    // source sits in another pane.
    const std::string skin =
        "COLOUR name='Grad' rgba='102030ff'\n"
        "COL_ELEMENT name='GradStop' parent='Grad' rgba='ffffff80' location='0.5'\n"
        "COLOUR name='Clear' rgba='0'\n"
        "GRAPHIC type='rounded rect' name='Frame' path='2'\n"
        "GR_PROPERTY graphic='Frame' name='radius' id='0' value='0.3'\n"
        "CURSOR name='Grab' graphic='Frame' hotspot='3, 4'\n"
        "CONTROL type='Pane' name='outer' bounds='10 10 200 100' parent='root'\n"
        "CONTROL type='Pane' name='inner' bounds='5 5 100 50' parent='outer' layerMask='3'\n"
        "CONTROL type='CursorKnob' name='knob' bounds='1 2 40 20' parent='inner'\n"
        "PROPERTY control='knob' name='colours' id='0' value='Grad'\n"
        "PROPERTY control='knob' name='graphics' id='0' value='Frame'\n"
        "PROPERTY control='knob' name='Caption' value='a b'\n"
        "CONTROL type='TestKnob' name='follower' parent='outer'\n"
        "LISTENER control='follower' port='follow' listento='knob' extport='value'\n"
        "V_PROPERTY name='ObjectInstance' id='0' value='5'\n";
    std::string saved[2];
    const ktest::TempDir* dirs[2] = {&first, &second};
    // Round 0 loads the handwritten skin and round 1 loads what round 0 saved. Each round has its
    // own folder and its own editor, closed at the end of the loop body, so the script text is
    // what carries the skin over.
    for (int round = 0; round < 2; ++round) {
        SaveRig rig(*dirs[round]);
        registerCursorKnob();
        rig.write("Skin.txt", round == 0 ? skin : saved[0]);
        rig.load("Skin.txt");
        rig.manager->saveScript();
        saved[round] = rig.saved();
    }
    // The two saved files are compared with each other and not with the handwritten skin, because
    // the first save already fills in defaults and reformats numbers.
    EXPECT_EQ(saved[0], saved[1]);
    // Equality would also hold if both saves dropped the same line, so the delicate ones are
    // looked up by text.
    for (const char* kept : {"COLOUR name='Clear' rgba='0'", "name='GradStop'", "CURSOR name='Grab'",
                             "layerMask='3'", "LISTENER control='follower'", "value='a b'"})
        EXPECT_NE(saved[1].find(kept), std::string::npos) << kept;
    // The expected ending is 51 characters long, two newlines and 49 for the line; the number has
    // to change along with the text.
    EXPECT_EQ(saved[1].substr(saved[1].size() - 51), "\n\nV_PROPERTY name='ObjectInstance' id='0' value='5'");
}

TEST(AM_ViewManSave, ASubtreeIsWrittenBesideTheSkinUnderThePlaceholder) {
    ktest::TempDir dir;
    SaveRig rig(dir);
    rig.write("Skin.txt", "CONTROL type='Pane' name='Panel' bounds='10 10 100 100' parent='root'\n"
                          "CONTROL type='TestKnob' name='a' bounds='1 1 40 20' parent='Panel'\n"
                          "PROPERTY control='a' name='Amount' value='0.25'\n"
                          "CONTROL type='Pane' name='Empty' parent='root'\n"
                          "CONTROL type='Pane' name='../up' parent='root'\n"
                          "CONTROL type='TestKnob' name='u' parent='../up'\n");
    rig.load("Skin.txt");
    // The file name is the script's name with the control's name appended, so Skin.txt and Panel
    // give SkinPanel.txt.
    rig.manager->saveScriptAs(rig.find("Panel"));
    // The children are written with a placeholder as their parent, and the pane must still have
    // its own name once the save is over.
    EXPECT_STREQ(rig.find("Panel")->getName(), "Panel");
    // Panel itself gets no CONTROL line, and the preferences, colours, graphics and cursors
    // sections are missing with their banners, so the text starts at Controls.
    const std::string expected = kSubtreeControls +
                                 "\n\nCONTROL type='TestKnob' name='a' bounds='1.00 1.00 40.00 20.00' "
                                 "parent='*placeholder*' layerMask='1'"
                                 "\nPROPERTY control='a' name='colours' id='0' value='none'"
                                 "\nPROPERTY control='a' name='colours' id='1' value='none'"
                                 "\nPROPERTY control='a' name='graphics' id='0' value='none'" +
                                 kProperties +
                                 "\nPROPERTY control='a' name='Amount' id='0' value='0.25'"
                                 "\nPROPERTY control='a' name='Caption' id='0' value=''";
    EXPECT_EQ(ktest::readFile(dir / "SkinPanel.txt"), expected);

    // A pane without children still gets its file, with zero bytes and not even a banner.
    rig.manager->saveScriptAs(rig.find("Empty"));
    EXPECT_TRUE(fs::exists(dir / "SkinEmpty.txt"));
    EXPECT_EQ(ktest::readFile(dir / "SkinEmpty.txt"), "");
    // A typed name never leaves the folder.
    rig.manager->saveScriptAs(rig.find("../up"));
    // Two dots and a slash turn into three underscores, so '../up' is saved as Skin___up.txt.
    EXPECT_TRUE(fs::exists(dir / "Skin___up.txt"));
    EXPECT_FALSE(fs::exists(dir.path().parent_path() / "up.txt"));

    // The capture starts after the successful saves, whose 'saving to' messages would otherwise
    // spoil the last check.
    ktest::LogCapture log;
    rig.manager->setScriptPath("a.b");
    rig.manager->saveScriptAs(rig.find("Panel"));
    EXPECT_TRUE(log.contains("ERROR(AM_ViewMan::saveScriptAs): script path 'a.b' too short, nothing saved."));
    EXPECT_FALSE(log.contains("saving to"));
}

TEST(AM_ViewManSave, AFailedSaveKeepsTheOldFileLogsAndShowsABox) {
    struct FailCase {
        const char* what;
        bool targetIsFolder; // else the folder of the target is missing
    };
    for (const FailCase& c : {FailCase{"missing folder", false}, FailCase{"target is a folder", true}}) {
        SCOPED_TRACE(c.what);
        ktest::TempDir dir;
        SaveRig rig(dir);
        rig.write("Skin.txt", "CONTROL type='TestKnob' name='knob' parent='root'\n");
        rig.load("Skin.txt");
        float value = 0.0f;
        // The step is opened while the value is 0 and added once it is 1. The assert makes sure
        // that there is a history to lose before the save is tried.
        rig.manager->openUndo(new kviewman::ValueUndo("edit", &value));
        value = 1.0f;
        rig.manager->addUndo();
        ASSERT_NE(rig.manager->getUndoHistory(), nullptr);
        // Both targets are out of reach for a file: one is already a folder, with a file inside
        // that must survive, and the other lies in a folder that does not exist.
        const fs::path target = c.targetIsFolder ? dir / "Held.txt" : dir / "missing" / "Skin.txt";
        if (c.targetIsFolder) ktest::writeFile(target / "inside.txt", "kept");
        // The path is changed after the load, so reading the skin succeeds and just the save
        // fails.
        rig.manager->setScriptPath(utf8Text(target));
        ktest::LogCapture log;
        rig.manager->saveScript();
        EXPECT_TRUE(log.contains("Contact us - I'll have our support team assigned to you"));
        EXPECT_EQ(rig.manager->getQueuedModalCount(), 1u);
        EXPECT_NE(rig.manager->getUndoHistory(), nullptr);
        if (c.targetIsFolder) {
            EXPECT_EQ(ktest::readFile(target / "inside.txt"), "kept");
        }
        // Looks for '.tmp' anywhere in the names directly inside the temp folder, so a
        // half-written helper file left there by the failed save would be counted.
        std::size_t leftovers = 0;
        for (const auto& entry : fs::directory_iterator(dir.path()))
            if (entry.path().filename().string().find(".tmp") != std::string::npos) ++leftovers;
        EXPECT_EQ(leftovers, 0u);
        // The box is shown by a tick.
        rig.manager->onTimer();
        EXPECT_EQ(rig.manager->getQueuedModalCount(), 0u);
    }
}

TEST(AM_ViewManSave, SaveChangesOfTheRootMenuSavesTheSkinAndEndsTheUndoHistory) {
    ktest::TempDir dir;
    SaveRig rig(dir);
    rig.write("Skin.txt", "CONTROL type='TestKnob' name='knob' parent='root'\n");
    rig.load("Skin.txt");
    // The knob has no bounds in the script and starts at 0, 0. Finding 5.00 in the file shows that
    // the live position is saved, not the loaded text.
    rig.find("knob")->moveBy(5, 0, false, false);
    float value = 0.0f;
    rig.manager->openUndo(new kviewman::ValueUndo("edit", &value));
    value = 1.0f;
    rig.manager->addUndo();
    // The command id packs 3 into the upper 16 bits and 5 into the lower ones, which makes
    // 0x30005.
    rig.manager->getRootView()->handleEditCommand(0, 0, AM_ViewControl::kEditMenuContext, true,
                                                  (3u << 16) | 5u, nullptr);
    EXPECT_NE(rig.saved().find("name='knob' bounds='5.00 0.00"), std::string::npos);
    // The counterpart to the failed save above, where the history has to stay.
    EXPECT_EQ(rig.manager->getUndoHistory(), nullptr);
}

} // namespace viewmansavetest
