// The native side of AM_WindowCursor records: the backend makes an X cursor for a record when a window
// first shows it and frees it with the record or the connection.
#pragma once

struct AM_WindowCursorRecord;

namespace AM_X11 {
void forgetCursor(const AM_WindowCursorRecord* record);
} // namespace AM_X11
