// The voice circuit's note counts per channel and key, and the report to the host of each key that no
// voice sounds any more, at the end of every chunk.
#include "voices/VoiceCircuit_NoteCountOps.h"

#include "engine/AM_IEngineRoot.h"
#include "foundation/AM_Log.h"
#include "params/AM_AudioObjectOwner.h"
#include "voices/AM_VoiceCircuit.h"

#include <atomic>

VoiceCircuit_NoteCountOps::VoiceCircuit_NoteCountOps(AM_VoiceCircuit& circuit_) : circuit(circuit_) {
    for (AM_NoteRecord& r : counts.channels)
        r.allReleased = 1;
}

void VoiceCircuit_NoteCountOps::setup(AM_IEngineRoot* engine) {
    for (std::int32_t c = 0; c < AM_NoteCounter::kChannels; ++c) {
        AM_NoteRecord& r = counts.channels[c];
        for (std::int32_t k = 0; k < 128; ++k) {
            AM_NoteCounter::store<std::int16_t>(r.pressed[k], 0);
            AM_NoteCounter::store<std::int16_t>(r.pendingEnd[k], 0);
        }
        AM_NoteCounter::store<std::int32_t>(r.pressedTotal, 0);
        AM_NoteCounter::store<std::uint8_t>(r.endsPending, 0);
        AM_NoteCounter::store<std::uint8_t>(r.noteOnSeen, 0);
        AM_NoteCounter::store<std::uint8_t>(r.allReleased, 1);
        r.noteOperator = this;
        r.channel = static_cast<std::uint16_t>(c);
    }
    AM_NoteCounter::store<std::uint8_t>(counts.anyEndsPending, 0);
    if (engine != nullptr) engine->setNoteCounter(&counts);
}

void VoiceCircuit_NoteCountOps::setReportMode(std::int32_t kind, bool on) {
    if (kind == 0)
        reportKind0 = on ? 1 : 0;
    else if (kind == 1)
        reportKind1 = on ? 1 : 0;
}

std::int32_t VoiceCircuit_NoteCountOps::countSounding(std::int32_t channel, std::int32_t key) {
    if (reportKind0 != 0 || reportKind1 != 0) {
        for (AM_NoteRecord& r : counts.channels)
            if (AM_NoteCounter::load(r.pressedTotal) != 0) return 0;
        return circuit.countVoicesPlaying(-1, -1);
    }
    return circuit.countVoicesPlaying(channel, key);
}

void VoiceCircuit_NoteCountOps::reportEnd(std::int32_t channel, std::int32_t key) {
    if (AM_AudioObjectOwner* owner = circuit.owner)
        owner->callHostCallback(kHostNoteEnded, key | channel * 65536);
    AM_printMessage("Note Released: Channel %d Note %d (%m)", channel, key, key);
}

// Between the two decrements above a note-off without its note-on may be counted once too often;
// such a count is handed back here.
void VoiceCircuit_NoteCountOps::settleOverclaim(AM_NoteRecord& r, std::int32_t key) {
    std::atomic_ref<std::int16_t> ends(r.pendingEnd[key]);
    std::int16_t seen = ends.load(std::memory_order_acquire);
    while (seen > AM_NoteCounter::load(r.pressed[key])) {
        if (ends.compare_exchange_weak(seen, static_cast<std::int16_t>(seen - 1), std::memory_order_acq_rel))
            AM_NoteCounter::add<std::int32_t>(r.pressedTotal, 1);
    }
}

void VoiceCircuit_NoteCountOps::processEnds(AM_IEngineRoot* engine) {
    using C = AM_NoteCounter;
    // Most chunks end no note: one flag, before the engine is asked for its table and without the
    // scan's set-up.
    if (C::load(counts.anyEndsPending) == 0 || engine == nullptr || engine->getNoteCounter() != &counts)
        return;
    // Taken before the scan: a note-off counted meanwhile raises it anew and is seen by the next chunk.
    std::atomic_ref<std::uint8_t>(counts.anyEndsPending).exchange(0, std::memory_order_acq_rel);
    takeEnds();
}

void VoiceCircuit_NoteCountOps::takeEnds() {
    using C = AM_NoteCounter;
    for (AM_NoteRecord& r : counts.channels) {
        if (C::load(r.endsPending) == 0) continue;
        if (r.disabled == 1 || r.noteOperator == nullptr) {
            // Passed over: looked at again the next chunk, while it stays pending.
            C::store<std::uint8_t>(counts.anyEndsPending, 1);
            continue;
        }
        // Cleared before the scan, set again for what remains: a note-off counted during the
        // scan sets it anew and is seen by the next chunk.
        C::store<std::uint8_t>(r.endsPending, 0);
        bool pendingLeft = false, pressedLeft = false;
        for (std::int32_t key = 0; key < 128; ++key) {
            if (C::load(r.pendingEnd[key]) > 0) {
                const std::int32_t n = r.noteOperator->countSounding(r.channel, key);
                while (C::load(r.pressed[key]) > n && C::load(r.pendingEnd[key]) > 0) {
                    // pendingEnd first: a note-off counted meanwhile is never refused (see below).
                    C::add<std::int16_t>(r.pendingEnd[key], -1);
                    C::add<std::int16_t>(r.pressed[key], -1);
                }
                settleOverclaim(r, key);
                if (n == 0) r.noteOperator->reportEnd(r.channel, key);
            }
            pendingLeft = pendingLeft || C::load(r.pendingEnd[key]) > 0;
            pressedLeft = pressedLeft || C::load(r.pressed[key]) > 0;
        }
        if (pendingLeft) {
            C::store<std::uint8_t>(r.endsPending, 1);
            C::store<std::uint8_t>(counts.anyEndsPending, 1);
        }
        if (pressedLeft) C::store<std::uint8_t>(r.allReleased, 0);
        C::store<std::uint8_t>(r.noteOnSeen, 0);
    }
}
