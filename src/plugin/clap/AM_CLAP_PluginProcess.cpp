// The CLAP plug-in's process call: timing, the host's events applied chunk by chunk through the
// event queue, the block, and what goes back to the host after it.
#include "engine/AM_CircuitContext.h"
#include "engine/AM_FloatingPointGuard.h"
#include "engine/AM_HostBlock.h"
#include "engine/AM_MidiEvent.h"
#include "engineroot/Korvane_AudioMan.h"
#include "foundation/AM_AudioThread.h"
#include "foundation/AM_Log.h"
#include "params/ParameterInfo.h"
#include "plugin/clap/AM_CLAP_Plugin.h"
#include "plugin/clap/AM_CLAP_PluginEvents.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// This tempo and bar length apply in a block whose host passes no transport at all; a transport
// with an unusable field keeps the earlier value instead.
constexpr double kDefaultTempo = 110.0;
constexpr float kDefaultQuartersPerBar = 4.0f;

double fromBeatTime(clap_beattime t) {
    return static_cast<double>(t) / static_cast<double>(CLAP_BEATTIME_FACTOR);
}

} // namespace

// ---------------------------------------------------------------- event queue

void AM_CLAP_Plugin::EventQueue::applyOne(std::int32_t offset) {
    // Advances past null and foreign events too, otherwise the loops that call this would stay on
    // the same event for good.
    const clap_event_header_t* e = in->get(in, handled);
    if (e != nullptr && e->space_id == CLAP_CORE_EVENT_SPACE_ID) plugin.handleInputEvent(e, out, offset);
    ++handled;
}

// Called for a chunk from start up to but not including end, and applies the events that fall into
// it. With a chunk of 32 to 64, an event that maps to 40 gets offset 8, and one at 64 waits for
// the next chunk. One at 20 is late: it is logged and applied at offset 0. A null event counts as
// lying at start, so it is consumed without its time being read.
void AM_CLAP_Plugin::EventQueue::midiDispatched(std::uint32_t start, std::uint32_t end, std::uint32_t delay_,
                                                std::int32_t) {
    delay = delay_;
    renderedEnd = end;
    while (in != nullptr && handled < total) {
        const clap_event_header_t* e = in->get(in, handled);
        const std::uint32_t at = e != nullptr ? rendered(e->time) : start;
        if (at >= end) break;
        if (at < start)
            AM_printMessage("AM_CLAP_Plugin::AM_CLAP_EventQueue: out of order event %d - %d",
                            static_cast<int>(handled), static_cast<int>(e->time));
        applyOne(at > start ? static_cast<std::int32_t>(at - start) : 0);
    }
}

// Looks at the next unhandled event without consuming it. A null event answers false, so the
// caller is not promised quiet on the strength of an entry that has no time.
bool AM_CLAP_Plugin::EventQueue::quietUntil(std::uint32_t end) const {
    if (in == nullptr || handled >= total) return true;
    const clap_event_header_t* e = in->get(in, handled);
    return e != nullptr && rendered(e->time) >= end;
}

// Hands over what no chunk picked up. Offsets count from the end of the rendered part, and at can
// only rise, which keeps the order. Take 64 frames with 48 rendered, and times that rendered()
// leaves unchanged: an event at 100 is cut to 63 and gets offset 15, and a following one at 50
// gets 15 as well. When nothing was rendered in this call, event times are ignored and the offset
// is 0.
void AM_CLAP_Plugin::EventQueue::applyRest(bool afterBlock) {
    // Without the listener the engine queues these.
    plugin.engine->setMidiDispatchListener(nullptr);
    plugin.engine->setMidiLateDelivery(afterBlock);
    // Kept events are sorted by time in the next block, which must not turn an off before its on:
    // a time past the block counts as its last frame, and no event goes before the one ahead of it.
    const std::uint32_t lastFrame = frames > 0 ? frames - 1 : 0;
    std::uint32_t at = renderedEnd;
    while (in != nullptr && handled < total) {
        const clap_event_header_t* e = in->get(in, handled);
        if (afterBlock && e != nullptr) at = std::max(at, rendered(std::min(e->time, lastFrame)));
        applyOne(static_cast<std::int32_t>(std::min<std::uint32_t>(at - renderedEnd, INT32_MAX)));
    }
    plugin.engine->setMidiLateDelivery(false);
}

