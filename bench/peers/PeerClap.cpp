// Korvane's row of the side-by-side benchmark: the plug-in through clap_entry, run by the
// command-line host's CLAP host (the same thread roles a real host gives it).
#include "PeerHosts.h"

#include "ClapHost.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>

namespace peers {

namespace {

// "NAME=VALUE, NAME=VALUE": the name may hold '=', the last one splits.
bool applyParams(khost::ClapHost& host, const std::string& list, std::string& error) {
    std::stringstream in(list);
    std::string one;
    while (std::getline(in, one, ',')) {
        const auto first = one.find_first_not_of(" \t\n");
        // An entry of blanks only, such as the one after a trailing comma, is skipped and is not
        // an error.
        if (first == std::string::npos) continue;
        one = one.substr(first, one.find_last_not_of(" \t\n") + 1 - first);
        const auto eq = one.rfind('=');
        if (eq == std::string::npos || eq == 0) {
            error = "a parameter setting must be NAME=VALUE, not " + one;
            return false;
        }
        std::string name = one.substr(0, eq);
        // "Cut = 5" leaves "Cut " before the sign, so trailing spaces are dropped here; strtod
        // skips those in front of the number itself.
        while (!name.empty() && name.back() == ' ')
            name.pop_back();
        const clap_id id = host.findParam(name);
        char* end = nullptr;
        const double value = std::strtod(one.c_str() + eq + 1, &end);
        // When no number can be read, strtod leaves end at the start of the value text. The tests
        // run left to right, so setParam is reached only with a known id and a parsed value.
        // Settings made earlier in the list stay in place on failure.
        if (id == CLAP_INVALID_ID || end == one.c_str() + eq + 1 || !host.setParam(id, value)) {
            error = "the parameter setting " + one + " could not be made";
            return false;
        }
    }
    return true;
}

} // namespace

// The state is loaded before the parameters are applied, so named settings override what the state
// holds. A failing step returns early with the reason in r.error.
Result runClap(const std::string& file, const std::string& params, const std::string& stateFile,
               const Run& run) {
    Result r;
    khost::ClapHost host("korvane-peer-bench");
    if (!host.load(file, r.error) || !host.create("", r.error)) return r;
    if (!stateFile.empty()) {
        std::ifstream in(stateFile, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A file that did not open has failbit set but not eofbit, so it is caught here; an empty
        // file is caught by the next test.
        if (!in.good() && !in.eof()) {
            r.error = "cannot read " + stateFile;
            return r;
        }
        if (bytes.empty() || !host.loadState(bytes)) {
            r.error = "the state " + stateFile + " did not load";
            return r;
        }
    }
    if (!applyParams(host, params, r.error)) return r;
    khost::RenderPlan plan;
    plan.sampleRate = run.sampleRate;
    plan.blockFrames = run.blockFrames;
    plan.frames = static_cast<std::uint64_t>(std::llround(run.seconds * run.sampleRate));
    for (int key : run.keys) {
        khost::NoteEvent e;
        e.key = static_cast<std::int16_t>(key);
        // CLAP velocities run from 0 to 1. This is MIDI velocity 100, about 0.787, the same
        // strength runDssi sends.
        e.velocity = 100.0 / 127.0;
        plan.events.push_back(e);
    }
    std::vector<float> left, right;
    if (!host.render(plan, left, right, r.error)) return r;
    for (std::size_t i = 0; i < left.size(); ++i)
        r.peak = std::max(
            {r.peak, static_cast<double>(std::fabs(left[i])), static_cast<double>(std::fabs(right[i]))});
    r.processCpuSeconds = host.processCpuSeconds();
    // Uses the rounded frame count, so the length matches what was asked of render.
    r.audioSeconds = static_cast<double>(plan.frames) / run.sampleRate;
    host.unload();
    return r;
}

} // namespace peers
