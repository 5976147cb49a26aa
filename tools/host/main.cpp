// korvane-host: renders notes through a CLAP plug-in (or the VST3 bundle, or the library as a VST2
// plug-in when the file ends in ".so") into a WAV file.
//
//   korvane-host PLUGIN.clap|BUNDLE.vst3|PLUGIN.so --out OUT.wav [--notes LIST | --notes-file FILE | --midi
//   FILE]
//                [--rate 44100|48000|96000] [--block N|random] [--seed N] [--seconds S]
//                [--param NAME_OR_ID=VALUE]... [--params "NAME=VALUE, ..."] [--load-state FILE]
//                [--save-state FILE] [--plugin-id ID] [--strict] [--verbose]
//   korvane-host --help
//
// Bad input (an unknown plug-in, a broken MIDI file, an unreadable state, a bad option) prints one
// line and exits with 1 without writing the WAV file.
#include "ClapHost.h"
#include "NoteSource.h"
#include "Vst2Host.h"
#include "Vst3Host.h"
#include "WavFile.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Turns the command line into a render: the options become a plan of notes, tempo and block sizes,
// and the extension of the plug-in file picks the host that runs it. Note lists, MIDI files and
// states are read before a plug-in is loaded, so bad input there ends the run early. Each host
// branch then loads and creates the plug-in, applies the state and parameters it supports,
// renders, and writes the WAV file and the saved state where asked. Errors travel up as text to
// main, which returns through fail with exit code 1.
int fail(const std::string& message) {
    std::cerr << "korvane-host: " << message << "\n";
    return 1;
}

// The defaults named in this text live in Options and the limits in parseOptions, so a change to
// either has to be made here as well.
const char kUsage[] = R"(usage: korvane-host PLUGIN --out OUT.wav [options]
       korvane-host PLUGIN --save-state FILE [options]
       korvane-host --help

Loads a plug-in the way a host does, plays notes through it and writes a stereo 32-bit WAV file.

PLUGIN is one of
  FILE.clap            a CLAP plug-in (clap_entry)
  BUNDLE.vst3          a VST3 bundle (GetPluginFactory); notes only
  FILE.so              the library as a VST2 plug-in (VSTPluginMain)

options
  --out FILE           the WAV file to write
  --notes LIST         notes "start:key:velocity:length, ..." (seconds, 0..127 or A4/C#3/Eb5, 0..1, seconds)
  --notes-file FILE    the same list from a file (entries by commas or lines)
  --midi FILE          a standard MIDI file instead (with its tempo map)
  --rate R             sample rate 44100, 48000 (default) or 96000
  --block N|random     frames per process call, 1..4096 (default 512), or random sizes
  --seed N             seed of the random block sizes
  --seconds S          length of the render (default: the last note + 1 s)
  --param NAME=VALUE   set a parameter (CLAP name as the host shows it, or its id; VST2: 0..1); repeatable
  --params LIST        several at once: "NAME=VALUE, NAME=VALUE, ..."
  --load-state FILE    load a saved plug-in state before playing (CLAP, VST2)
  --save-state FILE    save the plug-in's state after playing (CLAP, VST2)
  --plugin-id ID       the CLAP plug-in id when the file holds several
  --list-params        print the CLAP parameters (id, name, range, value, its text) and stop
  --strict             exit 1 when the plug-in logged misbehaviour
  --verbose            show the plug-in's log on standard error (as KORVANE_LOG=stderr does) and
                       print its host log lines afterwards
  --help               this text

examples
  korvane-host build/demo/src/Korvane.clap --out chord.wav --notes "0:C4:0.8:2, 0:E4:0.8:2, 0:G4:0.8:2"
  korvane-host Korvane.vst3 --out a4.wav --notes "0:A4:1:1" --rate 44100
  korvane-host Korvane.clap --out song.wav --midi song.mid --params "VCC: Transpose=0, FILT1: Cutoff=80"

Bad input prints one line and exits with 1 without writing the WAV file.
)";

bool readFile(const std::string& path, std::string& bytes) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return false; // a folder opens but reads nothing
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    // Only the input stream is tested: copying nothing sets the fail bit on s, so an empty file
    // still counts as read and gives an empty string. bytes is left alone until the whole read has
    // worked.
    if (in.bad()) return false;
    bytes = s.str();
    return true;
}

