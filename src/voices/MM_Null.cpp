// The chain's end. Constant-initialised, so it exists before any static initializer of another
// file can build a module that points at it, and it never runs code at load.
#include "voices/MM_Null.h"

#include "foundation/AM_Log.h"

constinit MM_Null MM_Null::sharedInstance;

MM_Null& MM_Null::instance() {
    return sharedInstance;
}

bool MM_Null::receiveEvent(const AM_MidiEvent&) {
    return false;
}

void MM_Null::setNext(MM_MidiModule*) {
    AM_ASSERT_TEXT(false, "Can't setNext on null object!");
}
