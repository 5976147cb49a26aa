// The side-by-side benchmark: Korvane through clap_entry beside the peers Debian ships (synthv1
// and zynaddsubfx as LV2, amsynth as DSSI), each run by the same small host method: 48 kHz,
// blocks of 256 frames, 0, 1 or 16 notes held from the first frame for 5 s (keys 36 + 7v mod 60,
// velocity 100), process CPU time of the process calls over the audio time they render. Every
// measurement runs in a process of its own; the repeats are interleaved (each repeat measures
// every row once, in turn), so machine noise falls on all rows alike; the table shows medians.
//
//   korvane_peer_bench --korvane PATH/Korvane.clap [--state-dir DIR (demo-effects.state)]
//                      [--busy-state-dir DIR (busy-voice.state)] [--bank DIR (*.vkp, searched
//                      below)] [--each] [--only TEXT (Korvane's rows named so)] [--repeats 5]
//                      [--seconds 5]
//
// Prints one table: each row's cost with no note, one note and 16 notes in % of one core, the
// 16-note cost per voice, the 16-note cost in 32-frame blocks over that in 256-frame blocks
// (Korvane's rows), and Korvane's per-voice cost over each peer's. The factory bank's presets
// play with 16 voices in poly mode (their own voice count and mono modes would hide the cost of a
// voice); the table shows the bank's median (each column's median over the presets) and its worst
// preset per voice, and with --each every preset.
#include "PeerHosts.h"

#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace peers {

double processCpuNow() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

} // namespace peers

namespace {

// "Voices" counts through a table: its last entry (7) is 16.
constexpr const char* kSixteenVoices = "VCC: Voices=7";

// The engine benchmarks' busy voice as parameter settings: four oscillators with FM (a ring),
// phase modulation from filter 1, phase distortion by an LFO and fractals, all four resonant
// filters fed by the oscillators and the multiples, filter FM from a lag and an envelope, the
// multiples with ring modulation and the lags: every section of the voice busy. The waves and
// fractal types are no host parameters: busy-voice.state (the start-up state with those set)
// carries them.
std::string busyPatch() {
    std::string p;
    const auto set = [&p](const std::string& name, double value) {
        char text[32];
        std::snprintf(text, sizeof text, "=%g, ", value);
        p += name + text;
    };
    constexpr int kOsc = 8, kLowpass1 = 12, kMultiple = 16, kLag = 24, kAdsr = 32, kLfo1Tri = 52,
                  kFilter3LP = 60;
    for (int j = 0; j < 4; ++j) {
        const std::string osc = "Osc" + std::to_string(j + 1) + ": ",
                          filter = "Filt" + std::to_string(j + 1) + ": ";
        const std::string multiple = "Multi" + std::to_string(j + 1) + ": ";
        set(osc + "Tune", 7 * j);
        set(osc + "Volume", 60);
        set(osc + "PDValue", 40 + 10 * j);
        set(osc + "PDModSrc", kLfo1Tri);
        set(osc + "PDModDepth", 30);
        set(osc + "FreqModSrc", kOsc + ((j + 1) & 3));
        set(osc + "FreqModDepth", 20);
        set(osc + "FreqModRes", 2);
        set(osc + "PhaseModSrc", kLowpass1);
        set(osc + "PhaseModDepth", 25);
        set(osc + "PhaseModRes", j % 3);
        set(osc + "FractalValue", 0.5);
        set(filter + "Input", kOsc + j);
        set(filter + "InputB", kMultiple + j);
        set(filter + "Cutoff", 70 + 10 * j);
        set(filter + "Resonance", 60);
        set(filter + "InputGain", 6);
        set(multiple + "Input1", kOsc + j);
        set(multiple + "InputRM", kOsc + ((j + 2) & 3));
        set(multiple + "Input3", kLag + j);
    }
    set("Filt1: FreqModSrc1", kLag);
    set("Filt2: FreqModSrc1", kAdsr);
    set("Filt1: FreqModDepth1", 24);
    set("Filt2: FreqModDepth1", 24);
    set("Filt1: ResCVSrc", kLfo1Tri);
    set("Filt1: ResModDepth", 20);
    set("Lag1: Input", kOsc);
    set("Lag1: Input2", kOsc + 1);
    set("Lag2: Input", kOsc + 2);
    set("Lag2: Input2", kOsc + 3);
    set("PhsIV: OutputSource1", kLowpass1);
    set("PhsIV: OutputSource1B", kLowpass1 + 2);
    set("PhsIV: OutputSource2", kFilter3LP);
    set("PhsIV: OutputSource2B", kFilter3LP + 1);
    return p;
}

struct Row {
    std::string name;
    std::function<peers::Result(const peers::Run&)> run;
    bool korvane = false;
    bool bank = false; // a factory preset: shown through the bank's median and worst rows
};

// Every preset below dir, sorted by path (the category folders).
std::vector<std::filesystem::path> bankPresets(const std::string& dir) {
    std::vector<std::filesystem::path> found;
    std::error_code ec;
    for (std::filesystem::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec) && it->path().extension() == ".vkp") found.push_back(it->path());
    std::sort(found.begin(), found.end());
    return found;
}

