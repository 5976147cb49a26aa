// The one log call of the system, and the assertion form built on it.
//
// AM_printMessage(format, args...) formats with the framework's own conversion codes
// (%d %u %x %X %c %s %S %f %.Nf %M %m %v %R %%) and hands the text to the process-wide sink,
// which writes to the desktop log file when the user prepared one, else to the debugger output.
// On the audio thread (AM_AudioThread) the formatted text waits in a fixed ring instead and is
// written by the next AM_flushAudioThreadLog or message of another thread.
// Texts formatted elsewhere (fmt's {} style) are logged as the argument of "%s", never as the format.
#pragma once

#include "foundation/AM_ArgList.h"

// The sink. Never throws except the argument list's own "Error in getNext..." texts.
void AM_vprintMessage(const char* format, AM_ArgList& list);

template <typename... Args> void AM_printMessage(const char* format, const Args&... args) {
    AM_ArgList list;
    AM_ArgList::collect(list, format, false, args...);
    AM_vprintMessage(format, list);
}

// Writes the lines raised on the audio thread (which wait in a fixed ring there), in order, with
// a "... N lines dropped" line where the ring was full. Called by the idle work; does nothing on
// the audio thread. Any message logged off the audio thread writes the waiting lines first.
void AM_flushAudioThreadLog();

// Logs with the one integer that value addresses.
void AM_printMessage1i(const char* format, const int* value);

// Logs text, then throws it as const char*.
[[noreturn]] void AM_assertFailed(const char* text);

namespace AM_STD {
// Classifies a value and logs anomalies when checkName is given (a denormal is logged always):
// 0 normal, 1 infinite, 2 NaN, 3 magnitude above 100000.
int testFloat(float value, const char* checkName);
} // namespace AM_STD

#define AM_STRINGIFY_(x) #x
#define AM_STRINGIFY(x) AM_STRINGIFY_(x)

// The message is fixed at build time: Assert failed at <file> line <n>: "<condition text>".
#define AM_ASSERT_TEXT(cond, text)                                                                           \
    do {                                                                                                     \
        if (!(cond))                                                                                         \
            AM_assertFailed("Assert failed at " __FILE__ " line " AM_STRINGIFY(__LINE__) ": \"" text "\"");  \
    } while (0)
#define AM_ASSERT(cond) AM_ASSERT_TEXT(cond, #cond)
