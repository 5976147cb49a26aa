// The built plug-in file loaded through the command-line host's loader, as a real host loads it:
// state round trips, parameters, every rate with awkward block sizes, MIDI files and note lists,
// and the tool's answers to bad input.
#include "ClapHost.h"
#include "NoteSource.h"
#include "WavFile.h"
#include "engine/AM_FFT.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <smf.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

// Drives the built plug-in along two paths. In-process tests make a Loaded, hand its host a
// RenderPlan of note events, rate and block size, and judge the returned left and right samples by
// length, finiteness, onset frame or strongest pitch. Tool tests start the command-line program
// through the shell and judge its exit code, its output and the files it leaves in a TempDir. Note
// lists become events through parseNoteList, which both paths rely on and one test checks
// directly. A Loaded also judges the host's log when it goes out of scope, so a test can still
// fail after its last line.
const char* const kPluginFile = KORVANE_PLUGIN_FILE;

// One loaded plug-in file with one created instance, unloaded on scope exit. The checks are EXPECT
// because gtest's ASSERT macros return from the function and cannot be used in a constructor or
// destructor, so a failed load is reported and the test body still runs.
struct Loaded {
    khost::ClapHost host;
    std::string error;
    Loaded() {
        EXPECT_TRUE(host.load(kPluginFile, error)) << error;
        EXPECT_TRUE(host.create("", error)) << error;
    }
    ~Loaded() {
        // Unloading comes before the two checks so that whatever is counted or logged during
        // teardown is judged too. The host object itself outlives unload, which keeps its counter
        // and log lines readable here.
        host.unload();
        EXPECT_EQ(host.misbehaviourCount(), 0);
        for (const std::string& line : host.logLines())
            EXPECT_EQ(line.rfind("5:", 0), std::string::npos) << line;
    }
    // A copy would bring a second destructor that unloads and judges again, so an instance stays
    // with the scope that made it.
    Loaded(const Loaded&) = delete;
    Loaded& operator=(const Loaded&) = delete;
};

// The bound is the smallest normal float, and zero is excluded explicitly. NaN and infinity give
// false here, which is why callers test std::isfinite as well.
bool isDenormal(float x) {
    return x != 0.0f && std::fabs(x) < 1.17549435e-38f;
}

// The string goes through the shell, so callers must quote arguments that contain spaces
// themselves. A status that is not a normal exit becomes -1, which no real exit code (0 to 255)
// can equal.
int runTool(const std::string& arguments) {
    const std::string command = std::string(KORVANE_HOST_TOOL) + " " + arguments + " >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Entries read time:key:velocity:length, in seconds. The third note starts at 0.1 and lasts 0.2,
// so it ends at 0.3 together with the two that start at 0. Each entry yields an on and an off, six
// events in total.
std::vector<khost::NoteEvent> chord() {
    std::vector<khost::NoteEvent> events;
    std::string error;
    EXPECT_TRUE(khost::parseNoteList("0:60:0.8:0.3, 0:64:0.8:0.3, 0.1:A4:1:0.2", events, error)) << error;
    return events;
}

} // namespace

TEST(ClapEndToEnd, StateSavedLoadedIntoAFreshInstanceAndSavedAgainIsTheSameBytes) {
    // The saved bytes live outside both scopes, so the first instance is fully unloaded before the
    // second is created and only the string passes between them.
    std::string first, second;
    {
        Loaded a;
        const clap_id id = a.host.findParam("ENV1: Attack");
        ASSERT_NE(id, CLAP_INVALID_ID);
        double before = 0.0, after = 0.0;
        ASSERT_TRUE(a.host.getParam(id, before));
        // Moving a parameter off its starting value gives the state something a fresh instance
        // lacks. Without it, a loadState that did nothing would still save identical bytes.
        ASSERT_TRUE(a.host.setParam(id, before + 0.125));
        ASSERT_TRUE(a.host.getParam(id, after));
        EXPECT_NEAR(after, before + 0.125, 1e-5); // the change landed
        ASSERT_TRUE(a.host.saveState(first));
        // rfind with position 0 can only match at the start, so this is a starts-with test that
        // does not search the whole state.
        EXPECT_EQ(first.rfind("#pgm=", 0), 0u);
    }
    {
        Loaded b;
        ASSERT_TRUE(b.host.loadState(first));
        ASSERT_TRUE(b.host.saveState(second));
        double value = 0.0;
        ASSERT_TRUE(b.host.getParam(b.host.findParam("ENV1: Attack"), value));
    }
    EXPECT_EQ(first, second);
}

