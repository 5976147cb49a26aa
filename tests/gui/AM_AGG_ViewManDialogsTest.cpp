// The window's native dialogs with scripted dialogs: "Save Preset" (fields, author rules, meta
// parameters, cut and refused names, Cancel), the "Preset exists" answers and the item texts.
#include "ScriptedNativeDialogs.h"
#include "StubPresetList.h"
#include "foundation/AM_FileNames.h"
#include "gui/AM_AGG_ViewMan.h"
#include "gui/AM_IModulePresetList.h"
#include "gui/AM_View_Interface.h"
#include "params/ParameterInfo.h"
#include "support/LogCapture.h"
#include "support/ScriptedDialogs.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using SavingList = ktest::StubPresetList;

// "PCore" "MetaA" is parameter 40; 41 and 42 follow it. Text values by id.
class MetaInterface : public AM_View_Interface {
public:
    // Only the first id is set. The fields for 41 and 42 are reached by counting on from it, which
    // is why the tests fill exactly these three ids.
    MetaInterface() { metaA.ParamID = 40; }
    ParameterInfo* findParameterByName(const char* module, const char* name) override {
        // Both names must match, and hasMeta can switch the parameter off. The result points into
        // this object, so it lives as long as the interface does.
        return hasMeta && std::string(module) == "PCore" && std::string(name) == "MetaA" ? &metaA : nullptr;
    }
    const void* getParameterValue(std::int32_t id) override {
        auto it = values.find(id);
        // An id without an entry gives null, which is different from an entry with an empty text.
        // The pointer leads into the map's string and holds only until that value is set again.
        return it == values.end() ? nullptr : it->second.c_str();
    }
    ParameterInfo* getParameterInfo(std::int32_t, bool) override { return nullptr; }
    void view_setParameter(std::int32_t id, const void* value) override {
        // The untyped value is read as a zero-terminated text and copied, so the caller's buffer
        // may go away afterwards. A null value must not be passed.
        values[id] = static_cast<const char*>(value);
        // Counts calls rather than changes, so a test can tell that nothing was written even where
        // the texts would be equal.
        ++sets;
    }
    AM_IModulePresetList* findPresetList(const char* name) const override {
        // The method is const but must hand out a list that can be saved to, hence the cast. Any
        // name but "Presets" finds no list.
        return std::string(name) == "Presets" ? const_cast<SavingList*>(&list) : nullptr;
    }
    void selectModule(const char* name, std::intptr_t tag) override {
        // A null name is recorded as an empty text, because a std::string must not be built from a
        // null pointer.
        selected.push_back({name ? name : "", tag});
    }
    std::int32_t getPresetNameCapacity() const override { return capacity; }

    ParameterInfo metaA;
    bool hasMeta = true;
    std::map<std::int32_t, std::string> values;
    int sets = 0;
    SavingList list;
    // Limit for a preset name in bytes. Two of them are not available to the name, so 16 leaves 14
    // and 8 leaves 6.
    std::int32_t capacity = 128;
    std::vector<std::pair<std::string, std::intptr_t>> selected;
};

// Runs a real view manager against the scripted interface and dialogs. A test opens a dialog
// through the manager, edits the item texts by their numbers and presses a button by its number: 1
// is OK, 2 is Cancel.
class DialogsTest : public ::testing::Test {
protected:
    // Has to come before any dialog is shown, so that the manager opens the scripted ones.
    void SetUp() override { manager.setNativeDialogs(&dialogs); }
    // Opens "Save Preset", lets fill change the fields, presses button.
    void saveWith(const char* presetName, const std::function<void(ktest::ScriptedDialog&)>& fill,
                  int32_t button) {
        manager.showSavePresetDialog("Main", presetName, 3);
        // A fatal assertion leaves just this helper, not the test that called it. It keeps fill
        // from getting a null dialog.
        ASSERT_NE(dialogs.open, nullptr);
        fill(*dialogs.open);
        dialogs.open->press(button);
    }

    MetaInterface vi;
    ktest::ScriptedNativeDialogs dialogs;
    // Declared last, so it is built after the interface and the dialogs it points to and destroyed
    // before them.
    AM_AGG_ViewMan manager{&vi, nullptr, nullptr};
};

