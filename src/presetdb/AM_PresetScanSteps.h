// The open steps with the real scan body: tags database, tag model and the preset scan.
#pragma once

#include "presetdb/AM_TagSteps.h"

namespace AM_Presets {

class PresetScanSteps : public TagDatabaseSteps {
public:
    using TagDatabaseSteps::TagDatabaseSteps;
    void runScan(Database::Impl& db, const ScanRequest& request) override;
};

} // namespace AM_Presets
