// The manager's clipboard side without a system clipboard: shared sessions, the kinds on the
// clipboard, pasted paths as items, data folders, the preset-scan guard, drag preparation and
// layout clients removed while they tick.
#include "StubPresetList.h"
#include "browser/AM_ClipboardItem.h"
#include "gui/AM_AGG_ViewMan.h"
#include "gui/AM_IModulePresetList.h"
#include "gui/AM_View_Interface.h"
#include "platform/AM_ClipboardSessions.h"
#include "presetfile/AM_FileKind.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <boost/any.hpp>

#include <functional>
#include <memory>
#include <string>

namespace {

using StateList = ktest::StubPresetList;

class ListInterface : public AM_View_Interface {
public:
    // Without hasList, or for another name, the manager gets null, which is how the tests play an
    // editor with no preset list. The const_cast is sound because the tests create the interface
    // as a non-const object.
    AM_IModulePresetList* findPresetList(const char* name) const override {
        return hasList && std::string(name) == "Presets" ? const_cast<StateList*>(&list) : nullptr;
    }
    bool hasList = false;
    StateList list;
};

// Writes just the header lines of a preset: the product goes on the #AM line and the module on the
// #cm line, the two values that pasteItems is expected to read back.
std::string presetText(const std::string& product, const std::string& module) {
    return "#AM=" + product + "\n#Vers=10203\n#Endian=little\n#nm=0\n#nv=0\n#cm=" + module + "\n";
}

TEST(ViewManSessions, SessionsAreSharedWhileHeldAndNewAfterRelease) {
    ListInterface vi;
    AM_ViewMan m(&vi, nullptr, nullptr);
    auto a = m.getCopySession();
    auto b = m.getCopySession();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    // The item marks this session, so that a later one can be told from it by being empty.
    a->content.items.push_back(std::make_shared<AM_GuiClipboard::Item>());
    // Both pointers have to go, since the session lives as long as one of them holds it.
    a.reset();
    b.reset();
    EXPECT_TRUE(m.getCopySession()->content.items.empty()) << "a new session after the last one went";

    // A copy fills the manager's clipboard, so a paste in the same editor finds it.
    {
        auto copy = m.getCopySession();
        // Compares addresses: the copy session works on the manager's clipboard itself and not on
        // a duplicate. That is why the paste session below sees the item while the copy is still
        // held.
        EXPECT_EQ(&copy->content, &m.getClipboard());
        auto copied = std::make_shared<AM_GuiClipboard::Item>();
        copied->addText(23, "copied");
        copy->content.items.push_back(copied);
        ASSERT_EQ(m.getPasteSession()->content.items.size(), 1u);
        EXPECT_EQ(m.getPasteSession()->content.items[0]->getText(23), "copied");
    }
    // Empties the clipboard so that the kinds counted at the end come from the items added below.
    m.getClipboard().clear();

    auto p = m.getPasteSession();
    EXPECT_EQ(p, m.getPasteSession());
    EXPECT_EQ(&p->content, &m.getClipboard()) << "pastes work on the manager's clipboard";

    auto item = std::make_shared<AM_GuiClipboard::Item>();
    item->addText(23, "text");
    item->addData(5, "bytes");
    m.getClipboard().items.push_back(item);
    m.getClipboard().items.push_back(
        std::make_shared<AM_GuiClipboard::Item>(std::filesystem::path("/x.vkp"), 7));
    // The first item brings kinds 23 and 5, the second brings 7, and the set joins them in
    // ascending order.
    EXPECT_EQ(m.getClipboardKinds(), (std::set<int32_t>{5, 7, 23}));
}

TEST(ViewManSessions, PastedPathsBecomeItemsWithTheirProductAndModuleAndUnknownOnesAreSkipped) {
    ktest::TempDir dir;
    ktest::writeFile(dir / "notes.txt", "hello");
    ktest::writeFile(dir / "other.vkp", presetText("Halverine", "main"));
    ktest::writeFile(dir / "env.vkp", presetText("Korvane", "ENV1"));
    std::filesystem::create_directories(dir / "folder");
    ListInterface vi;
    AM_ViewMan m(&vi, nullptr, nullptr);
    AM_Clipboard::Content content;
    ktest::LogCapture quiet;
    // Five paths go in and three items come out, in the order given: the text file is of no known
    // kind and gone.vkp was never written.
    m.pasteItems({dir / "notes.txt", dir / "other.vkp", dir / "gone.vkp", dir / "env.vkp", dir / "folder"},
                 content);
    ASSERT_EQ(content.items.size(), 3u);
    EXPECT_EQ(content.count, 3u);

    const AM_Clipboard::Item& other = content.items[0];
    EXPECT_EQ(other.entries[0].kind, AM_FileKind::TavrPreset);
    EXPECT_EQ(other.entries[0].path(), dir / "other.vkp");
    EXPECT_EQ(other.getData(28), "Halverine") << "another product's preset says which";
    EXPECT_EQ(other.getData(29), "main");
    ASSERT_TRUE(other.hasUserData("DropSource"));
    EXPECT_EQ(other.getUserData<int>("DropSource"), 0);

    EXPECT_EQ(content.items[1].entries[0].kind, AM_FileKind::ModulePreset);
    // The file says ENV1 and the item says ENV, so the trailing digit is dropped from the module
    // name.
    EXPECT_EQ(content.items[1].getData(29), "ENV");
    const AM_Clipboard::Item& folder = content.items[2];
    EXPECT_EQ(folder.entries[0].kind, AM_FileKind::Folder);
    EXPECT_EQ(folder.entries.size(), 1u) << "no product or module entry without a scanned one";
}

TEST(ViewManSessions, CreateFolderMakesAndRegistersOrOnlyRegistersOrLogsAndClears) {
    ktest::TempDir dir;
    ListInterface vi;
    AM_ViewMan m(&vi, nullptr, nullptr);
    {
        ktest::LogCapture log;
        EXPECT_TRUE(m.createFolder(dir.path(), "Presets", 3));
        EXPECT_TRUE(std::filesystem::is_directory(dir / "Presets"));
        EXPECT_EQ(m.getPathText(3), (dir / "Presets").string());
        EXPECT_TRUE(log.contains("created Presets folder at " + (dir / "Presets").string()));
    }
    {
        ktest::LogCapture log;
        // Clearing first makes sure that the path read below was set by the second call and is not
        // left over from the first.
        m.clearPath(3);
        // With an empty name the first argument is itself the folder to register.
        EXPECT_TRUE(m.createFolder(dir / "Presets", "", 3));
        EXPECT_EQ(m.getPathText(3), (dir / "Presets").string());
        EXPECT_FALSE(log.contains("folder at")) << "an existing folder is only registered";
    }
    {
        // A regular file as the parent makes creating the folder fail whatever rights the test
        // runs with.
        ktest::writeFile(dir / "file", "x");
        ktest::LogCapture log;
        EXPECT_FALSE(m.createFolder(dir / "file", "Sub", 3));
        EXPECT_TRUE(log.contains("ERROR: could not create Sub folder at " + (dir / "file" / "Sub").string()));
        // Path 3 still held the Presets folder from the block above, so a failed call has to clear
        // the old entry too.
        EXPECT_FALSE(m.hasPath(3));
    }
}

// Controls ask through the manager's interface: it must give the manager's answer.
TEST(ViewManSessions, ThePresetScanCountsAsRunningUntilTheDatabaseIsReady) {
    ListInterface vi;
    AM_ViewMan m(&vi, nullptr, nullptr);
    // Calling through the base reference would expose a method that merely hides the interface's
    // one, for instance after a change of signature, because the two answers would then differ.
    const AM_IViewMan& asked = m;
    EXPECT_TRUE(m.isPresetScanRunning()) << "without a \"Presets\" list";
    EXPECT_TRUE(asked.isPresetScanRunning()) << "without a \"Presets\" list, through the interface";
    vi.hasList = true;
    // A list alone is not enough: states 0, 3 and 5 still count as running, and of the values
    // tried just 6 ends the scan.
    for (int state : {0, 3, 5}) {
        vi.list.state = state;
        EXPECT_TRUE(m.isPresetScanRunning()) << state;
        EXPECT_TRUE(asked.isPresetScanRunning()) << state;
    }
    vi.list.state = 6;
    EXPECT_FALSE(m.isPresetScanRunning());
    EXPECT_FALSE(asked.isPresetScanRunning());
    EXPECT_FALSE(m.isSoundsetJobRunning());
}

// A layout client whose tick may delete other clients (which take themselves out as controls do).
class DyingClient : public AM_LayoutClient {
public:
    DyingClient(AM_AGG_ViewMan& m, std::vector<std::string>& log, std::string name)
        : manager(m), log(log), name(std::move(name)) {
        manager.addLayoutClient(this);
    }
    // Uses the manager, so the manager must outlive its clients; the test declares it before them.
    ~DyingClient() override { manager.removeListener(this); }
    // The name is logged first because then may delete this very object, after which no member may
    // be touched.
    void layoutTick() override {
        log.push_back(name);
        if (then) then();
    }
    AM_AGG_ViewMan& manager;
    std::vector<std::string>& log;
    std::string name;
    std::function<void()> then;
};

TEST(ViewManSessions, ALayoutClientDeletedDuringTheTickIsNotCalledAndLeavesAfterIt) {
    ListInterface vi;
    AM_AGG_ViewMan m(&vi, nullptr, nullptr);
    std::vector<std::string> log;
    auto a = std::make_unique<DyingClient>(m, log, "a");
    auto b = std::make_unique<DyingClient>(m, log, "b");
    auto c = std::make_unique<DyingClient>(m, log, "c");
    bool once = true;
    // Clients tick in the order they were added, so a can delete c while c is still waiting for
    // its turn.
    a->then = [&] {
        if (once) c.reset(); // deleted before its turn
        once = false;
    };
    m.onTimer();
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));
    // The place of the deleted client is gone once the tick is over, leaving a and b.
    EXPECT_EQ(m.getLayoutClientCount(), 2u);
    b->then = [&] { b.reset(); }; // deletes itself while it ticks
    m.onTimer();
    EXPECT_EQ(m.getLayoutClientCount(), 1u);
    // The destructor of a calls removeListener once more below, so removing a client that is no
    // longer listed must do no harm.
    m.removeListener(a.get());
    EXPECT_EQ(m.getLayoutClientCount(), 0u);
    a.reset();
}

TEST(ViewManSessions, ADragSessionEmptiesTheDragContentAndIsPreparedUntilTheRelease) {
    ListInterface vi;
    AM_AGG_ViewMan m(&vi, nullptr, nullptr);
    AM_DragDrop::SessionCoreWin& core = m.getDragCore();
    core.content.items.push_back(std::make_shared<AM_GuiClipboard::Item>());
    // Read after the item is added, so the difference of 1 belongs to beginDragSession alone.
    const uint32_t changes = core.content.changeCount;
    AM_DragDrop::Session* session = m.beginDragSession(7);
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(&session->getCore(), &core);
    EXPECT_TRUE(core.content.items.empty());
    EXPECT_EQ(core.content.changeCount, changes + 1);
    EXPECT_EQ(core.state, 1);
    EXPECT_TRUE(m.isDragInProgress());
    // A release without any move in between is enough to take the prepared drag back from state 1
    // to 0.
    m.handleMouseUp(5.0f, 5.0f);
    EXPECT_EQ(core.state, 0);
    EXPECT_FALSE(m.isDragInProgress());
}

} // namespace
