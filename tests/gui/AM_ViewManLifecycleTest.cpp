/*
 * Opens and closes view managers over bare interfaces, a test engine and real preference files,
 * and checks what they create, share, save and release. A manager takes its place in the interface
 * when constructed, and initialize() joins it to the instance record of its key. Managers with the
 * same key share one record and one preferences store, which is written when the last of them
 * closes. Managers, records and stores are counted for the whole process, so a manager left open
 * would upset the counts of later tests. The other tests send a manager framework messages, and
 * check how it talks to its controls and to the engine.
 */
#include "gui/AM_ViewMan.h"

#include "EditorInitRig.h"
#include "ViewInterfaceRig.h"
#include "ViewManRig.h"
#include "foundation/AM_ObjectHost.h"
#include "foundation/AM_PreferencesView.h"
#include "gui/AM_ViewInstanceRecord.h"
#include "gui/AM_View_ControlsRegistrar.h"
#include "params/AM_ParaMan.h"
#include "params/ParameterInfo.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace viewmanlifecycletest {

using kviewman::closeEditor;
using kviewman::TestViewMan;

// Index of the first part at or after from that contains fragment; -1 when none.
int findPart(const std::vector<std::string>& parts, const std::string& fragment, int from = 0) {
    for (int i = from; i < static_cast<int>(parts.size()); ++i)
        if (parts[static_cast<std::size_t>(i)].find(fragment) != std::string::npos) return i;
    return -1;
}

TEST(AM_ViewManLifecycle, ConstructionShutdownAndDestructionRunInOrder) {
    ktest::LogCapture log;
    AM_View_Interface vi;
    auto* manager = new TestViewMan(&vi, "OrderKey");
    // The count covers the whole process, so this holds only if earlier tests closed their
    // managers.
    EXPECT_EQ(AM_ViewMan::getViewManCount(), 1);
    EXPECT_EQ(vi.getViewMan(), manager);
    ASSERT_NE(manager->getObjectHost(), nullptr);
    EXPECT_STREQ(manager->getObjectHost()->getName(), "ViewHost");
    EXPECT_EQ(manager->getObjectHost()->getCapacity(), 10000);
    // Both getters give the same host after construction. They are separate questions, because the
    // host can later be dropped by a message.
    EXPECT_EQ(manager->getHost(), manager->getObjectHost());
    EXPECT_EQ(manager->getGuiScale(), 1.0f);
    EXPECT_EQ(manager->getDeferredRescaleCountdown(), 5);
    EXPECT_TRUE(manager->isIndicatorRefreshRequested());
    EXPECT_TRUE(manager->getOptionFlag() && manager->getFirstClickSelects() &&
                manager->getDragSelectSelects());
    EXPECT_FALSE(manager->isEditMode() || manager->isSkinEditing() || manager->getCloneDrag());
    manager->initialize();
    // The record is joined in initialize(), and this manager is its one user.
    EXPECT_EQ(manager->getInstanceRecordUseCount(), 1);
    // closeEditor ends the manager's life, so the pointer must not be used after this line. What
    // follows reads only static counts and the captured log.
    closeEditor(manager);
    EXPECT_EQ(AM_ViewMan::getViewManCount(), 0);

    // The log serves as a timeline: creation, engine access, shutdown, undo history, record,
    // preferences store. Each search starts at the line found before it, so a message that appears
    // only ahead of its predecessor is not found.
    const std::vector<std::string> parts = log.parts();
    const int created = findPart(parts, "create viewMan 0x");
    const int access = findPart(parts, "Running View w/o AudioMan.", created);
    const int shutdown = findPart(parts, "AM_ViewMan::beforeDelete()", access);
    const int flushed = findPart(parts, "flushing Undo History", shutdown);
    const int record = findPart(parts, "~AM_ViewInstanceRecord for OrderKey", flushed);
    const int view = findPart(parts, "AM_PreferencesView::destroy instance destroyed", record);
    EXPECT_GE(created, 0);
    // The comparisons are strict, so two of the searched texts within one log entry do not count
    // as being in order.
    EXPECT_GT(access, created);
    EXPECT_GT(shutdown, access);
    EXPECT_GT(flushed, shutdown);
    EXPECT_GT(record, flushed);
    EXPECT_GT(view, record);
    // These two warnings belong to closing an editor while others are open. Here the last manager
    // closes, so neither may appear.
    EXPECT_FALSE(log.contains("Records Still existing"));
    EXPECT_FALSE(log.contains("ALERT"));
}

