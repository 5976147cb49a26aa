// korvane-host: renders notes through a CLAP plug-in (or the VST3 bundle, or the library as a VST2
// plug-in when the file ends in ".so") into a WAV file.
//
//   korvane-host PLUGIN.clap|BUNDLE.vst3|PLUGIN.so --out OUT.wav [--notes LIST | --notes-file FILE | --midi FILE]
//                [--rate 44100|48000|96000] [--block N|random] [--seed N] [--seconds S]
//                [--param NAME_OR_ID=VALUE]... [--load-state FILE] [--save-state FILE]
//                [--plugin-id ID] [--strict] [--verbose]
//
// Bad input (an unknown plug-in, a broken MIDI file, an unreadable state, a bad option) prints one
// line and exits with 1 without writing the WAV file.
#include "ClapHost.h"
#include "Vst2Host.h"
#include "Vst3Host.h"
#include "NoteSource.h"
#include "WavFile.h"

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

int fail(const std::string& message) {
    std::cerr << "korvane-host: " << message << "\n";
    return 1;
}

bool readFile(const std::string& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    if (in.bad()) return false;
    bytes = s.str();
    return true;
}

bool writeFileSafely(const std::string& path, const std::string& bytes) {
    const std::string temporary = path + ".tmp-" + std::to_string(::getpid());
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()))) return false;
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
    std::uint32_t block = 512;
    std::uint32_t seed = 1;
    double seconds = -1.0;
    std::vector<std::pair<std::string, double>> params;
    bool strict = false, verbose = false;
};

