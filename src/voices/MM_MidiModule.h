// A chain of MIDI modules for code that wants MIDI split into notes and control changes. Each
// module turns an AM_MidiEvent into one call (note, control, sustain, ...); by default every call is
// handed unchanged to the next module. The chain ends in the process-wide MM_Null, which swallows
// everything; a module starts out pointing at it, so an unlinked module is a chain of its own.
// Calls run on whichever thread feeds the chain; nothing here allocates or blocks.
#pragma once

#include "voices/ControlEvent.h"

#include <cstdint>

class AM_MidiEvent;

class MM_MidiModule {
public:
    // next starts as the process-wide MM_Null.
    MM_MidiModule();
    virtual ~MM_MidiModule() = default;
    MM_MidiModule(const MM_MidiModule&) = delete;
    MM_MidiModule& operator=(const MM_MidiModule&) = delete;

    // Converts and dispatches one event by type. True when the event was handled here (a dropped
    // note too); for all-notes-off and the types passed on, the next module's answer.
    virtual bool receiveEvent(const AM_MidiEvent& event);
    // The module is not owned. nullptr ends the chain here (MM_Null again).
    virtual void setNext(MM_MidiModule* module);
    virtual void note(std::int32_t channel, std::int32_t key, float velocity);
    virtual void control(ControlEvent event);
    virtual void allNotesOff();
    virtual void sustain(float value);
    virtual void keyValueEvent(float key, float value);
    virtual void keyIntEvent(float key, std::int32_t value);

    MM_MidiModule* getNext() const { return next; }

protected:
    MM_MidiModule* next;

private:
    // For the chain's end only, which is its own next.
    friend class MM_Null;
    struct EndOfChain {};
    constexpr explicit MM_MidiModule(EndOfChain) : next(this) {}
};