TEST_F(DialogsTest, SavePresetShowsTheNameAndMetaTextsAndOkStoresThemAndSaves) {
    ktest::LogCapture log;
    vi.values = {{40, "Ann"}, {41, "warm pad"}, {42, "mod wheel opens it"}};
    manager.showSavePresetDialog("Main", "", 3);
    ktest::ScriptedDialog* d = dialogs.open;
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->resource, 9);
    EXPECT_TRUE(manager.isNativeDialogOpen());
    // Opening the dialog has already selected a module once, before any button is pressed.
    EXPECT_EQ(vi.selected.size(), 1u);
    // The empty preset name passed above is replaced by a placeholder.
    EXPECT_EQ(d->items[1003], "untitled");
    EXPECT_EQ(d->focused, 1003);
    EXPECT_EQ(d->items[1005], "Ann");
    EXPECT_EQ(d->items[1004], "warm pad");
    EXPECT_EQ(d->items[1006], "mod wheel opens it");
    EXPECT_TRUE(log.contains("PCore:MetaA is id 40"));
    EXPECT_TRUE(log.contains("storedAuthor Ann"));

    d->items[1003] = "Glass Bells";
    // The tab and the byte 0x01 each become a blank, giving " Bob" with three blanks behind it;
    // trimming leaves "Bob".
    d->items[1005] = "\tBob\x01  ";
    d->items[1004] = "bright";
    d->press(1);
    EXPECT_EQ(vi.values[40], "Bob") << "control bytes become blanks, blanks are trimmed";
    EXPECT_EQ(vi.values[41], "bright");
    // This field was not edited, so OK writes back the text that was shown.
    EXPECT_EQ(vi.values[42], "mod wheel opens it");
    EXPECT_EQ(vi.list.saved, (std::vector<std::string>{"Glass Bells"}));
    // OK also makes the cleaned author the stored one, which a later dialog can offer again.
    EXPECT_STREQ(manager.getPreferencesName(), "Bob");
    EXPECT_FALSE(manager.isNativeDialogOpen());
    EXPECT_EQ(dialogs.open, nullptr);
    EXPECT_EQ(manager.getDialogWindow(), nullptr);
}

TEST_F(DialogsTest, TheAuthorComesFromMetaAOrTheStoredAuthorAndIsCleanedOnOk) {
    // No value is set for id 40, so the lookup gives null and the author must come from here.
    manager.setAuthor("Stored One");
    manager.showSavePresetDialog("Main", "x", 0);
    EXPECT_EQ(dialogs.open->items[1005], "Stored One") << "an empty MetaA takes the stored author";
    // Cancel closes this dialog, so that the first round of the loop below starts with none open.
    dialogs.open->press(2);

    const struct {
        const char* typed;
        const char* stored;
    } cases[] = {{"[no Author]", ""}, {"  Cy  ", "Cy"}, {"", ""}, {"\n\n", ""}, {"A\tB", "A B"}};
    // Covers the placeholder, which is stored as no author, and the cleaning rules: outer blanks
    // go, two line feeds turn into blanks and vanish, while the tab inside "A\tB" stays as one
    // blank.
    for (const auto& c : cases) {
        saveWith(
            "x", [&](ktest::ScriptedDialog& d) { d.items[1005] = c.typed; }, 1);
        EXPECT_EQ(vi.values[40], c.stored) << c.typed;
    }
}

TEST_F(DialogsTest, ALongNameIsSavedCutAfterANoticeAndBlankOrPathNamesSaveNothing) {
    vi.capacity = 16; // 14 bytes of name
    saveWith(
        "x", [](ktest::ScriptedDialog& d) { d.items[1003] = "A very long preset name"; }, 1);
    // "A very long pr" is 14 bytes, including its three blanks. The name is cut and still saved,
    // not refused.
    EXPECT_EQ(vi.list.saved, (std::vector<std::string>{"A very long pr"}));
    // The notice waits in a queue, so the save does not stop for it. Later counts in this test
    // include this one.
    ASSERT_EQ(manager.getQueuedModalCount(), 1u);

    vi.capacity = 128;
    for (const char* name : {"", "   ", "../outside", "sub/name", "back\\slash", " .. "})
        saveWith(
            "x", [&](ktest::ScriptedDialog& d) { d.items[1003] = name; }, 1);
    // Still the single save of the cut name; none of the six names above added another.
    EXPECT_EQ(vi.list.saved.size(), 1u);
    // One notice from the cut name plus four from "../outside", "sub/name", "back\\slash" and " ..
    // " make 5. The empty name and the three blanks are dropped without a notice.
    EXPECT_EQ(manager.getQueuedModalCount(), 5u) << "each refused path-like name tells why";
    // The preset saver refuses separators on its own as well.
    for (const char* name : {"../outside", "sub/name", "back\\slash"})
        EXPECT_FALSE(AM_STD::isValidFileName(name));

    // Earlier rounds have already set parameters, so Cancel is measured against the count at this
    // point instead of zero.
    const int sets = vi.sets;
    saveWith(
        "x", [](ktest::ScriptedDialog& d) { d.items[1003] = "Cancelled"; }, 2);
    EXPECT_EQ(vi.list.saved.size(), 1u);
    EXPECT_EQ(vi.sets, sets) << "Cancel sets no meta parameter";
    EXPECT_FALSE(manager.isNativeDialogOpen());
}

