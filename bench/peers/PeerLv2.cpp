// The LV2 host of the side-by-side benchmark (synthv1, zynaddsubfx) through lilv: URID map,
// options and bounded block length offered, a worker run between blocks as a host's worker
// thread would, control inputs at their defaults, the notes as MIDI atoms in the first block.
#include "PeerHosts.h"

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/midi/midi.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace peers {

namespace {

// Gives each distinct URI a small integer that stays fixed for the whole run. Host and plug-in
// share one map, so an event type the host writes compares equal to the id the plug-in asked for.
struct UridMap {
    std::map<std::string, LV2_URID> ids;
    // Index equals id. Slot 0 is filled from the start because LV2 reserves URID 0 for "no id", so
    // the first URI mapped gets 1.
    std::vector<std::string> uris{""};
    static LV2_URID map(LV2_URID_Map_Handle h, const char* uri) {
        auto& self = *static_cast<UridMap*>(h);
        // The candidate id is the next free index, and emplace keeps the old entry if the URI is
        // known: mapping A, B, A returns 1, 2, 1, and uris grows only for the first two. The map
        // and the vector must grow together or unmap would return the wrong string.
        const auto [it, fresh] = self.ids.emplace(uri, static_cast<LV2_URID>(self.uris.size()));
        if (fresh) self.uris.emplace_back(uri);
        return it->second;
    }
    static const char* unmap(LV2_URID_Unmap_Handle h, LV2_URID id) {
        auto& self = *static_cast<UridMap*>(h);
        return id < self.uris.size() ? self.uris[id].c_str() : nullptr;
    }
};

// Work scheduled in a block runs after it, its responses before the next one.
struct Worker {
    // Stays null for a plug-in without the worker extension; runJobs and deliver then do nothing.
    const LV2_Worker_Interface* iface = nullptr;
    LV2_Handle handle = nullptr;
    std::vector<std::vector<char>> jobs, responses;
    static LV2_Worker_Status schedule(LV2_Worker_Schedule_Handle h, uint32_t size, const void* data) {
        auto& self = *static_cast<Worker*>(h);
        // The bytes are copied because the plug-in's data need only last for the duration of this
        // call, while the job runs later.
        self.jobs.emplace_back(static_cast<const char*>(data), static_cast<const char*>(data) + size);
        return LV2_WORKER_SUCCESS;
    }
    static LV2_Worker_Status respond(LV2_Worker_Respond_Handle h, uint32_t size, const void* data) {
        auto& self = *static_cast<Worker*>(h);
        self.responses.emplace_back(static_cast<const char*>(data), static_cast<const char*>(data) + size);
        return LV2_WORKER_SUCCESS;
    }
    // Hands each queued job to the plug-in's work function, which answers through respond; the
    // answers wait in responses until deliver.
    void runJobs() {
        if (iface == nullptr || iface->work == nullptr) return;
        std::vector<std::vector<char>> now;
        // Swapping the queue out first means a job scheduled while these run lands in the empty
        // jobs vector and waits for the next call, instead of invalidating the loop.
        now.swap(jobs);
        for (auto& j : now)
            iface->work(handle, &respond, this, static_cast<uint32_t>(j.size()), j.data());
    }
    void deliver() {
        if (iface == nullptr) return;
        std::vector<std::vector<char>> now;
        now.swap(responses);
        if (iface->work_response != nullptr)
            for (auto& r : now)
                iface->work_response(handle, static_cast<uint32_t>(r.size()), r.data());
        // Called on every delivery, also when there was no response to pass on.
        if (iface->end_run != nullptr) iface->end_run(handle);
    }
};

// Bytes per atom port, header included. The same figure is offered to the plug-in as the sequence
// size option.
constexpr std::size_t kAtomCapacity = 65536;

struct AtomBuffer {
    // Held as 64-bit words (65536 / 8 = 8192) because LV2 atoms need 8-byte alignment.
    std::vector<std::uint64_t> storage = std::vector<std::uint64_t>(kAtomCapacity / 8);
    LV2_Atom_Sequence* seq() { return reinterpret_cast<LV2_Atom_Sequence*>(storage.data()); }
    void clearInput(LV2_URID sequence) {
        // An atom's size leaves out its own 8-byte header, so an empty sequence has the size of
        // its body (unit and pad), not 0. Unit 0 means time stamps in frames.
        seq()->atom.size = sizeof(LV2_Atom_Sequence_Body);
        seq()->atom.type = sequence;
        seq()->body.unit = 0;
        seq()->body.pad = 0;
    }
    void clearOutput(LV2_URID chunk) {
        // Before a run, an output atom's size tells the plug-in how much room it has: 65536 - 8 =
        // 65528 bytes. The plug-in overwrites this with what it wrote, so it must be set again
        // before each block.
        seq()->atom.size = static_cast<uint32_t>(kAtomCapacity - sizeof(LV2_Atom));
        seq()->atom.type = chunk;
    }
    // Appends one three-byte message at frame 0; clearInput must have made the buffer a valid
    // sequence first.
    void addMidi(LV2_URID midiEvent, std::uint8_t status, std::uint8_t key, std::uint8_t velocity) {
        struct {
            LV2_Atom_Event event;
            std::uint8_t msg[3];
        } e{};
        e.event.time.frames = 0;
        e.event.body.size = 3;
        e.event.body.type = midiEvent;
        e.msg[0] = status;
        e.msg[1] = key;
        e.msg[2] = velocity;
        LV2_Atom_Event* end = lv2_atom_sequence_end(&seq()->body, seq()->atom.size);
        std::memcpy(end, &e, sizeof(LV2_Atom_Event) + 3);
        // Events start on 8-byte boundaries, so the size grows by the padded length: 16 + 3 = 19
        // bytes become 24. After one note the size is 8 + 24 = 32, after sixteen it is 392.
        seq()->atom.size += lv2_atom_pad_size(static_cast<uint32_t>(sizeof(LV2_Atom_Event) + 3));
    }
};

} // namespace

// Instantiates the plug-in, connects every port, then runs fixed blocks and adds up their CPU
// time. Expects run.blockFrames above 0, as the block count divides by it.
Result runLv2(const std::string& uri, const Run& run) {
    Result r;
    LilvWorld* world = lilv_world_new();
    lilv_world_load_all(world);
    LilvNode* uriNode = lilv_new_uri(world, uri.c_str());
    const LilvPlugin* plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), uriNode);
    lilv_node_free(uriNode);
    if (plugin == nullptr) {
        r.error = "no LV2 plug-in " + uri + " is installed";
        lilv_world_free(world);
        return r;
    }
    UridMap urids;
    LV2_URID_Map map{&urids, &UridMap::map};
    LV2_URID_Unmap unmap{&urids, &UridMap::unmap};
    const LV2_URID atomInt = UridMap::map(&urids, LV2_ATOM__Int),
                   atomFloat = UridMap::map(&urids, LV2_ATOM__Float);
    const auto block = static_cast<std::int32_t>(run.blockFrames);
    const float rate = static_cast<float>(run.sampleRate);
    const std::int32_t sequenceSize = static_cast<std::int32_t>(kAtomCapacity);
    // Minimum, maximum and nominal length are all the one block size, since every run call uses
    // it. Options hold pointers to their values, so block, rate and sequenceSize must outlive the
    // instance; the zeroed entry ends the list.
    const LV2_Options_Option options[] = {
        {LV2_OPTIONS_INSTANCE, 0, UridMap::map(&urids, LV2_BUF_SIZE__minBlockLength), sizeof(std::int32_t),
         atomInt, &block},
        {LV2_OPTIONS_INSTANCE, 0, UridMap::map(&urids, LV2_BUF_SIZE__maxBlockLength), sizeof(std::int32_t),
         atomInt, &block},
        {LV2_OPTIONS_INSTANCE, 0, UridMap::map(&urids, LV2_BUF_SIZE__nominalBlockLength),
         sizeof(std::int32_t), atomInt, &block},
        {LV2_OPTIONS_INSTANCE, 0, UridMap::map(&urids, LV2_BUF_SIZE__sequenceSize), sizeof(std::int32_t),
         atomInt, &sequenceSize},
        {LV2_OPTIONS_INSTANCE, 0, UridMap::map(&urids, "http://lv2plug.in/ns/ext/parameters#sampleRate"),
         sizeof(float), atomFloat, &rate},
        {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr},
    };
    Worker worker;
    LV2_Worker_Schedule schedule{&worker, &Worker::schedule};
    const LV2_Feature mapFeature{LV2_URID__map, &map}, unmapFeature{LV2_URID__unmap, &unmap};
    const LV2_Feature optionsFeature{LV2_OPTIONS__options, const_cast<LV2_Options_Option*>(options)};
    const LV2_Feature bounded{LV2_BUF_SIZE__boundedBlockLength, nullptr},
        fixed{LV2_BUF_SIZE__fixedBlockLength, nullptr};
    const LV2_Feature scheduleFeature{LV2_WORKER__schedule, &schedule};
    const LV2_Feature* features[] = {&mapFeature, &unmapFeature,    &optionsFeature, &bounded,
                                     &fixed,      &scheduleFeature, nullptr};
    LilvInstance* instance = lilv_plugin_instantiate(plugin, run.sampleRate, features);
    if (instance == nullptr) {
        r.error = "the LV2 plug-in " + uri + " did not instantiate";
        lilv_world_free(world);
        return r;
    }
    // The schedule feature has to be passed to instantiation, before a handle exists, so the
    // worker is completed only here.
    worker.handle = lilv_instance_get_handle(instance);
    worker.iface = static_cast<const LV2_Worker_Interface*>(
        lilv_instance_get_extension_data(instance, LV2_WORKER__interface));

    LilvNode* audioClass = lilv_new_uri(world, LV2_CORE__AudioPort);
    LilvNode* controlClass = lilv_new_uri(world, LV2_CORE__ControlPort);
    LilvNode* atomClass = lilv_new_uri(world, LV2_ATOM__AtomPort);
    LilvNode* inputClass = lilv_new_uri(world, LV2_CORE__InputPort);
    const std::uint32_t ports = lilv_plugin_get_num_ports(plugin);
    std::vector<float> mins(ports), maxs(ports), defaults(ports);
    lilv_plugin_get_port_ranges_float(plugin, mins.data(), maxs.data(), defaults.data());
    // Sized once and never resized: the plug-in keeps the addresses given to it when ports are
    // connected. The same holds for audio and atoms.
    std::vector<float> controls(ports, 0.0f);
    std::vector<std::vector<float>> audio(ports);
    std::vector<std::unique_ptr<AtomBuffer>> atoms(ports);
    std::vector<std::uint32_t> audioOutputs, atomInputs, atomOutputs;
    const LV2_URID sequence = UridMap::map(&urids, LV2_ATOM__Sequence),
                   chunk = UridMap::map(&urids, LV2_ATOM__Chunk);
    const LV2_URID midiEvent = UridMap::map(&urids, LV2_MIDI__MidiEvent);
    for (std::uint32_t p = 0; p < ports; ++p) {
        const LilvPort* port = lilv_plugin_get_port_by_index(plugin, p);
        const bool input = lilv_port_is_a(plugin, port, inputClass);
        if (lilv_port_is_a(plugin, port, audioClass)) {
            audio[p].assign(run.blockFrames, 0.0f);
            lilv_instance_connect_port(instance, p, audio[p].data());
            if (!input) audioOutputs.push_back(p);
        } else if (lilv_port_is_a(plugin, port, controlClass)) {
            // lilv reports a missing value as NaN, so the fallback goes from default to minimum to
            // 0.
            controls[p] = std::isnan(defaults[p]) ? (std::isnan(mins[p]) ? 0.0f : mins[p]) : defaults[p];
            lilv_instance_connect_port(instance, p, &controls[p]);
        } else if (lilv_port_is_a(plugin, port, atomClass)) {
            atoms[p] = std::make_unique<AtomBuffer>();
            lilv_instance_connect_port(instance, p, atoms[p]->seq());
            (input ? atomInputs : atomOutputs).push_back(p);
        } else {
            audio[p].assign(run.blockFrames, 0.0f); // CV and anything else: a silent buffer
            lilv_instance_connect_port(instance, p, audio[p].data());
        }
    }
    lilv_node_free(audioClass);
    lilv_node_free(controlClass);
    lilv_node_free(atomClass);
    lilv_node_free(inputClass);
    // No early return: the error keeps the block loop from running, and the teardown below still
    // happens.
    if (atomInputs.empty() && !run.keys.empty()) r.error = "the LV2 plug-in " + uri + " takes no MIDI";

    lilv_instance_activate(instance);
    // Rounded to whole blocks: 5 s at 48 kHz in blocks of 256 is 937.5, so 938 blocks run.
    const auto blocks = static_cast<std::uint64_t>(
        std::llround(run.seconds * run.sampleRate / static_cast<double>(run.blockFrames)));
    for (std::uint64_t b = 0; b < blocks && r.error.empty(); ++b) {
        for (std::uint32_t p : atomInputs) {
            // Emptied before every block, otherwise the note-ons of block 0 would be sent again.
            // No note-off follows, which keeps the notes held.
            atoms[p]->clearInput(sequence);
            if (b == 0)
                for (int key : run.keys)
                    atoms[p]->addMidi(midiEvent, LV2_MIDI_MSG_NOTE_ON, static_cast<std::uint8_t>(key), 100);
        }
        for (std::uint32_t p : atomOutputs)
            atoms[p]->clearOutput(chunk);
        // Only the plug-in's own work lies between the two clock reads, including its worker jobs
        // and responses; preparing atoms and scanning for the peak stay outside.
        const double before = processCpuNow();
        worker.deliver();
        lilv_instance_run(instance, run.blockFrames);
        worker.runJobs();
        r.processCpuSeconds += processCpuNow() - before;
        for (std::uint32_t p : audioOutputs)
            for (float x : audio[p])
                r.peak = std::max(r.peak, static_cast<double>(std::fabs(x)));
    }
    // Taken from the frames really rendered, not from run.seconds: 938 * 256 / 48000 is about
    // 5.003 s, which keeps CPU time and audio time in step.
    r.audioSeconds = static_cast<double>(blocks * run.blockFrames) / run.sampleRate;
    // The instance goes before the world that holds its plug-in's data.
    lilv_instance_deactivate(instance);
    lilv_instance_free(instance);
    lilv_world_free(world);
    return r;
}

} // namespace peers
