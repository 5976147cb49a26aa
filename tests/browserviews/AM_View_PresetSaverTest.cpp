// The module and tuning savers: flavour and list from port 0, drawing, the module menu and its
// commands, the shared browser pane, settings copied between editors, drops and the client pane's
// script line.
#include "PresetSaverRig.h"

#include "browserviews/AM_View_PresetManager.h"
#include "browserviews/AM_View_PresetSelector.h"
#include "graphics/PngWriter.h"
#include "platform/AM_DragSessionWin.h"
#include "sdk/win32/FileManager.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

namespace fs = std::filesystem;
using ksaver::SaverEditor;
using Saver = AM_View_PresetSaver;

// Each row binds a module and parameter to port 0, and the saver takes its flavour from that pair:
// nothing bound gives kind 0 (whole sound), "OPre" gives 2 (module) and "Tun" gives 4 (tuning).
// Only "Tun1" also gets a lock parameter on its second port, which is why "Tun2" is the one that
// shows up in the log.
TEST(AM_View_PresetSaver, FlavourAndListFollowPortZero) {
    ktest::LogCapture log;
    SaverEditor e;
    // The label has to be in the tree before the first saver is made, because a module saver
    // writes its list name into it while its port is being connected.
    auto* type = new kvc::TestLabel(&e.rig.viewMan);
    type->setName("_PresetType");
    e.root->addChild(type, AM_ViewControl::kAllLayers, false);
    const struct {
        const char* module;
        const char* parameter;
        int kind;
        const char* listName;
        const char* moduleName;
        bool locked;
    } cases[] = {
        {nullptr, nullptr, 0, "Presets", "", false},
        {"Osc1", "OPre", 2, "Osc 1", "OPre", false},
        {"Tun1", "Tun", 4, "Tuning", "Tuning", true},
        {"Tun2", "Tun", 4, "Tuning", "Tuning", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.listName);
        Saver* s = e.saver(c.module, c.parameter);
        EXPECT_EQ(s->presetKind(), c.kind);
        EXPECT_EQ(s->getListName(), c.listName);
        EXPECT_EQ(s->getModuleName(), c.moduleName);
        EXPECT_EQ(s->getParamInfo(Saver::kPortLockable) != nullptr, c.locked);
        // Rows of kind 0 are skipped here. For the others the ASSERT stops the test before a
        // missing list is dereferenced.
        if (c.kind) {
            ASSERT_NE(e.list(c.listName), nullptr) << "the view interface made the list";
            EXPECT_EQ(e.list(c.listName)->getKind(), c.kind);
        }
    }
    EXPECT_EQ(e.rig.vi.lastCount, 63u) << "the tuning list takes the tuning parameter's size";
    // Two tuning savers were made after the "Osc 1" row, so the label keeping that text also shows
    // that a tuning saver leaves it alone.
    EXPECT_EQ(type->text, "Osc 1") << "a module saver names its list in \"_PresetType\"";
    EXPECT_TRUE(log.contains("NO TUNINGTBALE FOUND - Tun2"));
    EXPECT_FALSE(log.contains("NO TUNINGTBALE FOUND - Tun1"));
    // The module's list name is the long name of the bound preset parameter: "OPre" on Osc1 reads
    // "Osc 1", the same text as the list in the table.
    EXPECT_EQ(std::string(e.saver("Osc1", "OPre")->getParamInfo(Saver::kPortPreset)->longName), "Osc 1");
    EXPECT_EQ(std::string(e.saver()->getTypeName()), "PresetSaver");
}

