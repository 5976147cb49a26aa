// The event queue of one process call: the engine hands it each chunk's span of frames while it
// renders, and the queue applies the host's input events of that span, in the host's order.
#pragma once

#include "engine/AM_MidiQueue.h"
#include "plugin/clap/AM_CLAP_Plugin.h"

#include <cstdint>

class AM_CLAP_Plugin::EventQueue : public AM_MidiDispatchListener {
public:
    explicit EventQueue(AM_CLAP_Plugin& plugin_) : plugin(plugin_) {}
    void begin(const clap_input_events_t* in_, const clap_output_events_t* out_, std::uint32_t frames_) {
        in = in_;
        out = out_;
        frames = frames_;
        handled = 0;
        total = in != nullptr && in->size != nullptr ? in->size(in) : 0;
        renderedEnd = 0;
        delay = 0;
    }
    // Audio thread, while the engine renders: the events that fall before end on the rendered
    // timeline (a host frame t falls on t + delay).
    void midiDispatched(std::uint32_t start, std::uint32_t end, std::uint32_t delay,
                        std::int32_t eventCount) override;
    bool quietUntil(std::uint32_t end) const override;
    // The events left after the block (blocks shorter than a chunk render none), kept by the engine
    // for its next block at their place on the rendered timeline, in the host's order; a time past
    // the block counts as its last frame. After a block of no frames, at the next block's start.
    void applyRest(bool afterBlock);
    void end() {
        in = nullptr;
        out = nullptr;
        total = handled = 0;
    }

private:
    // The next event at offset frames into the chunk or block it is applied in.
    void applyOne(std::int32_t offset);
    // Where a host frame falls on the rendered timeline.
    std::uint32_t rendered(std::uint32_t time) const { return AM_MidiQueue::delayedTime(time, delay); }

    AM_CLAP_Plugin& plugin;
    const clap_input_events_t* in = nullptr;
    const clap_output_events_t* out = nullptr;
    std::uint32_t handled = 0, total = 0;
    std::uint32_t frames = 0;      // of the host's block
    std::uint32_t renderedEnd = 0; // where the engine's rendering of this block ended so far
    std::uint32_t delay = 0;
};
