// The engine root's MIDI inputs: raw MIDI bytes and the event chain input that every event source
// ends in. Notes are counted, parameter changes applied at once, everything else queued for the
// audio thread (or, with a dispatch listener, handed straight to the chain).
//
// Threads: any thread may call receiveMidiEvent and receiveMidiBytes; the note counter is kept on
// the delivering thread without a lock. Out-of-range note events (a channel outside 0..15, a key
// outside 0..127, wildcards such as -1) are dropped here, before they can index the counter or
// reach the voices.
#pragma once

#include "engine/AM_MidiQueue.h"
#include "engine/AM_NoteCounter.h"

#include <cstdint>

class AM_MidiEventChain;

// What the MIDI input asks of the engine root.
class AM_MidiInputHandler {
public:
    virtual ~AM_MidiInputHandler() = default;
    virtual void handleMidiController(std::int32_t /*channel*/, std::int32_t /*controller*/,
                                      std::int32_t /*value*/, std::int32_t /*timestamp*/) {}
    // True when the program changed (the host is then told with callback kind 2).
    virtual bool setMidiProgram(std::int32_t /*program*/) { return false; }
    virtual void callHostCallback(std::int32_t /*kind*/, std::int32_t /*value*/) {}
    // Type 8: the parameter with global id is set at once.
    virtual void setParameterNow(std::int32_t /*id*/, float /*value*/) {}
};

class AM_MidiInput {
public:
    static constexpr std::int32_t kHostCallbackProgram = 2;

    explicit AM_MidiInput(AM_MidiQueue& queue_) : queue(queue_) {}
    AM_MidiInput(const AM_MidiInput&) = delete;
    AM_MidiInput& operator=(const AM_MidiInput&) = delete;

    // The event chain input. Returns false when the event was dropped (out of range, ignored type,
    // queue full).
    bool receiveMidiEvent(std::int32_t type, std::int32_t id, float field1, float field2,
                          std::int32_t timestamp);
    // Decodes one raw MIDI message of length bytes; returns the bytes used (3, 2) or 0 when the
    // status is not handled or the message is short or malformed.
    std::int32_t receiveMidiBytes(const std::uint8_t* bytes, std::int32_t length, std::int32_t timestamp);

    void setHostName(const char* name);
    void setNoteCounter(AM_NoteCounter* counter) { noteCounter = counter; }
    AM_NoteCounter* getNoteCounter() const { return noteCounter; }
    void setHandler(AM_MidiInputHandler* h) { handler = h; }
    void setNextLink(AM_MidiEventChain* link) { nextLink = link; }
    void setDispatchListener(AM_MidiDispatchListener* l) { dispatchListener = l; }
    // Audio thread, after a block: while on, events (without a listener) are the block's own, timed in
    // frames from where the next block's rendering starts, and are kept for it as they are.
    void setLateDelivery(bool on) { lateDelivery = on; }
    AM_MidiDispatchListener* getDispatchListener() const { return dispatchListener; }
    // The "MidiLed" value set to 1 by every event; nullptr: kept here.
    void setMidiLed(float* led) { midiLed = led != nullptr ? led : &ownLed; }
    float* getMidiLed() const { return midiLed; }

private:
    AM_MidiQueue& queue;
    AM_NoteCounter* noteCounter = nullptr;
    AM_MidiInputHandler* handler = nullptr;
    AM_MidiEventChain* nextLink = nullptr;
    AM_MidiDispatchListener* dispatchListener = nullptr;
    float ownLed = 0.0f;
    float* midiLed = &ownLed;
    bool lateDelivery = false;
    bool zeroTimestamps = false; // hosts that send unusable offsets ("AULab")
};
