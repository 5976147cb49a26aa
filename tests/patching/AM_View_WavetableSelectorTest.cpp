// The wavetable selector over a real wavetable folder of WAV files in the test data folder: the
// display texts, stepping with its wrap rules and undo records, the menu forms read from the menu
// table, choosing after the shared tree was replaced, paths from presets that leave the folder,
// progress following a real load, and the reveal hook.
#include "patching/AM_View_WavetableSelector.h"

#include "WavetableRackRig.h"
#include "script/WaveTableTree.h"
#include "sdk/win32/FileManager.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace wavetableselectortest {

using kwtrack::Editor;
// Short names for the reference kinds, so that each row of the tables below stays on one line.
constexpr std::int32_t kFile = AM_WavetableRef::kKindFile, kFormula = AM_WavetableRef::kKindFormula,
                       kNothing = AM_WavetableRef::kKindNothing;
// The source that a step has to send along with its path. The stepping test checks each reference
// sent out against it.
constexpr std::int32_t kChosen = AM_WavetableRef::kSourceWavetableFolder;

// Compares whole entries, so a search for the folder "A" is not answered by "a1.wav" or by a
// longer name that starts with A.
bool has(const std::vector<std::string>& list, const std::string& text) {
    return std::find(list.begin(), list.end(), text) != list.end();
}

// A: a1 a2, B: b1 b2.Wav (never taken) b3.tqm, C: c1.
void fillThreeFolders(Editor& e) {
    // The sizes of the folders matter. A holds two files, so entering it backwards (a2) differs
    // from entering it forwards (a1), and C holds one, so any step from c1 leaves the folder and
    // wraps to the other end.
    for (const char* f : {"A/a1.wav", "A/a2.wav", "B/b1.wav", "B/b2.Wav", "B/b3.tqm", "C/c1.wav"})
        e.addTable(f);
}

// Puts one reference after another into the same selector and reads back both display lines. The
// upper line tells where the table comes from, the lower one names the file or the formula.
TEST(AM_View_WavetableSelector, DisplayTextsFollowKindAndSource) {
    Editor e;
    e.addTable("Basic/Saw.wav");
    AM_View_WavetableSelector* s = e.selector();
    const std::string root = e.folder().string();
    // The first formula is cut after "sin(pi*2*phase)*0.5+", which is exactly 20 bytes. The dots
    // follow even when nothing was cut, as "x..." shows. With source 2 the upper line names the
    // folder only if the file is there: Saw.wav gives "Basic", Gone.wav gives "<empty>". Source 9
    // is displayed just like source 2.
    const struct {
        const char* path;
        std::int32_t source, kind;
        const char* upper;
        const char* lower;
    } cases[] = {
        {"sin(pi*2*phase)*0.5+cos(pi*4*phase)", 0, kFormula, "<formula>", "sin(pi*2*phase)*0.5+..."},
        {"x", 0, kFormula, "<formula>", "x..."},
        {"", 0, kNothing, "Click here to", "Browse Wavetables"},
        {"Basic/Saw.wav", 6, kFile, "Embedded in Preset", "Saw.wav"},
        {"Basic/Saw.wav", 0, kFile, "File Not Found", "Saw.wav"},
        {"Basic/Saw.wav", 3, kFile, "Preset Diretcory", "Saw.wav"},
        {"Basic/Saw.wav", 2, kFile, "Basic", "Saw.wav"},
        {"Basic/Gone.wav", 2, kFile, "<empty>", "Gone.wav"},
        {"Basic/Saw.wav", 9, kFile, "Basic", "Saw.wav"},
        {"", 2, kFile, "<empty>", "Factory"},
    };
    // One selector serves all rows, so a text left over from the row before would show up as a
    // mismatch. The path and source streamed into each check name the failing row.
    for (const auto& c : cases) {
        e.setReference(s, c.path, c.source, c.kind);
        s->updateTexts();
        EXPECT_STREQ(s->getSourceText(), c.upper) << c.path << " " << c.source;
        EXPECT_STREQ(s->getFileText(), c.lower) << c.path << " " << c.source;
    }
    // Relies on the last row of the table still being set: an empty path with source 2 resolves to
    // "Factory" below the wavetable folder. A row added at the end would change what is expected
    // here.
    EXPECT_EQ(std::string(s->getAbsolutePath()), root + "/Factory");
    // A formula cut after 20 bytes keeps whole characters.
    e.setReference(s, "0123456789abcdefghi\xC3\xA4z", 0, kFormula);
    // Nineteen single-byte characters come first, then one that takes bytes 20 and 21. A plain cut
    // at 20 would split it, so the whole character goes and 19 bytes remain in front of the dots.
    s->updateTexts();
    EXPECT_STREQ(s->getFileText(), "0123456789abcdefghi...");
}

