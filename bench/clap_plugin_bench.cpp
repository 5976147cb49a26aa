// The plug-in as a host runs it, through clap_entry with the default patch. The host here is
// minimal (no thread check, so every thread counts as right); the notes go in with the first block
// and stay held.
//
// BM_ClapBlock512: 512-frame blocks at 48 kHz with 0, 1, 8 and 64 held notes, in ns per frame (the
// patch's own "Voices": 8 and 64 notes both play its 6 voices).
//
// BM_ClapVoiceCost: what a voice costs the host, "Voices" at 16, the patch's own Quality, 48 kHz,
// blocks of 256 frames, 0, 1 and 16 notes held (keys 36 + 7v mod 60), CPU time of the process
// calls over the audio time they render. core_percent is the instance's share of one core,
// core_percent_per_voice and ns_per_voice_sample that share divided by the notes held (so the
// 16-note row counts the instance's own overhead in each voice, as a host timing the process
// does). The figures are rates over CPU time, inverted: the "s" the report shows after them
// means nothing. "MultiCore" stays off: one thread does all the work. The block:256 rows are the
// comparison with the peers; block:32 shows what the per-chunk set-up costs in short host blocks.
// ("MultiCore" is no host parameter: bench/voice_cluster_bench times the hand-over to workers.)
#include "plugin/clap/AM_CLAP_Entry.h"
#include "sdk/clap/clap.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

const void* noExtension(const clap_host_t*, const char*) {
    return nullptr;
}
void nothing(const clap_host_t*) {}
bool dropOutput(const clap_output_events_t*, const clap_event_header_t*) {
    return true;
}

struct EventList {
    std::vector<const clap_event_header_t*> events;
    clap_input_events_t record{
        this,
        [](const clap_input_events_t* l) {
            return static_cast<std::uint32_t>(static_cast<EventList*>(l->ctx)->events.size());
        },
        [](const clap_input_events_t* l, std::uint32_t i) -> const clap_event_header_t* {
            return static_cast<EventList*>(l->ctx)->events[i];
        }};
};

// One instance from creation to destruction; settings (parameter events) flushed before activation.
struct BenchPlugin {
    BenchPlugin() {
        host.clap_version = {1, 1, 1};
        host.name = "bench";
        host.version = "1";
        host.get_extension = &noExtension;
        host.request_restart = host.request_process = host.request_callback = &nothing;
        clap_entry.init("/bench/Korvane.clap");
        const auto* factory =
            static_cast<const clap_plugin_factory_t*>(clap_entry.get_factory(CLAP_PLUGIN_FACTORY_ID));
        plugin = factory->create_plugin(factory, &host, "com.tavr.Korvane");
        plugin->init(plugin);
        params = static_cast<const clap_plugin_params_t*>(plugin->get_extension(plugin, CLAP_EXT_PARAMS));
    }
    ~BenchPlugin() {
        if (active) {
            plugin->stop_processing(plugin);
            plugin->deactivate(plugin);
        }
        plugin->destroy(plugin);
        clap_entry.deinit();
    }
    BenchPlugin(const BenchPlugin&) = delete;
    BenchPlugin& operator=(const BenchPlugin&) = delete;

