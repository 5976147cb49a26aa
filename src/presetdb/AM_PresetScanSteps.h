// The open steps with the real scan body: tags database, tag model, the preset scan and the marks
// carried across its rebuilds.
#pragma once

#include "presetdb/AM_TagSteps.h"

namespace AM_Presets {

class PresetScanSteps : public TagDatabaseSteps {
public:
    using TagDatabaseSteps::TagDatabaseSteps;
    void runScan(Database::Impl& db, const ScanRequest& request) override;
    void dumpFavourites(Database::Impl& db, bool profile) override;
    void restoreFavourites(Database::Impl& db, const AM_Sqlite::Connection& connection,
                           bool profile) override;
    // "Junk.db.txt" first, then "Favourites.db.txt": a preset in both ends with Favourite 1.
    void importOldFavourites(Database::Impl& db, const AM_Sqlite::Connection& connection,
                             const std::filesystem::path& folder, bool profile) override;
};

} // namespace AM_Presets
