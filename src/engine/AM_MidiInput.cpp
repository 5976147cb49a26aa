// Raw MIDI decoding, note counting and the route of an event into the queue.
#include "engine/AM_MidiInput.h"

#include "foundation/AM_Log.h"
#include "params/AM_EventChains.h"
#include "params/AM_RelaxedAccess.h"

#include <cstring>

// Exact, case-sensitive match; null or another name switches the zeroing off again.
void AM_MidiInput::setHostName(const char* name) {
    zeroTimestamps = name != nullptr && std::strcmp(name, "AULab") == 0;
}

bool AM_MidiInput::receiveMidiEvent(std::int32_t type, std::int32_t id, float field1, float field2,
                                    std::int32_t timestamp) {
    using namespace AM_MidiEventType;
    // With every stamp at 0, the queue's stable sort keeps the events in the order they were
    // queued.
    if (zeroTimestamps) timestamp = 0;
    if (type == kNote || type == kNoteOff) {
        // Written so that NaN fails too.
        if (id < 0 || id >= AM_NoteCounter::kChannels || !(field1 >= 0.0f && field1 < 128.0f)) {
            AM_printMessage("[AM_MidiInput::receiveMidiEvent] dropped note event: channel %d key %f", id,
                            field1);
            return false;
        }
        // Counting comes before queueing, so a note stays counted even when the queue then refuses
        // it. A kNote with velocity 0 counts as off, and a fractional key is cut down: 60.7 counts
        // as 60.
        if (noteCounter != nullptr) {
            const bool on = type == kNote && field2 != 0.0f;
            noteCounter->count(id, static_cast<std::int32_t>(field1), on);
        }
    }
    if (type == kAllNotesOff && noteCounter != nullptr && id >= 0 && id < AM_NoteCounter::kChannels)
        noteCounter->countAllOff(id);
    // Types 12, 13 and 19 end here as well; 7, 9, 17 and 18 go on to the chain.
    if (type == 6 || (type >= 10 && type <= 16) || type > kControlB || type < 0) return false;
    // Bypasses queue, timestamp and LED, and reports true even without a handler.
    if (type == kParameter) {
        if (handler != nullptr) handler->setParameterNow(id, field1);
        return true;
    }
    bool delivered = true;
    // Without a chain nothing is queued, yet the event still counts as delivered.
    if (nextLink != nullptr) {
        if (dispatchListener != nullptr)
            nextLink->handleAndForward(type, id, field1, field2, timestamp);
        else if (lateDelivery)
            delivered = queue.queueLateMidiEvent(AM_MidiEvent(type, id, field1, field2, timestamp));
        else
            delivered = queue.queueMidiEvent(AM_MidiEvent(type, id, field1, field2, timestamp));
    }
    // Lit even when the queue was full.
    AM_Relaxed::store(*midiLed, 1.0f);
    return delivered;
}

std::int32_t AM_MidiInput::receiveMidiBytes(const std::uint8_t* bytes, std::int32_t length,
                                            std::int32_t timestamp) {
    using namespace AM_MidiEventType;
    // A message must begin with its own status byte; running status is not decoded.
    if (bytes == nullptr || length < 1 || (bytes[0] & 0x80) == 0) return 0;
    const std::int32_t status = bytes[0] & 0xF0;
    const std::int32_t channel = bytes[0] & 0x0F;
    const std::int32_t needed = (status == 0xC0 || status == 0xD0) ? 2 : 3;
    if (status == 0xF0) return 0;
    if (length < needed) return 0;
    for (std::int32_t i = 1; i < needed; ++i)
        if ((bytes[i] & 0x80) != 0) return 0; // a data byte with the status bit: malformed
    const std::int32_t b1 = bytes[1];
    const std::int32_t b2 = needed == 3 ? bytes[2] : 0;
    switch (status) {
    case 0x80:
        // Sent as kNote with velocity 0 because the queue's duplicate removal looks at kNote only;
        // the release velocity in b2 is dropped.
        receiveMidiEvent(kNote, channel, float(b1), 0.0f, timestamp);
        break;
    case 0x90:
        receiveMidiEvent(kNote, channel, float(b1), float(b2), timestamp);
        break;
    case 0xA0:
        receiveMidiEvent(kPressure, channel, float(b1), float(b2) / 127.0f, timestamp);
        break;
    case 0xB0:
        if (handler != nullptr) handler->handleMidiController(channel, b1, b2, timestamp);
        break;
    case 0xC0:
        if (handler != nullptr && handler->setMidiProgram(b1))
            handler->callHostCallback(kHostCallbackProgram, 0);
        break;
    case 0xD0:
        receiveMidiEvent(kPressure, channel, -1.0f, float(b1) / 127.0f, timestamp);
        break;
    case 0xE0:
        // The low seven bits come first: bytes 0, 64 give 8192 - 8192 = 0 (centre), 0, 0 give -1,
        // and 127, 127 give 8191 / 8192, just under 1.
        receiveMidiEvent(kPitchBend, channel, 0.0f, float(b2 * 128 + b1 - 8192) / 8192.0f, timestamp);
        break;
    default:
        return 0;
    }
    // Tells how far to advance, not whether the event was accepted: a dropped event still returns
    // its length.
    return needed;
}
