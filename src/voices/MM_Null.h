// The end of every MIDI module chain: swallows every event and call. One instance lives from
// library load to unload; its next is itself, and it refuses to be linked on.
#pragma once

#include "voices/MM_MidiModule.h"

class MM_Null : public MM_MidiModule {
public:
    // The process-wide instance.
    static MM_Null& instance();

    // False: nothing handles the event.
    bool receiveEvent(const AM_MidiEvent& event) override;
    // Fails the framework assertion "Can't setNext on null object!" (logged and thrown).
    void setNext(MM_MidiModule* module) override;
    void note(std::int32_t, std::int32_t, float) override {}
    void control(ControlEvent) override {}
    void allNotesOff() override {}
    void sustain(float) override {}
    void keyValueEvent(float, float) override {}
    void keyIntEvent(float, std::int32_t) override {}

private:
    constexpr MM_Null() : MM_MidiModule(EndOfChain{}) {}
    static MM_Null sharedInstance;
};