// Five savers of 16 pixels height are stacked 20 pixels apart and painted on one sheet, so the
// strips can be compared with each other by pixel. The last starts at 80 and ends at 96, which is
// the sheet's height.
TEST(AM_View_PresetSaver, DrawsThePresetNameOrNone) {
    SaverEditor e;
    e.rig.viewMan.addNamedColour("defaultBackground", 0x203040FFu);
    e.rig.viewMan.addNamedColour("defaultBorder", 0xC0C0C0FFu);
    e.rig.viewMan.addNamedColour("defaultText", 0xFFFF00FFu);
    Saver* whole = e.saver(nullptr, nullptr, {0, 0, 80, 16});
    Saver* empty = e.saver("Osc1", "OPre", {0, 20, 80, 16});
    // Osc2 holds the literal text "none" while Osc1 keeps its empty one. The two strips are
    // compared further down to show that both draw alike.
    e.setText("Osc2", "OPre", "none");
    Saver* named = e.saver("Osc2", "OPre", {0, 40, 80, 16});
    e.setText("Env1", "EPre", "Bright");
    Saver* bright = e.saver("Env1", "EPre", {0, 60, 80, 16});
    e.setText("Tun1", "Tun", "Werckmeister");
    Saver* tuning = e.saver("Tun1", "Tun", {0, 80, 80, 16});
    EXPECT_EQ(empty->getPresetNameText(), "");
    EXPECT_EQ(bright->getPresetNameText(), "Bright");

    AM_AGG_Context sheet(80, 96);
    for (Saver* s : {whole, empty, named, bright, tuning})
        s->paint(sheet);
    // Collects the inside of one strip without its one-pixel border: 14 rows of 78 pixels, 1092
    // values. Because the position is not part of the result, strips at different heights can be
    // compared directly.
    const auto rows = [&](int top) {
        std::vector<std::uint32_t> out;
        for (int y = top + 1; y < top + 15; ++y)
            for (int x = 1; x < 79; ++x)
                out.push_back(kbv::pixel(sheet, x, y));
        return out;
    };
    // Counts pixels close to the text colour, with red and green above 0xC0 and blue below 0x80.
    // Neither the background 0x203040 nor the grey border 0xC0C0C0 passes. Soft glyph edges may
    // fall outside these limits, so the checks ask for more than zero and not for an exact count.
    const auto yellow = [&](int top) {
        int n = 0;
        for (std::uint32_t p : rows(top))
            n += (p >> 16 & 0xFFu) > 0xC0u && (p >> 8 & 0xFFu) > 0xC0u && (p & 0xFFu) < 0x80u;
        return n;
    };
    // Both samples lie in the whole-sound strip, which carries no text: (40, 2) is bare background
    // and (0, 8) is in the leftmost column, where the border runs.
    EXPECT_EQ(kbv::pixel(sheet, 40, 2), kbv::argbOf(0x203040FFu)) << "the background fills the bounds";
    EXPECT_EQ(kbv::pixel(sheet, 0, 8), kbv::argbOf(0xC0C0C0FFu)) << "the border is stroked inside";
    EXPECT_EQ(yellow(0), 0) << "a whole-sound saver draws no name";
    EXPECT_GT(yellow(20), 0);
    EXPECT_EQ(rows(20), rows(40)) << "an empty name draws as \"none\"";
    EXPECT_NE(rows(20), rows(60));
    EXPECT_GT(yellow(80), 0) << "a tuning saver shows its tuning";
    EXPECT_FALSE(ktest::writePng("preset-saver", sheet).empty());
}

