// A preset list over a real database with the two domain folders "Local" and "User" in a
// temporary folder, filled with native presets made from the engine's own state, and a second
// editor (its own engine and view manager) that can share the database file.
#pragma once

#include "BrowserTestSupport.h"
#include "browser/ModulePresetList.h"
#include "browser/PresetFileFolder.h"
#include "presetdb/AM_PresetScanSteps.h"
#include "presetdb/PresetScanSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace ktest {

// One editor's list "Presets" with a tree of "Local" and "User" database folders.
struct RigList {
    EngineViewMan vm;
    ModulePresetList list{&vm, "Solo", "Presets", "main", 0};
    PresetFolder* root = nullptr;
    PresetDBFolder* local = nullptr;
    PresetDBFolder* user = nullptr;

    RigList(const std::filesystem::path& localDir, const std::filesystem::path& userDir) {
        root = static_cast<PresetFolder*>(list.createRootFolder());
        local = static_cast<PresetDBFolder*>(
            root->adoptChild(std::make_unique<PresetDBFolder>("Local", localDir)));
        user =
            static_cast<PresetDBFolder*>(root->adoptChild(std::make_unique<PresetDBFolder>("User", userDir)));
        list.setNameLimit(64);
    }
    // Registers with the database, which tells the list its state at once.
    void attach(const std::shared_ptr<AM_Presets::Database>& db) {
        list.setDatabase(db);
        db->addUpdatesDelegate(&list, list.idleTasks());
    }
    PresetFolder* folder(const std::string& treePath) const { return root->findByPath(treePath, true); }
    PresetFileFolder* fileFolder(const std::string& treePath) const {
        return dynamic_cast<PresetFileFolder*>(folder(treePath));
    }
    const PresetListItem* entry(const std::string& name) const {
        for (const PresetListItem& e : list.entries())
            if (e.record().name == name) return &e;
        return nullptr;
    }
    std::vector<int> messages(const std::vector<int>& wanted = {}) const {
        return vm.recorder.numbers(wanted);
    }
    void clearMessages() { vm.recorder.seen.clear(); }
};

struct PresetListRig : TagFiles {
    std::filesystem::path localDir = dir / "Presets" / "Solo";
    std::filesystem::path userDir = dir / "UserPresets" / "Solo";
    std::filesystem::path dbFile = dir / "Solo_Presets.presetsdb";
    std::shared_ptr<AM_Presets::Database> db;
    std::unique_ptr<RigList> main;

    // Local: Pads/Warm, Pads/Soft/Air, Bass/Sub; User: Mine. The database scans them, the list follows.
    PresetListRig() {
        writeDefinition(kTagDefinition);
        writeMap();
        std::filesystem::create_directories(localDir);
        std::filesystem::create_directories(userDir);
        main = std::make_unique<RigList>(localDir, userDir);
        writePreset(localDir / "Pads" / "Warm.vkp", 17.0f);
        writePreset(localDir / "Pads" / "Soft" / "Air.vkp", 18.0f);
        writePreset(localDir / "Bass" / "Sub.vkp", 19.0f);
        writePreset(userDir / "Mine.vkp", 20.0f);
        db = openDatabase();
        main->attach(db);
    }
    ~PresetListRig() {
        // The lists go first: they unregister from the database.
        main.reset();
    }
    void writePreset(const std::filesystem::path& file, float porta) {
        writeFile(file, main->vm.presetWith("VCC", "Porta", porta));
    }
    // Another database object on the same file (another instance).
    std::shared_ptr<AM_Presets::Database> openDatabase() {
        auto made =
            std::make_shared<AM_Presets::Database>(dbFile, std::make_shared<AM_Presets::PresetScanSteps>());
        made->addScanRoot("\\Local", localDir);
        made->addScanRoot("\\User", userDir);
        made->open(definition, nksMap, false, false, false);
        waitForScan(made->impl());
        return made;
    }
    void rescan() {
        ASSERT_TRUE(db->impl().requestRescan(false, false, 0));
        waitForScan(db->impl());
    }
    AM_Presets::Database::Impl& impl() { return db->impl(); }
    std::int64_t presetIdOf(const std::string& name) {
        return intOf(impl().connection(), "SELECT presetID FROM main.presets WHERE name='" + name + "';");
    }
    std::int64_t rowsNamed(const std::string& name) {
        return intOf(impl().connection(), "SELECT COUNT(*) FROM main.presets WHERE name='" + name + "';");
    }
};

} // namespace ktest
