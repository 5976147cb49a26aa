/*
 * Each test loads a wavetable from disk, either a WAV file written on the spot or a fixture
 * script, and checks the result code, the record, the log and the geometry put into the reference.
 * loadTable gathers these four results for one file, and writeSamples makes WAV files whose
 * contents can be predicted from the sample index. Code 0 means a loaded table, and the failures
 * tested for it leave the frame count at 0. The last two tests drive the loader object directly,
 * to reach nested imports and the size limit.
 */
#include "script/AM_WavLoader.h"
#include "script/AM_Wavetable.h"

#include "WavBuilderTestSupport.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using namespace wavtest;
namespace fs = std::filesystem;

namespace {

const fs::path kWavetableFixtures = fs::path(KORVANE_FIXTURES_DIR) / "wavetables";

// The record stays at one heap address when this struct is returned, because record->data can
// point into the record's own builder. The code starts at -1 so that an unset result cannot pass
// for success.
struct LoadedTable {
    std::unique_ptr<AM_Wavetable> record = std::make_unique<AM_Wavetable>();
    AM_WavetableRef ref;
    std::int32_t code = -1;
    std::string log;
};

LoadedTable loadTable(const fs::path& file) {
    LoadedTable l;
    ktest::LogCapture log;
    l.code = AM_WavLoader::loadWavetable(*l.record, l.ref, file.string().c_str());
    // The text is copied out here because the capture ends with this function.
    l.log = log.joined();
    return l;
}

// Writes one cycle as long as the file, holding a ramp that restarts every 1000 samples. A failed
// ASSERT_TRUE leaves only this helper, so the calling test still goes on.
void writeSamples(const fs::path& file, std::uint32_t count) {
    std::vector<float> samples(count);
    for (std::uint32_t i = 0; i < count; ++i)
        samples[i] = float(i % 1000) / 1000.0f;
    AM_WavetableRef ref;
    ref.cycleLength = count;
    ref.frameCount = 1;
    ASSERT_TRUE(AM_WavLoader::writeWav(ref, file.string().c_str(), "samples", samples.data()));
}

} // namespace