// Runs the module menu from end to end: the titles, their command ids, loading a preset through an
// item, revealing its file, and the limit on the name's length.
TEST(AM_View_PresetSaver, ModuleMenuListsCommandsAndPresetsAndLoadsOneAsOneUndoStep) {
    SaverEditor e;
    // The clipboard is the process's: settings of another kind on it leave Paste off, whatever ran before.
    e.saver("Env1", "EPre")->copy();
    Saver* osc = e.saver("Osc1", "OPre");
    // The number beside each file is the decay stored in it, so the engine's decay later tells
    // which file was loaded. The model is attached after the saver exists, because making the
    // saver is what creates the list "Osc 1".
    ksaver::ModulePresets presets("Osc 1", {{"Bright.vkp", 25}, {"Dark.vkp", 40}});
    e.list("Osc 1")->model = &presets.list;
    EXPECT_FALSE(osc->mouseDown(2, 2, 0)) << "without a browser pane a plain click opens the menu";
    EXPECT_EQ(e.menu(), (std::vector<std::string>{"Copy", "Paste(off)", "Save Osc 1 Settings",
                                                  "Show in Explorer", "---", "Bright", "Dark"}));
    // An id carries the command number in its high word and 5 in the low one, so "Copy" is 4 *
    // 65536 + 5 = 262149. Both presets share 3 * 65536 + 5 = 196613, so the id alone cannot tell
    // which of them was chosen.
    const struct {
        const char* title;
        std::uint32_t n;
    } ids[] = {{"Copy", 4},   {"Paste", 5}, {"Save Osc 1 Settings", 1}, {"Show in Explorer", 2},
               {"Bright", 3}, {"Dark", 3}};
    for (const auto& id : ids) {
        ASSERT_NE(e.item(id.title), nullptr) << id.title;
        EXPECT_EQ(e.item(id.title)->id, id.n * 65536u + 5u) << id.title;
    }
    EXPECT_EQ(e.rig.viewMan.menusShown, 1);

    // The file is added after the first menu was shown, so it can only appear if the second click
    // scans the folder again.
    ktest::writeFile(presets.dir / "Warm.vkp", "#AM=Korvane\n#cm=ENV1\nDec=55.00\n");
    osc->mouseDown(2, 2, Saver::kSecondary);
    EXPECT_EQ(e.menu().back(), "Warm") << "the list is read again for every menu";

    // Emptying the history first means that the single title counted below belongs to the load:
    // the engine's change and the new name text must fall into the same step.
    e.rig.viewMan.clearHistory();
    ASSERT_TRUE(e.choose(osc, "Dark"));
    EXPECT_FLOAT_EQ(presets.decay(), 40.0f) << "the module preset went to the list's engine";
    EXPECT_EQ(e.text("Osc1", "OPre"), "Dark");
    EXPECT_EQ(osc->getPresetNameText(), "Dark");
    EXPECT_EQ(e.rig.viewMan.titles().size(), 1u);

    std::vector<std::string> opened;
    // The recorder collects each launch in the local vector in place of starting a program.
    win32::setProgramLauncher(&kbv::recordLaunch, &opened);
    ASSERT_TRUE(e.choose(osc, "Show in Explorer"));
    // "Gone" has no file in the preset folder. The menu is opened again so the same command runs
    // with this name, and the count below stays at one, from the earlier choice with "Dark".
    osc->setPresetNameText("Gone");
    osc->mouseDown(2, 2, Saver::kSecondary);
    ASSERT_TRUE(e.choose(osc, "Show in Explorer"));
    win32::setProgramLauncher(nullptr, nullptr);
    ASSERT_EQ(opened.size(), 1u) << "the shown preset's file; a name without a file reveals nothing here";
    EXPECT_NE(opened[0].find(presets.dir.path().filename().string()), std::string::npos) << opened[0];

    // The first 14 characters survive, so under the rule in the message the parameter's maximum is
    // 15 and one place is held back.
    osc->setPresetNameText("A name far too long for it");
    EXPECT_EQ(e.text("Osc1", "OPre"), "A name far too") << "cut to the parameter's maximum less one";
    // The fourth argument is false for a menu closed without a choice. The saver still answers
    // true, meaning the command was its own.
    EXPECT_TRUE(osc->handleEditCommand(0, 0, 0, false, Saver::commandOf(Saver::kCopy), nullptr))
        << "a cancelled menu";
}

// Compares a tuning saver with a lock parameter to one without. The separator and what follows it
// exist only for the first, so the second menu ends after "Show in Explorer".
TEST(AM_View_PresetSaver, TuningMenuHasNoSaveItemButTheLockItems) {
    SaverEditor e;
    Saver* tuning = e.saver("Tun1", "Tun");
    tuning->mouseDown(2, 2, Saver::kSecondary);
    const std::vector<std::string> menu = e.menu();
    // Guards the iterator arithmetic below, which would run past the end of a menu with fewer than
    // four items.
    ASSERT_GE(menu.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(menu.begin(), menu.begin() + 4),
              (std::vector<std::string>{"Copy", "Paste(off)", "Show in Explorer", "---"}));
    EXPECT_GT(menu.size(), 4u) << "the lock parameter's MIDI-learn items follow";
    // A save item would be titled "Save ... Settings", so a search for that word over the whole
    // menu finds it wherever it might stand.
    for (const std::string& t : menu)
        EXPECT_EQ(t.find("Settings"), std::string::npos) << t;

    SaverEditor f;
    Saver* bare = f.saver("Tun2", "Tun");
    bare->mouseDown(2, 2, Saver::kSecondary);
    EXPECT_EQ(f.menu(), (std::vector<std::string>{"Copy", "Paste(off)", "Show in Explorer"}));
}