bool writeFileSafely(const std::string& path, const std::string& bytes) {
    const std::string temporary = path + ".tmp-" + std::to_string(::getpid());
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()))) return false;
        // An explicit close brings out a write error that shows up only when the buffer is
        // flushed; the destructor would swallow it.
        out.close();
        if (!out) return false;
    }
    std::error_code ec;
    std::filesystem::rename(temporary, path, ec);
    if (ec) std::filesystem::remove(temporary, ec);
    return !ec;
}

std::string dbText(double amplitude) {
    if (!(amplitude > 0.0)) return "-inf dBFS";
    char text[32];
    std::snprintf(text, sizeof text, "%.1f dBFS", 20.0 * std::log10(amplitude));
    return text;
}

struct Options {
    std::string plugin, out, pluginId, notes, notesFile, midi, loadState, saveState;
    double rate = 48000.0;
    // 0 stands for random sizes; parseOptions stores it for "random", and the hosts get it as
    // plan.blockFrames.
    std::uint32_t block = 512;
    std::uint32_t seed = 1;
    // A negative value means that no length was given, and main then derives it from the last
    // note.
    double seconds = -1.0;
    // Kept in command-line order, so when a name is set twice the later value is applied last.
    std::vector<std::pair<std::string, double>> params;
    bool strict = false, verbose = false, help = false, listParams = false;
};

// One "NAME_OR_ID=VALUE" setting; the name may hold '=' ("A=B=1" sets "A=B").
bool parseSetting(const std::string& text, Options& o, std::string& error) {
    std::size_t a = 0, b = text.size();
    while (a < b && std::isspace(static_cast<unsigned char>(text[a])))
        ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(text[b - 1])))
        --b;
    const std::string v = text.substr(a, b - a);
    const std::size_t eq = v.rfind('=');
    char* end = nullptr;
    // strtod leaves end at the first character it cannot use. "FILT1: Cutoff=80" gives 80 with end
    // on the terminator, while "Cutoff=80Hz" stops at the H and is refused below.
    const double x = eq != std::string::npos ? std::strtod(v.c_str() + eq + 1, &end) : 0.0;
    // Refused are a missing '=', an empty name, a missing number, text after the number, and
    // infinity or NaN. end is still null when there was no '=', so that case never reaches the
    // dereference.
    if (eq == std::string::npos || eq == 0 || end == nullptr || end == v.c_str() + eq + 1 || *end != 0 ||
        !std::isfinite(x)) {
        error = "a parameter setting must be NAME_OR_ID=VALUE, not " + v;
        return false;
    }
    std::string name = v.substr(0, eq);
    // Together with strtod skipping leading blanks, this lets "Gain = 0.5" set "Gain".
    while (!name.empty() && std::isspace(static_cast<unsigned char>(name.back())))
        name.pop_back();
    o.params.emplace_back(name, x);
    return true;
}

