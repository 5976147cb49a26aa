// The MIDI module base: dispatch of events by type and the default hand-on to the next module.
#include "voices/MM_MidiModule.h"

#include "engine/AM_MidiEvent.h"
#include "foundation/AM_Log.h"
#include "voices/MM_Null.h"

// Sorts MIDI events by type into virtual calls, each of which by default passes its arguments to
// the next module. A derived module overrides the calls it wants to change and calls next itself
// to keep the chain going. next is never null, so no call tests it.
MM_MidiModule::MM_MidiModule() : next(&MM_Null::instance()) {}

bool MM_MidiModule::receiveEvent(const AM_MidiEvent& event) {
    using namespace AM_MidiEventType;
    switch (event.type) {
    case kNote: {
        const auto key = static_cast<std::int32_t>(event.field1);
        // Keys above 127 are dropped silently and those below 0 with a message; both count as
        // handled. The cast cuts towards zero, so -0.5 is key 0.
        if (key > 127) return true;
        if (key < 0) {
            AM_printMessage("key %d not in range 0-127", key);
            return true;
        }
        note(event.id, key, event.field2);
        return true;
    }
    case kController:
    case kPitchBend:
    case kModWheel:
    case kPressure:
        // Only types that fromMidiEvent converts reach this line.
        control(fromMidiEvent(event));
        return true;
    case kAllNotesOff:
        allNotesOff();
        // Leaves the switch without returning, so the event itself also goes on and the next
        // module gives the answer.
        break;
    case kSustain:
        sustain(event.field2);
        return true;
    case kKeyValue:
        keyValueEvent(event.field1, event.field2);
        return true;
    case kKeyInt:
        keyIntEvent(event.field1, static_cast<std::int32_t>(event.field2));
        return true;
    default:
        break;
    }
    const AM_MidiEvent copy(event.type, event.id, event.field1, event.field2, event.timestamp);
    return next->receiveEvent(copy);
}

void MM_MidiModule::setNext(MM_MidiModule* module) {
    next = module != nullptr ? module : &MM_Null::instance();
}

void MM_MidiModule::note(std::int32_t channel, std::int32_t key, float velocity) {
    next->note(channel, key, velocity);
}

void MM_MidiModule::control(ControlEvent event) {
    next->control(event);
}

void MM_MidiModule::allNotesOff() {
    next->allNotesOff();
}

void MM_MidiModule::sustain(float value) {
    next->sustain(value);
}

void MM_MidiModule::keyValueEvent(float key, float value) {
    next->keyValueEvent(key, value);
}

void MM_MidiModule::keyIntEvent(float key, std::int32_t value) {
    next->keyIntEvent(key, value);
}