// A browser pane with the folder tree, the module selector and a label, shown and hidden by the
// module savers.
struct SaverPane {
    // Must stay the first member: members are initialised in the order of their declaration, and
    // each one below uses this editor's root or view manager.
    SaverEditor e;
    kvc::TestControl* pane = e.rig.add(e.root, {0, 100, 200, 150}, "ModulePane");
    AM_View_PresetManager* folders = new AM_View_PresetManager(&e.rig.viewMan, {0, 0, 100, 150});
    AM_View_PresetSelector* selector = new AM_View_PresetSelector(&e.rig.viewMan, {100, 0, 100, 150});
    kvc::TestLabel* type = new kvc::TestLabel(&e.rig.viewMan);
    // The names are how a saver finds these controls inside its client pane, so they are set
    // before any saver is connected to it.
    SaverPane() {
        folders->setName("_PresetFolders");
        selector->setName("_ModulePresets");
        type->setName("_PresetType");
        for (AM_ViewControl* c : std::initializer_list<AM_ViewControl*>{folders, selector, type}) {
            pane->addChild(c, AM_ViewControl::kAllLayers, false);
            c->setScriptPersistent(false);
        }
        // The pane starts hidden, so the first click on a saver counts as opening it.
        pane->setVisible(false, AM_ViewControl::kAllLayers, false);
    }
};

// A plain click depends on two things: whether the pane is visible and which saver owns it. Traced
// here: osc opens it, env takes it over while it stays open, env again closes it, and a further
// click by env opens it once more.
TEST(AM_View_PresetSaver, TwoModuleSaversShareThePaneAndARepeatedClickClosesIt) {
    SaverPane p;
    Saver* osc = p.e.saver("Osc1", "OPre");
    Saver* env = p.e.saver("Env1", "EPre");
    osc->setClientPane(p.pane);
    env->setClientPane(p.pane);
    EXPECT_FALSE(osc->mouseDown(2, 2, 0));
    EXPECT_TRUE(p.pane->isVisible(false));
    EXPECT_EQ(p.selector->getListName(), "Osc 1");
    EXPECT_EQ(p.selector->getCompanionOwner(), osc);
    EXPECT_EQ(p.folders->getListName(), "Osc 1");
    EXPECT_EQ(p.type->text, "Osc 1");
    EXPECT_EQ(p.e.rig.viewMan.menusShown, 0) << "the pane opens instead of the menu";

    // Taking over must update the owner as well as the list name. With osc still recorded as
    // owner, the next click by env would look like another takeover and would not close the pane.
    env->mouseDown(2, 2, 0);
    EXPECT_TRUE(p.pane->isVisible(false)) << "another saver's click keeps the pane open";
    EXPECT_EQ(p.selector->getListName(), "Env 1");
    EXPECT_EQ(p.selector->getCompanionOwner(), env);

    env->mouseDown(2, 2, 0);
    EXPECT_FALSE(p.pane->isVisible(false)) << "a second click on the same saver closes it";
    env->mouseDown(2, 2, 0);
    EXPECT_TRUE(p.pane->isVisible(false));

    env->mouseDown(2, 2, Saver::kSecondary);
    EXPECT_EQ(p.e.rig.viewMan.menusShown, 1) << "the secondary button still opens the menu";
}