// ---------------------------------------------------------------- process

clap_process_status AM_CLAP_Plugin::process(const clap_process_t* p) {
    // The order of the block matters. Timing comes first, then the editor's edits, then the queued
    // messages, so that the input events meet current state. The engine then renders in chunks and
    // calls the event queue as its listener, leftover events follow, and changes and ended notes
    // go back to the host last.
    AM_AudioThread::Scope audioThread;
    AM_FloatingPointGuard flushToZero; // events and parameter ramps are audio-thread arithmetic too
    if (!engine) {
        pluginMisbehaving("AM_CLAP_Plugin::process failed because AudioMan is NULL");
        return CLAP_PROCESS_ERROR;
    }
    if (engine->getCircuitContext() == nullptr) {
        pluginMisbehaving("AM_CLAP_Plugin::process failed because globals is NULL");
        return CLAP_PROCESS_ERROR;
    }
    // Null here stands for both a missing list and one that cannot be pushed to, so the senders
    // need a single test.
    outEvents = p->out_events != nullptr && p->out_events->try_push != nullptr ? p->out_events : nullptr;
    // Whatever is sent before the first input event is stamped with the start of the block.
    currentEventTime = 0;
    if (p->transport != nullptr)
        handleClapTimingEvent(*p->transport);
    else
        applyDefaultTiming();
    // Runs ahead of the input events so that guiHeld already knows a gesture begun since the last
    // block when host automation for that parameter arrives.
    updateGuiGestures(outEvents);
    HostMessage message;
    while (audioRing.pop(message))
        handleAudioMessage(message.kind, message.index);

    const bool hasEvents =
        p->in_events != nullptr && p->in_events->size != nullptr && p->in_events->get != nullptr;
    // The queue must be set up before it becomes the listener, because the engine calls it from
    // inside process(). Without usable input events it gets null and has nothing to apply.
    eventQueue->begin(hasEvents ? p->in_events : nullptr, outEvents, p->frames_count);
    engine->setMidiDispatchListener(eventQueue.get());
    if (p->frames_count > 0) {
        AM_HostBlock& io = engine->getHostBlock();
        // Clears the previous block's pointers, which belong to the host's earlier buffers.
        io.clear();
        io.frames = static_cast<std::int32_t>(p->frames_count);
        // A port the host left out, a null channel table or a null channel is no channel.
        auto channel = [](const clap_audio_buffer_t* ports, std::uint32_t count, std::uint32_t port,
                          std::uint32_t c) -> float* {
            if (ports == nullptr || port >= count) return nullptr;
            const clap_audio_buffer_t& b = ports[port];
            return b.data32 != nullptr && c < b.channel_count ? b.data32[c] : nullptr;
        };
        // Port 0 is the main input and port 1 the side chain. A mono port feeds its left channel
        // to both sides; a missing port leaves both null.
        for (std::uint32_t port = 0; port < 2; ++port) {
            const float* left = channel(p->audio_inputs, p->audio_inputs_count, port, 0);
            const float* right = channel(p->audio_inputs, p->audio_inputs_count, port, 1);
            const float** to = port == 0 ? io.inputs : io.sideChains;
            to[0] = left;
            to[1] = right != nullptr ? right : left;
        }
        // Unlike the inputs, a mono output is not doubled: the second pointer stays null.
        io.outputs[0] = channel(p->audio_outputs, p->audio_outputs_count, 0, 0);
        io.outputs[1] = channel(p->audio_outputs, p->audio_outputs_count, 0, 1);
        engine->process();
        eventQueue->applyRest(true);
        // The changes reported by sendBlockEnd are stamped with the last frame, in a block of 64
        // frames with 63. Input events have moved this time about, so it is set again here.
        currentEventTime = p->frames_count - 1;
        sendBlockEnd(p->frames_count);
    } else {
        // Nothing renders: the events still count, the queued changes wait for the next block.
        eventQueue->applyRest(false);
    }
    engine->setMidiDispatchListener(nullptr);
    eventQueue->end();
    engine->applyWaitingParameterSets(); // the sets made after the last chunk, or in a block of none
    outEvents = nullptr;
    return CLAP_PROCESS_CONTINUE;
}