// Calls the shortening on its own, with a byte limit in place of a measured text width, so the
// expected results depend on no font.
TEST(AM_View_WavetableSelector, LinesAreShortenedByWholeCharacters) {
    // "Wellen " takes 7 bytes, the umlaut 2, the dash 1 and each of the two ideographs 3. A limit
    // of 13 therefore ends exactly behind the first ideograph. At 12 that ideograph no longer fits
    // whole and 10 bytes remain; at 8 the umlaut would be split and 7 remain.
    const struct {
        const char* text;
        std::size_t limit; // bytes that fit
        const char* kept;
    } cases[] = {
        {"Wellen \xC3\x84-\xE6\xB3\xA2\xE5\xBD\xA2.wav", 13, "Wellen \xC3\x84-\xE6\xB3\xA2"},
        {"Wellen \xC3\x84-\xE6\xB3\xA2\xE5\xBD\xA2.wav", 12, "Wellen \xC3\x84-"},
        {"Wellen \xC3\x84-\xE6\xB3\xA2\xE5\xBD\xA2.wav", 8, "Wellen "},
        {"short", 10, "short"},
        {"\x80\x80\x80\x80\x80", 2, "\x80\x80"}, // not UTF-8: byte by byte, and it ends
        {"abc", 0, ""},
    };
    for (const auto& c : cases) {
        // The text is shortened in place, so each row needs a writable copy of its literal.
        char text[64];
        std::snprintf(text, sizeof text, "%s", c.text);
        // The callback answers whether the text fits as it stands. The limit of 0 is met only by
        // the empty string, which shows that the shortening also ends when no character fits.
        AM_View_WavetableSelector::shortenToFit(text,
                                                [&](const char* t) { return std::strlen(t) <= c.limit; });
        EXPECT_STREQ(text, c.kept) << c.limit;
    }
}

