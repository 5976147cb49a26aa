// The defaults of the view manager interface that need complete types.
#include "gui/AM_IViewMan.h"

#include "gui/AM_UndoObject.h"

void AM_IViewMan::addPendingUndo(AM_UndoObject* record) { delete record; }
