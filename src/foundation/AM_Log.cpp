// Placeholder sink: writes the format as it stands to the debugger output.
#include "foundation/AM_Log.h"

#include "sdk/win32/DebugOutput.h"

void AM_vprintMessage(const char* format, AM_ArgList&) {
    if (!format) return;
    win32::outputDebugString(format);
    win32::outputDebugString("\n");
}

void AM_printMessage1i(const char* format, const int* value) {
    if (value) AM_printMessage(format, *value);
    else AM_printMessage(format);
}

void AM_assertFailed(const char* text) {
    AM_ArgList list;
    AM_vprintMessage(text, list);
    throw text;
}