// The files are walked in the order a1, a2, b1, b3, c1 and then round again. Each row starts from
// a reference set directly, so no row depends on where the previous one ended.
TEST(AM_View_WavetableSelector, SteppingWrapsBothWaysAndEachStepIsOneUndo) {
    Editor e;
    fillThreeFolders(e);
    AM_View_WavetableSelector* s = e.selector();
    // The ports behave like buttons: 1 makes the step and 0, the button coming up again, must not
    // make a second one.
    const float press = 1.0f, release = 0.0f;
    // A step to the next folder lands on its first file, a step to the previous folder on its
    // last: from b3 back to a2, not a1. A current file that the tree does not hold has no
    // neighbours, so the next file is the first of all, a1.
    const struct {
        const char* from;
        int port;
        const char* to;
    } cases[] = {
        {"C/c1.wav", AM_View_WavetableSelector::kNextTable, "A/a1.wav"},
        {"A/a1.wav", AM_View_WavetableSelector::kPrevTable, "C/c1.wav"},
        {"A/a2.wav", AM_View_WavetableSelector::kNextTable, "B/b1.wav"},
        {"B/b1.wav", AM_View_WavetableSelector::kNextTable, "B/b3.tqm"},
        {"B/b3.tqm", AM_View_WavetableSelector::kPrevTable, "B/b1.wav"},
        {"B/b1.wav", AM_View_WavetableSelector::kNextFolder, "C/c1.wav"},
        {"C/c1.wav", AM_View_WavetableSelector::kNextFolder, "A/a1.wav"},
        {"B/b3.tqm", AM_View_WavetableSelector::kPrevFolder, "A/a2.wav"},
        {"A/a1.wav", AM_View_WavetableSelector::kPrevFolder, "C/c1.wav"},
        {"B/b2.Wav", AM_View_WavetableSelector::kNextTable, "A/a1.wav"}, // not in the tree: from the root
    };
    for (const auto& c : cases) {
        e.setReference(s, c.from, kChosen, kFile);
        // The release goes first, while nothing is pending. A record found afterwards could only
        // come from the release itself.
        s->listenerValueChanged(c.port, &release);
        EXPECT_EQ(e.manager->getPendingUndo(), nullptr) << "a release does nothing";
        const std::size_t before = e.vi.sentReferences.size();
        s->listenerValueChanged(c.port, &press);
        // Fatal, because the lines below read the last reference sent. Without a new one they
        // would judge the previous row's.
        ASSERT_EQ(e.vi.sentReferences.size(), before + 1) << c.from;
        const AM_WavetableRef& sent = e.vi.sentReferences.back();
        EXPECT_STREQ(sent.path, c.to) << c.from << " port " << c.port;
        EXPECT_EQ(sent.source, kChosen);
        EXPECT_EQ(sent.kind, kFile);
        // The tag is four bytes without a terminating zero, so it is compared as memory and not as
        // a string.
        EXPECT_EQ(std::memcmp(&sent.tag, "rDFS", 4), 0);
        AM_UndoObject* undo = e.manager->getPendingUndo();
        ASSERT_NE(undo, nullptr);
        EXPECT_STREQ(undo->getName(), "Change Wave Table");
        // A child would mean that the step had been recorded as a group of several changes.
        EXPECT_EQ(undo->getFirstChild(), nullptr) << "one record per step";
        // Closes the pending record. Without this the next row would still find it after its
        // release and fail there.
        e.manager->addUndo();
    }
    // A mixed-case extension is never chosen, not even when asked for by name.
    const std::size_t before = e.vi.sentReferences.size();
    s->selectFile("B/b2.Wav");
    EXPECT_EQ(e.vi.sentReferences.size(), before);
}

// Follows one selector through its menu commands: choosing a file, unloading it and entering a
// term. Each part starts from the reference that the part before left behind.
TEST(AM_View_WavetableSelector, TheMenuListsTheTreeAndItsCommands) {
    Editor e;
    fillThreeFolders(e);
    AM_View_WavetableSelector* s = e.selector();
    e.setReference(s, "B/b1.wav", kChosen, kFile);
    // The press answers true when a menu was opened. The entries read next are those of that menu.
    ASSERT_TRUE(s->mouseDown(20.0f, 20.0f, 0));
    const std::vector<std::string> texts = e.menuTexts();
    for (const char* t : {"A", "a1.wav", "a2.wav", "B", "b1.wav", "b3.tqm", "C", "c1.wav",
                          "Refresh Wavetables", "Show in Explorer", "Enter Term", "Unload Current"})
        EXPECT_TRUE(has(texts, t)) << t;
    EXPECT_FALSE(has(texts, "b2.Wav"));
    // The check mark has to sit on the current file and not on its neighbour, so one entry of each
    // sort is looked at.
    const AM_ViewMenuItem* current = e.menuItem("b1.wav");
    ASSERT_NE(current, nullptr);
    EXPECT_TRUE(current->flags & AM_ViewMenuItem::kChecked);
    EXPECT_FALSE(e.menuItem("a1.wav")->flags & AM_ViewMenuItem::kChecked);

    ASSERT_TRUE(e.choose(s, "b3.tqm"));
    // The reference holds the path relative to the wavetable folder, with a forward slash. The
    // absolute path is put together from the folder and this path.
    EXPECT_STREQ(e.vi.reference.path, "B/b3.tqm");
    EXPECT_EQ(std::string(s->getAbsolutePath()), e.folder().string() + "/B/b3.tqm");

    // Unload, after which the menu offers no unloading.
    s->mouseDown(20.0f, 20.0f, 0);
    ASSERT_TRUE(e.choose(s, "Unload Current"));
    // Unloading is sent as a reference of its own, of kind nothing and with an empty path, and the
    // absolute path becomes empty with it.
    EXPECT_EQ(e.vi.reference.kind, kNothing);
    EXPECT_STREQ(e.vi.reference.path, "");
    EXPECT_STREQ(s->getAbsolutePath(), "");
    s->mouseDown(20.0f, 20.0f, 0);
    EXPECT_FALSE(has(e.menuTexts(), "Unload Current"));

    // A term typed into the text input goes out as a formula.
    ASSERT_TRUE(e.choose(s, "Enter Term"));
    ktest::LogCapture log;
    // Ends the text input with the text already standing in the edit reference, which after "Enter
    // Term" is "sin(pi*2*phase)". The message data is the selector's own buffer here, so its
    // handler must cope with source and target being the same memory. The cast is needed because
    // message data is passed as a non-const pointer.
    s->receiveMessage(nullptr, AM_ViewControl::kMsgTextInputEnded, 0,
                      const_cast<char*>(s->getEditReference().path));
    EXPECT_TRUE(log.contains("Input: sin(pi*2*phase)"));
    EXPECT_EQ(e.vi.reference.kind, kFormula);
    EXPECT_STREQ(e.vi.reference.path, "sin(pi*2*phase)");
}