TEST(AM_ViewManLifecycle, EditorsOfOneKeyShareTheRecordAndSaveThePreferencesOnceWhenTheLastCloses) {
    kviewman::DataFolder data;
    std::filesystem::create_directories(data.support());
    // The fixture is copied into place before any manager exists. It supplies the dark gamma, the
    // SMOOTH setting and the author name that are read back below.
    std::filesystem::copy_file(std::filesystem::path(KORVANE_FIXTURES_DIR) / "prefs" /
                                   "com.tavr.Korvane.Preferences.txt",
                               data.preferencesFile());
    ktest::LogCapture log;
    // Stores other tests keep for the whole run (a shared preset library) stay out of the count.
    const int storesBefore = AM_PreferencesView::getInstanceCount();
    // The interfaces are declared before the managers that point to them, and stay alive until the
    // end of the test, after the last close.
    AM_View_Interface vi1, vi2, vi3;
    auto* first = new TestViewMan(&vi1, "Korvane");
    auto* second = new TestViewMan(&vi2, "Korvane");
    auto* other = new TestViewMan(&vi3, "Other Product");
    first->initialize();
    second->initialize();
    other->initialize();
    // Three managers but two different keys, hence two records.
    EXPECT_EQ(AM_ViewInstanceRecord::count(), 2);
    ASSERT_NE(first->getPreferencesView(), nullptr);
    EXPECT_EQ(first->getPreferencesView(), second->getPreferencesView());
    EXPECT_NE(first->getPreferencesView(), other->getPreferencesView());
    EXPECT_EQ(first->setUpInstanceRecord(), second->setUpInstanceRecord());
    EXPECT_EQ(first->getInstanceRecordUseCount(), 2);
    EXPECT_EQ(log.count("found existing AM_PreferencesView"), 0); // one record per key, made once
    EXPECT_EQ(log.count("new instance of AM_PreferencesView created for "), 2);

    // The first manager does the loading and the second does the reading, which works only because
    // both use the same store.
    first->loadPreferences();
    ASSERT_NE(second->readPreference("AllViews", "Graphics Gamma", 0), nullptr);
    EXPECT_STREQ(second->readPreference("AllViews", "Graphics Gamma", 0), "dark");
    EXPECT_STREQ(second->getPreferencesName(), "Jo Smith");
    // The change goes into the shared store in memory. The file must keep its old text until the
    // last editor of this key closes.
    second->setPreference("AllViews", "Graphics Gamma", "bright", 0, 0, false);
    // The text is taken after the change and right before the first close, so the later comparison
    // shows whether that close wrote anything.
    const std::string before = ktest::readFile(data.preferencesFile());

    // The store's address is kept in a local because first cannot be asked for it once it is
    // closed.
    AM_PreferencesView* shared = first->getPreferencesView();
    closeEditor(first);
    EXPECT_TRUE(log.contains("Records Still existing: 1"));
    EXPECT_TRUE(log.contains("ALERT! deleteInstanceRecords() with 2 instances left"));
    EXPECT_EQ(ktest::readFile(data.preferencesFile()), before); // not saved yet
    // The editors still open keep working records and stores.
    EXPECT_EQ(AM_ViewInstanceRecord::count(), 2);
    EXPECT_EQ(second->getPreferencesView(), shared);
    EXPECT_STREQ(second->readPreference("AllViews", "Graphics Gamma", 0), "bright");
    // The use count drops from 2 to 1 with the first close, and the next close of this key is the
    // one that saves.
    EXPECT_EQ(second->getInstanceRecordUseCount(), 1);

    closeEditor(second);
    // The saved file must hold the changed value as well as the ones nobody touched, so saving
    // writes out the whole store and not just the changes.
    const std::string saved = ktest::readFile(data.preferencesFile());
    EXPECT_NE(saved.find("value='AllViews:Graphics Gamma:bright'"), std::string::npos) << saved;
    EXPECT_NE(saved.find("value='AudioPrefs:SmoothMidiCtrls:SMOOTH'"), std::string::npos);
    EXPECT_NE(saved.find("V_PROPERTY name='Author' id='0' value='Jo Smith'"), std::string::npos);
    // Closing the last editor of a key saves its preferences but leaves the record in place. Both
    // records go together when the last manager of all closes, which takes the count from 2
    // straight to 0 below.
    EXPECT_EQ(AM_ViewInstanceRecord::count(), 2);

    // The counter is read before the last close. If the old registrar survived that close,
    // instance() would return it and the counter would not rise by one.
    const int registrarsBefore = AM_View_ControlsRegistrar::instanceCounter();
    closeEditor(other);
    EXPECT_EQ(AM_ViewInstanceRecord::count(), 0);
    EXPECT_EQ(AM_PreferencesView::getInstanceCount(), storesBefore);
    EXPECT_EQ(log.count("AM_PreferencesView::destroy instance destroyed"), 2);
    // The registrar went with the last editor: the next one makes a new registrar.
    AM_View_ControlsRegistrar::instance();
    EXPECT_EQ(AM_View_ControlsRegistrar::instanceCounter(), registrarsBefore + 1);
    // No editor is left whose closing would remove this registrar, so the test destroys it itself.
    AM_View_ControlsRegistrar::destroyInstance();
}