bool parseOptions(int argc, char** argv, Options& o, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) {
                error = "option " + a + " needs a value";
                return false;
            }
            out = argv[++i];
            return true;
        };
        std::string v;
        if (a == "--out") { if (!value(o.out)) return false; }
        else if (a == "--notes") { if (!value(o.notes)) return false; }
        else if (a == "--notes-file") { if (!value(o.notesFile)) return false; }
        else if (a == "--midi") { if (!value(o.midi)) return false; }
        else if (a == "--load-state") { if (!value(o.loadState)) return false; }
        else if (a == "--save-state") { if (!value(o.saveState)) return false; }
        else if (a == "--plugin-id") { if (!value(o.pluginId)) return false; }
        else if (a == "--strict") o.strict = true;
        else if (a == "--verbose") o.verbose = true;
        else if (a == "--rate") {
            if (!value(v)) return false;
            o.rate = std::atof(v.c_str());
            if (o.rate != 44100.0 && o.rate != 48000.0 && o.rate != 96000.0) {
                error = "--rate must be 44100, 48000 or 96000, not " + v;
                return false;
            }
        } else if (a == "--block") {
            if (!value(v)) return false;
            if (v == "random") o.block = 0;
            else {
                char* end = nullptr;
                const long n = std::strtol(v.c_str(), &end, 10);
                if (end == nullptr || *end != 0 || n < 1 || n > 4096) {
                    error = "--block must be 1..4096 or random, not " + v;
                    return false;
                }
                o.block = static_cast<std::uint32_t>(n);
            }
        } else if (a == "--seed") {
            if (!value(v)) return false;
            o.seed = static_cast<std::uint32_t>(std::strtoul(v.c_str(), nullptr, 10));
        } else if (a == "--seconds") {
            if (!value(v)) return false;
            char* end = nullptr;
            o.seconds = std::strtod(v.c_str(), &end);
            if (end == nullptr || *end != 0 || !(o.seconds > 0.0) || o.seconds > 3600.0) {
                error = "--seconds must be a length above 0 and at most 3600, not " + v;
                return false;
            }
        } else if (a == "--param") {
            if (!value(v)) return false;
            const std::size_t eq = v.rfind('=');
            char* end = nullptr;
            const double x = eq != std::string::npos ? std::strtod(v.c_str() + eq + 1, &end) : 0.0;
            if (eq == std::string::npos || eq == 0 || end == nullptr || *end != 0 || !std::isfinite(x)) {
                error = "--param must be NAME_OR_ID=VALUE, not " + v;
                return false;
            }
            o.params.emplace_back(v.substr(0, eq), x);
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
        error = "usage: korvane-host PLUGIN.clap|BUNDLE.vst3|PLUGIN.so --out OUT.wav [--notes LIST | --notes-file FILE | --midi FILE] "
                "[--rate R] [--block N|random] [--seconds S] [--param NAME=VALUE] [--load-state F] [--save-state F]";
        return false;
    }
    if (o.out.empty() && o.saveState.empty()) {
        error = "nothing to do: give --out and/or --save-state";
        return false;
    }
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

    khost::RenderPlan plan;
    plan.sampleRate = o.rate;
    plan.blockFrames = o.block;
    plan.seed = o.seed;
    std::string listText = o.notes;
    if (!o.notesFile.empty() && !readFile(o.notesFile, listText)) return fail("cannot read note list " + o.notesFile);
    if (!listText.empty() && !khost::parseNoteList(listText, plan.events, error)) return fail(error);
    if (!o.midi.empty() && !khost::readMidiFile(o.midi, plan.events, plan.tempoMap, error)) return fail(error);
    std::string state;
    if (!o.loadState.empty() && !readFile(o.loadState, state)) return fail("cannot read state " + o.loadState);

    if (std::filesystem::path(o.plugin).extension() == ".vst3") {
        // The VST3 path renders notes only: no state files or parameter settings yet.
        if (!o.loadState.empty() || !o.saveState.empty() || !o.params.empty())
            return fail("state and parameter options need the CLAP file");
        khost::Vst3Host vst3;
        if (!vst3.load(o.plugin, error) || !vst3.create(error)) return fail(error);
        if (o.out.empty()) return 0;
        const double seconds = o.seconds > 0.0 ? o.seconds : khost::endOf(plan.events) + 1.0;
        plan.frames = static_cast<std::uint64_t>(std::llround(seconds * plan.sampleRate));
        std::vector<float> left, right;
        if (!vst3.render(plan, left, right, error)) return fail(error);
        if (!khost::writeWav(o.out, left, right, static_cast<int>(plan.sampleRate), error)) return fail(error);
        std::cout << "wrote " << std::filesystem::absolute(o.out).string() << ": " << left.size() << " frames at "
                  << plan.sampleRate << " Hz\n";
        return 0;
    }

    if (std::filesystem::path(o.plugin).extension() == ".so") {
        khost::Vst2Host vst2;
        if (!vst2.load(o.plugin, error) || !vst2.create(error)) return fail(error);
        if (!o.loadState.empty() && !vst2.loadState(state)) return fail("the plug-in refused the state " + o.loadState);
        for (const auto& [name, value] : o.params) {
            const VstInt32 index = vst2.findParam(name);
            if (index < 0) return fail("the plug-in has no parameter " + name);
            if (!(value >= 0.0 && value <= 1.0)) return fail("VST2 parameter values are normalized (0..1): " + name);
            vst2.setParam(index, static_cast<float>(value));
        }
        if (!o.out.empty()) {
            const double seconds = o.seconds > 0.0 ? o.seconds : khost::endOf(plan.events) + 1.0;
            plan.frames = static_cast<std::uint64_t>(std::llround(seconds * plan.sampleRate));
            std::vector<float> left, right;
            if (!vst2.render(plan, left, right, error)) return fail(error);
            if (!khost::writeWav(o.out, left, right, static_cast<int>(plan.sampleRate), error)) return fail(error);
            std::cout << "wrote " << std::filesystem::absolute(o.out).string() << ": " << left.size() << " frames at "
                      << plan.sampleRate << " Hz\n";
        }
        if (!o.saveState.empty()) {
            if (!vst2.saveState(state)) return fail("the plug-in could not save its state");
            if (!writeFileSafely(o.saveState, state)) return fail("cannot write state " + o.saveState);
        }
        return 0;
    }

    khost::ClapHost host;
    if (!host.load(o.plugin, error) || !host.create(o.pluginId, error)) return fail(error);
    if (!o.loadState.empty() && !host.loadState(state)) return fail("the plug-in refused the state " + o.loadState);
    for (const auto& [name, value] : o.params) {
        const clap_id id = host.findParam(name);
        if (id == CLAP_INVALID_ID) return fail("the plug-in has no parameter " + name);
        host.setParam(id, value);
    }
    if (!o.out.empty()) {
        const double seconds = o.seconds > 0.0 ? o.seconds : khost::endOf(plan.events) + 1.0;
        plan.frames = static_cast<std::uint64_t>(std::llround(seconds * plan.sampleRate));
        std::vector<float> left, right;
        if (!host.render(plan, left, right, error)) return fail(error);
        if (!khost::writeWav(o.out, left, right, static_cast<int>(plan.sampleRate), error)) return fail(error);
        double peak = 0.0, sum = 0.0;
        for (std::size_t i = 0; i < left.size(); ++i) {
            peak = std::max({peak, std::fabs(double(left[i])), std::fabs(double(right[i]))});
            sum += double(left[i]) * left[i] + double(right[i]) * right[i];
        }
        const double rms = left.empty() ? 0.0 : std::sqrt(sum / (2.0 * double(left.size())));
        std::cout << "wrote " << std::filesystem::absolute(o.out).string() << ": " << left.size() << " frames at "
                  << plan.sampleRate << " Hz, peak " << peak << " (" << dbText(peak) << "), RMS " << rms << " ("
                  << dbText(rms) << ")\n";
    }
    if (!o.saveState.empty()) {
        if (!host.saveState(state)) return fail("the plug-in could not save its state");
        if (!writeFileSafely(o.saveState, state)) return fail("cannot write state " + o.saveState);
    }
    if (o.verbose)
        for (const std::string& line : host.logLines()) std::cerr << line << "\n";
    const int misbehaviour = host.misbehaviourCount();
    host.unload();
    if (o.strict && misbehaviour > 0) return fail(std::to_string(misbehaviour) + " misbehaviour line(s) logged");
    return 0;
}