TEST(AM_View_WavetableSelector, ASingleChildChainIsSkippedAndAMissingFolderOpensNoMenu) {
    {
        Editor e;
        // Only and Deeper each have a single child and offer no choice, so the menu begins at the
        // first level with two entries, x.wav and y.wav.
        e.addTable("Only/Deeper/x.wav");
        e.addTable("Only/Deeper/y.wav");
        AM_View_WavetableSelector* s = e.selector();
        e.setReference(s, "", 0, kNothing);
        ASSERT_TRUE(s->mouseDown(20.0f, 20.0f, 0));
        const std::vector<std::string> texts = e.menuTexts();
        EXPECT_TRUE(has(texts, "x.wav"));
        EXPECT_TRUE(has(texts, "y.wav"));
        EXPECT_FALSE(has(texts, "Only"));
        EXPECT_FALSE(has(texts, "Deeper"));
        ASSERT_TRUE(e.choose(s, "y.wav"));
        // The skipped folders are missing from the menu only; the path sent still contains them.
        EXPECT_STREQ(e.vi.reference.path, "Only/Deeper/y.wav");
    }
    {
        Editor e;
        // The folder goes before the selector is made, so there is nothing to read a tree from.
        std::filesystem::remove_all(e.folder());
        AM_View_WavetableSelector* s = e.selector();
        ktest::LogCapture log;
        // Without a tree the press answers false. Both messages are expected: one for the first
        // look that finds nothing and one for the second.
        EXPECT_FALSE(s->mouseDown(20.0f, 20.0f, 0));
        EXPECT_TRUE(log.contains("current == nullptr"));
        EXPECT_TRUE(log.contains("current still == nullptr"));
        const std::size_t before = e.vi.sentReferences.size();
        const float press = 1.0f;
        s->listenerValueChanged(AM_View_WavetableSelector::kNextTable, &press);
        EXPECT_EQ(e.vi.sentReferences.size(), before) << "no file, no step";
    }
}