// A file the product wrote, holding values the user chose, comes through the first editor of a
// process unchanged, and the values are those the editor then uses and saves.
TEST(AM_ViewManLifecycle, TheFirstOpenKeepsTheUsersPreferencesByteForByte) {
    // The skin folder is declared before the editor and therefore outlives it, since locals are
    // destroyed in reverse order.
    kinit::SkinFolder skin;
    kinit::InitEditor editor;
    editor.setSkinFolder(skin.path());
    editor.start();
    editor.reopen(); // the product writes its file
    std::string text = ktest::readFile(editor.data.preferencesFile());
    // Pairs of the value the first run wrote and the value a user might have chosen instead. Each
    // replacement differs from the default, so a silent return to defaults would be noticed.
    const std::vector<std::pair<std::string, std::string>> chosen = {
        {"AllViews:KeyControl:NO", "AllViews:KeyControl:YES"},
        {"AllViews:DefaultUISize:100%", "AllViews:DefaultUISize:150%"},
        {"AllViews:Graphics Gamma:neutral", "AllViews:Graphics Gamma:dark"},
        {"AudioPrefs:SmoothMidiCtrls:LIGHT", "AudioPrefs:SmoothMidiCtrls:SMOOTH"},
    };
    for (const auto& [from, to] : chosen) {
        const std::size_t at = text.find(from);
        // The search must succeed before the replace, because std::string::replace throws when its
        // position is past the end of the text.
        ASSERT_NE(at, std::string::npos) << from << " in\n" << text;
        text.replace(at, from.size(), to);
    }
    ktest::writeFile(editor.data.preferencesFile(), text);

    // The capture starts after the first run, so the log checked below belongs to the second start
    // alone.
    ktest::LogCapture log;
    editor.setSkinFolder(skin.path());
    editor.start();
    // The file is compared while the editor is still open, so a rewrite during start-up would show
    // here, even one that merely changed the order of lines.
    EXPECT_EQ(ktest::readFile(editor.data.preferencesFile()), text);
    EXPECT_STREQ(editor.pref("AllViews", "KeyControl"), "YES");
    EXPECT_STREQ(editor.pref("AllViews", "DefaultUISize"), "150%");
    EXPECT_STREQ(editor.pref("AllViews", "Graphics Gamma"), "dark");
    EXPECT_STREQ(editor.pref("AudioPrefs", "SmoothMidiCtrls"), "SMOOTH");
    // The stored size has to take effect and not just be readable: 150% becomes a scale of 1.5.
    EXPECT_FLOAT_EQ(editor.manager->getGuiScale(), 1.5f);
    EXPECT_FALSE(log.contains("its text is kept as"));
    // Reopening closes the editor, which saves. The chosen values have to survive that round trip
    // too, though here the file need not match byte for byte.
    editor.reopen();
    const std::string saved = ktest::readFile(editor.data.preferencesFile());
    for (const auto& [from, to] : chosen)
        EXPECT_NE(saved.find(to), std::string::npos) << to << " in\n" << saved;
    // The side copy is made for a file with unreadable lines, so a well-formed file must not leave
    // one behind.
    EXPECT_FALSE(std::filesystem::exists(editor.data.preferencesFile().string() + ".unreadable"));
}