struct Config {
    int notes;
    std::uint32_t block;
};
constexpr Config kConfigs[] = {{0, 256}, {1, 256}, {16, 256}, {16, 32}};
constexpr int kConfigCount = sizeof kConfigs / sizeof kConfigs[0];

// One measurement in a child process (a plug-in's threads and heap stay out of the next one).
peers::Result measure(const Row& row, const peers::Run& run) {
    int fds[2];
    peers::Result r;
    if (pipe(fds) != 0) {
        r.error = "pipe failed";
        return r;
    }
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        const peers::Result out = row.run(run);
        char text[1024];
        // Every digit: a peak of 1e-10 (a preset that sounds far below hearing) is no silence.
        const int n = std::snprintf(text, sizeof text, "%.17g %.17g %.17g %s", out.processCpuSeconds,
                                    out.audioSeconds, out.peak, out.error.c_str());
        if (n > 0 && write(fds[1], text, static_cast<std::size_t>(std::min(n, 1023))) < 0) _exit(2);
        _exit(0);
    }
    close(fds[1]);
    std::string text;
    char buffer[512];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    int used = 0;
    if (std::sscanf(text.c_str(), "%lf %lf %lf %n", &r.processCpuSeconds, &r.audioSeconds, &r.peak, &used) <
        3) {
        r.error = "the measurement's process ended without a result";
        return r;
    }
    r.error = text.substr(static_cast<std::size_t>(used));
    return r;
}

double medianOf(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    const std::size_t m = v.size() / 2;
    return v.size() % 2 != 0 ? v[m] : 0.5 * (v[m - 1] + v[m]);
}

// What the timing of one process call costs by itself: the process CPU clock is read before and
// after each call, and on a virtual machine a read may be a system call of a microsecond or more.
// The median over batches of empty before/after pairs, in seconds per call.
double timerCostPerCall() {
    constexpr int kBatches = 9, kPairs = 2000;
    std::vector<double> perCall;
    for (int b = 0; b < kBatches; ++b) {
        double inside = 0.0;
        for (int k = 0; k < kPairs; ++k) {
            const double before = peers::processCpuNow();
            inside += peers::processCpuNow() - before;
        }
        perCall.push_back(inside / kPairs);
    }
    std::sort(perCall.begin(), perCall.end());
    return perCall[kBatches / 2];
}

// One row of medians, in % of one core.
struct Costs {
    double idle = 0.0, one = 0.0, sixteen = 0.0, short32 = 0.0;
    double perVoice() const { return sixteen / 16.0; }
};

} // namespace