// The tree is shared by all selectors, so one of them can replace it while another has a menu
// open. The open menu's entries must still lead to their files afterwards.
TEST(AM_View_WavetableSelector, AMenuChoiceAfterAnotherSelectorRebuiltTheTreeStillPicksItsFile) {
    Editor e;
    fillThreeFolders(e);
    AM_View_WavetableSelector* first = e.selector();
    AM_View_WavetableSelector* second = e.selector({10.0f, 60.0f, 160.0f, 40.0f});
    e.setReference(first, "A/a1.wav", kChosen, kFile);
    ASSERT_TRUE(first->mouseDown(20.0f, 20.0f, 0));
    // Kept only to compare addresses after the rebuild; the old tree is not read through it.
    const WaveTableTree* before = AM_View_WavetableSelector::getSharedTree();
    // While the menu is open the folder changes and the other selector refreshes (message 198).
    std::filesystem::remove(e.folder() / "A" / "a1.wav");
    e.addTable("A/a0.wav");
    // Sent to the second selector on purpose: the first, whose menu is open, is not the one that
    // refreshes. The files a2 and c1 exist before and after, so both can still be chosen from the
    // old menu.
    second->receiveMessage(nullptr, AM_View_WavetableSelector::kMsgRebuildTree, 0, nullptr);
    EXPECT_NE(AM_View_WavetableSelector::getSharedTree(), before);
    ASSERT_TRUE(e.choose(first, "c1.wav"));
    EXPECT_STREQ(e.vi.reference.path, "C/c1.wav");
    // Chosen from the same menu, without another press, so the first choice must not have used the
    // entries up.
    ASSERT_TRUE(e.choose(first, "a2.wav"));
    EXPECT_STREQ(e.vi.reference.path, "A/a2.wav");
    // The refreshed tree knows the new file.
    first->mouseDown(20.0f, 20.0f, 0);
    EXPECT_TRUE(has(e.menuTexts(), "a0.wav"));
    EXPECT_FALSE(has(e.menuTexts(), "a1.wav"));
}

TEST(AM_View_WavetableSelector, ALargeCollectionSplitsTheMenuIntoFoldersAndFiles) {
    Editor e;
    // Makes 125 folders with one file each, enough for the collection to count as large.
    for (int i = 0; i < 125; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "Set %03d/Table %03d.wav", i, i);
        e.addTable(name);
    }
    // A second file in Set 007 lets the lower menu show that it lists a whole folder and not just
    // the current file.
    e.addTable("Set 007/Extra.wav");
    AM_View_WavetableSelector* s = e.selector();
    e.setReference(s, "Set 007/Table 007.wav", kChosen, kFile);
    EXPECT_TRUE(AM_View_WavetableSelector::isLargeCollection());

    ASSERT_TRUE(s->mouseDown(20.0f, 15.0f, 0)); // upper half: folders only
    std::vector<std::string> texts = e.menuTexts();
    EXPECT_TRUE(has(texts, "Set 000"));
    EXPECT_TRUE(has(texts, "Set 124"));
    EXPECT_FALSE(has(texts, "Table 007.wav"));
    EXPECT_TRUE(e.menuItem("Set 007")->flags & AM_ViewMenuItem::kChecked);

    ASSERT_TRUE(s->mouseDown(20.0f, 45.0f, 0)); // lower half: the current file's folder
    texts = e.menuTexts();
    EXPECT_TRUE(has(texts, "Extra.wav"));
    EXPECT_TRUE(has(texts, "Table 007.wav"));
    EXPECT_FALSE(has(texts, "Set 007"));
    EXPECT_FALSE(has(texts, "Table 008.wav"));

    s->mouseDown(20.0f, 15.0f, 0);
    // Choosing a folder starts browsing it. From then on the lower half lists that folder instead
    // of the current file's, until a file is chosen or the visibility changes.
    ASSERT_TRUE(e.choose(s, "Set 042"));
    EXPECT_TRUE(s->isBrowsingFolder());
    EXPECT_STREQ(s->getBrowsedFolderName(), "Set 042");
    s->mouseDown(20.0f, 45.0f, 0);
    texts = e.menuTexts();
    EXPECT_TRUE(has(texts, "Table 042.wav"));
    EXPECT_FALSE(has(texts, "Table 007.wav"));
    ASSERT_TRUE(e.choose(s, "Table 042.wav"));
    EXPECT_STREQ(e.vi.reference.path, "Set 042/Table 042.wav");
    // Choosing a file ends the browsing, since the current file's own folder is then Set 042.
    EXPECT_FALSE(s->isBrowsingFolder());

    s->mouseDown(20.0f, 15.0f, 0);
    ASSERT_TRUE(e.choose(s, "Set 001"));
    s->setVisible(false, AM_ViewControl::kAllLayers, false);
    EXPECT_FALSE(s->isBrowsingFolder()) << "a change of visibility ends the browsing";
}

