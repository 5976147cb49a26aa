// The event queue of one process call: the engine hands it each chunk's span of frames while it
// renders, and the queue applies the host's input events of that span, in the host's order.
#pragma once

#include "engine/AM_MidiQueue.h"
#include "plugin/clap/AM_CLAP_Plugin.h"

#include <cstdint>

class AM_CLAP_Plugin::EventQueue : public AM_MidiDispatchListener {
public:
    explicit EventQueue(AM_CLAP_Plugin& plugin_) : plugin(plugin_) {}
    void begin(const clap_input_events_t* in_, const clap_output_events_t* out_) {
        in = in_;
        out = out_;
        handled = 0;
        total = in != nullptr && in->size != nullptr ? in->size(in) : 0;
        lastTime = 0;
    }
    // Audio thread, while the engine renders: the events before end.
    void midiDispatched(std::uint32_t start, std::uint32_t end, std::int32_t eventCount) override;
    // The events left after the block (blocks shorter than a chunk render none): applied at the
    // start of the next chunk.
    void applyRest();
    void end() {
        in = nullptr;
        out = nullptr;
        total = handled = 0;
    }

private:
    void applyOne(std::uint32_t chunkStart);

    AM_CLAP_Plugin& plugin;
    const clap_input_events_t* in = nullptr;
    const clap_output_events_t* out = nullptr;
    std::uint32_t handled = 0, total = 0;
    std::uint32_t lastTime = 0;
};
