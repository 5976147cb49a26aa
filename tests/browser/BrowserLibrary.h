// The preset database fixture library, with a folder O'Brien added, scanned as the database root
// "\User" the way the tree builder names its domain folders.
#pragma once

#include "presetdb/AM_PresetScanSteps.h"
#include "presetdb/PresetScanSupport.h"

#include <memory>

namespace ktest {

struct BrowserLibrary : ScannedLibrary {
    std::shared_ptr<AM_Presets::Database> shared; // does not own: the library does

    BrowserLibrary() {
        writeFile(library / "O'Brien" / "Irish.vkp", readFile(library / "Bass" / "Favs.vkp"));
        db = std::make_unique<AM_Presets::Database>(dbFile, std::make_shared<AM_Presets::PresetScanSteps>());
        db->addScanRoot("\\User", library);
        open();
        shared = std::shared_ptr<AM_Presets::Database>(db.get(), [](AM_Presets::Database*) {});
    }
    std::int64_t presetIdOf(const std::string& name) {
        return intOf(c(), "SELECT presetID FROM main.presets WHERE name='" + name + "';");
    }
};

} // namespace ktest