// Needs at least one frame, as frames - 1 would wrap around at zero; process() calls it just for
// blocks that render.
void AM_CLAP_Plugin::sendBlockEnd(std::uint32_t frames) {
    const std::uint32_t time = frames - 1;
    if (outEvents != nullptr) {
        for (std::int32_t n = 0; n < changes.size(); ++n) {
            const std::int32_t index = changes.indexAt(n);
            const ParameterInfo* info = engine->getParameterInfo(index, false);
            // Changes to parameters that are not automatable are kept from the host, as in
            // updateGuiGestures.
            if (info == nullptr || !(info->flags & AM_ParamFlag::kAutomatable)) continue;
            sendParameterValue(outEvents, CLAP_EVENT_PARAM_VALUE, 0, index, changes.valueAt(n));
        }
        for (std::int32_t n = 0; n < endedNotes.size(); ++n) {
            clap_event_note_t e{};
            e.header.size = sizeof e;
            e.header.time = time;
            e.header.space_id = CLAP_CORE_EVENT_SPACE_ID;
            e.header.type = CLAP_EVENT_NOTE_END;
            e.header.flags = 0;
            // -1 means the note id is unspecified, so the host matches the ended note by port,
            // channel and key.
            e.note_id = -1;
            e.port_index = 0;
            e.channel = static_cast<std::int16_t>(endedNotes.channelAt(n));
            e.key = static_cast<std::int16_t>(endedNotes.keyAt(n));
            e.velocity = 0.0;
            AM_printMessage("CLAP_EVENT_NOTE_END %M %d", endedNotes.keyAt(n), endedNotes.channelAt(n));
            outEvents->try_push(outEvents, &e.header);
        }
    }
    // Cleared even when the host takes no events, otherwise the lists would carry old entries into
    // the next block.
    changes.clear();
    endedNotes.clear();
}

// Pushes one parameter event, stamped with currentEventTime, so the caller sets that first.
void AM_CLAP_Plugin::sendParameterValue(const clap_output_events_t* out, std::uint16_t type,
                                        std::uint32_t flags, std::int32_t internalIndex, float value) {
    if (out == nullptr) return;
    const std::int32_t published = engine->getPublishedIndex(internalIndex);
    // The mapping must hold in both directions. If internal index 12 maps to published 5 but 5
    // maps back to 9, sending would move the wrong parameter in the host.
    if (published < 0 || engine->getInternalIndex(published) != internalIndex) return; // not published
    clap_event_param_value_t e;
    std::memset(&e, 0, sizeof e);
    e.header.size = sizeof e;
    e.header.time = currentEventTime;
    e.header.space_id = CLAP_CORE_EVENT_SPACE_ID;
    e.header.type = type;
    e.header.flags = flags;
    e.param_id = static_cast<clap_id>(published);
    e.cookie = nullptr;
    // -1 in these four fields addresses the parameter as a whole and not a single note.
    e.note_id = -1;
    e.port_index = -1;
    e.channel = -1;
    e.key = -1;
    e.value = value;
    out->try_push(out, &e.header);
}

// ---------------------------------------------------------------- timing