int main(int argc, char** argv) {
    std::string korvane, stateDir = ".", busyStateDir = "bench/peers", bankDir;
    int repeats = 5;
    double seconds = 5.0;
    bool each = false;
    std::string only; // Korvane's rows whose name holds this text (the peers' always run), for quick checks
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool more = i + 1 < argc;
        if (a == "--korvane" && more)
            korvane = argv[++i];
        else if (a == "--state-dir" && more)
            stateDir = argv[++i];
        else if (a == "--busy-state-dir" && more)
            busyStateDir = argv[++i];
        else if (a == "--bank" && more)
            bankDir = argv[++i];
        else if (a == "--each")
            each = true;
        else if (a == "--only" && more)
            only = argv[++i];
        else if (a == "--repeats" && more)
            repeats = std::max(1, std::atoi(argv[++i]));
        else if (a == "--seconds" && more)
            seconds = std::max(0.5, std::atof(argv[++i]));
        else {
            std::fprintf(stderr,
                         "usage: %s --korvane PATH/Korvane.clap [--state-dir DIR] [--busy-state-dir DIR] "
                         "[--bank DIR] [--each] "
                         "[--only TEXT] [--repeats N] [--seconds S]\n",
                         argv[0]);
            return 2;
        }
    }
    // synthv1's LV2 instance makes a Qt application object, which needs no display this way.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (korvane.empty()) {
        std::fprintf(stderr, "korvane_peer_bench: give --korvane PATH/Korvane.clap\n");
        return 2;
    }
    // The demo's second patch (scripts/demo): Osc1 through the low-pass filter opened by ENV2,
    // with the delay and the spring reverb of the state file.
    const std::string demoPatch = std::string(kSixteenVoices) +
                                  ", Filt1: Input=8, PhsIV: OutputSource1=12, Filt1: Cutoff=55, Filt1: "
                                  "Resonance=30, Filt1: FreqModSrc1=33, "
                                  "Filt1: FreqModDepth1=70, ENV2: Attack=2, ENV2: Decay=45, ENV2: "
                                  "Sustain=15, ENV2: Release=35, ENV1: Release=40, "
                                  "Delay1: Feedback=40, Delay1: Side Vol=30, SpRev1: Wet=30";
    const std::string demoState = stateDir + "/demo-effects.state",
                      busyState = busyStateDir + "/busy-voice.state";
    std::vector<Row> rows = {
        {"Korvane start-up sound",
         [&](const peers::Run& r) { return peers::runClap(korvane, kSixteenVoices, "", r); }, true},
        {"Korvane busy patch",
         [&](const peers::Run& r) {
             return peers::runClap(korvane, busyPatch() + kSixteenVoices, busyState, r);
         },
         true},
        {"Korvane demo effects patch",
         [&](const peers::Run& r) { return peers::runClap(korvane, demoPatch, demoState, r); }, true},
        {"synthv1 (LV2)",
         [](const peers::Run& r) { return peers::runLv2("http://synthv1.sourceforge.net/lv2", r); }},
        {"zynaddsubfx (LV2)",
         [](const peers::Run& r) { return peers::runLv2("http://zynaddsubfx.sourceforge.net", r); }},
        {"amsynth (DSSI)",
         [](const peers::Run& r) { return peers::runDssi("/usr/lib/dssi/amsynth_dssi.so", r); }},
    };
    const std::size_t synthv1 = 3;
    std::vector<std::string> errors;
    if (!bankDir.empty()) {
        const std::vector<std::filesystem::path> presets = bankPresets(bankDir);
        if (presets.empty()) {
            std::fprintf(stderr, "korvane_peer_bench: no preset (*.vkp) below %s\n", bankDir.c_str());
            return 2;
        }
        for (const std::filesystem::path& preset : presets)
            rows.push_back({preset.stem().string(),
                            [&korvane, file = preset.string()](const peers::Run& r) {
                                return peers::runClap(korvane, std::string(kSixteenVoices) + ", VCC: Mode=0",
                                                      file, r);
                            },
                            true, true});
    }
    errors.resize(rows.size());
    if (!only.empty())
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i].korvane && rows[i].name.find(only) == std::string::npos)
                errors[i] = "left out (--only)";
    // costs[row][config]: one figure per repeat, in % of one core.
    std::vector<std::vector<std::vector<double>>> costs(rows.size(),
                                                        std::vector<std::vector<double>>(kConfigCount));
    for (int rep = 0; rep < repeats; ++rep) {
        std::fprintf(stderr, "repeat %d of %d\n", rep + 1, repeats);
        for (int c = 0; c < kConfigCount; ++c)
            for (std::size_t i = 0; i < rows.size(); ++i) {
                if (!errors[i].empty() || (!rows[i].korvane && kConfigs[c].block != 256)) continue;
                peers::Run run;
                run.seconds = seconds;
                run.blockFrames = kConfigs[c].block;
                for (int v = 0; v < kConfigs[c].notes; ++v)
                    run.keys.push_back(36 + (7 * v) % 60);
                const peers::Result r = measure(rows[i], run);
                // A preset may sound without a note (a drone); any other row must not.
                if (r.error.empty() && run.keys.empty() && r.peak > 0.0 && rows[i].bank) {
                    if (rows[i].name.back() != '*') rows[i].name += " *";
                } else if (r.error.empty() && (r.peak > 0.0) != !run.keys.empty())
                    errors[i] =
                        run.keys.empty() ? "sounds with no note held" : "stays silent with notes held";
                else if (!r.error.empty())
                    errors[i] = r.error;
                if (!errors[i].empty()) {
                    std::fprintf(stderr, "%s: %s\n", rows[i].name.c_str(), errors[i].c_str());
                    continue;
                }
                costs[i][c].push_back(100.0 * r.processCpuSeconds / r.audioSeconds);
            }
    }
    std::vector<Costs> median(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
        median[i] = {medianOf(costs[i][0]), medianOf(costs[i][1]), medianOf(costs[i][2]),
                     medianOf(costs[i][3])};
    // The bank: each column's median over the presets, and the preset dearest per voice.
    Costs bankMedian;
    std::size_t worst = rows.size(), bankCount = 0;
    {
        std::vector<double> columns[4];
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (!rows[i].bank || !errors[i].empty()) continue;
            ++bankCount;
            columns[0].push_back(median[i].idle);
            columns[1].push_back(median[i].one);
            columns[2].push_back(median[i].sixteen);
            columns[3].push_back(median[i].short32);
            if (worst == rows.size() || median[i].sixteen > median[worst].sixteen) worst = i;
        }
        bankMedian = {medianOf(columns[0]), medianOf(columns[1]), medianOf(columns[2]), medianOf(columns[3])};
    }

    std::vector<std::size_t> peerRows;
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (!rows[i].korvane && errors[i].empty()) peerRows.push_back(i);
    const double timer = timerCostPerCall(), rate = peers::Run{}.sampleRate;
    std::printf(
        "Side by side: 48 kHz, %g s per measurement, medians of %d interleaved repeats; %% of one core\n",
        seconds, repeats);
    // Every row holds it: it weighs most on the cheapest figures (no note) and on 32-frame blocks.
    std::printf(
        "The timing itself: %.2f us per process call, held in every figure: %.3f %% of a core in 256-frame "
        "blocks, %.3f %% in 32-frame blocks\n\n",
        1e6 * timer, 100.0 * timer * rate / 256.0, 100.0 * timer * rate / 32.0);
    std::printf("| %-44s | %8s | %8s | %8s | %9s | %10s |", "synthesizer", "no note", "1 note", "16 notes",
                "per voice", "32/256 fr.");
    for (std::size_t p : peerRows)
        std::printf(" voice / %-11.11s |", rows[p].name.substr(0, rows[p].name.find(' ')).c_str());
    std::printf(" idle / synthv1 |\n|%s|%s|%s|%s|%s|%s|", std::string(46, '-').c_str(),
                std::string(10, '-').c_str(), std::string(10, '-').c_str(), std::string(10, '-').c_str(),
                std::string(11, '-').c_str(), std::string(12, '-').c_str());
    for (std::size_t k = 0; k < peerRows.size(); ++k)
        std::printf("%s|", std::string(21, '-').c_str());
    std::printf("%s|\n", std::string(16, '-').c_str());
    const auto printRow = [&](const std::string& name, const Costs& m, bool ours) {
        std::printf("| %-44s | %8.3f | %8.3f | %8.3f | %9.4f |", name.c_str(), m.idle, m.one, m.sixteen,
                    m.perVoice());
        if (ours)
            std::printf(" %10.2f |", m.sixteen > 0.0 ? m.short32 / m.sixteen : 0.0);
        else
            std::printf(" %10s |", "");
        for (std::size_t p : peerRows) {
            if (ours && median[p].perVoice() > 0.0)
                std::printf(" %19.2f |", m.perVoice() / median[p].perVoice());
            else
                std::printf(" %19s |", "");
        }
        if (ours && errors[synthv1].empty() && median[synthv1].idle > 0.0)
            std::printf(" %14.2f |\n", m.idle / median[synthv1].idle);
        else
            std::printf(" %14s |\n", "");
    };
    const auto printFailed = [&](std::size_t i) {
        if (rows[i].korvane && !only.empty() && rows[i].name.find(only) == std::string::npos) return;
        std::printf("| %-44s | not measured: %s\n", rows[i].name.c_str(), errors[i].c_str());
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].bank) continue;
        if (!errors[i].empty())
            printFailed(i);
        else
            printRow(rows[i].name, median[i], rows[i].korvane);
    }
    if (bankCount > 0) {
        printRow("Korvane factory bank, median of " + std::to_string(bankCount), bankMedian, true);
        printRow("Korvane factory bank, worst: " + rows[worst].name, median[worst], true);
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (!rows[i].bank || (errors[i].empty() && !each)) continue;
        if (!errors[i].empty())
            printFailed(i);
        else
            printRow("  " + rows[i].name, median[i], true);
    }
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].bank && rows[i].name.back() == '*') {
            std::printf("\n* sounds with no note held (a drone or a free-running source)\n");
            break;
        }
    return 0;
}
