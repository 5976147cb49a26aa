// The plug-in as a host runs it: 512-frame blocks at 48 kHz through clap_entry, the default patch,
// with 0, 1, 8 and 64 held notes, in ns per frame. The host here is minimal (no thread check, so
// every thread counts as right); the notes go in with the first block and stay held.
#include "plugin/clap/AM_CLAP_Entry.h"
#include "sdk/clap/clap.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

const void* noExtension(const clap_host_t*, const char*) { return nullptr; }
void nothing(const clap_host_t*) {}

struct NoteList {
    std::vector<clap_event_note_t> notes;
    clap_input_events_t record{this,
                               [](const clap_input_events_t* l) {
                                   return static_cast<std::uint32_t>(static_cast<NoteList*>(l->ctx)->notes.size());
                               },
                               [](const clap_input_events_t* l, std::uint32_t i) -> const clap_event_header_t* {
                                   return &static_cast<NoteList*>(l->ctx)->notes[i].header;
                               }};
};

bool dropOutput(const clap_output_events_t*, const clap_event_header_t*) { return true; }

void BM_ClapBlock512(benchmark::State& state) {
    const int held = static_cast<int>(state.range(0));
    clap_host_t host{};
    host.clap_version = {1, 1, 1};
    host.name = "bench";
    host.version = "1";
    host.get_extension = &noExtension;
    host.request_restart = host.request_process = host.request_callback = &nothing;
    clap_entry.init("/bench/Korvane.clap");
    const auto* factory = static_cast<const clap_plugin_factory_t*>(clap_entry.get_factory(CLAP_PLUGIN_FACTORY_ID));
    const clap_plugin_t* plugin = factory->create_plugin(factory, &host, "com.tavr.Korvane");
    plugin->init(plugin);
    plugin->activate(plugin, 48000.0, 1, 512);
    plugin->start_processing(plugin);

    std::vector<float> left(512), right(512);
    float* channels[2] = {left.data(), right.data()};
    clap_audio_buffer_t output{channels, nullptr, 2, 0, 0};
    NoteList first, none;
    for (int n = 0; n < held; ++n) {
        clap_event_note_t e;
        std::memset(&e, 0, sizeof e);
        e.header = {sizeof e, static_cast<std::uint32_t>(n % 512), CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_NOTE_ON, 0};
        e.note_id = -1;
        e.channel = static_cast<std::int16_t>(n / 64);
        e.key = static_cast<std::int16_t>(30 + n % 64);
        e.velocity = 0.8;
        first.notes.push_back(e);
    }
    clap_output_events_t out{nullptr, &dropOutput};
    clap_process_t p{};
    p.steady_time = -1;
    p.frames_count = 512;
    p.audio_outputs = &output;
    p.audio_outputs_count = 1;
    p.in_events = &first.record;
    p.out_events = &out;
    plugin->process(plugin, &p);
    p.in_events = &none.record;
    for (int warm = 0; warm < 20; ++warm) plugin->process(plugin, &p);
    for (auto _ : state) {
        plugin->process(plugin, &p);
        benchmark::DoNotOptimize(left.data());
    }
    state.counters["sec_per_frame"] = benchmark::Counter(512.0, benchmark::Counter::kIsIterationInvariantRate |
                                                               benchmark::Counter::kInvert);
    // One core's share per voice: (time per frame x 48000 frames per second) / voices.
    plugin->stop_processing(plugin);
    plugin->deactivate(plugin);
    plugin->destroy(plugin);
    clap_entry.deinit();
}

} // namespace

BENCHMARK(BM_ClapBlock512)->Arg(0)->Arg(1)->Arg(8)->Arg(64)->Unit(benchmark::kMicrosecond);