void AM_CLAP_Plugin::applyDefaultTiming() {
    AM_CircuitContext* c = engine->getCircuitContext();
    c->tempo = kDefaultTempo;
    c->quartersPerBar = kDefaultQuartersPerBar;
}

// Serves the block's own transport and transport events within it. Fields that the host leaves
// unusable keep their earlier values.
void AM_CLAP_Plugin::handleClapTimingEvent(const clap_event_transport_t& t) {
    AM_CircuitContext* c = engine->getCircuitContext();
    const bool playing = (t.flags & CLAP_TRANSPORT_IS_PLAYING) != 0;
    // Acts on a change of state, not on every block that plays. The engine is reset on the change
    // from stopped to playing, while a stop just raises the pending flag.
    if (playing != lastPlaying) {
        lastPlaying = playing;
        engine->transportPending.store(true);
        if (playing) engine->reset();
    }
    if (std::isfinite(t.tempo) && t.tempo > 0.0) c->tempo = t.tempo;
    // Converts the time signature to quarter notes per bar: 6/8 gives 6 * 4 / 8 = 3. The test
    // avoids a division by zero.
    if (t.tsig_denom != 0)
        c->quartersPerBar = static_cast<float>(t.tsig_num) * 4.0f / static_cast<float>(t.tsig_denom);
    if (t.flags & CLAP_TRANSPORT_HAS_BEATS_TIMELINE)
        c->setCurrentQuarter(fromBeatTime(t.song_pos_beats), fromBeatTime(t.bar_start), playing);
    // The context has no loop cycle yet: the loop flags are read by nobody.
}

// ---------------------------------------------------------------- input events

void AM_CLAP_Plugin::noteOff(std::int32_t channel, std::int32_t key, std::int32_t offset) {
    engine->receiveMidiEvent(AM_MidiEventType::kNote, channel, static_cast<float>(key), 0.0f, offset);
}