    // The id of the parameter called name, or CLAP_INVALID_ID.
    clap_id find(const char* name) const {
        for (std::uint32_t i = 0, n = params ? params->count(plugin) : 0; i < n; ++i) {
            clap_param_info_t info{};
            if (params->get_info(plugin, i, &info) && std::strcmp(info.name, name) == 0) return info.id;
        }
        return CLAP_INVALID_ID;
    }
    void set(clap_id id, double value) {
        clap_event_param_value_t e{};
        e.header = {sizeof e, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
        e.param_id = id;
        e.note_id = -1;
        e.port_index = e.channel = e.key = -1;
        e.value = value;
        EventList list;
        list.events.push_back(&e.header);
        params->flush(plugin, &list.record, &out);
    }
    // Activates for blocks of frames, sends the notes with the first block, then warms up.
    void start(std::uint32_t frames, const std::vector<clap_event_note_t>& notes, int warmBlocks) {
        plugin->activate(plugin, 48000.0, 1, frames);
        plugin->start_processing(plugin);
        active = true;
        left.assign(frames, 0.0f);
        right.assign(frames, 0.0f);
        channels[0] = left.data();
        channels[1] = right.data();
        EventList first;
        for (const clap_event_note_t& n : notes)
            first.events.push_back(&n.header);
        p.steady_time = -1;
        p.frames_count = frames;
        p.audio_outputs = &output;
        p.audio_outputs_count = 1;
        p.in_events = &first.record;
        p.out_events = &out;
        plugin->process(plugin, &p);
        p.in_events = &none.record;
        for (int warm = 0; warm < warmBlocks; ++warm) {
            plugin->process(plugin, &p);
            for (float x : left)
                level += std::fabs(x);
        }
    }
    void block() {
        plugin->process(plugin, &p);
        benchmark::DoNotOptimize(left.data());
    }

    clap_host_t host{};
    const clap_plugin_t* plugin = nullptr;
    const clap_plugin_params_t* params = nullptr;
    bool active = false;
    std::vector<float> left, right;
    float* channels[2] = {nullptr, nullptr};
    clap_audio_buffer_t output{channels, nullptr, 2, 0, 0};
    clap_output_events_t out{nullptr, &dropOutput};
    EventList none;
    clap_process_t p{};
    double level = 0.0; // of the left output over the warm-up
};

clap_event_note_t noteOn(std::uint32_t time, int channel, int key) {
    clap_event_note_t e;
    std::memset(&e, 0, sizeof e);
    e.header = {sizeof e, time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_NOTE_ON, 0};
    e.note_id = -1;
    e.channel = static_cast<std::int16_t>(channel);
    e.key = static_cast<std::int16_t>(key);
    e.velocity = 0.8;
    return e;
}

void BM_ClapBlock512(benchmark::State& state) {
    const int held = static_cast<int>(state.range(0));
    BenchPlugin b;
    std::vector<clap_event_note_t> notes;
    for (int n = 0; n < held; ++n)
        notes.push_back(noteOn(static_cast<std::uint32_t>(n % 512), n / 64, 30 + n % 64));
    b.start(512, notes, 20);
    for (auto _ : state)
        b.block();
    state.counters["sec_per_frame"] = benchmark::Counter(
        512.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ClapVoiceCost(benchmark::State& state) {
    const int held = static_cast<int>(state.range(0));
    const auto kBlock = static_cast<std::uint32_t>(state.range(1));
    BenchPlugin b;
    const clap_id voices = b.find("VCC: Voices");
    if (voices == CLAP_INVALID_ID) {
        state.SkipWithError("no \"VCC: Voices\" parameter");
        return;
    }
    b.set(voices, 7.0); // "Voices" counts through a table: its last entry (7) is 16
    std::vector<clap_event_note_t> notes;
    for (int v = 0; v < held; ++v)
        notes.push_back(noteOn(0, 0, 36 + (7 * v) % 60));
    b.start(kBlock, notes,
            static_cast<int>(51200 / kBlock)); // past the attack: the voices hold their sustain
    if ((held > 0) != (b.level > 0.0)) state.SkipWithError("the notes held do not sound as expected");
    for (auto _ : state)
        b.block();
    const auto blocks = static_cast<double>(state.iterations());
    const double audioSeconds = blocks * kBlock / 48000.0;
    const auto kPerCpuSecondInverted = benchmark::Counter::kIsRate | benchmark::Counter::kInvert;
    state.counters["core_percent"] = benchmark::Counter(audioSeconds / 100.0, kPerCpuSecondInverted);
    if (held > 0) {
        state.counters["core_percent_per_voice"] =
            benchmark::Counter(audioSeconds * held / 100.0, kPerCpuSecondInverted);
        state.counters["ns_per_voice_sample"] =
            benchmark::Counter(blocks * kBlock * held / 1e9, kPerCpuSecondInverted);
    }
}

} // namespace

BENCHMARK(BM_ClapBlock512)->Arg(0)->Arg(1)->Arg(8)->Arg(64)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ClapVoiceCost)
    ->ArgNames({"held", "block"})
    ->Args({0, 256})
    ->Args({1, 256})
    ->Args({16, 256})
    ->Args({0, 32})
    ->Args({16, 32})
    ->Unit(benchmark::kMicrosecond);
