// The assertion form for code that must go on (the audio thread, voice workers): the same
// "Assert failed at <file> line <n>: "<text>"" line as AM_ASSERT, logged and never thrown. On the
// audio thread the line waits in the log's fixed ring, so a check allocates nothing.
#pragma once

#include "foundation/AM_Log.h"

#define AM_CHECK_TEXT(cond, text)                                                                            \
    do {                                                                                                     \
        if (!(cond))                                                                                         \
            AM_printMessage("%s",                                                                            \
                            "Assert failed at " __FILE__ " line " AM_STRINGIFY(__LINE__) ": \"" text "\"");  \
    } while (0)
