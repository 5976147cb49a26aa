// The native side of AM_Cursor records: the backend makes an X cursor for a record when a window
// first shows it and frees it with the record or the connection.
#pragma once

struct AM_CursorRecord;

namespace AM_X11 {
void forgetCursor(const AM_CursorRecord* record);
} // namespace AM_X11