// A damaged file is copied aside before the editor writes its defaults over what it could not read.
TEST(AM_ViewManLifecycle, ADamagedPreferencesFileIsKeptAsideBeforeDefaultsAreWritten) {
    kinit::SkinFolder skin;
    kinit::InitEditor editor;
    std::filesystem::create_directories(editor.data.support());
    // One well-formed line followed by two that cannot be read, so the test can tell a partial
    // rescue from dropping the whole file.
    const std::string damaged =
        std::string("V_PROPERTY name='Preference' id='0' value='AllViews:KeyControl:YES'\n") +
        "\x01\x02garbage\nV_PROPERTY name='Preference' value\n";
    ktest::writeFile(editor.data.preferencesFile(), damaged);
    editor.setSkinFolder(skin.path());
    ktest::LogCapture log;
    editor.start();
    // The copy holds the full original text, including the line that could be read.
    EXPECT_EQ(ktest::readFile(editor.data.preferencesFile().string() + ".unreadable"), damaged);
    EXPECT_FALSE(
        std::filesystem::exists(editor.data.preferencesFile().string() + ".unreadable1")); // one copy
    EXPECT_EQ(log.count("lines that cannot be read; its text is kept as '"), 1);           // one reading
    EXPECT_STREQ(editor.pref("AllViews", "KeyControl"), "YES");
    // The rewritten file mixes both sources: KeyControl keeps YES from the readable line, while
    // SmoothMidiCtrls, which the damaged file did not hold, gets its default LIGHT.
    const std::string written = ktest::readFile(editor.data.preferencesFile());
    EXPECT_NE(written.find("AllViews:KeyControl:YES"), std::string::npos) << written;
    EXPECT_NE(written.find("AudioPrefs:SmoothMidiCtrls:LIGHT"), std::string::npos) << written;
}

TEST(AM_ViewManLifecycle, TheThirtyThirdKeyGetsNoPreferenceStore) {
    ktest::LogCapture log;
    // Stores other tests keep for the whole run (a shared preset library) stay out of the count.
    const int storesBefore = AM_PreferencesView::getInstanceCount();
    // Managers keep pointers to their interfaces. Holding the interfaces through unique_ptr keeps
    // their addresses fixed while the vector grows.
    std::vector<std::unique_ptr<AM_View_Interface>> interfaces;
    std::vector<TestViewMan*> managers;
    // The keys run from "Key 0" to "Key 32", so index 32 is the thirty-third and the first beyond
    // the limit of 32 stores.
    for (int i = 0; i < 33; ++i) {
        interfaces.push_back(std::make_unique<AM_View_Interface>());
        managers.push_back(new TestViewMan(interfaces.back().get(), "Key " + std::to_string(i)));
        managers.back()->initialize();
    }
    for (int i = 0; i < 32; ++i)
        EXPECT_NE(managers[static_cast<std::size_t>(i)]->getPreferencesView(), nullptr);
    EXPECT_EQ(managers[32]->getPreferencesView(), nullptr);
    // The message names the refused key and appears once, so the first 32 keys went through
    // without it.
    EXPECT_EQ(log.count("ERROR more than 32 Key 32 AM_PreferencesView instances!"), 1);
    // Without a store the editor still opens and closes.
    managers[32]->setPreference("AllViews", "KeyControl", "YES", 0, 0, false);
    EXPECT_TRUE(log.contains("no Inst rec to provide for prefs"));
    // With no store a read gives null, which callers have to expect. The write above is dropped
    // with a log line.
    EXPECT_EQ(managers[32]->readPreference("AllViews", "KeyControl", 0), nullptr);
    // All the managers are closed before the interfaces leave scope. The one without a store takes
    // the same closing path and must not upset the final counts.
    for (TestViewMan* m : managers)
        closeEditor(m);
    EXPECT_EQ(AM_ViewInstanceRecord::count(), 0);
    EXPECT_EQ(AM_PreferencesView::getInstanceCount(), storesBefore);
}

