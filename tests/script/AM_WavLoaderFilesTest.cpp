#include "script/AM_WavCodes.h"
#include "script/AM_WavLoader.h"
#include "script/AM_Wavetable.h"

#include "WavBuilderTestSupport.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace wavtest;
namespace fs = std::filesystem;

namespace {

int gCycle = 2048;
std::vector<std::string> gLoadedPaths;

// Stands in for the wavetable folder's loader: a WAV cut into cycles of gCycle samples.
std::int32_t wavTableLoader(AM_Wavetable& record, AM_WavetableRef& ref, const char* path) {
    // Recorded before the read, so a file that can't be opened still counts as a loader call.
    gLoadedPaths.push_back(path);
    // The importer logs this value as "Wave Import error: 2" and itself returns 12.
    if (!AM_WavLoader::readWav(record.content, path)) return 2;
    const std::int32_t n = static_cast<std::int32_t>(record.content.buffer.frameCount);
    // The data pointer refers to the record's own content buffer, so it is good only while that
    // content stays in place.
    record.data = record.content.buffer.channel(0);
    record.cycleLength = gCycle;
    // Integer division drops an incomplete last cycle: 256 samples with a cycle of 64 give 4
    // frames. A cycle of zero or less gives no frames instead of a division by zero.
    record.frameCount = gCycle > 0 ? n / std::max(gCycle, 1) : 0;
    record.sampleCount = n;
    ref.cycleLength = static_cast<std::uint32_t>(record.cycleLength);
    ref.frameCount = static_cast<std::uint32_t>(record.frameCount);
    ref.sampleCount = static_cast<std::uint32_t>(n);
    return 0;
}

// Stands in for a script that imports itself: the nested builder runs the same Import.
std::int32_t selfImportLoader(AM_Wavetable& record, AM_WavetableRef& ref, const char* path) {
    gLoadedPaths.push_back(path);
    // The nested builder belongs to the record, so the frames handed back through record.data live
    // as long as the record does.
    AM_WavLoader& nested = record.builder;
    std::strncpy(nested.path, path, sizeof nested.path - 1);
    nested.allocateBuffers(4);
    nested.value = "self.tqm";
    nested.start = 0;
    nested.end = 0;
    // Calls this loader again through the static hook. Nothing here raises importDepth, so the
    // recursion ends only because importFrames counts the levels itself.
    const std::int32_t code = nested.importFrames();
    // Any nested failure becomes 9, which the calling import turns into 12, so the innermost code
    // does not travel outward.
    if (code != 0) return 9;
    record.data = nested.main;
    ref.frameCount = 4;
    ref.cycleLength = N;
    ref.sampleCount = 4 * N;
    return 0;
}

// Installs a loader for one scope and puts nullptr back at its end. The loader is shared by all
// builders, so leaving it set would leak into later tests.
struct LoaderScope {
    explicit LoaderScope(AM_WavLoader::TableLoader loader) {
        AM_WavLoader::setTableLoader(loader);
        gLoadedPaths.clear();
        gCycle = 2048;
    }
    ~LoaderScope() { AM_WavLoader::setTableLoader(nullptr); }
};

// Makes a builder whose script path decides the folder that relative file names start from, with
// the range covering all its frames. An empty script path stands for a script without a folder.
std::unique_ptr<AM_WavLoader> builderIn(const fs::path& script, int frames) {
    auto b = std::make_unique<AM_WavLoader>();
    std::strncpy(b->path, script.string().c_str(), sizeof b->path - 1);
    b->allocateBuffers(frames);
    b->start = 0;
    b->end = frames - 1;
    return b;
}

// Writes samples as a WAV of the given geometry (through the landed writer).
void writeTable(const fs::path& file, std::uint32_t cycle, std::uint32_t frames,
                const std::vector<float>& samples) {
    AM_WavetableRef ref;
    ref.cycleLength = cycle;
    ref.frameCount = frames;
    ref.sampleCount = cycle * frames;
    ASSERT_TRUE(AM_WavLoader::writeWav(ref, file.string().c_str(), "", samples.data()));
}

} // namespace

