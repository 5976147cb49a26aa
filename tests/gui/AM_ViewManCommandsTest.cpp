// The manager's commands by code, the engine's messages, and the modal blocker pane.
#include "EditorInitRig.h"
#include "gui/AM_RootView.h"
#include "sdk/win32/FileManager.h"
#include "support/LogCapture.h"
#include "support/ScriptedDialogs.h"

#include <gtest/gtest.h>

namespace viewmancommandstest {

using kinit::InitEditor;
using kinit::SkinFolder;
// Packs four characters into 32 bits with the first in the highest byte. It takes a char array of
// five, so a literal of any other length does not compile.
constexpr auto code = AM_ViewMan::commandCode;

// Returns null both when no descendant of the top view has the name and when the object found is
// not a control.
AM_ViewControl* control(AM_ViewMan& m, const char* name) {
    return dynamic_cast<AM_ViewControl*>(AM_GuiObject::findDescendantByName(m.getTopView(), name));
}

// An editor opened on the skin folder; editing: in skin-editing mode, where controls can be selected.
struct CommandEditor {
    // The skin folder and the editing mode are set before start, so the editor opens with both in
    // place.
    explicit CommandEditor(bool editing = false) {
        editor.setSkinFolder(skin.path());
        editor.manager->setSkinEditing(editing);
        editor.start();
    }
    AM_ViewMan& m() { return *editor.manager; }
    // Declared before the editor so that it is built first and destroyed last; the folder exists
    // for the editor's whole life.
    SkinFolder skin;
    InitEditor editor;
};

TEST(AM_ViewManCommands, TheCommandTableInOrder) {
    const AM_ViewMan::CommandRow* rows = AM_ViewMan::getCommandTable();
    // Needs one entry for each row of the command table, as the loop runs to kCommandCount. The
    // codes _lnk and _dir, which handleCommand also understands, are not listed in that table.
    const char* codes[] = {"nepr", "pvpr", "undo", "redo", "xfrm", "xarr", "alnt", "alnl",
                           "alnr", "alnb", "_web", "rmaM", "mmCC", "mmDC", "mmAC", "tgsj",
                           "tgef", "tgti", "folU", "cleF", "resP", "pbSD", "pbSS", "_pst"};
    for (int i = 0; i < AM_ViewMan::kCommandCount; ++i) {
        // The fifth byte stays 0 and ends the string. The shifts of 24, 16, 8 and 0 take the code
        // apart from the highest byte down, the reverse of how commandCode packs it.
        char text[5] = {};
        for (int k = 0; k < 4; ++k)
            text[k] = static_cast<char>(rows[i].code >> (24 - 8 * k));
        EXPECT_STREQ(text, codes[i]) << i;
    }
    // A row with code 0 follows the last command and ends the table for code that walks it without
    // the count.
    EXPECT_EQ(rows[AM_ViewMan::kCommandCount].code, 0u);
    EXPECT_STREQ(rows[0].text, "next preset");
    EXPECT_STREQ(rows[13].text, "message box disagree");
    EXPECT_STREQ(rows[14].text, "message box abort");
    EXPECT_STREQ(rows[22].text, "preset browser - show search");
    EXPECT_STREQ(rows[23].text, "submit to tavr");
    // The bytes are 0x75 for u, 0x6E for n, 0x64 for d and 0x6F for o, in reading order.
    EXPECT_EQ(code("undo"), 0x756E646Fu);
}

TEST(AM_ViewManCommands, AltNextPresetStepsAHundredPresetsOnePerTick) {
    CommandEditor e;
    auto& steps = e.editor.vi.presets.steps;
    e.m().handleCommand(code("nepr"), nullptr);
    EXPECT_EQ(steps.size(), 1u);
    EXPECT_EQ(e.m().getPresetStepCount(), 0);

    AM_Point p{5, 5};
    // The manager remembers the modifiers of the last mouse press, so Alt still applies to the
    // commands sent after the button is released. The qualified name calls the base class version
    // directly, without virtual dispatch.
    e.m().AM_ViewMan::handleMouseDown(p, 8); // Alt held
    e.m().handleMouseUp(p);
    e.m().handleCommand(code("pvpr"), "Presets");
    EXPECT_EQ(steps.back(), "previous");
    // The command itself makes one step at once and sets the count to -100, the sign giving the
    // direction. Each tick then makes one more step and moves the count towards 0: after three
    // ticks it is -97, and 1 + 1 + 3 gives five recorded steps.
    EXPECT_EQ(e.m().getPresetStepCount(), -100);
    for (int i = 0; i < 3; ++i)
        e.m().onTimer();
    EXPECT_EQ(e.m().getPresetStepCount(), -97);
    EXPECT_EQ(steps.size(), 5u);
    e.m().handleCommand(code("nepr"), "NoSuchList"); // the count is set, no list steps
    // The new count replaces the -97 still pending; the two are not added.
    EXPECT_EQ(e.m().getPresetStepCount(), 100);
    EXPECT_EQ(steps.size(), 5u);
}

TEST(AM_ViewManCommands, AligningNeedsTwoSelectedAndIsOneUndoStep) {
    CommandEditor e(true);
    AM_ViewControl* panel = control(e.m(), "Panel");
    AM_ViewControl* knob = control(e.m(), "KnobPane");
    AM_ViewControl* hidden = control(e.m(), "Hidden");
    // Read before any command, as it is the value that both the refused alignment and the undo
    // must give back.
    const float knobX = knob->getBounds().x;
    e.m().selectControl(knob, true);
    ASSERT_EQ(e.m().getSelectionHead(), knob);
    e.m().handleCommand(code("alnl"), nullptr);
    EXPECT_FLOAT_EQ(knob->getBounds().x, knobX);
    // A refused command must leave no undo step either, or the next undo would appear to do
    // nothing.
    EXPECT_EQ(e.m().getUndoHistory(), nullptr);

    e.m().selectControl(panel, true);
    e.m().selectControl(hidden, true);
    // The head of the selection is the reference the others are aligned to. It is asked for and
    // not assumed, so the test does not depend on which of the three controls ends up there.
    AM_ViewControl* head = e.m().getSelectionHead();
    ASSERT_NE(head, nullptr);
    const float left = head->getBounds().x;
    e.m().handleCommand(code("alnl"), nullptr);
    for (AM_ViewControl* c : {panel, knob, hidden})
        EXPECT_FLOAT_EQ(c->getBounds().x, left) << c->getName();
    ASSERT_NE(e.m().getUndoHistory(), nullptr);
    // Three controls were aligned, yet the history holds one entry; a single undo therefore
    // restores them together.
    EXPECT_EQ(e.m().getUndoHistory()->getNextSibling(), nullptr);
    e.m().handleCommand(code("undo"), nullptr);
    EXPECT_FLOAT_EQ(knob->getBounds().x, knobX);
    e.m().handleCommand(code("redo"), nullptr);
    EXPECT_FLOAT_EQ(knob->getBounds().x, left);
}

TEST(AM_ViewManCommands, TransformMovesOrScalesTheSelection) {
    CommandEditor e(true);
    AM_RootView* root = e.m().getRootView();
    AM_ViewControl* panel = control(e.m(), "Panel");
    e.m().selectControl(panel, true);
    const AM_Rect before = panel->getBounds();
    // The command takes its numbers from the root view's transform fields, so they must be filled
    // in before it is sent.
    root->transformX = 5;
    root->transformY = 7;
    e.m().handleCommand(code("xfrm"), nullptr);
    EXPECT_FLOAT_EQ(panel->getBounds().x, before.x + 5);
    EXPECT_FLOAT_EQ(panel->getBounds().y, before.y + 7);
    EXPECT_FLOAT_EQ(panel->getBounds().width, before.width);
    EXPECT_STREQ(e.m().getUndoHistory()->getName(), "move");

    // The offsets go back to 0 so that the second command changes the size alone.
    root->transformX = root->transformY = 0;
    // The width is a percentage: 50 halves it. The entry this adds to the history is named scale,
    // not move.
    root->transformWidth = 50;
    e.m().handleCommand(code("xfrm"), nullptr);
    EXPECT_FLOAT_EQ(panel->getBounds().width, before.width / 2);
    // The history starts with the oldest entry, so the newer scale step is the next sibling of the
    // move step.
    EXPECT_STREQ(e.m().getUndoHistory()->getNextSibling()->getName(), "scale");
}

TEST(AM_ViewManCommands, ArrayWithTwoClonesOnlyLogs) {
    ktest::LogCapture log;
    CommandEditor e(true);
    // The command makes cloneCount - 2 rounds, so a count of 2 gives none: the log line appears
    // and the tree stays as it was.
    e.m().getRootView()->cloneCount = 2;
    e.m().selectControl(control(e.m(), "Panel"), true);
    e.m().selectControl(control(e.m(), "KnobPane"), true);
    // Counts only the direct children of MainPane, which is where the clones turn up. The lambda
    // is called on the spot so that the result can be const.
    const int children = [&] {
        int n = 0;
        for (AM_ViewControl* c = control(e.m(), "MainPane")->getFirstChildControl(); c;
             c = c->getNextSiblingControl())
            ++n;
        return n;
    }();
    e.m().handleCommand(code("xarr"), nullptr);
    EXPECT_TRUE(log.contains("doing 2 clones now..."));
    int after = 0;
    for (AM_ViewControl* c = control(e.m(), "MainPane")->getFirstChildControl(); c;
         c = c->getNextSiblingControl())
        ++after;
    EXPECT_EQ(after, children);

    e.m().getRootView()->cloneCount = 4;
    e.m().handleCommand(code("xarr"), nullptr);
    int more = 0;
    for (AM_ViewControl* c = control(e.m(), "MainPane")->getFirstChildControl(); c;
         c = c->getNextSiblingControl())
        ++more;
    // n - 2 rounds, each cloning the whole selection (both controls).
    EXPECT_EQ(more, children + 4);
}

// Receives the browser messages.
class BrowserControl : public kvm::PaintControl {
public:
    using PaintControl::PaintControl;
    void receiveMessage(AM_Object* sender, std::int32_t kind, std::int32_t index, void* data) override {
        // For these kinds the data is read as a C string and recorded as kind:text. Everything
        // else goes on to the base class, so the control still takes part in ordinary messages.
        if (kind >= 111 && kind <= 124)
            got.push_back(std::to_string(kind) + ":" + static_cast<const char*>(data));
        else
            PaintControl::receiveMessage(sender, kind, index, data);
    }
    std::vector<std::string> got;
};

TEST(AM_ViewManCommands, BrowserCommandsAndTheRest) {
    ktest::LogCapture log;
    CommandEditor e;
    auto* browser = new BrowserControl(&e.m(), "Browser", {0, 0, 10, 10}, 0xFFFFFFFFu);
    e.m().getRootView()->addChild(browser, AM_ViewControl::kAllLayers, false);
    // The cast restores the array type that commandCode needs, which is lost once the literals are
    // held as pointers. It is valid only because each string has exactly four characters and a
    // terminator.
    for (const char* c : {"folU", "cleF", "resP", "pbSD", "pbSS"})
        e.m().handleCommand(AM_ViewMan::commandCode(*reinterpret_cast<const char(*)[5]>(c)), nullptr);
    // The commands were sent without a text, and the messages carry Presets in its place as the
    // name of the list.
    EXPECT_EQ(browser->got, (std::vector<std::string>{"111:Presets", "112:Presets", "113:Presets",
                                                      "123:Presets", "124:Presets"}));

    e.m().handleCommand(code("_pst"), "text");
    EXPECT_TRUE(log.contains("not Halverine"));
    e.m().handleCommand(code("rmaM"), nullptr);
    EXPECT_EQ(e.editor.vi.midi.back(), std::make_pair(0, 4));
    // Remembered so that the unknown code and the code 0, which also ends the command table, can
    // be shown to send nothing.
    const std::size_t sent = e.editor.vi.midi.size();
    e.m().handleCommand(code("zzzz"), nullptr); // unknown: nothing
    e.m().handleCommand(0, nullptr);
    EXPECT_EQ(e.editor.vi.midi.size(), sent);
    EXPECT_TRUE(browser->got.size() == 5u);
}

// Lives outside the test because the launcher hook is a plain function pointer that cannot capture
// anything; here its context argument goes unused. Each case clears it before sending its command.
std::vector<std::vector<std::string>> launched;
int recordLaunch(const std::vector<std::string>& argv, void*) {
    launched.push_back(argv);
    return 0;
}

TEST(AM_ViewManCommands, TheShellOpensOnlyWebAddressesAndFolders) {
    ktest::LogCapture log;
    ktest::TempDir dir;
    ktest::writeFile(dir / "file.txt", "x");
    CommandEditor e;
    launched.clear();
    // Replaces the real launcher before any command is sent, so the test starts no program. It is
    // put back at the end.
    win32::setProgramLauncher(&recordLaunch, nullptr);
    // Kept in named strings because the cases hold only their c_str pointers, which must stay
    // valid through the loop.
    const std::string folder = dir.path().string(), file = (dir / "file.txt").string(),
                      missing = (dir / "missing").string();
    // A missing web text falls back to the home page, while a missing folder text opens nothing.
    // Other schemes, bare paths and an address with a line break in it are refused, and _dir takes
    // an existing directory but not a file.
    const struct {
        const char* command;
        const char* text;
        std::string opened; // empty: nothing started
    } cases[] = {
        {"_web", "https://tavr.example/forum", "https://tavr.example/forum"},
        {"_lnk", "http://tavr.example/x", "http://tavr.example/x"},
        {"_web", nullptr, AM_ViewMan::kHomePage},
        {"_web", "file:///etc/passwd", ""},
        {"_lnk", "/usr/bin/xterm", ""},
        {"_web", "https://a.example/\n--evil", ""},
        {"_dir", folder.c_str(), std::filesystem::absolute(dir.path()).lexically_normal().string()},
        {"_dir", file.c_str(), ""},
        {"_dir", missing.c_str(), ""},
        {"_dir", nullptr, ""},
    };
    for (const auto& c : cases) {
        launched.clear();
        e.m().handleCommand(AM_ViewMan::commandCode(*reinterpret_cast<const char(*)[5]>(c.command)), c.text);
        if (c.opened.empty()) {
            EXPECT_TRUE(launched.empty()) << c.command << " " << (c.text ? c.text : "-");
        } else {
            // Must stop the test when nothing was launched, since the next line reads the first
            // entry.
            ASSERT_EQ(launched.size(), 1u) << c.command;
            EXPECT_EQ(launched[0], (std::vector<std::string>{"xdg-open", c.opened}));
        }
    }
    win32::setProgramLauncher(nullptr, nullptr);
    EXPECT_TRUE(log.contains("not a web address, not opened: 'file:///etc/passwd'"));
}

// A box that records which button command reached it.
class ButtonBox : public AM_View_IModalMessageBox {
public:
    bool init() override { return true; }
    void show() override {}
    bool isDone() const override { return finished; }
    void onConfirmButtonClicked() override { pressed.push_back("confirm"); }
    void onDisagreeButtonClicked() override { pressed.push_back("disagree"); }
    void onAbortButtonClicked() override { pressed.push_back("abort"); }
    void close() override { finished = true; }
    std::vector<std::string> pressed;
    bool finished = false;
};

TEST(AM_ViewManCommands, MessageBoxButtonsReachTheCurrentBox) {
    CommandEditor e;
    e.m().handleCommand(code("mmCC"), nullptr); // no box: nothing
    const struct {
        const char* command;
        const char* pressed;
    } cases[] = {{"mmCC", "confirm"}, {"mmAC", "abort"}, {"mmDC", "disagree"}};
    for (const auto& c : cases) {
        auto box = std::make_unique<ButtonBox>();
        // The queue takes over the box, so this raw pointer is the only way left to look at it. It
        // is good until the tick after the button command, when the finished box is removed.
        ButtonBox* shown = box.get();
        e.m().queueModal(std::move(box));
        // A queued box becomes the current one only on a tick, and the button commands act on the
        // current one.
        e.m().onTimer();
        ASSERT_EQ(e.m().getCurrentMessageBox(), shown);
        e.m().handleCommand(AM_ViewMan::commandCode(*reinterpret_cast<const char(*)[5]>(c.command)), nullptr);
        EXPECT_EQ(shown->pressed, std::vector<std::string>{c.pressed});
        EXPECT_TRUE(shown->isDone());
        e.m().onTimer(); // the finished box goes
    }
}

TEST(AM_ViewManCommands, EngineMessagesStorePreferencesAndQueueBoxes) {
    ktest::LogCapture log;
    ktest::ScriptedDialogs dialogs;
    CommandEditor e;
    // Set to NO first so that the YES found later must come from the latency message.
    e.m().setAudioPreference("AudioPrefs", "BaseLatencyBuffer16", "NO");

    // A report needs a colon between name and state. Without one, both the decoder and the caller
    // log the failure and no preference is stored.
    e.m().receiveCom("COM_AUDIO_PREF_STATE_REPORT", "Foo");
    EXPECT_TRUE(log.contains(
        "error: AM_PreferencesAudio::decodeAudioPreferenceStateIntercomMessage no delimiter ':' found"));
    EXPECT_TRUE(log.contains("AM_ViewMan::receiveCom failed to parse COM_AUDIO_PREF_STATE_REPORT Foo"));
    EXPECT_EQ(e.editor.pref("AudioPrefs", "Foo"), nullptr);

    e.m().receiveCom("COM_LATENCY_EMERGENCY", "");
    EXPECT_STREQ(e.editor.pref("AudioPrefs", "BaseLatencyBuffer16"), "YES");
    e.m().receiveCom("COM_WAVETABLE_MISSING", "Saw.wav");
    e.m().receiveCom("COM_WARNING_DIALOG", "Careful");
    e.m().receiveCom("SOMETHING_ELSE", "ignored");
    // The latency, wavetable and warning messages each queued a box; the malformed report and the
    // unknown message did not.
    EXPECT_EQ(e.m().getQueuedModalCount(), 3u);
    // The boxes are drawn in the editor (their texts are the box classes' own), never natively; one
    // leaves the queue per tick.
    for (std::size_t left : {2u, 1u, 0u}) {
        e.m().onTimer();
        // Confirms the box just shown, so that it is finished by the next tick and the next one
        // can take its place.
        if (e.m().getCurrentMessageBox()) e.m().handleCommand(code("mmCC"), nullptr);
        EXPECT_EQ(e.m().getQueuedModalCount(), left);
    }
    EXPECT_TRUE(dialogs.labelledBoxes.empty());
}

TEST(AM_ViewManCommands, ClipboardTextsGoThroughTheSessions) {
    ktest::LogCapture log;
    CommandEditor e;
    auto& m = *e.editor.manager;
    m.paste = std::make_shared<AM::Paste::Session>(m.clipboard);
    auto item = std::make_shared<AM_GuiClipboard::Item>();
    item->addText(23, std::string(1000, 'x'));
    m.clipboard.items.push_back(item);
    m.receiveCom("REQUEST_STRING_FROM_CLIPBOARD", "Editor");
    // The reply goes to the name given in the request. Of the 1000 characters 959 are passed on
    // and the last 41 dropped, with the log line below telling the user.
    EXPECT_EQ(e.editor.vi.coms.back(), "Editor|STRING_FROM_CLIPBOARD_PASTED|" + std::string(959, 'x'));
    EXPECT_TRUE(log.contains(
        "Error: got more text from clipboard than i can handle (1000 chars). Will cut after 959 chars."));

    AM_GuiClipboard::Clipboard copied;
    // The copied text is looked for in the session's content, under the same type number 23 that
    // the paste half uses.
    m.copy = std::make_shared<AM::Copy::Session>(copied);
    m.receiveCom("COPY_STRING_TO_CLIPBOARD", "copied");
    ASSERT_EQ(m.copy->content.items.size(), 1u);
    EXPECT_EQ(m.copy->content.items[0]->getText(23), "copied");
}

TEST(AM_ViewManCommands, TheModalBlockerIsMadeOnce) {
    CommandEditor e;
    AM_ViewControl* blocker = e.m().showModalBlocker();
    ASSERT_NE(blocker, nullptr);
    EXPECT_STREQ(blocker->getName(), "ModalMessageBlockerPane");
    EXPECT_EQ(blocker->getZLayer(), 40);
    // The call hands the pane back while isVisible(false) still gives false, so callers should not
    // take a returned pane as proof that it is showing.
    EXPECT_FALSE(blocker->isVisible(false));
    EXPECT_FALSE(blocker->hasEditFlag());
    // Compares pointers: the pane must use the manager's own colour object, so a skin that changes
    // trans black changes the blocker with it.
    EXPECT_EQ(blocker->getColour(0), e.m().findColour("trans black"));
    EXPECT_EQ(e.m().showModalBlocker(), blocker);
}

} // namespace viewmancommandstest