// Without the second constructor argument the manager has no key to look a record up by. Setting
// one up gives null and a log line, and closing still works, noting that there is no record.
TEST(AM_ViewManLifecycle, AManagerWithoutDescriptionHasNoRecord) {
    ktest::LogCapture log;
    AM_View_Interface vi;
    auto* manager = new TestViewMan(&vi);
    EXPECT_EQ(manager->setUpInstanceRecord(), nullptr);
    EXPECT_TRUE(log.contains("ViewMan can't set up Instance record - processdesc not ready yet"));
    EXPECT_EQ(manager->getInstanceRecordUseCount(), 0);
    closeEditor(manager);
    EXPECT_TRUE(log.contains("NO RECORD"));
}

TEST(AM_ViewManLifecycle, FrameworkMessages) {
    AM_View_Interface vi;
    auto* manager = new TestViewMan(&vi, "Messages");
    kviewman::TestControl sender(nullptr, "sender");

    // A receiver that notes the sender, kind and index of what it gets, to show what the manager
    // sends back.
    struct Answering : AM_GuiObject {
        Answering() : AM_GuiObject(nullptr) {}
        void receiveMessage(AM_Object* from, int32_t kind, int32_t index, void*) override {
            got.push_back({from, kind, index});
        }
        struct Got {
            AM_Object* from;
            int32_t kind, index;
        };
        std::vector<Got> got;
    } answering;
    // The index of the request becomes the kind of the reply: 41 goes in as index and comes back
    // as kind, with the manager as sender and 33 as the index.
    manager->receiveMessage(&answering, AM_ViewMan::kMsgAnswer, 41, nullptr);
    ASSERT_EQ(answering.got.size(), 1u);
    EXPECT_EQ(answering.got[0].from, manager);
    EXPECT_EQ(answering.got[0].kind, 41);
    EXPECT_EQ(answering.got[0].index, 33);

    // The payload is the address of a char pointer, and the manager answers by writing its name
    // pointer there.
    const char* name = nullptr;
    manager->receiveMessage(&sender, AM_ViewMan::kMsgUserValue, 0, &name);
    EXPECT_STREQ(name, "ViewMan");

    // The flag is checked as clear first, so finding it set afterwards proves that the message did
    // it.
    EXPECT_FALSE(manager->isParameterRefreshRequested());
    manager->receiveMessage(&sender, AM_ViewMan::kMsgRefreshParameters, 0, nullptr);
    EXPECT_TRUE(manager->isParameterRefreshRequested());

    struct KeyCase {
        const char* text;
        int32_t code;
        uint32_t modifiers;
    };
    // Leading marks set modifier bits: '@' adds 8 and '^' adds 1, in any order, and the next
    // character is the key. "@^x" gives 8 + 1 = 9. "^@^y" also gives 9 and not 10, so a repeated
    // mark counts once.
    const KeyCase keys[] = {{"@^x", 'x', 9}, {"^@^y", 'y', 9}, {"@z", 'z', 8}, {"^Q", 'Q', 1}, {"k", 'k', 0}};
    for (const KeyCase& k : keys) {
        manager->keys.clear();
        manager->receiveMessage(&sender, AM_ViewMan::kMsgKeyText, 0, const_cast<char*>(k.text));
        ASSERT_EQ(manager->keys.size(), 1u) << k.text;
        EXPECT_EQ(manager->keys[0].code, k.code) << k.text;
        EXPECT_EQ(manager->keys[0].modifiers, k.modifiers) << k.text;
    }

    // The value starts at 7, so reading 0 afterwards shows that the manager wrote its answer
    // through the pointer.
    int32_t shown = 7;
    manager->receiveMessage(&sender, AM_ViewMan::kMsgFallbackShown, 0, &shown);
    EXPECT_EQ(shown, 0);

    // 0: the host goes away.
    AM_ObjectHost* host = manager->getHost();
    ASSERT_NE(host, nullptr);
    // The payload names the host that is going. The manager drops its pointer to it, and closing
    // below has to work with no host set.
    manager->receiveMessage(nullptr, AM_ViewMan::kMsgHostGone, 0, host);
    EXPECT_EQ(manager->getHost(), nullptr);
    closeEditor(manager);
}