TEST(AM_View_WavetableSelector, PathsFromPresetsThatLeaveTheFolderAreNeitherJoinedNorRevealed) {
    Editor e;
    e.addTable("Basic/Saw.wav");
    // A real file right beside the wavetable folder, so "../secret.wav" is refused for where it
    // leads and not because nothing is there.
    ktest::writeFile(e.folder().parent_path() / "secret.wav", "x");
    AM_View_WavetableSelector* s = e.selector();
    struct Launches {
        std::vector<std::vector<std::string>> calls;
    } launches;
    // The launcher takes a plain function and a user pointer, so the lambda captures nothing and
    // finds the record through that pointer. The record is a local of this test and has to outlive
    // the hook, which is taken back below.
    win32::setProgramLauncher(
        [](const std::vector<std::string>& argv, void* user) {
            static_cast<Launches*>(user)->calls.push_back(argv);
            return 0;
        },
        &launches);
    // Four ways to leave the folder: a step up at the start, an absolute path, a climb behind a
    // valid folder name and a drive letter. In the third, "Basic/.." is the folder itself and the
    // second ".." its parent.
    for (const char* path : {"../secret.wav", "/etc/passwd", "Basic/../../secret.wav", "C:\\secret.wav"}) {
        ktest::LogCapture log;
        e.setReference(s, path, kChosen, kFile);
        EXPECT_STREQ(s->getAbsolutePath(), "") << path;
        EXPECT_TRUE(log.contains("refused wavetable path")) << path;
        s->mouseDown(20.0f, 20.0f, 0);
        // The command is still offered for a refused path, but choosing it must start no program.
        ASSERT_TRUE(e.choose(s, "Show in Explorer"));
        EXPECT_TRUE(launches.calls.empty()) << path;
    }
    e.setReference(s, "Basic/Saw.wav", kChosen, kFile);
    s->mouseDown(20.0f, 20.0f, 0);
    ASSERT_TRUE(e.choose(s, "Show in Explorer"));
    win32::setProgramLauncher(nullptr, nullptr);
    // Exactly one launch, which also confirms that none of the four refused paths caused one. What
    // is opened is the wavetable folder itself, not Basic or the file.
    ASSERT_EQ(launches.calls.size(), 1u);
    EXPECT_EQ(launches.calls[0][0], "xdg-open");
    EXPECT_EQ(std::filesystem::path(launches.calls[0][1]), e.folder());
}