TEST_F(DialogsTest, TheNoticeOfACutNameNamesTheCutName) {
    ktest::ScriptedDialogs boxes;
    vi.capacity = 8;
    // "Overlong" has 8 bytes, and a capacity of 8 leaves room for 6, so "Overlo" remains.
    saveWith(
        "x", [](ktest::ScriptedDialog& d) { d.items[1003] = "Overlong"; }, 1);
    manager.onTimer(); // a tick shows the box
    // The cast gives null both when no box is current and when it is of another type, so the
    // assertion below covers both.
    const auto* box = dynamic_cast<const AM_NativeDialogNotice*>(manager.getCurrentMessageBox());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getTitle(), "Preset name too long");
    EXPECT_EQ(box->getText(), "Preset name shortened to 'Overlo'.");
    ASSERT_EQ(boxes.labelledBoxes.size(), 1u);
    EXPECT_NE(boxes.labelledBoxes[0].text.find("Preset name shortened to 'Overlo'."), std::string::npos);
}

TEST_F(DialogsTest, PresetExistsAnswersOneForBackupTwoForOverwriteAndZeroOtherwise) {
    // Button 1006 is the overwrite choice. Cancel (2) and the unassigned 0 both give 0, so an
    // unexpected way out never counts as consent to overwrite.
    const struct { int32_t button, answer; } cases[] = {{1, 1}, {1006, 2}, {2, 0}, {0, 0}};
    for (const auto& c : cases) {
        // The answer is queued before the question, because askPresetExists returns only once the
        // dialog has been answered.
        dialogs.answers.push_back(c.button);
        EXPECT_EQ(manager.askPresetExists(), c.answer) << c.button;
    }
    // Each of the four questions opened dialog resource 105 exactly once.
    EXPECT_EQ(dialogs.modals, (std::vector<int32_t>(4, 105)));
}

TEST_F(DialogsTest, DialogTextIsCutWithinTheCapacityAndAnUnknownItemReadsEmpty) {
    manager.showSavePresetDialog("Main", "\xE2\x82\xAC\xE2\x82\xAC", 0); // two euro signs, 6 bytes
    AM_NativeDialog* d = manager.getDialogWindow();
    char buffer[8];
    // Size 7 leaves 5 bytes for text. The second euro sign would end at byte 6, so it is dropped
    // whole and 3 bytes remain. True reports that the text was cut.
    EXPECT_TRUE(manager.getDialogText(d, 1003, buffer, 7));
    EXPECT_STREQ(buffer, "\xE2\x82\xAC");
    // Size 8 leaves 6 bytes, just enough for both signs, so nothing is cut and the result is
    // false.
    EXPECT_FALSE(manager.getDialogText(d, 1003, buffer, 8));
    EXPECT_STREQ(buffer, "\xE2\x82\xAC\xE2\x82\xAC");
    EXPECT_FALSE(manager.getDialogText(d, 4711, buffer, 8));
    // The buffer still held the euro signs from the call before, so this shows that an unknown
    // item clears it.
    EXPECT_STREQ(buffer, "");
    manager.destroyDialogWindow();
}

} // namespace

namespace {

// Counts the holders that are gone.
struct CountedHolder : AM_ModalHolder {
    // The member is bound to the parameter of the same name. Being a reference, it lets the
    // destructor count in the test's own variable, which must outlive the holder.
    explicit CountedHolder(int& gone) : gone(gone) {}
    ~CountedHolder() override { ++gone; }
    int& gone;
};

} // namespace

// A held holder keeps the dialog flag; a second one replaces (deletes) the first; the end clears
// the flag, closes the open dialog and deletes the holder.
TEST_F(DialogsTest, TheModalHolderKeepsTheDialogFlagAndItsEndClosesTheOpenDialog) {
    int gone = 0;
    // Ownership moves to the manager; the returned pointer serves for comparison and dangles once
    // the holder is replaced.
    auto* first = manager.setModalHolder(std::make_unique<CountedHolder>(gone));
    EXPECT_EQ(manager.getModalHolder(), first);
    EXPECT_TRUE(manager.isNativeDialogOpen());
    manager.setModalHolder(std::make_unique<CountedHolder>(gone));
    // The count rises during the replacement itself, not at the end of the test.
    EXPECT_EQ(gone, 1);
    manager.showSavePresetDialog("Main", "", 3);
    ASSERT_NE(manager.getDialogWindow(), nullptr);
    // Has to run before gone goes out of scope, because the remaining holder still refers to it.
    // The dialog opened above is closed by the same call, without a button press.
    manager.clearModalHolder();
    EXPECT_EQ(gone, 2);
    EXPECT_EQ(manager.getModalHolder(), nullptr);
    EXPECT_FALSE(manager.isNativeDialogOpen());
    EXPECT_EQ(manager.getDialogWindow(), nullptr);
}