// The settings clipboard is shared by the whole process, so a copy in editor a can be pasted in
// editor b. What may be pasted depends on the kind, which is the list name without its number:
// "Osc 1" and "Osc 2" both give "Osc", while "Env 1" does not.
TEST(AM_View_PresetSaver, SettingsCopiedInOneEditorPasteIntoTheSameKindInAnotherAsOneUndoStep) {
    SaverEditor a, b;
    // 0.8 differs from the 0.5 that b's oscillators start with, so each later check can tell a
    // pasted value from an untouched one.
    a.setValue("Osc1", "Lvl", 0.8f);
    a.setText("Osc1", "OPre", "Bright");
    Saver* from = a.saver("Osc1", "OPre");
    Saver* into = b.saver("Osc1", "OPre");
    Saver* sibling = b.saver("Osc2", "OPre");
    Saver* other = b.saver("Env1", "EPre");
    from->copy();
    ASSERT_NE(Saver::settingsClipboard(), nullptr);
    EXPECT_EQ(Saver::settingsClipboard()->kindName, "Osc");
    EXPECT_EQ(Saver::settingsClipboard()->presetName, "Bright");
    EXPECT_TRUE(into->canPaste());
    EXPECT_TRUE(sibling->canPaste()) << "\"Osc 1\" and \"Osc 2\" are one kind";
    EXPECT_FALSE(other->canPaste());
    // Index 1 is the paste item, straight after "Copy". The refused kind sees it greyed and the
    // sibling sees it enabled.
    other->mouseDown(2, 2, Saver::kSecondary);
    EXPECT_EQ(b.menu()[1], "Paste(off)");
    sibling->mouseDown(2, 2, Saver::kSecondary);
    EXPECT_EQ(b.menu()[1], "Paste");

    b.rig.viewMan.clearHistory();
    ASSERT_TRUE(b.choose(sibling, "Paste"));
    EXPECT_FLOAT_EQ(b.value("Osc2", "Lvl"), 0.8f) << "the settings went into the other module of the kind";
    // The paste goes to the module of the saver that performs it, not to the one the settings were
    // copied from, so b's own Osc1 keeps 0.5.
    EXPECT_FLOAT_EQ(b.value("Osc1", "Lvl"), 0.5f);
    EXPECT_EQ(b.text("Osc2", "OPre"), "Bright");
    EXPECT_EQ(sibling->getPresetNameText(), "Bright");
    ASSERT_EQ(b.rig.viewMan.titles().size(), 1u) << "one undo step";
    // One undo must bring back the old level. The direct paste that follows then shows that the
    // clipboard still holds the settings after being used once.
    ASSERT_TRUE(b.rig.viewMan.undo());
    EXPECT_FLOAT_EQ(b.value("Osc2", "Lvl"), 0.5f);
    into->paste();
    EXPECT_FLOAT_EQ(b.value("Osc1", "Lvl"), 0.8f);

    const float before = b.value("Env1", "Dec");
    other->paste();
    EXPECT_FLOAT_EQ(b.value("Env1", "Dec"), before) << "another kind takes nothing";
    // After the undo, the direct paste into Osc1 left one step in the history. The count is still
    // one, so the refused paste added no empty step.
    EXPECT_EQ(b.rig.viewMan.titles().size(), 1u);
}