TEST(AM_View_WavetableSelector, ProgressOneRereadsTheReferenceSoTheDisplayFollowsARealLoad) {
    Editor e;
    e.addTable("Basic/Saw-WT64.wav");
    AM_View_WavetableSelector* s = e.selector();
    // Selecting only sends the reference. The frame count stays 0 until the load is finished and
    // the timer has read the reference again.
    s->selectFile("Basic/Saw-WT64.wav");
    EXPECT_EQ(s->getReference().frameCount, 0u);
    {
        ktest::LogCapture log;
        e.vi.status = 0.5f;
        s->timer();
        EXPECT_TRUE(log.contains("AM_View_WavetableSelector progress 0.50"));
        EXPECT_EQ(s->getReference().frameCount, 0u) << "not finished yet";
    }
    // Does the load with the real file and answers 0 on success. The selector learns of it at its
    // next timer call.
    ASSERT_EQ(e.vi.finishLoad(e.folder()), 0);
    s->timer();
    EXPECT_FLOAT_EQ(s->getProgress(), 1.0f);
    EXPECT_EQ(s->getReference().frameCount, 3u);
    EXPECT_EQ(s->getReference().cycleLength, 64u);
    s->updateTexts();
    EXPECT_STREQ(s->getSourceText(), "Basic");
    EXPECT_STREQ(s->getFileText(), "Saw-WT64.wav");

    // The engine finds the file gone: the display says so after the load.
    std::filesystem::remove(e.folder() / "Basic" / "Saw-WT64.wav");
    // The file is already gone here, yet the selection is still sent; the failure appears only
    // with the load, which answers 1.
    s->selectFile("Basic/Saw-WT64.wav");
    s->timer();
    EXPECT_EQ(e.vi.finishLoad(e.folder()), 1);
    s->timer();
    s->updateTexts();
    EXPECT_STREQ(s->getSourceText(), "File Not Found");

    // Hidden, the selector does not poll.
    e.vi.status = 0.25f;
    s->setVisible(false, AM_ViewControl::kAllLayers, false);
    s->timer();
    // The engine now reports 0.25, so a value still at 1 shows that the hidden selector did not
    // ask.
    EXPECT_FLOAT_EQ(s->getProgress(), 1.0f);
}

TEST(AM_View_WavetableSelector, HoverIsWantedUnlessTheParameterSaysOtherwise) {
    Editor e;
    AM_View_WavetableSelector* s = e.selector();
    EXPECT_TRUE(s->mouseEntered(20.0f, 20.0f));
    auto* info = const_cast<ParameterInfo*>(e.param("WaveTable"));
    // Sets the bit in the parameter's own record, which the editor hands out as const, hence the
    // cast above. It is cleared again at the end so the record is left as it was found.
    info->flags |= 0x100u;
    EXPECT_FALSE(s->mouseEntered(20.0f, 20.0f));
    info->flags &= ~0x100u;
}

} // namespace wavetableselectortest

#include "graphics/AM_AGG_Context.h"
#include "graphics/AM_Colour.h"
#include "graphics/PngWriter.h"