// Walks the arguments once from left to right and stops at the first error. A repeated option
// replaces its earlier value, except --param and --params, which add up. The checks that span
// several options come after the loop.
bool parseOptions(int argc, char** argv, Options& o, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Takes the next argument as the value and moves i past it, so the loop does not see it
        // again. The value is not inspected, so it may begin with '-'.
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) {
                error = "option " + a + " needs a value";
                return false;
            }
            out = argv[++i];
            return true;
        };
        std::string v;
        // Returns at once, without the checks for a plug-in or an output, so main has to test help
        // before it uses any other option. A bad option before --help still fails.
        if (a == "--help" || a == "-h") {
            o.help = true;
            return true;
        }
        if (a == "--out") {
            if (!value(o.out)) return false;
        } else if (a == "--notes") {
            if (!value(o.notes)) return false;
        } else if (a == "--notes-file") {
            if (!value(o.notesFile)) return false;
        } else if (a == "--midi") {
            if (!value(o.midi)) return false;
        } else if (a == "--load-state") {
            if (!value(o.loadState)) return false;
        } else if (a == "--save-state") {
            if (!value(o.saveState)) return false;
        } else if (a == "--plugin-id") {
            if (!value(o.pluginId)) return false;
        } else if (a == "--strict")
            o.strict = true;
        else if (a == "--list-params")
            o.listParams = true;
        else if (a == "--verbose")
            o.verbose = true;
        else if (a == "--rate") {
            if (!value(v)) return false;
            o.rate = std::atof(v.c_str());
            // atof gives 0 for text that is no number, and the exact comparison turns that away
            // along with every other rate; "48k" reads as 48 and is refused too.
            if (o.rate != 44100.0 && o.rate != 48000.0 && o.rate != 96000.0) {
                error = "--rate must be 44100, 48000 or 96000, not " + v;
                return false;
            }
        } else if (a == "--block") {
            if (!value(v)) return false;
            // 0 can stand for random because the numeric form accepts nothing below 1.
            if (v == "random")
                o.block = 0;
            else {
                char* end = nullptr;
                const long n = std::strtol(v.c_str(), &end, 10);
                // "512x" leaves end on the x and fails, and an empty value reads as 0 and fails
                // the lower limit.
                if (end == nullptr || *end != 0 || n < 1 || n > 4096) {
                    error = "--block must be 1..4096 or random, not " + v;
                    return false;
                }
                o.block = static_cast<std::uint32_t>(n);
            }
        } else if (a == "--seed") {
            if (!value(v)) return false;
            // Text without a number gives seed 0, and a larger value keeps its low 32 bits:
            // 4294967297 becomes 1.
            o.seed = static_cast<std::uint32_t>(std::strtoul(v.c_str(), nullptr, 10));
        } else if (a == "--seconds") {
            if (!value(v)) return false;
            char* end = nullptr;
            o.seconds = std::strtod(v.c_str(), &end);
            // Written as a negation so that NaN is refused as well. The upper limit bounds the
            // memory of a render: 3600 s at 96000 Hz is 345,600,000 frames for each channel.
            if (end == nullptr || *end != 0 || !(o.seconds > 0.0) || o.seconds > 3600.0) {
                error = "--seconds must be a length above 0 and at most 3600, not " + v;
                return false;
            }
        } else if (a == "--param") {
            if (!value(v) || !parseSetting(v, o, error)) return false;
        } else if (a == "--params") {
            if (!value(v)) return false;
            std::size_t start = 0;
            int settings = 0;
            // The bound is inclusive because a missing comma counts as one at the end of the text.
            // For "A=1,B=2" the pieces start at 0 and 4, then start becomes 8, past the size of 7,
            // and the loop ends. A name that holds a comma cannot be set this way and needs
            // --param.
            while (start <= v.size()) {
                std::size_t comma = v.find(',', start);
                if (comma == std::string::npos) comma = v.size();
                const std::string one = v.substr(start, comma - start);
                start = comma + 1;
                // Blank pieces are skipped, so a trailing or doubled comma does no harm.
                if (one.find_first_not_of(" \t") == std::string::npos) continue;
                if (!parseSetting(one, o, error)) return false;
                ++settings;
            }
            // A list of nothing but blanks and commas is an error rather than a silent no-op.
            if (settings == 0) {
                error = "--params needs at least one NAME=VALUE";
                return false;
            }
        } else if (!a.empty() && a[0] == '-') {
            error = "unknown option " + a;
            return false;
        } else if (o.plugin.empty()) {
            o.plugin = a;
        } else {
            error = "unexpected argument " + a;
            return false;
        }
    }
    if (o.plugin.empty()) {
        error = "usage: korvane-host PLUGIN.clap|BUNDLE.vst3|PLUGIN.so --out OUT.wav [options] (--help lists "
                "them)";
        return false;
    }
    // An output file is not required: --save-state alone loads the plug-in, applies the settings
    // and saves without rendering.
    if (o.out.empty() && o.saveState.empty() && !o.listParams) {
        error = "nothing to do: give --out, --save-state or --list-params";
        return false;
    }
    // Each comparison counts as 0 or 1, so the sum is the number of note sources given. None at
    // all is allowed.
    if ((!o.notes.empty()) + (!o.notesFile.empty()) + (!o.midi.empty()) > 1) {
        error = "give one of --notes, --notes-file and --midi";
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    Options o;
    std::string error;
    if (!parseOptions(argc, argv, o, error)) return fail(error);
    if (o.help) {
        std::cout << kUsage;
        return 0;
    }
    // The plug-in's own log goes to its log file; --verbose also shows it here.
    if (o.verbose) ::setenv("KORVANE_LOG", "stderr", 0);

    khost::RenderPlan plan;
    plan.sampleRate = o.rate;
    plan.blockFrames = o.block;
    plan.seed = o.seed;
    // At most one of the note sources is set, so the file's text never replaces a list given with
    // --notes.
    std::string listText = o.notes;
    if (!o.notesFile.empty() && !readFile(o.notesFile, listText))
        return fail("cannot read note list " + o.notesFile);
    if (!listText.empty() && !khost::parseNoteList(listText, plan.events, error)) return fail(error);
    // Only a MIDI file fills the tempo map; with a note list it stays empty, and the VST3 host
    // then sends no transport.
    if (!o.midi.empty() && !khost::readMidiFile(o.midi, plan.events, plan.tempoMap, error))
        return fail(error);
    std::string state;
    if (!o.loadState.empty() && !readFile(o.loadState, state))
        return fail("cannot read state " + o.loadState + ": not a readable file");

    // The comparison is exact and case-sensitive. Whatever ends in neither .vst3 nor .so goes to
    // the CLAP branch at the end.
    if (std::filesystem::path(o.plugin).extension() == ".vst3") {
        // The VST3 path renders notes only: no state files or parameter settings yet.
        if (!o.loadState.empty() || !o.saveState.empty() || !o.params.empty())
            return fail("state and parameter options need the CLAP file");
        // A local object, so each early return below runs its destructor, which unloads the
        // module.
        khost::Vst3Host vst3;
        if (!vst3.load(o.plugin, error) || !vst3.create(error)) return fail(error);
        // With --save-state refused above, only --list-params can lead here without --out; the run
        // ends once the plug-in has loaded and been created.
        if (o.out.empty()) return 0;
        // The extra second leaves room for the sound to ring out after the last note. If endOf
        // gives 2.0, the render is 3 s long, which is 144000 frames at 48000 Hz.
        const double seconds = o.seconds > 0.0 ? o.seconds : khost::endOf(plan.events) + 1.0;
        plan.frames = static_cast<std::uint64_t>(std::llround(seconds * plan.sampleRate));
        std::vector<float> left, right;
        if (!vst3.render(plan, left, right, error)) return fail(error);
        if (!khost::writeWav(o.out, left, right, static_cast<int>(plan.sampleRate), error))
            return fail(error);
        std::cout << "wrote " << std::filesystem::absolute(o.out).string() << ": " << left.size()
                  << " frames at " << plan.sampleRate << " Hz\n";
        return 0;
    }

    if (std::filesystem::path(o.plugin).extension() == ".so") {
        khost::Vst2Host vst2;
        if (!vst2.load(o.plugin, error) || !vst2.create(error)) return fail(error);
        // The state goes in before the parameters, so that settings from the command line win over
        // the saved values.
        if (!o.loadState.empty() && !vst2.loadState(state))
            return fail("the plug-in refused the state " + o.loadState);
        for (const auto& [name, value] : o.params) {
            const VstInt32 index = vst2.findParam(name);
            if (index < 0) return fail("the plug-in has no parameter " + name);
            // VST2 takes only the normalized range, so a plain value such as 80 is refused here,
            // while the CLAP branch passes it on unchanged.
            if (!(value >= 0.0 && value <= 1.0))
                return fail("VST2 parameter values are normalized (0..1): " + name);
            vst2.setParam(index, static_cast<float>(value));
        }
        if (!o.out.empty()) {
            const double seconds = o.seconds > 0.0 ? o.seconds : khost::endOf(plan.events) + 1.0;
            plan.frames = static_cast<std::uint64_t>(std::llround(seconds * plan.sampleRate));
            std::vector<float> left, right;
            if (!vst2.render(plan, left, right, error)) return fail(error);
            if (!khost::writeWav(o.out, left, right, static_cast<int>(plan.sampleRate), error))
                return fail(error);
            std::cout << "wrote " << std::filesystem::absolute(o.out).string() << ": " << left.size()
                      << " frames at " << plan.sampleRate << " Hz\n";
        }
        // Comes after the render, so the saved state is the one the plug-in has after playing.
        // state is reused as the buffer; the loaded bytes are no longer needed.
        if (!o.saveState.empty()) {
            if (!vst2.saveState(state)) return fail("the plug-in could not save its state");
            if (!writeFileSafely(o.saveState, state)) return fail("cannot write state " + o.saveState);
        }
        return 0;
    }

    khost::ClapHost host;
    if (!host.load(o.plugin, error) || !host.create(o.pluginId, error)) return fail(error);
    if (!o.loadState.empty() && !host.loadState(state))
        return fail("the plug-in refused the state " + o.loadState);
    for (const auto& [name, value] : o.params) {
        const clap_id id = host.findParam(name);
        if (id == CLAP_INVALID_ID) return fail("the plug-in has no parameter " + name);
        host.setParam(id, value);
    }
    // Runs after the state and the settings have been handed over and returns before the render,
    // so --out and --save-state have no effect together with --list-params.
    if (o.listParams) {
        const auto* params = host.extension<clap_plugin_params_t>(CLAP_EXT_PARAMS);
        // A plug-in without the params extension counts as having no parameters: nothing is
        // printed and the exit code is 0.
        const std::uint32_t n = params != nullptr ? params->count(host.plugin()) : 0;
        for (std::uint32_t i = 0; i < n; ++i) {
            clap_param_info_t info{};
            double value = 0.0;
            // Preset so that a "?" is printed when the plug-in gives no text for the value.
            char text[256] = "?";
            if (!params->get_info(host.plugin(), i, &info)) continue;
            params->get_value(host.plugin(), info.id, &value);
            params->value_to_text(host.plugin(), info.id, value, text, sizeof text);
            std::cout << info.id << "\t" << info.name << "\t" << info.min_value << ".." << info.max_value
                      << "\t" << value << "\t" << text << "\n";
        }
        host.unload();
        return 0;
    }
    if (!o.out.empty()) {
        const double seconds = o.seconds > 0.0 ? o.seconds : khost::endOf(plan.events) + 1.0;
        plan.frames = static_cast<std::uint64_t>(std::llround(seconds * plan.sampleRate));
        std::vector<float> left, right;
        if (!host.render(plan, left, right, error)) return fail(error);
        if (!khost::writeWav(o.out, left, right, static_cast<int>(plan.sampleRate), error))
            return fail(error);
        double peak = 0.0, sum = 0.0;
        for (std::size_t i = 0; i < left.size(); ++i) {
            // One peak is kept for both channels. The sums are built in double, because adding
            // millions of small squares in float would lose precision.
            peak = std::max({peak, std::fabs(double(left[i])), std::fabs(double(right[i]))});
            sum += double(left[i]) * left[i] + double(right[i]) * right[i];
        }
        // The divisor counts the samples of both channels: 0.5 throughout on the left and silence
        // on the right gives sqrt(0.125), about 0.354 or -9.0 dBFS. The empty case is real, since
        // a very short --seconds can round to 0 frames, and it would divide 0 by 0.
        const double rms = left.empty() ? 0.0 : std::sqrt(sum / (2.0 * double(left.size())));
        std::cout << "wrote " << std::filesystem::absolute(o.out).string() << ": " << left.size()
                  << " frames at " << plan.sampleRate << " Hz, peak " << peak << " (" << dbText(peak)
                  << "), RMS " << rms << " (" << dbText(rms) << ")\n";
    }
    if (!o.saveState.empty()) {
        if (!host.saveState(state)) return fail("the plug-in could not save its state");
        if (!writeFileSafely(o.saveState, state)) return fail("cannot write state " + o.saveState);
    }
    if (o.verbose)
        for (const std::string& line : host.logLines())
            std::cerr << line << "\n";
    // Read while the plug-in is still loaded, so whatever is logged during unload does not count.
    const int misbehaviour = host.misbehaviourCount();
    host.unload();
    // Checked last, so with --strict the WAV file and the state are already written when the exit
    // code is 1.
    if (o.strict && misbehaviour > 0)
        return fail(std::to_string(misbehaviour) + " misbehaviour line(s) logged");
    return 0;
}