// Exports three frames from aux2 and reads them back, including the info text. The name "out.wav"
// is relative, yet the file must appear beside the script.
TEST(AM_WavLoaderFiles, ExportWritesAWavTheReaderReadsBack) {
    ktest::TempDir dir;
    auto b = builderIn(dir / "table.tqm", 3);
    for (int i = 0; i < 3 * N; ++i)
        b->aux2[i] = 0.0001f * float(i % 5000) - 0.25f;
    std::strcpy(b->info, "Three frames of ramps");
    b->source = AM_WavCode::Aux2;
    b->value = "out.wav";
    EXPECT_EQ(b->exportWave(), 0);
    AM_WavContent content;
    ASSERT_TRUE(AM_WavLoader::readWav(content, (dir / "out.wav").string().c_str()));
    EXPECT_STREQ(content.text, "Three frames of ramps");
    ASSERT_EQ(content.buffer.frameCount, 3u * N);
    // Exact equality is intended: samples must pass through the file without rounding. Every 333rd
    // sample is enough to touch all three frames.
    for (int i = 0; i < 3 * N; i += 333)
        ASSERT_EQ(content.buffer.channel(0)[i], b->aux2[i]);
}

// Tries each name for both import and export. What counts is where the path ends up, not how it is
// spelled: "./sub/../sub/t.wav" stays inside and is allowed, while "link/t.wav" looks local but
// leads out through a symbolic link.
TEST(AM_WavLoaderFiles, FileNamesStayInsideTheScriptFolder) {
    ktest::TempDir dir;
    const fs::path scripts = dir / "scripts";
    const fs::path outside = dir / "outside";
    fs::create_directories(scripts / "sub");
    fs::create_directories(outside);
    // The link lies in the script folder but its target does not, so a check of the path's text
    // alone would accept it.
    fs::create_directory_symlink(outside, scripts / "link");
    writeTable(outside / "t.wav", 2048, 1, std::vector<float>(N, 0.5f));
    writeTable(scripts / "sub" / "t.wav", 2048, 1, std::vector<float>(N, 0.5f));
    const std::string absolute = (outside / "t.wav").string();
    // With scriptPath false the builder gets an empty path, and even an otherwise valid name must
    // be refused.
    struct Case {
        const char* name;
        std::string value;
        bool scriptPath;
        bool allowed;
    };
    const Case cases[] = {
        {"inside", "sub/t.wav", true, true},
        {"dot inside", "./sub/../sub/t.wav", true, true},
        {"parent", "../outside/t.wav", true, false},
        {"climbs out through a folder", "sub/../../outside/t.wav", true, false},
        {"absolute", absolute, true, false},
        {"link to outside", "link/t.wav", true, false},
        {"the folder itself", ".", true, false},
        {"empty", "", true, false},
        {"no script path", "sub/t.wav", false, false},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++index;
        LoaderScope loader(&wavTableLoader);
        auto b = builderIn(c.scriptPath ? scripts / "a.tqm" : fs::path(), 2);
        b->value = c.value.c_str();
        // Only frame 0 is imported, because the files hold a single frame.
        b->end = 0;
        ktest::LogCapture log;
        EXPECT_EQ(b->importFrames(), c.allowed ? 0 : 12);
        // A refused name must be stopped before the loader is called, so the recorded list stays
        // empty.
        EXPECT_EQ(gLoadedPaths.size(), c.allowed ? 1u : 0u);
        if (!c.allowed) {
            EXPECT_NE(log.joined().find("Wave Import error: 12"), std::string::npos) << log.joined();
        }
        EXPECT_FLOAT_EQ(b->main[0], c.allowed ? 0.5f : 0.0f);

        // Export of the same name: written only when allowed, never over the outside file.
        const auto outsideTime = fs::last_write_time(outside / "t.wav");
        // The case number keeps export names apart: the first case writes "sub/t.wav.1.wav", so a
        // file left by one case can't satisfy the check of another.
        const std::string exported =
            c.value.empty() ? std::string() : c.value + "." + std::to_string(index) + ".wav";
        b->value = c.value == "." ? "." : exported.c_str();
        // Export returns 0 for refused names too, so the return value proves nothing here and the
        // checks on disk decide.
        EXPECT_EQ(b->exportWave(), 0);
        EXPECT_EQ(fs::last_write_time(outside / "t.wav"), outsideTime);
        if (!exported.empty() && c.value != ".") {
            const fs::path written = c.value.starts_with("/") ? fs::path(exported) : scripts / exported;
            EXPECT_EQ(fs::exists(written), c.allowed) << written;
            EXPECT_FALSE(fs::exists(fs::path(exported))); // never the working directory
        }
    }
    EXPECT_EQ(fs::directory_iterator(outside) == fs::directory_iterator(), false);
    // Only t.wav may remain outside. Counting entries also catches a stray export under a name the
    // loop did not look for.
    EXPECT_EQ(std::distance(fs::directory_iterator(outside), fs::directory_iterator()), 1);
}

