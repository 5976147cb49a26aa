// A full scan of 10,000 generated presets (bank, author, description, five tag values, 2-4 KB
// body, 280 folders) into a new database, the files in the page cache. Goal: under 1 s of CPU.
// The scan runs on its own thread, so the reported time is the process's CPU time over the scan
// (every thread; the waiting thread's polls add little); "wall_ms" is the elapsed time.
// KORVANE_BENCH_PROFILE=1 turns on the scan's timing lines.
#include "presetdb/AM_PresetDatabaseImpl.h"
#include "presetdb/AM_PresetScanSteps.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <time.h>

namespace {

namespace fs = std::filesystem;

// The closing of the temporary stream at the end of the statement writes out its buffer, so a scan
// started later reads whole files.
void write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// Ten thousand presets spread over 280 folders in 14 banks, with the tag file that lists the tag
// names they use.
struct Library {
    fs::path root;
    Library() {
        char pattern[] = "/tmp/korvane-scan-bench-XXXXXX";
        root = ::mkdtemp(pattern);
        write(root / "Korvane_Presets.tags",
              "Favourites: 4\nCategories:\n'Bass: Sub, Synth Bass,\nLead: Mono Lead, "
              "Poly Lead'\n\nFeatures:\n'Arp, Sequence'\n\nCharacter:\n'Bright, Dark, "
              "Wide, Narrow'\n");
        write(root / "Korvane.nksmap", "Synth\nNKSVersion=1.5\n");
        for (int i = 0; i < 10000; ++i) {
            // For example, preset 561 goes to folder 561 % 280 = 1, in bank 1 / 20 = 0. As 10000 =
            // 35 * 280 + 200, the first 200 folders hold 36 presets and the others 35.
            const int folder = i % 280;
            std::string body;
            // Sizes run from 2048 to 4095 bytes, so the files are not all alike.
            const std::size_t bodySize = 2048 + static_cast<std::size_t>(i % 2048);
            // Each round adds 20 bytes, so the digit taken from the size runs 0, 6, 5, 4, 3, 2, 1
            // and repeats. A size of 2048 is reached after 103 rounds, at 2060 bytes.
            while (body.size() < bodySize)
                body += "#cm=OSC" + std::to_string(body.size() % 7) + "\nLevel=0.75\n";
            write(root / "Presets" / ("Bank " + std::to_string(folder / 20)) /
                      ("Folder " + std::to_string(folder)) / ("Preset " + std::to_string(i) + ".vkp"),
                  "/*@Meta\n\nBank:\n'Bank " + std::to_string(folder / 20) + "'\n\nAuthor:\n'Author " +
                      std::to_string(i % 13) + "'\n\nDescription:\n'A generated preset number " +
                      std::to_string(i) +
                      "'\n\nCategories:\n'Bass: Sub, Lead: Mono Lead'\n\nFeatures:\n'Arp, Sequence'\n\n"
                      "Character:\n'Bright'\n\n*/\n" +
                      body);
        }
    }
    ~Library() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

// Only the difference between two calls is of use; it counts the work of the scan's thread as well
// as the caller's.
double processCpuSeconds() {
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

void BM_FullScanOfTenThousandPresets(benchmark::State& state) {
    static Library library;
    double wallSeconds = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        // Each round must start without a database, or the scan would find its rows already there.
        // The -wal and -shm files go too, since SQLite keeps them beside the database and they
        // belong to the deleted one. Removing a file that does not exist is no error, which covers
        // the first round.
        for (const char* name : {"Korvane_Presets.presetsdb", "Korvane_Presets.presetsdb-wal",
                                 "Korvane_Presets.presetsdb-shm", "Korvane_Presets.presetsdb.lock"})
            fs::remove(library.root / name);
        AM_Presets::Database db(library.root / "Korvane_Presets.presetsdb",
                                std::make_shared<AM_Presets::PresetScanSteps>());
        db.addScanRoot("User", library.root / "Presets");
        // Both clocks start after the database object is built and its root added, so the figures
        // cover opening and scanning only.
        const auto wallStart = std::chrono::steady_clock::now();
        const double cpuStart = processCpuSeconds();
        db.open(library.root / "Korvane_Presets.tags", library.root / "Korvane.nksmap",
                std::getenv("KORVANE_BENCH_PROFILE") != nullptr, false, false);
        while (db.impl().scanning())
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        // Taken as soon as the wait ends, before the timer step and the row count, so neither is
        // in the reported time.
        state.SetIterationTime(processCpuSeconds() - cpuStart);
        wallSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
        db.impl().onTimer();
        // A scan that missed files would look fast, so the run counts only if all 10000 rows are
        // there.
        if (AM_Sqlite::queryInt(db.impl().connection(), "SELECT count(*) FROM main.presets;") != 10000)
            state.SkipWithError("not every preset was scanned");
        // The database is destroyed at the end of the body, after this line. That does not touch
        // the reported time, which was already set by hand.
        state.ResumeTiming();
    }
    // The sum over all rounds divided by their number, in milliseconds.
    state.counters["wall_ms"] = 1e3 * wallSeconds / static_cast<double>(state.iterations());
}
BENCHMARK(BM_FullScanOfTenThousandPresets)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

} // namespace
