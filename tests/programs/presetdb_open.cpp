// A second process for the preset database tests: opens the database file given as its first
// argument (tag definition file as its second) and prints what the open decided.
#include "presetdb/AM_DatabaseSteps.h"
#include "presetdb/AM_PresetDatabase.h"
#include "presetdb/AM_PresetDatabaseImpl.h"

#include <atomic>
#include <cstdio>
#include <exception>

namespace {

struct CountingSteps : AM_Presets::DatabaseSteps {
    std::atomic<int> scans{0};
    void runScan(AM_Presets::Database::Impl&, const AM_Presets::ScanRequest&) override { ++scans; }
};

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s database tagDefinitionFile\n", argv[0]);
        return 2;
    }
    try {
        auto steps = std::make_shared<CountingSteps>();
        AM_Presets::Database db(argv[1], steps);
        const bool holder = db.open(argv[2], "", false, true, false);
        const bool thread = db.impl().hasScanThread();
        db.impl().abortScan();
        std::printf("holder=%d state=%d thread=%d scans=%d\n", holder ? 1 : 0, db.impl().scanState(), thread ? 1 : 0,
                    steps->scans.load());
        return 0;
    } catch (const std::exception& e) {
        std::printf("error=%s\n", e.what());
        return 1;
    }
}
