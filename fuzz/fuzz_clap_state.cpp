// The CLAP state a host hands back ("#pgm=" line, then the preset text) into one live plug-in
// instance, through clap_entry and the state extension: any bytes load or are refused, never crash.
#include "plugin/clap/AM_CLAP_Entry.h"
#include "sdk/clap/clap.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

const void* noExtension(const clap_host_t*, const char*) {
    return nullptr;
}
void nothing(const clap_host_t*) {}

struct Input {
    const std::uint8_t* data;
    std::size_t size, at;
};

std::int64_t readInput(const clap_istream_t* s, void* buffer, std::uint64_t size) {
    auto* in = static_cast<Input*>(s->ctx);
    // Uneven pieces, as hosts hand them out.
    std::size_t n = in->size - in->at;
    if (n > size) n = static_cast<std::size_t>(size);
    if (n > 1000) n = 1000;
    std::memcpy(buffer, in->data + in->at, n);
    in->at += n;
    return static_cast<std::int64_t>(n);
}

const clap_plugin_t* instance() {
    static clap_host_t host = [] {
        clap_host_t h{};
        h.clap_version = {1, 1, 1};
        h.name = "fuzz";
        h.version = "1";
        h.get_extension = &noExtension;
        h.request_restart = h.request_process = h.request_callback = &nothing;
        return h;
    }();
    static const clap_plugin_t* plugin = [] {
        clap_entry.init("/fuzz/Korvane.clap");
        const auto* f =
            static_cast<const clap_plugin_factory_t*>(clap_entry.get_factory(CLAP_PLUGIN_FACTORY_ID));
        const clap_plugin_t* p = f->create_plugin(f, &host, "com.tavr.Korvane");
        p->init(p);
        return p;
    }();
    return plugin;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const clap_plugin_t* plugin = instance();
    const auto* state =
        static_cast<const clap_plugin_state_t*>(plugin->get_extension(plugin, CLAP_EXT_STATE));
    Input in{data, size, 0};
    const clap_istream_t stream{&in, &readInput};
    state->load(plugin, &stream);
    return 0;
}