TEST(AM_WavetableLoad, CutsWavFilesIntoCyclesByName) {
    ktest::TempDir dir;
    struct Case {
        const char* file;
        std::uint32_t samples;
        std::int32_t code;
        std::int32_t cycle, frames;
    };
    // With a suffix the frame count is samples divided by cycle length: 65536 / 256 = 256, 4096 /
    // 64 = 64. Without one, 3000 samples give a single 2048 cycle and 1500 samples a cycle of
    // 1500. The mixed-case ".Wav" is refused, while ".WAV" loads.
    const Case cases[] = {
        {"pad-WT256.wav", 65536, 0, 256, 256},
        {"pad-wt256.WAV", 65536, 0, 256, 256},
        {"pad-WT1024-WT64.wav", 4096, 0, 64, 64}, // the first suffix in the search order wins
        {"pad.Wav", 4096, 2, 0, 0},
        {"long.wav", 3000, 0, 2048, 1},
        {"short.wav", 1500, 0, 1500, 1},
        {"tiny.wav", 20, 5, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        writeSamples(dir / c.file, c.samples);
        const LoadedTable l = loadTable(dir / c.file);
        EXPECT_EQ(l.code, c.code) << l.log;
        EXPECT_NE(l.log.find("Wave path: '"), std::string::npos);
        if (c.code != 0) {
            EXPECT_EQ(l.ref.frameCount, 0u);
            continue;
        }
        EXPECT_EQ(l.ref.cycleLength, std::uint32_t(c.cycle));
        EXPECT_EQ(l.ref.frameCount, std::uint32_t(c.frames));
        // The whole file is counted, even where the frames cover less: long.wav has 3000 samples
        // but one frame of 2048.
        EXPECT_EQ(l.ref.sampleCount, c.samples);
        EXPECT_EQ(l.record->data, l.record->content.buffer.channel(0));
        EXPECT_STREQ(l.record->displayText, "samples");
        EXPECT_EQ(l.record->path, (dir / c.file).wstring());
        // The last sample shows that the file was read to its end; for 3000 samples it is 2999 %
        // 1000 / 1000 = 0.999.
        EXPECT_FLOAT_EQ(l.record->data[c.samples - 1], float((c.samples - 1) % 1000) / 1000.0f);
    }
}

TEST(AM_WavetableLoad, RefusesWhatIsNoWavetable) {
    ktest::TempDir dir;
    ktest::writeFile(dir / "noext", "Wave \"1\"");
    ktest::writeFile(dir / "notes.txt", "Wave \"1\"");
    ktest::writeFile(dir / "garbage.wav", "RIFF but not really");
    // A wrong extension and a .wav with broken contents share code 2; only a file that does not
    // exist gives 1.
    const std::pair<fs::path, std::int32_t> cases[] = {
        {dir / "missing.wav", 1},
        {dir / "noext", 2},
        {dir / "notes.txt", 2},
        {dir / "garbage.wav", 2},
        {kWavetableFixtures / "a2.TQM", 0},
    };
    for (const auto& [file, code] : cases) {
        SCOPED_TRACE(file.string());
        EXPECT_EQ(loadTable(file).code, code);
    }
}

TEST(AM_WavetableLoad, RunsScriptsInTheRecordsBuilder) {
    const LoadedTable sine = loadTable(kWavetableFixtures / "b.tqm");
    ASSERT_EQ(sine.code, 0) << sine.log;
    EXPECT_NE(sine.log.find("Loading tqm file "), std::string::npos);
    EXPECT_EQ(sine.ref.cycleLength, 2048u);
    EXPECT_EQ(sine.ref.frameCount, 256u);
    EXPECT_EQ(sine.ref.sampleCount, 256u * 2048u);
    EXPECT_EQ(sine.record->data, sine.record->builder.main);
    EXPECT_STREQ(sine.record->displayText, "Sine");
    EXPECT_STREQ(sine.record->builder.name, "b.tqm");
    // Sample 512 is a quarter of a 2048 cycle, where a sine peaks at 1. Frame 255 is the last, so
    // the script filled the whole table.
    EXPECT_NEAR(sine.record->data[255 * N + 512], 1.0, 1e-6);

    const LoadedTable broken = loadTable(kWavetableFixtures / "Pads" / "Deep" / "broken.tqm");
    EXPECT_EQ(broken.code, 9);
    EXPECT_STREQ(broken.record->displayText, "Error in Line 2: Parse error (broken.tqm)");
    EXPECT_NE(broken.log.find("tqm_parseError message: Error in Line 2: Parse error (broken.tqm)"),
              std::string::npos)
        << broken.log;
    EXPECT_NE(broken.log.find("TQM loader aborted with error"), std::string::npos);
    EXPECT_EQ(broken.ref.frameCount, 0u);
}

TEST(AM_WavetableLoad, ImportRepeatsEachSampleOfShortCycles) {
    const LoadedTable l = loadTable(kWavetableFixtures / "Pads" / "imports-warm.tqm");
    ASSERT_EQ(l.code, 0) << l.log;
    EXPECT_EQ(l.ref.frameCount, 4u);
    EXPECT_NE(l.log.find("Loaded Warm-WT64.wav"), std::string::npos);
    // Each of the 64 source samples fills 32 neighbours: j = 33 gives 33 / 32 = 1, so frame 0
    // expects (128 + 1) / 256.
    for (int j = 0; j < N; ++j) {
        ASSERT_FLOAT_EQ(l.record->data[j], float(2 * 64 + j / 32) / 256.0f) << j;
        ASSERT_FLOAT_EQ(l.record->data[N + j], float(3 * 64 + j / 32) / 256.0f) << j;
    }
    // The frame after the two imported ones starts at zero, although the table counts four.
    EXPECT_EQ(l.record->data[2 * N], 0.0f);
}

TEST(AM_WavetableLoad, AScriptImportingItselfStopsSixLevelsDeep) {
    const fs::path script = kWavetableFixtures / "Pads" / "Deep" / "self.tqm";
    auto b = std::make_unique<AM_WavLoader>();
    // runScript is handed only text, so path and name are filled in first; the name comes back in
    // the error message.
    std::strcpy(b->path, script.string().c_str());
    std::strcpy(b->name, "self.tqm");
    const std::string text = ktest::readFile(script);
    ktest::LogCapture log;
    EXPECT_EQ(b->runScript(256, N, text.c_str(), text.size()), 12);
    EXPECT_STREQ(b->info, "Error in Line 1: Import error (self.tqm)");
    // The innermost import is refused once with 13. Each of the six imports around it then fails
    // with error 9 and reports 12, which is also what the outermost script returns.
    EXPECT_EQ(log.count("TQM Error while Importing 13 in line 1"), 1);
    EXPECT_EQ(log.count("Wave Import error: 9"), 6);
    EXPECT_EQ(log.count("TQM Error while Importing 12 in line 1"), 6);
}

TEST(AM_WavetableLoad, ScriptFilesOf16MiBAreRefused) {
    ktest::TempDir dir;
    for (const auto& [size, ok] : {std::pair{AM_WavLoader::kMaxScriptBytes - 1, true},
                                   std::pair{AM_WavLoader::kMaxScriptBytes, false}}) {
        SCOPED_TRACE(size);
        const fs::path file = dir / "big.tqm";
        { std::ofstream(file, std::ios::binary) << "NumFrames=3\n"; }
        fs::resize_file(file, size); // the rest reads as NUL: the script ends there
        auto b = std::make_unique<AM_WavLoader>();
        EXPECT_EQ(AM_WavLoader::loadScriptFile(*b, file.string().c_str()), ok);
        // A refused file leaves the builder untouched: 256 frames and an empty path.
        EXPECT_EQ(b->frameCount, ok ? 3 : 256);
        EXPECT_EQ(std::string(b->path), ok ? file.string() : std::string());
    }
    auto b = std::make_unique<AM_WavLoader>();
    EXPECT_FALSE(AM_WavLoader::loadScriptFile(*b, (dir / "none.tqm").string().c_str()));
}