// The file has cycles of 64 samples, so each one is held for 32 samples to fill a 2048-sample
// frame. Sample 33 of frame 4 therefore reads file sample 2*64 + 1 = 129 and becomes 1 + 129/256.
TEST(AM_WavLoaderFiles, ImportResamplesShortCyclesByRepeatingSamples) {
    ktest::TempDir dir;
    LoaderScope loader(&wavTableLoader);
    gCycle = 64;
    std::vector<float> samples(64 * 4);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = float(i) / 256.0f;
    writeTable(dir / "short.wav", 64, 4, samples);
    auto b = builderIn(dir / "a.tqm", 8);
    for (int i = 0; i < 8 * N; ++i)
        b->aux1[i] = 1.0f;
    b->value = "short.wav";
    b->target = AM_WavCode::Aux1;
    b->blend = AM_WavCode::Add;
    // Start lies above end on purpose: the range is put in order, so file frame 2 goes to frame 4
    // and file frame 3 to frame 5.
    b->start = 5;
    b->end = 4;
    b->from = 2;
    ktest::LogCapture log;
    ASSERT_EQ(b->importFrames(), 0);
    EXPECT_NE(log.joined().find("Loaded short.wav"), std::string::npos);
    for (int j = 0; j < N; ++j) {
        ASSERT_FLOAT_EQ(frameOf(b->aux1, 4)[j], 1.0f + samples[2 * 64 + j / 32]) << j;
        ASSERT_FLOAT_EQ(frameOf(b->aux1, 5)[j], 1.0f + samples[3 * 64 + j / 32]) << j;
    }
    // The neighbours on both sides keep their 1.0, and main stays silent because the target is
    // aux1.
    EXPECT_FLOAT_EQ(frameOf(b->aux1, 6)[0], 1.0f);
    EXPECT_FLOAT_EQ(frameOf(b->aux1, 3)[0], 1.0f);
    EXPECT_EQ(b->main[0], 0.0f);
}