namespace wavetableselectortest {

// The fallback font for the picture: DejaVu Sans copied into a folder of its own.
class SelectorScreenshotFont {
public:
    // The font goes into the folder under the name Vera.ttf, and the graphics context is then
    // pointed at that folder.
    SelectorScreenshotFont() {
#ifdef KORVANE_DEJAVU_SANS
        std::filesystem::copy_file(KORVANE_DEJAVU_SANS, dir / "Vera.ttf");
#endif
        AM_AGG_Context::setFontFolder(dir.path());
    }
    // Runs before the member folder is destroyed, so the font folder setting is cleared while the
    // directory still exists.
    ~SelectorScreenshotFont() {
        AM_AGG_Context::setFontFolder({});
    }
    // A copy going out of scope would clear the font folder setting while the original is still in
    // use.
    SelectorScreenshotFont(const SelectorScreenshotFont&) = delete;
    SelectorScreenshotFont& operator=(const SelectorScreenshotFont&) = delete;

private:
    ktest::TempDir dir;
};

TEST(AM_View_WavetableSelectorScreenshot, FileFormulaNothingLoadedAndACutLine) {
#ifndef KORVANE_DEJAVU_SANS
    // A fatal failure leaves the test at once, so nothing is drawn or compared without the font.
    FAIL() << "DejaVu Sans is missing: scripts/setup installs fonts-dejavu-core";
#endif
    SelectorScreenshotFont font;
    // Before the editor, so that they outlive the selectors that show them.
    AM_Colour paper(nullptr, "paper", 0xE8ECF0FFu), back(nullptr, "back", 0x1E2630FFu),
        border(nullptr, "border", 0x6FA8DCFFu), ink(nullptr, "ink", 0xF2F2F2FFu);
    Editor e;
    e.addTable("Analog Classics/Saw Stack-WT64.wav");
    e.addTable("Analog Classics/Wellen \xC3\x84-\xE6\xB3\xA2\xE5\xBD\xA2 with a very long name.wav");
    AM_View_WavetableSelector* file = e.selector({10.0f, 10.0f, 200.0f, 40.0f});
    AM_View_WavetableSelector* formula = e.selector({220.0f, 10.0f, 200.0f, 40.0f});
    AM_View_WavetableSelector* nothing = e.selector({10.0f, 60.0f, 200.0f, 40.0f});
    // Only 90 units wide against 200 for the others, so the long name has to be cut.
    AM_View_WavetableSelector* narrow = e.selector({220.0f, 60.0f, 90.0f, 40.0f});
    for (AM_View_WavetableSelector* s : {file, formula, nothing, narrow}) {
        s->setColour(&back, AM_View_WavetableSelector::kBackground);
        s->setColour(&border, AM_View_WavetableSelector::kBorder);
        s->setColour(&ink, AM_View_WavetableSelector::kText);
        s->setFontSize(11.0f);
    }
    e.setReference(file, "Analog Classics/Saw Stack-WT64.wav", kChosen, kFile);
    e.setReference(formula, "sin(pi*2*phase)+0.3*sin(pi*6*phase)", 0, kFormula);
    e.setReference(nothing, "", 0, kNothing);
    e.setReference(narrow,
                   "Analog Classics/Wellen \xC3\x84-\xE6\xB3\xA2\xE5\xBD\xA2 with a very long name.wav",
                   kChosen, kFile);

    // Room for two columns and two rows with a margin of 10: 220 + 200 + 10 across and 60 + 40 +
    // 10 down.
    AM_AGG_Context context(430, 110);
    context.setColour(&paper);
    context.fillRect({0.0f, 0.0f, 430.0f, 110.0f});
    for (AM_View_WavetableSelector* s : {file, formula, nothing, narrow})
        s->paint(context);
    EXPECT_FALSE(ktest::writePng("wavetable-selector", context).empty());

    auto at = [&](int x, int y) {
        // Rows are addressed by the context's row length, which need not equal the picture's
        // width.
        return context.getPixels()[static_cast<std::size_t>(y) * context.getRowLength() + x];
    };
    // Colours are given with alpha in the lowest byte, pixels hold it in the highest: 0xE8ECF0FF
    // is read back as 0xFFE8ECF0.
    EXPECT_EQ(at(5, 5), 0xFFE8ECF0u) << "paper outside";
    EXPECT_EQ(at(12, 12), 0xFF1E2630u) << "background inside";
    EXPECT_EQ(at(10, 30), 0xFF6FA8DCu) << "border on the left edge";
    // Some ink in each half of the first selector.
    auto inked = [&](int x0, int y0, int x1, int y1) {
        // Ink is told from the other colours by red and blue both above 0x80. The text has 0xF2 in
        // both, the background only 0x1E and 0x30, and the border fails with its red of 0x6F.
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if ((at(x, y) & 0xFF) > 0x80 && (at(x, y) >> 16 & 0xFF) > 0x80) return true;
        return false;
    };
    // The selector covers 10 to 210 across and 10 to 50 down. The two areas stay inside its border
    // and on either side of the middle at 30, so each text line has to show by itself.
    EXPECT_TRUE(inked(12, 11, 208, 28));
    EXPECT_TRUE(inked(12, 31, 208, 48));
    EXPECT_STREQ(file->getSourceText(), "Analog Classics");
    // The narrow one's file line was cut to its width by whole characters.
    const std::string cut = narrow->getFileText();
    EXPECT_LT(cut.size(), std::strlen("Wellen \xC3\x84-\xE6\xB3\xA2\xE5\xBD\xA2 with a very long name.wav"));
    EXPECT_LE(context.getTextWidth(cut.c_str()), 90.0f * context.getScale());
    // In UTF-8 the two top bits are both set only in the first byte of a longer character. Such a
    // byte at the end would mean that the rest of its character had been cut off.
    EXPECT_NE(static_cast<unsigned char>(cut.back()) & 0xC0u, 0xC0u) << "no lead byte left dangling";
}

} // namespace wavetableselectortest
