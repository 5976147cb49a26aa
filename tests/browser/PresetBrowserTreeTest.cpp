// A browser built the way an editor gets it: the preset manager's tree builder assembles the
// list's folders through this model, the database scans the preset folders for real, and the
// list follows it to "ready" and loads a preset into the engine.
#include "BrowserTestSupport.h"
#include "browser/ModulePresetList.h"
#include "browser/PresetFolderFactory.h"
#include "presetdb/AM_PresetManager.h"
#include "presetdb/PresetScanSupport.h"
#include "presetdb/TagTestSupport.h"
#include "sdk/win32/KnownFolders.h"
#include "sdk/win32/SettingsStore.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Plays the editor's part when the manager builds a browser: it supplies the data folder, the
// product names, the folder factory and the list itself. vm and data start out empty and must be
// filled before the manager is given the host; SetUp() does that.
struct EditorListHost final : AM_Presets::PresetListHost {
    ktest::EngineViewMan* vm = nullptr;
    fs::path data;
    PresetFolderFactory factory;
    std::optional<fs::path> dataFolder() override { return data; }
    AM_ProductNames pluginInfo() override { return AM_ProductNames{"TAVR", "Korvane", "Solo"}; }
    std::unique_ptr<AM_Presets::PresetListModel> makePresetList(const std::string& subProduct,
                                                                const std::string& listName,
                                                                const std::string& moduleName,
                                                                int kind) override {
        // vm is handed on as a plain pointer, so the view manager must outlive the list.
        return std::make_unique<ModulePresetList>(vm, subProduct, listName, moduleName, kind);
    }
    AM_Presets::FolderFactory& folders() override { return factory; }
};

// The manager is one shared instance, and the settings store and public root are global too, so
// the fixture redirects them for a test and resets them after it.
struct EditorBrowser : ::testing::Test {
    ktest::EngineViewMan vm;
    win32::MemorySettingsStore store;
    EditorListHost host;
    AM_PresetManagerImpl& manager = AM_PresetManager::instance();
    fs::path dataRoot = vm.data.data();

    void SetUp() override {
        win32::setSettingsStore(&store);
        win32::setPublicFoldersRoot(vm.data.dir / "public");
        // Starts from closed databases, whatever an earlier test left open in the shared manager.
        manager.closeAll();
        host.vm = &vm;
        host.data = vm.data.dir / "Editor";
        ktest::writeFile(host.data / "Solo_Presets.tags", ktest::kTagDefinition);
        ktest::writeFile(host.data / "Solo.nksmap", "Synth\nNKSVersion=1.5\n");
    }
    void TearDown() override {
        // Databases close while the store and folders they were opened with are still in place;
        // the store must be unset before the member it points to is destroyed.
        manager.closeAll();
        win32::setSettingsStore(nullptr);
        win32::setPublicFoldersRoot(std::nullopt);
    }
    fs::path local() const { return dataRoot / "Presets" / "Solo"; }
    fs::path user() const { return dataRoot / "UserPresets" / "Solo"; }
};

std::vector<std::string> topNames(const PresetFolder& root) {
    std::vector<std::string> names;
    for (const PresetFolder* c : root.children())
        names.push_back(c->nameRef());
    return names;
}

} // namespace

TEST_F(EditorBrowser, TheBuiltTreeFollowsTheScanAndLoadsAPreset) {
    // The three Porta values differ, so the engine's value tells which preset was loaded. The
    // files are written before the list is created, so that the scan finds them.
    ktest::writeFile(local() / "Pads" / "Warm.vkp", vm.presetWith("VCC", "Porta", 17.0f));
    ktest::writeFile(local() / "Pads" / "Soft" / "Air.vkp", vm.presetWith("VCC", "Porta", 18.0f));
    ktest::writeFile(user() / "Mine.vkp", vm.presetWith("VCC", "Porta", 19.0f));
    std::unique_ptr<AM_Presets::PresetListModel> made =
        manager.createPresetList(host, "Presets", "main", 0, 64);
    // The cast holds because makePresetList() above creates a ModulePresetList; made keeps the
    // ownership.
    auto* list = static_cast<ModulePresetList*>(made.get());
    ASSERT_NE(list->sharedDatabase(), nullptr);
    // Folders and counts are read after this, once the scan is through.
    ktest::waitForScan(list->sharedDatabase()->impl());

    const PresetFolder* root = list->rootFolder();
    const std::vector<std::string> names = topNames(*root);
    ASSERT_GE(names.size(), 2u);
    EXPECT_EQ(names[0], "Local");
    EXPECT_EQ(names[1], "User");
    EXPECT_NE(std::find(names.begin(), names.end(), "Junk"), names.end());
    EXPECT_FALSE(list->foldersDirty()) << "the list followed the database to ready";
    EXPECT_TRUE(vm.databaseReadyOnce);

    PresetFolder* pads = root->findByPath("\\Local\\Pads", true);
    ASSERT_NE(pads, nullptr);
    ASSERT_NE(root->findByPath("\\Local\\Pads\\Soft", true), nullptr) << "sub-folders from the scan's cache";
    // Air.vkp in the sub-folder Soft is not counted: the number covers the folder's own presets.
    EXPECT_EQ(pads->presetCount(), 1u);
    list->selectFolder(pads, true);
    ASSERT_EQ(ktest::entryKeys(list->entries()), std::vector<std::string>{"Warm"});
    ASSERT_TRUE(list->loadPreset(list->entries().front()));
    EXPECT_FLOAT_EQ(vm.engine.value("VCC", "Porta"), 17.0f);
    EXPECT_EQ(vm.text("PCore", "PFile"), "Warm.vkp");
    EXPECT_EQ(vm.text("PCore", "PFold"), "\\Local\\Pads");
    EXPECT_TRUE(list->currentPresetID().has_value());

    // Warm is the sole entry of Pads, so the next step goes on into Soft, and the one after that
    // to User; the selected folder moves along.
    EXPECT_EQ(list->loadNextPreset(), 0) << "the next folder with presets";
    EXPECT_EQ(list->currentName(), "Air");
    EXPECT_FLOAT_EQ(vm.engine.value("VCC", "Porta"), 18.0f);
    EXPECT_EQ(list->loadNextPreset(), 0);
    EXPECT_EQ(list->currentName(), "Mine");
    EXPECT_EQ(list->selectedFolderPath(), "\\User");
}
