// What loading the plug-in costs a host's scan: from dlopen of the file to clap_entry->init
// returning, in a fresh process each time (its shared libraries not yet mapped: "cold", though the
// files sit in the page cache), and again in a process that already holds it ("warm"), with the
// number of shared libraries the load brought in.
#include "sdk/clap/clap.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <dlfcn.h>
#include <fstream>
#include <set>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const char* const kPlugin = KORVANE_PLUGIN_FILE;

std::set<std::string> mappedLibraries() {
    std::set<std::string> found;
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        const auto slash = line.find('/');
        if (slash != std::string::npos && line.find(".so", slash) != std::string::npos)
            found.insert(line.substr(slash));
    }
    return found;
}

// Seconds from dlopen to init's return; libraries: how many the load added. Negative on failure.
double loadOnce(bool keep, int* libraries) {
    const std::set<std::string> before = libraries != nullptr ? mappedLibraries() : std::set<std::string>();
    const auto start = std::chrono::steady_clock::now();
    void* library = dlopen(kPlugin, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return -1.0;
    const auto* entry = static_cast<const clap_plugin_entry_t*>(dlsym(library, "clap_entry"));
    if (entry == nullptr || !entry->init(kPlugin)) return -1.0;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (libraries != nullptr) {
        int added = 0;
        for (const std::string& l : mappedLibraries())
            added += before.count(l) == 0;
        *libraries = added;
    }
    entry->deinit();
    if (!keep) dlclose(library);
    return seconds;
}

void BM_LoadCold(benchmark::State& state) {
    int libraries = 0;
    for (auto _ : state) {
        int pipeEnds[2];
        if (pipe(pipeEnds) != 0) {
            state.SkipWithError("pipe");
            break;
        }
        const pid_t child = fork();
        if (child == 0) {
            struct {
                double seconds;
                int libraries;
            } result{};
            result.seconds = loadOnce(false, &result.libraries);
            const ssize_t written = write(pipeEnds[1], &result, sizeof result);
            _exit(written == sizeof result ? 0 : 1);
        }
        close(pipeEnds[1]);
        struct {
            double seconds;
            int libraries;
        } result{};
        const ssize_t got = read(pipeEnds[0], &result, sizeof result);
        close(pipeEnds[0]);
        waitpid(child, nullptr, 0);
        if (got != sizeof result || result.seconds < 0.0) {
            state.SkipWithError("the plug-in did not load");
            break;
        }
        state.SetIterationTime(result.seconds);
        libraries = result.libraries;
    }
    state.counters["libraries"] = libraries;
}
BENCHMARK(BM_LoadCold)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_LoadWarm(benchmark::State& state) {
    void* held = dlopen(kPlugin, RTLD_NOW | RTLD_LOCAL); // keeps the libraries mapped
    if (held == nullptr) {
        state.SkipWithError("the plug-in did not load");
        return;
    }
    for (auto _ : state) {
        const double seconds = loadOnce(false, nullptr);
        if (seconds < 0.0) {
            state.SkipWithError("the plug-in did not load");
            break;
        }
        state.SetIterationTime(seconds);
    }
    dlclose(held);
}
BENCHMARK(BM_LoadWarm)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

} // namespace