TEST(ClapEndToEnd, TheFileExportsOnlyItsEntryPoints) {
    // RTLD_NOW resolves the library's function references at once, so an unresolved one fails here
    // and not at a later call. RTLD_LOCAL keeps its symbols out of the global lookup scope.
    void* library = dlopen(kPluginFile, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    // These unmangled names are looked up by CLAP and VST3 hosts. The second loop uses C++ mangled
    // names, which encode parameter types, so those strings have to follow any change of name or
    // signature.
    for (const char* entry :
         {"clap_entry", "GetPluginFactory", "ModuleEntry", "ModuleExit", "InitDll", "ExitDll"})
        EXPECT_NE(dlsym(library, entry), nullptr) << entry;
    // The entry's own functions and the layers below stay inside.
    for (const char* hidden : {"_Z17AM_CLAP_entryInitPKc", "_Z15AM_printMessagePKc", "_Z11getPlugNamei",
                               "_ZN15AM_VST3_Factory8instanceEv"})
        EXPECT_EQ(dlsym(library, hidden), nullptr) << hidden;
    dlclose(library);
}

// The parameter is the sample rate in Hz.
class ClapEndToEndRates : public ::testing::TestWithParam<double> {};

TEST_P(ClapEndToEndRates, EveryBlockPlanRendersTheExactLengthFiniteAndClean) {
    Loaded p;
    // 15 and 17 sit on either side of the 16-frame unit, 1 is the smallest block, and 0 asks for
    // random sizes. One instance renders the six plans in turn.
    for (std::uint32_t block : {1u, 15u, 17u, 512u, 4096u, 0u}) {
        khost::RenderPlan plan;
        plan.sampleRate = GetParam();
        plan.blockFrames = block;
        plan.seed = 5;
        plan.events = chord();
        // The extra 3 frames keep the length off round numbers: at 48000 Hz it is 12003 frames,
        // which 512-frame blocks fill 23 times with 227 left over. The chord's note-offs at 0.3 s
        // lie beyond the end, so its keys are still down at the last frame.
        plan.frames = static_cast<std::uint64_t>(0.25 * plan.sampleRate) + 3;
        std::vector<float> left, right;
        std::string error;
        ASSERT_TRUE(p.host.render(plan, left, right, error)) << error << " block " << block;
        ASSERT_EQ(left.size(), plan.frames);
        ASSERT_EQ(right.size(), plan.frames);
        for (std::size_t i = 0; i < left.size(); ++i) {
            // ASSERT stops at the first bad frame, since one bad value tends to spread and would
            // otherwise report thousands of failures.
            ASSERT_TRUE(std::isfinite(left[i]) && std::isfinite(right[i]))
                << "frame " << i << " block " << block;
            ASSERT_FALSE(isDenormal(left[i]) || isDenormal(right[i])) << "frame " << i << " block " << block;
        }
    }
}

// gtest applies this to every TEST_P of the suite, including the one defined further down, so each
// of them runs at these three rates.
INSTANTIATE_TEST_SUITE_P(Rates, ClapEndToEndRates, ::testing::Values(44100.0, 48000.0, 96000.0));

TEST(ClapEndToEnd, AMidiFileAndTheSameNoteListRenderAlike) {
    ktest::TempDir dir;
    const std::string midiPath = (dir.path() / "chord.mid").string();
    {
        smf_t* smf = smf_new();
        // The track must belong to the song before events are added by seconds, because libsmf
        // needs the song's tempo to turn seconds into ticks.
        smf_track_t* track = smf_track_new();
        smf_add_track(smf, track);
        for (int key : {60, 64})
            smf_track_add_event_seconds(track, smf_event_new_from_bytes(0x90, key, 102), 0.0);
        for (int key : {60, 64})
            smf_track_add_event_seconds(track, smf_event_new_from_bytes(0x80, key, 0), 0.3);
        // The file is written in its own scope and the song freed, tracks and events with it,
        // before the reader opens the path.
        ASSERT_EQ(smf_save(smf, midiPath.c_str()), 0);
        smf_delete(smf);
    }
    khost::RenderPlan fromFile, fromList;
    std::string error;
    ASSERT_TRUE(khost::readMidiFile(midiPath, fromFile.events, fromFile.tempoMap, error)) << error;
    ASSERT_EQ(fromFile.events.size(), 4u);
    // No tempo event was written, so the reader has to supply the MIDI standard's default of 120
    // beats per minute.
    EXPECT_NEAR(fromFile.tempoMap.front().bpm, 120.0, 1e-9);
    // Velocity 102 of 127 is 0.803, not exactly 0.8, so the two renders are close but not
    // bit-identical, and the comparison below allows a small mean difference.
    ASSERT_TRUE(khost::parseNoteList("0:60:0.8:0.3, 0:64:0.8:0.3", fromList.events, error)) << error;
    // Equal lengths let the renders be compared index by index, and a fresh instance for each
    // keeps one from inheriting voices or state from the other.
    fromFile.frames = fromList.frames = 24000;
    std::vector<float> l1, r1, l2, r2;
    {
        Loaded p;
        ASSERT_TRUE(p.host.render(fromFile, l1, r1, error)) << error;
    }
    {
        Loaded p;
        ASSERT_TRUE(p.host.render(fromList, l2, r2, error)) << error;
    }
    ASSERT_EQ(l1.size(), l2.size());
    // Both channels' absolute differences are summed and divided by the frame count, so the limit
    // applies to the mean per frame of left plus right.
    double difference = 0.0;
    for (std::size_t i = 0; i < l1.size(); ++i)
        difference += std::fabs(l1[i] - l2[i]) + std::fabs(r1[i] - r2[i]);
    EXPECT_LT(difference / static_cast<double>(l1.size()), 1e-4);
}

TEST(ClapEndToEnd, TheToolWritesAWavOrOneClearFailureAndNoFile) {
    ktest::TempDir dir;
    const std::string wav = (dir.path() / "out.wav").string();
    const std::string plugin = kPluginFile;
    ASSERT_EQ(
        runTool(plugin + " --out " + wav + " --notes 0:60:0.8:0.5 --rate 44100 --block random --seconds 0.5"),
        0);
    std::vector<float> left, right;
    int rate = 0;
    std::string error;
    ASSERT_TRUE(khost::readWav(wav, left, right, rate, error)) << error;
    EXPECT_EQ(rate, 44100);
    // 0.5 s at 44100 Hz is 22050 frames: random block sizes must not round the length up to a
    // whole block.
    EXPECT_EQ(left.size(), 22050u);

    const std::string state = (dir.path() / "state.txt").string();
    ASSERT_EQ(runTool(plugin + " --save-state " + state + " --param \"ENV1: Attack=0.5\""), 0);
    ASSERT_EQ(runTool(plugin + " --load-state " + state + " --out " + wav + " --seconds 0.1"), 0);

    // The temporary stream closes at the end of the statement, so the bytes are on disk before the
    // tool runs.
    std::ofstream(dir.path() / "broken.mid") << "MThd this is no MIDI file";
    std::ofstream(dir.path() / "bad.state") << "not a state at all";
    const std::string missing = (dir.path() / "missing.wav").string();
    // Each entry breaks one thing: an unreadable MIDI file, an absent plug-in, an unknown id, an
    // absent state, a key above 127, a rate, a block size, an unknown parameter. The rate limit is
    // the tool's own, as a later test renders at 22050 Hz through the host class.
    const std::string failing[] = {
        plugin + " --out " + missing + " --midi " + (dir.path() / "broken.mid").string(),
        (dir.path() / "nothing.clap").string() + " --out " + missing,
        plugin + " --plugin-id com.tavr.Other --out " + missing,
        plugin + " --out " + missing + " --load-state " + (dir.path() / "no.state").string(),
        plugin + " --out " + missing + " --notes 0:200:0.5:1",
        plugin + " --out " + missing + " --rate 22050",
        plugin + " --out " + missing + " --block 5000",
        plugin + " --out " + missing + " --param NoSuchThing=1",
    };
    for (const std::string& args : failing) {
        EXPECT_NE(runTool(args), 0) << args;
        EXPECT_FALSE(std::filesystem::exists(missing)) << args;
    }
    // The folder also holds the output of the successful runs, so this covers temporary files left
    // by those as well as by the failures.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().string().find(".tmp-"), std::string::npos) << entry.path();
}

// What the tool says: --help is its usage on standard output; a folder given as a state and a MIDI
// track that claims more bytes than the file holds are one line each and exit 1.
TEST(ClapEndToEnd, TheToolExplainsItselfAndRefusesFoldersAndOversizedMidiTracks) {
    ktest::TempDir dir;
    const std::string plugin = kPluginFile;
    const std::string said = (dir.path() / "said.txt").string();
    // Both output streams go to one file, which each run truncates, so reading it back shows the
    // latest run only.
    auto runSaying = [&](const std::string& args) {
        const int status =
            std::system((std::string(KORVANE_HOST_TOOL) + " " + args + " >'" + said + "' 2>&1").c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    ASSERT_EQ(runSaying("--help"), 0);
    std::string usage = ktest::readFile(said);
    for (const char* part :
         {"usage: korvane-host", ".clap", ".vst3", "--notes", "--params", "--load-state", "examples"})
        EXPECT_NE(usage.find(part), std::string::npos) << part;
    // Help wins even when a complete render request precedes it.
    EXPECT_EQ(runSaying(plugin + " --out x.wav --help"), 0);

    // A valid header and one track chunk whose length is 0xFFFFFFFF.
    const unsigned char track[] = {'M', 'T', 'h', 'd', 0,   0,    0,    6,    0,    0,    0,    1,    0,
                                   96,  'M', 'T', 'r', 'k', 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0xFF, 0x2F, 0x00};
    const std::string midi = (dir.path() / "huge.mid").string();
    // The explicit size matters: built from the pointer alone, the string would stop at the first
    // zero byte, right after the four header letters.
    ktest::writeFile(midi, std::string(reinterpret_cast<const char*>(track), sizeof track));
    const std::string missing = (dir.path() / "missing.wav").string();
    for (const std::string& args : {plugin + " --out " + missing + " --load-state " + dir.path().string(),
                                    plugin + " --out " + missing + " --midi " + midi,
                                    plugin + " --out " + missing + " --midi " + dir.path().string()}) {
        EXPECT_EQ(runSaying(args), 1) << args;
        const std::string line = ktest::readFile(said);
        // Exactly one newline means one complete line, with no usage text or second message after
        // it.
        EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << line;
        EXPECT_EQ(line.rfind("korvane-host: ", 0), 0u) << line;
        EXPECT_FALSE(std::filesystem::exists(missing)) << args;
    }
}

TEST(ClapEndToEnd, NoteListsAreCheckedEntryByEntry) {
    // Commas and newlines both separate entries, velocity 0 is accepted and an empty list is valid
    // with no events. The nan length is worth its own case because NaN fails every ordered
    // comparison, so a plain "length <= 0" check would let it through.
    const struct {
        const char* text;
        bool ok;
        std::size_t events;
    } cases[] = {
        {"0:60:0.8:1", true, 2},
        {"0:C4:1:0.5, 0.5:A4:0:1\n1:C#3:0.5:0.1", true, 6},
        {"", true, 0},
        {"0:60:0.8", false, 0},
        {"0:60:1.5:1", false, 0},
        {"-1:60:0.5:1", false, 0},
        {"0:H4:0.5:1", false, 0},
        {"0:60:0.5:0", false, 0},
        {"0:60:0.5:nan", false, 0},
        {"0:128:0.5:1", false, 0},
    };
    for (const auto& c : cases) {
        std::vector<khost::NoteEvent> events;
        std::string error;
        EXPECT_EQ(khost::parseNoteList(c.text, events, error), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(events.size(), c.events) << c.text;
        } else {
            // Each rejected text has a single entry, so the message must count entries from 1.
            EXPECT_NE(error.find("note 1"), std::string::npos) << error;
        }
    }
    // The key is 12 * (octave + 1) plus the semitone within the octave: A4 is 60 + 9 = 69 and Eb5
    // is 72 + 3 = 75. G9 is 127, the highest MIDI key, so G#9 at 128 gives -1.
    EXPECT_EQ(khost::parseKey("A4"), 69);
    EXPECT_EQ(khost::parseKey("C-1"), 0);
    EXPECT_EQ(khost::parseKey("Eb5"), 75);
    EXPECT_EQ(khost::parseKey("G9"), 127);
    EXPECT_EQ(khost::parseKey("G#9"), -1);
}

namespace {

// The strongest partial of a Hann-windowed 16384-point spectrum from offset, interpolated
// between bins.
double loudestHz(const std::vector<float>& x, std::size_t offset, double rate) {
    // The caller must supply at least this many samples after offset, as nothing here checks. The
    // 14 passed to the transform is its base-2 logarithm.
    constexpr int kSize = 16384;
    static AM_FFT fft;
    std::vector<float> buffer(kSize);
    for (int i = 0; i < kSize; ++i)
        buffer[i] = x[offset + static_cast<std::size_t>(i)] *
                    static_cast<float>(0.5 - 0.5 * std::cos(2.0 * M_PI * i / (kSize - 1)));
    fft.forward(14, buffer.data(), buffer.data());
    std::vector<double> mag(kSize / 2, 0.0);
    // Bin 0 is skipped so that a constant offset cannot win. Silence leaves best at 1, about 2.9
    // Hz at 48000 Hz, which fails any pitch check here.
    int best = 1;
    for (int k = 1; k < kSize / 2; ++k) {
        // The transform works in place and leaves real parts in the first half of the buffer and
        // imaginary parts in the second.
        mag[k] = std::hypot(buffer[k], buffer[kSize / 2 + k]);
        if (mag[k] > mag[best]) best = k;
    }
    double shift = 0.0;
    if (best > 1 && best < kSize / 2 - 1) {
        // The tiny addend keeps the logarithm finite when a bin is exactly zero.
        const double l = std::log(mag[best - 1] + 1e-30), m = std::log(mag[best] + 1e-30),
                     r = std::log(mag[best + 1] + 1e-30);
        // The vertex of a parabola through the three log magnitudes. With l = 0, m = 2, r = 1 it
        // gives -0.5 / -3, about 0.17 of a bin towards the stronger neighbour.
        shift = 0.5 * (l - r) / (l - 2.0 * m + r);
    }
    // At 48000 Hz a bin is 2.93 Hz wide while the tests allow 1.1 Hz around 220, so the whole-bin
    // answer alone would be too coarse.
    return (best + shift) * rate / kSize;
}

std::size_t firstSoundingFrame(const std::vector<float>& left, const std::vector<float>& right,
                               float threshold) {
    // Either channel counts. A render that never crosses the threshold returns the length, which
    // lies past the upper onset bound and so fails the test.
    for (std::size_t i = 0; i < left.size(); ++i)
        if (std::fabs(left[i]) > threshold || std::fabs(right[i]) > threshold) return i;
    return left.size();
}

} // namespace

// The default patch plays an octave under the key (Transpose -12): A4 sounds at 220 Hz, and at
// 440 Hz with Transpose 0. A note falls on the rendered timeline at its time plus the reported
// latency, like the audio, and starts on the 16-frame unit that frame lies in: the onset lies
// from up to 15 frames (and the few frames the oversampling filters ring ahead of a step) before
// the note's time plus the latency up to the few frames the attack needs to cross the threshold.
TEST_P(ClapEndToEndRates, WithVoicesA4SoundsAtItsPitchAndNotesStartAtTheirTimePlusTheLatency) {
    const double rate = GetParam();
    const struct {
        double transpose; // NAN: the default state's
        double hz;
    } cases[] = {{NAN, 220.0}, {0.0, 440.0}};
    for (const auto& c : cases) {
        Loaded p;
        // NaN never compares equal, even to itself, so the marker has to be tested with isnan.
        if (!std::isnan(c.transpose)) {
            const clap_id transpose = p.host.findParam("VCC: Transpose");
            ASSERT_NE(transpose, CLAP_INVALID_ID);
            ASSERT_TRUE(p.host.setParam(transpose, c.transpose));
        }
        // 333 is 20 * 16 + 13, so the second start falls 13 frames further round the 16-frame unit
        // than the first.
        for (std::uint32_t block : {512u, 17u, 0u})
            for (const double start : {0.1, 0.1 + 333.0 / rate}) {
                SCOPED_TRACE(testing::Message()
                             << "transpose " << c.transpose << " block " << block << " start " << start);
                khost::RenderPlan plan;
                plan.sampleRate = rate;
                plan.blockFrames = block;
                plan.seed = 9;
                khost::NoteEvent on;
                on.seconds = start;
                on.key = 69;
                khost::NoteEvent off = on;
                off.kind = khost::NoteEvent::kNoteOff;
                off.seconds = start + 0.8;
                plan.events = {on, off};
                plan.frames = static_cast<std::uint64_t>(1.2 * rate);
                std::vector<float> left, right;
                std::string error;
                ASSERT_TRUE(p.host.render(plan, left, right, error)) << error;
                const auto latency = static_cast<double>(p.host.latency());
                EXPECT_EQ(latency, 16.0);
                const auto onset = static_cast<double>(firstSoundingFrame(left, right, 1e-4f));
                // Rounding absorbs the error of going through seconds. At 48000 Hz a start of 0.1
                // s is frame 4800, expected at 4816, and onsets from 4793 to 4824 pass.
                const double expected = std::round(start * rate) + latency;
                EXPECT_GE(onset, expected - 15.0 - 8.0);
                EXPECT_LE(onset, expected + 8.0);
                // The window opens after the attack and closes before the note-off at 0.8 s: at
                // 44100 Hz its 16384 frames last 0.37 s, ending about 0.67 s after the start.
                const auto steady = static_cast<std::size_t>((start + 0.3) * rate);
                EXPECT_NEAR(loudestHz(left, steady, rate), c.hz, c.hz * 0.005);
                EXPECT_NEAR(loudestHz(right, steady, rate), c.hz, c.hz * 0.005);
            }
    }
}

// Every rate a host or validator may activate at, common or not, from 1 kHz to 768 kHz: A4 sounds at
// its pitch (an octave down in the default patch) and every sample is finite and never denormal.
// The spectrum is taken of the signal averaged down to about 48 kHz, over 16384 of those points.
TEST(ClapEndToEnd, EveryRateFromOneToSevenHundredSixtyEightKilohertzPlaysInTuneAndClean) {
    const double rates[] = {1000.0,  1234.5678, 8000.0,   11025.0, 22050.0,
                            44100.0, 176400.0,  384000.0, 768000.0};
    for (const double rate : rates) {
        SCOPED_TRACE(rate);
        Loaded p;
        // Rates below 96000 Hz give a group of 1, no averaging; 176400 gives 3 and 768000 gives
        // 16. Without it, bins at 768000 Hz would be 47 Hz wide.
        const auto group = static_cast<std::size_t>(std::max(1.0, std::floor(rate / 48000.0)));
        const auto steady = static_cast<std::size_t>(0.3 * rate);
        khost::RenderPlan plan;
        plan.sampleRate = rate;
        plan.blockFrames = 512;
        khost::NoteEvent on;
        on.seconds = 0.05;
        on.key = 69;
        plan.events = {on};
        // Exactly enough frames for the averaging loop, whose last read is the final frame. At
        // 1000 Hz that is over 16 seconds, and the note has no off event so that it is held
        // throughout.
        plan.frames = steady + 16384 * group;
        std::vector<float> left, right;
        std::string error;
        ASSERT_TRUE(p.host.render(plan, left, right, error)) << error;
        ASSERT_EQ(left.size(), plan.frames);
        for (std::size_t i = 0; i < left.size(); ++i) {
            ASSERT_TRUE(std::isfinite(left[i]) && std::isfinite(right[i])) << "frame " << i;
            ASSERT_FALSE(isDenormal(left[i]) || isDenormal(right[i])) << "frame " << i;
        }
        std::vector<float> averaged(16384, 0.0f);
        for (std::size_t i = 0; i < averaged.size(); ++i)
            for (std::size_t k = 0; k < group; ++k)
                averaged[i] += left[steady + i * group + k] / static_cast<float>(group);
        // Averaging divides the sample rate by group, so the pitch must be computed with the
        // reduced rate.
        EXPECT_NEAR(loudestHz(averaged, 0, rate / static_cast<double>(group)), 220.0, 220.0 * 0.005);
    }
}

// The same bounds for a note at every frame of a 16-frame unit (times 5 frames apart run through
// all sixteen), in blocks of 17, 512 and random sizes: wherever the host's blocks begin, a note
// never sounds before its time plus the latency less one unit and the filters' ring.
TEST(ClapEndToEnd, WithVoicesNotesStartAtTheirTimePlusTheLatencyAtEveryFrameOfAUnit) {
    constexpr double kRate = 48000.0;
    Loaded p;
    for (std::uint32_t block : {17u, 512u, 0u})
        for (int k = 0; k < 16; ++k) {
            // 2400 is a multiple of 16, and 5 shares no factor with 16, so k = 0, 1, 2, 3, 4 land
            // on positions 0, 5, 10, 15, 4 and no position repeats.
            const std::uint64_t frame = 2400 + 5 * static_cast<std::uint64_t>(k);
            SCOPED_TRACE(testing::Message() << "block " << block << " frame " << frame);
            khost::RenderPlan plan;
            plan.sampleRate = kRate;
            plan.blockFrames = block;
            plan.seed = 3 + static_cast<std::uint32_t>(k);
            khost::NoteEvent on;
            on.seconds = static_cast<double>(frame) / kRate;
            on.key = 69;
            khost::NoteEvent off = on;
            off.kind = khost::NoteEvent::kNoteOff;
            off.seconds = on.seconds + 0.02;
            plan.events = {on, off};
            plan.frames = 12000; // the release has ended before the next render
            std::vector<float> left, right;
            std::string error;
            ASSERT_TRUE(p.host.render(plan, left, right, error)) << error;
            const double expected = static_cast<double>(frame + p.host.latency());
            const auto onset = static_cast<double>(firstSoundingFrame(left, right, 1e-4f));
            // For k = 1 the note is at frame 2405 and expected at 2421 with a latency of 16, so
            // onsets from 2398 to 2429 pass.
            EXPECT_GE(onset, expected - 15.0 - 8.0);
            EXPECT_LE(onset, expected + 8.0);
        }
}