// Feedback is checked first as a return value, then through dragOver and drop, which act on the
// same decision. The later part walks through the other list kinds and their messages.
TEST(AM_View_PresetSaver, DropFeedbackNeedsOneCompatibleFileAndTheCopyEffect) {
    SaverEditor e;
    Saver* osc = e.saver("Osc1", "OPre");
    Saver* tuning = e.saver("Tun1", "Tun");
    ksaver::ModulePresets presets("Osc 1", {{"Bright.vkp", 25}, {"Dark.vkp", 40}});
    e.list("Osc 1")->model = &presets.list;
    ksaver::ModulePresets tunes("Tuning", {}, 4, "Tuning");
    AM_DragDrop::SessionCoreWin core;
    // The session refers to the core, so each dragInto on the core changes what the session offers
    // and one session serves all cases.
    AM_DragDrop::Session session{core};
    const fs::path bright = presets.dir / "Bright.vkp", dark = presets.dir / "Dark.vkp";
    const struct {
        const char* what;
        std::vector<fs::path> paths;
        std::uint32_t allowed;
        bool taken;
    } cases[] = {
        {"one preset", {bright}, AM_DropEffect::kCopy | AM_DropEffect::kMove, true},
        {"two presets", {bright, dark}, AM_DropEffect::kCopy, false},
        {"no copy effect", {bright}, AM_DropEffect::kMove, false},
        {"nothing", {}, AM_DropEffect::kCopy, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        presets.dragInto(core, c.paths, c.allowed);
        const AM_ClipboardDropInfo info = osc->getDropFeedback(session);
        EXPECT_EQ(info.dropEffect, c.taken ? AM_DropEffect::kCopy : 0u);
        EXPECT_EQ(info.message, c.taken ? "Load Osc 1 Preset %1" : "Not Allowed");
        // The insert is the text for the %1 in the message, here the full path of the dragged
        // file.
        if (c.taken) {
            EXPECT_EQ(info.insert, bright.string());
        }
    }
    presets.dragInto(core, {bright}, AM_DropEffect::kCopy);
    EXPECT_EQ(tuning->getDropFeedback(session).message, "Not Allowed") << "the tuning list has no model";
    // The refusal is repeated with a model attached, so this time it comes from the file's type
    // and not from the missing model.
    e.list("Tuning")->model = &tunes.list;
    EXPECT_EQ(tuning->getDropFeedback(session).message, "Not Allowed") << "a module preset is no tune file";

    // dragOver returns nothing to check; it leaves its answer in the core's drop info, where the
    // drag source's side can read it.
    osc->dragOver(session);
    EXPECT_EQ(core.currentDropInfo.message, "Load Osc 1 Preset %1");
    EXPECT_EQ(core.currentDropInfo.dropEffect, AM_DropEffect::kCopy);
    EXPECT_TRUE(osc->drop(session));
    EXPECT_FLOAT_EQ(presets.decay(), 25.0f) << "the drop loads the file";
    EXPECT_EQ(e.text("Osc1", "OPre"), "Bright") << "and shows its stem";
    presets.dragInto(core, {bright, dark}, AM_DropEffect::kCopy);
    EXPECT_FALSE(osc->drop(session));

    // The texts of the other kinds.
    ktest::writeFile(tunes.dir / "Just.tun", "[Tuning]\nnote 0=0\n");
    tunes.dragInto(core, {tunes.dir / "Just.tun"}, AM_DropEffect::kCopy);
    EXPECT_EQ(tuning->getDropFeedback(session).message, "Load Tune File %1");
    kbv::ViewsLibrary lib{1};
    e.rig.vi.addList("Presets", 0)->model = &lib.list();
    Saver* whole = e.saver();
    // A whole preset is dragged from the list as clipboard items, which are converted to window
    // content before the session can read them. The core is reset first so nothing of the tune
    // drag remains, and the allowed effects are set by hand afterwards.
    AM_Clipboard::Content items;
    lib.list().toClipboardItems({lib.pad(0)}, items);
    core.reset();
    PresetViewDrags::toWindowContent(items, core.content);
    core.allowedEffects = AM_DropEffect::kCopy;
    EXPECT_EQ(whole->getDropFeedback(session).message, "Load Preset %1");

    ksaver::ModulePresets odd("Odd", {{"Odd.vkp", 1}}, 3);
    Saver* other = e.saver("Env1", "EPre");
    e.list("Env 1")->model = &odd.list;
    // Asking for feedback directly lets the exception out, while dragOver turns the same failure
    // into a refusal, so it does not escape into the drag loop.
    EXPECT_THROW(other->getDropFeedback(session), std::runtime_error) << "a list kind without drops";
    other->dragOver(session);
    EXPECT_EQ(core.currentDropInfo.message, "Not Allowed") << "the hover refuses it";
}

// Follows the pane through each way it can be set or cleared: the written script line, reading by
// name, the edit command, and the message sent when the pane goes away.
TEST(AM_View_PresetSaver, TheClientPaneLineRoundTripsAndAPaneThatGoesIsForgotten) {
    SaverEditor e;
    kvc::TestControl* pane = e.rig.add(e.root, {0, 40, 50, 50}, "TagsPane");
    Saver* s = e.saver("Osc1", "OPre");
    s->setName("Saver A");
    s->setClientPane(pane);
    char* text = nullptr;
    std::size_t size = 0;
    // The buffer and its size are only valid once the stream is flushed or closed, so they are
    // read after fclose. The buffer belongs to the caller, hence the copy into a string and the
    // free.
    std::FILE* file = open_memstream(&text, &size);
    s->writeProperties(file);
    std::fclose(file);
    const std::string written(text, size);
    std::free(text);
    EXPECT_NE(written.find("\nPROPERTY control='Saver A' name='clientpane' id='1' value='TagsPane'"),
              std::string::npos)
        << written;

    Saver* read = e.saver("Osc2", "OPre");
    read->readProperty("clientpane", 1, "TagsPane");
    EXPECT_EQ(read->getClientPane(), pane);
    // A name that matches no control clears the pane set just before; the old one is not kept.
    read->readProperty("clientpane", 1, "Missing");
    EXPECT_EQ(read->getClientPane(), nullptr);

    AM_ViewProperty props[4];
    // The array has room for four entries, so the answer of three is the saver's own count and not
    // a limit set by the caller.
    EXPECT_EQ(s->listProperties(props, 4), 3);

    // The edit mode attaches a pane through its command.
    EXPECT_TRUE(read->handleEditCommand(0, 0, AM_ViewControl::kEditMenuContext, true,
                                        Saver::kAttachPaneCommand, pane));
    EXPECT_EQ(read->getClientPane(), pane);
    // The edit command above attached the pane again, so this message has something to clear.
    // Without it the saver would keep a pointer to a control that no longer exists.
    read->receiveMessage(pane, AM_ViewControl::kMsgGone, 0, nullptr);
    EXPECT_EQ(read->getClientPane(), nullptr);
}

} // namespace