TEST(AM_ViewManLifecycle, TheManagerNameIsAnnouncedToControls) {
    AM_View_Interface vi;
    auto* manager = new TestViewMan(&vi, "Names");
    auto* top = new kviewman::TestControl(manager, "top");
    auto* listener = new kviewman::TestControl(manager, "listener");
    // The control registered first is the top view, and it sends the announcements, so its own
    // list has to stay empty.
    manager->registerControlObject(top, nullptr);
    manager->registerControlObject(listener, nullptr);
    manager->setManagerName("Main");
    manager->setManagerName("Main");
    manager->setManagerName("Second");
    EXPECT_STREQ(manager->getManagerName(), "Second");
    // The top view sends; the others hear it.
    EXPECT_EQ(listener->received, (std::vector<std::string>{"1:Main", "1:Main", "0:Main", "1:Second"}));
    EXPECT_TRUE(top->received.empty());
    closeEditor(manager);
}

TEST(AM_ViewManLifecycle, TheGuiOpensCounterIsReadAndAdvancedAtConstruction) {
    ktest::LogCapture log;
    kgui::ViewRig rig([](ktest::TestEngine&) {});
    const std::int32_t opens = rig.vi.idOf("PCore", "UI_op");
    // A negative id means the parameter was not found, and nothing below would make sense without
    // it.
    ASSERT_GE(opens, 0);
    const float three = 3.0f;
    // The value must be set before the manager exists, because its constructor reads the counter.
    // It keeps the 3 it found and writes 4 back for the next opening.
    rig.vi.view_setParameter(opens, &three);
    auto* manager = new TestViewMan(&rig.vi, "Engine");
    EXPECT_EQ(manager->getGuiOpens(), 3);
    EXPECT_EQ(rig.vi.getParameterFloat(opens), 4.0f);
    EXPECT_EQ(manager->getUpdateComplexParameter(), rig.vi.idOf("PCore", "updCplx"));
    EXPECT_GT(manager->getUpdateComplexParameter(), 0);
    EXPECT_TRUE(log.contains("Running View with AudioMan access."));
    // Formatters reach the engine's records and module names through the manager.
    AM_FormatContext* context = manager->getFormatContext();
    ASSERT_NE(context, nullptr);
    const ParameterInfo* record = context->getParameterInfo(opens);
    ASSERT_NE(record, nullptr);
    EXPECT_STREQ(record->shortName, "UI_op");
    EXPECT_STREQ(context->getModuleName(record->moduleIndex), "PCore");
    // A module index out of range gives null instead of a name, and formatters have to allow for
    // that.
    EXPECT_EQ(context->getModuleName(9999), nullptr);
    EXPECT_FALSE(context->isFineDisplay());
    closeEditor(manager);
    // The manager made above took over the interface's view manager. It is gone now, so the rig's
    // own is put back before the rig is torn down.
    rig.vi.setViewMan(&rig.viewMan);
}

// "updCplx" hands out a queued module once: a tick reads it only while one waits.
TEST(AM_ViewManLifecycle, ATickReadsTheComplexUpdateOnlyWhileOneWaits) {
    kgui::ViewRig rig([](ktest::TestEngine&) {});
    auto* manager = new TestViewMan(&rig.vi, "Complex");
    const std::int32_t update = manager->getUpdateComplexParameter();
    // With an invalid id no read could ever match, and the count of zero after the quiet ticks
    // would pass for the wrong reason.
    ASSERT_GT(update, 0);
    const auto readsOfUpdate = [&] {
        return std::count(rig.vi.complexReads.begin(), rig.vi.complexReads.end(), update);
    };
    for (int tick = 0; tick < 3; ++tick)
        manager->onTimer();
    EXPECT_EQ(readsOfUpdate(), 0) << "a quiet tick read the queue";
    AM_ParaMan* table = rig.engine.getParameterManager();
    table->queueComplexUpdate(5);
    // Queuing module 5 again while it waits adds nothing: one tick reads once and the queue is
    // empty. Had it been stored twice, an update would still be waiting after that tick.
    table->queueComplexUpdate(5); // already waiting
    EXPECT_TRUE(table->complexUpdateWaiting());
    manager->onTimer();
    EXPECT_EQ(readsOfUpdate(), 1);
    EXPECT_FALSE(table->complexUpdateWaiting());
    // The extra tick shows that the manager goes back to leaving the queue alone once it has been
    // emptied.
    manager->onTimer();
    EXPECT_EQ(readsOfUpdate(), 1);
    closeEditor(manager);
    rig.vi.setViewMan(&rig.viewMan);
}

} // namespace viewmanlifecycletest