// Each row pairs a return code with a log line, since several causes share code 12. "Past the
// frame count" gives 12 rather than 6, although From 6 lies beyond the two-frame file as well. A
// file too short for End is no failure: the range shrinks and the import returns 0.
TEST(AM_WavLoaderFiles, ImportFailuresReturnTheirCodes) {
    ktest::TempDir dir;
    writeTable(dir / "two.wav", 2048, 2, std::vector<float>(2 * N, 0.25f));
    struct Case {
        const char* name;
        int cycle;
        int start, end, from, frames;
        const char* file;
        std::int32_t code;
        const char* logged;
    };
    const Case cases[] = {
        {"fewer frames than From", 2048, 0, 0, 3, 8, "two.wav", 6, "Wave has fewer frames than From"},
        {"fewer frames than End", 2048, 0, 3, 1, 8, "two.wav", 0,
         "Wave has fewer frames than End, adjusting accordingly"},
        {"cycle of one sample", 1, 0, 0, 0, 8, "two.wav", 7, "Loaded two.wav"},
        {"past the frame count", 2048, 0, 3, 6, 8, "two.wav", 12, "trying to import past number of frames"},
        {"missing file", 2048, 0, 0, 0, 8, "none.wav", 12, "Wave Import error: 2"},
        {"range limited", 2048, -4, 99, 0, 2, "two.wav", 0, "import end frame > 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoaderScope loader(&wavTableLoader);
        gCycle = c.cycle;
        auto b = builderIn(dir / "a.tqm", c.frames);
        b->start = c.start;
        b->end = c.end;
        b->from = c.from;
        b->value = c.file;
        ktest::LogCapture log;
        EXPECT_EQ(b->importFrames(), c.code);
        EXPECT_NE(log.joined().find(c.logged), std::string::npos) << log.joined();
        // With From 1 only one file frame is left, so frame 0 is filled and frame 1 keeps its
        // silence.
        if (std::string(c.name) == "fewer frames than End") {
            EXPECT_FLOAT_EQ(frameOf(b->main, 0)[0], 0.25f); // frame 1 of the file
            EXPECT_FLOAT_EQ(frameOf(b->main, 1)[0], 0.0f);
        }
    }
    // Without a test loader the file loader reads the table.
    auto b = builderIn(dir / "a.tqm", 2);
    // The last LoaderScope ended with the loop and reset the hook to nullptr, which selects the
    // built-in file loader.
    b->value = "two.wav";
    b->end = 0;
    EXPECT_EQ(b->importFrames(), 0);
    EXPECT_FLOAT_EQ(b->main[0], 0.25f);
}

// Depths 0 to 5 each call the loader, giving six paths. The seventh import, at depth 6, returns 13
// without loading, and each of the six callers then logs one error and returns 12.
TEST(AM_WavLoaderFiles, SelfImportStopsSixLevelsDeep) {
    ktest::TempDir dir;
    LoaderScope loader(&selfImportLoader);
    auto b = builderIn(dir / "self.tqm", 4);
    b->value = "self.tqm";
    b->end = 0;
    ktest::LogCapture log;
    EXPECT_EQ(b->importFrames(), 12);
    EXPECT_EQ(gLoadedPaths.size(), 6u);
    const std::string text = log.joined();
    int errors = 0;
    for (std::size_t at = text.find("Wave Import error: "); at != std::string::npos;
         at = text.find("Wave Import error: ", at + 1))
        ++errors;
    EXPECT_EQ(errors, 6);
    // Setting the depth by hand shows the limit's own code, which the nested run hides behind 12.
    AM_WavLoader deep;
    deep.importDepth = 6;
    EXPECT_EQ(deep.importFrames(), 13);
}

// The partials are given out of order to prove sorting by strength. Amplitude 0.5 is 20*log10(0.5)
// = -6.02 dB, and each halving takes off another 6.02. The first line has no blend, so it replaces
// the frame; the later ones add to it.
TEST(AM_WavLoaderFiles, ScriptifyLogsTheStrongestPartialsAsWaveLines) {
    auto b = std::make_unique<AM_WavLoader>();
    b->allocateBuffers(2);
    fillPartials(frameOf(b->aux1, 1), {{7, 0.125, -1.0}, {1, 0.5, 0.25}, {3, 0.25, 0.0}});
    b->source = AM_WavCode::Aux1;
    b->start = 1;
    b->maxHarmonics = 5;
    b->scriptifyThreshold = -60.0f;
    ktest::LogCapture log;
    b->spectrumToScript();
    const std::string text = log.joined();
    const std::size_t first = text.find("Wave end=0 \"db_lin(-6.02");
    const std::size_t second = text.find("Wave end=0 blend=add \"db_lin(-12.04");
    const std::size_t third = text.find("Wave end=0 blend=add \"db_lin(-18.06");
    ASSERT_NE(first, std::string::npos) << text;
    ASSERT_NE(second, std::string::npos) << text;
    ASSERT_NE(third, std::string::npos) << text;
    EXPECT_LT(first, second);
    EXPECT_LT(second, third);
    // Phases are printed in turns, not radians: 0.25 / (2*pi) is 0.04, and -1.0 / (2*pi) is -0.16.
    EXPECT_NE(text.find(")*sin(2*pi*(1*phase + 0.04))"), std::string::npos) << text;
    EXPECT_NE(text.find(")*sin(2*pi*(3*phase + -0.00))"), std::string::npos) << text;
    EXPECT_NE(text.find(")*sin(2*pi*(7*phase + -0.16))"), std::string::npos) << text;
    EXPECT_NE(text.find("// Bin 7"), std::string::npos);
    // Two bins below the threshold are left out.
    int lines = 0;
    for (std::size_t at = text.find("Wave end=0"); at != std::string::npos;
         at = text.find("Wave end=0", at + 1))
        ++lines;
    EXPECT_EQ(lines, 3);
}