void AM_CLAP_Plugin::handleInputEvent(const clap_event_header_t* e, const clap_output_events_t* out,
                                      std::int32_t offset) {
    // Anything sent to the host while this event is handled carries the event's own time.
    currentEventTime = e->time;
    // Echoes the event unchanged to the host's output. Notes, expressions and MIDI pass through
    // this way, while parameter, modulation and transport events do not.
    auto copyOut = [&] {
        if (out != nullptr) out->try_push(out, e);
    };
    switch (e->type) {
    case CLAP_EVENT_NOTE_ON: {
        if (e->size < sizeof(clap_event_note_t)) return;
        const auto& n = *reinterpret_cast<const clap_event_note_t*>(e);
        // CLAP velocities run from 0 to 1, the engine's from 1 to 127, so 0.5 becomes 63.5. The
        // lower bound of 1 matters: a note on with velocity 0 would reach the engine as a note
        // off.
        const double v = std::isfinite(n.velocity) ? n.velocity * 127.0 : 0.0;
        const float velocity = static_cast<float>(std::clamp(v, 1.0, 127.0));
        engine->receiveMidiEvent(AM_MidiEventType::kNote, n.channel, static_cast<float>(n.key), velocity,
                                 offset);
        // Recorded so that a later wildcard note off can find the key.
        heldKeys.press(n.channel, n.key);
        copyOut();
        break;
    }
    case CLAP_EVENT_NOTE_OFF: {
        if (e->size < sizeof(clap_event_note_t)) return;
        const auto& n = *reinterpret_cast<const clap_event_note_t*>(e);
        // A negative channel or key matches anything: channel -1 with key 60 ends key 60 on
        // whichever channels hold it. The engine gets one note off for each match and not the
        // wildcard itself.
        if (n.channel < 0 || n.key < 0) {
            // A wildcard: every held key it matches ends.
            heldKeys.releaseMatching(n.channel, n.key,
                                     [&](std::int32_t c, std::int32_t k) { noteOff(c, k, offset); });
        } else {
            heldKeys.release(n.channel, n.key);
            noteOff(n.channel, n.key, offset);
        }
        copyOut();
        break;
    }
    case CLAP_EVENT_NOTE_EXPRESSION: {
        if (e->size < sizeof(clap_event_note_expression_t)) return;
        const auto& x = *reinterpret_cast<const clap_event_note_expression_t*>(e);
        copyOut();
        // Other expressions are echoed to the host but have no effect on the engine.
        if (x.expression_id == CLAP_NOTE_EXPRESSION_PRESSURE)
            engine->receiveMidiEvent(AM_MidiEventType::kPressure, x.channel, static_cast<float>(x.key),
                                     static_cast<float>(x.value), offset);
        break;
    }
    case CLAP_EVENT_PARAM_VALUE:
        if (e->size < sizeof(clap_event_param_value_t)) return;
        // No offset goes along, so unlike a note this change is not placed at a frame within the
        // chunk.
        applyHostParameterValue(*reinterpret_cast<const clap_event_param_value_t*>(e));
        break;
    case CLAP_EVENT_PARAM_MOD: {
        if (e->size < sizeof(clap_event_param_mod_t)) return;
        const auto& m = *reinterpret_cast<const clap_event_param_mod_t*>(e);
        // The id is checked first, because the internal index below is used without a further
        // test.
        if (recordOfId(m.param_id) == nullptr) {
            pluginMisbehaving("host automating unknown parameter");
            return;
        }
        engine->modulateParameter(engine->getInternalIndex(static_cast<std::int32_t>(m.param_id)),
                                  static_cast<float>(m.amount), 0.0f, m.channel, m.key, offset);
        break;
    }
    case CLAP_EVENT_TRANSPORT:
        if (e->size < sizeof(clap_event_transport_t)) return;
        handleClapTimingEvent(*reinterpret_cast<const clap_event_transport_t*>(e));
        break;
    case CLAP_EVENT_MIDI: {
        if (e->size < sizeof(clap_event_midi_t)) return;
        const auto& m = *reinterpret_cast<const clap_event_midi_t*>(e);
        copyOut();
        // The high half of the first byte is the message type and the low half the channel: 0x93
        // is a note on for channel 3, counted from zero.
        const std::uint8_t status = m.data[0] & 0xF0;
        const std::int32_t channel = m.data[0] & 0x0F;
        const std::int32_t key = m.data[1] & 0x7F, value = m.data[2] & 0x7F;
        if (status == 0x90 || status == 0x80) {
            // MIDI allows a note on with velocity 0 as a note off, so 0x90 with key 60 and value 0
            // releases key 60. The held keys follow MIDI notes as well, which lets a CLAP wildcard
            // end them.
            const bool on = status == 0x90 && value != 0;
            if (on)
                heldKeys.press(channel, key);
            else
                heldKeys.release(channel, key);
            engine->receiveMidiEvent(AM_MidiEventType::kNote, channel, static_cast<float>(key),
                                     on ? static_cast<float>(value) : 0.0f, offset);
        } else if (status == 0xA0) {
            // Scaled to the range 0 to 1, so that 127 gives 1.0; the CLAP pressure expression
            // above is passed on unscaled.
            engine->receiveMidiEvent(AM_MidiEventType::kPressure, channel, static_cast<float>(key),
                                     static_cast<float>(value) / 127.0f, offset);
        } else if (status == 0xB0) {
            engine->handleMidiController(channel, key, value, offset);
        } else if (status == 0xC0) {
            // In a program change the first data byte is the program number, so key is not a note
            // here.
            engine->setMidiProgram(key, nullptr);
        } else if (status == 0xD0 || status == 0xE0) {
            engine->receiveMidiBytes(m.data, 3, offset);
        }
        break;
    }
    case CLAP_EVENT_MIDI_SYSEX:
    // Passed through to the host's output; the engine does not see them.
    case CLAP_EVENT_MIDI2:
        copyOut();
        break;
    default:
        break;
    }
}
